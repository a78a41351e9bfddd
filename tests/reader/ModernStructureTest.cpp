// Cross-reference streams, object streams, hybrid files and chains that mix the kinds.

#include "ReaderTesting.h"

#include <gtest/gtest.h>

namespace pdfparavel::testing {
namespace {

// Catalog 1, page tree 2 and information 6 live in object stream 5; pages 3 and 4 are plain.
std::string StreamDocument(std::string_view widths, std::string_view predictor, std::string_view version = "1.5",
                           std::string_view catalogExtra = "")
{
    // The version argument fills the header. widths and predictor go to the xrefstream placeholder
    // for object 7, whose text after the bar carries the trailer keys. catalogExtra is appended
    // inside the catalog dictionary.
    return PdfTemplate::Build(
        "%PDF-" + std::string(version) +
        "\n%\xE2\xE3\xCF\xD3\n"
        "{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R" +
        std::string(catalogExtra) +
        " >> {{member 2}}<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> {{member 6}}<< /Title (Streams) >> "
        "{{endobjstm}}"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
        "{{obj 4 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{xrefstream 7 " +
        std::string(widths) + " " + std::string(predictor) +
        "| /Root 1 0 R /Info 6 0 R /ID [<aa> <bb>]}}{{startxref}}\n%%EOF\n");
}

// The media box comes from page 3, the first page, which carries its own.
void ExpectStreamDocument(TPDFAnalyst& analyst)
{
    EXPECT_EQ(analyst.RootId(), 1);
    EXPECT_EQ(analyst.InfoId(), 6);
    EXPECT_EQ(analyst.PagesId(), 2);
    EXPECT_EQ(analyst.PageCount(), 2);
    EXPECT_EQ(analyst.FirstPageId(), 3);
    EXPECT_EQ(analyst.MediaBox(), (PdfRect{0, 0, 612, 792}));
    EXPECT_EQ(analyst.TrailerId(), "[<aa> <bb>]");
    PageObjects pages;
    analyst.ListPages(&pages);
    EXPECT_EQ(pages, (PageObjects{3, 4}));
    EXPECT_EQ(analyst.Objects().Place(6), ObjectPlace::InObjectStream);
    // A member comes back as a standalone object: its header, its stored bytes including the space
    // before the next member, and endobj.
    const auto info = analyst.GetObjectStream(6);
    EXPECT_EQ(info->Text(), "6 0 obj\n<< /Title (Streams) >> \nendobj\n");
}

struct StreamForm {
    const char* widths;
    const char* predictor;
};

// Widths are the /W triple: type field, offset field, then generation or index field. A zero first
// width leaves out the type, and a zero last width leaves out the third field. The predictor names
// are the PNG filters plus TIFF.
const StreamForm kStreamForms[] = {
    {"1 2 1", "none"}, {"1 2 1", "sub"}, {"1 2 1", "up"},   {"1 2 1", "average"}, {"1 2 1", "paeth"},
    {"1 2 1", "tiff"}, {"1 4 2", "up"},  {"2 8 4", "none"}, {"0 3 1", "none"},    {"1 3 0", "paeth"},
};

TEST(CrossReferenceStream, EveryPredictorAndFieldWidthGivesTheSameDocument)
{
    for (const StreamForm& form : kStreamForms) {
        SCOPED_TRACE(std::string(form.widths) + " " + form.predictor);
        const std::string pdf = StreamDocument(form.widths, form.predictor);
        TPDFAnalyst analyst;
        // Without a type field every entry is in use: the free head and members cannot be told,
        // and the objects are found by a scan of the file instead.
        if (std::string_view(form.widths).front() == '0') {
            ASSERT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), "");
            EXPECT_TRUE(analyst.Repaired());
            ExpectStreamDocument(analyst);
            continue;
        }
        ASSERT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), "");
        ExpectStreamDocument(analyst);
        // One stream section, found at the header of object 7, lists objects 1 to 7 in use:
        // members 1, 2 and 6, the plain pages 3 and 4, object stream 5 and the cross-reference
        // stream itself.
        EXPECT_EQ(analyst.XrefSections(),
                  (std::vector<XrefSection>{
                      {static_cast<int64_t>(pdf.find("7 0 obj")), XrefKind::Stream, {1, 2, 3, 4, 5, 6, 7}}}));
    }
}

