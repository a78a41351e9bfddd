#include "model/PDFView.h"

#include "model/PDFDictionary.h"
#include "platform/ByteClass.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "reader/PdfObject.h"
#include "text/PDFCode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

namespace pdfparavel {

namespace {

// The destination kinds with their operands, in the order they stand in the array.
struct DestinationKind {
    std::string_view Name;
    uint8_t Code;
    std::vector<double TPDFOpenAction::*> Operands;
};

const DestinationKind DestinationKinds[] = {
    {"/XYZ", 1, {&TPDFOpenAction::Left, &TPDFOpenAction::Top, &TPDFOpenAction::Zoom}},
    {"/Fit", 2, {}},
    {"/FitH", 3, {&TPDFOpenAction::Top}},
    {"/FitV", 4, {&TPDFOpenAction::Left}},
    {"/FitR", 5, {&TPDFOpenAction::Left, &TPDFOpenAction::Bottom, &TPDFOpenAction::Right, &TPDFOpenAction::Top}},
    {"/FitB", 6, {}},
    {"/FitBH", 7, {&TPDFOpenAction::Top}},
    {"/FitBV", 8, {&TPDFOpenAction::Left}},
};

constexpr std::string_view ViewKeys[] = {"/PageLayout", "/PageMode", "/OpenAction", "/ViewerPreferences"};

// The code of a PDF name in a table of names by code; 0 for a name not listed.
template <size_t N>
uint8_t CodeOf(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (size_t code = 1; code < N; ++code) {
        if (names[code] == name)
            return static_cast<uint8_t>(code);
    }
    return 0;
}

// The value as written when it is a name without a code; empty otherwise.
std::string UnlistedName(uint8_t code, std::string_view value)
{
    return code == 0 && IsPdfNameText(value) ? std::string(value) : std::string();
}

bool IsViewKey(std::string_view key)
{
    for (const std::string_view viewKey : ViewKeys) {
        if (key == viewKey)
            return true;
    }
    return false;
}

bool StartsDictionary(std::string_view value)
{
    return value.starts_with("<<");
}

// The reference's object number when the value is one to a valid object, as the
// catalog readers follow it; object 0 is never a target.
std::optional<int32_t> FollowedReference(const TPDFAnalyst& analyst, std::string_view value)
{
    const std::optional<int32_t> id = ReferenceTarget(value);
    if (!id || value.front() == '0' || !analyst.IsValidId(*id))
        return std::nullopt;
    return id;
}

// The value of an indirect reference as written in its object (followed one step); the value
// itself when it is no reference or the object cannot be read.
std::string FollowedValue(TPDFAnalyst& analyst, const std::string& value)
{
    const auto id = FollowedReference(analyst, value);
    if (!id)
        return value;
    const std::unique_ptr<MemoryStream> object = OpenObjectValue(analyst, *id);
    if (!object || PeekSignificant(*object) < 0)
        return value;
    const int64_t start = object->Position();
    if (!SkipValue(*object))
        return value;
    const int64_t end = object->Position();
    object->Seek(start);
    std::string bytes(static_cast<size_t>(end - start), '\0');
    bytes.resize(object->Read(bytes.data(), bytes.size()));
    return bytes;
}

// A name value as written ("/OneColumn"), also when given by reference to a name object (followed
// one step, as readers do); the value itself otherwise.
std::string NameValue(TPDFAnalyst& analyst, std::string_view value)
{
    if (const auto id = FollowedReference(analyst, value)) {
        try {
            const PdfObject object = analyst.Objects().Parse(*id);
            if (object.Type == PdfObject::Kind::Name)
                return "/" + object.Text;
        } catch (const EPdfError&) {
            // A reference to nothing readable is no name.
        }
    }
    return std::string(value);
}

// PDF number syntax: a sign, digits and at most one decimal point, at least one digit.
bool IsPdfNumber(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    const size_t digits = std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const size_t points = std::count(text.begin(), text.end(), '.');
    return digits > 0 && points <= 1 && digits + points == text.size();
}

// ---- Named destinations ------------------------------------------------------

// A name tree deeper than this, or one with more nodes, is forged: real trees of thousands of
// names are three or four levels deep. Past either the lookup gives up and finds nothing.
constexpr int kMaxNameTreeDepth = 64;
constexpr size_t kMaxNameTreeNodes = 100'000;
// References followed one after another to reach one value ("5 0 R" naming "6 0 R" ...).
constexpr int kMaxReferenceChain = 8;

// The lookup of one name: the objects it read, and how many, so that a cycle or a forged
// tree ends the walk.
class NamedDestinationLookup {
public:
    explicit NamedDestinationLookup(TPDFAnalyst& analyst) : analyst_(analyst) {}

