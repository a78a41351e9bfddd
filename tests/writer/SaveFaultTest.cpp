// Saves that go wrong half way: the target must stay byte for byte as it was (or be the
// complete new file), with no temporary file left behind and a message that says why.

#include "WriterTesting.h"

#include "model/PDFInfo.h"
#include "platform/AppendJournal.h"
#include "writer/SafeTarget.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pdfparavel {
namespace {

using namespace testing;

constexpr std::string_view kOldTarget = "the previous target, which must survive";

void NewTitle(TPDFParavel& writer)
{
    writer.DocInfo.Title = "New Title";
    writer.Changes = TPDFChangeSet::Nothing();
    writer.Changes.Title = true;
}

// Files grow no further than `limit` bytes while it lives: every write past it fails as a
// full disk would, in the kernel's copy and in buffered writes alike.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{limit, previous_.rlim_max};
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// How a save ended: the message of its error (empty when it succeeded) and whether the
// error was one of writing.
struct SaveEnd {
    std::string Message;
    bool WriteError = false;
    bool Failed() const { return !Message.empty(); }
};

SaveEnd SaveWith(const std::string& source, const std::string& target,
                 const std::function<void(TPDFParavel&)>& prepare = {})
{
    TPDFAnalyst analyst;
    analyst.Open(source);
    TPDFParavel writer;
    LoadWriter(writer, analyst);
    NewTitle(writer);
    if (prepare)
        prepare(writer);
    try {
        writer.Save(analyst, target);
    } catch (const EWriteError& error) {
        return {error.what(), true};
    } catch (const EPdfError& error) {
        return {error.what(), false};
    }
    return {};
}

TEST(SaveFaultTest, AWriteThatFailsAtAnyByteOfTheUpdateLeavesTheTargetAsItWas)
{
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf());
    const std::string complete = folder.File("complete.pdf");
    ASSERT_FALSE(SaveWith(source, complete).Failed());
    const auto sourceSize = static_cast<rlim_t>(MinimalPdf().size());
    const auto finalSize = static_cast<rlim_t>(ReadFileBytes(complete).size());
    const std::string target = folder.Write("out.pdf", kOldTarget);
    const auto entries = FolderEntries(folder.Path());
    // A few points inside the copy, then every byte of the update.
    std::vector<rlim_t> limits = {0, 1, sourceSize / 2, sourceSize - 1};
    for (rlim_t limit = sourceSize; limit < finalSize; ++limit)
        limits.push_back(limit);
    for (const rlim_t limit : limits) {
        SCOPED_TRACE("files limited to " + std::to_string(limit) + " bytes");
        SaveEnd end;
        {
            FileSizeLimit fileSize(limit);
            ASSERT_TRUE(fileSize.Active());
            end = SaveWith(source, target);
        }
        ASSERT_TRUE(end.Failed()) << "a save that could not write reported success";
        EXPECT_TRUE(end.WriteError) << end.Message;
        EXPECT_EQ(end.Message.rfind(target + "\n", 0), 0u) << end.Message;
        EXPECT_EQ(ReadFileBytes(target), kOldTarget);
        EXPECT_EQ(FolderEntries(folder.Path()), entries);
    }
}

