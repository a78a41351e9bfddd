// The Qt windows, offscreen: layout against the forms' definitions, and the
// wiring from real widgets through the logic to a saved file.

#include "app/MemCheck.h"
#include "app/PropertyTable.h"
#include "app/gui/Appearance.h"
#include "app/gui/DialogEx.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/frm_Main.h"
#include "app/gui/frm_Time.h"
#include "app/gui/frm_Tmplete.h"
#include "model/PDFInfo.h"
#include "reader/PDFAnalyst.h"
#include "text/PDFDate.h"

#include "FakeShell.h"
#include "ShortcutBuilder.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDateTime>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <map>

namespace pdfparavel {
namespace {

using testing::MinimalPdf;
using testing::ReadFileBytes;
using testing::TempDir;

// One application for the whole run, as the program has.
class QtEnvironment : public ::testing::Environment {
public:
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and outlive it.
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("PDF Paravel"));
        // The result is kept so that the translation test can fail with a hint about the missing
        // translation files, instead of failing on untranslated text.
        translated_ = InstallToolkitTranslations(*application_);
    }
    // The application is destroyed after the last test, while the toolkit can still shut down in
    // order, rather than during static destruction.
    void TearDown() override { application_.reset(); }
    static bool Translated() { return translated_; }

private:
    std::unique_ptr<QApplication> application_;
    // It is static so that a test can read it without holding the environment object.
    static inline bool translated_ = false;
};

// Registering during static initialization puts the environment in place before any test runs.
// Google Test takes ownership of the object, and the returned pointer is not used again.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The program's shell with the modal parts replaced: dialogs answer from queues,
// message boxes are recorded.
class TestShell : public TQtShellServices {
public:
    using TQtShellServices::TQtShellServices;
    // Queues of answers for the open and save dialogs; an empty string, or an empty queue, answers
    // as a cancel.
    std::deque<std::string> OpenAnswers;
    std::deque<std::string> SaveAnswers;
    std::vector<std::string> Errors;
    std::vector<std::string> Reports;
    std::vector<std::string> Opened;

    // Both dialogs are answered from the queues, so no modal file dialog ever appears.
    bool ExecuteOpenDialog(std::string& fileName) override { return testing::TakeAnswer(OpenAnswers, fileName); }
    bool ExecuteSaveDialog(std::string& fileName) override { return testing::TakeAnswer(SaveAnswers, fileName); }
    // What the window showed when each message came: caption, title box, busy cursor.
    struct Seen {
        std::string Caption;
        std::string Title;
        bool Busy;
    };
    std::vector<Seen> SeenAtMessage;

    // This records the message instead of showing a box, so a test never stops at a modal message.
    // It also notes the window's caption, the text of the Edit3 box, and whether an override
    // cursor was active.
    void ShowError(std::string_view text) override
    {
        Errors.emplace_back(text);
        // Owner is expected to be the main window, because Edit3 is looked up in it directly
        // without a null check.
        QWidget* window = Owner();
        SeenAtMessage.push_back({window->windowTitle().toStdString(),
                                 window->findChild<QLineEdit*>(QStringLiteral("Edit3"))->text().toStdString(),
                                 QGuiApplication::overrideCursor() != nullptr});
    }
    // Every warning is confirmed, so the steps that follow a warning always run.
    bool ConfirmWarning(std::string_view) override { return true; }
    // Answers to the question about unsaved edits; none left fails the test and cancels.
    std::deque<TSaveChangesAnswer> SaveChangesAnswers;
    int Questions = 0;
    // Questions counts every call, expected or not, so tests can check how often the user was
    // asked.
    TSaveChangesAnswer AskSaveChanges(std::string_view) override
    {
        ++Questions;
        // With no answer queued, the test fails and Cancel is returned, which keeps the window
        // open so the test can go on.
        if (SaveChangesAnswers.empty()) {
            ADD_FAILURE() << "unexpected question about unsaved edits";
            return TSaveChangesAnswer::Cancel;
        }
        const TSaveChangesAnswer answer = SaveChangesAnswers.front();
        SaveChangesAnswers.pop_front();
        return answer;
    }
    // Errors that reach the top-level report are collected here. A successful save expects this
    // list to stay empty.
    void ReportError(std::string_view text) override { Reports.emplace_back(text); }
    // Files to be opened by another program, such as the help file, are recorded instead of
    // launched.
    void OpenWithApplication(const std::string& path) override { Opened.push_back(path); }
};

class GuiTest : public ::testing::Test {
protected:
    // Every test starts with the windows already shown, with no document open.
    GuiTest() { Create(); }

    void Create(const QFont* font = nullptr)
    {
        // The old windows, and the shell they own, go before the new ones are built, so only one
        // set exists at a time. The raw shell pointer is set again straight after, because the old
        // shell went with them.
        windows.reset();
        // The settings and help files live in the test's temporary directory, so a window position
        // written by one set of windows can be read by the next set in the same test.
        auto testShell = std::make_unique<TestShell>(dir.File("pdfparavel.ini"), dir.File("readme.txt"));
        shell = testShell.get();
        // The shell's ownership passes to the windows; shell stays valid only for as long as
        // windows holds them. A null font keeps the program's own font.
        windows = std::make_unique<TParavelWindows>(std::move(testShell), nullptr, font);
        windows->Show();
    }
    template <typename T>
    T& Child(QWidget& window, const char* name)
    {
        // Looking up by object name ties the tests to the names the forms give their controls.
        T* child = window.findChild<T*>(QString::fromLatin1(name));
        // Throwing instead of returning null makes a misspelled or missing name fail the test with
        // that name, rather than crash on a null reference.
        if (!child)
            throw std::runtime_error(std::string("no control ") + name);
        return *child;
    }
    template <typename T>
    T& Main(const char* name)
    {
        return Child<T>(windows->Main(), name);
    }
    // A real mouse press and release, so the button sends its signals as it would for a user.
    void Click(QAbstractButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }
    // A document to work on: the value controls are off without one.
    void OpenSample()
    {
        // The third argument is the page count: a sample of 3 pages gives "3ページ" in the caption
        // checked elsewhere.
        windows->OpenFile(dir.Write("sample.pdf", MinimalPdf("<< /Title (Sample) >>", "", 3)));
        // An ASSERT in a helper only leaves the helper; the calling test goes on unless it checks
        // for a fatal failure itself.
        ASSERT_TRUE(Main<QLineEdit>("Edit3").isEnabled());
    }

    TempDir dir;
    TestShell* shell = nullptr;
    std::unique_ptr<TParavelWindows> windows;
};

// The rectangle is the control's geometry within its parent, so controls inside a group box or tab
// page are measured from that container.
struct ControlPlace {
    const char* Name;
    int X, Y, Width, Height;
    const char* Text;  // caption or title; nullptr when the control has none to check
};

// QAbstractButton is tried first and covers push, tool, check and radio buttons. Anything else,
// such as a combo box, gives an empty string.
std::string TextOf(QWidget& widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        return button->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return label->text().toStdString();
    if (auto* group = qobject_cast<QGroupBox*>(&widget))
        return group->title().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(&widget))
        return edit->text().toStdString();
    return {};
}

void ExpectPlaces(QWidget& window, std::span<const ControlPlace> places)
{
    // SCOPED_TRACE adds the control's name to any failure inside the loop.
    for (const ControlPlace& place : places) {
        SCOPED_TRACE(place.Name);
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(place.Name));
        // A missing control ends this check at that control, so later entries in the list are not
        // compared.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), QRect(place.X, place.Y, place.Width, place.Height));
        if (place.Text) {
            EXPECT_EQ(TextOf(*widget), place.Text);
        }
    }
}

void ExpectFixedDialogFrame(QWidget& window, int width, int height)
{
    EXPECT_EQ(window.size(), QSize(width, height));
    // Equal least and greatest sizes mean the dialog cannot be resized.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // The font size is checked in pixels; the family may be either of two accepted ones, and the
    // message prints the family actually found.
    EXPECT_EQ(window.font().pixelSize(), 12);
    EXPECT_TRUE(window.font().family() == QStringLiteral("IPAPGothic") ||
                window.font().family() == QStringLiteral("ＭＳ Ｐゴシック"))
        << window.font().family().toStdString();
}

