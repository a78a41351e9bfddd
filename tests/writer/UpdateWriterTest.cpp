/*
 * Checks the bytes the writer appends at the end of an incremental update: the new information
 * object, the cross-reference section for the new objects, and the trailer that links back to the
 * previous section. Each trailer case reads a fixed 20-object source whose newest section starts
 * at byte 1234. It then drives a writer whose buffer places new catalog 20 at 5000, with an output
 * stream that is already 5300 bytes long. Separate cases cover the trailer's /ID, escaping inside
 * date strings and the ten-digit offset limit of cross-reference entries.
 */
#include "WriterTesting.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using namespace testing;

// A document with ObjectCount 20 whose newest cross-reference section starts at `xrefAt`.
std::string TwentyObjects(std::string_view trailerExtra, int64_t xrefAt)
{
    // Only objects 1 to 3 and 19 exist, yet the trailer gives /Size 20.
    const std::string head =
        "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
        "{{obj 19 0}}\n<< /Title (Old) >>\nendobj\n";
    const std::string tail = "{{xref}}trailer\n<< /Size 20 /Root 1 0 R /Info 19 0 R " + std::string(trailerExtra) +
                             " >>\n{{startxref}}\n%%EOF\n";
    const int64_t unpadded = static_cast<int64_t>(PdfTemplate::Build(head).size());
    // The padding line adds its own '%' and '\n', hence the minus 2, so the cross-reference begins
    // exactly at xrefAt. For example, a target of 1234 after 200 built head bytes gives 1032 'p'
    // characters. This needs xrefAt of at least unpadded + 2, and head must build to the same
    // length on its own as inside the whole text.
    const std::string padding = "%" + std::string(static_cast<size_t>(xrefAt - unpadded - 2), 'p') + "\n";
    return PdfTemplate::Build(head + padding + tail);
}

struct TrailerRun {
    std::string Update;
    std::string Whole;
    std::string TrailerId;
};

// WriteTrailer after a catalog of 300 bytes at 5000, as in the worked example.
TrailerRun RunTrailer(std::string_view trailerExtra, const std::function<void(TPDFParavel&)>& setup)
{
    TPDFAnalyst analyst;
    OpenBytes(analyst, TwentyObjects(trailerExtra, 1234));
    EXPECT_EQ(analyst.ObjectCount(), 20);
    EXPECT_EQ(analyst.XrefOffsets().front(), "1234");
    TPDFParavel writer;
    setup(writer);
    StartUpdate(writer, 19);
    // Slot 19 holds the offset of object 20, the new catalog, at 5000, and Count 20 marks it as
    // written.
    writer.MemManager->Items()[19] = 5000;
    writer.MemManager->Count = 20;
    writer.MemManager->Grow();
    MemoryStream output;
    // 5300 filler bytes put the stream position where a 300-byte catalog starting at 5000 ends, so
    // the information object lands at 5300.
    output.WriteText(std::string(5300, 'c'));
    writer.WriteTrailer(analyst, output);
    // WriteTrailer adds exactly one object, the information object 21.
    EXPECT_EQ(writer.MemManager->Count, 21);
    // Update holds only what WriteTrailer appended after the filler.
    return {output.Text().substr(5300), output.Text(), analyst.TrailerId()};
}

void TitleAndModDate(TPDFParavel& writer)
{
    writer.DocInfo.Title = "A";
    writer.DocInfo.SetModDate("20010203040506+09'00'");
}

TEST(UpdateWriterTest, WorkedExample)
{
    const TrailerRun run = RunTrailer("", TitleAndModDate);
    // The 68 bytes after 5300 put the xref keyword at 5368, which startxref must name. /Size 22 is
    // one past the highest number, 21, and /Prev points back at the source's section at 1234.
    const std::string info = "21 0 obj\n<<\n/Title (A)\n/ModDate (D:20010203040506+09'00')\n>>\nendobj\n";
    ASSERT_EQ(info.size(), 68u);
    EXPECT_EQ(run.Update, info +
                              "xref\n20 2\n0000005000 00000 n \n0000005300 00000 n \n"
                              "trailer\n<<\n/Size 22\n/Info 21 0 R\n/Root 20 0 R\n/Prev 1234\n>>\n"
                              "startxref\n5368\n%%EOF\n");
}

