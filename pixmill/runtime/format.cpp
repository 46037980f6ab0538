/*
 * Implements printf-style formatting over typed FormatArg values. FormatWith copies literal text,
 * turns "%%" into '%', and reads each conversion's flags, width and precision with parseSpec. It
 * takes the next argument only when that argument's kind suits the conversion. %s and %c are
 * padded here. Number conversions go to snprintf with a format rebuilt so that its length modifier
 * matches the 64-bit value passed. A conversion that is unknown or unmatched is copied as it
 * stands and uses up no argument.
 */
#include "pixmill/runtime/format.h"

#include <cstdio>
#include <cstring>

namespace pixmill {

// An Unsigned or Pointer value is converted to int64 as it is. A Real is truncated toward zero.
// Text gives 0, but FormatWith never gives a Text argument to a number conversion.
std::int64_t FormatArg::asSigned() const {
    switch (kind_) {
    case Kind::Signed: return signed_;
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<std::int64_t>(unsigned_);
    case Kind::Real: return static_cast<std::int64_t>(real_);
    case Kind::Text: return 0;
    }
    return 0;
}

std::uint64_t FormatArg::asUnsigned() const {
    // A Signed value is cut to its own width, so an int16_t -1 prints as FFFF under %x rather than
    // sixteen F's. The bits_ >= 64 test avoids shifting by 64.
    const std::uint64_t mask = bits_ >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits_) - 1;
    switch (kind_) {
    case Kind::Signed: return static_cast<std::uint64_t>(signed_) & mask;
    case Kind::Unsigned:
    case Kind::Pointer: return unsigned_;
    case Kind::Real: return static_cast<std::uint64_t>(real_);
    case Kind::Text: return 0;
    }
    return 0;
}

double FormatArg::asReal() const {
    switch (kind_) {
    case Kind::Signed: return double(signed_);
    case Kind::Unsigned:
    case Kind::Pointer: return double(unsigned_);
    case Kind::Real: return real_;
    case Kind::Text: return 0;
    }
    return 0;
}

namespace {

// A width or precision of -1 means it was not given.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Reads flags, width, precision and length letters after a '%'; returns the position of the
// conversion letter (or the end).
std::size_t parseSpec(std::string_view f, std::size_t pos, Spec& spec) {
    while (pos < f.size() && std::strchr("-+ #0", f[pos])) spec.flags += f[pos++];
    // Digits stop adding once the value reaches 10000 but are still consumed. "%123456d" therefore
    // gives a width of 12345 and leaves pos on the 'd'.
    auto readNumber = [&](int& into) {
        into = 0;
        while (pos < f.size() && f[pos] >= '0' && f[pos] <= '9') {
            if (into < 10000) into = into * 10 + (f[pos] - '0');
            ++pos;
        }
    };
    // A width must start with 1 to 9, because a leading '0' was already taken as a flag.
    if (pos < f.size() && f[pos] >= '1' && f[pos] <= '9') readNumber(spec.width);
    if (pos < f.size() && f[pos] == '.') {
        ++pos;
        readNumber(spec.precision);
    }
    while (pos < f.size() && (f[pos] == 'l' || f[pos] == 'h')) ++pos;
    return pos;
}

// Renders one number conversion through the C library with a format we build ourselves, so
// the argument type always matches.
void appendNumber(std::string& out, const Spec& spec, const FormatArg& arg) {
    // The flags, width and precision are copied, then a length chosen from the conversion is
    // added. For example, "%02d" with 7 becomes "%02lld" and gives "07".
    std::string cfmt = "%" + spec.flags;
    if (spec.width >= 0) cfmt += std::to_string(spec.width);
    if (spec.precision >= 0) cfmt += "." + std::to_string(spec.precision);
    // snprintf stops at the buffer's size, so one number conversion adds at most 511 characters.
    char buffer[512];
    switch (spec.conversion) {
    case 'd':
    case 'i':
        cfmt += "lld";
        std::snprintf(buffer, sizeof buffer, cfmt.c_str(), static_cast<long long>(arg.asSigned()));
        break;
    case 'u':
    case 'x':
    case 'X':
        cfmt += "ll";
        cfmt += spec.conversion;
        std::snprintf(buffer, sizeof buffer, cfmt.c_str(), static_cast<unsigned long long>(arg.asUnsigned()));
        break;
    case 'f':
        cfmt += "f";
        std::snprintf(buffer, sizeof buffer, cfmt.c_str(), arg.asReal());
        break;
    // A pointer is printed as uppercase hex of its address, with no prefix unless the '#' flag is
    // given.
    case 'p':
        cfmt += "llX";
        std::snprintf(buffer, sizeof buffer, cfmt.c_str(), static_cast<unsigned long long>(arg.asUnsigned()));
        break;
    default: buffer[0] = 0;
    }
    out += buffer;
}

// Used only for %s and %c, so the '0' flag is ignored here. Width 5 pads "ab" to "   ab", or to
// "ab   " with '-'.
void appendPadded(std::string& out, const Spec& spec, std::string_view text) {
    const std::size_t width = spec.width > 0 ? std::size_t(spec.width) : 0;
    const bool left = spec.flags.find('-') != std::string::npos;
    const std::size_t pad = width > text.size() ? width - text.size() : 0;
    if (!left) out.append(pad, ' ');
    out += text;
    if (left) out.append(pad, ' ');
}

// Every non-Text kind counts as numeric, so %d with a double truncates it and %f with an int
// widens it.
bool isNumericArg(const FormatArg& arg) { return arg.kind() != FormatArg::Kind::Text; }

}  // namespace