TEST_F(GuiTest, MainWindowHasTheFormsControlsInPlace)
{
    // The main window starts at its design size, its least size; it may grow.
    QWidget& main = windows->Main();
    // The window starts at its least size, and its greatest width is larger, so it can only grow
    // from the design size.
    EXPECT_EQ(main.size(), QSize(548, 386));
    EXPECT_EQ(main.minimumSize(), QSize(548, 386));
    EXPECT_GT(main.maximumWidth(), 548);
    EXPECT_TRUE(main.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(main.font().pixelSize(), 12);
    EXPECT_EQ(windows->Main().objectName(), "frmMain");
    // Button3's caption ends in a blank, and the text is compared exactly.
    constexpr ControlPlace Places[] = {
        {"PageControl1", 10, 10, 529, 335, nullptr},
        {"Button2", 16, 352, 81, 25, "開く(&O)"},
        {"Button3", 104, 352, 81, 25, "保存(&S) "},
        {"Button1", 448, 355, 81, 25, "キャンセル(&X)"},
        {"GroupBox8", 8, 13, 505, 284, ""},
        {"Edit3", 112, 20, 325, 20, ""},
        {"Edit4", 112, 46, 325, 20, ""},
        {"Edit5", 112, 72, 325, 20, ""},
        {"Edit6", 112, 98, 325, 20, ""},
        {"Edit2", 112, 125, 325, 20, ""},
        {"Edit7", 112, 154, 325, 20, ""},
        {"Edit8", 112, 191, 120, 20, ""},
        {"Edit11", 112, 223, 120, 20, ""},
        {"ComboBox1", 112, 248, 81, 20, nullptr},
        {"SpeedButton6", 448, 125, 23, 22, nullptr},
        {"SpeedButton7", 448, 149, 23, 22, nullptr},
        {"SpeedButton1", 240, 185, 23, 22, "<<<"},
        {"SpeedButton2", 240, 217, 23, 22, "<<<"},
        {"SpeedButton8", 472, 252, 23, 21, nullptr},
        {"CheckBoxRemoveMetadata", 288, 192, 209, 17, "メタデータをすべて削除(&D)"},
        {"CheckBoxRewrite", 288, 224, 209, 17, "履歴を残さずに保存(&H)"},
        {"GroupBox5", 7, 16, 506, 113, "初期表示"},
        {"Edit1", 287, 20, 90, 20, ""},
        {"ComboBox4", 288, 52, 193, 20, nullptr},
        {"ComboBox5", 288, 81, 145, 20, nullptr},
        {"GroupBox6", 8, 144, 257, 121, "ウインドウオプション"},
        {"GroupBox7", 272, 144, 241, 121, "ユーザーインターフェイスオプション"},
    };
    ExpectPlaces(windows->Main(), Places);

    // An X of -1 skips the position check, and only the caption is compared.
    struct Caption {
        const char* Name;
        int X, Y;
        const char* Text;
    };
    constexpr Caption Captions[] = {
        {"Label10", -1, -1, "タイトル(&T) :"},
        {"Label11", -1, -1, "サブタイトル(&U) :"},
        {"Label12", -1, -1, "作成者(&A)  :"},
        {"Label13", -1, -1, "キーワード(&K)  :"},
        {"Label3", -1, -1, "作成(&C)  :"},
        {"Label4", -1, -1, "PDF変換(&P)  :"},
        {"Label5", -1, -1, "作成日時(&R) :"},
        {"Label8", -1, -1, "更新日時(&M) :"},
        {"Label14", -1, -1, "綴じ方(&B) :"},
        {"RadioButton3", 16, 24, "ページのみ(&P)"},
        {"RadioButton4", 16, 48, "しおりとページ(&B)"},
        {"RadioButton1", 16, 72, "サムネイルとページ(&T)"},
        {"Label2", 184, 24, "ページ番号(&N) :"},
        {"Label1", 392, 24, "/ 123"},
        {"Label6", 224, 56, "倍率(&M) :"},
        {"Label7", 168, 85, "ページレイアウト(&L) :"},
        {"CheckBox8", 16, 24, "ページにウインドウサイズを合わせる(&R)"},
        {"CheckBox9", 16, 48, "ウインドウを画面中央に配置(&C)"},
        {"CheckBox10", 16, 72, "全画面表示で開く(&F)"},
        {"CheckBox11", 16, 96, "文書タイトルを表示(&D)"},
        {"CheckBox12", 16, 24, "メニューバーを非表示(&U)"},
        {"CheckBox13", 16, 48, "ツールバーを非表示(&H)"},
        {"CheckBox14", 16, 72, "ウインドウコントロールを非表示(&W)"},
    };
    for (const Caption& caption : Captions) {
        SCOPED_TRACE(caption.Name);
        QWidget& widget = Main<QWidget>(caption.Name);
        EXPECT_EQ(TextOf(widget), caption.Text);
        // Only the radio buttons, the view page's labels and the check boxes have their positions
        // pinned.
        if (caption.X >= 0) {
            EXPECT_EQ(widget.pos(), QPoint(caption.X, caption.Y));
        }
    }

    auto& tabs = Main<QTabWidget>("PageControl1");
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"TabSheet3", "文書情報"},
        {"TabSheet1", "表示オプション"},
        {"TabSheetCustom", "カスタム"},
        {"TabSheetAdvanced", "詳細設定"},
    };
    // ASSERT_EQ ends the test when the number of pages differs, so indexing pages by the tab index
    // stays within the vector.
    ASSERT_EQ(tabs.count(), static_cast<int>(pages.size()));
    for (int index = 0; index < tabs.count(); ++index) {
        EXPECT_EQ(tabs.widget(index)->objectName().toStdString(), pages[static_cast<size_t>(index)].first);
        EXPECT_EQ(tabs.tabText(index).toStdString(), pages[static_cast<size_t>(index)].second);
    }
    // The program opens on the first page.
    EXPECT_EQ(tabs.currentIndex(), 0);

    // Gathers a combo box's item texts in order, so that whole lists can be compared at once.
    const auto items = [](QComboBox& combo) {
        std::vector<std::string> texts;
        for (int i = 0; i < combo.count(); ++i)
            texts.push_back(combo.itemText(i).toStdString());
        return texts;
    };
    EXPECT_EQ(items(Main<QComboBox>("ComboBox1")), (std::vector<std::string>{"左", "右"}));
    EXPECT_EQ(items(Main<QComboBox>("ComboBox4")).size(), 14u);
    EXPECT_EQ(items(Main<QComboBox>("ComboBox4"))[12], "描画領域の幅に合わせる");
    EXPECT_EQ(items(Main<QComboBox>("ComboBox5")),
              (std::vector<std::string>{"デフォルト", "単一ページ", "連続", "見開きページ"}));
    // None of the three combo boxes accepts typed text, so only the listed choices can be picked.
    for (const char* name : {"ComboBox1", "ComboBox4", "ComboBox5"})
        EXPECT_FALSE(Main<QComboBox>(name).isEditable()) << name;

    EXPECT_EQ(Main<QToolButton>("SpeedButton6").toolTip(), "テンプレート");
    EXPECT_EQ(Main<QToolButton>("SpeedButton1").toolTip(), "時刻の変更");
    EXPECT_EQ(Main<QToolButton>("SpeedButton8").toolTip(), "ヘルプ");
    EXPECT_TRUE(Main<QToolButton>("SpeedButton8").autoRaise());
    EXPECT_TRUE(Main<QLineEdit>("Edit8").isReadOnly());
    EXPECT_FALSE(Main<QLineEdit>("Edit8").hasFrame());
    EXPECT_TRUE(Main<QLineEdit>("Edit11").isReadOnly());
    EXPECT_EQ(Main<QLineEdit>("Edit1").maxLength(), 10) << "any page number a file can have";
}

TEST_F(GuiTest, MainWindowStartsEmpty)
{
    // With no document open, the caption is just the program's name and version.
    EXPECT_EQ(windows->Main().windowTitle(), "PDF Paravel v1.20");
    // Save is off until a document is open, while Open is available from the start.
    EXPECT_FALSE(Main<QPushButton>("Button3").isEnabled());
    EXPECT_TRUE(Main<QPushButton>("Button2").isEnabled());
    EXPECT_TRUE(Main<QRadioButton>("RadioButton3").isChecked());
    // An index of -1 means no item is chosen until a document supplies values.
    for (const char* name : {"ComboBox1", "ComboBox4", "ComboBox5"})
        EXPECT_EQ(Main<QComboBox>(name).currentIndex(), -1) << name;
    // These check boxes start unticked.
    for (const char* name : {"CheckBox8", "CheckBox10", "CheckBox14"})
        EXPECT_FALSE(Main<QCheckBox>(name).isChecked()) << name;
    // Nothing takes a value before a document is shown; opening and help do.
    for (const char* name : {"Edit3", "Edit8", "Edit1", "ComboBox1", "ComboBox4", "RadioButton1", "CheckBox8",
                             "SpeedButton1", "SpeedButton6"})
        EXPECT_FALSE(Main<QWidget>(name).isEnabled()) << name;
    // Help and the tab control stay enabled, so the user can browse pages and read help before
    // opening anything.
    EXPECT_TRUE(Main<QWidget>("SpeedButton8").isEnabled());
    EXPECT_TRUE(Main<QWidget>("PageControl1").isEnabled());
    // Neither dialog is shown at start.
    EXPECT_FALSE(windows->Time().isVisible());
    EXPECT_FALSE(windows->Templates().isVisible());
}

// The names of the widgets Tab reaches from start, in order, until it comes back; the
// tab control's bar goes by the tab control's name.
std::vector<std::string> TabWalk(QWidget& window, QWidget& start)
{
    std::vector<std::string> names;
    // The focus is set with the reason a Tab press gives, so widgets that react to that reason
    // behave as they do for a user.
    start.setFocus(Qt::TabFocusReason);
    // The walk starts from the widget that actually got the focus. When a widget hands the focus
    // on, as a tab control does to its bar, start and first differ.
    QWidget* first = window.focusWidget();
    // The cap of 60 steps ends the walk even if the focus chain never comes back to its first
    // widget.
    for (int step = 0; step < 60; ++step) {
        QWidget* focus = window.focusWidget();
        // The walk stops at a widget with no focus, or when it comes back to the first widget
        // after at least one step.
        if (!focus || (step > 0 && focus == first))
            break;
        // The bar of a tab control is reported under its parent's name, so the lists name
        // "PageControl1".
        QWidget* named = qobject_cast<QTabBar*>(focus) ? focus->parentWidget() : focus;
        names.push_back(named->objectName().toStdString());
        // The key goes to the focused widget itself, which moves the focus as a user's Tab would.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return names;
}

// Every Alt letter of a page stands once among the page's captions and the buttons under the
// pages, and every caption of a box names the box it stands for.
TEST_F(GuiTest, EachPageHasItsOwnAltLetters)
{
    // Returns the uppercased character after the first '&', or a null character when there is none
    // or the '&' ends the text. For example, "開く(&O)" gives 'O'.
    const auto letterOf = [](const QString& text) -> QChar {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toUpper() : QChar();
    };
    // The letters of the three buttons below the pages are taken first, because they answer on
    // every page.
    std::map<QChar, std::string> shared;
    for (const char* name : {"Button1", "Button2", "Button3"})
        shared[letterOf(Main<QPushButton>(name).text())] = name;
    auto& tabs = Main<QTabWidget>("PageControl1");
    for (int page = 0; page < tabs.count(); ++page) {
        SCOPED_TRACE(tabs.tabText(page).toStdString());
        // Each page starts from a fresh copy of the buttons' letters, so the same letter may be
        // used on two different pages.
        std::map<QChar, std::string> letters = shared;
        for (QWidget* widget : tabs.widget(page)->findChildren<QWidget*>()) {
            QString text;
            // A label with an Alt letter must have a buddy, so the letter moves the focus to the
            // box beside the caption. Labels without a letter are skipped.
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                text = label->text();
                if (letterOf(text).isNull())
                    continue;
                EXPECT_NE(label->buddy(), nullptr) << widget->objectName().toStdString();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                text = button->text();
            }
            const QChar letter = letterOf(text);
            if (letter.isNull())
                continue;
            // emplace leaves the map as it is and returns the existing entry when the letter is
            // already taken, so the failure message can name both controls.
            const auto [at, added] = letters.emplace(letter, widget->objectName().toStdString());
            EXPECT_TRUE(added) << widget->objectName().toStdString() << " and " << at->second << " share "
                               << QString(letter).toStdString();
        }
    }
}

