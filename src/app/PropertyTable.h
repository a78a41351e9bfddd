#pragma once

// Every document property a user edits, one row each: where it lives in the file, what kind of
// value it is, and how the window, the command line and JSON name it. The form logic, the
// command line's options and help, show (text and JSON), --from, --from-json and --dry-run all
// read this table; a new property is one more row (see docs/DEVELOPING.md).
//
// The page layout, page mode and open action are not rows: their controls combine several
// entries (full screen and the mode outside it, the zoom list and the page box) and keep their
// own mappings in MainFormLogic.

#include "app/MainFormLogic.h"
#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "model/XmpMetadata.h"
#include "writer/PDFParavel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdfparavel {

// Where a property's value is stored.
enum class TPropertyPlace {
    Info,               // the information dictionary
    ViewerPreferences,  // the catalog's /ViewerPreferences dictionary
    Catalog,            // the catalog itself
};

// What kind of value it is.
enum class TPropertyKind {
    Text,    // a text string; empty removes it
    Date,    // a date; the box shows it as "yyyy/mm/dd hh:mm:ss"
    Flag,    // an on/off viewer preference, shown as 0 or 1
    Choice,  // one of Choices, kept as its index (0 the first)
    // An entry of its own, held as text and empty while the file has none:
    Name,        // one of Choices, written as a PDF name
    Boolean,     // true or false
    Number,      // a whole number from Minimum to Maximum
    Language,    // a language tag ("ja-JP"), written as a text string
    PageRanges,  // pairs of first and last page within the page count, "1-3,7-7"
};

struct TProperty {
    // The key in show --json's group for the place ("info", "view.ViewerPreferences").
    std::string_view JsonKey;
    TPropertyPlace Place;
    // The entry's key as written in the file.
    std::string_view PdfKey;
    TPropertyKind Kind;
    // The command line's option without "--" (a flag also takes "--no-" before it), the
    // placeholder of its value, and what --help says of it.
    std::string_view Option;
    std::string_view Argument;
    std::string_view Help;
    // The line's label in show's text.
    std::string_view ShowLabel;
    // The window's control: its text, its check or its list index, by kind.
    std::string TMainFormState::*Text = nullptr;
    bool TMainFormState::*Check = nullptr;
    int TMainFormState::*Index = nullptr;
    // The model's value: an information text, or a viewer preference code.
    std::string TPDFDocInfo::*InfoText = nullptr;
    const std::string& (TPDFDocInfo::*InfoDate)() const = nullptr;
    uint8_t TPDFViewerPreferences::*Preference = nullptr;
    // The change a save is told of when the control no longer holds what the file gave.
    bool TPDFChangeSet::*Change = nullptr;
    // The XMP property that mirrors it, if any.
    std::optional<TXmpField> XmpTwin = std::nullopt;
    // A choice's values as the command line takes them (any letter case), and as show's text
    // and the window's list give them.
    std::span<const std::string_view> Choices = {};
    std::span<const std::string_view> ShownChoices = {};
    // A number's range.
    int Minimum = 0;
    int Maximum = 0;
};

inline constexpr std::array<std::string_view, 2> DirectionChoices = {"L2R", "R2L"};
inline constexpr std::array<std::string_view, 3> TrappedChoices = {"True", "False", "Unknown"};
inline constexpr std::array<std::string_view, 2> PrintScalingChoices = {"None", "AppDefault"};
inline constexpr std::array<std::string_view, 3> DuplexChoices = {"Simplex", "DuplexFlipShortEdge",
                                                                  "DuplexFlipLongEdge"};

