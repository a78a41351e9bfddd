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
    EXPECT_EQ(converter.FromUtf16(u"\xD800"), "?");
    EXPECT_EQ(converter.FromUtf16(u"\xDC00"), "?");
    EXPECT_EQ(converter.UnitToCp932(0), "");
    EXPECT_EQ(converter.UnitToCp932(u'\u3042'), "\x82\xA0");
    EXPECT_EQ(converter.ToUtf16("a\x82"), u"a?");  // lead byte cut short
    converter.FromUtf16(u"plain", &lossless);
    EXPECT_TRUE(lossless);
}

TEST(Cp932, Utf8RoundTrips)
{
    EXPECT_EQ(Utf8ToCp932("タイトル"), "\x83\x5E\x83\x43\x83\x67\x83\x8B");
    EXPECT_EQ(Cp932ToUtf8("\x83\x5E\x83\x43\x83\x67\x83\x8B"), "タイトル");
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("a\xF0\x9F\x98\x80z")), "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(Utf8ToUtf16("\xE3\x81"), u"\uFFFD");
    bool lossless = true;
    EXPECT_EQ(Utf8ToCp932("ก", &lossless), "?");
    EXPECT_FALSE(lossless);
}

}  // namespace
}  // namespace pdfparavel
