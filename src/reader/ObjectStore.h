#pragma once

// Where every object of a file lives, and its bytes wherever that is: a byte offset in the
// file, or an object stream and an index in it.

#include "platform/Stream.h"
#include "reader/Limits.h"
#include "reader/PdfObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace pdfparavel {

enum class ObjectPlace : uint8_t { Unlisted, Free, InFile, InObjectStream };

// The bytes of one object as "N G obj ... endobj": the file itself positioned at the object,
// or, for an object stream's member, a copy with that header and end around it.
struct ObjectBytes {
    ByteStream* Stream = nullptr;
    std::unique_ptr<MemoryStream> Copy;
    int64_t Start = 0;
};

class ObjectStore {
public:
    // Decrypts the raw data of an object stream before it is decompressed (object number and
    // generation of the stream). Cross-reference streams are never encrypted and never pass here.
    using StreamDecryption = std::function<void(int32_t number, int32_t generation, std::vector<uint8_t>& data)>;

    void Reset(ByteStream* file);
    int32_t Count() const { return static_cast<int32_t>(offsets_.size()); }
    void Grow(int32_t size);

    // An older section never overrides what a newer one said: these set only unlisted numbers.
    bool IsListed(int32_t id) const;
    void SetInFile(int32_t id, int64_t offset);
    void SetFree(int32_t id, int64_t offset);
    void SetInObjectStream(int32_t id, int32_t streamNumber, int32_t index);

    // While a journal is given, every number a Set call lists is added to it: what one
    // cross-reference section said, to be carried into another store.
    void SetJournal(std::vector<int32_t>* journal) { journal_ = journal; }
    // What the store says of one number.
    struct Entry {
        int64_t Offset = -1;
        bool Free = false;
        int32_t StreamNumber = -1;
        int32_t Index = -1;
    };
    Entry EntryOf(int32_t id) const;
    // Sets a number's entry whatever was listed before (a newer section's entry over an older
    // one's); an Entry{} unlists it.
    void Replace(int32_t id, const Entry& entry);
    // The same tables read through another view of the file (a longer prefix of it); object
    // streams are decoded again from there.
    void SetFile(ByteStream* file);

    ObjectPlace Place(int32_t id) const;
    bool IsFree(int32_t id) const { return id >= 0 && id < Count() && free_[static_cast<size_t>(id)]; }
    // The byte offset an entry gave (also free entries), or -1.
    const std::vector<int64_t>& Offsets() const { return offsets_; }
    // True when the object's bytes can be had: listed with an offset or in an object stream.
    bool HasBytes(int32_t id) const;

    // The object's bytes; raises EPdfError when an object stream cannot give them.
    ObjectBytes Open(int32_t id);
    // The object parsed; raises EPdfError naming the object when it cannot be.
    PdfObject Parse(int32_t id);
    // A reference followed to the object it names (one step); a reference to an object the
    // file does not hold is null, as the format says. Any other value comes back as it is.
    PdfObject Resolve(const PdfObject& value);
    // The numbers of the objects an object stream holds, in its order; raises EPdfError when
    // the stream cannot be read.
    std::vector<int32_t> MemberNumbers(int32_t streamNumber);
    // For a member of an object stream: the stream's number and the member's index; -1 otherwise.
    int32_t StreamOf(int32_t id) const;
    int32_t IndexIn(int32_t id) const;

    StreamDecryption DecryptStreamData;

private:
    struct LoadedStream {
        std::vector<uint8_t> Data;
        std::vector<std::pair<int32_t, int64_t>> Members;  // object number, offset from /First
        int64_t First = 0;
    };

    const LoadedStream& LoadObjectStream(int32_t streamNumber);
    LoadedStream DecodeObjectStream(int32_t streamNumber);
    void CheckExtends(const PdfObject& stream, int32_t streamNumber);
    PdfObject ParseInFile(int32_t id);
    int64_t ResolveLength(int32_t id);

    ByteStream* file_ = nullptr;
    std::vector<int64_t> offsets_;
    std::vector<bool> free_;
    // Members of object streams: the stream's number and the index in it, -1 otherwise.
    std::vector<int32_t> streamOf_;
    std::vector<int32_t> indexIn_;
    std::map<int32_t, std::shared_ptr<LoadedStream>> cache_;
    size_t cachedBytes_ = 0;
    std::set<int32_t> loading_;
    std::vector<int32_t>* journal_ = nullptr;
};

}  // namespace pdfparavel
