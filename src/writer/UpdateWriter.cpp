// The information object, the cross-reference section, the trailer, and the
// blanking of the previous information object and metadata packet.

#include "model/PDFDictionary.h"
#include "model/Signatures.h"
#include "model/XmpMetadata.h"
#include "platform/ByteClass.h"
#include "platform/Errors.h"
#include "reader/DocumentSecurity.h"
#include "reader/Lexer.h"
#include "reader/ObjectStore.h"
#include "reader/PdfObject.h"
#include "reader/SecurityHandler.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"
#include "writer/Md5.h"
#include "writer/PDFParavel.h"
#include "writer/WriterSupport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace pdfparavel {

namespace {

constexpr size_t kScanBlock = 1024 * 1024;
constexpr int32_t kSigFlagsAppendOnly = 2;

struct InfoField {
    std::string_view Key;
    bool Changed;
    const std::string& Value;
    bool IsDate;
};

bool IsInfoKey(std::string_view key)
{
    static constexpr std::array<std::string_view, 8> kKeys = {"/Producer", "/Creator",  "/Author",       "/Title",
                                                              "/Subject",  "/Keywords", "/CreationDate", "/ModDate"};
    for (const auto known : kKeys)
        if (known == key)
            return true;
    return false;
}

// The entry a reader takes: the last one of that key.
const TPDFRawEntry* LastRawEntry(const std::vector<TPDFRawEntry>& entries, std::string_view key)
{
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->Key == key)
            return &*it;
    return nullptr;
}

// A date text goes into the string as it is; only bytes that would end or break the
// string are escaped (a date read from a file never holds any).
std::string DateBody(std::string_view date)
{
    std::string body;
    for (const char c : date) {
        const auto byte = static_cast<uint8_t>(c);
        if (c == '(' || c == ')' || c == '\\') {
            body += '\\';
            body += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            std::string octal;
            ByteToOctal(byte, octal);
            body += '\\' + octal;
        } else {
            body += c;
        }
    }
    return body;
}

std::string ChangedInfoLine(const InfoField& field)
{
    if (field.Value.empty())
        return {};
    std::string body;
    if (field.IsDate)
        body = "D:" + DateBody(field.Value);
    else
        EncodePdfString(field.Value, body);
    return std::string(field.Key) + " (" + body + ")\n";
}

std::string RawLine(const TPDFRawEntry& entry)
{
    return entry.Key + " " + entry.Value + "\n";
}

bool IsEdited(const std::vector<TPDFEntryEdit>& edits, std::string_view key)
{
    return std::any_of(edits.begin(), edits.end(), [key](const TPDFEntryEdit& edit) { return edit.Key == key; });
}

// The other entries, each key once with its last value, in file order; an edited one is left
// to the edits.
std::string OtherInfoLines(const std::vector<TPDFRawEntry>& entries, const std::vector<TPDFEntryEdit>& edits = {})
{
    std::string lines;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TPDFRawEntry& entry = entries[i];
        if (entry.Key.size() < 2 || entry.Key[0] != '/' || IsInfoKey(entry.Key) || IsEdited(edits, entry.Key))
            continue;
        if (LastRawEntry(entries, entry.Key) == &entry)
            lines += RawLine(entry);
    }
    return lines;
}

bool IsHexOrBlank(char c)
{
    return IsHexDigit(static_cast<uint8_t>(c)) || IsBlank(static_cast<uint8_t>(c));
}

// The first string of an /ID array as it stands; none for anything else. Where a hexadecimal
// string holds stray bytes, which readers skip, an encrypted file's string is written anew from
// the bytes readers take: its key follows from exactly those bytes, so it must never be dropped.
std::optional<std::string> FirstIdString(const std::string& id, bool encrypted)
{
    try {
        MemoryStream stream(id);
        const PdfObject array = ObjectParser(stream, -1).ParseValue();
        if (array.Type != PdfObject::Kind::Array || array.Items.empty() ||
            array.Items[0].Type != PdfObject::Kind::String)
            return std::nullopt;
        const std::string& written = array.Items[0].Text;
        const std::optional<std::string> bytes = StringTokenBytes(written);
        if (!bytes)
            return std::nullopt;
        const bool cleanHex = written.starts_with('<') && written.ends_with('>') &&
                              std::all_of(written.begin() + 1, written.end() - 1, IsHexOrBlank);
        const bool wholeLiteral = written.starts_with('(') && written.ends_with(')');
        if (cleanHex || wholeLiteral)
            return written;
        return encrypted ? std::optional<std::string>(HexStringToken(*bytes)) : std::nullopt;
    } catch (const EPdfError&) {
        return std::nullopt;
    }
}

