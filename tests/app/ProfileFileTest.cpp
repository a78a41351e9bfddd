/*
 * Tests the profile helpers, from plain text up to files on disk. It covers looking up a key's
 * value in a section, rewriting one value while leaving the rest of the text alone, reading
 * integers with a fallback, and choosing where the settings file lives.
 */
#include "app/ProfileFile.h"

#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pdfparavel {
namespace {

TEST(ProfileText, FindsKeysIgnoringCaseWithinTheirSection)
{
    // The section and key names here differ in case from the lookups, the key and value carry
    // spaces, and the lines end in CRLF, yet each lookup must still match and trim to the bare
    // value.
    constexpr std::string_view Text = "[Other]\r\nLeft=1\r\n[FRMMAIN]\r\n left = 237 \r\nTop=-20\r\n";
    EXPECT_EQ(ProfileValue(Text, "frmMain", "Left"), "237");
    EXPECT_EQ(ProfileValue(Text, "frmMain", "top"), "-20");
    EXPECT_EQ(ProfileValue(Text, "Other", "Left"), "1");
    // A key missing from a present section, or a section missing altogether, gives nullopt rather
    // than an empty string.
    EXPECT_EQ(ProfileValue(Text, "frmMain", "Width"), std::nullopt);
    EXPECT_EQ(ProfileValue(Text, "Missing", "Left"), std::nullopt);
}

TEST(ProfileText, WritingOneValueKeepsEveryOtherLine)
{
    struct Row {
        std::string_view Name;
        std::string_view Before;
        std::string_view After;
    };
    constexpr Row Rows[] = {
        {"new file", "", "[frmMain]\nLeft=237\n"},
        {"replace", "[frmMain]\nLeft=1\nTop=2\n", "[frmMain]\nLeft=237\nTop=2\n"},
        {"add to section", "[frmMain]\nTop=2\n\n[Other]\nx=y\n", "[frmMain]\nTop=2\nLeft=237\n\n[Other]\nx=y\n"},
        {"add section", "; comment\n[Other]\nx=y", "; comment\n[Other]\nx=y\n[frmMain]\nLeft=237\n"},
        {"keeps crlf", "[frmMain]\r\nLeft=1\r\n", "[frmMain]\r\nLeft=237\r\n"},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Name);
        // Each row holds the whole text before and after the write; when the text lacks a final
        // newline, one is added before the new section is appended.
        EXPECT_EQ(WithProfileValue(row.Before, "frmMain", "Left", "237"), row.After);
    }
}

TEST(ProfileFile, WritesAndReadsBackWithDefaults)
{
    testing::TempDir dir;
    const std::string file = dir.File("pdfparavel.ini");
    EXPECT_EQ(ReadProfileInteger(file, "frmMain", "Left", 50), 50);
    ASSERT_TRUE(WriteProfileString(file, "frmMain", "Left", "-20"));
    ASSERT_TRUE(WriteProfileString(file, "frmMain", "Top", "127"));
    // The first write creates the file with LF line ends, and the second write adds its key to the
    // same section.
    EXPECT_EQ(testing::ReadFileBytes(file), "[frmMain]\nLeft=-20\nTop=127\n");
    EXPECT_EQ(ReadProfileInteger(file, "frmMain", "Left", 50), -20);
    EXPECT_EQ(ReadProfileInteger(file, "frmMain", "Top", 50), 127);
    EXPECT_EQ(ReadProfileInteger(file, "frmMain", "Width", 50), 50);
    ASSERT_TRUE(WriteProfileString(file, "frmMain", "Top", "abc"));
    // A value that does not parse as an integer falls back to the default, just as a missing key
    // does.
    EXPECT_EQ(ReadProfileInteger(file, "frmMain", "Top", 50), 50);
    EXPECT_FALSE(WriteProfileString(dir.File("no/such/folder.ini"), "frmMain", "Left", "1"));
}

TEST(SettingsFile, BesideTheProgramOrInTheUsersConfigFolder)
{
    testing::TempDir dir;
    EXPECT_EQ(SettingsFileName(dir.File("pdfparavel"), "/home/u/.config"), dir.File("pdfparavel.ini"));
    EXPECT_EQ(SettingsFileName(dir.File("paravel.exe"), "/home/u/.config"), dir.File("paravel.ini"));
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // A user who can write into a read-only folder anyway would never reach the fallback, so the
    // test skips.
    if (testing::RunCommand("test -w '" + locked + "'").Status == 0)
        GTEST_SKIP() << "running with rights that write any folder";
    EXPECT_EQ(SettingsFileName(locked + "/pdfparavel", "/home/u/.config"), "/home/u/.config/pdfparavel.ini");
}

}  // namespace
}  // namespace pdfparavel
