// The new catalog: the old one copied token by token, with the view entries that
// changed replaced by entries built from DocView.

#include "platform/Errors.h"
#include "reader/DocumentSecurity.h"
#include "reader/Lexer.h"
#include "reader/PdfObject.h"
#include "writer/PDFParavel.h"
#include "writer/WriterSupport.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

namespace pdfparavel {

namespace {

enum ViewEntry : size_t { kOpenAction, kPageMode, kPageLayout, kViewerPreferences, kLang, kViewEntryCount };

constexpr std::array<std::string_view, kViewEntryCount> kViewKeys = {"/OpenAction", "/PageMode", "/PageLayout",
                                                                     "/ViewerPreferences", "/Lang"};

// The edit of `key` among `edits`, the last one given; null when there is none.
const TPDFEntryEdit* EditOf(const std::vector<TPDFEntryEdit>& edits, std::string_view key)
{
    const TPDFEntryEdit* found = nullptr;
    for (const TPDFEntryEdit& edit : edits)
        if (edit.Key == key)
            found = &edit;
    return found;
}

// The entries set among `edits`, as a dictionary's text: " /Key value" each.
std::string AddedEntries(const std::vector<TPDFEntryEdit>& edits)
{
    std::string added;
    for (const TPDFEntryEdit& edit : edits)
        if (!edit.Value.empty() && EditOf(edits, edit.Key) == &edit)
            added += " " + edit.Key + " " + edit.Value;
    return added;
}

struct ZoomText {
    double Zoom;
    std::string_view Text;
};

constexpr std::array<ZoomText, 10> kZoomTexts = {{{16, "16"},
                                                  {8, "8"},
                                                  {4, "4"},
                                                  {2, "2"},
                                                  {1.5, "1.5"},
                                                  {1.25, "1.25"},
                                                  {1, "1"},
                                                  {0.75, "0.75"},
                                                  {0.5, "0.5"},
                                                  {0.25, "0.25"}}};

// The largest zoom written: far beyond what viewers show (64 is 6400 %), small enough that its
// digits stay a handful.
constexpr double kLargestZoom = 1000;

// A zoom as a PDF number: the list's own spelling, else the shortest plain decimal that reads
// back as the same value (a zoom the file gave, such as 0.66). Empty for no usable zoom.
std::string ZoomTextOf(double zoom)
{
    for (const auto& row : kZoomTexts)
        if (row.Zoom == zoom)
            return std::string(row.Text);
    if (!std::isfinite(zoom) || zoom <= 0 || zoom > kLargestZoom)
        return {};
    char digits[64];
    const std::to_chars_result written =
        std::to_chars(std::begin(digits), std::end(digits), zoom, std::chars_format::fixed);
    return written.ec == std::errc() ? std::string(digits, written.ptr) : std::string();
}

// A coordinate of a kept /FitR rectangle; none for null or no number.
std::optional<std::string> CoordinateText(double value)
{
    if (!std::isfinite(value) || value == PdfNull || std::fabs(value) > 1e7)
        return std::nullopt;
    char digits[64];
    const std::to_chars_result written =
        std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return std::nullopt;
    return std::string(digits, written.ptr);
}

// The page a new /OpenAction points at: the chosen page, else the first page; none when
// neither is an object in use, since a reference to nothing is no destination.
struct PageReference {
    int32_t Page = -1;
    int32_t Generation = -1;
};

PageReference OpenActionPage(TPDFAnalyst& analyst, const TPDFOpenAction& action)
{
    const int32_t page = action.PageId != -1 ? action.PageId : analyst.FirstPageId();
    if (!analyst.IsValidId(page) || analyst.IsFree(page) || !analyst.Objects().HasBytes(page))
        return {};
    const int32_t generation = analyst.GetGeneration(page);
    if (generation < 0)
        return {};
    return {page, generation};
}

std::string OpenActionEntry(TPDFAnalyst& analyst, const TPDFOpenAction& action)
{
    const PageReference reference = OpenActionPage(analyst, action);
    if (reference.Page < 0)
        return {};
    const std::string head = "/OpenAction [" + Decimal(reference.Page) + " " + Decimal(reference.Generation) + " R ";
    switch (action.Kind) {
    case DestinationKindCode::XYZ: {
        const std::string zoom = ZoomTextOf(action.Zoom);
        if (zoom.empty())
            return {};
        // null keeps the viewer's current position; a number such as -32768 would be taken
        // as a coordinate far below the page.
        return head + "/XYZ null null " + zoom + " ]\n";
    }
    case DestinationKindCode::Fit: return head + "/Fit]\n";
    case DestinationKindCode::FitH: return head + "/FitH null]\n";
    case DestinationKindCode::FitBH: return head + "/FitBH null ]\n";
    // The kinds the window's list lacks, kept as the file gave them while the page changes.
    case DestinationKindCode::FitV: return head + "/FitV null]\n";
    case DestinationKindCode::FitB: return head + "/FitB]\n";
    case DestinationKindCode::FitBV: return head + "/FitBV null]\n";
    case DestinationKindCode::FitR: {
        const auto left = CoordinateText(action.Left);
        const auto bottom = CoordinateText(action.Bottom);
        const auto right = CoordinateText(action.Right);
        const auto top = CoordinateText(action.Top);
        // A rectangle needs its four numbers and some area; without them the page is shown whole.
        if (!left || !bottom || !right || !top || action.Right <= action.Left || action.Top <= action.Bottom)
            return head + "/Fit]\n";
        return head + "/FitR " + *left + " " + *bottom + " " + *right + " " + *top + "]\n";
    }
    default:
        if (reference.Page == analyst.FirstPageId())
            return {};
        return head + "/XYZ null null null ]\n";
    }
}

// No entry for /UseNone: it is what a viewer does without one. A mode without a code is
// written as it was read.
std::string PageModeEntry(uint8_t pageMode, std::string_view unlisted)
{
    if (pageMode == PageModeCode::Absent && IsPdfNameText(unlisted))
        return "/PageMode " + std::string(unlisted) + "\n";
    if (pageMode <= PageModeCode::UseNone || pageMode >= PageModeNames.size())
        return {};
    return "/PageMode " + std::string(PageModeNames[pageMode]) + "\n";
}

std::string PageLayoutEntry(uint8_t pageLayout, std::string_view unlisted)
{
    if (pageLayout == PageLayoutCode::Absent && IsPdfNameText(unlisted))
        return "/PageLayout " + std::string(unlisted) + "\n";
    if (pageLayout == PageLayoutCode::Absent || pageLayout >= PageLayoutNames.size())
        return {};
    return "/PageLayout " + std::string(PageLayoutNames[pageLayout]) + "\n";
}

uint8_t NonFullScreenCode(const PdfObject& value)
{
    for (uint8_t code = PageModeCode::UseNone; code < NonFullScreenPageModeNames.size(); ++code)
        if (value.Type == PdfObject::Kind::Name && "/" + value.Text == NonFullScreenPageModeNames[code])
            return code;
    return PageModeCode::Absent;
}

// The mode outside full screen, as an entry: only the two modes the window offers are written.
std::string NonFullScreenEntry(uint8_t code)
{
    if (code != PageModeCode::UseOutlines && code != PageModeCode::UseThumbs)
        return {};
    return " /NonFullScreenPageMode " + std::string(NonFullScreenPageModeNames[code]);
}

// The old dictionary edited key by key: every key the program does not show (/PrintScaling,
// /Duplex, /NumCopies ...) is copied as it stood, and so is a shown key whose meaning did not
// change; only the changed ones are set or removed. `old` is the old dictionary's text, "<<...>>".
std::string MergedViewerPreferences(std::string_view old, const TPDFViewerPreferences& preferences, uint8_t pageMode,
                                    const std::vector<TPDFEntryEdit>& edits)
{
    std::vector<PdfEntry> entries;
    try {
        MemoryStream stream(old);
        ObjectParser parser(stream, -1);
        PdfObject dictionary = parser.ParseValue();
        if (dictionary.Type == PdfObject::Kind::Dictionary)
            entries = std::move(dictionary.Entries);
    } catch (const EPdfError&) {
        // An old value that is no dictionary has nothing to keep.
    }
    const bool fullScreen = pageMode == PageModeCode::FullScreen;
    std::string kept;
    std::array<bool, PreferenceFlags.size()> flagKept{};
    bool directionKept = false;
    bool nonFullScreenKept = false;
    for (const PdfEntry& entry : entries) {
        const PdfObject& value = entry.second;
        bool keep = true;
        for (size_t i = 0; i < PreferenceFlags.size(); ++i) {
            // The parser gives the key decoded and without its "/".
            if (entry.first != PreferenceFlags[i].Key.substr(1))
                continue;
            const bool was = value.Type == PdfObject::Kind::Boolean && value.Boolean;
            keep = !flagKept[i] && was == (preferences.*PreferenceFlags[i].Field != 0);
            flagKept[i] = flagKept[i] || keep;
        }
        if (EditOf(edits, "/" + entry.first)) {
            keep = false;
        } else if (entry.first == "Direction") {
            keep = !directionKept && value.IsName("R2L") == (preferences.Direction != DirectionCode::L2R);
            directionKept = directionKept || keep;
        } else if (entry.first == "NonFullScreenPageMode" && fullScreen) {
            // Outside full screen the entry has no effect and the window does not show it: kept.
            keep = !nonFullScreenKept && NonFullScreenCode(value) == preferences.NonFullScreenPageMode;
            nonFullScreenKept = nonFullScreenKept || keep;
        }
        if (keep && entry.KeyStart >= 0 && value.End >= entry.KeyStart)
            kept += " " + std::string(old.substr(static_cast<size_t>(entry.KeyStart),
                                                 static_cast<size_t>(value.End - entry.KeyStart)));
    }
    std::string added;
    for (size_t i = 0; i < PreferenceFlags.size(); ++i)
        if (!flagKept[i] && preferences.*PreferenceFlags[i].Field != 0)
            added += " " + std::string(PreferenceFlags[i].Key) + " true";
    if (!directionKept && preferences.Direction != DirectionCode::L2R)
        added += " /Direction /R2L";
    if (fullScreen && !nonFullScreenKept)
        added += NonFullScreenEntry(preferences.NonFullScreenPageMode);
    added += AddedEntries(edits);
    if (kept.empty() && added.empty() && !fullScreen)
        return {};
    return "/ViewerPreferences <<" + kept + added + " >>\n";
}

std::string ViewerPreferencesEntry(const TPDFViewerPreferences& preferences, uint8_t pageMode,
                                   const std::vector<TPDFEntryEdit>& edits)
{
    const bool fullScreen = pageMode == PageModeCode::FullScreen;
    const bool any = preferences.HideToolbar || preferences.HideMenubar || preferences.HideWindowUI ||
                     preferences.Direction || preferences.FitWindow || preferences.CenterWindow ||
                     preferences.DisplayDocTitle;
    const std::string added = AddedEntries(edits);
    if (!any && !fullScreen && added.empty())
        return {};
    std::string text = "/ViewerPreferences <<";
    const std::array<std::pair<uint8_t, std::string_view>, 7> flags = {{
        {preferences.HideToolbar, " /HideToolbar true"},
        {preferences.HideMenubar, " /HideMenubar true"},
        {preferences.HideWindowUI, " /HideWindowUI true"},
        {preferences.FitWindow, " /FitWindow true"},
        {preferences.CenterWindow, " /CenterWindow true"},
        {preferences.DisplayDocTitle, " /DisplayDocTitle true"},
        {preferences.Direction, " /Direction /R2L"},
    }};
    for (const auto& [value, entry] : flags)
        if (value != 0)
            text += entry;
    if (fullScreen)
        text += NonFullScreenEntry(preferences.NonFullScreenPageMode);
    return text + added + " >>\n";
}

// The view entry of a decoded key name ("PageMode"), or kViewEntryCount.
size_t EntryOfKey(std::string_view name)
{
    for (size_t i = 0; i < kViewEntryCount; ++i)
        if (kViewKeys[i].substr(1) == name)
            return i;
    return kViewEntryCount;
}

// One rewrite of the old catalog into `out`, which already holds the new header.
class CatalogRewrite {
public:
    // `topLevelKeys`: where the catalog's own view keys stand in `source` (none when the catalog
    // could not be parsed: then every such key directly inside the catalog's dictionary counts).
    // `oldPreferences`: the old /ViewerPreferences dictionary's text, empty when there is none.
    CatalogRewrite(TPDFAnalyst& analyst, ByteStream& source, const TPDFDocView& view, const TPDFChangeSet& changes,
                   std::string& out, const std::optional<std::set<int64_t>>& topLevelKeys, std::string oldPreferences)
        : analyst_(analyst),
          source_(source),
          lexer_(source),
          view_(view),
          out_(out),
          topLevelKeys_(topLevelKeys),
          oldPreferences_(std::move(oldPreferences)),
          removeMetadata_(changes.RemoveMetadata),
          preferenceEdits_(changes.PreferenceEntries),
          language_(EditOf(changes.CatalogEntries, kViewKeys[kLang]))
    {
        const std::array<bool, kViewEntryCount> changed = {changes.OpenAction, changes.PageMode, changes.PageLayout,
                                                           changes.ViewerPreferences || !preferenceEdits_.empty(),
                                                           language_ != nullptr};
        // An entry that did not change counts as written: the old one is copied, or none added.
        for (size_t i = 0; i < kViewEntryCount; ++i) {
            changed_[i] = changed[i];
            written_[i] = !changed[i];
        }
    }