// Tab reaches every control in the order they stand on screen, the small buttons included.
TEST_F(GuiTest, TabWalksEveryWindowInScreenOrder)
{
    // A document is opened first, because the value controls are disabled without one and Tab
    // skips disabled widgets.
    const std::string source = dir.Write("report.pdf", MinimalPdf("<< /Title (Old) >>", "", 3));
    windows->OpenFile(source);
    QWidget& main = windows->Main();
    // The window is activated so that key presses are delivered to its focus widget.
    main.activateWindow();
    auto& tabs = Main<QTabWidget>("PageControl1");
    tabs.setCurrentIndex(0);
    // The small buttons stand between the boxes they serve, in screen order, rather than being
    // skipped by Tab.
    EXPECT_EQ(TabWalk(main, tabs),
              (std::vector<std::string>{"PageControl1", "Edit3",        "Edit4",           "Edit5",
                                        "Edit6",        "Edit2",        "SpeedButton6",    "Edit7",
                                        "SpeedButton7", "Edit8",        "SpeedButton1",    "CheckBoxRemoveMetadata",
                                        "Edit11",       "SpeedButton2", "CheckBoxRewrite", "ComboBox1",
                                        "SpeedButton8", "Button2",      "Button3",         "Button1"}));
    tabs.setCurrentIndex(1);
    EXPECT_EQ(TabWalk(main, tabs),
              (std::vector<std::string>{"PageControl1", "RadioButton3", "RadioButton4", "RadioButton1", "Edit1", "ComboBox4", "ComboBox5",
                                        "CheckBox8", "CheckBox9", "CheckBox10", "CheckBox11", "CheckBox12",
                                        "CheckBox13", "CheckBox14", "Button2", "Button3", "Button1"}));
    // The custom entries' buttons for a row are off until a row is chosen.
    tabs.setCurrentIndex(2);
    // With no row chosen, the Change and Remove buttons are disabled, so Tab passes over them.
    EXPECT_EQ(TabWalk(main, tabs), (std::vector<std::string>{"PageControl1", "EditCustomName", "ButtonCustomAdd",
                                                             "EditCustomValue", "ListCustom", "Button2", "Button3",
                                                             "Button1"}));
    // An entry is put into the state and row 0 is chosen through the custom logic, both by way of
    // the windows' Run. The next walk then includes the two enabled buttons.
    windows->Run([this] { windows->MainLogic().State().CustomInfo = {{"Company", "Example"}}; });
    windows->Run([this] { windows->CustomLogic().ListClick(0); });
    EXPECT_EQ(TabWalk(main, tabs),
              (std::vector<std::string>{"PageControl1", "EditCustomName", "ButtonCustomAdd", "EditCustomValue",
                                        "ButtonCustomChange", "ButtonCustomRemove", "ListCustom", "Button2", "Button3",
                                        "Button1"}));
    tabs.setCurrentIndex(3);
    EXPECT_EQ(TabWalk(main, tabs),
              (std::vector<std::string>{"PageControl1", "EditLanguage", "ComboTrapped", "ComboPrintScaling",
                                        "ComboDuplex", "ComboPickTray", "EditPrintPageRange", "ComboNumCopies",
                                        "Button2", "Button3", "Button1"}));
    tabs.setCurrentIndex(0);

    Click(Main<QToolButton>("SpeedButton1"));
    QWidget& time = windows->Time();
    ASSERT_TRUE(time.isVisible());
    // The date dialog puts the focus on the year box when it opens.
    EXPECT_EQ(time.focusWidget(), &Child<QWidget>(time, "Edit1")) << "the dialog starts at the year";
    // In the date dialog's order, the current-time button comes after the time lists and before
    // the check boxes, matching where it stands on screen.
    EXPECT_EQ(TabWalk(time, Child<QWidget>(time, "Edit1")),
              (std::vector<std::string>{"Edit1", "ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5",
                                        "Button3", "CheckBox1", "CheckBox2", "Button1", "Button2"}));
    // Closing the dialog enables the main window again before the template picker is opened.
    time.close();

    Click(Main<QToolButton>("SpeedButton6"));
    QWidget& templates = windows->Templates();
    EXPECT_EQ(TabWalk(templates, Child<QWidget>(templates, "ListBox1")),
              (std::vector<std::string>{"ListBox1", "Button1", "Button2"}));
    templates.close();
}

TEST_F(GuiTest, DialogsHaveTheFormsControlsInPlace)
{
    QWidget& time = windows->Time();
    EXPECT_EQ(time.objectName(), "frmTime");
    EXPECT_EQ(time.windowTitle(), "時刻の変更");
    // The date dialog has a fixed size of 460 by 211.
    ExpectFixedDialogFrame(time, 460, 211);
    // Before any date is loaded, the year box shows 2000.
    constexpr ControlPlace TimePlaces[] = {
        {"Edit1", 24, 32, 49, 20, "2000"},
        {"UpDown1", 73, 32, 18, 20, nullptr},
        {"ComboBox1", 96, 32, 57, 20, nullptr},
        {"ComboBox2", 160, 32, 57, 20, nullptr},
        {"ComboBox3", 160, 64, 57, 20, nullptr},
        {"ComboBox4", 224, 64, 57, 20, nullptr},
        {"ComboBox5", 288, 64, 57, 20, nullptr},
        {"Button3", 336, 16, 105, 25, "現在の時刻を挿入"},
        {"CheckBox1", 24, 104, 97, 17, "時刻を消去"},
        {"CheckBox2", 24, 128, 225, 17, "作成日時と更新日時を同じにする"},
        {"Bevel1", 14, 152, 433, 10, nullptr},
        {"Button1", 264, 176, 75, 25, "OK"},
        {"Button2", 352, 176, 75, 25, "キャンセル"},
    };
    ExpectPlaces(time, TimePlaces);
    // The year is typed into the box rather than picked from a list, and it takes at most four
    // characters.
    EXPECT_FALSE(Child<QLineEdit>(time, "Edit1").isReadOnly()) << "the year is typed";
    EXPECT_EQ(Child<QLineEdit>(time, "Edit1").maxLength(), 4);
    EXPECT_EQ(Child<QComboBox>(time, "ComboBox3").count(), 24);
    EXPECT_EQ(Child<QComboBox>(time, "ComboBox3").itemText(0), " 0時");

    QWidget& templates = windows->Templates();
    EXPECT_EQ(templates.objectName(), "frmTmpelete");
    EXPECT_EQ(templates.windowTitle(), "テンプレート");
    ExpectFixedDialogFrame(templates, 338, 185);
    constexpr ControlPlace TemplatePlaces[] = {
        {"ListBox1", 16, 8, 217, 161, nullptr},     {"Button1", 248, 16, 75, 25, "OK"},
        {"Button2", 248, 56, 75, 25, "キャンセル"}, {"ListBox3", 120, 88, 121, 97, nullptr},
        {"ListBox2", 160, 88, 121, 97, nullptr},
    };
    ExpectPlaces(templates, TemplatePlaces);
    // ListBox1 holds a single item until the picker is first shown. ListBox3 and ListBox2 hold as
    // many items as the creator and producer preset lists, and ListBox3 is hidden.
    EXPECT_EQ(Child<QListWidget>(templates, "ListBox1").count(), 1);
    EXPECT_EQ(Child<QListWidget>(templates, "ListBox3").count(), 41);
    EXPECT_EQ(Child<QListWidget>(templates, "ListBox2").count(), 24);
    EXPECT_TRUE(Child<QListWidget>(templates, "ListBox3").isHidden());
}

