/*
 * Drives the main window's logic and its date and template dialogs without any widget: a fake
 * shell answers the platform's questions and a fixed clock supplies "now". The fixture hands the
 * main logic both dialog logics, and each dialog logic works on the main logic's state, so a
 * button handler on one object shows up in the fields of the others. Each test sets state fields
 * the way a form would, calls the click or change handlers, and reads back the state or the date
 * text the dialog builds. The date tests check how a day past the month's end is moved back, with
 * leap years counted; the template tests check the preset lists.
 */
#include "app/MainFormLogic.h"
#include "app/TemplateFormLogic.h"
#include "app/TimeFormLogic.h"

#include "FakeShell.h"

#include "support/FixedClock.h"

#include <gtest/gtest.h>

#include <set>

namespace pdfparavel {
namespace {

using testing::FixedClock;

// The text the fixed clock's time is expected to give. The rows that fall back to now expect month
// index 6 and day index 4 for its month 07 and day 05, because the month and day lists start at 1.
// Hour, minute and second expect 9, 8 and 7, because those lists start at 0.
constexpr std::string_view Now = "2004.07.05 09:08:07";

// Members are built in the order they are declared. The shell and clock come before main, and main
// comes before the two dialog logics, which take main.State() and the clock in their initializers.
// Moving a member above the one it uses would hand it an object that is not yet built.
class DialogLogicTest : public ::testing::Test {
protected:
    // The first test reads the time lists straight after construction, so they are expected to
    // exist once FormCreate has run.
    DialogLogicTest()
    {
        // This wiring lets SpeedButton1Click and the other main-window buttons reach the dialog
        // logics and show them.
        main.AttachDialogs(&templates, &time);
        time.FormCreate();
    }
    // Shortcuts to the state objects, which the tests read and write directly in place of
    // controls.
    TMainFormState& Main() { return main.State(); }
    TTimeFormState& Time() { return time.State(); }

    testing::FakeShell shell;
    FixedClock clock;
    // The main logic keeps the fake shell by reference and the clock by pointer, so both must
    // outlive it; declaring them first ensures that.
    TMainFormLogic main{shell, &clock};
    TTemplateFormLogic templates{main.State()};
    TTimeFormLogic time{main.State(), clock};
};

TEST_F(DialogLogicTest, TimeListsHoldTheirNumberedItems)
{
    // Each list holds one item per possible value. Numbers below ten get a leading blank so the
    // items line up: month 1 is " 1月" at index 0.
    EXPECT_EQ(Time().ComboBox1Items.size(), 12u);
    EXPECT_EQ(Time().ComboBox1Items.front(), " 1月");
    EXPECT_EQ(Time().ComboBox1Items.back(), "12月");
    EXPECT_EQ(Time().ComboBox2Items.size(), 31u);
    EXPECT_EQ(Time().ComboBox2Items.back(), "31日");
    EXPECT_EQ(Time().ComboBox3Items.size(), 24u);
    // Hours, minutes and seconds start at 0, so their index equals their value: index 7 of the
    // seconds is " 7秒".
    EXPECT_EQ(Time().ComboBox3Items.front(), " 0時");
    EXPECT_EQ(Time().ComboBox4Items.size(), 60u);
    EXPECT_EQ(Time().ComboBox4Items[59], "59分");
    EXPECT_EQ(Time().ComboBox5Items[7], " 7秒");
}

TEST_F(DialogLogicTest, LoadDateTextSelectsPartsOrFallsBackToNow)
{
    // Month to Second are list indexes, and -1 means no item is chosen. Year is the text of the
    // year box.
    struct Row {
        std::string_view Text;
        std::string_view Year;
        int Month, Day, Hour, Minute, Second;
    };
    // The row with year 0800 and day 31: 800 is divisible by 400, so February has 29 days and the
    // day becomes index 28. The row with month 13, hour 24 and second 60 keeps the valid parts and
    // leaves the bad ones at -1 instead of falling back to now. The row with "+0" expects hour 0,
    // so a leading plus sign is read as part of the number.
    constexpr Row Rows[] = {
        {"2003.04.05 06:07:08", "2003", 3, 4, 6, 7, 8},
        {"0800.02.31 23:59:59", "0800", 1, 28, 23, 59, 59},  // the month's last day
        {"2003.13.05 24:07:60", "2003", -1, 4, -1, 7, -1},  // no such items
        {"2003.04.05 06:07", "2004", 6, 4, 9, 8, 7},        // short: now
        {"", "2004", 6, 4, 9, 8, 7},
        {"2003.xx.05 06:07:08", "2004", 6, 4, 9, 8, 7},  // not a number: now
        {"2001.02.03 +0:00:00", "2001", 1, 2, 0, 0, 0},
    };
    // One dialog object serves every row, so each row also checks that LoadDateText overwrites
    // every field the row before it set, including a -1 left by the out-of-range row.
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Text);
        time.LoadDateText(row.Text);
        EXPECT_EQ(Time().Edit1, row.Year);
        EXPECT_EQ(Time().ComboBox1, row.Month);
        EXPECT_EQ(Time().ComboBox2, row.Day);
        EXPECT_EQ(Time().ComboBox3, row.Hour);
        EXPECT_EQ(Time().ComboBox4, row.Minute);
        EXPECT_EQ(Time().ComboBox5, row.Second);
    }
}

