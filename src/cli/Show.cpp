/*
 * Prints a PDF file's structure and document properties, either as readable text or as JSON.
 * ShowFiles walks the paths, advancing a progress display on err, and hands each one to ShowOne.
 * ShowOne loads the document, plus a HistoryReport built from its analyst when --history is given,
 * and reports a read failure instead of printing. The readable path fills a string buffer through
 * WriteReadable and the encryption, repair and signature writers, then appends the history. The
 * JSON path emits one object per file.
 */
#include "Show.h"

#include "Files.h"
#include "Json.h"
#include "Properties.h"
#include "Revisions.h"

#include "app/PropertyTable.h"
#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "platform/Errors.h"
#include "reader/PDFAnalyst.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"
#include "writer/PDFParavel.h"

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>

namespace pdfparavel::cli {

namespace {

// The PDF name of a code; "なし" for the code of an absent or unknown value.
template <size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, unsigned code)
{
    // An out-of-range code and an empty slot both fall back to the placeholder, so code 5 with N =
    // 4 never indexes the array.
    return code < N && !names[code].empty() ? names[code] : std::string_view("なし");
}

// A view value by its code, or as written when the list has no code for it.
template <size_t N>
std::string ViewName(const TPDFDocView& view, std::string_view key, const std::array<std::string_view, N>& names,
                     uint8_t code)
{
    // A non-empty result means the file holds a value the list has no code for. That value is
    // shown as written, followed by a note, instead of the name its code would give.
    const std::string unlisted = UnlistedViewValue(view, key, code);
    if (unlisted.empty())
        return std::string(NameOf(names, code));
    return unlisted + " (一覧にない値です。変更しなければそのまま残ります)";
}

// The separator goes before every item but the first, so an empty list gives an empty string.
std::string Join(const StringList& items, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? std::string(separator) : std::string()) + items[i];
    return out;
}

// The same joining for object numbers, each turned to decimal text: {3, 7, 12} with " " gives "3 7
// 12".
std::string Join(const PageObjects& numbers, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < numbers.size(); ++i)
        out += (i ? std::string(separator) : std::string()) + std::to_string(numbers[i]);
    return out;
}

// After a readable line: what the XMP metadata says where it disagrees with the line.
std::string XmpMark(const Document& document, TXmpField field)
{
    // Without an XMP packet there is nothing to compare, so no mark is added.
    if (!document.Xmp)
        return {};
    // The whole information dictionary is compared with the XMP on every call, but the mark
    // appears only when the field passed in is among those that disagree.
    const std::vector<TXmpField> differing = DisagreeingFields(document.Info, *document.Xmp);
    if (std::find(differing.begin(), differing.end(), field) == differing.end())
        return {};
    // The XMP values are indexed by the field's enumerator, and an absent value is shown as the
    // placeholder.
    const std::optional<std::string>& value = (*document.Xmp)[static_cast<size_t>(field)];
    return "  ※XMPと不一致 (XMP : " + (value ? *value : std::string("なし")) + ")";
}

// The entry rows of one place that the file gives, one line each.
void WriteEntries(TPropertyPlace place, const std::vector<TPDFRawEntry>& entries, std::ostream& out)
{
    // Rows follow the order of the property table. Only entry-kind properties of the requested
    // place are considered, and an empty text means the file gives no such entry, so that row is
    // left out.
    for (const TProperty& property : Properties) {
        if (property.Place != place || !IsEntryKind(property.Kind))
            continue;
        if (const std::string text = EntryTextOf(property, entries); !text.empty())
            out << property.ShowLabel << " : " << text << "\n";
    }
}

// A choice as show's text gives it; an index beyond the list shows as its last value.
std::string ShownChoice(const TProperty& property, unsigned index)
{
    // Clamping the index keeps a stored value beyond the list from reading past it. For example,
    // index 9 with three choices shows the third choice.
    return std::string(property.ShownChoices[std::min<size_t>(index, property.ShownChoices.size() - 1)]);
}

