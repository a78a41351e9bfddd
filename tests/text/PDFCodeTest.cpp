/*
 * Tests the reading and writing of PDF string values. ReadPdfString is driven by a table of cases;
 * each case gives the input bytes, whether Shift-JIS pairs may be read, the expected UTF-8 text
 * and where the stream must stand afterwards. Further tests check PdfStringBytes, the small
 * character and digit helpers, and EncodePdfString. EncodePdfString is checked against exact
 * bodies and also by reading each encoded body back through ReadPdfString. The round trip also
 * requires every encoded byte to be printable ASCII.
 */
#include "text/PDFCode.h"

#include "text/CaseName.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using namespace std::string_literals;

constexpr int64_t AtEnd = -1;

// One row of the ReadPdfString table. name becomes the test name through CaseName. allowMultiByte
// is passed through unchanged as ReadPdfString's second argument.
struct ReadCase {
    const char* name;
    std::string input;
    bool allowMultiByte;
    std::string expected;
    // Where the stream must stand afterwards; AtEnd for the end of the input.
    int64_t position;
};

// Shift-JIS for the hiragana letter a (U+3042).
const std::string HiraganaA = "\x82\xA0";

// Positions count from the start of the input. "(Hello) /Next" stops at 7, just after its ")". A
// value that is no string (a reference, name or dictionary) gives "" and leaves the stream on its
// first byte after any blanks: "  12 0 R >>" stops at 2. The case "(\1\)x)" relies on an octal
// escape ending at a non-digit, so the escaped ")" after it is read as an escape.
const ReadCase ReadCases[] = {
    // Plain literals and their escapes.
    {"plain literal", "(Hello) /Next", true, "Hello", 7},
    {"balanced parentheses belong to the string", "(Growth (2004) up 5%) /Author (A)", true, "Growth (2004) up 5%", 21},
    {"nested pair inside", "(a(b)c)x", true, "a(b)c", 7},
    {"escaped parentheses do not count", "(a\\(b)x", true, "a(b", 6},
    {"escaped closing parenthesis", "(a\\)b)x", true, "a)b", 6},
    {"named escapes", "(\\n\\r\\t\\b\\f\\\\\\(\\))", true, "\n\r\t\b\f\\()", AtEnd},
    {"unknown escape keeps its byte", "(\\q)", true, "q", AtEnd},
    {"octal three digits", "(\\101)", true, "A", AtEnd},
    {"octal stops after three digits", "(\\1012)", true, "A2", AtEnd},
    {"octal two digits end the string", "(\\61)x", true, "1", 5},
    {"octal one digit", "(\\5)", false, "\x05", AtEnd},
    {"eight counts as a decimal digit", "(\\8)", true, "\x08", AtEnd},
    {"octal beyond a byte wraps", "(\\777)", true, "ÿ", AtEnd},
    {"zero byte ends plain text", "(a\\000b)", true, "a", AtEnd},
    {"octal then an escaped parenthesis", "(\\1\\)x)", true, "\x01)x", AtEnd},
    {"octal at the end of the stream", "(\\10", true, "\x08", AtEnd},
    {"continuation over LF", "(a\\\nb)", true, "ab", AtEnd},
    {"continuation over CR LF", "(a\\\r\nb)", true, "ab", AtEnd},
    {"continuation over a lone CR", "(a\\\rb)", true, "ab", AtEnd},
    {"raw line ends read as line feeds", "(a\r\nb\rc)", true, "a\nb\nc", AtEnd},
    {"unterminated literal", "(abc", true, "abc", AtEnd},
    {"backslash at the end", "(abc\\", true, "abc", AtEnd},
    // Plain bytes: Shift-JIS or PDFDocEncoding.
    {"Shift-JIS bytes", "(\x93\xFA\x96\x7B " + HiraganaA + ")", true, "日本 あ", AtEnd},
    {"Shift-JIS only when allowed", "(" + HiraganaA + "\x7F)", false, "‡€\x7F", AtEnd},
    {"half-width katakana alone is PDFDocEncoding", "(\xB1)", true, "±", AtEnd},
    {"lead byte without its trail", "(R\xE9sum\xE9)", true, "Résumé", AtEnd},
    {"unassigned Shift-JIS pair", "(M\xFC\x6Cler)", true, "Müller", AtEnd},
    // Which lead bytes make Japanese text: JIS X 0208 rows only.
    {"lead byte 81", "(\x81\x40)", true, "\u3000", AtEnd},
    {"lead byte 9F", "(\x9F\x40)", true, "檗", AtEnd},
    {"lead byte E0", "(\xE0\x40)", true, "漾", AtEnd},
    {"lead byte EF is no mapped row", "(\xEF\x40)", true, "ï@", AtEnd},
    {"user-defined lead byte F6 is Latin text", "(Sch\xF6pf)", true, "Schöpf", AtEnd},
    {"user-defined lead byte F0", "(\xF0\x40)", true, "ð@", AtEnd},
    {"vendor lead byte FA", "(\xFA\x40)", true, "ú@", AtEnd},
    {"lead byte 80", "(\x80\x40)", true, "•@", AtEnd},
    {"one Latin pair spoils the Japanese reading", "(\x93\xFA\xF6p)", true, "ﬁúöp", AtEnd},
    {"PDFDocEncoding punctuation", "(\xA0 \x92 \x80 \x84 \x8A)", true, "€ ™ • — −", AtEnd},
    {"PDFDocEncoding diacritics", "(\x18\x19\x1F)", true, "˘ˇ˜", AtEnd},
    {"near miss of the escaped mark", "(\\376x)", true, "þx", AtEnd},
    {"one byte of a raw mark", "(\xFE)", true, "þ", AtEnd},
    // UTF-8 with its mark.
    {"UTF-8 with mark",
     "(\\357\\273\\277Gr\xC3\xBC\xC3\x9F"
     "e \xE0\xB8\x81)",
     true, "Grüße ก", AtEnd},
    {"UTF-8 with mark, broken byte",
     "(\xEF\xBB\xBF"
     "a\xFF)",
     true, "a\uFFFD", AtEnd},
    // UTF-16LE with its mark, as some producers write it.
    {"UTF-16LE with its mark", "(\xFF\xFE" "A\0\x42\x30)"s, true, "Aあ", AtEnd},
    {"hex UTF-16LE", "<FFFE41004200>", false, "AB", AtEnd},
    {"hex UTF-16LE surrogate pair", "<FFFE3DD800DE>", true, "😀", AtEnd},
    // Literal UTF-16BE with a raw mark.
    {"raw mark", "(\xFE\xFF\0A\0B)"s, true, "AB", AtEnd},
    {"raw mark odd byte dropped", "(\xFE\xFF\0A\0)"s, true, "A", AtEnd},
    {"raw mark language escape dropped", "(\xFE\xFF\0\x1Bja\0\x1B\x30\x42)"s, true, "あ", AtEnd},
    {"raw mark with escaped parenthesis", "(\xFE\xFF\0\\(\0A)"s, true, "(A", AtEnd},
    {"raw mark with balanced parentheses", "(\xFE\xFF\0(\0)) x"s, true, "()", 8},
    // Literal UTF-16BE with the escaped mark, as written by EncodePdfString.
    {"escaped mark worked example", "(\\376\\377\\000A\\000\\(\\0001\\000\\)0B)", true, "A(1)あ", AtEnd},
    {"escaped mark language and country escape", "(\\376\\377\\000\\033jaJP\\000\\033\\000A)", true, "A", AtEnd},
    {"escaped mark tab", "(\\376\\377\\000\\011)", true, "\t", AtEnd},
    {"escaped mark odd byte dropped", "(\\376\\377\\000Ax)", true, "A", AtEnd},
    // Hexadecimal strings.
    {"hex", "<48656C6C6F>x", true, "Hello", 12},
    {"hex with blanks and lower case", "<48 65 6c 6c 6F>", true, "Hello", AtEnd},
    {"hex odd digit ignored", "<48656C6C6F7>", true, "Hello", AtEnd},
    {"hex ends at a zero byte", "<4142004344>", true, "AB", AtEnd},
    {"hex starting with zero", "<00414243>", true, "", AtEnd},
    {"hex ignores other characters", "<4g1>", true, "A", AtEnd},
    {"hex unterminated", "<4142", true, "AB", AtEnd},
    {"hex Shift-JIS", "<82A0>", true, "あ", AtEnd},
    {"hex Shift-JIS only when allowed", "<82A0>", false, "‡€", AtEnd},
    {"hex PDFDocEncoding", "<52E973756DE9>", true, "Résumé", AtEnd},
    // Hexadecimal UTF-16BE.
    {"hex UTF-16", "<FEFF00410042>", true, "AB", AtEnd},
    {"hex UTF-16 with blanks between the mark digits", "<FE FF 00 41>", true, "A", AtEnd},
    {"hex UTF-16 ignores the multibyte flag", "<FEFF3042>", false, "あ", AtEnd},
    {"hex UTF-16 language escape dropped", "<FEFF001B6A61001B3042>", true, "あ", AtEnd},
    {"hex UTF-16 bare language escape", "<FEFF001B6A61001B>", true, "", AtEnd},
    {"hex UTF-16 lone escape unit kept", "<FEFF001B0041>", true,
     "\x1B"
     "A",
     AtEnd},
    {"hex UTF-16 tab kept and zero unit dropped", "<FEFF000900000041>", true, "\tA", AtEnd},
    {"hex UTF-16 surrogate pair joined", "<FEFFD83DDE00>", true, "😀", AtEnd},
    {"hex UTF-16 lone surrogate", "<FEFFD83D0041>", true, "\uFFFDA", AtEnd},
    {"hex UTF-16 half-width katakana", "<FEFFFF71>", true, "ｱ", AtEnd},
    {"hex UTF-16 Thai", "<FEFF0E020E2D>", true, "ขอ", AtEnd},
    {"hex UTF-16 incomplete unit ignored", "<FEFF0041004>", true, "A", AtEnd},
    // Choosing the form.
    {"blanks before the value", " \t\r\n\f\0(x)"s, true, "x", AtEnd},
    {"reference is not a string", "12 0 R /Author (Ann)", true, "", 0},
    {"blanks then a reference", "  12 0 R >>", true, "", 2},
    {"name is not a string", "/Name (Ann)", true, "", 0},
    {"dictionary is not a string", "<< /A (x) >>", true, "", 0},
    {"end of dictionary", ">>", true, "", 0},
    {"empty stream", "", true, "", AtEnd},
    {"only blanks", "  \n", true, "", AtEnd},
    {"lone opening parenthesis", "(", true, "", AtEnd},
    {"lone less-than sign", "<", true, "", AtEnd},
};

