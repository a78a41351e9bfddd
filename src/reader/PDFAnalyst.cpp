#include "reader/AnalystImpl.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace pdfparavel {

// Literal comparisons check the length first and compare bytes only when it matches.
using namespace std::string_view_literals;

namespace {

constexpr char kBroken[] = "このファイルは壊れています";
constexpr char kNotPdf[] = "このファイルはPDFファイルではありません。";
constexpr char kNoEndMarker[] = "%%EOFがありません。";
constexpr char kStartXrefUnreadable[] = "相互参照テーブルの位置を正確に取得できませんでした。";
constexpr char kXrefPosition[] = "相互参照テーブルの位置が不正です。";
constexpr char kXrefLoop[] = "相互参照テーブルが循環しています。";
constexpr char kXrefFirstNumber[] = "相互参照テーブルの先頭オブジェクト番号が不正です。";
constexpr char kXrefCount[] = "相互参照テーブルの項目数が不正です。";
constexpr char kTrailerBad[] = "trailerが正しくありません。";
constexpr char kRootFailed[] = "RootIDの取得に失敗しました。";
constexpr char kPrevFailed[] = "PrevIDの取得に失敗しました。";
constexpr char kInfoFailed[] = "InfoIDの取得に失敗しました。";
constexpr char kRootMissing[] = "RootIDが正確に取得できませんでした。";
constexpr char kPagesMissing[] = "FirstPagesIDが正確に取得できませんでした。";

// A cross-reference entry is 20 bytes, or 19 with a lone line end.
constexpr int64_t kMinEntrySize = 19;
// Far longer than any startxref value that fits the ten digits of an offset.
constexpr size_t kMaxStartXrefLength = 32;
// A file identifier is two short strings; a longer /ID value is not captured.
constexpr size_t kMaxTrailerIdLength = 4096;

// Reads a stream backwards from its end, one block per system call.
class BackwardReader {
public:
    explicit BackwardReader(ByteStream& stream) : stream_(stream), cursor_(stream.Size()) {}

    // Moves back one byte and returns it; -1 once the start of the stream is reached.
    int Previous()
    {
        if (cursor_ == 0)
            return -1;
        --cursor_;
        if (cursor_ < blockStart_ || cursor_ >= blockStart_ + static_cast<int64_t>(block_.size()))
            Load();
        return block_[static_cast<size_t>(cursor_ - blockStart_)];
    }

    // Moves back over blanks; returns the first other byte, or -1 at the start.
    int PreviousNonBlank()
    {
        int byte = Previous();
        while (byte >= 0 && IsBlank(static_cast<uint8_t>(byte)))
            byte = Previous();
        return byte;
    }

private:
    void Load()
    {
        constexpr int64_t kBlockSize = 4096;
        blockStart_ = std::max<int64_t>(0, cursor_ + 1 - kBlockSize);
        block_.resize(static_cast<size_t>(cursor_ + 1 - blockStart_));
        stream_.Seek(blockStart_);
        stream_.ReadExact(block_.data(), block_.size());
    }

    ByteStream& stream_;
    int64_t cursor_;
    std::vector<uint8_t> block_;
    int64_t blockStart_ = 0;
};

bool IsUsableOffset(int64_t offset)
{
    return offset >= 0 && offset <= kMaxOffset;
}

// Reads the next token and goes back unless it is `expected`.
bool NextTokenIs(ByteStream& stream, std::string_view expected)
{
    const int64_t position = stream.Position();
    if (ReadToken(stream) == expected)
        return true;
    stream.Seek(position);
    return false;
}

// The raw bytes of an /ID value such as "[<ab><cd>]". The value is measured in a bounded copy,
// so a damaged one leaves the trailer scan exactly where it was.
std::string CaptureTrailerId(ByteStream& stream)
{
    const int64_t start = stream.Position();
    std::vector<uint8_t> window(kMaxTrailerIdLength);
    window.resize(stream.Read(window.data(), window.size()));
    stream.Seek(start);
    MemoryStream copy(std::move(window));
    try {
        SkipBlanks(copy);
        const int64_t open = copy.Position();
        if (ReadToken(copy) != "["sv || !SkipArray(copy))
            return {};
        return copy.Text().substr(static_cast<size_t>(open), static_cast<size_t>(copy.Position() - open));
    } catch (const EReadError&) {
        return {};
    }
}

}  // namespace

// The outer structure: header, end marker, startxref and the cross-reference chain.
class XrefReader {
public:
    explicit XrefReader(TPDFAnalyst& analyst) : analyst_(analyst), stream_(*analyst.stream_) {}

