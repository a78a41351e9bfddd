#pragma once

// The main window's logic without a toolkit: the state of every control, the
// mappings between controls and the model, the open and save flows with their
// checks and messages. The Qt window binds to it; the command-line tool drives
// it with its own shell services, so both write the same bytes for the same inputs.
//
// Texts in the control state are UTF-8 (what a toolkit shows and a terminal types);
// the logic converts them to program text (CP932) when it builds the model.

#include "app/AppMessages.h"
#include "model/PDFInfo.h"
#include "model/PDFView.h"
#include "platform/Clock.h"
#include "reader/PDFAnalyst.h"
#include "writer/PDFParavel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

class TTemplateFormLogic;
class TTimeFormLogic;
struct TMainFormState;

inline constexpr std::string_view BaseTitle = "PDF Paravel v1.20";
inline constexpr std::string_view ApplicationTitle = "PDF Paravel";

// Settings file: section and keys of the window position.
inline constexpr std::string_view SettingsSection = "frmMain";
inline constexpr int DefaultWindowPosition = 50;

// Items of the drop-down lists, in list order.
inline constexpr std::array<std::string_view, 2> DirectionItems = {"左", "右"};
inline constexpr std::array<std::string_view, 4> LayoutItems = {"デフォルト", "単一ページ", "連続", "見開きページ"};
inline constexpr std::array<std::string_view, 14> ZoomItems = {"1600%",
                                                               "800%",
                                                               "400%",
                                                               "200%",
                                                               "150%",
                                                               "125%",
                                                               "100%",
                                                               "75%",
                                                               "50%",
                                                               "25%",
                                                               "全体表示",
                                                               "幅に合わせる",
                                                               "描画領域の幅に合わせる",
                                                               "デフォルト"};
// The magnifications of the first ten zoom items (1 means 100 %).
inline constexpr std::array<double, 10> ZoomFactors = {16, 8, 4, 2, 1.5, 1.25, 1, 0.75, 0.5, 0.25};
inline constexpr int ZoomDefaultIndex = 13;
// ComboBox4's extra last item: a view of the file's open action that the list has no item for.
inline constexpr int ZoomExtraIndex = static_cast<int>(ZoomItems.size());

// An open action's view as a destination gives it: its kind and operands.
struct TZoomValue {
    uint8_t Kind = 0;
    double Zoom = -1;
    double Left = -1;
    double Top = -1;
    double Right = -1;
    double Bottom = -1;
    bool operator==(const TZoomValue&) const = default;
};

// A rectangle in screen pixels.
struct TScreenRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TScreenRect&) const = default;
};

// Why a password is asked for.
enum class TPasswordRequest {
    Open,        // the file is encrypted and the empty password does not open it
    OpenAgain,   // the password given does not open it
    Owner,       // the owner denies changes: saving needs the owner password
    OwnerAgain,  // the password given is not the owner password
};

// The caption for a shown file: its name, details (page count and version, when known), the program.
std::string FileCaption(std::string_view fileName, std::string_view details);

// The text of the password dialog for a request about the file named fileName.
std::string PasswordPrompt(TPasswordRequest request, std::string_view fileName);

// The answers to the question before unsaved edits would be lost.
enum class TSaveChangesAnswer { Save, Discard, Cancel };

// Put before the caption while the controls hold edits no save has written.
inline constexpr std::string_view ModifiedMarker = "*";

// What the logic needs from the desktop. The Qt program implements it with real
// dialogs and message boxes; tests and the command-line tool give their own.
class TShellServices {
public:
    virtual ~TShellServices() = default;