    // The object's value parsed with its strings decrypted; none when it cannot be read or
    // the budget is spent.
    std::optional<PdfObject> Parsed(int32_t id)
    {
        if (++reads_ > kMaxNameTreeNodes)
            return std::nullopt;
        const std::unique_ptr<MemoryStream> stream = OpenObjectValue(analyst_, id);
        if (!stream)
            return std::nullopt;
        try {
            return ObjectParser(*stream, id).ParseValue();
        } catch (const EPdfError&) {
            return std::nullopt;
        }
    }

    // A value with its references followed to what they name; none for a reference to nothing.
    std::optional<PdfObject> Followed(PdfObject value)
    {
        for (int step = 0; value.Type == PdfObject::Kind::Reference; ++step) {
            if (step == kMaxReferenceChain || value.Integer <= 0 || value.Integer > INT32_MAX)
                return std::nullopt;
            auto target = Parsed(static_cast<int32_t>(value.Integer));
            if (!target)
                return std::nullopt;
            value = std::move(*target);
        }
        return value;
    }

    // The value of `key` in an entry of a dictionary, followed.
    std::optional<PdfObject> Entry(const PdfObject& dictionary, std::string_view key)
    {
        const PdfObject* value = dictionary.IsDictionary() ? dictionary.Get(key) : nullptr;
        return value ? Followed(*value) : std::nullopt;
    }

    // The value the name tree rooted at `root` holds for the string `key`.
    std::optional<PdfObject> InNameTree(const PdfObject& root, const std::string& key)
    {
        struct Node {
            PdfObject Value;
            int Depth;
        };
        std::vector<Node> pending{{root, 0}};
        std::set<int64_t> seen;
        while (!pending.empty()) {
            Node node = std::move(pending.back());
            pending.pop_back();
            if (node.Value.Type == PdfObject::Kind::Reference && !seen.insert(node.Value.Integer).second)
                continue;  // a cycle, or a node listed twice
            const std::optional<PdfObject> dictionary = Followed(std::move(node.Value));
            if (!dictionary || !dictionary->IsDictionary() || node.Depth > kMaxNameTreeDepth)
                continue;
            if (!WithinLimits(*dictionary, key))
                continue;
            if (const PdfObject* names = dictionary->Get("Names"); names && names->Type == PdfObject::Kind::Array) {
                for (size_t i = 0; i + 1 < names->Items.size(); i += 2) {
                    const PdfObject& name = names->Items[i];
                    if (name.Type == PdfObject::Kind::String && PdfStringBytes(name.Text) == key)
                        return Followed(names->Items[i + 1]);
                }
            }
            if (const PdfObject* kids = dictionary->Get("Kids"); kids && kids->Type == PdfObject::Kind::Array) {
                // Last kid first on the stack, so that the kids are read in their order.
                for (auto kid = kids->Items.rbegin(); kid != kids->Items.rend(); ++kid) {
                    if (pending.size() >= kMaxNameTreeNodes)
                        return std::nullopt;
                    pending.push_back({*kid, node.Depth + 1});
                }
            }
        }
        return std::nullopt;
    }

private:
    // False only when the node's /Limits are two strings and the key lies outside them.
    static bool WithinLimits(const PdfObject& node, const std::string& key)
    {
        const PdfObject* limits = node.Get("Limits");
        if (!limits || limits->Type != PdfObject::Kind::Array || limits->Items.size() != 2 ||
            limits->Items[0].Type != PdfObject::Kind::String || limits->Items[1].Type != PdfObject::Kind::String)
            return true;
        const std::optional<std::string> low = PdfStringBytes(limits->Items[0].Text);
        const std::optional<std::string> high = PdfStringBytes(limits->Items[1].Text);
        return !low || !high || *low > *high || (key >= *low && key <= *high);
    }

