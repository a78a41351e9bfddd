#include "reader/AnalystImpl.h"
#include "reader/PdfObject.h"
#include "reader/StreamData.h"

#include "platform/AppendJournal.h"
#include "platform/WindowStream.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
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
constexpr char kXrefFirstNumber[] = "相互参照テーブルの先頭オブジェクト番号が不正です。";
constexpr char kTrailerBad[] = "trailerが正しくありません。";
constexpr char kRootFailed[] = "RootIDの取得に失敗しました。";
constexpr char kPrevFailed[] = "PrevIDの取得に失敗しました。";
constexpr char kInfoFailed[] = "InfoIDの取得に失敗しました。";
constexpr char kRootMissing[] = "RootIDが正確に取得できませんでした。";
constexpr char kPagesMissing[] = "FirstPagesIDが正確に取得できませんでした。";
// What was repaired, as show lists it.
constexpr char kRepairEntries[] = "相互参照テーブルの項目の書式の誤りを読み替えました。";
constexpr char kRepairFirstNumber[] = "相互参照テーブルの先頭オブジェクト番号を0に読み替えました。";
constexpr char kRepairSectionNearby[] = "相互参照テーブルの位置のずれを補正しました。";
constexpr char kRepairPrevLoop[] = "循環する/Prevの参照を打ち切りました。";

// The first object of a linearized file stands within its first kilobyte.
constexpr int64_t kLinearizedWindow = 1024;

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
    return offset >= 0 && offset <= kMaxFileOffset;
}

// A number a trailer gives: whether its key is there, and its value when that is an integer
// (for /Root and /Info, the number of the object referred to).
struct TrailerNumber {
    bool Present = false;
    std::optional<int64_t> Value;

    // An object number, or -1 for none.
    int32_t ObjectNumber() const
    {
        return Value && *Value >= INT32_MIN && *Value <= INT32_MAX ? static_cast<int32_t>(*Value) : -1;
    }
    // An offset or a count, or -1 for none.
    int64_t Or(int64_t fallback) const { return Value.value_or(fallback); }
};

// What one trailer dictionary says, whether it stands after a table or is a stream's own.
struct TrailerFacts {
    TrailerNumber Root;
    TrailerNumber Info;
    TrailerNumber Prev;
    TrailerNumber XrefStream;
    std::optional<int64_t> Size;
    std::string Id;
    bool Encrypted = false;
    std::string Encrypt;  // the /Encrypt value as written
};

// A table trailer's value token: a key whose value token has no text counts as not there.
TrailerNumber NumberOfToken(const std::string& text)
{
    return {!text.empty(), IntegerValue(text)};
}

// A stream trailer's value: an integer, or a reference's number.
TrailerNumber NumberOfValue(const PdfObject* value)
{
    if (!value)
        return {};
    if (value->Type != PdfObject::Kind::Integer && value->Type != PdfObject::Kind::Reference)
        return {true, std::nullopt};
    return {true, value->Integer};
}

// An unsigned big-endian field of a cross-reference stream row.
uint64_t Field(const uint8_t* row, int64_t width)
{
    uint64_t value = 0;
    for (int64_t i = 0; i < width; ++i)
        value = (value << 8) | row[i];
    return value;
}

// The value after /Encrypt as written: a reference, or a dictionary written in the trailer.
std::string CaptureEncryptEntry(ByteStream& stream)
{
    const int64_t start = stream.Position();
    try {
        const PdfObject value = ObjectParser(stream, -1).ParseValue();
        if (value.Type == PdfObject::Kind::Reference || value.Type == PdfObject::Kind::Dictionary) {
            // The trailer's scan goes on after the value.
            std::string text = stream.ReadSpan(value.Start, value.End);
            stream.Seek(value.End);
            return text;
        }
    } catch (const EPdfError&) {
        // A damaged value is not captured; the trailer's scan goes on after it.
    }
    stream.Seek(start);
    return {};
}

}  // namespace

// The outer structure: header, end marker, startxref and the cross-reference chain.
class XrefReader {
public:
    explicit XrefReader(TPDFAnalyst& analyst) : analyst_(analyst), stream_(*analyst.stream_) {}

    // The place in the file of an offset the file gives, which counts from the header; -1 stays -1.
    int64_t InFile(int64_t offset) const { return offset < 0 ? offset : offset + analyst_.headerOffset_; }

    // A fault of the chain: raised without closing the file, so that a reconstruction can follow.
    [[noreturn]] static void Fault(const std::string& message, int32_t objectNumber = -1, int64_t offset = -1)
    {
        throw EPdfError(message, objectNumber, offset);
    }

