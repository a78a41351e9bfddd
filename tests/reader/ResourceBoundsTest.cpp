// Forged sizes and counts are refused with a message that says what and where, before
// the reader allocates or works in proportion to the forged number.

#include "ReaderTesting.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using testing::ErrorOf;
using testing::OpenBytes;
using testing::PdfTemplate;

// Objects 1-3 listed in a first subsection, then a hand-written second subsection `extra`.
std::string WithSubsection(std::string_view extra)
{
    return PdfTemplate::Build(
        "%PDF-1.4\n"
        "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{section}}xref\n0 4\n0000000000 65535 f \n{{entry 1}}{{entry 2}}{{entry 3}}" +
        std::string(extra) + "trailer\n<< /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
}

TEST(ResourceBounds, ObjectNumbersFarBeyondTheFileAreRefused)
{
    // A small file may still use sparse numbers up to a million; beyond that the
    // tables would be far larger than the file.
    TPDFAnalyst sparse;
    EXPECT_FALSE(ErrorOf([&] { OpenBytes(sparse, WithSubsection("1000000 1\n0000000009 00000 n \n")); }));
    EXPECT_EQ(sparse.ObjectCount(), 1'000'001);

    // Such a table is not used: the objects are found by a scan, and the tables stay small.
    const std::string forged = WithSubsection("5000000 1\n0000000009 00000 n \n");
    TPDFAnalyst analyst;
    EXPECT_FALSE(ErrorOf([&] { OpenBytes(analyst, forged); }));
    EXPECT_TRUE(analyst.Repaired());
    EXPECT_EQ(analyst.ObjectCount(), 4);
}

// A cross-reference stream's /Size makes the tables that size: beyond the numbers any file may
// use, a file must hold a few bytes per number, or the stream is taken for damaged and the file
// is read by a scan. The stream lists five objects; a comment makes the file long.
TEST(ResourceBounds, ACrossReferenceStreamsSizeMustFitTheFile)
{
    struct Row {
        const char* Name;
        size_t Padding;
        int64_t Size;
        bool Repaired;
    };
    constexpr int64_t kClaimed = 1'500'000;
    const Row rows[] = {
        {"two megabytes cannot hold a million and a half objects", 2u << 20, kClaimed, true},
        {"seven megabytes can", 7u << 20, kClaimed, false},
        {"a million numbers are allowed in any file", 0, 1'000'000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string built = PdfTemplate::Build(
            "%PDF-1.5\n"
            "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
            "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
            "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n%" +
            std::string(row.Padding, 'x') + "\n{{xrefstream 4 1 4 2 none| /Root 1 0 R}}{{startxref}}\n%%EOF\n");
        const std::string pdf = testing::ReplaceOnce(built, "/Size 5 ", "/Size " + std::to_string(row.Size) + " ");
        TPDFAnalyst analyst;
        EXPECT_FALSE(ErrorOf([&] { OpenBytes(analyst, pdf); }));
        EXPECT_EQ(analyst.Repaired(), row.Repaired);
        EXPECT_EQ(analyst.ObjectCount(), row.Repaired ? 5 : row.Size);
    }
}

TEST(ResourceBounds, ObjectCopyBeyondTheLimitIsRefusedBeforeAllocating)
{
    // A comment makes the file longer than the limit, so only the limit can refuse the copy.
    std::string pdf = testing::MinimalPdf();
    const size_t xref = pdf.find("xref\n");
    pdf.insert(xref, "%" + std::string(static_cast<size_t>(kMaxObjectCopy), 'x') + "\n");
    pdf = testing::ReplaceOnce(pdf, "startxref\n" + std::to_string(xref),
                               "startxref\n" + std::to_string(pdf.find("xref\n", xref)));
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    const auto error = ErrorOf([&] { analyst.ReadObjectBytes(1, kMaxObjectCopy + 1); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "オブジェクトが大きすぎます。");
    EXPECT_EQ(error->ObjectNumber(), 1);
    EXPECT_EQ(error->Offset(), analyst.ObjectOffsets()[1]);
}

// One page tree node whose /Kids names the same page `kids` times, with the /Count given.
std::string FlatPageTree(size_t kids, size_t count)
{
    std::string list;
    list.reserve(6 * kids);
    for (size_t i = 0; i < kids; ++i)
        list += "3 0 R ";
    return PdfTemplate::Build("%PDF-1.4\n"
                              "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                              "{{obj 2 0}}\n<< /Type /Pages /Kids [" +
                              list + "] /Count " + std::to_string(count) +
                              " >>\nendobj\n"
                              "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                              "{{xref}}trailer\n<< /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
}

TEST(ResourceBounds, PageTreeListingMoreReferencesThanAnyRealFileIsRefused)
{
    const std::string pdf = FlatPageTree(kMaxPageTreeEntries + 1, 1);
    TPDFAnalyst analyst;
    const auto error = ErrorOf([&] { OpenBytes(analyst, pdf); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "ページツリーが大きすぎます。");
    EXPECT_EQ(error->ObjectNumber(), 2);
    EXPECT_EQ(error->Offset(), static_cast<int64_t>(pdf.find("2 0 obj")));
}

// A page tree of a million pages is listed: the list is held as numbers.
TEST(ResourceBounds, AMillionPagesAreListed)
{
    const std::string pdf = FlatPageTree(kMaxPageTreeEntries, kMaxPageTreeEntries);
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    PageObjects pages;
    analyst.ListPages(&pages);
    ASSERT_EQ(pages.size(), kMaxPageTreeEntries);
    EXPECT_EQ(pages.front(), 3);
    EXPECT_EQ(pages.back(), 3);
}

// An object stream whose few kilobytes inflate past what any writer puts in one is refused
// as soon as its data passes the limit, before it takes more memory than the limit.
TEST(ResourceBounds, ObjectStreamInflatingBeyondTheLimitIsRefused)
{
    const std::string pdf = PdfTemplate::Build(
        "%PDF-1.5\n"
        "{{objstm 4}}{{member 1}}<< /Type /Catalog /Pages 2 0 R >>" +
        std::string(kMaxObjectStreamData, ' ') +
        "{{endobjstm flate}}"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{xrefstream 5 1 2 1 none| /Root 1 0 R}}{{startxref}}\n%%EOF\n");
    ASSERT_LT(pdf.size(), 64u * 1024);
    TPDFAnalyst analyst;
    const auto error = ErrorOf([&] { OpenBytes(analyst, pdf); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "圧縮されたデータが大きすぎます。");
    EXPECT_EQ(error->ObjectNumber(), 4);
}

}  // namespace
}  // namespace pdfparavel
