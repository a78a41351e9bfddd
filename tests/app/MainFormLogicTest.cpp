/*
 * Drives TMainFormLogic, the logic behind the main window, through a FakeShell and a FixedClock.
 * The FakeShell records errors, warnings, informations, questions, cursor changes, a log and a
 * snapshot of the controls, and it answers dialogs from queued lists. Each test writes fixture
 * PDFs into a TempDir and opens them with OpenDocument, Button2Click or DropFiles. It then reads
 * or edits the TMainFormState fields that stand for the controls and checks the outcome enums, the
 * shell's records and the bytes of files saved with SaveAs or Button3Click. A document has to be
 * shown before edits or saves mean anything. Modified, Changes and RefreshCaption compare the
 * current state with what was loaded, and each successful save makes the saved file the shown one.
 */
#include "app/MainFormLogic.h"

#include "FakeShell.h"
#include "ShortcutBuilder.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "support/PdfBuilder.h"

#include "support/FixedClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>

namespace pdfparavel {
namespace {

// What the small encrypted fixtures' /O of one byte is refused with.
constexpr std::string_view kOwnerEntryTooShort = "暗号化辞書の /O が短すぎます（32 バイト必要ですが 1 バイトです）。";

using testing::FakeShell;
using testing::MinimalPdf;
using testing::PdfTemplate;
using testing::ReadFileBytes;
using testing::TempDir;

using testing::FixedClock;

// A twelve-page file whose pages are objects 3 to 14; the information object is 15.
std::string TwelvePages(std::string_view catalogExtra = "", std::string_view info = "<< /Title (Report) >>")
{
    // MinimalPdf takes the information dictionary first and the catalog extras second, the reverse
    // of this helper's parameters; the third argument asks for twelve pages.
    return MinimalPdf(info, catalogExtra, 12);
}

// Fixture giving each test a fresh temporary directory, shell, clock and form logic; logic is
// declared last, so it is constructed after the shell and clock it is handed.
class MainFormLogicTest : public ::testing::Test {
protected:
    // Returns the full path of the written file, which is what OpenDocument and SaveAs expect.
    std::string Write(std::string_view name, std::string_view bytes) { return dir.Write(name, bytes); }
    // The default name report.pdf is the one most expected captions below start with.
    TOpenOutcome Open(std::string_view bytes, std::string_view name = "report.pdf")
    {
        // Opening goes through the same OpenDocument the dialog and drop paths end in, so outcomes
        // here match what a user gets.
        return logic.OpenDocument(Write(name, bytes));
    }
    // A mutable reference: tests set control values on it as a user would, then call the logic,
    // which reads them back without any event.
    TMainFormState& State() { return logic.State(); }

    TempDir dir;
    FakeShell shell;
    FixedClock clock;
    // The logic gets the shell by reference and the clock by pointer, so dates it writes take the
    // fixed clock's zone.
    TMainFormLogic logic{shell, &clock};
};

// Before any document is opened, the logic has no analyst, the save button is off and the three
// combo boxes hold -1, meaning no item selected.
TEST_F(MainFormLogicTest, StartsEmptyWithItsCaption)
{
    // FormCreate runs before FormShow, the order the window's events come in.
    logic.FormCreate();
    logic.FormShow();
    EXPECT_EQ(State().Caption, "PDF Paravel v1.20");
    EXPECT_EQ(State().Label1, "/ 123");
    EXPECT_FALSE(State().Button3Enabled);
    EXPECT_EQ(State().PageModeRadio, TPageModeRadio::RadioButton3);
    EXPECT_EQ(State().ComboBox1, -1);
    EXPECT_EQ(State().ComboBox4, -1);
    EXPECT_EQ(State().ComboBox5, -1);
    EXPECT_EQ(logic.Analyst(), nullptr);
}

// The caption joins file name, page count and header version ahead of the base title; Edit3 shows
// the information dictionary's /Title.
TEST_F(MainFormLogicTest, CaptionNamesFilePageCountAndVersion)
{
    ASSERT_EQ(Open(TwelvePages()), TOpenOutcome::Shown);
    EXPECT_EQ(State().Caption, "report.pdf (12ページ, PDF 1.4) - PDF Paravel v1.20");
    EXPECT_TRUE(State().Button3Enabled);
    EXPECT_EQ(State().Label1, "/ 12");
    EXPECT_EQ(State().Edit3, "Report");
    EXPECT_TRUE(shell.Errors.empty());
}

// Every file a user can hand the window ends in the right message, or in nothing.
TEST_F(MainFormLogicTest, OpenRefusesWhatItCannotShow)
{
    // One-page encrypted fixture whose /O string is the single byte x, so opening gets far enough
    // to count pages and then stops with kOwnerEntryTooShort.
    const std::string encrypted = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}<< /Type /Catalog /Pages 2 0 R >>endobj\n"
        "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R] /Count 1 >>endobj\n{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
        "{{obj 4 0}}<< /Filter /Standard /V 1 /R 2 /O (x) /U (y) /P -4 >>endobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R >>\n{{startxref}}\n%%EOF\n");
    // A directory whose name ends in .pdf, so the extension alone cannot make a path openable.
    std::filesystem::create_directory(dir.File("folder.pdf"));
    // One file offered to the window, the outcome expected and, when the outcome brings one, the
    // error text and the caption shown while it is up.
    struct Row {
        std::string_view Name;
        std::string Bytes;  // not written when empty and the name has no file
        TOpenOutcome Outcome;
        std::string_view Message;
        std::string_view Caption;
    };
    // The first four rows are Ignored with no message: a missing file, a wrong extension, a
    // directory and an unreadable shortcut. The next three are damaged files; the encrypted one
    // still names its page count; Upper.PDF shows the extension is matched without regard to case.
    const Row rows[] = {
        {"missing.pdf", "", TOpenOutcome::Ignored, "", "PDF Paravel v1.20"},
        {"notes.txt", TwelvePages(), TOpenOutcome::Ignored, "", "PDF Paravel v1.20"},
        {"folder.pdf", "", TOpenOutcome::Ignored, "", "PDF Paravel v1.20"},
        {"broken.lnk", "not a shortcut", TOpenOutcome::Ignored, "", "PDF Paravel v1.20"},
        {"empty.pdf", std::string("\0", 0), TOpenOutcome::Damaged, message::kDamaged, "empty.pdf - PDF Paravel v1.20"},
        {"text.pdf", "hello, world\n", TOpenOutcome::Damaged, message::kDamaged, "text.pdf - PDF Paravel v1.20"},
        {"nostartxref.pdf", "%PDF-1.4\n%%EOF\n", TOpenOutcome::Damaged, message::kDamaged,
         "nostartxref.pdf - PDF Paravel v1.20"},
        {"secret.pdf", encrypted, TOpenOutcome::Encrypted, kOwnerEntryTooShort,
         "secret.pdf (1ページ, PDF 1.4) - PDF Paravel v1.20"},
        {"Upper.PDF", TwelvePages(), TOpenOutcome::Shown, "", "Upper.PDF (12ページ, PDF 1.4) - PDF Paravel v1.20"},
    };
    // Every row starts from a reset shell record and window state, so one row's errors or fields
    // cannot satisfy the next row's checks.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        shell.Errors.clear();
        State() = TMainFormState{};
        // A fresh window's caption is the base title alone; Ignored rows must leave it that way.
        State().Caption = BaseTitle;
        std::string path = dir.File(row.Name);
        // Rows with no bytes, other than empty.pdf, are not written, so missing.pdf stays absent
        // and folder.pdf stays a directory.
        if (!row.Bytes.empty() || row.Name == "empty.pdf")
            path = Write(row.Name, row.Bytes);
        // Clearing the snapshot means a value found later was taken during this row's open.
        shell.Screen.reset();
        EXPECT_EQ(logic.OpenDocument(path), row.Outcome);
        if (row.Message.empty()) {
            EXPECT_EQ(State().Caption, row.Caption);
        } else {
            // The message comes over the file's name; once answered, the window is as it was.
            ASSERT_TRUE(shell.Screen.has_value());
            // The snapshot is taken while the message is on screen, so it shows the failed file's
            // caption; afterwards State() is back to the base title.
            EXPECT_EQ(shell.Screen->Caption, row.Caption);
            EXPECT_EQ(State().Caption, BaseTitle);
        }
        EXPECT_EQ(shell.Errors, row.Message.empty() ? std::vector<std::string>{}
                                                    : std::vector<std::string>{std::string(row.Message)});
        // Only a shown document enables saving; every refused or ignored file leaves the title box
        // empty because the state was reset above.
        EXPECT_EQ(State().Button3Enabled, row.Outcome == TOpenOutcome::Shown);
        if (row.Outcome != TOpenOutcome::Shown) {
            EXPECT_EQ(State().Edit3, "");
        }
    }
}

// A file the process may not read is reported with its path, a line break and the system's error
// text in parentheses.
TEST_F(MainFormLogicTest, UnreadableFileSaysItCouldNotBeOpened)
{
    const std::string path = Write("private.pdf", TwelvePages());
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // When the file can still be read after its permissions are removed, the refusal cannot be
    // produced and the test is skipped.
    if (FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
        GTEST_SKIP() << "running with rights that read any file";
    }
    EXPECT_EQ(logic.OpenDocument(path), TOpenOutcome::Damaged);
    EXPECT_EQ(shell.Errors, std::vector<std::string>{path + "\nファイルを開けませんでした。(Permission denied)"});
}

