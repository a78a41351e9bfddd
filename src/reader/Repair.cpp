// Reconstruction of the object table of a file whose cross-reference data cannot be used:
// one pass over the file finds every "N G obj" header and every trailer, as other readers do.

#include "reader/AnalystImpl.h"
#include "reader/PdfObject.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace pdfparavel {

namespace {

constexpr char kRepairRebuilt[] = "相互参照テーブルを使わず、ファイル全体からオブジェクトの位置を求めました。";
constexpr char kNoObjects[] = "オブジェクトが見つかりません。";
constexpr char kNoCatalog[] = "カタログが見つかりません。";

// The file is read in blocks of this size, whatever its length.
constexpr size_t kScanBlock = 1 << 20;
// The longest object header ("N G obj" with its blanks) found across a block boundary.
constexpr int64_t kHeaderReach = 64;
// The bytes after a header looked at to tell object streams, cross-reference streams and
// catalogs, which are then parsed.
constexpr size_t kPeekSize = 1024;

enum ObjectHint : uint8_t { kHintObjectStream = 1, kHintXrefStream = 2, kHintCatalog = 4 };

struct FoundObject {
    int32_t Number = 0;
    int64_t Offset = 0;
    uint8_t Hints = 0;
};

bool IsTokenEnd(const std::string& buffer, size_t index, bool atEnd)
{
    return index < buffer.size() ? IsDelimiter(static_cast<uint8_t>(buffer[index])) : atEnd;
}

// The number of the header "N G obj" whose "obj" begins at `index`, or -1; `start` gets
// where N begins.
int64_t HeaderBefore(const std::string& buffer, size_t index, size_t& start)
{
    size_t i = index;
    const auto blanks = [&]() {
        const size_t end = i;
        while (i > 0 && IsBlank(static_cast<uint8_t>(buffer[i - 1])))
            --i;
        return end - i;
    };
    const auto digits = [&]() {
        const size_t end = i;
        while (i > 0 && IsDigit(buffer[i - 1]) && end - i < 10)
            --i;
        return end - i;
    };
    if (blanks() == 0)
        return -1;
    const size_t generationDigits = digits();
    if (generationDigits == 0 || generationDigits > 5)
        return -1;
    if (blanks() == 0)
        return -1;
    const size_t numberEnd = i;
    const size_t numberDigits = digits();
    if (numberDigits == 0 || numberDigits > 9 || (i > 0 && !IsDelimiter(static_cast<uint8_t>(buffer[i - 1]))))
        return -1;
    start = i;
    return std::stoll(buffer.substr(i, numberEnd - i));
}

uint8_t HintsAfter(const std::string& buffer, size_t from)
{
    const size_t length = std::min(kPeekSize, buffer.size() - from);
    std::string_view peek(buffer.data() + from, length);
    // Only this object's own bytes count.
    if (const size_t end = peek.find("endobj"); end != std::string_view::npos)
        peek = peek.substr(0, end);
    uint8_t hints = 0;
    if (peek.find("/ObjStm") != std::string_view::npos)
        hints |= kHintObjectStream;
    if (peek.find("/XRef") != std::string_view::npos)
        hints |= kHintXrefStream;
    if (peek.find("/Catalog") != std::string_view::npos)
        hints |= kHintCatalog;
    return hints;
}

struct ScanResult {
    std::vector<FoundObject> Objects;  // in file order; a later one of the same number wins
    std::vector<int64_t> Trailers;     // offsets just after each "trailer"
};

// One pass over the file. Memory stays at one block plus what is found, which is bounded by
// the file's size (a header takes at least six bytes).
ScanResult ScanFile(ByteStream& stream, int64_t numberLimit)
{
    ScanResult result;
    const int64_t size = stream.Size();
    std::string buffer;
    int64_t base = 0;  // file offset of buffer[0]
    int64_t next = 0;  // next offset to look at
    while (next < size) {
        const int64_t keepFrom = std::max(base, next - kHeaderReach);
        buffer.erase(0, static_cast<size_t>(keepFrom - base));
        base = keepFrom;
        const size_t old = buffer.size();
        buffer.resize(old + kScanBlock);
        stream.Seek(base + static_cast<int64_t>(old));
        buffer.resize(old + stream.Read(buffer.data() + old, kScanBlock));
        const bool atEnd = base + static_cast<int64_t>(buffer.size()) >= size;
        if (!atEnd && buffer.size() == old)
            break;
        // Every place looked at has its peek window in the buffer, or the file ends first.
        const int64_t bufferEnd = base + static_cast<int64_t>(buffer.size());
        const int64_t limit = atEnd ? bufferEnd : std::max(next, bufferEnd - static_cast<int64_t>(kPeekSize) - 16);
        for (int64_t offset = next; offset < limit; ++offset) {
            const auto index = static_cast<size_t>(offset - base);
            const char byte = buffer[index];
            if (byte == 'o') {
                if (buffer.compare(index, 3, "obj") != 0 || !IsTokenEnd(buffer, index + 3, atEnd))
                    continue;
                size_t start = 0;
                const int64_t number = HeaderBefore(buffer, index, start);
                if (number < 0 || number >= numberLimit)
                    continue;
                result.Objects.push_back(
                    {static_cast<int32_t>(number), base + static_cast<int64_t>(start), HintsAfter(buffer, index + 3)});
            } else if (byte == 't') {
                if (buffer.compare(index, 7, "trailer") != 0 || !IsTokenEnd(buffer, index + 7, atEnd) ||
                    (index > 0 && !IsDelimiter(static_cast<uint8_t>(buffer[index - 1]))))
                    continue;
                result.Trailers.push_back(offset + 7);
            }
        }
        next = limit;
    }
    return result;
}

// What a trailer dictionary (or a cross-reference stream's) says that the reader keeps.
struct Trailer {
    int32_t Root = -1;
    int32_t Info = -1;
    int64_t Size = -1;
    std::string Id;
    std::string Encrypt;
};

std::optional<Trailer> TrailerOf(const PdfObject& dictionary, ByteStream& stream)
{
    const PdfObject* root = dictionary.Get("Root");
    if (!dictionary.IsDictionary() || !root || root->Type != PdfObject::Kind::Reference)
        return std::nullopt;
    Trailer trailer;
    trailer.Root = static_cast<int32_t>(root->Integer);
    if (const PdfObject* info = dictionary.Get("Info"); info && info->Type == PdfObject::Kind::Reference)
        trailer.Info = static_cast<int32_t>(info->Integer);
    if (const PdfObject* size = dictionary.Get("Size"))
        trailer.Size = size->IntegerOr(-1);
    if (const PdfObject* id = dictionary.Get("ID"); id && id->Type == PdfObject::Kind::Array)
        trailer.Id = CaptureRange(stream, id->Start, id->End);
    if (const PdfObject* encrypt = dictionary.Get("Encrypt"); encrypt && encrypt->Type == PdfObject::Kind::Reference)
        trailer.Encrypt = std::to_string(encrypt->Integer) + " " + std::to_string(encrypt->Generation) + " R";
    return trailer;
}

}  // namespace

