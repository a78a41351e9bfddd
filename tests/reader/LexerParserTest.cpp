// The lexer's tokens and the object parser's values and limits.

#include "ReaderTesting.h"

#include "platform/WindowStream.h"
#include "reader/PdfObject.h"

#include <gtest/gtest.h>

namespace pdfparavel::testing {
namespace {

using namespace std::string_view_literals;

struct LexedToken {
    TokenKind kind;
    int64_t offset;
    std::string text;
};

struct LexCase {
    std::string_view bytes;
    std::vector<LexedToken> tokens;
};

// Each row lists the expected tokens with their start offsets. A comment runs to CR or LF and
// gives no token, so "12" starts at 10. #69 decodes to "i" in "Kids", while an escape lacking two
// hex digits (/A#2, /#) is kept as written. A string keeps its delimiters and balanced inner
// parentheses, and an escaped parenthesis does not close it. Unterminated strings and hex strings
// run to the end. Stray closers are Unexpected, while a lone sign is a Keyword.
const LexCase kLexCases[] = {
    {"<</Size 5>>",
     {{TokenKind::DictOpen, 0, ""},
      {TokenKind::Name, 2, "Size"},
      {TokenKind::Integer, 8, "5"},
      {TokenKind::DictClose, 9, ""}}},
    {"/K#69ds /A#2 /#", {{TokenKind::Name, 0, "Kids"}, {TokenKind::Name, 8, "A#2"}, {TokenKind::Name, 13, "#"}}},
    {"% comment\r12 %x\n-3.5 +.5 4.",
     {{TokenKind::Integer, 10, "12"},
      {TokenKind::Real, 16, "-3.5"},
      {TokenKind::Real, 21, "+.5"},
      {TokenKind::Real, 25, "4."}}},
    {"(a (b) \\) c)x", {{TokenKind::String, 0, "(a (b) \\) c)"}, {TokenKind::Keyword, 12, "x"}}},
    {"<41 42>[true]",
     {{TokenKind::HexString, 0, "<41 42>"},
      {TokenKind::ArrayOpen, 7, ""},
      {TokenKind::Keyword, 8, "true"},
      {TokenKind::ArrayClose, 12, ""}}},
    {") > { } - +",
     {{TokenKind::Unexpected, 0, ")"},
      {TokenKind::Unexpected, 2, ">"},
      {TokenKind::Unexpected, 4, "{"},
      {TokenKind::Unexpected, 6, "}"},
      {TokenKind::Keyword, 8, "-"},
      {TokenKind::Keyword, 10, "+"}}},
    {"(unterminated", {{TokenKind::String, 0, "(unterminated"}}},
    {"%only a comment", {}},
    // An escape after a plain start, and a name ended by the data.
    {"/Ab#43d/Z", {{TokenKind::Name, 0, "AbCd"}, {TokenKind::Name, 7, "Z"}}},
    {"<41", {{TokenKind::HexString, 0, "<41"}}},
    {"<", {{TokenKind::HexString, 0, "<"}}},
    {"12>", {{TokenKind::Integer, 0, "12"}, {TokenKind::Unexpected, 2, ">"}}},
};

// Reads every token of a stream as owned tokens or as views, copying each view's text at once.
std::vector<LexedToken> LexAll(ByteStream& stream, bool views)
{
    Lexer lexer(stream);
    std::vector<LexedToken> tokens;
    for (;;) {
        LexedToken token;
        if (views) {
            const TokenView view = lexer.NextView();
            token = {view.Kind, view.Offset, std::string(view.Text)};
        } else {
            Token owned = lexer.Next();
            token = {owned.Kind, owned.Offset, std::move(owned.Text)};
        }
        // End stops the loop and is not kept, so a row holding only a comment yields an empty
        // list.
        if (token.kind == TokenKind::End)
            return tokens;
        tokens.push_back(std::move(token));
    }
}

// Texts in place (memory), built in the lexer (a file, another stream class): the same tokens.
TEST(Lexer, ViewsAndTokensAgreeOnEveryKindOfStream)
{
    TempDir dir;
    std::vector<std::string> inputs;
    for (const LexCase& row : kLexCases)
        inputs.emplace_back(row.bytes);
    // Longer than the longest token kept: cut at the same length every way.
    inputs.push_back("(" + std::string(kMaxTokenLength + 10, 'a') + ") /" + std::string(kMaxTokenLength + 3, 'n'));
    for (const std::string& bytes : inputs) {
        SCOPED_TRACE(bytes.substr(0, 40));
        MemoryStream memory{std::string_view(bytes)};
        // Owned tokens from a memory stream are the reference that every other stream kind and
        // call style must match.
        const std::vector<LexedToken> expected = LexAll(memory, false);
        for (const bool views : {false, true}) {
            MemoryStream inMemory{std::string_view(bytes)};
            // The file is rewritten under the same name for each call style and opened with shared
            // read access.
            FileStream file(dir.Write("lex.bin", bytes), FileStream::Mode::ReadShared);
            MemoryStream inner{std::string_view(bytes)};
            // The window spans the whole inner stream, from 0 to its size, so offsets read through
            // it match the raw bytes.
            WindowStream window(inner, 0, static_cast<int64_t>(bytes.size()));
            for (ByteStream* stream : std::initializer_list<ByteStream*>{&inMemory, &file, &window}) {
                const std::vector<LexedToken> tokens = LexAll(*stream, views);
                ASSERT_EQ(tokens.size(), expected.size());
                for (size_t i = 0; i < tokens.size(); ++i) {
                    EXPECT_EQ(tokens[i].kind, expected[i].kind);
                    EXPECT_EQ(tokens[i].offset, expected[i].offset);
                    EXPECT_EQ(tokens[i].text, expected[i].text);
                    EXPECT_LE(tokens[i].text.size(), kMaxTokenLength);
                }
            }
        }
    }
}

TEST(Lexer, TokensCarryTheirKindOffsetAndText)
{
    for (const LexCase& row : kLexCases) {
        SCOPED_TRACE(std::string(row.bytes));
        MemoryStream stream(row.bytes);
        Lexer lexer(stream);
        for (const LexedToken& expected : row.tokens) {
            const Token token = lexer.Next();
            EXPECT_EQ(token.Kind, expected.kind);
            EXPECT_EQ(token.Offset, expected.offset);
            EXPECT_EQ(token.Text, expected.text);
        }
        EXPECT_EQ(lexer.Next().Kind, TokenKind::End);
        // After End the stream sits at its end, even when the bytes stop inside a comment or an
        // unterminated token.
        EXPECT_EQ(stream.Position(), stream.Size());
    }
}

TEST(ObjectParser, BuildsEveryKindOfValue)
{
    MemoryStream stream(
        "7 0 obj\n<< /A null /B true /C -12 /D 1.5 /E (s\\)) /F /N#41me /G [1 2 0 R <ff>] "
        "/H << /I 3 0 R >> /Length 4 >>\nstream\nDATA\nendstream\nendobj\n"sv);
    // The parser is given the number the header must carry, 7 here; a header with another number
    // is refused.
    ObjectParser parser(stream, 7);
    const PdfObject object = parser.ParseIndirect();
    ASSERT_EQ(object.Type, PdfObject::Kind::Stream);
    EXPECT_EQ(object.Get("A")->Type, PdfObject::Kind::Null);
    EXPECT_TRUE(object.Get("B")->Boolean);
    EXPECT_EQ(object.Get("C")->Integer, -12);
    // A real keeps its text, while an integer is converted.
    EXPECT_EQ(object.Get("D")->Text, "1.5");
    // Strings stay raw with delimiters and escapes, while names are decoded, #41 giving "A".
    EXPECT_EQ(object.Get("E")->Text, "(s\\))");
    EXPECT_TRUE(object.Get("F")->IsName("NAme"));
    const PdfObject& array = *object.Get("G");
    // "2 0 R" folds into one Reference item whose Integer is the object number, so the array has
    // three items, not five.
    ASSERT_EQ(array.Items.size(), 3u);
    EXPECT_EQ(array.Items[1].Type, PdfObject::Kind::Reference);
    EXPECT_EQ(array.Items[1].Integer, 2);
    EXPECT_EQ(array.Items[2].Text, "<ff>");
    EXPECT_EQ(object.Get("H")->Get("I")->Integer, 3);
    // DataStart is the byte after the line end that follows "stream", and DataLength comes from
    // /Length 4.
    EXPECT_EQ(object.DataStart, static_cast<int64_t>(std::string_view(stream.Text()).find("DATA")));
    EXPECT_EQ(object.DataLength, 4);
}

struct ParseFault {
    const char* name;
    std::string bytes;
    const char* message;
    int64_t offset;
};

TEST(ObjectParser, RefusalsNameTheObjectAndTheOffset)
{
    // Offsets are traced from the bytes. "5 0 obj " is 8 bytes, so the stray 1 in "<< 1 2 >>" sits
    // at 11 and "foo" at 14, and a cut-short object is refused at its end, 13. The nesting row is
    // refused at 8 + 256, the bracket after 256 open ones.
    const ParseFault faults[] = {
        {"nested past the limit", "5 0 obj " + std::string(300, '['), "オブジェクトが大きすぎます。", 8 + 256},
        {"too many tokens",
         "5 0 obj [" +
             [] {
                 std::string many;
                 // i runs up to kMaxObjectTokens inclusive, giving one more integer than that
                 // count.
                 for (size_t i = 0; i <= kMaxObjectTokens; ++i)
                     many += "0 ";
                 return many;
             }() +
             "]",
         "オブジェクトが大きすぎます。", -2},
        {"key that is no name", "5 0 obj << 1 2 >>", "オブジェクトの取得に失敗しました。", 11},
        {"closing the wrong bracket", "5 0 obj [1 >>", "オブジェクトの取得に失敗しました。", 11},
        {"unknown keyword", "5 0 obj << /A foo >>", "オブジェクトの取得に失敗しました。", 14},
        {"cut short", "5 0 obj << /A", "オブジェクトの取得に失敗しました。", 13},
        {"another number", "6 0 obj 1", "オブジェクトIDが不正です。", 0},
        {"stream length past the end", "5 0 obj << /Length 99 >>\nstream\nab\nendstream",
         "オブジェクトの取得に失敗しました。", 32},
        {"stream length short of endstream", "5 0 obj << /Length 1 >>\nstream\nab\nendstream",
         "オブジェクトの取得に失敗しました。", 32},
    };
    // In the stream rows the data starts at 32 with /Length 99, which runs past the end. With
    // /Length 1 the data starts at 31, and the refusal at 32 is where endstream was expected after
    // that one byte.
    for (const ParseFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        MemoryStream stream(fault.bytes);
        ObjectParser parser(stream, 5);
        const auto error = ErrorOf([&] { parser.ParseIndirect(); });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(std::string(error->what()), fault.message);
        // Every refusal carries the number the parser was given, 5, even when the header says 6.
        EXPECT_EQ(error->ObjectNumber(), 5);
        // -2 marks a row whose offset is not checked.
        if (fault.offset != -2) {
            EXPECT_EQ(error->Offset(), fault.offset);
        }
    }
}

}  // namespace
}  // namespace pdfparavel::testing