TEST(CrossReferenceStream, VersionsUpToTwoOpenAndTheCatalogVersionIsRead)
{
    for (const char* version : {"1.0", "1.5", "1.6", "1.7", "2.0"}) {
        SCOPED_TRACE(version);
        TPDFAnalyst analyst;
        // Even under a 1.0 header a cross-reference stream opens: Version reports the header, and
        // CatalogVersion the catalog's /Version, 2.0 here.
        OpenBytes(analyst, StreamDocument("1 2 1", "up", version, " /Version /2.0"));
        EXPECT_EQ(analyst.Version(), version);
        EXPECT_EQ(analyst.CatalogVersion(), "2.0");
    }
}

TEST(CrossReferenceStream, ACommentBetweenKeyAndValueAndEscapedNamesAreRead)
{
    // The comment between /Pages and 2 0 R is skipped. #73 decodes to "s", so the key is /Version,
    // and #2E to ".", so its value reads 1.7.
    const std::string pdf = PdfTemplate::Build(
        "%PDF-1.4\n"
        "{{obj 1 0}}\n<< /Type /Catalog /Pages % the page tree\n2 0 R /Ver#73ion /1#2E7 >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /K#69ds [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{xref}}trailer\n<< /Size 4 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    EXPECT_EQ(analyst.PagesId(), 2);
    EXPECT_EQ(analyst.CatalogVersion(), "1.7");
    EXPECT_EQ(analyst.FirstPageId(), 3);
}

// Revisions whose sections are of either kind, newest first along /Prev.
struct Chain {
    const char* name;
    std::string_view text;
    std::vector<XrefKind> kinds;
    // What each section lists as in use, newest first: the objects its revision wrote.
    std::vector<std::vector<int32_t>> objects;
};

// Expected sections, newest first. In the first chain the stream section lists 5 (the member), 6
// (its object stream) and 7 (itself). In the second, the last revision rewrote only object 4, the
// middle one wrote 1, 8 and 9, and the first wrote 1 to 5. In the hybrid, the /XRefStm stream's
// entries 2 and 5 follow the table's own 1, 3, 4 and 6 in one Table section.
const Chain kChains[] = {
    {"table then stream",
     "%PDF-1.5\n"
     "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
     "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
     "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
     "{{obj 4 0}}\n<< /Title (Old) >>\nendobj\n"
     "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n"
     "{{objstm 6}}{{member 5}}<< /Title (New) >>{{endobjstm}}"
     "{{xrefstream 7 1 2 1 up| /Root 1 0 R /Info 5 0 R}}{{startxref}}\n%%EOF\n",
     {XrefKind::Stream, XrefKind::Table},
     {{5, 6, 7}, {1, 2, 3, 4}}},
    {"stream then table, with gaps in the index",
     "%PDF-1.5\n"
     "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
     "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
     "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
     "{{obj 4 0}}\n<< /Title (Old) >>\nendobj\n"
     "{{xrefstream 5 1 2 1 none| /Root 1 0 R /Info 4 0 R}}{{startxref}}\n%%EOF\n"
     "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines >>\nendobj\n"
     "{{obj 8 0}}\n<< /Title (New) >>\nendobj\n"
     "{{xrefstream 9 1 2 1 paeth| /Root 1 0 R /Info 8 0 R}}{{startxref}}\n%%EOF\n"
     "{{obj 4 0}}\n<< /Title (Older) >>\nendobj\n"
     "{{xref}}trailer\n<< /Size 10 /Root 1 0 R /Info 8 0 R /Prev {{prev}} >>\n{{startxref}}\n%%EOF\n",
     {XrefKind::Table, XrefKind::Stream, XrefKind::Stream},
     {{4}, {1, 8, 9}, {1, 2, 3, 4, 5}}},
    {"hybrid",
     "%PDF-1.5\n"
     "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
     "{{objstm 4}}{{member 2}}<< /Type /Pages /Kids [3 0 R] /Count 1 >> {{member 5}}<< /Title (New) >>{{endobjstm}}"
     "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
     "{{xrefstream 6 1 2 1 up hidden}}"
     "{{xref}}trailer\n<< /Size 7 /Root 1 0 R /Info 5 0 R /XRefStm {{offset 6}} >>\n{{startxref}}\n%%EOF\n",
     {XrefKind::Table},
     {{1, 3, 4, 6, 2, 5}}},
};

TEST(CrossReferenceStream, ChainsMixingTablesAndStreamsAreReadNewestFirst)
{
    for (const Chain& chain : kChains) {
        SCOPED_TRACE(chain.name);
        const std::string pdf = PdfTemplate::Build(chain.text);
        TPDFAnalyst analyst;
        // An empty message means the open threw nothing.
        ASSERT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), "");
        std::vector<XrefKind> kinds;
        std::vector<std::vector<int32_t>> objects;
        for (const XrefSection& section : analyst.XrefSections()) {
            kinds.push_back(section.Kind);
            objects.push_back(section.Objects);
        }
        EXPECT_EQ(kinds, chain.kinds);
        EXPECT_EQ(objects, chain.objects);
        EXPECT_EQ(analyst.PageCount(), 1);
        EXPECT_EQ(analyst.FirstPageId(), 3);
        // InfoId follows the newest trailer, so the information read must be the new one: object 5
        // in the first and third chains and object 8 in the second, where the newest object 4 says
        // Older.
        const auto info = analyst.GetObjectStream(analyst.InfoId());
        EXPECT_NE(info->Text().find("(New)"), std::string::npos) << info->Text();
    }
}