    void ReadHeader()
    {
        stream_.Seek(0);
        if (stream_.Size() < 5)
            analyst_.Fail(kBroken);
        char header[5];
        stream_.ReadExact(header, sizeof header);
        if (std::string_view(header, sizeof header) != "%PDF-"sv)
            analyst_.Fail(kNotPdf);
        analyst_.version_ = ReadToken(stream_);
        const std::string& version = analyst_.version_;
        if (version.size() < 3)
            analyst_.Fail(kNotPdf);
        if (StrToIntDef(std::string{version[0], version[2]}, 15) >= 15)
            analyst_.Fail(message::kUnsupported);
    }

    // The number in front of the end marker: only the last startxref of the file counts.
    int64_t FindStartXref()
    {
        BackwardReader tail(stream_);
        int byte = tail.PreviousNonBlank();
        for (const char expected : std::string_view("FOE%%")) {
            if (byte != static_cast<uint8_t>(expected))
                analyst_.Fail(kNoEndMarker);
            byte = tail.Previous();
        }
        if (byte >= 0 && IsBlank(static_cast<uint8_t>(byte)))
            byte = tail.PreviousNonBlank();
        std::string run;
        while (byte >= 0 && !IsBlank(static_cast<uint8_t>(byte))) {
            if (run.size() == kMaxStartXrefLength)
                analyst_.Fail(kStartXrefUnreadable);
            run.insert(run.begin(), static_cast<char>(byte));
            byte = tail.Previous();
        }
        const int64_t offset = StrToInt64Def(run, -1);
        if (!IsUsableOffset(offset))
            analyst_.Fail(kStartXrefUnreadable);
        return offset;
    }

    // Sections newest first along /Prev; a chain that comes back to a section already read fails.
    void ReadChain(int64_t offset)
    {
        std::set<int64_t> visited;
        while (offset != -1) {
            if (!visited.insert(offset).second)
                analyst_.Fail(kXrefLoop, -1, offset);
            offset = ReadSection(offset);
        }
    }

private:
    // One section and its trailer; returns the trailer's /Prev, or -1.
    int64_t ReadSection(int64_t offset)
    {
        analyst_.xrefOffsets_.push_back(std::to_string(offset));
        stream_.Seek(offset);
        char keyword[4];
        stream_.ReadExact(keyword, sizeof keyword);
        if (std::string_view(keyword, sizeof keyword) != "xref"sv)
            analyst_.Fail(kXrefPosition, -1, offset);
        do {
            ReadSubsection();
        } while (!NextTokenIs(stream_, "trailer"));
        return ReadTrailer(analyst_.xrefOffsets_.size() == 1);
    }

    void ReadSubsection()
    {
        const int64_t first = StrToInt64Def(ReadToken(stream_), -1);
        if (first < 0 || first > kMaxObjectCount)
            analyst_.Fail(kXrefFirstNumber, -1, stream_.Position());
        const int64_t count = StrToInt64Def(ReadToken(stream_), -1);
        // A forged count must not make the tables grow beyond what the rest of the file could list,
        // nor a forged first number make them far larger than the file.
        const int64_t room = (stream_.Size() - stream_.Position()) / kMinEntrySize;
        if (count < 0 || count > room || first + count > TableLimit())
            analyst_.Fail(kXrefCount, -1, stream_.Position());
        GrowTables(static_cast<int32_t>(first + count));
        SkipBlanks(stream_);
        for (int64_t i = 0; i < count; ++i)
            ReadEntry(static_cast<int32_t>(first + i));
    }

    int64_t TableLimit() const
    {
        return ObjectNumberLimit(stream_.Size());
    }

    void GrowTables(int32_t size)
    {
        if (size <= analyst_.objectCount_)
            return;
        analyst_.objectOffsets_.resize(static_cast<size_t>(size), -1);
        analyst_.freeObjects_.resize(static_cast<size_t>(size), false);
        analyst_.objectCount_ = size;
    }

    // Ten digits of offset, the generation, the type byte and a line end of one or two bytes.
    void ReadEntry(int32_t number)
    {
        const int64_t start = stream_.Position();
        char entry[19];
        stream_.ReadExact(entry, sizeof entry);
        if (entry[18] == '\r' || entry[18] == ' ') {
            const uint8_t next = stream_.ReadByte();
            if (next != '\n' && next != '\r')
                stream_.Seek(stream_.Position() - 1);
        }
        // An older section never overrides what a newer one said.
        if (analyst_.objectOffsets_[static_cast<size_t>(number)] != -1)
            return;
        const int64_t offset = StrToInt64Def(std::string_view(entry, 10), -1);
        if (offset < 0)
            analyst_.Fail(kXrefCount, number, start);
        analyst_.objectOffsets_[static_cast<size_t>(number)] = offset;
        if (entry[17] == 'f')
            analyst_.freeObjects_[static_cast<size_t>(number)] = true;
    }

