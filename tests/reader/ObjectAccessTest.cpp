#include "ReaderTesting.h"

#include <gtest/gtest.h>

namespace pdfparavel::testing {
namespace {

// Objects whose end is hard to find, each ending "endobj\n" right before the next one, so an
// object's size is the distance to the next object less one. Object 13 is listed by no section,
// object 22 has no "endobj".
constexpr std::string_view kObjectsTemplate =
    "%PDF-1.4\n"
    "{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
    "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>\nendobj\n"
    "{{obj 4 0}}\n<< /Length 10 >>\nstream\r\nendobj xyz\nendstream\nendobj\n"
    "{{obj 5 0}}\n<< /Length 10 >>\nstream\nendobj xyz\nendstream\nendobj\n"
    "{{obj 6 0}}\n<< /Length 7 0 R >>\nstream\nendobj\n((((\nendstream\nendobj\n"
    "{{obj 7 0}}\n12\nendobj\n"
    "{{obj 8 0}}\n<< /Title (holds endobj and \\) and (endobj)) % endobj in a comment\n/N 42 >>\nendobj\n"
    "{{obj 9 0}}\n[3 0 R 10 0 R]\nendobj\n"
    "{{obj 10 0}}\n<< /Type /Page /Parent 2 0 R >>\nendobj\n"
    "{{obj 11 2}}\n<< /Length 3 >>\nstream\nabcdefgh\nendstream\nendobj\n"
    "{{obj 12 0}}\n<< /Length -50 >>\nstream\nabc\nendstream\nendobj\n"
    "{{obj 14 0}}\n<< /Length 999999999 >>\nstream\nabc\nendstream\nendobj\n"
    "{{obj 15 0}}\n[]\nendobj\n"
    "{{obj 16 0}}\n-5 0 3\nendobj\n"
    "{{obj 17 0}}\n<< /A 1 /Length 2 /B 3 >>\nendobj\n"
    "{{obj 19 0}}\n<< /K1 [3 0 R] /K2 [10 0 R 99 0 R 3 0 R] /K3 9 0 R /K4 3 0 R /K5 15 0 R /K6 [] /K7 99 0 R "
    "/K8 [3 0 >>\nendobj\n"
    "{{obj 20 0}}\n<< /Length 30 >>\nstream\nabc\nendstream\nendobj\n"
    "{{obj 21 0}}\n<< /Filler (a string long enough to hold the end of that length) >>\nendobj\n"
    "{{obj 22 0}}\n<< /NoEnd 1 >>\n"
    "{{obj 23 0}}\n<< >>\nendobj\n"
    "{{obj 24 0}}\n<< /Title (Report (draft) 5%) >>\nendobj\n"
    "{{free 18}}{{xref}}trailer\n<< /Size 25 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n";

class ObjectAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        pdf_ = PdfTemplate::Build(kObjectsTemplate);
        OpenBytes(analyst_, pdf_);
        // Every operation must leave the position where it found it.
        analyst_.Stream()->Seek(kSentinel);
    }

    int64_t OffsetOf(int32_t id) const { return analyst_.ObjectOffsets()[static_cast<size_t>(id)]; }

    // Where the object's "endobj\n" ends: at the next object, or at the section.
    int64_t ExpectedSize(int32_t id) const
    {
        int64_t next = static_cast<int64_t>(pdf_.find("xref\n"));
        for (const int64_t offset : analyst_.ObjectOffsets())
            if (offset > OffsetOf(id) && offset < next)
                next = offset;
        return next - OffsetOf(id) - 1;
    }

    void ExpectPositionKept() const { EXPECT_EQ(analyst_.Stream()->Position(), kSentinel); }

    // Positions the stream at the "|" of `marked`, a piece of the file with "|" put in.
    void SeekToMark(std::string_view marked)
    {
        const size_t mark = marked.find('|');
        const std::string text = std::string(marked.substr(0, mark)) + std::string(marked.substr(mark + 1));
        const size_t at = pdf_.find(text);
        ASSERT_NE(at, std::string::npos) << text;
        analyst_.Stream()->Seek(static_cast<int64_t>(at + mark));
    }

    static constexpr int64_t kSentinel = 5;
    std::string pdf_;
    TPDFAnalyst analyst_;
};