    void ReadHeader()
    {
        stream_.Seek(0);
        if (stream_.Size() < 5)
            analyst_.Fail(kBroken);
        // A mail or HTTP header saved with the file may stand before "%PDF-": the file's
        // offsets then count from the header, as other readers take them.
        std::string head(static_cast<size_t>(std::min<int64_t>(stream_.Size(), kMaxLeadingBytes + 5)), '\0');
        stream_.ReadExact(head.data(), head.size());
        const size_t header = head.find("%PDF-");
        if (header == std::string::npos)
            analyst_.Fail(kNotPdf);
        analyst_.headerOffset_ = static_cast<int64_t>(header);
        stream_.Seek(analyst_.headerOffset_ + 5);
        analyst_.version_ = Lexer(stream_).Next().Text;
        const std::string& version = analyst_.version_;
        if (version.size() < 3)
            analyst_.Fail(kNotPdf);
    }

    // 1.0 to 1.7 and 2.x are read. Checked only after the chain, so that an encrypted file
    // always gets the encryption message.
    bool VersionSupported() const
    {
        const std::string& version = analyst_.version_;
        if (version.size() != 3 || version[1] != '.' || !IsDigit(version[0]) || !IsDigit(version[2]))
            return false;
        return (version[0] == '1' && version[2] <= '7') || version[0] == '2';
    }

    // The number in front of the end marker: only the last startxref of the file counts.
    int64_t FindStartXref()
    {
        BackwardReader tail(stream_);
        int byte = tail.PreviousNonBlank();
        for (const char expected : std::string_view("FOE%%")) {
            if (byte != static_cast<uint8_t>(expected))
                Fault(kNoEndMarker);
            byte = tail.Previous();
        }
        if (byte >= 0 && IsBlank(static_cast<uint8_t>(byte)))
            byte = tail.PreviousNonBlank();
        std::string run;
        while (byte >= 0 && !IsBlank(static_cast<uint8_t>(byte))) {
            if (run.size() == kMaxStartXrefLength)
                Fault(kStartXrefUnreadable);
            run.insert(run.begin(), static_cast<char>(byte));
            byte = tail.Previous();
        }
        const int64_t offset = StrToInt64Def(run, -1);
        if (!IsUsableOffset(offset))
            Fault(kStartXrefUnreadable);
        return InFile(offset);
    }

    // Sections newest first along /Prev; a chain that comes back to a section already read fails.
    void ReadChain(int64_t offset)
    {
        std::set<int64_t> visited;
        while (offset != -1) {
            offset = LocateSection(offset);
            // A /Prev back to a section already read: what was read stands, and the chain ends there.
            if (!visited.insert(offset).second) {
                analyst_.AddRepair(kRepairPrevLoop);
                break;
            }
            offset = ReadSection(offset);
        }
        // New objects are numbered from the newest /Size on, past every number the file may use.
        if (newestSize_ > analyst_.store_.Count() && newestSize_ <= TableLimit())
            analyst_.store_.Grow(static_cast<int32_t>(newestSize_));
        analyst_.objectCount_ = analyst_.store_.Count();
    }

private:
    // True when a table ("xref") or an object's header ("N G obj", a stream's) begins at the offset.
    static bool SectionStartsAt(ByteStream& stream, int64_t offset)
    {
        if (offset < 0 || offset >= stream.Size())
            return false;
        PositionKeeper keeper(stream);
        stream.Seek(offset);
        Lexer lexer(stream);
        const Token first = lexer.Next();
        if (first.Offset != offset)
            return false;
        if (first.IsKeyword("xref"))
            return true;
        return first.Kind == TokenKind::Integer && lexer.Next().Kind == TokenKind::Integer &&
               lexer.Next().IsKeyword("obj");
    }

    // The offset itself when a section begins there; otherwise the nearest place within a
    // small window where "xref" or an object header begins, as an offset written a few bytes
    // off points near it. The offset unchanged when there is none: reading it then fails.
    int64_t LocateSection(int64_t offset)
    {
        if (SectionStartsAt(stream_, offset))
            return offset;
        const int64_t from = std::max<int64_t>(0, std::min(offset, stream_.Size()) - kSectionSearchWindow);
        const int64_t to = std::min(stream_.Size(), std::max<int64_t>(0, offset) + kSectionSearchWindow);
        if (from >= to)
            return offset;
        std::string bytes(static_cast<size_t>(to - from), '\0');
        {
            PositionKeeper keeper(stream_);
            stream_.Seek(from);
            bytes.resize(stream_.Read(bytes.data(), bytes.size()));
        }
        // Candidates are tokenised in the window alone: a string that never closes ends at its
        // end instead of making every candidate read on to the end of the file.
        MemoryStream window(bytes);
        int64_t best = -1;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<uint8_t>(bytes[i]);
            // Candidates start a token: "x" of xref, or the first digit of a number.
            if ((byte != 'x' && !IsDigit(byte)) || (i > 0 && !IsDelimiter(static_cast<uint8_t>(bytes[i - 1]))))
                continue;
            const int64_t candidate = from + static_cast<int64_t>(i);
            if (best != -1 && std::abs(candidate - offset) >= std::abs(best - offset))
                continue;
            if (SectionStartsAt(window, static_cast<int64_t>(i)))
                best = candidate;
        }
        if (best == -1)
            return offset;
        analyst_.AddRepair(kRepairSectionNearby);
        return best;
    }

    // One section and its trailer; returns the trailer's /Prev, or -1.
    int64_t ReadSection(int64_t offset)
    {
        const bool newest = analyst_.xrefSections_.empty();
        return ApplyTrailer(ReadSectionEntries(offset), newest);
    }

