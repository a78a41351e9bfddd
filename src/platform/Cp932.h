#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

// Conversion between code page 932 (Japanese Windows' ANSI code page) and UTF-16,
// with the Windows defaults: a character that has no counterpart becomes "?".
// One converter holds its conversion descriptors; make one per task, not per character.
class Cp932Converter {
public:
    Cp932Converter();
    ~Cp932Converter();
    Cp932Converter(const Cp932Converter&) = delete;
    Cp932Converter& operator=(const Cp932Converter&) = delete;

    // Invalid or truncated byte sequences become "?" (U+003F).
    std::u16string ToUtf16(std::string_view cp932);
    // None when some byte sequence has no UTF-16 counterpart.
    std::optional<std::u16string> ToUtf16Exact(std::string_view cp932);
    // Units without a CP932 form, lone surrogates included, become "?".
    // lossless, when given, is cleared where any such substitution happened.
    std::string FromUtf16(std::u16string_view utf16, bool* lossless = nullptr);
    // One code unit to program text; the unit 0000 gives empty text.
    std::string UnitToCp932(char16_t unit);

private:
    void* toUtf16_;
    void* fromUtf16_;
};

// UTF-8 to code points, strictly: a byte that starts no valid sequence (also an overlong
// form, an encoded surrogate or a code beyond U+10FFFF) gives U+FFFD, and decoding goes on
// at the next byte. The one UTF-8 decoder of the program.
std::u32string Utf8ToCodePoints(std::string_view utf8);
// Whether text is valid UTF-8 by that rule.
bool IsValidUtf8(std::string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);
// One code point as UTF-8, appended to out.
void AppendUtf8(char32_t code, std::string& out);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Program text (CP932) to and from UTF-8, the encoding of the terminal and of Qt's edges.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8, bool* lossless = nullptr);

}  // namespace pdfparavel