    void Run()
    {
        const int64_t limit = NextListedStart();
        for (;;) {
            // A string or bracket that never closes would carry the copy into the objects after it.
            if (source_.Position() > limit)
                Fail();
            mark_ = source_.Position();
            // The white space and comments before a token are copied with it: a comment is white
            // space to every reader, and everything but the changed entries stays as it was.
            const Token token = lexer_.Next();
            if (token.Kind == TokenKind::End)
                // No "endobj" before the data ends: the catalog's end is unknown.
                Fail();
            if (token.IsKeyword("endobj")) {
                CopyPending();
                break;
            }
            if (token.IsKeyword("obj") || token.IsKeyword("stream"))
                // The catalog has no end of its own: the next object must not become part of it.
                Fail();
            if (const size_t entry = EntryOf(token); entry < kViewEntryCount && IsTopLevelKey(token)) {
                ReplaceEntry(entry, token);
                continue;
            }
            if (removeMetadata_ && token.Kind == TokenKind::Name && token.Text == "Metadata" && IsTopLevelKey(token)) {
                Copy(mark_, token.Offset);
                SkipValue();
                continue;
            }
            Nest(open_, token);
            CopyPending();
            // Missing entries go before the catalog's own ">>": remembered where it was written,
            // since a ">" in a kept comment or string after it would mislead a search.
            if (token.Kind == TokenKind::DictClose && open_.empty())
                close_ = out_.size() - static_cast<size_t>(source_.Position() - token.Offset);
        }
        // Brackets left open would make the copy end inside its own dictionary.
        if (!open_.empty() || source_.Position() > limit)
            Fail();
        InsertMissingEntries();
    }

private:
    // The view entry of a key token, or kViewEntryCount.
    static size_t EntryOf(const Token& token)
    {
        return token.Kind == TokenKind::Name ? EntryOfKey(token.Text) : kViewEntryCount;
    }

