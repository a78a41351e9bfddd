/*
 * Finds a file's revisions by pairing each cross-reference section the reader used with the
 * "startxref … %%EOF" line that names it, and reports them for the revisions, revert and show
 * commands. ListRevisions gives the boundaries, sorted by where each revision's bytes stop. A
 * TRevisionReader then opens the prefix of the file that ends at each boundary, in rising order,
 * so ReadRevisionInfo can read that revision's information dictionary and XMP packet as the bytes
 * stand now. RunRevisions streams one entry per revision, RunRevert copies the bytes up to a
 * chosen boundary after checking that the prefix opens, and HistoryReport hands out older values
 * that still differ from the current ones.
 */
#include "Revisions.h"

#include "Files.h"
#include "Password.h"
#include "Properties.h"
#include "Usage.h"

#include "app/MainFormLogic.h"
#include "model/PDFInfo.h"
#include "model/Signatures.h"
#include "model/XmpMetadata.h"
#include "platform/Errors.h"
#include "platform/WindowStream.h"
#include "reader/Lexer.h"
#include "reader/PdfObject.h"
#include "writer/SafeTarget.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>

namespace pdfparavel::cli {

const char* const RevisionsUsage =
    "  pdfparavel-cli revisions [--json] FILE\n"
    "      ファイルの版 (元の版と追記された更新) を古い順に表示します: 版の終わりの位置、\n"
    "      変更したオブジェクト、その版の文書情報と作成したソフト (PDF変換)、署名の有無。\n"
    "      各版の文書情報と XMP メタデータが今も読める形で残っているか、消去済みかも示します。\n"
    "  pdfparavel-cli revert FILE --to N -o OUT\n"
    "      版 N の終わりまでのバイトをそのまま OUT に書きます (開けることを確かめてから)。\n"
    "      後の保存で消去した古い文書情報と XMP メタデータは消去されたままです。\n";

namespace {

// Each read covers a block plus the needle's length, so consecutive reads overlap and a match
// split across a block edge is still found; WritePrefix and NoRevisionReason reuse the same size
// for their chunks and for the tail they read.
constexpr size_t kSearchBlock = 64 * 1024;
constexpr std::string_view kStartXref = "startxref";

// The offset of needle in [from, to) of the stream, -1 when absent.
int64_t Find(ByteStream& stream, int64_t from, int64_t to, std::string_view needle)
{
    std::string block;
    for (int64_t start = from; start < to;) {
        // want is the rest of the range, at most a block plus the needle, so no byte at or past
        // `to` is ever searched.
        const size_t want = static_cast<size_t>(std::min<int64_t>(to - start, kSearchBlock + needle.size()));
        block.assign(want, '\0');
        stream.Seek(start);
        // Shrinking the block to what Read returned keeps the zero padding of a short read out of
        // the search.
        block.resize(stream.Read(block.data(), want));
        const size_t at = block.find(needle);
        if (at != std::string::npos)
            return start + static_cast<int64_t>(at);
        // A short read means the stream ended. With a block no longer than the needle, the step
        // below would move one byte or less, so the search stops here.
        if (block.size() < want || block.size() <= needle.size())
            return -1;
        // The next block starts one byte after the last position that could begin a match wholly
        // inside this one. With the 9-byte "startxref" and a 65,545-byte block, start moves by
        // 65,537, so the last 8 bytes are read again.
        start += static_cast<int64_t>(block.size() - needle.size() + 1);
    }
    return -1;
}

// Compares the bytes read from the current position with text one at a time, and fails on the
// first that differs or when the stream ends early.
bool Expect(ByteStream& stream, std::string_view text)
{
    for (const char c : text)
        if (stream.ReadByteOrEnd() != static_cast<unsigned char>(c))
            return false;
    return true;
}

// The end of the revision that section `xref` closes: after the "startxref" line that
// names it (as the file counts offsets: from its header, `header`) and the "%%EOF" after that,
// with one line end. None when no such line exists.
std::optional<std::pair<int64_t, int64_t>> RevisionEnd(ByteStream& stream, int64_t xref, int64_t limit, int64_t header)
{
    // The search is bounded by limit, the next section's offset or the file's size, so a startxref
    // written by a later update is never taken for this section.
    for (int64_t from = xref; from < limit;) {
        const int64_t at = Find(stream, from, limit, kStartXref);
        if (at < 0)
            return std::nullopt;
        // Resuming one byte after each hit lets a startxref that names some other section be
        // passed over without being found again.
        from = at + 1;
        stream.Seek(at + static_cast<int64_t>(kStartXref.size()));
        // The number after startxref counts from the header, not from the file's first byte: with
        // 20 bytes before the header, a section at file offset 1020 is named 1000. A token that is
        // not a number reads as -1 and moves the search on to the next hit.
        if (StrToInt64Def(Lexer(stream).Next().Text, -1) != xref - header)
            continue;
        // Any blanks, line ends included, may stand between the offset and %%EOF.
        SkipBlanks(stream);
        if (!Expect(stream, "%%EOF"))
            continue;
        // ContentEnd stops right after %%EOF, and End also takes one line end, CR, LF or CR LF.
        // "%%EOF\r\n" ending at 1000 gives (1000, 1002); a second LF after it is left to the next
        // revision.
        const int64_t contentEnd = stream.Position();
        int64_t end = contentEnd;
        const int first = stream.ReadByteOrEnd();
        if (first == '\r') {
            ++end;
            if (stream.ReadByteOrEnd() == '\n')
                ++end;
        } else if (first == '\n') {
            ++end;
        }
        return std::make_pair(contentEnd, std::min(end, stream.Size()));
    }
    return std::nullopt;
}

// Always gives all eight keys, empty strings included, so Differing and the readable output can
// look each one up; the two dates come through TPDFDocInfo's methods.
Json InfoValues(const TPDFDocInfo& info)
{
    Json out = Json::object();
    const std::pair<const char*, std::string> values[] = {{"Title", info.Title},
                                                          {"Subject", info.Subject},
                                                          {"Author", info.Author},
                                                          {"Keywords", info.Keywords},
                                                          {"Creator", info.Creator},
                                                          {"Producer", info.Producer},
                                                          {"CreationDate", info.CreationDate()},
                                                          {"ModDate", info.ModDate()}};
    for (const auto& [key, value] : values)
        out[key] = value;
    return out;
}

// What a revision's metadata stream holds now: its packet readable, blanked by a later save, or
// bytes this reader cannot decode (which may still hold the old values).
enum class PacketState { None, Readable, Blanked, Unreadable };

// These names are the JSON values of metadata.state, and PacketStateText and
// WriteHistoryEntryReadable compare against the same strings, so all three must change together.
const char* PacketStateName(PacketState state)
{
    switch (state) {
    case PacketState::Readable: return "readable";
    case PacketState::Blanked: return "blanked";
    case PacketState::Unreadable: return "unreadable";
    case PacketState::None: break;
    }
    return "none";
}

// The information values of a revision, as the file holds them now.
struct RevisionInfo {
    // When Opens is false, Error holds the reader's detail. InfoId and MetadataId stay -1 when the
    // revision has no such object, and Values stays an empty object when there is no information
    // dictionary.
    bool Opens = false;
    std::string Error;
    int32_t InfoId = -1;
    bool Blanked = false;
    Json Values = Json::object();
    int32_t MetadataId = -1;
    PacketState Packet = PacketState::None;
    Json XmpValues = Json::object();  // the packet's mirrored properties that hold a value
};

// The packet's properties that mirror the information dictionary, those that hold a value.
Json XmpValuesJson(const TXmpValues& values)
{
    Json out = Json::object();
    for (size_t i = 0; i < kXmpFieldCount; ++i) {
        const auto field = static_cast<TXmpField>(i);
        // Trapped and MetadataDate are skipped, so they never count as values that differ from the
        // current packet.
        if (field == TXmpField::Trapped || field == TXmpField::MetadataDate || !values[i] || values[i]->empty())
            continue;
        out[std::string(XmpFieldNames[i])] = *values[i];
    }
    return out;
}

// Packet stays None when this prefix's catalog names no valid metadata object or that object has
// no bytes. Otherwise it is Unreadable when no packet can be extracted or its values can't be
// parsed, Blanked for a blank packet, and Readable with XmpValues filled.
void ReadRevisionPacket(TPDFAnalyst& analyst, RevisionInfo& result)
{
    const int32_t id = analyst.MetadataId();
    if (!analyst.IsValidId(id) || !analyst.Objects().HasBytes(id))
        return;
    result.MetadataId = id;
    const std::optional<std::string> packet = ReadMetadataPacket(analyst);
    if (!packet) {
        result.Packet = PacketState::Unreadable;
        return;
    }
    if (IsBlankXmpPacket(*packet)) {
        result.Packet = PacketState::Blanked;
        return;
    }
    const std::optional<TXmpValues> values = ReadXmpValues(*packet);
    result.Packet = values ? PacketState::Readable : PacketState::Unreadable;
    if (values)
        result.XmpValues = XmpValuesJson(*values);
}

// An information object blanked by an earlier save: referenced, and now an empty dictionary.
bool IsBlankObject(TPDFAnalyst& analyst, int32_t id)
{
    // Any other kind of object, or a dictionary with one entry or more, counts as not blanked.
    const PdfObject object = analyst.Objects().Parse(id);
    return object.Type == PdfObject::Kind::Dictionary && object.Entries.empty();
}

// The prefix of the file that ends with the revision; raises EPdfError when it does not open.
TPDFAnalyst& OpenRevision(TRevisionReader& reader, const Revision& revision)
{
    // The reader opens the file only up to the revision's end, starting from its section, so
    // objects written by later updates are not seen. A prefix with no objects counts as damaged,
    // just as a failed open does.
    TPDFAnalyst& prefix = reader.Open(revision.XrefOffset, revision.End);
    if (prefix.Failed() || prefix.ObjectCount() < 1)
        throw EPdfError(std::string(message::kDamaged));
    return prefix;
}

// Revisions are read in rising order of their end, from one reader.
RevisionInfo ReadRevisionInfo(TRevisionReader& reader, const Revision& revision)
{
    RevisionInfo result;
    try {
        TPDFAnalyst& prefix = OpenRevision(reader, revision);
        result.Opens = true;
        // The packet is read before the information id is checked, so a revision without an
        // information dictionary still reports its XMP state.
        ReadRevisionPacket(prefix, result);
        result.InfoId = prefix.InfoId();
        // With no information dictionary, Values stays an empty object, which
        // WriteRevisionReadable prints as none.
        if (result.InfoId < 0)
            return result;
        result.Blanked = IsBlankObject(prefix, result.InfoId);
        TPDFDocInfo values;
        // The values come from the prefix, so they are this revision's as the file holds them now,
        // blanks included when a later save emptied the object.
        values.LoadFromAnalyst(&prefix, true);
        result.Values = InfoValues(values);
    } catch (const EPdfError& error) {
        // An error after the open leaves Opens true, so the entry keeps whatever was read before
        // it.
        result.Error = error.Detail();
    }
    return result;
}

// The revision a signature signs: the first whose end reaches its last signed byte.
int SignedRevision(const std::vector<Revision>& revisions, const TSignature& signature)
{
    // The revisions must be in rising End order for the first match to be the earliest. With ends
    // 5000 and 9000, a signature whose last signed byte is at 5000 signs revision 1, one reaching
    // 7000 signs revision 2, and one past 9000 gives 0, meaning no revision.
    for (const Revision& revision : revisions)
        if (revision.End >= signature.SignedEnd())
            return revision.Number;
    return 0;
}

// A write error, kept apart so that it is never reported as a fault of the source.
struct WriteFailure {
    std::string Detail;
};

// Copies bytes [0, end) of the source into a temporary target that replaces output only at Commit.
// A stop request is checked before each block, so leaving early never reaches Commit and output
// stays as it was.
void WritePrefix(TPDFAnalyst& analyst, int64_t end, const std::string& output, TSaveBatch& batch)
{
    try {
        TSafeTarget target(output, 0666, &batch);
        // The window starts at the file's first byte, whatever the header offset, and end is
        // capped at the stream's size.
        WindowStream bytes(*analyst.Stream(), 0, std::min(end, analyst.Stream()->Size()));
        std::vector<uint8_t> block(kSearchBlock);
        for (size_t got = bytes.Read(block.data(), block.size()); got > 0;
             got = bytes.Read(block.data(), block.size())) {
            batch.ThrowIfStopped();
            target.Stream().Write(block.data(), got);
        }
        target.Commit();
    } catch (const EParavelError& error) {
        // Turning the error into WriteFailure makes RunRevert name the output, not the source, in
        // its message.
        throw WriteFailure{error.Detail()};
    }
}

struct RevisionsOptions {
    bool Json = false;
    std::string Path;
};

// Status 2 marks a usage error, as against 1 for a file that fails.
int UsageFailure(const std::string& problem, std::ostream& err)
{
    err << UsageLine(problem);
    return 2;
}

// The password options of a command, and its other arguments in `rest`; false (after the
// usage is printed) when a password option is incomplete.
bool SeparatePasswordOptions(const std::vector<std::string>& args, PasswordOptions& password,
                             std::vector<std::string>& rest, std::ostream& err)
{
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            // Everything from "--" on, the marker included, goes to rest untouched, so a file name
            // after it that looks like a password option is kept, and the caller's parser still
            // sees where the options end.
            if (args[i] == "--") {
                rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
                break;
            }
            // An argument that TakePasswordOption takes adds nothing to rest; all others pass
            // through in order.
            if (!TakePasswordOption(args, i, password))
                rest.push_back(args[i]);
        }
    } catch (const std::invalid_argument& error) {
        UsageFailure(error.what(), err);
        return false;
    }
    return true;
}