    // The open and save dialogs (filter "*.pdf"; the save dialog adds ".pdf" to a
    // name without extension and asks before replacing a file). fileName holds the
    // previous choice on entry and the chosen path on return; false when cancelled.
    virtual bool ExecuteOpenDialog(std::string& fileName) = 0;
    virtual bool ExecuteSaveDialog(std::string& fileName) = 0;
    // A message box owned by the main window: caption "PDF Paravel", error icon, OK.
    virtual void ShowError(std::string_view text) = 0;
    // A question owned by the main window: caption "PDF Paravel", warning icon,
    // OK and Cancel. True for OK.
    virtual bool ConfirmWarning(std::string_view text) = 0;
    // A message box owned by the main window: caption "PDF Paravel", information icon, OK.
    virtual void ShowInformation(std::string_view text) = 0;
    // The question before unsaved edits would be lost (closing, opening another file):
    // caption "PDF Paravel", warning icon, 保存 / 保存しない / キャンセル.
    virtual TSaveChangesAnswer AskSaveChanges(std::string_view text) = 0;
    // The question before changing a document whose certification allows no change;
    // a warning question unless a shell answers it its own way (the command line's --force).
    virtual bool ConfirmCertifiedChange(std::string_view text) { return ConfirmWarning(text); }
    virtual void SetBusyCursor(bool busy) = 0;
    // Puts the controls on screen as the logic holds them now. The logic calls it
    // before a message box, whose own event loop would otherwise keep showing the
    // controls of the previous file behind the message.
    virtual void ShowControls(const TMainFormState&) {}
    // The target of a shortcut file; empty when it cannot be read. The default
    // reads Windows ".lnk" files (ReadShortcutTarget).
    virtual std::string ResolveShortcut(const std::string& path);
    // The settings store (the ".ini" file beside the program).
    virtual int ReadSettingInteger(std::string_view section, std::string_view key, int defaultValue) = 0;
    virtual void WriteSettingInteger(std::string_view section, std::string_view key, int value) = 0;
    // The usable areas of the screens, the primary screen first; empty when unknown.
    virtual std::vector<TScreenRect> ScreenAreas() = 0;
    // Opens a file with the application the desktop associates with its type.
    virtual void OpenWithApplication(const std::string& path) = 0;
    // The path of "readme.txt".
    virtual std::string HelpFileName() = 0;
    // A small dialog with a masked box asking for the password of fileName (its name part).
    // None when cancelled; a desktop without dialogs never has one to give.
    virtual std::optional<std::string> AskPassword(TPasswordRequest request, std::string_view fileName);
};

// A desktop with nothing on it: no dialogs, no settings store, no screens, no help.
// What is left to say is how messages and questions are answered.
class TDesktoplessShellServices : public TShellServices {
public:
    bool ExecuteOpenDialog(std::string&) override { return false; }
    bool ExecuteSaveDialog(std::string&) override { return false; }
    // Without a window a caller reports what a save did from the logic's own state.
    void ShowInformation(std::string_view) override {}
    // The caller holds the controls itself; no window closes under it.
    TSaveChangesAnswer AskSaveChanges(std::string_view) override { return TSaveChangesAnswer::Discard; }
    void SetBusyCursor(bool) override {}
    int ReadSettingInteger(std::string_view, std::string_view, int defaultValue) override { return defaultValue; }
    void WriteSettingInteger(std::string_view, std::string_view, int) override {}
    std::vector<TScreenRect> ScreenAreas() override { return {}; }
    void OpenWithApplication(const std::string&) override {}
    std::string HelpFileName() override { return {}; }
};

// The three radio buttons of "初期表示", by object name.
enum class TPageModeRadio { RadioButton3, RadioButton4, RadioButton1 };

// The controls of the main window, by object name. Drop-down lists hold the
// selected index, -1 for none.
struct TMainFormState {
    std::string Caption;
    bool Enabled = true;  // the whole window (off while a dialog or a drop is under way)
    int Left = DefaultWindowPosition;
    int Top = DefaultWindowPosition;
    int ActivePage = 0;  // PageControl1: 0 TabSheet3 "文書情報", 1 TabSheet1 "表示オプション"

    // "文書情報"
    std::string Edit3;   // Title
    std::string Edit4;   // Subject
    std::string Edit5;   // Author
    std::string Edit6;   // Keywords
    std::string Edit2;   // Creator
    std::string Edit7;   // Producer
    std::string Edit8;   // CreationDate, display form
    std::string Edit11;  // ModDate, display form
    // The dates show the machine zone's time. Where the file gives another zone (or none),
    // the box's tool tip says what the file holds.
    std::string Edit8Hint;
    std::string Edit11Hint;
    int ComboBox1 = -1;  // binding: DirectionItems

