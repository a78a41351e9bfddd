/*
 * End-to-end tests of how TPDFAnalyst follows a file's chain of cross-reference sections. Each
 * test builds PDF bytes, mostly with PdfTemplate::Build and its placeholders, opens them, and
 * checks the object offsets, trailer values, section offsets and repair notes it reports. Edits to
 * built files either keep byte lengths or land after every object, so the stored offsets stay
 * valid. Cases cover revisions linked by /Prev, unordered and duplicate subsections, trailer
 * variants, /Prev loops, a misplaced startxref, entry line forms, and offsets past 4 GB.
 */
#include "ReaderTesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace pdfparavel::testing {
namespace {

// Parameterized over kRevisionStyles, so the same three-section file is checked in every style
// BuildRevisions writes.
class RevisionTest : public ::testing::TestWithParam<RevisionStyle> {};

TEST_P(RevisionTest, NewestSectionWinsAndOlderOnesFillTheRest)
{
    const std::string pdf = BuildRevisions(GetParam());
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    EXPECT_EQ(analyst.Version(), "1.3");
    EXPECT_EQ(analyst.ObjectCount(), 7);
    EXPECT_EQ(analyst.RootId(), 1);
    EXPECT_EQ(analyst.InfoId(), 5);  // from the second trailer: the newest has no /Info
    EXPECT_EQ(analyst.OutlinesId(), 6);
    EXPECT_TRUE(analyst.IsFree(4));  // free in the second section, in use in the first
    EXPECT_FALSE(analyst.IsFree(5));
    // Object 1 is written twice. rfind takes the later copy, which the newest section is expected
    // to point at.
    EXPECT_EQ(analyst.ObjectOffsets()[1], static_cast<int64_t>(pdf.rfind("1 0 obj")));
    EXPECT_EQ(analyst.ObjectOffsets()[3], static_cast<int64_t>(pdf.find("3 0 obj")));
    EXPECT_EQ(analyst.TrailerId(), "[<aa><cc>]");
    StringList sections;  // every "xref" keyword that is not part of "startxref", newest first
    // The "start" check reads at - 5, so it runs only when at >= 5. Each match is put at the
    // front, so the list ends newest first, since later sections come later in the file.
    for (size_t at = pdf.find("xref"); at != std::string::npos; at = pdf.find("xref", at + 1))
        if (at < 5 || pdf.compare(at - 5, 5, "start") != 0)
            sections.insert(sections.begin(), std::to_string(at));
    EXPECT_EQ(analyst.XrefOffsets(), sections);
    ASSERT_EQ(sections.size(), 3u);
    PageObjects pages;
    analyst.ListPages(&pages);
    EXPECT_EQ(pages, PageObjects{3});
    EXPECT_EQ(analyst.MediaBox(), (PdfRect{0, 0, 612, 792}));
}

// Each instance is named after its style's name, passed through TestName.
INSTANTIATE_TEST_SUITE_P(XrefChain, RevisionTest, ::testing::ValuesIn(kRevisionStyles),
                         [](const auto& row) { return TestName(row.param.name); });

TEST(XrefChain, SubsectionsNeedNotBeInOrderOrContiguous)
{
    // The one section lists object 6 first, then objects 0 to 2, and object 1 again at the end
    // with offset 99. Since the first entry is kept, object 1 still points at its real header.
    const std::string pdf = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Pages 2 0 R >>\nendobj\n{{obj 2 0}}\n<< /Kids [6 0 R] /Count 1 >>\nendobj\n"
        "{{obj 6 0}}\n<< /Type /Page >>\nendobj\n"
        "{{section}}xref\n6 1\n{{entry 6}}0 3\n0000000000 65535 f \n{{entry 1}}{{entry 2}}"
        "1 1\n0000000099 00000 n \n"  // listed twice in one section: the first entry counts
        "trailer\n<< /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    // There is no /Size in the trailer, so the count follows the highest number listed: 6 gives
    // slots 0 to 6.
    EXPECT_EQ(analyst.ObjectCount(), 7);
    EXPECT_EQ(analyst.ObjectOffsets()[1], static_cast<int64_t>(pdf.find("1 0 obj")));
    // Object 4 is never listed, so it keeps -1 as its offset and is not marked free.
    EXPECT_EQ(analyst.ObjectOffsets()[4], -1);
    EXPECT_FALSE(analyst.IsFree(4));
    EXPECT_EQ(analyst.FirstPageId(), 6);
}

TEST(XrefChain, AnEntryOffsetIsStoredOnlyWhenTheSlotIsEmpty)
{
    // The older section's bad entry for object 1 is never looked at: the newer one listed it.
    const std::string pdf = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}\n<< /Pages 2 0 R >>\nendobj\n{{obj 2 0}}\n<< /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page >>\nendobj\n"
        "{{section}}xref\n0 2\n0000000000 65535 f \nxxxxxxxxxx 00000 n \n2 2\n{{entry 2}}{{entry 3}}"
        "trailer\n<< /Root 1 0 R >>\nstartxref\n0\n%%EOF\n"
        "{{section}}xref\n1 1\n{{entry 1}}trailer\n<< /Root 1 0 R /Prev {{prev}} >>\n{{startxref}}\n%%EOF\n");
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    // Both sections are read, and the page tree reaches its one page, so object 1 was located
    // through the newer entry.
    EXPECT_EQ(analyst.XrefOffsets().size(), 2u);
    EXPECT_EQ(analyst.PageCount(), 1);
}

