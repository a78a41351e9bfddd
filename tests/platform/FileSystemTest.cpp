#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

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

// Saves of one file take turns: the second waits for the first, gives up after its wait with
// the file's name, and once the first has replaced the file it locks the new one, not the old.
TEST(FileSystem, SaveLockTakesTurnsAndFollowsAReplacement)
{
    using std::chrono::milliseconds;
    testing::TempDir dir;
    const std::string path = dir.Write("a.pdf", "old");
    {
        const TSaveLock first(path, milliseconds(0));
        try {
            const TSaveLock second(path, milliseconds(50));
            FAIL() << "two saves held the lock";
        } catch (const EFileCreateError& error) {
            EXPECT_EQ(error.what(), path + "\n" + std::string(kSaveInProgressMessage));
        }
        // The reader's own locks are no obstacle, and the lock none to it.
        const FileStream reader(path, FileStream::Mode::ReadShared);
    }
    std::optional<TSaveLock> first(std::in_place, path, milliseconds(0));
    std::jthread replacer([&] {
        std::this_thread::sleep_for(milliseconds(50));
        const std::string next = dir.Write("next.pdf", "new");
        std::filesystem::rename(next, path);
        first.reset();
    });
    const TSaveLock second(path, std::chrono::seconds(30));
    replacer.join();
    // The lock now stands on the file under the name: a third save waits for the second.
    EXPECT_THROW(TSaveLock(path, milliseconds(0)), EFileCreateError);
    // Nothing to take turns on where there is no plain file.
    EXPECT_NO_THROW(TSaveLock(dir.File("missing.pdf"), milliseconds(0)));
    EXPECT_NO_THROW(TSaveLock(dir.Path(), milliseconds(0)));
}

}  // namespace
}  // namespace pdfparavel
