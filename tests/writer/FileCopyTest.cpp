#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "support/PdfBuilder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pdfparavel {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;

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

struct CopyPath {
    const char* Name;
    CopyFunction Copy;
};

class FileCopyTest : public ::testing::TestWithParam<CopyPath> {};

TEST_P(FileCopyTest, CopiesTheRangeToTheOffset)
{
    TempDir folder;
    std::string bytes;
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    const Descriptor source(folder.Write("in", bytes), O_RDONLY);
    const Descriptor target(folder.Write("out", "head"), O_RDWR);
    GetParam().Copy(source.Get(), 5, target.Get(), 4, static_cast<int64_t>(bytes.size()) - 5);
    EXPECT_EQ(ReadFileBytes(folder.File("out")), "head" + bytes.substr(5));
    EXPECT_EQ(::lseek(source.Get(), 0, SEEK_CUR), 0);
}

TEST_P(FileCopyTest, ASourceShorterThanAskedIsAnError)
{
    TempDir folder;
    const Descriptor source(folder.Write("in", "0123456789"), O_RDONLY);
    const Descriptor target(folder.Write("out", ""), O_RDWR);
    try {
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
        const Descriptor target(out, O_RDONLY);
        EXPECT_THROW(GetParam().Copy(source.Get(), 0, target.Get(), 0, 10), EWriteError);
    }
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

INSTANTIATE_TEST_SUITE_P(Paths, FileCopyTest,
                         ::testing::Values(CopyPath{"Kernel", &CopyFileBytes},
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

}  // namespace
}  // namespace pdfparavel