// Parameterised over ReadCases; every row runs the same body.
class ReadPdfStringTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadPdfStringTest, ReadsTextAndStopsAfterTheString)
{
    const ReadCase& c = GetParam();
    MemoryStream stream(c.input);
    // Starting from "previous" proves the result replaces the old text, even when nothing is read.
    std::string text = "previous";
    ReadPdfString(stream, c.allowMultiByte, text);
    EXPECT_EQ(text, c.expected);
    // Checks that the stream stands exactly after the string's closing byte, so the caller can go
    // on parsing what follows.
    EXPECT_EQ(stream.Position(), c.position == AtEnd ? stream.Size() : c.position);
}

// CaseName turns each row's readable name into a valid test name.
INSTANTIATE_TEST_SUITE_P(Forms, ReadPdfStringTest, ::testing::ValuesIn(ReadCases), testing::CaseName<ReadCase>);

// PdfStringBytes resolves escapes and turns raw line ends into line feeds, but it keeps the bytes
// undecoded, so a UTF-16 mark stays in the result. Unlike ReadPdfString, which returns "abc" for
// "(abc", it gives no value for an unterminated literal or for anything that is not a string.
TEST(PdfStringBytes, GivesTheBytesOfAStringValue)
{
    struct Row {
        std::string_view Raw;
        // The rows with embedded zero bytes use the s suffix, so the zero is kept rather than
        // ending the literal.
        std::optional<std::string> Bytes;
    };
    const Row rows[] = {
        {"(plain)", "plain"},
        {"(a\\(b\\)c)", "a(b)c"},
        {"(nested (parens) kept)", "nested (parens) kept"},
        {"(\\376\\377\\0\\101)", "\xFE\xFF\0A"s},
        {"(cr\rlf\r\nend)", "cr\nlf\nend"},
        {"(unterminated", std::nullopt},
        {"(ends in backslash\\", std::nullopt},
        {"<FE FF 00 41>", "\xFE\xFF\0A"s},
        {"<4>", ""},
        {"<< /A 1 >>", std::nullopt},
        {"5 0 R", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Raw);
        EXPECT_EQ(PdfStringBytes(row.Raw), row.Bytes);
    }
}