// Opening a FIFO for reading blocks until a writer appears, so this test would hang unless the
// logic checks the file type before opening it.
TEST_F(MainFormLogicTest, APipeSaysItIsNoPlainFileWithoutWaitingForAWriter)
{
    const std::string pipe = dir.File("pipe.pdf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_EQ(logic.OpenDocument(pipe), TOpenOutcome::Damaged);
    EXPECT_EQ(shell.Errors, std::vector<std::string>{pipe + "\n通常のファイルではないため開けません。"});
}

// The shortcut's target is opened and the caption starts with the target's name, not the
// shortcut's; rfind with position 0 is a starts-with check.
TEST_F(MainFormLogicTest, ShortcutOpensItsTargetUnderTheTargetsName)
{
    const std::string target = Write("target.pdf", TwelvePages());
    const std::string link = Write("REPORT.LNK", testing::BuildShortcut({.LocalBasePath = target}));
    ASSERT_EQ(logic.OpenDocument(link), TOpenOutcome::Shown);
    EXPECT_EQ(State().Caption.rfind("target.pdf (", 0), 0u) << State().Caption;

    const std::string toFolder = Write("folder.lnk", testing::BuildShortcut({.LocalBasePath = dir.Path()}));
    const std::string toMissing = Write("missing.lnk", testing::BuildShortcut({.LocalBasePath = dir.File("gone.pdf")}));
    // Shortcuts to a folder or to a missing file are Ignored, and the whole state compares equal
    // to the one before, so nothing on screen moved.
    const TMainFormState before = State();
    EXPECT_EQ(logic.OpenDocument(toFolder), TOpenOutcome::Ignored);
    EXPECT_EQ(logic.OpenDocument(toMissing), TOpenOutcome::Ignored);
    EXPECT_EQ(State(), before);
}

// Each row opens twelve pages with one catalog entry and checks the page-mode radio, the
// full-screen box, the layout and zoom indexes and the page box.
TEST_F(MainFormLogicTest, ShowsViewSettings)
{
    struct Row {
        std::string_view Name;
        std::string_view Catalog;
        TPageModeRadio Radio;
        bool FullScreen;
        int Layout;
        int Zoom;
        std::string_view Page;
    };
    // Pages are objects 3 to 14, so object 5 reads as page "3", 14 as "12" and 4 as "2". Object 15
    // is the information dictionary, not a page, so the page falls back to "1". A zoom of 0 and no
    // open action both give index 13; zoom 1 gives 6; 1.3 and /FitV have no list item and go to
    // ZoomExtraIndex. /UseThumbs selects RadioButton1, /UseOutlines RadioButton4, and full screen
    // takes its radio from /NonFullScreenPageMode. Both two-column layouts share index 3.
    constexpr Row Rows[] = {
        {"nothing", "", TPageModeRadio::RadioButton3, false, 0, 13, "1"},
        {"xyz 100%", "/OpenAction [5 0 R /XYZ null null 1]", TPageModeRadio::RadioButton3, false, 0, 6, "3"},
        {"xyz 1.3", "/OpenAction [5 0 R /XYZ null null 1.3]", TPageModeRadio::RadioButton3, false, 0, ZoomExtraIndex,
         "3"},
        {"xyz 0", "/OpenAction [14 0 R /XYZ 0 0 0]", TPageModeRadio::RadioButton3, false, 0, 13, "12"},
        {"fith", "/OpenAction [3 0 R /FitH 100]", TPageModeRadio::RadioButton3, false, 0, 11, "1"},
        {"fitv", "/OpenAction [3 0 R /FitV 100]", TPageModeRadio::RadioButton3, false, 0, ZoomExtraIndex, "1"},
        {"fitbh", "/OpenAction [4 0 R /FitBH 100]", TPageModeRadio::RadioButton3, false, 0, 12, "2"},
        {"fit", "/OpenAction [4 0 R /Fit]", TPageModeRadio::RadioButton3, false, 0, 10, "2"},
        {"not a page", "/OpenAction [15 0 R /Fit]", TPageModeRadio::RadioButton3, false, 0, 10, "1"},
        {"outlines", "/PageMode /UseOutlines", TPageModeRadio::RadioButton4, false, 0, 13, "1"},
        {"thumbs", "/PageMode /UseThumbs", TPageModeRadio::RadioButton1, false, 0, 13, "1"},
        {"none", "/PageMode /UseNone", TPageModeRadio::RadioButton3, false, 0, 13, "1"},
        {"full thumbs", "/PageMode /FullScreen /ViewerPreferences << /NonFullScreenPageMode /UseThumbs >>",
         TPageModeRadio::RadioButton1, true, 0, 13, "1"},
        {"full", "/PageMode /FullScreen", TPageModeRadio::RadioButton3, true, 0, 13, "1"},
        {"single", "/PageLayout /SinglePage", TPageModeRadio::RadioButton3, false, 1, 13, "1"},
        {"column", "/PageLayout /OneColumn", TPageModeRadio::RadioButton3, false, 2, 13, "1"},
        {"two left", "/PageLayout /TwoColumnLeft", TPageModeRadio::RadioButton3, false, 3, 13, "1"},
        {"two right", "/PageLayout /TwoColumnRight", TPageModeRadio::RadioButton3, false, 3, 13, "1"},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_EQ(Open(TwelvePages(row.Catalog)), TOpenOutcome::Shown);
        EXPECT_EQ(State().PageModeRadio, row.Radio);
        EXPECT_EQ(State().CheckBox10, row.FullScreen);
        EXPECT_EQ(State().ComboBox5, row.Layout);
        EXPECT_EQ(State().ComboBox4, row.Zoom);
        EXPECT_EQ(State().Edit1, row.Page);
        // With no /Direction in the file the direction combo shows index 0.
        EXPECT_EQ(State().ComboBox1, 0);
    }
}

// An open action's real view and page: a zoom or kind the list lacks is its extra item, a
// named destination shows its target's page. Unchanged, the save copies the file's bytes; with
// only the page changed the view is written back as the file gave it; a list item replaces it.
TEST_F(MainFormLogicTest, ShowsTheOpenActionAsTheFileGivesIt)
{
    // A name tree that maps (intro) to object 7, which is page 5.
    const std::string names = " /Names << /Dests << /Names [(intro) [7 0 R /XYZ null null 0.66]] >> >>";
    struct Row {
        const char* Name;
        std::string Catalog;
        int Zoom;
        std::string Extra;
        std::string Page;
        // Object 4 is page 2, so every expected action names 4 0 R.
        std::string AfterPageChange;  // the open action written when only the page goes to 2
    };
    // A zoom outside the list shows as an extra item with its percentage: 0.66 reads "66%", .3333
    // reads "33.33%". A zoom of 5000 is treated like null and is written back as null. /FitV loses
    // its coordinate, while /FitR keeps its rectangle. A /GoTo dictionary comes back as a plain
    // array. A name in /Dests (object 8, page 6, /Fit) shows index 10 and page 6. A name that is
    // found nowhere shows page 1 at the default zoom.
    const Row rows[] = {
        {"zoom 66 %", "/OpenAction [5 0 R /XYZ null null 0.66]", ZoomExtraIndex, "66%", "3",
         "/OpenAction [4 0 R /XYZ null null 0.66 ]"},
        {"zoom 33.33 %", "/OpenAction [5 0 R /XYZ 0 0 .3333]", ZoomExtraIndex, "33.33%", "3",
         "/OpenAction [4 0 R /XYZ null null 0.3333 ]"},
        {"zoom of the list", "/OpenAction [5 0 R /XYZ null null 1.25]", 5, "", "3",
         "/OpenAction [4 0 R /XYZ null null 1.25 ]"},
        {"zoom null", "/OpenAction [5 0 R /XYZ null null null]", ZoomDefaultIndex, "", "3",
         "/OpenAction [4 0 R /XYZ null null null ]"},
        {"zoom beyond any viewer", "/OpenAction [5 0 R /XYZ null null 5000]", ZoomDefaultIndex, "", "3",
         "/OpenAction [4 0 R /XYZ null null null ]"},
        {"fit height", "/OpenAction [5 0 R /FitV 30]", ZoomExtraIndex, "高さに合わせる", "3",
         "/OpenAction [4 0 R /FitV null]"},
        {"fit rectangle", "/OpenAction [5 0 R /FitR 10 20 300.5 400]", ZoomExtraIndex, "指定範囲に合わせる", "3",
         "/OpenAction [4 0 R /FitR 10 20 300.5 400]"},
        {"fit bounding box", "/OpenAction << /S /GoTo /D [6 0 R /FitB] >>", ZoomExtraIndex, "描画領域の全体表示", "4",
         "/OpenAction [4 0 R /FitB]"},
        {"fit bounding box height", "/OpenAction [5 0 R /FitBV null]", ZoomExtraIndex, "描画領域の高さに合わせる", "3",
         "/OpenAction [4 0 R /FitBV null]"},
        {"named in /Dests", "/OpenAction /intro /Dests << /intro [8 0 R /Fit] >>", 10, "", "6",
         "/OpenAction [4 0 R /Fit]"},
        {"named in the name tree", "/OpenAction (intro)" + names, ZoomExtraIndex, "66%", "5",
         "/OpenAction [4 0 R /XYZ null null 0.66 ]"},
        {"named, not found", "/OpenAction (other)" + names, ZoomDefaultIndex, "", "1",
         "/OpenAction [4 0 R /XYZ null null null ]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string source = TwelvePages(row.Catalog);
        ASSERT_EQ(Open(source), TOpenOutcome::Shown);
        EXPECT_EQ(State().ComboBox4, row.Zoom);
        EXPECT_EQ(State().ComboBox4Extra, row.Extra);
        EXPECT_EQ(State().Edit1, row.Page);
        // The page box names a destination it found.
        EXPECT_EQ(!State().Edit1Hint.empty(), std::string_view(row.Name).starts_with("named in"));
        EXPECT_FALSE(logic.Modified());
        // Nothing was changed, so the save writes the source's bytes unchanged and reports that it
        // changed nothing.
        ASSERT_EQ(logic.SaveAs(dir.File("same.pdf")), TSaveOutcome::Saved);
        EXPECT_TRUE(logic.LastSaveChangedNothing());
        EXPECT_EQ(ReadFileBytes(dir.File("same.pdf")), source);

        // Changing only the page marks OpenAction changed, and the save writes the file's own view
        // kind and values with the new page's object.
        State().Edit1 = "2";
        logic.ControlsChanged();
        // The hint named the destination of the page shown before, so a new page number drops it.
        EXPECT_EQ(State().Edit1Hint, "") << "the name was the shown page's";
        EXPECT_TRUE(logic.Changes().OpenAction);
        ASSERT_EQ(logic.SaveAs(dir.File("page.pdf")), TSaveOutcome::Saved);
        // Only the bytes past the source's length are searched, where the appended update is
        // expected.
        const std::string page = ReadFileBytes(dir.File("page.pdf")).substr(source.size());
        EXPECT_NE(page.find(row.AfterPageChange), std::string::npos) << page;
        // A second logic reopens the saved file to prove the written view reads back as the same
        // zoom item, extra text and page.
        TMainFormLogic reopened(shell, &clock);
        ASSERT_EQ(reopened.OpenDocument(dir.File("page.pdf")), TOpenOutcome::Shown);
        EXPECT_EQ(reopened.State().ComboBox4, row.Zoom);
        EXPECT_EQ(reopened.State().ComboBox4Extra, row.Extra);
        EXPECT_EQ(reopened.State().Edit1, "2");

        // Another item of the list replaces the file's view.
        State().ComboBox4 = 6;
        ASSERT_EQ(logic.SaveAs(dir.File("zoom.pdf")), TSaveOutcome::Saved);
        EXPECT_NE(ReadFileBytes(dir.File("zoom.pdf")).find("/OpenAction [4 0 R /XYZ null null 1 ]", source.size()),
                  std::string::npos);
    }
}

TEST_F(MainFormLogicTest, ShowsViewerPreferencesAsChecks)
{
    // Every viewer preference is set at once: /R2L gives direction index 1 and the six matching
    // check boxes are ticked.
    ASSERT_EQ(Open(TwelvePages("/ViewerPreferences << /Direction /R2L /FitWindow true /CenterWindow true "
                               "/DisplayDocTitle true /HideMenubar true /HideToolbar true /HideWindowUI true >>")),
              TOpenOutcome::Shown);
    EXPECT_EQ(State().ComboBox1, 1);
    for (bool checked : {State().CheckBox8, State().CheckBox9, State().CheckBox11, State().CheckBox12,
                         State().CheckBox13, State().CheckBox14})
        EXPECT_TRUE(checked);
    // The full-screen box follows /PageMode, which this file does not set.
    EXPECT_FALSE(State().CheckBox10);
}

TEST_F(MainFormLogicTest, ShowsInformationTextsAndDates)
{
    // A UTF-16BE hex title, plain literal strings and two dates. The modification date's month,
    // day, minute and second fields are out of range.
    ASSERT_EQ(Open(TwelvePages("",
                               "<< /Title <FEFF30BF30A430C830EB> /Subject (Sub) /Author (Me) /Keywords (a, b) "
                               "/Creator (Maker) /Producer (Press) /CreationDate (D:20030405060708+09'00') "
                               "/ModDate (D:20011301256099) >>")),
              TOpenOutcome::Shown);
    EXPECT_EQ(State().Edit3, "タイトル");
    EXPECT_EQ(State().Edit4, "Sub");
    EXPECT_EQ(State().Edit5, "Me");
    EXPECT_EQ(State().Edit6, "a, b");
    EXPECT_EQ(State().Edit2, "Maker");
    EXPECT_EQ(State().Edit7, "Press");
    // Dates show as year.month.day hour:minute:second; the +09'00' date already matches the
    // clock's zone, so it shows as stored.
    EXPECT_EQ(State().Edit8, "2003.04.05 06:07:08");
    // The out-of-range modification date shows as the first of January of its year at midnight.
    EXPECT_EQ(State().Edit11, "2001.01.01 00:00:00");

    // The next file has no dates: the boxes were emptied first.
    ASSERT_EQ(Open(TwelvePages("", "<< /Title (Other) >>"), "other.pdf"), TOpenOutcome::Shown);
    EXPECT_EQ(State().Edit8, "");
    EXPECT_EQ(State().Edit11, "");
}

// A damaged file opened after a good one leaves every control, the caption and the save button
// exactly as the good document set them.
TEST_F(MainFormLogicTest, FailedOpenAfterSuccessKeepsTheFirstDocumentSavable)
{
    ASSERT_EQ(Open(TwelvePages("/PageMode /UseThumbs /PageLayout /OneColumn")), TOpenOutcome::Shown);
    EXPECT_EQ(Open("garbage", "bad.pdf"), TOpenOutcome::Damaged);
    EXPECT_TRUE(State().Button3Enabled);
    EXPECT_EQ(State().PageModeRadio, TPageModeRadio::RadioButton1);
    EXPECT_EQ(State().ComboBox5, 2);
    EXPECT_EQ(State().Edit1, "1");
    EXPECT_EQ(State().Edit3, "Report");
    EXPECT_EQ(State().Caption, "report.pdf (12ページ, PDF 1.4) - PDF Paravel v1.20");
    EXPECT_TRUE(logic.DocumentShown());
}

// While shown, the first file is held so another process sees it locked; opening a second file
// lets it go.
TEST_F(MainFormLogicTest, SecondOpenReleasesTheFirstFile)
{
    const std::string first = Write("first.pdf", TwelvePages());
    ASSERT_EQ(logic.OpenDocument(first), TOpenOutcome::Shown);
    EXPECT_TRUE(IsLockedByOther(first));
    ASSERT_EQ(Open(TwelvePages(), "second.pdf"), TOpenOutcome::Shown);
    EXPECT_FALSE(IsLockedByOther(first));
}

// Leading zeros are accepted ("007" is page 7). Zero, 13, empty text, a fraction and a negative
// are refused for a twelve-page file.
TEST_F(MainFormLogicTest, PageNumberMustLieWithinThePageCount)
{
    ASSERT_EQ(Open(TwelvePages()), TOpenOutcome::Shown);
    struct Row {
        std::string_view Text;
        bool Accepted;
    };
    constexpr Row Rows[] = {{"1", true},   {"12", true}, {"007", true},  {"0", false},
                            {"13", false}, {"", false},  {"1.5", false}, {"-1", false}};
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Text);
        shell.Errors.clear();
        // ActivePage starts at 0 so a refusal can be seen moving it to 1.
        State().ActivePage = 0;
        State().Edit1 = row.Text;
        // The target name includes the typed text so each row writes its own file; the empty row
        // uses out.pdf.
        const std::string target = dir.File("out" + std::string(row.Text) + ".pdf");
        EXPECT_EQ(logic.SaveAs(target), row.Accepted ? TSaveOutcome::Saved : TSaveOutcome::PageNumberRefused);
        EXPECT_EQ(FileExists(target), row.Accepted);
        EXPECT_EQ(State().ActivePage, row.Accepted ? 0 : 1);
        // A refusal reports the valid range, takes focus to the page box and writes no file.
        EXPECT_EQ(shell.Errors, row.Accepted ? std::vector<std::string>{}
                                             : std::vector<std::string>{"ページ番号が不正です。1 から 12 までの範囲にしてください。"});
        EXPECT_EQ(State().FocusPageNumber, !row.Accepted);
        // The focus flag is cleared by hand because the logic only sets it.
        State().FocusPageNumber = false;
    }
}

