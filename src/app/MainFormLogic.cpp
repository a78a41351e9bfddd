/*
 * Runs the main window's logic apart from any toolkit, keeping the controls in state_, a copy of
 * state_ as it stood just after the file was shown (shown_), and the open document's analyst and
 * page list. Opening goes through OpenablePath, then TakeDocument, then OpenPath (analyst, page
 * list, information and view loaded into the controls, snapshot taken); on any failure or
 * exception the earlier document is put back. Changes builds the set of edits by comparing state_
 * with shown_, and Modified, the caption and SaveDocument all rely on it. Saving checks the page
 * number, certification, partly read information, rewriting of signed files and the modify
 * permission, then writes either an update or a staged update followed by a whole rewrite. After
 * that it reopens the saved file so that file becomes the new baseline. Dialogs, settings, cursor
 * and screens all go through the shell.
 */
#include "app/MainFormLogic.h"

#include "app/PropertyTable.h"
#include "app/TemplateFormLogic.h"
#include "app/TimeFormLogic.h"
#include "app/m_Link.h"
#include "model/Signatures.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/ScopeGuard.h"
#include "reader/SecurityHandler.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"
#include "writer/Rewrite.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace pdfparavel {

namespace {

// The window size PlaceOnScreens tests against the screens when it decides whether a saved
// position is still visible.
constexpr int MainClientWidth = 548;
constexpr int MainClientHeight = 386;
// The tab CheckPageNumber switches to, so that the refused page number box can be seen and
// focused.
constexpr int PageDisplayOptions = 1;

// Every box of "文書情報" that shows an information value: the texts and the dates.
constexpr auto InfoBoxes = [] {
    // Built at compile time in the order of Properties, holding the text and date boxes only.
    // Every loop that clears, keeps or restores information boxes walks this array, so
    // InfoBeforeRemoval lines up with it index for index.
    std::array<std::string TMainFormState::*, 8> boxes{};
    size_t count = 0;
    for (const TProperty& property : Properties)
        if (property.Kind == TPropertyKind::Text || property.Kind == TPropertyKind::Date)
            boxes[count++] = property.Text;
    return boxes;
}();

// The entry rows of one place as the file gives them: each its last entry, as text.
void ShowEntries(TPropertyPlace place, const std::vector<TPDFRawEntry>& entries, TMainFormState& state)
{
    // Only the properties of the given place that are entry rows are filled; EntryTextOf picks the
    // value from the file's raw entries.
    for (const TProperty& property : Properties) {
        if (property.Place != place || !IsEntryKind(property.Kind))
            continue;
        state.*property.Text = EntryTextOf(property, entries);
    }
}

// The custom entries that differ between what the file gave and what the controls hold: each
// key taken out is removed, each new or changed one set. A key the file gives twice is set
// once, with its last value.
void AddCustomEdits(const std::vector<std::pair<std::string, std::string>>& shown,
                    const std::vector<std::pair<std::string, std::string>>& now, std::vector<TPDFEntryEdit>& edits)
{
    // Returns the last value given under key, so a key repeated in the list resolves to its last
    // occurrence. Returns null when the key is absent.
    const auto valueIn = [](const std::vector<std::pair<std::string, std::string>>& entries,
                            const std::string& key) -> const std::string* {
        const std::string* found = nullptr;
        for (const auto& [name, value] : entries)
            if (name == key)
                found = &value;
        return found;
    };
    // A key the file gave that no longer appears in the controls becomes an edit with an empty
    // value, the removal form.
    for (const auto& [name, value] : shown)
        if (!valueIn(now, name))
            edits.push_back({"/" + EncodeNameBytes(name), ""});
    for (const auto& [name, value] : now) {
        const std::string* before = valueIn(shown, name);
        // Skipped are: a name that appears again later in now (the pointer differs, so only the
        // last occurrence is written), a value equal to the file's, and a name CustomKeyProblem
        // rejects (CheckEntries refuses the save for that one). Example: shown {A:1, B:2} and now
        // {B:3, C:4, C:5} give /A "", /B (3) and /C (5).
        if (valueIn(now, name) != &value || (before && *before == value) || !CustomKeyProblem(name).empty())
            continue;
        std::string body;
        EncodePdfString(value, body);
        // An empty value produces the same empty edit that a removal does, so clearing a custom
        // value removes its key.
        edits.push_back({"/" + EncodeNameBytes(name), value.empty() ? std::string() : "(" + body + ")"});
    }
}

// Fills a printf pattern holding one int into a 32-byte buffer, as in the page label "/ %d".
std::string Formatted(const char* pattern, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// pattern with its one "%s" replaced by text.
std::string Formatted(std::string_view pattern, std::string_view text)
{
    // Only the first "%s" is replaced; a pattern without one comes back unchanged.
    std::string result(pattern);
    if (const size_t at = result.find("%s"); at != std::string::npos)
        result.replace(at, 2, text);
    return result;
}

// The stored PDF date in the form FormatPdfDate writes for display.
std::string DisplayDate(const std::string& date)
{
    std::string display;
    FormatPdfDate(date, display);
    return display;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    // Counts years from March so that February's leap day falls at the end of the counted year.
    // The era is floored for negative years. Traced for 1970-01-01: year 1969, era 4, yearOfEra
    // 369, dayOfYear 306, dayOfEra 135080; 4 times 146097 plus 135080 is 719468, which the last
    // step subtracts to give 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The date of a day count from 1970-01-01.
LocalDateTime CivilFromDays(int64_t days)
{
    // The inverse of DaysFromCivil, using floored eras for days before 1970. Traced for 0: days
    // 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, monthIndex 10, which gives day
    // 1, month 1 and year 369+1600+1, that is 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    LocalDateTime date;
    date.Day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    date.Month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    date.Year = static_cast<int>(yearOfEra + era * 400 + (date.Month <= 2 ? 1 : 0));
    return date;
}

// A moment as minutes since 1970 and seconds, and back.
int64_t MinutesOf(const LocalDateTime& time)
{
    // Minutes since 1970-01-01 00:00 of the stored fields. Seconds are left out and passed
    // separately to TimeOfMinutes.
    return DaysFromCivil(time.Year, time.Month, time.Day) * 1440 + time.Hour * 60 + time.Minute;
}

LocalDateTime TimeOfMinutes(int64_t minutes, int second)
{
    // Floored division, so negative counts land on the day before: minutes -1 gives days -1 and
    // inDay 1439, that is 1969-12-31 23:59.
    const int64_t days = (minutes >= 0 ? minutes : minutes - 1439) / 1440;
    const int64_t inDay = minutes - days * 1440;
    LocalDateTime time = CivilFromDays(days);
    time.Hour = static_cast<int>(inDay / 60);
    time.Minute = static_cast<int>(inDay % 60);
    time.Second = second;
    return time;
}

// Returns -1 unless two digits stand at at. Callers rely on -1 failing their range checks.
int TwoDigitValue(std::string_view text, size_t at)
{
    if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// A stored date's fourteen digits as a time, when every part lies in its range.
std::optional<LocalDateTime> StoredTime(std::string_view date)
{
    // The first fourteen characters must all be kept by DigitsOnly, so the year, month, day, hour,
    // minute and second can each be read as two-digit pairs.
    if (date.size() < 14 || DigitsOnly(date.substr(0, 14)).size() != 14)
        return std::nullopt;
    LocalDateTime time;
    time.Year = TwoDigitValue(date, 0) * 100 + TwoDigitValue(date, 2);
    time.Month = TwoDigitValue(date, 4);
    time.Day = TwoDigitValue(date, 6);
    time.Hour = TwoDigitValue(date, 8);
    time.Minute = TwoDigitValue(date, 10);
    time.Second = TwoDigitValue(date, 12);
    // Out-of-range parts reject the whole date, February 30 included through DaysInMonth. The
    // caller then shows the file's text without a note.
    if (time.Month < 1 || time.Month > 12 || time.Day < 1 || time.Day > DaysInMonth(time.Year, time.Month) ||
        time.Hour > 23 || time.Minute > 59 || time.Second > 59)
        return std::nullopt;
    return time;
}

// The zone a stored date names, in minutes east of UTC: none when it names none (or one
// that cannot be read).
std::optional<int> StoredZone(std::string_view date)
{
    // The zone follows the fourteen digits. Example "20240101120000+09'00": sign '+', hours 9,
    // minutes read after the apostrophe as 0, giving 540. "-05" with nothing after gives -300.
    if (date.size() <= 14)
        return std::nullopt;
    const char sign = date[14];
    if (sign == 'Z')
        return 0;
    if (sign != '+' && sign != '-')
        return std::nullopt;
    const int hours = TwoDigitValue(date, 15);
    int minutes = 0;
    if (date.size() > 18 && date[17] == '\'')
        minutes = TwoDigitValue(date, 18);
    // An unreadable hour comes back as -1 and fails here, so a malformed zone counts as no zone.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return std::nullopt;
    return (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
}

// Writes the date in the layout the date boxes use, "yyyy.mm.dd hh:mm:ss".
std::string DisplayOf(const LocalDateTime& time)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d:%02d:%02d", time.Year, time.Month, time.Day, time.Hour,
                  time.Minute, time.Second);
    return text;
}

// Example: -330 gives "UTC-05:30", and 0 gives plain "UTC".
std::string ZoneName(int offsetMinutes)
{
    if (offsetMinutes == 0)
        return "UTC";
    const int size = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[24];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', size / 60, size % 60);
    return text;
}

// Field by field, so that Changes can tell whether the rebuilt preferences differ.
bool SameViewerPreferences(const TPDFViewerPreferences& a, const TPDFViewerPreferences& b)
{
    return a.HideToolbar == b.HideToolbar && a.HideMenubar == b.HideMenubar && a.HideWindowUI == b.HideWindowUI &&
           a.FitWindow == b.FitWindow && a.CenterWindow == b.CenterWindow && a.Direction == b.Direction &&
           a.DisplayDocTitle == b.DisplayDocTitle && a.NonFullScreenPageMode == b.NonFullScreenPageMode;
}

bool SameOpenAction(const TPDFOpenAction& a, const TPDFOpenAction& b)
{
    // Compares the kind, zoom, page, generation and rectangle; the destination name is not
    // compared.
    return a.Kind == b.Kind && a.Zoom == b.Zoom && a.PageId == b.PageId && a.Generation == b.Generation &&
           a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Half-open intersection: a window whose left edge equals the screen's right edge does not overlap
// it.
bool Overlaps(const TScreenRect& screen, int left, int top, int width, int height)
{
    return left < screen.Left + screen.Width && screen.Left < left + width && top < screen.Top + screen.Height &&
           screen.Top < top + height;
}

}  // namespace

// Everything TakeDocument moves out of the logic and RestoreDocument puts back, including the
// controls as they stood.
struct TMainFormLogic::TShownDocument {
    std::unique_ptr<TPDFAnalyst> Analyst;
    PageObjects Pages;
    std::optional<TMainFormState> Shown;
    std::vector<TPDFRawEntry> InfoEntries;
    std::vector<TPDFRawEntry> ViewEntries;
    bool InfoWhole = true;
    bool KeepOtherInfoEntries = true;
    std::optional<std::string> Password;
    TMainFormState Controls;
};

// Expands a shortcut through the platform call.
std::string TShellServices::ResolveShortcut(const std::string& path)
{
    return pdfparavel::ResolveShortcut(path);
}

// The default shell asks for nothing, so without an override an encrypted file ends as Encrypted
// with the reason in openFailure_.
std::optional<std::string> TShellServices::AskPassword(TPasswordRequest, std::string_view)
{
    return std::nullopt;
}

// The dialog text for each request kind, naming the file in 「」 quotes; a value outside the enum
// gives empty text.
std::string PasswordPrompt(TPasswordRequest request, std::string_view fileName)
{
    const std::string name = "「" + std::string(fileName) + "」";
    switch (request) {
    case TPasswordRequest::Open: return name + "はパスワードで保護されています。\nパスワードを入力してください。";
    case TPasswordRequest::OpenAgain:
        return "パスワードが正しくありません。\n" + name + "のパスワードをもう一度入力してください。";
    case TPasswordRequest::Owner:
        return name + "は作成者の設定により変更が禁止されています。\n保存するには所有者パスワードを入力してください。";
    case TPasswordRequest::OwnerAgain: return "所有者パスワードが正しくありません。\nもう一度入力してください。";
    }
    return {};
}

// ---- Mappings --------------------------------------------------------------

TPageModeRadio RadioOfPageMode(uint8_t pageMode, uint8_t nonFullScreenPageMode)
{
    // Full screen itself is shown by CheckBox10, so for FullScreen the radio shows the mode used
    // outside it. Any other or absent mode shows RadioButton3.
    switch (pageMode) {
    case PageModeCode::UseOutlines: return TPageModeRadio::RadioButton4;
    case PageModeCode::UseThumbs: return TPageModeRadio::RadioButton1;
    case PageModeCode::FullScreen:
        if (nonFullScreenPageMode == PageModeCode::UseOutlines)
            return TPageModeRadio::RadioButton4;
        if (nonFullScreenPageMode == PageModeCode::UseThumbs)
            return TPageModeRadio::RadioButton1;
        return TPageModeRadio::RadioButton3;
    default: return TPageModeRadio::RadioButton3;
    }
}

// TwoColumnLeft and TwoColumnRight share item 3, which LayoutCodeOfIndex maps back to
// TwoColumnRight. Because Changes builds both sides through ViewOfState, a file's TwoColumnLeft
// counts as unchanged until the list is moved.
int LayoutIndexOfCode(uint8_t pageLayout)
{
    switch (pageLayout) {
    case PageLayoutCode::SinglePage: return 1;
    case PageLayoutCode::OneColumn: return 2;
    case PageLayoutCode::TwoColumnLeft:
    case PageLayoutCode::TwoColumnRight: return 3;
    default: return 0;
    }
}

// An index outside the list gives nothing, and ViewOfState then leaves the view's layout as it
// was.
std::optional<uint8_t> LayoutCodeOfIndex(int index)
{
    static constexpr std::array<uint8_t, 4> Codes = {PageLayoutCode::Absent, PageLayoutCode::SinglePage,
                                                     PageLayoutCode::OneColumn, PageLayoutCode::TwoColumnRight};
    if (index < 0 || index >= static_cast<int>(Codes.size()))
        return std::nullopt;
    return Codes[static_cast<size_t>(index)];
}

int ZoomIndexOfAction(const TPDFOpenAction& action)
{
    // An XYZ zoom matches a list factor only on exact equality; any other zoom, and any kind
    // without an item, gives ZoomDefaultIndex. Fit, FitH and FitBH take the items that follow the
    // factors.
    switch (action.Kind) {
    case DestinationKindCode::XYZ: {
        const auto found = std::find(ZoomFactors.begin(), ZoomFactors.end(), action.Zoom);
        return found == ZoomFactors.end() ? ZoomDefaultIndex : static_cast<int>(found - ZoomFactors.begin());
    }
    case DestinationKindCode::Fit: return 10;
    case DestinationKindCode::FitH: return 11;
    case DestinationKindCode::FitBH: return 12;
    default: return ZoomDefaultIndex;
    }
}

void ApplyZoomIndex(int index, TPDFOpenAction& action)
{
    // Indexes below the number of factors mean an XYZ zoom with that factor. Any other index,
    // ZoomExtraIndex included, leaves the action as it was, so ViewOfState can write the extra
    // values itself.
    if (index >= 0 && index < static_cast<int>(ZoomFactors.size())) {
        action.Kind = DestinationKindCode::XYZ;
        action.Zoom = ZoomFactors[static_cast<size_t>(index)];
        return;
    }
    switch (index) {
    case 10: action.Kind = DestinationKindCode::Fit; break;
    case 11: action.Kind = DestinationKindCode::FitH; break;
    case 12: action.Kind = DestinationKindCode::FitBH; break;
    case ZoomDefaultIndex: action.Kind = DestinationKindCode::None; break;
    default: break;
    }
}

std::string ExtraZoomItem(const TPDFOpenAction& action)
{
    // Returns the text of an extra list item for a value the list lacks; empty means the list can
    // show the value itself.
    switch (action.Kind) {
    case DestinationKindCode::XYZ: {
        // A zoom of null or 0 keeps the viewer's: the list's デフォルト. Past the largest zoom a
        // save can write, the list's デフォルト too.
        if (!(action.Zoom > 0 && action.Zoom <= 1000) || ZoomIndexOfAction(action) != ZoomDefaultIndex)
            return {};
        // Trailing zeros go, but the point stops the stripping: 2.5 gives "250.00", then "250.",
        // then "250%", and 0.333 gives "33.3%".
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.2f", action.Zoom * 100);
        std::string text = percent;
        while (text.ends_with('0'))
            text.pop_back();
        if (text.ends_with('.'))
            text.pop_back();
        return text + "%";
    }
    case DestinationKindCode::FitV: return "高さに合わせる";
    case DestinationKindCode::FitR: return "指定範囲に合わせる";
    case DestinationKindCode::FitB: return "描画領域の全体表示";
    case DestinationKindCode::FitBV: return "描画領域の高さに合わせる";
    default: return {};
    }
}

// A value the list lacks is kept whole in ComboBox4Value, so ViewOfState writes it back unchanged
// unless the user picks another item.
void ShowZoom(const TPDFOpenAction& action, TMainFormState& state)
{
    state.ComboBox4Extra = ExtraZoomItem(action);
    if (state.ComboBox4Extra.empty()) {
        state.ComboBox4Value = TZoomValue{};
        state.ComboBox4 = ZoomIndexOfAction(action);
        return;
    }
    state.ComboBox4Value = {action.Kind, action.Zoom, action.Left, action.Top, action.Right, action.Bottom};
    state.ComboBox4 = ZoomExtraIndex;
}

// Text that is not a number becomes -1, which CheckPageNumber and PageObjectOfNumber treat as no
// page.
int32_t PageNumberOfText(std::string_view text)
{
    return StrToIntDef(text, -1);
}

// Moves the window only when no screen shows any part of it, placing it at the first screen's
// corner plus DefaultWindowPosition. With no screens listed the position stays as saved.
void PlaceOnScreens(int& left, int& top, int width, int height, const std::vector<TScreenRect>& screens)
{
    if (screens.empty())
        return;
    const bool visible = std::any_of(screens.begin(), screens.end(), [&](const TScreenRect& screen) {
        return Overlaps(screen, left, top, width, height);
    });
    if (visible)
        return;
    left = screens.front().Left + DefaultWindowPosition;
    top = screens.front().Top + DefaultWindowPosition;
}

// ---- TMainFormLogic ----------------------------------------------------------

TMainFormLogic::TMainFormLogic(TShellServices& shell, const Clock* clock)
    : shell_(shell),
      ownClock_(clock ? nullptr : std::make_unique<SystemClock>()),
      clock_(clock ? clock : ownClock_.get())
{
}

// Defined here, where TShownDocument and the types held by unique_ptr are complete.
TMainFormLogic::~TMainFormLogic() = default;

// Either pointer may be null; ShowDialog then ignores the button.
void TMainFormLogic::AttachDialogs(TTemplateFormLogic* templates, TTimeFormLogic* time)
{
    templates_ = templates;
    time_ = time;
}

// Restores the saved position, using DefaultWindowPosition when no setting exists, and pulls it
// back onto a screen if it would be off every one.
void TMainFormLogic::FormCreate()
{
    state_.Caption = BaseTitle;
    state_.Left = shell_.ReadSettingInteger(SettingsSection, "Left", DefaultWindowPosition);
    state_.Top = shell_.ReadSettingInteger(SettingsSection, "Top", DefaultWindowPosition);
    PlaceOnScreens(state_.Left, state_.Top, MainClientWidth, MainClientHeight, shell_.ScreenAreas());
    pageList_.clear();
    analyst_.reset();
}

void TMainFormLogic::FormShow()
{
    ClearEdits();
}

// False keeps the window open, after the user cancels or the save started from the question fails.
bool TMainFormLogic::FormCloseQuery()
{
    return QuerySaveChanges();
}

// Stores the position so that FormCreate can restore it next time.
void TMainFormLogic::FormClose()
{
    shell_.WriteSettingInteger(SettingsSection, "Left", state_.Left);
    shell_.WriteSettingInteger(SettingsSection, "Top", state_.Top);
}

int32_t TMainFormLogic::PageCount() const
{
    // -1 with no document open.
    if (!analyst_)
        return -1;
    // The pages the tree lists are the pages there are. A /Count that says more (damaged or
    // forged) let a start page pass that no page has, and the save quietly took the first page;
    // one that is missing would let no page number pass. /Count stands in only while no page
    // has been listed.
    if (pageList_.empty() && analyst_->PageCount() >= 1)
        return analyst_->PageCount();
    // Example: a tree listing 3 pages gives 3 even when /Count says 5; /Count 5 is used only while
    // the list is empty. The size is capped at INT32_MAX.
    return static_cast<int32_t>(std::min<size_t>(pageList_.size(), INT32_MAX));
}

void TMainFormLogic::ClearEdits()
{
    // The page number box Edit1 is cleared with the rest, and so are the notes of the two date
    // boxes.
    static constexpr std::array<std::string TMainFormState::*, 9> Boxes = {
        &TMainFormState::Edit3, &TMainFormState::Edit4,  &TMainFormState::Edit5,
        &TMainFormState::Edit6, &TMainFormState::Edit2,  &TMainFormState::Edit7,
        &TMainFormState::Edit8, &TMainFormState::Edit11, &TMainFormState::Edit1};
    for (std::string TMainFormState::*box : Boxes)
        (state_.*box).clear();
    state_.Edit8Hint.clear();
    state_.Edit11Hint.clear();
}

void TMainFormLogic::Button2Click()
{
    // The dialog starts at the shown document, in its folder.
    std::string fileName = analyst_ ? analyst_->FileName() : openFileName_;
    if (!shell_.ExecuteOpenDialog(fileName))
        return;
    openFileName_ = fileName;
    // Asked only when the choice would replace the shown document.
    if (!OpenablePath(fileName).empty() && !QuerySaveChanges())
        return;
    BeginBusy();
    // The guard puts the cursor back even when OpenDocument throws.
    ScopeExit normalCursor([this] { EndBusy(); });
    OpenDocument(fileName);
}

void TMainFormLogic::DropFiles(const std::vector<std::string>& paths)
{
    // Only the first dropped path is opened.
    if (paths.empty())
        return;
    // A drop is a deliberate act: what does not open says so.
    if (OpenablePath(paths.front()).empty()) {
        shell_.ShowError(Formatted(message::kNotOpenable, FileNamePart(paths.front())));
        return;
    }
    if (!QuerySaveChanges())
        return;
    // The window takes no input while the file opens; the guard enables it again on every exit,
    // thrown or not.
    state_.Enabled = false;
    BeginBusy();
    ScopeExit restore([this] {
        state_.Enabled = true;
        EndBusy();
    });
    OpenDocument(paths.front());
}

bool TMainFormLogic::Edit1KeyPress(char32_t key)
{
    // True lets the key into the page number box: backspace, the point and the digits.
    return key == 8 || key == U'.' || (key >= U'0' && key <= U'9');
}

bool TMainFormLogic::Modified() const
{
    // Nothing is modified without a shown document. Otherwise any flagged change counts, and so do
    // the pending check boxes and the dropping of other information entries.
    if (!shown_)
        return false;
    const TPDFChangeSet changes = Changes();
    return changes.Title || changes.Subject || changes.Author || changes.Keywords || changes.Creator ||
           changes.Producer || changes.CreationDate || changes.ModDate || changes.PageLayout || changes.PageMode ||
           changes.OpenAction || changes.ViewerPreferences || !keepOtherInfoEntries_ || state_.CheckBoxRemoveMetadata ||
           state_.CheckBoxRewrite || !changes.InfoEntries.empty() || !changes.CatalogEntries.empty() ||
           !changes.PreferenceEntries.empty();
}

void TMainFormLogic::ControlsChanged()
{
    RefreshCaption();
    // A date box's note speaks of the value the file holds: gone once the box holds another.
    if (shown_) {
        // The same holds for the page number box, whose note names the destination the file
        // pointed to.
        state_.Edit8Hint = state_.Edit8 == shown_->Edit8 ? shown_->Edit8Hint : std::string();
        state_.Edit11Hint = state_.Edit11 == shown_->Edit11 ? shown_->Edit11Hint : std::string();
        state_.Edit1Hint = state_.Edit1 == shown_->Edit1 ? shown_->Edit1Hint : std::string();
    }
}

void TMainFormLogic::RefreshCaption()
{
    std::string& caption = state_.Caption;
    // The marker is removed first, so it is never doubled and it disappears once the edits match
    // the file again.
    if (caption.starts_with(ModifiedMarker))
        caption.erase(0, ModifiedMarker.size());
    if (Modified())
        caption.insert(0, ModifiedMarker);
}

// True means the caller may go on. A Save answer returns what the save did, so a cancelled save
// dialog keeps the edits in place.
bool TMainFormLogic::QuerySaveChanges()
{
    RefreshCaption();
    if (!Modified())
        return true;
    switch (shell_.AskSaveChanges(message::kSaveChanges)) {
    case TSaveChangesAnswer::Save: return SaveWithDialog();
    case TSaveChangesAnswer::Discard: return true;
    case TSaveChangesAnswer::Cancel: return false;
    }
    return false;
}

std::string TMainFormLogic::OpenablePath(const std::string& fileName)
{
    // A shortcut is resolved first, so the folder and extension checks apply to its target; an
    // empty result means nothing to open.
    const std::string path = IsShortcutName(fileName) ? shell_.ResolveShortcut(fileName) : fileName;
    // A folder is no file to open, whatever its name.
    if (path.empty() || !FileExists(path) || IsDirectory(path))
        return {};
    if (!HasExtension(path, ".pdf"))
        return {};
    return path;
}

TMainFormLogic::TShownDocument TMainFormLogic::TakeDocument()
{
    // Moves the document out and resets the members, so OpenPath starts from nothing; state_ is
    // copied, not moved, because the window still shows it.
    TShownDocument document;
    document.Analyst = std::move(analyst_);
    document.Pages = std::move(pageList_);
    document.Shown = std::move(shown_);
    document.InfoEntries = std::move(shownInfoEntries_);
    document.ViewEntries = std::move(shownViewEntries_);
    document.InfoWhole = shownInfoWhole_;
    document.KeepOtherInfoEntries = keepOtherInfoEntries_;
    document.Password = std::move(documentPassword_);
    document.Controls = state_;
    analyst_.reset();
    pageList_.clear();
    shown_.reset();
    shownInfoEntries_.clear();
    shownViewEntries_.clear();
    shownInfoWhole_ = true;
    documentPassword_.reset();
    return document;
}

void TMainFormLogic::RestoreDocument(TShownDocument&& document)
{
    analyst_ = std::move(document.Analyst);
    pageList_ = std::move(document.Pages);
    shown_ = std::move(document.Shown);
    shownInfoEntries_ = std::move(document.InfoEntries);
    shownViewEntries_ = std::move(document.ViewEntries);
    shownInfoWhole_ = document.InfoWhole;
    keepOtherInfoEntries_ = document.KeepOtherInfoEntries;
    documentPassword_ = std::move(document.Password);
    // The window's own state is what it is now; the document's controls come back.
    const TMainFormState now = state_;
    state_ = std::move(document.Controls);
    // The enabled flag, position and active tab belong to the window, so they keep their current
    // values instead of the ones stored with the document.
    state_.Enabled = now.Enabled;
    state_.Left = now.Left;
    state_.Top = now.Top;
    state_.ActivePage = now.ActivePage;
}

TOpenOutcome TMainFormLogic::OpenDocument(const std::string& fileName)
{
    // Uses openPassword_, the password kept by the logic for opening.
    return OpenDocumentWith(fileName, openPassword_);
}

TOpenOutcome TMainFormLogic::OpenDocumentWith(const std::string& fileName, std::optional<std::string> password)
{
    const std::string path = OpenablePath(fileName);
    // Ignored leaves the shown document untouched; no state has been taken yet.
    if (path.empty())
        return TOpenOutcome::Ignored;
    // The shown document comes back when this file does not open: a failed open leaves
    // neither a caption naming a file over empty boxes nor a document closed for nothing.
    TShownDocument previous = TakeDocument();
    try {
        const TOpenOutcome outcome = OpenPath(path, std::move(password));
        // Every outcome except Shown puts the earlier document back; an exception restores it too
        // and is then rethrown.
        if (outcome != TOpenOutcome::Shown)
            RestoreDocument(std::move(previous));
        return outcome;
    } catch (...) {
        RestoreDocument(std::move(previous));
        throw;
    }
}

TOpenOutcome TMainFormLogic::OpenPath(const std::string& path, std::optional<std::string> password)
{
    // The caption names the file before analysis, so the messages of a failed open appear under
    // it.
    state_.Caption = FileCaption(FileNamePart(path), "");
    state_.Status.clear();
    state_.StatusDetail.clear();
    keepOtherInfoEntries_ = true;
    ClearEdits();
    // What the check boxes ask of a save belongs to the document they were ticked for.
    state_.CheckBoxRemoveMetadata = false;
    state_.CheckBoxRewrite = false;
    state_.InfoBeforeRemoval.clear();
    state_.Button3Enabled = false;
    state_.ValuesEnabled = false;
    openFailure_.clear();
    // OpenAnalyst returns a value only when the open stopped.
    if (const auto failure = OpenAnalyst(path, std::move(password)))
        return *failure;
    // The caption counts the listed pages, as Label1 does. A listing error is raised again,
    // unguarded, once the caption is set.
    bool listed = false;
    try {
        // The first listing is allowed to fail, so the caption can still show the version and the
        // page count from /Count.
        analyst_->ListPages(&pageList_);
        listed = true;
    } catch (const EPdfError&) {
        pageList_.clear();
    }
    state_.Caption = FileCaption(FileNamePart(path), CaptionDetails());
    // A file without objects stops here; OpenDocumentWith then restores the earlier document.
    if (analyst_->ObjectCount() == 0)
        return TOpenOutcome::NoObjects;

    if (!listed) {
        // The listing that failed before is tried again, this time letting its error reach the
        // caller with openFailure_ set to its detail.
        try {
            analyst_->ListPages(&pageList_);
        } catch (const EPdfError& error) {
            openFailure_ = error.Detail();
            throw;
        }
    }

    try {
        TPDFDocInfo info;
        TPDFDocView view;
        info.SetClock(clock_);
        info.LoadFromAnalyst(analyst_.get(), true);
        view.LoadFromAnalyst(analyst_.get());
        ShowDocInfo(info);
        ShowDocView(view);
        // The controls are filled and enabled before RememberShownState, so shown_ is exactly the
        // baseline that Changes compares with.
        state_.Button3Enabled = true;
        state_.ValuesEnabled = true;
        RememberShownState(info, view);
        // Runs after the snapshot; the status line does not take part in the comparison.
        ShowOpenStatus();
    } catch (const EPdfError& error) {
        openFailure_ = error.Detail();
        ShowOpenError(message::kReadFailed);
        return TOpenOutcome::ReadFailed;
    }
    return TOpenOutcome::Shown;
}

void TMainFormLogic::ShowOpenStatus()
{
    std::string status;
    std::string detail;
    // Joins each part to the status line with a space and to the detail with a line break.
    const auto add = [&](std::string_view text, const std::string& more) {
        status += status.empty() ? "" : " ";
        status += text;
        detail += detail.empty() ? "" : "\n";
        detail += more;
    };
    if (analyst_->Repaired()) {
        std::string repairs(message::kRepairedDetail);
        // Each repair the analyst records becomes a bullet line under the repaired note.
        for (const std::string& repair : analyst_->Repairs())
            repairs += "\n・" + repair;
        add(message::kRepairedStatus, repairs);
    }
    const SecurityHandler* security = analyst_->Security();
    // A handler that denies modification adds the note; a file without a handler adds nothing.
    if (security && !security->Allows(Permission::Modify))
        add(message::kChangesDeniedStatus, std::string(message::kModifyDenied));
    state_.Status = status;
    state_.StatusDetail = detail;
}

std::string TMainFormLogic::CaptionDetails() const
{
    char details[160];
    // Example: " (12ページ, PDF 1.7)"; snprintf cuts anything past the 160-byte buffer.
    std::snprintf(details, sizeof details, " (%dページ, PDF %s)", PageCount(), analyst_->Version().c_str());
    return details;
}

std::string FileCaption(std::string_view fileName, std::string_view details)
{
    // The file first: a title bar too narrow for the whole caption cuts the program's name,
    // never the file's or its page count.
    return std::string(fileName) + std::string(details) + " - " + std::string(BaseTitle);
}

// busy_ makes repeated calls harmless: the error paths end busy before a dialog, and a later
// EndBusy from a guard then does nothing.
void TMainFormLogic::BeginBusy()
{
    if (busy_)
        return;
    busy_ = true;
    shell_.SetBusyCursor(true);
}

void TMainFormLogic::EndBusy()
{
    if (!busy_)
        return;
    busy_ = false;
    shell_.SetBusyCursor(false);
}

// Shows the controls and the normal cursor before the blocking message.
void TMainFormLogic::ShowOpenError(std::string_view message)
{
    shell_.ShowControls(state_);
    EndBusy();
    shell_.ShowError(message);
}

std::optional<TOpenOutcome> TMainFormLogic::OpenAnalyst(const std::string& path, std::optional<std::string> password)
{
    // Each attempt uses a fresh analyst with the current password, until the file opens or the
    // user declines to give one.
    for (;;) {
        analyst_ = std::make_unique<TPDFAnalyst>();
        analyst_->SetPassword(password);
        try {
            analyst_->Open(path);
            analyst_->RethrowSecurityError();
            // The password is kept only once the open has worked, so a later save and reopen can
            // use it.
            documentPassword_ = password;
            return std::nullopt;
        } catch (const EPasswordError& error) {
            // A wrong password changes the prompt to the asking-again form.
            const bool wrong = error.WhatFailed() == EPasswordError::Reason::Wrong;
            // The window shows what it has and stops being busy while the dialog is up.
            shell_.ShowControls(state_);
            EndBusy();
            password =
                shell_.AskPassword(wrong ? TPasswordRequest::OpenAgain : TPasswordRequest::Open, FileNamePart(path));
            if (!password) {
                // The user said no: nothing to report, the shown document stays. A caller
                // without dialogs finds the reason here.
                openFailure_ = error.what();
                return TOpenOutcome::Encrypted;
            }
            // Busy again for the next attempt.
            BeginBusy();
        } catch (const EEncryptionError& error) {
            // Encrypted in a way this program does not read: the message names the way.
            state_.Caption = FileCaption(FileNamePart(path), CaptionDetails());
            ShowOpenError(error.what());
            return TOpenOutcome::Encrypted;
        } catch (const EFileOpenError& error) {
            // Locked, unreadable, a pipe: the file may be sound, so say what kept it closed.
            ShowOpenError(error.what());
            return TOpenOutcome::Damaged;
        } catch (const EPdfError& error) {
            // The window says what the user can act on; the detail stays for the command line.
            openFailure_ = error.Detail();
            ShowOpenError(message::kDamaged);
            return TOpenOutcome::Damaged;
        }
    }
}

void TMainFormLogic::CheckModifyPermission()
{
    // Cleared on each call, so the flag describes only the latest check.
    permissionsOverridden_ = false;
    const SecurityHandler* security = analyst_->Security();
    // Without a handler, or when modification is allowed, the current analyst stays.
    if (!security || security->Allows(Permission::Modify))
        return;
    // Set elsewhere in this logic; the save goes ahead and the override is recorded.
    if (ignorePermissions_) {
        permissionsOverridden_ = true;
        return;
    }
    const std::string path = analyst_->FileName();
    TPasswordRequest request = TPasswordRequest::Owner;
    // Each password opens its own analyst. A wrong password, or one that opens without owner
    // rights, asks again.
    while (const auto password = shell_.AskPassword(request, FileNamePart(path))) {
        auto owner = std::make_unique<TPDFAnalyst>();
        owner->SetPassword(*password);
        try {
            owner->Open(path);
            owner->RethrowSecurityError();
        } catch (const EPasswordError&) {
            request = TPasswordRequest::OwnerAgain;
            continue;
        }
        if (owner->Security() && owner->Security()->OwnerAuthenticated()) {
            // The same file, opened with the owner's rights from here on.
            analyst_ = std::move(owner);
            documentPassword_ = *password;
            return;
        }
        request = TPasswordRequest::OwnerAgain;
    }
    // Declining the dialog refuses the save with the denial message.
    throw EPdfError(std::string(message::kModifyDenied));
}

void TMainFormLogic::ShowDocInfo(const TPDFDocInfo& info)
{
    // Text properties are copied straight from the information fields; entry rows and custom
    // entries come from the raw entries.
    ForEachProperty(TPropertyPlace::Info, TPropertyKind::Text,
                    [&](const TProperty& property) { state_.*property.Text = info.*property.InfoText; });
    ShowEntries(TPropertyPlace::Info, info.RawEntries, state_);
    state_.CustomInfo = CustomEntriesOf(info.RawEntries);
    // A date the file lacks leaves its box empty, as ClearEdits left it.
    if (!info.CreationDate().empty())
        ShowDate(info.CreationDate(), state_.Edit8, state_.Edit8Hint);
    if (!info.ModDate().empty())
        ShowDate(info.ModDate(), state_.Edit11, state_.Edit11Hint);
}

void TMainFormLogic::ShowDate(const std::string& date, std::string& box, std::string& hint) const
{
    // The box starts with the file's value. It is replaced only when the zone is known and differs
    // from the machine's at that moment.
    box = DisplayDate(date);
    hint.clear();
    const std::optional<LocalDateTime> time = StoredTime(date);
    if (!time)
        return;
    const std::optional<int> zone = StoredZone(date);
    if (!zone) {
        // A date without a zone cannot be converted, so the box keeps it and the note says no
        // offset was recorded.
        hint = "ファイルの値: " + box + " (時差の記録なし)";
        return;
    }
    // The machine zone's offset at that moment (summer time included): found from the UTC
    // time, then checked at the local time it gives.
    const int64_t utc = MinutesOf(*time) - *zone;
    // The first lookup uses the UTC time as a guess; the second checks at the local time that
    // guess gives, which settles moments near a summer time change. Example: "20240101120000Z" on
    // a machine at +540 gives offset 540, so the box shows 2024.01.01 21:00:00 and the note ends
    // "(UTC)".
    int offset = clock_->OffsetMinutesAt(TimeOfMinutes(utc, time->Second));
    offset = clock_->OffsetMinutesAt(TimeOfMinutes(utc + offset, time->Second));
    if (offset == *zone)
        return;
    const LocalDateTime local = TimeOfMinutes(utc + offset, time->Second);
    // A local year outside 0 to 9999 cannot be shown in four digits, so the file's value stays
    // without a note.
    if (local.Year < 0 || local.Year > 9999)
        return;
    hint = "ファイルの値: " + box + " (" + ZoneName(*zone) + ")";
    box = DisplayOf(local);
}

void TMainFormLogic::ShowDocView(const TPDFDocView& view)
{
    // The label after the page number box shows the page count, for example "/ 12".
    state_.Label1 = Formatted("/ %d", PageCount());
    const TPDFViewerPreferences& preferences = view.ViewerPreferences;
    state_.PageModeRadio = RadioOfPageMode(view.PageMode, preferences.NonFullScreenPageMode);
    state_.ComboBox5 = LayoutIndexOfCode(view.PageLayout);
    state_.PageLayoutName = view.PageLayoutName;
    state_.PageModeName = view.PageModeName;
    // Any direction other than L2R shows as item 1.
    state_.ComboBox1 = preferences.Direction != DirectionCode::L2R ? 1 : 0;
    ForEachProperty(TPropertyPlace::ViewerPreferences, TPropertyKind::Flag,
                    [&](const TProperty& property) { state_.*property.Check = preferences.*property.Preference != 0; });
    state_.CheckBox10 = view.PageMode == PageModeCode::FullScreen;
    ShowEntries(TPropertyPlace::Catalog, view.CatalogEntries, state_);
    ShowEntries(TPropertyPlace::ViewerPreferences, view.PreferenceEntries, state_);
    ShowZoom(view.OpenAction, state_);
    // A destination page missing from the list, or no page at all, shows as page 1.
    const int32_t pageNumber =
        view.OpenAction.PageId == -1 ? -1 : PageNumberOfObject(view.OpenAction.PageId, pageList_);
    state_.Edit1 = pageNumber == -1 ? "1" : std::to_string(pageNumber);
    state_.Edit1Hint.clear();
    // The named destination's note appears only when its page was found.
    if (pageNumber != -1 && !view.OpenAction.DestinationName.empty())
        state_.Edit1Hint = "名前付きの移動先「" + DecodePdfText(view.OpenAction.DestinationName, false) + "」のページ";
}

void TMainFormLogic::FillDocInfo(TPDFDocInfo& info) const
{
    info.SetClock(clock_);
    ForEachProperty(TPropertyPlace::Info, TPropertyKind::Text,
                    [&](const TProperty& property) { info.*property.InfoText = state_.*property.Text; });
    // A date the user sets is local time: it carries the machine zone's offset.
    info.SetCreationDate(WithLocalZone(DigitsOnly(state_.Edit8), *clock_));
    info.SetModDate(WithLocalZone(DigitsOnly(state_.Edit11), *clock_));
}

// Used for state_ and shown_ alike, so both sides of a comparison are built the same way.
void TMainFormLogic::ViewOfState(const TMainFormState& state, TPDFDocView& view) const
{
    TPDFViewerPreferences& preferences = view.ViewerPreferences;
    // By radio button, for the page mode and, in full screen, for the mode outside it.
    static constexpr std::array<uint8_t, 3> PageModes = {PageModeCode::Absent, PageModeCode::UseOutlines,
                                                         PageModeCode::UseThumbs};
    // The radio's enum value indexes PageModes.
    const auto radio = static_cast<size_t>(state.PageModeRadio);
    // With full screen ticked, the radio's mode becomes the mode used after leaving full screen.
    if (state.CheckBox10) {
        view.PageMode = PageModeCode::FullScreen;
        preferences.NonFullScreenPageMode = PageModes[radio];
    } else {
        view.PageMode = PageModes[radio];
    }
    if (const auto layout = LayoutCodeOfIndex(state.ComboBox5))
        view.PageLayout = *layout;
    // The name of a layout or mode the list lacks is kept only while the code stays Absent, so
    // choosing a listed item drops it.
    view.PageLayoutName = view.PageLayout == PageLayoutCode::Absent ? state.PageLayoutName : std::string();
    view.PageModeName = view.PageMode == PageModeCode::Absent ? state.PageModeName : std::string();
    // Other values leave the direction as it was.
    if (state.ComboBox1 == 0 || state.ComboBox1 == 1)
        preferences.Direction = static_cast<uint8_t>(state.ComboBox1);
    ForEachProperty(TPropertyPlace::ViewerPreferences, TPropertyKind::Flag, [&](const TProperty& property) {
        preferences.*property.Preference = state.*property.Check ? 1 : 0;
    });
    ApplyZoomIndex(state.ComboBox4, view.OpenAction);
    // The extra item writes back the file's full destination values, which no list item could
    // give.
    if (state.ComboBox4 == ZoomExtraIndex && !state.ComboBox4Extra.empty()) {
        const TZoomValue& value = state.ComboBox4Value;
        TPDFOpenAction& action = view.OpenAction;
        action.Kind = value.Kind;
        action.Zoom = value.Zoom;
        action.Left = value.Left;
        action.Top = value.Top;
        action.Right = value.Right;
        action.Bottom = value.Bottom;
    }
    // A text that is not a page gives -1; the generation is then not looked up.
    view.OpenAction.PageId = PageObjectOfNumber(PageNumberOfText(state.Edit1), pageList_);
    if (view.OpenAction.PageId != -1 && analyst_)
        view.OpenAction.Generation = analyst_->GetGeneration(view.OpenAction.PageId);
}

void TMainFormLogic::FillDocView(TPDFDocView& view) const
{
    ViewOfState(state_, view);
}

TPDFChangeSet TMainFormLogic::Changes() const
{
    // Without a shown document, every flag is off and every list empty.
    if (!shown_)
        return TPDFChangeSet{};
    TPDFChangeSet changes;
    for (const TProperty& property : Properties)
        if (property.Change)
            changes.*property.Change = state_.*property.Text != (*shown_).*property.Text;
    // The view entries compare as built: controls that give the same entry leave it as it stood.
    TPDFDocView now;
    TPDFDocView before;
    // Both sides are rebuilt from controls, so controls that produce the same entries count as
    // unchanged.
    ViewOfState(state_, now);
    ViewOfState(*shown_, before);
    changes.PageLayout = now.PageLayout != before.PageLayout || now.PageLayoutName != before.PageLayoutName;
    changes.PageMode = now.PageMode != before.PageMode || now.PageModeName != before.PageModeName;
    changes.OpenAction = !SameOpenAction(now.OpenAction, before.OpenAction);
    // The page mode for leaving full screen lives in the viewer preferences: a change
    // into or out of full screen rebuilds them too.
    const bool fullScreenInvolved =
        changes.PageMode && (now.PageMode == PageModeCode::FullScreen || before.PageMode == PageModeCode::FullScreen);
    changes.ViewerPreferences =
        !SameViewerPreferences(now.ViewerPreferences, before.ViewerPreferences) || fullScreenInvolved;
    // Ticking removal also drops the other information entries.
    changes.KeepOtherInfoEntries = keepOtherInfoEntries_ && !state_.CheckBoxRemoveMetadata;
    changes.RemoveMetadata = RemovingMetadata();
    for (const TProperty& property : Properties) {
        // Only entry rows whose text changed are written. A row with a problem is skipped here,
        // and CheckEntries refuses it at save time.
        if (!IsEntryKind(property.Kind) || state_.*property.Text == (*shown_).*property.Text)
            continue;
        std::string text = state_.*property.Text;
        std::string problem;
        const std::string value = EntryValue(property, text, PageCount(), problem);
        if (!problem.empty())
            continue;
        std::vector<TPDFEntryEdit>& edits = property.Place == TPropertyPlace::Info      ? changes.InfoEntries
                                            : property.Place == TPropertyPlace::Catalog ? changes.CatalogEntries
                                                                                        : changes.PreferenceEntries;
        edits.push_back({std::string(property.PdfKey), value});
    }
    // While removal is ticked, custom edits are left out, since every information entry goes
    // anyway.
    if (!state_.CheckBoxRemoveMetadata)
        AddCustomEdits((*shown_).CustomInfo, state_.CustomInfo, changes.InfoEntries);
    return changes;
}

bool TMainFormLogic::CheckPageNumber()
{
    const int32_t pageNumber = PageNumberOfText(state_.Edit1);
    // Example: with 3 pages, "4" and "abc" (which reads as -1) are both refused, and the message
    // asks for a number from 1 to 3.
    if (pageNumber >= 1 && pageNumber <= PageCount())
        return true;
    shell_.ShowError(Formatted(message::kPageNumber, std::to_string(PageCount())));
    state_.ActivePage = PageDisplayOptions;
    state_.FocusPageNumber = true;
    return false;
}

bool TMainFormLogic::ConfirmCertifiedChange()
{
    // Asks only for a certification that allows no changes at all.
    if (!analyst_ || ReadCertification(*analyst_) != TCertification::NoChanges)
        return true;
    return shell_.ConfirmCertifiedChange(message::kCertifiedNoChanges);
}

bool TMainFormLogic::ConfirmFreshInformation()
{
    // Asks only when the information could not be read to the end and the other entries would
    // still be kept.
    if (shownInfoWhole_ || !keepOtherInfoEntries_)
        return true;
    if (!shell_.ConfirmWarning(message::kInfoNotWhole))
        return false;
    // After consent, the information boxes are emptied and the other entries dropped, so the save
    // rebuilds the information from nothing.
    for (std::string TMainFormState::*box : InfoBoxes)
        (state_.*box).clear();
    keepOtherInfoEntries_ = false;
    return true;
}

void TMainFormLogic::Button3Click()
{
    SaveWithDialog();
}

bool TMainFormLogic::SaveWithDialog()
{
    if (!CheckPageNumber() || !ConfirmCertifiedChange() || !ConfirmFreshInformation())
        return false;
    // A rewrite invalidates every signature: asked before anything else is.
    const bool rewriteSigned = rewriteSigned_;
    // rewriteSigned_ counts only for this save; the guard restores its old value on every exit.
    ScopeExit restoreRewriteSigned([this, rewriteSigned] { rewriteSigned_ = rewriteSigned; });
    if (Rewriting() && !rewriteSigned_ && analyst_ && ReadSignatureFacts(*analyst_).Signed()) {
        if (!shell_.ConfirmWarning(message::kRewriteSignedQuestion))
            return false;
        rewriteSigned_ = true;
    }
    // The owner's password, where changes are denied, before the user chooses where to save.
    if (analyst_)
        CheckModifyPermission();
    // The dialog proposes the shown document itself, in its folder.
    std::string fileName = analyst_ ? analyst_->FileName() : std::string();
    if (!shell_.ExecuteSaveDialog(fileName))
        return false;
    // The dialog has asked before replacing a file, the open one included.
    SaveDocument(fileName, true);
    // The saved file is the document from here on: the caption names it, its values are the
    // ones a later question about unsaved edits compares with, and a later save builds on it.
    const std::optional<std::string> password = documentPassword_;
    // Reopening makes the saved file the new baseline and clears the ticks; lastSaveRewrote_ and
    // the blank results survive because OpenPath does not touch them.
    OpenDocumentWith(fileName, password);
    state_.Status =
        Formatted(lastSaveRewrote_ ? message::kRewrittenStatus : message::kSavedStatus, FileNamePart(fileName));
    state_.StatusDetail = fileName;
    // Old values still readable in the file: on the status line always, and in a message when
    // the user removed values and so expects them gone.
    if (const std::string note = SaveNote(); !note.empty()) {
        state_.Status += " ";
        state_.Status += message::kOldValuesLeftStatus;
        state_.StatusDetail += "\n" + note;
        if (lastSaveRemovedValues_) {
            shell_.ShowControls(state_);
            shell_.ShowInformation(note);
        }
    }
    if (metadataLeftAsItWas_)
        shell_.ShowInformation(message::kMetadataLeftAsItWas);
    return true;
}

std::string TMainFormLogic::SaveNote() const
{
    // A rewrite or a save with nothing changed leaves no old version behind to report.
    if (lastSaveRewrote_ || lastSaveChangedNothing_)
        return {};
    switch (lastMetadataBlankResult_) {
    case TBlankResult::LeftAlone:
        return std::string(message::kOldMetadataKept) + "\n" + std::string(message::kOldValuesRemedy);
    case TBlankResult::LeftAloneSigned:
        return std::string(message::kOldMetadataKeptSigned) + "\n" + std::string(message::kOldValuesRemedySigned);
    default: return {};
    }
}

// For callers without dialogs: no question about signed rewrites and no reopen afterwards. A
// refused page number is reported apart from a cancel.
TSaveOutcome TMainFormLogic::SaveAs(const std::string& fileName, bool replaceSource)
{
    if (!CheckPageNumber())
        return TSaveOutcome::PageNumberRefused;
    if (!ConfirmCertifiedChange() || !ConfirmFreshInformation())
        return TSaveOutcome::Cancelled;
    SaveDocument(fileName, replaceSource);
    return TSaveOutcome::Saved;
}

void TMainFormLogic::CheckEntries() const
{
    for (const TProperty& property : Properties) {
        // Unchanged rows are not checked, so a file's own odd value can be kept.
        if (!IsEntryKind(property.Kind) || (shown_ && state_.*property.Text == (*shown_).*property.Text))
            continue;
        std::string text = state_.*property.Text;
        std::string problem;
        EntryValue(property, text, PageCount(), problem);
        if (!problem.empty())
            throw EPdfError(problem);
    }
    // Every custom entry is checked, whether changed or not, and the first problem found refuses
    // the save.
    for (const auto& [name, value] : state_.CustomInfo) {
        if (const std::string problem = CustomKeyProblem(name); !problem.empty())
            throw EPdfError(problem);
        if (value.find('\0') != std::string::npos)
            throw EPdfError(std::string(message::kValueHoldsNul) + name);
    }
}

void TMainFormLogic::SaveDocument(const std::string& fileName, bool replaceSource)
{
    if (!analyst_)
        throw EPdfError(std::string(message::kReadFailed));
    // Saving over the open file needs replaceSource.
    if (!replaceSource && fileName == analyst_->FileName())
        throw EPdfError(std::string(message::kFileInUse));
    // This can replace analyst_, so it runs before anything reads the document.
    CheckModifyPermission();
    auto maker = std::make_unique<TPDFParavel>();
    TPDFDocInfo info;
    TPDFDocView view;
    FillDocInfo(info);
    FillDocView(view);
    // The raw entries come from the snapshot taken at open, not from the controls.
    info.RawEntries = shownInfoEntries_;
    info.ReadWhole = shownInfoWhole_;
    view.RawEntries = shownViewEntries_;
    maker->DocInfo.Assign(info);
    maker->DocView.Assign(view);
    maker->Changes = Changes();
    maker->ReplaceSource = replaceSource;
    maker->Batch = saveBatch_;
    // What the user expects gone: the metadata, or a value a box held when the file was shown.
    lastSaveRemovedValues_ = RemovingMetadata();
    // A box that held a value at open and is now empty also counts as a removal.
    for (std::string TMainFormState::*box : InfoBoxes) {
        if (shown_ && (state_.*box).empty() && !((*shown_).*box).empty())
            lastSaveRemovedValues_ = true;
    }
    lastSaveRewrote_ = Rewriting();
    // Reset before any step that can throw, so a failed save reports no old information.
    lastBlankResult_ = TBlankResult::NoOldInfo;
    lastMetadataBlankResult_ = TBlankResult::NoOldInfo;
    // A rewrite is asked for its own sake and goes ahead with no value changed.
    // A PDF text string written from a value holding NUL would end there: refused, never cut.
    ForEachProperty(TPropertyPlace::Info, TPropertyKind::Text, [&](const TProperty& property) {
        if (state_.*property.Text != (shown_ ? (*shown_).*property.Text : std::string()) &&
            (state_.*property.Text).find('\0') != std::string::npos)
            throw EPdfError(std::string(message::kValueHoldsNul) + std::string(property.JsonKey));
    });
    CheckEntries();
    // A save that changes nothing goes through SaveUnchanged, unless a rewrite was asked for.
    lastSaveChangedNothing_ = !lastSaveRewrote_ && maker->ChangesNothingIn(*analyst_);
    if (lastSaveChangedNothing_) {
        maker->SaveUnchanged(*analyst_, fileName);
    } else if (!lastSaveRewrote_) {
        maker->Save(*analyst_, fileName);
    } else {
        // A rewrite invalidates every signature of the file.
        if (!rewriteSigned_ && ReadSignatureFacts(*analyst_).Signed())
            throw EPdfError(std::string(message::kRewriteSigned));
        // The update is saved first, as every save is, and the rewrite starts from it.
        const TStageFolder stage;
        // The update is written into the stage folder without replacing the source and without the
        // batch; RewriteWhole then writes the target.
        const std::string update = stage.File("update.pdf");
        maker->ReplaceSource = false;
        maker->Batch = nullptr;
        maker->Save(*analyst_, update);
        struct stat source {};
        // The target takes the source's permission bits, or 0666 when stat fails.
        const mode_t mode = ::stat(analyst_->FileName().c_str(), &source) == 0 ? (source.st_mode & 0777) : 0666;
        RewriteWhole(update, analyst_->Password(), fileName, mode, saveBatch_, analyst_->Stream()->AsFileStream());
    }
    lastBlankResult_ = maker->LastBlankResult();
    lastMetadataBlankResult_ = maker->LastMetadataBlankResult();
    metadataLeftAsItWas_ = maker->MetadataLeftAsItWas();
}

// The controls as just shown become the baseline, together with the raw entries that later saves
// carry over.
void TMainFormLogic::RememberShownState(const TPDFDocInfo& info, const TPDFDocView& view)
{
    shown_ = state_;
    shownInfoEntries_ = info.RawEntries;
    shownInfoWhole_ = info.ReadWhole;
    shownViewEntries_ = view.RawEntries;
}

// The dialogs are shown without a loop of their own: the main window stays
// disabled until the dialog closes and enables it again.
template <typename TDialog>
void TMainFormLogic::ShowDialog(TDialog* dialog, bool forFirstBox)
{
    // An absent dialog makes its button do nothing. Otherwise the window is disabled until the
    // dialog enables it again.
    if (!dialog)
        return;
    state_.Enabled = false;
    dialog->Show(forFirstBox);
}

void TMainFormLogic::SpeedButton1Click()
{
    ShowDialog(time_, true);
}

void TMainFormLogic::SpeedButton2Click()
{
    ShowDialog(time_, false);
}

void TMainFormLogic::SpeedButton6Click()
{
    ShowDialog(templates_, true);
}

void TMainFormLogic::SpeedButton7Click()
{
    ShowDialog(templates_, false);
}

void TMainFormLogic::SpeedButton8Click()
{
    shell_.OpenWithApplication(shell_.HelpFileName());
}

void TMainFormLogic::CheckBoxRemoveMetadataClick()
{
    std::vector<std::string>& kept = state_.InfoBeforeRemoval;
    // Values are kept only when nothing is kept already, so a second tick never overwrites the
    // first.
    if (state_.CheckBoxRemoveMetadata && kept.empty()) {
        for (std::string TMainFormState::*box : InfoBoxes) {
            kept.push_back(state_.*box);
            (state_.*box).clear();
        }
        state_.Status = message::kRemoveMetadataStatus;
        state_.StatusDetail = message::kRemoveMetadataDetail;
    } else if (!state_.CheckBoxRemoveMetadata && kept.size() == InfoBoxes.size()) {
        for (size_t i = 0; i < InfoBoxes.size(); ++i)
            state_.*InfoBoxes[i] = std::move(kept[i]);
        kept.clear();
        if (analyst_)
            ShowOpenStatus();
    }
    // Refreshes the caption marker and the date notes for the boxes just changed.
    ControlsChanged();
}

}  // namespace pdfparavel