    // "表示オプション"
    TPageModeRadio PageModeRadio = TPageModeRadio::RadioButton3;
    std::string Edit1;             // page number
    // The page box's tool tip while it shows the page of a named destination: the name.
    std::string Edit1Hint;
    std::string Label1 = "/ 123";  // page count
    int ComboBox4 = -1;            // ZoomItems, or ZoomExtraIndex
    // A view the zoom list has no item for (66 %, /FitV), as the file gave it: ComboBox4 then
    // has one more item, ComboBox4Extra, and a save writes ComboBox4Value back while it is chosen.
    std::string ComboBox4Extra;
    TZoomValue ComboBox4Value;
    int ComboBox5 = -1;            // LayoutItems
    bool CheckBox8 = false;        // FitWindow
    bool CheckBox9 = false;        // CenterWindow
    bool CheckBox10 = false;       // full screen
    bool CheckBox11 = false;       // DisplayDocTitle
    bool CheckBox12 = false;       // HideMenubar
    bool CheckBox13 = false;       // HideToolbar
    bool CheckBox14 = false;       // HideWindowUI

    // "詳細設定" and "カスタム": entries beside the two pages' controls, each as its text (see
    // PropertyTable.h for the forms); empty while the file has no such entry, and a save then
    // writes none.
    std::string Language;           // the catalog's /Lang, a language tag ("ja-JP")
    std::string Trapped;            // True, False or Unknown
    std::string PrintScaling;       // None or AppDefault
    std::string Duplex;             // Simplex, DuplexFlipShortEdge or DuplexFlipLongEdge
    std::string PickTrayByPDFSize;  // true or false
    std::string PrintPageRange;     // first and last page of each range: "1-3,7-7"
    std::string NumCopies;          // 1 to 5
    // The information dictionary's own keys besides the standard ones: name (without "/") and
    // text, in file order. An entry taken out is removed by the next save.
    std::vector<std::pair<std::string, std::string>> CustomInfo;

    // "文書情報", for the next save: remove every metadata value (the information boxes empty and
    // off, the XMP packet dropped), and write the file anew without its earlier revisions.
    bool CheckBoxRemoveMetadata = false;
    bool CheckBoxRewrite = false;
    // The information boxes as they stood when the removal was ticked: they come back when it is
    // taken off again. Empty while the removal is not ticked.
    std::vector<std::string> InfoBeforeRemoval;
    // A layout or mode the lists have no code for ("/TwoPageRight"), as the file or a copied
    // document gave it: saved as it stands while its control shows none.
    std::string PageLayoutName;
    std::string PageModeName;

    bool Button3Enabled = false;  // save
    // Once: the focus goes to the page number box (after its value was refused).
    bool FocusPageNumber = false;
    // The value controls of both pages (boxes, lists, buttons beside them): off while no
    // document is shown, so nothing is typed that nothing could take.
    bool ValuesEnabled = false;

    // The status line under the pages: what the last open or save has to tell without a
    // click (saved, repaired, changes denied); StatusDetail is its tool tip.
    std::string Status;
    std::string StatusDetail;

    bool operator==(const TMainFormState&) const = default;
};

// The information boxes and the buttons beside them take input: a document is shown and its
// metadata is not being removed.
inline bool InfoBoxesEnabled(const TMainFormState& state)
{
    return state.ValuesEnabled && !state.CheckBoxRemoveMetadata;
}

// How an OpenDocument ended. Every outcome but Shown leaves the previously shown document
// (or the empty window) as it was, once the message has been answered.
enum class TOpenOutcome {
    Ignored,     // no such file, not ".pdf", or an unreadable shortcut: nothing changed
    Damaged,     // the reader failed: message shown
    NoObjects,   // the reader found no objects: nothing shown
    Encrypted,   // no password given (nothing shown), or an encryption the reader lacks (message shown)
    ReadFailed,  // reading the information or the view failed: message shown
    Shown,       // the file's values are in the controls; saving is enabled
};

