#include "model/PDFDictionary.h"

#include "platform/Errors.h"
#include "platform/WindowStream.h"
#include "reader/DocumentSecurity.h"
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

// A run of regular bytes from the stream position; like a token, only its first
// kMaxTokenLength bytes are kept.
std::string ReadRun(ByteStream& stream)
{
    std::string run;
    for (int byte = stream.ReadByteOrEnd(); byte != EndOfStream; byte = stream.ReadByteOrEnd()) {
        if (IsDelimiter(static_cast<uint8_t>(byte))) {
            StepBack(stream);
            break;
        }
        if (run.size() < kMaxTokenLength)
            run.push_back(static_cast<char>(byte));
    }
    return run;
}

void SkipComment(ByteStream& stream)
{
    for (int byte = stream.ReadByteOrEnd(); byte != EndOfStream; byte = stream.ReadByteOrEnd()) {
        if (byte == '\n' || byte == '\r')
            return;
    }
}

bool IsUnsignedInteger(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string ReadSpan(ByteStream& stream, int64_t start, int64_t end)
{
    const int64_t here = stream.Position();
    std::string bytes(static_cast<size_t>(end - start), '\0');
    stream.Seek(start);
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    stream.Seek(here);
    return bytes;
}

// Blanks only: a reference's three parts stand on one logical line.
void SkipBlanksOnly(ByteStream& stream)
{
    for (int byte = stream.ReadByteOrEnd(); byte != EndOfStream; byte = stream.ReadByteOrEnd()) {
        if (!IsBlank(static_cast<uint8_t>(byte))) {
            StepBack(stream);
            return;
        }
    }
}

// After an integer at the top level, takes in the generation and "R" of a reference.
void TakeRestOfReference(ByteStream& stream)
{
    const int64_t afterNumber = stream.Position();
    SkipBlanksOnly(stream);
    if (IsUnsignedInteger(ReadRun(stream))) {
        SkipBlanksOnly(stream);
        if (ReadRun(stream) == "R")
            return;
    }
    stream.Seek(afterNumber);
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

// One step of SkipValue: consumes the item at the stream position and reports how it
// changes the nesting depth. False for "endobj" and for a string without its end.
bool SkipItem(ByteStream& stream, int byte, int64_t& depth)
{
    std::string ignored;
    stream.Skip(1);
    switch (byte) {
    case '(': ignored = ReadLiteralBytes(stream); return EndedWith(stream, ')');
    case '<':
        if (Accept(stream, '<')) {
            ++depth;
            return true;
        }
        CollectHexDigits(stream, ignored);
        return EndedWith(stream, '>');
    case '[': ++depth; return true;
    case ']': --depth; return true;
    case '>':
        Accept(stream, '>');
        --depth;
        return true;
    case ')': return true;  // a stray closing parenthesis
    case '/': ReadRun(stream); return true;
    default: {
        StepBack(stream);
        const std::string run = ReadRun(stream);
        // A lone delimiter such as "{" makes no run: step over it, or the walk would stand still.
        if (run.empty())
            stream.Skip(1);
        return run != "endobj";
    }
    }
}

}  // namespace

int PeekSignificant(ByteStream& stream)
{
    for (int byte = stream.ReadByteOrEnd(); byte != EndOfStream; byte = stream.ReadByteOrEnd()) {
        if (byte == '%') {
            SkipComment(stream);
            continue;
        }
        if (!IsBlank(static_cast<uint8_t>(byte))) {
            StepBack(stream);
            return byte;
        }
    }
    return EndOfStream;
}

bool SkipValue(ByteStream& stream)
{
    // Nesting is counted, not recursed into, so no depth of brackets can exhaust the stack.
    int64_t depth = 0;
    do {
        const int byte = PeekSignificant(stream);
        if (byte == EndOfStream)
            return false;
        // A closing bracket at the top belongs to the enclosing container.
        if (depth == 0 && (byte == ']' || byte == '>'))
            return true;
        if (!SkipItem(stream, byte, depth))
            return false;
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
        stream.Skip(1);
        ReadRun(stream);
        const int64_t keyEnd = stream.Position();
        const int first = PeekSignificant(stream);
        const int64_t valueStart = stream.Position();
        if (!SkipValue(stream))
            return entries;
        if (first >= '0' && first <= '9' && IsUnsignedInteger(ReadSpan(stream, valueStart, stream.Position())))
            TakeRestOfReference(stream);
        if (stream.Position() > valueStart)
            entries.push_back({ReadSpan(stream, keyStart, keyEnd), ReadSpan(stream, valueStart, stream.Position())});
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
            PeekSignificant(object);
            const std::string next = ReadRun(object);
            // Nothing after the dictionary: the object has no "endobj" and ends where the next begins.
            whole = closed && (next == "endobj" || next == "stream" || next.empty());
            if (isStream)
                *isStream = whole && next == "stream";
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
    return ReadSpan(stream, start, stream.Position());
}

std::optional<int32_t> ReferenceTarget(std::string_view value)
{
    MemoryStream stream(value);
    const std::string number = ReadRun(stream);
    if (!IsUnsignedInteger(number))
        return std::nullopt;
    const int64_t afterNumber = stream.Position();
    TakeRestOfReference(stream);
    if (stream.Position() == afterNumber || stream.Position() != stream.Size())
        return std::nullopt;
    const int32_t id = StrToIntDef(number, -1);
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