TEST_F(DialogLogicTest, DateTextWritesTwoDigitParts)
{
    time.LoadDateText("2003.04.05 06:07:08");
    // Loading a text and writing it back gives the same characters: the year is four digits and
    // every other part is two digits with a leading zero.
    EXPECT_EQ(time.DateText(), "2003.04.05 06:07:08");
}

// The day list runs to 31 whatever the month: a day past the month's end becomes its last
// day, leap years counted, so that no impossible date is written.
TEST_F(DialogLogicTest, ADayPastTheMonthsEndIsItsLastDay)
{
    // month and day are list indexes, one less than the number they stand for: month index 1 is
    // February and day index 30 is the 31st.
    const struct {
        const char* year;
        int month;  // list index
        int day;    // list index
        const char* text;
    } cases[] = {
        {"2003", 1, 30, "2003.02.28 06:07:08"}, {"2004", 1, 30, "2004.02.29 06:07:08"},
        {"1900", 1, 28, "1900.02.28 06:07:08"}, {"2000", 1, 28, "2000.02.29 06:07:08"},
        {"2003", 3, 30, "2003.04.30 06:07:08"}, {"2003", 11, 30, "2003.12.31 06:07:08"},
    };
    // Each case first loads a fixed text, so the time part of the expected text is always
    // 06:07:08. It then sets the fields directly, without DateChanged, so DateText itself has to
    // move a day past the month's end. For example, index 30 in February of a year not divisible
    // by 4 gives the 28th, and the 29th in a leap year. A century year gets 29 only when it is
    // divisible by 400.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        time.LoadDateText("2003.04.05 06:07:08");
        Time().Edit1 = c.year;
        Time().ComboBox1 = c.month;
        Time().ComboBox2 = c.day;
        EXPECT_EQ(time.DateText(), c.text);
    }
}

// The day list offers the days of the month shown, leap years counted; a day past the new
// month's end moves to its last day. A typed year counts as four digits.
TEST_F(DialogLogicTest, DayListFollowsTheYearAndMonth)
{
    // Days is the expected length of the day list after DateChanged has rebuilt it for the new
    // year and month.
    struct Row {
        const char* Loaded;
        const char* Year;  // typed; nullptr keeps the loaded one
        int Month;         // list index
        size_t Days;
        const char* Text;
    };
    // The "812" row shows that a typed three-digit year is written as four digits with a leading
    // zero. The row going from February to January keeps day 28, because January has 31 days.
    const Row rows[] = {
        {"2003.01.31 06:07:08", nullptr, 1, 28, "2003.02.28 06:07:08"},
        {"2004.01.31 06:07:08", nullptr, 1, 29, "2004.02.29 06:07:08"},
        {"2004.02.29 06:07:08", "2003", 1, 28, "2003.02.28 06:07:08"},
        {"2003.02.28 06:07:08", nullptr, 0, 31, "2003.01.28 06:07:08"},
        {"2003.04.30 06:07:08", nullptr, 3, 30, "2003.04.30 06:07:08"},
        {"2003.04.05 06:07:08", "812", 3, 30, "0812.04.05 06:07:08"},
    };
    // DateChanged runs after both the year and the month are set, as it does when a form control
    // changes. The day list and the written text must then agree.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Loaded);
        time.LoadDateText(row.Loaded);
        if (row.Year)
            Time().Edit1 = row.Year;
        Time().ComboBox1 = row.Month;
        time.DateChanged();
        EXPECT_EQ(Time().ComboBox2Items.size(), row.Days);
        // Every expected length here has two digits, so the last item carries no leading blank.
        EXPECT_EQ(Time().ComboBox2Items.back(), std::to_string(row.Days) + "日");
        EXPECT_EQ(time.DateText(), row.Text);
    }
}

