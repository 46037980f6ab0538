// Directory listings for the option dialogs' file lists.
//
// A listing names the files of one directory that match a DOS-style mask ("*.cl?", "*.*"),
// compared without regard to case, followed by the parent as "[..]" and the subdirectories in
// brackets ("[pics]"). Hidden entries (names starting with ".") are left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "*" matches any run of characters, "?" one character (or none at the end of the name or
// before a dot); "*.*" matches every name, also one without a dot.
bool MatchesDosMask(std::string_view mask, std::string_view name);

struct DirectoryListing {
    std::string directory;  // absolute and normalised, without a final "/" (except the root)
    std::string mask;
    std::vector<std::string> entries;
};

// Lists what a path specification names: an optional directory part (relative ones are taken
// from baseDirectory) and a mask after the last "/" ("*.*" when it is missing). A last part
// without wildcards that names a directory lists that directory. Nothing when the directory
// cannot be read.
std::optional<DirectoryListing> ListDirectory(std::string_view pathSpec, const std::string& baseDirectory);

// "[name]" entries are directories; DirectoryEntryName gives the name inside the brackets.
bool IsDirectoryEntry(std::string_view entry);
std::string DirectoryEntryName(std::string_view entry);

// dir + "/" + name, without doubling the slash.
std::string JoinPath(std::string_view directory, std::string_view name);

}  // namespace platform
