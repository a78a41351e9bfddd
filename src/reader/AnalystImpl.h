#pragma once

// Pieces shared by the reader's own source files; not part of the reader's interface.

#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"

#include <cstdint>
#include <string>

namespace pdfparavel {

// The largest offset the ten digits of a cross-reference entry can hold.
inline constexpr int64_t kMaxOffset = kMaxFileOffset;
// PDF 1.x's own limit on indirect objects; the tables never grow beyond it, whatever a file claims.
inline constexpr int32_t kMaxObjectCount = 8'388'608;
// Object numbers up to this many are allowed in any file, however small; beyond it a file
// must be at least a byte long per number, so the tables stay proportional to the file.
inline constexpr int32_t kMinTableLimit = 1 << 20;
// Page trees and /Parent chains of real files are a few levels deep; this is far above them
// and keeps the recursion well inside the stack.
inline constexpr int kMaxTreeDepth = 1024;

namespace message {
inline constexpr char kStreamInvalid[] = "ストリームが不正です。";
inline constexpr char kBadObjectId[] = "オブジェクトIDが不正です。";
inline constexpr char kGetObjectFailed[] = "オブジェクトの取得に失敗しました。";
inline constexpr char kUnsupported[] = "このファイルは未対応の形式です。";
inline constexpr char kObjectTooLarge[] = "オブジェクトが大きすぎます。";
}  // namespace message

// Puts the stream position back when it goes out of scope, also when an error passes.
class PositionKeeper {
public:
    explicit PositionKeeper(ByteStream& stream) : stream_(stream), position_(stream.Position()) {}
    ~PositionKeeper() { stream_.Seek(position_); }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    ByteStream& stream_;
    int64_t position_;
};

// Walks one object token by token, stepping over what must not be tokenised: comments,
// literal strings and stream data.
class ObjectWalker {
public:
    explicit ObjectWalker(TPDFAnalyst& analyst) : analyst_(analyst) {}
    // The next token to look at.
    std::string Next();
    // True at "endobj", and where the next object's header begins because "endobj" is missing:
    // otherwise the walk would take the next object's keys for this one's.
    bool AtEnd(const std::string& token);

private:
    void SkipStreamData();

    TPDFAnalyst& analyst_;
    int64_t streamLength_ = 0;
    bool headerSeen_ = false;
};

struct TPDFAnalyst::Impl {
    static void Analyse(TPDFAnalyst& analyst);
    // True when the number is in the table and some section gave it an offset.
    static bool HasBytes(const TPDFAnalyst& analyst, int32_t id);
    // Positions the stream at the object and checks that its first token is its number.
    static void CheckHeader(TPDFAnalyst& analyst, int32_t id);
    static void ReadCatalog(TPDFAnalyst& analyst);
    static void ReadPageCount(TPDFAnalyst& analyst);
    static void ReadFirstPage(TPDFAnalyst& analyst);
};

}  // namespace pdfparavel
