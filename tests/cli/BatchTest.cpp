// The command line through the real binary: in place, several files, dry runs,
// properties from other files, revisions.

#include "Json.h"
#include "Properties.h"

#include "CliBinary.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace pdfparavel {
namespace {

using cli::Json;
using testing::Cli;
using testing::CliRun;
using testing::FolderEntries;
using testing::JsonLines;
using testing::MinimalPdf;
using testing::PdfTemplate;
using testing::Quote;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::SealedFolder;
using testing::TempDir;

namespace fs = std::filesystem;

// Information dictionary used by most tests: its title and author serve as values already set, and
// its creation date carries a +09'00' zone.
const std::string kInfo = "<< /Title (Old title) /Author (Ann) /CreationDate (D:20010203040506+09'00') >>";

// Runs show --json on path and keeps only the info and view parts, so comparisons ignore
// everything else the report holds; the command is expected to succeed.
Json Properties(const TempDir& dir, const std::string& path)
{
    const CliRun run = Cli(dir, {"show", "--json", path});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const Json whole = Json::parse(run.Output);
    Json out = Json::object();
    out["info"] = whole["info"];
    out["view"] = whole["view"];
    return out;
}

// Each case runs in its own temporary folder, so a backup from one case cannot affect the next.
TEST(CliInPlace, ReplacesTheFileKeepingModeOwnerAndABackupWhenAsked)
{
    struct Case {
        const char* name;
        std::vector<std::string> backupOption;
        const char* backupName;
    } cases[] = {
        {"no backup", {}, nullptr},
        {"default suffix", {"--backup"}, "doc.pdf.orig"},
        {"given suffix", {"--backup=.before"}, "doc.pdf.before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string original = MinimalPdf(kInfo);
        const std::string path = dir.Write("doc.pdf", original);
        // Mode 0640 differs from the usual default, so a save that made a new file with default
        // permissions would show here.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        // chown to another owner needs root; without it only the mode is checked.
        const bool privileged = ::geteuid() == 0;
        if (privileged) {
            ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
        }
        std::vector<std::string> args = {"set", path, "--title", "New"};
        args.insert(args.end(), c.backupOption.begin(), c.backupOption.end());
        const CliRun run = Cli(dir, args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(Properties(dir, path)["info"]["Title"], "New");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // Masking with 07777 drops the file-type bits and keeps permission, setuid, setgid and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        if (privileged) {
            EXPECT_EQ(info.st_uid, 1234u);
            EXPECT_EQ(info.st_gid, 5678u);
        }
        // stderr.txt is expected beside the document in every listing, so any temporary or extra
        // file a save leaves behind fails the folder comparison.
        std::set<std::string> expected = {"doc.pdf", "stderr.txt"};
        if (c.backupName) {
            expected.insert(c.backupName);
            // The backup keeps the bytes from before the save: --backup alone adds .orig,
            // --backup=.before adds that suffix.
            EXPECT_EQ(ReadFileBytes(dir.File(c.backupName)), original);
        }
        EXPECT_EQ(FolderEntries(dir.Path()), expected);
    }
}

TEST(CliInPlace, AFailedSaveLeavesTheFileAndNoBackupBehind)
{
    TempDir dir;
    const std::string original = MinimalPdf(kInfo);
    const std::string path = dir.Write("doc.pdf", original);
    // Page 9 is out of range for this document, so the save fails with the invalid-page-number
    // message and status 1.
    const CliRun run = Cli(dir, {"set", path, "--open-page", "9", "--backup"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("ページ番号が不正です。"), std::string::npos) << run.Err;
    // The failed save leaves the file byte for byte and no .orig beside it.
    EXPECT_EQ(ReadFileBytes(path), original);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"doc.pdf", "stderr.txt"}));
}

// The first original is the one wanted back: later saves keep the backup that stands, say so,
// and leave no part of a backup behind, not even one an interrupted save left.
TEST(CliInPlace, ABackupIsNeverReplacedBySavesInARow)
{
    TempDir dir;
    const std::string original = MinimalPdf(kInfo);
    const std::string path = dir.Write("doc.pdf", original);
    // Stands for part of a backup an interrupted save left; after the first save it must be gone.
    dir.Write("doc.pdf.orig.part1", "left by an interrupted save");
    for (const char* title : {"One", "Two", "Three"}) {
        SCOPED_TRACE(title);
        const CliRun run = Cli(dir, {"set", "--json", path, "--title", title, "--backup"});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::vector<Json> lines = JsonLines(run.Output);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["backup"], dir.File("doc.pdf.orig"));
        // Only the first save makes the backup; the two later saves each report one note about
        // keeping the backup that stands.
        EXPECT_EQ(lines[0]["notes"].size(), std::string_view(title) == "One" ? 0u : 1u) << lines[0].dump();
        EXPECT_EQ(Properties(dir, path)["info"]["Title"], title);
        // After every save the backup still holds the bytes from before the first one, not those
        // of an earlier save.
        EXPECT_EQ(ReadFileBytes(dir.File("doc.pdf.orig")), original);
        EXPECT_EQ(FolderEntries(dir.Path()), (std::set<std::string>{"doc.pdf", "doc.pdf.orig", "stderr.txt"}));
    }
}

