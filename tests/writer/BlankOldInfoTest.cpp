#include "WriterTesting.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using namespace testing;

// Information object 7, of exactly `size` bytes from its header through "endobj".
std::string InfoOfSize(size_t size)
{
    const std::string frame = "7 0 obj\n<< /Title () >>\nendobj";
    return "<< /Title (" + std::string(size - frame.size(), 't') + ") >>";
}

struct BlankRun {
    TBlankResult Result;
    std::string Source;
    std::string Output;
    int64_t InfoOffset = -1;
};

BlankRun Blank(const std::string& pdf)
{
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    TPDFParavel writer;
    MemoryStream output;
    output.WriteText(pdf);
    output.WriteText("update");
    const TBlankResult result = writer.BlankOldInfo(analyst, output);
    EXPECT_EQ(output.Position(), static_cast<int64_t>(pdf.size()) + 6);
    const int32_t info = analyst.InfoId();
    const int64_t offset = analyst.IsValidId(info) ? analyst.ObjectOffsets()[static_cast<size_t>(info)] : -1;
    return {result, pdf, output.Text().substr(0, pdf.size()), offset};
}

// An object of N bytes becomes an empty dictionary of N bytes. The large one is checked and
// written in 64 KiB blocks: its escaped ")" has the backslash as the last byte of the first
// block, which must not count as closing a string.
TEST(BlankOldInfoTest, AnObjectBecomesAnEmptyDictionaryOfTheSameLength)
{
    // "7 0 obj", then "\n<< /Title (": the string's bytes start 19 bytes into the object.
    std::string escapedAtBlockEnd =
        "<< /Title (" + std::string(65536 - 12 - 1, 't') + "\\)" + std::string(70000, 'u') + ") >>";
    const struct {
        const char* Name;
        std::string Info;
        size_t Size;
    } rows[] = {
        {"two hundred bytes", InfoOfSize(200), 200},
        {"escape at a block end", escapedAtBlockEnd,
         escapedAtBlockEnd.size() + std::string_view("7 0 obj\n\nendobj").size()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const BlankRun run = Blank(MinimalPdf(row.Info, "", 4));
        ASSERT_EQ(run.Result, TBlankResult::Blanked);
        std::string expected = run.Source;
        ASSERT_EQ(run.Source.compare(static_cast<size_t>(run.InfoOffset) + row.Size - 6, 6, "endobj"), 0);
        expected.replace(static_cast<size_t>(run.InfoOffset), row.Size,
                         "7 0 obj\n<<\n" + std::string(row.Size - 21, ' ') + "\n>>\nendobj");
        EXPECT_EQ(run.Output, expected);
    }
}

TEST(BlankOldInfoTest, TheShortestObjectThatFitsAndOneThatDoesNot)
{
    // "7 0 obj" and "\n<<\n>>\nendobj" take 20 bytes.
    const BlankRun fits = Blank(MinimalPdf("<< >>", "", 4));
    ASSERT_EQ(fits.Result, TBlankResult::Blanked);
    std::string expected = fits.Source;
    expected.replace(static_cast<size_t>(fits.InfoOffset), 20, "7 0 obj\n<<\n>>\nendobj");
    EXPECT_EQ(fits.Output, expected);

    std::string tight = MinimalPdf("<<>>", "", 4);
    const BlankRun tooShort = Blank(tight);
    EXPECT_EQ(tooShort.Result, TBlankResult::LeftAlone);
    EXPECT_EQ(tooShort.Output, tooShort.Source);
}

struct LeftAloneCase {
    const char* Name;
    std::string Pdf;
    TBlankResult Result;
};

std::string WithHeaderOf(std::string pdf, std::string_view from, std::string_view to)
{
    pdf.replace(pdf.find(from), from.size(), to);
    return pdf;
}

std::vector<LeftAloneCase> LeftAloneCases()
{
    const std::string info = InfoOfSize(60);
    return {
        {"NoInformationObject", MinimalPdf("", "", 4), TBlankResult::NoOldInfo},
        {"OffsetShowsAnotherObject", WithHeaderOf(MinimalPdf(info, "", 4), "7 0 obj", "9 0 obj"),
         TBlankResult::LeftAlone},
        {"OffsetShowsNoHeader", WithHeaderOf(MinimalPdf(info, "", 4), "7 0 obj", "7 0 abc"), TBlankResult::LeftAlone},
        {"FreeEntry",
         PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                            "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                            "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                            "4 0 obj\n<< /Title (gone, but its bytes are still here) >>\nendobj\n"
                            "{{free 4}}{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n{{startxref}}\n%%EOF\n"),
         TBlankResult::LeftAlone},
        // A ")" here may be what ends a string of an earlier damaged object; blanking would let it run on.
        {"UnbalancedParentheses", MinimalPdf("<< /Title (a) /Author b) /Subject (c\\)) >>", "", 4),
         TBlankResult::LeftAlone},
        {"InformationNumberOutsideTheTable", WithHeaderOf(MinimalPdf(info, "", 4), "/Info 7 0 R", "/Info 9 0 R"),
         TBlankResult::LeftAlone},
        {"SignedAppendOnlyForm", MinimalPdf(info, "/AcroForm << /Fields [] /SigFlags 3 >>", 4),
         TBlankResult::LeftAloneSigned},
        {"SignedFormByReference",
         WithHeaderOf(MinimalPdf(info, "/AcroForm 6 0 R", 4), "/MediaBox [0 0 612 792] >>\nendobj\n7 0 obj",
                      "/SigFlags 2 /Rotate 000 >>\nendobj\n7 0 obj"),
         TBlankResult::LeftAloneSigned},
        {"FormWithASignatureDictionary",
         MinimalPdf(info, "/AcroForm << /Fields [] >> /Extra << /Type /Sig /ByteRange [0 1 2 3] >>", 4),
         TBlankResult::LeftAloneSigned},
        // The signature dictionary is in a compressed object stream: no byte of the file shows it.
        {"SignatureInACompressedObjectStream",
         PdfTemplate::Build("%PDF-1.5\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> "
                            ">>\nendobj\n{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                            "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                            "{{obj 4 0}}\n" +
                            info +
                            "\nendobj\n"
                            "{{objstm 7}}{{member 5}}<< /FT /Sig /V 6 0 R >> {{member 6}}<< /Type /Sig /ByteRange "
                            "[0 10 20 5] >>{{endobjstm flate}}"
                            "{{xrefstream 8 1 2 1 none| /Root 1 0 R /Info 4 0 R}}{{startxref}}\n%%EOF\n"),
         TBlankResult::LeftAloneSigned},
        {"PermissionsWithASignatureDictionary",
         MinimalPdf(info, "/Perms << /DocMDP << /Type /Sig /ByteRange [0 1 2 3] >> >>", 4),
         TBlankResult::LeftAloneSigned},
    };
}

