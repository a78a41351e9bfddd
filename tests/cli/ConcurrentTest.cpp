// Many saves at once through the real binary: many files on many workers, and several
// programs saving the same file.

#include "Json.h"

#include "CliBinary.h"
#include "model/PDFInfo.h"
#include "model/XmpMetadata.h"
#include "reader/PDFAnalyst.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pdfparavel {
namespace {

using cli::Json;
using testing::Cli;
using testing::CliRun;
using testing::DocumentWithMetadata;
using testing::FolderEntries;
using testing::JsonLines;
using testing::ReadFileBytes;
using testing::TempDir;

namespace fs = std::filesystem;

// The title as the information dictionary and as the XMP packet give it.
std::pair<std::string, std::string> Titles(const std::string& path)
{
    TPDFAnalyst analyst;
    analyst.Open(path);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    const std::optional<std::string> packet = ReadMetadataPacket(analyst);
    const std::optional<TXmpValues> xmp = packet ? ReadXmpValues(*packet) : std::nullopt;
    return {info.Title, xmp ? (*xmp)[static_cast<size_t>(TXmpField::Title)].value_or("") : "(no XMP)"};
}

// Every run ends, reports each file once, and leaves each file with the run's title in both
// places and nothing else in the folder; the dry runs before each save list the change.
TEST(CliBatch, ManyFilesWithMetadataOnManyWorkersAgainAndAgain)
{
    constexpr int kFiles = 200;
    constexpr int kRounds = 3;
    TempDir dir;
    const std::string tree = dir.File("tree");
    fs::create_directories(tree);
    const std::string document = DocumentWithMetadata();
    std::set<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.insert("f" + std::to_string(i) + ".pdf");
        dir.Write("tree/f" + std::to_string(i) + ".pdf", document);
    }
    std::string title = "Old title";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string next = "Round " + std::to_string(round);
        const CliRun dry = Cli(dir, {"set", "--dry-run", "--json", "-r", tree, "--title", next});
        ASSERT_EQ(dry.Status, 0) << dry.Err;
        const std::vector<Json> previews = JsonLines(dry.Output);
        ASSERT_EQ(previews.size(), static_cast<size_t>(kFiles));
        for (const Json& preview : previews)
            EXPECT_EQ(preview["changes"].size(), 1u) << preview.dump();

        const CliRun run = Cli(dir, {"set", "--json", "-r", tree, "--title", next});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::vector<Json> lines = JsonLines(run.Output);
        ASSERT_EQ(lines.size(), static_cast<size_t>(kFiles));
        for (const Json& line : lines)
            EXPECT_TRUE(line.contains("saved")) << line.dump();
        title = next;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Titles(tree + "/" + name), std::make_pair(title, title));
    }
    EXPECT_EQ(FolderEntries(tree), names);
}

// Two programs setting different properties of one file at the same moment: the second starts
// from the first one's result, so both changes land and both report success.
TEST(CliConcurrent, TwoProgramsSavingOneFileKeepBothChanges)
{
    constexpr int kTries = 5;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE(attempt);
        TempDir dir;
        const std::string path = dir.Write("doc.pdf", DocumentWithMetadata());
        const std::string cli = testing::Quote(std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli");
        const std::string quoted = testing::Quote(path);
        const testing::CommandResult both =
            testing::RunCommand("(" + cli + " set " + quoted + " --title A 2>&1; echo title $?) & (" + cli + " set " +
                                quoted + " --author B 2>&1; echo author $?) & wait");
        EXPECT_NE(both.Output.find("title 0"), std::string::npos) << both.Output;
        EXPECT_NE(both.Output.find("author 0"), std::string::npos) << both.Output;
        const CliRun shown = Cli(dir, {"show", "--json", path});
        ASSERT_EQ(shown.Status, 0) << shown.Err;
        const Json info = Json::parse(shown.Output)["info"];
        EXPECT_EQ(info["Title"], "A");
        EXPECT_EQ(info["Author"], "B");
        EXPECT_EQ(Titles(path).second, "A");
    }
}

