/*
 * Table tests for ReadDictionaryBody and ReferenceTarget. ReadDictionaryBody reads a stream placed
 * just after "<<" and gives each key with the exact bytes of its value, plus whether a closing
 * ">>" was reached. ReferenceTarget gives an object number only when a value's bytes are exactly
 * one reference.
 */
#include "model/PDFDictionary.h"

#include "text/CaseName.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

struct BodyCase {
    const char* name;
    std::string_view body;  // what follows "<<"
    std::vector<TPDFRawEntry> entries;
    // Whether a ">>" close should be reported. A single ">" counts as not closed, though the
    // entries before it are still given.
    bool closed;
};

// Damaged parts are stepped over and unfinished ones dropped. In "/N 3 /M 4 -1" the -1 is left
// out, a key with no value before the close is not given, and a string running into endobj ends
// the reading with what came before.
const BodyCase BodyCases[] = {
    {"a comment between a key and its value", "/Title % the title\n(A) >>", {{"/Title", "(A)"}}, true},
    {"a name inside a comment is no key",
     "/PageMode % /UseThumbs\n/UseOutlines >>",
     {{"/PageMode", "/UseOutlines"}},
     true},
    {"a reference over several lines", "/Info 3\n0\rR>>", {{"/Info", "3\n0\rR"}}, true},
    {"a reference with a comment between its parts", "/Info 3 0 % gen\nR >>", {{"/Info", "3 0 % gen\nR"}}, true},
    {"numbers that are no reference", "/N 3 /M 4 -1 >>", {{"/N", "3"}, {"/M", "4"}}, true},
    {"nested values whole",
     "/A << /B [1 (x]) <0a>] >> /C [[]] >>",
     {{"/A", "<< /B [1 (x]) <0a>] >>"}, {"/C", "[[]]"}},
     true},
    {"escaped and nested parentheses", "/T (a(b)c\\)) /U (\\\\)>>", {{"/T", "(a(b)c\\))"}, {"/U", "(\\\\)"}}, true},
    {"a key written with an escape keeps its bytes", "/T#69tle (x)>>", {{"/T#69tle", "(x)"}}, true},
    {"a key without a value before the close", "/A 1 /B >>", {{"/A", "1"}}, true},
    {"a stray parenthesis as a value", "/A ) /B 1 >>", {{"/A", ")"}, {"/B", "1"}}, true},
    {"a damaged entry is stepped over", "1 /A 2 ] /B 3 >>", {{"/A", "2"}, {"/B", "3"}}, true},
    {"a string without its end takes nothing", "/A 1 /T (open endobj", {{"/A", "1"}}, false},
    {"a hexadecimal string without its end", "/A 1 /T <0a0b", {{"/A", "1"}}, false},
    {"endobj before the close", "/A 1 /B endobj", {{"/A", "1"}}, false},
    {"the end of the data before the close", "/A [1 2", {}, false},
    {"a single > closes", "/A 1 >", {{"/A", "1"}}, false},
};

class DictionaryBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(DictionaryBodyTest, GivesEachEntryWithItsExactBytes)
{
    MemoryStream stream(GetParam().body);
    // closed starts as the opposite of the expected value, so the check below passes only if the
    // function sets it.
    bool closed = !GetParam().closed;
    EXPECT_EQ(ReadDictionaryBody(stream, &closed), GetParam().entries);
    EXPECT_EQ(closed, GetParam().closed);
}

INSTANTIATE_TEST_SUITE_P(Values, DictionaryBodyTest, ::testing::ValuesIn(BodyCases), testing::CaseName<BodyCase>);

TEST(ReferenceTarget, TakesOnlyAWholeReference)
{
    // The generation is accepted but not returned. Blanks before or after the reference, negative
    // numbers, and a number beyond int32_t all give none.
    const struct {
        std::string_view value;
        std::optional<int32_t> id;
    } cases[] = {
        {"12 0 R", 12},
        {"12 3 R", 12},
        {"12\n0 % generation\nR", 12},
        {"12 0 R ", std::nullopt},
        {" 12 0 R", std::nullopt},
        {"12 R", std::nullopt},
        {"-1 0 R", std::nullopt},
        {"12 -1 R", std::nullopt},
        {"12 0 obj", std::nullopt},
        {"(12 0 R)", std::nullopt},
        {"99999999999 0 R", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReferenceTarget(c.value), c.id) << c.value;
}

}  // namespace
}  // namespace pdfparavel
