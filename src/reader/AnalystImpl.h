#pragma once

// Pieces shared by the reader's own source files; not part of the reader's interface.

#include "platform/Errors.h"
#include "platform/ScopeGuard.h"
#include "reader/Lexer.h"
#include "reader/PDFAnalyst.h"
#include "reader/ReaderMessages.h"

#include <cstdint>
#include <string>

namespace pdfparavel {

// The raw bytes [start, end) of the stream (a trailer's /ID as written), or nothing when
// they are longer than an identifier can be.
std::string CaptureRange(ByteStream& stream, int64_t start, int64_t end);

// Walks one object token by token; the lexer steps over comments and strings, the walker
// over stream data.
class ObjectWalker {
public:
    ObjectWalker(TPDFAnalyst& analyst, ByteStream& stream) : analyst_(analyst), lexer_(stream) {}
    // The next token to look at; raises EReadError at the end of the data.
    TokenView Next();
    // True at "endobj", and where the next object's header begins because "endobj" is missing:
    // otherwise the walk would take the next object's keys for this one's.
    bool AtEnd(const TokenView& token);
    Lexer& Tokens() { return lexer_; }
    // Where the next object's header begins when AtEnd stopped there instead of at "endobj"; -1 otherwise.
    int64_t NextHeader() const { return nextHeader_; }

private:
    void SkipStreamData();

    TPDFAnalyst& analyst_;
    Lexer lexer_;
    int64_t streamLength_ = 0;
    bool headerSeen_ = false;
    // The kinds and offsets of the two tokens before the current one, to find "N G" before "obj".
    TokenKind before_[2] = {TokenKind::End, TokenKind::End};
    int64_t beforeOffset_[2] = {-1, -1};
    TokenKind lastKind_ = TokenKind::End;
    int64_t lastOffset_ = -1;
    int64_t nextHeader_ = -1;
};

// A name token of that name ("Kids" for /Kids).
inline bool IsName(const TokenView& token, std::string_view name)
{
    return token.Kind == TokenKind::Name && token.Text == name;
}

}  // namespace pdfparavel
