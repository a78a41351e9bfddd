#include "Set.h"

#include "app/MainFormLogic.h"
#include "platform/Errors.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <ostream>
#include <string_view>

namespace pdfparavel::cli {

const char* const SetUsage =
    "  pdfparavel-cli set IN -o OUT [オプション]\n"
    "      IN の文書のプロパティを変更して OUT に保存します (IN は変更されません)。\n"
    "      指定しなかったプロパティは IN のまま残ります。\n"
    "      --title T --subject T --author T --keywords T --creator T --producer T\n"
    "                                 文書情報 (空の文字列で削除)\n"
    "      --creation-date D --mod-date D\n"
    "                                 日時 \"yyyy.mm.dd hh:mm:ss\"、now (現在時刻)、空で削除\n"
    "      --clear-info               文書情報を空から作り直す\n"
    "      --page-layout L            0-4 または SinglePage OneColumn TwoColumnRight (0 はデフォルト)\n"
    "      --page-mode M              0-4 または UseNone UseOutlines UseThumbs FullScreen\n"
    "      --non-full-screen-page-mode M\n"
    "                                 全画面表示を終了したとき: UseNone UseOutlines UseThumbs\n"
    "      --direction D              0/L2R (左綴じ) または 1/R2L (右綴じ)\n"
    "      --open-page N              開くページ\n"
    "      --zoom Z                   1600% 800% 400% 200% 150% 125% 100% 75% 50% 25%、\n"
    "                                 全体表示 (fit) 幅に合わせる (fit-width)\n"
    "                                 描画領域の幅に合わせる (fit-visible) デフォルト (default)\n"
    "      --fit-window --center-window --display-doc-title\n"
    "      --hide-menubar --hide-toolbar --hide-window-ui\n"
    "                                 表示設定をオンにします (--no-fit-window などでオフ)\n";

namespace {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The desktop as the command line sees it: no dialogs, messages collected for stderr,
// and every question answered "cancel", so that nothing is written that the user did not ask for.
class CommandLineShell final : public TDesktoplessShellServices {
public:
    void ShowError(std::string_view text) override { Messages.emplace_back(text); }
    bool ConfirmWarning(std::string_view text) override
    {
        Messages.emplace_back(text);
        return false;
    }

    std::vector<std::string> Messages;
};

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!out.empty() && out[0] == '/')
        out.erase(0, 1);
    return out;
}

// A value given as its code or its PDF name (with or without "/", any letter case).
int CodeOf(std::string_view option, std::string_view value, std::span<const std::string_view> names)
{
    const std::string key = Lower(value);
    for (size_t code = 0; code < names.size(); ++code)
        if (key == std::to_string(code) || (!names[code].empty() && key == Lower(names[code])))
            return static_cast<int>(code);
    throw UsageError(std::string(option) + " の値が不正です: " + std::string(value));
}

int ZoomIndexOf(std::string_view value)
{
    std::string key = Lower(value);
    if (!key.empty() && key.back() != '%' && std::all_of(key.begin(), key.end(), ::isdigit))
        key += '%';
    const std::map<std::string, int, std::less<>> aliases = {
        {"fit", 10}, {"fit-width", 11}, {"fit-visible", 12}, {"default", ZoomDefaultIndex}};
    if (const auto alias = aliases.find(key); alias != aliases.end())
        return alias->second;
    for (size_t index = 0; index < ZoomItems.size(); ++index)
        if (key == ZoomItems[index])
            return static_cast<int>(index);
    throw UsageError("--zoom の値が不正です: " + std::string(value));
}

// The date boxes hold the display form; "now" puts the current time there, as the
// dialog's current-time button does.
std::string DateBoxText(std::string_view option, std::string_view value, const Clock& clock)
{
    if (value.empty())
        return {};
    std::string date;
    if (value == "now") {
        CurrentPdfDate(date, clock);
    } else {
        date = DigitsOnly(value);
        if (date.size() != 14)
            throw UsageError(std::string(option) + " は \"yyyy.mm.dd hh:mm:ss\" の形で指定してください: " +
                             std::string(value));
    }
    std::string display;
    FormatPdfDate(date, display);
    if (value != "now" && DigitsOnly(display) != date)
        throw UsageError(std::string(option) + " の日時が不正です: " + std::string(value));
    return display;
}