// How a save request ended. Errors of the save itself are raised.
enum class TSaveOutcome {
    Saved,
    PageNumberRefused,  // message shown, "表示オプション" brought to the front
    Cancelled,          // a dialog or the certification question was cancelled
};

// ---- Mappings between control states and value codes --------------------

TPageModeRadio RadioOfPageMode(uint8_t pageMode, uint8_t nonFullScreenPageMode);
int LayoutIndexOfCode(uint8_t pageLayout);
// None for an index outside the list (nothing selected).
std::optional<uint8_t> LayoutCodeOfIndex(int index);
int ZoomIndexOfAction(const TPDFOpenAction& action);
// Sets Kind and Zoom for a zoom index; any other index leaves the action as it is.
void ApplyZoomIndex(int index, TPDFOpenAction& action);
// The text of ComboBox4's extra item for an open action the list has no item for ("66%",
// "高さに合わせる"); empty when the list has one, or the action gives no usable view.
std::string ExtraZoomItem(const TPDFOpenAction& action);
// Puts an open action's view into ComboBox4: its list item, or the extra item with the value.
void ShowZoom(const TPDFOpenAction& action, TMainFormState& state);
// The page number box as the window reads it: a decimal integer, or -1.
int32_t PageNumberOfText(std::string_view text);

// The window's top-left corner: the stored one when the window of that size then
// overlaps a screen; otherwise the default offset on the primary (first) screen.
// No screens known: the stored position unchanged.
void PlaceOnScreens(int& left, int& top, int width, int height, const std::vector<TScreenRect>& screens);

// ---- The main window ------------------------------------------------------

class TMainFormLogic {
public:
    // clock: the clock behind the dialogs' current time and the date rule; the
    // system clock when none.
    explicit TMainFormLogic(TShellServices& shell, const Clock* clock = nullptr);
    ~TMainFormLogic();
    TMainFormLogic(const TMainFormLogic&) = delete;
    TMainFormLogic& operator=(const TMainFormLogic&) = delete;

    TMainFormState& State() { return state_; }
    const TMainFormState& State() const { return state_; }
    TShellServices& Shell() { return shell_; }
    const Clock& ClockSource() const { return *clock_; }

    // The dialogs that the template and time buttons show.
    void AttachDialogs(TTemplateFormLogic* templates, TTimeFormLogic* time);

    // Life cycle.
    void FormCreate();  // caption, window position from the settings
    void FormShow();    // empties the edit boxes
    void FormClose();   // stores the window position
    // Before the window closes: false when it must stay (unsaved edits the user keeps).
    bool FormCloseQuery();

    // Buttons.
    void Button2Click();  // open: dialog, busy cursor, OpenDocument
    void Button3Click();  // save: page check, certification question, dialog (may choose the open file), SaveDocument
    void SpeedButton1Click();  // creation date dialog
    void SpeedButton2Click();  // modification date dialog
    void SpeedButton6Click();  // creator templates
    void SpeedButton7Click();  // producer templates
    void SpeedButton8Click();  // help
    // The removal check box was ticked or taken off: empties the information boxes (keeping
    // what they held) or puts back what they held.
    void CheckBoxRemoveMetadataClick();
    // Files dropped on the window; only the first one is opened.
    void DropFiles(const std::vector<std::string>& paths);
    // Whether the controls hold edits no save has written. Compared with the values the open
    // showed, as a save compares them: an edit undone by hand is none.
    bool Modified() const;
    // Puts the modified marker before the caption, or takes it away.
    void RefreshCaption();
    // After the user changed controls: the caption's marker and the date boxes' notes.
    void ControlsChanged();
    // Before the shown document is left: asks about unsaved edits and saves on request.
    // False when the user cancelled or the save did not happen.
    bool QuerySaveChanges();
    // The page number box's key filter: false when the typed character is discarded.
    static bool Edit1KeyPress(char32_t key);

    TOpenOutcome OpenDocument(const std::string& fileName);
    void ClearEdits();
    void ShowDocInfo(const TPDFDocInfo& info);
    void ShowDocView(const TPDFDocView& view);
    // Raises EPdfError with its message for an entry or custom key the controls hold that a save
    // cannot write (a language that is no tag, a page range past the last page, a standard key).
    void CheckEntries() const;