// What the catalog says about signatures: its form's /SigFlags, and whether it has
// a form or permissions at all, without which no signature is found by any reader.
struct SignatureHints {
    int32_t SigFlags = 0;
    int32_t AcroFormId = -1;
    bool MaySign = false;
};

// The top-level /SigFlags, /AcroForm and /Perms of an object that lives in an object stream.
void ScanParsedObject(TPDFAnalyst& analyst, int32_t id, SignatureHints& hints)
{
    const PdfObject object = analyst.Objects().Parse(id);
    if (const PdfObject* flags = object.Get("SigFlags"))
        hints.SigFlags |= static_cast<int32_t>(flags->IntegerOr(0) & 0x7FFFFFFF);
    if (const PdfObject* form = object.Get("AcroForm")) {
        hints.MaySign = true;
        if (form->Type == PdfObject::Kind::Reference)
            hints.AcroFormId = static_cast<int32_t>(form->Integer);
        else if (form->IsDictionary() && form->Get("SigFlags"))
            hints.SigFlags |= static_cast<int32_t>(form->Get("SigFlags")->IntegerOr(0) & 0x7FFFFFFF);
    }
    if (object.Get("Perms"))
        hints.MaySign = true;
}

// Scans one object for /SigFlags, /AcroForm and /Perms, wherever they stand.
void ScanForSignatureHints(TPDFAnalyst& analyst, int32_t id, SignatureHints& hints)
{
    if (analyst.Objects().Place(id) == ObjectPlace::InObjectStream) {
        ScanParsedObject(analyst, id, hints);
        return;
    }
    ByteStream& stream = *analyst.Stream();
    PositionKeeper keep(stream);
    stream.Seek(analyst.ObjectOffsets()[static_cast<size_t>(id)]);
    SkipObjectHeader(stream);
    Lexer lexer(stream);
    for (Token token = lexer.Next(); !token.IsKeyword("endobj"); token = lexer.Next()) {
        // An object that never ends may hide anything: the caller assumes a form.
        if (token.Kind == TokenKind::End)
            throw EReadError(token.Offset);
        if (token.Kind != TokenKind::Name)
            continue;
        if (token.Text == "SigFlags") {
            hints.SigFlags |= analyst.ReadIntegerValue();
        } else if (token.Text == "AcroForm") {
            hints.MaySign = true;
            const Token value = lexer.Next();
            hints.AcroFormId = value.Kind == TokenKind::Integer ? StrToIntDef(value.Text, -1) : -1;
        } else if (token.Text == "Perms") {
            hints.MaySign = true;
        }
    }
}

// The offset of a place in the file as the file's own offsets count it: from "%PDF-", which
// bytes saved before it (a mail header) may move from byte 0.
int64_t FileOffset(const TPDFAnalyst& analyst, int64_t place)
{
    return place - analyst.HeaderOffset();
}

// The update's /Prev: the source's newest section, counted as the file counts offsets.
std::string PreviousSection(const TPDFAnalyst& analyst)
{
    return Decimal(FileOffset(analyst, analyst.XrefSections().front().Offset));
}

bool IsObjectInUse(const TPDFAnalyst& analyst, int32_t id)
{
    return analyst.IsValidId(id) && !analyst.IsFree(id) && analyst.ObjectOffsets()[static_cast<size_t>(id)] >= 0;
}

SignatureHints ReadSignatureHints(TPDFAnalyst& analyst)
{
    SignatureHints hints;
    try {
        ScanForSignatureHints(analyst, analyst.RootId(), hints);
        const int32_t form = hints.AcroFormId;
        if (form != analyst.RootId() && IsObjectInUse(analyst, form))
            ScanForSignatureHints(analyst, form, hints);
    } catch (const EPdfError&) {
        // A catalog that cannot be read to its end may hide a form: assume it does.
        hints.MaySign = true;
    }
    return hints;
}