public:
    // One section's entries into the store (numbers it already lists stay), and what its trailer says.
    TrailerFacts ReadSectionEntries(int64_t offset)
    {
        stream_.Seek(offset);
        char keyword[4];
        stream_.ReadExact(keyword, sizeof keyword);
        if (std::string_view(keyword, sizeof keyword) != "xref"sv) {
            analyst_.xrefSections_.push_back({offset, XrefKind::Stream, {}});
            return ReadStreamSection(offset);
        }
        analyst_.xrefSections_.push_back({offset, XrefKind::Table, {}});
        do {
            ReadSubsection();
        } while (!NextIsTrailer());
        const TrailerFacts facts = ReadTableTrailer();
        // A hybrid file: the stream lists the objects the table leaves out, before older sections.
        if (facts.XrefStream.Present) {
            const int64_t streamOffset = InFile(facts.XrefStream.Or(-1));
            if (!IsUsableOffset(streamOffset) || streamOffset >= stream_.Size())
                Fault(message::kXrefPosition, -1, offset);
            ReadStreamSection(streamOffset);
        }
        return facts;
    }

    // The place in the file /Prev names, or -1 when the trailer has none; -2 when it is no offset.
    int64_t PreviousOf(const TrailerFacts& facts) const
    {
        if (!facts.Prev.Present)
            return -1;
        const int64_t previous = facts.Prev.Or(-1);
        return IsUsableOffset(previous) ? InFile(previous) : -2;
    }