TEST_F(GuiTest, OpenEditSaveThroughTheWidgets)
{
    // The saved file is checked with qpdf, so the test fails outright when the tool is not
    // installed.
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    const std::string source = dir.Write("report.pdf", MinimalPdf("<< /Title (Old) /Author (Me) >>", "", 3));
    shell->OpenAnswers = {source};
    Click(Main<QPushButton>("Button2"));
    // The caption shows the file name, its page count and its PDF version before the program's
    // name.
    EXPECT_EQ(windows->Main().windowTitle(), "report.pdf (3ページ, PDF 1.4) - PDF Paravel v1.20");
    ASSERT_TRUE(Main<QPushButton>("Button3").isEnabled());
    EXPECT_EQ(Main<QLineEdit>("Edit3").text(), "Old");

    auto& title = Main<QLineEdit>("Edit3");
    // The title is cleared first, and then the new text arrives in one committed input-method
    // event, not as key presses.
    title.clear();
    // Japanese arrives through the input method, as a committed string.
    QInputMethodEvent typing;
    typing.setCommitString(QStringLiteral("新しいタイトル"));
    QApplication::sendEvent(&title, &typing);

    // The creator from the template picker.
    Click(Main<QToolButton>("SpeedButton6"));
    EXPECT_FALSE(windows->Main().isEnabled());
    ASSERT_TRUE(windows->Templates().isVisible());
    // Row 34 is the same preset the logic test checks through ListBox1.
    Child<QListWidget>(windows->Templates(), "ListBox1").setCurrentRow(34);
    Click(Child<QPushButton>(windows->Templates(), "Button1"));
    EXPECT_TRUE(windows->Main().isEnabled());
    EXPECT_FALSE(windows->Templates().isVisible());
    EXPECT_EQ(Main<QLineEdit>("Edit2").text(), "Microsoft Word");

    // The creation date from the date dialog.
    Click(Main<QToolButton>("SpeedButton1"));
    QWidget& time = windows->Time();
    ASSERT_TRUE(time.isVisible());
    EXPECT_EQ(time.windowTitle(), "時刻の変更 (作成日時)");
    // The list indexes 3, 4, 6, 7 and 8 give month 4, day 5 and 06:07:08. The typed year 2002 plus
    // one press of the up arrow gives 2003.
    Child<QComboBox>(time, "ComboBox1").setCurrentIndex(3);
    Child<QComboBox>(time, "ComboBox2").setCurrentIndex(4);
    Child<QComboBox>(time, "ComboBox3").setCurrentIndex(6);
    Child<QComboBox>(time, "ComboBox4").setCurrentIndex(7);
    Child<QComboBox>(time, "ComboBox5").setCurrentIndex(8);
    Child<QLineEdit>(time, "Edit1").setText(QStringLiteral("2002"));
    // UpDown1Up is the child button that raises the year.
    Click(Child<QToolButton>(time, "UpDown1Up"));
    Click(Child<QPushButton>(time, "Button1"));
    EXPECT_EQ(Main<QLineEdit>("Edit8").text(), "2003.04.05 06:07:08");

    // The view: thumbnails, page 2, 200 %.
    Main<QTabWidget>("PageControl1").setCurrentIndex(1);
    Click(Main<QRadioButton>("RadioButton1"));
    // Index 3 of the zoom list gives the same file as the command line's 200%, as the test that
    // compares the two files shows.
    Main<QComboBox>("ComboBox4").setCurrentIndex(3);
    auto& page = Main<QLineEdit>("Edit1");
    page.selectAll();
    // The typed digit replaces the selected page number.
    QTest::keyClicks(&page, QStringLiteral("2"));

    const std::string target = dir.File("saved.pdf");
    shell->SaveAnswers = {target};
    Click(Main<QPushButton>("Button3"));
    // The message after << is only evaluated when the check fails, so front is never read on an
    // empty list.
    EXPECT_TRUE(shell->Reports.empty()) << shell->Reports.front();

    // The saved file is read back through the program's own reader, so the check covers both the
    // writing and the parsing.
    TPDFAnalyst analyst;
    analyst.Open(target);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    EXPECT_EQ(info.Title, "新しいタイトル");
    EXPECT_EQ(info.Author, "Me");
    EXPECT_EQ(info.Creator, "Microsoft Word");
    // The date the user typed is local time in the machine's zone.
    EXPECT_EQ(info.CreationDate(), WithLocalZone("20030405060708", SystemClock()));
    const std::string bytes = ReadFileBytes(target);
    // The view settings are looked for directly in the saved bytes.
    EXPECT_NE(bytes.find("/PageMode /UseThumbs"), std::string::npos);
    EXPECT_NE(bytes.find("[4 0 R /XYZ"), std::string::npos);
    // qpdf checks the file's structure, and a status of 0 means it found no error; its output is
    // printed on failure.
    const testing::CommandResult check = testing::RunCommand("qpdf --check '" + target + "' 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;
}

// The pages beside the Parts' two: custom entries changed, removed and added with the buttons,
// language, trapping and print settings chosen; the saved file reads back as edited, and an
// entry left alone stays.
TEST_F(GuiTest, CustomAndAdvancedPagesSaveWhatTheyShow)
{
    ASSERT_TRUE(testing::ToolAvailable("qpdf"));
    // The source has two custom information entries, a language, and two viewer preferences, which
    // the advanced page shows.
    const std::string source = dir.Write(
        "report.pdf", MinimalPdf("<< /Title (Old) /Company (Old Co) /Dept (R&D) >>",
                                 "/Lang (ja-JP) /ViewerPreferences << /NumCopies 3 /PrintScaling /None >>", 3));
    windows->OpenFile(source);
    auto& tabs = Main<QTabWidget>("PageControl1");
    auto& list = Main<QTreeWidget>("ListCustom");
    ASSERT_EQ(list.topLevelItemCount(), 2);
    // An '&' in a value is shown as it is, not taken as an Alt-letter marker.
    EXPECT_EQ(list.topLevelItem(1)->text(1), "R&D");
    EXPECT_EQ(Main<QLineEdit>("EditLanguage").text(), "ja-JP");
    EXPECT_EQ(Main<QComboBox>("ComboNumCopies").currentText(), "3");
    EXPECT_EQ(Main<QComboBox>("ComboPrintScaling").currentText(), "なし");
    // Without a Duplex entry in the file, the box shows 指定なし.
    EXPECT_EQ(Main<QComboBox>("ComboDuplex").currentText(), "指定なし");

    tabs.setCurrentIndex(2);
    // Choosing a row copies its name and value into the edit boxes for the Change button.
    list.setCurrentItem(list.topLevelItem(0));
    EXPECT_EQ(Main<QLineEdit>("EditCustomName").text(), "Company");
    Main<QLineEdit>("EditCustomValue").setText(QStringLiteral("新しい会社"));
    Click(Main<QPushButton>("ButtonCustomChange"));
    list.setCurrentItem(list.topLevelItem(1));
    // Row 1 is removed, and then a new entry is added under a name the file did not have.
    Click(Main<QPushButton>("ButtonCustomRemove"));
    Main<QLineEdit>("EditCustomName").setText(QStringLiteral("DOI"));
    Main<QLineEdit>("EditCustomValue").setText(QStringLiteral("10.1000/182"));
    Click(Main<QPushButton>("ButtonCustomAdd"));
    EXPECT_TRUE(shell->Errors.empty());
    // A leading '*' in the caption marks unsaved edits.
    EXPECT_TRUE(windows->Main().windowTitle().startsWith(QStringLiteral("*")));

    tabs.setCurrentIndex(3);
    Main<QLineEdit>("EditLanguage").setText(QStringLiteral("en-US"));
    Main<QComboBox>("ComboTrapped").setCurrentIndex(1);
    Main<QComboBox>("ComboDuplex").setCurrentIndex(3);
    Main<QComboBox>("ComboPickTray").setCurrentIndex(1);
    Main<QLineEdit>("EditPrintPageRange").setText(QStringLiteral("1-2"));
    // Index 0 is 指定なし, which removes the NumCopies entry rather than writing a value.
    Main<QComboBox>("ComboNumCopies").setCurrentIndex(0);

    const std::string target = dir.File("saved.pdf");
    shell->SaveAnswers = {target};
    Click(Main<QPushButton>("Button3"));
    // ASSERT_TRUE ends the test here if the save failed, and the message prints the errors that
    // were shown.
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(target))) << ::testing::PrintToString(shell->Errors);
    const testing::CommandResult check = testing::RunCommand("qpdf --check '" + target + "' 2>&1");
    EXPECT_EQ(check.Status, 0) << check.Output;

    TPDFAnalyst analyst;
    analyst.Open(target);
    TPDFDocInfo info;
    info.LoadFromAnalyst(&analyst, true);
    // The changed entry keeps its place and the added entry comes after it; the removed entry is
    // gone.
    EXPECT_EQ(CustomEntriesOf(info.RawEntries),
              (std::vector<std::pair<std::string, std::string>>{{"Company", "新しい会社"}, {"DOI", "10.1000/182"}}));
    // What the window shows of the saved file, read anew.
    windows->OpenFile(target);
    const TMainFormState& state = windows->MainLogic().State();
    EXPECT_EQ(state.Language, "en-US");
    EXPECT_EQ(state.Trapped, "True");
    EXPECT_EQ(state.Duplex, "DuplexFlipLongEdge");
    EXPECT_EQ(state.PickTrayByPDFSize, "true");
    EXPECT_EQ(state.PrintPageRange, "1-2");
    EXPECT_EQ(state.NumCopies, "") << "指定なし removes the entry";
    // PrintScaling was never touched in the window and must survive the save.
    EXPECT_EQ(state.PrintScaling, "None") << "an entry left alone stays";
    EXPECT_EQ(Main<QComboBox>("ComboTrapped").currentText(), "はい");
    EXPECT_EQ(list.topLevelItemCount(), 2);
}

// The command-line tool drives the same logic: the same edits give the same bytes.
TEST_F(GuiTest, WindowAndCommandLineWriteIdenticalFiles)
{
    const std::string source =
        dir.Write("report.pdf", MinimalPdf("<< /Title (Old) /Author (Me) >>", "/PageLayout /TwoColumnLeft", 3));
    windows->OpenFile(source);
    Main<QLineEdit>("Edit3").setText(QStringLiteral("New title"));
    Click(Main<QRadioButton>("RadioButton1"));
    Main<QComboBox>("ComboBox4").setCurrentIndex(3);
    Main<QLineEdit>("Edit1").setText(QStringLiteral("2"));
    shell->SaveAnswers = {dir.File("window.pdf")};
    Click(Main<QPushButton>("Button3"));
    ASSERT_TRUE(shell->Reports.empty()) << shell->Reports.front();

    // PARAVEL_BINARY_DIR comes from the build and locates the command-line tool. The options match
    // the edits made above through the widgets.
    const testing::CommandResult cli = testing::RunCommand(
        std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli set '" + source + "' -o '" + dir.File("cli.pdf") +
        "' --title 'New title' --page-mode UseThumbs --zoom 200% --open-page 2 2>&1");
    ASSERT_EQ(cli.Status, 0) << cli.Output;
    // The two files are compared byte for byte.
    EXPECT_EQ(ReadFileBytes(dir.File("window.pdf")), ReadFileBytes(dir.File("cli.pdf")));
}

TEST_F(GuiTest, PageNumberBoxTakesDigitsAndFullStopsOnly)
{
    OpenSample();
    auto& page = Main<QLineEdit>("Edit1");
    page.clear();
    // Letters, blanks and '-' are dropped as they are typed; digits and full stops stay.
    QTest::keyClicks(&page, QStringLiteral("1a2 .x-3"));
    EXPECT_EQ(page.text(), "12.3");
    QTest::keyClick(&page, Qt::Key_Backspace);
    EXPECT_EQ(page.text(), "12.");
    QTest::keyClicks(&page, QStringLiteral("4567890123"));
    // The box stops accepting characters at its ten-character limit, so the rest of the typed
    // digits are lost.
    EXPECT_EQ(page.text(), "12.4567890") << "ten characters at most";
}

TEST_F(GuiTest, SaveErrorsReachTheTopLevelReportAndTheProgramGoesOn)
{
    const std::string source = dir.Write("report.pdf", MinimalPdf());
    windows->OpenFile(source);
    // The open file itself may be chosen now; a read-only target still fails.
    const std::string readOnly = dir.Write("read-only.pdf", MinimalPdf());
    // Mode 0444 makes the chosen target read-only for every user.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    shell->SaveAnswers = {readOnly};
    Click(Main<QPushButton>("Button3"));
    // The report gives the path and the reason on separate lines. After it the window stays
    // enabled and Save stays available.
    EXPECT_EQ(shell->Reports,
              std::vector<std::string>{readOnly + "\n指定されたファイルは読み込み専用です。上書き出来ません。"});
    EXPECT_TRUE(windows->Main().isEnabled());
    EXPECT_TRUE(Main<QPushButton>("Button3").isEnabled());

    // The sample has one page, so page 9 is out of range and the save stops before anything is
    // written.
    Main<QLineEdit>("Edit1").setText(QStringLiteral("9"));
    Click(Main<QPushButton>("Button3"));
    EXPECT_EQ(shell->Errors, std::vector<std::string>{"ページ番号が不正です。1 から 1 までの範囲にしてください。"});
    // The error switches to the view page and puts the focus in the page-number box so the user
    // can correct the value.
    EXPECT_EQ(Main<QTabWidget>("PageControl1").currentIndex(), 1);
    EXPECT_EQ(windows->Main().focusWidget(), &Main<QWidget>("Edit1"));
}