// In the order show --json and --help list them.
inline constexpr std::array<TProperty, 22> Properties = {{
    {.JsonKey = "Title",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/Title",
     .Kind = TPropertyKind::Text,
     .Option = "title",
     .Argument = "T",
     .Help = "タイトル",
     .ShowLabel = "タイトル",
     .Text = &TMainFormState::Edit3,
     .InfoText = &TPDFDocInfo::Title,
     .Change = &TPDFChangeSet::Title,
     .XmpTwin = TXmpField::Title},
    {.JsonKey = "Subject",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/Subject",
     .Kind = TPropertyKind::Text,
     .Option = "subject",
     .Argument = "T",
     .Help = "サブタイトル",
     .ShowLabel = "サブタイトル",
     .Text = &TMainFormState::Edit4,
     .InfoText = &TPDFDocInfo::Subject,
     .Change = &TPDFChangeSet::Subject,
     .XmpTwin = TXmpField::Subject},
    {.JsonKey = "Author",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/Author",
     .Kind = TPropertyKind::Text,
     .Option = "author",
     .Argument = "T",
     .Help = "作成者",
     .ShowLabel = "作成者 ",
     .Text = &TMainFormState::Edit5,
     .InfoText = &TPDFDocInfo::Author,
     .Change = &TPDFChangeSet::Author,
     .XmpTwin = TXmpField::Author},
    {.JsonKey = "Keywords",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/Keywords",
     .Kind = TPropertyKind::Text,
     .Option = "keywords",
     .Argument = "T",
     .Help = "キーワード",
     .ShowLabel = "キーワード ",
     .Text = &TMainFormState::Edit6,
     .InfoText = &TPDFDocInfo::Keywords,
     .Change = &TPDFChangeSet::Keywords,
     .XmpTwin = TXmpField::Keywords},
    {.JsonKey = "Creator",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/Creator",
     .Kind = TPropertyKind::Text,
     .Option = "creator",
     .Argument = "T",
     .Help = "作成 (アプリケーション)",
     .ShowLabel = "作成 ",
     .Text = &TMainFormState::Edit2,
     .InfoText = &TPDFDocInfo::Creator,
     .Change = &TPDFChangeSet::Creator,
     .XmpTwin = TXmpField::Creator},
    {.JsonKey = "Producer",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/Producer",
     .Kind = TPropertyKind::Text,
     .Option = "producer",
     .Argument = "T",
     .Help = "PDF変換",
     .ShowLabel = "PDF変換 ",
     .Text = &TMainFormState::Edit7,
     .InfoText = &TPDFDocInfo::Producer,
     .Change = &TPDFChangeSet::Producer,
     .XmpTwin = TXmpField::Producer},
    {.JsonKey = "CreationDate",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/CreationDate",
     .Kind = TPropertyKind::Date,
     .Option = "creation-date",
     .Argument = "D",
     .Help = "作成日時",
     .ShowLabel = "作成日時",
     .Text = &TMainFormState::Edit8,
     .InfoDate = &TPDFDocInfo::CreationDate,
     .Change = &TPDFChangeSet::CreationDate,
     .XmpTwin = TXmpField::CreationDate},
    {.JsonKey = "ModDate",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/ModDate",
     .Kind = TPropertyKind::Date,
     .Option = "mod-date",
     .Argument = "D",
     .Help = "更新日時",
     .ShowLabel = "更新日時",
     .Text = &TMainFormState::Edit11,
     .InfoDate = &TPDFDocInfo::ModDate,
     .Change = &TPDFChangeSet::ModDate,
     .XmpTwin = TXmpField::ModDate},
    {.JsonKey = "HideToolbar",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/HideToolbar",
     .Kind = TPropertyKind::Flag,
     .Option = "hide-toolbar",
     .Argument = "",
     .Help = "ツールバーを非表示",
     .ShowLabel = "ツールバーを非表示",
     .Check = &TMainFormState::CheckBox13,
     .Preference = &TPDFViewerPreferences::HideToolbar},
    {.JsonKey = "HideMenubar",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/HideMenubar",
     .Kind = TPropertyKind::Flag,
     .Option = "hide-menubar",
     .Argument = "",
     .Help = "メニューバーを非表示",
     .ShowLabel = "メニューバーを非表示",
     .Check = &TMainFormState::CheckBox12,
     .Preference = &TPDFViewerPreferences::HideMenubar},
    {.JsonKey = "HideWindowUI",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/HideWindowUI",
     .Kind = TPropertyKind::Flag,
     .Option = "hide-window-ui",
     .Argument = "",
     .Help = "ウインドウコントロールを非表示",
     .ShowLabel = "ウインドウコントロールを非表示",
     .Check = &TMainFormState::CheckBox14,
     .Preference = &TPDFViewerPreferences::HideWindowUI},
    {.JsonKey = "FitWindow",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/FitWindow",
     .Kind = TPropertyKind::Flag,
     .Option = "fit-window",
     .Argument = "",
     .Help = "ページにウインドウサイズを合わせる",
     .ShowLabel = "ページにウインドウサイズを合わせる",
     .Check = &TMainFormState::CheckBox8,
     .Preference = &TPDFViewerPreferences::FitWindow},
    {.JsonKey = "CenterWindow",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/CenterWindow",
     .Kind = TPropertyKind::Flag,
     .Option = "center-window",
     .Argument = "",
     .Help = "ウインドウを画面中央に配置",
     .ShowLabel = "ウインドウを画面中央に配置",
     .Check = &TMainFormState::CheckBox9,
     .Preference = &TPDFViewerPreferences::CenterWindow},
    {.JsonKey = "Direction",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/Direction",
     .Kind = TPropertyKind::Choice,
     .Option = "direction",
     .Argument = "D",
     .Help = "綴じ方: 0/L2R (左綴じ) または 1/R2L (右綴じ)",
     .ShowLabel = "綴じ方",
     .Index = &TMainFormState::ComboBox1,
     .Preference = &TPDFViewerPreferences::Direction,
     .Choices = DirectionChoices,
     .ShownChoices = DirectionItems},
    {.JsonKey = "DisplayDocTitle",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/DisplayDocTitle",
     .Kind = TPropertyKind::Flag,
     .Option = "display-doc-title",
     .Argument = "",
     .Help = "文書タイトルを表示",
     .ShowLabel = "文書タイトルを表示",
     .Check = &TMainFormState::CheckBox11,
     .Preference = &TPDFViewerPreferences::DisplayDocTitle},
    {.JsonKey = "PrintScaling",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/PrintScaling",
     .Kind = TPropertyKind::Name,
     .Option = "print-scaling",
     .Argument = "S",
     .Help = "印刷のページの拡大/縮小: None (しない) または AppDefault (アプリケーションの既定)",
     .ShowLabel = "印刷の拡大/縮小",
     .Text = &TMainFormState::PrintScaling,
     .Choices = PrintScalingChoices},
    {.JsonKey = "Duplex",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/Duplex",
     .Kind = TPropertyKind::Name,
     .Option = "duplex",
     .Argument = "D",
     .Help = "両面印刷: Simplex (片面) DuplexFlipShortEdge (短辺とじ) DuplexFlipLongEdge (長辺とじ)",
     .ShowLabel = "両面印刷",
     .Text = &TMainFormState::Duplex,
     .Choices = DuplexChoices},
    {.JsonKey = "PickTrayByPDFSize",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/PickTrayByPDFSize",
     .Kind = TPropertyKind::Boolean,
     .Option = "pick-tray-by-pdf-size",
     .Argument = "B",
     .Help = "PDF のページサイズで用紙トレイを選択: true または false",
     .ShowLabel = "ページサイズで用紙トレイを選択",
     .Text = &TMainFormState::PickTrayByPDFSize},
    {.JsonKey = "PrintPageRange",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/PrintPageRange",
     .Kind = TPropertyKind::PageRanges,
     .Option = "print-page-range",
     .Argument = "R",
     .Help = "印刷するページ範囲: 最初-最後 をコンマで区切る (1-3,7-7)",
     .ShowLabel = "印刷するページ範囲",
     .Text = &TMainFormState::PrintPageRange},
    {.JsonKey = "NumCopies",
     .Place = TPropertyPlace::ViewerPreferences,
     .PdfKey = "/NumCopies",
     .Kind = TPropertyKind::Number,
     .Option = "num-copies",
     .Argument = "N",
     .Help = "印刷部数: 1-5",
     .ShowLabel = "印刷部数",
     .Text = &TMainFormState::NumCopies,
     .Minimum = 1,
     .Maximum = 5},
    {.JsonKey = "TrappedValue",
     .Place = TPropertyPlace::Info,
     .PdfKey = "/Trapped",
     .Kind = TPropertyKind::Name,
     .Option = "trapped",
     .Argument = "T",
     .Help = "トラッピング: True、False または Unknown",
     .ShowLabel = "トラッピング",
     .Text = &TMainFormState::Trapped,
     .XmpTwin = TXmpField::Trapped,
     .Choices = TrappedChoices},
    {.JsonKey = "Lang",
     .Place = TPropertyPlace::Catalog,
     .PdfKey = "/Lang",
     .Kind = TPropertyKind::Language,
     .Option = "lang",
     .Argument = "L",
     .Help = "文書の言語: 言語タグ (ja、ja-JP、en-US など)",
     .ShowLabel = "言語",
     .Text = &TMainFormState::Language},
}};

