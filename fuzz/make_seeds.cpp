// Writes the seed corpora of the fuzz targets: small documents from the test builder
// that reach every reader and writer path, and raw string and date values.

#include "support/PdfBuilder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using pdfparavel::testing::CommandResult;
using pdfparavel::testing::Deflate;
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
        // Bytes after the last end marker, and a /Prev that leads back to its own section:
        // both open by a scan of the file, with no revision boundary.
        sound + std::string(4096, 'A'),
        PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                           "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                           "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                           "{{xref}}trailer\n<< /Size 4 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n"
                           "{{obj 4 0}}\n<< /Title (Loop) >>\nendobj\n{{section}}xref\n4 1\n{{entry 4}}"
                           "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev {{xrefat 1}} >>\n{{startxref}}\n%%EOF\n"),
        // An object stream of a few kilobytes that inflates past what the reader takes.
        PdfTemplate::Build("%PDF-1.5\n{{objstm 4}}{{member 1}}<< /Type /Catalog /Pages 2 0 R >>" +
                           std::string(17 * 1024 * 1024, ' ') +
                           "{{endobjstm flate}}{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                           "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                           "{{xrefstream 5 1 2 1 none| /Root 1 0 R}}{{startxref}}\n%%EOF\n"),
        // A cross-reference stream claiming more entries than any number the file may use.
        [] {
            std::string pdf = PdfTemplate::Build("%PDF-1.5\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                                                 "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                                                 "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                                                 "{{xrefstream 4 1 4 2 up| /Root 1 0 R}}{{startxref}}\n%%EOF\n");
            return pdf.replace(pdf.find("/Size 5 "), 8, "/Size 8388607 ");
        }(),
    };
}

// A file whose objects lie in object streams, damaged: its cross-reference stream lost (the
// reconstruction must find the members in their streams), and an object stream whose header
// points past its data.
std::vector<std::string> DamagedObjectStreams()
{
    const std::string sound = PdfTemplate::Build(
        "%PDF-1.5\n{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R >> {{member 2}}<< /Type /Pages "
        "/Kids [3 0 R] /Count 1 >> {{member 4}}<< /Title (In a stream) >>{{endobjstm flate}}"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{xrefstream 6 1 2 1 up| /Root 1 0 R /Info 4 0 R}}{{startxref}}\n%%EOF\n");
    std::string lost = sound;
    lost.replace(lost.find("/Type /XRef"), 11, "/Type /XXXX");
    lost.replace(lost.rfind("startxref\n") + 10, 1, "9");
    std::string pastData = PdfTemplate::Build(
        "%PDF-1.5\n{{objstm 5}}{{member 4}}<< /Title (In a stream) >>{{endobjstm}}"
        "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{xrefstream 6 1 2 1 none| /Root 1 0 R /Info 4 0 R}}{{startxref}}\n%%EOF\n");
    pastData.replace(pastData.find("/First "), 7, "/First 9");
    return {sound, lost, pastData};
}

