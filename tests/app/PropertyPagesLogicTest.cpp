// The logic of the カスタム and 詳細設定 pages without a window: what the lists show for
// a value and give back, and the custom entries' add, change and remove.

#include "app/AppMessages.h"
#include "app/PropertyPagesLogic.h"
#include "app/PropertyTable.h"

#include "FakeShell.h"

#include <gtest/gtest.h>

namespace pdfparavel {
namespace {

using testing::FakeShell;

TEST(ChoiceListTest, ShowsTheValueAndGivesItBack)
{
    struct Row {
        const char* Name;
        std::span<const TChoiceItem> Items;
        std::string_view Value;
        int Index;
        size_t Count;  // items shown
    };
    const Row rows[] = {
        {"not set", TrappedItems, "", 0, 4},
        {"listed", TrappedItems, "Unknown", 3, 4},
        {"scaling none", PrintScalingItems, "None", 2, 3},
        {"duplex", DuplexItems, "DuplexFlipLongEdge", 3, 4},
        {"pick tray off", PickTrayItems, "false", 2, 3},
        // A value the list lacks is one more item, shown as the file gives it and kept.
        {"copies past the list", NumCopiesItems, "7", 6, 7},
        {"scaling the list lacks", PrintScalingItems, "Fit", 3, 4},
        {"letter case matters", TrappedItems, "true", 4, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TChoiceControl control = ChoiceControl(row.Items, row.Value);
        EXPECT_EQ(control.Index, row.Index);
        ASSERT_EQ(control.Items.size(), row.Count);
        const std::string& shown = control.Items[static_cast<size_t>(control.Index)];
        EXPECT_EQ(ChoiceValue(row.Items, control.Index, shown), row.Value);
        // Every list item gives its own value; nothing selected is not set.
        for (size_t index = 0; index < row.Items.size(); ++index)
            EXPECT_EQ(ChoiceValue(row.Items, static_cast<int>(index), control.Items[index]), row.Items[index].Value);
        EXPECT_EQ(ChoiceValue(row.Items, -1, ""), "");
    }
}

class CustomPageTest : public ::testing::Test {
protected:
    void Boxes(std::string name, std::string value)
    {
        page.State().Name = std::move(name);
        page.State().Value = std::move(value);
    }

    FakeShell shell;
    TCustomEntries entries{{"Company", "Example KK"}, {"DOI", "10.1000/1"}, {"Dept", "R&D"}};
    TCustomPageLogic page{entries, shell};
};

TEST_F(CustomPageTest, ChoosingARowFillsTheBoxes)
{
    page.FollowEntries();
    EXPECT_FALSE(page.ChangeEnabled());
    page.ListClick(1);
    EXPECT_EQ(page.State(), (TCustomPageState{"DOI", "10.1000/1", 1}));
    EXPECT_TRUE(page.ChangeEnabled());
    page.ListClick(3);
    EXPECT_EQ(page.State().Selected, -1);
    EXPECT_FALSE(page.ChangeEnabled());
}

TEST_F(CustomPageTest, AddChangeAndRemoveEditTheEntries)
{
    page.FollowEntries();
    Boxes("Reviewer", "山田 花子");
    page.AddClick();
    EXPECT_EQ(entries.back(), (std::pair<std::string, std::string>{"Reviewer", "山田 花子"}));
    EXPECT_EQ(page.State().Selected, 3);
    // 追加 with a name the list has gives that entry the value, in its place.
    Boxes("DOI", "10.1000/2");
    page.AddClick();
    EXPECT_EQ(entries[1].second, "10.1000/2");
    EXPECT_EQ(entries.size(), 4U);
    EXPECT_EQ(page.State().Selected, 1);
    // 変更 renames and revalues the selected entry.
    Boxes("Identifier", "10.1000/3");
    page.ChangeClick();
    EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"Identifier", "10.1000/3"}));
    // 削除 selects the next entry, then the last one when the last was removed.
    page.RemoveClick();
    EXPECT_EQ(entries.size(), 3U);
    EXPECT_EQ(page.State(), (TCustomPageState{"Dept", "R&D", 1}));
    page.ListClick(2);
    page.RemoveClick();
    EXPECT_EQ(page.State(), (TCustomPageState{"Dept", "R&D", 1}));
    page.RemoveClick();
    page.RemoveClick();
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(page.State().Selected, -1);
    EXPECT_FALSE(page.ChangeEnabled());
    EXPECT_TRUE(shell.Errors.empty());
}

TEST_F(CustomPageTest, RefusesWhatNoEntryCanHoldAndSaysWhy)
{
    page.FollowEntries();
    const TCustomEntries before = entries;
    const struct {
        const char* Name;
        int Selected;  // before the button
        bool Change;   // 変更 instead of 追加
        std::string BoxName, BoxValue;
        std::string Message;
    } rows[] = {
        {"no name", -1, false, "", "x", CustomKeyProblem("")},
        {"standard key", -1, false, "Author", "x", CustomKeyProblem("Author")},
        {"trapping has its own list", -1, false, "Trapped", "x", CustomKeyProblem("Trapped")},
        {"no value", -1, false, "Reviewer", "", std::string(message::kCustomValueMissing)},
        {"renamed onto another entry", 0, true, "DOI", "x", "「DOI」はすでにあります。"},
        {"value emptied", 0, true, "Company", "", std::string(message::kCustomValueMissing)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        shell.Errors.clear();
        page.ListClick(row.Selected);
        Boxes(row.BoxName, row.BoxValue);
        if (row.Change)
            page.ChangeClick();
        else
            page.AddClick();
        EXPECT_FALSE(row.Message.empty());
        EXPECT_EQ(shell.Errors, std::vector<std::string>{row.Message});
        EXPECT_EQ(entries, before);
        // The boxes keep what was typed, to be mended.
        EXPECT_EQ(page.State().Name, row.BoxName);
    }
    // Without a selected row 変更 and 削除 do nothing.
    shell.Errors.clear();
    page.ListClick(-1);
    page.ChangeClick();
    page.RemoveClick();
    EXPECT_EQ(entries, before);
    EXPECT_TRUE(shell.Errors.empty());
}

TEST_F(CustomPageTest, AnotherDocumentsEntriesClearTheSelection)
{
    page.FollowEntries();
    page.ListClick(2);
    // Nothing changed elsewhere: the page keeps its state.
    page.FollowEntries();
    EXPECT_EQ(page.State().Selected, 2);
    entries = {{"Other", "document"}};
    page.FollowEntries();
    EXPECT_EQ(page.State(), TCustomPageState{});
}

}  // namespace
}  // namespace pdfparavel
