// Many saves at once through the real binary: many files on many workers, and several
// programs saving the same file.

#include "Json.h"

#include "CliBinary.h"
#include "model/PDFInfo.h"
#include "model/XmpMetadata.h"
#include "reader/PDFAnalyst.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace pdfparavel {
namespace {

using cli::Json;
using testing::Cli;
using testing::CliRun;
using testing::FolderEntries;
using testing::TempDir;

namespace fs = std::filesystem;

constexpr char kPacket[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
    "<rdf:li xml:lang=\"x-default\">Old title</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>"
    "</x:xmpmeta>\n<?xpacket end=\"w\"?>";

// A one-page document whose title stands in its information dictionary and in its XMP packet.
std::string DocumentWithMetadata()
{
    const std::string packet = kPacket;
    return testing::PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Type /Metadata /Subtype /XML /Length " +
        std::to_string(packet.size()) + " >>\nstream\n" + packet +
        "\nendstream\nendobj\n{{obj 5 0}}\n<< /Title (Old title) /Author (Ann) >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n");
}

std::vector<Json> JsonLines(const std::string& text)
{
    std::vector<Json> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        lines.push_back(Json::parse(text.substr(start, end - start)));
    EXPECT_EQ(start, text.size()) << "output does not end with a line end";
    return lines;
}

// The title as the information dictionary and as the XMP packet give it.
std::pair<std::string, std::string> Titles(const std::string& path)
{
    TPDFAnalyst analyst;
    analyst.Open(path);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    const std::optional<std::string> packet = ReadMetadataPacket(analyst);
    const std::optional<TXmpValues> xmp = packet ? ReadXmpValues(*packet) : std::nullopt;
    return {info.Title, xmp ? (*xmp)[static_cast<size_t>(TXmpField::Title)].value_or("") : "(no XMP)"};
}

// Every run ends, reports each file once, and leaves each file with the run's title in both
// places and nothing else in the folder; the dry runs before each save list the change.
TEST(CliBatch, ManyFilesWithMetadataOnManyWorkersAgainAndAgain)
{
    constexpr int kFiles = 200;
    constexpr int kRounds = 3;
    TempDir dir;
    const std::string tree = dir.File("tree");
    fs::create_directories(tree);
    const std::string document = DocumentWithMetadata();
    std::set<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.insert("f" + std::to_string(i) + ".pdf");
        dir.Write("tree/f" + std::to_string(i) + ".pdf", document);
    }
    std::string title = "Old title";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string next = "Round " + std::to_string(round);
        const CliRun dry = Cli(dir, {"set", "--dry-run", "--json", "-r", tree, "--title", next});
        ASSERT_EQ(dry.Status, 0) << dry.Err;
        const std::vector<Json> previews = JsonLines(dry.Output);
        ASSERT_EQ(previews.size(), static_cast<size_t>(kFiles));
        for (const Json& preview : previews)
            EXPECT_EQ(preview["changes"].size(), 1u) << preview.dump();

        const CliRun run = Cli(dir, {"set", "--json", "-r", tree, "--title", next});
        ASSERT_EQ(run.Status, 0) << run.Err;
        const std::vector<Json> lines = JsonLines(run.Output);
        ASSERT_EQ(lines.size(), static_cast<size_t>(kFiles));
        for (const Json& line : lines)
            EXPECT_TRUE(line.contains("saved")) << line.dump();
        title = next;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Titles(tree + "/" + name), std::make_pair(title, title));
    }
    EXPECT_EQ(FolderEntries(tree), names);
}

// Two programs setting different properties of one file at the same moment: the second starts
// from the first one's result, so both changes land and both report success.
TEST(CliConcurrent, TwoProgramsSavingOneFileKeepBothChanges)
{
    constexpr int kTries = 5;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE(attempt);
        TempDir dir;
        const std::string path = dir.Write("doc.pdf", DocumentWithMetadata());
        const std::string cli = testing::Quote(std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli");
        const std::string quoted = testing::Quote(path);
        const testing::CommandResult both = testing::RunCommand(
            "(" + cli + " set " + quoted + " --title A 2>&1; echo title $?) & (" + cli + " set " + quoted +
            " --author B 2>&1; echo author $?) & wait");
        EXPECT_NE(both.Output.find("title 0"), std::string::npos) << both.Output;
        EXPECT_NE(both.Output.find("author 0"), std::string::npos) << both.Output;
        const CliRun shown = Cli(dir, {"show", "--json", path});
        ASSERT_EQ(shown.Status, 0) << shown.Err;
        const Json info = Json::parse(shown.Output)["info"];
        EXPECT_EQ(info["Title"], "A");
        EXPECT_EQ(info["Author"], "B");
        EXPECT_EQ(Titles(path).second, "A");
    }
}

}  // namespace
}  // namespace pdfparavel
