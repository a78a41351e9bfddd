// Every row of the property table through the command line: set, show --json, --dry-run,
// --from and --from-json, with the saved file checked by qpdf.

#include "CliInProcess.h"
#include "Show.h"

#include "app/PropertyTable.h"
#include "support/FixedClock.h"
#include "support/PdfBuilder.h"
#include "support/Pdfjs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace pdfparavel {
namespace {

using testing::MinimalPdf;
using testing::PdfjsFolder;
using testing::PdfjsValue;
using testing::Quote;
using testing::RunCommand;
using testing::TempDir;
using testing::ToolAvailable;

using CliRun = testing::InProcessRun;
using testing::RunSet;

nlohmann::json ShowJson(const std::string& path)
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::Show(path, true, out, err), 0) << err.str();
    return nlohmann::json::parse(out.str());
}

// Where show --json gives a row's value, as a dotted path and as a JSON pointer.
std::string FieldPath(const TProperty& property)
{
    // Info rows go under "info", Catalog rows under "catalog", and every other place under
    // "view.ViewerPreferences". For example, a Catalog row whose JsonKey is Lang gives
    // "catalog.Lang", the same spelling the --from-json refusals below report.
    const std::string group = property.Place == TPropertyPlace::Info      ? "info"
                              : property.Place == TPropertyPlace::Catalog ? "catalog"
                                                                          : "view.ViewerPreferences";
    return group + "." + std::string(property.JsonKey);
}

nlohmann::json::json_pointer Pointer(const TProperty& property)
{
    // Turns the dotted path into a JSON pointer by swapping every dot for a slash. For example,
    // "view.ViewerPreferences.NumCopies" becomes "/view/ViewerPreferences/NumCopies", which at()
    // then follows level by level.
    std::string pointer = "/" + FieldPath(property);
    for (char& c : pointer)
        if (c == '.')
            c = '/';
    return nlohmann::json::json_pointer(pointer);
}

// A value each kind takes on the command line, and what show --json then gives.
struct Sample {
    std::vector<std::string> Arguments;
    nlohmann::json Shown;
};

// Picks one valid value per kind, mostly from the row's own limits, so the same sample feeds set,
// dry run, --from and --from-json.
Sample SampleOf(const TProperty& property)
{
    const std::string option = "--" + std::string(property.Option);
    switch (property.Kind) {
    case TPropertyKind::Text: {
        const std::string text = "値 " + std::string(property.JsonKey) + " é";
        return {{option, text}, text};
    }
    // The date goes in as "2021.02.03 04:05:06" and is expected back in PDF date digits with a
    // +09'00' offset attached.
    case TPropertyKind::Date: return {{option, "2021.02.03 04:05:06"}, "20210203040506+09'00'"};
    // A flag takes no value; show reports it as 1.
    case TPropertyKind::Flag: return {{option}, 1};
    case TPropertyKind::Choice:
        // Choice uses the last listed choice and is shown as its index. With three choices, the
        // option gets the third one and show gives 2.
        return {{option, std::string(property.Choices.back())}, static_cast<int>(property.Choices.size()) - 1};
    // A Name row also takes its last choice but is shown as the name itself, not as an index.
    case TPropertyKind::Name: return {{option, std::string(property.Choices.back())}, property.Choices.back()};
    case TPropertyKind::Boolean: return {{option, "true"}, true};
    // The row's Maximum is passed as text and must come back as the same number, which also
    // exercises the upper bound.
    case TPropertyKind::Number: return {{option, std::to_string(property.Maximum)}, property.Maximum};
    case TPropertyKind::Language: return {{option, "ja-JP"}, "ja-JP"};
    case TPropertyKind::PageRanges: return {{option, "1-1"}, "1-1"};
    }
    // Reached only for a kind the switch does not list; the sample then has no arguments and a
    // null shown value.
    return {};
}