// A tmpfs of a few pages, mounted for the test and gone with it.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& path) : path_(path)
    {
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

constexpr size_t kPage = 4096;

void WriteNewFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Fills the small disk with a file of its own until `pagesLeft` pages are free.
void FillDiskLeaving(const std::string& disk, size_t pagesLeft)
{
    struct statvfs space {};
    ASSERT_EQ(::statvfs(disk.c_str(), &space), 0);
    const size_t freePages = space.f_bavail * space.f_frsize / kPage;
    ASSERT_GT(freePages, pagesLeft);
    const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(kPage, 'f');
    for (size_t i = 0; i < freePages - pagesLeft; ++i)
        ASSERT_EQ(::write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
    ::close(fd);
}

TEST(SaveFaultTest, AFullDiskAtTheEndOfTheSaveLeavesTheTargetAsItWas)
{
    TempDir folder;
    const std::string disk = folder.File("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    SmallFileSystem small(disk);
    if (!small.Mounted())
        GTEST_SKIP() << "a small tmpfs could not be mounted here (needs root or CAP_SYS_ADMIN); the full disk is "
                        "covered by the file-size limit test only";
    // A source that ends a few bytes short of a page boundary: the copy fits in the pages
    // left free, the update does not.
    const auto withPadding = [](size_t length) {
        return MinimalPdf("<< /Title (Test) /Padding (" + std::string(length, 'x') + ") >>");
    };
    const std::string padded = withPadding(3 * kPage - 10 - withPadding(0).size());
    ASSERT_LT(padded.size(), 3 * kPage);
    ASSERT_GT(padded.size(), 3 * kPage - 64);
    const std::string source = folder.Write("in.pdf", padded);
    const std::string target = disk + "/out.pdf";
    ASSERT_NO_FATAL_FAILURE(WriteNewFile(target, std::string(kOldTarget)));
    ASSERT_NO_FATAL_FAILURE(FillDiskLeaving(disk, (padded.size() + kPage - 1) / kPage));
    const SaveEnd end = SaveWith(source, target);
    ASSERT_TRUE(end.Failed()) << "a save onto a full disk reported success";
    EXPECT_TRUE(end.WriteError) << end.Message;
    EXPECT_EQ(end.Message, target + "\nディスクの空き容量が足りないため、ファイルを書き込めませんでした。");
    EXPECT_EQ(ReadFileBytes(target), kOldTarget);
    EXPECT_EQ(FolderEntries(disk), (std::set<std::string>{"filler", "out.pdf"}));
}

// A folder that takes no new file: the save writes over the target where it stands. The room
// for the whole new content is taken first, so a full disk leaves the old content whole.
TEST(SaveFaultTest, AFullDiskWhileOverwritingInPlaceLeavesTheOldContent)
{
    TempDir folder;
    const std::string disk = folder.File("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    SmallFileSystem small(disk);
    if (!small.Mounted())
        GTEST_SKIP() << "a small tmpfs could not be mounted here (needs root or CAP_SYS_ADMIN)";
    const std::string sealedFolder = disk + "/sealed";
    ASSERT_EQ(::mkdir(sealedFolder.c_str(), 0755), 0);
    const std::string old(2 * kPage, 'o');
    const std::string target = sealedFolder + "/out.pdf";
    ASSERT_NO_FATAL_FAILURE(WriteNewFile(target, old));
    const std::string source =
        folder.Write("in.pdf", MinimalPdf("<< /Title (Test) /Padding (" + std::string(8 * kPage, 'x') + ") >>"));
    ASSERT_NO_FATAL_FAILURE(FillDiskLeaving(disk, 4));
    SealedFolder sealed(sealedFolder);
    if (!sealed.Sealed())
        GTEST_SKIP() << "this file system cannot seal a folder against new files";
    const SaveEnd end = SaveWith(source, target);
    ASSERT_TRUE(end.Failed()) << "a save onto a full disk reported success";
    EXPECT_TRUE(end.WriteError) << end.Message;
    EXPECT_EQ(end.Message, target + "\nディスクの空き容量が足りないため、ファイルを書き込めませんでした。");
    EXPECT_EQ(ReadFileBytes(target), old);
}

// An in-place save during which another program appends a line to the file.
std::function<void(TPDFParavel&)> AppendedToWhileSaving(const std::string& path)
{
    return [path](TPDFParavel& writer) {
        writer.ReplaceSource = true;
        writer.OnSourceCopied = [path] {
            FILE* file = std::fopen(path.c_str(), "ab");
            ASSERT_TRUE(file);
            std::fputs("% appended\n", file);
            std::fclose(file);
        };
    };
}

// The system's temporary files a save named for the target in place (its temporary files and the
// record of an append), by the pattern they take. Only this target's: other tests' saves run at
// the same time.
std::vector<std::string> OverwriteTemporaries(const std::string& target)
{
    const std::optional<FileIdentity> identity = IdentityOfPath(target);
    EXPECT_TRUE(identity);
    if (!identity)
        return {};
    const std::string prefix =
        ".pdfparavel-" + std::to_string(identity->Device) + "-" + std::to_string(identity->Inode) + ".";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file saved in place where its folder takes no new file: the update is appended to the file
// itself and the old values are blanked where they stand, byte for byte as a save beside it
// would have made the file, with nothing written anywhere else.
TEST(SaveInPlaceTest, AFolderThatTakesNoNewFileGetsTheUpdateAppendedToTheFileItself)
{
    struct Row {
        const char* Name;
        std::string Document;
    };
    const Row rows[] = {{"InformationOnly", MinimalPdf("<< /Title (Old) /Author (Ann) >>")},
                        {"InformationAndXmp", DocumentWithMetadata()},
                        {"LastLineWithoutLineEnd", MinimalPdf().substr(0, MinimalPdf().size() - 1)}};
    const auto inPlace = [](TPDFParavel& writer) { writer.ReplaceSource = true; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TempDir open;
        const std::string beside = open.Write("doc.pdf", row.Document);
        ASSERT_FALSE(SaveWith(beside, beside, inPlace).Failed());
        TempDir folder;
        const std::string path = folder.Write("doc.pdf", row.Document);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const auto temporaries = OverwriteTemporaries(path);
        {
            SealedFolder sealed(folder.Path());
            ASSERT_TRUE(sealed.Sealed()) << "the folder could not be sealed against new files";
            const SaveEnd end = SaveWith(path, path, inPlace);
            ASSERT_FALSE(end.Failed()) << end.Message;
        }
        EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(beside));
        ExpectQpdfAccepts(path);
        EXPECT_EQ(PdfInfoField(path, "Title"), "New Title");
        EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"doc.pdf"});
        EXPECT_EQ(OverwriteTemporaries(path), temporaries);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

// The overwrite of another file in such a folder goes through the system's temporary folder,
// under a name made from the target's identity: the save leaves nothing there, and what a killed
// save of the same target left there goes with the next save, while another target's stays.
TEST(SaveFaultTest, TemporaryFilesOfAnOverwriteInPlaceAreRecognisedAndCleaned)
{
    TempDir sourceFolder;
    TempDir targetFolder;
    const std::string source = sourceFolder.Write("in.pdf", MinimalPdf());
    const std::string target = targetFolder.Write("out.pdf", "existing target");
    const std::optional<FileIdentity> identity = IdentityOfPath(target);
    ASSERT_TRUE(identity);
    const std::string system = std::filesystem::temp_directory_path().string();
    const std::string own = system + "/.pdfparavel-" + std::to_string(identity->Device) + "-" +
                            std::to_string(identity->Inode) + ".killedsv.tmp";
    const std::string other = system + "/.pdfparavel-" + std::to_string(identity->Device) + "-" +
                              std::to_string(identity->Inode + 1) + ".killedsv.tmp";
    for (const std::string& path : {own, other}) {
        std::ofstream(path) << "left by a killed save";
        const timespec old[2] = {{std::time(nullptr) - 10, 0}, {std::time(nullptr) - 10, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    }
    const auto before = OverwriteTemporaries(target);
    {
        SealedFolder sealed(targetFolder.Path());
        ASSERT_TRUE(sealed.Sealed());
        ASSERT_FALSE(SaveWith(source, target).Failed());
    }
    EXPECT_FALSE(std::filesystem::exists(own));
    EXPECT_TRUE(std::filesystem::exists(other));
    std::filesystem::remove(other);
    auto expected = before;
    std::erase(expected, std::filesystem::path(own).filename().string());
    EXPECT_EQ(OverwriteTemporaries(target), expected);
    EXPECT_EQ(PdfInfoField(target, "Title"), "New Title");
}

// What stops a save in place in such a folder leaves the file byte for byte as it was, and the
// message gives the true reason: another program's lock, never this program's own reader.
TEST(SaveInPlaceTest, AnAppendThatCannotBeMadeLeavesTheFileAsItWas)
{
    TempDir folder;
    const std::string path = folder.Write("doc.pdf", DocumentWithMetadata());
    SealedFolder sealed(folder.Path());
    ASSERT_TRUE(sealed.Sealed()) << "the folder could not be sealed against new files";
    {
        SCOPED_TRACE("another program reads the file");
        LockingChild reader(path, true);
        ASSERT_TRUE(reader.Locked());
        const SaveEnd end = SaveWith(path, path, [](TPDFParavel& writer) { writer.ReplaceSource = true; });
        EXPECT_EQ(end.Message, path + "\nこのファイルは他のプロセスが使用中です。");
        EXPECT_EQ(ReadFileBytes(path), DocumentWithMetadata());
    }
    {
        SCOPED_TRACE("appended to by another program while the update was composed");
        const SaveEnd end = SaveWith(path, path, AppendedToWhileSaving(path));
        EXPECT_TRUE(end.Failed());
        EXPECT_EQ(ReadFileBytes(path), DocumentWithMetadata() + "% appended\n");
    }
    EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"doc.pdf"});
}

// A full disk part-way through the appended update: the file gets its old length back, byte for
// byte as it was, and the save says the disk is full.
TEST(SaveFaultTest, AFullDiskWhileAppendingInPlaceLeavesTheFileAsItWas)
{
    // A title of three pages: the update takes more room than the disk has in every row.
    const std::string longTitle(3 * kPage, 't');
    for (const size_t freePagesLeft : {size_t{0}, size_t{1}, size_t{2}}) {
        SCOPED_TRACE(std::to_string(freePagesLeft) + " pages left free");
        TempDir folder;
        const std::string disk = folder.File("disk");
        ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
        SmallFileSystem small(disk);
        if (!small.Mounted())
            GTEST_SKIP() << "a small tmpfs could not be mounted here (needs root or CAP_SYS_ADMIN)";
        const std::string sealedFolder = disk + "/sealed";
        ASSERT_EQ(::mkdir(sealedFolder.c_str(), 0755), 0);
        // The document fills its last page to the end (blanks after %%EOF), so that every
        // appended byte needs a new page.
        std::string document = DocumentWithMetadata();
        document += std::string(kPage - document.size() % kPage, '\n');
        const std::string path = sealedFolder + "/doc.pdf";
        ASSERT_NO_FATAL_FAILURE(WriteNewFile(path, document));
        ASSERT_NO_FATAL_FAILURE(FillDiskLeaving(disk, freePagesLeft));
        SealedFolder sealed(sealedFolder);
        if (!sealed.Sealed())
            GTEST_SKIP() << "this file system cannot seal a folder against new files";
        const SaveEnd end = SaveWith(path, path, [&](TPDFParavel& writer) {
            writer.ReplaceSource = true;
            writer.DocInfo.Title = longTitle;
        });
        ASSERT_TRUE(end.Failed()) << "a save onto a full disk reported success";
        EXPECT_TRUE(end.WriteError) << end.Message;
        EXPECT_EQ(end.Message, path + "\nディスクの空き容量が足りないため、ファイルを書き込めませんでした。");
        EXPECT_EQ(ReadFileBytes(path), document);
        EXPECT_EQ(FolderEntries(sealedFolder), std::set<std::string>{"doc.pdf"});
    }
}

// A save in place by appending, killed where it stands (as kill -9 would: the system ends it at a
// given byte, with no chance to clean up) at points of its change: whatever it left, the next
// open puts the file back as it was, never a half update, and a later save makes what a save
// beside the file makes.
TEST(SaveFaultTest, AnAppendKilledHalfWayIsUndoneByTheNextOpen)
{
    const std::string document = MinimalPdf("<< /Title (Old) /Author (Ann) >>");
    const auto inPlace = [](TPDFParavel& writer) { writer.ReplaceSource = true; };
    TempDir besideFolder;
    const std::string beside = besideFolder.Write("doc.pdf", document);
    ASSERT_FALSE(SaveWith(beside, beside, inPlace).Failed());
    const std::string saved = ReadFileBytes(beside);
    const rlim_t old = document.size();
    const rlim_t appended = saved.size() - document.size();
    struct Point {
        const char* Name;
        rlim_t Limit;  // the file size at which the save is killed
        bool Appended;  // the file was cut off after its old end
    };
    const Point points[] = {
        {"while the way back is recorded", 16, false},
        {"before the first appended byte", old, false},
        {"after one appended byte", old + 1, true},
        {"half way through the update", old + appended / 2, true},
        {"one byte short of the whole update", old + appended - 1, true},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.Name);
        TempDir folder;
        const std::string path = folder.Write("doc.pdf", document);
        const std::optional<FileIdentity> identity = IdentityOfPath(path);
        ASSERT_TRUE(identity);
        {
            SealedFolder sealed(folder.Path());
            ASSERT_TRUE(sealed.Sealed()) << "the folder could not be sealed against new files";
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                std::signal(SIGXFSZ, SIG_DFL);
                const rlimit size{point.Limit, point.Limit};
                ::setrlimit(RLIMIT_FSIZE, &size);
                SaveWith(path, path, inPlace);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not cut off";
        }
        const std::string left = ReadFileBytes(path);
        EXPECT_EQ(left.size(), point.Appended ? point.Limit : old);
        EXPECT_EQ(left.substr(0, document.size()), document);
        EXPECT_TRUE(std::filesystem::exists(AppendJournalPath(*identity))) << "no way back was on disk";
        {
            TPDFAnalyst analyst;
            analyst.Open(path);
            TPDFDocInfo info;
            info.LoadFromAnalyst(&analyst, true);
            EXPECT_EQ(info.Title, "Old");
        }
        EXPECT_EQ(ReadFileBytes(path), document);
        EXPECT_FALSE(std::filesystem::exists(AppendJournalPath(*identity)));
        {
            SealedFolder sealed(folder.Path());
            ASSERT_FALSE(SaveWith(path, path, inPlace).Failed());
        }
        EXPECT_EQ(ReadFileBytes(path), saved);
        EXPECT_FALSE(std::filesystem::exists(AppendJournalPath(*identity)));
        EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"doc.pdf"});
    }
}

struct SourceFault {
    const char* Name;
    // Runs once the source's bytes are copied, with the source's and the target folder's paths.
    std::function<void(const std::string& source, const std::string& folder)> AfterCopy;
    std::string_view Message;
};

void OverwriteStart(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(SaveFaultTest, ASourceOrTemporaryFileChangedDuringTheSaveGivesNoOutput)
{
    const SourceFault faults[] = {
        {"SourceRewrittenInPlace",
         [](const std::string& source, const std::string&) {
             // Same size, other bytes: only the time and the digest can tell.
             OverwriteStart(source, "%PDF-1.7");
         },
         "コピー元のファイルが保存中に変更されました。"},
        {"SourceGrown",
         [](const std::string& source, const std::string&) {
             const int fd = ::open(source.c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, "% more\n", 7), 7);
             ::close(fd);
         },
         "コピー元のファイルが保存中に変更されました。"},
        {"TemporaryFileDamaged",
         [](const std::string&, const std::string& folder) {
             for (const std::string& name : FolderEntries(folder))
                 if (name.rfind(".out.pdf.", 0) == 0)
                     OverwriteStart(folder + "/" + name, "garbage!");
         },
         "{target}\n保存したファイルを読み直して確かめられなかったため、保存を取りやめました。"},
    };
    for (const SourceFault& fault : faults) {
        SCOPED_TRACE(fault.Name);
        TempDir folder;
        const std::string source = folder.Write("in.pdf", MinimalPdf());
        const std::string target = folder.Write("out.pdf", kOldTarget);
        const SaveEnd end = SaveWith(source, target, [&](TPDFParavel& writer) {
            writer.OnSourceCopied = [&] { fault.AfterCopy(source, folder.Path()); };
        });
        std::string expected(fault.Message);
        if (const size_t at = expected.find("{target}"); at != std::string::npos)
            expected.replace(at, 8, target);
        EXPECT_EQ(end.Message.substr(0, expected.size()), expected);
        EXPECT_EQ(ReadFileBytes(target), kOldTarget);
        EXPECT_EQ(FolderEntries(folder.Path()), (std::set<std::string>{"in.pdf", "out.pdf"}));
    }
}

TEST(SaveFaultTest, APipeOrDeviceAsTheSourceIsRefusedWithoutWaiting)
{
    TempDir folder;
    const std::string pipe = folder.File("pipe.pdf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (const std::string& path : {pipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        TPDFAnalyst analyst;
        EXPECT_EQ(ErrorMessageOf([&] { analyst.Open(path); }), path + "\n通常のファイルではないため開けません。");
    }
}

TEST(SaveFileModeTest, TheTemporaryFileIsPrivateAndTheTargetGetsItsFinalModeOnlyAtTheEnd)
{
    struct Row {
        const char* Name;
        mode_t SourceMode;
        std::optional<mode_t> TargetMode;  // none: a new target
        mode_t Expected;
    };
    // A new target takes the source's bits less the umask (022 here); an existing one keeps its own.
    const Row rows[] = {
        {"NewFromPrivateSource", 0600, std::nullopt, 0600},
        {"NewFromGroupReadableSource", 0640, std::nullopt, 0640},
        {"NewFromWorldWritableSource", 0666, std::nullopt, 0644},
        {"ExistingPrivateTarget", 0644, 0600, 0600},
    };
    const mode_t previousMask = ::umask(022);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TempDir folder;
        const std::string source = folder.Write("in.pdf", MinimalPdf());
        ASSERT_EQ(::chmod(source.c_str(), row.SourceMode), 0);
        const std::string target = folder.File("out.pdf");
        if (row.TargetMode) {
            folder.Write("out.pdf", kOldTarget);
            ASSERT_EQ(::chmod(target.c_str(), *row.TargetMode), 0);
        }
        std::vector<mode_t> whileWriting;
        const SaveEnd end = SaveWith(source, target, [&](TPDFParavel& writer) {
            writer.OnSourceCopied = [&] {
                for (const std::string& name : FolderEntries(folder.Path())) {
                    struct stat info {};
                    if (name.rfind(".out.pdf.", 0) == 0 && ::stat(folder.File(name).c_str(), &info) == 0)
                        whileWriting.push_back(info.st_mode & 07777);
                }
            };
        });
        ASSERT_FALSE(end.Failed()) << end.Message;
        EXPECT_EQ(whileWriting, std::vector<mode_t>{0600});
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, row.Expected);
    }
    ::umask(previousMask);
}