const char* YesNo(bool value)
{
    return value ? "あり" : "なし";
}

const char* PacketStateText(const std::string& state)
{
    if (state == "readable")
        return "読める形で残っています";
    if (state == "blanked")
        return "消去済み";
    if (state == "unreadable")
        return "このプログラムでは読めない形で残っています";
    return "なし";
}

// Why a file that opens shows no revision: the boundaries are the sections the reader went by
// and the "startxref ... %%EOF" lines that close them.
std::string NoRevisionReason(const TPDFAnalyst& analyst)
{
    // When the reader went by sections, the only missing piece is a startxref line naming one,
    // followed by %%EOF.
    if (!analyst.XrefSections().empty())
        return "相互参照テーブルを指す startxref と %%EOF がないため、版の境目が見つかりません。";
    const std::string found = "相互参照テーブルを使わずにファイル全体からオブジェクトを探して開いたため、版の境目 "
                              "(相互参照テーブルと、それを指す startxref と %%EOF) が見つかりません。";
    ByteStream& stream = *analyst.Stream();
    // The position is saved and restored around reading the tail, because the analyst's stream is
    // shared with everything else that reads the document.
    const int64_t position = stream.Position();
    std::string tail(static_cast<size_t>(std::min<int64_t>(stream.Size(), kSearchBlock)), '\0');
    stream.Seek(stream.Size() - static_cast<int64_t>(tail.size()));
    tail.resize(stream.Read(tail.data(), tail.size()));
    stream.Seek(position);
    // Trailing blanks are dropped, so a file ending in "%%EOF\n\n" still counts as ending with
    // %%EOF.
    while (!tail.empty() && IsBlank(static_cast<uint8_t>(tail.back())))
        tail.pop_back();
    if (!tail.ends_with("%%EOF"))
        return "ファイルが %%EOF で終わっていません。" + found;
    return found;
}

