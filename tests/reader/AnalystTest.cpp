/*
 * Checks what TPDFAnalyst reports after opening a PDF, either bytes built from kDocumentTemplate
 * and fed through OpenBytes or a file written to a temporary folder. A sound document must yield
 * its version, its catalog, information and page-tree ids, its pages, its cross-reference offsets
 * and its trailer /ID. A parameterized table makes one change per row to that document. Each row
 * either opens with Repaired set and all three pages, or throws its exact message after OnError
 * has fired once, leaving the analyst cleared. Further tests cover the lock held until Clear, a
 * missing file, bytes ahead of the header and reuse after a failure.
 */
#include "ReaderTesting.h"

#include "platform/FileSystem.h"

#include <gtest/gtest.h>

namespace pdfparavel::testing {
namespace {

// ObjectCount of 8 counts the free entry 0 as well as objects 1 to 7, which is why IsFree(0)
// holds. XrefOffsets holds decimal text, so the expected value is the byte position of the single
// "xref" keyword turned into a string, and TrailerId is the /ID array exactly as written.
TEST(Analyst, ReadsTheWholeStructureOfADocument)
{
    const std::string pdf = PdfTemplate::Build(kDocumentTemplate);
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    EXPECT_EQ(analyst.Version(), "1.4");
    EXPECT_EQ(analyst.FileName(), "test.pdf");
    EXPECT_EQ(analyst.ObjectCount(), 8);
    EXPECT_EQ(analyst.RootId(), 1);
    EXPECT_EQ(analyst.InfoId(), 7);
    EXPECT_EQ(analyst.PagesId(), 2);
    EXPECT_EQ(analyst.PageCount(), 3);
    EXPECT_EQ(analyst.FirstPageId(), 4);
    EXPECT_EQ(analyst.MediaBox(), (PdfRect{0, 0, 595, 842}));  // inherited from the root
    EXPECT_EQ(analyst.OutlinesId(), -1);
    EXPECT_EQ(analyst.MetadataId(), -1);
    EXPECT_FALSE(analyst.HasStructTree());
    EXPECT_FALSE(analyst.Encrypted());
    EXPECT_FALSE(analyst.Failed());
    EXPECT_EQ(analyst.XrefOffsets(), StringList{std::to_string(pdf.find("xref\n"))});
    EXPECT_EQ(analyst.TrailerId(), "[<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
    EXPECT_TRUE(analyst.IsFree(0));
    EXPECT_FALSE(analyst.IsFree(1));
    // ObjectOffsets is indexed by object number and holds the byte where that object's header
    // starts.
    EXPECT_EQ(analyst.ObjectOffsets()[3], static_cast<int64_t>(pdf.find("3 0 obj")));

    PageObjects pages;
    // The list starts with the FirstPageId value, 4, and holds as many entries as PageCount.
    analyst.ListPages(&pages);
    EXPECT_EQ(pages, (PageObjects{4, 5, 6}));
}

TEST(Analyst, OpenHoldsTheFileAgainstWritersUntilCleared)
{
    TempDir folder;
    const std::string path = folder.Write("a.pdf", PdfTemplate::Build(kDocumentTemplate));
    TPDFAnalyst analyst;
    analyst.Open(path);
    // Opened from disk, FileName is the full path given, whereas OpenBytes reports "test.pdf".
    EXPECT_EQ(analyst.FileName(), path);
    EXPECT_EQ(analyst.PageCount(), 3);
    // The lock checks must sit on either side of Clear: the open keeps the file held, and only
    // Clear lets it go.
    EXPECT_TRUE(IsLockedByOther(path));
    analyst.Clear();
    EXPECT_FALSE(IsLockedByOther(path));
}

TEST(Analyst, AMissingFileRaisesTheOpenErrorAndLeavesTheNameEmpty)
{
    TPDFAnalyst analyst;
    // The open error is kept apart from a read failure: Failed stays false and no name is
    // recorded.
    EXPECT_THROW(analyst.Open("/nonexistent/folder/a.pdf"), EFileOpenError);
    EXPECT_EQ(analyst.FileName(), "");
    EXPECT_FALSE(analyst.Failed());
}

// Each structural fault of a file, made by one change to a sound document: in its template
// (placeholders allowed), in its built bytes (where the xref section or an object header is
// changed), or a whole file.
enum class Change { Template, Output, Whole };

// One row of the fault table. The text from is replaced by to; for Whole rows, to is the entire
// file and from is unused. message is the exact text the open must throw, or kRepaired.
struct StructureFault {
    const char* name;
    Change change;
    std::string_view from;
    std::string_view to;
    const char* message;  // kRepaired: the file opens, its cross-reference data repaired
};

constexpr const char* kRepaired = nullptr;
// The 1100 spaces put "%PDF-1.4" beyond the first 1024 bytes of the file.
const std::string kLongGarbage = std::string(1100, ' ') + "%PDF-1.4";
// Short aliases keep the fault rows compact.
constexpr auto T = Change::Template;
constexpr auto O = Change::Output;
constexpr auto W = Change::Whole;

// Damage to the structure: refused with the message of what no repair can make sense of, or
// opened by reading the cross-reference data leniently or rebuilding it from the objects.
const StructureFault kStructureFaults[] = {
    {"four bytes", W, "", "%PDF", "このファイルは壊れています"},
    {"not a header", O, "%PDF-1.4", "%PDX-1.4", "このファイルはPDFファイルではありません。"},
    // Offsets counted from byte 0 where they should count from the header: found by a scan.
    {"header not at byte 0, offsets not counted from it", T, "%PDF-1.4", " %PDF-1.4", kRepaired},
    {"no header in the first kilobyte", O, "%PDF-1.4", kLongGarbage, "このファイルはPDFファイルではありません。"},
    {"short version", O, "%PDF-1.4", "%PDF-14 ", "このファイルはPDFファイルではありません。"},
    {"version 3.0", O, "%PDF-1.4", "%PDF-3.0", "このファイルは未対応の形式です。"},
    {"version 1.8", O, "%PDF-1.4", "%PDF-1.8", "このファイルは未対応の形式です。"},
    {"version of three digits", T, "%PDF-1.4", "%PDF-1.10", "このファイルは未対応の形式です。"},
    {"version not a number", O, "%PDF-1.4", "%PDF-x.y", "このファイルは未対応の形式です。"},
    {"header only", W, "", "%PDF-1.4", "%%EOFがありません。"},
    {"header and a line feed", W, "", "%PDF-1.4\n", "%%EOFがありません。"},
    {"comment after the end marker", O, "%%EOF\n", "%%EOF\n%x\n", kRepaired},
    {"no startxref number", T, "{{startxref}}", "startxref\nabc", kRepaired},
    {"startxref of eleven digits", T, "{{startxref}}", "startxref\n12345678901", kRepaired},
    {"negative startxref", T, "{{startxref}}", "startxref\n-5", kRepaired},
    {"overlong run before the end marker", T, "{{startxref}}", "startxref\n000000000000000000000000000000000000001",
     kRepaired},
    {"startxref at an object", T, "{{startxref}}", "startxref\n{{offset 1}}", kRepaired},
    {"startxref beyond the end", T, "{{startxref}}", "startxref\n999999", kRepaired},
    {"first number not a number", O, "xref\n0 8", "xref\nx 8", kRepaired},
    {"negative first number", O, "xref\n0 8", "xref\n-2 8", kRepaired},
    {"first number beyond any file", O, "xref\n0 8", "xref\n9000000 8", kRepaired},
    {"count not a number", O, "xref\n0 8", "xref\n0 y", kRepaired},
    {"negative count", O, "xref\n0 8", "xref\n0 -1", kRepaired},
    {"forged count", O, "xref\n0 8", "xref\n0 2000000", kRepaired},
    {"count past the object limit", O, "xref\n0 8", "xref\n8388600 9", kRepaired},
    {"entry offset not a number", O, "0000000000 65535 f", "00000000zz 65535 f", kRepaired},
    {"negative entry offset", O, "0000000000 65535 f", "-000000005 65535 f", kRepaired},
    {"count larger than the entries", O, "xref\n0 8", "xref\n0 9", kRepaired},
    {"trailer without a dictionary", O, "trailer\n<<", "trailer\n[", kRepaired},
    {"root not a number", O, "/Root 1 0 R", "/Root x 0 R", kRepaired},
    {"info not a number", O, "/Info 7 0 R", "/Info (x)", kRepaired},
    {"prev not a number", O, "/Size 8", "/Size 8 /Prev x", kRepaired},
    {"prev of eleven digits", O, "/Size 8", "/Size 8 /Prev 12345678901", kRepaired},
    {"negative prev", O, "/Size 8", "/Size 8 /Prev -20", kRepaired},
    {"prev pointing at its own section", T, "/Size 8", "/Size 8 /Prev {{xrefat 0}}", kRepaired},
    {"no root", O, "/Root 1 0 R", "", kRepaired},
    {"root outside the table", O, "/Root 1 0 R", "/Root 8 0 R", kRepaired},
    {"negative root", O, "/Root 1 0 R", "/Root -3 0 R", kRepaired},
    {"free root", O, "/Root 1 0 R", "/Root 0 0 R", kRepaired},
    {"hybrid stream beyond the end", O, "/Size 8", "/Size 8 /XRefStm 5000", kRepaired},
    {"hybrid stream at an object", T, "/Size 8", "/Size 8 /XRefStm {{offset 2}}", kRepaired},
    {"no startxref before the end", T, "{{startxref}}", "{{xrefat 0}}", kRepaired},
    {"pages given directly", T, "/Pages 2 0 R", "/Pages << /Kids [] >>", "FirstPagesIDが正確に取得できませんでした。"},
    {"pages outside the table", T, "/Pages 2 0 R", "/Pages 80 0 R", "FirstPagesIDが正確に取得できませんでした。"},
    {"pages free", T, "/Pages 2 0 R", "/Pages 0 0 R", "FirstPagesIDが正確に取得できませんでした。"},
    {"catalog with another number", O, "1 0 obj", "9 0 obj", kRepaired},
    {"page-tree root with another number", O, "2 0 obj", "x 0 obj", "オブジェクトIDが不正です。"},
    {"first page with another number", O, "4 0 obj", "7 0 obj", "オブジェクトIDが不正です。"},
    {"kids loop back to the root", T, "/Kids [4 0 R 3 0 R]", "/Kids [2 0 R 4 0 R 3 0 R]",
     "ページツリーが循環しています。"},
};

// Template rows rebuild the document with the change, so startxref and offset placeholders are
// computed for the changed text. Output rows patch the first match in the already built bytes, so
// the written offsets stay as they were. For example, "%PDF-1.4" to "%PDF-1.8" is the same length
// and damages only the header.
std::string MakeFault(const StructureFault& fault)
{
    switch (fault.change) {
    case Change::Whole: return std::string(fault.to);
    case Change::Template: return BuildVariant(kDocumentTemplate, fault.from, fault.to);
    case Change::Output: break;
    }
    return ReplaceOnce(PdfTemplate::Build(kDocumentTemplate), fault.from, fault.to);
}

class StructureFaultTest : public ::testing::TestWithParam<StructureFault> {};

TEST_P(StructureFaultTest, RaisesItsMessageOrOpensRepaired)
{
    const StructureFault& fault = GetParam();
    const std::string pdf = MakeFault(fault);
    TPDFAnalyst analyst;
    // objectCountSeen starts at -2, a value the final check rejects, so passing proves the handler
    // ran and saw either -1 or a positive count at the moment of notification.
    int notified = 0;
    int32_t objectCountSeen = -2;
    analyst.OnError = [&](TPDFAnalyst& sender) {
        ++notified;
        objectCountSeen = sender.ObjectCount();
    };
    // A repaired open counts as success: no exception, no notification, and the rebuilt
    // cross-reference data must still find all three pages.
    if (fault.message == kRepaired) {
        ASSERT_NO_THROW(OpenBytes(analyst, pdf));
        EXPECT_TRUE(analyst.Repaired());
        EXPECT_EQ(analyst.PageCount(), 3);
        EXPECT_EQ(analyst.FileName(), "test.pdf");
        EXPECT_EQ(notified, 0);
        return;
    }
    // The comparison is on the exact text of the raised error, so each row pins one message.
    EXPECT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), fault.message);
    // Cleared after the notification, and the stream is let go.
    EXPECT_TRUE(analyst.Failed());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(analyst.Stream(), nullptr);
    EXPECT_EQ(analyst.ObjectCount(), -1);
    EXPECT_TRUE(analyst.XrefOffsets().empty());
    EXPECT_EQ(analyst.FileName(), "");
    EXPECT_TRUE(objectCountSeen == -1 || objectCountSeen > 0);
}

// Each instance is named from its row's name through TestName, so a failure shows which fault
// broke.
INSTANTIATE_TEST_SUITE_P(Analyst, StructureFaultTest, ::testing::ValuesIn(kStructureFaults),
                         [](const auto& row) { return TestName(row.param.name); });

// A mail or HTTP header saved before "%PDF-": the file's offsets count from the header.
TEST(Analyst, BytesBeforeTheHeaderMoveEveryOffset)
{
    // The prefix is 48 bytes (15 + 31 + 2), so HeaderOffset is 48 and each reported offset is 48
    // more than in the sound bytes. Repaired stays false because the offsets, counted from the
    // header, resolve once shifted. The fault row whose offsets count from byte 0 needs a scan
    // instead.
    const std::string garbage = "From: someone\r\nContent-Type: application/pdf\r\n\r\n";
    const std::string sound = PdfTemplate::Build(kDocumentTemplate);
    TPDFAnalyst analyst;
    OpenBytes(analyst, garbage + sound);
    EXPECT_FALSE(analyst.Repaired());
    EXPECT_EQ(analyst.HeaderOffset(), static_cast<int64_t>(garbage.size()));
    EXPECT_EQ(analyst.PageCount(), 3);
    EXPECT_EQ(analyst.ObjectOffsets()[1], static_cast<int64_t>(garbage.size() + sound.find("1 0 obj")));
    EXPECT_EQ(analyst.XrefOffsets(), StringList{std::to_string(garbage.size() + sound.find("xref\n"))});
}

// A box given as a reference to an object the file does not hold, with no "]" anywhere after
// it, is no box: the reader neither reads on to the end of the file nor fails the open.
TEST(Analyst, AMediaBoxReferenceToNothingGivesNoBoxAndTheFileOpens)
{
    // The replacement is padded with spaces to the 23 bytes of the original, so every offset in
    // the minimal document stays valid and only the box changes.
    const std::string pdf = ReplaceOnce(MinimalPdf(), "/MediaBox [0 0 612 792]", "/MediaBox 9 0 R        ");
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    EXPECT_FALSE(analyst.Failed());
    // No box reads as all four coordinates zero.
    EXPECT_EQ(analyst.MediaBox(), (PdfRect{0, 0, 0, 0}));
}

TEST(Analyst, TheNextOpenClearsAFailure)
{
    TPDFAnalyst analyst;
    // A bad header throws EPdfError and sets Failed; the same analyst is then reused with no Clear
    // in between.
    EXPECT_THROW(OpenBytes(analyst, "%PDX-1.4 and more"), EPdfError);
    EXPECT_TRUE(analyst.Failed());
    OpenBytes(analyst, PdfTemplate::Build(kDocumentTemplate));
    EXPECT_FALSE(analyst.Failed());
    EXPECT_EQ(analyst.PageCount(), 3);
}

}  // namespace
}  // namespace pdfparavel::testing