    // Where the first object or section listed after the catalog begins: the catalog ends before it.
    int64_t NextListedStart() const
    {
        const int64_t start = source_.Position();
        int64_t next = source_.Size();
        // A catalog copied out of an object stream holds nothing else.
        if (&source_ != analyst_.Stream())
            return next;
        return std::min(next, analyst_.NextObjectStart(start));
    }

    // Opens or closes a bracket; a close that does not match the innermost open bracket means
    // the catalog's structure cannot be trusted. A dictionary counts as two "<", so that a lone
    // ">" closes half of one; a hexadecimal string is a single token and nests nothing.
    void Nest(std::string& open, const Token& token) const
    {
        switch (token.Kind) {
        case TokenKind::DictOpen: open += "<<"; break;
        case TokenKind::ArrayOpen: open += '['; break;
        case TokenKind::DictClose:
            Close(open, '<');
            Close(open, '<');
            break;
        case TokenKind::ArrayClose: Close(open, '['); break;
        case TokenKind::Unexpected:
            if (token.Text == ">")
                Close(open, '<');
            break;
        default: break;
        }
    }

    void Close(std::string& open, char opening) const
    {
        if (open.empty() || open.back() != opening)
            Fail();
        open.pop_back();
    }

    [[noreturn]] void Fail() const
    {
        throw EPdfError(std::string(message::kBadCatalog), analyst_.RootId(), source_.Position());
    }