// The binary running in the background, its output in files of `dir`; never left running.
class RunningCli {
public:
    RunningCli(const TempDir& dir, const std::vector<std::string>& args)
        : output_(dir.File("stdout.txt")), errors_(dir.File("stderr.txt"))
    {
        const std::string binary = std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli";
        std::vector<std::string> all = {binary};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningCli()
    {
        if (Running()) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running()
    {
        if (ended_)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return true;
        End(status);
        return false;
    }
    // Sends the signal once the program has blocked it for its watcher (or has ended): before
    // that moment the signal would kill the program where it stood.
    void Signal(int signal)
    {
        WaitUntil([this, signal] { return Blocks(signal); });
        ::kill(pid_, signal);
    }
    // The exit status; 256 + the signal for a process the signal killed.
    int Wait()
    {
        if (!ended_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            End(status);
        }
        return status_;
    }
    // Waits until `ready` holds or the program has ended; generous, for a loaded machine.
    void WaitUntil(const std::function<bool()>& ready)
    {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (Running() && !ready() && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string Output() const { return ReadFileBytes(output_); }
    std::string Errors() const { return ReadFileBytes(errors_); }

private:
    bool Blocks(int signal) const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigBlk:", 0) == 0)
                return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
        return false;
    }

    void End(int status)
    {
        ended_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
    }

    std::string output_;
    std::string errors_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

bool HasEntryStartingWith(const std::string& folder, const std::string& prefix, uintmax_t atLeast = 0)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->path().filename().string().rfind(prefix, 0) == 0 && fs::file_size(it->path(), ignored) >= atLeast)
            return true;
    }
    return false;
}

// Holds the lock a save of the file takes before it reads it, as another save would.
class HeldSaveLock {
public:
    explicit HeldSaveLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) { ::flock(fd_, LOCK_EX); }
    ~HeldSaveLock() { ::close(fd_); }
    HeldSaveLock(const HeldSaveLock&) = delete;
    HeldSaveLock& operator=(const HeldSaveLock&) = delete;

private:
    int fd_;
};

// An interrupt or a termination at several points of a save of a large file, and of a revert that
// writes a copy of it: the program ends with 130 or 143 (or 0 where the save had finished), the
// file written is the old one byte for byte (or still absent) or the complete new one, and neither
// the temporary file nor a backup part remains.
TEST(CliInterrupt, ASignalDuringASaveLeavesTheOldFileOrTheNewOneAndNoLitter)
{
    // Large enough that a save takes a moment to copy, verify and sync.
    const std::string document = testing::PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>\nendobj\n"
        "{{obj 4 0}}\n<< /Length " +
        std::to_string(96 << 20) + " >>\nstream\n" + std::string(96 << 20, '%') +
        "\nendstream\nendobj\n{{obj 5 0}}\n<< /Title (Old) >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n");
    enum class Command { Set, SetWithBackup, Revert };
    struct Point {
        const char* Name;
        int Signal;
        Command Run;
        // True once the command has reached the point; `folder` holds the document "doc.pdf".
        std::function<bool(const std::string& folder)> Reached;
        // The save cannot finish before the signal: it waits for another save of the file.
        bool MustBeInterrupted = false;
    };
    const Point points[] = {
        {"as its temporary file appears", SIGINT, Command::Set,
         [](const std::string& folder) { return HasEntryStartingWith(folder, ".doc.pdf."); }},
        {"when its temporary file holds half the document", SIGTERM, Command::Set,
         [&](const std::string& folder) { return HasEntryStartingWith(folder, ".doc.pdf.", document.size() / 2); }},
        {"as the backup's part file appears", SIGTERM, Command::SetWithBackup,
         [](const std::string& folder) { return HasEntryStartingWith(folder, "doc.pdf.orig.part"); }},
        {"while it waits for another save of the file", SIGINT, Command::Set, [](const std::string&) { return true; },
         true},
        {"revert, as its temporary file appears", SIGINT, Command::Revert,
         [](const std::string& folder) { return HasEntryStartingWith(folder, ".out.pdf."); }},
        {"revert, when its temporary file holds half the document", SIGTERM, Command::Revert,
         [&](const std::string& folder) { return HasEntryStartingWith(folder, ".out.pdf.", document.size() / 2); }},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.Name);
        TempDir dir;
        const std::string folder = dir.File("docs");
        ASSERT_TRUE(fs::create_directory(folder));
        const std::string path = folder + "/doc.pdf";
        {
            std::ofstream file(path, std::ios::binary);
            file << document;
        }
        std::optional<HeldSaveLock> otherSave;
        if (point.MustBeInterrupted)
            otherSave.emplace(path);
        const std::string reverted = folder + "/out.pdf";
        std::vector<std::string> args = {"set", path, "--title", "New"};
        if (point.Run == Command::SetWithBackup)
            args.push_back("--backup");
        if (point.Run == Command::Revert)
            args = {"revert", path, "--to", "1", "-o", reverted};
        RunningCli run(dir, args);
        ASSERT_TRUE(run.Started());
        run.WaitUntil([&] { return point.Reached(folder); });
        run.Signal(point.Signal);
        const int status = run.Wait();
        otherSave.reset();
        std::set<std::string> expected = {"doc.pdf"};
        if (status == 0 && !point.MustBeInterrupted) {
            const std::string written = point.Run == Command::Revert ? reverted : path;
            EXPECT_EQ(Titles(written).first, point.Run == Command::Revert ? "Old" : "New");
            EXPECT_EQ(testing::RunCommand("qpdf --check " + testing::Quote(written) + " >/dev/null 2>&1").Status, 0);
            if (point.Run == Command::Revert)
                expected.insert("out.pdf");
            if (point.Run == Command::SetWithBackup)
                expected.insert("doc.pdf.orig");
        } else {
            EXPECT_EQ(status, 128 + point.Signal) << run.Errors();
            EXPECT_NE(run.Errors().find("中断しました"), std::string::npos) << run.Errors();
            EXPECT_TRUE(ReadFileBytes(path) == document) << "the file changed";
        }
        EXPECT_EQ(FolderEntries(folder), expected);
    }
}

