/*
 * Opens every corpus file that is expected to read, or that is neither encrypted nor damaged, and
 * saves it with a new title. The output is then checked with qpdf, with pdfinfo and with a fresh
 * analyst of the program's own. The test skips when no corpus is present.
 */
#include "WriterTesting.h"

#include "model/PDFInfo.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using namespace testing;

TEST(CorpusSaveTest, EveryReadableFileSavesToAFileOthersAccept)
{
    const auto rows = LoadCorpus();
    if (rows.empty())
        GTEST_SKIP() << "no corpus at " << CorpusFolder() << ": the real-world files were not saved";
    ASSERT_TRUE(ToolAvailable("qpdf"));
    for (const CorpusRow& row : rows) {
        // A row is kept when its Expect is "read", or when it is both unencrypted and undamaged;
        // only rows failing both tests are skipped.
        if (row.Expect != "read" && (row.Encryption != "none" || row.Damaged != "no"))
            continue;
        SCOPED_TRACE(row.File);
        TempDir folder;
        const std::string source = CorpusPath(row);
        const std::string target = folder.File("out.pdf");
        int32_t pageCount = -1;
        {
            // The analyst lives only inside this block, so it is gone before the output is checked
            // and reopened.
            TPDFAnalyst analyst;
            analyst.Open(source);
            pageCount = analyst.PageCount();
            SaveWithTitle(analyst, target, "Paravel");
        }
        // qpdf --check exits with 3 when it finds only warnings. A source that already warns may
        // give an output carrying the same warnings.
        const bool sourceWarns = RunCommand("qpdf --check '" + source + "' >/dev/null 2>&1").Status == 3;
        ExpectQpdfAccepts(target, sourceWarns);
        // A source that pdfinfo cannot read (a forged page count) gives an output it cannot read either.
        const std::string pages = PdfInfoField(source, "Pages");
        // Compared even when pdfinfo gives nothing: an unreadable source must give an output that
        // is just as unreadable.
        EXPECT_EQ(PdfInfoField(target, "Pages"), pages);
        if (!pages.empty()) {
            EXPECT_EQ(PdfInfoField(target, "Title"), "Paravel");
        }
        TPDFAnalyst reread;
        reread.Open(target);
        // The reopened output must show the page count the source had when it was first opened.
        EXPECT_EQ(reread.PageCount(), pageCount);
        TPDFDocInfo info;
        info.LoadFromAnalyst(&reread, true);
        EXPECT_EQ(info.Title, "Paravel");
    }
}

}  // namespace
}  // namespace pdfparavel
