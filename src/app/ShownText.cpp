/*
 * Turns a PDF string value, as its bytes stood in the file, into the UTF-8 text an edit box shows.
 * PdfStringBytes picks the literal or the hexadecimal reader by the value's first character.
 * ShowProgramText prefers the value's own UTF-16BE characters, but only when they convert to
 * exactly the model's CP932 program text. Otherwise it converts the program text from CP932 and
 * marks it inexact when converting back does not give the same bytes.
 */
#include "app/ShownText.h"

#include "platform/Cp932.h"
#include "platform/Stream.h"
#include "text/PDFCode.h"

#include <cstdint>

namespace pdfparavel {

namespace {

// A literal string's body is read by depth of unescaped parentheses, as the PDF
// syntax has it; text after the closing parenthesis is ignored.
std::optional<std::string> LiteralBytes(std::string_view raw)
{
    std::string bytes;
    int depth = 0;
    // Starts at 1 to skip the opening parenthesis that PdfStringBytes checked.
    size_t i = 1;
    while (i < raw.size()) {
        const char c = raw[i++];
        if (c == ')' && depth == 0)
            return bytes;
        // A nested pair is kept as bytes, so "(a(b)c)" gives "a(b)c"; only a closing parenthesis
        // at depth 0 ends the body.
        if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            bytes += c;
            continue;
        }
        // A bare CR, or CR LF, inside the body becomes a single LF.
        if (c == '\r') {
            bytes += '\n';
            if (i < raw.size() && raw[i] == '\n')
                ++i;
            continue;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // A backslash as the last byte leaves the string unterminated, so there is no value.
        if (i >= raw.size())
            return std::nullopt;
        const char e = raw[i++];
        switch (e) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        case 'b': bytes += '\b'; break;
        case 'f': bytes += '\f'; break;
        // A backslash before an end of line joins the lines and adds no byte.
        case '\n': break;
        case '\r':
            if (i < raw.size() && raw[i] == '\n')
                ++i;
            break;
        default:
            // Reads at most three octal digits: "\101" gives 65, and "\777" gives 511, which the
            // mask cuts to 255.
            if (e >= '0' && e <= '7') {
                unsigned value = static_cast<unsigned>(e - '0');
                for (int k = 0; k < 2 && i < raw.size() && raw[i] >= '0' && raw[i] <= '7'; ++k)
                    value = value * 8 + static_cast<unsigned>(raw[i++] - '0');
                bytes += static_cast<char>(value & 0xFF);
            } else {
                bytes += e;
            }
        }
    }
    // Reaching the end without the closing parenthesis gives no value.
    return std::nullopt;
}

// Hexadecimal strings are read as the reader reads them.
std::string HexBytes(std::string_view raw)
{
    // The substring skips the opening '<'.
    MemoryStream stream(raw.substr(1));
    std::string digits;
    CollectHexDigits(stream, digits);
    std::string bytes;
    HexToBytes(digits, bytes);
    return bytes;
}

std::optional<std::u16string> Utf16BeOfBytes(std::string_view bytes)
{
    // Bytes count as UTF-16 only after the FE FF byte order mark; an odd last byte is dropped by
    // the loop bound.
    if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != 0xFE || static_cast<uint8_t>(bytes[1]) != 0xFF)
        return std::nullopt;
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]));
    return units;
}

}  // namespace

std::optional<std::string> PdfStringBytes(std::string_view rawValue)
{
    if (rawValue.starts_with('('))
        return LiteralBytes(rawValue);
    // "<<" opens a dictionary, not a string.
    if (rawValue.starts_with('<') && !rawValue.starts_with("<<"))
        return HexBytes(rawValue);
    return std::nullopt;
}

TShownText ShowProgramText(std::string_view programText, std::string_view rawValue)
{
    if (const auto bytes = PdfStringBytes(rawValue)) {
        if (const auto units = Utf16BeOfBytes(*bytes)) {
            // Only when the raw value is what the model's text was read from.
            Cp932Converter converter;
            if (converter.FromUtf16(*units) == programText)
                return {Utf16ToUtf8(*units), true};
        }
    }
    // Exact goes false when some CP932 byte has no character that converts back to it.
    TShownText shown{Cp932ToUtf8(programText), true};
    shown.Exact = Utf8ToCp932(shown.Text) == programText;
    return shown;
}

}  // namespace pdfparavel