TEST(ObjectStream, ExtendsIsFollowedAndMembersAreFoundByTheirNumber)
{
    const std::string pdf = PdfTemplate::Build(
        "%PDF-1.5\n"
        "{{objstm 8}}{{member 6}}<< /Title (Base) >>{{endobjstm}}"
        "{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R >> {{member 2}}<< /Type /Pages /Kids [3 0 R] "
        "/Count 1 >>{{endobjstm| /Extends 8 0 R}}"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{xrefstream 7 1 2 1 none| /Root 1 0 R /Info 6 0 R}}{{startxref}}\n%%EOF\n");
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    EXPECT_EQ(analyst.PageCount(), 1);
    // Object 6 is found in stream 8, which stream 5 names in /Extends. Its text has no trailing
    // space because nothing sits between it and the end of its stream.
    EXPECT_EQ(analyst.GetObjectStream(6)->Text(), "6 0 obj\n<< /Title (Base) >>\nendobj\n");
}

// Each damaged form of the new structures ends in one message, or (kRepaired) opens with the
// objects found by a scan of the file.
struct ModernFault {
    const char* name;
    std::string_view from;
    std::string_view to;
    const char* message;
};

constexpr const char* kObjectStream = "オブジェクトストリームが不正です。";
constexpr const char* kRepaired = nullptr;

// Rows patch the first match in StreamDocument bytes with no rebuild. Damage to the
// cross-reference stream, including "/w" in place of /W, is survived by a scan. Damage to object
// stream 5 is refused with kObjectStream.
const ModernFault kModernFaults[] = {
    {"field wider than eight bytes", "/W [1 2 1]", "/W [1 9 1]", kRepaired},
    {"two widths", "/W [1 2 1]", "/W [1 2]", kRepaired},
    {"no widths", "/W [1 2 1]", "/w [1 2 1]", kRepaired},
    {"index beyond the size", "/Index [0 8]", "/Index [0 9]", kRepaired},
    {"index with an odd count", "/Index [0 8]", "/Index [0 8 9]", kRepaired},
    {"size beyond any file", "/Size 8", "/Size 99999999", kRepaired},
    {"not a cross-reference stream", "/Type /XRef", "/Type /XRof", kRepaired},
    {"object stream offsets out of order", "6 82 ", "6 00 ", kObjectStream},
    {"object stream offsets beyond its data", "/First 14", "/First 99", kObjectStream},
    {"object stream count beyond its header", "/ObjStm /N 3", "/ObjStm /N 9", kObjectStream},
    {"object stream of another type", "/ObjStm /N 3", "/ObjStn /N 3", kObjectStream},
};

// ConTeXt writes each page's boxes as references to arrays in object streams.
TEST(ObjectStream, APageBoxGivenAsAReferenceToAMemberIsRead)
{
    const std::string pdf = PdfTemplate::Build(
        "%PDF-1.7\n"
        "{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R >> {{member 2}}<< /Type /Pages /Kids [3 0 R] "
        "/Count 1 >> {{member 3}}<< /Type /Page /Parent 2 0 R /MediaBox 4 0 R >> {{member 4}}[0 0 100 200] "
        "{{endobjstm}}"
        "{{xrefstream 6 1 2 1 none| /Root 1 0 R}}{{startxref}}\n%%EOF\n");
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    EXPECT_EQ(analyst.FirstPageId(), 3);
    // The box is read through the reference 4 0 R to the member array [0 0 100 200].
    EXPECT_EQ(analyst.MediaBox(), (PdfRect{0, 0, 100, 200}));
}

