/*
 * Holds the state of a date and time dialog that edits one of the main window's two date boxes.
 * FormCreate fills the five lists once. Show picks the box, and FormShow loads its text: a
 * "yyyy.mm.dd hh:mm:ss" string is split into the year box and list indices, or the dialog falls
 * back to the clock's current time. DateChanged keeps the day list the length of the chosen month.
 * Button1Click writes DateText back into the main window's state, and FormClose enables the main
 * window again.
 */
#include "app/TimeFormLogic.h"

#include "app/MainFormLogic.h"
#include "reader/PDFAnalyst.h"
#include "text/PDFDate.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace pdfparavel {

namespace {

// Length of the text DateText writes: a four-digit year, then month, day, hour, minute and second
// in two digits each, with separators.
constexpr size_t DisplayDateLength = 19;

// Builds labels for first to last, each number right-aligned in two places by %2d and followed by
// the unit, so item i stands for the value first + i.
std::vector<std::string> NumberedItems(int first, int last, std::string_view unit)
{
    std::vector<std::string> items;
    for (int value = first; value <= last; ++value) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d", value);
        items.push_back(number + std::string(unit));
    }
    return items;
}

// The index of a list for a value, or -1 when the list has no such item.
int IndexIn(const std::vector<std::string>& items, int index)
{
    // A value outside the list, such as month 13 read from a file, becomes -1, which means no
    // selection.
    return index >= 0 && index < static_cast<int>(items.size()) ? index : -1;
}

// The int64 minimum is the fallback and doubles as the failure marker; it lies outside int anyway,
// so text that does not parse and numbers too large for int both give nullopt.
std::optional<int> DecimalValue(std::string_view text)
{
    constexpr int64_t NotANumber = std::numeric_limits<int64_t>::min();
    const int64_t value = StrToInt64Def(text, NotANumber);
    if (value == NotANumber || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// Pins a year into YearMinimum..YearMaximum: 999 becomes 1000 and 12000 becomes 9999.
int Clamped(int year)
{
    return year < YearMinimum ? YearMinimum : year > YearMaximum ? YearMaximum : year;
}

// %.2d pads with zeros to two digits, so 7 becomes "07".
std::string TwoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", value);
    return text;
}

}  // namespace

TTimeFormLogic::TTimeFormLogic(TMainFormState& main, const Clock& clock) : main_(main), clock_(clock)
{
}

// Month and day lists start at 1, so ComboBox1 and ComboBox2 hold month - 1 and day - 1; the hour,
// minute and second indices equal their values.
void TTimeFormLogic::FormCreate()
{
    state_.ComboBox1Items = NumberedItems(1, 12, "月");
    state_.ComboBox2Items = NumberedItems(1, 31, "日");
    state_.ComboBox3Items = NumberedItems(0, 23, "時");
    state_.ComboBox4Items = NumberedItems(0, 59, "分");
    state_.ComboBox5Items = NumberedItems(0, 59, "秒");
}

// ForCreationDate must be set before FormShow, which reads it to choose the caption and the box to
// load.
void TTimeFormLogic::Show(bool forCreationDate)
{
    ForCreationDate = forCreationDate;
    state_.Visible = true;
    FormShow();
}

void TTimeFormLogic::FormShow()
{
    if (ForCreationDate) {
        state_.Caption = TimeCaptionCreation;
        LoadDateText(main_.Edit8);
    } else {
        state_.Caption = TimeCaptionModification;
        LoadDateText(main_.Edit11);
    }
    // Both check boxes are cleared on every show, so neither option carries over from the last
    // use.
    state_.CheckBox1 = false;
    state_.CheckBox2 = false;
}

void TTimeFormLogic::LoadDateText(std::string_view text)
{
    // Text too short to hold every field, an empty box included, starts the dialog at the current
    // time instead.
    if (text.size() < DisplayDateLength) {
        Button3Click();
        return;
    }
    // The first four characters go into the year box unchecked; YearText reads them later.
    state_.Edit1 = std::string(text.substr(0, 4));
    // Any day of a month first; DateChanged then fits the list to the month.
    state_.ComboBox2Items = NumberedItems(1, 31, "日");
    // For each field: where it starts in the text, the offset from its value to its list index,
    // and member pointers to its index and its list. Months and days are one-based, so their
    // offset is -1.
    struct Part {
        size_t Start;
        int Offset;
        int TTimeFormState::*Index;
        const std::vector<std::string> TTimeFormState::*Items;
    };
    static constexpr Part Parts[] = {
        {5, -1, &TTimeFormState::ComboBox1, &TTimeFormState::ComboBox1Items},
        {8, -1, &TTimeFormState::ComboBox2, &TTimeFormState::ComboBox2Items},
        {11, 0, &TTimeFormState::ComboBox3, &TTimeFormState::ComboBox3Items},
        {14, 0, &TTimeFormState::ComboBox4, &TTimeFormState::ComboBox4Items},
        {17, 0, &TTimeFormState::ComboBox5, &TTimeFormState::ComboBox5Items},
    };
    for (const Part& part : Parts) {
        // A field that is not a number abandons the load, and Button3Click replaces everything,
        // including the year already written.
        const std::optional<int> value = DecimalValue(text.substr(part.Start, 2));
        if (!value) {
            Button3Click();
            return;
        }
        // A number outside its list, such as minute 60, gives -1 rather than failing the load.
        state_.*part.Index = IndexIn(state_.*part.Items, *value + part.Offset);
    }
    // Runs last, once the month is known, to shorten the 31-day list and pull a day back inside
    // the month.
    DateChanged();
}

