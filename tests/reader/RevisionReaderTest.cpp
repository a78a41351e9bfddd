// The revisions of a file read section by section give what each prefix gives when it is
// opened on its own.

#include "ReaderTesting.h"

#include <gtest/gtest.h>

#include <optional>

namespace pdfparavel::testing {
namespace {

// Where each revision ends: the section a "startxref" line names and the end of the line
// end after the "%%EOF" that follows it.
struct PrefixEnd {
    int64_t Xref;
    int64_t End;
};

std::vector<PrefixEnd> PrefixEnds(const std::string& pdf)
{
    std::vector<PrefixEnd> ends;
    for (size_t at = pdf.find("startxref"); at != std::string::npos; at = pdf.find("startxref", at + 1)) {
        const size_t eof = pdf.find("%%EOF", at);
        if (eof == std::string::npos)
            break;
        size_t end = eof + 5;
        if (end < pdf.size() && pdf[end] == '\r')
            ++end;
        if (end < pdf.size() && pdf[end] == '\n')
            ++end;
        ends.push_back({std::stoll(pdf.substr(at + 9, eof - at - 9)), static_cast<int64_t>(end)});
    }
    return ends;
}

void ExpectSameAnalysis(TPDFAnalyst& read, TPDFAnalyst& alone)
{
    EXPECT_EQ(read.Version(), alone.Version());
    EXPECT_EQ(read.ObjectCount(), alone.ObjectCount());
    EXPECT_EQ(read.RootId(), alone.RootId());
    EXPECT_EQ(read.InfoId(), alone.InfoId());
    EXPECT_EQ(read.MetadataId(), alone.MetadataId());
    EXPECT_EQ(read.PagesId(), alone.PagesId());
    EXPECT_EQ(read.FirstPageId(), alone.FirstPageId());
    EXPECT_EQ(read.PageCount(), alone.PageCount());
    EXPECT_EQ(read.OutlinesId(), alone.OutlinesId());
    EXPECT_EQ(read.TrailerId(), alone.TrailerId());
    EXPECT_EQ(read.CatalogVersion(), alone.CatalogVersion());
    EXPECT_EQ(read.Linearized(), alone.Linearized());
    EXPECT_EQ(read.Repairs(), alone.Repairs());
    EXPECT_EQ(read.Stream()->Size(), alone.Stream()->Size());
    for (int32_t id = 0; id < alone.ObjectCount(); ++id) {
        SCOPED_TRACE("object " + std::to_string(id));
        EXPECT_EQ(read.Objects().Place(id), alone.Objects().Place(id));
        EXPECT_EQ(read.IsFree(id), alone.IsFree(id));
        EXPECT_EQ(read.Objects().StreamOf(id), alone.Objects().StreamOf(id));
        EXPECT_EQ(read.Objects().IndexIn(id), alone.Objects().IndexIn(id));
        if (alone.Objects().Place(id) == ObjectPlace::InFile) {
            EXPECT_EQ(read.ObjectOffsets()[static_cast<size_t>(id)], alone.ObjectOffsets()[static_cast<size_t>(id)]);
        }
    }
    PageObjects readPages;
    PageObjects alonePages;
    read.ListPages(&readPages);
    alone.ListPages(&alonePages);
    EXPECT_EQ(readPages, alonePages);
}

// `count` updates after a one-page document, each by a table: a new information object
// every time, the old one marked free every third time, a new catalog every fifth.
std::string ManyTableUpdates(int count)
{
    std::string text =
        "%PDF-1.4\n"
        "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Title (0) >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n";
    for (int i = 1; i <= count; ++i) {
        const std::string info = std::to_string(4 + i);
        text += "{{obj " + info + " 0}}\n<< /Title (" + std::to_string(i) + ") >>\nendobj\n";
        if (i % 5 == 0)
            text += "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>\nendobj\n";
        if (i % 3 == 0)
            text += "{{free " + std::to_string(3 + i) + "}}";
        text += "{{xref}}trailer\n<< /Size " + std::to_string(5 + i) + " /Root 1 0 R /Info " + info +
                " 0 R /Prev {{prev}} >>\n{{startxref}}\n%%EOF\n";
    }
    return PdfTemplate::Build(text);
}

// The same by cross-reference streams, each information object in an object stream of its own.
std::string ManyStreamUpdates(int count)
{
    std::string text =
        "%PDF-1.5\n"
        "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{xrefstream 4 1 2 1 none| /Root 1 0 R}}{{startxref}}\n%%EOF\n";
    int next = 5;
    for (int i = 1; i <= count; ++i) {
        const std::string stream = std::to_string(next++);
        const std::string info = std::to_string(next++);
        const std::string xref = std::to_string(next++);
        text += "{{objstm " + stream + "}}{{member " + info + "}}<< /Title (" + std::to_string(i) +
                ") >>{{endobjstm}}{{xrefstream " + xref + " 1 2 1 " + (i % 2 == 0 ? "up" : "none") +
                "| /Root 1 0 R /Info " + info + " 0 R}}{{startxref}}\n%%EOF\n";
    }
    return PdfTemplate::Build(text);
}

struct ChainCase {
    const char* name;
    std::string pdf;
    // Every revision that opens without a repair is read section by section (the way whose work
    // grows with the number of revisions alone), not opened on its own.
    bool bySections = true;
};

std::vector<ChainCase> ChainCases()
{
    std::vector<ChainCase> cases;
    for (const RevisionStyle& style : kRevisionStyles)
        cases.push_back({style.name, BuildRevisions(style)});
    cases.push_back({"many updates by tables", ManyTableUpdates(60)});
    cases.push_back({"many updates by cross-reference streams", ManyStreamUpdates(30)});
    const std::string many = ManyTableUpdates(6);
    // A middle revision names a catalog it does not hold: that prefix alone is rebuilt.
    const size_t third = many.find("/Root", many.find("/Prev", many.find("/Prev") + 1));
    cases.push_back({"a revision without its catalog", std::string(many).replace(third, 11, "/Root 9 0 R")});
    // The oldest section's entry of object 4 is damaged; newer sections list object 4 again,
    // so only the first prefix fails on it.
    std::string damaged = many;
    damaged.replace(many.find("xref\n0 5\n") + 9 + 20 * 4, 10, "xxxxxxxxxx");
    cases.push_back({"an older section's damaged entry", damaged, false});
    return cases;
}

TEST(RevisionReader, EachRevisionReadsAsItsPrefixOnItsOwn)
{
    for (const ChainCase& row : ChainCases()) {
        SCOPED_TRACE(row.name);
        TPDFAnalyst file;
        ASSERT_EQ(ErrorMessageOf([&] { OpenBytes(file, row.pdf); }), "");
        const std::vector<PrefixEnd> ends = PrefixEnds(row.pdf);
        ASSERT_GE(ends.size(), 3u);
        TRevisionReader reader(file);
        for (const PrefixEnd& end : ends) {
            SCOPED_TRACE("revision ending at " + std::to_string(end.End));
            TPDFAnalyst alone;
            const std::string aloneError =
                ErrorMessageOf([&] { OpenBytes(alone, std::string_view(row.pdf).substr(0, static_cast<size_t>(end.End))); });
            TPDFAnalyst* read = nullptr;
            const std::string readError = ErrorMessageOf([&] { read = &reader.Open(end.Xref, end.End); });
            ASSERT_EQ(readError, aloneError);
            if (!aloneError.empty())
                continue;
            ExpectSameAnalysis(*read, alone);
            // A prefix read section by section lists no sections.
            if (row.bySections && alone.Repairs().empty()) {
                EXPECT_TRUE(read->XrefSections().empty());
            }
        }
    }
}

}  // namespace
}  // namespace pdfparavel::testing