QList<QUrl> LocalUrls(const std::vector<std::string>& paths)
{
    // Each path becomes a local file URL, as a file manager puts it on a drag.
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
    return urls;
}

// A drag as the toolkit delivers it to the widget under the pointer: enter, move,
// drop. Shift makes the source propose Move, as a file manager does for it.
Qt::DropAction Drag(QWidget& target, const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    const QPointF point(5, 5);
    // Only a drag whose enter event is accepted gets move and drop events, just as with the
    // toolkit's own delivery.
    QDragEnterEvent enter(point.toPoint(), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(point.toPoint(), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&target, &move);
    QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&target, &drop);
    // The open follows the drop's answer.
    QCoreApplication::processEvents();
    // A drop that was not accepted counts as ignored, whatever action it carried.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void Drop(QWidget& target, const std::vector<std::string>& paths)
{
    QMimeData data;
    data.setUrls(LocalUrls(paths));
    // Only a copy opens a file, so every drop of files is expected to be answered as a copy.
    ASSERT_EQ(Drag(target, data), Qt::CopyAction);
}

TEST_F(GuiTest, DroppedFilesAndShortcutsOpen)
{
    const std::string first = dir.Write("first.pdf", MinimalPdf("<< /Title (First) >>"));
    const std::string second = dir.Write("second.pdf", MinimalPdf("<< /Title (Second) >>"));
    // When two files are dropped, the first one opens.
    Drop(windows->Main(), {first, second});
    EXPECT_EQ(Main<QLineEdit>("Edit3").text(), "First");
    EXPECT_TRUE(windows->Main().isEnabled());

    // The shortcut's extension is upper case and it still opens the file it points to.
    const std::string link = dir.Write("Second.LNK", testing::BuildShortcut({.LocalBasePath = second}));
    Drop(windows->Main(), {link});
    EXPECT_EQ(Main<QLineEdit>("Edit3").text(), "Second");
    // rfind from position 0 returning 0 checks that the caption starts with the target file's
    // name.
    EXPECT_EQ(windows->Main().windowTitle().toStdString().rfind("second.pdf (", 0), 0u);

    // What does not open says so, and the shown document stays.
    const std::string broken = dir.Write("broken.lnk", "garbage");
    // A damaged shortcut and a file that is not a PDF each give one message, and the document
    // already shown stays.
    Drop(windows->Main(), {broken});
    Drop(windows->Main(), {dir.Write("notes.txt", "text")});
    EXPECT_EQ(Main<QLineEdit>("Edit3").text(), "Second");
    EXPECT_EQ(shell->Errors,
              (std::vector<std::string>{
                  "「broken.lnk」は開けません。PDF ファイル (.pdf) かそのショートカットを指定してください。",
                  "「notes.txt」は開けません。PDF ファイル (.pdf) かそのショートカットを指定してください。"}));
    EXPECT_TRUE(windows->Main().isEnabled());
}

// Line breaks pasted into a one-line box become the spaces the box shows, in the saved file too.
TEST_F(GuiTest, PastedLineBreaksAreSavedAsTheSpacesShown)
{
    OpenSample();
    auto& keywords = Main<QLineEdit>("Edit6");
    keywords.setFocus();
    // The pasted text mixes a CR LF pair and a lone LF; each line break becomes one blank, so
    // three lines give two blanks.
    QApplication::clipboard()->setText(QStringLiteral("first\r\nsecond\nthird"));
    QTest::keyClick(&keywords, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(keywords.text(), "first second third");
    // After the paste the cursor is at the end of the box, as after a normal paste.
    EXPECT_EQ(keywords.cursorPosition(), keywords.text().size());
    shell->SaveAnswers = {dir.File("saved.pdf")};
    Click(Main<QPushButton>("Button3"));
    TPDFAnalyst analyst;
    analyst.Open(dir.File("saved.pdf"));
    TPDFDocInfo info;
    // The file is read back to check that the saved keywords have the blanks, not the line breaks.
    info.LoadFromAnalyst(&analyst, true);
    EXPECT_EQ(info.Keywords, "first second third");
}

// A file dropped on a child opens in the window and leaves the child's text alone;
// plain text still goes into a box.
TEST_F(GuiTest, FileDropsOnAnyChildOpenAsCopies)
{
    const std::string other = dir.Write("other.pdf", MinimalPdf("<< /Title (Other) >>"));
    const std::string source = dir.Write("report.pdf", MinimalPdf("<< /Title (Report) /Creator (Maker) >>"));
    struct Row {
        const char* Target;
        Qt::DropActions Actions;
        bool Opens;
    };
    // Edit8 is read-only and only offers a copy, and the drop still opens the file. A drop that
    // only offers a move is refused.
    constexpr Row Rows[] = {
        {"Edit3", Qt::CopyAction | Qt::MoveAction, true},
        {"Edit2", Qt::CopyAction | Qt::MoveAction, true},
        {"Edit8", Qt::CopyAction, true},
        {"Label10", Qt::CopyAction | Qt::MoveAction, true},
        {"Edit1", Qt::CopyAction | Qt::MoveAction, true},
        {"Edit3", Qt::MoveAction, false},  // a copy is the only way the window takes a file
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Target);
        // The other file is opened before every row, so a successful drop shows up as a change of
        // document.
        windows->OpenFile(other);
        ASSERT_EQ(Main<QLineEdit>("Edit3").text(), "Other");
        QMimeData data;
        // A web address first: the first local file is the one that opens.
        data.setUrls(QList<QUrl>{QUrl(QStringLiteral("https://example.com/a.pdf"))} + LocalUrls({source, other}));
        // The text data carries the source's address too; the Edit2 check shows that the box takes
        // the opened file's creator, not the dropped text.
        data.setText(QUrl::fromLocalFile(QString::fromStdString(source)).toString());
        const Qt::DropAction action = Drag(Main<QWidget>(row.Target), data, row.Actions);
        EXPECT_EQ(action, row.Opens ? Qt::CopyAction : Qt::IgnoreAction);
        EXPECT_EQ(Main<QLineEdit>("Edit3").text(), row.Opens ? "Report" : "Other");
        // The other file has no creator, so Edit2 is empty when the drop is refused.
        EXPECT_EQ(Main<QLineEdit>("Edit2").text(), row.Opens ? "Maker" : "");
        EXPECT_TRUE(windows->Main().isEnabled());
    }

    auto& keywords = Main<QLineEdit>("Edit6");
    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    // Text without URLs is not opened as a file; it goes into the box the way a normal text drop
    // does.
    EXPECT_NE(Drag(keywords, text, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_EQ(keywords.text(), "dropped words");
}

TEST_F(GuiTest, OpenMessagesComeAfterTheNewCaptionEmptyBoxesAndNormalCursor)
{
    windows->OpenFile(dir.Write("report.pdf", MinimalPdf("<< /Title (Report) >>")));
    ASSERT_EQ(Main<QLineEdit>("Edit3").text(), "Report");
    // The bad file replaces the shown document before its error is raised.
    shell->OpenAnswers = {dir.Write("bad.pdf", "garbage")};
    Click(Main<QPushButton>("Button2"));
    ASSERT_EQ(shell->SeenAtMessage.size(), 1u);
    // The caption has the bad file's name without a page count, and the title box is already empty
    // when the message appears.
    EXPECT_EQ(shell->SeenAtMessage[0].Caption, "bad.pdf - PDF Paravel v1.20");
    EXPECT_EQ(shell->SeenAtMessage[0].Title, "");
    EXPECT_FALSE(shell->SeenAtMessage[0].Busy);
    // No override cursor is left behind after the failed open.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A dropped file opens with the window disabled; its message must still take a click.
TEST_F(GuiTest, MessageOverTheDisabledWindowCanBeAnswered)
{
    // The window is disabled the way it is while a dropped file opens.
    windows->Main().setEnabled(false);
    bool answerable = false;
    QTimer answer;
    // The message box runs its own loop, so a timer polls every 10 milliseconds for the active
    // modal box, records whether it takes clicks, and presses OK to end the loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answerable = box->isEnabled() && box->button(QMessageBox::Ok)->isEnabled();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(10);
    // The base class's ShowError is called directly, skipping TestShell's recording override, so a
    // real message box is shown.
    shell->TQtShellServices::ShowError(message::kDamaged);
    EXPECT_TRUE(answerable);
}

TEST_F(GuiTest, MainWindowStaysWhileADialogIsUp)
{
    OpenSample();
    for (const char* button : {"SpeedButton6", "SpeedButton1"}) {
        SCOPED_TRACE(button);
        Click(Main<QToolButton>(button));
        ASSERT_FALSE(windows->Main().isEnabled());
        // close is refused while a dialog is up, and the main window stays shown.
        EXPECT_FALSE(windows->Main().close());
        EXPECT_TRUE(windows->Main().isVisible());
        // The settings file does not exist, which shows that the steps run on closing, which write
        // it, did not run.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("pdfparavel.ini"))))
            << "the closing steps did not run";
        // Both dialogs are closed because only one of them was opened; closing the shown one
        // enables the main window again.
        windows->Templates().close();
        windows->Time().close();
        EXPECT_TRUE(windows->Main().isEnabled());
    }
}

// Enter presses OK (or the push button that has the focus), Escape presses キャンセル.
TEST_F(GuiTest, EnterAndEscapeInTheDialogs)
{
    OpenSample();
    struct Row {
        const char* Opener;
        const char* Focus;
        int Key;
        const char* Box;
        bool Written;
    };
    // Enter presses OK unless a push button has the focus: with the focus on キャンセル, Return
    // cancels. Escape cancels from any control.
    constexpr Row Rows[] = {
        {"SpeedButton6", "ListBox1", Qt::Key_Return, "Edit2", true},
        {"SpeedButton6", "ListBox1", Qt::Key_Escape, "Edit2", false},
        {"SpeedButton6", "Button2", Qt::Key_Return, "Edit2", false},
        {"SpeedButton7", "Button1", Qt::Key_Enter, "Edit7", true},
        {"SpeedButton1", "ComboBox3", Qt::Key_Return, "Edit8", true},
        {"SpeedButton1", "CheckBox2", Qt::Key_Escape, "Edit8", false},
        {"SpeedButton2", "Edit1", Qt::Key_Enter, "Edit11", true},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(std::string(row.Opener) + " " + row.Focus + " " + std::to_string(row.Key));
        // The box is emptied first, so a written value shows up as non-empty text.
        Main<QLineEdit>(row.Box).setText(QString());
        Click(Main<QToolButton>(row.Opener));
        // Whichever dialog the button opened is the one that is visible.
        QWidget& dialog = windows->Templates().isVisible() ? static_cast<QWidget&>(windows->Templates())
                                                           : static_cast<QWidget&>(windows->Time());
        ASSERT_TRUE(dialog.isVisible());
        QWidget& focus = Child<QWidget>(dialog, row.Focus);
        focus.setFocus();
        // Qt::Key_Enter is the keypad's Enter, so it is sent with the keypad modifier the way a
        // real keypad delivers it.
        QTest::keyClick(&focus, static_cast<Qt::Key>(row.Key),
                        row.Key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(windows->Main().isEnabled());
        EXPECT_EQ(Main<QLineEdit>(row.Box).text().isEmpty(), !row.Written)
            << Main<QLineEdit>(row.Box).text().toStdString();
    }
}

TEST_F(GuiTest, InputMethodTextInThePageNumberBoxIsFiltered)
{
    OpenSample();
    auto& page = Main<QLineEdit>("Edit1");
    page.clear();
    QInputMethodEvent typing;
    // Only ASCII digits and full stops are kept from a committed string: the letters, the
    // katakana, the full-width digit and the 'x' are dropped, leaving "13.".
    typing.setCommitString(QStringLiteral("1ページ２3.x"));
    QApplication::sendEvent(&page, &typing);
    // Filtering committed text applies the same rule the earlier test checks for keys typed one by
    // one.
    EXPECT_EQ(page.text(), "13.");
}

// Shows a file dialog without a loop of its own, as Qt draws it (not the desktop's).
QFileDialog& ShowWithoutWaiting(TOpenDialogEx& fileDialog)
{
    // The dialog is Qt's own, not the desktop's, so its children can be found by name and type.
    QFileDialog& dialog = fileDialog.Dialog();
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // open shows the dialog without entering a loop of its own, so the test goes on while the
    // dialog is up.
    dialog.open();
    return dialog;
}

TEST_F(GuiTest, OpenDialogTakesItsCompletionListAlong)
{
    TOpenDialogEx open(&windows->Main());
    QFileDialog& dialog = ShowWithoutWaiting(open);
    // The file-name completer belongs to the dialog as a child object.
    QCompleter* completer = dialog.findChild<QCompleter*>();
    ASSERT_NE(completer, nullptr);
    completer->popup()->show();
    ASSERT_TRUE(completer->popup()->isVisible());
    dialog.reject();
    // Rejecting the dialog also hides the completer's popup instead of leaving it on screen.
    EXPECT_FALSE(completer->popup()->isVisible());
}

TEST_F(GuiTest, ToolkitDialogsSpeakJapanese)
{
    // The message says which translation file is missing, rather than failing later on
    // untranslated text.
    ASSERT_TRUE(QtEnvironment::Translated()) << "Qt's Japanese translations (qtbase_ja.qm, Debian qt6-translations-l10n) "
                                                "are not installed";
    TSaveDialogEx save(&windows->Main());
    QFileDialog& dialog = ShowWithoutWaiting(save);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "キャンセル");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text().toStdString(), "保存(&S)");
    // The label that names the folder list is found by the object name Qt's file dialog gives it.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text().toStdString(), "アドレス:");
    dialog.reject();

    QMessageBox box(QMessageBox::Warning, QStringLiteral("PDF Paravel"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "キャンセル");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), "はい(&Y)");
    EXPECT_EQ(box.button(QMessageBox::No)->text().toStdString(), "いいえ(&N)");
    // The replace question is looked up through the toolkit's translation; an English word left in
    // it means the text was not translated.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                  .toStdString()
                  .find("already"),
              std::string::npos);
}

TEST_F(GuiTest, WindowPositionIsWrittenAndReadBack)
{
    // With no settings file, the window starts at 50, 50.
    EXPECT_EQ(windows->Main().pos(), QPoint(50, 50));
    windows->Main().move(237, 127);
    // Closing writes the position to the settings file; the expected bytes pin the section name,
    // the key names and the line ends.
    windows->Main().close();
    EXPECT_EQ(ReadFileBytes(dir.File("pdfparavel.ini")), "[frmMain]\nLeft=237\nTop=127\n");
    // Building the windows again reads the position back from the same file.
    Create();
    EXPECT_EQ(windows->Main().pos(), QPoint(237, 127));
}

TEST_F(GuiTest, DialogCloseBoxAndHelpButton)
{
    OpenSample();
    Click(Main<QToolButton>("SpeedButton2"));
    EXPECT_FALSE(windows->Main().isEnabled());
    EXPECT_EQ(windows->Time().windowTitle(), "時刻の変更 (更新日時)");
    // The date dialog's close box cancels and enables the main window again.
    windows->Time().close();
    EXPECT_TRUE(windows->Main().isEnabled());
    EXPECT_FALSE(windows->Time().isVisible());

    Click(Main<QToolButton>("SpeedButton7"));
    windows->Templates().close();
    EXPECT_TRUE(windows->Main().isEnabled());
    // Closing the picker with its close box writes nothing into Edit7.
    EXPECT_EQ(Main<QLineEdit>("Edit7").text(), "");

    Click(Main<QToolButton>("SpeedButton8"));
    // The help button opens the help file named by the shell, which here lies in the test
    // directory.
    EXPECT_EQ(shell->Opened, std::vector<std::string>{dir.File("readme.txt")});
}

// ---- Unsaved edits and the keyboard ---------------------------------------------

// Shortcuts answer in the active window only.
void Activate(QWidget& window)
{
    // The wait ends only once the window system has made the window active; until then, shortcuts
    // are not delivered to it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST_F(GuiTest, UnsavedEditsMarkTheCaptionAndAreAskedAboutBeforeClosing)
{
    const std::string source = dir.Write("report.pdf", MinimalPdf("<< /Title (Old) >>", "", 3));
    windows->OpenFile(source);
    QWidget& main = windows->Main();
    Activate(main);
    const QString caption = main.windowTitle();
    auto& title = Main<QLineEdit>("Edit3");
    title.setFocus();
    // The cursor goes to the end of the title without selecting anything, so the typed character
    // is appended.
    title.end(false);
    QTest::keyClicks(&title, QStringLiteral("x"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("*") + caption);
    QTest::keyClick(&title, Qt::Key_Backspace);
    // The caption follows whether the values differ from the loaded ones, so undoing the change by
    // hand removes the mark.
    EXPECT_EQ(main.windowTitle(), caption) << "undone by hand";
    // Ticking CheckBox9 is also an unsaved edit and marks the caption again.
    Click(Main<QCheckBox>("CheckBox9"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("*") + caption);

    // The close box, キャンセル and Escape all ask; キャンセル in the question keeps the window.
    shell->SaveChangesAnswers = {TSaveChangesAnswer::Cancel, TSaveChangesAnswer::Cancel, TSaveChangesAnswer::Cancel};
    EXPECT_FALSE(main.close());
    // Button1 is キャンセル, which closes the window and asks first like the close box does.
    Click(Main<QPushButton>("Button1"));
    QTest::keyClick(&title, Qt::Key_Escape);
    EXPECT_EQ(shell->Questions, 3);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(Main<QCheckBox>("CheckBox9").isChecked());
    // No settings file was written, which shows that the steps run on closing did not run.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("pdfparavel.ini"))));

    // 保存 saves through the dialog, then the window closes.
    shell->SaveChangesAnswers = {TSaveChangesAnswer::Save};
    shell->SaveAnswers = {dir.File("saved.pdf")};
    // The Save answer runs the save dialog and the save, and only then lets the window close.
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(shell->Reports.empty());
    // CheckBox9's value reaches the saved file as CenterWindow.
    EXPECT_NE(ReadFileBytes(dir.File("saved.pdf")).find("/CenterWindow true"), std::string::npos);
}

// Another file by the open button or a drop asks first; 保存しない lets it in.
TEST_F(GuiTest, OpeningAnotherFileAsksAboutUnsavedEdits)
{
    windows->OpenFile(dir.Write("report.pdf", MinimalPdf("<< /Title (Old) >>")));
    const std::string other = dir.Write("other.pdf", MinimalPdf("<< /Title (Other) >>"));
    Main<QLineEdit>("Edit3").setText(QStringLiteral("Edited"));
    // Cancelling the question leaves the edited title in place and does not open the dropped file.
    shell->SaveChangesAnswers = {TSaveChangesAnswer::Cancel};
    Drop(windows->Main(), {other});
    EXPECT_EQ(Main<QLineEdit>("Edit3").text(), "Edited");
    EXPECT_TRUE(windows->Main().isEnabled());
    shell->SaveChangesAnswers = {TSaveChangesAnswer::Discard};
    shell->OpenAnswers = {other};
    Activate(windows->Main());
    // Ctrl+O asks the same question; Discard lets the open dialog run and the other file open.
    QTest::keyClick(&windows->Main(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Main<QLineEdit>("Edit3").text(), "Other");
    EXPECT_EQ(shell->Questions, 2);
    // After opening a new file, the caption carries no unsaved mark.
    EXPECT_FALSE(windows->Main().windowTitle().startsWith(QStringLiteral("*")));
}

// The question itself: the toolkit's message box with the three Japanese choices.
TEST_F(GuiTest, QuestionAboutUnsavedEditsOffersSaveDiscardCancel)
{
    std::vector<std::string> texts;
    QTimer answer;
    // The timer finds the message box while it runs its own loop, collects its title, text and
    // button captions, and presses Discard.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts = {box->windowTitle().toStdString(), box->text().toStdString()};
        for (QAbstractButton* button : box->buttons())
            texts.push_back(button->text().toStdString());
        box->button(QMessageBox::Discard)->click();
    });
    answer.start(10);
    // The base class's AskSaveChanges is called directly to get the real message box instead of
    // the queued answers.
    EXPECT_EQ(shell->TQtShellServices::AskSaveChanges(message::kSaveChanges), TSaveChangesAnswer::Discard);
    // ASSERT_GE ends the test unless the box was seen, so indexing the texts stays in range.
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[0], "PDF Paravel");
    EXPECT_EQ(texts[1], "変更を保存しますか?");
    std::vector<std::string> buttons(texts.begin() + 2, texts.end());
    // The order of the buttons depends on the toolkit's style, so the captions are sorted before
    // they are compared.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::string>{"キャンセル", "保存(&S)", "保存しない(&N)"}));
}

// Ctrl+O, Ctrl+S, Enter and Space on buttons, F4 and Alt+Down in the date boxes, and the
// Alt shortcuts of the first page's boxes.
TEST_F(GuiTest, KeysReachEveryAction)
{
    const std::string source = dir.Write("report.pdf", MinimalPdf("<< /Title (Old) >>", "", 3));
    QWidget& main = windows->Main();
    Activate(main);
    shell->OpenAnswers = {source};
    // Ctrl+O runs the open dialog, which is answered from the queue.
    QTest::keyClick(&main, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Main<QLineEdit>("Edit3").text(), "Old");

    shell->SaveAnswers = {dir.File("saved.pdf")};
    // Ctrl+S saves through the save dialog, which is answered from the queue.
    QTest::keyClick(&main, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir.File("saved.pdf"))));

    struct Row {
        const char* Focus;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Opens;  // "time", "templates" or "help"
    };
    // F4 and Alt+Down on a date box open the date dialog as a drop-down key would. Return and
    // Space press a small button that has the focus.
    const Row rows[] = {
        {"Edit8", Qt::Key_F4, Qt::NoModifier, "time"},
        {"Edit11", Qt::Key_Down, Qt::AltModifier, "time"},
        {"Edit8", Qt::Key_Return, Qt::NoModifier, "time"},
        {"SpeedButton1", Qt::Key_Space, Qt::NoModifier, "time"},
        {"SpeedButton2", Qt::Key_Return, Qt::NoModifier, "time"},
        {"SpeedButton6", Qt::Key_Space, Qt::NoModifier, "templates"},
        {"SpeedButton7", Qt::Key_Enter, Qt::KeypadModifier, "templates"},
        {"SpeedButton8", Qt::Key_Return, Qt::NoModifier, "help"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Focus) + " " + std::to_string(row.Key));
        QWidget& focus = Main<QWidget>(row.Focus);
        // Every control in the rows must take the focus from Tab, so the keyboard can reach it.
        EXPECT_NE(focus.focusPolicy() & Qt::TabFocus, 0);
        focus.setFocus();
        QTest::keyClick(&focus, row.Key, row.Modifiers);
        // The help row opens the help file and no dialog, so it is checked through the shell's
        // record.
        if (std::string(row.Opens) == "help") {
            EXPECT_EQ(shell->Opened.size(), 1u);
            continue;
        }
        QWidget& dialog = std::string(row.Opens) == "time" ? static_cast<QWidget&>(windows->Time())
                                                           : static_cast<QWidget&>(windows->Templates());
        EXPECT_TRUE(dialog.isVisible());
        // The dialog is closed before the next row, so the main window is enabled again.
        dialog.close();
    }

    // Alt and the letter put the focus in the box beside the caption.
    for (const auto& [letter, box] : std::vector<std::pair<Qt::Key, const char*>>{
             {Qt::Key_T, "Edit3"}, {Qt::Key_U, "Edit4"}, {Qt::Key_A, "Edit5"}, {Qt::Key_K, "Edit6"},
             {Qt::Key_C, "Edit2"}, {Qt::Key_P, "Edit7"}, {Qt::Key_R, "Edit8"}, {Qt::Key_M, "Edit11"},
             {Qt::Key_B, "ComboBox1"}}) {
        SCOPED_TRACE(box);
        // The first page's Alt letters go to the boxes beside their captions.
        QTest::keyClick(&main, letter, Qt::AltModifier);
        EXPECT_EQ(main.focusWidget(), &Main<QWidget>(box));
    }
    // The other pages' captions: each page's letters are its own.
    auto& tabs = Main<QTabWidget>("PageControl1");
    const struct {
        int Page;
        Qt::Key Letter;
        const char* Box;
    } pageKeys[] = {
        {2, Qt::Key_N, "EditCustomName"}, {2, Qt::Key_V, "EditCustomValue"}, {2, Qt::Key_L, "ListCustom"},
        {3, Qt::Key_L, "EditLanguage"},   {3, Qt::Key_T, "ComboTrapped"},    {3, Qt::Key_C, "ComboPrintScaling"},
        {3, Qt::Key_D, "ComboDuplex"},    {3, Qt::Key_P, "ComboPickTray"},   {3, Qt::Key_R, "EditPrintPageRange"},
        {3, Qt::Key_N, "ComboNumCopies"},
    };
    // The same letter moves the focus to different boxes on different pages; only the current
    // page's captions answer it.
    for (const auto& key : pageKeys) {
        SCOPED_TRACE(key.Box);
        tabs.setCurrentIndex(key.Page);
        QTest::keyClick(&main, key.Letter, Qt::AltModifier);
        EXPECT_EQ(main.focusWidget(), &Main<QWidget>(key.Box));
    }
    // Alt+A adds the entry typed in the boxes.
    tabs.setCurrentIndex(2);
    // Alt+A adds the entry on the custom page, even though 'A' belongs to the author box on the
    // first page.
    QTest::keyClicks(&Main<QLineEdit>("EditCustomName"), "Company");
    QTest::keyClicks(&Main<QLineEdit>("EditCustomValue"), "Example");
    QTest::keyClick(&main, Qt::Key_A, Qt::AltModifier);
    // The button's Alt shortcut presses it a moment later, so the test waits up to 2 seconds for
    // the row to appear and prints the errors on failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main<QTreeWidget>("ListCustom").topLevelItemCount() == 1; }, 2000))
        << ::testing::PrintToString(shell->Errors);
    EXPECT_EQ(windows->MainLogic().State().CustomInfo,
              (std::vector<std::pair<std::string, std::string>>{{"Company", "Example"}}));
    // Delete in the list removes the entry chosen there.
    Main<QTreeWidget>("ListCustom").setFocus();
    // Delete in the list removes the chosen entry; the entry just added is the list's only row.
    QTest::keyClick(&Main<QTreeWidget>("ListCustom"), Qt::Key_Delete);
    EXPECT_TRUE(windows->MainLogic().State().CustomInfo.empty());
    tabs.setCurrentIndex(0);
    // A button's Alt shortcut presses it the way a click looks, a moment later.
    shell->OpenAnswers = {dir.Write("other.pdf", MinimalPdf("<< /Title (Other) >>"))};
    Activate(main);
    // Alt+O presses the Open button. Its file dialog is answered from the queue, and no edit is
    // pending, so no question comes first.
    QTest::keyClick(&main, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main<QLineEdit>("Edit3").text() == "Other"; }, 2000));
    // The dialogs shown above hand the activation back late; shortcuts need it.
    Activate(main);
    // Alt+X presses キャンセル. With no edits pending, the window closes without asking.
    QTest::keyClick(&main, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.isVisible(); }, 2000));
}