// A value holding NUL (pasted into a box) is refused with its field's name, never saved cut at the NUL.
TEST_F(MainFormLogicTest, AValueHoldingNulIsRefusedWithItsFieldsName)
{
    ASSERT_EQ(Open(MinimalPdf()), TOpenOutcome::Shown);
    // Edit5 feeds /Author; the NUL sits in the middle so a cut value would look like a plain "a".
    State().Edit5 = std::string("a") + '\0' + "b";
    const std::string target = dir.File("nul.pdf");
    // SaveAs throws EPdfError instead of returning an outcome, and the file is never created.
    try {
        logic.SaveAs(target);
        ADD_FAILURE() << "saved";
    } catch (const EPdfError& error) {
        EXPECT_STREQ(error.what(), "値に NUL 文字 (U+0000) があるため保存できません: Author");
    }
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Two pages with no /Count entry in the page tree.
TEST_F(MainFormLogicTest, PageTreeWithoutCountStillSaves)
{
    ASSERT_EQ(Open(PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}<< /Type /Catalog /Pages 2 0 R >>endobj\n"
                                      "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R 4 0 R] >>endobj\n"
                                      "{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
                                      "{{obj 4 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
                                      "{{xref}}trailer\n<< /Size 5 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n")),
              TOpenOutcome::Shown);
    // The analyst reports -1 for the missing count, yet the label and caption show the two pages
    // found in the tree.
    ASSERT_EQ(logic.Analyst()->PageCount(), -1);
    EXPECT_EQ(State().Label1, "/ 2");
    EXPECT_EQ(State().Caption, "report.pdf (2ページ, PDF 1.4) - PDF Paravel v1.20");
    // The page range check uses those two pages: 2 saves, 3 is refused.
    State().Edit1 = "2";
    EXPECT_EQ(logic.SaveAs(dir.File("saved.pdf")), TSaveOutcome::Saved);
    State().Edit1 = "3";
    EXPECT_EQ(logic.SaveAs(dir.File("refused.pdf")), TSaveOutcome::PageNumberRefused);
}

// Choosing the open file itself in the save dialog works through the button, and a second save
// appends after the first.
TEST_F(MainFormLogicTest, SaveDialogMayChooseTheOpenFileAndLaterSavesBuildOnIt)
{
    const std::string source = Write("report.pdf", TwelvePages());
    ASSERT_EQ(logic.OpenDocument(source), TOpenOutcome::Shown);
    State().Edit3 = "First";
    shell.SaveAnswers = {source};
    // The dialog answer comes from SaveAnswers; the window keeps the edited title afterwards.
    logic.Button3Click();
    EXPECT_EQ(State().Edit3, "First");

    // The second update must follow the first one, not replace it.
    State().Edit5 = "Second";
    shell.SaveAnswers = {source};
    logic.Button3Click();
    EXPECT_TRUE(shell.Errors.empty());
    TMainFormLogic reopened{shell, &clock};
    ASSERT_EQ(reopened.OpenDocument(source), TOpenOutcome::Shown);
    // Three cross-reference sections: the original one plus one appended by each save, so the
    // second save built on the first.
    EXPECT_EQ(reopened.Analyst()->XrefOffsets().size(), 3u);
    EXPECT_EQ(reopened.State().Edit3, "First");
    EXPECT_EQ(reopened.State().Edit5, "Second");
}

// The signature's /DocMDP /P of 1 forbids changes; a save first warns with kCertifiedNoChanges and
// writes only when the user confirms.
TEST_F(MainFormLogicTest, CertificationForbiddingChangesIsAskedAboutFirst)
{
    const std::string certified = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}<< /Type /Catalog /Pages 2 0 R /Perms << /DocMDP 4 0 R >> >>endobj\n"
        "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R] /Count 1 >>endobj\n"
        "{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
        "{{obj 4 0}}<< /Type /Sig /Reference [<< /TransformMethod /DocMDP /TransformParams << /P 1 >> >>] >>endobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        // Each pass reopens report.pdf so the second answer starts from the same certified
        // document.
        ASSERT_EQ(Open(certified), TOpenOutcome::Shown);
        State().Edit3 = "Changed";
        shell.Warnings.clear();
        shell.ConfirmAnswer = answer;
        const std::string target = dir.File(answer ? "yes.pdf" : "no.pdf");
        shell.SaveAnswers = {target};
        logic.Button3Click();
        EXPECT_EQ(shell.Warnings, std::vector<std::string>{std::string(message::kCertifiedNoChanges)});
        EXPECT_EQ(FileExists(target), answer);
    }
}

// SaveAs called straight on the open file throws kFileInUse and leaves its bytes unchanged, unlike
// the dialog path in the test above.
TEST_F(MainFormLogicTest, SaveWithoutADialogStillRefusesTheSource)
{
    const std::string source = Write("report.pdf", TwelvePages());
    ASSERT_EQ(logic.OpenDocument(source), TOpenOutcome::Shown);
    State().Edit3 = "Changed";
    try {
        logic.SaveAs(source);
        FAIL() << "no error";
    } catch (const EPdfError& error) {
        EXPECT_STREQ(error.what(), std::string(message::kFileInUse).c_str());
    }
    EXPECT_EQ(ReadFileBytes(source), TwelvePages());
}

TEST_F(MainFormLogicTest, SaveButtonAsksForTheNameAndKeepsTheWindow)
{
    ASSERT_EQ(Open(TwelvePages()), TOpenOutcome::Shown);
    const TMainFormState before = State();
    // An empty dialog answer cancels the save and nothing is written.
    shell.SaveAnswers = {""};
    logic.Button3Click();
    EXPECT_FALSE(FileExists(dir.File("copy.pdf")));

    State().Edit3 = "New title";
    shell.SaveAnswers = {dir.File("copy.pdf")};
    logic.Button3Click();
    ASSERT_TRUE(FileExists(dir.File("copy.pdf")));
    // The window goes on with the saved file.
    EXPECT_EQ(logic.Analyst()->FileName(), dir.File("copy.pdf"));
    EXPECT_EQ(State().Edit3, "New title");
    EXPECT_TRUE(State().Button3Enabled);

    TMainFormLogic reopened{shell, &clock};
    ASSERT_EQ(reopened.OpenDocument(dir.File("copy.pdf")), TOpenOutcome::Shown);
    EXPECT_EQ(reopened.State().Edit3, "New title");
}

