#include "platform/AppendJournal.h"
#include "platform/FileSystem.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace pdfparavel {
namespace {

// What a change in place left behind when its process died, and what the next open makes of it.
// The file "0123456789" grows by "ABCDEF" and gets "xy" over its bytes 2 and 3.
TEST(AppendJournal, TheNextOpenPutsBackACutOffChangeAndNothingElse)
{
    const std::string old = "0123456789";
    const std::string changed = "01xy456789ABCDEF";
    // A process holding a lock of its own on the file.
    const auto holdReadLock = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        return fd;
    };
    struct Row {
        const char* Name;
        std::string Left;  // the file as the killed change left it
        std::string After;  // the file after the next open
        bool RecordStays = false;
        // Done to the record (path) or the file before the open; returns a descriptor to close after it.
        std::function<int(const std::string& record, const std::string& file)> Before = {};
    };
    const Row rows[] = {
        {"nothing appended yet", old, old},
        {"part of the update appended", old + "ABC", old},
        {"the update appended, one old byte replaced", "01x3456789ABCDEF", old},
        {"the update appended, the second old byte replaced first", "012y456789ABCDEF", old},
        {"the whole change made, the record not yet removed", changed, old},
        {"the file changed by another program since: more appended", changed + "more", changed + "more"},
        {"the file changed by another program since: a replaced place holds other bytes", "01zz456789ABC",
         "01zz456789ABC"},
        {"the file cut short by another program", "01234", "01234"},
        {"a record cut short while it was written: no change had begun", old, old, false,
         [](const std::string& record, const std::string&) {
             std::filesystem::resize_file(record, 20);
             return -1;
         }},
        {"another program holds a lock on the file: left for later", old + "ABC", old + "ABC", true,
         [&](const std::string&, const std::string& file) { return holdReadLock(file); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        testing::TempDir dir;
        const std::string path = dir.Write("doc.pdf", old);
        const std::optional<FileIdentity> identity = IdentityOfPath(path);
        ASSERT_TRUE(identity);
        const std::string record = AppendJournalPath(*identity);
        {
            const TAppendJournal journal(*identity, 10, 16, {{2, "23", "xy"}}, path);
        }
        ASSERT_TRUE(std::filesystem::exists(record)) << "the record is kept until the change removes it";
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << row.Left;
        }
        const int held = row.Before ? row.Before(record, path) : -1;
        RecoverInterruptedAppend(path);
        if (held >= 0)
            ::close(held);
        EXPECT_EQ(testing::ReadFileBytes(path), row.After);
        EXPECT_EQ(std::filesystem::exists(record), row.RecordStays);
        std::filesystem::remove(record);
    }
}

// The record's name lies in a folder every user writes to: a record another user made there, or a
// link put there, is never acted on.
TEST(AppendJournal, ARecordOfAnotherUserOrALinkIsNeverFollowed)
{
    // Each returns false where it cannot be done (only root can give a file away).
    const std::function<bool(const std::string& record, const std::string& elsewhere)> plants[] = {
        [](const std::string& record, const std::string&) {
            return ::chown(record.c_str(), ::geteuid() + 1, ::getegid()) == 0;
        },
        [](const std::string& record, const std::string& elsewhere) {
            std::filesystem::rename(record, elsewhere);
            std::filesystem::create_symlink(elsewhere, record);
            return true;
        },
    };
    for (const auto& plant : plants) {
        testing::TempDir dir;
        const std::string path = dir.Write("doc.pdf", "0123456789ABC");
        const std::optional<FileIdentity> identity = IdentityOfPath(path);
        ASSERT_TRUE(identity);
        const std::string record = AppendJournalPath(*identity);
        {
            const TAppendJournal journal(*identity, 10, 16, {}, path);
        }
        if (!plant(record, dir.File("elsewhere"))) {
            std::filesystem::remove(record);
            continue;
        }
        RecoverInterruptedAppend(path);
        EXPECT_EQ(testing::ReadFileBytes(path), "0123456789ABC");
        EXPECT_TRUE(std::filesystem::is_symlink(record) || std::filesystem::exists(record));
        std::filesystem::remove(record);
    }
}

}  // namespace
}  // namespace pdfparavel