void WriteRevisionReadable(const Json& revision, std::ostream& out)
{
    out << "\n[版 " << revision["revision"].get<int>() << "]\n"
        << "終わりの位置 : " << revision["end"].get<int64_t>() << "\n"
        << "相互参照テーブル : " << revision["xrefOffset"].get<int64_t>() << "\n"
        << "変更したオブジェクト : ";
    if (revision["objects"].empty()) {
        out << "-";
    } else {
        bool first = true;
        for (const Json& id : revision["objects"]) {
            out << (first ? "" : " ") << id.get<int32_t>();
            first = false;
        }
    }
    out << "\n署名 : " << YesNo(revision["signed"].get<bool>()) << "\n";
    // An entry for a revision that does not open carries only error and no info or metadata keys,
    // so this must return before they are read.
    if (!revision["opens"].get<bool>()) {
        out << "開けません : " << revision["error"].get<std::string>() << "\n";
        return;
    }
    out << "XMP メタデータ : " << PacketStateText(revision["metadata"]["state"].get<std::string>()) << "\n";
    // A revision without an information dictionary has no values to show.
    const Json& info = revision["info"];
    if (info.empty()) {
        out << "文書情報 : なし\n";
        return;
    }
    if (revision["infoBlanked"].get<bool>()) {
        out << "文書情報 : 消去済み\n";
        return;
    }
    out << "タイトル : " << info.value("Title", "") << "\n"
        << "作成者  : " << info.value("Author", "") << "\n"
        << "PDF変換  : " << info.value("Producer", "") << "\n";
}

}  // namespace