bool SourceContains(ByteStream& source, std::string_view needle)
{
    PositionKeeper keep(source);
    source.Seek(0);
    std::vector<char> block(kScanBlock + needle.size());
    size_t kept = 0;
    for (;;) {
        const size_t got = source.Read(block.data() + kept, kScanBlock);
        if (got == 0)
            return false;
        const size_t filled = kept + got;
        if (::memmem(block.data(), filled, needle.data(), needle.size()))
            return true;
        // The tail may hold the start of a match that the next block completes.
        kept = std::min(filled, needle.size() - 1);
        std::memmove(block.data(), block.data() + filled - kept, kept);
    }
}

// Changing any signed byte would break every signature of the file. Signatures are
// found through the catalog's form (or its permissions), so only a file that has one
// is searched for a signature dictionary's /ByteRange: in the file's bytes, and through
// the form's fields for one that no byte shows (kept in a compressed object stream).
bool IsSigned(TPDFAnalyst& analyst)
{
    const SignatureHints hints = ReadSignatureHints(analyst);
    if ((hints.SigFlags & kSigFlagsAppendOnly) != 0)
        return true;
    return hints.MaySign && (SourceContains(*analyst.Stream(), "/ByteRange") || HasFieldSignature(analyst));
}

// True when the body's parentheses, read as string bytes with escapes, never close more than
// they opened and end balanced. Only then can blanking not change where a string of a damaged
// earlier object ends that runs on into this object: otherwise one of its ")" may be what ends it.
// Read in blocks: an information dictionary may be as large as the object limit.
bool ParenthesesBalanced(ByteStream& source, int64_t from, int64_t to)
{
    constexpr int64_t kBlock = 64 * 1024;
    int64_t depth = 0;
    bool escaped = false;
    std::string block;
    for (int64_t at = from; at < to; at += static_cast<int64_t>(block.size())) {
        block = source.ReadSpan(at, std::min(to, at + kBlock));
        for (const char c : block) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth < 0)
                return false;
        }
    }
    return depth == 0;
}

// The blank form of an object of `length` bytes whose header takes `headerLength`: the same
// length, an empty dictionary ("\n<<\n" + spaces + "\n>>\nendobj"). Written in pieces, so
// that blanking a large object holds no copy of it. False when it does not fit.
constexpr int64_t kShortestBlank = 13;  // "\n<<\n>>\nendobj"

bool BlankFits(int64_t headerLength, int64_t length)
{
    return length >= headerLength + kShortestBlank;
}

void WriteBlankForm(ByteStream& output, int64_t headerLength, int64_t length)
{
    output.WriteText("\n<<");
    if (length > headerLength + kShortestBlank) {
        output.WriteText("\n");
        const int64_t count = length - headerLength - kShortestBlank - 1;
        const std::string spaces(static_cast<size_t>(std::min<int64_t>(count, 64 * 1024)), ' ');
        for (int64_t left = count; left > 0;) {
            const int64_t piece = std::min<int64_t>(left, static_cast<int64_t>(spaces.size()));
            output.WriteText(std::string_view(spaces).substr(0, static_cast<size_t>(piece)));
            left -= piece;
        }
    }
    output.WriteText("\n>>\nendobj");
}

// GetObjectSize, or 0 for an object whose end cannot be found.
int64_t MeasuredLength(TPDFAnalyst& analyst, int32_t id)
{
    try {
        return analyst.GetObjectSize(id);
    } catch (const EPdfError&) {
        return 0;
    }
}

// The length of the header "id G obj" at offset, or -1 when the bytes there are not
// this object's header.
int64_t HeaderLength(ByteStream& stream, int64_t offset, int32_t id)
{
    try {
        stream.Seek(offset);
        Lexer lexer(stream);
        const Token number = lexer.Next();
        const Token generation = lexer.Next();
        const bool numberMatches = number.Kind == TokenKind::Integer && StrToIntDef(number.Text, -1) == id;
        const bool generationValid = generation.Kind == TokenKind::Integer && StrToIntDef(generation.Text, -1) >= 0;
        const bool keywordMatches = lexer.Next().IsKeyword("obj");
        if (numberMatches && generationValid && keywordMatches)
            return stream.Position() - offset;
    } catch (const EPdfError&) {
        // A header that runs off the end is no header.
    }
    return -1;
}

bool CatalogRefersTo(TPDFAnalyst& analyst, int32_t id)
{
    bool whole = false;
    for (const TPDFRawEntry& entry : ReadObjectDictionary(analyst, analyst.RootId(), whole))
        if (ReferenceTarget(entry.Value) == id)
            return true;
    return false;
}

