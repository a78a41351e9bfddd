/*
 * Tests TPDFDocInfo::LoadFromAnalyst on one-page documents built by BuildDocument and opened with
 * Analyse. The nine document values are compared through the InfoFields snapshot, and the raw
 * entries through RawEntries. The table cases cover following a reference one level, ignoring
 * values that are not strings, repeated keys, text encodings and date completion. Separate tests
 * cover exact raw bytes, a missing or encrypted dictionary, refused analysts, a second load over
 * the first, and every truncation of a dictionary. The last tests use Assign and the date setters
 * directly, with a fixed clock for the dash.
 */
#include "model/PDFInfo.h"

#include "model/ModelFixture.h"
#include "platform/Errors.h"
#include "support/FixedClock.h"
#include "text/CaseName.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using testing::Analyse;
using testing::BuildDocument;
using testing::DocumentParts;
using testing::ErrorMessageOf;
using testing::OpenBytes;

// A comparable copy of what a TPDFDocInfo exposes, with dates as text. The field order is the one
// FieldsOf and the table rows use.
struct InfoFields {
    std::string Title{};
    std::string Subject{};
    std::string Author{};
    std::string Keywords{};
    std::string Creator{};
    std::string Producer{};
    std::string CreationDate{};
    std::string ModDate{};
    bool Trapped = false;
    bool operator==(const InfoFields&) const = default;
};

// Lets gtest print a mismatching InfoFields field by field instead of as raw bytes.
void PrintTo(const InfoFields& f, std::ostream* out)
{
    *out << "{Title=" << ::testing::PrintToString(f.Title) << " Subject=" << ::testing::PrintToString(f.Subject)
         << " Author=" << ::testing::PrintToString(f.Author) << " Keywords=" << ::testing::PrintToString(f.Keywords)
         << " Creator=" << ::testing::PrintToString(f.Creator) << " Producer=" << ::testing::PrintToString(f.Producer)
         << " CreationDate=" << f.CreationDate << " ModDate=" << f.ModDate << " Trapped=" << f.Trapped << "}";
}

InfoFields FieldsOf(const TPDFDocInfo& info)
{
    return {info.Title,    info.Subject,        info.Author,    info.Keywords, info.Creator,
            info.Producer, info.CreationDate(), info.ModDate(), info.Trapped};
}

// With true, plain string bytes are read as code page 932; with false they are read as
// PDFDocEncoding, as a later test shows.
InfoFields Load(const DocumentParts& parts)
{
    const auto analyst = Analyse(BuildDocument(parts));
    TPDFDocInfo info;
    info.LoadFromAnalyst(analyst.get(), true);
    return FieldsOf(info);
}

InfoFields WithTitleAndAuthor(std::string title, std::string author)
{
    InfoFields fields;
    fields.Title = std::move(title);
    fields.Author = std::move(author);
    return fields;
}

InfoFields WithDates(std::string creation, std::string modification)
{
    InfoFields fields;
    fields.CreationDate = std::move(creation);
    fields.ModDate = std::move(modification);
    return fields;
}

InfoFields Trapped()
{
    InfoFields fields;
    fields.Trapped = true;
    return fields;
}

// parts is brace-initialized in member order: the information dictionary, catalog entries, then
// bodies for objects 5 and on.
struct InfoCase {
    const char* name;
    DocumentParts parts;
    InfoFields expected;
};

