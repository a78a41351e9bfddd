// The conventions of the command line itself: --version, "--", one-line usage errors,
// file names from a list or standard input, and the manual page and bash completion
// made from --help.

#include "Docs.h"
#include "Usage.h"

#include "app/About.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pdfparavel {
namespace {

using testing::MinimalPdf;
using testing::Quote;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::TempDir;

// Path of the command-line binary under the build folder that PARAVEL_BINARY_DIR names; RunIn runs
// it from inside a temporary folder.
const std::string kCli = std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli";
// Text that every usage error must contain, checked on standard error in
// UsageErrorIsOneLineNamingTheProblem.
const std::string kHint = "(詳しくは pdfparavel-cli --help)";

// Exit status and both output streams of one run; Status stays -1 only if nothing fills it in.
struct CliResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs the binary in the folder (names relative to it), with standard input from `input`.
CliResult RunIn(const TempDir& dir, const std::string& arguments, const std::string& input = "")
{
    // Standard input is written to a file even when it is empty, so the redirection always has a
    // file and the program sees end of input at once.
    const std::string inputFile = dir.Write("stdin.bin", input);
    const std::string errFile = dir.File("stderr.txt");
    // The cd makes relative names in the arguments resolve inside the folder. Arguments are pasted
    // in unquoted so the shell splits them into words, which lets a case give several words in one
    // string. Standard output comes back through RunCommand and standard error through the file.
    const auto result = RunCommand("cd " + Quote(dir.Path()) + " && " + Quote(kCli) + " " + arguments + " <" +
                                   Quote(inputFile) + " 2>" + Quote(errFile));
    return {result.Status, result.Output, ReadFileBytes(errFile)};
}

std::string TitleOf(const TempDir& dir, const std::string& name)
{
    // The "--" lets names beginning with "-" be read as files rather than options.
    const CliResult shown = RunIn(dir, "show --json -- " + Quote(name));
    // A failure returns the error text in parentheses, so it can never equal a title and the
    // failed comparison shows the reason.
    if (shown.Status != 0)
        return "(" + shown.Err + ")";
    // A document without a Title entry gives "".
    return nlohmann::json::parse(shown.Out)["info"].value("Title", "");
}

TEST(CliConventions, UsageErrorIsOneLineNamingTheProblem)
{
    TempDir dir;
    dir.Write("in.pdf", MinimalPdf());
    struct Case {
        std::string Arguments;
        std::string Named;
    };
    // Each case is one separate mistake, paired with the wording the message must contain.
    const std::vector<Case> cases = {
        {"", "コマンドを指定してください"},
        {"frobnicate in.pdf", "不明なコマンドです: frobnicate"},
        {"--frobnicate", "不明なオプションです: --frobnicate"},
        {"show --frobnicate in.pdf", "不明な引数です: --frobnicate"},
        {"show", "ファイルを指定してください。"},
        {"show --password-fd x in.pdf", "--password-fd の値が不正です: x"},
        {"show --files-from", "--files-from には値が必要です。"},
        {"set in.pdf --frobnicate", "不明な引数です: --frobnicate"},
        {"set in.pdf --title", "--title には値が必要です。"},
        {"set in.pdf --zoom 33%", "--zoom の値が不正です: 33%"},
        {"set in.pdf", "変更するプロパティを指定してください。"},
        {"set - --title T --password-fd 0", "標準入力からはファイル名とパスワードの両方は読めません。"},
        {"revisions --frobnicate in.pdf", "不明な引数です: --frobnicate"},
        {"revisions --password", "--password の値がありません。"},
        {"revert in.pdf --to", "--to には値が必要です。"},
        {"revert --to 1 -o out.pdf -- a.pdf b.pdf", "ファイルは 1 つだけ指定してください: b.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const CliResult run = RunIn(dir, c.Arguments);
        // Status 2 marks a usage error, and such an error must print nothing on standard output.
        EXPECT_EQ(run.Status, 2);
        EXPECT_EQ(run.Out, "");
        // Exactly one newline means the whole message is a single line.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
        // rfind at position 0 tests only for a prefix: the message must start with the program
        // name.
        EXPECT_EQ(run.Err.rfind("pdfparavel-cli: ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(c.Named), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(kHint), std::string::npos) << run.Err;
    }
    // The two-file revert case must be refused before anything is written.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.pdf")));

    // With --json the usage error is also the JSON object callers read.
    const CliResult json = RunIn(dir, "set --json in.pdf --frobnicate");
    EXPECT_EQ(json.Status, 2);
    EXPECT_EQ(std::count(json.Err.begin(), json.Err.end(), '\n'), 1) << json.Err;
    // parse throws on anything but JSON, which fails the test, so standard output must hold
    // exactly the one object.
    const auto failure = nlohmann::json::parse(json.Out);
    EXPECT_EQ(failure["exitReason"], "usage");
    EXPECT_EQ(failure["error"], "不明な引数です: --frobnicate");
}

TEST(CliConventions, HelpAndVersion)
{
    TempDir dir;
    const CliResult help = RunIn(dir, "--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out, cli::CliUsage());
    // -h after a command prints the same full text as --help.
    EXPECT_EQ(RunIn(dir, "set -h").Out, cli::CliUsage());

    const CliResult version = RunIn(dir, "--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Err, "");
    const std::string expectedFirst = "pdfparavel-cli " + std::string(ProgramVersion()) + "\n";
    // Only the first line is compared exactly; the lines after it list the libraries.
    EXPECT_EQ(version.Out.substr(0, expectedFirst.size()), expectedFirst);
    // The version string must begin with "1.".
    EXPECT_EQ(std::string(ProgramVersion()).substr(0, 2), "1.");
    for (const char* library : {"zlib", "Exempi", "OpenSSL", "libqpdf", "libdeflate"}) {
        SCOPED_TRACE(library);
        // Each library must start a line and be followed by a space and at least a major.minor
        // number, such as "zlib 1.3".
        EXPECT_TRUE(std::regex_search(version.Out, std::regex(std::string("\n") + library + " [0-9]+\\.[0-9]+")))
            << version.Out;
    }
}

// The window program answers both before it needs a display.
TEST(CliConventions, WindowProgramHelpAndVersionWithoutDisplay)
{
    const std::string window = std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel";
    if (!std::filesystem::exists(window))
        GTEST_SKIP() << "built without the window program";
    // env -u removes every variable that could point to a display, so a run that needed one would
    // fail; standard error is merged so the version lines can come from either stream.
    const auto version = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quote(window) +
                                    " --version 2>&1");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Output.rfind("pdfparavel " + std::string(ProgramVersion()) + "\n", 0), 0u) << version.Output;
    EXPECT_TRUE(std::regex_search(version.Output, std::regex("\nQt 6\\.[0-9]+"))) << version.Output;
    const auto help = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quote(window) + " --help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Output, WindowUsage);
}

// After "--" every argument is a file name: one beginning with "-", or named like an option.
TEST(CliConventions, DoubleDashEndsTheOptions)
{
    TempDir dir;
    dir.Write("-dash.pdf", MinimalPdf());
    dir.Write("--help", MinimalPdf("<< /Title (Named like an option) >>"));
    struct Case {
        std::string Arguments;
        int Status;
        std::string InOutput;
    };
    // Without "--", "-dash.pdf" is read as an option and refused with status 2. An empty InOutput
    // always matches, because find("") returns 0.
    const std::vector<Case> cases = {
        {"show -dash.pdf", 2, ""},
        {"show -- -dash.pdf", 0, "Test"},
        {"show -- --help", 0, "Named like an option"},
        {"show --json -- -dash.pdf --help", 0, "Named like an option"},
        {"revisions -- -dash.pdf", 0, "1"},
        {"revert --to 1 -o reverted.pdf -- -dash.pdf", 0, ""},
        {"set --title Dashed -- -dash.pdf", 0, ""},
        {"set --title Dashed -- --password", 1, ""},  // a file that is not there, not the option
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const CliResult run = RunIn(dir, c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        EXPECT_NE(run.Out.find(c.InOutput), std::string::npos) << run.Out;
    }
    // Reverting an unchanged file to revision 1 must give back the exact bytes.
    EXPECT_EQ(ReadFileBytes(dir.File("reverted.pdf")), MinimalPdf());
    EXPECT_EQ(TitleOf(dir, "-dash.pdf"), "Dashed");
}

TEST(CliConventions, FileNamesFromAListOrStandardInput)
{
    // The names cover a space, a newline and a leading dash, each of which a naive list reader
    // would split or misread.
    const std::vector<std::string> names = {"a.pdf", "b c.pdf", "new\nline.pdf", "-lead.pdf"};
    struct Case {
        std::string Arguments;
        std::string Input;
        std::vector<std::string> Saved;  // the files whose title becomes "Listed"
        int Status = 0;
    };
    // "-" reads names from standard input, one per line. A blank line is skipped, and a last line
    // without a newline still counts. With -0 the names end in NUL, so a newline can be part of a
    // name. The explicit length 21 (12 + 1 + 7 + 1) keeps the embedded NULs, where the plain
    // C-string constructor would stop at the first one. A missing list file changes nothing, while
    // a missing name still lets the earlier names be saved but ends with status 1.
    const std::vector<Case> cases = {
        {"set - --title Listed", "a.pdf\nb c.pdf\n", {"a.pdf", "b c.pdf"}},
        {"set --title Listed -", "a.pdf\n\n-lead.pdf", {"a.pdf", "-lead.pdf"}},
        {"set -0 - --title Listed", std::string("new\nline.pdf\0b c.pdf\0", 21), {"new\nline.pdf", "b c.pdf"}},
        {"set --files-from list.txt --title Listed", "", {"a.pdf", "-lead.pdf"}},
        {"set a.pdf --files-from list.txt - --title Listed", "b c.pdf\n", {"a.pdf", "-lead.pdf", "b c.pdf"}},
        {"show --json -", "", {}},  // an empty list: nothing to do
        {"set - --title Listed", "", {}},
        {"set --files-from missing.txt --title Listed", "", {}, 1},
        {"set - --title Listed", "a.pdf\nmissing.pdf\n", {"a.pdf"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        // A fresh folder for each case keeps titles set by earlier cases from carrying over.
        TempDir dir;
        for (const std::string& name : names)
            dir.Write(name, MinimalPdf());
        dir.Write("list.txt", "a.pdf\n-lead.pdf\n");
        const CliResult run = RunIn(dir, c.Arguments, c.Input);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const bool saved = std::find(c.Saved.begin(), c.Saved.end(), name) != c.Saved.end();
            // MinimalPdf documents carry the title "Test", so any file left untouched must still
            // show it.
            EXPECT_EQ(TitleOf(dir, name), saved ? "Listed" : "Test");
        }
    }
}

TEST(CliConventions, OverlongNameInAListIsRefused)
{
    TempDir dir;
    // A single 5000-character name is refused as a failure (1), not as a usage error (2).
    const CliResult run = RunIn(dir, "show -", std::string(5000, 'x') + "\n");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("ファイル名が長すぎます"), std::string::npos) << run.Err;
}

// Every option --help lists, in the manual page made from it.
TEST(CliDocs, ManualPagesListEveryOptionOfHelp)
{
    struct Case {
        std::string Page;
        std::string Help;
    };
    const std::vector<Case> cases = {{"pdfparavel-cli.1", cli::CliUsage()}, {"pdfparavel.1", WindowUsage}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        const std::string page = ReadFileBytes(std::string(PARAVEL_BINARY_DIR) + "/docs/" + c.Page);
        ASSERT_FALSE(page.empty());
        std::set<std::string> options;
        // The regex matches an option only at the start of the text or after whitespace, "[" or
        // "(", so "[--json]" yields "--json" while a hyphen inside a word such as "read-only" is
        // not taken. Group 2 is the option itself.
        const std::regex option("(^|[\\s\\[(])(--?[a-z0-9][a-z0-9-]*)");
        for (auto it = std::sregex_iterator(c.Help.begin(), c.Help.end(), option); it != std::sregex_iterator(); ++it)
            options.insert((*it)[2]);
        // Requiring at least two options keeps a regex that finds nothing from passing trivially.
        EXPECT_GE(options.size(), 2u);
        for (std::string name : options) {
            SCOPED_TRACE(name);
            // Manual page source writes each hyphen as "\-", so "--json" is searched for as
            // "\-\-json".
            name = std::regex_replace(name, std::regex("-"), "\\-");
            EXPECT_NE(page.find(name), std::string::npos);
        }
        EXPECT_NE(page.find(".SH 名前\n"), std::string::npos);
    }
}

TEST(CliDocs, ManualPageRendersWithoutWarnings)
{
    // A missing man tool fails the test rather than skipping it.
    ASSERT_TRUE(testing::ToolAvailable("man")) << "man (man-db) is needed for this test";
    for (const char* page : {"pdfparavel-cli.1", "pdfparavel.1"}) {
        SCOPED_TRACE(page);
        const std::string path = std::string(PARAVEL_BINARY_DIR) + "/docs/" + page;
        // --warnings makes man report formatting warnings. The order "2>&1 >/dev/null" sends
        // standard error to the captured output and discards the rendered page.
        const auto result = RunCommand("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 " + Quote(path) +
                                       " 2>&1 >/dev/null");
        EXPECT_EQ(result.Status, 0);
        // Any warning text at all fails the test.
        EXPECT_EQ(result.Output, "");
    }
}

// The completion as bash runs it: the words typed so far, and what it offers.
TEST(CliDocs, BashCompletion)
{
    TempDir dir;
    dir.Write("doc.pdf", MinimalPdf());
    dir.Write("notes.txt", "x");
    std::filesystem::create_directory(dir.File("folder"));
    const std::string script = std::string(PARAVEL_BINARY_DIR) + "/docs/pdfparavel-cli.bash";
    struct Case {
        std::vector<std::string> Words;
        std::vector<std::string> Offered;
        std::vector<std::string> NotOffered;
    };
    // File names are offered after show only for PDF files and folders, after --from-json for any
    // file, and not at all after --title, whose value is free text. After "--", nothing is
    // completed as an option.
    const std::vector<Case> cases = {
        {{"s"}, {"show", "set"}, {"revert"}},
        {{"--v"}, {"--version"}, {}},
        {{"set", "--ti"}, {"--title"}, {}},
        {{"set", "--no-f"}, {"--no-fit-window"}, {}},
        {{"set", "--files"}, {"--files-from"}, {}},
        {{"set", "-"}, {"--from-json", "--dry-run", "--password", "-0", "--help"}, {"--history", "--to"}},
        {{"show", "--"}, {"--json", "--history", "--password-fd", "--files-from"}, {"--title"}},
        {{"revert", "--t"}, {"--to"}, {}},
        {{"show", ""}, {"doc.pdf", "folder"}, {"notes.txt"}},
        {{"set", "--from-json", ""}, {"doc.pdf", "notes.txt"}, {}},
        {{"set", "--title", ""}, {}, {"doc.pdf"}},
        {{"show", "--", "--j"}, {}, {"--json"}},
    };
    for (const Case& c : cases) {
        std::string words = "pdfparavel-cli";
        for (const std::string& word : c.Words)
            words += " " + Quote(word);
        SCOPED_TRACE(words);
        // COMP_WORDS starts with the program name, so COMP_CWORD, the index of the word being
        // completed, equals Words.size(). The words are quoted once for the array and the whole
        // script once more for bash -c. The script is sourced, its function is called, and each
        // COMPREPLY entry is printed on its own line.
        const auto result =
            RunCommand("cd " + Quote(dir.Path()) + " && bash -c " +
                       Quote(". " + Quote(script) + " && COMP_WORDS=(" + words + ") && COMP_CWORD=" +
                             std::to_string(c.Words.size()) + "; _pdfparavel_cli; printf '%s\\n' \"${COMPREPLY[@]}\""));
        ASSERT_EQ(result.Status, 0) << result.Output;
        // Only presence matters: the order of the offers and any extra offers are ignored.
        std::set<std::string> offered;
        std::istringstream lines(result.Output);
        for (std::string line; std::getline(lines, line);)
            offered.insert(line);
        for (const std::string& word : c.Offered)
            EXPECT_TRUE(offered.count(word)) << word << " in\n" << result.Output;
        for (const std::string& word : c.NotOffered)
            EXPECT_FALSE(offered.count(word)) << word << " in\n" << result.Output;
    }
}

}  // namespace
}  // namespace pdfparavel
