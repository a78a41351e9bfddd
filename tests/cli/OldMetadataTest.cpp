// What a save leaves of the values it replaced: the earlier XMP packet is blanked in place like
// the earlier information dictionary, and where it cannot be the save says so. Checked by
// searching the saved bytes (and every stream in them, inflated) for the removed author, and by
// reading the original revision back with qpdf.

#include "Revisions.h"
#include "Set.h"
#include "Show.h"

#include "app/AppMessages.h"
#include "model/XmpMetadata.h"
#include "reader/ObjectStore.h"
#include "reader/PDFAnalyst.h"
#include "reader/StreamData.h"
#include "support/FixedClock.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace pdfparavel {
namespace {

using testing::PdfTemplate;
using testing::Quote;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::TempDir;

constexpr std::string_view kOldAuthor = "Ann Oldname";

std::string Packet()
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
           "   <dc:creator><rdf:Seq><rdf:li>" +
           std::string(kOldAuthor) +
           "</rdf:li></rdf:Seq></dc:creator>\n"
           "  </rdf:Description>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n" +
           std::string(600, ' ') + "\n<?xpacket end=\"w\"?>";
}

std::string MetadataObject(bool flate)
{
    const std::string data = flate ? testing::Deflate(Packet()) : Packet();
    return "{{obj 4 0}}\n<< /Type /Metadata /Subtype /XML" + std::string(flate ? " /Filter /FlateDecode" : "") +
           " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
}

// Catalog 1, pages 2 and 3, metadata 4, information 5; `catalogExtra` goes into the catalog.
std::string Document(bool flate, std::string_view catalogExtra = "")
{
    return PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R" + std::string(catalogExtra) +
        " >>\nendobj\n{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n" +
        MetadataObject(flate) + "{{obj 5 0}}\n<< /Author (" + std::string(kOldAuthor) +
        ") >>\nendobj\n{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n");
}

// The catalog and the information dictionary in a compressed object stream; the metadata
// stream (never a member) in the file.
std::string DocumentWithObjectStream()
{
    return PdfTemplate::Build("%PDF-1.5\n{{objstm 6}}{{member 1}}<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >> "
                              "{{member 2}}<< /Type /Pages /Kids [3 0 R] /Count 1 >> {{member 5}}<< /Author (" +
                              std::string(kOldAuthor) + ") >>{{endobjstm flate}}" +
                              "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n" +
                              MetadataObject(false) +
                              "{{xrefstream 7 1 2 1 up| /Root 1 0 R /Info 5 0 R}}{{startxref}}\n%%EOF\n");
}

size_t Count(std::string_view text, std::string_view needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// How often the needle stands in the data of the file's Flate streams, each inflated (those
// that do not inflate, encrypted ones among them, count for nothing).
size_t CountInflated(const std::string& bytes, std::string_view needle)
{
    size_t count = 0;
    for (size_t at = bytes.find("stream\n"); at != std::string::npos; at = bytes.find("stream\n", at + 1)) {
        if (at >= 3 && bytes.compare(at - 3, 3, "end") == 0)
            continue;
        const size_t start = at + 7;
        const size_t end = bytes.find("endstream", start);
        if (end == std::string::npos)
            break;
        try {
            const std::vector<uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(end));
            const std::vector<uint8_t> plain = Inflate(data, 1 << 24, -1);
            count += Count(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), needle);
        } catch (const std::exception&) {
            // Not Flate data.
        }
    }
    return count;
}

struct Source {
    const char* Name;
    std::string Bytes;
    // qpdf --encrypt arguments (user and owner password, key length, options), or none.
    std::string Encrypt;
    std::string Password;
    // Whether the earlier packet is blanked, and the note the save gives when it is not.
    bool MetadataBlanked;
    std::string_view MetadataNote;
    // Where the removed author may still be found: the raw bytes, the inflated streams.
    size_t RawLeft;
    size_t InflatedLeft;
};