std::vector<Revision> ListRevisions(TPDFAnalyst& analyst)
{
    ByteStream& stream = *analyst.Stream();
    const int64_t position = stream.Position();
    // A section the reader read lists the objects its revision wrote.
    std::map<int64_t, const std::vector<int32_t>*> sections;
    // The map is keyed by offset, so it orders the sections and keeps one per offset. Sections at
    // a negative offset or at or past the end of the stream are dropped.
    for (const XrefSection& section : analyst.XrefSections())
        if (section.Offset >= 0 && section.Offset < stream.Size())
            sections.emplace(section.Offset, &section.Objects);
    std::vector<Revision> revisions;
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        const auto next = std::next(it);
        // The closing startxref must lie before the next section begins: sections at 100 and 5000
        // in a 9000-byte file search [100, 5000) and [5000, 9000).
        const int64_t limit = next == sections.end() ? stream.Size() : next->first;
        std::optional<std::pair<int64_t, int64_t>> end;
        try {
            // A read error while searching drops only this section's revision; the others are
            // still listed.
            end = RevisionEnd(stream, it->first, limit, analyst.HeaderOffset());
        } catch (const EPdfError&) {
        }
        if (!end)
            continue;
        Revision revision;
        revision.XrefOffset = it->first;
        revision.ContentEnd = end->first;
        revision.End = end->second;
        revision.Objects = *it->second;
        revisions.push_back(std::move(revision));
    }
    // The position is restored before returning because callers go on reading the document from
    // the same stream.
    stream.Seek(position);
    // Sorted by End rather than by section offset, so numbers follow where each revision's bytes
    // stop; Number 1 is then the earliest end.
    std::sort(revisions.begin(), revisions.end(), [](const Revision& a, const Revision& b) { return a.End < b.End; });
    for (size_t i = 0; i < revisions.size(); ++i)
        revisions[i].Number = static_cast<int>(i + 1);
    return revisions;
}

