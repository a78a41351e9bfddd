/*
 * Tests reading a shortcut's target from bytes built by BuildShortcut. It covers every path form
 * those bytes can hold, which form wins when several are present, that damaged bytes give empty
 * text, and how files and non-shortcut paths pass through ResolveShortcut. The name helpers for
 * extensions are checked first.
 */
#include "app/m_Link.h"

#include "ShortcutBuilder.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using testing::BuildShortcut;
using testing::ShortcutParts;

TEST(ShortcutNames, ExtensionComparesIgnoringCase)
{
    EXPECT_TRUE(IsShortcutName("/a/report.lnk"));
    EXPECT_TRUE(IsShortcutName("REPORT.LNK"));
    // Only the last path component counts, so neither a folder ending in .lnk nor a name with
    // another extension after .lnk is a shortcut.
    EXPECT_FALSE(IsShortcutName("/a.lnk/report"));
    EXPECT_FALSE(IsShortcutName("report.lnk.pdf"));
    EXPECT_EQ(ExtensionOf("/x.y/report.PDF"), ".PDF");
    EXPECT_EQ(ExtensionOf("/x.y/report"), "");
    EXPECT_EQ(FileNamePart("/x/y/report.pdf"), "report.pdf");
    EXPECT_TRUE(HasExtension("Report.PDF", ".pdf"));
}

TEST(ShortcutTarget, ReadsLocalPathsOfEveryForm)
{
    struct Row {
        std::string_view Name;
        ShortcutParts Parts;
        std::string Target;
    };
    // The Unicode base path wins over the byte path, a LinkInfo wins over an item list, and a
    // version 0 item list gives only the short name.
    const Row rows[] = {
        {"link info", {.LocalBasePath = "/home/user/report.pdf"}, "/home/user/report.pdf"},
        {"link info with suffix", {.LocalBasePath = "/home/", .CommonPathSuffix = "user/a.pdf"}, "/home/user/a.pdf"},
        {"cp932 base path", {.LocalBasePath = "/data/\x95\xB6\x8F\x91.pdf"}, "/data/文書.pdf"},
        {"unicode base path", {.LocalBasePath = "/data/?.pdf", .LocalBasePathUnicode = "/data/Ω.pdf"}, "/data/Ω.pdf"},
        {"item list", {.Volume = "C:\\", .Names = {"Users", "文書.pdf"}}, "C:\\Users\\文書.pdf"},
        {"item list v3", {.Volume = "D:\\", .Names = {"long name.pdf"}, .ExtensionVersion = 3}, "D:\\long name.pdf"},
        {"item list short names", {.Volume = "C:\\", .Names = {"x"}, .ExtensionVersion = 0}, "C:\\SHORT~1.PDF"},
        {"link info wins", {.LocalBasePath = "/a.pdf", .Volume = "C:\\", .Names = {"b.pdf"}}, "/a.pdf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ShortcutTargetOfBytes(BuildShortcut(row.Parts)), row.Target);
    }
}

// Anything unreadable gives empty text, never a read outside the bytes.
TEST(ShortcutTarget, DamagedBytesGiveEmptyText)
{
    const std::string good =
        BuildShortcut({.LocalBasePath = "/home/user/report.pdf", .Volume = "C:\\", .Names = {"report.pdf"}});
    ASSERT_EQ(ShortcutTargetOfBytes(good), "/home/user/report.pdf");
    EXPECT_EQ(ShortcutTargetOfBytes(""), "");
    EXPECT_EQ(ShortcutTargetOfBytes("not a shortcut at all"), "");
    std::string wrongClsid = good;
    // Byte 4 begins the 16-byte class id that follows the 4-byte header size.
    wrongClsid[4] = 'x';
    EXPECT_EQ(ShortcutTargetOfBytes(wrongClsid), "");
    // Every truncation and every single-byte change must end without a crash.
    for (size_t size = 0; size < good.size(); ++size)
        ShortcutTargetOfBytes(std::string_view(good).substr(0, size));
    for (size_t at = 0; at < good.size(); ++at) {
        for (char value : {'\0', '\x7F', '\xFF'}) {
            std::string changed = good;
            changed[at] = value;
            ShortcutTargetOfBytes(changed);
        }
    }
}

TEST(ShortcutTarget, ReadsFilesAndResolvesOnlyShortcuts)
{
    testing::TempDir dir;
    const std::string link = dir.Write("a.lnk", BuildShortcut({.LocalBasePath = "/x/report.pdf"}));
    EXPECT_EQ(ReadShortcutTarget(link), "/x/report.pdf");
    EXPECT_EQ(ResolveShortcut(link), "/x/report.pdf");
    // A path that is not a shortcut name comes back unchanged, while a .lnk file that does not
    // exist gives empty text.
    EXPECT_EQ(ResolveShortcut("/x/report.pdf"), "/x/report.pdf");
    EXPECT_EQ(ResolveShortcut(dir.File("missing.lnk")), "");
    // A path ending in a slash has no .lnk file name and is returned as is; reading a folder as a
    // shortcut gives empty text.
    EXPECT_EQ(ResolveShortcut(dir.Path() + "/"), dir.Path() + "/");
    EXPECT_EQ(ReadShortcutTarget(dir.Path()), "");
}

}  // namespace
}  // namespace pdfparavel
