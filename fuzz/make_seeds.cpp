// Writes the seed corpora of the fuzz targets: small documents from the test builder
// that reach every reader and writer path, and raw string and date values.

#include "support/PdfBuilder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using pdfparavel::testing::CommandResult;
using pdfparavel::testing::MinimalPdf;
using pdfparavel::testing::PdfTemplate;
using pdfparavel::testing::ReadFileBytes;
using pdfparavel::testing::RunCommand;
using pdfparavel::testing::TempDir;

void WriteAll(const std::filesystem::path& folder, const std::vector<std::string>& seeds)
{
    std::filesystem::create_directories(folder);
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary | std::ios::trunc);
        out << seeds[i];
    }
}

std::vector<std::string> Documents()
{
    return {
        MinimalPdf(),
        MinimalPdf("<< /Title <FEFF30BF30A430C830EB> /Author (\\376\\377\\000A) /Subject (a (nested) string) "
                   "/CreationDate (D:20010203040506+09'00') /ModDate (D:2001) /Trapped /True /Custom 5 0 R >>",
                   "/PageMode /FullScreen /PageLayout /TwoColumnLeft /OpenAction [4 0 R /FitR 1 2 3 4] "
                   "/ViewerPreferences << /HideToolbar true /Direction /R2L /NonFullScreenPageMode /UseThumbs >>",
                   3),
        MinimalPdf("", "/OpenAction << /S /GoTo /D [3 0 R /XYZ null null 1.25] >> % comment\n/PageMode /UseOutlines",
                   2),
        MinimalPdf("<< /Title (Short) >>", "/OpenAction 5 0 R", 1, "1.3"),
        // A named destination, looked up in /Dests and in the /Names tree.
        MinimalPdf("",
                   "/OpenAction (b) /Dests << /a [3 0 R /Fit] >> /Names << /Dests << /Kids [<< /Limits [(a) (c)] "
                   "/Names [(a) [3 0 R /FitV 5] (b) [4 0 R /XYZ null null 0.66]] >>] >> >>",
                   2),
        PdfTemplate::Build(
            "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
            "{{obj 2 0}}\n<< /Type /Pages /Kids 3 0 R /Count {{len 1}} /MediaBox [0 0 595.276 841.89] >>\nendobj\n"
            "{{obj 3 0}}\n[4 0 R]\nendobj\n"
            "{{obj 4 0}}\n<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] >>\nendobj\n"
            "{{obj 5 0}}\n<< /Type /Page /Parent 4 0 R /Contents 6 0 R >>\nendobj\n"
            "{{obj 6 0}}\n<< /Length 7 0 R >>\nstream\r\nBT endobj ET\nendstream\nendobj\n"
            "{{obj 7 0}}\n13\nendobj\n"
            "{{xref crlf}}trailer\n<< /Size 8 /Root 1 0 R /ID [<0102><0304>] >>\n{{startxref}}\n%%EOF\n"),
        PdfTemplate::Build(
            "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
            "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
            "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
            "{{obj 4 0}}\n<< /Title (Old) >>\nendobj\n"
            "{{xref lf}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n{{xrefat 0}}\n%%EOF\n"
            "{{obj 5 0}}\n<< /Title (New) /Producer <4142> >>\nendobj\n{{free 4}}"
            "{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R /Prev {{prev}} >>\n{{startxref}}\n%%EOF"),
        // An object stream (extending another) under a compressed cross-reference stream.
        PdfTemplate::Build(
            "%PDF-1.5\n{{objstm 8}}{{member 6}}<< /Title (Base) >>{{endobjstm}}"
            "{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R /Version /2.0 >> {{member 2}}<< "
            "/Type /Pages /Kids [3 0 R] /Count 1 >>{{endobjstm| /Extends 8 0 R}}"
            "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
            "{{xrefstream 7 1 2 1 paeth| /Root 1 0 R /Info 6 0 R /ID [<aa> <bb>]}}{{startxref}}\n%%EOF\n"),
        // A hybrid file: the table's trailer points at a stream listing the object-stream members.
        PdfTemplate::Build("%PDF-1.5\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                           "{{objstm 4}}{{member 2}}<< /Type /Pages /Kids [3 0 R] /Count 1 >> {{member 5}}<< /Title "
                           "(New) >>{{endobjstm}}{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                           "{{xrefstream 6 1 2 1 up hidden}}{{xref}}trailer\n<< /Size 7 /Root 1 0 R /Info 5 0 R "
                           "/XRefStm {{offset 6}} >>\n{{startxref}}\n%%EOF\n"),
        // A table revised by an uncompressed cross-reference stream with wide fields.
        PdfTemplate::Build("%PDF-1.7\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                           "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                           "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                           "{{xref}}trailer\n<< /Size 4 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n"
                           "{{obj 4 0}}\n<< /Title (New) >>\nendobj\n"
                           "{{xrefstream 5 2 8 4 tiff| /Root 1 0 R /Info 4 0 R}}{{startxref}}\n%%EOF\n"),
    };
}