private:
    // Reads the next token and goes back unless it is "trailer".
    bool NextIsTrailer()
    {
        const int64_t position = stream_.Position();
        if (Lexer(stream_).Next().IsKeyword("trailer"))
            return true;
        stream_.Seek(position);
        return false;
    }

    void ReadSubsection()
    {
        Lexer lexer(stream_);
        int64_t first = StrToInt64Def(lexer.Next().Text, -1);
        if (first < 0 || first > kMaxObjectCount)
            Fault(kXrefFirstNumber, -1, stream_.Position());
        const int64_t count = StrToInt64Def(lexer.Next().Text, -1);
        // A forged count must not make the tables grow beyond what the rest of the file could list,
        // nor a forged first number make them far larger than the file.
        const int64_t room = (stream_.Size() - stream_.Position()) / kMinEntrySize;
        if (count < 0 || count > room || first + count > TableLimit())
            Fault(message::kXrefCount, -1, stream_.Position());
        SkipBlanks(stream_);
        // A section that starts at 1 with the head of the free list ("0000000000 65535 f")
        // means object 0's entry: its numbers are all one too high.
        if (first == 1 && count > 0) {
            const int64_t position = stream_.Position();
            const std::optional<Entry> head = ParseEntry();
            stream_.Seek(position);
            if (head && head->Free && head->Offset == 0 && head->Generation == 65535) {
                first = 0;
                analyst_.AddRepair(kRepairFirstNumber);
            }
        }
        analyst_.store_.Grow(static_cast<int32_t>(first + count));
        for (int64_t i = 0; i < count; ++i)
            ReadEntry(static_cast<int32_t>(first + i));
    }

    struct Entry {
        int64_t Offset = 0;
        int64_t Generation = 0;
        bool Free = false;
    };

    // One entry: ten digits of offset, five of generation and the type byte, each after a
    // space, then a line end of two bytes (or one). The forms other readers take without a
    // warning are read as they are: 21 bytes (a space, CR and LF), empty lines after the entry,
    // text after it on its line. Entries written with other separators or lengths (spaces
    // doubled, shorter numbers) are read as other readers read them, and noted as repaired.
    // None when the bytes are no entry at all.
    std::optional<Entry> ParseEntry()
    {
        const int64_t start = stream_.Position();
        char bytes[40];
        const size_t got = stream_.Read(bytes, sizeof bytes);
        const std::string_view text(bytes, got);
        const auto digits = [](std::string_view run) {
            return !run.empty() &&
                   std::all_of(run.begin(), run.end(), [](char c) { return IsDigit(static_cast<uint8_t>(c)); });
        };
        Entry entry;
        // The exact form first: all but the damaged files.
        if (got >= 20 && digits(text.substr(0, 10)) && text[10] == ' ' && digits(text.substr(11, 5)) &&
            text[16] == ' ' && (text[17] == 'n' || text[17] == 'f')) {
            entry.Offset = StrToInt64Def(text.substr(0, 10), -1);
            entry.Generation = StrToInt64Def(text.substr(11, 5), -1);
            entry.Free = text[17] == 'f';
            const std::string_view end = text.substr(18, 2);
            if (end == " \n" || end == " \r" || end == "\r\n") {
                // A space, CR and LF make an entry of 21 bytes, and empty lines may follow:
                // readers take both as they are.
                size_t i = 20;
                while (i < got && (text[i] == '\r' || text[i] == '\n'))
                    ++i;
                stream_.Seek(start + static_cast<int64_t>(i));
                return entry;
            }
            // Text after the entry on its line (a comment, a stray word) is skipped, as readers
            // skip it. A digit there is taken for the next entry, and read below.
            size_t i = 18;
            while (i < got && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i > 18 && i < got && !IsDigit(static_cast<uint8_t>(text[i]))) {
                while (i < got && text[i] != '\r' && text[i] != '\n')
                    ++i;
                if (i < got) {
                    while (i < got && (text[i] == '\r' || text[i] == '\n'))
                        ++i;
                    stream_.Seek(start + static_cast<int64_t>(i));
                    return entry;
                }
            }
        }
        // Tolerant: blanks around the fields, shorter numbers, any line end.
        size_t i = 0;
        const auto skipSpaces = [&]() {
            while (i < got && (text[i] == ' ' || text[i] == '\t'))
                ++i;
        };
        const auto readNumber = [&](size_t maxDigits) -> int64_t {
            const size_t begin = i;
            while (i < got && IsDigit(static_cast<uint8_t>(text[i])) && i - begin < maxDigits)
                ++i;
            return i == begin ? -1 : StrToInt64Def(text.substr(begin, i - begin), -1);
        };
        skipSpaces();
        entry.Offset = readNumber(10);
        skipSpaces();
        entry.Generation = readNumber(5);
        skipSpaces();
        if (entry.Offset < 0 || entry.Generation < 0 || i >= got || (text[i] != 'n' && text[i] != 'f'))
            return std::nullopt;
        entry.Free = text[i] == 'f';
        ++i;
        if (i < got && !IsDelimiter(static_cast<uint8_t>(text[i])))
            return std::nullopt;
        while (i < got && IsBlank(static_cast<uint8_t>(text[i])))
            ++i;
        stream_.Seek(start + static_cast<int64_t>(i));
        // Nineteen bytes with a lone line end is a common form that every reader takes as is.
        const bool lineEndOnly = i == 19 && (text[18] == '\n' || text[18] == '\r') && text[17] != ' ';
        if (!lineEndOnly)
            analyst_.AddRepair(kRepairEntries);
        return entry;
    }

    void NoteListed(int32_t number)
    {
        if (!analyst_.xrefSections_.empty())
            analyst_.xrefSections_.back().Objects.push_back(number);
    }

    int64_t TableLimit() const { return ObjectNumberLimit(stream_.Size()); }

    void ReadEntry(int32_t number)
    {
        const int64_t start = stream_.Position();
        const std::optional<Entry> entry = ParseEntry();
        if (!entry) {
            // A damaged entry for a number a newer section already gave is not needed.
            if (analyst_.store_.IsListed(number)) {
                stream_.Seek(std::min(stream_.Size(), start + 20));
                return;
            }
            Fault(message::kXrefCount, number, start);
        }
        if (!entry->Free && number > 0)
            NoteListed(number);
        // An older section never overrides what a newer one said.
        if (analyst_.store_.IsListed(number))
            return;
        if (entry->Free)
            analyst_.store_.SetFree(number, entry->Offset);
        else
            analyst_.store_.SetInFile(number, InFile(entry->Offset));
    }

    // The keys of a table's trailer, read up to "startxref": a damaged value elsewhere in the
    // dictionary does not hide the keys the reader needs.
    TrailerFacts ReadTableTrailer()
    {
        Lexer lexer(stream_);
        const Token open = lexer.Next();
        if (open.Kind != TokenKind::DictOpen)
            Fault(kTrailerBad, -1, open.Offset);
        TrailerFacts facts;
        for (Token token = lexer.Next(); !token.IsKeyword("startxref"); token = lexer.Next()) {
            if (token.Kind == TokenKind::End)
                throw EReadError(token.Offset);
            if (token.Kind != TokenKind::Name)
                continue;
            if (token.Text == "Root") {
                facts.Root = NumberOfToken(lexer.Next().Text);
            } else if (token.Text == "Info") {
                facts.Info = NumberOfToken(lexer.Next().Text);
            } else if (token.Text == "Prev") {
                facts.Prev = {true, IntegerValue(lexer.Next().Text)};
            } else if (token.Text == "Size") {
                facts.Size = IntegerValue(lexer.Next().Text);
            } else if (token.Text == "XRefStm") {
                facts.XrefStream = {true, IntegerValue(lexer.Next().Text)};
            } else if (token.Text == "Encrypt") {
                facts.Encrypted = true;
                facts.Encrypt = CaptureEncryptEntry(stream_);
            } else if (token.Text == "ID") {
                facts.Id = CaptureId();
            }
        }
        return facts;
    }

    std::string CaptureId()
    {
        const int64_t start = stream_.Position();
        try {
            ObjectParser parser(stream_, -1);
            const PdfObject value = parser.ParseValue();
            if (value.Type == PdfObject::Kind::Array)
                return CaptureRange(stream_, value.Start, value.End);
        } catch (const EPdfError&) {
            // A damaged /ID is not captured; the scan goes on from where the value began.
        }
        stream_.Seek(start);
        return {};
    }

    // A cross-reference stream at the offset: its entries go into the store; its dictionary is the trailer.
    TrailerFacts ReadStreamSection(int64_t offset)
    {
        stream_.Seek(offset);
        PdfObject xref;
        try {
            ObjectParser parser(stream_, -1);
            xref = parser.ParseIndirect();
        } catch (const EReadError&) {
            throw;
        } catch (const EPdfError& error) {
            Fault(message::kXrefPosition, error.ObjectNumber(), offset);
        }
        const PdfObject* type = xref.Get("Type");
        if (xref.Type != PdfObject::Kind::Stream || !type || !type->IsName("XRef"))
            Fault(message::kXrefPosition, -1, offset);
        ReadStreamEntries(xref, offset);

        TrailerFacts facts;
        facts.Root = NumberOfValue(xref.Get("Root"));
        facts.Info = NumberOfValue(xref.Get("Info"));
        facts.Prev = NumberOfValue(xref.Get("Prev"));
        facts.Size = NumberOfValue(xref.Get("Size")).Value;
        facts.Encrypted = xref.Get("Encrypt") != nullptr;
        if (const PdfObject* encrypt = xref.Get("Encrypt"); encrypt && encrypt->Type == PdfObject::Kind::Reference)
            facts.Encrypt = std::to_string(encrypt->Integer) + " " + std::to_string(encrypt->Generation) + " R";
        if (const PdfObject* id = xref.Get("ID"); id && id->Type == PdfObject::Kind::Array)
            facts.Id = CaptureRange(stream_, id->Start, id->End);
        return facts;
    }

    void ReadStreamEntries(const PdfObject& xref, int64_t offset)
    {
        const PdfObject* widths = xref.Get("W");
        const PdfObject* sizeValue = xref.Get("Size");
        if (!widths || widths->Type != PdfObject::Kind::Array || widths->Items.size() != 3 || !sizeValue)
            Fault(message::kXrefCount, -1, offset);
        int64_t width[3];
        int64_t rowWidth = 0;
        for (size_t i = 0; i < 3; ++i) {
            width[i] = widths->Items[i].IntegerOr(-1);
            if (width[i] < 0 || width[i] > kMaxFieldWidths[i])
                Fault(message::kXrefCount, -1, offset);
            rowWidth += width[i];
        }
        const int64_t size = sizeValue->IntegerOr(-1);
        if (rowWidth == 0 || size < 0 || size > TableLimit())
            Fault(message::kXrefCount, -1, offset);

        // /Index: pairs of first number and count, all inside /Size.
        std::vector<std::pair<int64_t, int64_t>> ranges;
        if (const PdfObject* index = xref.Get("Index")) {
            if (index->Type != PdfObject::Kind::Array || index->Items.size() % 2 != 0)
                Fault(message::kXrefCount, -1, offset);
            for (size_t i = 0; i < index->Items.size(); i += 2)
                ranges.emplace_back(index->Items[i].IntegerOr(-1), index->Items[i + 1].IntegerOr(-1));
        } else {
            ranges.emplace_back(0, size);
        }
        int64_t total = 0;
        for (const auto& [first, count] : ranges) {
            if (first < 0 || count < 0 || first + count > size)
                Fault(message::kXrefCount, -1, offset);
            total += count;
            if (total > size)
                Fault(message::kXrefCount, -1, offset);
        }
        // The decoded rows can never be more than the entries need (with a predictor byte each
        // and a little slack for padding): anything longer is refused, not allocated.
        const auto limit = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(kMaxDecodedStream), total * (rowWidth + 1) + 64 * 1024));
        std::vector<uint8_t> data;
        try {
            data = DecodeStream(stream_, xref, -1, limit);
        } catch (const EReadError&) {
            throw;
        } catch (const EPdfError& error) {
            Fault(error.what(), -1, offset);
        }
        if (static_cast<int64_t>(data.size()) < total * rowWidth)
            Fault(message::kXrefCount, -1, offset);

        analyst_.store_.Grow(static_cast<int32_t>(size));
        const uint8_t* row = data.data();
        for (const auto& [first, count] : ranges) {
            for (int64_t i = 0; i < count; ++i, row += rowWidth) {
                const auto number = static_cast<int32_t>(first + i);
                // A missing type field means type 1.
                const uint64_t type = width[0] == 0 ? 1 : Field(row, width[0]);
                const uint64_t second = Field(row + width[0], width[1]);
                const uint64_t third = Field(row + width[0] + width[1], width[2]);
                if ((type == 1 || type == 2) && number > 0)
                    NoteListed(number);
                if (type == 0) {
                    analyst_.store_.SetFree(number, 0);
                } else if (type == 1) {
                    if (second > static_cast<uint64_t>(kMaxFileOffset))
                        Fault(message::kXrefCount, number, offset);
                    analyst_.store_.SetInFile(number, InFile(static_cast<int64_t>(second)));
                } else if (type == 2) {
                    if (second >= static_cast<uint64_t>(size) || third > static_cast<uint64_t>(kMaxObjectCount))
                        Fault(message::kXrefCount, number, offset);
                    analyst_.store_.SetInObjectStream(number, static_cast<int32_t>(second),
                                                      static_cast<int32_t>(third));
                }
                // Other types are reserved: such entries are ignored, as if the object were absent.
            }
        }
    }

    // Takes the trailer's keys the reader keeps; returns /Prev or -1.
    int64_t ApplyTrailer(const TrailerFacts& facts, bool newest)
    {
        if (facts.Root.Present)
            ReadTrailerId(facts.Root, analyst_.rootId_, kRootFailed);
        if (facts.Info.Present)
            ReadTrailerId(facts.Info, analyst_.infoId_, kInfoFailed);
        if (facts.Encrypted)
            analyst_.encrypted_ = true;
        if (analyst_.encryptEntry_.empty())
            analyst_.encryptEntry_ = facts.Encrypt;
        if (newest) {
            analyst_.trailerId_ = facts.Id;
            newestSize_ = facts.Size.value_or(-1);
        }
        if (!facts.Prev.Present)
            return -1;
        const int64_t previous = facts.Prev.Or(-1);
        if (!IsUsableOffset(previous))
            Fault(kPrevFailed, -1, stream_.Position());
        return InFile(previous);
    }

    // The newest trailer that has the key wins; older values are read and dropped.
    void ReadTrailerId(const TrailerNumber& number, int32_t& field, const char* failure)
    {
        if (field != -1)
            return;
        field = number.ObjectNumber();
        if (field == -1)
            Fault(failure, -1, stream_.Position());
    }

    TPDFAnalyst& analyst_;
    ByteStream& stream_;
    int64_t newestSize_ = -1;
};

