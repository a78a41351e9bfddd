// Our information reader and poppler's pdfinfo, two independent readers, must show
// the same texts and dates for the same file.

#include "model/PDFInfo.h"

#include "model/ModelFixture.h"
#include "platform/Cp932.h"
#include "text/CaseName.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

namespace pdfparavel {
namespace {

using testing::Analyse;
using testing::BuildDocument;
using testing::DocumentParts;

// pdfinfo's "Key:   value" lines.
std::map<std::string, std::string> PdfinfoFields(const std::string& path)
{
    // -enc UTF-8 has pdfinfo print its texts as UTF-8 and -isodates prints dates in ISO form.
    // Stderr is merged into the output so a failure shows pdfinfo's own message.
    const testing::CommandResult result = testing::RunCommand("pdfinfo -enc UTF-8 -isodates '" + path + "' 2>&1");
    EXPECT_EQ(result.Status, 0) << result.Output;
    std::map<std::string, std::string> fields;
    std::istringstream lines(result.Output);
    for (std::string line; std::getline(lines, line);) {
        // The line is split at its first colon only, so CreationDate:   2001-02-03T04:05:06+09:00
        // keeps the colons of its time in the value. Lines without a colon are skipped, and a
        // value of only spaces is stored as empty.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const size_t value = line.find_first_not_of(' ', colon + 1);
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

// UTF-8 text as a hexadecimal UTF-16BE string with its mark.
std::string HexUtf16(std::string_view utf8)
{
    // FEFF is the byte order mark that makes the string UTF-16BE. Each unit becomes four uppercase
    // hex digits, so a character outside the basic plane takes two units and eight digits; digits
    // holds four digits and the terminating zero.
    std::string hex = "<FEFF";
    char digits[8];
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
        hex += digits;
    }
    return hex + ">";
}

// UTF-8 text as the literal string that our writer produces.
std::string EscapedMarkLiteral(std::string_view utf8)
{
    // EncodePdfString appends only the string's body, so the parentheses are added here.
    std::string body;
    EncodePdfString(utf8, body);
    return "(" + body + ")";
}

struct Fixture {
    const char* name;
    std::string info;
};

// Cases cover ASCII with escaped parentheses, UTF-16BE in hex and as escaped literals, characters
// outside Shift-JIS, PDFDocEncoding bytes written as octal escapes, and full and shortened dates.
const Fixture Fixtures[] = {
    {"ASCII",
     "<< /Title (Annual Report) /Author (Ann Smith) /Subject (Figures \\(2004\\)) /Keywords (pdf, test)"
     " /Creator (Writer) /Producer (Paravel Test 1.0) >>"},
    {"Japanese UTF-16BE hex", "<< /Title " + HexUtf16("年次報告書") + " /Author " + HexUtf16("山田 太郎") +
                                  " /Subject " + HexUtf16("売上と①") + " /Keywords " + HexUtf16("キーワード, ｶﾅ") +
                                  " /Creator " + HexUtf16("一太郎") + " /Producer " + HexUtf16("PDF 作成") + " >>"},
    {"Japanese escaped mark", "<< /Title " + EscapedMarkLiteral("年次報告書（改訂）") + " /Author " +
                                  EscapedMarkLiteral("山田\\太郎") + " /Subject " + EscapedMarkLiteral("表示") +
                                  " /Keywords " + EscapedMarkLiteral("ソ、能") + " /Creator " +
                                  EscapedMarkLiteral("Word") + " /Producer " + EscapedMarkLiteral("変換 (1)") + " >>"},
    {"beyond Shift-JIS", "<< /Title " + EscapedMarkLiteral("¥100 −〜—¢") + " /Author " + EscapedMarkLiteral("ภาษาไทย") +
                             " /Subject " + EscapedMarkLiteral("😀 emoji 𠀋") + " /Keywords " +
                             EscapedMarkLiteral("Ünïcode, café") + " /Creator " + EscapedMarkLiteral("plain ASCII") +
                             " /Producer " + HexUtf16("ｱ ①") + " >>"},
    {"PDFDocEncoding",
     "<< /Title (R\351sum\351) /Author (Fran\347ois \200 M\374ller) /Subject (\240 5 \222) /Keywords "
     "<43616665E9> /Creator (\204\215quoted\216) /Producer (Caf\351 au lait) >>"},
    {"dated",
     "<< /Title (Growth (2004) up 5%) /Author (A) /CreationDate (D:20010203040506+09'00')"
     " /ModDate (D:20020304) >>"},
    {"short dates with zone", "<< /Title (Z) /CreationDate (D:200102031205+09'00') /ModDate (D:2001) >>"},
};

class PdfinfoAgreementTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(PdfinfoAgreementTest, SameTextsAndDates)
{
    // A missing pdfinfo fails the test instead of skipping it.
    ASSERT_TRUE(testing::ToolAvailable("pdfinfo")) << "pdfinfo (poppler-utils) is needed to check the reader";
    const testing::TempDir folder;
    const std::string pdf = BuildDocument({GetParam().info});
    const std::string path = folder.Write("info.pdf", pdf);
    const auto analyst = Analyse(pdf);
    TPDFDocInfo info;
    info.LoadFromAnalyst(analyst.get(), true);

    // Without a title, the comparisons below could pass with empty text on both sides.
    ASSERT_FALSE(info.Title.empty());
    std::map<std::string, std::string> theirs = PdfinfoFields(path);
    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &info.Title},       {"Author", &info.Author},   {"Subject", &info.Subject},
        {"Keywords", &info.Keywords}, {"Creator", &info.Creator}, {"Producer", &info.Producer},
    };
    for (const auto& [key, ours] : texts) {
        SCOPED_TRACE(key);
        // operator[] inserts an empty value for a field pdfinfo did not print, so a missing field
        // matches only empty text from our reader.
        EXPECT_EQ(*ours, theirs[key]);
    }
    // Only the first fourteen characters of our date strings are compared, so anything after the
    // seconds is ignored.
    const std::pair<const char*, const std::string*> dates[] = {
        {"CreationDate", &info.CreationDate()},
        {"ModDate", &info.ModDate()},
    };
    for (const auto& [key, ours] : dates) {
        SCOPED_TRACE(key);
        // pdfinfo -isodates gives 2001-02-03T04:05:06 and a zone; compare the fourteen digits.
        EXPECT_EQ(ours->substr(0, 14), DigitsOnly(theirs[key].substr(0, 19)));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PdfinfoAgreementTest, ::testing::ValuesIn(Fixtures), testing::CaseName<Fixture>);

}  // namespace
}  // namespace pdfparavel