// Alone, a save lists its folder; in a batch, the folder was listed by the batch's first save
// (to another target) and the record from then serves this one. A temporary file a running save
// holds stays however old; one nobody holds goes at once (a few seconds after it was made).
TEST(SaveFileModeTest, OnlyStaleTemporaryFilesOfTheSameTargetAreRemoved)
{
    constexpr int64_t kTwoDays = 2 * 24 * 3600;
    struct Row {
        const char* Name;
        int64_t AgeSeconds;
        bool Removed;
        bool Held = false;
    };
    const std::map<std::string, Row> files = {
        {".out.pdf.a1b2c3d4.tmp", {"OursAndStale", kTwoDays, true}},
        {".out.pdf.tensecs0.tmp", {"OursFromTenSecondsAgo", 10, true}},
        {".out.pdf.heldbyus.tmp", {"OursButHeldByARunningSave", kTwoDays, false, true}},
        {".out.pdf.zzzzzzzz.tmp", {"OursButFresh", 0, false}},
        {".out.pdf.A1B2C3D4.tmp", {"CapitalLetters", kTwoDays, false}},
        {".out.pdf.a1b2c3d.tmp", {"SevenLetters", kTwoDays, false}},
        {".out.pdf.a1b2c3d4e.tmp", {"NineLetters", kTwoDays, false}},
        {".other.pdf.a1b2c3d4.tmp", {"AnotherTarget", kTwoDays, false}},
        {"out.pdf.a1b2c3d4.tmp", {"NotHidden", kTwoDays, false}},
        {".out.pdf.a1b2c3d4.tmpx", {"LongerExtension", kTwoDays, false}},
        {"..pdf.a1b2c3d4.tmp", {"EmptyishName", kTwoDays, false}},
    };
    for (const bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch ? "in a batch" : "alone");
        TempDir folder;
        const std::string source = folder.Write("in.pdf", MinimalPdf());
        for (const auto& [name, row] : files) {
            const std::string path = folder.Write(name, "left by a killed save");
            if (row.AgeSeconds > 0) {
                const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - row.AgeSeconds, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            }
        }
        std::vector<std::unique_ptr<FileStream>> holders;
        for (const auto& [name, row] : files)
            if (row.Held) {
                holders.push_back(std::make_unique<FileStream>(folder.File(name), FileStream::Mode::ReadShared));
                ASSERT_EQ(::flock(holders.back()->Handle(), LOCK_EX | LOCK_NB), 0);
            }
        TSaveBatch batch;
        const auto configure = [&](TPDFParavel& writer) { writer.Batch = inBatch ? &batch : nullptr; };
        if (inBatch) {
            ASSERT_FALSE(SaveWith(source, folder.File("first.pdf"), configure).Failed());
        }
        ASSERT_FALSE(SaveWith(source, folder.File("out.pdf"), configure).Failed());
        for (const auto& [name, row] : files) {
            SCOPED_TRACE(row.Name);
            EXPECT_EQ(std::filesystem::exists(folder.File(name)), !row.Removed);
        }
    }
}