TPDFAnalyst::TPDFAnalyst()
{
    Clear();
}

TPDFAnalyst::~TPDFAnalyst() = default;

void TPDFAnalyst::Clear()
{
    ResetStructure();
    store_.Reset(nullptr);
    stream_.reset();
    version_.clear();
    fileName_.clear();
    failed_ = false;
    headerOffset_ = 0;
}

std::string CaptureRange(ByteStream& stream, int64_t start, int64_t end)
{
    if (start < 0 || end < start || end - start > static_cast<int64_t>(kMaxTrailerIdLength))
        return {};
    return stream.ReadSpan(start, end);
}

StringList TPDFAnalyst::XrefOffsets() const
{
    StringList offsets;
    for (const XrefSection& section : xrefSections_)
        offsets.push_back(std::to_string(section.Offset));
    return offsets;
}

void TPDFAnalyst::AddRepair(const std::string& what)
{
    if (std::find(repairs_.begin(), repairs_.end(), what) == repairs_.end())
        repairs_.push_back(what);
}

void TPDFAnalyst::Fail(const std::string& message)
{
    Fail(message, -1, -1);
}

void TPDFAnalyst::Fail(const std::string& message, int32_t objectNumber, int64_t offset)
{
    Refuse(std::make_exception_ptr(EPdfError(message, objectNumber, offset)));
}

