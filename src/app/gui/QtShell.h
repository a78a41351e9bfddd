#pragma once

// The shell services of the window program: Qt dialogs and message boxes, the
// busy cursor, the settings file, the desktop's way of opening a file.

#include "app/MainFormLogic.h"
#include "app/gui/DialogEx.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace pdfparavel {

class TQtShellServices : public TShellServices {
public:
    // settingsFileName: where the window position is kept; helpFileName: "readme.txt".
    TQtShellServices(std::string settingsFileName, std::string helpFileName);
    ~TQtShellServices() override;

    // The main window: owner of the dialogs and message boxes. Creates the dialogs;
    // none releases them.
    void SetOwner(QWidget* owner);

    bool ExecuteOpenDialog(std::string& fileName) override;
    bool ExecuteSaveDialog(std::string& fileName) override;
    void ShowError(std::string_view text) override;
    void ShowInformation(std::string_view text) override;
    bool ConfirmWarning(std::string_view text) override;
    TSaveChangesAnswer AskSaveChanges(std::string_view text) override;
    void SetBusyCursor(bool busy) override;
    void ShowControls(const TMainFormState& state) override;
    std::string ResolveShortcut(const std::string& path) override;
    int ReadSettingInteger(std::string_view section, std::string_view key, int defaultValue) override;
    void WriteSettingInteger(std::string_view section, std::string_view key, int value) override;
    std::vector<TScreenRect> ScreenAreas() override;
    void OpenWithApplication(const std::string& path) override;
    std::string HelpFileName() override { return helpFileName_; }
    std::optional<std::string> AskPassword(TPasswordRequest request, std::string_view fileName) override;

    // The top-level error report: the error's text, captioned with the application title.
    virtual void ReportError(std::string_view text);

    const std::string& SettingsFileName() const { return settingsFileName_; }

    // What puts the logic's controls into the widgets (the windows set it).
    std::function<void()> OnShowControls;

protected:
    QWidget* Owner() const { return owner_; }

private:
    std::string settingsFileName_;
    std::string helpFileName_;
    QPointer<QWidget> owner_;
    std::unique_ptr<TOpenDialogEx> openDialog_;
    std::unique_ptr<TSaveDialogEx> saveDialog_;
};

// Where the program keeps its settings and finds its help file, from its own path.
std::string ProgramSettingsFileName();
std::string ProgramHelpFileName();

}  // namespace pdfparavel