struct Options {
    std::string Input;
    std::string Output;
    std::vector<std::function<void(TMainFormState&, const Clock&)>> Edits;
    std::optional<int> PageMode;
    std::optional<int> NonFullScreenPageMode;
    bool ClearInfo = false;
};

void ApplyPageMode(const Options& options, TMainFormState& state)
{
    if (options.PageMode) {
        switch (*options.PageMode) {
        case 2:
            state.PageModeRadio = TPageModeRadio::RadioButton4;
            state.CheckBox10 = false;
            break;
        case 3:
            state.PageModeRadio = TPageModeRadio::RadioButton1;
            state.CheckBox10 = false;
            break;
        case 4:
            state.CheckBox10 = true;
            break;
        default:
            state.PageModeRadio = TPageModeRadio::RadioButton3;
            state.CheckBox10 = false;
        }
    }
    if (!options.NonFullScreenPageMode)
        return;
    if (!state.CheckBox10)
        throw UsageError("--non-full-screen-page-mode は全画面表示 (--page-mode FullScreen) のときだけ指定できます。");
    const int mode = *options.NonFullScreenPageMode;
    state.PageModeRadio = mode == 2   ? TPageModeRadio::RadioButton4
                          : mode == 3 ? TPageModeRadio::RadioButton1
                                      : TPageModeRadio::RadioButton3;
}

using TextField = std::string TMainFormState::*;
using CheckField = bool TMainFormState::*;

Options ParseOptions(const std::vector<std::string>& args)
{
    const std::map<std::string, TextField, std::less<>> texts = {
        {"--title", &TMainFormState::Edit3},    {"--subject", &TMainFormState::Edit4},
        {"--author", &TMainFormState::Edit5},   {"--keywords", &TMainFormState::Edit6},
        {"--creator", &TMainFormState::Edit2},  {"--producer", &TMainFormState::Edit7}};
    const std::map<std::string, TextField, std::less<>> dates = {{"--creation-date", &TMainFormState::Edit8},
                                                                 {"--mod-date", &TMainFormState::Edit11}};
    const std::map<std::string, CheckField, std::less<>> checks = {
        {"fit-window", &TMainFormState::CheckBox8},   {"center-window", &TMainFormState::CheckBox9},
        {"display-doc-title", &TMainFormState::CheckBox11}, {"hide-menubar", &TMainFormState::CheckBox12},
        {"hide-toolbar", &TMainFormState::CheckBox13}, {"hide-window-ui", &TMainFormState::CheckBox14}};
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(arg + " には値が必要です。");
            return args[++i];
        };
        if (arg == "-o" || arg == "--output") {
            options.Output = value();
        } else if (const auto text = texts.find(arg); text != texts.end()) {
            const std::string& given = value();
            if (!IsValidUtf8(given))
                throw UsageError(arg + " の値が UTF-8 ではありません。");
            options.Edits.push_back([field = text->second, v = given](TMainFormState& s, const Clock&) { s.*field = v; });
        } else if (const auto date = dates.find(arg); date != dates.end()) {
            options.Edits.push_back([field = date->second, option = arg, v = value()](TMainFormState& s, const Clock& c) {
                s.*field = DateBoxText(option, v, c);
            });
        } else if (arg.rfind("--", 0) == 0 && checks.count(arg.substr(2))) {
            options.Edits.push_back([field = checks.at(arg.substr(2))](TMainFormState& s, const Clock&) { s.*field = true; });
        } else if (arg.rfind("--no-", 0) == 0 && checks.count(arg.substr(5))) {
            options.Edits.push_back([field = checks.at(arg.substr(5))](TMainFormState& s, const Clock&) { s.*field = false; });
        } else if (arg == "--page-layout") {
            const int code = CodeOf(arg, value(), PageLayoutNames);
            if (code == 3)
                throw UsageError("--page-layout TwoColumnLeft は保存できません。見開きページは TwoColumnRight で保存されます。");
            options.Edits.push_back([code](TMainFormState& s, const Clock&) { s.ComboBox5 = LayoutIndexOfCode(static_cast<uint8_t>(code)); });
        } else if (arg == "--page-mode") {
            options.PageMode = CodeOf(arg, value(), PageModeNames);
        } else if (arg == "--non-full-screen-page-mode") {
            options.NonFullScreenPageMode = CodeOf(arg, value(), NonFullScreenPageModeNames);
        } else if (arg == "--direction") {
            constexpr std::array<std::string_view, 2> directions = {"L2R", "R2L"};
            const int code = CodeOf(arg, value(), directions);
            options.Edits.push_back([code](TMainFormState& s, const Clock&) { s.ComboBox1 = code; });
        } else if (arg == "--open-page") {
            options.Edits.push_back([v = value()](TMainFormState& s, const Clock&) { s.Edit1 = v; });
        } else if (arg == "--zoom") {
            const int index = ZoomIndexOf(value());
            options.Edits.push_back([index](TMainFormState& s, const Clock&) { s.ComboBox4 = index; });
        } else if (arg == "--clear-info") {
            options.ClearInfo = true;
        } else if (!arg.empty() && arg[0] != '-' && options.Input.empty()) {
            options.Input = arg;
        } else {
            throw UsageError("不明な引数です: " + arg);
        }
    }
    if (options.Input.empty() || options.Output.empty())
        throw UsageError("入力ファイルと -o 出力ファイルを指定してください。");
    return options;
}

