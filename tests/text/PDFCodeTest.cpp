#include "text/PDFCode.h"

#include "platform/Cp932.h"
#include "text/CaseName.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using namespace std::string_literals;

constexpr int64_t AtEnd = -1;

struct ReadCase {
    const char* name;
    std::string input;
    bool allowMultiByte;
    std::string expected;
    // Where the stream must stand afterwards; AtEnd for the end of the input.
    int64_t position;
};

// Shift-JIS for the hiragana letter a (U+3042) and the kanji U+6A61.
const std::string HiraganaA = "\x82\xA0";
const std::string KanjiU6A61 = "\x93\xC9";

const ReadCase ReadCases[] = {
    // Plain literals and their escapes.
    {"plain literal", "(Hello) /Next", true, "Hello", 7},
    {"balanced parentheses belong to the string", "(Growth (2004) up 5%) /Author (A)", true, "Growth (2004) up 5%", 21},
    {"nested pair inside", "(a(b)c)x", true, "a(b)c", 7},
    {"escaped parentheses do not count", "(a\\(b)x", true, "a(b", 6},
    {"escaped closing parenthesis", "(a\\)b)x", true, "a)b", 6},
    {"named escapes", "(\\n\\r\\t\\b\\f\\\\\\(\\))", true, "\n\r\t\b\f\\()", AtEnd},
    {"unknown escape vanishes", "(\\q)", true, "", AtEnd},
    {"unknown escape after text", "(x\\q)", true, "x", AtEnd},
    {"octal three digits", "(\\101)", true, "A", AtEnd},
    {"octal stops after three digits", "(\\1012)", true, "A2", AtEnd},
    {"octal two digits end the string", "(\\61)x", true, "1", 5},
    {"octal one digit kept with multibyte", "(\\5)", true, "\x05", AtEnd},
    {"octal one digit refused without multibyte", "(\\5)", false, "?", AtEnd},
    {"eight counts as a decimal digit", "(\\8)", true, "\x08", AtEnd},
    {"octal beyond a byte wraps", "(\\777)", true, "\xFF", AtEnd},
    {"octal 400 is zero and stays", "(\\400a)", true, "\0a"s, AtEnd},
    {"zero ends the text without multibyte", "(a\\000b)", false, "a", AtEnd},
    {"octal then an escaped parenthesis", "(\\1\\)x)", true, "\x01)x", AtEnd},
    {"octal at the end of the stream", "(\\10", true, "\x08", AtEnd},
    {"continuation over LF", "(a\\\nb)", true, "ab", AtEnd},
    {"continuation over CR LF", "(a\\\r\nb)", true, "ab", AtEnd},
    {"continuation over a lone CR", "(a\\\rb)", true, "ab", AtEnd},
    {"raw line ends stay as they are", "(a\r\nb\rc)", true, "a\r\nb\rc", AtEnd},
    {"unterminated literal", "(abc", true, "abc", AtEnd},
    {"backslash at the end", "(abc\\", true, "abc", AtEnd},
    {"Shift-JIS bytes with multibyte", "(" + HiraganaA + ")", true, HiraganaA, AtEnd},
    {"Shift-JIS bytes without multibyte", "(" + HiraganaA + "\x7F)", false, "???", AtEnd},
    {"near miss of the escaped mark", "(\\376x)", true, "\xFEx", AtEnd},
    {"backslash three alone", "(\\3)", true, "\x03", AtEnd},
    {"one byte of a raw mark", "(\xFE)", true, "\xFE", AtEnd},
    // Literal UTF-16BE with a raw mark.
    {"raw mark", "(\xFE\xFF\0A\0B)"s, true, "AB", AtEnd},
    {"raw mark odd byte dropped", "(\xFE\xFF\0A\0)"s, true, "A", AtEnd},
    {"raw mark language escape dropped", "(\xFE\xFF\0\x1Bja\0\x1B\x30\x42)"s, true, HiraganaA, AtEnd},
    {"raw mark with escaped parenthesis", "(\xFE\xFF\0\\(\0A)"s, true, "(A", AtEnd},
    {"raw mark with balanced parentheses", "(\xFE\xFF\0(\0)) x"s, true, "()", 8},
    // Literal UTF-16BE with the escaped mark, as written by EncodePdfString.
    {"escaped mark worked example", "(\\376\\377\\000A\\000\\(\\0001\\000\\)0B)", true, "A(1)" + HiraganaA, AtEnd},
    {"escaped mark keeps a language escape", "(\\376\\377\\000\\033ja\\000\\033\\000A)", true,
     "?" + KanjiU6A61 + "?A", AtEnd},
    {"escaped mark tab is refused", "(\\376\\377\\000\\011)", true, "?", AtEnd},
    {"escaped mark odd byte dropped", "(\\376\\377\\000Ax)", true, "A", AtEnd},
    // Hexadecimal strings.
    {"hex", "<48656C6C6F>x", true, "Hello", 12},
    {"hex with blanks and lower case", "<48 65 6c 6c 6F>", true, "Hello", AtEnd},
    {"hex odd digit ignored", "<48656C6C6F7>", true, "Hello", AtEnd},
    {"hex ends at a zero byte", "<4142004344>", true, "AB", AtEnd},
    {"hex starting with zero", "<00414243>", true, "", AtEnd},
    {"hex ignores other characters", "<4g1>", true, "A", AtEnd},
    {"hex unterminated", "<4142", true, "AB", AtEnd},
    {"hex Shift-JIS with multibyte", "<82A0>", true, HiraganaA, AtEnd},
    {"hex Shift-JIS without multibyte", "<82A0>", false, "??", AtEnd},
    {"separated mark digits are plain hex", "<FE FF 00 41>", true, "\xFE\xFF", AtEnd},
    // Hexadecimal UTF-16BE.
    {"hex UTF-16", "<FEFF00410042>", true, "AB", AtEnd},
    {"hex UTF-16 lower-case mark", "<feff00410042>", true, "AB", AtEnd},
    {"hex UTF-16 ignores multibyte flag", "<FEFF3042>", false, HiraganaA, AtEnd},
    {"hex UTF-16 language escape dropped", "<FEFF001B6A61001B3042>", true, HiraganaA, AtEnd},
    {"hex UTF-16 bare language escape kept", "<FEFF001B6A61001B>", true, "?" + KanjiU6A61 + "?", AtEnd},
    {"hex UTF-16 tab and zero units", "<FEFF00090000>", true, "??", AtEnd},
    {"hex UTF-16 surrogate pair", "<FEFFD83DDE00>", true, "??", AtEnd},
    {"hex UTF-16 half-width katakana", "<FEFFFF71>", true, "\xB1", AtEnd},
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

class ReadPdfStringTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadPdfStringTest, ReadsTextAndStopsAfterTheString)
{
    const ReadCase& c = GetParam();
    MemoryStream stream(c.input);
    std::string text = "previous";
    ReadPdfString(stream, c.allowMultiByte, text);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(stream.Position(), c.position == AtEnd ? stream.Size() : c.position);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadPdfStringTest, ::testing::ValuesIn(ReadCases), testing::CaseName<ReadCase>);

