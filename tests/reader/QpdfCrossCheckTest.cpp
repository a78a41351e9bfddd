/*
 * Compares the reader's page list, page count and first page with what the qpdf command-line tool
 * reports. The files checked are three built fixtures and four files that qpdf rewrites from them:
 * merged, QDF, linearized and reordered. The test needs qpdf on the path and writes every file
 * into a TempDir. QpdfPages reads object numbers out of qpdf's JSON by plain text search, and
 * QpdfPageCount reads the first line of --show-npages.
 */
#include "ReaderTesting.h"

#include <gtest/gtest.h>

namespace pdfparavel::testing {
namespace {

// The page objects in the order qpdf reports them.
PageObjects QpdfPages(const std::string& path)
{
    const CommandResult result = RunCommand("qpdf --json --json-key=pages '" + path + "'");
    EXPECT_EQ(result.Status, 0) << path;
    // Each page's entry has "object": "N G R"; nothing else in this key is named "object".
    PageObjects pages;
    constexpr std::string_view kKey = "\"object\": \"";
    // Each match reads the number up to the first space, so "\"object\": \"12 0 R\"" gives 12. The
    // next search starts one byte later.
    for (size_t at = result.Output.find(kKey); at != std::string::npos; at = result.Output.find(kKey, at + 1)) {
        const size_t start = at + kKey.size();
        pages.push_back(std::stoi(result.Output.substr(start, result.Output.find(' ', start) - start)));
    }
    return pages;
}

int32_t QpdfPageCount(const std::string& path)
{
    const CommandResult result = RunCommand("qpdf --show-npages '" + path + "'");
    EXPECT_EQ(result.Status, 0) << path;
    // Only the first line of output is parsed, with -1 as the fallback.
    return StrToIntDef(result.Output.substr(0, result.Output.find('\n')), -1);
}

void ExpectSameAsQpdf(const std::string& path)
{
    SCOPED_TRACE(path);
    TPDFAnalyst analyst;
    analyst.Open(path);
    PageObjects pages;
    analyst.ListPages(&pages);
    const PageObjects expected = QpdfPages(path);
    // In a helper, ASSERT returns from the helper only, so the remaining files are still checked.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(pages, expected);
    EXPECT_EQ(analyst.PageCount(), QpdfPageCount(path));
    EXPECT_EQ(analyst.FirstPageId(), expected.front());
}

// Three levels with the pages out of number order, and kids given through an array object.
constexpr std::string_view kNestedTemplate =
    "%PDF-1.4\n"
    "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "{{obj 2 0}}\n<< /Type /Pages /Kids 3 0 R /Count 5 /MediaBox [0 0 200 300] >>\nendobj\n"
    "{{obj 3 0}}\n[9 0 R 4 0 R]\nendobj\n"
    "{{obj 4 0}}\n<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 5 0 R 7 0 R] /Count 3 >>\nendobj\n"
    "{{obj 5 0}}\n<< /Type /Pages /Parent 4 0 R /Kids [6 0 R] /Count 1 >>\nendobj\n"
    "{{obj 6 0}}\n<< /Type /Page /Parent 5 0 R >>\nendobj\n"
    "{{obj 7 0}}\n<< /Type /Page /Parent 4 0 R >>\nendobj\n"
    "{{obj 8 0}}\n<< /Type /Page /Parent 4 0 R >>\nendobj\n"
    "{{obj 9 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
    "{{xref}}trailer\n<< /Size 10 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n";

TEST(QpdfCrossCheck, PagesOfBuilderFixturesAndQpdfRewritesAgree)
{
    ASSERT_TRUE(ToolAvailable("qpdf")) << "qpdf is needed for this check";
    TempDir folder;
    const std::string fixtures[] = {
        folder.Write("document.pdf", PdfTemplate::Build(kDocumentTemplate)),
        folder.Write("nested.pdf", PdfTemplate::Build(kNestedTemplate)),
        folder.Write("flat.pdf", MinimalPdf("<< /Title (Flat) >>", "", 7)),
    };
    std::vector<std::string> files(std::begin(fixtures), std::end(fixtures));
    const std::string plain = " --object-streams=disable --compress-streams=n ";
    // The merged file is all of nested, then pages 2 to 4 of flat, then all of document. The
    // reordered file is pages 3 and 1 of document.
    const std::string rewrites[] = {
        "qpdf --empty --pages " + fixtures[1] + " " + fixtures[2] + " 2-4 " + fixtures[0] + " -- " + plain +
            folder.File("merged.pdf"),
        "qpdf --qdf" + plain + fixtures[1] + " " + folder.File("qdf.pdf"),
        "qpdf --linearize" + plain + fixtures[2] + " " + folder.File("linearized.pdf"),
        "qpdf" + plain + "--pages " + fixtures[0] + " 3,1 -- " + fixtures[0] + " " + folder.File("reordered.pdf"),
    };
    for (const std::string& command : rewrites) {
        const CommandResult result = RunCommand(command + " 2>&1");
        ASSERT_EQ(result.Status, 0) << command << "\n" << result.Output;
        // The output file is taken as the command's last word, so each rewrite command must end
        // with its output path.
        files.push_back(command.substr(command.rfind(' ') + 1));
    }
    for (const std::string& file : files)
        ExpectSameAsQpdf(file);
}

}  // namespace
}  // namespace pdfparavel::testing