// Blanking is for an information dictionary only: a dictionary read whole, no stream, not
// the catalog, a page-tree node or a page, and not also a value of the catalog's own entries
// (the objects the reader visits anyway). Anything else an /Info may lead to stays as it is.
bool IsOnlyInformation(TPDFAnalyst& analyst, int32_t id)
{
    bool whole = false;
    bool isStream = false;
    const std::vector<TPDFRawEntry> entries = ReadObjectDictionary(analyst, id, whole, &isStream);
    return whole && !isStream && !IsDocumentStructure(analyst, id, entries) && !CatalogRefersTo(analyst, id);
}

}  // namespace

void TPDFParavel::WriteInfoObject(TPDFAnalyst& analyst, ByteStream& output)
{
    const std::array<InfoField, 8> fields = {{
        {"/Producer", Changes.Producer, DocInfo.Producer, false},
        {"/Creator", Changes.Creator, DocInfo.Creator, false},
        {"/Author", Changes.Author, DocInfo.Author, false},
        {"/Title", Changes.Title, DocInfo.Title, false},
        {"/Subject", Changes.Subject, DocInfo.Subject, false},
        {"/Keywords", Changes.Keywords, DocInfo.Keywords, false},
        {"/CreationDate", Changes.CreationDate, DocInfo.CreationDate(), true},
        {"/ModDate", Changes.ModDate, DocInfo.ModDate(), true},
    }};
    const int32_t number = MemManager->Count + 1;
    std::string text = Decimal(number) + " 0 obj\n<<\n";
    for (const InfoField& field : fields) {
        if (field.Changed) {
            text += ChangedInfoLine(field);
        } else if (const TPDFRawEntry* raw = LastRawEntry(DocInfo.RawEntries, field.Key)) {
            text += RawLine(*raw);
        }
    }
    if (Changes.KeepOtherInfoEntries)
        text += OtherInfoLines(DocInfo.RawEntries, Changes.InfoEntries);
    for (const TPDFEntryEdit& edit : Changes.InfoEntries)
        if (!edit.Value.empty() && !IsInfoKey(edit.Key))
            text += edit.Key + " " + edit.Value + "\n";
    text += ">>\nendobj\n";
    // The values were read decrypted; the new object holds them encrypted for its own number.
    WriteObject(output, EncryptObjectStrings(analyst.Security(), text, number, 0), writtenInfo_);
}

void TPDFParavel::WriteObject(ByteStream& output, std::string text, std::string& kept)
{
    RecordOffset(output.Position());
    output.WriteText(text);
    kept = std::move(text);
    Advance();
}