TEST_F(ObjectAccess, ValidNumbersAreThoseOfTheTable)
{
    EXPECT_EQ(analyst_.ObjectCount(), 25);
    EXPECT_FALSE(analyst_.IsValidId(-1));
    EXPECT_FALSE(analyst_.IsValidId(25));
    EXPECT_TRUE(analyst_.IsValidId(24));
    EXPECT_TRUE(analyst_.IsValidId(0));
    EXPECT_TRUE(analyst_.IsValidIdText("24"));
    EXPECT_FALSE(analyst_.IsValidIdText("25"));
    EXPECT_FALSE(analyst_.IsValidIdText("word"));
    EXPECT_FALSE(analyst_.IsValidIdText("-1"));
    EXPECT_EQ(OffsetOf(13), -1);
    EXPECT_TRUE(analyst_.IsFree(18));

    TPDFAnalyst empty;
    EXPECT_FALSE(empty.IsValidId(0));
}

TEST_F(ObjectAccess, SizeRunsThroughTheRealEndobj)
{
    // Streams after CR LF and LF, data holding "endobj", an indirect length, strings and a
    // comment holding "endobj", a length too short, negative, beyond the file, or running
    // into the next object, a string with a nested pair of parentheses.
    for (const int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15, 17, 20, 23, 24}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(analyst_.GetObjectSize(id), ExpectedSize(id));
        ExpectPositionKept();
    }
}

TEST_F(ObjectAccess, CopyHoldsTheObjectAndOneLineFeed)
{
    for (const int32_t id : {1, 4, 6, 8}) {
        SCOPED_TRACE(id);
        const auto copy = analyst_.GetObjectStream(id);
        const auto size = static_cast<size_t>(ExpectedSize(id));
        EXPECT_EQ(copy->Text(), pdf_.substr(static_cast<size_t>(OffsetOf(id)), size) + "\n");
        EXPECT_EQ(copy->Text().substr(size - 1), "j\n");
        EXPECT_EQ(copy->Position(), 0);
        ExpectPositionKept();
    }
}

TEST_F(ObjectAccess, ReadObjectBytesReadsFromTheOffset)
{
    const auto bytes = analyst_.ReadObjectBytes(7, 7);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "7 0 obj");
    EXPECT_FALSE(analyst_.ReadObjectBytes(18, 7).has_value());
    ExpectPositionKept();
    // A count running past the end never allocates.
    EXPECT_THROW(analyst_.ReadObjectBytes(7, int64_t{1} << 40), EReadError);
    EXPECT_THROW(analyst_.ReadObjectBytes(7, -1), EReadError);
}

struct ObjectFault {
    const char* name;
    int32_t id;
    const char* message;
};

TEST_F(ObjectAccess, AnObjectWithoutEndobjEndsWhereTheNextBegins)
{
    // Its values are read and kept; the copy gets the end it lacks, and nothing of object 23.
    EXPECT_EQ(analyst_.GetObjectSize(22), static_cast<int64_t>(std::string("22 0 obj\n<< /NoEnd 1 >>\n").size()));
    EXPECT_EQ(analyst_.GetObjectStream(22)->Text(), "22 0 obj\n<< /NoEnd 1 >>\n\nendobj\n");
    ExpectPositionKept();
}

TEST_F(ObjectAccess, UnusableNumbersRaiseClearErrorsAndKeepTheState)
{
    const ObjectFault faults[] = {
        {"free", 18, "オブジェクトの取得に失敗しました。"},
        {"listed by no section", 13, "オブジェクトの取得に失敗しました。"},
        {"at the object count", 25, "Indexの指定が不正です。(25)"},
        {"negative", -1, "Indexの指定が不正です。(-1)"},
    };
    for (const ObjectFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        EXPECT_EQ(ErrorMessageOf([&] { analyst_.GetObjectStream(fault.id); }), fault.message);
        EXPECT_FALSE(analyst_.Failed());
        EXPECT_EQ(analyst_.ObjectCount(), 25);
    }
    EXPECT_THROW(analyst_.GetObjectSize(25), EIndexError);
    EXPECT_EQ(analyst_.GetObjectSize(18), 0);
    EXPECT_EQ(ErrorMessageOf([&] { analyst_.GetObjectSize(13); }), "オブジェクトの取得に失敗しました。");
    ExpectPositionKept();

    TPDFAnalyst closed;
    EXPECT_EQ(ErrorMessageOf([&] { closed.GetObjectStream(1); }), "ストリームが不正です。");
    EXPECT_EQ(ErrorMessageOf([&] { closed.CheckObjectId(0); }), "ストリームが不正です。");
}

