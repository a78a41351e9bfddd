#include "text/PDFCode.h"

#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "platform/Errors.h"

#include <algorithm>
#include <array>
#include <optional>

namespace pdfparavel {

namespace {

constexpr int EndOfStream = -1;

// The same blank bytes as the reader's token scanner.
bool IsBlankByte(int byte)
{
    return byte >= 0 && IsBlank(static_cast<uint8_t>(byte));
}

// A digit that is no hexadecimal digit counts as 0.
int HexDigitValue(char digit)
{
    return std::max(0, HexValue(static_cast<uint8_t>(digit)));
}

void StepBack(ByteStream& stream, size_t count)
{
    stream.Skip(-static_cast<int64_t>(count));
}

char EscapedByte(int byte)
{
    switch (byte) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'b': return '\b';
    case 'f': return '\f';
    default: return static_cast<char>(byte);  // any other byte stands for itself
    }
}

// The bytes of a literal string body, with the stream just after the opening "(".
// Balanced parentheses belong to the string, as the PDF standard allows them unescaped;
// only the ")" that closes the outermost pair ends it. The end of the stream ends it quietly.
class LiteralParser {
public:
    explicit LiteralParser(ByteStream& stream) : stream_(stream) {}

    std::string Parse()
    {
        std::string bytes;
        for (;;) {
            const int byte = Next();
            if (byte == EndOfStream)
                return bytes;
            if (byte == ')' && depth_ == 0)
                return bytes;
            if (byte == '\\') {
                ParseEscape(bytes);
                continue;
            }
            // An unescaped line end of any kind stands for one line feed.
            if (byte == '\r') {
                const int following = Next();
                if (following != '\n')
                    pending_ = following;
                bytes.push_back('\n');
                continue;
            }
            if (byte == '(')
                ++depth_;
            else if (byte == ')')
                --depth_;
            bytes.push_back(static_cast<char>(byte));
        }
    }

private:
    int Next()
    {
        if (pending_ == EndOfStream)
            return stream_.ReadByteOrEnd();
        const int byte = pending_;
        pending_ = EndOfStream;
        return byte;
    }

    void ParseEscape(std::string& bytes)
    {
        const int byte = Next();
        if (byte == EndOfStream || byte == '\n')
            return;
        if (byte == '\r') {
            const int following = Next();
            if (following != '\n')
                pending_ = following;
            return;
        }
        if (IsDigit(byte)) {
            bytes.push_back(ParseOctalEscape(byte));
            return;
        }
        // The backslash before any other byte is ignored and the byte kept, as the
        // PDF standard says and other readers do.
        bytes.push_back(EscapedByte(byte));
    }

    // Up to three digits; a byte that is not a digit ends the escape and is read again.
    char ParseOctalEscape(int first)
    {
        std::string digits(1, static_cast<char>(first));
        while (digits.size() < 3) {
            const int byte = Next();
            if (!IsDigit(byte)) {
                pending_ = byte;
                break;
            }
            digits.push_back(static_cast<char>(byte));
        }
        return static_cast<char>(OctalValue(digits) & 0xFF);
    }

    ByteStream& stream_;
    int pending_ = EndOfStream;
    int64_t depth_ = 0;
};

// The bytes of a hexadecimal string body, with the stream just after "<".
std::string HexBodyBytes(ByteStream& stream)
{
    std::string digits;
    CollectHexDigits(stream, digits);
    std::string bytes;
    HexToBytes(digits, bytes);
    return bytes;
}

// PDFDocEncoding 0x18-0x1F and 0x80-0xA0 where they differ from Latin-1; codes the
// table leaves undefined (7F, 9F, AD) keep their Latin-1 meaning.
constexpr char32_t LowDiacritics[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char32_t HighPunctuation[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x009F, 0x20AC,
};

enum class TByteOrder { BigEndian, LittleEndian };

// Surrogate pairs are joined by the platform's conversion; zero units and language
// escapes are no characters.
std::string Utf16ToText(std::string_view bytes, TByteOrder order)
{
    const size_t high = order == TByteOrder::BigEndian ? 0 : 1;
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i + high]) << 8 |
                                              static_cast<uint8_t>(bytes[i + 1 - high])));
    std::u16string kept;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0)
            continue;
        // A language escape: 001B, a unit of language code, perhaps a unit of country code, 001B.
        if (units[i] == 0x1B) {
            const size_t close = units.find(u'\x1B', i + 1);
            if (close != std::u16string::npos && close > i + 1 && close - i - 1 <= 2) {
                i = close;
                continue;
            }
        }
        kept.push_back(units[i]);
    }
    return Utf16ToUtf8(kept);
}