Json SignaturesJson(TPDFAnalyst& analyst)
{
    const TSignatureFacts facts = ReadSignatureFacts(analyst);
    Json out = Json::object();
    out["count"] = facts.Signatures.size();
    out["sigFlags"] = facts.SigFlags;
    out["certification"] = static_cast<int32_t>(facts.Certification);
    out["items"] = Json::array();
    // Without signatures the revisions are not listed at all, so the file is not searched for
    // them.
    if (facts.Signatures.empty())
        return out;
    const std::vector<Revision> revisions = ListRevisions(analyst);
    for (const TSignature& signature : facts.Signatures) {
        const int revision = SignedRevision(revisions, signature);
        Json item = Json::object();
        item["byteRange"] = signature.ByteRange;
        item["revision"] = revision;
        // laterRevisions is true when the signed revision is not the last one, so an update
        // followed it; revision 0 gives false.
        item["laterRevisions"] = revision > 0 && static_cast<size_t>(revision) < revisions.size();
        out["items"].push_back(std::move(item));
    }
    return out;
}

void WriteSignaturesReadable(const Json& signatures, std::ostream& out)
{
    static constexpr const char* kLevels[] = {"なし", "変更不可", "フォーム入力と署名のみ可",
                                              "注釈、フォーム入力と署名のみ可"};
    // A level outside 0 to 3 prints as the first entry, none; a file with no signatures and level
    // 0 prints nothing at all.
    const int level = signatures["certification"].get<int>();
    if (signatures["count"].get<size_t>() == 0 && level == 0)
        return;
    out << "\n[署名]\n"
        << "署名の数 : " << signatures["count"].get<size_t>() << "\n"
        << "証明署名 : " << kLevels[level >= 0 && level <= 3 ? level : 0] << "\n";
    for (const Json& item : signatures["items"]) {
        out << "版 " << item["revision"].get<int>() << " に署名";
        if (item["laterRevisions"].get<bool>())
            out << " (その後に更新あり)";
        out << "\n";
    }
}