// FillDocView turns the controls into the view written by a save.
TEST_F(MainFormLogicTest, FillsTheViewFromTheControls)
{
    ASSERT_EQ(Open(TwelvePages()), TOpenOutcome::Shown);
    struct Row {
        TPageModeRadio Radio;
        bool FullScreen;
        uint8_t PageMode;
        uint8_t NonFullScreen;
    };
    // With full screen ticked, the page mode is 4 and the radio goes to the non-full-screen mode
    // (2, 3 or 0). Without it, the radio alone gives the page mode and the other stays 0.
    constexpr Row Rows[] = {
        {TPageModeRadio::RadioButton4, true, 4, 2},  {TPageModeRadio::RadioButton1, true, 4, 3},
        {TPageModeRadio::RadioButton3, true, 4, 0},  {TPageModeRadio::RadioButton4, false, 2, 0},
        {TPageModeRadio::RadioButton1, false, 3, 0}, {TPageModeRadio::RadioButton3, false, 0, 0},
    };
    for (const Row& row : Rows) {
        State().PageModeRadio = row.Radio;
        State().CheckBox10 = row.FullScreen;
        TPDFDocView view;
        logic.FillDocView(view);
        EXPECT_EQ(view.PageMode, row.PageMode);
        EXPECT_EQ(view.ViewerPreferences.NonFullScreenPageMode, row.NonFullScreen);
    }

    // Layout index 3 writes PageLayout 4. Direction index 1 writes 1. CheckBox8 sets FitWindow and
    // CheckBox14 sets HideWindowUI, while CenterWindow stays 0 because CheckBox9 is unticked.
    State().ComboBox5 = 3;
    State().ComboBox1 = 1;
    State().ComboBox4 = 6;
    State().Edit1 = "007";
    State().CheckBox8 = true;
    State().CheckBox14 = true;
    TPDFDocView view;
    logic.FillDocView(view);
    EXPECT_EQ(view.PageLayout, 4);
    EXPECT_EQ(view.ViewerPreferences.Direction, 1);
    EXPECT_EQ(view.ViewerPreferences.FitWindow, 1);
    EXPECT_EQ(view.ViewerPreferences.CenterWindow, 0);
    EXPECT_EQ(view.ViewerPreferences.HideWindowUI, 1);
    // Zoom index 6 becomes an /XYZ action (Kind 1) at zoom 1 with left and top -1. Page "007" is
    // page 7, whose object is 3 + 6 = 9, generation 0.
    EXPECT_EQ(view.OpenAction.Kind, 1);
    EXPECT_EQ(view.OpenAction.Zoom, 1.0);
    EXPECT_EQ(view.OpenAction.Left, -1);
    EXPECT_EQ(view.OpenAction.Top, -1);
    EXPECT_EQ(view.OpenAction.PageId, 9);
    EXPECT_EQ(view.OpenAction.Generation, 0);

    // Nothing selected leaves the initial values.
    State().ComboBox5 = -1;
    State().ComboBox1 = -1;
    State().ComboBox4 = -1;
    TPDFDocView unselected;
    logic.FillDocView(unselected);
    EXPECT_EQ(unselected.PageLayout, 0);
    EXPECT_EQ(unselected.OpenAction.Kind, 0);
    EXPECT_EQ(unselected.OpenAction.Zoom, -1);
}

// /Count says 3, the tree holds 2 pages: page 3 has no page object, so the check of the page
// number refuses it rather than let the save quietly open the first page.
TEST_F(MainFormLogicTest, PageBeyondThePageListIsRefused)
{
    // /Count is 3 but the tree lists only two page objects.
    ASSERT_EQ(Open(PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}<< /Type /Catalog /Pages 2 0 R >>endobj\n"
                                      "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 >>endobj\n"
                                      "{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
                                      "{{obj 4 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
                                      "{{xref}}trailer\n<< /Size 5 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n")),
              TOpenOutcome::Shown);
    // Label and caption count the two pages found, not the /Count value.
    EXPECT_EQ(State().Label1, "/ 2");
    EXPECT_EQ(State().Caption, "report.pdf (2ページ, PDF 1.4) - PDF Paravel v1.20");
    State().Edit1 = "3";
    TPDFDocView view;
    // Page 3 has no object, so FillDocView leaves PageId and Generation at -1.
    logic.FillDocView(view);
    EXPECT_EQ(view.OpenAction.PageId, -1);
    EXPECT_EQ(view.OpenAction.Generation, -1);
    // The range check refuses page 3 with the range 1 to 2 before the save could write an action
    // without a page.
    EXPECT_EQ(logic.SaveAs(dir.File("refused.pdf")), TSaveOutcome::PageNumberRefused);
    EXPECT_EQ(shell.Errors, std::vector<std::string>{"ページ番号が不正です。1 から 2 までの範囲にしてください。"});
    State().Edit1 = "2";
    EXPECT_EQ(logic.SaveAs(dir.File("saved.pdf")), TSaveOutcome::Saved);
}

// FillDocInfo copies box text as typed, trailing spaces included.
TEST_F(MainFormLogicTest, FillsInformationFromTheBoxes)
{
    ASSERT_EQ(Open(TwelvePages()), TOpenOutcome::Shown);
    State().Edit3 = "日本語 ";
    State().Edit7 = "Microsoft Word ";
    State().Edit8 = "2003.04.05 06:07:08";
    State().Edit11 = "";
    TPDFDocInfo info;
    logic.FillDocInfo(info);
    EXPECT_EQ(info.Title, "日本語 ");
    EXPECT_EQ(info.Producer, "Microsoft Word ");
    // The clock's zone goes with a date the user sets.
    EXPECT_EQ(info.CreationDate(), "20030405060708+09'00'");
    EXPECT_EQ(info.ModDate(), "");
    // Trapped stays false because no box sets it.
    EXPECT_FALSE(info.Trapped);
}

// A save changes only what the user changed.
TEST_F(MainFormLogicTest, ChangesFollowTheControlsTheUserTouched)
{
    // The loaded file has full screen with thumbnails outside it, a two-column layout, an /XYZ
    // open action, a title and a creation date.
    ASSERT_EQ(Open(TwelvePages("/PageMode /FullScreen /ViewerPreferences << /NonFullScreenPageMode /UseThumbs >> "
                               "/PageLayout /TwoColumnLeft /OpenAction [4 0 R /XYZ 0 0 1]",
                               "<< /Title (T) /CreationDate (D:20030405060708+09'00') >>")),
              TOpenOutcome::Shown);
    const TMainFormState shown = State();
    // With nothing touched, every flag is false and the other information entries are kept.
    const TPDFChangeSet none = logic.Changes();
    for (bool changed :
         {none.Title, none.Subject, none.Author, none.Keywords, none.Creator, none.Producer, none.CreationDate,
          none.ModDate, none.PageLayout, none.PageMode, none.OpenAction, none.ViewerPreferences})
        EXPECT_FALSE(changed);
    EXPECT_TRUE(none.KeepOtherInfoEntries);

    // Each row edits one control from the loaded state and names the single change flag it must
    // raise.
    struct Row {
        std::string_view Name;
        void (*Edit)(TMainFormState&);
        // A pointer to the bool member of TPDFChangeSet that this row's edit must set.
        bool TPDFChangeSet::*Flag;
    };
    // With full screen on, the radio sets only the non-full-screen mode, so it changes
    // ViewerPreferences and leaves PageMode alone. Emptying the creation date counts as a change
    // to it.
    const Row rows[] = {
        {"title", [](TMainFormState& s) { s.Edit3 = "U"; }, &TPDFChangeSet::Title},
        {"producer", [](TMainFormState& s) { s.Edit7 = "P"; }, &TPDFChangeSet::Producer},
        {"creation date", [](TMainFormState& s) { s.Edit8 = ""; }, &TPDFChangeSet::CreationDate},
        {"mod date", [](TMainFormState& s) { s.Edit11 = "2001.01.01 00:00:00"; }, &TPDFChangeSet::ModDate},
        {"layout", [](TMainFormState& s) { s.ComboBox5 = 1; }, &TPDFChangeSet::PageLayout},
        {"zoom", [](TMainFormState& s) { s.ComboBox4 = 5; }, &TPDFChangeSet::OpenAction},
        {"page", [](TMainFormState& s) { s.Edit1 = "3"; }, &TPDFChangeSet::OpenAction},
        {"direction", [](TMainFormState& s) { s.ComboBox1 = 1; }, &TPDFChangeSet::ViewerPreferences},
        {"hide toolbar", [](TMainFormState& s) { s.CheckBox13 = true; }, &TPDFChangeSet::ViewerPreferences},
        {"radio", [](TMainFormState& s) { s.PageModeRadio = TPageModeRadio::RadioButton4; },
         &TPDFChangeSet::ViewerPreferences},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Restoring the shown state before each row keeps one edit from adding to the next row's
        // count.
        State() = shown;
        row.Edit(State());
        const TPDFChangeSet changes = logic.Changes();
        EXPECT_TRUE(changes.*row.Flag);
        // Twelve flags are summed so the test fails when an edit also raises a flag that is not
        // its own.
        int changedCount = 0;
        for (bool flag : {changes.Title, changes.Subject, changes.Author, changes.Keywords, changes.Creator,
                          changes.Producer, changes.CreationDate, changes.ModDate, changes.PageLayout, changes.PageMode,
                          changes.OpenAction, changes.ViewerPreferences})
            changedCount += flag ? 1 : 0;
        EXPECT_EQ(changedCount, 1);
    }

    // Turning full screen off changes the page mode, and with it the viewer preferences.
    State() = shown;
    // Without full screen the radio becomes the page mode itself, and the non-full-screen
    // preference no longer applies, so both flags rise.
    State().CheckBox10 = false;
    EXPECT_TRUE(logic.Changes().PageMode);
    EXPECT_TRUE(logic.Changes().ViewerPreferences);
    // Typing a page number the same page reads as is no change.
    State() = shown;
    // "02" parses to page 2, the page the open action already names, so OpenAction stays
    // unchanged.
    State().Edit1 = "02";
    EXPECT_FALSE(logic.Changes().OpenAction);
}