struct InfoTarget {
    const char* Name;
    std::string_view Document;  // a template; /Info names the object under test
    TBlankResult Expected;
};

TEST(SaveFaultTest, AnInfoThatLeadsToAnythingButAnInformationDictionaryIsNeverBlanked)
{
    const InfoTarget rows[] = {
        {"PageTreeRoot",
         "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
         "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
         "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
         "{{xref}}trailer\n<< /Size 4 /Root 1 0 R /Info 2 0 R >>\n{{startxref}}\n%%EOF\n",
         TBlankResult::LeftAlone},
        {"Page",
         "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
         "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
         "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
         "{{xref}}trailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R >>\n{{startxref}}\n%%EOF\n",
         TBlankResult::LeftAlone},
        {"ContentStream",
         "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
         "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
         "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\nendobj\n"
         "{{obj 4 0}}\n<< /Length 8 >>\nstream\n0 0 m S\n\nendstream\nendobj\n"
         "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n",
         TBlankResult::LeftAlone},
        {"AlsoAValueOfTheCatalog",
         "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /PieceInfo 4 0 R >>\nendobj\n"
         "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
         "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
         "{{obj 4 0}}\n<< /Title (Shared) >>\nendobj\n"
         "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n",
         TBlankResult::LeftAlone},
        {"PlainInformation",
         "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
         "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
         "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
         "{{obj 4 0}}\n<< /Title (Old) >>\nendobj\n"
         "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n",
         TBlankResult::Blanked},
    };
    for (const InfoTarget& row : rows) {
        SCOPED_TRACE(row.Name);
        TempDir folder;
        const std::string bytes = PdfTemplate::Build(row.Document);
        const std::string source = folder.Write("in.pdf", bytes);
        const std::string target = folder.File("out.pdf");
        TPDFAnalyst analyst;
        analyst.Open(source);
        TPDFParavel writer;
        LoadWriter(writer, analyst);
        NewTitle(writer);
        EXPECT_EQ(writer.Save(analyst, target), row.Expected);
        const std::string output = ReadFileBytes(target);
        if (row.Expected != TBlankResult::Blanked) {
            EXPECT_EQ(output.substr(0, bytes.size()), bytes);
        }
        ExpectQpdfAccepts(target);
        EXPECT_EQ(PdfInfoField(target, "Pages"), "1");
        EXPECT_EQ(PdfInfoField(target, "Title"), "New Title");
    }
}