// The dialogs open over the main window wherever it stands; a date from another zone shows
// in the machine's with the stored value in the box's tool tip.
TEST_F(GuiTest, DialogsOpenOverTheMainWindowAndDatesNoteTheirZone)
{
    // The stored creation date is in UTC, marked by its trailing Z.
    windows->OpenFile(dir.Write("report.pdf", MinimalPdf("<< /CreationDate (D:20040704183600Z) >>")));
    // The window is moved off its starting place, so a dialog placed at a fixed position would
    // fail the check below.
    windows->Main().move(300, 200);
    for (const char* button : {"SpeedButton1", "SpeedButton6"}) {
        SCOPED_TRACE(button);
        Click(Main<QToolButton>(button));
        QWidget& dialog = windows->Time().isVisible() ? static_cast<QWidget&>(windows->Time())
                                                      : static_cast<QWidget&>(windows->Templates());
        ASSERT_TRUE(dialog.isVisible());
        // The dialog's centre must lie within 40 pixels, counted along both axes, of the main
        // window's frame centre.
        const QPoint offset = dialog.geometry().center() - windows->Main().frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
        dialog.close();
    }
    const QString tip = Main<QLineEdit>("Edit8").toolTip();
    // The machine's offset from UTC is taken at the stored time. When it is not zero, the box
    // shows the local time and the tool tip shows the stored value.
    if (QDateTime(QDate(2004, 7, 5), QTime(3, 36)).offsetFromUtc() != 0) {
        EXPECT_EQ(tip.toStdString(), "ファイルの値: 2004.07.04 18:36:00 (UTC)");
        EXPECT_NE(Main<QLineEdit>("Edit8").text(), "2004.07.04 18:36:00");
    } else {
        EXPECT_TRUE(tip.isEmpty()) << "a machine on UTC shows the stored time";
    }
}

