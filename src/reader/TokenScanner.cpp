/*
 * Converts token text into numbers and moves a ByteStream past blanks, object headers and
 * reference tails. A number must fill all of its text and may carry one leading plus; rectangle
 * values are parsed as doubles and rounded into int32. The stream helpers leave the position on
 * the first byte they did not use.
 */
#include "reader/PDFAnalyst.h"

#include "reader/Lexer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace pdfparavel {

// Literal comparisons check the length first and compare bytes only when it matches.
using namespace std::string_view_literals;

namespace {

void StepBack(ByteStream& stream)
{
    stream.Seek(stream.Position() - 1);
}

bool StartsNumber(char byte)
{
    return byte == '+' || byte == '-' || IsDigit(byte);
}

bool EndsNumber(char byte)
{
    // A number runs until a blank or a closing bracket, so "612]" gives 612.
    return byte == ']' || IsBlank(static_cast<uint8_t>(byte));
}

// Round half to even, as the media box numbers are rounded; none when out of range.
std::optional<int32_t> RoundToInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    double rounded = std::round(value);
    // std::round takes a half away from zero; an exact half goes to the even neighbour instead:
    // 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        rounded = 2.0 * std::round(value / 2.0);
    if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

// A number with an optional sign, all of the text; std::from_chars does not take a "+".
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // A plus followed by a minus, as in "+-5", is refused rather than read as -5.
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int32_t> ParseRectNumber(std::string_view text)
{
    // The text is empty when the rectangle holds fewer than four numbers, so each missing value
    // counts as 0.
    if (text.empty())
        return 0;
    const auto value = ParseNumber<double>(text);
    return value ? RoundToInt32(*value) : std::nullopt;
}

}  // namespace

void SkipBlanks(ByteStream& stream)
{
    while (IsBlank(stream.ReadByte())) {
    }
    // The loop reads one byte past the blanks; stepping back makes that byte the next one read.
    StepBack(stream);
}

void SkipObjectHeader(ByteStream& stream)
{
    Lexer lexer(stream);
    for (int i = 0; i < 3; ++i)
        lexer.Next();
    lexer.SkipSpace();
}

PdfRect ParseRect(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::array<int32_t, 4> values{};
    size_t cursor = 0;
    for (int32_t& value : values) {
        while (cursor < text.size() && !StartsNumber(text[cursor]))
            ++cursor;
        const size_t start = cursor;
        while (cursor < text.size() && !EndsNumber(text[cursor]))
            ++cursor;
        // Any value that does not parse, such as "1-2", gives an empty rectangle.
        const auto number = ParseRectNumber(text.substr(start, cursor - start));
        if (!number)
            return {};
        value = *number;
    }
    return {values[0], values[1], values[2], values[3]};
}

int64_t StrToInt64Def(std::string_view text, int64_t defaultValue)
{
    return ParseNumber<int64_t>(text).value_or(defaultValue);
}

void SkipReferenceTail(ByteStream& stream)
{
    const int64_t afterNumber = stream.Position();
    Lexer lexer(stream);
    // Both tokens are used only when they are an unsigned integer and R; otherwise the position
    // goes back to just after the number.
    if (lexer.Next().IsUnsignedInteger() && lexer.Next().IsKeyword("R"))
        return;
    stream.Seek(afterNumber);
}

std::optional<int64_t> IntegerValue(std::string_view text)
{
    return ParseNumber<int64_t>(text);
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue)
{
    // Text outside the int32 range, or with trailing characters, gives the default.
    return ParseNumber<int32_t>(text).value_or(defaultValue);
}

}  // namespace pdfparavel