// A save that changed the title but had to leave the XMP packet as it was (it is no XMP, or its
// stream has a filter the program does not undo) says so; an ordinary one, a packet with a
// second language included, says nothing.
TEST_F(MainFormLogicTest, ASaveThatLeavesTheXmpAsItWasSaysSo)
{
    // Each row differs only in the title items of the XMP packet or in a filter on its stream.
    const struct {
        const char* Name;
        std::string TitleItems;
        bool Told;
        const char* Filter = "";
    } rows[] = {
        {"second language", "<rdf:li xml:lang=\"x-default\">Old</rdf:li><rdf:li xml:lang=\"de\">Alt</rdf:li>", false},
        {"default only", "<rdf:li xml:lang=\"x-default\">Old</rdf:li>", false},
        {"no XMP", "<rdf:li xml:lang=\"x-default\">Old</rdf:li><unclosed>", true},
        {"a filter not undone", "<rdf:li xml:lang=\"x-default\">Old</rdf:li>", true, " /Filter /RunLengthDecode"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string packet =
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
            "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>" +
            row.TitleItems + "</rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
        // Object 4 is the metadata stream and object 5 the information dictionary holding the old
        // title.
        ASSERT_EQ(Open(PdfTemplate::Build(
                      "%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>\nendobj\n"
                      "{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                      "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
                      "{{obj 4 0}}\n<< /Type /Metadata /Subtype /XML" +
                      std::string(row.Filter) + " /Length " + std::to_string(packet.size()) + " >>\nstream\n" + packet +
                      "\nendstream\nendobj\n{{obj 5 0}}\n<< /Title (Old) >>\nendobj\n"
                      "{{xref}}trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n")),
                  TOpenOutcome::Shown);
        // Informations is cleared so each row sees only its own save's message.
        shell.Informations.clear();
        State().Edit3 = "New";
        shell.SaveAnswers = {dir.File("saved.pdf")};
        logic.Button3Click();
        ASSERT_TRUE(FileExists(dir.File("saved.pdf")));
        EXPECT_EQ(shell.Informations, row.Told ? std::vector<std::string>{std::string(message::kMetadataLeftAsItWas)}
                                               : std::vector<std::string>{});
        // The output is removed so the next row's existence check proves a new save.
        std::filesystem::remove(dir.File("saved.pdf"));
    }
}

TEST_F(MainFormLogicTest, UntouchedSaveKeepsEveryOriginalValue)
{
    // Values written in uncommon forms: a UTF-16 hex title, escaped parentheses, a date with a
    // zone, /Trapped and a custom key.
    const std::string info =
        "<< /Title <FEFF00540069> /Author (A\\(b\\)) /CreationDate (D:20030405060708+09'00') "
        "/Trapped /True /Custom (kept) >>";
    ASSERT_EQ(Open(TwelvePages("/PageLayout /TwoColumnLeft /OpenAction [4 0 R /XYZ null null 0]", info)),
              TOpenOutcome::Shown);
    // Nothing touched: the copy is the source, byte for byte, with no update appended.
    ASSERT_EQ(logic.SaveAs(dir.File("same.pdf")), TSaveOutcome::Saved);
    EXPECT_TRUE(logic.LastSaveChangedNothing());
    // An untouched save produces the same bytes as report.pdf, the file Open wrote.
    EXPECT_EQ(ReadFileBytes(dir.File("same.pdf")), ReadFileBytes(dir.File("report.pdf")));
    // One box changed: the update carries every other value as it was written.
    State().Edit4 = "S";
    ASSERT_EQ(logic.SaveAs(dir.File("one.pdf")), TSaveOutcome::Saved);
    EXPECT_FALSE(logic.LastSaveChangedNothing());
    const std::string saved = ReadFileBytes(dir.File("one.pdf"));
    for (std::string_view kept : {"/Title <FEFF00540069>", "/Author (A\\(b\\))", "(D:20030405060708+09'00')",
                                  "/Custom (kept)", "/TwoColumnLeft", "/XYZ null null 0"})
        EXPECT_NE(saved.find(kept, TwelvePages().size()), std::string::npos) << kept;
}

// Every text shows in its own characters and saves without a question, whatever
// encoding the file used.
TEST_F(MainFormLogicTest, ShowsAndSavesAnyTextWithoutAQuestion)
{
    // The title, subject, author, keywords and creator are each in a different encoding, including
    // a UTF-16 surrogate pair and raw non-UTF-8 bytes; the producer is plain ASCII.
    const std::string info =
        "<< /Title <FEFFD83DDE00> /Subject (Caf\\351 \\240) /Author (\\357\\273\\277Gr\xC3\xBC\xC3\x9F"
        "e) "
        "/Keywords <FEFF0E020E2D> /Creator (\x93\xFA\x96\x7B) /Producer (Plain) >>";
    ASSERT_EQ(Open(TwelvePages("", info)), TOpenOutcome::Shown);
    EXPECT_EQ(State().Edit3, "😀");
    EXPECT_EQ(State().Edit4, "Café €");
    EXPECT_EQ(State().Edit5, "Grüße");
    EXPECT_EQ(State().Edit6, "ขอ");
    EXPECT_EQ(State().Edit2, "日本");
    EXPECT_EQ(State().Edit7, "Plain");

    // The title gets characters outside ASCII and the subject gets one more letter, and both saves
    // finish without a warning.
    State().Edit3 = "😀 book ¥100";
    State().Edit4 += "s";
    ASSERT_EQ(logic.SaveAs(dir.File("changed.pdf")), TSaveOutcome::Saved);
    shell.SaveAnswers = {dir.File("button.pdf")};
    logic.Button3Click();
    EXPECT_TRUE(FileExists(dir.File("button.pdf")));
    EXPECT_TRUE(shell.Warnings.empty());

    const std::string saved = ReadFileBytes(dir.File("changed.pdf"));
    // Fields the user did not touch are written back as the exact bytes the file stored, not
    // re-encoded.
    for (std::string_view kept : {"/Author (\\357\\273\\277Gr\xC3\xBC\xC3\x9F"
                                  "e)",
                                  "/Creator (\x93\xFA\x96\x7B)", "/Keywords <FEFF0E020E2D>"})
        EXPECT_NE(saved.find(kept, TwelvePages().size()), std::string::npos) << kept;
    // Reopening the saved file shows the edited texts and the untouched creator as they were shown
    // before.
    ASSERT_EQ(logic.OpenDocument(dir.File("changed.pdf")), TOpenOutcome::Shown);
    EXPECT_EQ(State().Edit3, "😀 book ¥100");
    EXPECT_EQ(State().Edit4, "Café €s");
    EXPECT_EQ(State().Edit2, "日本");
}

TEST_F(MainFormLogicTest, OpenButtonAndDropsShowTheBusyCursorAndOpenTheFirstFile)
{
    // A cancelled open dialog (an empty answer) does no work, so the cursor never changes.
    shell.OpenAnswers = {""};
    logic.Button2Click();
    EXPECT_TRUE(shell.CursorChanges.empty());

    const std::string first = Write("first.pdf", TwelvePages());
    shell.OpenAnswers = {first};
    logic.Button2Click();
    // The busy cursor is set (true) and then restored (false) around one open.
    EXPECT_EQ(shell.CursorChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(logic.Analyst()->FileName(), first);

    shell.CursorChanges.clear();
    const std::string second = Write("second.pdf", TwelvePages());
    const std::string third = Write("third.pdf", TwelvePages());
    // Of several dropped files only the first is opened, and the window ends enabled.
    logic.DropFiles({second, third, first});
    EXPECT_EQ(logic.Analyst()->FileName(), second);
    EXPECT_TRUE(State().Enabled);
    EXPECT_EQ(shell.CursorChanges, (std::vector<bool>{true, false}));
}

// A message of the open comes after the new caption and the emptied boxes are on
// screen and after the busy cursor is gone, whether the file came by dialog or drop.
TEST_F(MainFormLogicTest, OpenMessagesFollowTheShownControlsAndTheNormalCursor)
{
    // The same one-page encrypted fixture as above, refused with kOwnerEntryTooShort.
    const std::string encrypted = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}<< /Type /Catalog /Pages 2 0 R >>endobj\n"
        "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R] /Count 1 >>endobj\n{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
        "{{obj 4 0}}<< /Filter /Standard /V 1 /R 2 /O (x) /U (y) /P -4 >>endobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R >>\n{{startxref}}\n%%EOF\n");
    struct Row {
        std::string_view Name;
        std::string Bytes;
        bool Dropped;
        std::string Caption;
        std::string_view Message;
    };
    const Row rows[] = {
        {"bad.pdf", "garbage", false, "bad.pdf - PDF Paravel v1.20", message::kDamaged},
        {"bad.pdf", "garbage", true, "bad.pdf - PDF Paravel v1.20", message::kDamaged},
        {"secret.pdf", encrypted, false, "secret.pdf (1ページ, PDF 1.4) - PDF Paravel v1.20", kOwnerEntryTooShort},
        {"secret.pdf", encrypted, true, "secret.pdf (1ページ, PDF 1.4) - PDF Paravel v1.20", kOwnerEntryTooShort},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Name) + (row.Dropped ? " dropped" : " chosen"));
        // Each row starts from a shown document, so the failed file's caption and emptied boxes
        // replace real values on screen.
        ASSERT_EQ(Open(TwelvePages()), TOpenOutcome::Shown);
        shell.Log.clear();
        const std::string path = Write(row.Name, row.Bytes);
        if (row.Dropped) {
            logic.DropFiles({path});
        } else {
            shell.OpenAnswers = {path};
            logic.Button2Click();
        }
        // The log order shows the busy cursor first, then the controls with the failed file's
        // caption, then the normal cursor, then the error.
        EXPECT_EQ(shell.Log, (std::vector<std::string>{"busy", "controls: " + row.Caption, "normal",
                                                       "error: " + std::string(row.Message)}));
        ASSERT_TRUE(shell.Screen.has_value());
        EXPECT_EQ(shell.Screen->Edit3, "");
        EXPECT_EQ(shell.Screen->Edit1, "");
        EXPECT_FALSE(shell.Screen->Button3Enabled);
        // A drop disables the window while it works, so the snapshot taken under the message is
        // disabled only for drops; afterwards State().Enabled is true in both cases.
        EXPECT_EQ(shell.Screen->Enabled, !row.Dropped) << "a drop keeps the window disabled until it is done";
        EXPECT_TRUE(State().Enabled);
    }
}

TEST_F(MainFormLogicTest, DropRestoresWindowAndCursorWhenTheOpenRaises)
{
    // The page tree's second kid is no object: listing the pages raises past the open.
    const std::string broken = PdfTemplate::Build(
        "%PDF-1.4\n{{obj 1 0}}<< /Type /Catalog /Pages 2 0 R >>endobj\n"
        "{{obj 2 0}}<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>endobj\n"
        "{{obj 3 0}}<< /Type /Page /Parent 2 0 R >>endobj\n"
        "{{obj 4 0}}<< /Type /Pages /Kids [9 0 R] /Count 1 >>endobj\n"
        "{{xref}}trailer\n<< /Size 5 /Root 1 0 R >>\n{{startxref}}\n%%EOF\n");
    const std::string path = Write("tree.pdf", broken);
    // The exception reaches the test; the checks below show the drop still re-enables the window
    // and restores the cursor.
    try {
        logic.DropFiles({path});
    } catch (const std::exception&) {
        // The top-level report shows it; what matters here is the window state.
    }
    EXPECT_TRUE(State().Enabled);
    EXPECT_EQ(shell.CursorChanges, (std::vector<bool>{true, false}));
}

