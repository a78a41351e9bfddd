#include "WriterTesting.h"

#include "model/PDFInfo.h"
#include "model/PDFView.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>

namespace pdfparavel::testing {
namespace {

constexpr char kCatalog[] = "<< /Type /Catalog /Pages 2 0 R >>";
constexpr char kInfo[] = "<< /Title (Old title) /Author (Kept author) /Subject (Kept subject) >>";

const std::string kMailHeader = "From: someone\r\nContent-Type: application/pdf\r\n\r\n";

std::string Sound()
{
    return PdfWithCatalog(kCatalog, kInfo, 3);
}

std::string Replaced(std::string pdf, std::string_view from, std::string_view to)
{
    const size_t at = pdf.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        pdf.replace(at, from.size(), to);
    return pdf;
}

std::string ReplacedAll(std::string pdf, std::string_view from, std::string_view to)
{
    for (size_t at = pdf.find(from); at != std::string::npos; at = pdf.find(from, at + to.size()))
        pdf.replace(at, from.size(), to);
    return pdf;
}

std::string XrefOffset(const std::string& pdf)
{
    return std::to_string(pdf.find("\nxref\n") + 1);
}

struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> make;
    bool repaired;       // the cross-reference data needed repair
    const char* author;  // what the information still gives
    // qpdf warns about the damage itself, which stays in the output: the save changes no byte
    // of an object the user did not change.
    bool damageStays = false;
};

const Damage kDamages[] = {
    {"catalog without endobj",
     [](const std::string& pdf) {
         return Replaced(pdf, std::string(kCatalog) + "\nendobj", std::string(kCatalog) + "\n      ");
     },
     false, "Kept author", true},
    {"information without endobj, before the table",
     [](const std::string& pdf) {
         return Replaced(pdf, std::string(kInfo) + "\nendobj", std::string(kInfo) + "\n      ");
     },
     false, "Kept author"},
    // Read as other readers read it, without a warning: no repair, and the save keeps the chain.
    {"entries of 21 bytes",
     [](const std::string& pdf) { return ReplacedAll(ReplacedAll(pdf, " n \n", " n \r\n"), " f \n", " f \r\n"); },
     false, "Kept author"},
    {"entries with doubled spaces",
     [](const std::string& pdf) { return ReplacedAll(pdf, " 00000 n \n", "  00000 n\n"); }, true, "Kept author"},
    {"startxref a few bytes off",
     [](const std::string& pdf) {
         const std::string offset = XrefOffset(pdf);
         return Replaced(pdf, "startxref\n" + offset, "startxref\n" + std::to_string(std::stoll(offset) - 3));
     },
     true, "Kept author"},
    {"subsection that starts at 1", [](const std::string& pdf) { return Replaced(pdf, "xref\n0 7", "xref\n1 7"); },
     true, "Kept author"},
    {"/Prev back at its own section",
     [](const std::string& pdf) { return Replaced(pdf, "/Size 7", "/Size 7 /Prev " + XrefOffset(pdf)); }, true,
     "Kept author"},
    {"cut short after the trailer", [](const std::string& pdf) { return pdf.substr(0, pdf.find("startxref")); }, true,
     "Kept author"},
    {"no cross-reference table",
     [](const std::string& pdf) { return pdf.substr(0, pdf.find("\nxref\n") + 1) + pdf.substr(pdf.find("trailer")); },
     true, "Kept author"},
    {"objects moved after the table was written",
     [](const std::string& pdf) { return Replaced(pdf, "%PDF-1.4\n", "%PDF-1.4\n%moved\n"); }, true, "Kept author"},
    // Offsets count from the header: the update's too.
    {"a mail header before the file", [](const std::string& pdf) { return kMailHeader + pdf; }, false, "Kept author"},
    {"a mail header and no cross-reference table",
     [](const std::string& pdf) {
         return kMailHeader + pdf.substr(0, pdf.find("\nxref\n") + 1) + pdf.substr(pdf.find("trailer"));
     },
     true, "Kept author"},
    {"no table and no trailer: the catalog found by its type",
     [](const std::string& pdf) { return pdf.substr(0, pdf.find("\nxref\n") + 1); }, true, ""},
};

class DamagedSave : public ::testing::TestWithParam<Damage> {};

// Each damaged file opens with its pages and information, and a title-only save gives a file
// whose structure is sound on its own: qpdf finds nothing to complain about, pdfinfo reads the
// new title and the untouched entries, and the program's own reader needs no repair.
TEST_P(DamagedSave, OpensKeepsItsInformationAndSavesToASoundFile)
{
    const Damage& damage = GetParam();
    TempDir folder;
    const std::string source = folder.Write("damaged.pdf", damage.make(Sound()));
    const std::string target = folder.File("saved.pdf");

    TPDFAnalyst analyst;
    ASSERT_NO_THROW(analyst.Open(source));
    EXPECT_EQ(analyst.Repaired(), damage.repaired);
    EXPECT_EQ(analyst.PageCount(), 3);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    EXPECT_EQ(info.Title, *damage.author ? "Old title" : "");
    EXPECT_EQ(info.Author, damage.author);

    ASSERT_NO_THROW(SaveWithTitle(analyst, target, "New title"));
    ExpectQpdfAccepts(target, damage.damageStays);
    EXPECT_EQ(PdfInfoField(target, "Title"), "New title");
    EXPECT_EQ(PdfInfoField(target, "Author"), damage.author);
    EXPECT_EQ(PdfInfoField(target, "Pages"), "3");
    TPDFAnalyst saved;
    saved.Open(target);
    EXPECT_FALSE(saved.Repaired());
    // Every byte of the source before the old information object (which is blanked) is where it was.
    const std::string before = ReadFileBytes(source);
    const size_t kept = before.find("6 0 obj");
    EXPECT_EQ(ReadFileBytes(target).compare(0, kept, before, 0, kept), 0);
}

INSTANTIATE_TEST_SUITE_P(Writer, DamagedSave, ::testing::ValuesIn(kDamages),
                         [](const auto& row) { return TestName(row.param.name); });

// A free entry holds the next free number, not an offset: where that number falls inside the
// catalog or the information object, neither the catalog copy nor the blanking may take it
// for the start of another object.
TEST(DamagedSave, FreeEntriesAreNoObjectStarts)
{
    const std::string sound = Sound();
    const auto infoAt = static_cast<int64_t>(sound.find("6 0 obj"));
    const auto catalogAt = static_cast<int64_t>(sound.find("1 0 obj"));
    for (const int64_t inside : {infoAt + 12, catalogAt + 12}) {
        SCOPED_TRACE(inside);
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010lld 65535 f \n", static_cast<long long>(inside));
        const std::string pdf = Replaced(sound, "0000000000 65535 f \n", entry);
        TempDir folder;
        const std::string source = folder.Write("free.pdf", pdf);
        const std::string target = folder.File("saved.pdf");
        TPDFAnalyst analyst;
        analyst.Open(source);
        TPDFParavel writer;
        LoadWriter(writer, analyst);
        writer.Changes = TPDFChangeSet::Nothing();
        writer.Changes.Title = true;
        writer.DocInfo.Title = "New title";
        writer.Changes.PageMode = true;
        writer.DocView.PageMode = 2;  // /UseOutlines
        EXPECT_EQ(writer.Save(analyst, target), TBlankResult::Blanked);
        ExpectQpdfAccepts(target);
        EXPECT_EQ(PdfInfoField(target, "Title"), "New title");
    }
}

}  // namespace
}  // namespace pdfparavel::testing
