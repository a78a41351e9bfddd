#include "text/PDFCode.h"

#include "platform/Cp932.h"

#include <algorithm>
#include <array>
#include <exception>

namespace pdfparavel {

namespace {

constexpr int EndOfStream = -1;

// The same blank bytes as the reader's token scanner.
bool IsBlankByte(int byte)
{
    return byte == '\n' || byte == '\r' || byte == ' ' || byte == '\t' || byte == '\f' || byte == 0;
}

bool IsDigitByte(int byte)
{
    return byte >= '0' && byte <= '9';
}

int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return 0;
}

// Reads up to `count` bytes; returns what it got (fewer at the end of the stream).
std::string ReadUpTo(ByteStream& stream, size_t count)
{
    std::string bytes(count, '\0');
    bytes.resize(stream.Read(bytes.data(), count));
    return bytes;
}

void StepBack(ByteStream& stream, size_t count)
{
    stream.Skip(-static_cast<int64_t>(count));
}

char EscapedByte(int byte)
{
    switch (byte) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    default:
        return static_cast<char>(byte);  // ( ) and the backslash stand for themselves
    }
}

bool IsNamedEscape(int byte)
{
    switch (byte) {
    case 'n':
    case 'r':
    case 't':
    case 'b':
    case 'f':
    case '(':
    case ')':
    case '\\':
        return true;
    default:
        return false;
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
        if (IsDigitByte(byte)) {
            bytes.push_back(ParseOctalEscape(byte));
            return;
        }
        if (IsNamedEscape(byte))
            bytes.push_back(EscapedByte(byte));
        // Any other escaped byte vanishes together with its backslash.
    }

    // Up to three digits; a byte that is not a digit ends the escape and is read again.
    char ParseOctalEscape(int first)
    {
        std::string digits(1, static_cast<char>(first));
        while (digits.size() < 3) {
            const int byte = Next();
            if (!IsDigitByte(byte)) {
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

void AppendUnit(char16_t unit, Cp932Converter& converter, std::string& text)
{
    const std::string character = converter.UnitToCp932(unit);
    text += IsSjisChar(character) ? character : "?";
}

// Code units from big-endian byte pairs; a final odd byte is ignored.
void Utf16BytesToText(std::string_view bytes, Cp932Converter& converter, std::string& text)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto high = static_cast<uint8_t>(bytes[i]);
        const auto low = static_cast<uint8_t>(bytes[i + 1]);
        AppendUnit(static_cast<char16_t>(high << 8 | low), converter, text);
    }
}

bool IsLanguageEscapeDigit(std::string_view digits, size_t at)
{
    return digits.substr(at, 3) == "001" && (digits[at + 3] == 'B' || digits[at + 3] == 'b');
}

void ReadAfterLessThan(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    const std::string mark = ReadUpTo(stream, 4);
    if (mark.size() == 4 && EqualsIgnoringCase(mark, "FEFF")) {
        Cp932Converter converter;
        ReadHexUtf16(stream, converter, text);
        return;
    }
    StepBack(stream, mark.size());
    ReadHexString(stream, allowMultiByte, text);
}

void ReadAfterParenthesis(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    const std::string mark = ReadUpTo(stream, 2);
    if (mark == "\xFE\xFF") {
        Cp932Converter converter;
        ReadLiteralUtf16(stream, converter, text);
        return;
    }
    if (mark == "\\3") {
        const std::string rest = ReadUpTo(stream, 6);
        if (rest == "76\\377") {
            Cp932Converter converter;
            ReadLiteralUtf16Escaped(stream, converter, text);
            return;
        }
        StepBack(stream, rest.size());
    }
    StepBack(stream, mark.size());
    ReadLiteralString(stream, allowMultiByte, text);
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
    } catch (const std::exception&) {
        text.clear();
    }
}

void ReadLiteralString(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    text = LiteralParser(stream).Parse();
    if (!allowMultiByte)
        AsciiOnly(std::string(text), text);
}

void ReadLiteralUtf16(ByteStream& stream, Cp932Converter& converter, std::string& text)
{
    text.clear();
    const std::string escape = ReadUpTo(stream, 6);
    const bool isLanguageEscape = escape.size() == 6 && escape[0] == '\0' && escape[1] == '\x1B' &&
                                  escape[4] == '\0' && escape[5] == '\x1B';
    if (!isLanguageEscape)
        StepBack(stream, escape.size());
    Utf16BytesToText(LiteralParser(stream).Parse(), converter, text);
}

void ReadLiteralUtf16Escaped(ByteStream& stream, Cp932Converter& converter, std::string& text)
{
    text.clear();
    Utf16BytesToText(LiteralParser(stream).Parse(), converter, text);
}

void ReadHexString(ByteStream& stream, bool allowMultiByte, std::string& text)
{
    std::string digits;
    CollectHexDigits(stream, digits);
    std::string bytes;
    HexToBytes(digits, bytes);
    text = bytes.substr(0, bytes.find('\0'));
    if (!allowMultiByte)
        AsciiOnly(std::string(text), text);
}

void ReadHexUtf16(ByteStream& stream, Cp932Converter& converter, std::string& text)
{
    std::string digits;
    CollectHexDigits(stream, digits);
    std::string_view units = digits;
    if (units.size() > 12 && IsLanguageEscapeDigit(units, 0) && IsLanguageEscapeDigit(units, 8))
        units.remove_prefix(12);
    Utf16HexToText(units, converter, text);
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
        bytes.push_back(static_cast<char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
    return static_cast<int>(bytes.size());
}

void Utf16HexToText(std::string_view digits, Cp932Converter& converter, std::string& text)
{
    text.clear();
    for (size_t i = 0; i + 3 < digits.size(); i += 4) {
        int unit = 0;
        for (size_t k = 0; k < 4; ++k)
            unit = unit * 16 + HexValue(digits[i + k]);
        AppendUnit(static_cast<char16_t>(unit), converter, text);
    }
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

void AsciiOnly(std::string_view text, std::string& out)
{
    out.clear();
    for (const char c : text) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte == 0)
            return;
        const bool kept = byte == 0x0A || byte == 0x0D || (byte >= 0x20 && byte <= 0x7E);
        out.push_back(kept ? c : '?');
    }
}

int OctalValue(std::string_view digits)
{
    int value = 0;
    for (const char digit : digits)
        value = value * 8 + (IsDigitByte(digit) ? digit - '0' : 0);
    return value;
}

bool IsHexDigit(uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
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

void EncodePdfString(std::string_view text, std::string& out)
{
    out.clear();
    Cp932Converter converter;
    std::u16string units = converter.ToUtf16(text);
    units.resize(std::min(units.size(), units.find(u'\0')));
    std::string octal;
    for (const char16_t unit : units) {
        const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(unit >> 8), static_cast<uint8_t>(unit & 0xFF)};
        for (const uint8_t byte : bytes) {
            if (byte < 0x20 || byte >= 0x80) {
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
    if (!out.empty())
        out.insert(0, "\\376\\377");
}

void ByteToOctal(uint8_t byte, std::string& out)
{
    out.clear();
    out += static_cast<char>('0' + byte / 64);
    out += static_cast<char>('0' + (byte / 8) % 8);
    out += static_cast<char>('0' + byte % 8);
}

}  // namespace pdfparavel
