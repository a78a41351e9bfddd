/*
 * Checks how the reader walks a document's page tree: the order in which pages are listed, the
 * page count as written in /Count, the first page's MediaBox and its inheritance through /Parent,
 * and the errors for loops and for trees too deep. DocumentOf builds each fixture from object
 * bodies numbered from 1. The kTrees table pairs each document with its expected values, while the
 * loop and depth tests build their documents separately. Each test opens a fresh TPDFAnalyst with
 * OpenBytes; the open must succeed before PagesId, PageCount, MediaBox or ListPages are read, and
 * a failed open leaves ListPages refusing with the stream error.
 */
#include "ReaderTesting.h"

#include <gtest/gtest.h>

namespace pdfparavel::testing {
namespace {

// A document from the bodies of its objects 1.. (object 1 is the catalog), in that order.
std::string DocumentOf(const std::vector<std::string>& bodies)
{
    // Body i becomes object i + 1, and /Size is one more than the number of bodies to cover object
    // 0. For example, three bodies give objects 1 to 3 and /Size 4.
    std::string text = "%PDF-1.4\n";
    for (size_t i = 0; i < bodies.size(); ++i)
        text += "{{obj " + std::to_string(i + 1) + " 0}}\n" + bodies[i] + "\nendobj\n";
    text +=
        "{{xref}}trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\n{{startxref}}\n%%EOF\n";
    return PdfTemplate::Build(text);
}

// `pageCount` is the expected PageCount, which is -1 where no /Count is read. `mediaBox` is the
// expected MediaBox, all zero where no box is found. `pages` is the expected ListPages output.
struct TreeCase {
    const char* name;
    std::vector<std::string> bodies;
    int32_t pageCount;
    PageObjects pages;
    PdfRect mediaBox;
};

// MediaBox is the first listed page's box, not the lowest object's. In the first case the kids
// order makes object 5 first, so its [0 0 5 5] is expected. The inherited [0 0 2.5 3.5] is
// expected as {0, 0, 2, 4}, so fractional coordinates come out whole, 2.5 going down and 3.5 going
// up.
const TreeCase kTrees[] = {
    {"pages directly under the root, in kids order",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R 3 0 R 4 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 3 3] >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4 4] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 5 5] >>"},
     3,
     {5, 3, 4},
     {0, 0, 5, 5}},
    {"three levels, depth first",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 8 0 R] /Count 3 >>", "<< /Type /Pages /Parent 2 0 R /Kids [9 0 R] >>",
      "<< /Type /Pages /Parent 3 0 R /Kids [6 0 R 7 0 R] >>", "<< /Type /Page /Parent 5 0 R >>",
      "<< /Type /Page /Parent 5 0 R >>", "<< /Type /Page /Parent 3 0 R >>",
      "<< /Type /Page /Parent 4 0 R /MediaBox [1 2 3 4] >>"},
     4,
     {6, 7, 8, 9},
     {0, 0, 0, 0}},
    {"kids and count through references",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 3 0 R /Count 4 0 R >>", "[6 0 R 5 0 R]", "2",
      "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"},
     2,
     {6, 5},
     {0, 0, 0, 0}},
    {"a single kid as a bare reference",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 3 0 R /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 7 7] >>"},
     1,
     {3},
     {0, 0, 7, 7}},
    {"count taken as written, an empty node passed over",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9 >>",
      "<< /Type /Pages /Kids [] >>", "<< /Type /Page >>"},
     9,
     {4},
     {0, 0, 0, 0}},
    {"no count",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Page >>"},
     -1,
     {3},
     {0, 0, 0, 0}},
    {"box inherited from the grandparent",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /MediaBox [0 0 2.5 3.5] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] >>", "<< /Type /Page /Parent 3 0 R >>"},
     -1,
     {4},
     {0, 0, 2, 4}},
    // A reference is followed to its array, not read as raw text up to the next "]" in the file
    // (which in "4 0 R >> endobj 4 0 obj [0 0 10 20]" would give 4 0 4 0).
    {"box given as a reference",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Page /MediaBox 4 0 R >>",
      "[0 0 10 20]"},
     -1,
     {3},
     {0, 0, 10, 20}},
    {"box given as a reference to no array, or to no object, is none",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] >>",
      "<< /Type /Page /MediaBox 4 0 R >>", "(0 0 10 20) [1 1 1 1]", "<< /Type /Page /MediaBox 99 0 R >>"},
     -1,
     {3, 5},
     {0, 0, 0, 0}},
    {"box that never closes is none",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Page /MediaBox [0 0 5"},
     -1,
     {3},
     {0, 0, 0, 0}},
    {"names, strings and streams that only look like pages",
     {"<< /Type /Catalog /Pages 2 0 R /Title (/Pages 9 0 R) >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Note (/Page) /Length 5 >>\nstream\n/Page\nendstream",
      "<< /Type /Pages /Kids [] >>", "<< /Type /Page /MediaBox [0 0 8 8] >>"},
     -1,
     {4},
     {0, 0, 8, 8}},
    {"a node without endobj is not taken for the page after it",
     {"<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n% no endobj\n3 0 obj\n"
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 6 6] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 3 3] >>"},
     1,
     {3},
     {0, 0, 3, 3}},
    {"parent chain that loops finds no box",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Parent 3 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>"},
     -1,
     {3},
     {0, 0, 0, 0}},
    {"parent that is no object finds no box",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Parent 99 0 R >>",
      "<< /Type /Page /Parent 2 0 R >>"},
     -1,
     {3},
     {0, 0, 0, 0}},
};