// Damaged documents, so that the lenient table reading and the reconstruction are reached at once.
std::vector<std::string> DamagedDocuments()
{
    const std::string sound = MinimalPdf("<< /Title (Damaged) /Author (Kept) >>", "", 2);
    const auto replaced = [&sound](std::string_view from, std::string_view to) {
        std::string pdf = sound;
        if (const size_t at = pdf.find(from); at != std::string::npos)
            pdf.replace(at, from.size(), to);
        return pdf;
    };
    std::string entries21 = sound;
    for (size_t at = entries21.find(" n \n"); at != std::string::npos; at = entries21.find(" n \n", at + 5))
        entries21.replace(at, 4, " n \r\n");
    return {
        entries21,
        replaced("xref\n0 ", "xref\n1 "),
        replaced("startxref\n", "startxref\n7"),
        sound.substr(0, sound.find("startxref")),
        sound.substr(0, sound.find("xref\n")),
        replaced("%PDF-1.4\n", "%PDF-1.4\n%moved\n"),
        replaced("\nendobj\n", "\n      \n"),
    };
}

// Encrypted documents as qpdf writes them (RC4 40 and 128 bit, AES-128 and AES-256, the user
// password empty), so that the security handler and decryption are reached at once. None
// where qpdf is missing.
std::vector<std::string> EncryptedDocuments()
{
    std::vector<std::string> documents;
    const TempDir dir;
    const std::string source = dir.Write("plain.pdf", MinimalPdf("<< /Title (Secret) /Author <FEFF30BF> >>", "", 2));
    const char* keys[] = {"40", "128 --use-aes=n", "128 --use-aes=y", "256"};
    for (const char* key : keys) {
        const std::string target = dir.File("encrypted.pdf");
        const CommandResult result = RunCommand("qpdf --allow-weak-crypto --encrypt '' owner " + std::string(key) +
                                                " -- '" + source + "' '" + target + "' 2>/dev/null");
        if (result.Status == 0)
            documents.push_back(ReadFileBytes(target));
    }
    return documents;
}

// Encrypted documents whose user password is "user" and owner password "owner", besides the
// ones with an empty user password: every revision's key derivation and both authentications.
std::vector<std::string> EncryptedWithPasswords()
{
    std::vector<std::string> documents = EncryptedDocuments();
    const TempDir dir;
    const std::string source = dir.Write("plain.pdf", MinimalPdf("<< /Title (Secret) >>", "", 1));
    const char* keys[] = {"40", "128 --use-aes=y", "256"};
    for (const char* key : keys) {
        const std::string target = dir.File("encrypted.pdf");
        const CommandResult result = RunCommand("qpdf --allow-weak-crypto --encrypt user owner " + std::string(key) +
                                                " -- '" + source + "' '" + target + "' 2>/dev/null");
        if (result.Status == 0)
            documents.push_back(ReadFileBytes(target));
    }
    return documents;
}

const char* const kPacketStart = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
const char* const kPacketEnd = "\n<?xpacket end=\"w\"?>";