TEST_F(MainFormLogicTest, WindowPositionComesFromTheSettingsAndGoesBack)
{
    // FormCreate reads the window position from settings, using 50, 50 when none is stored.
    logic.FormCreate();
    EXPECT_EQ(State().Left, 50);
    EXPECT_EQ(State().Top, 50);
    State().Left = -20;
    State().Top = 127;
    // FormClose writes the position under frmMain/Left and frmMain/Top, negative values included.
    logic.FormClose();
    EXPECT_EQ(shell.Settings.at("frmMain/Left"), -20);
    EXPECT_EQ(shell.Settings.at("frmMain/Top"), 127);

    TMainFormLogic next{shell, &clock};
    next.FormCreate();
    EXPECT_EQ(next.State().Left, -20);
    EXPECT_EQ(next.State().Top, 127);

    // A stored left of 5000 is rejected, and both coordinates fall back to 50.
    shell.Settings["frmMain/Left"] = 5000;
    TMainFormLogic lost{shell, &clock};
    lost.FormCreate();
    EXPECT_EQ(lost.State().Left, 50);
    EXPECT_EQ(lost.State().Top, 50);
}

TEST_F(MainFormLogicTest, HelpButtonOpensTheHelpFile)
{
    // The help button asks the shell to open the readme at a fixed path.
    logic.SpeedButton8Click();
    EXPECT_EQ(shell.Opened, std::vector<std::string>{"/opt/paravel/readme.txt"});
}

TEST_F(MainFormLogicTest, ClearEditsEmptiesEveryEditBoxOnly)
{
    ASSERT_EQ(Open(TwelvePages("/PageMode /UseThumbs", "<< /Title (T) /CreationDate (D:20030405060708) >>")),
              TOpenOutcome::Shown);
    // ClearEdits empties the page box and the eight information boxes but leaves the radio and the
    // page-count label.
    logic.ClearEdits();
    for (const std::string* box : {&State().Edit1, &State().Edit2, &State().Edit3, &State().Edit4, &State().Edit5,
                                   &State().Edit6, &State().Edit7, &State().Edit8, &State().Edit11})
        EXPECT_EQ(*box, "");
    EXPECT_EQ(State().PageModeRadio, TPageModeRadio::RadioButton1);
    EXPECT_EQ(State().Label1, "/ 12");
}

// ---- Unsaved edits ----------------------------------------------------------

