/*
 * Table-driven tests of the reader's byte classes and low-level scanners. Each table row pairs
 * input bytes with the stream position or value a scanner must produce, and each loop runs its
 * rows under SCOPED_TRACE so a failure names its input. Literal strings are lexed from a
 * MemoryStream and judged by where the stream stops, object headers by where the value begins, and
 * rectangles and integers by their parsed result.
 */
#include "ReaderTesting.h"

#include <gtest/gtest.h>

namespace pdfparavel::testing {
namespace {

using namespace std::string_view_literals;

// Checks all 256 byte values: white space is exactly NUL, tab, LF, FF, CR and space, and every
// white-space byte also counts as a delimiter.
TEST(ByteClasses, WhiteSpaceAndDelimitersAreThoseOfPdf)
{
    // The sv suffix keeps the leading NUL in the view; built from a plain literal, the view would
    // end at that NUL and be empty.
    const std::string_view blanks = "\0\t\n\f\r "sv;
    const std::string_view delimiters = "%()/<>[]{}";
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<uint8_t>(value);
        const bool blank = blanks.find(static_cast<char>(byte)) != std::string_view::npos;
        const bool delimiter = blank || delimiters.find(static_cast<char>(byte)) != std::string_view::npos;
        EXPECT_EQ(IsBlank(byte), blank) << value;
        EXPECT_EQ(IsDelimiter(byte), delimiter) << value;
    }
}

struct StringCase {
    std::string_view bytes;  // just after the opening "("
    // Count of bytes consumed after the opening parenthesis, e.g. "abc) x" gives 4, just past the
    // ")".
    int64_t end;
};

// Rows cover escaped and balanced parentheses, octal escapes of one to three digits (a fourth
// digit is an ordinary byte, as in "\\1234"), escaped CR LF, CR or LF, and unterminated input,
// where end is the whole length so the lexer stops at the end of the stream.
const StringCase kStrings[] = {
    {"abc) x", 4},
    {"a\\)b) x", 5},
    {"a\\(b) x", 5},
    {"a (b) c) x", 8},
    {"Report (draft) 5%) x", 18},
    {"((())) ) x", 8},
    {"\\\\) x", 3},
    {"\\1)x", 3},
    {"\\12\\)) x", 6},
    {"\\123) x", 5},
    {"\\1234) x", 6},
    {"\\1a) x", 4},
    {"\\\r\nab) x", 6},
    {"\\\rab) x", 5},
    {"\\\nab) x", 5},
    {"endobj) x", 7},
    {"unterminated", 12},
    {"((nested but open)", 18},
    {"ends in an escape\\", 18},
    {"ends in an octal\\1", 18},
    {"ends after a carriage return\\\r", 30},
};

TEST(LiteralString, StopsJustAfterTheClosingParenthesis)
{
    for (const StringCase& row : kStrings) {
        SCOPED_TRACE(std::string(row.bytes));
        MemoryStream stream("(" + std::string(row.bytes));
        const Token token = Lexer(stream).Next();
        EXPECT_EQ(token.Kind, TokenKind::String);
        // The stream also holds the added "(", hence 1 + end.
        EXPECT_EQ(stream.Position(), 1 + row.end);
    }
}

struct HeaderCase {
    std::string_view bytes;
    // Offset of the first byte after "obj" and any blanks or comments that follow it.
    int64_t valueStart;
};

// E.g. "12 0 obj\n<< /A 1 >>" gives 9: "12 0 obj" is 8 bytes and the newline is skipped.
const HeaderCase kHeaders[] = {
    {"12 0 obj\n<< /A 1 >>", 9},   {"12 0 obj<</A 1>>", 8},        {"12 0 obj\n  [1 2]", 11}, {"3 0 obj 5 endobj", 8},
    {"3 0 obj % note\n<< >>", 15}, {"3 0 obj\n%a\n%b\n<< >>", 14},  // comments are white space
};

TEST(SkipObjectHeader, StopsAtTheFirstByteOfTheValue)
{
    for (const HeaderCase& row : kHeaders) {
        SCOPED_TRACE(std::string(row.bytes));
        MemoryStream stream(row.bytes);
        SkipObjectHeader(stream);
        EXPECT_EQ(stream.Position(), row.valueStart);
    }
}

TEST(SkipBlanks, RaisesAtTheEndOfTheStream)
{
    // Only blanks and nothing after them: SkipBlanks throws EReadError instead of returning at the
    // end.
    MemoryStream blanks(" \r\n");
    EXPECT_THROW(SkipBlanks(blanks), EReadError);
}

struct RectCase {
    std::string_view text;
    PdfRect rect;
};

// Halves round to even (2.5 to 2, 3.5 to 4, -2.5 to -2). A short array keeps the numbers it has
// and zeros the rest, a NUL ends the text, and a malformed or out-of-range number zeros all four.
const RectCase kRects[] = {
    {" [0 0 612 792]", {0, 0, 612, 792}},  {"[0 0 595.276 841.89]", {0, 0, 595, 842}},
    {"[2.5 3.5 -2.5 0.5]", {2, 4, -2, 0}}, {"", {0, 0, 0, 0}},
    {"[0 0 612]", {0, 0, 612, 0}},         {"[.5 1 2 3]", {5, 1, 2, 3}},
    {"[+1 -2 3e2 4]", {1, -2, 300, 4}},    {"[0\t0\t612\t792]", {0, 0, 612, 792}},
    {"[1 2\0 3 4]"sv, {1, 2, 0, 0}},       {"[0 0 612abc 792]", {0, 0, 0, 0}},
    {"[1 2 3 99999999999]", {0, 0, 0, 0}}, {"[- 1 2 3]", {0, 0, 0, 0}},
    {"[1 2 3 -inf]", {0, 0, 0, 0}},
};

TEST(ParseRect, ReadsFourRoundedNumbersOrNothing)
{
    for (const RectCase& row : kRects) {
        SCOPED_TRACE(std::string(row.text));
        EXPECT_EQ(ParseRect(row.text), row.rect);
    }
}

struct IntegerCase {
    std::string_view text;
    int64_t value;  // -99 means the default
};

// Only an optional sign and decimal digits within 32-bit range are accepted: "2147483648"
// overflows to the default while "-2147483648" fits, and leading blanks or a hex prefix also give
// the default.
const IntegerCase kIntegers[] = {
    {"12", 12},
    {"+12", 12},
    {"-7", -7},
    {"007", 7},
    {"", -99},
    {"1a", -99},
    {"+-1", -99},
    {"-", -99},
    {" 1", -99},
    {"2147483648", -99},
    {"-2147483648", -2147483648LL},
    {"0x10", -99},
};

TEST(StrToIntDef, ReadsSignedDecimalsOnly)
{
    for (const IntegerCase& row : kIntegers) {
        SCOPED_TRACE(std::string(row.text));
        EXPECT_EQ(StrToIntDef(row.text, -99), row.value);
    }
    // The 64-bit variant takes ten digits that overflow 32 bits, but twenty nines exceed int64_t
    // and give the default.
    EXPECT_EQ(StrToInt64Def("9999999999", -1), 9'999'999'999);
    EXPECT_EQ(StrToInt64Def("99999999999999999999", -1), -1);
}

}  // namespace
}  // namespace pdfparavel::testing
