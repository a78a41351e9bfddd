#include "model/XmpMetadata.h"

#include "model/PDFDictionary.h"
#include "platform/ByteClass.h"
#include "reader/PDFAnalyst.h"
#include "reader/PdfObject.h"
#include "reader/StreamData.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <utility>

namespace pdfparavel {

const std::array<std::string_view, kXmpFieldCount> XmpFieldNames = {
    "Title",    "Author",       "Subject", "Keywords", "Creator",
    "Producer", "CreationDate", "ModDate", "Trapped",  "MetadataDate",
};

namespace {

enum class TXmpKind { LanguageAlternative, OrderedArray, Text, Date };

struct TXmpProperty {
    const char* Schema;
    const char* Name;
    TXmpKind Kind;
};

// The parts of `text` between any of `separators`, blanks around them removed, empty parts left out.
std::vector<std::string> SplitTrimmed(std::string_view text, std::string_view separators)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        const std::string_view part = text.substr(start, end - start);
        const size_t first = part.find_first_not_of(" \t");
        if (first != std::string_view::npos)
            parts.emplace_back(part.substr(first, part.find_last_not_of(" \t") - first + 1));
        start = end + 1;
    }
    return parts;
}

const std::array<TXmpProperty, kXmpFieldCount>& XmpProperties()
{
    static const std::array<TXmpProperty, kXmpFieldCount> properties = {{
        {NS_DC, "title", TXmpKind::LanguageAlternative},
        {NS_DC, "creator", TXmpKind::OrderedArray},
        {NS_DC, "description", TXmpKind::LanguageAlternative},
        {NS_PDF, "Keywords", TXmpKind::Text},
        {NS_XAP, "CreatorTool", TXmpKind::Text},
        {NS_PDF, "Producer", TXmpKind::Text},
        {NS_XAP, "CreateDate", TXmpKind::Date},
        {NS_XAP, "ModifyDate", TXmpKind::Date},
        {NS_PDF, "Trapped", TXmpKind::Text},
        {NS_XAP, "MetadataDate", TXmpKind::Date},
    }};
    return properties;
}

constexpr const char* kPdfxNamespace = "http://ns.adobe.com/pdfx/1.3/";
constexpr const char* kPdfaIdNamespace = "http://www.aiim.org/pdfa/ns/id/";
constexpr const char* kPdfuaIdNamespace = "http://www.aiim.org/pdfua/ns/id/";
constexpr std::pair<const char*, const char*> kExtraNamespaces[] = {
    {kPdfxNamespace, "pdfx"}, {kPdfaIdNamespace, "pdfaid"}, {kPdfuaIdNamespace, "pdfuaid"}};

// A toolkit string for a result nobody reads.
class TXmpStringPtrHolder {
public:
    TXmpStringPtrHolder() : text_(xmp_string_new()) {}
    ~TXmpStringPtrHolder() { xmp_string_free(text_); }
    TXmpStringPtrHolder(const TXmpStringPtrHolder&) = delete;
    TXmpStringPtrHolder& operator=(const TXmpStringPtrHolder&) = delete;
    XmpStringPtr Get() const { return text_; }

private:
    XmpStringPtr text_;
};

// Swallows whatever is written to it, from any number of threads: it keeps no state.
class TDiscardBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The toolkit keeps process-wide state and counts its starts and ends without a lock, so it is
// started once, by whichever thread needs it first, and left running until the process ends.
// It writes each of its errors to std::cerr in English ("XML parsing failure" for a damaged
// packet); the program reports those in its own words and writes its own messages to std::clog,
// so std::cerr is pointed at nothing once, here, for the process's life.
bool XmpToolkitStarted()
{
    static const bool started = [] {
        static TDiscardBuffer discard;
        std::cerr.rdbuf(&discard);
        // Written to from any thread, std::cerr must not flush std::cout on the way (its tie):
        // a worker's flush racing the main thread's output wrote results twice.
        std::cerr.tie(nullptr);
        if (!xmp_init())
            return false;
        // The namespaces read and written besides the toolkit's own, registered once: the
        // registry is process-wide, and a lookup in an unregistered namespace is an error.
        TXmpStringPtrHolder prefix;
        for (const auto& [uri, name] : kExtraNamespaces)
            xmp_register_namespace(uri, name, prefix.Get());
        return true;
    }();
    return started;
}