// The table shows IsSjisChar accepting line feed, carriage return and printable ASCII but not tab
// or delete, and judging a pair by both its lead and its trail byte. The empty text is never
// accepted.
TEST(PdfCodeHelpers, CharacterAndDigitRules)
{
    struct SjisCase {
        std::string text;
        bool accepted;
    };
    const SjisCase sjis[] = {
        {"", false},         {"\n", true},        {"\r", true},        {"\t", false},       {" ", true},
        {"~", true},         {"\x7F", false},     {"\xA0", false},     {"\xA1", true},      {"\xDF", true},
        {"\xE0", false},     {"\x81\x40", true},  {"\x9F\xFC", true},  {"\xE0\x40", true},  {"\xFC\x7E", true},
        {"\xA0\x40", false}, {"\xFD\x40", false}, {"\x81\x7F", false}, {"\x81\x3F", false}, {"\x81\xFD", false},
    };
    for (const auto& c : sjis) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(IsSjisChar(c.text), c.accepted);
    }

    // OctalValue reads the digits without checking their range: "9" gives 9, which is why "(\8)"
    // reads as byte 8. "777" gives 511, which ReadPdfString then wraps into one byte.
    EXPECT_EQ(OctalValue("7"), 7);
    EXPECT_EQ(OctalValue("17"), 15);
    EXPECT_EQ(OctalValue("777"), 511);
    EXPECT_EQ(OctalValue("9"), 9);

    std::string bytes;
    // The result counts the bytes made: five digits give two bytes, and the trailing odd "F" is
    // dropped.
    EXPECT_EQ(HexToBytes("4142F", bytes), 2);
    EXPECT_EQ(bytes, "AB");

    EXPECT_TRUE(IsHexDigit('f'));
    EXPECT_FALSE(IsHexDigit('g'));

    // ByteToOctal always writes three digits, so zero becomes "000". The second call leaves "376",
    // not "000376", so each call replaces the text.
    std::string out;
    ByteToOctal(0x00, out);
    EXPECT_EQ(out, "000");
    ByteToOctal(0xFE, out);
    EXPECT_EQ(out, "376");

    // Each broken sample is a byte sequence that UTF-8 does not allow. The valid text mixes one-,
    // two-, three- and four-byte characters with U+FFFD.
    for (const std::string_view broken : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x81", "\x80"})
        EXPECT_FALSE(IsValidUtf8(broken)) << ::testing::PrintToString(broken);
    EXPECT_TRUE(IsValidUtf8("A é あ 😀 \uFFFD"));
}

