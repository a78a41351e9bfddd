// Saving files with cross-reference streams, object streams, hybrids and linearization,
// made by qpdf and Ghostscript from builder files, and stored files of LibreOffice and
// the TeX engines: every output passes qpdf --check and reads back in pdfinfo and in our
// reader.

#include "WriterTesting.h"

#include "model/PDFInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

namespace pdfparavel {
namespace {

using namespace testing;

// Catalog 1 and page tree 2 in object stream 5; pages 3 and 4 plain; information 6 in the stream.
std::string CatalogInObjectStream()
{
    return PdfTemplate::Build(
        "%PDF-1.5\n"
        "{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >> {{member 2}}<< /Type "
        "/Pages /Kids [3 0 R 4 0 R] /Count 2 >> {{member 6}}<< /Title (Streams) /Author (Ann) >> {{endobjstm}}"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
        "{{xrefstream 7 1 2 1 up| /Root 1 0 R /Info 6 0 R /ID [<00112233445566778899aabbccddeeff> "
        "<00112233445566778899aabbccddeeff>]}}{{startxref}}\n%%EOF\n");
}

// The page object numbers qpdf lists, in order. Read from "page N: X G R" lines: the JSON
// report also names outline items and images with "object" keys inside each page.
PageObjects QpdfPages(const std::string& path)
{
    const std::string report = RunCommand("qpdf --show-pages '" + path + "' 2>/dev/null").Output;
    PageObjects pages;
    const std::regex page("^page [0-9]+: ([0-9]+) [0-9]+ R$");
    std::istringstream lines(report);
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, match, page))
            pages.push_back(std::stoi(match[1]));
    return pages;
}

void SaveTitleAndCheck(const std::string& source, const std::string& target, XrefKind expectedKind)
{
    PageObjects sourcePages;
    {
        TPDFAnalyst analyst;
        analyst.Open(source);
        analyst.ListPages(&sourcePages);
        EXPECT_EQ(sourcePages, QpdfPages(source));
        EXPECT_EQ(analyst.XrefSections().front().Kind, expectedKind);
        SaveWithTitle(analyst, target, "Paravel");
    }
    ExpectQpdfAccepts(target);
    EXPECT_EQ(PdfInfoField(target, "Title"), "Paravel");
    EXPECT_EQ(PdfInfoField(target, "Pages"), std::to_string(sourcePages.size()));
    TPDFAnalyst reread;
    reread.Open(target);
    EXPECT_EQ(reread.XrefSections().front().Kind, expectedKind);
    // An update ends linearization: the file is no longer as long as its linearization says.
    EXPECT_FALSE(reread.Linearized());
    PageObjects pages;
    reread.ListPages(&pages);
    EXPECT_EQ(pages, sourcePages);
    EXPECT_EQ(pages, QpdfPages(target));
    TPDFDocInfo info;
    info.LoadFromAnalyst(&reread, true);
    EXPECT_EQ(info.Title, "Paravel");
}

TEST(ModernSave, ACatalogFromAnObjectStreamIsWrittenAsAPlainObjectWithAStreamSection)
{
    ASSERT_TRUE(ToolAvailable("qpdf"));
    ASSERT_TRUE(ToolAvailable("pdfinfo"));
    TempDir folder;
    const std::string source = folder.Write("in.pdf", CatalogInObjectStream());
    const std::string target = folder.File("out.pdf");
    SaveTitleAndCheck(source, target, XrefKind::Stream);
    TPDFAnalyst reread;
    reread.Open(target);
    EXPECT_EQ(reread.RootId(), 8);
    EXPECT_EQ(reread.Objects().Place(8), ObjectPlace::InFile);
    EXPECT_EQ(PdfInfoField(target, "Author"), "Ann");
    // The source's bytes stand unchanged in front of the update.
    const std::string before = ReadFileBytes(source);
    EXPECT_EQ(ReadFileBytes(target).substr(0, before.size()), before);
}

struct Producer {
    const char* name;
    const char* command;  // %s: input, %o: output
    const char* tool;
    XrefKind kind;
};

const Producer kProducers[] = {
    {"qpdf object streams", "qpdf --object-streams=generate %s %o", "qpdf", XrefKind::Stream},
    {"qpdf compressed streams", "qpdf --object-streams=generate --compress-streams=y %s %o", "qpdf", XrefKind::Stream},
    {"qpdf linearized", "qpdf --linearize %s %o", "qpdf", XrefKind::Table},
    {"qpdf linearized with object streams", "qpdf --linearize --object-streams=generate %s %o", "qpdf",
     XrefKind::Stream},
    {"qpdf qdf", "qpdf --qdf %s %o", "qpdf", XrefKind::Table},
    {"Ghostscript 1.5", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.5 -sOutputFile=%o %s",
     "gs", XrefKind::Table},
    {"Ghostscript 1.7", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dCompatibilityLevel=1.7 -sOutputFile=%o %s",
     "gs", XrefKind::Table},
};