void TPDFParavel::PrepareMetadata(TPDFAnalyst& analyst)
{
    newMetadata_.reset();
    metadataLeftAsItWas_ = false;
    newMetadataId_ = -1;
    replacedMetadataId_ = -1;
    metadataSecurity_ = analyst.Security();
    if (Changes.RemoveMetadata) {
        if (analyst.IsValidId(analyst.MetadataId()))
            replacedMetadataId_ = analyst.MetadataId();
        return;
    }
    // An encrypted file's new stream is encrypted like the rest; without the key nothing is read.
    if ((analyst.Encrypted() && !metadataSecurity_) || !analyst.IsValidId(analyst.MetadataId()))
        return;
    const std::array<std::pair<TXmpField, InfoField>, 8> fields = {{
        {TXmpField::Title, {"/Title", Changes.Title, DocInfo.Title, false}},
        {TXmpField::Author, {"/Author", Changes.Author, DocInfo.Author, false}},
        {TXmpField::Subject, {"/Subject", Changes.Subject, DocInfo.Subject, false}},
        {TXmpField::Keywords, {"/Keywords", Changes.Keywords, DocInfo.Keywords, false}},
        {TXmpField::Creator, {"/Creator", Changes.Creator, DocInfo.Creator, false}},
        {TXmpField::Producer, {"/Producer", Changes.Producer, DocInfo.Producer, false}},
        {TXmpField::CreationDate, {"/CreationDate", Changes.CreationDate, DocInfo.CreationDate(), true}},
        {TXmpField::ModDate, {"/ModDate", Changes.ModDate, DocInfo.ModDate(), true}},
    }};
    std::vector<TXmpEdit> edits;
    for (const auto& [xmpField, field] : fields) {
        if (field.Changed)
            edits.push_back({xmpField, field.Value});
    }
    if (!Changes.KeepOtherInfoEntries)
        edits.push_back({TXmpField::Trapped, ""});
    // pdf:Trapped follows /Trapped: True, False or Unknown, as the name says.
    for (const TPDFEntryEdit& edit : Changes.InfoEntries) {
        if (edit.Key == "/Trapped") {
            edits.push_back({TXmpField::Trapped, edit.Value.starts_with('/') ? edit.Value.substr(1) : edit.Value});
        } else if (!IsInfoKey(edit.Key) && IsXmpCustomName(std::string_view(edit.Key).substr(1))) {
            // An entry of the user's own is mirrored in pdfx:, as Acrobat and ExifTool keep it.
            const std::optional<std::string> bytes = PdfStringBytes(edit.Value);
            edits.push_back(
                {TXmpField::Title, bytes ? DecodePdfText(*bytes, false) : std::string(), edit.Key.substr(1)});
        }
    }
    if (edits.empty())
        return;
    const std::optional<std::string> packet = ReadMetadataPacket(analyst);
    if (!packet) {
        // A metadata stream whose data cannot be decoded (a filter not undone, damaged data)
        // keeps its old values beside the new information: the user is told.
        metadataLeftAsItWas_ = analyst.Objects().HasBytes(analyst.MetadataId());
        return;
    }
    std::string now;
    CurrentPdfDate(now);
    edits.push_back({TXmpField::MetadataDate, now});
    const int32_t generation = analyst.GetGeneration(analyst.MetadataId());
    if (generation < 0 || generation > 65535)
        return;
    newMetadata_ = EditXmpPacket(*packet, edits);
    metadataLeftAsItWas_ = !newMetadata_;
    // The stream takes the old one's place under the same number, so that the catalog of
    // every revision and every reader that looks at any of them finds the new metadata.
    if (newMetadata_) {
        newMetadataId_ = analyst.MetadataId();
        newMetadataGeneration_ = generation;
        replacedMetadataId_ = newMetadataId_;
    }
}

void TPDFParavel::WriteMetadataObject(ByteStream& output)
{
    if (!newMetadata_)
        return;
    newMetadataOffset_ = output.Position();
    // Plain where the file leaves its metadata unencrypted, as the handler knows.
    const std::string data = metadataSecurity_ ? metadataSecurity_->EncryptStream(
                                                     newMetadataId_, newMetadataGeneration_, *newMetadata_, true)
                                               : *newMetadata_;
    const std::string text = Decimal(newMetadataId_) + " " + Decimal(newMetadataGeneration_) +
                             " obj\n<< /Type /Metadata /Subtype /XML /Length " +
                             Decimal(static_cast<int64_t>(data.size())) + " >>\nstream\n" + data +
                             "\nendstream\nendobj\n";
    output.WriteText(text);
}

// The three numbers of an entry as either encoder writes them: the type (0 free, 1 in the
// file, 2 in an object stream), the offset as the file counts it or the object stream's
// number, and the generation or the index in that stream.
namespace {

struct EntryFields {
    int Type;
    int64_t Second;
    int64_t Third;
};

EntryFields FieldsOf(const TPDFAnalyst& analyst, const TPDFParavel::XrefEntry& entry)
{
    switch (entry.Place) {
    case ObjectPlace::InFile: return {1, FileOffset(analyst, entry.Field), entry.Generation};
    case ObjectPlace::InObjectStream: return {2, entry.Field, entry.Generation};
    default: return {0, entry.Field, entry.Generation};
    }
}

}  // namespace

TPDFParavel::XrefEntryList TPDFParavel::UpdateEntries(TPDFAnalyst& analyst) const
{
    const int32_t first = analyst.ObjectCount();
    const int32_t count = MemManager->Count;
    XrefEntryList list;
    if (analyst.Repaired()) {
        // The source's own tables cannot be relied on: the section lists every object.
        list.Subsections.emplace_back(0, count + 1);
        for (int32_t id = 0; id < first; ++id)
            list.Entries.push_back(OldEntryOf(analyst, id));
    } else {
        // The new metadata stream keeps its old number and generation.
        if (newMetadata_ && newMetadataOffset_ >= 0) {
            list.Subsections.emplace_back(newMetadataId_, 1);
            list.Entries.push_back({ObjectPlace::InFile, newMetadataOffset_, newMetadataGeneration_});
        }
        list.Subsections.emplace_back(first, count + 1 - first);
    }
    for (int32_t index = first - 1; index <= count - 1; ++index)
        list.Entries.push_back({ObjectPlace::InFile, RecordedOffset(index), 0});
    return list;
}