// Every case puts the root node at object 2, and every case lists at least one page, so
// pages.front() is safe to compare with FirstPageId.
TEST(PageTree, ListsPagesInDocumentOrder)
{
    for (const TreeCase& tree : kTrees) {
        SCOPED_TRACE(tree.name);
        TPDFAnalyst analyst;
        OpenBytes(analyst, DocumentOf(tree.bodies));
        EXPECT_EQ(analyst.PagesId(), 2);
        EXPECT_EQ(analyst.PageCount(), tree.pageCount);
        EXPECT_EQ(analyst.MediaBox(), tree.mediaBox);
        PageObjects pages;
        analyst.ListPages(&pages);
        EXPECT_EQ(pages, tree.pages);
        EXPECT_EQ(analyst.FirstPageId(), pages.front());
    }
}

// The catalog holds /Pages 9 0 R, then a commented /Pages 8 0 R, then /Pages 2 0 R, and the
// expected 2 is the last one. /Metadata 5 0 R is found inside the /Nested dictionary. An empty /K
// still counts as a structure tree.
TEST(PageTree, CatalogEntriesAreReadWhereverTheyStand)
{
    TPDFAnalyst analyst;
    OpenBytes(analyst, DocumentOf({"<< /Type /Catalog /Outlines 4 0 R /Pages 9 0 R /StructTreeRoot << /K [] >>\n"
                                   "% /Pages 8 0 R in a comment\n/Nested << /Metadata 5 0 R >> /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page >>"}));
    EXPECT_EQ(analyst.PagesId(), 2);  // a later match overwrites an earlier one
    EXPECT_EQ(analyst.OutlinesId(), 4);
    EXPECT_EQ(analyst.MetadataId(), 5);
    EXPECT_TRUE(analyst.HasStructTree());
}

// Two calls with one vector give each page twice, so a caller wanting one list must clear it
// between calls. A null pointer is accepted. Position 17 is back in place after all three calls.
TEST(PageTree, ListPagesAppendsWithoutEmptying)
{
    TPDFAnalyst analyst;
    OpenBytes(analyst, PdfTemplate::Build(kDocumentTemplate));
    const int64_t position = 17;
    analyst.Stream()->Seek(position);
    PageObjects pages;
    analyst.ListPages(&pages);
    analyst.ListPages(&pages);
    EXPECT_EQ(pages, (PageObjects{4, 5, 6, 4, 5, 6}));
    analyst.ListPages(nullptr);
    EXPECT_EQ(analyst.Stream()->Position(), position);
}

TEST(PageTree, ListPagesNeedsAnOpenFileWithAPageTree)
{
    TPDFAnalyst closed;
    PageObjects pages;
    EXPECT_EQ(ErrorMessageOf([&] { closed.ListPages(&pages); }), "ストリームが不正です。");

    // A failed open lets the file go: the catalog's header is no header, and no other catalog is there.
    TPDFAnalyst failed;
    // Only the first "1 0 obj" is replaced; ReplaceOnce throws if the text is not found.
    const std::string pdf = ReplaceOnce(PdfTemplate::Build(kDocumentTemplate), "1 0 obj", "x 0 obj");
    EXPECT_EQ(ErrorMessageOf([&] { OpenBytes(failed, pdf); }), "オブジェクトIDが不正です。");
    EXPECT_EQ(ErrorMessageOf([&] { failed.ListPages(&pages); }), "ストリームが不正です。");
    // The failing ListPages added nothing to the vector.
    EXPECT_TRUE(pages.empty());
}

struct LoopCase {
    const char* name;
    std::vector<std::string> bodies;
};