// A value set to what it already is changes nothing: in place nothing is written (not even a
// backup), to another file the source is copied byte for byte, and both say so.
TEST(CliInPlace, ASaveThatChangesNothingWritesNothing)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool toOther;
        // Defaults to kInfo; the last two cases start from an empty dictionary, where clearing
        // information or removing metadata has nothing to change.
        std::string info = kInfo;
    } cases[] = {
        {"in place", {"--title", "Old title"}, false},
        {"in place with backup", {"--author", "Ann", "--backup"}, false},
        {"to another file", {"--title", "Old title", "--author", "Ann"}, true},
        {"information started afresh when it is empty", {"--clear-info"}, false, "<< >>"},
        {"metadata removed where there is none", {"--remove-metadata"}, false, "<< >>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string original = MinimalPdf(c.info);
        const std::string path = dir.Write("doc.pdf", original);
        std::vector<std::string> args = {"set", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // To another file, the unchanged result is out.pdf holding the source's bytes.
        if (c.toOther)
            args.insert(args.end(), {"-o", dir.File("out.pdf")});
        // The dry run and the save agree.
        std::vector<std::string> dryRun = args;
        // The dry run gets the same options plus --dry-run; all three runs must report 変更なし, no
        // change.
        dryRun.push_back("--dry-run");
        const CliRun preview = Cli(dir, dryRun);
        ASSERT_EQ(preview.Status, 0) << preview.Err;
        EXPECT_EQ(preview.Output, path + ": 変更なし\n");
        const CliRun readable = Cli(dir, args);
        ASSERT_EQ(readable.Status, 0) << readable.Err;
        EXPECT_EQ(readable.Output, path + ": 変更なし\n");
        // --json is appended after the readable run, so the same save runs a third time and must
        // again change nothing.
        args.push_back("--json");
        const CliRun json = Cli(dir, args);
        ASSERT_EQ(json.Status, 0) << json.Err;
        EXPECT_EQ(JsonLines(json.Output).at(0)["unchanged"], true);
        // The source keeps its bytes, and in place not even a backup appears in the folder.
        EXPECT_EQ(ReadFileBytes(path), original);
        std::set<std::string> expected = {"doc.pdf", "stderr.txt"};
        if (c.toOther) {
            expected.insert("out.pdf");
            EXPECT_EQ(ReadFileBytes(dir.File("out.pdf")), original);
        }
        EXPECT_EQ(FolderEntries(dir.Path()), expected);
    }
}

// A writable file in a folder that takes no new file: a save in place appends to the file itself;
// what needs a new file there is refused with its own reason, never as another program's lock.
TEST(CliInPlace, AFolderThatTakesNoNewFile)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // Empty means the save must succeed; otherwise the text its error must contain.
        std::string_view refusal;  // empty: saved
    } cases[] = {
        {"new title", {"--title", "New"}, ""},
        {"rewrite", {"--title", "New", "--rewrite"}, "新しいファイルを作れないため、履歴を残さずに書き直せません"},
        {"backup", {"--title", "New", "--backup"}, "バックアップを作成できませんでした"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.File("sealed");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        const std::string original = MinimalPdf(kInfo);
        const std::string path = folder + "/doc.pdf";
        {
            // The file is written before the folder is sealed, so it exists and stays writable;
            // the scope closes the stream before the run.
            std::ofstream file(path, std::ios::binary);
            file << original;
        }
        CliRun run;
        {
            // The folder takes no new file only while sealed lives; the run happens inside that
            // scope and the checks after it.
            SealedFolder sealed(folder);
            ASSERT_TRUE(sealed.Sealed());
            std::vector<std::string> args = {"set", path};
            args.insert(args.end(), c.options.begin(), c.options.end());
            run = Cli(dir, args);
        }
        // No case may blame another process, 他のプロセス, for a folder that refuses new files.
        EXPECT_EQ(run.Err.find("他のプロセス"), std::string::npos) << run.Err;
        // Neither a backup, a temporary file nor a rewritten copy may be left in the folder.
        EXPECT_EQ(FolderEntries(folder), std::set<std::string>{"doc.pdf"});
        if (c.refusal.empty()) {
            ASSERT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(Properties(dir, path)["info"]["Title"], "New");
            // The save appends an update to the file itself, so it grows; qpdf --check must still
            // accept the result.
            EXPECT_GT(ReadFileBytes(path).size(), original.size());
            EXPECT_EQ(RunCommand("qpdf --check " + Quote(path) + " >/dev/null 2>&1").Status, 0);
        } else {
            EXPECT_EQ(run.Status, 1);
            // --rewrite needs a new file and says so; --backup reports that the backup could not
            // be made; the document stays as it was.
            EXPECT_NE(run.Err.find(c.refusal), std::string::npos) << run.Err;
            EXPECT_EQ(ReadFileBytes(path), original);
        }
    }
}