void TPDFAnalyst::Refuse(std::exception_ptr fault)
{
    if (OnError)
        OnError(*this);
    Clear();
    failed_ = true;
    std::rethrow_exception(fault);
}

void TPDFAnalyst::Open(const std::string& fileName)
{
    Clear();
    // A change of the file in place that a killed process left half made is undone first, so that
    // no half update is ever read.
    RecoverInterruptedAppend(fileName);
    stream_ = std::make_unique<FileStream>(fileName, FileStream::Mode::ReadShared);
    store_.Reset(stream_.get());
    fileName_ = fileName;
    Analyse();
}

void TPDFAnalyst::OpenStream(std::unique_ptr<ByteStream> stream, const std::string& fileName)
{
    Clear();
    if (!stream)
        throw EPdfError(message::kStreamInvalid);
    stream_ = std::move(stream);
    store_.Reset(stream_.get());
    fileName_ = fileName;
    Analyse();
}

bool TPDFAnalyst::HasBytes(int32_t id) const
{
    return stream_ && IsValidId(id) && store_.HasBytes(id);
}

void TPDFAnalyst::ReadLinearized()
{
    PositionKeeper keeper(*stream_);
    // Only the window is looked at: a file of blanks must not be read through to find no object.
    std::string head(static_cast<size_t>(std::min<int64_t>(stream_->Size(), kLinearizedWindow + 32)), '\0');
    stream_->Seek(0);
    head.resize(stream_->Read(head.data(), head.size()));
    MemoryStream window(head);
    Lexer lexer(window);
    const Token first = lexer.Next();
    if (first.Kind != TokenKind::Integer || first.Offset > kLinearizedWindow)
        return;
    stream_->Seek(first.Offset);
    try {
        ObjectParser parser(*stream_, -1);
        const PdfObject object = parser.ParseIndirect();
        // Its /L is the length of the file as linearized; an update appended since ends it.
        const PdfObject* length = object.Get("L");
        linearized_ = object.Type == PdfObject::Kind::Dictionary && object.Get("Linearized") != nullptr && length &&
                      length->IntegerOr(-1) == stream_->Size();
    } catch (const EPdfError&) {
        // Not a dictionary that opens a linearized file.
    }
}