    // The source from `from` to `to` appended to the copy; the source stays where it stood.
    void Copy(int64_t from, int64_t to)
    {
        if (to > from)
            out_ += source_.ReadSpan(from, to);
    }

    void CopyPending() { Copy(mark_, source_.Position()); }

    // True for a key of the catalog itself: a /PageMode inside a nested dictionary, or a name in
    // an array or in value position, is copied like any other token.
    bool IsTopLevelKey(const Token& token) const
    {
        if (!topLevelKeys_)
            return open_ == "<<";
        return topLevelKeys_->count(token.Offset) != 0;
    }

    std::string EntryText(size_t entry) const
    {
        switch (entry) {
        case kOpenAction: return OpenActionEntry(analyst_, view_.OpenAction);
        case kPageMode: return PageModeEntry(view_.PageMode, view_.PageModeName);
        case kPageLayout: return PageLayoutEntry(view_.PageLayout, view_.PageLayoutName);
        case kLang: return language_->Value.empty() ? std::string() : "/Lang " + language_->Value + "\n";
        default:
            if (!oldPreferences_.empty())
                return MergedViewerPreferences(oldPreferences_, view_.ViewerPreferences, view_.PageMode,
                                               preferenceEdits_);
            return ViewerPreferencesEntry(view_.ViewerPreferences, view_.PageMode, preferenceEdits_);
        }
    }

