#pragma once

// Shell services for driving the window logic without a window: dialogs answer
// from queues, message boxes are recorded, settings live in a map.

#include "app/MainFormLogic.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pdfparavel::testing {

// Takes the next dialog answer: a path, or empty for cancel; no answer left cancels too.
inline bool TakeAnswer(std::deque<std::string>& answers, std::string& fileName)
{
    if (answers.empty())
        return false;
    fileName = answers.front();
    answers.pop_front();
    return !fileName.empty();
}

class FakeShell : public TShellServices {
public:
    // Next answers of the dialogs: a path, or empty for cancel.
    std::deque<std::string> OpenAnswers;
    std::deque<std::string> SaveAnswers;
    bool ConfirmAnswer = true;
    // Next answers to the question about unsaved edits; none left cancels. Each question is
    // logged as "question: <text>".
    std::deque<TSaveChangesAnswer> SaveChangesAnswers;

    std::vector<std::string> Errors;
    std::vector<std::string> Warnings;
    std::vector<std::string> Informations;
    std::vector<bool> CursorChanges;
    // What the user met, in order: "controls: <caption>", "busy", "normal",
    // "error: <text>", "warning: <text>".
    std::vector<std::string> Log;
    // The controls as they were last put on screen.
    std::optional<TMainFormState> Screen;
    std::vector<std::string> Opened;
    std::map<std::string, int> Settings;
    std::vector<TScreenRect> Screens{{0, 0, 1920, 1080}};
    // Next answers of the password dialog; none left cancels. Each question is logged as
    // "password: <request number>".
    std::deque<std::string> PasswordAnswers;

    // The names the dialogs were opened with, "open: <name>" or "save: <name>".
    std::vector<std::string> OfferedNames;

    bool ExecuteOpenDialog(std::string& fileName) override
    {
        OfferedNames.push_back("open: " + fileName);
        return TakeAnswer(OpenAnswers, fileName);
    }
    bool ExecuteSaveDialog(std::string& fileName) override
    {
        OfferedNames.push_back("save: " + fileName);
        return TakeAnswer(SaveAnswers, fileName);
    }
    void ShowError(std::string_view text) override
    {
        Errors.emplace_back(text);
        Log.push_back("error: " + std::string(text));
    }
    void ShowInformation(std::string_view text) override
    {
        Informations.emplace_back(text);
        Log.push_back("information: " + std::string(text));
    }
    bool ConfirmWarning(std::string_view text) override
    {
        Warnings.emplace_back(text);
        Log.push_back("warning: " + std::string(text));
        return ConfirmAnswer;
    }
    TSaveChangesAnswer AskSaveChanges(std::string_view text) override
    {
        Log.push_back("question: " + std::string(text));
        if (SaveChangesAnswers.empty())
            return TSaveChangesAnswer::Cancel;
        const TSaveChangesAnswer answer = SaveChangesAnswers.front();
        SaveChangesAnswers.pop_front();
        return answer;
    }
    void SetBusyCursor(bool busy) override
    {
        CursorChanges.push_back(busy);
        Log.emplace_back(busy ? "busy" : "normal");
    }
    void ShowControls(const TMainFormState& state) override
    {
        Screen = state;
        Log.push_back("controls: " + state.Caption);
    }
    int ReadSettingInteger(std::string_view section, std::string_view key, int defaultValue) override
    {
        const auto found = Settings.find(std::string(section) + "/" + std::string(key));
        return found == Settings.end() ? defaultValue : found->second;
    }
    void WriteSettingInteger(std::string_view section, std::string_view key, int value) override
    {
        Settings[std::string(section) + "/" + std::string(key)] = value;
    }
    std::vector<TScreenRect> ScreenAreas() override { return Screens; }
    void OpenWithApplication(const std::string& path) override { Opened.push_back(path); }
    std::string HelpFileName() override { return "/opt/paravel/readme.txt"; }
    std::optional<std::string> AskPassword(TPasswordRequest request, std::string_view) override
    {
        Log.push_back("password: " + std::to_string(static_cast<int>(request)));
        if (PasswordAnswers.empty())
            return std::nullopt;
        std::string answer = PasswordAnswers.front();
        PasswordAnswers.pop_front();
        return answer;
    }
};

}  // namespace pdfparavel::testing