std::string Packet(const std::string& description)
{
    return std::string(kPacketStart) +
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
           description + "</rdf:RDF></x:xmpmeta>" + kPacketEnd;
}

// Packets as producers write them: LibreOffice's, hyperxmp's titles in several languages,
// attributes for simple values, PDF/A identification, an empty packet and damaged ones.
std::vector<std::string> Packets()
{
    const std::string ns = " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\""
                           " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
    return {
        Packet("<rdf:Description rdf:about=\"\"" + ns +
               "><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Title</rdf:li></rdf:Alt></dc:title>"
               "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator>"
               "<pdf:Keywords>k1, k2</pdf:Keywords><pdf:Producer>LibreOffice</pdf:Producer>"
               "<xmp:CreateDate>2024-01-02T03:04:05+09:00</xmp:CreateDate></rdf:Description>"),
        Packet("<rdf:Description rdf:about=\"\"" + ns +
               "><dc:title><rdf:Alt><rdf:li xml:lang=\"ja\">題名</rdf:li><rdf:li xml:lang=\"en\">Title</rdf:li>"
               "</rdf:Alt></dc:title><dc:subject><rdf:Bag><rdf:li>k1</rdf:li><rdf:li>k2</rdf:li></rdf:Bag>"
               "</dc:subject></rdf:Description>"),
        Packet("<rdf:Description rdf:about=\"\"" + ns +
               " pdf:Producer=\"Ghostscript\" xmp:ModifyDate=\"2001-02-03\" pdf:Trapped=\"False\"/>"),
        Packet("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
               "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>"),
        std::string(kPacketStart) + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>" + kPacketEnd,
        Packet("<rdf:Description rdf:about=\"\"" + ns + "><dc:title><rdf:Alt><rdf:li>unclosed"),
        "<x:xmpmeta",
    };
}

// --from-json inputs as show --json prints them, with the kinds a damaged file gives.
std::vector<std::string> JsonProperties()
{
    return {
        R"({"info": {"Title": "New", "Author": "A; B", "Keywords": "", "CreationDate": "2001-02-03 04:05:06"},)"
        R"( "view": {"PageLayout": 2, "PageMode": 1, "OpenPage": 2, "Zoom": 3}})",
        R"({"file": "other.pdf", "info": {"Title": "x"}})" "\n" R"({"info": {"Subject": "\u3042\ud83d\ude00"}})",
        R"({"view": {"PageLayoutValue": "TwoPageRight", "PageModeValue": "UseAttachments", "HideToolbar": true}})",
        R"({"info": {"Title": 5, "ModDate": "D:2001"}, "view": {"OpenPage": -1}})",
        R"([{"info": {}}])",
        R"({"info": {"Title": "a\u0000b"}})",
    };
}

std::vector<std::string> Strings()
{
    return {
        "(plain)",
        "(a (b) c)",
        "(\\101\\1012\\61)",
        "(\\376\\377\\000A\\000\\(\\0001\\000\\)0B)",
        "(\xFE\xFF\x00\x1Bja\x00\x1B\x30\x42)",
        "<FEFF001B6A61001B3042>",
        "<48 65 6c 6c 6F7>",
        "<4142004344>",
        "  12 0 R >>",
        "(D:20010203040506+09'00')",
        "(D:2001)",
        "(\\\r\nx\\q)",
    };
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path root = argv[1];
    auto documents = Documents();
    for (std::string& damaged : DamagedDocuments())
        documents.push_back(std::move(damaged));
    // Key derivation costs as much as all the rest of an open: encrypted seeds go to the
    // target of their own, so that the others spend their executions on structure.
    WriteAll(root / "open", documents);
    WriteAll(root / "save", documents);
    WriteAll(root / "gui_open", documents);
    WriteAll(root / "strings", Strings());
    WriteAll(root / "revisions", documents);
    WriteAll(root / "crypt", EncryptedWithPasswords());
    WriteAll(root / "xmp", Packets());
    WriteAll(root / "json", JsonProperties());
    return 0;
}