    // An unchanged entry is copied as it stands, key and value; a changed one is
    // replaced where it stood, and a second occurrence of it only dropped.
    void ReplaceEntry(size_t entry, const Token& key)
    {
        if (!changed_[entry]) {
            SkipValue();
            CopyPending();
            return;
        }
        Copy(mark_, key.Offset);
        if (!written_[entry])
            out_ += EntryText(entry);
        SkipValue();
        written_[entry] = true;
    }

    // Past one value of any form: a dictionary or array up to its matching close, a
    // reference, or a single token (a string of either kind is one).
    void SkipValue()
    {
        const Token token = lexer_.Next();
        switch (token.Kind) {
        case TokenKind::End: Fail();
        case TokenKind::DictClose:
        case TokenKind::ArrayClose:
            // No value before the dictionary closes: leave the close to the copy.
            source_.Seek(token.Offset);
            break;
        case TokenKind::Unexpected:
            if (token.Text == ">" || token.Text == ")")
                source_.Seek(token.Offset);
            break;
        case TokenKind::DictOpen:
        case TokenKind::ArrayOpen: SkipNested(token); break;
        case TokenKind::Integer:
            if (token.IsUnsignedInteger())
                SkipReferenceTail(source_);
            break;
        case TokenKind::Keyword:
            if (token.Text == "endobj")
                Fail();
            break;
        default: break;
        }
    }

    void SkipNested(const Token& first)
    {
        std::string open;
        Nest(open, first);
        while (!open.empty()) {
            const Token token = lexer_.Next();
            Nest(open, token);
            if (token.Kind == TokenKind::End || token.IsKeyword("endobj"))
                Fail();
        }
    }

    void InsertMissingEntries()
    {
        bool missing = false;
        for (const bool written : written_)
            missing = missing || !written;
        if (!missing)
            return;
        // No ">>" closed the catalog's dictionary: there is no place for an entry.
        if (!close_)
            Fail();
        std::string entries = "\n";
        for (size_t i = 0; i < kViewEntryCount; ++i)
            if (!written_[i])
                entries += EntryText(i);
        out_.insert(*close_, entries);
    }