// Printable ASCII is written plain, with "(", ")" and "\" escaped and control bytes as three-digit
// octal. Any other character, even delete, switches the whole text to UTF-16BE behind the escaped
// mark \376\377. Worked example: "A(1)あ" gives \000A \000\( \0001 \000\) and then 0B, the bytes
// 0x30 0x42 of U+3042. In "\0001" the reader stops after three octal digits, so the "1" stays a
// character.
TEST(EncodePdfString, AsciiPlainAndAnythingElseUtf16)
{
    struct Case {
        const char* name;
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"empty text", "", ""},
        {"one letter", "A", "A"},
        {"escapes of a plain string", "a(b)\\", "a\\(b\\)\\\\"},
        {"tab and line ends", "\t\n\r", "\\011\\012\\015"},
        {"delete is not plain", "\x7F", "\\376\\377\\000\\177"},
        {"worked example", "A(1)あ", "\\376\\377\\000A\\000\\(\\0001\\000\\)0B"},
        {"unit 305C escapes its backslash byte", "ぜ",
         "\\376\\377"
         "0\\\\"},
        {"yen sign", "¥1", "\\376\\377\\000\\245\\0001"},
        {"beyond U+FFFF as a surrogate pair", "😀", "\\376\\377\\330=\\336\\000"},
        {"zero byte ends the text", "A\0B"s, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string encoded = "previous";
        EncodePdfString(c.text, encoded);
        EXPECT_EQ(encoded, c.encoded);
    }
}

// Fails the test on any encoded byte outside 0x20 to 0x7E. The body is then wrapped in parentheses
// and read back with Shift-JIS allowed, so a plain ASCII body must not be taken for Japanese.
std::string EncodeAndReadBack(const std::string& text)
{
    std::string body;
    EncodePdfString(text, body);
    for (const char c : body) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte > 0x7E)
            ADD_FAILURE() << "encoded body holds byte " << int(byte);
    }
    MemoryStream stream("(" + body + ")");
    std::string again;
    ReadPdfString(stream, true, again);
    return again;
}

TEST(EncodePdfString, TextsReadBackUnchanged)
{
    // The last text holds a lone "(", which reads back only if the encoder escapes it, since an
    // unescaped one would leave the string unclosed.
    const std::string texts[] = {
        "Annual Report 2024",
        "新しい題名 Ünïcode",
        "¥100",
        "−〜—¢",
        "ภาษาไทย",
        "😀🎉 emoji 𠀋",
        "a\tb\nc",
        "Résumé € ™ •",
        "ｱｲｳ",
        "\\(unbalanced",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(EncodeAndReadBack(text), text);
}

// Builds one text for each of the 17 planes. Zero is left out because a zero byte ends the text,
// and the surrogate range is left out because UTF-8 cannot carry it. ASSERT stops at the first
// plane that does not read back.
TEST(EncodePdfString, EveryCodePointReadsBack)
{
    // Each plane of Unicode in one text; surrogates are no characters.
    for (char32_t plane = 0; plane <= 0x10; ++plane) {
        std::string text;
        // The bound plane << 16 | 0xFFFF is the last code of the current plane.
        for (char32_t code = plane << 16; code <= (plane << 16 | 0xFFFF); ++code) {
            if (code != 0 && (code < 0xD800 || code > 0xDFFF))
                AppendUtf8(code, text);
        }
        ASSERT_EQ(EncodeAndReadBack(text), text) << "plane " << static_cast<int>(plane);
    }
}

}  // namespace
}  // namespace pdfparavel