// Dates lose their "D:" prefix and are completed to fourteen digits with the zone kept, so
// "D:20010203" gives "20010203000000". A reference is followed one level only, so object 5 holding
// "6 0 R" leaves the title empty. Among repeated keys the later wins, except that an unknown
// /Trapped value or a date that does not parse keeps the earlier one.
const InfoCase InfoCases[] = {
    {"all nine values",
     {"<< /Title (T) /Subject (S) /Author (A) /Keywords (K) /Creator (C) /Producer (P)"
      " /CreationDate (D:20010203040506+09'00') /ModDate (D:20020304050607Z) /Trapped /True >>"},
     {"T", "S", "A", "K", "C", "P", "20010203040506+09'00'", "20020304050607Z", true}},
    {"later key wins", {"<< /Title (A) /Title (B) >>"}, WithTitleAndAuthor("B", "")},
    {"balanced parentheses",
     {"<< /Title (Growth (2004) up 5%) /Author (Ann) >>"},
     WithTitleAndAuthor("Growth (2004) up 5%", "Ann")},
    {"reference followed to a string",
     {"<< /Title 5 0 R /Author (Ann) >>", "", {"(Referenced)"}},
     WithTitleAndAuthor("Referenced", "Ann")},
    {"reference to a hex string", {"<< /Title 5 0 R >>", "", {"<FEFF3042>"}}, WithTitleAndAuthor("あ", "")},
    {"reference to a number", {"<< /Title 5 0 R /Author (Ann) >>", "", {"42"}}, WithTitleAndAuthor("", "Ann")},
    {"reference followed one level only", {"<< /Title 5 0 R >>", "", {"6 0 R", "(Deep)"}}, {}},
    {"reference out of the table", {"<< /Title 99 0 R /Author (Ann) >>"}, WithTitleAndAuthor("", "Ann")},
    {"number value", {"<< /Title 42 /Author (Ann) >>"}, WithTitleAndAuthor("", "Ann")},
    {"name value", {"<< /Title /Untitled /Author (Ann) >>"}, WithTitleAndAuthor("", "Ann")},
    {"key inside an array", {"<< /Foo [/Title] /Author (Ann) >>"}, WithTitleAndAuthor("", "Ann")},
    {"key inside a nested dictionary",
     {"<< /Foo << /Title (inner) >> /Author (Ann) >>"},
     WithTitleAndAuthor("", "Ann")},
    {"key inside another key's string", {"<< /Foo (see /Title) /Title (x) >>"}, WithTitleAndAuthor("x", "")},
    {"key followed by a tab", {"<< /Title\t(Tabbed) >>"}, WithTitleAndAuthor("Tabbed", "")},
    {"values without blanks", {"<</Title(T)/Author<41>>>"}, WithTitleAndAuthor("T", "A")},
    {"comment before a value", {"<< /Title % note (not this)\n (x) /Author (Ann) >>"}, WithTitleAndAuthor("x", "Ann")},
    {"key without a value at the end", {"<< /Author (Ann) /Title >>"}, WithTitleAndAuthor("", "Ann")},
    {"dictionary not closed", {"<< /Title (A) /Author (B)"}, WithTitleAndAuthor("A", "B")},
    {"not a dictionary", {"[/Title (x)]"}, {}},
    {"Japanese in UTF-16",
     {"<< /Title <FEFF30423044> /Author (\\376\\377\\060\\102) >>"},
     WithTitleAndAuthor("あい", "あ")},
    {"Shift-JIS bytes read as code page 932", {"<< /Title (\x82\xA0) >>"}, WithTitleAndAuthor("あ", "")},
    {"trapped name in lower case", {"<< /Trapped /true >>"}, Trapped()},
    {"trapped keyword is not the name", {"<< /Trapped true >>"}, {}},
    {"trapped false", {"<< /Trapped /True /Trapped /False >>"}, {}},
    {"trapped unknown value leaves it", {"<< /Trapped /True /Trapped /Maybe >>"}, Trapped()},
    {"short dates are padded",
     {"<< /CreationDate (D:20010203) /ModDate (D:200102031205+09'00') >>"},
     WithDates("20010203000000", "20010203120500+09'00'")},
    {"year alone is a date", {"<< /CreationDate (D:2001) >>"}, WithDates("20010101000000", "")},
    {"dash in the file is not now", {"<< /CreationDate (-) >>"}, {}},
    {"later date that is no date keeps the earlier",
     {"<< /ModDate (D:20010203040506) /ModDate (x) >>"},
     WithDates("", "20010203040506")},
    {"three digits are no date", {"<< /CreationDate (D:200) >>"}, {}},
    {"text that is not a date is not completed",
     {"<< /CreationDate (Feb. 2003) /ModDate (2003) >>"},
     WithDates("", "20030101000000")},
    {"date that is not a string",
     {"<< /CreationDate 5 /ModDate (D:20020304050607) >>"},
     WithDates("", "20020304050607")},
    {"date through a reference",
     {"<< /CreationDate 5 0 R >>", "", {"(D:20010203040506Z)"}},
     WithDates("20010203040506Z", "")},
    {"date as a hex string", {"<< /ModDate <443A3230303130323033> >>"}, WithDates("", "20010203000000")},
    {"date without its closing parenthesis", {"<< /ModDate (D:2001 >>"}, {}},
};

class InfoLoadTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoLoadTest, ReadsTheInformationDictionary)
{
    EXPECT_EQ(Load(GetParam().parts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, InfoLoadTest, ::testing::ValuesIn(InfoCases), testing::CaseName<InfoCase>);

// Every entry is kept with its exact value bytes, spacing and nesting included. A reference such
// as "12  0   R" is stored raw rather than followed, and /Orphan, a key with no value, is left
// out.
TEST(InfoLoad, KeepsEveryEntryWithItsExactBytes)
{
    const DocumentParts parts{
        "<</Title(A \\) (b))/Author <FEFF 0041>\n/Subject  12  0   R /Keywords [(a]) [1 2] << /X (y>>) >>]"
        "\r/Custom/Name /Count -3.5 /Nested << /A << /B 1 >> >> /Trapped /False"
        " /CreationDate (D:2001) /Empty () /Extra true /Orphan >>"};
    const auto analyst = Analyse(BuildDocument(parts));
    TPDFDocInfo info;
    info.LoadFromAnalyst(analyst.get(), true);
    const std::vector<TPDFRawEntry> expected = {
        {"/Title", "(A \\) (b))"},
        {"/Author", "<FEFF 0041>"},
        {"/Subject", "12  0   R"},
        {"/Keywords", "[(a]) [1 2] << /X (y>>) >>]"},
        {"/Custom", "/Name"},
        {"/Count", "-3.5"},
        {"/Nested", "<< /A << /B 1 >> >>"},
        {"/Trapped", "/False"},
        {"/CreationDate", "(D:2001)"},
        {"/Empty", "()"},
        {"/Extra", "true"},
    };
    EXPECT_EQ(info.RawEntries, expected);
    // The raw value keeps the backslash, while the decoded title has it removed.
    EXPECT_EQ(info.Title, "A ) (b)");
}

// With an empty Info, BuildDocument writes object 4 as null and no /Info, so every field stays at
// its default.
TEST(InfoLoad, NoInformationDictionaryLeavesAFreshObject)
{
    EXPECT_EQ(Load({}), InfoFields{});
}

TEST(InfoLoad, EncryptedFileIsNotRead)
{
    // Object 5 is an /Encrypt dictionary named from the trailer, so the analyst reports the file
    // as encrypted.
    const auto analyst =
        Analyse(BuildDocument({"<< /Title (Secret) >>", "", {"<< /Filter /Standard >>"}, "/Encrypt 5 0 R"}));
    ASSERT_TRUE(analyst->Encrypted());
    TPDFDocInfo info;
    // A value set beforehand shows that loading an encrypted file changes nothing.
    info.Title = "kept";
    info.LoadFromAnalyst(analyst.get(), true);
    EXPECT_EQ(info.Title, "kept");
    EXPECT_TRUE(info.RawEntries.empty());
}

TEST(InfoLoad, RefusesAMissingOrFailedAnalyst)
{
    TPDFDocInfo info;
    // A null analyst raises an error with its own message, distinct from that of an analyst whose
    // opening failed.
    EXPECT_EQ(ErrorMessageOf([&] { info.LoadFromAnalyst(nullptr, true); }), "nilは代入できません。");
    TPDFAnalyst failed;
    // Opening bytes that are not a PDF must raise and leave the analyst failed.
    EXPECT_NE(ErrorMessageOf([&] { OpenBytes(failed, "not a pdf"); }), "");
    ASSERT_TRUE(failed.Failed());
    EXPECT_EQ(ErrorMessageOf([&] { info.LoadFromAnalyst(&failed, true); }),
              "このPDFファイルは破損しているか対応できない形式です。");
}

TEST(InfoLoad, WithoutMultiByteThePlainBytesArePdfDocEncoding)
{
    const auto analyst = Analyse(BuildDocument({"<< /Title (a\x82\xA0) /Author <FEFF3042> >>"}));
    TPDFDocInfo info;
    // With false, the two bytes that the code page 932 case reads as one character become two
    // PDFDocEncoding characters. A UTF-16 string with its byte order mark reads the same either
    // way.
    info.LoadFromAnalyst(analyst.get(), false);
    EXPECT_EQ(info.Title, "a‡€");
    EXPECT_EQ(info.Author, "あ");
}

TEST(InfoLoad, SecondLoadReplacesTextsButKeepsDatesTheFileLacks)
{
    TPDFDocInfo info;
    info.LoadFromAnalyst(
        Analyse(BuildDocument({"<< /Title (One) /Author (A) /CreationDate (D:20010203040506) >>"})).get(), true);
    info.LoadFromAnalyst(Analyse(BuildDocument({"<< /Title (Two) >>"})).get(), true);
    // Texts and raw entries come only from the second file, with the author emptied, while the
    // creation date the second file lacks stays from the first.
    EXPECT_EQ(info.Title, "Two");
    EXPECT_EQ(info.Author, "");
    EXPECT_EQ(info.CreationDate(), "20010203040506");
    EXPECT_EQ(info.RawEntries, (std::vector<TPDFRawEntry>{{"/Title", "(Two)"}}));
}

// Every way of cutting a dictionary short gives values or defaults, never an error, and
// no kept value takes in the object's end (a string without its close runs into "endobj").
TEST(InfoLoad, DictionaryCutAnywhereNeverRaises)
{
    // A dictionary with every kind of value: escapes, UTF-16, a reference to object 5, a nested
    // array and dictionary, dates and /Trapped.
    const std::string full =
        "<< /Title (A (b) \\) c) /Author <FEFF3042> /Subject 5 0 R /Keywords [(x) << /K (y) >>]"
        " /CreationDate (D:20010203040506+09'00') /ModDate <443A32303031> /Trapped /True >>";
    // Every prefix from empty to whole is tried. Length 0 gives an empty Info and so no dictionary
    // at all.
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(full.substr(0, length));
        // Object 5 holds "(S)" so that /Subject's reference has a target whenever the cut leaves
        // it whole.
        const auto analyst = Analyse(BuildDocument({full.substr(0, length), "", {"(S)"}}));
        TPDFDocInfo info;
        EXPECT_NO_THROW(info.LoadFromAnalyst(analyst.get(), true));
        // An unclosed string in a cut dictionary could run into the "endobj" after it, so no kept
        // value may contain that word.
        for (const TPDFRawEntry& entry : info.RawEntries)
            EXPECT_EQ(entry.Value.find("endobj"), std::string::npos) << entry.Key;
    }
}

TEST(DocInfo, AssignCopiesValuesAndEntriesButNotShortDates)
{
    TPDFDocInfo source;
    // The source's creation date is empty, so Assign keeps the target's; its modification date is
    // copied.
    source.SetValues("T", "S", "A", "K", "C", "P", "", "20020304050607", true);
    source.RawEntries = {{"/Title", "(T)"}};
    TPDFDocInfo target;
    target.SetCreationDate("20010203040506");
    target.SetModDate("20010203040506");
    target.Assign(source);
    InfoFields expected{"T", "S", "A", "K", "C", "P", "20010203040506", "20020304050607", true};
    EXPECT_EQ(FieldsOf(target), expected);
    EXPECT_EQ(target.RawEntries, source.RawEntries);

    // Assigning from a plain TPersistent changes nothing.
    TPersistent other;
    target.Assign(other);
    EXPECT_EQ(FieldsOf(target), expected);
}

TEST(DocInfo, DashTakesTheClocksTime)
{
    const testing::FixedClock clock;
    TPDFDocInfo info;
    info.SetClock(&clock);
    // A dash takes the clock's date. "2001" given to the setter leaves the modification date
    // empty, unlike the same year read from a file.
    info.SetCreationDate("-");
    info.SetModDate("2001");
    EXPECT_EQ(info.CreationDate(), testing::FixedClockDate);
    EXPECT_EQ(info.ModDate(), "");
}

}  // namespace
}  // namespace pdfparavel