// Each opens (the first page comes before the fault), then ListPages fails and keeps the state.
const LoopCase kLoops[] = {
    {"a kid that is its own node",
     {"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] >>", "<< /Type /Page >>",
      "<< /Type /Pages /Kids [4 0 R] >>"}},
    {"a kid that is the root",
     {"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] >>", "<< /Type /Page >>",
      "<< /Type /Pages /Kids [2 0 R] >>"}},
};

// The open succeeds because page 3 is reached before the loop, and the loop is only met during
// ListPages. That error leaves Failed false and PagesId unchanged, unlike a loop met during the
// open.
TEST(PageTree, KidsLoopsFailWithAClearMessage)
{
    for (const LoopCase& loop : kLoops) {
        SCOPED_TRACE(loop.name);
        TPDFAnalyst analyst;
        OpenBytes(analyst, DocumentOf(loop.bodies));
        EXPECT_EQ(analyst.FirstPageId(), 3);
        PageObjects pages;
        EXPECT_EQ(ErrorMessageOf([&] { analyst.ListPages(&pages); }), "ページツリーが循環しています。");
        EXPECT_FALSE(analyst.Failed());
        EXPECT_EQ(analyst.PagesId(), 2);
    }
}

// In the first case the root lists 3 and then node 4, and node 4 lists 3 twice, giving 3, 3, 3. In
// the second case the root lists node 4 twice, giving 3, 3.
TEST(PageTree, APageReachedTwiceCountsTwice)
{
    // Only a node on the walk's own path is a loop; a page or node that two lists name is
    // walked each time, as other readers count it.
    const struct {
        std::vector<std::string> bodies;
        PageObjects pages;
    } cases[] = {
        {{"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] >>", "<< /Type /Page >>",
          "<< /Type /Pages /Kids [3 0 R 3 0 R] >>"},
         {3, 3, 3}},
        {{"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 4 0 R] >>", "<< /Type /Page >>",
          "<< /Type /Pages /Kids [3 0 R] >>"},
         {3, 3}},
    };
    for (const auto& c : cases) {
        TPDFAnalyst analyst;
        OpenBytes(analyst, DocumentOf(c.bodies));
        EXPECT_EQ(analyst.FirstPageId(), 3);
        PageObjects pages;
        analyst.ListPages(&pages);
        EXPECT_EQ(pages, c.pages);
    }
}

// The loop 2 → 3 → 2 is met before any page exists, so the open itself fails and Failed is set.
TEST(PageTree, LoopBeforeAnyPageMakesOpenFail)
{
    TPDFAnalyst analyst;
    const std::string pdf =
        DocumentOf({"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>", "<< /Type /Pages /Kids [2 0 R] >>"});
    EXPECT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), "ページツリーが循環しています。");
    EXPECT_TRUE(analyst.Failed());
}

// A chain of `levels` nodes below the root, the page at its end; every node names its parent.
std::vector<std::string> Chain(int levels, bool boxAtTop)
{
    // Nodes are objects 2 to levels + 2, each naming the next as its only kid, and the page is
    // object levels + 3. For example, Chain(1, false) gives catalog 1, node 2 with kid 3, node 3
    // with kid 4 and parent 2, and page 4 with parent 3.
    std::vector<std::string> bodies{"<< /Pages 2 0 R >>"};
    for (int level = 0; level <= levels; ++level) {
        const int number = level + 2;
        std::string body = "<< /Type /Pages /Kids [" + std::to_string(number + 1) + " 0 R]";
        if (level > 0)
            body += " /Parent " + std::to_string(number - 1) + " 0 R";
        if (level == 0 && boxAtTop)
            body += " /MediaBox [0 0 9 9]";
        bodies.push_back(body + " >>");
    }
    bodies.push_back("<< /Type /Page /Parent " + std::to_string(levels + 2) + " 0 R >>");
    return bodies;
}

// 1001 nodes lie above page 1003, and the box sits only on object 2, so the inherited box is found
// after climbing all 1001 parents.
TEST(PageTree, DeepTreesWorkUpToTheLimit)
{
    TPDFAnalyst analyst;
    OpenBytes(analyst, DocumentOf(Chain(1000, true)));
    EXPECT_EQ(analyst.FirstPageId(), 1003);
    EXPECT_EQ(analyst.MediaBox(), (PdfRect{0, 0, 9, 9}));
    PageObjects pages;
    analyst.ListPages(&pages);
    EXPECT_EQ(pages, PageObjects{1003});
}

// The depth limit lies between the 1001 nodes that still work and the 1101 nodes built here.
TEST(PageTree, TreesDeeperThanTheLimitFail)
{
    TPDFAnalyst analyst;
    EXPECT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, DocumentOf(Chain(1100, true))); }),
              "ページツリーの階層が深すぎます。");
    EXPECT_TRUE(analyst.Failed());
}

}  // namespace
}  // namespace pdfparavel::testing
