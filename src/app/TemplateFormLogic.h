#pragma once

// The template picker TfrmTmpelete without a toolkit: preset application names
// for the main window's creator (Edit2) and producer (Edit7) boxes.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

struct TMainFormState;

inline constexpr std::string_view TemplateCaption = "テンプレート";

// The creator presets (ListBox3) and producer presets (ListBox2), in list order.
std::span<const std::string_view> CreatorPresets();
std::span<const std::string_view> ProducerPresets();

struct TTemplateFormState {
    bool Visible = false;
    // ListBox1: one empty entry until the first showing.
    std::vector<std::string> ListBox1Items{std::string()};
    int ListBox1 = -1;  // selected index

    bool operator==(const TTemplateFormState&) const = default;
};

class TTemplateFormLogic {
public:
    explicit TTemplateFormLogic(TMainFormState& main);

    TTemplateFormState& State() { return state_; }
    const TTemplateFormState& State() const { return state_; }
    bool ForCreator = false;

    // Shows the picker for one box: the main window's buttons call this.
    void Show(bool forCreator);
    void FormShow();
    void Button1Click();  // OK
    void Button2Click();  // cancel
    // Every way of closing: enables the main window again.
    void FormClose();

private:
    TMainFormState& main_;
    TTemplateFormState state_;
};

}  // namespace pdfparavel