std::optional<std::string> TPDFParavel::UpdateIdentifier(TPDFAnalyst& analyst, ByteStream& output, int64_t from,
                                                         int64_t to)
{
    // The file keeps its permanent identifier; the changing half is new for this update and
    // follows from the old identifier and the new bytes alone.
    const auto permanent = FirstIdString(analyst.TrailerId(), analyst.Security() != nullptr);
    if (!permanent)
        return std::nullopt;
    Md5 md5;
    md5.Update(analyst.TrailerId());
    md5.Update(output.ReadSpan(from, to));
    return "/ID [" + *permanent + " <" + ToHex(md5.Finish()) + ">]";
}

void TPDFParavel::WriteXrefSection(TPDFAnalyst& analyst, ByteStream& output)
{
    RecordOffset(output.Position());
    const XrefEntryList list = UpdateEntries(analyst);
    std::string text = "xref\n";
    char generation[8];
    size_t next = 0;
    for (const auto& [firstNumber, size] : list.Subsections) {
        text += Decimal(firstNumber) + " " + Decimal(size) + "\n";
        for (int32_t i = 0; i < size; ++i) {
            const EntryFields fields = FieldsOf(analyst, list.Entries[next++]);
            std::snprintf(generation, sizeof generation, "%05d", static_cast<int>(fields.Third));
            text += TenDigits(fields.Type == 1 ? fields.Second : 0) + " " + generation +
                    (fields.Type == 1 ? " n \n" : " f \n");
        }
    }
    output.WriteText(text);
}

// One old object's entry in the complete section a repaired file gets: free, in the file (its
// offset and generation) or in an object stream (its number and the index).
TPDFParavel::XrefEntry TPDFParavel::OldEntryOf(TPDFAnalyst& analyst, int32_t id) const
{
    if (id == 0)
        return {ObjectPlace::Free, 0, 65535};
    if (newMetadata_ && id == newMetadataId_ && newMetadataOffset_ >= 0)
        return {ObjectPlace::InFile, newMetadataOffset_, newMetadataGeneration_};
    const ObjectStore& objects = analyst.Objects();
    switch (objects.Place(id)) {
    case ObjectPlace::InFile:
        if (!analyst.IsFree(id) && analyst.ObjectOffsets()[static_cast<size_t>(id)] >= 0) {
            const int32_t generation = analyst.GetGeneration(id);
            return {ObjectPlace::InFile, analyst.ObjectOffsets()[static_cast<size_t>(id)],
                    generation >= 0 && generation <= 65535 ? generation : 0};
        }
        break;
    case ObjectPlace::InObjectStream: return {ObjectPlace::InObjectStream, objects.StreamOf(id), objects.IndexIn(id)};
    default: break;
    }
    return {ObjectPlace::Free, 0, 0};
}

bool TPDFParavel::NeedsXrefStream(const TPDFAnalyst& analyst)
{
    if (!analyst.Repaired())
        return analyst.XrefSections().front().Kind == XrefKind::Stream;
    // A table cannot list members of object streams.
    if (!analyst.XrefSections().empty() && analyst.XrefSections().front().Kind == XrefKind::Stream)
        return true;
    for (int32_t id = 0; id < analyst.ObjectCount(); ++id)
        if (analyst.Objects().Place(id) == ObjectPlace::InObjectStream)
            return true;
    return false;
}

void TPDFParavel::WriteTrailer(TPDFAnalyst& analyst, ByteStream& output)
{
    if (analyst.XrefOffsets().empty() && !analyst.Repaired())
        throw EPdfError(std::string(message::kDamagedPdf));
    // The update's section is of the kind of the source's newest: a reader that understands
    // the source's sections understands the update's.
    if (NeedsXrefStream(analyst)) {
        WriteInfoObject(analyst, output);
        WriteMetadataObject(output);
        WriteXrefStream(analyst, output);
        return;
    }
    WriteInfoObject(analyst, output);
    WriteMetadataObject(output);
    WriteXrefSection(analyst, output);
    const int32_t count = MemManager->Count;
    std::string text = "trailer\n<<\n/Size " + Decimal(int64_t{count} + 1) + "\n/Info " + Decimal(count) +
                       " 0 R\n/Root " + Decimal(analyst.ObjectCount()) + " 0 R\n";
    // A repaired file's section stands alone: its damaged sections are left out of the chain.
    if (!analyst.Repaired())
        text += "/Prev " + PreviousSection(analyst) + "\n";
    // The same encryption dictionary goes on; the key depends on the unchanged first /ID string.
    if (analyst.Security())
        text += "/Encrypt " + analyst.EncryptEntry() + "\n";
    if (const auto id = UpdateIdentifier(analyst, output, RecordedOffset(analyst.ObjectCount() - 1), output.Position()))
        text += *id + "\n";
    text += ">>\nstartxref\n" + Decimal(FileOffset(analyst, RecordedOffset(count))) + "\n%%EOF\n";
    output.WriteText(text);
}