std::string Utf8WithMarkToText(std::string_view bytes)
{
    std::string text;
    for (const char32_t code : Utf8ToCodePoints(bytes)) {
        if (code == 0)
            break;
        AppendUtf8(code, text);
    }
    return text;
}

// Lead bytes of Japanese text: JIS X 0208 rows (81-9F, E0-EF). Code page 932 also takes
// 80, F0-FC, but those are user-defined or vendor rows that no Japanese producer writes,
// while Latin text in PDFDocEncoding has them often ("Schöpf" is F6 70).
bool IsJapaneseLeadByte(uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xEF);
}

bool IsPrivateUse(char16_t unit)
{
    return unit >= 0xE000 && unit <= 0xF8FF;
}

// The text of bytes that form Shift-JIS with at least one double-byte character of
// Japanese text and that code page 932 maps without loss to characters other than
// private-use ones; none for any other bytes.
std::optional<std::string> ShiftJisToUtf8(std::string_view bytes)
{
    bool doubleByte = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF))
            continue;
        if (!IsJapaneseLeadByte(byte) || i + 1 >= bytes.size() || !IsSjisChar(bytes.substr(i, 2)))
            return std::nullopt;
        doubleByte = true;
        ++i;
    }
    if (!doubleByte)
        return std::nullopt;
    Cp932Converter converter;
    const std::optional<std::u16string> units = converter.ToUtf16Exact(bytes);
    if (!units || std::any_of(units->begin(), units->end(), IsPrivateUse))
        return std::nullopt;
    return Utf16ToUtf8(*units);
}

void ReadAfterLessThan(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    text = DecodePdfText(HexBodyBytes(stream), allowMultiByte);
}

void ReadAfterParenthesis(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    text = DecodePdfText(LiteralParser(stream).Parse(), allowMultiByte);
}

}  // namespace

void ReadPdfString(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    text.clear();
    try {
        int byte = stream.ReadByteOrEnd();
        while (IsBlankByte(byte))
            byte = stream.ReadByteOrEnd();
        if (byte == EndOfStream)
            return;
        if (byte == '(') {
            ReadAfterParenthesis(stream, allowMultiByte, text);
            return;
        }
        // A value that is not a string (a reference, a number, a name, a dictionary)
        // is left in place for the caller: it never takes a later key's string.
        const int next = byte == '<' ? stream.ReadByteOrEnd() : EndOfStream;
        if (byte == '<' && next != '<') {
            if (next != EndOfStream)
                StepBack(stream, 1);
            ReadAfterLessThan(stream, allowMultiByte, text);
            return;
        }
        StepBack(stream, byte == '<' ? 2 : 1);
    } catch (const EPdfError&) {
        text.clear();
    }
}

std::string ReadLiteralBytes(ByteStream& stream)
{
    return LiteralParser(stream).Parse();
}

std::string ReadHexBytes(ByteStream& stream)
{
    return HexBodyBytes(stream);
}

void ReadLiteralString(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    text = DecodePdfText(ReadLiteralBytes(stream), allowMultiByte);
}

void ReadHexString(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    text = DecodePdfText(ReadHexBytes(stream), allowMultiByte);
}

std::optional<std::string> PdfStringBytes(std::string_view rawValue)
{
    MemoryStream stream(rawValue.substr(std::min<size_t>(rawValue.size(), 1)));
    if (rawValue.starts_with('(')) {
        std::string bytes = ReadLiteralBytes(stream);
        // A literal that ran to the end of the value has no closing parenthesis.
        if (stream.Position() == 0 || (stream.Skip(-1), stream.ReadByteOrEnd() != ')'))
            return std::nullopt;
        return bytes;
    }
    if (rawValue.starts_with('<') && !rawValue.starts_with("<<"))
        return ReadHexBytes(stream);
    return std::nullopt;
}