// Nobody can answer a question in a batch: the message names the option that would go on.
TEST(CliBatch, AQuestionBecomesTheOptionThatGoesOn)
{
    TempDir dir;
    // The information dictionary ends inside an unclosed string, so the file cannot be saved
    // without starting its information afresh.
    const std::string damaged = MinimalPdf("<< /Title (Old) /Producer (open");
    const std::string path = dir.Write("doc.pdf", damaged);
    const CliRun run = Cli(dir, {"set", path, "--title", "New"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("--clear-info"), std::string::npos) << run.Err;
    // The message names --clear-info and asks no question, since no one can answer in a batch.
    EXPECT_EQ(run.Err.find("?"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFileBytes(path), damaged);
    // With --clear-info the same save succeeds and sets the title.
    ASSERT_EQ(Cli(dir, {"set", path, "--title", "New", "--clear-info"}).Status, 0);
    EXPECT_EQ(Properties(dir, path)["info"]["Title"], "New");
}

TEST(CliBatch, SeveralFilesGoOnAfterAFailureAndReportEachOnce)
{
    TempDir dir;
    const std::string first = dir.Write("1.pdf", MinimalPdf(kInfo));
    const std::string broken = dir.Write("2.pdf", "not a pdf\n");
    const std::string last = dir.Write("3.pdf", MinimalPdf(kInfo));

    const CliRun readable = Cli(dir, {"set", first, broken, last, "--author", "Bob"});
    // One failure among several files gives status 1, while the files before and after it are
    // still saved and each reported once.
    EXPECT_EQ(readable.Status, 1);
    EXPECT_EQ(readable.Output, first + ": 保存しました。\n" + last + ": 保存しました。\n");
    // The reader's own reason, as show gives it.
    EXPECT_EQ(readable.Err, broken + ": このファイルはPDFファイルではありません。\n");
    EXPECT_EQ(Cli(dir, {"show", broken}).Err, readable.Err);
    // A damaged structure is named with its object, as show names it.
    const std::string damaged =
        dir.Write("4.pdf", PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                              "{{xref}}trailer\n<< /Size 2 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n"));
    // The catalog points to object 2, which the file does not contain; the error must name it as
    // (object 2), as show does.
    const CliRun damagedSet = Cli(dir, {"set", damaged, "--author", "Bob"});
    EXPECT_NE(damagedSet.Err.find("(object 2)"), std::string::npos) << damagedSet.Err;
    EXPECT_EQ(Cli(dir, {"show", damaged}).Err, damagedSet.Err);
    EXPECT_EQ(Properties(dir, last)["info"]["Author"], "Bob");

    // In JSON form each file gets one line in argument order: saved files give their path as
    // saved, the failed one its file, exitReason read and an error.
    const CliRun json = Cli(dir, {"set", "--json", first, broken, last, "--author", "Carol"});
    EXPECT_EQ(json.Status, 1);
    const std::vector<Json> lines = JsonLines(json.Output);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["saved"], first);
    EXPECT_EQ(lines[1]["file"], broken);
    EXPECT_EQ(lines[1]["exitReason"], "read");
    EXPECT_TRUE(lines[1].contains("error"));
    EXPECT_EQ(lines[2]["saved"], last);

    // An option that fits one file's settings and not the other's fails only the other.
    const std::string fullScreen = dir.Write("full.pdf", MinimalPdf(kInfo, "/PageMode /FullScreen"));
    const CliRun mixed = Cli(dir, {"set", first, fullScreen, "--non-full-screen-page-mode", "UseOutlines"});
    EXPECT_EQ(mixed.Status, 1);
    EXPECT_EQ(mixed.Output, fullScreen + ": 保存しました。\n");
    EXPECT_NE(mixed.Err.find(first + ": --non-full-screen-page-mode"), std::string::npos) << mixed.Err;

    // show also goes on past the unreadable file; the first line shows the author the JSON run
    // set.
    const CliRun shown = Cli(dir, {"show", "--json", first, broken, last});
    EXPECT_EQ(shown.Status, 1);
    const std::vector<Json> shownLines = JsonLines(shown.Output);
    ASSERT_EQ(shownLines.size(), 3u);
    EXPECT_EQ(shownLines[0]["info"]["Author"], "Carol");
    EXPECT_EQ(shownLines[1]["exitReason"], "read");
    EXPECT_EQ(shownLines[2]["file"], last);
}

// A file named twice is saved twice in turn: the second save reads the first one's result and
// finds the title already set.
TEST(CliBatch, AFileNamedTwiceGetsBothUpdatesAndManyFilesReportInOrder)
{
    TempDir dir;
    const std::string path = dir.Write("twice.pdf", MinimalPdf(kInfo));
    const std::string link = dir.File("again.pdf");
    // A symbolic link gives the same file a second name; the two arguments are saved in turn, not
    // merged.
    fs::create_symlink(path, link);
    const CliRun twice = Cli(dir, {"set", path, link, "--title", "T"});
    ASSERT_EQ(twice.Status, 0) << twice.Err;
    // The second save reads the first one's result, finds the title already T and reports 変更なし.
    EXPECT_EQ(twice.Output, path + ": 保存しました。\n" + link + ": 変更なし\n");
    // Two cross-reference offsets mean a single update was appended: the unchanged second save
    // wrote nothing.
    EXPECT_EQ(Json::parse(Cli(dir, {"show", "--json", path}).Output)["xrefOffsets"].size(), 2u);

    std::vector<std::string> args = {"set", "--json", "--author", "Many"};
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i)
        files.push_back(dir.Write("many" + std::to_string(i) + ".pdf", MinimalPdf(kInfo)));
    args.insert(args.end(), files.begin(), files.end());
    const CliRun run = Cli(dir, args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<Json> lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), files.size());
    // Twenty files give twenty JSON lines in the order the files were named.
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(lines[i]["file"], files[i]);
}