// The row of a JSON key in its place's group; null for none.
const TProperty* PropertyOfJsonKey(TPropertyPlace place, std::string_view key);

// The rows of one kind in one place, in table order (what a loop over "the six texts" reads).
template <typename Visit>
constexpr void ForEachProperty(TPropertyPlace place, TPropertyKind kind, Visit&& visit)
{
    for (const TProperty& property : Properties)
        if (property.Place == place && property.Kind == kind)
            visit(property);
}

// An entry row: a property held as text, set or removed on its own.
constexpr bool IsEntryKind(TPropertyKind kind)
{
    return kind >= TPropertyKind::Name;
}

// The text form of an entry row's value as the file writes it ("/Simplex" gives "Simplex",
// "[1 3 7 7]" gives "1-3,7-7"); empty for a value of another form.
std::string EntryText(const TProperty& property, std::string_view value);
// The same for the last entry of the row's key among `entries`; empty when there is none.
std::string EntryTextOf(const TProperty& property, const std::vector<TPDFRawEntry>& entries);

// The value an entry row writes for a text the user gave, checked; the text is set to its
// spelling in the list ("simplex" becomes "Simplex"). Empty with `problem` set (a message in
// Japanese) when the text does not fit the row; pageCount bounds page ranges.
std::string EntryValue(const TProperty& property, std::string& text, int32_t pageCount, std::string& problem);

// The information dictionary's standard keys, and /Trapped: no custom entry takes their names.
bool IsStandardInfoKey(std::string_view name);
// Why a custom key's name cannot be used ("" when it can): it must be a name that is not one
// of the standard keys.
std::string CustomKeyProblem(std::string_view name);
// A name as written after "/", with "#xx" for the bytes a name cannot hold; and back.
std::string EncodeNameBytes(std::string_view name);
std::string DecodeNameBytes(std::string_view written);
// The custom entries of an information dictionary as read: each key besides the standard ones
// whose value is a text string, its last occurrence, in file order.
std::vector<std::pair<std::string, std::string>> CustomEntriesOf(const std::vector<TPDFRawEntry>& entries);

// The index of a choice given as its index or its value (any letter case, "/" before it or
// not); -1 for neither.
int ChoiceIndexOf(const TProperty& property, std::string_view given);

}  // namespace pdfparavel