// Many updates, each a new information object: the revisions read one after another.
std::string ManyUpdates()
{
    std::string text = "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                       "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                       "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                       "{{xref}}trailer\n<< /Size 4 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n";
    for (int i = 4; i < 40; ++i)
        text += "{{obj " + std::to_string(i) + " 0}}\n<< /Title (" + std::to_string(i) +
                ") >>\nendobj\n{{xref}}trailer\n<< /Size " + std::to_string(i + 1) + " /Root 1 0 R /Info " +
                std::to_string(i) + " 0 R /Prev {{prev}} >>\n{{startxref}}\n%%EOF\n";
    return PdfTemplate::Build(text);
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

// Encrypted documents with a metadata stream, so that stream decryption is reached for each
// method: RC4 40 bit, RC4 under a crypt filter (revision 4), AES-128 with the metadata left in
// clear, AES-256 of revision 5 (user password "user") and of revision 6; one denies printing
// and changes, for the permission words. Written by qpdf; none where it is missing.
std::vector<std::string> EncryptedWithMetadata(const std::string& plain)
{
    std::vector<std::string> documents;
    const TempDir dir;
    const std::string source = dir.Write("plain.pdf", plain);
    const char* keys[] = {"'' owner 40",
                          "'' owner 128 --use-aes=n --force-V4",
                          "'' owner 128 --use-aes=y --cleartext-metadata",
                          "'' owner 128 --use-aes=y -- --object-streams=generate",
                          "user owner 256 --force-R5",
                          "'' owner 256 --print=none --modify=none"};
    for (const char* key : keys) {
        const std::string target = dir.File("encrypted.pdf");
        const CommandResult result = RunCommand("qpdf --allow-weak-crypto --encrypt " + std::string(key) + " -- '" +
                                                source + "' '" + target + "' 2>/dev/null");
        if (result.Status == 0)
            documents.push_back(ReadFileBytes(target));
    }
    return documents;
}

// An encrypted string written as a literal with octal escapes instead of qpdf's hex string:
// the bytes must come out the same before decryption.
std::string WithOctalLiteral(const std::string& encrypted)
{
    std::string pdf = encrypted;
    const size_t title = pdf.find("/Title <");
    if (title == std::string::npos)
        return pdf;
    const size_t start = title + 7;
    const size_t end = pdf.find('>', start);
    std::string literal = "(";
    for (size_t at = start + 1; at + 1 < end; at += 2) {
        const int byte = std::stoi(pdf.substr(at, 2), nullptr, 16);
        literal += '\\';
        literal += static_cast<char>('0' + (byte >> 6));
        literal += static_cast<char>('0' + (byte >> 3 & 7));
        literal += static_cast<char>('0' + (byte & 7));
    }
    literal += ')';
    pdf.replace(start, end + 1 - start, literal);
    // The objects after the string moved: their table entries and the table's offset move too.
    const auto delta = static_cast<int64_t>(literal.size()) - static_cast<int64_t>(end + 1 - start);
    const size_t table = pdf.rfind("\nxref\n");
    if (table == std::string::npos || table < start)
        return pdf;
    for (size_t line = pdf.find('\n', pdf.find('\n', table + 6) + 1) + 1; line + 20 <= pdf.size() &&
                                                                           pdf.compare(line + 17, 1, "n") == 0;
         line += 20) {
        const int64_t offset = std::stoll(pdf.substr(line, 10));
        if (offset > static_cast<int64_t>(start)) {
            const std::string moved = std::to_string(offset + delta);
            pdf.replace(line, 10, std::string(10 - moved.size(), '0') + moved);
        }
    }
    const size_t startxref = pdf.rfind("startxref\n") + 10;
    const size_t digits = pdf.find('\n', startxref) - startxref;
    pdf.replace(startxref, digits, std::to_string(std::stoll(pdf.substr(startxref, digits)) + delta));
    return pdf;
}

// One encryption dictionary (of revision 4, RC4 under a crypt filter) damaged in each way the
// security handler refuses: an unknown or public-key handler, version, revision, key length,
// crypt filter or method, a version and revision that disagree, a missing and a short entry.
std::vector<std::string> DamagedEncryption(const std::string& encrypted)
{
    const std::pair<std::string_view, std::string_view> damages[] = {
        {"/Filter /Standard", "/Filter /Standarx"}, {"/Filter /Standard", "/Filter /Adobe.PubSec"},
        {"/V 4", "/V 9"},                           {"/R 4", "/R 9"},
        {"/R 4", "/R 2"},                           {"/R 4", "/R 5"},
        {"/Length 16", "/Length 17"},
        {"/StmF /StdCF", "/StmF /NoneF"},           {"/CFM /V2", "/CFM /V9"},
        {"/O <", "/Q <"},                           {"/O <", "/O()/X<"},
    };
    std::vector<std::string> documents;
    for (const auto& [from, to] : damages) {
        std::string pdf = encrypted;
        if (const size_t at = pdf.find(from); at != std::string::npos) {
            pdf.replace(at, from.size(), to);
            documents.push_back(std::move(pdf));
        }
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

// A packet whose values disagree with the information dictionary of MetadataPdf.
std::string DisagreeingPacket()
{
    return Packet("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                  "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                  "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">XMP title</rdf:li></rdf:Alt></dc:title>"
                  "<dc:subject><rdf:Bag><rdf:li>x</rdf:li><rdf:li>y</rdf:li></rdf:Bag></dc:subject>"
                  "<pdf:Keywords>x, y</pdf:Keywords>"
                  "<xmp:ModifyDate>2001-02-03T04:05:06+09:00</xmp:ModifyDate></rdf:Description>");
}

// Packets as producers write them: LibreOffice's, hyperxmp's titles in several languages,
// attributes for simple values, PDF/A identification, an empty packet and damaged ones.
std::vector<std::string> Packets()
{
    const std::string ns = " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\""
                           " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<dc:s rdf:parseType=\"Resource\">";
    for (int i = 0; i < 300; ++i)
        deep += "</dc:s>";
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
        DisagreeingPacket(),
        // Nested deeper than the toolkit is given; a document type; tags that do not nest.
        Packet("<rdf:Description rdf:about=\"\"" + ns + ">" + deep + "</rdf:Description>"),
        "<!DOCTYPE x [<!ENTITY a \"aa\">]>" + Packet(""),
        Packet("<!-- <a><a> --><rdf:Description rdf:about=\"\"" + ns +
               "><dc:source><![CDATA[<a><a>]]></dc:source><?pi <a>?></rdf:Description>"),
    };
}

// ASCII85 as a PDF filter writes it: groups of five, "z" for four zero bytes, "~>" at the end.
std::string Ascii85(std::string_view data)
{
    std::string out;
    for (size_t at = 0; at < data.size(); at += 4) {
        const size_t count = std::min<size_t>(4, data.size() - at);
        uint32_t word = 0;
        for (size_t i = 0; i < 4; ++i)
            word = word << 8 | (i < count ? static_cast<unsigned char>(data[at + i]) : 0U);
        if (word == 0 && count == 4) {
            out += 'z';
            continue;
        }
        char group[5];
        for (int i = 4; i >= 0; --i) {
            group[i] = static_cast<char>('!' + word % 85);
            word /= 85;
        }
        out.append(group, count + 1);
    }
    return out + "~>";
}

std::string Hex(std::string_view data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : data) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out + '>';
}

// A document whose catalog has a metadata stream (object 4, its data as given with the
// filter entry FILTER and a /Length of LENGTH) and an information dictionary 5 that
// disagrees with the packet; object 6 is free for the caller's extra object.
std::string MetadataPdf(std::string_view data, std::string_view filter, std::string_view length,
                        std::string_view extra = "")
{
    return PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Type /Metadata /Subtype /XML" + std::string(filter) + " /Length " + std::string(length) +
        " >>\nstream\n" + std::string(data) + "\nendstream\nendobj\n"
        "{{obj 5 0}}\n<< /Title (Info title) /Keywords (a; b) /ModDate (D:20010203040506+09'00') >>\nendobj\n" +
        std::string(extra) + "{{xref}}trailer\n<< /Size " + (extra.empty() ? "6" : "7") +
        " /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n");
}

