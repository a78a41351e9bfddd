/*
 * Builds the logic objects and the three windows and carries state between them. The logic comes
 * first, so each dialog's logic shares the main logic's state and clock; the windows follow. Run
 * reads the widgets into the logic only at its outermost level, runs the action, then shows every
 * window's state again and reports exceptions instead of letting them escape. NoteEdit is the
 * lighter path for the user's edits made outside Run.
 */
#include "app/gui/ParavelWindows.h"

#include "app/MemCheck.h"
#include "app/gui/Appearance.h"
#include "app/gui/frm_Main.h"
#include "app/gui/frm_Time.h"
#include "app/gui/frm_Tmplete.h"
#include "platform/ScopeGuard.h"

#include <exception>

namespace pdfparavel {

TParavelWindows::TParavelWindows(std::unique_ptr<TQtShellServices> shell, const Clock* clock, const QFont* font)
    : shell_(std::move(shell)), font_(font ? *font : FormFont())
{
    {
        TCountingScope program;
        mainLogic_ = std::make_unique<TMainFormLogic>(*shell_, clock);
        templateLogic_ = std::make_unique<TTemplateFormLogic>(mainLogic_->State());
        timeLogic_ = std::make_unique<TTimeFormLogic>(mainLogic_->State(), mainLogic_->ClockSource());
        // The main logic gets both dialog logics only after they exist, since each of them is
        // built on the main logic's state.
        mainLogic_->AttachDialogs(templateLogic_.get(), timeLogic_.get());
        customLogic_ = std::make_unique<TCustomPageLogic>(mainLogic_->State().CustomInfo, *shell_);
    }
    main_ = std::make_unique<TfrmMain>(*this);
    shell_->SetOwner(main_.get());
    shell_->OnShowControls = [this] { PushAll(); };
    Run([this] { mainLogic_->FormCreate(); });
    // Moves the window to the position held in the main state once FormCreate has run.
    main_->move(mainLogic_->State().Left, mainLogic_->State().Top);
    templates_ = std::make_unique<TfrmTmpelete>(*this);
    time_ = std::make_unique<TfrmTime>(*this);
    // The time window exists before its FormCreate runs, so the filled lists are pushed into it
    // when this Run ends.
    Run([this] { timeLogic_->FormCreate(); });
}

TParavelWindows::~TParavelWindows()
{
    // The dialogs of the shell belong to the main window: release them first.
    shell_->OnShowControls = nullptr;
    shell_->SetOwner(nullptr);
}

void TParavelWindows::Show()
{
    main_->show();
}

void TParavelWindows::OpenFile(const std::string& path)
{
    // As a file dropped on the window: disabled window and busy cursor while it opens.
    Run([this, &path] { mainLogic_->DropFiles({path}); });
}

void TParavelWindows::Run(const std::function<void()>& action)
{
    // A nested Run, started from a modal loop inside an action, must not read widgets that are
    // only partly pushed.
    if (runDepth_ == 0)
        PullAll();
    ++runDepth_;
    try {
        TCountingScope program;
        action();
    } catch (const std::exception& error) {
        // The widgets are refreshed before the report, so the message box's event loop runs with
        // the windows showing the logic's state.
        PushAll();
        shell_->ReportError(error.what());
    }
    --runDepth_;
    // Runs after the action or its error alike, so a failing action still leaves the widgets
    // current.
    mainLogic_->ControlsChanged();
    PushAll();
}

void TParavelWindows::NoteEdit()
{
    // Skipped inside Run, which reads and pushes itself; during PushAll, whose own widget changes
    // are not edits; and before the main window exists.
    if (runDepth_ > 0 || pushing_ || !main_)
        return;
    main_->Pull(mainLogic_->State());
    mainLogic_->ControlsChanged();
    // Only the caption is pushed back, so the control being edited is not rewritten under the
    // user.
    main_->PushCaption(mainLogic_->State());
}

void TParavelWindows::PullAll()
{
    // Any window may not exist yet, because Run is used during construction before the dialogs are
    // made.
    if (main_)
        main_->Pull(mainLogic_->State());
    if (templates_)
        templates_->Pull(templateLogic_->State());
    if (time_)
        time_->Pull(timeLogic_->State());
}

void TParavelWindows::PushAll()
{
    pushing_ = true;
    // ScopeExit clears pushing_ even if a Push throws.
    ScopeExit end([this] { pushing_ = false; });
    if (main_) {
        customLogic_->FollowEntries();
        main_->Push(mainLogic_->State());
        // FocusPageNumber is a one-shot request, cleared once the main window has received it.
        mainLogic_->State().FocusPageNumber = false;
    }
    if (templates_)
        templates_->Push(templateLogic_->State());
    if (time_)
        time_->Push(timeLogic_->State());
}

}  // namespace pdfparavel
