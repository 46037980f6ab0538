/*
 * Lists one directory for a file dialog. ListDirectory splits a specification at its last slash
 * and resolves the directory against a base. It keeps the files that the mask accepts and every
 * subdirectory, sorts both groups without regard to case, then appends the parent and the
 * subdirectories in brackets. MatchesDosMask decides each name with a table filled from the ends.
 * The bracket helpers and JoinPath turn a chosen entry back into a path.
 */
#include "platform/dirlist.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The cast to unsigned char keeps std::tolower defined for bytes above 127, which are negative in
// a signed char.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

}  // namespace

bool MatchesDosMask(std::string_view mask, std::string_view name) {
    if (mask == "*.*" || mask == "*") return true;
    // match[i][j]: mask[i..] matches name[j..]; filled from the ends, no backtracking blow-up.
    const std::size_t m = mask.size(), n = name.size();
    std::vector<char> match((m + 1) * (n + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> char& { return match[i * (n + 1) + j]; };
    at(m, n) = 1;
    // Rows run from the end backwards, so at(i + 1, ·) and at(i, j + 1) are final before they are
    // read.
    for (std::size_t i = m; i-- > 0;) {
        for (std::size_t j = n + 1; j-- > 0;) {
            const char mc = mask[i];
            bool ok = false;
            if (mc == '*') {
                ok = at(i + 1, j) || (j < n && at(i, j + 1));
            } else if (mc == '?') {
                // Example: mask "a?" against "a" matches, since at the name's end the '?' stands
                // for nothing.
                ok = (j < n && name[j] != '.' && at(i + 1, j + 1)) || ((j == n || name[j] == '.') && at(i + 1, j));
            } else if (mc == '.' && i + 2 == m && mask[i + 1] == '*' && j == n) {
                ok = true;  // "name.*" also matches "name"
            } else {
                ok = j < n && lower(mc) == lower(name[j]) && at(i + 1, j + 1);
            }
            at(i, j) = ok ? 1 : 0;
        }
    }
    return at(0, 0) != 0;
}

std::optional<DirectoryListing> ListDirectory(std::string_view pathSpec, const std::string& baseDirectory) {
    std::string dirPart;
    std::string mask;
    const std::size_t slash = pathSpec.rfind('/');
    if (slash == std::string_view::npos) {
        mask = std::string(pathSpec);
    } else {
        dirPart = std::string(pathSpec.substr(0, slash + 1));
        mask = std::string(pathSpec.substr(slash + 1));
    }
    // An absolute directory part is kept; a relative one such as "pics/" becomes
    // baseDirectory/pics/.
    fs::path directory = dirPart.empty() ? fs::path(baseDirectory) : fs::path(dirPart);
    if (directory.is_relative()) directory = fs::path(baseDirectory) / directory;
    std::error_code ec;
    // A failed check sets ec and returns false, so the name stays a mask.
    if (!mask.empty() && !hasWildcard(mask) && fs::is_directory(directory / mask, ec)) {
        directory /= mask;
        mask.clear();
    }
    if (mask.empty()) mask = "*.*";
    // Resolves "." and ".." but may keep a trailing slash, which is stripped next, though never
    // past the root.
    directory = directory.lexically_normal();
    std::string dirText = directory.string();
    while (dirText.size() > 1 && dirText.back() == '/') dirText.pop_back();

    fs::directory_iterator it(dirText, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> files, dirs;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        // When the type cannot be read this gives false, so the entry is tried against the mask as
        // a file.
        if (it->is_directory(typeError)) {
            dirs.push_back(name);
        } else if (MatchesDosMask(mask, name)) {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end(), lessNoCase);
    std::sort(dirs.begin(), dirs.end(), lessNoCase);

    DirectoryListing listing;
    listing.directory = dirText;
    listing.mask = mask;
    listing.entries = std::move(files);
    // Resulting order: matching files, then "[..]" (left out at the root), then the
    // subdirectories.
    if (dirText != "/") listing.entries.push_back("[..]");
    for (const std::string& d : dirs) listing.entries.push_back("[" + d + "]");
    return listing;
}

bool IsDirectoryEntry(std::string_view entry) {
    return entry.size() >= 2 && entry.front() == '[' && entry.back() == ']';
}

std::string DirectoryEntryName(std::string_view entry) {
    if (!IsDirectoryEntry(entry)) return std::string(entry);
    return std::string(entry.substr(1, entry.size() - 2));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    // An empty directory yields "/name"; "/" with "a" yields "/a", not "//a".
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace platform