TEST(CliBatch, FoldersNeedTheRecursiveFlagAndGivePdfFilesOnly)
{
    TempDir dir;
    fs::create_directories(dir.File("tree/sub"));
    dir.Write("tree/a.pdf", MinimalPdf(kInfo));
    dir.Write("tree/sub/b.PDF", MinimalPdf(kInfo));
    dir.Write("tree/notes.txt", "not a pdf\n");
    // A folder without -r is a usage error, status 2.
    EXPECT_EQ(Cli(dir, {"show", "--json", dir.File("tree")}).Status, 2);
    const CliRun run = Cli(dir, {"show", "--json", "-r", dir.File("tree")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<Json> lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["file"], dir.File("tree/a.pdf"));
    // Only files ending in .pdf, in either case, are taken; notes.txt is left out, and the
    // folder's own file comes before the subfolder's.
    EXPECT_EQ(lines[1]["file"], dir.File("tree/sub/b.PDF"));
}

// -r follows no link (to a file outside the tree or anywhere), leaves pipes out, saves a file
// met under two names once, and says what it left out.
TEST(CliBatch, RecursionFollowsNoLinkAndSavesEachFileOnce)
{
    TempDir dir;
    const std::string outside = dir.Write("outside.pdf", MinimalPdf(kInfo));
    fs::create_directories(dir.File("tree/sub"));
    const std::string inside = dir.Write("tree/a.pdf", MinimalPdf(kInfo));
    // A hard link gives a.pdf a second name inside the tree; it must still be saved once.
    fs::create_hard_link(inside, dir.File("tree/sub/again.pdf"));
    fs::create_symlink(outside, dir.File("tree/link.pdf"));
    // A link back to the temporary folder would loop if followed, and would reach outside.pdf.
    fs::create_directory_symlink(dir.Path(), dir.File("tree/up"));
    // A named pipe with a .pdf name would block a reader that opened it; it must be left out, not
    // opened.
    ASSERT_EQ(::mkfifo(dir.File("tree/pipe.pdf").c_str(), 0600), 0);
    const CliRun run = Cli(dir, {"set", "--json", "-r", dir.File("tree"), "--title", "New"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<Json> lines = JsonLines(run.Output);
    // Only a.pdf is saved, giving one JSON line.
    ASSERT_EQ(lines.size(), 1u) << run.Output;
    EXPECT_EQ(Properties(dir, inside)["info"]["Title"], "New");
    // outside.pdf, reachable only through the symbolic link, keeps its bytes.
    EXPECT_EQ(ReadFileBytes(outside), MinimalPdf(kInfo));
    // The error output counts what was left out: one symbolic link, one pipe or device and one
    // second name.
    EXPECT_NE(run.Err.find("シンボリックリンク 1 個"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("(パイプ・デバイス) 1 個"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("別名 1 個"), std::string::npos) << run.Err;
}

// The changes between two property objects, as the dry run lists them.
Json Differences(const Json& before, const Json& after)
{
    Json changes = Json::array();
    const auto left = cli::FlattenJson(before);
    const auto right = cli::FlattenJson(after);
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i].second != right[i].second)
            changes.push_back(Json{{"field", left[i].first}, {"before", left[i].second}, {"after", right[i].second}});
    return changes;
}

TEST(CliDryRun, ListsExactlyWhatTheSaveThenWritesAndWritesNothing)
{
    // Covers information fields, an empty author with a date, layout and modes, the opening view,
    // clearing information, and a value already set, which must list no changes.
    const std::vector<std::vector<std::string>> cases = {
        {"--title", "New title"},
        {"--author", "", "--creation-date", "2003.04.05 06:07:08"},
        {"--page-layout", "TwoColumnRight", "--page-mode", "FullScreen", "--non-full-screen-page-mode", "UseThumbs"},
        {"--open-page", "2", "--zoom", "150%", "--fit-window", "--direction", "R2L"},
        {"--clear-info"},
        {"--title", "Old title"},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(options.front());
        TempDir dir;
        // Starts with /PageMode /UseOutlines so the mode cases have something to change.
        const std::string original = MinimalPdf(kInfo, "/PageMode /UseOutlines", 2);
        const std::string path = dir.Write("doc.pdf", original);
        std::vector<std::string> args = {"set", "--dry-run", "--json", path};
        args.insert(args.end(), options.begin(), options.end());
        const CliRun dry = Cli(dir, args);
        ASSERT_EQ(dry.Status, 0) << dry.Err;
        // The dry run leaves the file byte for byte.
        EXPECT_EQ(ReadFileBytes(path), original);
        const std::vector<Json> lines = JsonLines(dry.Output);
        ASSERT_EQ(lines.size(), 1u);

        const Json before = Properties(dir, path);
        // Erasing the second and third arguments removes --dry-run and --json, so the same options
        // now save; the changes the dry run listed must equal what actually changed.
        args.erase(args.begin() + 1, args.begin() + 3);
        const CliRun saved = Cli(dir, args);
        ASSERT_EQ(saved.Status, 0) << saved.Err;
        EXPECT_EQ(lines[0]["changes"], Differences(before, Properties(dir, path)));
    }
}

TEST(CliDryRun, ReadableFormShowsBeforeAndAfter)
{
    TempDir dir;
    const std::string path = dir.Write("doc.pdf", MinimalPdf(kInfo));
    const CliRun run = Cli(dir, {"set", "--dry-run", path, "--title", "New"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The readable dry run prints the file, then one indented line per field with its old and new
    // value joined by an arrow.
    EXPECT_EQ(run.Output, path + ":\n  info.Title: \"Old title\" → \"New\"\n");
    const CliRun none = Cli(dir, {"set", "--dry-run", path, "--title", "Old title"});
    EXPECT_EQ(none.Output, path + ": 変更なし\n");
}

// Dates come across to the second; their zone is the machine's, as for a date typed in the window.
Json WithoutDateZones(Json properties)
{
    for (const char* key : {"CreationDate", "ModDate"})
        properties["info"][key] = properties["info"][key].get<std::string>().substr(0, 14);
    return properties;
}

TEST(CliFrom, PropertiesOfAnotherFileOrOfShowJsonComeAcross)
{
    TempDir dir;
    // The model sets every information field plus a layout, mode, opening action and viewer
    // preferences, so every property must come across.
    const std::string model = dir.Write(
        "model.pdf", MinimalPdf("<< /Title (Model) /Subject (S) /Author (A) /Keywords (K) /Creator (C) /Producer (P) "
                                "/CreationDate (D:19990102030405) /ModDate (D:20020304050607) >>",
                                "/PageLayout /OneColumn /PageMode /UseThumbs /OpenAction [4 0 R /XYZ null null 2] "
                                "/ViewerPreferences << /FitWindow true /Direction /R2L >>",
                                2));
    const Json expected = WithoutDateZones(Properties(dir, model));

    const std::string byPdf = dir.Write("by-pdf.pdf", MinimalPdf(kInfo, "", 2));
    ASSERT_EQ(Cli(dir, {"set", byPdf, "--from", model}).Status, 0);
    EXPECT_EQ(WithoutDateZones(Properties(dir, byPdf)), expected);

    const std::string json = dir.Write("props.json", Cli(dir, {"show", "--json", model}).Output);
    const std::string byJson = dir.Write("by-json.pdf", MinimalPdf(kInfo, "", 2));
    // The model's show --json output works as a properties file and gives the same result as the
    // model itself.
    ASSERT_EQ(Cli(dir, {"set", byJson, "--from-json", json}).Status, 0);
    EXPECT_EQ(WithoutDateZones(Properties(dir, byJson)), expected);

    // JSON Lines: each file takes its own line; only the fields present change.
    const std::string first = dir.Write("first.pdf", MinimalPdf(kInfo));
    const std::string second = dir.Write("second.pdf", MinimalPdf(kInfo));
    // Lines are matched to files by their file field, not by position: the first line names
    // second.pdf.
    const std::string lines =
        dir.Write("lines.jsonl", "{\"file\": " + cli::JsonString(second) + ", \"info\": {\"Title\": \"Two\"}}\n" +
                                     "{\"file\": " + cli::JsonString(first) + ", \"info\": {\"Title\": \"One\"}}\n");
    ASSERT_EQ(Cli(dir, {"set", first, second, "--from-json", lines}).Status, 0);
    EXPECT_EQ(Properties(dir, first)["info"]["Title"], "One");
    EXPECT_EQ(Properties(dir, second)["info"]["Title"], "Two");
    // Fields a line leaves out keep the target's own values.
    EXPECT_EQ(Properties(dir, second)["info"]["Author"], "Ann");

    const std::string bad = dir.Write("bad.json", "{\"info\": {\"Title\": 5}}");
    // A title that is a number is refused with status 1.
    EXPECT_EQ(Cli(dir, {"set", first, "--from-json", bad}).Status, 1);
}

// A value holding NUL is refused with its field's name, whichever way it comes; it is never cut
// at the NUL and saved. A NUL only at the end of a copied value (a C string's terminator) is no
// part of it.
TEST(CliFrom, AValueWithNulIsRefusedNotCut)
{
    struct Case {
        const char* name;
        std::string option;
        std::string file;
        std::string content;
        std::string field;  // empty: saved, with `saved` as the value
        std::string saved;
    } cases[] = {
        {"json", "--from-json", "nul.json", "{\"info\": {\"Author\": \"a\\u0000b\"}}", "Author", ""},
        {"pdf literal", "--from", "nul.pdf", MinimalPdf("<< /Title (a\\000b) >>"), "Title", ""},
        {"pdf raw byte", "--from", "nul.pdf", MinimalPdf(std::string("<< /Author (a") + '\0' + "b) >>"), "Author", ""},
        {"pdf utf-16", "--from", "nul.pdf", MinimalPdf("<< /Keywords <FEFF006100000062> >>"), "Keywords", ""},
        {"pdf terminator", "--from", "nul.pdf", MinimalPdf("<< /Title <FEFF00610000> >>"), "", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string from = dir.Write(c.file, c.content);
        const std::string original = MinimalPdf(kInfo);
        const std::string target = dir.Write("target.pdf", original);
        const CliRun run = Cli(dir, {"set", target, c.option, from});
        if (c.field.empty()) {
            ASSERT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(Properties(dir, target)["info"]["Title"], c.saved);
            continue;
        }
        EXPECT_EQ(run.Status, 1);
        // The refusal names the field whose value holds NUL, and the target keeps its bytes.
        EXPECT_NE(run.Err.find("値に NUL 文字 (U+0000) があるため保存できません: " + c.field), std::string::npos)
            << run.Err;
        EXPECT_EQ(ReadFileBytes(target), original);
    }
}

// A properties file far larger or nested far deeper than any real one is refused with one
// clear message before it is parsed (a 1 GB file was read whole, to a 3 GB peak), and the
// target stays as it was; one just within both limits is read.
TEST(CliFrom, APropertiesFileTooLargeOrTooDeepIsRefused)
{
    const std::string title = "{\"info\": {\"Title\": \"Read\"}}";
    // 16 × 1024 × 1024 spaces after the title overshoot the limit by the title's length; an object
    // holding 64 arrays is 65 levels deep, one over 64; brackets inside a string are text, not
    // nesting; padding to exactly 16 × 1024 × 1024 bytes in all shows the limit itself is allowed.
    const struct {
        const char* name;
        std::string json;
        const char* message;
    } rows[] = {
        {"over 16 MB", title + std::string(16 * 1024 * 1024, ' '), "JSON ファイルが大きすぎます。読めるのは 16 MB までです。"},
        {"nested 65 deep", "{\"x\": " + std::string(64, '[') + std::string(64, ']') + "}",
         "JSON の入れ子が深すぎます。読めるのは 64 段までです。"},
        {"brackets in strings", "{\"info\": {\"Title\": \"Read\", \"Subject\": \"" + std::string(100, '[') + "\"}}", ""},
        {"just under 16 MB", title + std::string(16 * 1024 * 1024 - title.size(), ' '), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string json = dir.Write("props.json", row.json);
        const std::string original = MinimalPdf(kInfo);
        const std::string target = dir.Write("target.pdf", original);
        const CliRun run = Cli(dir, {"set", target, "--from-json", json});
        // An empty message means the file must be read and its title saved.
        if (*row.message == '\0') {
            EXPECT_EQ(run.Status, 0) << run.Err;
            EXPECT_EQ(Properties(dir, target)["info"]["Title"], "Read");
            continue;
        }
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find(row.message), std::string::npos) << run.Err;
        EXPECT_EQ(ReadFileBytes(target), original);
    }
}

// A layout or mode of a later PDF version that the lists have no code for comes across as
// written (not as none, which would take the target's own entry away); a layout or mode asked
// for by option replaces it, none included.
TEST(CliFrom, ViewValuesTheListsLackComeAcross)
{
    TempDir dir;
    const std::string model =
        dir.Write("model.pdf", MinimalPdf(kInfo, "/PageLayout /TwoPageRight /PageMode /UseAttachments"));
    const std::string json = dir.Write("props.json", Cli(dir, {"show", "--json", model}).Output);
    for (const std::vector<std::string>& source :
         {std::vector<std::string>{"--from", model}, std::vector<std::string>{"--from-json", json}}) {
        SCOPED_TRACE(source.front());
        const std::string target =
            dir.Write("target.pdf", MinimalPdf(kInfo, "/PageLayout /OneColumn /PageMode /UseOutlines"));
        std::vector<std::string> args = {"set", target};
        args.insert(args.end(), source.begin(), source.end());
        ASSERT_EQ(Cli(dir, args).Status, 0);
        const Json view = Properties(dir, target)["view"];
        // Values outside the known lists come across as written, from the file and from its JSON
        // alike.
        EXPECT_EQ(view["PageLayoutValue"], "/TwoPageRight");
        EXPECT_EQ(view["PageModeValue"], "/UseAttachments");
    }

    const std::string chosen = dir.Write("chosen.pdf", MinimalPdf(kInfo, "/PageLayout /TwoPageRight /PageMode /UseOC"));
    // Layout 0 and mode UseNone remove both entries, leaving null in the report.
    ASSERT_EQ(Cli(dir, {"set", chosen, "--page-layout", "0", "--page-mode", "UseNone"}).Status, 0);
    const Json view = Properties(dir, chosen)["view"];
    EXPECT_EQ(view["PageLayoutValue"], nullptr);
    EXPECT_EQ(view["PageModeValue"], nullptr);

    // A name is saved; a value that is no name (show gives a damaged file's value as written)
    // stands for none; anything but text or null is refused.
    struct ValueCase {
        const char* json;
        int status;
        Json saved;
    };
    // A name is saved; (SinglePage), not a name, and /Two Page, with a space, both stand for none;
    // a number is refused with status 1.
    const ValueCase values[] = {
        {"\"/TwoPageLeft\"", 0, "/TwoPageLeft"},
        {"\"(SinglePage)\"", 0, nullptr},
        {"\"/Two Page\"", 0, nullptr},
        {"5", 1, nullptr},
    };
    for (const ValueCase& value : values) {
        SCOPED_TRACE(value.json);
        const std::string target = dir.Write("value.pdf", MinimalPdf(kInfo, "/PageLayout /TwoPageRight"));
        const std::string properties =
            dir.Write("value.json", std::string("{\"view\": {\"PageLayoutValue\": ") + value.json + "}}");
        EXPECT_EQ(Cli(dir, {"set", target, "--from-json", properties}).Status, value.status);
        if (value.status == 0) {
            EXPECT_EQ(Properties(dir, target)["view"]["PageLayoutValue"], value.saved);
        }
    }
}

TEST(CliRevisions, ListsEachUpdateAndRevertsToItsExactPrefix)
{
    // exiftool must be installed; without it the test fails rather than skipping.
    ASSERT_TRUE(testing::ToolAvailable("exiftool"));
    TempDir dir;
    const std::string path = dir.Write("doc.pdf", MinimalPdf(kInfo));
    // File sizes after each stage: the original, our save, exiftool's update and our next save;
    // revision i must end at sizes[i].
    std::vector<int64_t> sizes = {static_cast<int64_t>(fs::file_size(path))};
    ASSERT_EQ(Cli(dir, {"set", path, "--title", "Ours"}).Status, 0);
    sizes.push_back(static_cast<int64_t>(fs::file_size(path)));
    ASSERT_EQ(
        RunCommand("exiftool -q -overwrite_original -PDF:Title=Theirs -PDF:Producer=ExifTool " + Quote(path)).Status,
        0);
    sizes.push_back(static_cast<int64_t>(fs::file_size(path)));
    // Who wrote a revision shows while its information object stands; our next save blanks it.
    const Json afterExiftool = Json::parse(Cli(dir, {"revisions", "--json", path}).Output)["revisions"];
    ASSERT_EQ(afterExiftool.size(), 3u);
    // While exiftool's update is the last, its information object still names its producer.
    EXPECT_EQ(afterExiftool[2]["producer"], "ExifTool");
    ASSERT_EQ(Cli(dir, {"set", path, "--author", "Last"}).Status, 0);
    sizes.push_back(static_cast<int64_t>(fs::file_size(path)));

    const CliRun run = Cli(dir, {"revisions", "--json", path});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json revisions = Json::parse(run.Output)["revisions"];
    ASSERT_EQ(revisions.size(), sizes.size()) << run.Output;
    const std::string final = ReadFileBytes(path);
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        // Each revision's end matches the size recorded when it was written, and each opens
        // without being signed.
        EXPECT_EQ(revisions[i]["end"], sizes[i]);
        EXPECT_TRUE(revisions[i]["opens"].get<bool>());
        EXPECT_FALSE(revisions[i]["signed"].get<bool>());
        const std::string out = dir.File("rev" + std::to_string(i + 1) + ".pdf");
        // Reverting to revision i + 1, numbered from 1, must give exactly the first sizes[i] bytes
        // of the final file.
        ASSERT_EQ(Cli(dir, {"revert", path, "--to", std::to_string(i + 1), "-o", out}).Status, 0);
        EXPECT_EQ(ReadFileBytes(out), final.substr(0, static_cast<size_t>(sizes[i])));
    }
    EXPECT_EQ(revisions[3]["info"]["Author"], "Last");
    // There is no revision 9 among four: status 1 and no output file. Without -o the command is a
    // usage error, status 2.
    EXPECT_EQ(Cli(dir, {"revert", path, "--to", "9", "-o", dir.File("none.pdf")}).Status, 1);
    EXPECT_EQ(Cli(dir, {"revert", path, "--to", "1"}).Status, 2);
    EXPECT_FALSE(fs::exists(dir.File("none.pdf")));

    // Every earlier information object is either blanked or still holds values that differ.
    const CliRun history = Cli(dir, {"show", "--json", "--history", path});
    ASSERT_EQ(history.Status, 0) << history.Err;
    const Json entries = Json::parse(history.Output)["history"];
    ASSERT_FALSE(entries.empty());
    for (const Json& entry : entries)
        EXPECT_EQ(entry["blanked"].get<bool>(), entry["values"].empty()) << entry.dump();
}

// A revision without an information dictionary is listed as such; the readable list looked up
// its values anyway and stopped the program.
TEST(CliRevisions, ARevisionWithoutInformationIsListed)
{
    TempDir dir;
    // An empty string gives a document with no information dictionary at all.
    const std::string path = dir.Write("doc.pdf", MinimalPdf(""));
    const CliRun readable = Cli(dir, {"revisions", path});
    ASSERT_EQ(readable.Status, 0) << readable.Err;
    // The readable list says 文書情報 : なし, no document information, instead of stopping; the JSON
    // form gives an empty object.
    EXPECT_NE(readable.Output.find("文書情報 : なし"), std::string::npos) << readable.Output;
    const CliRun run = Cli(dir, {"revisions", "--json", path});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Json::parse(run.Output)["revisions"][0]["info"], Json::object());
}

// A file that opens but shows no revision boundary says why, instead of listing nothing.
TEST(CliRevisions, AFileWithoutRevisionBoundariesSaysWhy)
{
    // Two sections: the first writes objects 1 to 4, the second rewrites the information object; @
    // in the last trailer waits for a /Prev offset.
    const std::string document = PdfTemplate::Build(
        "%PDF-1.4\n"
        "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Title (Old) >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n"
        "{{obj 4 0}}\n<< /Title (New) >>\nendobj\n"
        "{{section}}xref\n4 1\n{{entry 4}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev @ >>\n{{startxref}}\n%%EOF\n");
    // Returns a copy with @ replaced by offset; @ lies after both sections' starts, so the offsets
    // written before it stay right.
    const auto withPrevious = [&document](size_t offset) {
        return std::string(document).replace(document.find('@'), 1, std::to_string(offset));
    };
    // In the first row /Prev points at the first table, but 100 KiB of A after the last %%EOF put
    // the end marker out of reach of a reader that searches only the tail; in the second /Prev
    // points at the second section itself, so the chain never reaches the first.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } rows[] = {
        // Other readers stop looking for the end marker after a kilobyte or so.
        {"data after the last end marker",
         withPrevious(document.find("xref\n0 5")) + std::string(100 * 1024, 'A'),
         "ファイルが %%EOF で終わっていません。相互参照テーブルを使わずに"},
        // The chain comes back to itself before reaching the catalog's section.
        {"a /Prev loop", withPrevious(document.find("xref\n4 1")), "相互参照テーブルを使わずに"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string path = dir.Write("doc.pdf", row.bytes);
        // The file still opens with show; only the revision list finds no boundary.
        ASSERT_EQ(Cli(dir, {"show", path}).Status, 0);
        const CliRun readable = Cli(dir, {"revisions", path});
        EXPECT_EQ(readable.Status, 0) << readable.Err;
        // The readable form gives the reason after 版なし, no revisions.
        EXPECT_NE(readable.Output.find(std::string("版なし : ") + row.reason), std::string::npos) << readable.Output;
        const CliRun run = Cli(dir, {"revisions", "--json", path});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const Json report = Json::parse(run.Output);
        EXPECT_TRUE(report["revisions"].empty());
        EXPECT_TRUE(report["noRevisions"].get<std::string>().starts_with(row.reason)) << run.Output;
        // revert has no revision to go to and fails with the same reason.
        const CliRun revert = Cli(dir, {"revert", path, "--to", "1", "-o", dir.File("out.pdf")});
        EXPECT_EQ(revert.Status, 1);
        EXPECT_NE(revert.Err.find(row.reason), std::string::npos) << revert.Err;
    }
}

// Many updates: every revision is listed with its own values, in order, and the history
// names each earlier title.
TEST(CliRevisions, ManyUpdatesAreEachListedWithTheirOwnValues)
{
    // Four hundred updates after the first section give 401 revisions.
    constexpr int kUpdates = 400;
    std::string text =
        "%PDF-1.4\n"
        "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Title (T0) >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n";
    for (int i = 1; i <= kUpdates; ++i) {
        // Every other update writes a new information object, the others reuse number 4.
        const std::string info = i % 2 == 0 ? std::to_string(4 + i) : "4";
        text += "{{obj " + info + " 0}}\n<< /Title (T" + std::to_string(i) + ") >>\nendobj\n{{xref}}trailer\n<< /Size " +
                std::to_string(5 + i) + " /Root 1 0 R /Info " + info + " 0 R /Prev {{prev}} >>\n{{startxref}}\n%%EOF\n";
    }
    TempDir dir;
    const std::string path = dir.Write("doc.pdf", PdfTemplate::Build(text));
    const CliRun run = Cli(dir, {"revisions", "--json", path});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json revisions = Json::parse(run.Output)["revisions"];
    ASSERT_EQ(revisions.size(), static_cast<size_t>(kUpdates + 1));
    for (int i = 0; i <= kUpdates; ++i) {
        SCOPED_TRACE(i);
        const Json& revision = revisions[static_cast<size_t>(i)];
        EXPECT_EQ(revision["revision"], i + 1);
        EXPECT_TRUE(revision["opens"].get<bool>());
        EXPECT_EQ(revision["info"]["Title"], "T" + std::to_string(i));
        // The first revision lists objects 1 to 4; each later one lists only the object it wrote,
        // 4 for odd updates and 4 + i for even ones.
        EXPECT_EQ(revision["objects"], i == 0 ? Json({1, 2, 3, 4}) : Json({i % 2 == 0 ? 4 + i : 4}));
    }
    const CliRun history = Cli(dir, {"show", "--json", "--history", path});
    ASSERT_EQ(history.Status, 0) << history.Err;
    const Json entries = Json::parse(history.Output)["history"];
    // Each earlier revision, also one whose object a later update wrote again, shows its own title.
    std::vector<std::string> titles;
    for (const Json& entry : entries)
        titles.push_back(entry["values"].value("Title", ""));
    std::vector<std::string> expected;
    for (int i = 0; i < kUpdates; ++i)
        expected.push_back("T" + std::to_string(i));
    EXPECT_EQ(titles, expected);
}

// Sections that are cross-reference streams list what their revision wrote as tables do:
// members of object streams by their own numbers.
TEST(CliRevisions, CrossReferenceStreamsListTheObjectsTheirRevisionWrote)
{
    TempDir dir;
    // Objects 1, 2 and 4 live in object stream 5, object 3 stands alone and 6 is the
    // cross-reference stream.
    const std::string path = dir.Write(
        "doc.pdf", PdfTemplate::Build("%PDF-1.5\n"
                                      "{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R >> {{member 2}}<< /Type "
                                      "/Pages /Kids [3 0 R] /Count 1 >> "
                                      "{{member 4}}<< /Title (Old) >>{{endobjstm}}"
                                      "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
                                      "{{xrefstream 6 1 2 1 up| /Root 1 0 R /Info 4 0 R}}{{startxref}}\n%%EOF\n"));
    ASSERT_EQ(Cli(dir, {"set", path, "--title", "New"}).Status, 0);
    const CliRun run = Cli(dir, {"revisions", "--json", path});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const Json revisions = Json::parse(run.Output)["revisions"];
    ASSERT_EQ(revisions.size(), 2u) << run.Output;
    // The first revision lists the members of the object stream by their own numbers along with 3,
    // 5 and 6.
    EXPECT_EQ(revisions[0]["objects"], Json({1, 2, 3, 4, 5, 6}));
    // The update: the catalog, the new information object and the update's own stream.
    TPDFAnalyst saved;
    // The saved file is opened to learn the catalog and information numbers, since the update may
    // write information as a new object.
    saved.Open(path);
    std::set<int32_t> written;
    for (const Json& id : revisions[1]["objects"])
        written.insert(id.get<int32_t>());
    EXPECT_TRUE(written.count(saved.RootId()) == 1 && written.count(saved.InfoId()) == 1) << revisions[1].dump();
    // Objects the update did not touch, the page tree and the page, must not be listed.
    EXPECT_EQ(written.count(2), 0u);
    EXPECT_EQ(written.count(3), 0u);
}

TEST(CliHelp, EveryCommandIsDescribedAndEveryLineEnds)
{
    TempDir dir;
    const CliRun run = Cli(dir, {"--help"});
    ASSERT_EQ(run.Status, 0);
    // Each command's usage line and the main options must appear in the help.
    for (const char* expected : {"show [--json] [--history] [-r] FILE...", "set FILE...", "--dry-run", "--backup",
                                 "--from-json", "--force", "revisions [--json] FILE", "revert FILE --to N -o OUT"})
        EXPECT_NE(run.Output.find(expected), std::string::npos) << expected;
    ASSERT_FALSE(run.Output.empty());
    // The help ends with a newline and has no blank line anywhere.
    EXPECT_EQ(run.Output.back(), '\n');
    EXPECT_EQ(run.Output.find("\n\n"), std::string::npos);
    // set --help prints the same full text.
    EXPECT_EQ(Cli(dir, {"set", "--help"}).Output, run.Output);
}

}  // namespace
}  // namespace pdfparavel
