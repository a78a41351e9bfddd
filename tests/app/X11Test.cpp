// The window under a real X server with a window manager (Xvfb and openbox), driven
// by xdotool as a user's mouse and keyboard: a file dragged from another program,
// and the window manager's close command while a dialog is up. Skips when one of
// the three programs is not installed.

#include "app/gui/Appearance.h"
#include "app/gui/ParavelWindows.h"
#include "app/gui/frm_Main.h"
#include "app/gui/frm_Tmplete.h"

#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

// POSIX leaves the declaration of environ to the program; Child hands it to posix_spawnp so Xvfb
// and openbox inherit the test's own environment.
extern char** environ;

namespace pdfparavel {
namespace {

using testing::MinimalPdf;
using testing::TempDir;

// A program started before Qt runs (Qt needs the display first), ended with it.
class Child {
public:
    // Spawns the command found on PATH, with its standard output duplicated onto outputPipe when
    // that is not negative. On failure pid_ goes back to -1, so the destructor signals nothing.
    bool Start(const std::vector<std::string>& command, int outputPipe = -1)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (outputPipe >= 0)
            posix_spawn_file_actions_adddup2(&actions, outputPipe, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        const bool started = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!started)
            pid_ = -1;
        return started;
    }
    // Ends the program with SIGTERM and then reaps it with waitpid, so no zombie stays behind.
    ~Child()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// Polls done every 10 ms until it holds or the deadline passes, returning true at once if it
// already holds. With a QApplication, qWait runs the event loop between polls, so widget and
// QProcess state can change while waiting; before one exists, as in the openbox wait, it only
// sleeps. A 5000 ms limit gives about 500 polls.
bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (QCoreApplication::instance())
            QTest::qWait(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Xvfb on a free display, openbox on it, and the application on both.
class XEnvironment : public ::testing::Environment {
public:
    // The display must exist and DISPLAY must be set before QApplication connects to it. Any
    // failure records a reason and returns early with no QApplication made; X11Test::SetUp reads
    // those reasons before each test.
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "openbox"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                // A missing tool fails every test instead of skipping it.
                missingTool_ = std::string(tool) + " is not installed (make deps installs it)";
                return;
            }
        }
        int displayPipe[2];
        // With -displayfd Xvfb picks a free display itself and writes its number, ended by a
        // newline, to that descriptor; the child inherits it because pipe does not set
        // close-on-exec.
        if (pipe(displayPipe) != 0 || !xvfb_.Start({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen",
                                                    "0", "1280x1024x24", "-nolisten", "tcp"})) {
            unavailable_ = "Xvfb did not start";
            return;
        }
        // Closing the parent's write end lets read see end of file if Xvfb exits without writing,
        // instead of blocking for ever.
        close(displayPipe[1]);
        std::string display;
        char digit;
        // Reads one byte at a time up to the newline: output "1\n" gives display "1" and DISPLAY
        // ":1".
        while (read(displayPipe[0], &digit, 1) == 1 && digit != '\n')
            display += digit;
        close(displayPipe[0]);
        if (display.empty()) {
            unavailable_ = "Xvfb gave no display";
            return;
        }
        setenv("DISPLAY", (":" + display).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        const std::string ready = dir_.File("openbox-ready");
        // openbox runs the --startup command once it is up, so the touched file marks it ready;
        // the wait only sleeps, since no QApplication exists yet.
        if (!openbox_.Start({"openbox", "--sm-disable", "--startup", "touch " + ready}) ||
            !WaitFor([&] { return std::filesystem::exists(ready); }, 10000)) {
            unavailable_ = "openbox did not start";
            return;
        }
        // Static because QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "gui_x11_tests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        InstallToolkitTranslations(*application_);
    }
    // The QApplication goes first; the Child members, destroyed later with the environment, then
    // end openbox and Xvfb while no Qt connection is open.
    void TearDown() override { application_.reset(); }
    // A tool that make deps installs is required; a display that does not start is a skip.
    static const std::string& MissingTool() { return missingTool_; }
    static const std::string& Unavailable() { return unavailable_; }

private:
    TempDir dir_;
    // Declared before openbox_, so destroyed after it: the window manager ends before its display
    // server.
    Child xvfb_;
    Child openbox_;
    std::unique_ptr<QApplication> application_;
    static inline std::string missingTool_;
    static inline std::string unavailable_;
};

// Registered during static initialisation; googletest takes ownership and runs SetUp once before
// the first test and TearDown after the last.
const auto* const xEnvironment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

// Message boxes are recorded: nothing may wait for a click no one gives.
class QuietShell : public TQtShellServices {
public:
    using TQtShellServices::TQtShellServices;
    std::vector<std::string> Messages;
    void ShowError(std::string_view text) override { Messages.emplace_back(text); }
    void ReportError(std::string_view text) override { Messages.emplace_back(text); }
    TSaveChangesAnswer AskSaveChanges(std::string_view text) override
    {
        Messages.emplace_back(text);
        // Discard lets a close with unsaved changes go on without blocking and without saving.
        return TSaveChangesAnswer::Discard;
    }
};

// Runs xdotool with the given arguments; its output, or empty after a failure.
std::string Xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // Polled through WaitFor so the event loop keeps running; after 15 s the process is killed and
    // reaped and the caller gets an empty string.
    if (!WaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // Trimmed so the newline xdotool prints does not spoil a comparison with a window id.
    return process.readAllStandardOutput().trimmed().toStdString();
}

class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing tool fails the test; a display that did not come up skips it.
        ASSERT_TRUE(XEnvironment::MissingTool().empty()) << XEnvironment::MissingTool();
        if (!XEnvironment::Unavailable().empty())
            GTEST_SKIP() << XEnvironment::Unavailable();
        // The settings and readme files live in this test's temporary folder. shell keeps a plain
        // pointer because ownership moves into TParavelWindows on the next line.
        auto quiet = std::make_unique<QuietShell>(dir.File("pdfparavel.ini"), dir.File("readme.txt"));
        shell = quiet.get();
        windows = std::make_unique<TParavelWindows>(std::move(quiet));
        windows->Show();
        // Waits until the main window is mapped, so xdotool and mapToGlobal work with real screen
        // positions.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->Main()));
    }
    template <typename T>
    T& Main(const char* name)
    {
        // Looks up a descendant of the main window by object name; the named child must exist,
        // since the result is dereferenced directly.
        return *windows->Main().findChild<T*>(QString::fromLatin1(name));
    }
    // Makes a window the window manager's active one, as a click on its frame does.
    bool Activate(QWidget& window)
    {
        // winId is the X window id; xdotool getactivewindow prints it in decimal, so both are
        // compared as decimal text.
        const QString id = QString::number(window.winId());
        Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        // --sync already waits for activation, but the window manager's report can lag, so the
        // active window is polled for up to 5 s.
        return WaitFor([&] { return Xdotool({QStringLiteral("getactivewindow")}) == id.toStdString(); }, 5000);
    }

    TempDir dir;
    QuietShell* shell = nullptr;
    std::unique_ptr<TParavelWindows> windows;
};

