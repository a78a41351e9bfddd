// Metadata as other programs see it after a save: texts in any script read back the
// same by us, poppler and pdf.js; the XMP packet kept in step with the information
// dictionary and everything else in it kept; dates in the machine's zone.

#include "Set.h"
#include "Show.h"

#include "model/PDFInfo.h"
#include "model/XmpMetadata.h"
#include "reader/PDFAnalyst.h"
#include "support/FixedClock.h"
#include "support/PdfBuilder.h"
#include "support/Pdfjs.h"
#include "text/CaseName.h"
#include "text/PDFCode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace pdfparavel {
namespace {

using testing::FixedClock;
using testing::PdfjsFolder;
using testing::PdfjsValue;
using testing::ReadFileBytes;
using testing::RunCommand;
using testing::TempDir;
using testing::ToolAvailable;

int RunSet(const std::vector<std::string>& args, std::string* errors = nullptr, std::string* output = nullptr)
{
    FixedClock clock;
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::Set(args, out, err, &clock);
    if (errors)
        *errors = err.str();
    if (output)
        *output = out.str();
    return status;
}

std::string ShowOutput(const std::string& path, bool json)
{
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::Show(path, json, out, err), 0) << err.str();
    return out.str();
}

std::unique_ptr<TPDFDocInfo> ReadInfo(const std::string& path)
{
    TPDFAnalyst analyst;
    analyst.Open(path);
    auto info = std::make_unique<TPDFDocInfo>();
    info->LoadFromAnalyst(&analyst, true);
    return info;
}

std::optional<std::string> ReadPacket(const std::string& path)
{
    TPDFAnalyst analyst;
    analyst.Open(path);
    return ReadMetadataPacket(analyst);
}

// How the metadata stream's data is written: as it is, or through one filter.
enum class Packing { Plain, Flate, AsciiHex };

std::string Packed(const std::string& packet, Packing packing)
{
    switch (packing) {
    case Packing::Plain: break;
    case Packing::Flate: return testing::Deflate(packet);
    case Packing::AsciiHex: {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string hex;
        for (const char c : packet) {
            hex += kDigits[static_cast<uint8_t>(c) >> 4];
            hex += kDigits[static_cast<uint8_t>(c) & 15];
            if (hex.size() % 65 == 64)
                hex += '\n';
        }
        return hex + ">";
    }
    }
    return packet;
}

