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

namespace pdfparavel {

// Where a property's value is stored.
enum class TPropertyPlace {
    Info,               // the information dictionary
    ViewerPreferences,  // the catalog's /ViewerPreferences dictionary
};

// What kind of value it is.
enum class TPropertyKind {
    Text,    // a text string; empty removes it
    Date,    // a date; the box shows it as "yyyy/mm/dd hh:mm:ss"
    Flag,    // an on/off viewer preference, shown as 0 or 1
    Choice,  // one of Choices, kept as its index (0 the first)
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
};

inline constexpr std::array<std::string_view, 2> DirectionChoices = {"L2R", "R2L"};

// In the order show --json and --help list them.
inline constexpr std::array<TProperty, 15> Properties = {{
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

// The index of a choice given as its index or its value (any letter case, "/" before it or
// not); -1 for neither.
int ChoiceIndexOf(const TProperty& property, std::string_view given);

}  // namespace pdfparavel
