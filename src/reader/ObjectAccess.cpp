#include "reader/AnalystImpl.h"

#include <utility>

namespace pdfparavel {

namespace {

// "]", the end of the data, or a keyword no array holds: an array left open in a damaged
// object ends where the object's structure does, never in the objects after it.
bool EndsArray(const TokenView& token)
{
    if (token.Kind == TokenKind::ArrayClose || token.Kind == TokenKind::End)
        return true;
    if (token.Kind != TokenKind::Keyword)
        return false;
    for (const std::string_view keyword : {"endobj", "obj", "stream", "endstream", "xref", "trailer", "startxref"})
        if (token.Text == keyword)
            return true;
    return false;
}

void Append(StringList& list, std::string_view number)
{
    list.emplace_back(number);
}

void Append(std::vector<int32_t>& list, std::string_view number)
{
    list.push_back(StrToIntDef(number, -1));
}

// Groups of three tokens (number, generation, "R") up to "]" or "endobj": appends each valid
// number; true when at least one group was complete.
template <typename List>
bool ReadReferenceGroups(const TPDFAnalyst& analyst, Lexer& lexer, List& list)
{
    bool complete = false;
    for (;;) {
        const TokenView number = lexer.NextView();
        if (EndsArray(number))
            return complete;
        // Object 0 heads the free list and is never an object of its own.
        if (number.Kind == TokenKind::Integer && analyst.IsValidIdText(number.Text) && StrToIntDef(number.Text, 0) > 0)
            Append(list, number.Text);
        if (EndsArray(lexer.NextView()) || EndsArray(lexer.NextView()))
            return complete;
        complete = true;
    }
}

// Steps over "N G obj".
void SkipHeader(Lexer& lexer)
{
    for (int i = 0; i < 3; ++i)
        lexer.Next();
}

}  // namespace

TokenView ObjectWalker::Next()
{
    for (;;) {
        const TokenView token = lexer_.NextView();
        if (token.Kind == TokenKind::End)
            throw EReadError(token.Offset);
        before_[0] = before_[1];
        beforeOffset_[0] = beforeOffset_[1];
        before_[1] = lastKind_;
        beforeOffset_[1] = lastOffset_;
        lastKind_ = token.Kind;
        lastOffset_ = token.Offset;
        if (IsName(token, "Length"))
            streamLength_ = analyst_.ReadIntegerValue(lexer_.Stream());
        else if (token.IsKeyword("stream"))
            SkipStreamData();
        else
            return token;
    }
}

bool ObjectWalker::AtEnd(const TokenView& token)
{
    if (token.IsKeyword("endobj"))
        return true;
    // No object holds these: the last object of a section without "endobj" ends before them.
    if (token.IsKeyword("xref") || token.IsKeyword("trailer") || token.IsKeyword("startxref")) {
        nextHeader_ = token.Offset;
        return true;
    }
    // The first "obj" is the object's own header.
    if (!token.IsKeyword("obj") || !std::exchange(headerSeen_, true))
        return false;
    const bool numbered = before_[0] == TokenKind::Integer && before_[1] == TokenKind::Integer;
    nextHeader_ = numbered ? beforeOffset_[0] : token.Offset;
    return true;
}

void ObjectWalker::SkipStreamData()
{
    ByteStream& stream = lexer_.Stream();
    if (stream.ReadByte() == '\r')
        stream.ReadByte();
    const int64_t dataStart = stream.Position();
    // The length is believed only when it stays inside the data and "endstream" follows the
    // data it gives; otherwise the data is tokenised, so a wrong length never carries the walk
    // backwards, past the end, or into another object.
    if (streamLength_ < 0 || streamLength_ > stream.Size() - dataStart)
        return;
    stream.Skip(streamLength_);
    if (!lexer_.Next().IsKeyword("endstream"))
        stream.Seek(dataStart);
}

bool TPDFAnalyst::IsValidId(int32_t id) const
{
    return id >= 0 && id < objectCount_;
}

bool TPDFAnalyst::IsValidIdText(std::string_view text) const
{
    return IsValidId(StrToIntDef(text, -1));
}

bool TPDFAnalyst::IsFree(int32_t id) const
{
    return IsValidId(id) && store_.IsFree(id);
}

int64_t TPDFAnalyst::NextObjectStart(int64_t after) const
{
    int64_t next = stream_ ? stream_->Size() : 0;
    const std::vector<int64_t>& offsets = store_.Offsets();
    for (size_t id = 0; id < offsets.size(); ++id)
        if (offsets[id] > after && offsets[id] < next && !store_.IsFree(static_cast<int32_t>(id)))
            next = offsets[id];
    for (const XrefSection& section : xrefSections_)
        if (section.Offset > after && section.Offset < next)
            next = section.Offset;
    return next;
}

int32_t TPDFAnalyst::GetGeneration(int32_t id)
{
    // A number that no section lists has no header to read.
    if (!HasBytes(id))
        return -1;
    PositionKeeper keeper(*stream_);
    ObjectBytes bytes = store_.Open(id);
    Lexer lexer(*bytes.Stream);
    lexer.Next();
    const Token generation = lexer.Next();
    return generation.Kind == TokenKind::Integer ? StrToIntDef(generation.Text, -1) : -1;
}

void TPDFAnalyst::CheckObjectId(int32_t id) const
{
    if (!stream_)
        throw EPdfError(message::kStreamInvalid);
    if (!IsValidId(id))
        throw EIndexError("Indexの指定が不正です。(" + std::to_string(id) + ")", id);
}

std::optional<std::vector<uint8_t>> TPDFAnalyst::ReadObjectBytes(int32_t id, int64_t count)
{
    CheckObjectId(id);
    if (IsFree(id))
        return std::nullopt;
    if (!HasBytes(id))
        throw EPdfError(message::kGetObjectFailed, id);
    PositionKeeper keeper(*stream_);
    ObjectBytes bytes = store_.Open(id);
    const int64_t offset = bytes.Start;
    // Checked before allocating: a count beyond the end can only fail, and no real object
    // comes near the limit.
    if (count < 0 || count > bytes.Stream->Size() - offset)
        throw EReadError(offset);
    if (count > kMaxObjectCopy)
        throw EPdfError(message::kObjectTooLarge, id, offset);
    std::vector<uint8_t> copy(static_cast<size_t>(count));
    bytes.Stream->ReadExact(copy.data(), copy.size());
    return copy;
}

int64_t TPDFAnalyst::GetObjectSize(int32_t id)
{
    bool hasEnd = false;
    return MeasureObject(id, hasEnd);
}

int64_t TPDFAnalyst::MeasureObject(int32_t id, bool& hasEnd)
{
    hasEnd = false;
    CheckObjectId(id);
    if (IsFree(id))
        return 0;
    if (!HasBytes(id))
        throw EPdfError(message::kGetObjectFailed, id);
    PositionKeeper keeper(*stream_);
    ObjectBytes bytes = store_.Open(id);
    ObjectWalker walker(*this, *bytes.Stream);
    TokenView token = walker.Next();
    while (!walker.AtEnd(token))
        token = walker.Next();
    hasEnd = token.IsKeyword("endobj");
    // An object without its "endobj" ends where the next object's header begins: its values
    // are read and kept, and nothing of the next object is taken for its own.
    if (!hasEnd && walker.NextHeader() > bytes.Start) {
        const int64_t size = walker.NextHeader() - bytes.Start;
        // An "endobj" that a token swallowed (a string without its close) means the object's
        // end cannot be told: its values would take in what follows.
        if (size > kMaxObjectCopy)
            throw EPdfError(message::kGetObjectFailed, id, bytes.Start);
        std::string text(static_cast<size_t>(size), '\0');
        bytes.Stream->Seek(bytes.Start);
        bytes.Stream->ReadExact(text.data(), text.size());
        if (text.find("endobj") != std::string::npos)
            throw EPdfError(message::kGetObjectFailed, id, bytes.Start);
        return size;
    }
    return bytes.Stream->Position() - bytes.Start;
}

std::unique_ptr<MemoryStream> TPDFAnalyst::GetObjectStream(int32_t id)
{
    bool hasEnd = false;
    auto bytes = ReadObjectBytes(id, MeasureObject(id, hasEnd));
    if (!bytes)
        throw EPdfError(message::kGetObjectFailed, id);
    // The copy always ends in "endobj", so that a scan of it finds its end.
    if (!hasEnd)
        bytes->insert(bytes->end(), {'\n', 'e', 'n', 'd', 'o', 'b', 'j'});
    // The line feed lets a scan of the copy find the end of its last token, "endobj".
    bytes->push_back('\n');
    // Members of object streams came out of a decrypted stream: their strings are plain.
    if (security_ && store_.Place(id) == ObjectPlace::InFile) {
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        return std::make_unique<MemoryStream>(DecryptObjectText(id, GetGeneration(id), text));
    }
    return std::make_unique<MemoryStream>(std::move(*bytes));
}

int32_t TPDFAnalyst::ReadIntegerObject(int32_t id)
{
    if (!HasBytes(id))
        return 0;
    PositionKeeper keeper(*stream_);
    ObjectBytes bytes = store_.Open(id);
    Lexer lexer(*bytes.Stream);
    SkipHeader(lexer);
    for (;;) {
        const Token token = lexer.Next();
        if (token.Kind == TokenKind::End)
            throw EReadError(token.Offset);
        if (token.Kind == TokenKind::Integer && token.Text.front() >= '1' && token.Text.front() <= '9')
            return StrToIntDef(token.Text, 0);
        if (token.IsKeyword("endobj"))
            return 0;
    }
}

int32_t TPDFAnalyst::ReadIntegerValue()
{
    if (!stream_)
        return 0;
    return ReadIntegerValue(*stream_);
}

int32_t TPDFAnalyst::ReadIntegerValue(ByteStream& stream)
{
    PositionKeeper keeper(stream);
    try {
        Lexer lexer(stream);
        const Token first = lexer.Next();
        const Token second = lexer.Next();
        const Token third = lexer.Next();
        if (second.Kind == TokenKind::Integer && StrToIntDef(second.Text, -1) != -1 && third.IsKeyword("R")) {
            const int32_t id = StrToIntDef(first.Text, -1);
            return IsValidId(id) ? ReadIntegerObject(id) : 0;
        }
        return first.Kind == TokenKind::Integer ? StrToIntDef(first.Text, 0) : 0;
    } catch (const EPdfError&) {
        return 0;
    }
}

bool TPDFAnalyst::ReadRefArrayObject(int32_t id, StringList& list)
{
    return ReadRefArrayInto(id, list);
}

template <typename List>
bool TPDFAnalyst::ReadRefArrayInto(int32_t id, List& list)
{
    if (!HasBytes(id))
        return false;
    PositionKeeper keeper(*stream_);
    ObjectBytes bytes = store_.Open(id);
    Lexer lexer(*bytes.Stream);
    SkipHeader(lexer);
    if (lexer.NextView().Kind != TokenKind::ArrayOpen)
        return false;
    return ReadReferenceGroups(*this, lexer, list);
}

void TPDFAnalyst::ReadReferences(StringList& list)
{
    if (!stream_)
        return;
    ReadReferences(*stream_, list);
}

void TPDFAnalyst::ReadReferences(ByteStream& stream, StringList& list)
{
    ReadReferencesInto(stream, list);
}

void TPDFAnalyst::ReadReferences(ByteStream& stream, std::vector<int32_t>& list)
{
    ReadReferencesInto(stream, list);
}

template <typename List>
void TPDFAnalyst::ReadReferencesInto(ByteStream& stream, List& list)
{
    PositionKeeper keeper(stream);
    Lexer lexer(stream);
    const TokenView token = lexer.NextView();
    if (token.Kind == TokenKind::ArrayOpen) {
        ReadReferenceGroups(*this, lexer, list);
        return;
    }
    // A single reference: to an array of kids, or to one node itself.
    if (token.Kind == TokenKind::Integer && IsValidIdText(token.Text) &&
        !ReadRefArrayInto(StrToIntDef(token.Text, -1), list))
        Append(list, token.Text);
}

}  // namespace pdfparavel
