/*
 * Converts text between CP932, UTF-16 and UTF-8. Cp932Converter opens two iconv descriptors once,
 * one for each direction, with UTF-16BE bytes as the other side, and turns those bytes into
 * char16_t units and back. Sequences it cannot convert become a question mark, and the caller
 * learns of it through the lossless flag or an empty optional. The UTF-8 helpers decode and encode
 * by hand, putting U+FFFD for malformed input. Cp932ToUtf8 and Utf8ToCp932 build a fresh
 * converter, and so two descriptors, on every call.
 */
#include "Cp932.h"

#include "Errors.h"

#include <iconv.h>
#include <cerrno>

namespace pdfparavel {

namespace {

iconv_t Open(const char* to, const char* from)
{
    iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1))
        throw EPdfError(std::string("文字コード変換を開始できません。(") + from + " -> " + to + ")");
    return handle;
}

iconv_t Handle(void* pointer)
{
    return static_cast<iconv_t>(pointer);
}

// Converts input with one descriptor; on a sequence it cannot convert, it appends
// replacement and steps over skipUnit bytes of input.
std::string Convert(iconv_t handle, std::string_view input, std::string_view replacement, size_t skipUnit,
                    bool* lossless)
{
    // Resets the descriptor's shift state, so nothing left from an earlier call on the same
    // converter changes this one.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    std::string output;
    output.reserve(input.size() * 2 + 4);
    // iconv takes its input as char**, although it only reads through it.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(handle, &in, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<size_t>(out - buffer));
        if (result != static_cast<size_t>(-1))
            continue;
        // E2BIG only means the 256-byte buffer filled; its bytes are already appended, so the loop
        // goes on with the rest.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut short at the end).
        output.append(replacement);
        if (lossless)
            *lossless = false;
        // Steps over one CP932 byte or one UTF-16 unit; min keeps an odd last byte (inLeft 1,
        // skipUnit 2) from stepping past the end.
        const size_t step = std::min(skipUnit, inLeft);
        in += step;
        inLeft -= step;
    }
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    // A call with no input flushes any closing shift sequence into the buffer.
    iconv(handle, nullptr, nullptr, &out, &outLeft);
    output.append(buffer, static_cast<size_t>(out - buffer));
    return output;
}

std::string ToBigEndianBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        // High byte first: unit 0x3042 gives the bytes 0x30 then 0x42.
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

std::u16string FromBigEndianBytes(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // An odd byte left at the end is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(
            static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1])));
    return text;
}

}  // namespace

Cp932Converter::Cp932Converter() : toUtf16_(Open("UTF-16BE", "CP932")), fromUtf16_(Open("CP932", "UTF-16BE"))
{
}

Cp932Converter::~Cp932Converter()
{
    iconv_close(Handle(toUtf16_));
    iconv_close(Handle(fromUtf16_));
}

std::u16string Cp932Converter::ToUtf16(std::string_view cp932)
{
    // The two bytes "\0?" are a question mark as one UTF-16BE unit, so a bad sequence yields one
    // '?' and the input moves on by one byte.
    return FromBigEndianBytes(Convert(Handle(toUtf16_), cp932, std::string_view("\0?", 2), 1, nullptr));
}

std::optional<std::u16string> Cp932Converter::ToUtf16Exact(std::string_view cp932)
{
    bool lossless = true;
    std::u16string text =
        FromBigEndianBytes(Convert(Handle(toUtf16_), cp932, std::string_view("\0?", 2), 1, &lossless));
    // Any replacement at all means some input was lost, and then no text is given.
    if (!lossless)
        return std::nullopt;
    return text;
}

std::string Cp932Converter::FromUtf16(std::u16string_view utf16, bool* lossless)
{
    if (lossless)
        *lossless = true;
    // Input here is UTF-16BE, so a failure skips one 2-byte unit and puts the CP932 byte '?'.
    return Convert(Handle(fromUtf16_), ToBigEndianBytes(utf16), "?", 2, lossless);
}

std::string Cp932Converter::UnitToCp932(char16_t unit)
{
    // A zero unit gives an empty string rather than a NUL byte.
    if (unit == 0)
        return {};
    return FromUtf16(std::u16string_view(&unit, 1));
}

std::u32string Utf8ToCodePoints(std::string_view utf8)
{
    std::u32string codes;
    codes.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        size_t extra = 0;
        char32_t code = lead;
        char32_t lowest = 0;
        // C0 and C1 are left out because they could only start overlong forms; they, stray
        // continuation bytes and F5 to FF each give U+FFFD below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
            lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
            lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
            lowest = 0x10000;
        } else if (lead >= 0x80) {
            codes.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k <= extra && i + k < utf8.size(); ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                break;
            code = (code << 6) | (next & 0x3F);
        }
        // A sequence cut short (by its end or another lead) is one unknown character, as
        // Unicode recommends; a complete one of an invalid value is one per byte.
        if (k != extra + 1) {
            codes.push_back(0xFFFD);
            i += k;
            continue;
        }
        // Catches overlong forms (E0 80 80 decodes to 0, below 0x800), values past 0x10FFFF and
        // surrogates. Each of these becomes U+FFFD for its lead byte only, and its continuation
        // bytes then give one U+FFFD each.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            codes.push_back(0xFFFD);
            ++i;
            continue;
        }
        codes.push_back(code);
        i += extra + 1;
    }
    return codes;
}

bool IsValidUtf8(std::string_view text)
{
    std::string again;
    for (const char32_t code : Utf8ToCodePoints(text))
        AppendUtf8(code, again);
    // Any replacement re-encodes as EF BF BD and so differs from the input, unless the input
    // already held U+FFFD there.
    return again == text;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (char32_t code : Utf8ToCodePoints(utf8)) {
        // 0x1F600 minus 0x10000 is 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 + 0x200:
        // D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

void AppendUtf8(char32_t code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // 0x3042 gives E3, then 0x80 | 0x01, then 0x80 | 0x02: E3 81 82.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A surrogate without its partner cannot go into UTF-8 and becomes U+FFFD.
            code = 0xFFFD;
        }
        AppendUtf8(code, out);
    }
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932)
{
    // Constructing the converter throws EPdfError when iconv cannot open CP932.
    Cp932Converter converter;
    return Utf16ToUtf8(converter.ToUtf16(cp932));
}

std::string Utf8ToCp932(std::string_view utf8, bool* lossless)
{
    Cp932Converter converter;
    return converter.FromUtf16(Utf8ToUtf16(utf8), lossless);
}

}  // namespace pdfparavel