    // The way back, from the controls to new model objects.
    void FillDocInfo(TPDFDocInfo& info) const;
    void FillDocView(TPDFDocView& view) const;
    // The entries whose controls no longer hold what ShowDocInfo/ShowDocView put there.
    TPDFChangeSet Changes() const;

    // Save without a dialog: what the command-line tool calls. Checks the page
    // number, asks about a certification that forbids changes, then SaveDocument.
    TSaveOutcome SaveAs(const std::string& fileName, bool replaceSource = false);
    // The save itself: builds the model from the controls and writes the file. The
    // source's own path is refused (EPdfError with message::kFileInUse) unless
    // replaceSource says the caller asked for exactly that.
    void SaveDocument(const std::string& fileName, bool replaceSource = false);
    // Off: the next save starts the information dictionary afresh, without carrying
    // over /Trapped and keys outside the eight (the command line's --clear-info).
    void SetKeepOtherInfoEntries(bool keep) { keepOtherInfoEntries_ = keep; }
    // On: the next save also drops the catalog's XMP metadata and blanks the old packet (the
    // command line's --remove-metadata, with the information boxes emptied and SetKeepOtherInfoEntries off).
    void SetRemoveMetadata(bool remove) { removeMetadata_ = remove; }
    // On: the next save writes the whole file anew with only its current revision (see
    // RewriteWhole), from the update it saves first; a signed file is refused unless `signedToo`
    // (the rewrite invalidates every signature).
    void SetRewrite(bool rewrite, bool signedToo = false)
    {
        rewrite_ = rewrite;
        rewriteSigned_ = signedToo;
    }
    // What the last save did with the previous information object.
    TBlankResult LastBlankResult() const { return lastBlankResult_; }
    // What the last save did with the metadata packet it replaced (TPDFParavel::BlankOldMetadata);
    // LeftAlone and LeftAloneSigned mean the old values are still readable in the file.
    TBlankResult LastMetadataBlankResult() const { return lastMetadataBlankResult_; }
    // The last save left the XMP metadata unedited (see TPDFParavel::MetadataLeftAsItWas).
    bool MetadataLeftAsItWas() const { return metadataLeftAsItWas_; }
    // What the window says about the last save beyond having saved: the old values a save could
    // not blank (LastMetadataBlankResult); empty when there is nothing to say.
    std::string SaveNote() const;
    // The last save had nothing to change: in place it wrote nothing, to another file it copied
    // the source exactly (see TPDFParavel::SaveUnchanged).
    bool LastSaveChangedNothing() const { return lastSaveChangedNothing_; }
    // The password the next OpenDocument tries before asking (the command line's --password).
    void SetOpenPassword(std::optional<std::string> password) { openPassword_ = std::move(password); }
    // On: a file whose owner denies changes is saved without the owner password (the command
    // line's --ignore-permissions); PermissionsOverridden then tells whether the last save did so.
    void SetIgnorePermissions(bool ignore) { ignorePermissions_ = ignore; }
    bool PermissionsOverridden() const { return permissionsOverridden_; }
    // Why the last open failed, as the reader said it (with object and offset), or why the
    // password prompt was needed when no password came; empty when it did not fail.
    const std::string& OpenFailure() const { return openFailure_; }
    // Shared by the saves of a batch (see TPDFParavel::Batch).
    void SetSaveBatch(TSaveBatch* batch) { saveBatch_ = batch; }

    // Page check of the save button: false after showing the message.
    bool CheckPageNumber();
    // True when the open document is not certified against every change, or the user goes on.
    bool ConfirmCertifiedChange();
    // When the information dictionary could not be read whole, a save may only start it
    // afresh: asks, and on yes empties the information boxes and drops the old entries.
    bool ConfirmFreshInformation();