void TPDFAnalyst::Reconstruct()
{
    ByteStream& stream = *stream_;
    ObjectStore& store = store_;
    PositionKeeper keeper(stream);
    const int64_t numberLimit = ObjectNumberLimit(stream.Size());
    const ScanResult scan = ScanFile(stream, numberLimit);
    if (scan.Objects.empty())
        throw EPdfError(kNoObjects);

    // A later definition of a number replaces an earlier one, as a later update would.
    int32_t count = 0;
    for (const FoundObject& found : scan.Objects)
        count = std::max(count, found.Number + 1);
    std::vector<int64_t> offsets(static_cast<size_t>(count), -1);
    std::vector<uint8_t> hints(static_cast<size_t>(count), 0);
    for (const FoundObject& found : scan.Objects) {
        offsets[static_cast<size_t>(found.Number)] = found.Offset;
        hints[static_cast<size_t>(found.Number)] = found.Hints;
    }
    store.Grow(count);
    for (int32_t id = 0; id < count; ++id)
        if (offsets[static_cast<size_t>(id)] >= 0 && id != 0)
            store.SetInFile(id, offsets[static_cast<size_t>(id)]);
    store.SetFree(0, 0);
    objectCount_ = store.Count();

    // The last trailer that names a catalog, or else the last cross-reference stream's dictionary.
    std::optional<Trailer> trailer;
    int tries = 0;
    for (auto at = scan.Trailers.rbegin(); at != scan.Trailers.rend() && !trailer && tries < kMaxTrailerTries;
         ++at, ++tries) {
        try {
            stream.Seek(*at);
            ObjectParser parser(stream, -1);
            trailer = TrailerOf(parser.ParseValue(), stream);
        } catch (const EPdfError&) {
            // A damaged trailer: an earlier one may do.
        }
    }
    for (int32_t id = count - 1; id > 0 && !trailer && tries < kMaxTrailerTries; --id) {
        if ((hints[static_cast<size_t>(id)] & kHintXrefStream) == 0 || offsets[static_cast<size_t>(id)] < 0)
            continue;
        ++tries;
        try {
            const PdfObject object = store.Parse(id);
            const PdfObject* type = object.Get("Type");
            if (type && type->IsName("XRef"))
                trailer = TrailerOf(object, stream);
        } catch (const EPdfError&) {
            // Not a readable cross-reference stream.
        }
    }
    if (trailer) {
        trailerId_ = trailer->Id;
        encryptEntry_ = trailer->Encrypt;
        encrypted_ = !trailer->Encrypt.empty();
    }

    // Members of object streams that no plain object of the same number replaces; later
    // streams first, so that a newer member wins. Encrypted streams cannot be read before the
    // key is had and are left out.
    if (!encrypted_) {
        for (int32_t id = count - 1; id > 0; --id) {
            if ((hints[static_cast<size_t>(id)] & kHintObjectStream) == 0 || offsets[static_cast<size_t>(id)] < 0)
                continue;
            try {
                const std::vector<int32_t> members = store.MemberNumbers(id);
                for (size_t index = 0; index < members.size(); ++index) {
                    const int32_t member = members[index];
                    if (member <= 0 || member >= numberLimit)
                        continue;
                    if (member >= store.Count())
                        store.Grow(member + 1);
                    store.SetInObjectStream(member, id, static_cast<int32_t>(index));
                }
            } catch (const EPdfError&) {
                // Not an object stream, or a damaged one: its members stay unknown.
            }
        }
        objectCount_ = store.Count();
    }

    if (trailer && IsUsable(trailer->Root)) {
        rootId_ = trailer->Root;
        if (IsUsable(trailer->Info))
            infoId_ = trailer->Info;
    } else {
        // No trailer names a catalog that is there: the last object that is one.
        int parses = 0;
        for (int32_t id = objectCount_ - 1; id > 0 && rootId_ == -1 && parses < kMaxCatalogTries; --id) {
            const bool inFile = store.Place(id) == ObjectPlace::InFile;
            if ((inFile && (id >= count || (hints[static_cast<size_t>(id)] & kHintCatalog) == 0)) ||
                (!inFile && store.Place(id) != ObjectPlace::InObjectStream))
                continue;
            ++parses;
            try {
                const PdfObject object = store.Parse(id);
                const PdfObject* type = object.Get("Type");
                if (object.Type == PdfObject::Kind::Dictionary && type && type->IsName("Catalog") &&
                    object.Get("Pages"))
                    rootId_ = id;
            } catch (const EPdfError&) {
                // Not a readable object.
            }
        }
        if (trailer && IsUsable(trailer->Info))
            infoId_ = trailer->Info;
    }
    if (rootId_ == -1)
        throw EPdfError(kNoCatalog);
    // New objects are numbered past every number the trailer says the file may use.
    if (trailer && trailer->Size > store.Count() && trailer->Size <= numberLimit) {
        store.Grow(static_cast<int32_t>(trailer->Size));
        objectCount_ = store.Count();
    }
    AddRepair(kRepairRebuilt);
}

}  // namespace pdfparavel