// A termination in the middle of a batch: the files saved are reported and changed, the file
// that waited is left as it was, and nothing else remains.
TEST(CliInterrupt, ATerminatedBatchReportsWhatItSavedAndLeavesTheRest)
{
    constexpr int kFiles = 12;
    TempDir dir;
    const std::string folder = dir.File("docs");
    ASSERT_TRUE(fs::create_directory(folder));
    std::vector<std::string> args = {"set", "--json", "--title", "New"};
    std::set<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".pdf";
        names.insert(name);
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << DocumentWithMetadata();
        args.push_back(path);
    }
    // The last file in the list waits for another save, so every line before it can be written.
    const std::string waiting = folder + "/f" + std::to_string(kFiles - 1) + ".pdf";
    std::optional<HeldSaveLock> otherSave(waiting);
    RunningCli run(dir, args);
    ASSERT_TRUE(run.Started());
    // The report is written at the end; the files show how far the batch went.
    const auto saved = [&] {
        return std::count_if(names.begin(), names.end(), [&](const std::string& name) {
            return ReadFileBytes(folder + "/" + name) != DocumentWithMetadata();
        });
    };
    run.WaitUntil([&] { return saved() == kFiles - 1; });
    ASSERT_EQ(saved(), kFiles - 1) << run.Errors();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 143) << run.Errors();
    otherSave.reset();
    const std::vector<Json> reported = JsonLines(run.Output());
    ASSERT_EQ(reported.size(), static_cast<size_t>(kFiles - 1));
    for (const Json& line : reported) {
        ASSERT_TRUE(line.contains("saved")) << line.dump();
        EXPECT_EQ(Titles(line["file"].get<std::string>()), std::make_pair(std::string("New"), std::string("New")));
    }
    EXPECT_EQ(ReadFileBytes(waiting), DocumentWithMetadata());
    EXPECT_NE(run.Errors().find("中断しました。1 個のファイルは保存していません"), std::string::npos) << run.Errors();
    EXPECT_EQ(FolderEntries(folder), names);
}

}  // namespace
}  // namespace pdfparavel