struct TXmpFree {
    void operator()(XmpPtr xmp) const { xmp_free(xmp); }
};
using TXmpPacket = std::unique_ptr<std::remove_pointer_t<XmpPtr>, TXmpFree>;

struct TXmpStringFree {
    void operator()(XmpStringPtr text) const { xmp_string_free(text); }
};
using TXmpString = std::unique_ptr<std::remove_pointer_t<XmpStringPtr>, TXmpStringFree>;

// A packet far beyond any real one (they hold a few kilobytes, a thumbnail makes them a few
// hundred) is not read, nor given to the toolkit, whose parse takes several times the
// packet's size in memory.
constexpr size_t kMaxMetadataPacket = 4 * 1024 * 1024;
// A metadata stream's dictionary and stream keywords around the packet.
constexpr int64_t kMaxMetadataFrame = 64 * 1024;
// The toolkit parses nested elements recursively, so a packet nested far deeper than any
// real one (a dozen levels) would exhaust the stack inside it.
constexpr int kMaxXmpNesting = 256;

// True when the packet's elements nest no deeper than kMaxXmpNesting. Tags are counted, not
// parsed: comments, CDATA sections, processing instructions and quoted attribute values are
// stepped over. A document type declaration (XMP has none, and its entities could multiply
// the text) or a construct that never closes counts as too deep: such a packet is not
// given to the toolkit.
bool NestsWithinLimit(std::string_view packet)
{
    int depth = 0;
    size_t at = 0;
    const auto skipPast = [&packet, &at](std::string_view end) {
        const size_t found = packet.find(end, at);
        at = found == std::string_view::npos ? found : found + end.size();
        return found != std::string_view::npos;
    };
    while ((at = packet.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = packet.substr(at);
        if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[") || rest.starts_with("<?")) {
            const std::string_view end = rest[1] == '?' ? "?>" : rest[2] == '-' ? "-->" : "]]>";
            at += 2;
            if (!skipPast(end))
                return false;
            continue;
        }
        if (rest.starts_with("<!"))
            return false;
        char quote = 0;
        size_t end = at + 1;
        for (; end < packet.size(); ++end) {
            const char c = packet[end];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (end == packet.size())
            return false;
        if (rest.starts_with("</"))
            --depth;
        else if (packet[end - 1] != '/' && ++depth > kMaxXmpNesting)
            return false;
        at = end + 1;
    }
    return true;
}

// The parsed packet; none when the toolkit did not start or the packet is not XMP, or is
// larger or nested deeper than the toolkit is given.
TXmpPacket ParsePacket(std::string_view packet)
{
    if (packet.empty() || packet.size() > kMaxMetadataPacket || !NestsWithinLimit(packet) || !XmpToolkitStarted())
        return nullptr;
    return TXmpPacket(xmp_new(packet.data(), packet.size()));
}

// The items of an array property, in order.
std::vector<std::string> ArrayItems(XmpPtr xmp, const char* schema, const char* name)
{
    std::vector<std::string> items;
    TXmpString value(xmp_string_new());
    for (int32_t index = 1; xmp_get_array_item(xmp, schema, name, index, value.get(), nullptr); ++index)
        items.emplace_back(xmp_string_cstr(value.get()));
    return items;
}

std::optional<std::string> PropertyText(XmpPtr xmp, const TXmpProperty& property)
{
    TXmpString value(xmp_string_new());
    switch (property.Kind) {
    case TXmpKind::LanguageAlternative:
        if (!xmp_get_localized_text(xmp, property.Schema, property.Name, "", "x-default", nullptr, value.get(),
                                    nullptr))
            return std::nullopt;
        return std::string(xmp_string_cstr(value.get()));
    case TXmpKind::OrderedArray: {
        if (!xmp_has_property(xmp, property.Schema, property.Name))
            return std::nullopt;
        const std::vector<std::string> items = ArrayItems(xmp, property.Schema, property.Name);
        std::string joined;
        for (size_t i = 0; i < items.size(); ++i)
            joined += (i > 0 ? "; " : "") + items[i];
        return joined;
    }
    default:
        if (!xmp_get_property(xmp, property.Schema, property.Name, value.get(), nullptr))
            return std::nullopt;
        return std::string(xmp_string_cstr(value.get()));
    }
}

bool SetProperty(XmpPtr xmp, const TXmpProperty& property, const std::string& value)
{
    if (value.empty())
        return xmp_delete_property(xmp, property.Schema, property.Name) ||
               !xmp_has_property(xmp, property.Schema, property.Name);
    switch (property.Kind) {
    case TXmpKind::LanguageAlternative:
        return xmp_set_localized_text(xmp, property.Schema, property.Name, "", "x-default", value.c_str(), 0);
    case TXmpKind::OrderedArray:
        xmp_delete_property(xmp, property.Schema, property.Name);
        for (const std::string& author : SplitAuthors(value)) {
            if (!xmp_append_array_item(xmp, property.Schema, property.Name, XMP_PROP_ARRAY_IS_ORDERED, author.c_str(),
                                       0))
                return false;
        }
        return true;
    case TXmpKind::Date: {
        const std::string iso = PdfDateToXmp(value);
        if (iso.empty())
            return xmp_delete_property(xmp, property.Schema, property.Name) || true;
        return xmp_set_property(xmp, property.Schema, property.Name, iso.c_str(), 0);
    }
    default: return xmp_set_property(xmp, property.Schema, property.Name, value.c_str(), 0);
    }
}

// An instant written one way, for comparison: the date text of an XMP date or of a PDF date.
std::string ComparableDate(std::string_view pdfDate)
{
    return PdfDateToXmp(pdfDate);
}

std::optional<int64_t> LengthOf(TPDFAnalyst& analyst, const std::string& value)
{
    if (const std::optional<int32_t> id = ReferenceTarget(value)) {
        try {
            return analyst.ReadIntegerObject(*id);
        } catch (const EPdfError&) {
            return std::nullopt;
        }
    }
    const int64_t length = StrToInt64Def(value, -1);
    return length < 0 ? std::nullopt : std::optional<int64_t>(length);
}

bool IsEmptyFilter(std::string_view value)
{
    return value.find_first_not_of("[] \t\r\n\f") == std::string_view::npos;
}

// Each xml:lang value written in quotes: where its text stands and whether it is x-default (in
// any case). A quote that never closes counts as another language.
struct LanguageTag {
    size_t Start;
    size_t End;
    bool Default;
};

std::vector<LanguageTag> LanguageTags(std::string_view packet)
{
    std::vector<LanguageTag> tags;
    for (size_t at = packet.find("xml:lang="); at != std::string_view::npos; at = packet.find("xml:lang=", at + 1)) {
        const size_t open = at + 9;
        if (open >= packet.size() || (packet[open] != '"' && packet[open] != '\''))
            continue;
        const size_t close = packet.find(packet[open], open + 1);
        const bool isDefault = close != std::string_view::npos &&
                               EqualsIgnoringCase(packet.substr(open + 1, close - open - 1), "x-default");
        tags.push_back({open + 1, close, isDefault});
    }
    return tags;
}

// True when a language alternative of the packet has an item in a language of its own. The
// XMP toolkit of Exempi 2.6 makes the other item of a two-item alternative that has an
// x-default item a copy of the x-default text when it parses a packet: such a packet is
// parsed with its default items under a private tag (see ParkDefaultLanguage).
bool HasSecondLanguage(std::string_view packet)
{
    const std::vector<LanguageTag> tags = LanguageTags(packet);
    return std::any_of(tags.begin(), tags.end(), [](const LanguageTag& tag) { return !tag.Default; });
}

}  // namespace

// The decoded data of a compressed metadata stream (/FlateDecode, as most producers write
// it), decrypted first where the file is encrypted; none when it cannot be decoded.
std::optional<std::string> ReadCompressedPacket(TPDFAnalyst& analyst)
{
    const int32_t id = analyst.MetadataId();
    try {
        const PdfObject object = analyst.Objects().Parse(id);
        if (object.Type != PdfObject::Kind::Stream || analyst.Objects().Place(id) != ObjectPlace::InFile)
            return std::nullopt;
        RawDecryption decrypt;
        if (const SecurityHandler* security = analyst.Security()) {
            if (object.DataLength < 0 ||
                object.DataLength > static_cast<int64_t>(kMaxMetadataPacket) + kMaxMetadataFrame)
                return std::nullopt;
            decrypt = [security, id, generation = analyst.GetGeneration(id)](std::vector<uint8_t>& raw) {
                security->DecryptStreamBytes(id, generation, raw, true);
            };
        }
        const std::vector<uint8_t> data = DecodeStream(*analyst.Stream(), object, id, kMaxMetadataPacket, decrypt);
        return std::string(data.begin(), data.end());
    } catch (const EPdfError&) {
        return std::nullopt;
    }
}

std::optional<std::string> ReadMetadataPacket(TPDFAnalyst& analyst)
{
    // A stream too large to hold a packet that is read is not copied.
    try {
        if (analyst.GetObjectSize(analyst.MetadataId()) > static_cast<int64_t>(kMaxMetadataPacket) + kMaxMetadataFrame)
            return std::nullopt;
    } catch (const EPdfError&) {
        return std::nullopt;
    }
    const std::unique_ptr<MemoryStream> stream = OpenObjectValue(analyst, analyst.MetadataId());
    if (!stream)
        return std::nullopt;
    std::optional<int64_t> length;
    bool filtered = false;
    for (const TPDFRawEntry& entry : ReadDictionary(*stream)) {
        if (entry.Key == "/Length")
            length = LengthOf(analyst, entry.Value);
        else if (entry.Key == "/F")
            return std::nullopt;  // the data lives in another file
        else if (entry.Key == "/Filter" && !IsEmptyFilter(entry.Value))
            filtered = true;
    }
    if (filtered)
        return ReadCompressedPacket(analyst);
    PeekSignificant(*stream);
    std::string keyword(6, '\0');
    keyword.resize(stream->Read(keyword.data(), keyword.size()));
    if (keyword != "stream" || !length)
        return std::nullopt;
    int byte = stream->ReadByteOrEnd();
    if (byte == '\r')
        byte = stream->ReadByteOrEnd();
    if (byte != '\n')
        return std::nullopt;
    const int64_t start = stream->Position();
    if (*length > stream->Size() - start)
        return std::nullopt;
    std::string data(static_cast<size_t>(*length), '\0');
    data.resize(stream->Read(data.data(), data.size()));
    PeekSignificant(*stream);
    std::string end(9, '\0');
    end.resize(stream->Read(end.data(), end.size()));
    if (end != "endstream")
        return std::nullopt;
    if (const SecurityHandler* security = analyst.Security())
        return security->DecryptStream(analyst.MetadataId(), analyst.GetGeneration(analyst.MetadataId()), data, true);
    return data;
}

namespace {

constexpr std::string_view kBlankPacketHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>\n";
constexpr std::string_view kBlankPacketTail = "<?xpacket end=\"w\"?>";

}  // namespace

std::optional<std::string> BlankXmpPacket(size_t length)
{
    const size_t frame = kBlankPacketHead.size() + kBlankPacketTail.size();
    if (length < frame)
        return std::nullopt;
    std::string packet(kBlankPacketHead);
    // Padding as XMP writers lay it out: lines of blanks.
    for (size_t left = length - frame; left > 0; --left)
        packet += (left % 100 == 1 && left > 1) ? '\n' : ' ';
    packet += kBlankPacketTail;
    return packet;
}

bool IsBlankXmpPacket(std::string_view packet)
{
    if (!packet.starts_with(kBlankPacketHead) || !packet.ends_with(kBlankPacketTail) ||
        packet.size() < kBlankPacketHead.size() + kBlankPacketTail.size())
        return false;
    const std::string_view padding =
        packet.substr(kBlankPacketHead.size(), packet.size() - kBlankPacketHead.size() - kBlankPacketTail.size());
    return padding.find_first_not_of(" \n") == std::string_view::npos;
}

std::optional<TXmpConformance> ReadXmpConformance(std::string_view packet)
{
    const TXmpPacket xmp = ParsePacket(packet);
    if (!xmp)
        return std::nullopt;
    const auto text = [&xmp](const char* schema, const char* name) {
        TXmpString value(xmp_string_new());
        return xmp_get_property(xmp.get(), schema, name, value.get(), nullptr)
                   ? std::string(xmp_string_cstr(value.get()))
                   : std::string();
    };
    TXmpConformance conformance;
    conformance.PdfaPart = text(kPdfaIdNamespace, "part");
    conformance.PdfaConformance = text(kPdfaIdNamespace, "conformance");
    conformance.PdfuaPart = text(kPdfuaIdNamespace, "part");
    return conformance;
}

std::optional<TXmpValues> ReadXmpValues(std::string_view packet)
{
    const TXmpPacket xmp = ParsePacket(packet);
    if (!xmp)
        return std::nullopt;
    TXmpValues values;
    for (size_t i = 0; i < kXmpFieldCount; ++i)
        values[i] = PropertyText(xmp.get(), XmpProperties()[i]);
    return values;
}

namespace {

// Keywords as separate words: split at "," and ";", as producers write them.
std::vector<std::string> SplitKeywords(std::string_view keywords)
{
    return SplitTrimmed(keywords, ",;");
}

// Many producers (Acrobat, hyperxmp) also write the keywords as the words of dc:subject.
// Where dc:subject holds exactly the old keywords it is their twin and follows them;
// anything else it holds is the author's own and stays.
bool UpdateSubjectTwin(XmpPtr xmp, const TXmpProperty& keywords, const std::string& value)
{
    if (!xmp_has_property(xmp, NS_DC, "subject"))
        return true;
    const std::optional<std::string> old = PropertyText(xmp, keywords);
    if (!old || ArrayItems(xmp, NS_DC, "subject") != SplitKeywords(*old))
        return true;
    xmp_delete_property(xmp, NS_DC, "subject");
    for (const std::string& word : SplitKeywords(value)) {
        if (!xmp_append_array_item(xmp, NS_DC, "subject", XMP_PROP_ARRAY_IS_UNORDERED, word.c_str(), 0))
            return false;
    }
    return true;
}

// The private tag default items are parsed under.
constexpr std::string_view kParkedDefault = "x-paravel-default";

// The packet with each xml:lang="x-default" (either quote, any case) as the private tag.
std::string ParkDefaultLanguage(std::string_view packet)
{
    std::string out;
    size_t copied = 0;
    for (const LanguageTag& tag : LanguageTags(packet)) {
        if (!tag.Default)
            continue;
        out.append(packet.substr(copied, tag.Start - copied));
        out.append(kParkedDefault);
        copied = tag.End;
    }
    out.append(packet.substr(copied));
    return out;
}

// The written packet with the private tag back as x-default.
std::string UnparkDefaultLanguage(std::string text)
{
    const std::string parked = "\"" + std::string(kParkedDefault) + "\"";
    for (size_t at = text.find(parked); at != std::string::npos; at = text.find(parked, at))
        text.replace(at, parked.size(), "\"x-default\"");
    return text;
}

// In a packet parsed with parked defaults: the default item of a language alternative set or,
// for an empty value, removed; every other language stays as it was. Without a default item
// the first item is the one every reader takes for the default (and the one the value was
// read from, as hyperxmp writes a title in the document's language alone): that item changes.
bool SetParkedDefault(XmpPtr xmp, const TXmpProperty& property, const std::string& value)
{
    const auto item = [&property](int32_t index) {
        return std::string(property.Name) + "[" + std::to_string(index) + "]";
    };
    TXmpString lang(xmp_string_new());
    int32_t index = 1;
    for (; xmp_has_property(xmp, property.Schema, item(index).c_str()); ++index) {
        if (!xmp_get_property(xmp, property.Schema, (item(index) + "/?xml:lang").c_str(), lang.get(), nullptr) ||
            std::string_view(xmp_string_cstr(lang.get())) != kParkedDefault)
            continue;
        if (!value.empty())
            return xmp_set_array_item(xmp, property.Schema, property.Name, index, value.c_str(), 0);
        xmp_delete_property(xmp, property.Schema, item(index).c_str());
        if (!xmp_has_property(xmp, property.Schema, item(1).c_str()))
            xmp_delete_property(xmp, property.Schema, property.Name);
        return true;
    }
    if (index == 1)
        return value.empty() || SetProperty(xmp, property, value);
    if (!value.empty())
        return xmp_set_array_item(xmp, property.Schema, property.Name, 1, value.c_str(), 0);
    xmp_delete_property(xmp, property.Schema, item(1).c_str());
    if (!xmp_has_property(xmp, property.Schema, item(1).c_str()))
        xmp_delete_property(xmp, property.Schema, property.Name);
    return true;
}

}  // namespace

bool IsXmpCustomName(std::string_view name)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || name.size() > 127 || !letter(name.front()) || name.starts_with("xml") ||
        name.starts_with("XML"))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&letter](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
}