// The bytes a big-endian field of `width` bytes needs for `value`.
static int ByteWidth(int64_t value)
{
    int width = 1;
    while (width < 8 && (value >> (8 * width)) != 0)
        ++width;
    return width;
}

void TPDFParavel::WriteXrefStream(TPDFAnalyst& analyst, ByteStream& output)
{
    const int32_t first = analyst.ObjectCount();
    const int32_t count = MemManager->Count;
    const int32_t number = count + 1;
    const int64_t offset = output.Position();
    RecordOffset(offset);
    std::string trailerId;
    if (const auto id = UpdateIdentifier(analyst, output, RecordedOffset(first - 1), offset))
        trailerId = " " + *id;
    // The stream lists itself after the objects written. Uncompressed, with offsets just wide
    // enough; the generation field is left out where every generation is 0. A repaired file's
    // stream lists every object, with generations and members of object streams.
    XrefEntryList list = UpdateEntries(analyst);
    list.Entries.push_back({ObjectPlace::InFile, offset, 0});
    ++list.Subsections.back().second;
    const bool repaired = analyst.Repaired();
    int64_t widest = offset;
    int64_t widestThird = 0;
    for (const XrefEntry& entry : list.Entries) {
        widest = std::max(widest, entry.Field);
        widestThird = std::max(widestThird, entry.Generation);
    }
    const int width = ByteWidth(widest);
    const int generationWidth = repaired ? std::max(2, ByteWidth(widestThird)) : (widestThird != 0 ? 2 : 0);
    std::string data;
    for (const XrefEntry& entry : list.Entries) {
        const EntryFields fields = FieldsOf(analyst, entry);
        data.push_back(static_cast<char>(fields.Type));
        for (int shift = width - 1; shift >= 0; --shift)
            data.push_back(static_cast<char>((fields.Second >> (8 * shift)) & 0xFF));
        for (int shift = generationWidth - 1; shift >= 0; --shift)
            data.push_back(static_cast<char>((fields.Third >> (8 * shift)) & 0xFF));
    }
    std::string index;
    for (const auto& [firstNumber, size] : list.Subsections)
        index += (index.empty() ? "" : " ") + Decimal(firstNumber) + " " + Decimal(size);
    std::string text = Decimal(number) + " 0 obj\n<< /Type /XRef /Size " + Decimal(int64_t{number} + 1) + " /W [1 " +
                       Decimal(width) + " " + Decimal(generationWidth) + "] /Index [" + index + "] /Root " +
                       Decimal(first) + " 0 R /Info " + Decimal(count) + " 0 R" +
                       (repaired ? std::string() : " /Prev " + PreviousSection(analyst)) + trailerId +
                       (analyst.Security() ? " /Encrypt " + analyst.EncryptEntry() : std::string()) + " /Length " +
                       Decimal(static_cast<int64_t>(data.size())) + " >>\nstream\n";
    text += data;
    text += "\nendstream\nendobj\nstartxref\n" + Decimal(FileOffset(analyst, offset)) + "\n%%EOF\n";
    output.WriteText(text);
}

bool TPDFParavel::ChangesNothingIn(const TPDFAnalyst& analyst) const
{
    TPDFChangeSet effective = Changes;
    if (!effective.KeepOtherInfoEntries && DocInfo.ReadWhole && OtherInfoLines(DocInfo.RawEntries).empty())
        effective.KeepOtherInfoEntries = true;
    if (effective.RemoveMetadata && analyst.MetadataId() < 0)
        effective.RemoveMetadata = false;
    return effective.ChangesNothing();
}