TEST(PdfCodeHelpers, CharacterAndDigitRules)
{
    struct SjisCase {
        std::string text;
        bool accepted;
    };
    const SjisCase sjis[] = {
        {"", false},        {"\n", true},        {"\r", true},        {"\t", false},     {" ", true},
        {"~", true},        {"\x7F", false},     {"\xA0", false},     {"\xA1", true},    {"\xDF", true},
        {"\xE0", false},    {"\x81\x40", true},  {"\x9F\xFC", true},  {"\xE0\x40", true}, {"\xFC\x7E", true},
        {"\xA0\x40", false}, {"\xFD\x40", false}, {"\x81\x7F", false}, {"\x81\x3F", false}, {"\x81\xFD", false},
    };
    for (const auto& c : sjis) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(IsSjisChar(c.text), c.accepted);
    }

    std::string out;
    AsciiOnly("a\x01\x80\n\r~\x7F"s + '\0' + "b", out);
    EXPECT_EQ(out, "a??\n\r~?");

    EXPECT_EQ(OctalValue("7"), 7);
    EXPECT_EQ(OctalValue("17"), 15);
    EXPECT_EQ(OctalValue("777"), 511);
    EXPECT_EQ(OctalValue("9"), 9);

    std::string bytes;
    EXPECT_EQ(HexToBytes("4142F", bytes), 2);
    EXPECT_EQ(bytes, "AB");

    EXPECT_TRUE(IsHexDigit('f'));
    EXPECT_FALSE(IsHexDigit('g'));

    ByteToOctal(0x00, out);
    EXPECT_EQ(out, "000");
    ByteToOctal(0xFE, out);
    EXPECT_EQ(out, "376");
}