TEST(ModernStructure, DamagedFormsGiveOneMessage)
{
    const std::string sound = StreamDocument("1 2 1", "none");
    for (const ModernFault& fault : kModernFaults) {
        SCOPED_TRACE(fault.name);
        // The assertion keeps a row from passing unchanged if the document stops containing its
        // from text.
        ASSERT_NE(sound.find(fault.from), std::string::npos);
        std::string pdf = sound;
        pdf.replace(pdf.find(fault.from), fault.from.size(), fault.to);
        TPDFAnalyst analyst;
        const std::string message = ErrorMessageOf([&] { OpenBytes(analyst, pdf); });
        if (fault.message == kRepaired) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(analyst.Repaired());
            EXPECT_EQ(analyst.RootId(), 1);
            EXPECT_EQ(analyst.PageCount(), 2);
            PageObjects pages;
            analyst.ListPages(&pages);
            EXPECT_EQ(pages, (PageObjects{3, 4}));
        } else {
            EXPECT_EQ(message, fault.message);
        }
    }
}

TEST(ObjectStream, ExtendsThatComeBackAreRefused)
{
    // Stream 8 extends 5, and stream 5 then extends itself or 8. Either way the /Extends chain
    // closes on itself, and the open must end with kObjectStream.
    for (const char* extends : {" /Extends 5 0 R", " /Extends 8 0 R"}) {
        SCOPED_TRACE(extends);
        const std::string pdf = PdfTemplate::Build(
            "%PDF-1.5\n"
            "{{objstm 8}}{{member 6}}<< /Title (Base) >>{{endobjstm| /Extends 5 0 R}}"
            "{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R >> {{member 2}}<< /Type /Pages /Kids [3 0 R] "
            "/Count 1 >>{{endobjstm|" +
            std::string(extends) +
            "}}"
            "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
            "{{xrefstream 7 1 2 1 none| /Root 1 0 R /Info 6 0 R}}{{startxref}}\n%%EOF\n");
        TPDFAnalyst analyst;
        EXPECT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), kObjectStream);
    }
}

TEST(ModernStructure, ACrossReferenceStreamThatCannotBeInflatedIsRebuiltFromTheObjects)
{
    const std::string sound = StreamDocument("1 2 1", "up");
    // data is the first byte after "stream\n" of the cross-reference stream, 7 being that
    // keyword's length with its line feed. end is the line feed before endstream.
    const size_t data = sound.find("stream\n", sound.find("/Type /XRef")) + 7;
    const size_t end = sound.find("\nendstream", data);
    // Each case swaps in data that does not inflate to the entries: half of the deflated bytes,
    // bytes that are not zlib at all, or a valid zlib stream that inflates to 1 << 20 = 1,048,576
    // zero bytes.
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"cut short", sound.substr(data, (end - data) / 2)},
        {"not zlib", std::string(end - data, 'x')},
        {"a megabyte of zeros", Deflate(std::string(1 << 20, '\0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All edits fall after the header of object 7, so the startxref value still points at it.
        std::string pdf = sound.substr(0, data) + c.data + sound.substr(end);
        const std::string length = "/Length " + std::to_string(end - data);
        // rfind picks the last /Length, which belongs to the cross-reference stream, since object
        // stream 5 comes earlier with its own /Length.
        pdf.replace(pdf.rfind(length), length.size(), "/Length " + std::to_string(c.data.size()));
        const size_t oldStart = sound.rfind("startxref\n") + 10;
        pdf.replace(pdf.rfind("startxref\n") + 10, sound.size() - oldStart, sound.substr(oldStart));
        TPDFAnalyst analyst;
        ASSERT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), "");
        // The open succeeds only by rebuilding from the objects, and the result must match the
        // sound document.
        EXPECT_TRUE(analyst.Repaired());
        ExpectStreamDocument(analyst);
    }
}

TEST(ModernStructure, AnEncryptedFileGetsTheEncryptionFlagWhateverItsVersion)
{
    // A 3.0 header on an unencrypted file is refused as unsupported in the analyst's fault table,
    // but here it opens with the encryption flag set.
    for (const char* version : {"1.6", "3.0"}) {
        SCOPED_TRACE(version);
        std::string pdf = StreamDocument("1 2 1", "none", version);
        // 11 is the length of "/Root 1 0 R". No object 9 exists, so the flag can only come from
        // the /Encrypt key in the cross-reference stream's dictionary.
        pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R /Encrypt 9 0 R");
        // The dictionary grew: the startxref offset is unchanged since the stream came first.
        TPDFAnalyst analyst;
        EXPECT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), "");
        EXPECT_TRUE(analyst.Encrypted());
    }
}

}  // namespace
}  // namespace pdfparavel::testing
