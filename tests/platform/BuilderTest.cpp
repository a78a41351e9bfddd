/*
 * Checks by hand the PDF text that PdfTemplate::Build makes from a template. Each {{obj}}
 * placeholder becomes an object header whose offset is recorded, {{xref}} writes a table of the
 * objects since the previous table, and {{startxref}} and {{prev}} fill in table offsets.
 */
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace pdfparavel::testing {
namespace {

// The builder's offsets are what every other test trusts, so check them by hand once.
TEST(PdfTemplate, WritesExactOffsetsAndEntries)
{
    const std::string pdf = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<<>>\nendobj\n{{xref}}trailer\n<< /Size 2 >>\n{{startxref}}\n%%EOF\n");
    // The object starts after the 9 bytes of the header line, so its entry reads 9; the 20 bytes
    // of the object put the table at 29, which startxref repeats.
    EXPECT_EQ(pdf,
              "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"
              "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
              "trailer\n<< /Size 2 >>\nstartxref\n29\n%%EOF\n");
}

TEST(PdfTemplate, SecondRevisionListsOnlyItsObjectsAndPointsBack)
{
    const std::string pdf = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}<<>>endobj\n{{xref lf}}trailer<<>>\n"
        "{{obj 3 0}}<<>>endobj\n{{free 2}}{{xref crlf}}trailer<< /Prev {{prev}} >>\n{{startxref}}\n%%EOF");
    EXPECT_NE(pdf.find("xref\n0 2\n0000000000 65535 f\n0000000009 00000 n\n"), std::string::npos);
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n\r\n", pdf.find("3 0 obj"));
    EXPECT_NE(pdf.find(std::string("xref\n2 2\n0000000000 65535 f\r\n") + entry), std::string::npos);
    EXPECT_NE(pdf.find("/Prev " + std::to_string(pdf.find("xref")) + " "), std::string::npos);
}

TEST(PdfTemplate, RefusesUnknownPlaceholders)
{
    EXPECT_THROW(PdfTemplate::Build("{{nonsense}}"), std::invalid_argument);
    EXPECT_THROW(PdfTemplate::Build("{{startxref}}"), std::invalid_argument);
}

}  // namespace
}  // namespace pdfparavel::testing
