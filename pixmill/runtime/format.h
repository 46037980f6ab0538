// The one text formatter of the library: printf-style conversions over typed arguments.
//
// Understood: %d %i %u %ld %lu %x %X %c %s %p %f %% with the flags "-+ #0", a width and a
// precision ("%4.4s", "%02d", "%8ld"). A conversion the formatter does not know, or one that has
// no argument left, is copied as it stands, so "%I% %G%" survives a format with no arguments.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace pixmill {

class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Real, Text, Pointer };

    template <std::signed_integral T>
    FormatArg(T v) : kind_(Kind::Signed), bits_(sizeof(T) * 8), signed_(v) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    FormatArg(T v) : kind_(Kind::Unsigned), bits_(sizeof(T) * 8), unsigned_(v) {}
    FormatArg(bool v) : kind_(Kind::Signed), bits_(32), signed_(v ? 1 : 0) {}
    FormatArg(char v) : kind_(Kind::Signed), bits_(8), signed_(static_cast<unsigned char>(v)) {}
    FormatArg(double v) : kind_(Kind::Real), real_(v) {}
    FormatArg(const char* s) : kind_(Kind::Text), text_(s ? std::string_view(s) : "(null)") {}
    FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
    FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
    FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
    template <typename T>
        requires(!std::same_as<std::remove_cv_t<T>, char>)
    FormatArg(T* p) : kind_(Kind::Pointer), unsigned_(reinterpret_cast<std::uintptr_t>(p)) {}

    Kind kind() const { return kind_; }
    int bits() const { return bits_; }
    std::int64_t asSigned() const;
    std::uint64_t asUnsigned() const;  // reduced to the argument's own width
    double asReal() const;
    std::string_view text() const { return text_; }

private:
    Kind kind_;
    int bits_ = 64;
    std::int64_t signed_ = 0;
    std::uint64_t unsigned_ = 0;
    double real_ = 0;
    std::string_view text_;
};

std::string FormatWith(std::string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
    return FormatWith(format, {FormatArg(args)...});
}

}  // namespace pixmill
