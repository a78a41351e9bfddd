#include "reader/AnalystImpl.h"

#include <utility>

namespace pdfparavel {

// Literal comparisons check the length first and compare bytes only when it matches.
using namespace std::string_view_literals;

namespace {

bool EndsArray(const std::string& token)
{
    return token == "]"sv || token == "endobj"sv;
}

// Groups of three tokens (number, generation, "R") up to "]" or "endobj": appends each valid
// number; true when at least one group was complete.
bool ReadReferenceGroups(const TPDFAnalyst& analyst, ByteStream& stream, StringList& list)
{
    bool complete = false;
    for (;;) {
        const std::string number = ReadToken(stream);
        if (EndsArray(number))
            return complete;
        if (analyst.IsValidIdText(number))
            list.push_back(number);
        if (EndsArray(ReadToken(stream)) || EndsArray(ReadToken(stream)))
            return complete;
        complete = true;
    }
}

}  // namespace

std::string ObjectWalker::Next()
{
    ByteStream& stream = *analyst_.Stream();
    for (;;) {
        std::string token = ReadToken(stream);
        if (token == "%"sv)
            SkipLine(stream);
        else if (token == "("sv)
            SkipLiteralString(stream);
        else if (token == "/Length"sv)
            streamLength_ = analyst_.ReadIntegerValue();
        else if (token == "stream"sv)
            SkipStreamData();
        else
            return token;
    }
}

bool ObjectWalker::AtEnd(const std::string& token)
{
    if (token == "endobj"sv)
        return true;
    // The first "obj" is the object's own header.
    return token == "obj"sv && std::exchange(headerSeen_, true);
}

void ObjectWalker::SkipStreamData()
{
    ByteStream& stream = *analyst_.Stream();
    if (stream.ReadByte() == '\r')
        stream.ReadByte();
    const int64_t dataStart = stream.Position();
    // The length is believed only when it stays inside the file and "endstream" follows the
    // data it gives; otherwise the data is tokenised, so a wrong length never carries the walk
    // backwards, past the end, or into another object.
    if (streamLength_ < 0 || streamLength_ > stream.Size() - dataStart)
        return;
    stream.Skip(streamLength_);
    if (ReadToken(stream) != "endstream"sv)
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
    return IsValidId(id) && freeObjects_[static_cast<size_t>(id)];
}

int32_t TPDFAnalyst::GetGeneration(int32_t id)
{
    // A number that no section lists has no header to read.
    if (!Impl::HasBytes(*this, id))
        return -1;
    PositionKeeper keeper(*stream_);
    stream_->Seek(objectOffsets_[static_cast<size_t>(id)]);
    ReadToken(*stream_);
    return StrToIntDef(ReadToken(*stream_), -1);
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
    if (!Impl::HasBytes(*this, id))
        throw EPdfError(message::kGetObjectFailed, id);
    const int64_t offset = objectOffsets_[static_cast<size_t>(id)];
    // Checked before allocating: a count beyond the file's end can only fail, and no real
    // object comes near the limit.
    if (count < 0 || count > stream_->Size() - offset)
        throw EReadError(offset);
    if (count > kMaxObjectCopy)
        throw EPdfError(message::kObjectTooLarge, id, offset);
    PositionKeeper keeper(*stream_);
    stream_->Seek(offset);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    stream_->ReadExact(bytes.data(), bytes.size());
    return bytes;
}

int64_t TPDFAnalyst::GetObjectSize(int32_t id)
{
    CheckObjectId(id);
    if (IsFree(id))
        return 0;
    if (!Impl::HasBytes(*this, id))
        throw EPdfError(message::kGetObjectFailed, id);
    const int64_t offset = objectOffsets_[static_cast<size_t>(id)];
    PositionKeeper keeper(*stream_);
    stream_->Seek(offset);
    ObjectWalker walker(*this);
    std::string token = walker.Next();
    while (!walker.AtEnd(token))
        token = walker.Next();
    // Without its "endobj" the object has no end that a copy or a blanking could trust.
    if (token != "endobj"sv)
        throw EPdfError(message::kGetObjectFailed, id, offset);
    return stream_->Position() - offset;
}

std::unique_ptr<MemoryStream> TPDFAnalyst::GetObjectStream(int32_t id)
{
    auto bytes = ReadObjectBytes(id, GetObjectSize(id));
    if (!bytes)
        throw EPdfError(message::kGetObjectFailed, id);
    // The line feed lets a scan of the copy find the end of its last token, "endobj".
    bytes->push_back('\n');
    return std::make_unique<MemoryStream>(std::move(*bytes));
}

int32_t TPDFAnalyst::ReadIntegerObject(int32_t id)
{
    if (!Impl::HasBytes(*this, id))
        return 0;
    PositionKeeper keeper(*stream_);
    stream_->Seek(objectOffsets_[static_cast<size_t>(id)]);
    SkipObjectHeader(*stream_);
    for (;;) {
        const std::string token = ReadToken(*stream_);
        if (token == "%"sv)
            SkipLine(*stream_);
        else if (token.front() >= '1' && token.front() <= '9')
            return StrToIntDef(token, 0);
        else if (token == "endobj"sv)
            return 0;
    }
}

int32_t TPDFAnalyst::ReadIntegerValue()
{
    if (!stream_)
        return 0;
    PositionKeeper keeper(*stream_);
    try {
        const std::string first = ReadToken(*stream_);
        const std::string second = ReadToken(*stream_);
        const std::string third = ReadToken(*stream_);
        if (StrToIntDef(second, -1) != -1 && third == "R"sv) {
            const int32_t id = StrToIntDef(first, -1);
            return IsValidId(id) ? ReadIntegerObject(id) : 0;
        }
        return StrToIntDef(first, 0);
    } catch (const EPdfError&) {
        return 0;
    }
}

bool TPDFAnalyst::ReadRefArrayObject(int32_t id, StringList& list)
{
    if (!Impl::HasBytes(*this, id))
        return false;
    PositionKeeper keeper(*stream_);
    stream_->Seek(objectOffsets_[static_cast<size_t>(id)]);
    SkipObjectHeader(*stream_);
    if (ReadToken(*stream_) != "["sv)
        return false;
    return ReadReferenceGroups(*this, *stream_, list);
}

void TPDFAnalyst::ReadReferences(StringList& list)
{
    if (!stream_)
        return;
    PositionKeeper keeper(*stream_);
    const std::string token = ReadToken(*stream_);
    if (token == "["sv) {
        ReadReferenceGroups(*this, *stream_, list);
        return;
    }
    // A single reference: to an array of kids, or to one node itself.
    if (IsValidIdText(token) && !ReadRefArrayObject(StrToIntDef(token, -1), list))
        list.push_back(token);
}

}  // namespace pdfparavel
