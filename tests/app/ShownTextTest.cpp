/*
 * Tests how PDF string objects are decoded into bytes, and which text is shown for a value: the
 * program's CP932 text or the raw PDF string.
 */
#include "app/ShownText.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

TEST(PdfStringBytes, DecodesLiteralAndHexStrings)
{
    struct Row {
        std::string_view Raw;
        std::optional<std::string> Bytes;
    };
    // Octal escapes take at most three digits, so \1234 gives S and then 4. An escaped line break
    // is dropped, bare CR and CRLF become LF, and an unknown escape keeps its character. Anything
    // unterminated or not a string gives nullopt.
    const Row rows[] = {
        {"(plain)", "plain"},
        {"(a\\(b\\)c)", "a(b)c"},
        {"(nested (parens) kept)", "nested (parens) kept"},
        {"(\\n\\r\\t\\b\\f\\\\)", "\n\r\t\b\f\\"},
        {"(\\376\\377\\0\\101)", std::string("\xFE\xFF\0A", 4)},
        {"(\\1234)", "S4"},
        {"(line\\\ncontinued)", "linecontinued"},
        {"(cr\rlf\r\nend)", "cr\nlf\nend"},
        {"(\\q)", "q"},
        {"(unterminated", std::nullopt},
        {"(ends in backslash\\", std::nullopt},
        {"<FE FF 00 41>", std::string("\xFE\xFF\0A", 4)},
        {"<4>", ""},
        {"<< /A 1 >>", std::nullopt},
        {"5 0 R", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Raw);
        EXPECT_EQ(PdfStringBytes(row.Raw), row.Bytes);
    }
}

TEST(ShowProgramText, ShowsUtf16ValuesWithTheirOwnCharacters)
{
    struct Row {
        std::string_view Name;
        std::string_view ProgramText;
        std::string_view Raw;
        std::string_view Shown;
        bool Exact;
    };
    // The raw UTF-16 string is shown only when it belongs to the program text given. Exact is
    // false when CP932 cannot show a byte and a ? takes its place.
    constexpr Row Rows[] = {
        {"ascii", "Report", "(Report)", "Report", true},
        {"cp932 bytes", "\x93\xFA\x96\x7B", "(\x93\xFA\x96\x7B)", "日本", true},
        {"utf-16 hex", "\x83\x5E", "<FEFF30BF>", "タ", true},
        {"utf-16 beyond cp932", "??", "<FEFFD83DDE00>", "😀", true},
        {"raw of another value", "Other", "<FEFF30BF>", "Other", true},
        {"no raw value", "Report", "", "Report", true},
        {"byte cp932 cannot show", "Caf\xE9", "(Caf\\351)", "Caf?", false},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Name);
        const TShownText shown = ShowProgramText(row.ProgramText, row.Raw);
        EXPECT_EQ(shown.Text, row.Shown);
        EXPECT_EQ(shown.Exact, row.Exact);
    }
}

}  // namespace
}  // namespace pdfparavel