TEST_F(MainFormLogicTest, CaptionMarksEditsUntilTheyAreUndone)
{
    // Each row makes one edit, checks the caption's "*" marker, then sets the loaded value back
    // and checks the marker is gone.
    ASSERT_EQ(Open(TwelvePages("/PageMode /UseThumbs")), TOpenOutcome::Shown);
    const std::string caption = State().Caption;
    struct Row {
        const char* Name;
        void (*Edit)(TMainFormState&);
        void (*Undo)(TMainFormState&);
    };
    const Row rows[] = {
        {"title", [](TMainFormState& s) { s.Edit3 = "Report, edited"; }, [](TMainFormState& s) { s.Edit3 = "Report"; }},
        {"creation date", [](TMainFormState& s) { s.Edit8 = "2001.02.03 04:05:06"; },
         [](TMainFormState& s) { s.Edit8.clear(); }},
        {"zoom", [](TMainFormState& s) { s.ComboBox4 = 3; }, [](TMainFormState& s) { s.ComboBox4 = ZoomDefaultIndex; }},
        {"page mode", [](TMainFormState& s) { s.PageModeRadio = TPageModeRadio::RadioButton4; },
         [](TMainFormState& s) { s.PageModeRadio = TPageModeRadio::RadioButton1; }},
        {"check box", [](TMainFormState& s) { s.CheckBox13 = true; }, [](TMainFormState& s) { s.CheckBox13 = false; }},
        {"start page", [](TMainFormState& s) { s.Edit1 = "7"; }, [](TMainFormState& s) { s.Edit1 = "01"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        row.Edit(State());
        logic.RefreshCaption();
        EXPECT_TRUE(logic.Modified());
        EXPECT_EQ(State().Caption, "*" + caption);
        row.Undo(State());
        logic.RefreshCaption();
        EXPECT_FALSE(logic.Modified()) << "the same values as loaded are no change";
        EXPECT_EQ(State().Caption, caption);
    }
    // A further refresh with nothing changed leaves the caption without a marker.
    logic.RefreshCaption();
    EXPECT_EQ(State().Caption, caption) << "the marker is put once";
}

// Closing, the open button and a drop ask before edits are lost; the answer decides.
TEST_F(MainFormLogicTest, UnsavedEditsAreAskedAboutBeforeTheyAreLeft)
{
    const std::string other = Write("other.pdf", MinimalPdf("<< /Title (Other) >>"));
    // The three ways a shown document can be left.
    enum class Way { Close, OpenButton, Drop };
    struct Row {
        const char* Name;
        Way Through;
        TSaveChangesAnswer Answer;
        std::deque<std::string> SaveAnswers;  // "" cancels the dialog
        bool Leaves;                          // the window closes or shows the other file
        bool Saved;
    };
    const Row rows[] = {
        {"close, discard", Way::Close, TSaveChangesAnswer::Discard, {}, true, false},
        {"close, cancel", Way::Close, TSaveChangesAnswer::Cancel, {}, false, false},
        {"close, save", Way::Close, TSaveChangesAnswer::Save, {"saved.pdf"}, true, true},
        {"close, save dialog cancelled", Way::Close, TSaveChangesAnswer::Save, {""}, false, false},
        {"open, discard", Way::OpenButton, TSaveChangesAnswer::Discard, {}, true, false},
        {"open, cancel", Way::OpenButton, TSaveChangesAnswer::Cancel, {}, false, false},
        {"open, save", Way::OpenButton, TSaveChangesAnswer::Save, {"saved.pdf"}, true, true},
        {"drop, discard", Way::Drop, TSaveChangesAnswer::Discard, {}, true, false},
        {"drop, cancel", Way::Drop, TSaveChangesAnswer::Cancel, {}, false, false},
        {"drop, save", Way::Drop, TSaveChangesAnswer::Save, {"saved.pdf"}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        std::filesystem::remove(dir.File("saved.pdf"));
        // Each row gets its own shell and logic so the question count and the queued answers
        // belong to that row alone.
        FakeShell rowShell;
        TMainFormLogic form(rowShell, &clock);
        // report.pdf is written again each row, so every row edits the same fresh twelve-page
        // file.
        ASSERT_EQ(form.OpenDocument(Write("report.pdf", TwelvePages())), TOpenOutcome::Shown);
        form.State().Edit3 = "Edited";
        rowShell.SaveChangesAnswers = {row.Answer};
        for (const std::string& answer : row.SaveAnswers)
            rowShell.SaveAnswers.push_back(answer.empty() ? answer : dir.File(answer));
        bool leaves = false;
        switch (row.Through) {
        case Way::Close: leaves = form.FormCloseQuery(); break;
        case Way::OpenButton:
            rowShell.OpenAnswers = {other};
            form.Button2Click();
            // Leaving through open or drop is seen as the other file's title appearing in Edit3.
            leaves = form.State().Edit3 == "Other";
            break;
        case Way::Drop:
            form.DropFiles({other});
            leaves = form.State().Edit3 == "Other";
            break;
        }
        EXPECT_EQ(leaves, row.Leaves);
        // Exactly one question is asked whichever way and answer; Cancel, and a cancelled save
        // dialog, keep the window and its edit.
        EXPECT_EQ(std::count(rowShell.Log.begin(), rowShell.Log.end(), "question: 変更を保存しますか?"), 1);
        EXPECT_EQ(std::filesystem::exists(dir.File("saved.pdf")), row.Saved);
        // A saved copy must hold the edited title, proving Save ran the whole save before the
        // window moved on.
        if (row.Saved) {
            TMainFormLogic saved(rowShell, &clock);
            ASSERT_EQ(saved.OpenDocument(dir.File("saved.pdf")), TOpenOutcome::Shown);
            EXPECT_EQ(saved.State().Edit3, "Edited");
        }
        if (!row.Leaves) {
            EXPECT_EQ(form.State().Edit3, "Edited") << "the edit is still there";
            EXPECT_TRUE(form.State().Enabled);
        }
        EXPECT_TRUE(rowShell.Errors.empty());
    }
}

TEST_F(MainFormLogicTest, NothingIsAskedWithoutEditsOrWhenNothingWouldOpen)
{
    const std::string other = Write("other.pdf", MinimalPdf("<< /Title (Other) >>"));
    logic.FormCreate();
    // An empty window closes without asking, as does a shown document with no edits.
    EXPECT_TRUE(logic.FormCloseQuery()) << "an empty window";
    ASSERT_EQ(Open(TwelvePages()), TOpenOutcome::Shown);
    EXPECT_TRUE(logic.FormCloseQuery());
    // Edit3 is set and then put back without calling the logic, so Modified compares the loaded
    // values directly and finds no change.
    State().Edit3 = "Edited";
    State().Edit3 = "Report";
    EXPECT_TRUE(logic.FormCloseQuery()) << "an edit undone by hand";
    State().Edit3 = "Edited";
    // A choice that would not open leaves the edits without a question.
    shell.OpenAnswers = {Write("notes.txt", "text"), dir.File("missing.pdf")};
    logic.Button2Click();
    logic.Button2Click();
    logic.DropFiles({dir.File("missing.pdf")});
    EXPECT_EQ(std::count(shell.Log.begin(), shell.Log.end(), "question: 変更を保存しますか?"), 0);
    EXPECT_EQ(State().Edit3, "Edited");
    // The drop says why nothing opened.
    EXPECT_EQ(shell.Errors, std::vector<std::string>{"「missing.pdf」は開けません。PDF ファイル (.pdf) かその"
                                                     "ショートカットを指定してください。"});
}

// 保存 runs the whole save; when it fails the window stays with the edits.
TEST_F(MainFormLogicTest, FailedSaveFromTheQuestionKeepsTheWindow)
{
    ASSERT_EQ(Open(TwelvePages()), TOpenOutcome::Shown);
    State().Edit3 = "Edited";
    const std::string readOnly = Write("read-only.pdf", MinimalPdf());
    // The read-only target makes the save fail; the EPdfError leaves FormCloseQuery, and the edits
    // and the modified state remain.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    shell.SaveChangesAnswers = {TSaveChangesAnswer::Save};
    shell.SaveAnswers = {readOnly};
    EXPECT_THROW(logic.FormCloseQuery(), EPdfError);
    EXPECT_EQ(State().Edit3, "Edited");
    EXPECT_TRUE(logic.Modified());

    // A page number out of range stops the save before its dialog.
    State().Edit1 = "13";
    shell.SaveChangesAnswers = {TSaveChangesAnswer::Save};
    EXPECT_FALSE(logic.FormCloseQuery());
    EXPECT_EQ(shell.Errors.back(), "ページ番号が不正です。1 から 12 までの範囲にしてください。");
}

// After a save the window shows the saved file: the caption names it, nothing is marked
// unsaved, the status line says so; the dialogs start at the shown document.
TEST_F(MainFormLogicTest, SaveShowsTheSavedFileAndSaysSo)
{
    const std::string source = Write("report.pdf", TwelvePages());
    shell.OpenAnswers = {source};
    // The document is opened through the button so the names offered by each dialog can be checked
    // below.
    logic.Button2Click();
    ASSERT_TRUE(logic.DocumentShown());
    State().Edit3 = "Edited";
    logic.RefreshCaption();
    // The caption starts with the "*" marker while the edit is unsaved.
    ASSERT_EQ(State().Caption.rfind("*report.pdf", 0), 0u);
    const std::string target = dir.File("saved.pdf");
    shell.SaveAnswers = {target};
    logic.Button3Click();
    // After the save the caption names saved.pdf without a marker, and the status line names the
    // file with its full path as detail.
    EXPECT_EQ(State().Caption, "saved.pdf (12ページ, PDF 1.4) - PDF Paravel v1.20");
    EXPECT_FALSE(logic.Modified());
    EXPECT_EQ(State().Edit3, "Edited");
    EXPECT_EQ(State().Status, "「saved.pdf」に保存しました。");
    EXPECT_EQ(State().StatusDetail, target);
    EXPECT_EQ(logic.Analyst()->FileName(), target);
    // The success is shown only on the status line, never as a message to click away.
    EXPECT_TRUE(shell.Informations.empty()) << "no click needed";

    // No edit is pending, so the open dialog comes without a question; the empty answer queues
    // cancel both dialogs.
    logic.Button2Click();
    State().Edit3 = "Again";
    logic.Button3Click();  // both dialogs cancelled
    // Each dialog offers the shown document's name: nothing before the first open, then the
    // source, then the saved file once it is shown.
    EXPECT_EQ(shell.OfferedNames,
              (std::vector<std::string>{"open: ", "save: " + source, "open: " + target, "save: " + target}));

    // A later save builds on the saved file.
    State().Edit5 = "Author";
    shell.SaveAnswers = {target};
    logic.Button3Click();
    // Reopening shows both saves' values, proving the later save built on the saved file.
    TMainFormLogic reopened{shell, &clock};
    ASSERT_EQ(reopened.OpenDocument(target), TOpenOutcome::Shown);
    EXPECT_EQ(reopened.State().Edit3, "Again");
    EXPECT_EQ(reopened.State().Edit5, "Author");
}

// A document whose author stands in the information dictionary and in an XMP packet, the
// packet compressed or not; a signed one has a signature dictionary and append-only flags.
std::string DocumentWithXmp(bool flate, bool signedFile = false)
{
    // A signed document gets /SigFlags 3 in an /AcroForm and a signature dictionary as object 6,
    // which raises /Size to 7.
    const std::string catalogExtra = signedFile ? " /AcroForm << /Fields [] /SigFlags 3 >>" : "";
    const std::string signature =
        signedFile ? "{{obj 6 0}}\n<< /Type /Sig /ByteRange [0 10 20 10] /Contents <00> >>\nendobj\n" : "";
    // The packet names the same author as the information dictionary and is padded with 400 spaces
    // before its end marker.
    const std::string packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator><rdf:Seq><rdf:li>Ann Oldname</rdf:li></rdf:Seq>"
        "</dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>\n" +
        std::string(400, ' ') + "\n<?xpacket end=\"w\"?>";
    // With flate, the author no longer appears as plain bytes in the stream.
    const std::string data = flate ? testing::Deflate(packet) : packet;
    return PdfTemplate::Build("%PDF-1.4\n{{obj 1 0}}\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R" +
                              std::string(catalogExtra) +
                              " >>\nendobj\n{{obj 2 0}}\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                              "{{obj 3 0}}\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"
                              "{{obj 4 0}}\n<< /Type /Metadata /Subtype /XML" +
                              std::string(flate ? " /Filter /FlateDecode" : "") + " /Length " +
                              std::to_string(data.size()) + " >>\nstream\n" + data +
                              "\nendstream\nendobj\n{{obj 5 0}}\n<< /Title (Kept) /Author (Ann Oldname) >>\nendobj\n" +
                              signature + "{{xref}}trailer\n<< /Size " + (signedFile ? "7" : "6") +
                              " /Root 1 0 R /Info 5 0 R >>\n{{startxref}}\n%%EOF\n");
}

// What the window says after a save about old values still in the file: the status line
// always, a message when the user removed values (and so expects them gone); a rewrite leaves
// none, and a signed file is asked about before it is rewritten.
TEST_F(MainFormLogicTest, SaveSaysWhereOldValuesAreStillReadable)
{
    // The expected texts for unsigned and signed files: what was kept, followed by the remedy.
    const std::string kept = std::string(message::kOldMetadataKept) + "\n" + std::string(message::kOldValuesRemedy);
    const std::string keptSigned =
        std::string(message::kOldMetadataKeptSigned) + "\n" + std::string(message::kOldValuesRemedySigned);
    // The status line's note, added after the saved message when old values are still in the file.
    const std::string left = " " + std::string(message::kOldValuesLeftStatus);
    enum class Edit { RemoveAuthor, ChangeTitle, RemoveMetadata };
    // Source file, edit, whether the rewrite box is ticked, the answer to the signed-rewrite
    // question, and the expected save, status, message and old author bytes.
    struct Row {
        const char* Name;
        std::string Source;
        Edit What;
        bool Rewrite;
        bool ConfirmSigned;  // the answer to the question before a signed file is rewritten
        bool Saved;
        std::string Status;  // after "「saved.pdf」に"
        std::string Message;
        bool OldAuthorInBytes;  // as plain bytes (a compressed packet keeps it out of sight)
    };
    // A plain packet is updated, so nothing stays and nothing is said. A compressed packet keeps
    // the old author out of plain sight, yet the status says values are left, and removing the
    // author or the metadata adds kept. A changed title removes nothing, so there is no message,
    // and the old author stays in the bytes. A signed file keeps its old values with the signed
    // texts. A rewrite leaves none, and a signed rewrite that is declined saves nothing.
    const Row rows[] = {
        {"plain packet, author removed", DocumentWithXmp(false), Edit::RemoveAuthor, false, true, true,
         "保存しました。", "", false},
        {"compressed packet, author removed", DocumentWithXmp(true), Edit::RemoveAuthor, false, true, true,
         "保存しました。" + left, kept, false},
        {"compressed packet, title changed", DocumentWithXmp(true), Edit::ChangeTitle, false, true, true,
         "保存しました。" + left, "", true},
        {"signed, author removed", DocumentWithXmp(false, true), Edit::RemoveAuthor, false, true, true,
         "保存しました。" + left, keptSigned, true},
        {"compressed packet, metadata removed", DocumentWithXmp(true), Edit::RemoveMetadata, false, true, true,
         "保存しました。" + left, kept, false},
        {"plain packet, metadata removed", DocumentWithXmp(false), Edit::RemoveMetadata, false, true, true,
         "保存しました。", "", false},
        {"rewrite, author removed", DocumentWithXmp(false), Edit::RemoveAuthor, true, true, true,
         "履歴を残さずに保存しました。", "", false},
        {"rewrite, signed, confirmed", DocumentWithXmp(false, true), Edit::RemoveAuthor, true, true, true,
         "履歴を残さずに保存しました。", "", false},
        {"rewrite, signed, declined", DocumentWithXmp(false, true), Edit::RemoveAuthor, true, false, false, "", "",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // A fresh shell per row keeps the warnings and informations of earlier rows out.
        FakeShell rowShell;
        TMainFormLogic form(rowShell, &clock);
        const std::string source = Write("report.pdf", row.Source);
        ASSERT_EQ(form.OpenDocument(source), TOpenOutcome::Shown);
        TMainFormState& state = form.State();
        // The packet's author was read into Edit5, so removing it here is a real edit.
        ASSERT_EQ(state.Edit5, "Ann Oldname");
        switch (row.What) {
        case Edit::RemoveAuthor: state.Edit5.clear(); break;
        case Edit::ChangeTitle: state.Edit3 = "New"; break;
        case Edit::RemoveMetadata:
            // The box is ticked and its click handler run, the same order a real click produces.
            state.CheckBoxRemoveMetadata = true;
            form.CheckBoxRemoveMetadataClick();
            break;
        }
        state.CheckBoxRewrite = row.Rewrite;
        rowShell.ConfirmAnswer = row.ConfirmSigned;
        const std::string target = dir.File("saved.pdf");
        std::filesystem::remove(target);
        rowShell.SaveAnswers = {target};
        form.Button3Click();
        EXPECT_TRUE(rowShell.Errors.empty()) << rowShell.Errors.front();
        // A source with /ByteRange is the signed one; only a rewrite of it asks
        // kRewriteSignedQuestion first.
        const bool signedRewrite = row.Rewrite && row.Source.find("/ByteRange") != std::string::npos;
        EXPECT_EQ(rowShell.Warnings, signedRewrite
                                         ? std::vector<std::string>{std::string(message::kRewriteSignedQuestion)}
                                         : std::vector<std::string>{});
        ASSERT_EQ(FileExists(target), row.Saved);
        // A declined rewrite writes nothing and keeps the edits and the ticked box for a later
        // save.
        if (!row.Saved) {
            EXPECT_TRUE(form.Modified()) << "the ticked boxes wait for the next save";
            EXPECT_TRUE(state.CheckBoxRewrite);
            continue;
        }
        EXPECT_EQ(state.Status, "「saved.pdf」に" + row.Status);
        EXPECT_EQ(rowShell.Informations,
                  row.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.Message});
        // Whether the old author can still be found as plain bytes anywhere in the saved file.
        EXPECT_EQ(ReadFileBytes(target).find("Ann Oldname") != std::string::npos, row.OldAuthorInBytes);
        // The saved file is shown, with nothing ticked for the next save.
        EXPECT_FALSE(state.CheckBoxRemoveMetadata);
        EXPECT_FALSE(state.CheckBoxRewrite);
        EXPECT_TRUE(state.InfoBeforeRemoval.empty());
        EXPECT_FALSE(form.Modified());
        if (row.What == Edit::RemoveMetadata) {
            // Removing the metadata leaves the saved file with no valid metadata id and an empty
            // title.
            EXPECT_FALSE(form.Analyst()->IsValidId(form.Analyst()->MetadataId())) << "no XMP packet";
            EXPECT_EQ(state.Edit3, "");
        }
    }
}

// The removal empties the information boxes and takes them off while it is ticked, says on
// the status line what the save will do, and gives the values back when it is taken off. Both
// check boxes are unsaved edits until a save or another file.
TEST_F(MainFormLogicTest, RemovalAndRewriteBoxesAreEditsOfTheShownDocument)
{
    // The plain-packet document, whose boxes hold a title and Ann Oldname.
    ASSERT_EQ(Open(DocumentWithXmp(false)), TOpenOutcome::Shown);
    const TMainFormState opened = State();
    State().Edit3 = "Typed";
    State().CheckBoxRemoveMetadata = true;
    // A second call with the box still ticked must not overwrite the saved values with the already
    // emptied boxes.
    logic.CheckBoxRemoveMetadataClick();
    logic.CheckBoxRemoveMetadataClick();  // once more changes nothing
    for (std::string TMainFormState::*box : {&TMainFormState::Edit3, &TMainFormState::Edit5, &TMainFormState::Edit8})
        EXPECT_EQ(State().*box, "");
    // The information boxes are disabled while the view controls stay editable, and the status
    // line tells what the save will do.
    EXPECT_FALSE(InfoBoxesEnabled(State()));
    EXPECT_TRUE(State().ValuesEnabled) << "the view stays editable";
    EXPECT_EQ(State().Status, message::kRemoveMetadataStatus);
    EXPECT_TRUE(logic.Modified());
    EXPECT_EQ(State().Caption, "*" + opened.Caption);
    TPDFChangeSet changes = logic.Changes();
    // Removal replaces the information instead of merging it, so other entries are not kept.
    EXPECT_TRUE(changes.RemoveMetadata);
    EXPECT_FALSE(changes.KeepOtherInfoEntries);

    State().CheckBoxRemoveMetadata = false;
    // Unticking restores exactly what the boxes held when ticked, the typed title included.
    logic.CheckBoxRemoveMetadataClick();
    EXPECT_EQ(State().Edit3, "Typed") << "what the box held, the user's edit included";
    EXPECT_EQ(State().Edit5, "Ann Oldname");
    EXPECT_EQ(State().Status, "");
    EXPECT_TRUE(InfoBoxesEnabled(State()));
    // Setting the title back to its loaded value makes the document unmodified again.
    State().Edit3 = opened.Edit3;
    logic.RefreshCaption();
    EXPECT_FALSE(logic.Modified());
    changes = logic.Changes();
    EXPECT_FALSE(changes.RemoveMetadata);
    EXPECT_TRUE(changes.KeepOtherInfoEntries);

    // The rewrite alone is an edit: closing asks, and 保存しない lets the window go.
    State().CheckBoxRewrite = true;
    EXPECT_TRUE(logic.Modified());
    // The first close is answered Cancel and stays; the second is answered Discard and may close;
    // each asks once.
    shell.SaveChangesAnswers = {TSaveChangesAnswer::Cancel, TSaveChangesAnswer::Discard};
    EXPECT_FALSE(logic.FormCloseQuery());
    EXPECT_TRUE(logic.FormCloseQuery());
    EXPECT_EQ(std::count(shell.Log.begin(), shell.Log.end(), "question: 変更を保存しますか?"), 2);

    // A file that fails to open leaves the ticks of the shown one; another file clears them.
    State().CheckBoxRemoveMetadata = true;
    logic.CheckBoxRemoveMetadataClick();
    // A failed open keeps the shown document's ticks and its eight stored values.
    EXPECT_NE(logic.OpenDocument(Write("broken.pdf", "%PDF-1.4\nnothing\n")), TOpenOutcome::Shown);
    EXPECT_TRUE(State().CheckBoxRemoveMetadata);
    EXPECT_TRUE(State().CheckBoxRewrite);
    EXPECT_EQ(State().InfoBeforeRemoval.size(), 8u);
    // A different file opening clears both ticks, the stored values and the modified state.
    ASSERT_EQ(logic.OpenDocument(Write("other.pdf", MinimalPdf("<< /Title (Other) >>"))), TOpenOutcome::Shown);
    EXPECT_FALSE(State().CheckBoxRemoveMetadata);
    EXPECT_FALSE(State().CheckBoxRewrite);
    EXPECT_TRUE(State().InfoBeforeRemoval.empty());
    EXPECT_TRUE(InfoBoxesEnabled(State()));
    EXPECT_FALSE(logic.Modified());
}

// A file that does not open leaves the shown document as it was, edits included; its
// message comes while the window names the file it is about.
TEST_F(MainFormLogicTest, FailedOpenKeepsTheShownDocument)
{
    // The thumbnails page mode and an edited title are kept in the snapshot compared after each
    // failed open.
    ASSERT_EQ(Open(TwelvePages("/PageMode /UseThumbs")), TOpenOutcome::Shown);
    State().Edit3 = "Edited";
    logic.RefreshCaption();
    const TMainFormState before = State();
    struct Row {
        const char* Name;
        std::string Bytes;
        TOpenOutcome Outcome;
    };
    const Row rows[] = {
        {"bad.pdf", "garbage", TOpenOutcome::Damaged},
        {"empty.pdf", "", TOpenOutcome::Damaged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // The snapshot is cleared so its caption must come from this failed open.
        shell.Screen.reset();
        EXPECT_EQ(Open(row.Bytes, row.Name), row.Outcome);
        ASSERT_TRUE(shell.Screen.has_value());
        // While the message is up, the caption names the failed file; afterwards the whole state
        // equals the snapshot.
        EXPECT_EQ(shell.Screen->Caption, std::string(row.Name) + " - PDF Paravel v1.20");
        EXPECT_EQ(State(), before);
        EXPECT_TRUE(logic.DocumentShown());
        EXPECT_EQ(logic.Analyst()->FileName(), dir.File("report.pdf"));
    }
    // Saving still works on the document that stayed.
    shell.SaveAnswers = {dir.File("saved.pdf")};
    // The button save still works on report.pdf with the kept edit.
    logic.Button3Click();
    EXPECT_EQ(State().Edit3, "Edited");
    EXPECT_EQ(State().Status, "「saved.pdf」に保存しました。");
}

// What an open has to tell comes on the status line, without a click.
TEST_F(MainFormLogicTest, RepairedFileSaysSoOnTheStatusLine)
{
    const std::string pdf = TwelvePages();
    // Advances past "startxref" and its line break (10 characters) to the offset digits.
    const size_t at = pdf.rfind("startxref\n") + 10;
    const size_t end = pdf.find('\n', at);
    // The offset is raised by one, so the cross-reference table is not where the file says; the
    // open corrects this and reports it.
    const std::string shifted =
        pdf.substr(0, at) + std::to_string(std::stoll(pdf.substr(at, end - at)) + 1) + pdf.substr(end);
    ASSERT_EQ(Open(shifted, "repaired.pdf"), TOpenOutcome::Shown);
    // The repair is told on the status line, with details, and raises no error.
    EXPECT_EQ(State().Status, message::kRepairedStatus);
    EXPECT_NE(State().StatusDetail.find("相互参照テーブルの位置のずれを補正しました。"), std::string::npos);
    EXPECT_TRUE(shell.Errors.empty());
    // A sound file opened next clears the status line.
    ASSERT_EQ(Open(TwelvePages(), "sound.pdf"), TOpenOutcome::Shown);
    EXPECT_EQ(State().Status, "");
}

// ---- Dates in the machine's zone ---------------------------------------------------

// Each date shows the machine zone's time (Japan here); where the file gives another zone or
// none, the box's note says what the file holds. Unchanged, a save writes the dates back as
// stored.
TEST_F(MainFormLogicTest, DatesShowInTheMachineZoneWithTheStoredValueNoted)
{
    struct Row {
        const char* Stored;
        const char* Shown;
        const char* Hint;
    };
    // With the clock's zone at +09:00, 18:36 UTC on 4 July shows as 03:36 on 5 July. 20:00 at
    // -05:00 is 01:00 UTC and shows 10:00 on 1 January 2005. 23:00 at +05:30 on 29 February is
    // 17:30 UTC and shows 02:30 on 1 March. Only a date already in the clock's zone, or one that
    // cannot be converted, gets no note; a date with no zone shows as stored with a note saying
    // so.
    const Row rows[] = {
        {"D:20040704183600Z", "2004.07.05 03:36:00", "ファイルの値: 2004.07.04 18:36:00 (UTC)"},
        {"D:20040705033600+09'00'", "2004.07.05 03:36:00", ""},
        {"D:20041231200000-05'00'", "2005.01.01 10:00:00", "ファイルの値: 2004.12.31 20:00:00 (UTC-05:00)"},
        {"D:20040229230000+05'30", "2004.03.01 02:30:00", "ファイルの値: 2004.02.29 23:00:00 (UTC+05:30)"},
        {"D:20040705033600", "2004.07.05 03:36:00", "ファイルの値: 2004.07.05 03:36:00 (時差の記録なし)"},
        {"D:20041341033600Z", "2004.01.01 03:36:00", ""},  // no such day: not converted, no note
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Stored);
        const std::string info =
            "<< /Title (Report) /CreationDate (" + std::string(row.Stored) + ") /ModDate (D:20040705090807+09'00') >>";
        // Each row writes over dated.pdf and opens it again, so only the creation date differs.
        const std::string source = Write("dated.pdf", TwelvePages("", info));
        ASSERT_EQ(logic.OpenDocument(source), TOpenOutcome::Shown);
        EXPECT_EQ(State().Edit8, row.Shown);
        EXPECT_EQ(State().Edit8Hint, row.Hint);
        EXPECT_EQ(State().Edit11Hint, "");
        EXPECT_FALSE(logic.Modified());

        // The title edit forces a real update, which must still write the creation date in its
        // stored form.
        State().Edit3 = "Changed";
        const std::string saved = dir.File("saved.pdf");
        ASSERT_EQ(logic.SaveAs(saved), TSaveOutcome::Saved);
        EXPECT_NE(ReadFileBytes(saved).find("/CreationDate (" + std::string(row.Stored) + ")"), std::string::npos);
    }
    // A date set in the window is the machine zone's, and the note goes with the old value.
    ASSERT_EQ(Open(TwelvePages("", "<< /CreationDate (D:20040704183600Z) >>")), TOpenOutcome::Shown);
    // A typed date one minute later is the machine zone's time, so its note goes away and
    // FillDocInfo gives +09'00'.
    State().Edit8 = "2004.07.05 03:37:00";
    logic.ControlsChanged();
    EXPECT_EQ(State().Edit8Hint, "");
    TPDFDocInfo info;
    logic.FillDocInfo(info);
    EXPECT_EQ(info.CreationDate(), "20040705033700+09'00'");
    // Typing back the shown value restores the note about the stored value and leaves the document
    // unmodified.
    State().Edit8 = "2004.07.05 03:36:00";
    logic.ControlsChanged();
    EXPECT_EQ(State().Edit8Hint, "ファイルの値: 2004.07.04 18:36:00 (UTC)");
    EXPECT_FALSE(logic.Modified());
}

}  // namespace
}  // namespace pdfparavel