TEST(OldMetadata, BlankedWhereItCanBeAndReportedWhereItCannot)
{
    const Source sources[] = {
        {"uncompressed", Document(false), "", "", true, "", 0, 0},
        {"Flate-compressed", Document(true), "", "", false, message::kOldMetadataKept, 0, 1},
        {"encrypted with RC4", Document(false), "user owner 128 --use-aes=n", "user", true, "", 0, 0},
        {"encrypted with AES-256", Document(false), "user owner 256", "user", true, "", 0, 0},
        {"encrypted, metadata left plain", Document(false), "user owner 256 --cleartext-metadata", "user", true, "",
         0, 0},
        // The information dictionary in the object stream cannot be blanked: the author stays there.
        {"beside an object stream", DocumentWithObjectStream(), "", "", true, "", 0, 1},
        // A file that may only be appended to: nothing old changes.
        {"signed (append only)", Document(false, " /AcroForm << /Fields [] /SigFlags 3 >>"), "", "", false,
         message::kOldMetadataKeptSigned, 2, 0},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.Name);
        TempDir dir;
        std::string in = dir.Write("in.pdf", source.Bytes);
        if (!source.Encrypt.empty()) {
            const std::string encrypted = dir.File("encrypted.pdf");
            const auto run = RunCommand("qpdf --allow-weak-crypto --compress-streams=n --encrypt " + source.Encrypt + " -- " + Quote(in) +
                                        " " + Quote(encrypted) + " 2>&1");
            ASSERT_EQ(run.Status, 0) << run.Output;
            in = encrypted;
        }
        const std::string before = ReadFileBytes(in);
        const std::string out = dir.File("out.pdf");
        testing::FixedClock clock;
        std::ostringstream said;
        std::vector<std::string> args = {in, "-o", out, "--author", ""};
        if (!source.Password.empty())
            args.insert(args.end(), {"--password", source.Password});
        ASSERT_EQ(cli::Set(args, said, said, &clock), 0) << said.str();
        const std::string after = ReadFileBytes(out);
        ASSERT_GT(after.size(), before.size());

        // Only the old packet's data changed among the old bytes; its original revision reads as
        // an empty packet (qpdf decrypts it where the file is encrypted).
        const std::string original = dir.Write("original.pdf", after.substr(0, before.size()));
        TPDFAnalyst analyst;
        analyst.SetPassword(source.Password);
        analyst.Open(original);
        const std::optional<std::string> packet = ReadMetadataPacket(analyst);
        ASSERT_TRUE(packet);
        EXPECT_EQ(IsBlankXmpPacket(*packet), source.MetadataBlanked) << *packet;
        if (source.MetadataBlanked) {
            const auto shown = RunCommand("qpdf --password=" + Quote(source.Password) +
                                          " --show-object=" + std::to_string(analyst.MetadataId()) + " --filtered-stream-data " + Quote(original));
            EXPECT_EQ(shown.Output, *packet);
            // Of the old bytes only the packet's data (its length kept, encrypted or not) and the
            // blanked information object changed.
            std::string expected = before;
            const PdfObject stream = analyst.Objects().Parse(analyst.MetadataId());
            const auto start = static_cast<size_t>(stream.DataStart);
            const auto length = static_cast<size_t>(stream.DataLength);
            expected.replace(start, length, after, start, length);
            if (analyst.Objects().Place(analyst.InfoId()) == ObjectPlace::InFile) {
                const auto info = static_cast<size_t>(analyst.ObjectOffsets()[static_cast<size_t>(analyst.InfoId())]);
                const auto size = static_cast<size_t>(analyst.GetObjectSize(analyst.InfoId()));
                expected.replace(info, size, after, info, size);
            }
            EXPECT_EQ(after.substr(0, before.size()), expected);
            const auto check = RunCommand("qpdf --check --password=" + Quote(source.Password) + " " + Quote(out));
            EXPECT_EQ(check.Status, 0) << check.Output;
        }
        const bool noted = !source.MetadataNote.empty();
        EXPECT_EQ(said.str().find(noted ? source.MetadataNote : "XMP メタデータ") != std::string::npos, noted)
            << said.str();

        EXPECT_EQ(Count(after, kOldAuthor), source.RawLeft);
        EXPECT_EQ(CountInflated(after, kOldAuthor), source.InflatedLeft);
    }
}

int RunSet(std::vector<std::string> args, std::string* said = nullptr)
{
    testing::FixedClock clock;
    std::ostringstream out;
    const int status = cli::Set(args, out, out, &clock);
    if (said)
        *said = out.str();
    return status;
}

std::string History(const std::string& path, bool json)
{
    cli::ShowOptions options;
    options.Json = json;
    options.History = true;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::ShowFiles({path}, options, out, err), 0) << err.str();
    return out.str();
}