std::string Expand(std::string command, const std::string& input, const std::string& output)
{
    for (size_t at = command.find("%s"); at != std::string::npos; at = command.find("%s"))
        command.replace(at, 2, "'" + input + "'");
    for (size_t at = command.find("%o"); at != std::string::npos; at = command.find("%o"))
        command.replace(at, 2, "'" + output + "'");
    return command;
}

TEST(ModernSave, FilesOfOtherProducersReadAndSave)
{
    ASSERT_TRUE(ToolAvailable("qpdf"));
    ASSERT_TRUE(ToolAvailable("pdfinfo"));
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf("<< /Title (Test) /Author (Ann) >>", "", 5));
    for (const Producer& producer : kProducers) {
        SCOPED_TRACE(producer.name);
        ASSERT_TRUE(ToolAvailable(producer.tool));
        const std::string made = folder.File("made.pdf");
        ASSERT_EQ(RunCommand(Expand(producer.command, source, made) + " >/dev/null 2>&1").Status, 0);
        // Ghostscript decides on its own kind of section; follow what it wrote.
        TPDFAnalyst probe;
        probe.Open(made);
        const XrefKind kind =
            std::string_view(producer.tool) == "gs" ? probe.XrefSections().front().Kind : producer.kind;
        EXPECT_EQ(probe.PageCount(), 5);
        EXPECT_EQ(probe.Linearized(), std::string_view(producer.name).find("linearized") != std::string_view::npos);
        probe.Clear();
        SaveTitleAndCheck(made, folder.File("out.pdf"), kind);
    }
}

// Files stored from real producers at their default settings (see tests/fixtures/producers).
struct StoredFixture {
    const char* file;
    XrefKind kind;
    int32_t pages;
    const char* title;
    const char* author;  // as the information dictionary gives it; hyperxmp keeps it only in the XMP
    bool xmp;
};

const StoredFixture kStoredFixtures[] = {
    {"libreoffice.pdf", XrefKind::Table, 3, "試験文書 LibreOffice", "Ann Author", false},
    {"libreoffice-pdfa2b.pdf", XrefKind::Table, 3, "試験文書 LibreOffice", "Ann Author", true},
    {"pdftex.pdf", XrefKind::Stream, 3, "pdfTeX Fixture", "Ann Author", false},
    {"pdftex-hyperxmp.pdf", XrefKind::Stream, 3, "pdfTeX XMP Fixture", "", true},
    {"luatex.pdf", XrefKind::Stream, 3, "試験文書 LuaTeX", "Ann Author", false},
    {"xetex.pdf", XrefKind::Stream, 3, "XeTeX Fixture", "Ann Author", false},
};

std::string ExiftoolTag(const std::string& path, const std::string& tag)
{
    std::string value = RunCommand("exiftool -s3 -sep '; ' -" + tag + " '" + path + "' 2>/dev/null").Output;
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

TEST(ModernSave, StoredFilesOfRealProducersReadAndSave)
{
    ASSERT_TRUE(ToolAvailable("qpdf"));
    ASSERT_TRUE(ToolAvailable("pdfinfo"));
    ASSERT_TRUE(ToolAvailable("exiftool"));
    const std::string folder = std::string(PARAVEL_SOURCE_DIR) + "/tests/fixtures/producers/";
    TempDir temp;
    for (const StoredFixture& fixture : kStoredFixtures) {
        SCOPED_TRACE(fixture.file);
        const std::string source = folder + fixture.file;
        ASSERT_TRUE(std::filesystem::is_regular_file(source)) << source << " is stored with the tests";
        {
            TPDFAnalyst analyst;
            analyst.Open(source);
            EXPECT_EQ(analyst.PageCount(), fixture.pages);
            EXPECT_EQ(analyst.IsValidId(analyst.MetadataId()), fixture.xmp);
            TPDFDocInfo info;
            info.LoadFromAnalyst(&analyst, true);
            EXPECT_EQ(info.Title, fixture.title);
            EXPECT_EQ(info.Author, fixture.author);
        }
        const std::string target = temp.File(std::string("saved-") + fixture.file);
        SaveTitleAndCheck(source, target, fixture.kind);
        // Only the title changed: the author stays where the producer put it.
        EXPECT_EQ(PdfInfoField(target, "Author"), fixture.author);
        if (!fixture.xmp)
            continue;
        // The packet follows the new title and no longer holds the old one.
        const std::string packet = RunCommand("pdfinfo -meta '" + target + "' 2>&1").Output;
        EXPECT_NE(packet.find("<x:xmpmeta"), std::string::npos) << packet;
        EXPECT_NE(packet.find(">Paravel<"), std::string::npos) << packet;
        EXPECT_EQ(packet.find(fixture.title), std::string::npos) << packet;
        EXPECT_EQ(ExiftoolTag(target, "XMP-dc:Title"), "Paravel");
        EXPECT_EQ(ExiftoolTag(target, "XMP-dc:Creator"), ExiftoolTag(source, "XMP-dc:Creator"));
        EXPECT_EQ(ExiftoolTag(target, "XMP-pdf:Keywords"), ExiftoolTag(source, "XMP-pdf:Keywords"));
    }
}

}  // namespace
}  // namespace pdfparavel