TEST_F(ObjectAccess, NumbersWithoutBytesAreNeverRead)
{
    EXPECT_EQ(analyst_.GetGeneration(13), -1);
    EXPECT_EQ(analyst_.ReadIntegerObject(13), 0);
    StringList list;
    EXPECT_FALSE(analyst_.ReadRefArrayObject(13, list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(analyst_.FindMediaBoxText(13), "");
    ExpectPositionKept();
}

TEST_F(ObjectAccess, GenerationComesFromTheHeader)
{
    EXPECT_EQ(analyst_.GetGeneration(11), 2);
    EXPECT_EQ(analyst_.GetGeneration(1), 0);
    ExpectPositionKept();
}

TEST_F(ObjectAccess, IntegerObjectIsTheFirstTokenStartingWithOneToNine)
{
    EXPECT_EQ(analyst_.ReadIntegerObject(7), 12);
    EXPECT_EQ(analyst_.ReadIntegerObject(17), 1);
    EXPECT_EQ(analyst_.ReadIntegerObject(8), 42);  // an "endobj" inside a string or a comment does not end it
    EXPECT_EQ(analyst_.ReadIntegerObject(16), 3);  // -5 and 0 are not recognised
    EXPECT_EQ(analyst_.ReadIntegerObject(15), 0);
    ExpectPositionKept();
}

struct ValueCase {
    std::string_view marked;  // "|" marks where the stream stands
    int32_t value;
};

TEST_F(ObjectAccess, IntegerValueIsDirectOrThroughAReference)
{
    const ValueCase cases[] = {
        {"/Length| 10 >>\nstream\r", 10},
        {"/Length| 7 0 R", 12},
        {"/Count| 1", 1},
        {"/Length 10| >>", 0},
        {"/Kids| [3", 0},
        {"/K7| 99 0 R", 0},  // a reference to no object
        {"/Length| -50", -50},
        {"%%EOF|", 0},  // the end of the file is swallowed
    };
    for (const ValueCase& row : cases) {
        SCOPED_TRACE(std::string(row.marked));
        SeekToMark(row.marked);
        const int64_t before = analyst_.Stream()->Position();
        EXPECT_EQ(analyst_.ReadIntegerValue(), row.value);
        EXPECT_EQ(analyst_.Stream()->Position(), before);
    }
}

struct ReferencesCase {
    std::string_view marked;
    StringList numbers;
};

TEST_F(ObjectAccess, ReferencesComeFromAnArrayAnArrayObjectOrOneReference)
{
    const ReferencesCase cases[] = {
        {"/K1| ", {"3"}}, {"/K2| ", {"10", "3"}}, {"/K3| ", {"3", "10"}},
        {"/K4| ", {"3"}}, {"/K5| ", {"15"}},  // an empty array object: the reference itself
        {"/K6| ", {}},    {"/K7| ", {}},          {"/K8| ", {"3"}},
    };
    for (const ReferencesCase& row : cases) {
        SCOPED_TRACE(std::string(row.marked));
        SeekToMark(row.marked);
        const int64_t before = analyst_.Stream()->Position();
        StringList list{"old"};
        analyst_.ReadReferences(list);
        StringList expected{"old"};
        expected.insert(expected.end(), row.numbers.begin(), row.numbers.end());
        EXPECT_EQ(list, expected);
        EXPECT_EQ(analyst_.Stream()->Position(), before);
    }
}

TEST_F(ObjectAccess, RefArrayObjectNeedsOneCompleteReference)
{
    StringList list;
    EXPECT_TRUE(analyst_.ReadRefArrayObject(9, list));
    EXPECT_EQ(list, (StringList{"3", "10"}));
    list.clear();
    EXPECT_FALSE(analyst_.ReadRefArrayObject(15, list));
    EXPECT_FALSE(analyst_.ReadRefArrayObject(7, list));
    EXPECT_TRUE(list.empty());
    ExpectPositionKept();
}

}  // namespace
}  // namespace pdfparavel::testing