// The history says of each earlier revision what is still readable: "消去済み" only where the
// bytes are gone. A blanked packet is gone; a compressed one still holds the removed author.
TEST(OldMetadata, HistorySaysWhatIsStillReadable)
{
    const struct {
        const char* Name;
        bool Flate;
        const char* State;
    } rows[] = {{"uncompressed", false, "blanked"}, {"Flate-compressed", true, "readable"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TempDir dir;
        const std::string path = dir.Write("doc.pdf", Document(row.Flate));
        ASSERT_EQ(RunSet({path, "--author", ""}), 0);
        const nlohmann::json history = nlohmann::json::parse(History(path, true))["history"];
        ASSERT_EQ(history.size(), 1u) << history.dump();
        EXPECT_TRUE(history[0]["blanked"].get<bool>());
        EXPECT_EQ(history[0]["metadata"]["id"], 4);
        EXPECT_EQ(history[0]["metadata"]["state"], row.State);
        const std::string readable = History(path, false);
        const bool kept = std::string_view(row.State) == "readable";
        EXPECT_EQ(history[0]["metadata"]["values"].value("Author", ""), kept ? kOldAuthor : "");
        EXPECT_EQ(readable.find("XMP メタデータ (オブジェクト 4) : " + std::string(kept ? "読める形で残っています\n    Author : Ann Oldname" : "消去済み")) !=
                      std::string::npos,
                  true)
            << readable;
        EXPECT_NE(readable.find("文書情報 (オブジェクト 5) : 消去済み"), std::string::npos) << readable;

        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(cli::RunRevisions({"--json", path}, out, err), 0) << err.str();
        const nlohmann::json revisions = nlohmann::json::parse(out.str())["revisions"];
        EXPECT_TRUE(revisions[0]["infoBlanked"].get<bool>());
        EXPECT_EQ(revisions[0]["metadata"]["state"], row.State);
        EXPECT_EQ(revisions[1]["metadata"]["state"], "readable");

        // The first revision back: its bytes, with what the later save blanked still blank.
        std::ostringstream revertOut;
        const std::string first = dir.File("first.pdf");
        ASSERT_EQ(cli::RunRevert({path, "--to", "1", "-o", first}, revertOut, err), 0) << err.str();
        EXPECT_NE(revertOut.str().find("消去されているため"), std::string::npos) << revertOut.str();
        EXPECT_EQ(Count(ReadFileBytes(first), kOldAuthor), 0u);
    }
}

// --remove-metadata: the information dictionary emptied, the catalog's /Metadata gone, the old
// copies blanked where they can be; the dry run lists it.
TEST(OldMetadata, RemoveMetadataLeavesNoneReadable)
{
    TempDir dir;
    const std::string path = dir.Write("doc.pdf", Document(false));
    std::string said;
    ASSERT_EQ(RunSet({path, "--remove-metadata", "--dry-run"}, &said), 0);
    EXPECT_NE(said.find("xmp: true → false"), std::string::npos) << said;
    EXPECT_NE(said.find("Author: \"Ann Oldname\" → \"\""), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(path), Document(false));

    const std::string out = dir.File("out.pdf");
    ASSERT_EQ(RunSet({path, "-o", out, "--remove-metadata"}, &said), 0) << said;
    const std::string bytes = ReadFileBytes(out);
    EXPECT_EQ(Count(bytes, kOldAuthor), 0u);
    TPDFAnalyst analyst;
    analyst.Open(out);
    EXPECT_EQ(analyst.MetadataId(), -1);
    ASSERT_TRUE(testing::ToolAvailable("pdfinfo"));
    const auto info = RunCommand("pdfinfo " + Quote(out));
    EXPECT_EQ(info.Output.find("Author"), std::string::npos) << info.Output;
    ASSERT_TRUE(testing::ToolAvailable("exiftool"));
    const auto xmp = RunCommand("exiftool -s3 -XMP-dc:all " + Quote(out));
    EXPECT_EQ(xmp.Output, "");
    const nlohmann::json history = nlohmann::json::parse(History(out, true))["history"];
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0]["blanked"].get<bool>());
    EXPECT_EQ(history[0]["metadata"]["state"], "blanked");
}

}  // namespace
}  // namespace pdfparavel
