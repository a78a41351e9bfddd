/*
 * Checks the CP932 converter both ways against named characters, what it does with text it cannot
 * map, and the UTF-8 helpers built around it, including the strict decoder that UTF-8 input goes
 * through. Each case runs in both directions, so a mapping must survive the round trip.
 */
#include "platform/Cp932.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

TEST(Cp932, ConvertsLikeWindows)
{
    Cp932Converter converter;
    struct Case {
        const char* name;
        std::string cp932;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"ascii", "AZ az", u"AZ az"},
        {"backslash and tilde stay ASCII", "\\~", u"\\~"},
        {"hiragana a", "\x82\xA0", u"\u3042"},
        {"half-width katakana", "\xB1", u"\uFF71"},
        {"NEC special: circled one", "\x87\x40", u"\u2460"},
        {"wave dash is the full-width tilde", "\x81\x60", u"\uFF5E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converter.ToUtf16(c.cp932), c.utf16);
        EXPECT_EQ(converter.FromUtf16(c.utf16), c.cp932);
    }
}

TEST(Cp932, UnmappableBecomesQuestionMark)
{
    Cp932Converter converter;
    bool lossless = true;
    EXPECT_EQ(converter.FromUtf16(u"a\u0E01b", &lossless), "a?b");  // Thai ko kai
    EXPECT_FALSE(lossless);
    // Lone surrogate halves, high or low, have no character to map and become one question mark
    // each.
    EXPECT_EQ(converter.FromUtf16(u"\xD800"), "?");
    EXPECT_EQ(converter.FromUtf16(u"\xDC00"), "?");
    EXPECT_EQ(converter.UnitToCp932(0), "");
    EXPECT_EQ(converter.UnitToCp932(u'\u3042'), "\x82\xA0");
    EXPECT_EQ(converter.ToUtf16("a\x82"), u"a?");  // lead byte cut short
    // A later call with nothing lost sets the flag back to true, so it reports only its own call,
    // not the calls before it.
    converter.FromUtf16(u"plain", &lossless);
    EXPECT_TRUE(lossless);
}

TEST(Cp932, Utf8RoundTrips)
{
    EXPECT_EQ(Utf8ToCp932("タイトル"), "\x83\x5E\x83\x43\x83\x67\x83\x8B");
    EXPECT_EQ(Cp932ToUtf8("\x83\x5E\x83\x43\x83\x67\x83\x8B"), "タイトル");
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xF0\x9F\x98\x80z")), "a\xF0\x9F\x98\x80z");
    // A sequence cut short at the end of the text becomes a single U+FFFD, not one per byte.
    EXPECT_EQ(Utf8ToUtf16("\xE3\x81"), u"\uFFFD");
    bool lossless = true;
    EXPECT_EQ(Utf8ToCp932("ก", &lossless), "?");
    EXPECT_FALSE(lossless);
}

// The one UTF-8 decoder: what it takes and what becomes U+FFFD, for text from the command
// line, from JSON and from files alike (passwords too, whose bytes make the key).
TEST(Utf8, DecodesStrictly)
{
    struct Row {
        const char* name;
        std::string utf8;
        std::u32string codes;
    };
    const Row rows[] = {
        {"ASCII and a zero byte", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"two, three and four bytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", U"éあ😀"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"lone continuation byte", "a\x80z", U"a\uFFFDz"},
        {"cut short at the end", "a\xE3\x81", U"a\uFFFD"},
        {"cut short by another character", "\xE3\x81z", U"\uFFFDz"},
        {"bytes that never start a sequence", "\xFE\xFF", U"\uFFFD\uFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Utf8ToCodePoints(row.utf8), row.codes);
        // The check and the decoder must agree: in these rows text counts as valid exactly when
        // decoding yields no U+FFFD.
        EXPECT_EQ(IsValidUtf8(row.utf8), row.codes.find(U'\uFFFD') == std::u32string::npos);
    }
    // Each byte of an encoded surrogate becomes its own U+FFFD, while the four-byte character
    // after it becomes a surrogate pair in UTF-16.
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80\xF0\x9F\x98\x80"), u"\uFFFD\uFFFD\uFFFD\U0001F600");
}

}  // namespace
}  // namespace pdfparavel
