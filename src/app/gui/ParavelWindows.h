#pragma once

// The three windows of the program and their logic, created in the program's
// order (main window, template picker, date and time dialog) and kept until the
// end. Every call from a widget into the logic goes through Run.

#include "app/MainFormLogic.h"
#include "app/PropertyPagesLogic.h"
#include "app/TemplateFormLogic.h"
#include "app/TimeFormLogic.h"
#include "app/gui/QtShell.h"

#include <QFont>
#include <QObject>

#include <functional>
#include <memory>

namespace pdfparavel {

class TfrmMain;
class TfrmTime;
class TfrmTmpelete;

class TParavelWindows {
public:
    // clock: for tests; the system clock when none. font: the windows' font, FormFont()
    // when none; the windows grow with it.
    explicit TParavelWindows(std::unique_ptr<TQtShellServices> shell, const Clock* clock = nullptr,
                             const QFont* font = nullptr);
    ~TParavelWindows();
    TParavelWindows(const TParavelWindows&) = delete;
    TParavelWindows& operator=(const TParavelWindows&) = delete;

    // Shows the main window (its FormShow runs).
    void Show();
    // Opens a file given on the command line.
    void OpenFile(const std::string& path);

    // Copies the widgets into the logic, runs the action as the program's own code,
    // and shows the logic's state in the widgets again. An error that escapes the
    // action goes to the top-level report, and the program goes on.
    void Run(const std::function<void()>& action);
    // Runs action whenever sender emits signal.
    // A control of the main window changed: the caption's modified marker follows the
    // controls at once. Changes the windows make themselves are not the user's.
    void NoteEdit();
    template <typename Sender, typename Signal>
    void Bind(Sender* sender, Signal signal, QObject* context, std::function<void()> action)
    {
        QObject::connect(sender, signal, context, [this, action = std::move(action)] { Run(action); });
    }

    TfrmMain& Main() { return *main_; }
    TfrmTime& Time() { return *time_; }
    TfrmTmpelete& Templates() { return *templates_; }
    TMainFormLogic& MainLogic() { return *mainLogic_; }
    TTimeFormLogic& TimeLogic() { return *timeLogic_; }
    TTemplateFormLogic& TemplateLogic() { return *templateLogic_; }
    TCustomPageLogic& CustomLogic() { return *customLogic_; }
    TQtShellServices& Shell() { return *shell_; }
    const QFont& Font() const { return font_; }

private:
    void PullAll();
    void PushAll();

    std::unique_ptr<TQtShellServices> shell_;
    QFont font_;
    std::unique_ptr<TMainFormLogic> mainLogic_;
    std::unique_ptr<TTemplateFormLogic> templateLogic_;
    std::unique_ptr<TTimeFormLogic> timeLogic_;
    std::unique_ptr<TCustomPageLogic> customLogic_;
    std::unique_ptr<TfrmMain> main_;
    std::unique_ptr<TfrmTmpelete> templates_;
    std::unique_ptr<TfrmTime> time_;
    // Nested runs (from a message box's event loop) must not read half-shown widgets.
    int runDepth_ = 0;
    bool pushing_ = false;
};

}  // namespace pdfparavel