struct TrailerCase {
    const char* name;
    std::string_view from;
    std::string_view to;
};

// Each row replaces from with to in kDocumentTemplate. The end-marker row builds its view with an
// explicit length of 9 because the bytes hold NULs.
const TrailerCase kTrailerCases[] = {
    {"value right before the end marker", "{{startxref}}\n%%EOF", "{{startxref}}%%EOF"},
    {"blanks after the end marker", "%%EOF\n", "%%EOF\r\n \n\r"},
    {"white space of every kind after the end marker", "%%EOF\n", std::string_view("%%EOF\0\t\f\0", 9)},
    {"an older startxref before the last", "{{startxref}}", "startxref\n5\n%%EOF\n{{startxref}}"},
    {"trailer keys in any order and form", "trailer\n<< /Size 8 /Root 1 0 R /Info 7 0 R",
     "trailer\n<</Info 7 0 R/Root 1 0 R/Size 8"},
};

TEST(XrefChain, TrailerAndEndMarkerVariantsAreRead)
{
    for (const TrailerCase& row : kTrailerCases) {
        SCOPED_TRACE(row.name);
        TPDFAnalyst analyst;
        OpenBytes(analyst, BuildVariant(kDocumentTemplate, row.from, row.to));
        EXPECT_EQ(analyst.RootId(), 1);
        EXPECT_EQ(analyst.InfoId(), 7);
        EXPECT_EQ(analyst.PageCount(), 3);
    }
}

TEST(XrefChain, TheLastPrevOfATrailerCounts)
{
    // rfind puts the extra "/Prev 0 " in the last trailer holding "/Size 7", ahead of that
    // trailer's own /Prev. Three sections read means that later /Prev was followed.
    std::string pdf = BuildRevisions(kRevisionStyles[0]);
    pdf.insert(pdf.rfind("/Size 7"), "/Prev 0 ");  // after every section: no offset moves
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    EXPECT_EQ(analyst.XrefOffsets().size(), 3u);
}

TEST(XrefChain, PrevLoopThroughTwoSectionsEndsTheChain)
{
    // The older trailer points back at the newer section.
    std::string pdf = BuildRevisions(kRevisionStyles[0]);
    // rfind finds the newline before the newest "xref", and + 1 steps onto the keyword.
    std::string newest = "/Prev " + std::to_string(pdf.rfind("\nxref") + 1);
    // Padded with spaces to 14 bytes, the length of "/ID [<aa><aa>]", so the replacement leaves
    // every later offset unchanged.
    newest.resize(14, ' ');
    pdf.replace(pdf.find("/ID [<aa><aa>]"), 14, newest);  // same length: no offset moves
    TPDFAnalyst analyst;
    // What was read stands: the newer section and the one before it.
    ASSERT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), "");
    // The loop is noted once as a repair, and opening raises no error.
    EXPECT_EQ(analyst.Repairs(), StringList{"循環する/Prevの参照を打ち切りました。"});
    EXPECT_EQ(analyst.XrefOffsets().size(), 3u);
}