std::string DisplayDate(const std::string& date)
{
    std::string display;
    // FormatPdfDate writes its readable form of the raw PDF date into the out-parameter.
    FormatPdfDate(date, display);
    return display;
}

void WriteReadable(const Document& document, std::ostream& out)
{
    const TPDFAnalyst& analyst = document.Analyst;
    const TPDFDocInfo& info = document.Info;
    const TPDFDocView& view = document.View;
    const TPDFOpenAction& action = view.OpenAction;
    const TPDFViewerPreferences& preferences = view.ViewerPreferences;
    const PdfRect box = analyst.MediaBox();
    // Maps the open action's page object to its number among document.Pages. A negative result is
    // printed as "-".
    const int32_t pageNumber = PageNumberOfObject(action.PageId, document.Pages);
    out << "ファイル : " << analyst.FileName() << "\n"
        << "PDFのバージョン : " << analyst.Version() << "\n"
        << "総ページ数 : " << analyst.PageCount() << "\n"
        << "ページのオブジェクト番号 : " << Join(document.Pages, " ") << "\n"
        << "用紙サイズ : [" << box.Left << " " << box.Bottom << " " << box.Right << " " << box.Top << "]\n"
        << "オブジェクト数 : " << analyst.ObjectCount() << "  カタログ : " << analyst.RootId()
        << "  文書情報 : " << analyst.InfoId() << "\n"
        << "相互参照テーブル : " << Join(analyst.XrefOffsets(), " ") << "\n"
        << "\n[文書情報]\n";
    // Non-entry properties of the Info place are read through member pointers: InfoText names a
    // string field, and otherwise InfoDate names a getter whose date is formatted. Choice
    // properties that miss the first branch take their index from the viewer preferences.
    for (const TProperty& property : Properties) {
        if (property.Place == TPropertyPlace::Info && !IsEntryKind(property.Kind))
            out << property.ShowLabel << " : "
                << (property.InfoText ? info.*property.InfoText : DisplayDate((info.*property.InfoDate)()))
                << (property.XmpTwin ? XmpMark(document, *property.XmpTwin) : std::string()) << "\n";
        else if (property.Kind == TPropertyKind::Choice)
            out << property.ShowLabel << " : " << ShownChoice(property, preferences.*property.Preference) << "\n";
    }
    // Raw entry rows of the information dictionary follow the table's fixed rows. After them come
    // the custom keys that CustomEntriesOf picks out of the same raw entries.
    WriteEntries(TPropertyPlace::Info, info.RawEntries, out);
    for (const auto& [name, value] : CustomEntriesOf(info.RawEntries))
        out << "カスタム " << name << " : " << value << "\n";
    WriteEntries(TPropertyPlace::Catalog, view.CatalogEntries, out);
    out << "適合規格 : " << ConformanceText(document.Conformance) << "\n";
    out << "\n[表示オプション]\n"
        << "ページモード : " << ViewName(view, "/PageMode", PageModeNames, view.PageMode) << "\n"
        << "ページレイアウト : " << ViewName(view, "/PageLayout", PageLayoutNames, view.PageLayout) << "\n"
        << "オープンアクション : " << NameOf(DestinationKindNames, action.Kind);
    // The zoom factor is printed only for an XYZ destination, using the same number formatting as
    // the JSON output.
    if (action.Kind == DestinationKindCode::XYZ)
        out << " 倍率 " << JsonNumber(action.Zoom);
    out << "  ページ番号 : " << (pageNumber < 0 ? std::string("-") : std::to_string(pageNumber));
    // A named destination is decoded from PDF text encoding before it is printed beside the page
    // number.
    if (!action.DestinationName.empty())
        out << " (名前付きの移動先 " << DecodePdfText(action.DestinationName, false) << ")";
    out << "\n";
    ForEachProperty(TPropertyPlace::ViewerPreferences, TPropertyKind::Flag, [&](const TProperty& property) {
        // The int cast makes the flag print as a number even when its member type is
        // character-sized.
        out << property.ShowLabel << " : " << int(preferences.*property.Preference) << "\n";
    });
    out << "全画面表示を終了したときのページモード : "
        << NameOf(NonFullScreenPageModeNames, preferences.NonFullScreenPageMode) << "\n";
    WriteEntries(TPropertyPlace::ViewerPreferences, view.PreferenceEntries, out);
}

}  // namespace