TEST(UpdateWriterTest, EveryFieldInItsOrderAndAnEmptyInformationObject)
{
    const TrailerRun all = RunTrailer("", [](TPDFParavel& w) {
        w.DocInfo.SetValues("T", "S", "A", "¥", "C", "P", "20010203040506", "20020304050607", true);
    });
    // Fields come out in a fixed order starting with Producer, whatever order SetValues takes them
    // in. The non-ASCII keyword becomes octal escapes of a UTF-16 string that opens with a
    // byte-order mark.
    EXPECT_EQ(all.Update.substr(0, all.Update.find("xref")),
              "21 0 obj\n<<\n/Producer (P)\n/Creator (C)\n/Author (A)\n"
              "/Title (T)\n/Subject (S)\n/Keywords (\\376\\377\\000\\245)\n"
              "/CreationDate (D:20010203040506)\n/ModDate (D:20020304050607)\n>>\nendobj\n");
    // With no field set, an empty dictionary is still written and still referenced from the
    // trailer.
    const TrailerRun empty = RunTrailer("", [](TPDFParavel&) {});
    EXPECT_EQ(empty.Update.substr(0, empty.Update.find("xref")), "21 0 obj\n<<\n>>\nendobj\n");
    EXPECT_NE(empty.Update.find("/Info 21 0 R\n"), std::string::npos);
}

TEST(UpdateWriterTest, TheFileIdentifierKeepsItsFirstHalf)
{
    const std::string_view ids[] = {
        "/ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899aabbccddeeff>]",
        "/ID[(perm\\)anent(x))(b)]",
    };
    const std::string_view firsts[] = {"<00112233445566778899AABBCCDDEEFF>", "(perm\\)anent(x))"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(ids[i]);
        const TrailerRun run = RunTrailer(ids[i], TitleAndModDate);
        // The first string of /ID is kept byte for byte, even a literal string with an escaped and
        // a nested parenthesis, and a new second string follows it.
        const size_t at = run.Update.find("/Prev 1234\n/ID [" + std::string(firsts[i]) + " <");
        ASSERT_NE(at, std::string::npos);
        // 16 is the length of "/Prev 1234\n/ID [", so the search skips the kept first string,
        // which holds no " <". The 33 bytes taken are the new string's 32 digits and its closing
        // '>'.
        const std::string second = run.Update.substr(run.Update.find(" <", at + 16) + 2, 33);
        EXPECT_EQ(second.size(), 33u);
        EXPECT_EQ(second.back(), '>');
        // The first character outside lowercase hex sitting at position 32 proves that all 32
        // digits are lowercase hex.
        EXPECT_EQ(second.find_first_not_of("0123456789abcdef"), 32u);
        EXPECT_EQ(run.Update.substr(run.Update.find(">]\n", at)), ">]\n>>\nstartxref\n5368\n%%EOF\n");
        // Deterministic, and new for other bytes.
        EXPECT_EQ(RunTrailer(ids[i], TitleAndModDate).Update, run.Update);
        // A different title must give a different second half.
        EXPECT_EQ(RunTrailer(ids[i], [](TPDFParavel& w) { w.DocInfo.Title = "B"; }).Update.find(second),
                  std::string::npos);
    }
}

TEST(UpdateWriterTest, AnIdentifierThatIsNoArrayOfStringsIsNotRepeated)
{
    // Only a direct array of valid strings is repeated. A reference, a name or a hex string with a
    // non-hex digit drops /ID from the new trailer altogether.
    for (const std::string_view id : {"/ID 5 0 R", "/ID [/Name]", "/ID [<0G>]"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(RunTrailer(id, TitleAndModDate).Update.find("/ID"), std::string::npos);
    }
}

TEST(UpdateWriterTest, DatesCannotBreakTheirString)
{
    const TrailerRun run = RunTrailer("", [](TPDFParavel& w) { w.DocInfo.SetCreationDate("20010203040506)\\\n"); });
    EXPECT_NE(run.Update.find("/CreationDate (D:20010203040506\\)\\\\\\012)\n"), std::string::npos);
}

TEST(UpdateWriterTest, XrefSectionListsEveryNewObject)
{
    TPDFAnalyst analyst;
    OpenBytes(analyst, TwentyObjects("", 1234));
    TPDFParavel writer;
    StartUpdate(writer, 19);
    // Offsets from 7 up to the largest ten-digit value are padded to ten digits, and the section
    // starts at object 20, the first number after the source's objects.
    for (int64_t offset : {int64_t{7}, int64_t{9999999999}}) {
        writer.MemManager->Items()[writer.MemManager->Count] = offset;
        ++writer.MemManager->Count;
        writer.MemManager->Grow();
    }
    MemoryStream output;
    writer.WriteXrefSection(analyst, output);
    EXPECT_EQ(output.Text(), "xref\n20 2\n0000000007 00000 n \n9999999999 00000 n \n");
    // The slot past the last written object stays zero.
    EXPECT_EQ(writer.MemManager->Items()[21], 0);
    // An offset past ten digits has no cross-reference entry: the save stops.
    writer.MemManager->Items()[20] = 10000000000;
    // The message says the file is too large to be saved.
    EXPECT_EQ(ErrorMessageOf([&] { writer.WriteXrefSection(analyst, output); }),
              "ファイルが大きすぎるため保存できません。");
}

}  // namespace
}  // namespace pdfparavel
