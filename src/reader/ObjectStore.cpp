/*
 * Records, for each object number, where the object lives: at a byte offset in the file, as a free
 * entry, or as a numbered member of an object stream. The Set calls only fill numbers that are
 * still unlisted, so the first section to list a number keeps it, while Replace overwrites an
 * entry whatever was there. Open and Parse turn an entry into bytes. For an object in the file,
 * that is the file positioned at its offset. For a member of an object stream, the stream is
 * decoded and cached by its number, and the member's slice is copied out between an "N 0 obj"
 * header and "endobj". Decoding checks the container's type, its /Extends chain, /N, /First and
 * every header pair, and refuses a stream that is reached again while it is still loading.
 */
#include "reader/ObjectStore.h"

#include "platform/Errors.h"
#include "platform/ScopeGuard.h"
#include "reader/PDFAnalyst.h"
#include "reader/ReaderMessages.h"
#include "reader/StreamData.h"

#include <string>

namespace pdfparavel {

namespace {

// Every refusal of an object stream raises the same message with the stream's number, plus the
// offset of the stream object when it is known (-1 otherwise).
[[noreturn]] void RefuseObjectStream(int32_t streamNumber, int64_t offset = -1)
{
    throw EPdfError(message::kObjectStreamInvalid, streamNumber, offset);
}

}  // namespace

// Clears every table, the cache, the loading marks and the decryption hook. The journal pointer is
// left as it was.
void ObjectStore::Reset(ByteStream* file)
{
    file_ = file;
    offsets_ = {};
    free_ = {};
    streamOf_ = {};
    indexIn_ = {};
    cache_.clear();
    cachedBytes_ = 0;
    loading_.clear();
    DecryptStreamData = nullptr;
}

// Only ever enlarges the tables: new offsets start at -1 and new free flags at false. streamOf_
// and indexIn_ stay shorter until a stream member is recorded, which is why reads check their size
// first.
void ObjectStore::Grow(int32_t size)
{
    if (size <= Count())
        return;
    offsets_.resize(static_cast<size_t>(size), -1);
    free_.resize(static_cast<size_t>(size), false);
}

bool ObjectStore::IsListed(int32_t id) const
{
    // Numbers at or past Count() are unlisted, so a Set call for them does nothing: after Grow(5),
    // SetInFile(7, 100) is ignored, and callers must call Grow first.
    if (id < 0 || id >= Count())
        return false;
    const auto index = static_cast<size_t>(id);
    return offsets_[index] != -1 || free_[index] || (index < streamOf_.size() && streamOf_[index] != -1);
}

void ObjectStore::SetInFile(int32_t id, int64_t offset)
{
    if (IsListed(id))
        return;
    offsets_[static_cast<size_t>(id)] = offset;
    if (journal_)
        journal_->push_back(id);
}

void ObjectStore::SetFree(int32_t id, int64_t offset)
{
    if (IsListed(id))
        return;
    offsets_[static_cast<size_t>(id)] = offset;
    free_[static_cast<size_t>(id)] = true;
    if (journal_)
        journal_->push_back(id);
}

void ObjectStore::SetInObjectStream(int32_t id, int32_t streamNumber, int32_t index)
{
    if (IsListed(id))
        return;
    // Kept only for files that have object streams at all.
    if (streamOf_.size() < offsets_.size()) {
        streamOf_.resize(offsets_.size(), -1);
        indexIn_.resize(offsets_.size(), -1);
    }
    streamOf_[static_cast<size_t>(id)] = streamNumber;
    indexIn_[static_cast<size_t>(id)] = index;
    if (journal_)
        journal_->push_back(id);
}

ObjectStore::Entry ObjectStore::EntryOf(int32_t id) const
{
    Entry entry;
    if (!IsListed(id))
        return entry;
    const auto index = static_cast<size_t>(id);
    entry.Offset = offsets_[index];
    entry.Free = free_[index];
    if (index < streamOf_.size()) {
        entry.StreamNumber = streamOf_[index];
        entry.Index = indexIn_[index];
    }
    return entry;
}

void ObjectStore::Replace(int32_t id, const Entry& entry)
{
    // Grows the tables first, so any non-negative id is accepted. Replace(id, {}) writes offset
    // -1, free false and stream -1, which makes IsListed false again.
    Grow(id + 1);
    const auto index = static_cast<size_t>(id);
    offsets_[index] = entry.Offset;
    free_[index] = entry.Free;
    // An entry without a stream number does not create the member tables; when they are absent,
    // the stream fields are simply not stored.
    if (entry.StreamNumber != -1 && streamOf_.size() < offsets_.size()) {
        streamOf_.resize(offsets_.size(), -1);
        indexIn_.resize(offsets_.size(), -1);
    }
    if (index < streamOf_.size()) {
        streamOf_[index] = entry.StreamNumber;
        indexIn_[index] = entry.Index;
    }
}

void ObjectStore::SetFile(ByteStream* file)
{
    file_ = file;
    cache_.clear();
    cachedBytes_ = 0;
}

ObjectPlace ObjectStore::Place(int32_t id) const
{
    if (!IsListed(id))
        return ObjectPlace::Unlisted;
    const auto index = static_cast<size_t>(id);
    // Free is tested before the offset because a free entry also stores an offset. An entry that
    // is neither free nor given an offset can only have been listed through its stream number.
    if (free_[index])
        return ObjectPlace::Free;
    if (offsets_[index] != -1)
        return ObjectPlace::InFile;
    return ObjectPlace::InObjectStream;
}

bool ObjectStore::HasBytes(int32_t id) const
{
    // A free entry's "offset" is the next free number, never where bytes are.
    const ObjectPlace place = Place(id);
    return place == ObjectPlace::InObjectStream ||
           (place == ObjectPlace::InFile && offsets_[static_cast<size_t>(id)] >= 0);
}

ObjectBytes ObjectStore::Open(int32_t id)
{
    ObjectBytes bytes;
    if (Place(id) != ObjectPlace::InObjectStream) {
        if (!file_ || !HasBytes(id))
            throw EPdfError(message::kBadObjectId, id);
        bytes.Stream = file_;
        bytes.Start = offsets_[static_cast<size_t>(id)];
        // The shared file itself is handed back, seeked to the object, so reading from it moves
        // file_'s position for every other user.
        file_->Seek(bytes.Start);
        return bytes;
    }
    const auto index = static_cast<size_t>(id);
    const int32_t streamNumber = streamOf_[index];
    const LoadedStream& loaded = LoadObjectStream(streamNumber);
    // The entry's index is where the member should stand; the number decides.
    size_t member = static_cast<size_t>(indexIn_[index]);
    // The stored index is tried first. When it is out of range or names another number, every
    // member is scanned; if a number appears twice, the last match wins.
    if (member >= loaded.Members.size() || loaded.Members[member].first != id) {
        member = loaded.Members.size();
        for (size_t i = 0; i < loaded.Members.size(); ++i)
            if (loaded.Members[i].first == id)
                member = i;
        if (member == loaded.Members.size())
            throw EPdfError(message::kGetObjectFailed, id);
    }
    // The slice runs from First plus the member's offset up to the next member's start, or to the
    // end of the data for the last member. For example, with First 20, members (12,0) and (13,15)
    // and 50 bytes of data, object 12 is bytes 20 to 35 and object 13 is bytes 35 to 50.
    const auto from = static_cast<size_t>(loaded.First + loaded.Members[member].second);
    const size_t to = member + 1 < loaded.Members.size()
                          ? static_cast<size_t>(loaded.First + loaded.Members[member + 1].second)
                          : loaded.Data.size();
    // Members of object streams have generation 0 in the format, so the header always says 0.
    const std::string header = std::to_string(id) + " 0 obj\n";
    constexpr std::string_view kEnd = "\nendobj\n";
    std::vector<uint8_t> text;
    text.reserve(header.size() + (to - from) + kEnd.size());
    text.insert(text.end(), header.begin(), header.end());
    text.insert(text.end(), loaded.Data.begin() + static_cast<std::ptrdiff_t>(from),
                loaded.Data.begin() + static_cast<std::ptrdiff_t>(to));
    text.insert(text.end(), kEnd.begin(), kEnd.end());
    bytes.Copy = std::make_unique<MemoryStream>(std::move(text));
    bytes.Stream = bytes.Copy.get();
    return bytes;
}

PdfObject ObjectStore::Parse(int32_t id)
{
    ObjectBytes bytes = Open(id);
    PositionKeeper keeper(*bytes.Stream);
    ObjectParser parser(*bytes.Stream, id);
    // Stream lengths given by reference are looked up through ResolveLength, which only ever reads
    // objects in the file.
    return parser.ParseIndirect([this](int32_t lengthId) { return ResolveLength(lengthId); });
}

PdfObject ObjectStore::Resolve(const PdfObject& value)
{
    if (value.Type != PdfObject::Kind::Reference)
        return value;
    // Negative, out-of-range, free and unlisted numbers all give a null object instead of an
    // error. Faults raised while parsing an object that does exist still propagate.
    if (value.Integer < 0 || value.Integer >= Count() || !HasBytes(static_cast<int32_t>(value.Integer)))
        return PdfObject{};
    return Parse(static_cast<int32_t>(value.Integer));
}

std::vector<int32_t> ObjectStore::MemberNumbers(int32_t streamNumber)
{
    std::vector<int32_t> numbers;
    for (const auto& member : LoadObjectStream(streamNumber).Members)
        numbers.push_back(member.first);
    return numbers;
}

int32_t ObjectStore::StreamOf(int32_t id) const
{
    return Place(id) == ObjectPlace::InObjectStream ? streamOf_[static_cast<size_t>(id)] : -1;
}

int32_t ObjectStore::IndexIn(int32_t id) const
{
    return Place(id) == ObjectPlace::InObjectStream ? indexIn_[static_cast<size_t>(id)] : -1;
}

PdfObject ObjectStore::ParseInFile(int32_t id)
{
    // Only objects in the file with a non-negative offset are parsed here. This is the path used
    // for object-stream containers and /Extends targets, so they never go through
    // LoadObjectStream.
    if (Place(id) != ObjectPlace::InFile || offsets_[static_cast<size_t>(id)] < 0)
        throw EPdfError(message::kBadObjectId, id);
    PositionKeeper keeper(*file_);
    file_->Seek(offsets_[static_cast<size_t>(id)]);
    ObjectParser parser(*file_, id);
    return parser.ParseIndirect([this](int32_t lengthId) { return ResolveLength(lengthId); });
}

// A stream's /Length given by reference: a plain integer object in the file. Followed one
// step only, so a length can never lead into another stream's parse.
int64_t ObjectStore::ResolveLength(int32_t id)
{
    if (Place(id) != ObjectPlace::InFile || offsets_[static_cast<size_t>(id)] < 0)
        return -1;
    PositionKeeper keeper(*file_);
    file_->Seek(offsets_[static_cast<size_t>(id)]);
    ObjectParser parser(*file_, id);
    try {
        // Reads exactly "N G obj value" and nothing past it. The value is capped at 18 characters,
        // which keeps std::stoll within int64_t; any lexer fault gives -1.
        const Token number = parser.Tokens().Next();
        const Token generation = parser.Tokens().Next();
        const Token keyword = parser.Tokens().Next();
        const Token value = parser.Tokens().Next();
        if (number.Kind != TokenKind::Integer || generation.Kind != TokenKind::Integer || !keyword.IsKeyword("obj") ||
            value.Kind != TokenKind::Integer || value.Text.size() > 18)
            return -1;
        return std::stoll(value.Text);
    } catch (const EPdfError&) {
        return -1;
    }
}

const ObjectStore::LoadedStream& ObjectStore::LoadObjectStream(int32_t streamNumber)
{
    // A returned reference stays valid only until a later load clears the cache, or until SetFile
    // or Reset is called.
    if (const auto found = cache_.find(streamNumber); found != cache_.end())
        return *found->second;
    // A stream reached again while it loads refers to itself through its container.
    if (!loading_.insert(streamNumber).second)
        RefuseObjectStream(streamNumber);
    ScopeExit unmark([this, streamNumber] { loading_.erase(streamNumber); });
    auto loaded = std::make_shared<LoadedStream>(DecodeObjectStream(streamNumber));
    // When the new data would pass the limit, the whole cache is dropped, not only the oldest
    // entries. For example, with a limit L, L-10 bytes cached and a new stream of 20 bytes, the
    // cache is emptied and cachedBytes_ becomes 20. A single stream larger than the limit is still
    // kept on its own.
    if (cachedBytes_ + loaded->Data.size() > kObjectStreamCacheBytes) {
        cache_.clear();
        cachedBytes_ = 0;
    }
    cachedBytes_ += loaded->Data.size();
    return *cache_.emplace(streamNumber, std::move(loaded)).first->second;
}

ObjectStore::LoadedStream ObjectStore::DecodeObjectStream(int32_t streamNumber)
{
    // An object stream is itself a plain object of the file, never a member of another.
    if (Place(streamNumber) != ObjectPlace::InFile)
        RefuseObjectStream(streamNumber);
    const PdfObject stream = ParseInFile(streamNumber);
    const PdfObject* type = stream.Get("Type");
    if (stream.Type != PdfObject::Kind::Stream || !type || !type->IsName("ObjStm"))
        RefuseObjectStream(streamNumber, stream.Start);
    CheckExtends(stream, streamNumber);
    // A missing or non-integer /N or /First reads as -1, and the check below refuses it.
    const int64_t count = stream.Get("N") ? stream.Get("N")->IntegerOr(-1) : -1;
    const int64_t first = stream.Get("First") ? stream.Get("First")->IntegerOr(-1) : -1;
    if (count < 0 || first < 0)
        RefuseObjectStream(streamNumber, stream.Start);

    LoadedStream loaded;
    RawDecryption decrypt;
    if (DecryptStreamData)
        decrypt = [this, streamNumber, &stream](std::vector<uint8_t>& raw) {
            DecryptStreamData(streamNumber, stream.Generation, raw);
        };
    loaded.Data = DecodeStream(*file_, stream, streamNumber, kMaxObjectStreamData, decrypt);
    // /First must lie within the decoded data, and /N is bounded by how many pairs a header of
    // First bytes could hold: First 10 allows N up to 6.
    if (first > static_cast<int64_t>(loaded.Data.size()) || count > first / 2 + 1)
        RefuseObjectStream(streamNumber, stream.Start);
    loaded.First = first;

    // The header: N pairs of object number and offset, offsets rising and inside the data.
    MemoryStream header(
        std::string_view(reinterpret_cast<const char*>(loaded.Data.data()), static_cast<size_t>(first)));
    Lexer lexer(header);
    const int64_t dataSize = static_cast<int64_t>(loaded.Data.size()) - first;
    int64_t previous = -1;
    for (int64_t i = 0; i < count; ++i) {
        const TokenView number = lexer.NextView();
        // At most nine digits keeps the object number below 10^9, so the int32_t cast further down
        // always fits.
        if (number.Kind != TokenKind::Integer || number.Text.size() > 9)
            RefuseObjectStream(streamNumber, stream.Start);
        const int64_t memberNumber = StrToInt64Def(number.Text, -1);
        const TokenView offset = lexer.NextView();
        if (offset.Kind != TokenKind::Integer || offset.Text.size() > 12)
            RefuseObjectStream(streamNumber, stream.Start);
        const int64_t memberOffset = StrToInt64Def(offset.Text, -1);
        // Offsets must be strictly rising and fall inside the data, so each member's slice in Open
        // is non-empty. With 30 bytes of data, offsets 0, 15 and 30 are refused at 30.
        if (memberNumber < 0 || memberOffset <= previous || memberOffset >= dataSize)
            RefuseObjectStream(streamNumber, stream.Start);
        previous = memberOffset;
        loaded.Members.emplace_back(static_cast<int32_t>(memberNumber), memberOffset);
    }
    return loaded;
}

// /Extends names the stream this one extends; a chain that comes back to a stream is refused.
void ObjectStore::CheckExtends(const PdfObject& stream, int32_t streamNumber)
{
    // The set is seeded with the stream's own number, so an /Extends that points back at itself is
    // refused at the first step.
    std::set<int64_t> seen{streamNumber};
    const PdfObject* extends = stream.Get("Extends");
    PdfObject current;
    for (int step = 0; extends; ++step) {
        if (extends->Type != PdfObject::Kind::Reference || step >= kMaxExtendsChain ||
            !seen.insert(extends->Integer).second)
            RefuseObjectStream(streamNumber, stream.Start);
        const auto next = static_cast<int32_t>(extends->Integer);
        if (Place(next) != ObjectPlace::InFile)
            RefuseObjectStream(streamNumber, stream.Start);
        // current owns the object just parsed, and extends then points into it until the next
        // iteration replaces both.
        current = ParseInFile(next);
        extends = current.Get("Extends");
    }
}

}  // namespace pdfparavel