// The values that hold something and differ from the current ones.
Json Differing(const Json& values, const Json& now)
{
    Json kept = Json::object();
    // Example: an old Title "A" with current Title "B" is kept, while an old empty Author, or an
    // old Producer equal to the current one, is dropped. The values must be strings.
    for (const auto& [key, value] : values.items())
        if (!value.get<std::string>().empty() && (!now.contains(key) || value != now[key]))
            kept[key] = value;
    return kept;
}

HistoryReport::HistoryReport(TPDFAnalyst& analyst)
    : analyst_(analyst), revisions_(ListRevisions(analyst)), now_(Json::object()), nowXmp_(Json::object())
{
    TPDFDocInfo current;
    current.LoadFromAnalyst(&analyst, true);
    now_ = InfoValues(current);
    // Without a readable current packet nowXmp_ stays empty, so every value an older packet still
    // holds counts as differing.
    if (const std::optional<std::string> packet = ReadMetadataPacket(analyst))
        if (const std::optional<TXmpValues> values = ReadXmpValues(*packet))
            nowXmp_ = XmpValuesJson(*values);
}

size_t HistoryReport::ForEach(const std::function<void(const Json& entry)>& each)
{
    size_t count = 0;
    // Each call uses a fresh reader, and the revisions are read in the rising order of their ends
    // that ReadRevisionInfo expects.
    TRevisionReader reader(analyst_);
    // i + 1 < size leaves out the last revision, whose values are the current ones in now_.
    for (size_t i = 0; i + 1 < revisions_.size(); ++i) {
        const RevisionInfo info = ReadRevisionInfo(reader, revisions_[i]);
        // A revision that does not open, or holds neither an information dictionary nor a metadata
        // object, gives no entry and is not counted.
        if (!info.Opens || (info.InfoId < 0 && info.Packet == PacketState::None))
            continue;
        Json entry = Json::object();
        entry["revision"] = revisions_[i].Number;
        entry["infoId"] = info.InfoId;
        entry["blanked"] = info.Blanked;
        entry["values"] = Differing(info.Values, now_);
        Json metadata = Json::object();
        metadata["id"] = info.MetadataId;
        metadata["state"] = PacketStateName(info.Packet);
        metadata["values"] = Differing(info.XmpValues, nowXmp_);
        entry["metadata"] = std::move(metadata);
        each(entry);
        ++count;
    }
    return count;
}

namespace {

// One line for a revision's information object or packet, and the values it still shows.
void WriteHistoryItem(const char* what, int32_t id, bool blanked, const Json& values, std::ostream& out)
{
    out << "  " << what << " (オブジェクト " << id << ") : ";
    if (blanked) {
        out << "消去済み\n";
        return;
    }
    // Empty values means Differing dropped everything: each value there is empty or equals the
    // current one.
    if (values.empty()) {
        out << "今の値と同じか空\n";
        return;
    }
    out << "読める形で残っています\n";
    for (const auto& [key, value] : values.items())
        out << "    " << key << " : " << value.get<std::string>() << "\n";
}

void WriteHistoryEntryReadable(const Json& entry, std::ostream& out)
{
    out << "版 " << entry["revision"].get<int>() << "\n";
    // A revision with only a packet prints no information line, just its metadata line.
    if (entry["infoId"].get<int32_t>() >= 0)
        WriteHistoryItem("文書情報", entry["infoId"].get<int32_t>(), entry["blanked"].get<bool>(), entry["values"],
                         out);
    const Json& metadata = entry["metadata"];
    const std::string state = metadata["state"].get<std::string>();
    if (state == "unreadable")
        out << "  XMP メタデータ (オブジェクト " << metadata["id"].get<int32_t>()
            << ") : このプログラムでは読めない形で残っています (古い値が残っている可能性があります)\n";
    else if (state != "none")
        WriteHistoryItem("XMP メタデータ", metadata["id"].get<int32_t>(), state == "blanked", metadata["values"],
                         out);
}

}  // namespace

