#pragma once

// The logic of the main window's pages beside 文書情報 and 表示オプション, without a toolkit:
// the lists of 詳細設定 with the values they stand for, and the カスタム page's boxes and
// buttons over the custom information entries.

#include "app/MainFormLogic.h"
#include "app/PropertyTable.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdfparavel {

// An item of a drop-down list and the value it stands for in the control state; the empty
// value is "not set" (the file has no such entry, and a save writes none).
struct TChoiceItem {
    std::string_view Shown;
    std::string_view Value;
};

inline constexpr std::array<TChoiceItem, 4> TrappedItems = {{
    {"指定なし", ""},
    {"はい", TrappedChoices[0]},
    {"いいえ", TrappedChoices[1]},
    {"不明", TrappedChoices[2]},
}};
inline constexpr std::array<TChoiceItem, 3> PrintScalingItems = {{
    {"指定なし", ""},
    {"アプリケーションの既定", PrintScalingChoices[1]},
    {"なし", PrintScalingChoices[0]},
}};
inline constexpr std::array<TChoiceItem, 4> DuplexItems = {{
    {"指定なし", ""},
    {"片面", DuplexChoices[0]},
    {"両面 (短辺とじ)", DuplexChoices[1]},
    {"両面 (長辺とじ)", DuplexChoices[2]},
}};
inline constexpr std::array<TChoiceItem, 3> PickTrayItems = {{
    {"指定なし", ""},
    {"PDF のページサイズで選ぶ", "true"},
    {"選ばない", "false"},
}};
inline constexpr std::array<TChoiceItem, 6> NumCopiesItems = {{
    {"指定なし", ""},
    {"1", "1"},
    {"2", "2"},
    {"3", "3"},
    {"4", "4"},
    {"5", "5"},
}};

// A drop-down list showing a value: the list's items, one more for a value the list lacks
// (shown as the file gives it, so that it is seen and kept), and the item selected.
struct TChoiceControl {
    std::vector<std::string> Items;
    int Index = -1;
    bool operator==(const TChoiceControl&) const = default;
};
TChoiceControl ChoiceControl(std::span<const TChoiceItem> items, std::string_view value);
// The value the list holds with the item at index selected: an item's value, or the value the
// extra item shows; shown is that item's text. Nothing selected is "not set".
std::string ChoiceValue(std::span<const TChoiceItem> items, int index, std::string_view shown);

// The カスタム page's boxes, its list's selected row and its buttons.
struct TCustomPageState {
    std::string Name;
    std::string Value;
    int Selected = -1;  // row of the entries, -1 for none
    bool operator==(const TCustomPageState&) const = default;
};

// The custom information entries: name (without "/") and text, in file order.
using TCustomEntries = std::vector<std::pair<std::string, std::string>>;

class TCustomPageLogic {
public:
    // entries: the main window's; shell: where a name or value the page cannot take is told.
    TCustomPageLogic(TCustomEntries& entries, TShellServices& shell);

    TCustomPageState& State() { return state_; }
    const TCustomPageState& State() const { return state_; }
    // The buttons that work on the selected row.
    bool ChangeEnabled() const;
    // The list's row was chosen: the boxes show its name and value.
    void ListClick(int row);
    // 追加: the boxes' entry joins the list, or, where the list has the name, gives it the value.
    void AddClick();
    // 変更: the selected entry takes the boxes' name and value.
    void ChangeClick();
    // 削除: the selected entry leaves the list; the next one (or the last) is selected.
    void RemoveClick();
    // Before the page is shown: when the entries changed elsewhere (another document opened,
    // or went), nothing is selected and the boxes are empty.
    void FollowEntries();

private:
    // The boxes' name and value, or false after saying what is wrong with them.
    bool CheckBoxes(int except);
    void Select(int row);

    TCustomEntries& entries_;
    TShellServices& shell_;
    TCustomPageState state_;
    // The entries as this page last left them.
    TCustomEntries seen_;
};

}  // namespace pdfparavel
