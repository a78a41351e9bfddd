// Saving files with cross-reference streams, object streams, hybrids and linearization,
// made by qpdf and Ghostscript from builder files: every output passes qpdf --check and
// reads back in pdfinfo and in our reader.

#include "WriterTesting.h"

#include "model/PDFInfo.h"

#include <gtest/gtest.h>

#include <regex>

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

// The page object numbers qpdf lists, in order.
std::vector<std::string> QpdfPages(const std::string& path)
{
    const std::string json = RunCommand("qpdf --json --json-key=pages '" + path + "' 2>/dev/null").Output;
    std::vector<std::string> pages;
    const std::regex object("\"object\": \"([0-9]+) 0 R\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), object); it != std::sregex_iterator(); ++it)
        pages.push_back((*it)[1]);
    return pages;
}

void SaveTitleAndCheck(const std::string& source, const std::string& target, XrefKind expectedKind)
{
    StringList sourcePages;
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
    StringList pages;
    reread.ListPages(&pages);
    EXPECT_EQ(pages, sourcePages);
    EXPECT_EQ(pages, QpdfPages(target));
    TPDFDocInfo info;
    info.LoadFromAnalyst(&reread, true);
    EXPECT_EQ(info.Title, "Paravel");
}

TEST(ModernSave, ACatalogFromAnObjectStreamIsWrittenAsAPlainObjectWithAStreamSection)
{
    if (!ToolAvailable("qpdf") || !ToolAvailable("pdfinfo"))
        GTEST_SKIP() << "qpdf or pdfinfo missing";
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
    if (!ToolAvailable("qpdf") || !ToolAvailable("pdfinfo"))
        GTEST_SKIP() << "qpdf or pdfinfo missing";
    TempDir folder;
    const std::string source = folder.Write("in.pdf", MinimalPdf("<< /Title (Test) /Author (Ann) >>", "", 5));
    for (const Producer& producer : kProducers) {
        SCOPED_TRACE(producer.name);
        if (!ToolAvailable(producer.tool)) {
            std::cerr << "skipped " << producer.name << ": " << producer.tool << " missing\n";
            continue;
        }
        const std::string made = folder.File("made.pdf");
        ASSERT_EQ(RunCommand(Expand(producer.command, source, made) + " >/dev/null 2>&1").Status, 0);
        // Ghostscript decides on its own kind of section; follow what it wrote.
        TPDFAnalyst probe;
        probe.Open(made);
        const XrefKind kind = std::string_view(producer.tool) == "gs" ? probe.XrefSections().front().Kind : producer.kind;
        EXPECT_EQ(probe.PageCount(), 5);
        EXPECT_EQ(probe.Linearized(), std::string_view(producer.name).find("linearized") != std::string_view::npos);
        probe.Clear();
        SaveTitleAndCheck(made, folder.File("out.pdf"), kind);
    }
}

}  // namespace
}  // namespace pdfparavel