    // Scans on to "startxref", past the end of the dictionary; returns /Prev or -1.
    int64_t ReadTrailer(bool newest)
    {
        SkipBlanks(stream_);
        char open[2];
        stream_.ReadExact(open, sizeof open);
        if (std::string_view(open, sizeof open) != "<<"sv)
            analyst_.Fail(kTrailerBad, -1, stream_.Position() - 2);
        int64_t previous = -1;
        for (std::string token = ReadToken(stream_); token != "startxref"sv; token = ReadToken(stream_)) {
            if (token == "/Root"sv) {
                ReadTrailerId(analyst_.rootId_, kRootFailed);
            } else if (token == "/Info"sv) {
                ReadTrailerId(analyst_.infoId_, kInfoFailed);
            } else if (token == "/Prev"sv) {
                previous = StrToInt64Def(ReadToken(stream_), -1);
                if (!IsUsableOffset(previous))
                    analyst_.Fail(kPrevFailed, -1, stream_.Position());
            } else if (token == "/Encrypt"sv) {
                analyst_.encrypted_ = true;
            } else if (token == "/XRefStm"sv) {
                // A hybrid file: some objects are listed only in a cross-reference stream.
                analyst_.Fail(message::kUnsupported, -1, stream_.Position());
            } else if (token == "/ID"sv && newest) {
                analyst_.trailerId_ = CaptureTrailerId(stream_);
            }
        }
        return previous;
    }

    // The newest trailer that has the key wins; older values are read and dropped.
    void ReadTrailerId(int32_t& field, const char* failure)
    {
        const std::string token = ReadToken(stream_);
        if (field != -1)
            return;
        field = StrToIntDef(token, -1);
        if (field == -1)
            analyst_.Fail(failure, -1, stream_.Position());
    }

    TPDFAnalyst& analyst_;
    ByteStream& stream_;
};

TPDFAnalyst::TPDFAnalyst()
{
    Clear();
}

TPDFAnalyst::~TPDFAnalyst() = default;

void TPDFAnalyst::Clear()
{
    stream_.reset();
    objectOffsets_ = {};
    freeObjects_ = {};
    version_.clear();
    fileName_.clear();
    objectCount_ = -1;
    pageCount_ = -1;
    rootId_ = -1;
    infoId_ = -1;
    metadataId_ = -1;
    firstPageId_ = -1;
    pagesId_ = -1;
    outlinesId_ = -1;
    encrypted_ = false;
    failed_ = false;
    hasStructTree_ = false;
    mediaBox_ = {};
    xrefOffsets_.clear();
    trailerId_.clear();
}

int64_t ObjectNumberLimit(int64_t fileSize)
{
    return std::min<int64_t>(kMaxObjectCount, std::max<int64_t>(kMinTableLimit, fileSize));
}

void TPDFAnalyst::Fail(const std::string& message)
{
    Fail(message, -1, -1);
}

void TPDFAnalyst::Fail(const std::string& message, int32_t objectNumber, int64_t offset)
{
    if (OnError)
        OnError(*this);
    Clear();
    failed_ = true;
    throw EPdfError(message, objectNumber, offset);
}

void TPDFAnalyst::Open(const std::string& fileName)
{
    Clear();
    stream_ = std::make_unique<FileStream>(fileName, FileStream::Mode::ReadShared);
    fileName_ = fileName;
    Impl::Analyse(*this);
}

void TPDFAnalyst::OpenStream(std::unique_ptr<ByteStream> stream, const std::string& fileName)
{
    Clear();
    if (!stream)
        throw EPdfError(message::kStreamInvalid);
    stream_ = std::move(stream);
    fileName_ = fileName;
    Impl::Analyse(*this);
}

bool TPDFAnalyst::Impl::HasBytes(const TPDFAnalyst& analyst, int32_t id)
{
    return analyst.stream_ && analyst.IsValidId(id) && analyst.objectOffsets_[static_cast<size_t>(id)] >= 0;
}

void TPDFAnalyst::Impl::Analyse(TPDFAnalyst& analyst)
{
    XrefReader reader(analyst);
    reader.ReadHeader();
    reader.ReadChain(reader.FindStartXref());
    // The catalog and the page-tree root must be objects that have bytes in the file.
    const auto usable = [&analyst](int32_t id) { return HasBytes(analyst, id) && !analyst.IsFree(id); };
    if (!usable(analyst.rootId_))
        analyst.Fail(kRootMissing, analyst.rootId_, -1);
    ReadCatalog(analyst);
    if (!usable(analyst.pagesId_))
        analyst.Fail(kPagesMissing, analyst.pagesId_, -1);
    ReadPageCount(analyst);
    ReadFirstPage(analyst);
}

}  // namespace pdfparavel