TEST(EncodePdfString, WritesUtf16WithEscapedMark)
{
    struct Case {
        const char* name;
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"empty text has no mark", "", ""},
        {"one letter", "A", "\\376\\377\\000A"},
        {"worked example", "A(1)" + HiraganaA, "\\376\\377\\000A\\000\\(\\0001\\000\\)0B"},
        {"backslash", "\\", "\\376\\377\\000\\\\"},
        {"line feed", "\n", "\\376\\377\\000\\012"},
        {"tab", "\t", "\\376\\377\\000\\011"},
        {"delete goes out as it is", "\x7F", "\\376\\377\\000\x7F"},
        {"unit 305C escapes its backslash byte", "\x82\xBA", "\\376\\377" "0\\\\"},
        {"half-width katakana", "\xB1", "\\376\\377\\377q"},
        {"zero byte ends the text", "A\0B"s, "\\376\\377\\000A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string encoded = "previous";
        EncodePdfString(c.text, encoded);
        EXPECT_EQ(encoded, c.encoded);
    }
}

// Every character of the CP932 table: one byte, or a lead byte with a trail byte.
std::vector<std::string> Cp932Characters()
{
    std::vector<std::string> characters;
    for (int first = 0; first <= 0xFF; ++first) {
        const bool lead = (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
        if (!lead) {
            characters.emplace_back(1, static_cast<char>(first));
            continue;
        }
        for (int second = 0x40; second <= 0xFC; ++second)
            characters.push_back({static_cast<char>(first), static_cast<char>(second)});
    }
    return characters;
}

bool SurvivesConversion(Cp932Converter& converter, const std::string& character)
{
    const std::u16string units = converter.ToUtf16(character);
    bool lossless = false;
    return units.size() == 1 && converter.FromUtf16(units, &lossless) == character && lossless;
}

std::string EncodeAndReadBack(const std::string& text)
{
    std::string body;
    EncodePdfString(text, body);
    for (const char c : body) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte > 0x7F)
            ADD_FAILURE() << "encoded body holds byte " << int(byte);
    }
    MemoryStream stream("(" + body + ")");
    std::string text2;
    ReadPdfString(stream, false, text2);
    return text2;
}

TEST(EncodePdfString, EveryCp932CharacterReadsBack)
{
    Cp932Converter converter;
    std::string all;
    int checked = 0;
    for (const std::string& character : Cp932Characters()) {
        if (!SurvivesConversion(converter, character) || !IsSjisChar(character))
            continue;
        ++checked;
        all += character;
        ASSERT_EQ(EncodeAndReadBack(character), character) << ::testing::PrintToString(character);
    }
    // The JIS X 0208 rows, the NEC and IBM extensions and the single bytes.
    EXPECT_GT(checked, 7000);
    EXPECT_EQ(EncodeAndReadBack(all), all);
}

}  // namespace
}  // namespace pdfparavel
