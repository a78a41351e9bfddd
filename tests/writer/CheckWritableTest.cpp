/*
 * Tests that CheckWritable lets a missing file or a plain writable file through, and refuses other
 * targets with an EFileCreateError. Refused targets are read-only files, directories, FIFOs, files
 * locked by another process and the file the open source analyst was read from. The error's text
 * is the path, a newline and one of the two fixed messages.
 */
#include "WriterTesting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdfparavel {
namespace {

using namespace testing;

constexpr std::string_view kReadOnly = "指定されたファイルは読み込み専用です。上書き出来ません。";
constexpr std::string_view kLocked = "指定されたファイルは他のプロセスによって上書きが禁止されています。";

// Turns the outcome into one comparable string: empty when CheckWritable returns, the error text
// when it throws EFileCreateError. Any other exception escapes and fails the test.
std::string CheckMessage(const std::string& path, const TPDFAnalyst* source = nullptr)
{
    try {
        CheckWritable(path, source);
    } catch (const EFileCreateError& error) {
        return error.what();
    }
    return {};
}

TEST(CheckWritableTest, MissingAndWritableFilesPass)
{
    TempDir folder;
    EXPECT_EQ(CheckMessage(folder.File("missing.pdf")), "");
    EXPECT_EQ(CheckMessage(folder.Write("plain.pdf", "x")), "");
}

TEST(CheckWritableTest, ReadOnlyFileIsRefusedEvenForRoot)
{
    TempDir folder;
    const std::string path = folder.Write("ro.pdf", "x");
    ::chmod(path.c_str(), 0444);
    // Root can still open a 0444 file for writing, so this refusal has to come from the mode bits
    // themselves and not from a failed open.
    EXPECT_EQ(CheckMessage(path), path + "\n" + std::string(kReadOnly));
}

TEST(CheckWritableTest, OtherThanPlainFilesAreRefusedWithoutBlocking)
{
    TempDir folder;
    const std::string pipe = folder.File("pipe.pdf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    // A directory and a FIFO both get the locked message. Opening a FIFO for writing with no
    // reader would block, so the check has to decide without such an open.
    for (const std::string& path : {folder.Path(), pipe}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CheckMessage(path), path + "\n" + std::string(kLocked));
    }
}

TEST(CheckWritableTest, FileLockedByAnotherProcessIsRefused)
{
    TempDir folder;
    const std::string path = folder.Write("locked.pdf", "x");
    {
        // The lock lasts only for this scope: once the child object is gone, the same path must
        // pass again.
        LockingChild child(path);
        ASSERT_TRUE(child.Locked());
        EXPECT_EQ(CheckMessage(path), path + "\n" + std::string(kLocked));
    }
    EXPECT_EQ(CheckMessage(path), "");
}

TEST(CheckWritableTest, TheOpenSourceIsRefusedHoweverItIsReached)
{
    TempDir folder;
    const std::string source = folder.Write("source.pdf", MinimalPdf());
    ASSERT_EQ(::symlink(source.c_str(), folder.File("link.pdf").c_str()), 0);
    ASSERT_EQ(::link(source.c_str(), folder.File("hard.pdf").c_str()), 0);
    TPDFAnalyst analyst;
    analyst.Open(source);
    // Four spellings of one file: its own path, a path through "/./", a symbolic link and a hard
    // link. Every one must be refused, so the check cannot rest on comparing path text.
    for (const std::string& path :
         {source, folder.Path() + "/./source.pdf", folder.File("link.pdf"), folder.File("hard.pdf")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CheckMessage(path, &analyst), path + "\n" + std::string(kLocked));
    }
}

}  // namespace
}  // namespace pdfparavel
