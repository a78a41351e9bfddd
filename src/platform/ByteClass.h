#pragma once

// How PDF classifies every byte: white space, delimiters and regular bytes. The one table the
// whole program tokenises with; <cctype> is locale-dependent and is not used for file bytes.

#include <array>
#include <cstdint>
#include <string_view>

namespace pdfparavel {

enum class ByteClass : uint8_t { Regular, Blank, Delimiter };

namespace detail {
constexpr std::array<ByteClass, 256> MakeByteClasses()
{
    std::array<ByteClass, 256> classes{};
    // NUL, tab, LF, FF, CR, space.
    for (const int byte : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20})
        classes[static_cast<size_t>(byte)] = ByteClass::Blank;
    for (const char byte : std::string_view("%()/<>[]{}"))
        classes[static_cast<uint8_t>(byte)] = ByteClass::Delimiter;
    return classes;
}
}  // namespace detail

inline constexpr std::array<ByteClass, 256> kByteClasses = detail::MakeByteClasses();

constexpr ByteClass ClassOf(uint8_t byte)
{
    return kByteClasses[byte];
}

// LF, CR, space, tab, form feed, NUL.
constexpr bool IsBlank(uint8_t byte)
{
    return ClassOf(byte) == ByteClass::Blank;
}

// Ends a token: the blanks and % ( ) / < > [ ] { }.
constexpr bool IsDelimiter(uint8_t byte)
{
    return ClassOf(byte) != ByteClass::Regular;
}

constexpr bool IsDigit(int byte)
{
    return byte >= '0' && byte <= '9';
}

// The value of a hexadecimal digit, or -1.
constexpr int HexValue(int byte)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    return -1;
}

// Compares ASCII letters without regard to case (names such as /True, keywords such as TRUE,
// file extensions); every other byte must be equal.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

}  // namespace pdfparavel