// The show command's block of the help text, which CliUsage concatenates with the other commands'
// blocks.
const char* const ShowUsage =
    "  pdfparavel-cli show [--json] [--history] [-r] FILE...\n"
    "      ファイルの構造と文書のプロパティを表示します。\n"
    "      --json                     JSON で表示 (複数のファイルは 1 行に 1 ファイルの JSON Lines)\n"
    "      --history                  前の版に残っている文書情報の値も表示\n"
    "      -r                         フォルダーの中の PDF ファイルをすべて (サブフォルダーも)\n";

namespace {

bool ShowOne(const std::string& path, const ShowOptions& options, bool lines, std::ostream& out, std::ostream& err)
{
    Document document;
    // Stays empty unless --history was given, and this is what later decides which output layout
    // is used.
    std::optional<HistoryReport> history;
    // Loading and building the history share one try block, so a failure in either is reported
    // through ReportReadFailure (in JSON when --json) and the file counts as failed.
    try {
        LoadDocument(document, path, options.Password);
        if (options.History)
            history.emplace(document.Analyst);
    } catch (const EPdfError& error) {
        ReportReadFailure(path, document, error, options.Json, out, err);
        return false;
    }
    // The signatures are gathered once and used by both the JSON and the readable output.
    const Json signatures = SignaturesJson(document.Analyst);
    if (options.Json) {
        Json json = DocumentJson(document);
        json["signatures"] = signatures;
        if (!history) {
            // Without history the whole object is dumped at once. Its second argument is false
            // when several paths are shown.
            out << DumpJson(json, !lines) << "\n";
            return true;
        }
        // The history goes out revision by revision, after the rest.
        JsonObjectWriter writer(out, !lines);
        // The members already built are copied into the streaming writer first, so "history" is
        // the last member and each revision entry is written as ForEach yields it.
        for (const auto& [key, value] : json.items())
            writer.Member(key, value);
        writer.BeginArray("history");
        history->ForEach([&writer](const Json& entry) { writer.Item(entry); });
        writer.EndArray();
        writer.End();
        out << "\n";
        return true;
    }
    // The readable body goes out in one piece from the buffer, and the history is then written
    // straight to out.
    std::ostringstream text;
    WriteReadable(document, text);
    WriteEncryptionReadable(document.Analyst, text);
    WriteRepairsReadable(document.Analyst, text);
    WriteSignaturesReadable(signatures, text);
    out << text.str();
    if (history)
        WriteHistoryReadable(*history, out);
    return true;
}

}  // namespace

int Show(const std::string& path, bool json, std::ostream& out, std::ostream& err)
{
    // Only the JSON flag is set; history, password and terminal progress keep their defaults.
    ShowOptions options;
    options.Json = json;
    return ShowFiles({path}, options, out, err);
}

int ShowFiles(const std::vector<std::string>& paths, const ShowOptions& options, std::ostream& out, std::ostream& err)
{
    // More than one path turns on the one-line-per-file JSON form, passed to ShowOne as lines.
    const bool lines = paths.size() > 1;
    Progress progress(err, options.Terminal, paths.size());
    bool failed = false;
    for (size_t i = 0; i < paths.size(); ++i) {
        progress.Next(paths[i]);
        // Readable blocks are separated by a blank line, while JSON output gets no separator.
        if (i > 0 && !options.Json)
            out << "\n";
        // Each file's errors are collected in a buffer, so the progress line is wiped only when
        // there is a message, and the message never lands inside it.
        std::ostringstream message;
        // A failure only sets the flag: later files are still shown, and any single failure makes
        // the status 1.
        failed |= !ShowOne(paths[i], options, lines, out, message);
        if (!message.str().empty()) {
            progress.Wipe();
            err << message.str();
        }
    }
    return failed ? 1 : 0;
}

}  // namespace pdfparavel::cli
