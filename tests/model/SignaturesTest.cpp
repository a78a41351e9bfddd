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
    const std::string bytes = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>endobj\n"
        "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R] /Count 1 >>endobj\n"
        "{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
        "{{obj 4 0}}" + fourth + "endobj\n"
        "{{obj 5 0}}<< /Fields [] /SigFlags 3 >>endobj\n"
        "{{xref}}trailer\n<< /Size 6 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
    TPDFAnalyst analyst;
    analyst.OpenStream(std::make_unique<MemoryStream>(bytes), "signed.pdf");
    return ReadSignatureFacts(analyst);
}

TEST(SignatureFacts, ByteRangesAndCertificationAsTheFileStatesThem)
{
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSignatureFacts facts = FactsOf(c.catalogExtra, c.fourth);
        EXPECT_EQ(facts.Signatures.size(), c.signatures);
        EXPECT_EQ(facts.SigFlags, c.sigFlags);
        EXPECT_EQ(facts.Certification, c.certification);
    }
}

}  // namespace
}  // namespace pdfparavel