TEST(PropertyRoundTrip, EveryRowIsSetShownPreviewedAndCopied)
{
    ASSERT_TRUE(ToolAvailable("qpdf"));
    for (const TProperty& property : Properties) {
        SCOPED_TRACE(std::string(property.JsonKey));
        TempDir dir;
        // The source holds only /Producer, so each row's sample is a change from what the file
        // had.
        const std::string source = dir.Write("in.pdf", MinimalPdf("<< /Producer (P) >>"));
        const Sample sample = SampleOf(property);

        std::vector<std::string> args = {source, "-o", dir.File("set.pdf")};
        args.insert(args.end(), sample.Arguments.begin(), sample.Arguments.end());
        ASSERT_EQ(RunSet(args).Status, 0);
        const nlohmann::json shown = ShowJson(dir.File("set.pdf"));
        // at() throws if show --json has no value at the row's path, so a row missing from the
        // output fails here.
        EXPECT_EQ(shown.at(Pointer(property)), sample.Shown);
        EXPECT_EQ(RunCommand("qpdf --check " + Quote(dir.File("set.pdf")) + " >/dev/null 2>&1").Status, 0);

        // The preview runs on the untouched source with --json. Its "changes" list must hold an
        // entry whose field is the dotted path and whose after value equals the shown one.
        std::vector<std::string> dryRun = {"--dry-run", "--json", source};
        dryRun.insert(dryRun.end(), sample.Arguments.begin(), sample.Arguments.end());
        const CliRun preview = RunSet(dryRun);
        ASSERT_EQ(preview.Status, 0) << preview.Err;
        bool listed = false;
        const nlohmann::json previewed = nlohmann::json::parse(preview.Out);
        // Any one matching entry is enough; other entries the preview lists are ignored.
        for (const auto& change : previewed["changes"])
            listed |= change["field"] == FieldPath(property) && change["after"] == sample.Shown;
        EXPECT_TRUE(listed) << preview.Out;

        // Copies every property from set.pdf onto a fresh copy of the source, so the row must
        // survive being read from one file and written into another.
        ASSERT_EQ(RunSet({source, "-o", dir.File("from.pdf"), "--from", dir.File("set.pdf")}).Status, 0);
        EXPECT_EQ(ShowJson(dir.File("from.pdf")).at(Pointer(property)), sample.Shown);

        // Feeds show's whole JSON output back as --from-json input, so everything show emits must
        // be accepted as import data.
        const std::string json = dir.Write("set.json", shown.dump());
        ASSERT_EQ(RunSet({source, "-o", dir.File("json.pdf"), "--from-json", json}).Status, 0);
        EXPECT_EQ(ShowJson(dir.File("json.pdf")).at(Pointer(property)), sample.Shown);
    }
}