// The removal and rewrite check boxes through the widgets: the removal empties and locks the
// information boxes at once and gives them back; either tick marks the caption; the save
// writes what they ask and leaves them unticked, with the status line saying what was done.
TEST_F(GuiTest, RemovalAndRewriteBoxesBindToTheSave)
{
    windows->OpenFile(dir.Write("report.pdf", MinimalPdf("<< /Title (Old) /Author (Ann Oldname) >>", "", 2)));
    QWidget& main = windows->Main();
    const QString caption = main.windowTitle();
    auto& remove = Main<QCheckBox>("CheckBoxRemoveMetadata");
    auto& rewrite = Main<QCheckBox>("CheckBoxRewrite");
    ASSERT_TRUE(remove.isEnabled());
    // Ticking the removal empties the information boxes at once and disables them, together with
    // their buttons.
    Click(remove);
    EXPECT_EQ(Main<QLineEdit>("Edit5").text(), "");
    EXPECT_EQ(Main<QLineEdit>("Edit3").text(), "");
    for (const char* name : {"Edit3", "Edit8", "SpeedButton1", "SpeedButton6"})
        EXPECT_FALSE(Main<QWidget>(name).isEnabled()) << name;
    // The view page's controls stay available while the removal is ticked.
    EXPECT_TRUE(Main<QWidget>("Edit1").isEnabled());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("*") + caption);
    EXPECT_EQ(Main<QLabel>("StatusLabel").toolTip().toStdString(), message::kRemoveMetadataDetail);
    // Unticking restores the values that were loaded, and the caption loses its mark, because
    // nothing differs from the file any more.
    Click(remove);
    EXPECT_EQ(Main<QLineEdit>("Edit5").text(), "Ann Oldname");
    EXPECT_TRUE(Main<QLineEdit>("Edit5").isEnabled());
    EXPECT_EQ(main.windowTitle(), caption);

    // Ticking the rewrite box alone counts as an unsaved edit: the caption is marked and closing
    // asks first.
    Click(rewrite);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("*") + caption);
    shell->SaveChangesAnswers = {TSaveChangesAnswer::Cancel};
    EXPECT_FALSE(main.close());
    EXPECT_EQ(shell->Questions, 1);

    // Alt+D ticks the removal from the keyboard.
    Activate(main);
    // Alt+D ticks the removal a moment later, so the test waits for the box to be ticked.
    QTest::keyClick(&main, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return remove.isChecked(); }, 2000));
    EXPECT_EQ(Main<QLineEdit>("Edit5").text(), "");
    const std::string target = dir.File("saved.pdf");
    shell->SaveAnswers = {target};
    Click(Main<QPushButton>("Button3"));
    ASSERT_TRUE(shell->Reports.empty()) << shell->Reports.front();
    // After the save, both boxes are unticked and the information boxes are enabled again.
    EXPECT_FALSE(remove.isChecked());
    EXPECT_FALSE(rewrite.isChecked());
    EXPECT_TRUE(Main<QLineEdit>("Edit5").isEnabled());
    EXPECT_FALSE(main.windowTitle().startsWith(QStringLiteral("*")));
    EXPECT_EQ(Main<QLabel>("StatusLabel").text(), "「saved.pdf」に履歴を残さずに保存しました。");
    const std::string bytes = ReadFileBytes(target);
    // The removed author's text is missing from the whole file, not just hidden behind a newer
    // revision.
    EXPECT_EQ(bytes.find("Ann Oldname"), std::string::npos);
    // The first and last startxref are at the same place, so the file has a single cross-reference
    // section and no appended update.
    EXPECT_EQ(bytes.find("startxref"), bytes.rfind("startxref")) << "one revision";
}