TEST_F(DialogLogicTest, ButtonsOpenTheDialogForTheirBoxWithTheMainWindowDisabled)
{
    // Edit8 holds the creation date and Edit11 the modification date. SpeedButton1 opens the
    // dialog for Edit8 and SpeedButton2 for Edit11, as the captions checked below show.
    Main().Edit8 = "2003.04.05 06:07:08";
    Main().Edit11 = "";
    main.SpeedButton1Click();
    EXPECT_FALSE(Main().Enabled);
    EXPECT_TRUE(Time().Visible);
    EXPECT_TRUE(time.ForCreationDate);
    EXPECT_EQ(Time().Caption, "時刻の変更 (作成日時)");
    EXPECT_EQ(Time().Edit1, "2003");
    // CheckBox1 is ticked before cancelling so that the second showing can check it was cleared.
    Time().CheckBox1 = true;
    // Button2 cancels: the main window is enabled again and the dialog is hidden, with neither box
    // written.
    time.Button2Click();
    EXPECT_TRUE(Main().Enabled);
    EXPECT_FALSE(Time().Visible);

    main.SpeedButton2Click();
    EXPECT_EQ(Time().Caption, "時刻の変更 (更新日時)");
    EXPECT_FALSE(Time().CheckBox1) << "unchecked at each showing";
    // Edit11 was set empty above, so the dialog starts from the fixed clock's time instead of a
    // loaded date.
    EXPECT_EQ(time.DateText(), Now) << "an empty box starts from now";
    // OK writes only the box the dialog was opened for; Edit8 keeps the date set at the start.
    time.Button1Click();
    EXPECT_EQ(Main().Edit11, Now);
    EXPECT_EQ(Main().Edit8, "2003.04.05 06:07:08");
    EXPECT_TRUE(Main().Enabled);
}

TEST_F(DialogLogicTest, OkWritesClearsOrCopiesBothDates)
{
    // Clear stands for CheckBox1 and Same for CheckBox2. With both ticked, both boxes are emptied.
    // With only Same ticked, the dialog's date goes into both boxes, whichever box opened it.
    struct Row {
        std::string_view Name;
        bool ForCreation;
        bool Clear;
        bool Same;
        std::string_view Edit8;
        std::string_view Edit11;
    };
    constexpr Row Rows[] = {
        {"write creation", true, false, false, "2003.04.05 06:07:08", "2010.01.01 00:00:00"},
        {"clear creation", true, true, false, "", "2010.01.01 00:00:00"},
        {"clear both from modification", false, true, true, "", ""},
        {"same from modification", false, false, true, "2010.01.01 00:00:00", "2010.01.01 00:00:00"},
        {"same from creation", true, false, true, "2003.04.05 06:07:08", "2003.04.05 06:07:08"},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Name);
        // Every row's OK changes the boxes, so they are set again before each row.
        Main().Edit8 = "2003.04.05 06:07:08";
        Main().Edit11 = "2010.01.01 00:00:00";
        // The dialog loads the date from the box its button serves. That is why "same from
        // modification" copies the later date and "same from creation" copies the earlier one.
        row.ForCreation ? main.SpeedButton1Click() : main.SpeedButton2Click();
        Time().CheckBox1 = row.Clear;
        Time().CheckBox2 = row.Same;
        time.Button1Click();
        EXPECT_EQ(Main().Edit8, row.Edit8);
        EXPECT_EQ(Main().Edit11, row.Edit11);
        EXPECT_TRUE(Main().Enabled);
    }
}

TEST_F(DialogLogicTest, CancelAfterNowLeavesTheBoxes)
{
    Main().Edit8 = "2003.04.05 06:07:08";
    main.SpeedButton1Click();
    // Button3 puts the current time into the dialog's fields only; the box in the main window
    // stays as it was until OK.
    time.Button3Click();
    EXPECT_EQ(time.DateText(), Now);
    // Closing through FormClose, as the window's close box does, counts as a cancel and enables
    // the main window again.
    time.FormClose();  // the close box
    EXPECT_EQ(Main().Edit8, "2003.04.05 06:07:08");
    EXPECT_TRUE(Main().Enabled);
}