// A one-page document with the given information dictionary and, when packet is not
// empty, the catalog's metadata stream holding it (object 4), packed as asked.
std::string DocumentWith(const std::string& info, const std::string& packet = "", Packing packing = Packing::Plain)
{
    std::string text = "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R";
    text += packet.empty() ? "" : " /Metadata 4 0 R";
    text +=
        " >>\nendobj\n{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n";
    if (!packet.empty()) {
        const std::string data = Packed(packet, packing);
        const char* const filters[] = {"", " /Filter /FlateDecode", " /Filter /ASCIIHexDecode"};
        text += "{{obj 4 0}}\n<< /Type /Metadata /Subtype /XML" + std::string(filters[static_cast<int>(packing)]) +
                " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    }
    text += "{{obj 5 0}}\n" + info +
            "\nendobj\n{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n";
    return testing::PdfTemplate::Build(text);
}

std::string PdfinfoValue(const std::string& path, const std::string& key)
{
    const testing::CommandResult result = RunCommand("pdfinfo -enc UTF-8 -isodates " + testing::Quote(path) + " 2>&1");
    std::istringstream lines(result.Output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            const size_t value = line.find_first_not_of(' ', key.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

std::string ExiftoolValue(const std::string& path, const std::string& tag)
{
    const testing::CommandResult result = RunCommand("exiftool -s3 -sep '; ' -" + tag + " " + testing::Quote(path));
    std::string value = result.Output;
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// UTF-8 text as a hexadecimal UTF-16BE string with its mark.
std::string HexUtf16(const std::string& text)
{
    std::string body;
    EncodePdfString(text, body);
    MemoryStream stream("(" + body + ")");
    std::string hex = "<";
    char digits[4];
    for (const char byte : ReadLiteralBytes((stream.Skip(1), stream))) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
        hex += digits;
    }
    return hex + ">";
}

struct TextCase {
    const char* name;
    std::string source;  // the title's value in the source file
    std::string text;    // what it means
};

const TextCase TextCases[] = {
    {"ASCII", "(Annual Report \\(2024\\))", "Annual Report (2024)"},
    {"Japanese", HexUtf16("年次報告書"), "年次報告書"},
    {"yen sign", HexUtf16("¥100"), "¥100"},
    {"dashes and signs", HexUtf16("−〜—¢"), "−〜—¢"},
    {"Thai", HexUtf16("ภาษาไทย"), "ภาษาไทย"},
    {"emoji beyond U+FFFF", HexUtf16("😀 🎉"), "😀 🎉"},
    {"PDFDocEncoding", "(R\\351sum\\351 \\240 \\222 \\200)", "Résumé € ™ •"},
    {"UTF-8 with its mark",
     "(\\357\\273\\277Gr\xC3\xBC\xC3\x9F"
     "e \xE0\xB8\x81)",
     "Grüße ก"},
    {"raw Shift-JIS", "(\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x91\xE8\x96\xBC)", "日本語の題名"},
    {"raw Shift-JIS with half-width kana", "(\x83\x65\x83\x58\x83\x67 \xB6\xC5)", "テスト ｶﾅ"},
};

class TextRoundTrip : public ::testing::TestWithParam<TextCase> {};

// Read, show, save untouched, save as new text, read back with three readers.
TEST_P(TextRoundTrip, ReadsShowsAndSavesTheSameCharacters)
{
    const TextCase& c = GetParam();
    TempDir dir;
    const std::string source = dir.Write("in.pdf", DocumentWith("<< /Title " + c.source + " /Author (Ann) >>"));
    EXPECT_EQ(ReadInfo(source)->Title, c.text);
    EXPECT_NE(ShowOutput(source, false).find("タイトル : " + c.text + "\n"), std::string::npos);

    // Untouched, the title keeps its bytes.
    const std::string kept = dir.File("kept.pdf");
    ASSERT_EQ(RunSet({source, "-o", kept, "--author", "Bob"}), 0);
    EXPECT_NE(ReadFileBytes(kept).find("/Title " + c.source + "\n", ReadFileBytes(source).size()), std::string::npos);

    // Set anew (the same text again would be no change), every reader sees the same text.
    const std::string saved = dir.File("saved.pdf");
    const std::string text = c.text + " 2";
    ASSERT_EQ(RunSet({kept, "-o", saved, "--title", text}), 0);
    EXPECT_EQ(ReadInfo(saved)->Title, text);
    ASSERT_TRUE(ToolAvailable("pdfinfo"));
    EXPECT_EQ(PdfinfoValue(saved, "Title"), text);
    if (const auto pdfjs = PdfjsFolder()) {
        EXPECT_EQ(PdfjsValue(*pdfjs, saved, "Title"), text);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TextRoundTrip, ::testing::ValuesIn(TextCases), testing::CaseName<TextCase>);

// A packet as PDF/A producers write it: the mirrored properties, the PDF/A
// identification, an extension schema and a property of its own.
const std::string kPacket = R"(<?xpacket begin="﻿" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:dc="http://purl.org/dc/elements/1.1/"
    xmlns:pdf="http://ns.adobe.com/pdf/1.3/"
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/"
    xmlns:my="http://example.com/ns/my/1.0/"
    xmlns:pdfaExtension="http://www.aiim.org/pdfa/ns/extension/"
    xmlns:pdfaSchema="http://www.aiim.org/pdfa/ns/schema#"
    xmlns:pdfaProperty="http://www.aiim.org/pdfa/ns/property#">
   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">Old Title</rdf:li></rdf:Alt></dc:title>
   <dc:creator><rdf:Seq><rdf:li>Ann</rdf:li></rdf:Seq></dc:creator>
   <dc:description><rdf:Alt><rdf:li xml:lang="x-default">Old Subject</rdf:li></rdf:Alt></dc:description>
   <pdf:Keywords>old, words</pdf:Keywords>
   <pdf:Producer>Old Press</pdf:Producer>
   <pdf:Trapped>True</pdf:Trapped>
   <xmp:CreatorTool>Old Maker</xmp:CreatorTool>
   <xmp:CreateDate>2001-02-03T04:05:06+09:00</xmp:CreateDate>
   <xmp:ModifyDate>2002-03-04T05:06:07+09:00</xmp:ModifyDate>
   <xmp:MetadataDate>2002-03-04T05:06:07+09:00</xmp:MetadataDate>
   <pdfaid:part>2</pdfaid:part>
   <pdfaid:conformance>B</pdfaid:conformance>
   <my:Custom>keep me</my:Custom>
   <pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType="Resource">
    <pdfaSchema:schema>My schema</pdfaSchema:schema>
    <pdfaSchema:namespaceURI>http://example.com/ns/my/1.0/</pdfaSchema:namespaceURI>
    <pdfaSchema:prefix>my</pdfaSchema:prefix>
    <pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType="Resource">
     <pdfaProperty:name>Custom</pdfaProperty:name>
     <pdfaProperty:valueType>Text</pdfaProperty:valueType>
     <pdfaProperty:category>external</pdfaProperty:category>
     <pdfaProperty:description>kept as it is</pdfaProperty:description>
    </rdf:li></rdf:Seq></pdfaSchema:property>
   </rdf:li></rdf:Bag></pdfaExtension:schemas>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";

const std::string kInfoInStep =
    "<< /Title (Old Title) /Author (Ann) /Subject (Old Subject) /Keywords (old, words) /Creator (Old Maker) "
    "/Producer (Old Press) /CreationDate (D:20010203040506+09'00') /ModDate (D:20020304050607+09'00') /Trapped /True "
    ">>";

struct XmpCase {
    const char* name;
    std::vector<std::string> options;
    TXmpField field;
    std::optional<std::string> value;  // the property afterwards
};

const XmpCase XmpCases[] = {
    {"title changed", {"--title", "新しい題名 Ünïcode"}, TXmpField::Title, "新しい題名 Ünïcode"},
    {"title cleared", {"--title", ""}, TXmpField::Title, std::nullopt},
    {"authors split at semicolons",
     {"--author", "Carol; Dave Smith, Jr."},
     TXmpField::Author,
     "Carol; Dave Smith, Jr."},
    {"author cleared", {"--author", ""}, TXmpField::Author, std::nullopt},
    {"subject changed", {"--subject", "ภาษาไทย"}, TXmpField::Subject, "ภาษาไทย"},
    {"subject cleared", {"--subject", ""}, TXmpField::Subject, std::nullopt},
    {"keywords changed", {"--keywords", "a, b"}, TXmpField::Keywords, "a, b"},
    {"keywords cleared", {"--keywords", ""}, TXmpField::Keywords, std::nullopt},
    {"creator changed", {"--creator", "Writer"}, TXmpField::Creator, "Writer"},
    {"creator cleared", {"--creator", ""}, TXmpField::Creator, std::nullopt},
    {"producer changed", {"--producer", "Press 2"}, TXmpField::Producer, "Press 2"},
    {"producer cleared", {"--producer", ""}, TXmpField::Producer, std::nullopt},
    {"creation date set",
     {"--creation-date", "2010.01.02 03:04:05"},
     TXmpField::CreationDate,
     "2010-01-02T03:04:05+09:00"},
    {"creation date cleared", {"--creation-date", ""}, TXmpField::CreationDate, std::nullopt},
    {"mod date now", {"--mod-date", "now"}, TXmpField::ModDate, "2004-07-05T09:08:07+09:00"},
    {"mod date cleared", {"--mod-date", ""}, TXmpField::ModDate, std::nullopt},
    {"information started afresh drops trapping", {"--clear-info", "--title", "T"}, TXmpField::Trapped, std::nullopt},
};

class XmpInStep : public ::testing::TestWithParam<XmpCase> {};

TEST_P(XmpInStep, ChangedFieldUpdatedEverythingElseKept)
{
    const XmpCase& c = GetParam();
    TempDir dir;
    const std::string source = dir.Write("in.pdf", DocumentWith(kInfoInStep, kPacket));
    const std::string saved = dir.File("out.pdf");
    std::vector<std::string> args = {source, "-o", saved};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string errors;
    ASSERT_EQ(RunSet(args, &errors), 0) << errors;

    const std::optional<std::string> packet = ReadPacket(saved);
    ASSERT_TRUE(packet);
    const std::optional<TXmpValues> xmp = ReadXmpValues(*packet);
    ASSERT_TRUE(xmp);
    EXPECT_EQ((*xmp)[static_cast<size_t>(c.field)], c.value);
    const std::unique_ptr<TPDFDocInfo> read = ReadInfo(saved);
    const TPDFDocInfo& info = *read;
    EXPECT_TRUE(DisagreeingFields(info, *xmp).empty()) << *packet;
    EXPECT_NE((*xmp)[static_cast<size_t>(TXmpField::MetadataDate)], "2002-03-04T05:06:07+09:00");
    for (const char* kept : {"<?xpacket begin=", "<?xpacket end=", "<pdfaid:part>2</pdfaid:part>",
                             "<pdfaid:conformance>B</pdfaid:conformance>", "<my:Custom>keep me</my:Custom>",
                             "<pdfaSchema:prefix>my</pdfaSchema:prefix>"})
        EXPECT_NE(packet->find(kept), std::string::npos) << kept;
    // The update redefines the metadata object; the catalog's reference stays good.
    const std::string update = ReadFileBytes(saved).substr(ReadFileBytes(source).size());
    EXPECT_NE(update.find("4 0 obj\n<< /Type /Metadata /Subtype /XML /Length "), std::string::npos);
    const testing::CommandResult check = RunCommand("qpdf --check " + testing::Quote(saved) + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;

    ASSERT_TRUE(ToolAvailable("exiftool"));
    const std::pair<const char*, const std::string*> tags[] = {
        {"XMP-dc:Title", &info.Title},          {"XMP-dc:Creator", &info.Author},
        {"XMP-dc:Description", &info.Subject},  {"XMP-pdf:Keywords", &info.Keywords},
        {"XMP-xmp:CreatorTool", &info.Creator}, {"XMP-pdf:Producer", &info.Producer},
    };
    for (const auto& [tag, value] : tags)
        EXPECT_EQ(ExiftoolValue(saved, tag), *value) << tag;
    EXPECT_EQ(ExiftoolValue(saved, "XMP-pdfaid:Part"), "2");
    // Firefox's viewer shows the XMP title unless it is empty, then the information's.
    const auto pdfjs = c.field == TXmpField::Title ? PdfjsFolder() : std::nullopt;
    if (pdfjs) {
        EXPECT_EQ(PdfjsValue(*pdfjs, saved, "viewerTitle"), info.Title);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, XmpInStep, ::testing::ValuesIn(XmpCases), testing::CaseName<XmpCase>);

TEST(XmpInStep, OnlyWhereTheFileHasMetadataAndAnInformationValueChanged)
{
    TempDir dir;
    const std::string plain = dir.Write("plain.pdf", DocumentWith(kInfoInStep));
    ASSERT_EQ(RunSet({plain, "-o", dir.File("plain-out.pdf"), "--title", "New"}), 0);
    const std::string update = ReadFileBytes(dir.File("plain-out.pdf")).substr(ReadFileBytes(plain).size());
    EXPECT_EQ(update.find("/Metadata"), std::string::npos);
    EXPECT_EQ(update.find("xpacket"), std::string::npos);

    const std::string withXmp = dir.Write("xmp.pdf", DocumentWith(kInfoInStep, kPacket));
    ASSERT_EQ(RunSet({withXmp, "-o", dir.File("view-out.pdf"), "--page-layout", "OneColumn"}), 0);
    EXPECT_EQ(ReadPacket(dir.File("view-out.pdf")), ReadPacket(withXmp));

    // A text in a second language is never lost: only the default title follows.
    std::string languages = kPacket;
    languages.insert(languages.find("</rdf:Alt></dc:title>"), "<rdf:li xml:lang=\"de\">Alter Titel</rdf:li>");
    const std::string second = dir.Write("de.pdf", DocumentWith(kInfoInStep, languages));
    std::string said;
    ASSERT_EQ(RunSet({second, "-o", dir.File("de-out.pdf"), "--title", "New"}, nullptr, &said), 0);
    const std::optional<std::string> edited = ReadPacket(dir.File("de-out.pdf"));
    ASSERT_TRUE(edited);
    EXPECT_EQ((*ReadXmpValues(*edited))[static_cast<size_t>(TXmpField::Title)], "New");
    EXPECT_NE(edited->find("<rdf:li xml:lang=\"de\">Alter Titel</rdf:li>"), std::string::npos) << *edited;
    EXPECT_EQ(said.find("XMP メタデータ"), std::string::npos) << said;

    // A packet that is no XMP stays as it was, and the user is told that the two now differ.
    const std::string broken = dir.Write("broken.pdf", DocumentWith(kInfoInStep, "<x:xmpmeta><unclosed>"));
    said.clear();
    ASSERT_EQ(RunSet({broken, "-o", dir.File("broken-out.pdf"), "--title", "New"}, nullptr, &said), 0);
    EXPECT_EQ(ReadPacket(dir.File("broken-out.pdf")), "<x:xmpmeta><unclosed>");
    EXPECT_NE(said.find("XMP メタデータは変更していません"), std::string::npos) << said;
}

// A packet nested 200,000 deep (a few kilobytes compressed) overflowed the stack inside the
// toolkit and ended a whole batch; one that inflates past the packet limit took several
// hundred megabytes. Both are unreadable now: the save goes on with the information
// dictionary, says the packet was left, and leaves its stream as it was.
TEST(XmpInStep, AHostilePacketIsLeftAsItIs)
{
    std::string deep;
    for (int i = 0; i < 200'000; ++i)
        deep += "<a>";
    for (int i = 0; i < 200'000; ++i)
        deep += "</a>";
    std::string nested = kPacket;
    nested.insert(nested.find("</rdf:Description>"), deep);
    std::string large = kPacket;
    large.insert(large.find("<?xpacket end"), std::string(5 * 1024 * 1024, ' '));
    for (const auto& [name, packet] : {std::pair{"nested 200,000 deep", nested}, std::pair{"over 4 MB", large}}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string source = dir.Write("in.pdf", DocumentWith(kInfoInStep, packet, Packing::Flate));
        ASSERT_LT(ReadFileBytes(source).size(), 64u * 1024);
        std::string said;
        ASSERT_EQ(RunSet({source, "-o", dir.File("out.pdf"), "--title", "New"}, nullptr, &said), 0);
        EXPECT_NE(said.find("XMP メタデータは変更していません"), std::string::npos) << said;
        const std::string in = ReadFileBytes(source);
        const std::string out = ReadFileBytes(dir.File("out.pdf"));
        const size_t start = in.find("4 0 obj");
        const std::string stream = in.substr(start, in.find("endobj", start) - start);
        EXPECT_TRUE(out.find(stream) == start) << "the metadata stream changed";
        EXPECT_TRUE(out.find("4 0 obj", in.size()) == std::string::npos) << "a new metadata stream was written";
    }
}

// Most producers compress their metadata, some write it as hexadecimal text: such a packet is
// read, and a save replaces it with the edited packet (uncompressed) as it does any other.
TEST(XmpInStep, AnEncodedPacketIsReadAndReplaced)
{
    for (const Packing packing : {Packing::Flate, Packing::AsciiHex}) {
        SCOPED_TRACE(static_cast<int>(packing));
        TempDir dir;
        const std::string source = dir.Write("zip.pdf", DocumentWith(kInfoInStep, kPacket, packing));
        EXPECT_EQ(ReadPacket(source), kPacket);
        const std::string saved = dir.File("zip-out.pdf");
        ASSERT_EQ(RunSet({source, "-o", saved, "--title", "New"}), 0);
        const std::optional<std::string> packet = ReadPacket(saved);
        ASSERT_TRUE(packet);
        const std::optional<TXmpValues> xmp = ReadXmpValues(*packet);
        ASSERT_TRUE(xmp);
        EXPECT_EQ((*xmp)[static_cast<size_t>(TXmpField::Title)], "New");
        EXPECT_EQ((*xmp)[static_cast<size_t>(TXmpField::Author)], "Ann");
        const testing::CommandResult check = RunCommand("qpdf --check " + testing::Quote(saved) + " 2>&1");
        EXPECT_EQ(check.Status, 0) << check.Output;
    }
}

// A file whose newest section is a cross-reference stream gets its edited packet as well,
// listed in the update's stream under its old number.
TEST(XmpInStep, AFileWithCrossReferenceStreamsGetsItsPacketUpdatedToo)
{
    ASSERT_TRUE(ToolAvailable("qpdf"));
    TempDir dir;
    const std::string classic = dir.Write("classic.pdf", DocumentWith(kInfoInStep, kPacket));
    const std::string modern = dir.File("modern.pdf");
    ASSERT_EQ(
        RunCommand("qpdf --object-streams=generate " + testing::Quote(classic) + " " + testing::Quote(modern)).Status,
        0);
    const std::string saved = dir.File("modern-out.pdf");
    ASSERT_EQ(RunSet({modern, "-o", saved, "--title", "New"}), 0);
    TPDFAnalyst analyst;
    analyst.Open(saved);
    ASSERT_FALSE(analyst.XrefSections().empty());
    EXPECT_EQ(analyst.XrefSections().front().Kind, XrefKind::Stream);
    const std::optional<std::string> packet = ReadMetadataPacket(analyst);
    ASSERT_TRUE(packet);
    const std::optional<TXmpValues> xmp = ReadXmpValues(*packet);
    ASSERT_TRUE(xmp);
    EXPECT_EQ((*xmp)[static_cast<size_t>(TXmpField::Title)], "New");
    const testing::CommandResult check = RunCommand("qpdf --check " + testing::Quote(saved) + " 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
    ASSERT_TRUE(ToolAvailable("exiftool"));
    EXPECT_EQ(ExiftoolValue(saved, "XMP-dc:Title"), "New");
}

TEST(XmpShow, GivesThePropertiesAndMarksWhereTheyDisagree)
{
    TempDir dir;
    std::string packet = kPacket;
    packet.replace(packet.find(">Old Title<"), 11, ">Other<");
    const std::string path = dir.Write("in.pdf", DocumentWith(kInfoInStep, packet));
    const nlohmann::json json = nlohmann::json::parse(ShowOutput(path, true));
    EXPECT_EQ(json["xmp"]["Title"], "Other");
    EXPECT_EQ(json["xmp"]["Author"], "Ann");
    EXPECT_EQ(json["xmp"]["Trapped"], "True");
    EXPECT_EQ(json["xmp"]["MetadataDate"], "2002-03-04T05:06:07+09:00");
    EXPECT_EQ(json["info"]["Title"], "Old Title");
    const std::string readable = ShowOutput(path, false);
    EXPECT_NE(readable.find("タイトル : Old Title  ※XMPと不一致 (XMP : Other)\n"), std::string::npos) << readable;
    EXPECT_NE(readable.find("作成者  : Ann\n"), std::string::npos) << readable;
    EXPECT_TRUE(
        nlohmann::json::parse(ShowOutput(dir.Write("plain.pdf", DocumentWith(kInfoInStep)), true))["xmp"].is_null());
}

// Ghostscript's PDF/A output, made readable for this reader by qpdf.
TEST(XmpInStep, GhostscriptPdfA)
{
    ASSERT_TRUE(ToolAvailable("gs"));
    ASSERT_TRUE(ToolAvailable("qpdf"));
    TempDir dir;
    const std::string ps = dir.Write("a.ps",
                                     "%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Hello) show "
                                     "showpage\n[ /Title (Old Title) /Author (Ann) /DOCINFO pdfmark\n");
    const std::string made = dir.File("gs.pdf");
    ASSERT_EQ(RunCommand("gs -q -dPDFA=2 -dBATCH -dNOPAUSE -dPDFACompatibilityPolicy=1 -sColorConversionStrategy=RGB "
                         "-sDEVICE=pdfwrite -sOutputFile=" +
                         testing::Quote(made) + " " + testing::Quote(ps) + " 2>&1")
                  .Status,
              0);
    const std::string source = dir.File("in.pdf");
    ASSERT_EQ(RunCommand("qpdf --object-streams=disable --compress-streams=n --decode-level=generalized "
                         "--force-version=1.4 " +
                         testing::Quote(made) + " " + testing::Quote(source) + " 2>&1")
                  .Status,
              0);
    const std::string saved = dir.File("out.pdf");
    ASSERT_EQ(RunSet({source, "-o", saved, "--title", "新しい題名", "--author", "Carol; Dave"}), 0);
    const std::optional<TXmpValues> xmp = ReadXmpValues(ReadPacket(saved).value_or(""));
    ASSERT_TRUE(xmp);
    EXPECT_EQ((*xmp)[static_cast<size_t>(TXmpField::Title)], "新しい題名");
    EXPECT_EQ((*xmp)[static_cast<size_t>(TXmpField::Author)], "Carol; Dave");
    ASSERT_TRUE(ToolAvailable("exiftool"));
    EXPECT_EQ(ExiftoolValue(saved, "XMP-dc:Title"), "新しい題名");
    EXPECT_EQ(ExiftoolValue(saved, "XMP-pdfaid:Part"), "2");
    if (const auto pdfjs = PdfjsFolder()) {
        EXPECT_EQ(PdfjsValue(*pdfjs, saved, "viewerTitle"), "新しい題名");
    }
}

// A date the user sets carries the zone of the machine it was set on, as pdfinfo reads it.
TEST(DateZone, FollowsTheMachineZone)
{
    ASSERT_TRUE(ToolAvailable("pdfinfo"));
    TempDir dir;
    const std::string source = dir.Write("in.pdf", DocumentWith(kInfoInStep));
    const std::string cli = std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli";
    struct Case {
        const char* zone;
        const char* expected;
    };
    for (const Case& c :
         {Case{"JST-9", "2024-01-15T12:00:00+09"}, Case{"EST5EDT,M3.2.0,M11.1.0", "2024-01-15T12:00:00-05"},
          Case{"UTC0", "2024-01-15T12:00:00Z"}}) {
        SCOPED_TRACE(c.zone);
        const std::string saved = dir.File("out.pdf");
        std::filesystem::remove(saved);
        const testing::CommandResult run =
            RunCommand(std::string("TZ='") + c.zone + "' " + testing::Quote(cli) + " set " + testing::Quote(source) +
                       " -o " + testing::Quote(saved) + " --mod-date '2024.01.15 12:00:00' < /dev/null 2>&1");
        ASSERT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(PdfinfoValue(saved, "ModDate").rfind(c.expected, 0), 0u) << PdfinfoValue(saved, "ModDate");
        // The date the user left alone keeps its bytes.
        EXPECT_NE(ReadFileBytes(saved).find("/CreationDate (D:20010203040506+09'00')", ReadFileBytes(source).size()),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace pdfparavel