// A document whose information dictionary holds a value of `hole` zero bytes, written as
// a hole in the file where the file system allows it.
std::string WriteDocumentWithHugeInformation(const std::string& path, int64_t hole)
{
    const std::string head = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n");
    const std::string infoStart = "4 0 obj\n<< /Title (Old) /Author (Kept Author) /Huge (";
    const int64_t infoOffset = static_cast<int64_t>(head.size());
    const std::string tail = ") /Subject (Kept Subject) >>\nendobj\n";
    const int64_t xrefOffset =
        infoOffset + static_cast<int64_t>(infoStart.size()) + hole + static_cast<int64_t>(tail.size());
    char entry[32];
    std::string xref = "xref\n0 5\n0000000000 65535 f \n";
    for (const char* header : {"1 0 obj", "2 0 obj", "3 0 obj"}) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(head.find(header)));
        xref += entry;
    }
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(infoOffset));
    xref += entry;
    const std::string end = tail + xref + "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
                            std::to_string(xrefOffset) + "\n%%EOF\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string start = head + infoStart;
    if (fd < 0 || ::write(fd, start.data(), start.size()) != static_cast<ssize_t>(start.size()) ||
        ::pwrite(fd, end.data(), end.size(), static_cast<off_t>(start.size()) + hole) !=
            static_cast<ssize_t>(end.size()))
        throw std::runtime_error("cannot write the large document");
    ::close(fd);
    return path;
}

