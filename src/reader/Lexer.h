#pragma once

// The one lexer of the program: it alone skips white space and comments and turns bytes
// into typed tokens, each with the offset of its first byte.

#include "platform/Stream.h"
#include "reader/Limits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

enum class TokenKind : uint8_t {
    End,         // no more bytes
    Integer,     // Text: the digits with their sign
    Real,        // Text: as written
    Name,        // Text: the decoded name without "/" (#xx escapes resolved)
    String,      // Text: the raw bytes of a literal string, parentheses included
    HexString,   // Text: the raw bytes of a hexadecimal string, angle brackets included
    ArrayOpen,   // [
    ArrayClose,  // ]
    DictOpen,    // <<
    DictClose,   // >>
    Keyword,     // Text: a run of regular bytes that is no number (obj, R, true, stream, ...)
    Unexpected,  // Text: a stray delimiter: ")", a lone ">", "{" or "}"
};

// Digits alone, without a sign ("0042"): what an object or generation number is written as.
bool IsUnsignedIntegerText(std::string_view text);

// A token: its kind, the offset of its first byte, and its text. `Token` owns its text;
// `TokenView`'s is a view, of the stream's own bytes where they stand as the text or of the
// lexer's buffer, valid until the lexer reads again (for walks that look at many tokens and keep
// few).
template <class TextType>
struct BasicToken {
    TokenKind Kind = TokenKind::End;
    int64_t Offset = -1;
    TextType Text;

    bool Is(TokenKind kind, std::string_view text) const { return Kind == kind && Text == text; }
    bool IsKeyword(std::string_view text) const { return Is(TokenKind::Keyword, text); }
    bool IsUnsignedInteger() const { return Kind == TokenKind::Integer && IsUnsignedIntegerText(Text); }
};
using Token = BasicToken<std::string>;
using TokenView = BasicToken<std::string_view>;

class Lexer {
public:
    explicit Lexer(ByteStream& stream);

    // The next token; the stream stands just after it. Unfinished strings end at the end of
    // the data (a damaged file is measured, never read past its end).
    Token Next();
    // The next token as a view, without copying its text.
    TokenView NextView();
    // The next token without consuming it.
    Token Peek();
    // Skips white space and comments; the stream stands on the next token's first byte.
    void SkipSpace();

    ByteStream& Stream() { return stream_; }

private:
    ByteStream& stream_;
    // The stream as its own final class, when it is one: bytes are then read without a
    // virtual call each.
    MemoryStream* memory_;
    FileStream* file_;
    // The text of the last view when it is not in the stream's bytes.
    std::string scratch_;
};

// A run of regular bytes that is an integer ("+12", "-3", "0042").
bool IsIntegerText(std::string_view text);

// With the stream just after an unsigned integer: takes in the generation and "R" when they
// follow, making the number a reference "N G R"; otherwise leaves the stream just after the number.
void SkipReferenceTail(ByteStream& stream);

// The bytes of hexadecimal digits up to ">" or the end of the text: blanks are skipped and an
// odd last digit stands for its high half. Any other byte is skipped when `skipOthers`;
// otherwise there are no bytes.
std::optional<std::string> HexDigitBytes(std::string_view text, bool skipOthers);

}  // namespace pdfparavel
