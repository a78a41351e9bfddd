/*
 * Maps drop-down lists to the values they stand for, and runs the カスタム page over the main window's
 * custom entries. ChoiceControl gives a value missing from the list an extra last item, and
 * ChoiceValue turns that item's shown text back into the value. TCustomPageLogic edits the shared
 * entries in place, checks the boxes through CustomKeyProblem and reports through the shell. It
 * records every list it leaves in seen_ so that FollowEntries can tell changes made elsewhere.
 */
#include "app/PropertyPagesLogic.h"

#include "app/AppMessages.h"
#include "app/PropertyTable.h"

#include <algorithm>

namespace pdfparavel {

namespace {

std::string WithName(std::string_view pattern, std::string_view name)
{
    std::string text(pattern);
    // Only the first "%s" is replaced.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, name);
    return text;
}

}  // namespace

TChoiceControl ChoiceControl(std::span<const TChoiceItem> items, std::string_view value)
{
    TChoiceControl control;
    for (const TChoiceItem& item : items) {
        // When a value appears twice, the later item ends up selected.
        if (item.Value == value)
            control.Index = static_cast<int>(control.Items.size());
        control.Items.emplace_back(item.Shown);
    }
    // For example, "7" matches nothing in NumCopiesItems, so it becomes item 6 and is selected.
    if (control.Index < 0) {
        control.Index = static_cast<int>(control.Items.size());
        control.Items.emplace_back(value);
    }
    return control;
}

std::string ChoiceValue(std::span<const TChoiceItem> items, int index, std::string_view shown)
{
    // -1 is nothing selected, which maps to the empty "not set" value.
    if (index < 0)
        return {};
    if (static_cast<size_t>(index) < items.size())
        return std::string(items[static_cast<size_t>(index)].Value);
    return std::string(shown);
}

TCustomPageLogic::TCustomPageLogic(TCustomEntries& entries, TShellServices& shell)
    : entries_(entries), shell_(shell)
{
}

bool TCustomPageLogic::ChangeEnabled() const
{
    return state_.Selected >= 0 && static_cast<size_t>(state_.Selected) < entries_.size();
}

void TCustomPageLogic::Select(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= entries_.size()) {
        state_.Selected = -1;
        return;
    }
    state_.Selected = row;
    state_.Name = entries_[static_cast<size_t>(row)].first;
    state_.Value = entries_[static_cast<size_t>(row)].second;
}

void TCustomPageLogic::ListClick(int row)
{
    Select(row);
}

bool TCustomPageLogic::CheckBoxes(int except)
{
    std::string problem = CustomKeyProblem(state_.Name);
    if (problem.empty()) {
        for (size_t row = 0; row < entries_.size(); ++row) {
            // except is the row being edited, so that an entry may keep its own name.
            if (static_cast<int>(row) != except && entries_[row].first == state_.Name)
                problem = WithName(message::kCustomNameTaken, state_.Name);
        }
    }
    if (problem.empty() && state_.Value.empty())
        problem = message::kCustomValueMissing;
    if (problem.empty())
        return true;
    shell_.ShowError(problem);
    return false;
}

void TCustomPageLogic::AddClick()
{
    const auto named =
        std::ranges::find_if(entries_, [this](const auto& entry) { return entry.first == state_.Name; });
    // Passing the row that has this name as except lets 追加 on an existing name pass the duplicate
    // check and update that row.
    const int existing = named == entries_.end() ? -1 : static_cast<int>(named - entries_.begin());
    if (!CheckBoxes(existing))
        return;
    if (existing >= 0) {
        named->second = state_.Value;
        state_.Selected = existing;
    } else {
        entries_.emplace_back(state_.Name, state_.Value);
        state_.Selected = static_cast<int>(entries_.size()) - 1;
    }
    // seen_ follows every edit made here, so FollowEntries resets the page only after changes from
    // outside it.
    seen_ = entries_;
}

void TCustomPageLogic::ChangeClick()
{
    if (!ChangeEnabled() || !CheckBoxes(state_.Selected))
        return;
    entries_[static_cast<size_t>(state_.Selected)] = {state_.Name, state_.Value};
    seen_ = entries_;
}

void TCustomPageLogic::RemoveClick()
{
    if (!ChangeEnabled())
        return;
    const int row = state_.Selected;
    entries_.erase(entries_.begin() + row);
    seen_ = entries_;
    state_ = {};
    // Deleting row 2 of 3 selects the new last row, 1. Deleting the only row gives -1, which
    // Select turns into no selection with empty boxes.
    Select(std::min(row, static_cast<int>(entries_.size()) - 1));
}

void TCustomPageLogic::FollowEntries()
{
    if (entries_ == seen_)
        return;
    seen_ = entries_;
    state_ = {};
}

}  // namespace pdfparavel