TEST_F(DialogLogicTest, YearArrowsStayWithinTheirRange)
{
    struct Row {
        std::string_view Year;
        int Step;
        std::string_view Result;
    };
    // The rows fix the range at 1000 to 9999. An arrow press stops at either end, and a year
    // outside the range jumps to the nearest end whichever arrow is pressed: 0800 goes to 1000
    // even downwards, and 12000 goes to 9999 even upwards.
    constexpr Row Rows[] = {
        {"2003", 1, "2004"}, {"2003", -1, "2002"}, {"9999", 1, "9999"},   {"1000", -1, "1000"},
        {"0800", 1, "1000"}, {"0800", -1, "1000"}, {"12000", -1, "9999"},
    };
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.Year);
        Time().Edit1 = row.Year;
        time.UpDown1Click(row.Step);
        EXPECT_EQ(Time().Edit1, row.Result);
    }
    // A year from a file stays as it is until the arrows touch it.
    Main().Edit8 = "0800.01.01 00:00:00";
    // The dialog loads year 0800, below the arrows' range, and OK writes it back unchanged,
    // because only the arrows clamp a year.
    main.SpeedButton1Click();
    time.Button1Click();
    EXPECT_EQ(Main().Edit8, "0800.01.01 00:00:00");
}

TEST_F(DialogLogicTest, TemplatePickerFillsCreatorOrProducer)
{
    // Before the picker is first shown, its list holds a single empty item.
    EXPECT_EQ(templates.State().ListBox1Items, std::vector<std::string>{""});
    Main().Edit2 = "old creator";
    // SpeedButton6 fills the list with the creator presets and chooses the first, and OK writes
    // that preset into Edit2 in place of the old text.
    main.SpeedButton6Click();
    EXPECT_FALSE(Main().Enabled);
    EXPECT_TRUE(templates.State().Visible);
    EXPECT_EQ(templates.State().ListBox1, 0);
    EXPECT_EQ(templates.State().ListBox1Items.size(), CreatorPresets().size());
    templates.Button1Click();
    EXPECT_EQ(Main().Edit2, "Adobe Acrobat 3.0");
    EXPECT_TRUE(Main().Enabled);

    // SpeedButton7 fills the same list with the producer presets instead, and OK writes into
    // Edit7.
    main.SpeedButton7Click();
    EXPECT_EQ(templates.State().ListBox1Items.size(), ProducerPresets().size());
    templates.Button1Click();
    EXPECT_EQ(Main().Edit7, "Acrobat Distiller 2.0");

    main.SpeedButton6Click();
    // Row 34 is set as a user would choose it. The presets test pins the same index, so both tests
    // keep the list's order fixed.
    templates.State().ListBox1 = 34;
    templates.Button1Click();
    EXPECT_EQ(Main().Edit2, "Microsoft Word");

    main.SpeedButton7Click();
    templates.State().ListBox1 = 3;
    // Button2 cancels: Edit7 keeps the value the previous OK gave it, and the picker is hidden
    // with the main window enabled again.
    templates.Button2Click();
    EXPECT_EQ(Main().Edit7, "Acrobat Distiller 2.0");
    EXPECT_TRUE(Main().Enabled);
    EXPECT_FALSE(templates.State().Visible);
}

// Each name once, not empty and without blanks around it (a blank would be kept in the saved
// value), in the list's order.
TEST(TemplatePresets, NoDuplicatesOrTrailingBlanks)
{
    // Both lists are checked the same way. The set's insert reports false for a name seen before,
    // which catches a duplicate.
    for (const auto presets : {CreatorPresets(), ProducerPresets()}) {
        std::set<std::string_view> seen;
        for (const std::string_view preset : presets) {
            SCOPED_TRACE(preset);
            EXPECT_TRUE(seen.insert(preset).second);
            // A name is rejected when it is empty or has a blank at either end; the empty check
            // comes first, so front and back are only read on a name that has a character.
            EXPECT_FALSE(preset.empty() || preset.back() == ' ' || preset.front() == ' ');
        }
    }
    const auto creators = CreatorPresets();
    // ASSERT_EQ ends the test when the count differs, so the indexed checks below never read past
    // the end of the list.
    ASSERT_EQ(creators.size(), 41u);
    EXPECT_EQ(creators[4], "Adobe PageMaker 6.0");
    EXPECT_EQ(creators[5], "Adobe PageMaker 6.5");
    EXPECT_EQ(creators[23], "AdobePS4.DRV Version 4.53");
    EXPECT_EQ(creators[34], "Microsoft Word");
    const auto producers = ProducerPresets();
    ASSERT_EQ(producers.size(), 24u);
    EXPECT_EQ(producers[19], "Adobe PDF Library 6.0");
}
}  // namespace
}  // namespace pdfparavel
