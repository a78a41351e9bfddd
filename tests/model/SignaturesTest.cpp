/*
 * Checks ReadSignatureFacts, which reports the signatures a file holds, the form's SigFlags and
 * the document's certification level. Each case writes a small PDF through PdfTemplate, whose
 * {{...}} markers the builder expands, opens it in a TPDFAnalyst over a memory stream and reads
 * the facts. The first test puts the candidate dictionary at object 4, where its bytes are plain.
 * The second hides it in a compressed object stream, where only the form's fields lead to it.
 */
#include "model/Signatures.h"

#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pdfparavel {
namespace {

using testing::PdfTemplate;

// A one-page file whose catalog carries `catalogExtra` and whose object 4 is `fourth`.
TSignatureFacts FactsOf(const std::string& catalogExtra, const std::string& fourth)
{
    // Object 5 is a form with SigFlags 3, but only a catalogExtra of /AcroForm 5 0 R makes the
    // catalog use it. Without that, SigFlags reads 0, as every case but approval expects.
    const std::string bytes = PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}<< /Type /Catalog /Pages 2 0 R " + catalogExtra +
                                                 " >>endobj\n"
                                                 "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R] /Count 1 >>endobj\n"
                                                 "{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
                                                 "{{obj 4 0}}" +
                                                 fourth +
                                                 "endobj\n"
                                                 "{{obj 5 0}}<< /Fields [] /SigFlags 3 >>endobj\n"
                                                 "{{xref}}trailer\n<< /Size 6 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
    TPDFAnalyst analyst;
    analyst.OpenStream(std::make_unique<MemoryStream>(bytes), "signed.pdf");
    return ReadSignatureFacts(analyst);
}

TEST(SignatureFacts, ByteRangesAndCertificationAsTheFileStatesThem)
{
    // A /ByteRange counts as a signature only as four numbers whose runs are in order and inside
    // the file. [0 30 20 10] fails because the first run ends at 30, past the second's start at
    // 20, and 999999 reaches beyond this small file. /Type /Sig is neither needed nor enough. The
    // level comes from /P in the DocMDP entry's /TransformParams: 1 gives NoChanges and 3
    // Annotations. A missing or out-of-range /P gives FormFilling, and a DocMDP reference to an
    // absent object gives None.
    struct Case {
        const char* name;
        std::string catalogExtra;
        std::string fourth;
        size_t signatures;
        int32_t sigFlags;
        TCertification certification;
    } cases[] = {
        {"approval", "/AcroForm 5 0 R", "<< /Type /Sig /ByteRange [0 10 20 30] /Contents <00> >>", 1, 3,
         TCertification::None},
        {"runs that overlap", "", "<< /ByteRange [0 30 20 10] >>", 0, 0, TCertification::None},
        {"runs past the end", "", "<< /ByteRange [0 10 20 999999] >>", 0, 0, TCertification::None},
        {"not an array", "", "<< /ByteRange 5 >>", 0, 0, TCertification::None},
        {"three numbers", "", "<< /ByteRange [0 10 20] >>", 0, 0, TCertification::None},
        {"certified, no changes", "/Perms << /DocMDP 4 0 R >>",
         "<< /Reference [<< /TransformMethod /DocMDP /TransformParams << /P 1 >> >>] /ByteRange [0 1 2 3] >>", 1, 0,
         TCertification::NoChanges},
        {"certified without /P", "/Perms << /DocMDP 4 0 R >>", "<< /Type /Sig >>", 0, 0, TCertification::FormFilling},
        {"certified, annotations", "/Perms << /DocMDP 4 0 R >>", "<< /TransformParams << /P 3 >> >>", 0, 0,
         TCertification::Annotations},
        {"out-of-range /P", "/Perms << /DocMDP 4 0 R >>", "<< /TransformParams << /P 9 >> >>", 0, 0,
         TCertification::FormFilling},
        {"DocMDP to a missing object", "/Perms << /DocMDP 40 0 R >>", "<< >>", 0, 0, TCertification::None},
        {"a /P outside the transform parameters is not the level", "/Perms << /DocMDP 4 0 R >>",
         "<< /Prop_Build << /P 1 >> /Reference [<< /TransformMethod /FieldMDP /TransformParams << /P 1 >> >> "
         "<< /TransformMethod /DocMDP /TransformParams << /P 3 >> >>] >>",
         0, 0, TCertification::Annotations},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds and reads its own file, so facts from one cannot carry into the next.
        const TSignatureFacts facts = FactsOf(c.catalogExtra, c.fourth);
        EXPECT_EQ(facts.Signatures.size(), c.signatures);
        EXPECT_EQ(facts.SigFlags, c.sigFlags);
        EXPECT_EQ(facts.Certification, c.certification);
    }
}

// Signature dictionaries kept in an object stream are out of reach of a scan of the file's
// bytes: the form's field tree leads to them. Kids inherit the field type; loops end.
TEST(SignatureFacts, SignatureDictionariesInObjectStreamsAreFoundThroughTheFields)
{
    // Member 1 of object stream 5 is the catalog, with an inline form listing field 6 and SigFlags
    // 3, so SigFlags is 3 in every case. A signature counts when a field of type /Sig, set on the
    // field or inherited through its parent, has a /V with a valid /ByteRange. A text field's
    // value is ignored, a field listing itself as a kid is still counted once, and a range past
    // the end is refused.
    struct Case {
        const char* name;
        std::string fields;  // members 6 and 7 of the object stream
        size_t signatures;
    } cases[] = {
        {"signature field",
         "{{member 6}}<< /FT /Sig /T (s) /V 7 0 R >> {{member 7}}<< /Type /Sig /ByteRange [0 10 20 5] >>", 1},
        {"type inherited from the parent",
         "{{member 6}}<< /FT /Sig /Kids [8 0 R] >> {{member 7}}<< /ByteRange [0 10 20 5] >> {{member 8}}<< /Parent 6 0 "
         "R /V 7 0 R >>",
         1},
        {"a text field", "{{member 6}}<< /FT /Tx /V 7 0 R >> {{member 7}}<< /ByteRange [0 10 20 5] >>", 0},
        {"kids in a loop", "{{member 6}}<< /FT /Sig /Kids [6 0 R] /V 7 0 R >> {{member 7}}<< /ByteRange [0 10 20 5] >>",
         1},
        {"a range past the end", "{{member 6}}<< /FT /Sig /V 7 0 R >> {{member 7}}<< /ByteRange [0 10 20 99999] >>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The object stream is compressed, as real ones are, so that no /ByteRange shows in the bytes.
        const std::string bytes = PdfTemplate::Build(
            "%PDF-1.5\n"
            "{{objstm 5}}{{member 1}}<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /SigFlags 3 >> >> " +
            c.fields +
            "{{endobjstm flate}}"
            "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R] /Count 1 >>endobj\n"
            "{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
            "{{xrefstream 9 1 2 1 none| /Root 1 0 R}}{{startxref}}\n%%EOF\n");
        TPDFAnalyst analyst;
        analyst.OpenStream(std::make_unique<MemoryStream>(bytes), "signed.pdf");
        // This check shows the compression hid every /ByteRange, so any signature found must have
        // come through the field tree.
        ASSERT_EQ(bytes.find("/ByteRange"), std::string::npos);
        const TSignatureFacts facts = ReadSignatureFacts(analyst);
        EXPECT_EQ(facts.Signatures.size(), c.signatures);
        EXPECT_EQ(facts.SigFlags, 3);
    }
}

}  // namespace
}  // namespace pdfparavel