TEST(XrefChain, StartxrefAFewBytesOffFindsTheSectionNearby)
{
    const std::string pdf = PdfTemplate::Build(kDocumentTemplate);
    const auto offset = static_cast<int64_t>(pdf.find("xref\n"));
    // Moves the startxref value one byte either way, 7 back and 30 forward. Each time, the true
    // table offset is listed and exactly one repair is noted.
    for (const int64_t shift : {-1, 1, -7, 30}) {
        SCOPED_TRACE(shift);
        const std::string shifted =
            ReplaceOnce(pdf, "startxref\n" + std::to_string(offset), "startxref\n" + std::to_string(offset + shift));
        TPDFAnalyst analyst;
        ASSERT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, shifted); }), "");
        EXPECT_EQ(analyst.XrefOffsets(), StringList{std::to_string(offset)});
        EXPECT_EQ(analyst.Repairs(), StringList{"相互参照テーブルの位置のずれを補正しました。"});
        EXPECT_EQ(analyst.PageCount(), 3);
    }
}

TEST(XrefChain, EncryptInAnyTrailerIsNotedAndTheAnalysisCompletes)
{
    std::string pdf = BuildRevisions(kRevisionStyles[0]);
    pdf.replace(pdf.find("/ID [<aa><aa>]"), 14, "/Encrypt 9 0 R");  // in the oldest trailer only
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    // The /Encrypt found only in the oldest trailer still marks the file as encrypted, and the
    // page tree is read anyway.
    EXPECT_TRUE(analyst.Encrypted());
    EXPECT_EQ(analyst.FirstPageId(), 3);
}

struct TrailerIdCase {
    const char* name;
    std::string_view id;  // as written after /ID
    // Expected TrailerId: the raw bytes from "[" through its matching "]", or empty.
    std::string_view captured;
};

TEST(XrefChain, TrailerIdIsTheRawArrayOfTheNewestTrailer)
{
    constexpr std::string_view kTemplate =
        "%PDF-1.4\n{{obj 1 0}}\n<< /Pages 2 0 R >>\nendobj\n{{obj 2 0}}\n<< /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "{{obj 3 0}}\n<< /Type /Page >>\nendobj\n{{xref}}trailer\n<< /ID @ /Root 1 0 R >>\n{{startxref}}\n%%EOF\n";
    // Leading blanks are dropped. A "]" inside a literal string and an escaped parenthesis do not
    // end the array. An unclosed array or a value that is not an array captures nothing.
    const TrailerIdCase cases[] = {
        {"hexadecimal strings", "[<00ff><ab>]", "[<00ff><ab>]"},
        {"literal strings with brackets", " [ (a]b) (c\\)) ]", "[ (a]b) (c\\)) ]"},
        {"an array that never closes", "[<ab> <cd>", ""},
        {"not an array", "5 0 R", ""},
    };
    for (const TrailerIdCase& row : cases) {
        SCOPED_TRACE(row.name);
        TPDFAnalyst analyst;
        OpenBytes(analyst, BuildVariant(kTemplate, "@", row.id));
        EXPECT_EQ(analyst.TrailerId(), row.captured);
        EXPECT_EQ(analyst.RootId(), 1);  // the keys after /ID are read too
    }
    // Only the newest trailer counts, even when an older one has an /ID.
    std::string pdf = BuildRevisions(kRevisionStyles[0]);
    // Fourteen spaces replace the newest trailer's /ID and keep every offset, so the older
    // trailers' /ID is left unused and TrailerId is empty.
    pdf.replace(pdf.rfind("/ID [<aa><cc>]"), 14, "              ");
    TPDFAnalyst analyst;
    OpenBytes(analyst, pdf);
    EXPECT_EQ(analyst.TrailerId(), "");
}

// Entry forms other readers take without a warning: each is read as the sound table is, with
// nothing noted as repaired, so that a save keeps the file's chain of sections.
struct EntryFormCase {
    const char* name;
    std::string_view end;  // what follows each entry's type letter instead of " \n"
};

// A standard entry is 20 bytes ending in a space and LF. These rows make it 19 or 21 bytes, or add
// text after the type letter on its line.
const EntryFormCase kEntryForms[] = {
    {"twenty bytes with CR LF", "\r\n"},
    {"nineteen bytes with a lone line feed", "\n"},
    {"nineteen bytes with a lone carriage return", "\r"},
    {"twenty-one bytes: space, CR and LF", " \r\n"},
    {"a comment after the entry on its line", " % moved\n"},
    {"a word after the entry on its line", " x\n"},
    {"two spaces before the line end", "  \n"},
    {"an empty line after the entry", " \r\n\n"},
};