// Growing the main window widens the text boxes and moves the controls right of and below
// them with the window's edge; the rest keep their place, and shrinking gives the design back.
TEST_F(GuiTest, GrowingTheWindowGivesTheTextBoxesTheRoom)
{
    OpenSample();
    QWidget& main = windows->Main();
    // Geometry is taken relative to each control's parent, so a control inside a group box moves
    // only when its box does.
    const auto geometryOf = [&](const char* name) { return Main<QWidget>(name).geometry(); };
    const std::vector<const char*> names = {"PageControl1", "GroupBox8", "Edit3",           "Edit7",     "SpeedButton6",
                                            "SpeedButton8", "Edit8",     "CheckBoxRewrite", "Label10",   "Button2",
                                            "StatusLabel",  "Button1",   "GroupBox5",       "ComboBox4", "GroupBox7"};
    std::map<std::string, QRect> design;
    // The design geometry is recorded after a document is open, when the controls are laid out for
    // use.
    for (const char* name : names)
        design[name] = geometryOf(name);
    // The window grows by 300 across and 100 down. Each row then gives how much the control widens
    // or moves for that growth.
    main.resize(548 + 300, 386 + 100);
    struct Row {
        const char* Name;
        int Wider, Right, Higher, Down;
    };
    const Row rows[] = {
        {"PageControl1", 300, 0, 100, 0},
        {"GroupBox8", 300, 0, 100, 0},
        {"Edit3", 300, 0, 0, 0},
        {"Edit7", 300, 0, 0, 0},
        {"SpeedButton6", 0, 300, 0, 0},
        {"SpeedButton8", 0, 300, 0, 100},
        {"Edit8", 0, 0, 0, 0},
        {"CheckBoxRewrite", 0, 0, 0, 0},
        {"Label10", 0, 0, 0, 0},
        {"Button2", 0, 0, 0, 100},
        {"StatusLabel", 300, 0, 0, 100},
        {"Button1", 0, 300, 0, 100},
        {"GroupBox5", 300, 0, 0, 0},
        {"ComboBox4", 0, 0, 0, 0},
        {"GroupBox7", 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QRect was = design[row.Name];
        EXPECT_EQ(geometryOf(row.Name),
                  QRect(was.x() + row.Right, was.y() + row.Down, was.width() + row.Wider, was.height() + row.Higher));
    }
    // Shrinking back to the design size gives every recorded control its design geometry exactly.
    main.resize(548, 386);
    for (const char* name : names)
        EXPECT_EQ(geometryOf(name), design[name]) << name;
    // Asking for less than the least size leaves the window at its design size.
    main.resize(400, 300);
    EXPECT_EQ(main.size(), QSize(548, 386)) << "never below the design size";
}

// Every caption fits its control at the window's least size and when it has grown: no text is cut.
// The names of the controls Tab visits from the window's first, in order.
std::vector<std::string> FocusChain(QWidget& window)
{
    std::vector<std::string> names;
    // The focus chain is the static order Tab follows. Unlike TabWalk, it includes controls that
    // are disabled or hidden.
    QWidget* first = window.nextInFocusChain();
    for (QWidget* at = first; at && at != &window; at = at->nextInFocusChain()) {
        // Unnamed widgets and the toolkit's internal ones, whose names start with "qt_", are left
        // out.
        if (!at->objectName().isEmpty() && !at->objectName().startsWith(QStringLiteral("qt_")))
            names.push_back(at->objectName().toStdString());
        // The cap of 200 names ends the walk if the chain never leads back to the window.
        if (names.size() > 200)
            break;
    }
    return names;
}

// Whatever the font, every caption has the room it needs: the windows and their controls
// grow with the font as designed; the tab order stays.
TEST_F(GuiTest, EveryCaptionFitsItsControl)
{
    struct FontCase {
        const char* Family;  // nullptr: the program's own font
        int Pixels;
    };
    // The first row keeps the program's own font; the other rows try larger sizes and a wider
    // family.
    constexpr FontCase Fonts[] = {
        {nullptr, 0},
        {"IPAPGothic", 12},
        {"IPAPGothic", 16},
        {"IPAPGothic", 20},
        // A stand-in wider than the design's at the design size.
        {"IPAGothic", 12},
        {"IPAGothic", 20},
    };
    std::map<std::string, std::vector<std::string>> designChains;
    for (const FontCase& fontCase : Fonts) {
        // Each case starts from the form's font and only changes the family and the pixel size
        // when the row gives them.
        QFont font = FormFont();
        if (fontCase.Family) {
            font.setFamilies({QString::fromLatin1(fontCase.Family)});
            font.setPixelSize(fontCase.Pixels);
        }
        SCOPED_TRACE(font.family().toStdString() + " " + std::to_string(font.pixelSize()) + "px");
        // The windows are built again with the font, and a document is opened so every control is
        // enabled and laid out.
        Create(&font);
        OpenSample();
        QWidget& main = windows->Main();
        const QSize least = main.minimumSize();
        // The least size must be at least the design size scaled by the font's factors across and
        // down.
        const TFontScale scale = FontScale(font);
        EXPECT_GE(least.width(), static_cast<int>(548 * scale.Across));
        EXPECT_GE(least.height(), static_cast<int>(386 * scale.Down));
        EXPECT_EQ(main.size(), least);
        // The main window is checked at its least size and grown by 452 by 314. The dialogs are
        // checked at their own size, while the main window is put back to its least.
        const std::vector<std::pair<QSize, QWidget*>> windowsAtSizes = {
            {least, &main},
            {least + QSize(452, 314), &main},
            {least, &windows->Time()},
            {least, &windows->Templates()},
        };
        for (const auto& [size, window] : windowsAtSizes) {
            SCOPED_TRACE(window->objectName().toStdString() + " at " + std::to_string(size.width()));
            main.resize(size);
            // The font must reach every window, the dialogs included.
            EXPECT_EQ(window->font().family(), font.family());
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                const bool captioned = qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget) ||
                                       qobject_cast<QRadioButton*>(widget) || qobject_cast<QPushButton*>(widget);
                // Unnamed controls and the status line are skipped; the status line's text changes
                // while the program runs.
                if (!captioned || widget->objectName().isEmpty() || widget->objectName() == "StatusLabel")
                    continue;
                SCOPED_TRACE(widget->objectName().toStdString() + " " + TextOf(*widget));
                // For a push button, the caption without its '&' plus 8 pixels of margin must fit
                // the button's width.
                if (auto* button = qobject_cast<QPushButton*>(widget)) {
                    // A push button's hint has the style's least width; its text is what must fit.
                    const QString text = button->text().remove(QLatin1Char('&'));
                    EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + 8, button->width());
                    EXPECT_LE(button->fontMetrics().height(), button->height());
                } else {
                    // For the other captioned controls, the size hint gives the room the text
                    // needs.
                    EXPECT_LE(widget->sizeHint().width(), widget->width());
                    EXPECT_LE(widget->fontMetrics().height(), widget->height());
                }
            }
            // The first font records each window's focus chain, and every later font must give the
            // same chain. The chain is computed either way, because it is the argument.
            const auto [chain, inserted] =
                designChains.try_emplace(window->objectName().toStdString(), FocusChain(*window));
            if (!inserted) {
                EXPECT_EQ(FocusChain(*window), chain->second);
            }
        }
    }
}

// The leak counter over a whole session through the widgets.
TEST(GuiMemCheck, SessionLeavesNoBlockOfTheProgramBehind)
{
    TempDir dir;
    const std::string source = dir.Write("report.pdf", MinimalPdf("<< /Title (Old) >>", "", 2));
    // Counting starts before any window is built, so every block the session allocates is counted.
    StartMemCheck();
    {
        auto testShell = std::make_unique<TestShell>(dir.File("pdfparavel.ini"), dir.File("readme.txt"));
        TestShell* shell = testShell.get();
        TParavelWindows windows(std::move(testShell));
        windows.Show();
        windows.OpenFile(source);
        windows.Main().findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("New"));
        shell->SaveAnswers = {dir.File("saved.pdf")};
        // The session opens, edits, saves, uses the date dialog, and then closes, so that each
        // part allocates and frees memory.
        QTest::mouseClick(windows.Main().findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
        QTest::mouseClick(windows.Main().findChild<QToolButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
        QTest::mouseClick(windows.Time().findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        // The date written by the dialog is an unsaved edit, so closing asks and Discard lets it
        // close.
        shell->SaveChangesAnswers = {TSaveChangesAnswer::Discard};
        windows.Main().close();
        // A count above zero while the windows still exist shows that counting is active.
        EXPECT_GT(MemCheckBlockCount(), 0);
    }
    // Once everything has been destroyed, StopMemCheck is expected to report nothing; on failure
    // the message prints the block count.
    EXPECT_EQ(StopMemCheck(), std::nullopt) << MemCheckBlockCount();
}

}  // namespace
}  // namespace pdfparavel