// Documents with a metadata stream: plain, compressed with an indirect length, behind the
// ASCII filters, and one whose packet a save blanked; so that reading, comparing and editing
// the packet are reached from a whole file.
std::vector<std::string> MetadataDocuments()
{
    const std::string packet = DisagreeingPacket();
    const std::string deflated = Deflate(packet);
    const std::string blank = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                              "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                              "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>\n" +
                              std::string(40, ' ') + "<?xpacket end=\"w\"?>";
    return {
        MetadataPdf(packet, "", std::to_string(packet.size())),
        MetadataPdf(deflated, " /Filter /FlateDecode", "6 0 R",
                    "{{obj 6 0}}\n" + std::to_string(deflated.size()) + "\nendobj\n"),
        MetadataPdf(Ascii85(deflated), " /Filter [/ASCII85Decode /FlateDecode]",
                    std::to_string(Ascii85(deflated).size())),
        MetadataPdf(Hex(packet), " /Filter /AHx /DecodeParms null", std::to_string(Hex(packet).size())),
        MetadataPdf(blank, " /Filter []", std::to_string(blank.size())),
        // Compressed data cut short: the streaming inflation gives the verdict.
        MetadataPdf(deflated.substr(0, deflated.size() / 2), " /Filter /Fl",
                    std::to_string(deflated.size() / 2)),
    };
}

// A signed document later revised: the signature's byte range covers the first revision
// (less its /Contents), and a second revision changes the title. Reaches the signature
// reading of the revision listing and the writer's care for signed files.
std::string SignedAndRevised()
{
    const std::string width = "0000000000";
    std::string pdf = PdfTemplate::Build(
        "%PDF-1.7\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>\n"
        "endobj\n{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>\nendobj\n"
        "{{obj 4 0}}\n<< /FT /Sig /T (S1) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R /V 5 0 R >>\n"
        "endobj\n{{obj 5 0}}\n<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 " +
        width + " " + width + " " + width + "] /Contents <" + std::string(64, '0') +
        "> /M (D:20200101000000Z) >>\nendobj\n{{obj 6 0}}\n<< /Title (Signed) >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 7 /Root 1 0 R /Info 6 0 R >>\n{{startxref}}\n%%EOF\n"
        "{{obj 6 0}}\n<< /Title (Changed after signing) >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 7 /Root 1 0 R /Info 6 0 R /Prev {{prev}} >>\n{{startxref}}\n%%EOF\n");
    const size_t contents = pdf.find("/Contents <") + 10;
    const size_t after = pdf.find('>', contents) + 1;
    const size_t signedEnd = pdf.find("%%EOF\n") + 6;
    const auto field = [&width](size_t value) {
        const std::string digits = std::to_string(value);
        return std::string(width.size() - digits.size(), '0') + digits;
    };
    const size_t range = pdf.find("/ByteRange [0 ") + 14;
    pdf.replace(range, 32, field(contents) + " " + field(after) + " " + field(signedEnd - after));
    return pdf;
}