    // The page count the window works with: the reader's, or the number of pages
    // listed when the page tree gives no count.
    int32_t PageCount() const;
    const TPDFAnalyst* Analyst() const { return analyst_.get(); }
    const PageObjects& PageList() const { return pageList_; }
    bool DocumentShown() const { return shown_.has_value(); }

private:
    // The removal and the rewrite as asked for: by the setters (command line) or the check boxes.
    bool RemovingMetadata() const { return removeMetadata_ || state_.CheckBoxRemoveMetadata; }
    bool Rewriting() const { return rewrite_ || state_.CheckBoxRewrite; }
    TOpenOutcome OpenDocumentWith(const std::string& fileName, std::optional<std::string> password);
    // The open itself, once the shown document has been taken out.
    TOpenOutcome OpenPath(const std::string& path, std::optional<std::string> password);
    // Opens analyst_ on path, asking for passwords as long as the user gives them; none when
    // it opened, otherwise how the open ended (its message shown; a refused password prompt
    // shows none, its reason is in openFailure_).
    std::optional<TOpenOutcome> OpenAnalyst(const std::string& path, std::optional<std::string> password);
    // The path OpenDocument would open for fileName (a shortcut resolved); empty when it
    // would stop without a word.
    std::string OpenablePath(const std::string& fileName);
    // The save button's flow; true when the file was written.
    bool SaveWithDialog();
    // The shown document and what belongs to it, taken out while another file opens and put
    // back when that open fails.
    struct TShownDocument;
    TShownDocument TakeDocument();
    void RestoreDocument(TShownDocument&& document);
    void ShowOpenStatus();
    // A stored date in display form, in the machine's zone; hint tells the stored value
    // where its zone differs.
    void ShowDate(const std::string& date, std::string& box, std::string& hint) const;
    // Raises message::kModifyDenied unless the owner allows changes, was authenticated, or the
    // restriction is knowingly overridden.
    void CheckModifyPermission();
    void ViewOfState(const TMainFormState& state, TPDFDocView& view) const;
    // The busy cursor of an open: on at most once, off before any message.
    void BeginBusy();
    void EndBusy();
    // A message of the open: the controls and the normal cursor come first.
    void ShowOpenError(std::string_view message);
    std::string CaptionDetails() const;
    template <typename TDialog>
    void ShowDialog(TDialog* dialog, bool forFirstBox);
    void RememberShownState(const TPDFDocInfo& info, const TPDFDocView& view);

    TShellServices& shell_;
    std::unique_ptr<Clock> ownClock_;
    const Clock* clock_;
    TMainFormState state_;
    std::unique_ptr<TPDFAnalyst> analyst_;
    PageObjects pageList_;
    std::string openFileName_;
    bool busy_ = false;
    // The controls as ShowDocInfo/ShowDocView left them after a successful open.
    std::optional<TMainFormState> shown_;
    // The entries as the file holds them, from the last successful open: the writer
    // copies the unchanged ones from here.
    std::vector<TPDFRawEntry> shownInfoEntries_;
    std::vector<TPDFRawEntry> shownViewEntries_;
    bool keepOtherInfoEntries_ = true;
    bool removeMetadata_ = false;
    bool rewrite_ = false;
    bool rewriteSigned_ = false;
    bool shownInfoWhole_ = true;
    std::optional<std::string> openPassword_;
    // The password that opened the shown document (the owner's once given): a save's reopen
    // tries it before asking.
    std::optional<std::string> documentPassword_;
    bool ignorePermissions_ = false;
    bool permissionsOverridden_ = false;
    std::string openFailure_;
    TSaveBatch* saveBatch_ = nullptr;
    TBlankResult lastBlankResult_ = TBlankResult::NoOldInfo;
    TBlankResult lastMetadataBlankResult_ = TBlankResult::NoOldInfo;
    bool metadataLeftAsItWas_ = false;
    // The last save emptied a value that the file held, or removed the metadata: what the user
    // expects gone.
    bool lastSaveRemovedValues_ = false;
    bool lastSaveRewrote_ = false;
    bool lastSaveChangedNothing_ = false;
    TTemplateFormLogic* templates_ = nullptr;
    TTimeFormLogic* time_ = nullptr;
};

}  // namespace pdfparavel
