// set --rewrite: the whole file written anew with only its current revision, checked with qpdf,
// pdfinfo and our reader on the stored files of real producers and on encrypted files.

#include "Set.h"
#include "SignedFixture.h"

#include "reader/PDFAnalyst.h"
#include "reader/StreamData.h"
#include "support/EncryptedFixtures.h"
#include "support/FixedClock.h"
#include "support/PdfBuilder.h"
#include "support/Pdfjs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace pdfparavel {
namespace {

using testing::Quote;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::TempDir;

// Runs the set command in process with --rewrite and checks the written file from outside and
// inside. qpdf must accept it, pdfinfo and qpdf's decoded page streams must match the source, our
// reader must find a single cross-reference section, and a removed author must be absent even
// after qpdf decrypts and decodes everything. ExpectCleanRewrite carries these checks for one
// source and also makes an ordinary save of the same change, to compare sizes. The tests feed it
// stored producer files, qpdf-made linearized and object-stream variants, and encrypted fixtures.
// Other tests cover a rewrite with no other change, metadata removal, and files that must be
// refused without leaving output.
constexpr std::string_view kNewAuthor = "Neu Autor 著者";

// Both the output and the error stream go into one buffer, so `said` holds every message in the
// order written; the caller gets the command's exit status.
int RunSet(const std::vector<std::string>& args, std::string& said)
{
    // Set is given this fixed clock, so nothing it takes from the clock depends on when the test
    // runs.
    testing::FixedClock clock;
    std::ostringstream out;
    const int status = cli::Set(args, out, out, &clock);
    said = out.str();
    return status;
}

// Every page's content streams, decoded and joined, in page order, as qpdf gives them.
std::vector<std::string> PageContents(const std::string& path, const std::string& password)
{
    // Generalized decoding makes qpdf undo the common stream filters, so pages that draw the same
    // thing compare equal even when compressed differently. The password is empty for unencrypted
    // sources.
    const auto shown = RunCommand("qpdf --password=" + Quote(password) +
                                  " --json --json-stream-data=inline --decode-level=generalized " + Quote(path));
    EXPECT_EQ(shown.Status, 0) << path;
    const nlohmann::json json = nlohmann::json::parse(shown.Output);
    std::map<std::string, std::string> data;
    // The second element of the "qpdf" array maps keys such as "obj:4 0 R" to objects. Dropping
    // the four-character prefix leaves "4 0 R", the form in which each page lists its contents.
    // Keys without stream data, such as the trailer, are skipped.
    for (const auto& item : json["qpdf"][1].items()) {
        const auto& value = item.value();
        if (value.contains("stream") && value["stream"].contains("data"))
            data[item.key().substr(4)] = value["stream"]["data"].get<std::string>();
    }
    std::vector<std::string> pages;
    for (const auto& page : json["pages"]) {
        std::string joined;
        // A reference with no entry in the map adds an empty string, because operator[] inserts
        // one.
        for (const auto& content : page["contents"])
            joined += data[content.get<std::string>()] + "|";
        pages.push_back(joined);
    }
    return pages;
}

// Searches pdfinfo's report, with errors merged in, for the first line that starts with the key
// and a colon. The result is empty when no line has it or the value is blank.
std::string PdfinfoValue(const std::string& path, const std::string& password, const std::string& key)
{
    const auto info = RunCommand("pdfinfo -enc UTF-8 -upw " + Quote(password) + " " + Quote(path) + " 2>&1");
    std::istringstream lines(info.Output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + ":", 0) == 0) {
            // Skips the padding after the colon. For key "Pages" and line "Pages:          3", the
            // search starts at index 6 and the value is "3".
            const size_t value = line.find_first_not_of(' ', key.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    return "";
}

// Occurrences may overlap, since each search restarts one byte after the last hit: "aa" is counted
// twice in "aaa".
size_t Count(std::string_view text, std::string_view needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// One file to rewrite. Name labels the trace and the output files, and Password is empty for an
// unencrypted file.
struct RewriteSource {
    std::string Name;
    std::string Path;
    std::string Password;
    std::string OldAuthor;  // the removed value, to be found nowhere afterwards (empty: none)
};

// Makes two saves of the same author change, one with --rewrite and one without, then checks the
// rewritten file. An ASSERT failure here returns from this helper only, so one failing source does
// not stop the loop over the others.
void ExpectCleanRewrite(const RewriteSource& source, const TempDir& dir)
{
    SCOPED_TRACE(source.Name);
    // The encrypted test rebuilds this name from TestName(Name) to find the rewritten file, so the
    // suffix must stay ".rewritten.pdf".
    const std::string out = dir.File(testing::TestName(source.Name) + ".rewritten.pdf");
    const std::string incremental = dir.File(testing::TestName(source.Name) + ".incremental.pdf");
    // Positions matter: index 2 is the output path and index 5 is --rewrite, which the second save
    // replaces and erases.
    std::vector<std::string> args = {source.Path, "-o", out, "--author", std::string(kNewAuthor), "--rewrite"};
    // Password options go at the end, after --rewrite, so the indices used below stay the same for
    // encrypted sources.
    if (!source.Password.empty())
        args.insert(args.end(), {"--password", source.Password, "--ignore-permissions"});
    std::string said;
    ASSERT_EQ(RunSet(args, said), 0) << said;
    // The output must contain the rewrite's own message.
    EXPECT_NE(said.find("履歴を残さずに書き直しました"), std::string::npos) << said;
    // With its output moved and --rewrite erased, the second save is an ordinary save of the same
    // change, used only for the size check below.
    args[2] = incremental;
    args.erase(args.begin() + 5);
    ASSERT_EQ(RunSet(args, said), 0) << said;

    // An empty password also opens unencrypted files, so one qpdf --check command serves both
    // kinds.
    const auto check = RunCommand("qpdf --check --password=" + Quote(source.Password) + " " + Quote(out) + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
    // The new author has non-ASCII characters, so pdfinfo reading it back checks the written text
    // encoding as well as the value.
    EXPECT_EQ(PdfinfoValue(out, source.Password, "Author"), kNewAuthor);
    // The page count and the decoded page streams must match the source, so the rewrite lost or
    // reordered no page content.
    EXPECT_EQ(PdfinfoValue(out, source.Password, "Pages"), PdfinfoValue(source.Path, source.Password, "Pages"));
    EXPECT_EQ(PageContents(out, source.Password), PageContents(source.Path, source.Password));
    // pdf.js is checked only when its folder is found; otherwise this reading is skipped without
    // failing.
    if (const auto pdfjs = testing::PdfjsFolder()) {
        EXPECT_EQ(testing::PdfjsValue(*pdfjs, out, "Author", source.Password), kNewAuthor);
    }
    TPDFAnalyst analyst;
    analyst.SetPassword(source.Password);
    analyst.Open(out);
    // One cross-reference section means no earlier revision was carried into the rewritten file.
    EXPECT_EQ(analyst.XrefSections().size(), 1u);
    // The source is opened with the same password, so the check below confirms the rewrite neither
    // added nor dropped encryption.
    TPDFAnalyst before;
    before.SetPassword(source.Password);
    before.Open(source.Path);
    EXPECT_EQ(analyst.Encrypted(), before.Encrypted());
    // An ordinary save appends to the whole source, so the rewritten file must be no larger than
    // it.
    EXPECT_LE(std::filesystem::file_size(out), std::filesystem::file_size(incremental));
    // Only sources with a known old author take this check; the encrypted cases pass an empty one.
    if (!source.OldAuthor.empty()) {
        // Decrypted and with every stream decoded, the removed author is nowhere.
        const std::string flat = dir.File(testing::TestName(source.Name) + ".flat.pdf");
        // qpdf decrypts, writes QDF form without object streams and decodes streams, so an old
        // author inside a compressed stream or an XMP packet would appear as plain bytes.
        const auto flatten = RunCommand("qpdf --password=" + Quote(source.Password) +
                                        " --decrypt --qdf --object-streams=disable --decode-level=generalized " +
                                        Quote(out) + " " + Quote(flat) + " 2>&1");
        // qpdf exits with 3 when it only warns, so warnings about the file are accepted here.
        EXPECT_LE(flatten.Status, 3) << flatten.Output;
        // One occurrence of the old author in either the raw output or the flattened copy fails.
        EXPECT_EQ(Count(ReadFileBytes(out), source.OldAuthor), 0u);
        EXPECT_EQ(Count(ReadFileBytes(flat), source.OldAuthor), 0u);
    }
}

// Each stored producer file, and two qpdf-made variants of one of them, must pass
// ExpectCleanRewrite. The tools are asserted, so when they are absent the test fails rather than
// skips.
TEST(Rewrite, StoredFilesOfRealProducers)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    ASSERT_TRUE(testing::ToolAvailable("pdfinfo"));
    const std::string folder = std::string(PARAVEL_SOURCE_DIR) + "/tests/fixtures/producers/";
    TempDir dir;
    for (const char* file : {"libreoffice.pdf", "libreoffice-pdfa2b.pdf", "pdftex.pdf", "pdftex-hyperxmp.pdf",
                             "luatex.pdf", "xetex.pdf"})
        ExpectCleanRewrite({file, folder + file, "", "Ann Author"}, dir);
    // A linearized file and one with object streams, made by qpdf from one of them.
    const std::string linearized = dir.File("linearized.pdf");
    // qpdf must make the linearized copy, or the test stops before rewriting it.
    ASSERT_EQ(RunCommand("qpdf --linearize " + Quote(folder + "libreoffice.pdf") + " " + Quote(linearized)).Status, 0);
    ExpectCleanRewrite({"linearized", linearized, "", "Ann Author"}, dir);
    const std::string objectStreams = dir.File("object-streams.pdf");
    // qpdf moves ordinary objects into compressed object streams, so the rewrite must read them
    // out of those streams.
    ASSERT_EQ(RunCommand("qpdf --object-streams=generate " + Quote(folder + "libreoffice.pdf") + " " +
                         Quote(objectStreams))
                  .Status,
              0);
    ExpectCleanRewrite({"object streams", objectStreams, "", "Ann Author"}, dir);

    // --rewrite alone: the history goes, every value stays.
    const std::string history = dir.File("history.pdf");
    std::string said;
    // The first save, without --rewrite, appends a revision with the new title, giving a file with
    // history to rewrite.
    ASSERT_EQ(RunSet({folder + "luatex.pdf", "-o", history, "--title", "Zwischenstand"}, said), 0) << said;
    const std::string clean = dir.File("clean.pdf");
    // With --rewrite and no value option, the saved file must keep the appended title yet have a
    // single section.
    ASSERT_EQ(RunSet({history, "-o", clean, "--rewrite"}, said), 0) << said;
    TPDFAnalyst analyst;
    analyst.Open(clean);
    EXPECT_EQ(analyst.XrefSections().size(), 1u);
    EXPECT_EQ(PdfinfoValue(clean, "", "Title"), "Zwischenstand");
}

TEST(Rewrite, EncryptedFilesKeepTheirEncryption)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    ASSERT_TRUE(testing::ToolAvailable("pdfinfo"));
    TempDir dir;
    for (const testing::EncryptionCase& row : testing::EncryptionCases()) {
        for (const bool objectStreams : {false, true}) {
            const testing::EncryptedFixture fixture =
                testing::MakeEncryptedFixture(dir, row, std::nullopt, objectStreams);
            // The suffix keeps the two variants of one case apart in the trace and in file names.
            const std::string name = std::string(row.Name) + (objectStreams ? " in object streams" : "");
            const std::string path = dir.File(testing::TestName(name) + ".source.pdf");
            // The source is copied under a name built like the output names, one file per variant.
            std::filesystem::copy_file(fixture.Path, path);
            // qpdf writes a file of crypt filters with AES where it used RC4: such a file is refused.
            if (row.Revision == 4 && std::string_view(row.Method) == "RC4") {
                std::string said;
                EXPECT_EQ(RunSet({path, "-o", dir.File("rc4.pdf"), "--author", "B", "--rewrite"}, said), 1) << said;
                EXPECT_NE(said.find("暗号化の方式をそのまま保てません"), std::string::npos) << said;
                EXPECT_FALSE(std::filesystem::exists(dir.File("rc4.pdf")));
                continue;
            }
            ExpectCleanRewrite({name, path, row.UserPassword, ""}, dir);
            // qpdf's description of a file's encryption, read with the case's user password.
            const auto methods = [&](const std::string& file) {
                return RunCommand("qpdf --show-encryption --password=" + Quote(row.UserPassword) + " " + Quote(file))
                    .Output;
            };
            // The rewritten file's description must equal the source's, so revision, permissions
            // and methods carry over as far as qpdf reports them.
            EXPECT_EQ(methods(dir.File(testing::TestName(name) + ".rewritten.pdf")), methods(path)) << name;
        }
    }
}

// --remove-metadata with --rewrite: nothing of the information values or the XMP packet is left,
// in the bytes or in any stream decoded.
TEST(Rewrite, RemovedMetadataIsNowhere)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    const std::string source = std::string(PARAVEL_SOURCE_DIR) + "/tests/fixtures/producers/pdftex-hyperxmp.pdf";
    TempDir dir;
    const std::string out = dir.File("out.pdf");
    std::string said;
    // The source carries both an information dictionary and an XMP packet, and both must go.
    ASSERT_EQ(RunSet({source, "-o", out, "--remove-metadata", "--rewrite"}, said), 0) << said;
    const std::string flat = dir.File("flat.pdf");
    // The source is unencrypted, so qpdf needs no password and only flattens and decodes.
    const auto flatten = RunCommand("qpdf --qdf --object-streams=disable --decode-level=generalized " + Quote(out) +
                                    " " + Quote(flat) + " 2>&1");
    EXPECT_LE(flatten.Status, 3) << flatten.Output;
    // Raw and flattened bytes are joined so that one count covers both.
    const std::string bytes = ReadFileBytes(out) + ReadFileBytes(flat);
    // Neither the old values, the XMP root element, nor the /Metadata and /Producer keys may
    // occur.
    for (const char* old : {"pdfTeX XMP Fixture", "Ann Author", "x:xmpmeta", "/Metadata", "/Producer"})
        EXPECT_EQ(Count(bytes, old), 0u) << old;
    // exiftool is asserted only after the byte checks, so those checks still report without it.
    ASSERT_TRUE(testing::ToolAvailable("exiftool"));
    // exiftool prints nothing when the file has no Dublin Core XMP values.
    EXPECT_EQ(RunCommand("exiftool -s3 -XMP-dc:all " + Quote(out)).Output, "");
}

// A signed file is refused unless --force (every signature would be invalidated); a file the
// library refuses is reported with its reason; neither leaves an output behind.
TEST(Rewrite, RefusedFilesLeaveNothing)
{
    TempDir dir;
    std::string why;
    // Certification 0 gives an approval signature. When the fixture cannot be made, why holds the
    // reason.
    const std::optional<std::string> signedFile = testing::MakeSignedPdf(dir, "signed.pdf", 0, why);
    ASSERT_TRUE(signedFile) << why;
    const std::string out = dir.File("out.pdf");
    std::string said;
    // Without --force the save fails with status 1, names the signature in its message and writes
    // no output.
    EXPECT_EQ(RunSet({*signedFile, "-o", out, "--author", "B", "--rewrite"}, said), 1) << said;
    EXPECT_NE(said.find("署名"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(out));
    // With --force the same save succeeds and warns that the signatures are invalidated.
    ASSERT_EQ(RunSet({*signedFile, "-o", out, "--author", "B", "--rewrite", "--force"}, said), 0) << said;
    EXPECT_NE(said.find("署名はすべて無効"), std::string::npos) << said;
    std::filesystem::remove(out);
    // An object whose stream length is wrong: the library would have to repair the file.
    const std::string broken = dir.Write(
        "broken.pdf", testing::PdfTemplate::Build(
                          "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                          "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                          "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Contents 4 0 R >>\nendobj\n"
                          "{{obj 4 0}}\n<< /Length 999 >>\nstream\nq Q\nendstream\nendobj\n"
                          "{{obj 5 0}}\n<< /Author (A) >>\nendobj\n"
                          "{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n"));
    // The broken file's bytes are kept to show that the refused save leaves it untouched.
    const std::string before = ReadFileBytes(broken);
    // With no -o the save targets the source itself. A /Length far beyond the stream body makes
    // the rewrite fail with status 1.
    EXPECT_EQ(RunSet({broken, "--author", "B", "--rewrite"}, said), 1) << said;
    EXPECT_NE(said.find("履歴を残さずに書き直せません"), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(broken), before);
    // No temporary file of either save is left beside the targets.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

}  // namespace
}  // namespace pdfparavel