TEST(XrefChain, EntryFormsOtherReadersTakeAreReadWithoutRepair)
{
    // The unmodified file is read first, as the reference every variant must match.
    const std::string sound = PdfTemplate::Build(kDocumentTemplate);
    TPDFAnalyst expected;
    OpenBytes(expected, sound);
    const size_t table = sound.find("xref\n");
    const size_t trailer = sound.find("trailer", table);
    ASSERT_NE(trailer, std::string::npos);
    for (const EntryFormCase& row : kEntryForms) {
        SCOPED_TRACE(row.name);
        // The table comes after every object, so no offset moves.
        std::string entries = sound.substr(table, trailer - table);
        // Rewrites each " n \n" and " f \n" ending. The search resumes past each replacement, so
        // text just inserted is not matched again.
        for (const std::string_view type : {" n \n", " f \n"}) {
            // The first two bytes keep the space and the type letter, e.g. " n" plus "\r\n" gives
            // " n\r\n".
            const std::string replacement = std::string(type.substr(0, 2)) + std::string(row.end);
            for (size_t at = entries.find(type); at != std::string::npos;
                 at = entries.find(type, at + replacement.size()))
                entries.replace(at, type.size(), replacement);
        }
        // Only the table changed, and it starts where it did after all objects, so the object
        // offsets and the startxref value both stay valid.
        const std::string pdf = sound.substr(0, table) + entries + sound.substr(trailer);
        TPDFAnalyst analyst;
        ASSERT_EQ(ErrorMessageOf([&] { OpenBytes(analyst, pdf); }), "");
        EXPECT_EQ(analyst.Repairs(), StringList{});
        EXPECT_EQ(analyst.ObjectOffsets(), expected.ObjectOffsets());
        EXPECT_EQ(analyst.XrefOffsets(), expected.XrefOffsets());
        EXPECT_EQ(analyst.PageCount(), 3);
    }
}

// A sparse file with its objects beyond 4 GB: offsets take all ten digits of an entry.
TEST(XrefChain, OffsetsBeyondFourGigabytesAreRead)
{
    // Larger than 2^32 (4,294,967,296), so offsets need 64 bits and all ten digits of an entry.
    constexpr int64_t kBase = 5'000'000'000;
    const std::string objects[] = {
        "1 0 obj\n<< /Pages 2 0 R >>\nendobj\n",
        "2 0 obj\n<< /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /MediaBox [0 0 1 2] >>\nendobj\n",
    };
    std::string tail;
    // Object 0 heads the table as free. Each object then gets kBase plus the size of the objects
    // written before it.
    std::string entries = "0000000000 65535 f \n";
    for (const std::string& object : objects) {
        char entry[32];
        // %010lld pads to ten digits; the first object's entry reads 5000000000.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(kBase) + static_cast<long long>(tail.size()));
        entries += entry;
        tail += object;
    }
    // The table starts right after the three objects.
    const int64_t xref = kBase + static_cast<int64_t>(tail.size());
    tail += "xref\n0 4\n" + entries + "trailer\n<< /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

    TempDir folder;
    const std::string path = folder.File("big.pdf");
    {
        std::ofstream out(path, std::ios::binary);
        out << "%PDF-1.4\n";
        // Seeking to kBase leaves a gap after the header, so every offset in tail is counted from
        // kBase.
        out.seekp(kBase);
        out << tail;
        ASSERT_TRUE(out.good());
    }
    TPDFAnalyst analyst;
    analyst.Open(path);
    EXPECT_EQ(analyst.Repairs(), StringList{});
    EXPECT_EQ(analyst.ObjectOffsets()[3], kBase + static_cast<int64_t>(objects[0].size() + objects[1].size()));
    EXPECT_EQ(analyst.XrefOffsets(), StringList{std::to_string(xref)});
    EXPECT_EQ(analyst.MediaBox(), (PdfRect{0, 0, 1, 2}));
    EXPECT_EQ(analyst.GetObjectSize(2), static_cast<int64_t>(objects[1].size()) - 1);
    PageObjects pages;
    analyst.ListPages(&pages);
    EXPECT_EQ(pages, PageObjects{3});
}

}  // namespace
}  // namespace pdfparavel::testing