void WriteHistoryReadable(HistoryReport& history, std::ostream& out)
{
    out << "\n[前の版に残っている文書情報と XMP メタデータ]\n";
    // The lambda prints each entry as ForEach reads it; a count of zero prints none under the
    // heading.
    if (history.ForEach([&out](const Json& entry) { WriteHistoryEntryReadable(entry, out); }) == 0)
        out << "なし\n";
}

int RunRevisions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    RevisionsOptions options;
    PasswordOptions password;
    std::vector<std::string> rest;
    if (!SeparatePasswordOptions(args, password, rest, err))
        return 2;
    bool optionsEnded = false;
    // Only one path is taken. After "--", any argument, even one starting with "-", can be that
    // path; a second path is reported as an unknown argument.
    for (const std::string& arg : rest) {
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg == "--json")
            options.Json = true;
        else if (options.Path.empty() && (optionsEnded || (!arg.empty() && arg[0] != '-')))
            options.Path = arg;
        else
            return UsageFailure("不明な引数です: " + arg, err);
    }
    if (options.Path.empty())
        return UsageFailure("ファイルを指定してください。", err);
    Document document;
    try {
        LoadDocument(document, options.Path, ResolvePassword(password));
    } catch (const EPdfError& error) {
        // A file that won't open is reported by ReportReadFailure, as JSON or text, with status 1.
        ReportReadFailure(options.Path, document, error, options.Json, out, err);
        return 1;
    }
    TPDFAnalyst& analyst = document.Analyst;
    const std::vector<Revision> revisions = ListRevisions(analyst);
    const TSignatureFacts signatures = ReadSignatureFacts(analyst);
    // Computed only when no revision was found; it reads the tail of the stream and restores its
    // position.
    const std::string noRevisions = revisions.empty() ? NoRevisionReason(analyst) : std::string();
    // Written revision by revision: a file of thousands of updates is never held as one report.
    JsonObjectWriter report(out, true);
    if (options.Json) {
        report.Member("file", options.Path);
        report.BeginArray("revisions");
    } else {
        out << "ファイル : " << options.Path << "\n";
        if (revisions.empty())
            out << "版なし : " << noRevisions << "\n";
    }
    // A revision is signed when a signature signs it or a later one.
    int lastSigned = 0;
    // Example: signatures on revisions 1 and 3 give lastSigned 3, so revisions 1 to 3 print as
    // signed and later ones don't; a signature that reaches no revision's end adds 0.
    for (const TSignature& signature : signatures.Signatures)
        lastSigned = std::max(lastSigned, SignedRevision(revisions, signature));
    // One reader for every revision, which ListRevisions has already put in rising order of end.
    TRevisionReader reader(analyst);
    for (const Revision& revision : revisions) {
        const RevisionInfo info = ReadRevisionInfo(reader, revision);
        Json entry = Json::object();
        entry["revision"] = revision.Number;
        entry["end"] = revision.End;
        entry["xrefOffset"] = revision.XrefOffset;
        entry["objects"] = revision.Objects;
        entry["signed"] = lastSigned >= revision.Number;
        entry["opens"] = info.Opens;
        if (info.Opens) {
            entry["info"] = info.Values;
            entry["infoBlanked"] = info.Blanked;
            Json metadata = Json::object();
            metadata["id"] = info.MetadataId;
            metadata["state"] = PacketStateName(info.Packet);
            metadata["values"] = info.XmpValues;
            entry["metadata"] = std::move(metadata);
            // producer repeats the information dictionary's Producer at the entry's top level,
            // empty when there is none.
            entry["producer"] = info.Values.value("Producer", "");
        } else {
            entry["error"] = info.Error;
        }
        if (options.Json)
            report.Item(entry);
        else
            WriteRevisionReadable(entry, out);
    }
    if (options.Json) {
        report.EndArray();
        // noRevisions comes after the array and only when the array is empty.
        if (revisions.empty())
            report.Member("noRevisions", noRevisions);
        report.End();
        out << "\n";
    }
    return 0;
}