std::string DecodePdfText(std::string_view bytes, bool allowMultiByte)
{
    if (bytes.starts_with("\xFE\xFF"))
        return Utf16ToText(bytes.substr(2), TByteOrder::BigEndian);
    // Not the standard's form, but some producers write it, and peer readers take it;
    // a change is written back as UTF-16BE.
    if (bytes.starts_with("\xFF\xFE"))
        return Utf16ToText(bytes.substr(2), TByteOrder::LittleEndian);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return Utf8WithMarkToText(bytes.substr(3));
    bytes = bytes.substr(0, bytes.find('\0'));
    if (allowMultiByte) {
        if (std::optional<std::string> text = ShiftJisToUtf8(bytes))
            return *text;
    }
    std::string text;
    for (const char byte : bytes)
        AppendUtf8(PdfDocEncodingCodePoint(static_cast<uint8_t>(byte)), text);
    return text;
}

bool HoldsNulInside(std::string_view bytes)
{
    size_t unit = 1;
    if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE")) {
        unit = 2;
        bytes.remove_prefix(2);
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    bool nul = false;
    for (size_t i = 0; i + unit <= bytes.size(); i += unit) {
        const bool zero = bytes[i] == '\0' && (unit == 1 || bytes[i + 1] == '\0');
        if (!zero && nul)
            return true;
        nul = nul || zero;
    }
    return false;
}

bool IsShiftJisText(std::string_view bytes)
{
    return ShiftJisToUtf8(bytes).has_value();
}

char32_t PdfDocEncodingCodePoint(uint8_t byte)
{
    if (byte >= 0x18 && byte <= 0x1F)
        return LowDiacritics[byte - 0x18];
    if (byte >= 0x80 && byte <= 0xA0)
        return HighPunctuation[byte - 0x80];
    return byte;
}

void CollectHexDigits(ByteStream& stream, std::string& digits)
{
    digits.clear();
    for (int byte = stream.ReadByteOrEnd(); byte != EndOfStream && byte != '>'; byte = stream.ReadByteOrEnd()) {
        if (IsHexDigit(static_cast<uint8_t>(byte)))
            digits.push_back(static_cast<char>(byte));
    }
}

int HexToBytes(std::string_view digits, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(HexDigitValue(digits[i]) * 16 + HexDigitValue(digits[i + 1])));
    return static_cast<int>(bytes.size());
}

bool IsSjisChar(std::string_view text)
{
    if (text.empty())
        return false;
    const auto first = static_cast<uint8_t>(text[0]);
    if (text.size() == 1)
        return first == 0x0A || first == 0x0D || (first >= 0x20 && first <= 0x7E) || (first >= 0xA1 && first <= 0xDF);
    const auto second = static_cast<uint8_t>(text[1]);
    const bool lead = (first >= 0x80 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
    const bool trail = (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFC);
    return lead && trail;
}

int OctalValue(std::string_view digits)
{
    int value = 0;
    for (const char digit : digits)
        value = value * 8 + (IsDigit(digit) ? digit - '0' : 0);
    return value;
}

bool IsHexDigit(uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}

void EncodePdfString(std::string_view text, std::string& out)
{
    out.clear();
    text = text.substr(0, text.find('\0'));
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r';
    });
    std::string bytes;
    if (plain) {
        bytes = text;
    } else {
        for (char32_t code : Utf8ToCodePoints(text)) {
            std::array<char16_t, 2> units{static_cast<char16_t>(code), 0};
            size_t count = 1;
            if (code >= 0x10000) {
                code -= 0x10000;
                units = {static_cast<char16_t>(0xD800 + (code >> 10)), static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
                count = 2;
            }
            for (size_t k = 0; k < count; ++k) {
                bytes.push_back(static_cast<char>(units[k] >> 8));
                bytes.push_back(static_cast<char>(units[k] & 0xFF));
            }
        }
        out = "\\376\\377";
    }
    std::string octal;
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            ByteToOctal(byte, octal);
            out += '\\';
            out += octal;
        } else if (byte == '(' || byte == ')' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
}

void ByteToOctal(uint8_t byte, std::string& out)
{
    out.clear();
    out += static_cast<char>('0' + byte / 64);
    out += static_cast<char>('0' + (byte / 8) % 8);
    out += static_cast<char>('0' + byte % 8);
}

}  // namespace pdfparavel