void TPDFAnalyst::Analyse()
{
    XrefReader reader(*this);
    try {
        reader.ReadHeader();
    } catch (const EReadError&) {
        Refuse(std::current_exception());
    }
    const bool versionSupported = reader.VersionSupported();
    std::exception_ptr firstFault;
    bool chainRead = false;
    try {
        reader.ReadChain(reader.FindStartXref());
        chainRead = true;
        ReadStructure(versionSupported);
        return;
    } catch (const EPdfError&) {
        // Past a sound chain, a file of a version not read fails on its version, which is the
        // header's: no reconstruction changes it.
        if (chainRead && !versionSupported)
            Refuse(std::current_exception());
        firstFault = std::current_exception();
    }
    // The cross-reference data cannot be used, or leads to objects that are not there: the
    // objects are found by scanning the file, as other readers do. When that cannot make sense
    // of the file either, the first fault is what the user is told.
    try {
        ResetStructure();
        Reconstruct();
        ReadStructure(versionSupported);
    } catch (const EPdfError&) {
        Refuse(firstFault);
    }
}

void TPDFAnalyst::ReadStructure(bool versionSupported)
{
    if (encrypted_)
        OpenSecurity();
    // An encrypted file is reported as encrypted whatever else it holds; its object streams
    // cannot be read without its key, so reading stops here for a catalog that lives in one,
    // and at the first object that does (the page tree, say): what cannot be read without the
    // key is no damage, and the user is asked for the password, not told of broken data.
    if (encrypted_ && !security_) {
        if (!versionSupported || store_.Place(rootId_) == ObjectPlace::InObjectStream)
            return;
        try {
            ReadDocumentStructure();
        } catch (const EPdfError&) {
        }
        return;
    }
    if (!versionSupported)
        throw EPdfError(message::kUnsupported);
    ReadDocumentStructure();
}

void TPDFAnalyst::ReadDocumentStructure()
{
    // The catalog and the page-tree root must be objects that have bytes in the file.
    if (!IsUsable(rootId_))
        throw EPdfError(kRootMissing, rootId_, -1);
    ReadCatalog();
    if (!IsUsable(pagesId_))
        throw EPdfError(kPagesMissing, pagesId_, -1);
    ReadPageCount();
    ReadFirstPage();
    ReadLinearized();
}

void TPDFAnalyst::ResetStructure()
{
    store_.Reset(stream_.get());
    ResetAllButObjects();
}

void TPDFAnalyst::ResetAllButObjects()
{
    objectCount_ = -1;
    pageCount_ = -1;
    rootId_ = -1;
    infoId_ = -1;
    metadataId_ = -1;
    firstPageId_ = -1;
    pagesId_ = -1;
    outlinesId_ = -1;
    encrypted_ = false;
    hasStructTree_ = false;
    mediaBox_ = {};
    xrefSections_.clear();
    trailerId_.clear();
    catalogVersion_.clear();
    linearized_ = false;
    encryptEntry_.clear();
    security_.reset();
    securityError_ = nullptr;
    repairs_.clear();
    pageList_.reset();
}

void TPDFAnalyst::OpenSecurity()
{
    try {
        SetUpSecurity();
        // Object streams are decrypted whole before they are inflated; their members' strings are plain.
        const SecurityHandler* security = security_.get();
        store_.DecryptStreamData = [security](int32_t number, int32_t generation, std::vector<uint8_t>& data) {
            security->DecryptStreamBytes(number, generation, data, false);
        };
    } catch (const EEncryptionError&) {
        securityError_ = std::current_exception();
    } catch (const EPdfError& error) {
        securityError_ = std::make_exception_ptr(
            EEncryptionError(message::kEncryptUnreadable, error.ObjectNumber(), error.Offset()));
    }
}