TBlankResult TPDFParavel::BlankOldInfo(TPDFAnalyst& analyst, ByteStream& output)
{
    const int32_t id = analyst.InfoId();
    if (id == -1)
        return TBlankResult::NoOldInfo;
    if (!analyst.Stream() || !IsObjectInUse(analyst, id))
        return TBlankResult::LeftAlone;
    if (!IsOnlyInformation(analyst, id))
        return TBlankResult::LeftAlone;
    if (IsSigned(analyst))
        return TBlankResult::LeftAloneSigned;
    const int64_t offset = analyst.ObjectOffsets()[static_cast<size_t>(id)];
    const int64_t length = MeasuredLength(analyst, id);
    // Another object or a section beginning inside the range means an object without its own
    // end was measured into bytes that blanking must not touch.
    const int64_t next = analyst.NextObjectStart(offset);
    if (length <= 0 || offset + length > analyst.Stream()->Size() || next < offset + length)
        return TBlankResult::LeftAlone;
    // Every check reads the source, whose bytes the output starts with: the output is only
    // ever written, so that no failed write can pass for a damaged object here.
    ByteStream& source = *analyst.Stream();
    PositionKeeper keepSource(source);
    const int64_t headerLength = HeaderLength(source, offset, id);
    if (headerLength < 0)
        return TBlankResult::LeftAlone;
    // An object without "endobj" ends where the next object begins: its blank form gets the
    // "endobj" and keeps a line end before the next header.
    const bool hasEnd = source.ReadSpan(offset + length - 6, offset + length) == "endobj";
    if (!hasEnd && next != offset + length)
        return TBlankResult::LeftAlone;
    const int64_t blankLength = hasEnd ? length : length - 1;
    if (!BlankFits(headerLength, blankLength) || !ParenthesesBalanced(source, offset + headerLength, offset + length))
        return TBlankResult::LeftAlone;
    PositionKeeper keep(output);
    output.Seek(offset + headerLength);
    WriteBlankForm(output, headerLength, blankLength);
    if (!hasEnd)
        output.WriteText("\n");
    return TBlankResult::Blanked;
}

TBlankResult TPDFParavel::BlankOldMetadata(TPDFAnalyst& analyst, ByteStream& output)
{
    const int32_t id = replacedMetadataId_;
    if (id < 0 || !analyst.IsValidId(id) || !analyst.Objects().HasBytes(id))
        return TBlankResult::NoOldInfo;
    // A member of an object stream is compressed with its neighbours: no byte of it can change alone.
    if (!analyst.Stream() || analyst.Objects().Place(id) != ObjectPlace::InFile)
        return TBlankResult::LeftAlone;
    if (IsSigned(analyst))
        return TBlankResult::LeftAloneSigned;
    PdfObject object;
    try {
        object = analyst.Objects().Parse(id);
    } catch (const EPdfError&) {
        return TBlankResult::LeftAlone;
    }
    // Compressed data has no blank form of the same length; data in another file is not ours.
    if (object.Type != PdfObject::Kind::Stream || object.Get("F") || object.DataStart < 0)
        return TBlankResult::LeftAlone;
    if (const PdfObject* filter = object.Get("Filter");
        filter && !(filter->Type == PdfObject::Kind::Array && filter->Items.empty()))
        return TBlankResult::LeftAlone;
    const SecurityHandler* security = analyst.Security();
    if (analyst.Encrypted() && !security)
        return TBlankResult::LeftAlone;
    const int64_t length = object.DataLength;
    if (object.DataStart + length > analyst.Stream()->Size())
        return TBlankResult::LeftAlone;
    // Encrypted data keeps its length under RC4; under AES it is the 16-byte vector and the
    // plain text padded to whole blocks, which a plain text 17 bytes shorter fills exactly.
    const int32_t generation = analyst.GetGeneration(id);
    for (const int64_t plain : {length, length - 17}) {
        if (plain < 0)
            continue;
        const std::optional<std::string> packet = BlankXmpPacket(static_cast<size_t>(plain));
        if (!packet)
            continue;
        const std::string data = security ? security->EncryptStream(id, generation, *packet, true) : *packet;
        if (static_cast<int64_t>(data.size()) != length)
            continue;
        PositionKeeper keep(output);
        output.Seek(object.DataStart);
        output.WriteText(data);
        return TBlankResult::Blanked;
    }
    return TBlankResult::LeftAlone;
}

}  // namespace pdfparavel