std::string FormatWith(std::string_view f, std::initializer_list<FormatArg> args) {
    std::string out;
    out.reserve(f.size() + 16);
    // next moves forward only when a conversion is rendered.
    const FormatArg* next = args.begin();
    std::size_t pos = 0;
    while (pos < f.size()) {
        const std::size_t percent = f.find('%', pos);
        if (percent == std::string_view::npos) {
            out += f.substr(pos);
            break;
        }
        out += f.substr(pos, percent - pos);
        // "%%" is handled before parseSpec, which would otherwise read the second '%' as a
        // conversion letter.
        if (percent + 1 < f.size() && f[percent + 1] == '%') {
            out += '%';
            pos = percent + 2;
            continue;
        }
        Spec spec;
        const std::size_t at = parseSpec(f, percent + 1, spec);
        // parseSpec ran off the end, as in "50%" or "%-5". The rest is copied unchanged.
        if (at >= f.size()) {  // a lone '%' at the end
            out += f.substr(percent);
            break;
        }
        spec.conversion = f[at];
        const std::size_t end = at + 1;
        const bool known = std::strchr("diuxXcspf", spec.conversion) != nullptr;
        const bool haveArg = next != args.end();
        // With Format("%d %s", "x"), the %d does not fit a Text argument and is copied. The "x"
        // stays next and fills the %s.
        const bool fits = haveArg && (spec.conversion == 's' ? next->kind() == FormatArg::Kind::Text
                                                             : isNumericArg(*next));
        if (!known || !fits) {
            out += f.substr(percent, end - percent);
            pos = end;
            continue;
        }
        const FormatArg& arg = *next++;
        if (spec.conversion == 's') {
            std::string_view text = arg.text();
            // The precision truncates text, so "%4.4s" with "abcdef" gives "abcd".
            if (spec.precision >= 0 && std::size_t(spec.precision) < text.size())
                text = text.substr(0, std::size_t(spec.precision));
            appendPadded(out, spec, text);
        } else if (spec.conversion == 'c') {
            // Only the low byte is printed. A char argument was stored as its unsigned value with
            // 8 bits.
            const char c = static_cast<char>(arg.asUnsigned() & 0xFF);
            appendPadded(out, spec, std::string_view(&c, 1));
        } else {
            appendNumber(out, spec, arg);
        }
        pos = end;
    }
    return out;
}

}  // namespace pixmill