void TTimeFormLogic::DateChanged()
{
    // Stays at 31 when the year cannot be read or no month is selected.
    int days = 31;
    const std::optional<int> year = DecimalValue(YearText());
    if (year && state_.ComboBox1 >= 0)
        days = DaysInMonth(*year, state_.ComboBox1 + 1);
    if (days < 28)
        days = 31;
    // The list is rebuilt only when its length changes, for example from 31 items for January to
    // 29 for February of a leap year.
    if (static_cast<int>(state_.ComboBox2Items.size()) != days)
        state_.ComboBox2Items = NumberedItems(1, days, "日");
    // A selected day past the new end moves to the last day: index 30 (the 31st) becomes 28 in a
    // 29-day February.
    if (state_.ComboBox2 >= days)
        state_.ComboBox2 = days - 1;
}

std::string TTimeFormLogic::YearText() const
{
    std::string digits = DigitsOnly(state_.Edit1).substr(0, 4);
    if (digits.empty())
        digits = std::to_string(state_.UpDown1);
    // Pads a short year with zeros on the left, so "42" becomes "0042".
    return std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

std::string TTimeFormLogic::DateText() const
{
    // The day list runs to 31 for every month: a day past the month's end is its last day, so
    // that no impossible date (February 30) is ever written.
    const std::string year = YearText();
    int day = state_.ComboBox2 + 1;
    if (const std::optional<int> value = DecimalValue(year))
        day = std::min(day, DaysInMonth(*value, state_.ComboBox1 + 1));
    // Every field after the year is zero-padded to two digits, giving the 19-character form that
    // LoadDateText reads back.
    return year + "." + TwoDigits(state_.ComboBox1 + 1) + "." + TwoDigits(day) + " " +
           TwoDigits(state_.ComboBox3) + ":" + TwoDigits(state_.ComboBox4) + ":" + TwoDigits(state_.ComboBox5);
}

void TTimeFormLogic::Button1Click()
{
    // target is the box the dialog was opened for. CheckBox1 clears it instead of filling it, and
    // CheckBox2 applies the same result to both boxes.
    std::string& target = ForCreationDate ? main_.Edit8 : main_.Edit11;
    if (state_.CheckBox1) {
        target.clear();
        if (state_.CheckBox2) {
            main_.Edit8.clear();
            main_.Edit11.clear();
        }
    } else {
        target = DateText();
        if (state_.CheckBox2) {
            main_.Edit8 = DateText();
            // Copied from Edit8 so that both boxes hold exactly the same text.
            main_.Edit11 = main_.Edit8;
        }
    }
    FormClose();
}

void TTimeFormLogic::Button2Click()
{
    FormClose();
}

void TTimeFormLogic::Button3Click()
{
    const LocalDateTime now = clock_.Now();
    char year[16];
    // %04d keeps the year box four digits wide, as YearText expects.
    std::snprintf(year, sizeof year, "%04d", now.Year);
    state_.Edit1 = year;
    state_.UpDown1 = now.Year;
    // Month and day lists start at 1, hence the -1.
    state_.ComboBox1 = IndexIn(state_.ComboBox1Items, now.Month - 1);
    state_.ComboBox2 = IndexIn(state_.ComboBox2Items, now.Day - 1);
    state_.ComboBox3 = IndexIn(state_.ComboBox3Items, now.Hour);
    state_.ComboBox4 = IndexIn(state_.ComboBox4Items, now.Minute);
    state_.ComboBox5 = IndexIn(state_.ComboBox5Items, now.Second);
    DateChanged();
}

void TTimeFormLogic::UpDown1Click(int step)
{
    // The arrows start from the year shown; a year outside their range (one read
    // from a file) first goes to the nearer end of it.
    const std::optional<int> shown = DecimalValue(state_.Edit1);
    int year = state_.UpDown1 + step;
    if (shown)
        year = *shown == Clamped(*shown) ? *shown + step : *shown;
    year = Clamped(year);
    state_.UpDown1 = year;
    // The box is rewritten from the clamped number, so any other text typed there is replaced.
    state_.Edit1 = std::to_string(year);
    DateChanged();
}

void TTimeFormLogic::FormClose()
{
    state_.Visible = false;
    main_.Enabled = true;
}

}  // namespace pdfparavel