void ClearInfoBoxes(TMainFormState& state)
{
    for (TextField field : {&TMainFormState::Edit3, &TMainFormState::Edit4, &TMainFormState::Edit5,
                            &TMainFormState::Edit6, &TMainFormState::Edit2, &TMainFormState::Edit7,
                            &TMainFormState::Edit8, &TMainFormState::Edit11})
        (state.*field).clear();
}

std::string OpenFailure(TOpenOutcome outcome, const std::string& path, const CommandLineShell& shell)
{
    if (!shell.Messages.empty())
        return path + ": " + shell.Messages.back();
    if (outcome == TOpenOutcome::NoObjects)
        return path + ": " + std::string(MessageDamaged);
    return path + ": PDFファイルが見つかりません。";
}

const char* BlankReport(TBlankResult result)
{
    switch (result) {
    case TBlankResult::LeftAlone:
        return "前の文書情報オブジェクトは消去できなかったため、そのまま残しました。\n";
    case TBlankResult::LeftAloneSigned:
        return "署名されたファイルのため、前の文書情報オブジェクトはそのまま残しました。\n";
    default:
        return "";
    }
}

}  // namespace

int Set(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Clock* clock)
{
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const UsageError& error) {
        err << "pdfparavel-cli: " << error.what() << "\n使い方:\n" << SetUsage;
        return 2;
    }
    CommandLineShell shell;
    TMainFormLogic form(shell, clock);
    form.FormCreate();
    form.FormShow();
    const TOpenOutcome outcome = form.OpenDocument(options.Input);
    if (outcome != TOpenOutcome::Shown) {
        err << OpenFailure(outcome, options.Input, shell) << "\n";
        return 1;
    }
    try {
        TMainFormState& state = form.State();
        if (options.ClearInfo) {
            ClearInfoBoxes(state);
            form.SetKeepOtherInfoEntries(false);
        }
        for (const auto& edit : options.Edits)
            edit(state, form.ClockSource());
        ApplyPageMode(options, state);
    } catch (const UsageError& error) {
        err << "pdfparavel-cli: " << error.what() << "\n";
        return 2;
    }
    try {
        if (form.SaveAs(options.Output) != TSaveOutcome::Saved) {
            for (const std::string& message : shell.Messages)
                err << message << "\n";
            return 1;
        }
    } catch (const EPdfError& error) {
        err << options.Output << ": " << error.Detail() << "\n";
        return 1;
    }
    out << BlankReport(form.LastBlankResult());
    return 0;
}

}  // namespace pdfparavel::cli