TRevisionReader::TRevisionReader(const TPDFAnalyst& file) : file_(file)
{
    const std::vector<XrefSection>& sections = file.XrefSections();
    if (!file.Stream() || file.Failed() || file.Repaired() || file.Encrypted() || sections.empty())
        return;
    // Each section stands before the newer ones in the file, so every revision's prefix holds
    // its whole chain and nothing newer.
    for (auto section = sections.rbegin(); section != sections.rend(); ++section) {
        if (!chain_.empty() && section->Offset <= chain_.back()) {
            chain_.clear();
            return;
        }
        chain_.push_back(section->Offset);
    }
    bySections_ = true;
    current_ = std::make_unique<TPDFAnalyst>();
    scratch_ = std::make_unique<TPDFAnalyst>();
    for (TPDFAnalyst* analyst : {current_.get(), scratch_.get()}) {
        analyst->version_ = file.version_;
        analyst->headerOffset_ = file.headerOffset_;
        analyst->fileName_ = file.fileName_;
        analyst->password_ = file.password_;
    }
}

TRevisionReader::~TRevisionReader() = default;

TPDFAnalyst& TRevisionReader::Open(int64_t xrefOffset, int64_t end)
{
    if (bySections_) {
        const auto at = std::lower_bound(chain_.begin(), chain_.end(), xrefOffset);
        const auto last = static_cast<size_t>(at - chain_.begin());
        if (at != chain_.end() && *at == xrefOffset && last + 1 >= read_)
            if (TPDFAnalyst* prefix = OpenBySections(last, end))
                return *prefix;
    }
    return OpenAlone(end);
}

TPDFAnalyst& TRevisionReader::OpenAlone(int64_t end)
{
    alone_ = std::make_unique<TPDFAnalyst>();
    // An earlier revision of an encrypted file has the same key.
    alone_->SetPassword(file_.Password());
    alone_->OpenStream(std::make_unique<WindowStream>(*file_.Stream(), 0, std::min(end, file_.Stream()->Size())),
                       file_.FileName());
    return *alone_;
}

bool TRevisionReader::Advance(size_t last, ByteStream& window)
{
    // Each section is read in the shortest prefix that holds it, as the first prefix that
    // reads it would: its limits only widen with longer prefixes.
    scratch_->stream_ = std::make_unique<WindowStream>(*file_.Stream(), 0, window.Size());
    scratch_->store_.SetFile(scratch_->stream_.get());
    for (; read_ <= last; ++read_) {
        std::vector<int32_t> listed;
        scratch_->store_.SetJournal(&listed);
        TrailerFacts facts;
        XrefReader reader(*scratch_);
        try {
            facts = reader.ReadSectionEntries(chain_[read_]);
        } catch (const EPdfError&) {
            scratch_->store_.SetJournal(nullptr);
            return false;
        }
        scratch_->store_.SetJournal(nullptr);
        scratch_->xrefSections_.clear();
        // A section that reads only with a repair, or whose trailer points elsewhere than the
        // chain goes: its prefixes are read on their own.
        const int64_t previous = read_ == 0 ? -1 : chain_[read_ - 1];
        if (!scratch_->repairs_.empty() || facts.Encrypted || reader.PreviousOf(facts) != previous)
            return false;
        // The newest trailer that names a catalog or an information object decides.
        if (facts.Root.Present && (rootId_ = facts.Root.ObjectNumber()) == -1)
            return false;
        if (facts.Info.Present && (infoId_ = facts.Info.ObjectNumber()) == -1)
            return false;
        newestSize_ = facts.Size;
        newestId_ = facts.Id;
        for (const int32_t id : listed) {
            current_->store_.Replace(id, scratch_->store_.EntryOf(id));
            scratch_->store_.Replace(id, {});
        }
    }
    return true;
}

TPDFAnalyst* TRevisionReader::OpenBySections(size_t last, int64_t end)
{
    auto window = std::make_unique<WindowStream>(*file_.Stream(), 0, std::min(end, file_.Stream()->Size()));
    if (!Advance(last, *window)) {
        bySections_ = false;
        return nullptr;
    }
    TPDFAnalyst& prefix = *current_;
    prefix.ResetAllButObjects();
    prefix.stream_ = std::move(window);
    prefix.store_.SetFile(prefix.stream_.get());
    // As the chain's read ends: numbered up to the highest any section lists, or the newest /Size.
    int64_t count = scratch_->store_.Count();
    const int64_t newestSize = newestSize_.value_or(-1);
    if (newestSize > count && newestSize <= ObjectNumberLimit(prefix.stream_->Size()))
        count = newestSize;
    prefix.store_.Grow(static_cast<int32_t>(count));
    prefix.objectCount_ = static_cast<int32_t>(count);
    prefix.rootId_ = rootId_;
    prefix.infoId_ = infoId_;
    prefix.trailerId_ = newestId_;
    try {
        prefix.ReadStructure(XrefReader(prefix).VersionSupported());
    } catch (const EPdfError&) {
        // Its structure does not open from the chain: the prefix alone is read again, and
        // repaired as far as it can be.
        return nullptr;
    }
    return &prefix;
}

}  // namespace pdfparavel