namespace {

bool SetCustomProperty(XmpPtr xmp, const TXmpEdit& edit)
{
    if (!IsXmpCustomName(edit.CustomName))
        return true;
    if (edit.Value.empty())
        return xmp_delete_property(xmp, kPdfxNamespace, edit.CustomName.c_str()) ||
               !xmp_has_property(xmp, kPdfxNamespace, edit.CustomName.c_str());
    return xmp_set_property(xmp, kPdfxNamespace, edit.CustomName.c_str(), edit.Value.c_str(), 0);
}

}  // namespace

std::optional<std::string> EditXmpPacket(std::string_view packet, const std::vector<TXmpEdit>& edits)
{
    // Texts in other languages are kept exactly: only the default item changes.
    const bool parked = HasSecondLanguage(packet);
    const std::string parkedText = parked ? ParkDefaultLanguage(packet) : std::string();
    const TXmpPacket xmp = ParsePacket(parked ? std::string_view(parkedText) : packet);
    if (!xmp)
        return std::nullopt;
    for (const TXmpEdit& edit : edits) {
        if (!edit.CustomName.empty()) {
            if (!SetCustomProperty(xmp.get(), edit))
                return std::nullopt;
            continue;
        }
        const TXmpProperty& property = XmpProperties()[static_cast<size_t>(edit.Field)];
        if (edit.Field == TXmpField::Keywords && !UpdateSubjectTwin(xmp.get(), property, edit.Value))
            return std::nullopt;
        const bool set = parked && property.Kind == TXmpKind::LanguageAlternative
                             ? SetParkedDefault(xmp.get(), property, edit.Value)
                             : SetProperty(xmp.get(), property, edit.Value);
        if (!set)
            return std::nullopt;
    }
    TXmpString out(xmp_string_new());
    if (!xmp_serialize_and_format(xmp.get(), out.get(), 0, 0, "\n", " ", 0))
        return std::nullopt;
    std::string text = xmp_string_cstr(out.get());
    if (parked)
        text = UnparkDefaultLanguage(std::move(text));
    // The toolkit takes some packets it cannot write back readably (a namespace name that is
    // no text): such a packet is left as it was rather than replaced by one nobody can read.
    if (!ParsePacket(text))
        return std::nullopt;
    return text;
}

