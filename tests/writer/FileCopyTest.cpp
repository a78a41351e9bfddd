/*
 * Tests the two byte-range copies, CopyFileBytes and CopyFileBytesBuffered, which copy a length
 * from a source descriptor at one offset to a target descriptor at another. A parameterised suite
 * runs each case against both copies: placement, an unmoved source offset, a short source, telling
 * a failed write from a failed read, and a whole file. Two more tests cover the fall back to the
 * buffered copy for an append-mode target, and, on a loop-mounted XFS with shared blocks, a
 * whole-file clone that stays apart from its source.
 */
#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "support/PdfBuilder.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pdfparavel {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;

// Owns one descriptor: it is opened close-on-exec, the 0644 mode applies only when O_CREAT is
// passed, and the destructor closes it. Copying is deleted so no descriptor is closed twice.
class Descriptor {
public:
    Descriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

using CopyFunction = void (*)(int, int64_t, int, int64_t, int64_t);

// Name becomes the test-name suffix; Copy is the function under test.
struct CopyPath {
    const char* Name;
    CopyFunction Copy;
};

class FileCopyTest : public ::testing::TestWithParam<CopyPath> {};

TEST_P(FileCopyTest, CopiesTheRangeToTheOffset)
{
    TempDir folder;
    std::string bytes;
    // A 3 MiB + 17 byte pattern whose period is 251 bytes, so a chunk written at the wrong offset
    // shows up as a mismatch.
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    const Descriptor source(folder.Write("in", bytes), O_RDONLY);
    const Descriptor target(folder.Write("out", "head"), O_RDWR);
    // Copies everything from source offset 5 to target offset 4. The target's first four bytes
    // "head" survive and are followed by bytes[5..].
    GetParam().Copy(source.Get(), 5, target.Get(), 4, static_cast<int64_t>(bytes.size()) - 5);
    EXPECT_EQ(ReadFileBytes(folder.File("out")), "head" + bytes.substr(5));
    // The source's own file offset must still be 0, so the copy reads by position and not through
    // the shared offset.
    EXPECT_EQ(::lseek(source.Get(), 0, SEEK_CUR), 0);
}

TEST_P(FileCopyTest, ASourceShorterThanAskedIsAnError)
{
    TempDir folder;
    const Descriptor source(folder.Write("in", "0123456789"), O_RDONLY);
    const Descriptor target(folder.Write("out", ""), O_RDWR);
    try {
        // The source holds 10 bytes but 20 are asked for, which must raise the short-source error.
        GetParam().Copy(source.Get(), 0, target.Get(), 0, 20);
        FAIL() << "no error";
    } catch (const EPdfError& error) {
        EXPECT_STREQ(error.what(), "コピー元のファイルが途中で終わっています。");
    }
}

TEST_P(FileCopyTest, AFailedWriteIsAWriteErrorAndAFailedReadIsNot)
{
    TempDir folder;
    const std::string in = folder.Write("in", "0123456789");
    const std::string out = folder.Write("out", "");
    {
        const Descriptor source(in, O_RDONLY);
        // A target opened read-only makes the write fail, which must surface as EWriteError.
        const Descriptor target(out, O_RDONLY);
        EXPECT_THROW(GetParam().Copy(source.Get(), 0, target.Get(), 0, 10), EWriteError);
    }
    // A write-only source makes the read fail instead. Because EWriteError is caught first, only
    // an EPdfError that is not a write error passes.
    const Descriptor source(in, O_WRONLY);
    const Descriptor target(out, O_RDWR);
    try {
        GetParam().Copy(source.Get(), 0, target.Get(), 0, 10);
        FAIL() << "no error";
    } catch (const EWriteError& error) {
        FAIL() << "a failed read was reported as a failed write: " << error.what();
    } catch (const EPdfError&) {
    }
}

TEST_P(FileCopyTest, AWholeFileIntoAnEmptyTargetIsTheSourceByteForByte)
{
    TempDir folder;
    const std::string bytes(300000, 'x');
    const Descriptor source(folder.Write("in", bytes + "end"), O_RDONLY);
    const Descriptor target(folder.Write("out", ""), O_RDWR);
    GetParam().Copy(source.Get(), 0, target.Get(), 0, static_cast<int64_t>(bytes.size()) + 3);
    EXPECT_EQ(ReadFileBytes(folder.File("out")), bytes + "end");
}

// Adapts CopyFileBytes to CopyFunction by dropping the CopyMethod it returns.
void CopyAnyWay(int sourceFd, int64_t sourceOffset, int targetFd, int64_t targetOffset, int64_t length)
{
    CopyFileBytes(sourceFd, sourceOffset, targetFd, targetOffset, length);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileCopyTest,
                         ::testing::Values(CopyPath{"Kernel", &CopyAnyWay},
                                           CopyPath{"Buffered", &CopyFileBytesBuffered}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(FileCopyFallbackTest, ATargetTheKernelCannotCopyIntoTakesTheBufferedPath)
{
    // copy_file_range refuses a target opened for appending; the copy still succeeds.
    TempDir folder;
    const Descriptor source(folder.Write("in", "payload"), O_RDONLY);
    const Descriptor target(folder.Write("out", ""), O_WRONLY | O_APPEND);
    CopyFileBytes(source.Get(), 0, target.Get(), 0, 7);
    EXPECT_EQ(ReadFileBytes(folder.File("out")), "payload");
}

// Truncates and writes directly, for paths on the mounted file system.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A small XFS file system on a loop device, where files can share blocks. Needs mkfs.xfs (a
// missing one fails the test), root and a kernel that lets the sandbox mount; the tests that
// use it skip, saying why, where the mount is not possible.
class LoopXfs {
public:
    // Each failure records reason_ and leaves mounted_ false, so the test skips. Only a missing
    // mkfs.xfs also fails the test.
    LoopXfs()
    {
        if (!testing::ToolAvailable("mkfs.xfs")) {
            ADD_FAILURE() << "mkfs.xfs is missing (Debian xfsprogs, installed by make deps)";
            reason_ = "mkfs.xfs is missing";
            return;
        }
        const std::string image = folder_.File("xfs.img");
        mount_ = folder_.File("mnt");
        // A 320 MB image formatted with reflink=1, so files can share blocks. The 2>&1 puts any
        // error text into Output for the skip reason.
        const testing::CommandResult made = testing::RunCommand(
            "truncate -s 320M " + testing::Quote(image) + " && mkfs.xfs -q -m reflink=1 " + testing::Quote(image) +
            " && mkdir " + testing::Quote(mount_) + " 2>&1");
        if (made.Status != 0) {
            reason_ = "no XFS image could be made: " + made.Output;
            return;
        }
        const testing::CommandResult mounted =
            testing::RunCommand("mount -o loop " + testing::Quote(image) + " " + testing::Quote(mount_) + " 2>&1");
        if (mounted.Status != 0) {
            reason_ = "this machine cannot mount a loop device here: " + mounted.Output;
            return;
        }
        mounted_ = true;
    }
    // Unmounts only what was mounted. folder_ is destroyed after this body runs, so the image is
    // removed after the unmount.
    ~LoopXfs()
    {
        if (mounted_)
            testing::RunCommand("umount " + testing::Quote(mount_) + " 2>&1");
    }
    LoopXfs(const LoopXfs&) = delete;
    LoopXfs& operator=(const LoopXfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    std::string File(const std::string& name) const { return mount_ + "/" + name; }

private:
    TempDir folder_;
    std::string mount_;
    std::string reason_;
    bool mounted_ = false;
};

TEST(FileCopyCloneTest, OnAFileSystemThatSharesBlocksAWholeFileIsClonedAndStaysApart)
{
    const LoopXfs xfs;
    if (!xfs.Mounted())
        GTEST_SKIP() << xfs.Reason();
    std::string bytes;
    for (int i = 0; i < 4 * 1024 * 1024 + 5; ++i)
        bytes += static_cast<char>(i * 13 % 251);
    const std::string in = xfs.File("in");
    const std::string out = xfs.File("out");
    WriteBytes(in, bytes);
    WriteBytes(out, "");
    {
        const Descriptor source(in, O_RDONLY);
        const Descriptor target(out, O_RDWR);
        // A whole file copied into an empty target at offset 0 is expected to be cloned.
        EXPECT_EQ(CopyFileBytes(source.Get(), 0, target.Get(), 0, static_cast<int64_t>(bytes.size())),
                  CopyMethod::Clone);
        // A write into the clone (as blanking an old dictionary does) leaves the source alone.
        ASSERT_EQ(::pwrite(target.Get(), "    ", 4, 100), 4);
    }
    // After a four-byte write at offset 100 into the clone, the source must be unchanged, and only
    // the clone must hold the blanks.
    EXPECT_EQ(ReadFileBytes(in), bytes);
    std::string changed = bytes;
    changed.replace(100, 4, "    ");
    EXPECT_EQ(ReadFileBytes(out), changed);

    // Part of a file, or into a target that holds bytes, is copied, never cloned.
    const Descriptor source(in, O_RDONLY);
    const Descriptor part(xfs.File("part"), O_RDWR | O_CREAT);
    // Only the first 4096 bytes, which is part of the file, so this must not be a clone.
    EXPECT_NE(CopyFileBytes(source.Get(), 0, part.Get(), 0, 4096), CopyMethod::Clone);
    const Descriptor full(out, O_RDWR);
    // out now holds bytes, so the whole-file copy is an ordinary copy. It overwrites the blanked
    // bytes, and out matches the source again.
    EXPECT_NE(CopyFileBytes(source.Get(), 0, full.Get(), 0, static_cast<int64_t>(bytes.size())), CopyMethod::Clone);
    EXPECT_EQ(ReadFileBytes(out), bytes);
}

}  // namespace
}  // namespace pdfparavel