TEST(SaveFaultTest, AnInformationDictionaryOfSeventyMegabytesKeepsEveryValue)
{
    TempDir folder;
    constexpr int64_t kHole = 70 * 1024 * 1024;
    const std::string source = WriteDocumentWithHugeInformation(folder.File("in.pdf"), kHole);
    const std::string target = folder.File("out.pdf");
    ASSERT_FALSE(SaveWith(source, target).Failed());
    TPDFAnalyst analyst;
    analyst.Open(target);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    EXPECT_TRUE(info.ReadWhole);
    EXPECT_EQ(info.Title, "New Title");
    EXPECT_EQ(info.Author, "Kept Author");
    EXPECT_EQ(info.Subject, "Kept Subject");
    bool hugeKept = false;
    for (const TPDFRawEntry& entry : info.RawEntries)
        hugeKept = hugeKept || (entry.Key == "/Huge" && entry.Value.size() == static_cast<size_t>(kHole) + 2);
    EXPECT_TRUE(hugeKept);
}

// A document whose cross-reference table stands `hole` bytes (NULs, white space to a reader;
// a sparse file on disk) after its objects.
std::string WriteDocumentWithHoleBeforeTable(const std::string& path, int64_t hole)
{
    const std::string head = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Title (Old) >>\nendobj\n");
    std::string xref = "xref\n0 5\n0000000000 65535 f \n";
    char entry[32];
    for (const char* header : {"1 0 obj", "2 0 obj", "3 0 obj", "4 0 obj"}) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(head.find(header)));
        xref += entry;
    }
    const int64_t xrefOffset = static_cast<int64_t>(head.size()) + hole;
    const std::string end =
        xref + "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written =
        fd >= 0 && ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
        ::pwrite(fd, end.data(), end.size(), static_cast<off_t>(xrefOffset)) == static_cast<ssize_t>(end.size());
    if (fd >= 0)
        ::close(fd);
    return written ? path : std::string();
}