std::vector<std::string> SplitAuthors(std::string_view author)
{
    return SplitTrimmed(author, ";");
}

std::vector<TXmpField> DisagreeingFields(const TPDFDocInfo& info, const TXmpValues& xmp)
{
    const auto valueOf = [&xmp](TXmpField field) { return xmp[static_cast<size_t>(field)].value_or(""); };
    std::vector<TXmpField> fields;
    const std::pair<TXmpField, const std::string*> texts[] = {
        {TXmpField::Title, &info.Title},       {TXmpField::Subject, &info.Subject},
        {TXmpField::Keywords, &info.Keywords}, {TXmpField::Creator, &info.Creator},
        {TXmpField::Producer, &info.Producer},
    };
    for (const auto& [field, text] : texts) {
        if (*text != valueOf(field))
            fields.push_back(field);
    }
    if (SplitAuthors(info.Author) != SplitAuthors(valueOf(TXmpField::Author)))
        fields.push_back(TXmpField::Author);
    const std::pair<TXmpField, const std::string*> dates[] = {
        {TXmpField::CreationDate, &info.CreationDate()},
        {TXmpField::ModDate, &info.ModDate()},
    };
    for (const auto& [field, date] : dates) {
        if (ComparableDate(*date) != ComparableDate(XmpDateToPdf(valueOf(field))))
            fields.push_back(field);
    }
    if (info.Trapped != (valueOf(TXmpField::Trapped) == "True"))
        fields.push_back(TXmpField::Trapped);
    return fields;
}

}  // namespace pdfparavel
