#include "WriterTesting.h"

#include "model/PDFInfo.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace pdfparavel {
namespace {

using namespace testing;

// The files of expected.tsv that the program must be able to save.
std::vector<std::string> SavableFiles()
{
    std::ifstream in(std::string(PARAVEL_CORPUS_DIR) + "/expected.tsv");
    std::vector<std::string> files;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream columns(line);
        std::string name, expect;
        std::getline(columns, name, '\t');
        std::getline(columns, expect, '\t');
        if (expect == "read")
            files.push_back(name);
    }
    return files;
}

TEST(CorpusSaveTest, EveryReadableFileSavesToAFileOthersAccept)
{
    const auto files = SavableFiles();
    ASSERT_FALSE(files.empty()) << "corpus not found at " << PARAVEL_CORPUS_DIR;
    ASSERT_TRUE(ToolAvailable("qpdf"));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TempDir folder;
        const std::string source = std::string(PARAVEL_CORPUS_DIR) + "/" + file;
        const std::string target = folder.File("out.pdf");
        int32_t pageCount = -1;
        {
            TPDFAnalyst analyst;
            analyst.Open(source);
            pageCount = analyst.PageCount();
            TPDFParavel writer;
            LoadWriter(writer, analyst);
            writer.Changes = TPDFChangeSet::Nothing();
            writer.Changes.Title = true;
            writer.DocInfo.Title = "Paravel";
            writer.Save(analyst, target);
        }
        const bool sourceWarns = RunCommand("qpdf --check '" + source + "' >/dev/null 2>&1").Status == 3;
        ExpectQpdfAccepts(target, sourceWarns);
        // A source that pdfinfo cannot read (a forged page count) gives an output it cannot read either.
        const std::string pages = PdfInfoField(source, "Pages");
        EXPECT_EQ(PdfInfoField(target, "Pages"), pages);
        if (!pages.empty()) {
            EXPECT_EQ(PdfInfoField(target, "Title"), "Paravel");
        }
        TPDFAnalyst reread;
        reread.Open(target);
        EXPECT_EQ(reread.PageCount(), pageCount);
        TPDFDocInfo info;
        info.LoadFromAnalyst(&reread, true);
        EXPECT_EQ(info.Title, "Paravel");
    }
}

}  // namespace
}  // namespace pdfparavel