    TPDFAnalyst& analyst_;
    ByteStream& source_;
    Lexer lexer_;
    const TPDFDocView& view_;
    std::string& out_;
    int64_t mark_ = 0;
    // The brackets of the copied text still open, innermost last.
    std::string open_;
    // Where in `out_` the ">>" that closed the catalog's dictionary stands.
    std::optional<size_t> close_;
    std::array<bool, kViewEntryCount> changed_{};
    std::array<bool, kViewEntryCount> written_{};
    const std::optional<std::set<int64_t>>& topLevelKeys_;
    const std::string oldPreferences_;
    const bool removeMetadata_;
    const std::vector<TPDFEntryEdit>& preferenceEdits_;
    // The new /Lang, when it changes.
    const TPDFEntryEdit* language_;
};

// The old /ViewerPreferences dictionary's text, decrypted: written in the catalog or an
// object of its own. Empty when there is none or it cannot be read.
std::string OldPreferencesText(TPDFAnalyst& analyst, ByteStream& source, const PdfObject& value)
{
    try {
        if (value.Type == PdfObject::Kind::Dictionary)
            return source.ReadSpan(value.Start, value.End);
        if (value.Type != PdfObject::Kind::Reference || !analyst.IsValidId(static_cast<int32_t>(value.Integer)))
            return {};
        const auto id = static_cast<int32_t>(value.Integer);
        const std::unique_ptr<MemoryStream> copy = analyst.GetObjectStream(id);
        ObjectParser parser(*copy, id);
        const PdfObject object = parser.ParseIndirect();
        if (object.Type != PdfObject::Kind::Dictionary)
            return {};
        return copy->ReadSpan(object.Start, object.End);
    } catch (const EPdfError&) {
        return {};
    }
}

}  // namespace

std::string TPDFParavel::CatalogObject(TPDFAnalyst& analyst)
{
    const int32_t root = analyst.RootId();
    if (!analyst.Stream() || !analyst.IsValidId(root) || !analyst.Objects().HasBytes(root))
        throw EPdfError(std::string(message::kDamagedPdf), root);
    if (!MemManager)
        throw EInvalidOperation("オブジェクトの記録領域がありません。");
    PositionKeeper keep(*analyst.Stream());
    // The catalog's bytes wherever they live; one from an object stream is written as a plain object.
    ObjectBytes catalog = analyst.Objects().Open(root);
    ByteStream* source = catalog.Stream;
    // An encrypted catalog in the file is rewritten from its decrypted copy (one from an object
    // stream is plain already); either way it is encrypted again for its new number below.
    // A catalog without "endobj" is rewritten from its copy too, which ends where the next
    // object begins and has the end it lacks.
    std::unique_ptr<MemoryStream> decrypted;
    const bool inFile = analyst.Objects().Place(root) == ObjectPlace::InFile;
    bool endsAtNextObject = false;
    if (inFile && !analyst.Security()) {
        try {
            endsAtNextObject = analyst.NextObjectStart(catalog.Start) == catalog.Start + analyst.GetObjectSize(root);
        } catch (const EPdfError&) {
            // Not measurable: the rewrite below refuses it.
        }
    }
    if (inFile && (analyst.Security() || endsAtNextObject)) {
        try {
            decrypted = analyst.GetObjectStream(root);
        } catch (const EPdfError&) {
            throw EPdfError(std::string(message::kBadCatalog), root, catalog.Start);
        }
        catalog.Start = 0;
        source = decrypted.get();
    }
    // The catalog parsed: where its own view keys stand, and its old viewer preferences.
    std::optional<std::set<int64_t>> topLevelKeys;
    std::string oldPreferences;
    {
        PositionKeeper keepSource(*source);
        source->Seek(catalog.Start);
        try {
            ObjectParser parser(*source, -1);
            const PdfObject parsed = parser.ParseIndirect();
            if (parsed.Type == PdfObject::Kind::Dictionary) {
                topLevelKeys.emplace();
                for (const PdfEntry& entry : parsed.Entries) {
                    if (EntryOfKey(entry.first) < kViewEntryCount || entry.first == "Metadata")
                        topLevelKeys->insert(entry.KeyStart);
                    if (entry.first == "ViewerPreferences")
                        oldPreferences = OldPreferencesText(analyst, *source, entry.second);
                }
            }
        } catch (const EPdfError&) {
            // A catalog the parser refuses is rewritten token by token, as it always was.
        }
    }
    source->Seek(catalog.Start);
    SkipObjectHeader(*source);
    const int32_t number = MemManager->Count + 1;
    std::string text = Decimal(number) + " 0 obj\n";
    CatalogRewrite(analyst, *source, DocView, Changes, text, topLevelKeys, oldPreferences).Run();
    return EncryptObjectStrings(analyst.Security(), text + "\n", number, 0);
}

void TPDFParavel::WriteCatalog(TPDFAnalyst& analyst, ByteStream& output)
{
    WriteObject(output, CatalogObject(analyst), writtenCatalog_);
}

}  // namespace pdfparavel
