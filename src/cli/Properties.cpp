/*
 * Turns an opened PDF into what the command line reports. LoadDocument fills a Document from the
 * reader in a fixed order. InfoJson, ViewJson and AddEntriesJson walk the shared Properties table
 * to build the info, view and catalog objects that PropertiesJson joins, and DocumentJson puts
 * these after the reader's facts, encryption, XMP and conformance. Because Json keeps insertion
 * order, the order of the assignments here is the order of keys in the output. Failures become a
 * Failure with a message and an exit reason, and FlattenJson gives dotted paths for the leaves.
 */
#include "Properties.h"

#include "Password.h"

#include "app/MainFormLogic.h"
#include "app/PropertyTable.h"
#include "platform/Errors.h"
#include "writer/PDFParavel.h"

#include <ostream>

namespace pdfparavel::cli {

std::string UnlistedViewValue(const TPDFDocView& view, std::string_view key, uint8_t code)
{
    // A nonzero code is a value the lists know, so there is nothing unlisted to report.
    if (code != 0)
        return {};
    // A name the model read (also through a reference); otherwise the value as written.
    const std::string& name = key == "/PageLayout" ? view.PageLayoutName : view.PageModeName;
    // The selection above takes the page mode's name for any key other than /PageLayout.
    if (!name.empty())
        return name;
    std::string value;
    // Falls back to the raw catalog entries; when the key is repeated, the last match wins.
    for (const TPDFRawEntry& entry : view.RawEntries)
        if (entry.Key == key)
            value = entry.Value;
    return value;
}

namespace {

// An entry row's value in JSON: a number or true/false as such, any other as its text; null
// while the file has none.
Json EntryJson(const TProperty& property, const std::string& text)
{
    if (text.empty())
        return nullptr;
    // A Number row's text is read as an int: "3" gives 3.
    if (property.Kind == TPropertyKind::Number)
        return std::stoi(text);
    // Only the exact text true gives true; any other text gives false.
    if (property.Kind == TPropertyKind::Boolean)
        return text == "true";
    return text;
}

void AddEntriesJson(TPropertyPlace place, const std::vector<TPDFRawEntry>& entries, Json& out)
{
    // Rows are taken in table order, so the table fixes the key order of each object.
    for (const TProperty& property : Properties)
        if (property.Place == place && IsEntryKind(property.Kind))
            out[std::string(property.JsonKey)] = EntryJson(property, EntryTextOf(property, entries));
}

Json InfoJson(const TPDFDocInfo& info)
{
    Json out = Json::object();
    // Rows that are not entries read their text through a member pointer, or call a date member
    // function when InfoText is null.
    for (const TProperty& property : Properties)
        if (property.Place == TPropertyPlace::Info && !IsEntryKind(property.Kind))
            out[std::string(property.JsonKey)] =
                property.InfoText ? info.*property.InfoText : (info.*property.InfoDate)();
    // The keys come in this order: Trapped after the table's fields, then the entry rows, then
    // custom.
    out["Trapped"] = info.Trapped;
    AddEntriesJson(TPropertyPlace::Info, info.RawEntries, out);
    Json custom = Json::object();
    // A name seen twice keeps its first position and its last value.
    for (const auto& [name, value] : CustomEntriesOf(info.RawEntries))
        custom[name] = value;
    out["custom"] = std::move(custom);
    return out;
}

Json ViewJson(const Document& document)
{
    const TPDFDocView& view = document.View;
    const TPDFOpenAction& action = view.OpenAction;
    const TPDFViewerPreferences& preferences = view.ViewerPreferences;
    // A negative number means the action's object is not among the listed pages; it becomes null
    // below.
    const int32_t pageNumber = PageNumberOfObject(action.PageId, document.Pages);
    Json openAction = Json::object();
    // Enums are written as their integer codes.
    openAction["Kind"] = int(action.Kind);
    openAction["PageId"] = action.PageId;
    openAction["Generation"] = action.Generation;
    openAction["Left"] = action.Left;
    openAction["Top"] = action.Top;
    openAction["Right"] = action.Right;
    openAction["Bottom"] = action.Bottom;
    openAction["Zoom"] = action.Zoom;
    openAction["PageNumber"] = pageNumber < 0 ? Json() : Json(pageNumber);
    Json preferencesJson = Json::object();
    for (const TProperty& property : Properties)
        if (property.Place == TPropertyPlace::ViewerPreferences && !IsEntryKind(property.Kind))
            preferencesJson[std::string(property.JsonKey)] = int(preferences.*property.Preference);
    preferencesJson["NonFullScreenPageMode"] = int(preferences.NonFullScreenPageMode);
    AddEntriesJson(TPropertyPlace::ViewerPreferences, view.PreferenceEntries, preferencesJson);
    Json out = Json::object();
    out["PageLayout"] = int(view.PageLayout);
    out["PageMode"] = int(view.PageMode);
    // A value the lists have no code for (/TwoPageRight, /UseAttachments) is shown as written;
    // null otherwise. Always present, so that every file's JSON has the same fields.
    const auto unlisted = [](const std::string& value) { return value.empty() ? Json() : Json(value); };
    // The code is passed in, so a value the lists know gives an empty string and therefore null.
    out["PageLayoutValue"] = unlisted(UnlistedViewValue(view, "/PageLayout", view.PageLayout));
    out["PageModeValue"] = unlisted(UnlistedViewValue(view, "/PageMode", view.PageMode));
    out["OpenAction"] = std::move(openAction);
    out["ViewerPreferences"] = std::move(preferencesJson);
    return out;
}

Json NumberList(const StringList& items)
{
    Json out = Json::array();
    for (const std::string& item : items)
        out.push_back(StrToInt64Def(item, -1));
    return out;
}

void Flatten(const Json& value, const std::string& prefix, std::vector<std::pair<std::string, Json>>& out)
{
    // Arrays and scalars are leaves; only objects are descended into.
    if (!value.is_object()) {
        out.emplace_back(prefix, value);
        return;
    }
    // The path grows by one dotted part per level: info, then Title, gives info.Title.
    for (const auto& [key, item] : value.items())
        Flatten(item, prefix.empty() ? key : prefix + "." + key, out);
}

}  // namespace

void LoadDocument(Document& document, const std::string& path, const std::optional<std::string>& password)
{
    // RethrowSecurityError comes right after Open, so pages and properties are read only once it
    // has returned.
    document.Analyst.SetPassword(password);
    document.Analyst.Open(path);
    document.Analyst.RethrowSecurityError();
    document.Analyst.ListPages(&document.Pages);
    document.Info.LoadFromAnalyst(&document.Analyst, true);
    document.View.LoadFromAnalyst(&document.Analyst);
    // Without a readable packet, Xmp and Conformance keep what the Document already held, which is
    // nullopt for a fresh one.
    if (const std::optional<std::string> packet = ReadMetadataPacket(document.Analyst)) {
        document.Xmp = ReadXmpValues(*packet);
        document.Conformance = ReadXmpConformance(*packet);
    }
}

void ReportReadFailure(const std::string& path, const Document& document, const EPdfError& error, bool json,
                       std::ostream& out, std::ostream& err)
{
    const Failure failure = OpenFailure(error, document.Analyst);
    err << path << ": " << failure.Message << "\n";
    // The message always goes to err; the JSON, when asked for, is one compact line on out, so
    // JSON Lines output keeps one object per file.
    if (json)
        out << DumpJson(FailureJson(path, failure), false) << "\n";
}

Json PropertiesJson(const Document& document)
{
    Json out = Json::object();
    out["info"] = InfoJson(document.Info);
    out["view"] = ViewJson(document);
    Json catalog = Json::object();
    // Catalog rows come only from the view's catalog entries.
    AddEntriesJson(TPropertyPlace::Catalog, document.View.CatalogEntries, catalog);
    out["catalog"] = std::move(catalog);
    return out;
}

// The cross-reference sections newest first, each with its offset and kind.
static Json XrefSectionsJson(const TPDFAnalyst& analyst)
{
    Json sections = Json::array();
    // Sections are listed in the order the analyst gives them.
    for (const XrefSection& section : analyst.XrefSections())
        sections.push_back(
            {{"offset", section.Offset}, {"kind", section.Kind == XrefKind::Stream ? "stream" : "table"}});
    return sections;
}

Json DocumentJson(const Document& document)
{
    const TPDFAnalyst& analyst = document.Analyst;
    const PdfRect box = analyst.MediaBox();
    Json out = Json::object();
    out["file"] = analyst.FileName();
    out["version"] = analyst.Version();
    out["objectCount"] = analyst.ObjectCount();
    out["rootId"] = analyst.RootId();
    out["infoId"] = analyst.InfoId();
    out["pagesId"] = analyst.PagesId();
    out["firstPageId"] = analyst.FirstPageId();
    out["outlinesId"] = analyst.OutlinesId();
    out["metadataId"] = analyst.MetadataId();
    out["hasStructTree"] = analyst.HasStructTree();
    out["encrypted"] = analyst.Encrypted();
    out["encryption"] = EncryptionJson(analyst);
    out["pageCount"] = analyst.PageCount();
    out["pages"] = document.Pages;
    out["mediaBox"] = Json::array({box.Left, box.Bottom, box.Right, box.Top});
    out["xrefOffsets"] = NumberList(analyst.XrefOffsets());
    out["xrefSections"] = XrefSectionsJson(analyst);
    // An empty catalog version becomes null rather than an empty string.
    out["catalogVersion"] = analyst.CatalogVersion().empty() ? Json(nullptr) : Json(analyst.CatalogVersion());
    out["linearized"] = analyst.Linearized();
    out["repaired"] = analyst.Repairs();
    // update adds info, view and catalog after the reader's facts; none of those keys is set
    // above, so none is overwritten.
    out.update(PropertiesJson(document));
    // The XMP properties that mirror the information, null without readable metadata.
    Json xmp = nullptr;
    if (document.Xmp) {
        xmp = Json::object();
        // Each of the kXmpFieldCount fields is present, null where the packet has no value for it.
        for (size_t i = 0; i < kXmpFieldCount; ++i) {
            const std::optional<std::string>& value = (*document.Xmp)[i];
            xmp[std::string(XmpFieldNames[i])] = value ? Json(*value) : Json(nullptr);
        }
    }
    out["xmp"] = std::move(xmp);
    out["conformance"] = ConformanceJson(document.Conformance);
    return out;
}

Json ConformanceJson(const std::optional<TXmpConformance>& conformance)
{
    const auto textOrNull = [](const std::string& text) { return text.empty() ? Json() : Json(text); };
    Json out = Json::object();
    // No conformance at all, or an empty part, gives null for that field.
    out["pdfaPart"] = conformance ? textOrNull(conformance->PdfaPart) : Json();
    out["pdfaConformance"] = conformance ? textOrNull(conformance->PdfaConformance) : Json();
    out["pdfuaPart"] = conformance ? textOrNull(conformance->PdfuaPart) : Json();
    return out;
}

std::string ConformanceText(const std::optional<TXmpConformance>& conformance)
{
    std::string text;
    // The conformance letter is appended as it stands: a part of 2 with B gives PDF/A-2B.
    if (conformance && !conformance->PdfaPart.empty())
        text += "PDF/A-" + conformance->PdfaPart + conformance->PdfaConformance;
    if (conformance && !conformance->PdfuaPart.empty())
        text += (text.empty() ? "" : "、") + std::string("PDF/UA-") + conformance->PdfuaPart;
    // When nothing is claimed, including when no conformance was read, the text is なし.
    return text.empty() ? "なし" : text;
}

Json EncryptionJson(const TPDFAnalyst& analyst)
{
    const SecurityHandler* security = analyst.Security();
    // A file with no security handler is plain, and its encryption is null.
    if (!security)
        return nullptr;
    Json out = Json::object();
    // The handler name is written as a fixed string.
    out["handler"] = "Standard";
    out["revision"] = security->Revision();
    out["keyBits"] = security->KeyBits();
    out["method"] = MethodName(security->Method());
    out["userPasswordEmpty"] = security->UserPasswordEmpty();
    out["ownerPassword"] = security->OwnerAuthenticated();
    out["metadataEncrypted"] = security->EncryptsMetadata();
    out["permissions"] = security->AllowedWords();
    out["denied"] = security->DeniedWords();
    return out;
}

namespace {

std::string PermissionLabels(const SecurityHandler& security, bool allowed)
{
    std::string labels;
    for (const PermissionName& name : kPermissionNames) {
        // A name goes in the allowed list when Allows is true and in the denied list otherwise; an
        // empty list reads なし.
        if (security.Allows(name.Value) == allowed)
            labels += (labels.empty() ? "" : "、") + std::string(name.Label);
    }
    return labels.empty() ? "なし" : labels;
}

}  // namespace

void WriteRepairsReadable(const TPDFAnalyst& analyst, std::ostream& out)
{
    for (const std::string& repair : analyst.Repairs())
        out << "修復 : " << repair << "\n";
}

void WriteEncryptionReadable(const TPDFAnalyst& analyst, std::ostream& out)
{
    const SecurityHandler* security = analyst.Security();
    // A plain file prints nothing at all, not even the heading.
    if (!security)
        return;
    out << "\n[暗号化]\n"
        << "方式 : 標準セキュリティハンドラ リビジョン " << security->Revision() << "  "
        << MethodName(security->Method()) << " (" << security->KeyBits() << " ビット)\n"
        << "ユーザーパスワード : " << (security->UserPasswordEmpty() ? "なし (空)" : "あり") << "\n"
        << "所有者パスワードで開いた : " << (security->OwnerAuthenticated() ? "はい" : "いいえ") << "\n"
        << "メタデータの暗号化 : " << (security->EncryptsMetadata() ? "する" : "しない") << "\n"
        << "許可 : " << PermissionLabels(*security, true) << "\n"
        << "禁止 : " << PermissionLabels(*security, false) << "\n";
}

Failure OpenFailure(const EPdfError& error, const TPDFAnalyst& analyst)
{
    // A password error gets the hint on how to give a password, and counts as encrypted.
    if (dynamic_cast<const EPasswordError*>(&error))
        return {error.Detail() + PasswordHint, kReasonEncrypted};
    // Any other error counts as encrypted when the file is encrypted, and as a read failure
    // otherwise.
    return {error.Detail(), analyst.Encrypted() ? kReasonEncrypted : kReasonRead};
}

Json FailureJson(const std::string& path, const Failure& failure)
{
    Json out = Json::object();
    out["file"] = path;
    out["error"] = failure.Message;
    out["exitReason"] = failure.Reason;
    return out;
}

std::vector<std::pair<std::string, Json>> FlattenJson(const Json& object)
{
    std::vector<std::pair<std::string, Json>> out;
    // Starts with an empty prefix, so top-level keys carry no leading dot.
    Flatten(object, "", out);
    return out;
}

}  // namespace pdfparavel::cli