TEST(BlankOldInfoTest, LeavesTheSourceBytesAloneWhenItShould)
{
    for (const LeftAloneCase& row : LeftAloneCases()) {
        SCOPED_TRACE(row.Name);
        const BlankRun run = Blank(row.Pdf);
        EXPECT_EQ(run.Result, row.Result);
        EXPECT_EQ(run.Output, run.Source);
    }
}

// An object without its endobj ends where the cross-reference section begins: its blank form
// gets the end it lacked and a line end before "xref", and nothing after it changes.
TEST(BlankOldInfoTest, AnObjectWithoutEndobjIsBlankedUpToTheNextSection)
{
    const BlankRun run = Blank(
        PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                           "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                           "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
                           "{{obj 4 0}}\n<< /Title (no end of its own) >>\n"
                           "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /X endobj >>\n{{startxref}}\n%%EOF\n"));
    EXPECT_EQ(run.Result, TBlankResult::Blanked);
    const size_t object = run.Source.find("4 0 obj\n");
    const size_t section = run.Source.find("xref\n");
    ASSERT_EQ(run.Output.size(), run.Source.size());
    EXPECT_EQ(run.Output.substr(object, section - object), "4 0 obj\n<<\n" + std::string(19, ' ') + "\n>>\nendobj\n");
    EXPECT_EQ(run.Output.substr(section), run.Source.substr(section));
}

TEST(BlankOldInfoTest, FilesWithoutSignaturesAreBlanked)
{
    // No append-only bit and no signature dictionary; or a stray /ByteRange that no
    // form leads to, which no reader takes for a signature.
    for (const std::string_view catalog :
         {"/AcroForm << /Fields [] /SigFlags 1 >>", "/Extra << /Type /Sig /ByteRange [0 1 2 3] >>"}) {
        SCOPED_TRACE(catalog);
        EXPECT_EQ(Blank(MinimalPdf(InfoOfSize(60), catalog, 4)).Result, TBlankResult::Blanked);
    }
}

}  // namespace
}  // namespace pdfparavel
