/*
 * Tests the command line's show and set commands, mostly in process through RunShow and RunSet,
 * where set always runs against a FixedClock, and finally through the built binary's main. Each
 * test builds its input with MinimalPdf inside a TempDir, runs a command, and checks the printed
 * text, the exit status, or the saved file. Saved files are read back with Reopened, which feeds
 * one TPDFAnalyst into page, information and view loaders. The cases show the status rules: 0 on
 * success, 1 when a file cannot be read, written or holds a bad page number, and 2 for bad usage
 * or values.
 */
#include "CliInProcess.h"
#include "Json.h"

#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "platform/Clock.h"
#include "reader/PDFAnalyst.h"
#include "support/PdfBuilder.h"


#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace pdfparavel {
namespace {

using testing::MinimalPdf;
using testing::ReadFileBytes;
using testing::TempDir;


using CliRun = testing::InProcessRun;
using testing::RunSet;
using testing::RunShow;

// Everything is loaded in the constructor body, after all members exist, and each loader reads
// from Analyst, so Open must come first; a file that fails to open leaves the other members as
// loaded from a failed analyst.
struct Reopened {
    TPDFAnalyst Analyst;
    PageObjects Pages;
    TPDFDocInfo Info;
    TPDFDocView View;
    explicit Reopened(const std::string& path)
    {
        Analyst.Open(path);
        Analyst.ListPages(&Pages);
        Info.LoadFromAnalyst(&Analyst, true);
        View.LoadFromAnalyst(&Analyst);
    }
};

// The Title is a hex string beginning with the FEFF mark, which show is expected to print as タイトル;
// /Custom is not a standard entry and is used to check that set keeps entries it has no option
// for.
const std::string kJapaneseInfo =
    "<< /Title <FEFF30BF30A430C830EB> /Author (Ann) /CreationDate (D:20010203040506+09'00') /Trapped /True "
    "/Custom (kept) >>";

// A report written member by member, its last array item by item, is byte for byte the one
// DumpJson writes whole, in the readable form and as a JSON line.
TEST(CliJson, AnObjectWrittenPieceByPieceIsTheObjectWrittenWhole)
{
    using cli::Json;
    // The rows cover an empty object, an empty items array, nested objects and arrays, non-ASCII
    // text, and items of mixed types including null and a fraction.
    const Json rows[] = {
        Json::object(),
        Json::parse(R"({"items": []})"),
        Json::parse(R"({"file": "a.pdf", "items": [{"n": 1, "v": {"t": "x"}, "l": [1, 2]}, {"n": 2}]})"),
        Json::parse(R"({"f": {"k": [1, {"d": {"e": true}}]}, "s": "日本語", "items": [[1, 2], "t", null, 2.5]})"),
    };
    for (const Json& whole : rows) {
        for (const bool pretty : {true, false}) {
            SCOPED_TRACE(whole.dump() + (pretty ? " readable" : " line"));
            std::ostringstream out;
            cli::JsonObjectWriter writer(out, pretty);
            // Every key except "items" goes through Member; "items" is streamed with BeginArray,
            // one Item per element, then EndArray, so both writer paths are compared against the
            // whole dump.
            for (const auto& [key, value] : whole.items()) {
                if (key != "items") {
                    writer.Member(key, value);
                    continue;
                }
                writer.BeginArray(key);
                for (const Json& item : value)
                    writer.Item(item);
                writer.EndArray();
            }
            // The comparison is made only after End, since the object is not closed until then.
            writer.End();
            EXPECT_EQ(out.str(), cli::DumpJson(whole, pretty));
        }
    }
}

// MinimalPdf takes the Info dictionary, extra catalog entries, a page count and, in a later test,
// a version; with two pages the page objects are 3 and 4.
TEST(CliShow, JsonCarriesReaderFactsInformationAndView)
{
    TempDir dir;
    const std::string path = dir.Write(
        "in.pdf", MinimalPdf(kJapaneseInfo, "/PageMode /UseOutlines /OpenAction [4 0 R /XYZ null null 1.25]", 2));
    const CliRun run = RunShow(path, true);
    ASSERT_EQ(run.Status, 0) << run.Err;
    for (const char* expected : {"\"version\": \"1.4\"", "\"pageCount\": 2", "\"pages\": [3, 4]",
                                 "\"mediaBox\": [0, 0, 612, 792]", "\"Title\": \"タイトル\"", "\"Author\": \"Ann\"",
                                 "\"CreationDate\": \"20010203040506+09'00'\"", "\"Trapped\": true", "\"PageMode\": 2",
                                 "\"Kind\": 1", "\"Zoom\": 1.25", "\"PageNumber\": 2", "\"Left\": -32768"}) {
        // Each fact is found as a substring, so key order and surrounding layout do not matter,
        // only the "key": value spacing. The open action names object 4, which is reported as
        // PageNumber 2, its position in the page list; the null left of /XYZ is reported as
        // -32768.
        EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
    }
}

TEST(CliShow, ReadableFormUsesTheWindowsLabelsAndDisplayDates)
{
    TempDir dir;
    // The readable form drops the D: prefix and the +09'00' offset, turning 20010203040506 into
    // 2001.02.03 04:05:06.
    const CliRun run = RunShow(dir.Write("in.pdf", MinimalPdf(kJapaneseInfo)), false);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("タイトル : タイトル\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("作成日時 : 2001.02.03 04:05:06\n"), std::string::npos) << run.Out;
}

// Values of later PDF versions that the lists have no code for are shown as written, not as
// "none", and a save that does not change them keeps them.
TEST(CliShow, ViewValuesTheListsLackAreShownAsWritten)
{
    TempDir dir;
    const std::string path =
        dir.Write("in.pdf", MinimalPdf(kJapaneseInfo, "/PageLayout /TwoPageRight /PageMode /UseOC"));
    const CliRun readable = RunShow(path, false);
    ASSERT_EQ(readable.Status, 0) << readable.Err;
    EXPECT_NE(readable.Out.find("ページレイアウト : /TwoPageRight (一覧にない値です。"), std::string::npos)
        << readable.Out;
    EXPECT_NE(readable.Out.find("ページモード : /UseOC (一覧にない値です。"), std::string::npos) << readable.Out;
    // In JSON an unlisted name gives code 0 with the name kept in PageLayoutValue, while a file
    // without the entry gives null there.
    const CliRun json = RunShow(path, true);
    for (const char* expected :
         {"\"PageLayout\": 0", "\"PageLayoutValue\": \"/TwoPageRight\"", "\"PageModeValue\": \"/UseOC\""})
        EXPECT_NE(json.Out.find(expected), std::string::npos) << expected << "\n" << json.Out;
    EXPECT_NE(RunShow(dir.Write("plain.pdf", MinimalPdf()), true).Out.find("\"PageLayoutValue\": null"),
              std::string::npos);

    const std::string saved = dir.File("out.pdf");
    // Only --title is changed here, so the unlisted /TwoPageRight must survive the save unchanged.
    ASSERT_EQ(RunSet({path, "-o", saved, "--title", "New"}).Status, 0);
    EXPECT_NE(RunShow(saved, true).Out.find("\"PageLayoutValue\": \"/TwoPageRight\""), std::string::npos);
}

TEST(CliShow, BadFilesGiveOneMessage)
{
    TempDir dir;
    // Each case pairs file bytes with the message the user must see; "too new" asks MinimalPdf for
    // version 3.0.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"not a pdf", "hello world\n", "このファイルはPDFファイルではありません。"},
        {"too new", MinimalPdf("", "", 1, "3.0"), "このファイルは未対応の形式です。"},
        // Nothing a reconstruction could use: the first fault is what the user is told.
        {"no end marker", "%PDF-1.4\n1 0 obj\n", "%%EOFがありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunShow(dir.Write("bad.pdf", c.bytes), false);
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Out.empty());
        EXPECT_NE(run.Err.find(c.message), std::string::npos) << run.Err;
        // Scripts reading JSON get the failure as JSON too.
        const CliRun json = RunShow(dir.File("bad.pdf"), true);
        EXPECT_EQ(json.Status, 1);
        EXPECT_NE(json.Out.find("\"exitReason\": \"read\""), std::string::npos) << json.Out;
        EXPECT_NE(json.Out.find(c.message), std::string::npos) << json.Out;
    }
    // A file that does not exist also exits with 1, and some message must reach the error stream.
    const CliRun missing = RunShow(dir.File("missing.pdf"), false);
    EXPECT_EQ(missing.Status, 1);
    EXPECT_FALSE(missing.Err.empty());
}

// A damaged file is shown with what was repaired, and set says that the saved file's
// cross-reference data is the repaired one; a sound file lists no repair and gets no such line.
TEST(CliRepaired, ShowListsTheRepairsAndSetSaysSo)
{
    TempDir dir;
    const std::string sound = MinimalPdf("<< /Title (Old) >>", "", 2);
    // Cutting the file just before "startxref" removes the cross-reference pointer and the end
    // marker, leaving objects the reader has to find without the table.
    const std::string damaged = dir.Write("cut.pdf", sound.substr(0, sound.find("startxref")));
    const std::string fine = dir.Write("fine.pdf", sound);

    const CliRun json = RunShow(damaged, true);
    ASSERT_EQ(json.Status, 0) << json.Err;
    EXPECT_NE(json.Out.find("\"repaired\": [\"相互参照テーブルを使わず"), std::string::npos) << json.Out;
    EXPECT_NE(RunShow(fine, true).Out.find("\"repaired\": []"), std::string::npos);
    const CliRun text = RunShow(damaged, false);
    EXPECT_NE(text.Out.find("修復 : 相互参照テーブルを使わず"), std::string::npos) << text.Out;
    EXPECT_EQ(RunShow(fine, false).Out.find("修復 : "), std::string::npos);

    const std::string repairedLine = "相互参照情報が壊れていたため、修復した相互参照情報で保存しました。";
    // Options may come before -o; the options are not tied to one order.
    const CliRun set = RunSet({damaged, "--title", "New", "-o", dir.File("out.pdf")});
    ASSERT_EQ(set.Status, 0) << set.Err;
    EXPECT_NE(set.Out.find(repairedLine), std::string::npos) << set.Out;
    // The saved file must open without repair and still list pages 3 and 4, so set writes fresh
    // cross-reference data rather than copying the broken one.
    Reopened saved(dir.File("out.pdf"));
    EXPECT_FALSE(saved.Analyst.Repaired());
    EXPECT_EQ(saved.Info.Title, "New");
    EXPECT_EQ(saved.Pages, (PageObjects{3, 4}));
    const CliRun soundSet = RunSet({fine, "--title", "New", "-o", dir.File("out2.pdf")});
    ASSERT_EQ(soundSet.Status, 0) << soundSet.Err;
    EXPECT_EQ(soundSet.Out.find(repairedLine), std::string::npos);
}

// One set run: the options added after the input and -o, and a check on the file read back.
struct SetCase {
    const char* name;
    std::vector<std::string> options;
    std::function<void(const Reopened&)> check;
};

TEST(CliSet, EachOptionReachesTheSavedFile)
{
    // Each case runs on the same two-page input carrying kJapaneseInfo, so checks like Trapped
    // being false show a change from /True.
    const SetCase cases[] = {
        {"title in Japanese",
         {"--title", "新しい題名"},
         [](const Reopened& r) { EXPECT_EQ(r.Info.Title, "新しい題名"); }},
        {"title beyond Shift-JIS",
         {"--title", "新しい題名 Ünïcode ภาษาไทย 😀 ¥100 −〜—¢"},
         [](const Reopened& r) { EXPECT_EQ(r.Info.Title, "新しい題名 Ünïcode ภาษาไทย 😀 ¥100 −〜—¢"); }},
        {"empty author clears it", {"--author", ""}, [](const Reopened& r) { EXPECT_EQ(r.Info.Author, ""); }},
        {"creation date in display form",
         {"--creation-date", "2003.04.05 06:07:08"},
         [](const Reopened& r) { EXPECT_EQ(r.Info.CreationDate(), "20030405060708+09'00'"); }},
        {"a leap day",
         {"--creation-date", "2024.02.29 06:07:08"},
         [](const Reopened& r) { EXPECT_EQ(r.Info.CreationDate(), "20240229060708+09'00'"); }},
        {"mod date now",
         {"--mod-date", "now"},
         [](const Reopened& r) { EXPECT_EQ(r.Info.ModDate(), "20040705090807+09'00'"); }},
        {"clear creation date",
         {"--creation-date", ""},
         [](const Reopened& r) { EXPECT_EQ(r.Info.CreationDate(), ""); }},
        {"layout by name", {"--page-layout", "OneColumn"}, [](const Reopened& r) { EXPECT_EQ(r.View.PageLayout, 2); }},
        {"layout by code", {"--page-layout", "4"}, [](const Reopened& r) { EXPECT_EQ(r.View.PageLayout, 4); }},
        {"mode thumbs", {"--page-mode", "/UseThumbs"}, [](const Reopened& r) { EXPECT_EQ(r.View.PageMode, 3); }},
        {"full screen leaving to outlines",
         {"--page-mode", "FullScreen", "--non-full-screen-page-mode", "UseOutlines"},
         [](const Reopened& r) {
             EXPECT_EQ(r.View.PageMode, 4);
             EXPECT_EQ(r.View.ViewerPreferences.NonFullScreenPageMode, 2);
         }},
        {"page and zoom",
         {"--open-page", "2", "--zoom", "150%"},
         [](const Reopened& r) {
             // --open-page 2 becomes page object 4, the second page; 150% becomes Zoom 1.5 with
             // Kind 1, the same kind /XYZ gives in the show test.
             EXPECT_EQ(r.View.OpenAction.PageId, 4);
             EXPECT_EQ(r.View.OpenAction.Kind, 1);
             EXPECT_EQ(r.View.OpenAction.Zoom, 1.5);
         }},
        {"zoom fit width alias",
         {"--zoom", "fit-width"},
         [](const Reopened& r) { EXPECT_EQ(r.View.OpenAction.Kind, 3); }},
        {"right to left",
         {"--direction", "R2L"},
         [](const Reopened& r) { EXPECT_EQ(r.View.ViewerPreferences.Direction, 1); }},
        {"flags on",
         {"--fit-window", "--hide-toolbar", "--display-doc-title"},
         [](const Reopened& r) {
             EXPECT_EQ(r.View.ViewerPreferences.FitWindow, 1);
             EXPECT_EQ(r.View.ViewerPreferences.HideToolbar, 1);
             EXPECT_EQ(r.View.ViewerPreferences.DisplayDocTitle, 1);
             // CenterWindow was not asked for, so it stays 0 while the three named flags become 1.
             EXPECT_EQ(r.View.ViewerPreferences.CenterWindow, 0);
         }},
        {"clear info drops every entry",
         {"--clear-info"},
         [](const Reopened& r) {
             EXPECT_EQ(r.Info.Title, "");
             EXPECT_EQ(r.Info.Author, "");
             EXPECT_FALSE(r.Info.Trapped);
         }},
    };
    TempDir dir;
    const std::string input = dir.Write("in.pdf", MinimalPdf(kJapaneseInfo, "", 2));
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = dir.File("out.pdf");
        std::vector<std::string> args = {input, "-o", output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // ASSERT_EQ ends the whole test at the first failing case, so later cases do not run.
        const CliRun run = RunSet(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        c.check(Reopened(output));
        // Removing the output gives each case a fresh file path.
        std::filesystem::remove(output);
    }
}

TEST(CliSet, PropertiesNotGivenStayAsTheyWere)
{
    TempDir dir;
    const std::string input = dir.Write("in.pdf", MinimalPdf(kJapaneseInfo, "/PageLayout /TwoColumnLeft"));
    const std::string output = dir.File("out.pdf");
    const CliRun run = RunSet({input, "-o", output, "--title", "x"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string bytes = ReadFileBytes(output);
    // The saved file is expected to be the input followed by an appended update, so the bytes
    // after the input's length are that update; untouched entries must be repeated in it, not just
    // left in the older part.
    const std::string update = bytes.substr(ReadFileBytes(input).size());
    for (const char* kept : {"/Author (Ann)", "/CreationDate (D:20010203040506+09'00')", "/Trapped /True",
                             "/Custom (kept)", "/PageLayout /TwoColumnLeft"})
        EXPECT_NE(update.find(kept), std::string::npos) << kept << "\n" << update;
    EXPECT_EQ(Reopened(output).Info.Title, "x");
}

TEST(CliSet, RefusesWhatItCannotWriteExactly)
{
    TempDir dir;
    const std::string input = dir.Write("in.pdf", MinimalPdf());
    const std::string output = dir.File("out.pdf");
    // The title ends with byte E9 alone, which is not valid UTF-8; this is a usage error, status
    // 2, and no output is created.
    const CliRun broken = RunSet({input, "-o", output, "--title", "caf\xE9"});
    EXPECT_EQ(broken.Status, 2);
    EXPECT_NE(broken.Err.find("--title の値が UTF-8 ではありません。"), std::string::npos) << broken.Err;
    EXPECT_FALSE(std::filesystem::exists(output));

    // Saving over the input fails with status 1, and the input bytes must stay exactly those
    // MinimalPdf produced.
    const CliRun same = RunSet({input, "-o", input, "--title", "x"});
    EXPECT_EQ(same.Status, 1);
    EXPECT_NE(same.Err.find("このファイルは使用中です。別名で保存してください。"), std::string::npos) << same.Err;
    EXPECT_EQ(ReadFileBytes(input), MinimalPdf());

    // MinimalPdf's default file has a single page, so page 7 is out of range; the message states
    // the range 1 to 1.
    const CliRun page = RunSet({input, "-o", output, "--open-page", "7"});
    EXPECT_EQ(page.Status, 1);
    EXPECT_NE(page.Err.find("ページ番号が不正です。1 から 1 までの範囲にしてください。"), std::string::npos) << page.Err;
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(CliSet, BadUsageExitsWithTwo)
{
    TempDir dir;
    const std::string input = dir.Write("in.pdf", MinimalPdf());
    const std::string output = dir.File("out.pdf");
    // Each case must exit with 2 and leave no output. 33% is refused although 150% is accepted,
    // and TwoColumnLeft and UseOC are refused as option values though kept when already in a file.
    // --non-full-screen-page-mode is refused when given without --page-mode FullScreen. The dates
    // cover a missing time, month 13, February 30 in a leap year, February 29 in 2023 and in 1900,
    // and April 31.
    const std::vector<std::vector<std::string>> cases = {
        {input},
        {input, "-o"},
        {input, "-o", output, "--zoom", "33%"},
        {input, "-o", output, "--page-layout", "TwoColumnLeft"},
        {input, "-o", output, "--page-mode", "UseOC"},
        {input, "-o", output, "--creation-date", "2003.04"},
        {input, "-o", output, "--creation-date", "2003.13.45 06:07:08"},
        // Days the month does not have.
        {input, "-o", output, "--creation-date", "2024.02.30 00:00:00"},
        {input, "-o", output, "--creation-date", "2023.02.29 00:00:00"},
        {input, "-o", output, "--mod-date", "1900.02.29 00:00:00"},
        {input, "-o", output, "--mod-date", "2024.04.31 00:00:00"},
        {input, "-o", output, "--non-full-screen-page-mode", "UseOutlines"},
        {input, "-o", output, "--frobnicate"},
    };
    for (const auto& args : cases) {
        // The last argument names the case in the failure trace.
        SCOPED_TRACE(args.back());
        EXPECT_EQ(RunSet(args).Status, 2);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST(CliSet, OutputPassesQpdfCheck)
{
    // Without qpdf the test fails instead of being skipped.
    ASSERT_TRUE(testing::ToolAvailable("qpdf")) << "qpdf is needed for this test";
    TempDir dir;
    const std::string input = dir.Write("in.pdf", MinimalPdf(kJapaneseInfo, "", 3));
    const std::string output = dir.File("out.pdf");
    ASSERT_EQ(RunSet({input, "-o", output, "--title", "題名", "--page-mode", "UseOutlines", "--open-page", "3",
                      "--zoom", "fit"})
                  .Status,
              0);
    // qpdf's messages from both streams are joined so they show up when the check fails.
    const auto check = testing::RunCommand("qpdf --check '" + output + "' 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
}

TEST(CliBinary, ExitStatusesThroughMain)
{
    const std::string cli = std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli";
    TempDir dir;
    const std::string input = dir.Write("in.pdf", MinimalPdf());
    // These runs go through the binary's main, so the statuses are the process exit codes: 0 for
    // show, 1 for a missing file, 2 for an unknown command, and 0 for a set with an output path.
    EXPECT_EQ(testing::RunCommand(cli + " show '" + input + "' >/dev/null 2>&1").Status, 0);
    EXPECT_EQ(testing::RunCommand(cli + " show '" + dir.File("none.pdf") + "' >/dev/null 2>&1").Status, 1);
    EXPECT_EQ(testing::RunCommand(cli + " frobnicate >/dev/null 2>&1").Status, 2);
    EXPECT_EQ(testing::RunCommand(cli + " set '" + input + "' -o '" + dir.File("o.pdf") + "' --title x 2>&1").Status,
              0);
}

}  // namespace
}  // namespace pdfparavel