// The update's offsets must fit the ten digits a reader takes: a source whose update would pass
// them is refused before anything is copied, and nothing is left behind.
TEST(SaveFaultTest, ASourceWhoseUpdateWouldPassTenDigitOffsetsIsRefusedBeforeTheCopy)
{
    TempDir folder;
    const std::string source = WriteDocumentWithHoleBeforeTable(folder.File("in.pdf"), 9'999'999'000 - 1024);
    if (source.empty())
        GTEST_SKIP() << "this file system takes no sparse file of 10 GB";
    TPDFAnalyst analyst;
    analyst.Open(source);
    ASSERT_EQ(analyst.InfoId(), 4);
    TPDFParavel writer;
    LoadWriter(writer, analyst);
    NewTitle(writer);
    writer.OnSourceCopied = [] { FAIL() << "the source was copied"; };
    try {
        writer.Save(analyst, folder.File("out.pdf"));
        FAIL() << "saved";
    } catch (const EPdfError& error) {
        EXPECT_STREQ(error.what(), "ファイルが大きすぎるため保存できません。");
    }
    EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"in.pdf"});
}

// A save in place replaces the very file it read: one another program put under the name
// meanwhile (before the save began, or while it wrote) stays, and the save says so.
TEST(SaveInPlaceTest, AFileReplacedSinceItWasReadIsNeverOverwritten)
{
    struct Row {
        const char* Name;
        bool WhileWriting;
        bool SameSize;
    };
    const Row rows[] = {
        {"BeforeTheSave", false, false}, {"WhileWriting", true, false}, {"WhileWritingSameSize", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TempDir folder;
        const std::string path = folder.Write("doc.pdf", MinimalPdf());
        const std::string theirs =
            row.SameSize ? MinimalPdf("<< /Title (Tset) >>") : MinimalPdf("<< /Title (Theirs) >>");
        const auto replace = [&] {
            const std::string other = folder.Write("other.pdf", theirs);
            ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
        };
        const SaveEnd end = SaveWith(path, path, [&](TPDFParavel& writer) {
            writer.ReplaceSource = true;
            if (row.WhileWriting)
                writer.OnSourceCopied = replace;
            else
                replace();
        });
        EXPECT_EQ(end.Message,
                  "読み込んだ後にファイルが別のプログラムによって変更されたため、その変更を失わないよう保存を取りやめま"
                  "した。");
        EXPECT_EQ(ReadFileBytes(path), theirs);
        EXPECT_EQ(FolderEntries(folder.Path()), std::set<std::string>{"doc.pdf"});
    }
    // Grown where it stands (another program appended to it) is no longer the file that was read either.
    TempDir folder;
    const std::string path = folder.Write("doc.pdf", MinimalPdf());
    const SaveEnd end = SaveWith(path, path, AppendedToWhileSaving(path));
    EXPECT_TRUE(end.Failed());
    EXPECT_EQ(ReadFileBytes(path), MinimalPdf() + "% appended\n");
}

}  // namespace
}  // namespace pdfparavel