TEST_F(X11Test, FileDraggedFromAnotherProgramOntoATextBoxOpensAsACopy)
{
    // The title box first shows Other, so a later Report proves the dropped file replaced the open
    // document.
    windows->OpenFile(dir.Write("other.pdf", MinimalPdf("<< /Title (Other) >>")));
    auto& title = Main<QLineEdit>("Edit3");
    ASSERT_EQ(title.text(), "Other");

    // The helper named by PARAVEL_DRAG_SOURCE offers report.pdf for dragging, printing one line
    // when it is ready and another when the drag ends.
    QProcess source;
    source.start(QStringLiteral(PARAVEL_DRAG_SOURCE),
                 {QString::fromStdString(dir.Write("report.pdf", MinimalPdf("<< /Title (Report) >>")))});
    ASSERT_TRUE(WaitFor([&] { return source.canReadLine(); }, 10000)) << "the drag source did not come up";
    const QStringList ready = QString::fromUtf8(source.readLine()).split(QLatin1Char(' '));
    ASSERT_EQ(ready.size(), 5);
    // The last four words of the ready line are taken as x, y, width and height: 100 200 80 40
    // gives the centre (140, 220).
    const QPoint from(ready[1].toInt() + ready[3].toInt() / 2, ready[2].toInt() + ready[4].toInt() / 2);
    const QPoint to = title.mapToGlobal(title.rect().center());

    // Press, move in steps (the drop protocol answers each position), release.
    const auto at = [](QPoint point) { return QStringList{QString::number(point.x()), QString::number(point.y())}; };
    // The first small move after the press starts the drag; the pauses let each position reach the
    // target before the button is released over the centre of the title box.
    Xdotool(
        QStringList{QStringLiteral("mousemove")} + at(from) +
        QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove")} +
        at(from + QPoint(10, 10)) +
        QStringList{QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove")} +
        at(to - QPoint(20, 0)) +
        QStringList{QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove")} + at(to) +
        QStringList{QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mouseup"), QStringLiteral("1")});

    ASSERT_TRUE(WaitFor([&] { return source.canReadLine(); }, 10000)) << "the drag did not end";
    // The helper's second line names the outcome; a copy drop is expected.
    EXPECT_EQ(source.readLine().trimmed().toStdString(), "dropped copy");
    // The title changes only once the drop is handled in the event loop, so it is polled.
    EXPECT_TRUE(WaitFor([&] { return title.text() == QStringLiteral("Report"); }, 5000)) << title.text().toStdString();
    source.kill();
    source.waitForFinished();
    // The window title begins with the dropped file's name followed by " (".
    EXPECT_TRUE(windows->Main().windowTitle().startsWith(QStringLiteral("report.pdf (")))
        << windows->Main().windowTitle().toStdString();
    EXPECT_TRUE(shell->Messages.empty());
}

TEST_F(X11Test, CloseCommandOnTheMainWindowWaitsForTheOpenDialog)
{
    windows->OpenFile(dir.Write("report.pdf", MinimalPdf()));
    // SpeedButton6 opens the template picker, and the main window stays disabled while the picker
    // is shown.
    QTest::mouseClick(&Main<QToolButton>("SpeedButton6"), Qt::LeftButton);
    QWidget& picker = windows->Templates();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    ASSERT_FALSE(windows->Main().isEnabled());

    ASSERT_TRUE(Activate(windows->Main()));
    // --clearmodifiers releases any held modifier so alt+F4 arrives as sent; the window manager
    // turns it into a close request.
    Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    // Nothing signals that the close request was held back, so a fixed 300 ms passes before both
    // windows must still be visible.
    QTest::qWait(300);
    EXPECT_TRUE(windows->Main().isVisible());
    EXPECT_TRUE(picker.isVisible());

    // Escape on the picker closes it; then the same command closes the main window.
    ASSERT_TRUE(Activate(picker));
    // Escape goes to the picker because it was made active first.
    Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(WaitFor([&] { return !picker.isVisible(); }, 5000));
    // With the picker closed the main window is enabled again, so the second close request is no
    // longer held back.
    EXPECT_TRUE(windows->Main().isEnabled());
    ASSERT_TRUE(Activate(windows->Main()));
    Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    EXPECT_TRUE(WaitFor([&] { return !windows->Main().isVisible(); }, 5000));
}

}  // namespace
}  // namespace pdfparavel