    TPDFAnalyst& analyst_;
    size_t reads_ = 0;
};

// A PDF number operand of a destination, as ParsePdfNumber reads one as text.
double OperandOf(const PdfObject& value)
{
    switch (value.Type) {
    case PdfObject::Kind::Null: return PdfNull;
    case PdfObject::Kind::Integer: return static_cast<double>(value.Integer);
    case PdfObject::Kind::Real: return ParsePdfNumber(value.Text, -1);
    default: return -1;
    }
}

}  // namespace

bool IsPdfNameText(std::string_view text)
{
    constexpr size_t kLongestName = 127;
    return text.size() >= 2 && text.size() <= kLongestName && text.front() == '/' &&
           std::none_of(text.begin() + 1, text.end(), [](char c) { return IsDelimiter(static_cast<uint8_t>(c)); });
}

double ParsePdfNumber(std::string_view text, double defaultValue)
{
    if (text == "null")
        return PdfNull;
    if (!IsPdfNumber(text))
        return defaultValue;
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = defaultValue;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return error == std::errc() && end == text.data() + text.size() ? value : defaultValue;
}

bool ParsePdfBoolean(std::string_view text)
{
    return EqualsIgnoringCase(text, "true");
}

void TPDFOpenAction::Assign(const TPersistent& source)
{
    const auto* action = dynamic_cast<const TPDFOpenAction*>(&source);
    if (!action)
        return;
    Left = action->Left;
    Top = action->Top;
    Right = action->Right;
    Bottom = action->Bottom;
    Zoom = action->Zoom;
    PageId = action->PageId;
    Generation = action->Generation;
    Kind = action->Kind;
    DestinationName = action->DestinationName;
}

void TPDFViewerPreferences::Assign(const TPersistent& source)
{
    const auto* preferences = dynamic_cast<const TPDFViewerPreferences*>(&source);
    if (!preferences)
        return;
    HideToolbar = preferences->HideToolbar;
    HideMenubar = preferences->HideMenubar;
    HideWindowUI = preferences->HideWindowUI;
    FitWindow = preferences->FitWindow;
    CenterWindow = preferences->CenterWindow;
    Direction = preferences->Direction;
    DisplayDocTitle = preferences->DisplayDocTitle;
    NonFullScreenPageMode = preferences->NonFullScreenPageMode;
}

void TPDFDocView::Assign(const TPersistent& source)
{
    const auto* view = dynamic_cast<const TPDFDocView*>(&source);
    if (!view || view == this)
        return;
    PageLayout = view->PageLayout;
    PageMode = view->PageMode;
    PageLayoutName = view->PageLayoutName;
    PageModeName = view->PageModeName;
    ViewerPreferences.Assign(view->ViewerPreferences);
    OpenAction.Assign(view->OpenAction);
    RawEntries = view->RawEntries;
    CatalogEntries = view->CatalogEntries;
    PreferenceEntries = view->PreferenceEntries;
}

void TPDFDocView::LoadFromAnalyst(TPDFAnalyst* analyst)
{
    CheckAnalyst(analyst);
    if (!analyst->IsValidId(analyst->RootId()) || (analyst->Encrypted() && !analyst->Security()))
        return;
    // The catalog was read when the file was opened; an error here is a damaged file and goes to the caller.
    const std::unique_ptr<MemoryStream> catalog = analyst->GetObjectStream(analyst->RootId());
    SkipObjectHeader(*catalog);
    RawEntries.clear();
    CatalogEntries.clear();
    PreferenceEntries.clear();
    for (TPDFRawEntry& entry : ReadDictionary(*catalog)) {
        if (entry.Key == "/Lang")
            CatalogEntries.push_back({entry.Key, FollowedValue(*analyst, entry.Value)});
        if (!IsViewKey(entry.Key))
            continue;
        if (entry.Key == "/PageLayout") {
            const std::string name = NameValue(*analyst, entry.Value);
            PageLayout = CodeOf(PageLayoutNames, name);
            PageLayoutName = UnlistedName(PageLayout, name);
        } else if (entry.Key == "/PageMode") {
            const std::string name = NameValue(*analyst, entry.Value);
            PageMode = CodeOf(PageModeNames, name);
            PageModeName = UnlistedName(PageMode, name);
        } else if (entry.Key == "/OpenAction") {
            MemoryStream value(entry.Value);
            if (entry.Value.starts_with("[")) {
                value.Skip(1);
                ReadDestination(value);
            } else if (StartsDictionary(entry.Value)) {
                value.Skip(1);
                ReadOpenActionDictionary(value);
            } else if (const auto id = FollowedReference(*analyst, entry.Value)) {
                ReadOpenActionObject(*analyst, *id);
            }
            // A destination given by its name: found where the catalog keeps the names.
            if (OpenAction.Kind == DestinationKindCode::None && OpenAction.PageId == -1)
                ReadOpenActionValue(*analyst, entry.Value);
        } else if (StartsDictionary(entry.Value)) {
            MemoryStream value(entry.Value);
            value.Skip(2);
            ReadViewerPreferences(value);
        } else if (const auto id = FollowedReference(*analyst, entry.Value)) {
            ReadViewerPreferencesObject(*analyst, *id);
        }
        RawEntries.push_back(std::move(entry));
    }
}

void TPDFDocView::ReadViewerPreferences(ByteStream& stream)
{
    PreferenceEntries = ReadDictionaryBody(stream);
    for (const TPDFRawEntry& entry : PreferenceEntries) {
        for (const TPreferenceFlag& flag : PreferenceFlags) {
            if (entry.Key == flag.Key)
                ViewerPreferences.*flag.Field = ParsePdfBoolean(entry.Value) ? 1 : 0;
        }
        if (entry.Key == "/NonFullScreenPageMode")
            ViewerPreferences.NonFullScreenPageMode = CodeOf(NonFullScreenPageModeNames, entry.Value);
        else if ((entry.Key == "/Direction" || entry.Key == "/PageDirection") && entry.Value == "/R2L")
            ViewerPreferences.Direction = DirectionCode::R2L;
    }
}

void TPDFDocView::ReadViewerPreferencesObject(TPDFAnalyst& analyst, int32_t id)
{
    const std::unique_ptr<MemoryStream> object = OpenObjectValue(analyst, id);
    if (!object || PeekSignificant(*object) != '<')
        return;
    object->Skip(1);
    if (object->ReadByteOrEnd() == '<')
        ReadViewerPreferences(*object);
}

void TPDFDocView::ReadOpenActionDictionary(ByteStream& stream)
{
    // Called after the first "<" of "<<"; just inside the dictionary does as well.
    if (PeekSignificant(stream) == '<')
        stream.Skip(1);
    for (const TPDFRawEntry& entry : ReadDictionaryBody(stream)) {
        if (entry.Key != "/D" || !entry.Value.starts_with("["))
            continue;
        MemoryStream destination(entry.Value);
        destination.Skip(1);
        ReadDestination(destination);
    }
}

void TPDFDocView::ReadOpenActionObject(TPDFAnalyst& analyst, int32_t id)
{
    const std::unique_ptr<MemoryStream> object = OpenObjectValue(analyst, id);
    if (!object)
        return;
    const int first = PeekSignificant(*object);
    if (first != '<' && first != '[')
        return;
    object->Skip(1);
    if (first == '<')
        ReadOpenActionDictionary(*object);
    else
        ReadDestination(*object);
}

void TPDFDocView::ReadDestination(ByteStream& stream)
{
    // Only the array's own elements are read: a short array never takes the
    // catalog's next entries as its operands.
    const std::string page = ReadArrayElement(stream);
    if (page.empty() || page.front() < '1' || page.front() > '9')
        return;
    OpenAction.PageId = StrToIntDef(page, -1);
    OpenAction.Generation = StrToIntDef(ReadArrayElement(stream), -1);
    if (ReadArrayElement(stream) != "R") {
        OpenAction.PageId = -1;
        OpenAction.Generation = -1;
    }
    const std::string kind = ReadArrayElement(stream);
    OpenAction.Kind = DestinationKindCode::None;
    for (const DestinationKind& destination : DestinationKinds) {
        if (destination.Name != kind)
            continue;
        OpenAction.Kind = destination.Code;
        for (double TPDFOpenAction::*operand : destination.Operands)
            OpenAction.*operand = ParsePdfNumber(ReadArrayElement(stream), -1);
    }
}

}  // namespace pdfparavel

