#include "model/PDFDictionary.h"

#include "platform/Errors.h"
#include "platform/WindowStream.h"
#include "reader/DocumentSecurity.h"
#include "reader/Lexer.h"
#include "reader/PDFAnalyst.h"
#include "reader/ReaderMessages.h"
#include "text/PDFCode.h"

#include <algorithm>

namespace pdfparavel {

namespace {

constexpr int EndOfStream = -1;

void StepBack(ByteStream& stream)
{
    stream.Skip(-1);
}

// Consumes `expected` when it is the next byte.
bool Accept(ByteStream& stream, int expected)
{
    const int byte = stream.ReadByteOrEnd();
    if (byte == expected)
        return true;
    if (byte != EndOfStream)
        StepBack(stream);
    return false;
}

// True when the byte just consumed is `close`: a string that ran to the end of the stream
// instead took in everything after it, the object's "endobj" included.
bool EndedWith(ByteStream& stream, int close)
{
    if (stream.Position() == 0)
        return false;
    stream.Skip(-1);
    return stream.ReadByteOrEnd() == close;
}

}  // namespace

int PeekSignificant(ByteStream& stream)
{
    Lexer(stream).SkipSpace();
    const int byte = stream.ReadByteOrEnd();
    if (byte != EndOfStream)
        StepBack(stream);
    return byte;
}

bool SkipValue(ByteStream& stream)
{
    // Nesting is counted, not recursed into, so no depth of brackets can exhaust the stack.
    Lexer lexer(stream);
    int64_t depth = 0;
    do {
        const Token token = lexer.Next();
        switch (token.Kind) {
        case TokenKind::End: return false;
        case TokenKind::ArrayOpen:
        case TokenKind::DictOpen: ++depth; break;
        case TokenKind::ArrayClose:
        case TokenKind::DictClose: --depth; break;
        case TokenKind::String:
            if (!EndedWith(stream, ')'))
                return false;
            break;
        case TokenKind::HexString:
            if (!EndedWith(stream, '>'))
                return false;
            break;
        case TokenKind::Keyword:
            if (token.Text == "endobj")
                return false;
            break;
        case TokenKind::Unexpected:
            // A lone ">" closes like ">>"; a stray ")", "{" or "}" is stepped over.
            if (token.Text == ">")
                --depth;
            break;
        default: break;
        }
        // A closing bracket at the top belongs to the enclosing container: it stays in the stream.
        if (depth < 0) {
            stream.Seek(token.Offset);
            return true;
        }
    } while (depth > 0);
    return true;
}

std::vector<TPDFRawEntry> ReadDictionary(ByteStream& stream)
{
    if (PeekSignificant(stream) != '<')
        return {};
    stream.Skip(1);
    if (!Accept(stream, '<'))
        return {};
    return ReadDictionaryBody(stream);
}

std::vector<TPDFRawEntry> ReadDictionaryBody(ByteStream& stream, bool* closed)
{
    std::vector<TPDFRawEntry> entries;
    if (closed)
        *closed = false;
    for (;;) {
        const int byte = PeekSignificant(stream);
        if (byte == EndOfStream)
            return entries;
        if (byte == '>') {
            stream.Skip(1);
            const bool both = Accept(stream, '>');
            if (closed)
                *closed = both;
            return entries;
        }
        if (byte != '/') {
            // Not a key: a damaged entry. Step over it, at least one byte.
            const int64_t before = stream.Position();
            if (!SkipValue(stream))
                return entries;
            if (stream.Position() == before)
                stream.Skip(1);
            continue;
        }
        const int64_t keyStart = stream.Position();
        Lexer(stream).Next();
        const int64_t keyEnd = stream.Position();
        const int first = PeekSignificant(stream);
        const int64_t valueStart = stream.Position();
        if (!SkipValue(stream))
            return entries;
        if (first >= '0' && first <= '9' && IsUnsignedIntegerText(stream.ReadSpan(valueStart, stream.Position())))
            SkipReferenceTail(stream);
        if (stream.Position() > valueStart)
            entries.push_back({stream.ReadSpan(keyStart, keyEnd), stream.ReadSpan(valueStart, stream.Position())});
    }
}

std::vector<TPDFRawEntry> ReadObjectDictionary(TPDFAnalyst& analyst, int32_t id, bool& whole, bool* isStream)
{
    if (isStream)
        *isStream = false;
    ByteStream* stream = analyst.Stream();
    // An object that is not there has no values to lose.
    whole = !analyst.IsValidId(id) || analyst.IsFree(id) || !analyst.Objects().HasBytes(id);
    if (!stream || whole)
        return {};
    const int64_t here = stream->Position();
    std::vector<TPDFRawEntry> entries;
    try {
        // The object's bytes wherever they live: in the file, or copied out of an object stream.
        const int64_t size = analyst.GetObjectSize(id);
        ObjectBytes bytes = analyst.Objects().Open(id);
        WindowStream object(*bytes.Stream, bytes.Start, bytes.Start + size);
        SkipObjectHeader(object);
        if (PeekSignificant(object) == '<') {
            object.Skip(1);
            bool closed = false;
            if (Accept(object, '<'))
                entries = ReadDictionaryBody(object, &closed);
            const Token next = Lexer(object).Next();
            // Nothing after the dictionary: the object has no "endobj" and ends where the next
            // begins. A number or another keyword there means the object is not what it seems;
            // a stray delimiter hides no entry of the dictionary read.
            const bool word =
                next.Kind == TokenKind::Integer || next.Kind == TokenKind::Real || next.Kind == TokenKind::Keyword;
            whole = closed && (next.IsKeyword("endobj") || next.IsKeyword("stream") || !word);
            if (isStream)
                *isStream = whole && next.IsKeyword("stream");
        }
        // Strings of an encrypted object in the file are ciphertext; members of object streams
        // came out of their decrypted stream already.
        if (analyst.Security() && analyst.Objects().Place(id) == ObjectPlace::InFile) {
            const int32_t generation = analyst.GetGeneration(id);
            for (TPDFRawEntry& entry : entries)
                entry.Value = DecryptObjectStrings(analyst.Security(), entry.Value, id, generation);
        }
    } catch (const EPdfError&) {
        // An object without its end, or one the file cannot give, was not read whole.
        whole = false;
    }
    stream->Seek(here);
    return entries;
}

bool IsDocumentStructure(const TPDFAnalyst& analyst, int32_t id, const std::vector<TPDFRawEntry>& entries)
{
    if (id == analyst.RootId() || id == analyst.PagesId() || id == analyst.FirstPageId())
        return true;
    for (const TPDFRawEntry& entry : entries) {
        if (entry.Key == "/Kids" || entry.Key == "/Parent" || entry.Key == "/Pages")
            return true;
        if (entry.Key == "/Type" && (entry.Value == "/Catalog" || entry.Value == "/Pages" || entry.Value == "/Page"))
            return true;
    }
    return false;
}

std::string ReadArrayElement(ByteStream& stream)
{
    const int byte = PeekSignificant(stream);
    if (byte == EndOfStream || byte == ']')
        return {};
    const int64_t start = stream.Position();
    if (!SkipValue(stream))
        return {};
    if (stream.Position() == start)
        stream.Skip(1);  // a stray ">"
    return stream.ReadSpan(start, stream.Position());
}

std::optional<int32_t> ReferenceTarget(std::string_view value)
{
    MemoryStream stream(value);
    Lexer lexer(stream);
    const Token number = lexer.Next();
    // The whole value and nothing else: no blank before the number or after the "R".
    if (number.Offset != 0 || !number.IsUnsignedInteger() || !lexer.Next().IsUnsignedInteger() ||
        !lexer.Next().IsKeyword("R") || stream.Position() != stream.Size())
        return std::nullopt;
    const int32_t id = StrToIntDef(number.Text, -1);
    return id < 0 ? std::nullopt : std::optional<int32_t>(id);
}

void CheckAnalyst(const TPDFAnalyst* analyst)
{
    if (!analyst)
        throw EPdfError("nilは代入できません。");
    if (analyst->Failed())
        throw EPdfError(message::kDamagedPdf);
}

std::unique_ptr<MemoryStream> OpenObjectValue(TPDFAnalyst& analyst, int32_t id)
{
    if (!analyst.IsValidId(id))
        return nullptr;
    try {
        std::unique_ptr<MemoryStream> stream = analyst.GetObjectStream(id);
        SkipObjectHeader(*stream);
        return stream;
    } catch (const EPdfError&) {
        return nullptr;
    }
}

std::unique_ptr<MemoryStream> ResolveValue(TPDFAnalyst& analyst, const std::string& value)
{
    if (const std::optional<int32_t> id = ReferenceTarget(value))
        return OpenObjectValue(analyst, *id);
    return std::make_unique<MemoryStream>(value);
}

}  // namespace pdfparavel
