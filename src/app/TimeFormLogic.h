#pragma once

// The date and time dialog TfrmTime without a toolkit. It edits one of the main
// window's date boxes (Edit8 or Edit11) and writes its result straight into them.

#include "platform/Clock.h"

#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

struct TMainFormState;

inline constexpr std::string_view TimeCaption = "時刻の変更";
inline constexpr std::string_view TimeCaptionCreation = "時刻の変更 (作成日時)";
inline constexpr std::string_view TimeCaptionModification = "時刻の変更 (更新日時)";
inline constexpr int YearMinimum = 1000;
inline constexpr int YearMaximum = 9999;

struct TTimeFormState {
    std::string Caption{TimeCaption};
    bool Visible = false;
    std::string Edit1 = "2000";  // year: typed (four digits at most) or changed by UpDown1
    int UpDown1 = 2000;          // position of the up-down arrows
    int ComboBox1 = -1;          // month - 1
    int ComboBox2 = -1;          // day - 1
    int ComboBox3 = -1;          // hour
    int ComboBox4 = -1;          // minute
    int ComboBox5 = -1;          // second
    bool CheckBox1 = false;      // "時刻を消去"
    bool CheckBox2 = false;      // "作成日時と更新日時を同じにする"
    std::vector<std::string> ComboBox1Items;
    std::vector<std::string> ComboBox2Items;
    std::vector<std::string> ComboBox3Items;
    std::vector<std::string> ComboBox4Items;
    std::vector<std::string> ComboBox5Items;

    bool operator==(const TTimeFormState&) const = default;
};

class TTimeFormLogic {
public:
    TTimeFormLogic(TMainFormState& main, const Clock& clock);

    TTimeFormState& State() { return state_; }
    const TTimeFormState& State() const { return state_; }
    bool ForCreationDate = false;

    void FormCreate();  // fills the five lists
    // Shows the dialog for one date box: the main window's buttons call this.
    void Show(bool forCreationDate);
    void FormShow();
    void LoadDateText(std::string_view text);
    std::string DateText() const;
    void Button1Click();  // OK
    void Button2Click();  // cancel
    void Button3Click();  // insert the current time
    // One click on the up-down arrows: +1 up, -1 down.
    void UpDown1Click(int step);
    // The year or the month changed: the day list offers the days of that month.
    void DateChanged();
    // Every way of closing: enables the main window again.
    void FormClose();

private:
    // The year box's text as a date's year: the digits typed, four places; the arrows' year
    // when none are.
    std::string YearText() const;

    TMainFormState& main_;
    const Clock& clock_;
    TTimeFormState state_;
};

}  // namespace pdfparavel