// A value a row cannot take is refused before any file is read, with what was wrong.
TEST(PropertyRoundTrip, ValuesOutsideTheirKindAreRefused)
{
    // Every case must fail with nothing written: out.pdf must not exist after each run.
    TempDir dir;
    const std::string source = dir.Write("in.pdf", MinimalPdf());
    const struct {
        std::vector<std::string> Arguments;
        const char* Message;
    } cases[] = {
        {{"--lang", "ja_JP"}, "言語タグ"},
        {{"--lang", "j"}, "言語タグ"},
        {{"--lang", "ja-JP-toolongsubtag"}, "言語タグ"},
        {{"--num-copies", "0"}, "1 から 5"},
        {{"--num-copies", "6"}, "1 から 5"},
        {{"--num-copies", "2.5"}, "1 から 5"},
        {{"--duplex", "Both"}, "両面印刷の値が不正です"},
        {{"--trapped", "Yes"}, "トラッピングの値が不正です"},
        {{"--pick-tray-by-pdf-size", "yes"}, "true か false"},
        {{"--print-page-range", "2-1"}, "ページの範囲"},
        {{"--print-page-range", "0-1"}, "ページの範囲"},
        {{"--print-page-range", "1-"}, "ページの範囲"},
        {{"--info", "Title=T"}, "標準の文書情報の名前"},
        {{"--info", "Trapped=True"}, "標準の文書情報の名前"},
        {{"--info", "=value"}, "名前が空"},
        {{"--info", "NoValue"}, "名前=値"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.front() + " " + c.Arguments.back());
        std::vector<std::string> args = {source, "-o", dir.File("out.pdf")};
        args.insert(args.end(), c.Arguments.begin(), c.Arguments.end());
        const CliRun run = RunSet(args);
        // Refused command-line values exit with status 2, whereas the --from-json and page-count
        // refusals below exit with 1.
        EXPECT_EQ(run.Status, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.pdf")));
    }
    // A key --from-json does not know is refused, not passed over: a misspelt key would change nothing.
    const struct {
        const char* Json;
        const char* Message;
    } jsonCases[] = {
        {R"({"info": {"Titel": "T"}})", "info.Titel"},
        {R"({"view": {"ViewerPreferences": {"NumCopy": 2}}})", "view.ViewerPreferences.NumCopy"},
        {R"({"catalog": {"Language": "ja"}})", "catalog.Language"},
        {R"({"info": {"custom": {"ModDate": "x"}}})", "標準の文書情報の名前"},
        {R"({"catalog": {"Lang": "ja_JP"}})", "言語タグ"},
    };
    for (const auto& c : jsonCases) {
        SCOPED_TRACE(c.Json);
        const std::string json = dir.Write("in.json", c.Json);
        const CliRun run = RunSet({source, "-o", dir.File("out.pdf"), "--from-json", json});
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.pdf")));
    }
    // Page ranges are checked against the file's own page count when it is saved.
    const CliRun beyond = RunSet({source, "-o", dir.File("out.pdf"), "--print-page-range", "1-2"});
    EXPECT_EQ(beyond.Status, 1);
    EXPECT_NE(beyond.Err.find("1 から 1 までのページの範囲"), std::string::npos) << beyond.Err;
}

// Custom entries are set, changed and removed one by one; the others and every unlisted
// viewer preference stay exactly as they were written.
TEST(PropertyRoundTrip, CustomEntriesAndPrintSettingsChangeKeyByKey)
{
    ASSERT_TRUE(ToolAvailable("pdfinfo"));
    TempDir dir;
    // The source mixes text custom entries with a non-text /Count 3, and its viewer preferences
    // carry /Enforce, which no option sets.
    const std::string source =
        dir.Write("in.pdf", MinimalPdf("<< /Title (T) /Company (Old Co) /Dept (Sales) /Count 3 >>",
                                       "/ViewerPreferences << /Duplex /Simplex /Enforce [/PrintScaling] >>"));
    // Company is changed, "Dept=" with an empty value removes Dept, a name containing a space is
    // added, and NumCopies is set.
    ASSERT_EQ(RunSet({source, "-o", dir.File("out.pdf"), "--info", "Company=新会社", "--info", "Dept=", "--info",
                   "Source Modified=D:20200102", "--num-copies", "2"})
                  .Status,
              0);
    const nlohmann::json shown = ShowJson(dir.File("out.pdf"));
    // The custom map must hold exactly these two entries: Dept is gone, and Title and /Count do
    // not appear among them.
    EXPECT_EQ(shown["info"]["custom"], (nlohmann::json{{"Company", "新会社"}, {"Source Modified", "D:20200102"}}));
    EXPECT_EQ(shown["view"]["ViewerPreferences"]["Duplex"], "Simplex");
    EXPECT_EQ(shown["view"]["ViewerPreferences"]["NumCopies"], 2);
    const std::string bytes = testing::ReadFileBytes(dir.File("out.pdf"));
    // Entries no option touched stay byte for byte, even though show does not list /Count.
    EXPECT_NE(bytes.find("/Count 3"), std::string::npos);
    EXPECT_NE(bytes.find("/Enforce [/PrintScaling]"), std::string::npos);
    // The space in the new name is written as the #20 escape that PDF name syntax uses.
    EXPECT_NE(bytes.find("/Source#20Modified"), std::string::npos);

    // pdfinfo must read the UTF-8 value back and must not see the removed Dept; the spaces in the
    // expected strings match pdfinfo's column alignment.
    const std::string custom = RunCommand("pdfinfo -custom -enc UTF-8 " + Quote(dir.File("out.pdf"))).Output;
    EXPECT_NE(custom.find("Company:         新会社"), std::string::npos) << custom;
    EXPECT_NE(custom.find("Source Modified: D:20200102"), std::string::npos) << custom;
    EXPECT_EQ(custom.find("Dept"), std::string::npos) << custom;
    EXPECT_EQ(RunCommand("qpdf --check " + Quote(dir.File("out.pdf")) + " >/dev/null 2>&1").Status, 0);
}

// What exiftool reads. With `all`, a tag found in several places is listed for each (pdfx:Company
// beside the information entry); without, the newest revision's value alone.
std::string Exiftool(const std::string& arguments, const std::string& path, bool all = true)
{
    // -s3 prints values only, -a keeps duplicate tags, and stderr is discarded so only values are
    // compared.
    return RunCommand("exiftool " + std::string(all ? "-a " : "") + "-s3 " + arguments + " " + Quote(path) +
                      " 2>/dev/null")
        .Output;
}

// The producers' files keep the conformance their XMP claims through a save that edits the XMP,
// and peers read the new values: the language, pdf:Trapped, and a custom entry in pdfx:.
TEST(PropertyRoundTrip, ProducersFilesKeepTheirConformanceAndPeersReadTheNewValues)
{
    ASSERT_TRUE(ToolAvailable("exiftool"));
    const std::string folder = std::string(PARAVEL_SOURCE_DIR) + "/tests/fixtures/producers/";
    // Only .pdf files in the fixture folder are saved; each gets a new title, Trapped, language
    // and custom Company in one run.
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        if (file.path().extension() != ".pdf")
            continue;
        const std::string source = file.path().string();
        SCOPED_TRACE(source);
        TempDir dir;
        const std::string saved = dir.File("out.pdf");
        ASSERT_EQ(RunSet({source, "-o", saved, "--title", "新しい題名", "--trapped", "Unknown", "--lang", "ja", "--info",
                       "Company=ACME"})
                      .Status,
                  0);
        // Both show's conformance report and exiftool's pdfaid/pdfuaid tags must be identical
        // before and after the save.
        EXPECT_EQ(ShowJson(saved)["conformance"], ShowJson(source)["conformance"]);
        EXPECT_EQ(Exiftool("-XMP-pdfaid:all -XMP-pdfuaid:all", saved),
                  Exiftool("-XMP-pdfaid:all -XMP-pdfuaid:all", source));
        // exiftool lists each revision's catalog, the newest first.
        EXPECT_TRUE(Exiftool("-PDF:Language", saved).starts_with("ja\n"));
        // Without -a only the newest revision's value is printed, so the information entry must
        // read the new value.
        EXPECT_EQ(Exiftool("-PDF:Trapped", saved, false), "Unknown\n");
        EXPECT_EQ(Exiftool("-PDF:Company", saved, false), "ACME\n");
        // XMP values are checked only where show reports the source as having an XMP packet.
        if (!ShowJson(source)["xmp"].is_null()) {
            EXPECT_EQ(Exiftool("-XMP-pdf:Trapped", saved), "Unknown\n");
            EXPECT_EQ(Exiftool("-XMP-pdfx:Company", saved), "ACME\n");
        }
        // The pdf.js reading runs only when a pdf.js folder is found, and is skipped otherwise.
        if (const auto pdfjs = PdfjsFolder()) {
            EXPECT_EQ(PdfjsValue(*pdfjs, saved, "Language"), "ja");
            EXPECT_EQ(PdfjsValue(*pdfjs, saved, "Custom.Company"), "ACME");
        }
        EXPECT_EQ(RunCommand("qpdf --check " + Quote(saved) + " >/dev/null 2>&1").Status, 0);
    }
    // After the loop, one fixture's conformance is pinned exactly, including a null PDF/UA part
    // where none is claimed.
    const nlohmann::json pdfa = ShowJson(folder + "libreoffice-pdfa2b.pdf")["conformance"];
    EXPECT_EQ(pdfa, (nlohmann::json{{"pdfaPart", "2"}, {"pdfaConformance", "B"}, {"pdfuaPart", nullptr}}));
}

}  // namespace
}  // namespace pdfparavel