// Signatures a save must find, before it blanks the old information dictionary, without the
// append-only flag: a /ByteRange in the file's bytes, and one kept with the catalog and the
// form in a compressed object stream, which only the form's fields show.
std::vector<std::string> SignedWithoutAppendOnly()
{
    std::string visible = SignedAndRevised();
    visible.replace(visible.find("/SigFlags 3"), 11, "/SigFlags 1");
    const std::string hidden = PdfTemplate::Build(
        "%PDF-1.7\n{{objstm 6}}{{member 1}}<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >> "
        "{{member 2}}<< /Type /Pages /Kids [3 0 R] /Count 1 >> {{member 4}}<< /FT /Sig /T (S1) /V 5 0 R >> "
        "{{member 5}}<< /Type /Sig /ByteRange [0 10 20 30] /Contents <00> >>{{endobjstm flate}}"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n{{obj 8 0}}\n<< /Title (Hidden) >>\nendobj\n"
        "{{xrefstream 7 1 2 1 none| /Root 1 0 R /Info 8 0 R}}{{startxref}}\n%%EOF\n");
    return {visible, hidden};
}

// Values the catalog holds by reference: the viewer preferences and the open action.
std::string IndirectViewValues()
{
    return PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /ViewerPreferences 4 0 R /OpenAction 5 0 R "
        "/PageMode /FullScreen >>\nendobj\n{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{obj 4 0}}\n<< /FitWindow true /CenterWindow false /DisplayDocTitle true /NonFullScreenPageMode "
        "/UseOC /Direction /L2R >>\nendobj\n{{obj 5 0}}\n[3 0 R /FitH 700]\nendobj\n"
        "{{xref}}trailer\n<< /Size 6 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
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
        R"({"view": {"PageMode": 4, "OpenAction": {"Kind": 3, "Zoom": 1.5, "PageNumber": 2},)"
        R"( "ViewerPreferences": {"NonFullScreenPageMode": 2, "FitWindow": 1, "CenterWindow": 0,)"
        R"( "DisplayDocTitle": 1, "HideMenubar": 1, "HideToolbar": 0, "HideWindowUI": 1, "Direction": 1}}})",
        R"({"view": {"PageLayoutValue": null, "PageModeValue": 7, "OpenAction": {"PageNumber": null}}})",
        R"({"view": {"ViewerPreferences": [], "OpenAction": "x"}, "info": {"CreationDate": "2001"}})",
        R"({"info": {"Title": "[[[{{"}, "x": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}})",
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
    for (std::string& damaged : DamagedObjectStreams())
        documents.push_back(std::move(damaged));
    for (std::string& metadata : MetadataDocuments())
        documents.push_back(std::move(metadata));
    documents.push_back(SignedAndRevised());
    documents.push_back(IndirectViewValues());
    for (std::string& signedFile : SignedWithoutAppendOnly())
        documents.push_back(std::move(signedFile));
    // Stream decryption of each method, the permission words and the refusals of damaged
    // encryption dictionaries, from one plain file with a metadata stream.
    const std::string withMetadata = MetadataDocuments().front();
    std::vector<std::string> encrypted = EncryptedWithPasswords();
    const std::vector<std::string> encryptedMetadata = EncryptedWithMetadata(withMetadata);
    encrypted.insert(encrypted.end(), encryptedMetadata.begin(), encryptedMetadata.end());
    if (!encryptedMetadata.empty())
        encrypted.push_back(WithOctalLiteral(encryptedMetadata.front()));
    if (encryptedMetadata.size() > 1)
        for (std::string& damaged : DamagedEncryption(encryptedMetadata[1]))
            encrypted.push_back(std::move(damaged));
    // Key derivation costs as much as all the rest of an open: encrypted seeds go to the
    // target of their own, so that the others spend their executions on structure.
    WriteAll(root / "open", documents);
    WriteAll(root / "save", documents);
    WriteAll(root / "gui_open", documents);
    WriteAll(root / "strings", Strings());
    // The listing of an encrypted file's revisions shows its permissions: one file that denies
    // some is enough here, key derivation being costly.
    std::vector<std::string> revisions = documents;
    if (!encryptedMetadata.empty())
        revisions.push_back(encryptedMetadata.back());
    revisions.push_back(ManyUpdates());
    WriteAll(root / "revisions", revisions);
    WriteAll(root / "crypt", encrypted);
    WriteAll(root / "xmp", Packets());
    WriteAll(root / "json", JsonProperties());
    return 0;
}