namespace pdfparavel {

void TPDFDocView::ReadOpenActionValue(TPDFAnalyst& analyst, std::string_view text)
{
    NamedDestinationLookup lookup(analyst);
    std::optional<PdfObject> value;
    try {
        MemoryStream stream(text);
        value = lookup.Followed(ObjectParser(stream, analyst.RootId()).ParseValue());
    } catch (const EPdfError&) {
        return;
    }
    // An action's destination is its /D.
    if (value && value->IsDictionary())
        value = lookup.Entry(*value, "D");
    if (!value || (value->Type != PdfObject::Kind::Name && value->Type != PdfObject::Kind::String))
        return;
    const bool byName = value->Type == PdfObject::Kind::Name;
    std::string name = byName ? value->Text : PdfStringBytes(value->Text).value_or(std::string());
    if (name.empty())
        return;

    const std::optional<PdfObject> catalog = lookup.Parsed(analyst.RootId());
    if (!catalog || !catalog->IsDictionary())
        return;
    // A name is looked up in /Dests, a string in the name tree; each falls back on the other
    // place, as viewers do.
    const auto inDests = [&]() -> std::optional<PdfObject> {
        const std::optional<PdfObject> dests = lookup.Entry(*catalog, "Dests");
        return dests ? lookup.Entry(*dests, name) : std::nullopt;
    };
    const auto inTree = [&]() -> std::optional<PdfObject> {
        const std::optional<PdfObject> names = lookup.Entry(*catalog, "Names");
        const PdfObject* tree = names && names->IsDictionary() ? names->Get("Dests") : nullptr;
        return tree ? lookup.InNameTree(*tree, name) : std::nullopt;
    };
    std::optional<PdfObject> destination = byName ? inDests() : inTree();
    if (!destination)
        destination = byName ? inTree() : inDests();
    if (destination && destination->IsDictionary())
        destination = lookup.Entry(*destination, "D");
    if (!destination || destination->Type != PdfObject::Kind::Array || destination->Items.size() < 2)
        return;

    // As ReadDestination reads an array given as it is.
    const std::vector<PdfObject>& items = destination->Items;
    if (items[0].Type == PdfObject::Kind::Reference && items[0].Integer > 0 && items[0].Integer <= INT32_MAX) {
        OpenAction.PageId = static_cast<int32_t>(items[0].Integer);
        OpenAction.Generation = items[0].Generation;
    }
    OpenAction.Kind = DestinationKindCode::None;
    if (items[1].Type == PdfObject::Kind::Name) {
        for (const DestinationKind& kind : DestinationKinds) {
            if (kind.Name.substr(1) != items[1].Text)
                continue;
            OpenAction.Kind = kind.Code;
            size_t at = 2;
            for (double TPDFOpenAction::*operand : kind.Operands)
                OpenAction.*operand = at < items.size() ? OperandOf(items[at++]) : -1;
        }
    }
    OpenAction.DestinationName = std::move(name);
}

}  // namespace pdfparavel
