#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

namespace pdfparavel {
namespace {

TEST(FileSystem, IdentityFollowsLinksNotSpelling)
{
    testing::TempDir dir;
    const std::string path = dir.Write("a.pdf", "x");
    std::filesystem::create_symlink(path, dir.File("link.pdf"));
    std::filesystem::create_hard_link(path, dir.File("hard.pdf"));
    const auto identity = IdentityOfPath(path);
    ASSERT_TRUE(identity);
    EXPECT_EQ(IdentityOfPath(dir.File("link.pdf")), identity);
    EXPECT_EQ(IdentityOfPath(dir.File("hard.pdf")), identity);
    EXPECT_EQ(IdentityOfPath(dir.Path() + "/./a.pdf"), identity);
    EXPECT_NE(IdentityOfPath(dir.Write("b.pdf", "x")), identity);
    EXPECT_FALSE(IdentityOfPath(dir.File("missing")));
}

TEST(FileSystem, ReadOnlyByPermissionBitsEvenForRoot)
{
    testing::TempDir dir;
    const std::string path = dir.Write("a.pdf", "x");
    EXPECT_FALSE(IsReadOnly(path));
    ::chmod(path.c_str(), 0444);
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_FALSE(IsReadOnly(dir.File("missing")));
}

TEST(FileSystem, LockSeenFromAnotherDescription)
{
    testing::TempDir dir;
    const std::string path = dir.Write("a.pdf", "x");
    EXPECT_FALSE(IsLockedByOther(path));
    FileStream reader(path, FileStream::Mode::ReadShared);
    EXPECT_TRUE(IsLockedByOther(path));
}

}  // namespace
}  // namespace pdfparavel