int RunRevert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const TStopRequest* stop)
{
    std::string path;
    std::string output;
    int number = -1;
    bool blankedNote = false;
    PasswordOptions password;
    std::vector<std::string> rest;
    if (!SeparatePasswordOptions(args, password, rest, err))
        return 2;
    bool optionsEnded = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        // A value option given last is rejected here, before rest[++i] could read past the end.
        if (!optionsEnded && (arg == "--to" || arg == "-o" || arg == "--output") && i + 1 >= rest.size())
            return UsageFailure(arg + " には値が必要です。", err);
        // After "--" the first argument is the file and any further one is an error; a "--to"
        // value that is not a number becomes -1 and fails the check below.
        if (optionsEnded && path.empty())
            path = arg;
        else if (optionsEnded)
            return UsageFailure("ファイルは 1 つだけ指定してください: " + arg, err);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--to")
            number = StrToIntDef(rest[++i], -1);
        else if (arg == "-o" || arg == "--output")
            output = rest[++i];
        else if (path.empty() && !arg.empty() && arg[0] != '-')
            path = arg;
        else
            return UsageFailure("不明な引数です: " + arg, err);
    }
    // All three are required, and revisions count from 1.
    if (path.empty() || output.empty() || number < 1)
        return UsageFailure("ファイル、--to 版の番号 (1 から) と -o 出力ファイルを指定してください。", err);
    TSaveBatch batch(stop);
    try {
        Document document;
        LoadDocument(document, path, ResolvePassword(password));
        TPDFAnalyst& analyst = document.Analyst;
        const std::vector<Revision> revisions = ListRevisions(analyst);
        // A number past the count reports how many revisions exist, and why there are none when
        // the count is zero.
        if (static_cast<size_t>(number) > revisions.size()) {
            err << path << ": 版 " << number << " はありません (版は " << revisions.size() << " 個です)。\n";
            if (revisions.empty())
                err << path << ": " << NoRevisionReason(analyst) << "\n";
            return 1;
        }
        const Revision& revision = revisions[static_cast<size_t>(number) - 1];
        const int64_t end = revision.End;
        TRevisionReader reader(analyst);
        PageObjects pages;
        // Opening the prefix and listing its pages checks that the revision opens before anything
        // is written; if it doesn't, EPdfError reports it against the source and nothing is
        // written.
        OpenRevision(reader, revision).ListPages(&pages);
        try {
            // A busy or unwritable output is reported as in use before any bytes are copied.
            CheckWritable(output, &analyst);
        } catch (const EPdfError&) {
            err << output << ": " << message::kFileInUse << "\n";
            return 1;
        }
        WritePrefix(analyst, end, output, batch);
        // The first reader has already opened this revision, so a new one reads it again from the
        // start of its rising order.
        TRevisionReader again(analyst);
        const RevisionInfo info = ReadRevisionInfo(again, revision);
        // Either blank object means the copy carries an empty dictionary or a blank packet where
        // this revision's old values were.
        if (info.Blanked || info.Packet == PacketState::Blanked)
            blankedNote = true;
    } catch (const EPdfError& error) {
        err << path << ": " << error.Detail() << "\n";
        return 1;
    } catch (const WriteFailure& failure) {
        err << output << ": " << failure.Detail << "\n";
        return 1;
    } catch (const EInterrupted&) {
        // The temporary file went with its owner; OUT is as it was, or still absent.
        err << output << ": 中断しました。書いていません (元のまま)。\n";
        // With a stop request the status is 128 plus its signal, as the header states; without one
        // it is 1.
        return stop ? 128 + stop->Signal() : 1;
    }
    out << output << ": 版 " << number << " の終わりまでを書きました。\n";
    // The bytes are those of the revision except what a later save blanked: its old values do not come back.
    if (blankedNote)
        out << output << ": この版の文書情報または XMP メタデータは後の保存で消去されているため、空のまま書かれています。\n";
    return 0;
}

}  // namespace pdfparavel::cli
