/*
 * Implements the set command. ParseOptions turns most options into edits on TMainFormState that
 * run for each file in command-line order, so an option that fails for only one file raises
 * UsageError while that file is processed. ProcessFile opens each input through TMainFormLogic
 * behind a CommandLineShell that answers every question with no, applies the property source, then
 * the edits, then the page modes, and saves in place, to -o, or for --dry-run into a scratch
 * folder. FileQueue runs ProcessFile on worker threads when the files are distinct, and Set takes
 * the results back in input order to report them as lines or JSON.
 */
#include "Set.h"

#include "Password.h"

#include "Files.h"
#include "FromJson.h"
#include "Json.h"
#include "Properties.h"
#include "Usage.h"

#include "app/MainFormLogic.h"
#include "app/PropertyTable.h"
#include "model/Signatures.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/StopRequest.h"
#include "text/PDFCode.h"
#include "text/PDFDate.h"
#include "writer/SafeTarget.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string_view>
#include <thread>

namespace pdfparavel::cli {

namespace {

// Where --help's descriptions begin, after the option and its value.
constexpr size_t kHelpColumn = 33;

std::string HelpLine(std::string_view option, std::string_view text)
{
    // The option starts after six spaces. If the line ends before column 32 it is padded to column
    // 33; otherwise the text starts on the next line at column 33. Example: "      --open-page N"
    // is 19 characters and gets 14 spaces, while the 35 characters of "--non-full-screen-page-mode
    // M" move the text down.
    std::string line = "      " + std::string(option);
    line += line.size() < kHelpColumn - 1 ? std::string(kHelpColumn - line.size(), ' ')
                                          : "\n" + std::string(kHelpColumn, ' ');
    return line + std::string(text) + "\n";
}

// The options of the property rows, one line each.
std::string PropertyOptionsUsage()
{
    std::string usage;
    for (const TProperty& property : Properties) {
        const std::string option = "--" + std::string(property.Option);
        // Each kind's help says how the value removes or turns off the property: flags name their
        // --no- form, text and other values say that an empty value deletes, and Choice rows get
        // the help text alone.
        switch (property.Kind) {
        case TPropertyKind::Text:
            usage += HelpLine(option + " " + std::string(property.Argument),
                              std::string(property.Help) + " (空の文字列で削除)");
            break;
        case TPropertyKind::Date:
            usage += HelpLine(option + " " + std::string(property.Argument),
                              std::string(property.Help) + " \"yyyy.mm.dd hh:mm:ss\"、now (現在時刻)、空で削除");
            break;
        case TPropertyKind::Flag:
            usage +=
                HelpLine(option, std::string(property.Help) + " (--no-" + std::string(property.Option) + " でオフ)");
            break;
        case TPropertyKind::Choice:
            usage += HelpLine(option + " " + std::string(property.Argument), property.Help);
            break;
        default:
            usage +=
                HelpLine(option + " " + std::string(property.Argument), std::string(property.Help) + " (空で削除)");
            break;
        }
    }
    usage += HelpLine("--info NAME=VALUE",
                      "カスタムプロパティ (文書情報の標準以外の項目) を設定。値が空なら削除。繰り返し指定できる");
    return usage;
}

}  // namespace

std::string SetUsage()
{
    return "  pdfparavel-cli set FILE... [オプション]\n"
           "  pdfparavel-cli set IN -o OUT [オプション]\n"
           "      文書のプロパティを変更して保存します。-o がなければ FILE そのものを置き換えます\n"
           "      (同じフォルダーの一時ファイルに書いてから差し替えるので、失敗しても FILE は元のまま。\n"
           "      アクセス権と所有者は引き継がれます)。-o のとき IN は変更されません。\n"
           "      指定しなかったプロパティは元のまま残ります。\n" +
           PropertyOptionsUsage() +
           "      --clear-info               文書情報を空から作り直す\n"
           "      --remove-metadata          メタデータをすべて削除する (文書情報を空にし、XMP メタデータを外し、\n"
           "                                 古い文書情報と XMP メタデータを消去)\n"
           "      --page-layout L            0-4 または SinglePage OneColumn TwoColumnRight (0 はデフォルト)\n"
           "      --page-mode M              0-4 または UseNone UseOutlines UseThumbs FullScreen\n"
           "      --non-full-screen-page-mode M\n"
           "                                 全画面表示を終了したとき: UseNone UseOutlines UseThumbs\n"
           "      --open-page N              開くページ\n"
           "      --zoom Z                   1600% 800% 400% 200% 150% 125% 100% 75% 50% 25%、\n"
           "                                 全体表示 (fit) 幅に合わせる (fit-width)\n"
           "                                 描画領域の幅に合わせる (fit-visible) デフォルト (default)\n"
           "      --from OTHER.pdf           OTHER.pdf の文書のプロパティをすべて写す\n"
           "      --from-json FILE.json      show --json の出力 (info と view) にある項目を設定する\n"
           "                                 (JSON Lines なら \"file\" が同じ行。ほかのオプションはその後に適用)\n"
           "      --rewrite                  履歴を残さずに保存: ファイル全体を今の版だけで書き直す (以前の版、\n"
           "                                 参照されないオブジェクト、古い文書情報と XMP メタデータは残らない。\n"
           "                                 ページ、暗号化、オブジェクトストリームはそのまま。署名されたファイルは\n"
           "                                 --force のときだけ書き直し、署名はすべて無効になります)\n"
           "      --backup[=SUFFIX]          置き換える前のファイルを FILE.orig (または FILE に SUFFIX を付けた名前) "
           "に残す。\n"
           "                                 FILE.orig がすでにあれば上書きせず、最初の元のファイルとして残す\n"
           "      --dry-run                  保存せず、変わる項目を「前 → 後」で表示する\n"
           "      --json                     結果を JSON で (1 行に 1 ファイル)\n"
           "      --force                    変更を許可しない証明署名付きの文書も保存する (証明署名は無効になります)\n"
           "      --ignore-permissions       作成者が変更を禁止した暗号化ファイルも所有者パスワードなしで保存する\n"
           "      -r                         フォルダーの中の PDF ファイルをすべて (サブフォルダーも)\n"
           "      複数のファイルは 1 ファイル 1 行で報告し、失敗しても続けます (1 つでも失敗すると終了コード 1)。\n"
           "      署名されたファイルでは署名されたバイトを変えないので、署名はその版について有効なままです。\n";
}

namespace {

// The desktop as the command line sees it: no dialogs, messages collected for stderr,
// and every question answered "cancel", so that nothing is written that the user did not ask for.
// --force answers the certification question, and only that one.
class CommandLineShell final : public TDesktoplessShellServices {
public:
    explicit CommandLineShell(bool force) : force_(force) {}
    void ShowError(std::string_view text) override { Messages.emplace_back(text); }
    // Nobody is there to answer: the question becomes what was not done and the option that does it.
    bool ConfirmWarning(std::string_view text) override
    {
        // The incomplete-information warning gets its own message naming --clear-info, the only
        // way past it from the command line.
        if (text == message::kInfoNotWhole)
            Messages.emplace_back(
                "文書情報を最後まで読み込めなかったため、読めなかった値が失われないよう保存しませんでした。"
                "(--clear-info で文書情報を空から作り直して保存できます)");
        else
            Messages.emplace_back(text);
        // Every warning is answered no, so a save that needs one never happens and its text
        // becomes the reason.
        return false;
    }
    bool ConfirmCertifiedChange(std::string_view text) override
    {
        if (force_)
            return true;
        // Only the question's first line is kept, followed by the option that answers it.
        Messages.emplace_back(std::string(text.substr(0, text.find('\n'))) + " (--force で保存できます)");
        return false;
    }

    // Messages are kept in the order raised: CancelFailure joins them all, while OpenFailureText
    // uses only the last.
    std::vector<std::string> Messages;

private:
    bool force_;
};

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Lowercases ASCII through tolower on unsigned char and drops one leading "/", so
    // "/UseOutlines" becomes "useoutlines".
    if (!out.empty() && out[0] == '/')
        out.erase(0, 1);
    return out;
}

// A value given as its code or its PDF name (with or without "/", any letter case).
int CodeOf(std::string_view option, std::string_view value, std::span<const std::string_view> names)
{
    const std::string key = Lower(value);
    // The code's decimal form must match exactly, so "2" picks code 2 but "02" is rejected; a code
    // with an empty name can only be given by its number.
    for (size_t code = 0; code < names.size(); ++code)
        if (key == std::to_string(code) || (!names[code].empty() && key == Lower(names[code])))
            return static_cast<int>(code);
    throw UsageError(std::string(option) + " の値が不正です: " + std::string(value));
}

int ZoomIndexOf(std::string_view value)
{
    std::string key = Lower(value);
    // A bare number gains its percent sign, so "200" becomes "200%"; an empty value and words such
    // as "fit" are left alone.
    if (!key.empty() && key.back() != '%' && std::all_of(key.begin(), key.end(), ::isdigit))
        key += '%';
    // The aliases give fixed indexes directly; anything else must equal an entry of ZoomItems
    // after lowercasing.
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
    // An empty value clears the box, which removes the date.
    if (value.empty())
        return {};
    std::string date;
    if (value == "now") {
        CurrentPdfDate(date, clock);
    } else {
        // Only the digits count, so "2024.03.05 12:30:00" and "20240305123000" both give the 14
        // digits; any other count is refused.
        date = DigitsOnly(value);
        if (date.size() != 14)
            throw UsageError(std::string(option) +
                             " は \"yyyy.mm.dd hh:mm:ss\" の形で指定してください: " + std::string(value));
    }
    std::string display;
    FormatPdfDate(date, display);
    // A day the month does not have (2023.02.29, 2024.04.31) is as wrong as month 13.
    const int day = std::stoi(date.substr(6, 2));
    // The display form must give back the same digits, so a value FormatPdfDate changes is refused
    // too; a time from "now" is not checked.
    if (value != "now" &&
        (DigitsOnly(display) != date || day > DaysInMonth(std::stoi(date.substr(0, 4)), std::stoi(date.substr(4, 2)))))
        throw UsageError(std::string(option) + " の日時が不正です: " + std::string(value));
    return display;
}

struct Options {
    std::vector<std::string> Inputs;
    std::string Skipped;  // what -r left out, said once before the results
    std::string Output;
    std::optional<std::string> BackupSuffix;
    std::string FromPdf;
    std::string FromJson;
    bool DryRun = false;
    bool Json = false;
    bool Force = false;
    bool Recursive = false;
    // Each edit runs once per file against that file's form state, in the order the options were
    // given, after any --from or --from-json values.
    std::vector<std::function<void(TMainFormState&, const Clock&)>> Edits;
    // The page modes are kept out of Edits because ApplyPageMode needs both of them together,
    // after every edit.
    std::optional<int> PageMode;
    std::optional<int> NonFullScreenPageMode;
    bool ClearInfo = false;
    bool RemoveMetadata = false;
    bool Rewrite = false;
    PasswordOptions PasswordSource;
    // Read once, before the first file: a descriptor gives its line only once.
    std::optional<std::string> Password;
    bool IgnorePermissions = false;
};

void ApplyPageMode(const Options& options, TMainFormState& state)
{
    // A page mode given on the command line drops the name the file had for it. FullScreen sets
    // only the full-screen box and leaves the radio choice to --non-full-screen-page-mode or to
    // the file.
    if (options.PageMode) {
        state.PageModeName.clear();
        switch (*options.PageMode) {
        case PageModeCode::UseOutlines:
            state.PageModeRadio = TPageModeRadio::RadioButton4;
            state.CheckBox10 = false;
            break;
        case PageModeCode::UseThumbs:
            state.PageModeRadio = TPageModeRadio::RadioButton1;
            state.CheckBox10 = false;
            break;
        case PageModeCode::FullScreen: state.CheckBox10 = true; break;
        default: state.PageModeRadio = TPageModeRadio::RadioButton3; state.CheckBox10 = false;
        }
    }
    if (!options.NonFullScreenPageMode)
        return;
    // CheckBox10 may come from the file itself, so this option also works for a file that is
    // already full screen. Otherwise the UsageError fails that file when several are given, or the
    // whole command with status 2.
    if (!state.CheckBox10)
        throw UsageError("--non-full-screen-page-mode は全画面表示 (--page-mode FullScreen) のときだけ指定できます。");
    const int mode = *options.NonFullScreenPageMode;
    state.PageModeRadio = mode == PageModeCode::UseOutlines ? TPageModeRadio::RadioButton4
                          : mode == PageModeCode::UseThumbs ? TPageModeRadio::RadioButton1
                                                            : TPageModeRadio::RadioButton3;
}

// Sets a custom entry, or takes it out for an empty text.
void SetCustomEntry(std::vector<std::pair<std::string, std::string>>& entries, const std::string& key,
                    const std::string& text)
{
    // Example with entries {Dept=A}: text "B" gives {Dept=B}, text "" removes every Dept entry,
    // and a key not yet present is appended at the end.
    std::erase_if(entries, [&](const auto& entry) { return entry.first == key && text.empty(); });
    for (auto& entry : entries)
        if (entry.first == key)
            entry.second = text;
    if (!text.empty() &&
        std::none_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == key; }))
        entries.emplace_back(key, text);
}

// An option of a property row: --title T, --creation-date D, --fit-window / --no-fit-window,
// --direction D. False when arg names none.
template <typename Value>
bool TakePropertyOption(const std::string& arg, Value&& value, Options& options)
{
    if (!arg.starts_with("--"))
        return false;
    const std::string_view name = std::string_view(arg).substr(2);
    // value is called only once a row matches, so a flag consumes no argument and an unknown
    // option never takes the next one.
    const bool off = name.starts_with("no-");
    for (const TProperty& property : Properties) {
        // Flags match both "--X" and "--no-X"; every other kind must match its name exactly, so
        // "--no-" means nothing to them.
        if (property.Kind == TPropertyKind::Flag &&
            (name == property.Option || (off && name.substr(3) == property.Option))) {
            options.Edits.push_back(
                [field = property.Check, on = !off](TMainFormState& s, const Clock&) { s.*field = on; });
            return true;
        }
        if (name != property.Option)
            continue;
        switch (property.Kind) {
        case TPropertyKind::Text: {
            // UTF-8 is checked once while parsing, not again for each file.
            const std::string& given = value();
            if (!IsValidUtf8(given))
                throw UsageError(arg + " の値が UTF-8 ではありません。");
            options.Edits.push_back(
                [field = property.Text, v = given](TMainFormState& s, const Clock&) { s.*field = v; });
            return true;
        }
        case TPropertyKind::Date:
            // Dates are converted inside the edit, for each file, so "now" reads the clock that
            // file's form uses, and a malformed date is only reported when the edit runs.
            options.Edits.push_back([field = property.Text, option = arg, v = value()](
                                        TMainFormState& s, const Clock& c) { s.*field = DateBoxText(option, v, c); });
            return true;
        case TPropertyKind::Choice: {
            const std::string& given = value();
            // A negative index means the value is none of the row's choices.
            const int index = ChoiceIndexOf(property, given);
            if (index < 0)
                throw UsageError(arg + " の値が不正です: " + given);
            options.Edits.push_back(
                [field = property.Index, index](TMainFormState& s, const Clock&) { s.*field = index; });
            return true;
        }
        case TPropertyKind::Flag: break;
        default: {
            std::string text = value();
            std::string problem;
            // Page ranges are checked against each file's page count when it is saved.
            EntryValue(property, text, INT32_MAX, problem);
            if (!problem.empty())
                throw UsageError(problem);
            options.Edits.push_back(
                [field = property.Text, v = text](TMainFormState& s, const Clock&) { s.*field = v; });
            return true;
        }
        }
    }
    if (name == "info") {
        const std::string& given = value();
        // The text is split at the first "=", so "--info a=b=c" sets a to "b=c" and "--info a="
        // removes a.
        const size_t equals = given.find('=');
        const std::string key = given.substr(0, equals);
        if (equals == std::string::npos)
            throw UsageError("--info は 名前=値 の形で指定してください: " + given);
        if (const std::string problem = CustomKeyProblem(key); !problem.empty())
            throw UsageError(problem);
        const std::string text = given.substr(equals + 1);
        if (!IsValidUtf8(text))
            throw UsageError(arg + " の値が UTF-8 ではありません。");
        options.Edits.push_back(
            [key, text](TMainFormState& s, const Clock&) { SetCustomEntry(s.CustomInfo, key, text); });
        return true;
    }
    return false;
}

Options ParseOptions(const std::vector<std::string>& args)
{
    Options options;
    FileArguments files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Consumes the argument after arg, moving i past it, and raises a usage error when arg is
        // the last one.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(arg + " には値が必要です。");
            return args[++i];
        };
        // File arguments are tried first, then password options, then property rows, then the
        // fixed options below.
        if (files.Take(args, i))
            continue;
        try {
            if (TakePasswordOption(args, i, options.PasswordSource))
                continue;
        } catch (const std::invalid_argument& error) {
            // Password parsing raises invalid_argument, which becomes a usage error like the
            // others.
            throw UsageError(error.what());
        }
        if (TakePropertyOption(arg, value, options))
            continue;
        if (arg == "-o" || arg == "--output") {
            options.Output = value();
        } else if (arg == "--backup") {
            options.BackupSuffix = ".orig";
        } else if (arg.rfind("--backup=", 0) == 0) {
            // The suffix is appended to the file's name, so it cannot be empty or name another
            // folder.
            options.BackupSuffix = arg.substr(9);
            if (options.BackupSuffix->empty() || options.BackupSuffix->find('/') != std::string::npos)
                throw UsageError("--backup= の後には / を含まない接尾辞を指定してください。");
        } else if (arg == "--dry-run") {
            options.DryRun = true;
        } else if (arg == "--json") {
            options.Json = true;
        } else if (arg == "--force") {
            options.Force = true;
        } else if (arg == "-r") {
            options.Recursive = true;
        } else if (arg == "--from") {
            options.FromPdf = value();
        } else if (arg == "--from-json") {
            options.FromJson = value();
        } else if (arg == "--page-layout") {
            const int code = CodeOf(arg, value(), PageLayoutNames);
            if (code == PageLayoutCode::TwoColumnLeft)
                throw UsageError(
                    "--page-layout TwoColumnLeft は保存できません。見開きページは TwoColumnRight で保存されます。");
            // A layout asked for replaces one the lists have no code for, "none" included.
            options.Edits.push_back([code](TMainFormState& s, const Clock&) {
                s.ComboBox5 = LayoutIndexOfCode(static_cast<uint8_t>(code));
                s.PageLayoutName.clear();
            });
        } else if (arg == "--page-mode") {
            options.PageMode = CodeOf(arg, value(), PageModeNames);
        } else if (arg == "--non-full-screen-page-mode") {
            options.NonFullScreenPageMode = CodeOf(arg, value(), NonFullScreenPageModeNames);
        } else if (arg == "--open-page") {
            options.Edits.push_back([v = value()](TMainFormState& s, const Clock&) { s.Edit1 = v; });
        } else if (arg == "--zoom") {
            const int index = ZoomIndexOf(value());
            options.Edits.push_back([index](TMainFormState& s, const Clock&) { s.ComboBox4 = index; });
        } else if (arg == "--clear-info") {
            options.ClearInfo = true;
        } else if (arg == "--rewrite") {
            options.Rewrite = true;
        } else if (arg == "--remove-metadata") {
            // --remove-metadata implies --clear-info.
            options.ClearInfo = true;
            options.RemoveMetadata = true;
        } else if (arg == "--ignore-permissions") {
            options.IgnorePermissions = true;
        } else {
            throw UsageError("不明な引数です: " + arg);
        }
    }
    if (files.Empty())
        throw UsageError("ファイルを指定してください。");
    // Standard input can't supply both the file names and a password read from descriptor 0.
    if (files.ReadsStandardInput() && options.PasswordSource.Descriptor == 0)
        throw UsageError("標準入力からはファイル名とパスワードの両方は読めません。");
    // A save that changes nothing would still add an update to every file; a rewrite alone drops the history.
    if (options.Edits.empty() && !options.PageMode && !options.NonFullScreenPageMode && !options.ClearInfo &&
        options.FromPdf.empty() && options.FromJson.empty() && !options.Rewrite)
        throw UsageError("変更するプロパティを指定してください。");
    if (!options.FromPdf.empty() && !options.FromJson.empty())
        throw UsageError("--from と --from-json は同時には指定できません。");
    if (!options.Output.empty() && options.BackupSuffix)
        throw UsageError("--backup は置き換えるとき (-o なし) だけ指定できます。");
    // -r is expanded only after every option has been checked; Skipped collects what the expansion
    // left out.
    options.Inputs = ExpandFiles(files.Resolve(std::cin), options.Recursive, &options.Skipped);
    // -o is checked against the expanded list, so -o with -r over a folder holding two PDFs is
    // refused.
    if (!options.Output.empty() && options.Inputs.size() != 1)
        throw UsageError("-o は入力ファイルが 1 つのときだけ指定できます。");
    return options;
}

void ClearInfoBoxes(TMainFormState& state)
{
    // Only text boxes whose row belongs to the information dictionary are cleared; view settings
    // are left alone.
    for (const TProperty& property : Properties)
        if (property.Place == TPropertyPlace::Info && property.Text)
            (state.*property.Text).clear();
    state.CustomInfo.clear();
}

// What the reader said when it has more to say than the window's message: show prints the same.
std::string OpenFailureText(TOpenOutcome outcome, const TMainFormLogic& form, const CommandLineShell& shell)
{
    // In order of preference: the form's own failure text, then the shell's last message, then
    // damaged for a file without objects, else not a PDF.
    if (!form.OpenFailure().empty())
        return form.OpenFailure();
    if (!shell.Messages.empty())
        return shell.Messages.back();
    if (outcome == TOpenOutcome::NoObjects)
        return std::string(message::kDamaged);
    return "PDFファイルが見つかりません。";
}

std::string BlankReport(TBlankResult result)
{
    // Other results need no note and give an empty string, which SaveFile skips.
    switch (result) {
    case TBlankResult::LeftAlone: return "前の文書情報オブジェクトは消去できなかったため、そのまま残しました。";
    case TBlankResult::LeftAloneSigned:
        return "署名されたファイルのため、前の文書情報オブジェクトはそのまま残しました。";
    default: return "";
    }
}

std::string MetadataBlankReport(TBlankResult result)
{
    switch (result) {
    case TBlankResult::LeftAlone: return std::string(message::kOldMetadataKept);
    case TBlankResult::LeftAloneSigned: return std::string(message::kOldMetadataKeptSigned);
    default: return "";
    }
}

constexpr std::string_view kRewritten =
    "履歴を残さずに書き直しました (以前の版、古い文書情報と XMP メタデータはファイルに残っていません)。";
constexpr std::string_view kSignaturesInvalidated = "書き直したため、ファイルの署名はすべて無効になりました。";

constexpr std::string_view kSignaturesKept =
    "署名されたバイトは一切変えていないため、署名はそれぞれが署名した版について有効なままです。";

// The previous file, kept under its backup name once the save has succeeded. A hard link
// made before the save holds the old bytes: the save replaces the name, never the bytes.
// A backup that already stands is kept as it is: the first original is the one wanted back,
// and a later save must not put an intermediate version in its place.
class Backup {
public:
    // At most this many parts are tried; parts are left only by saves that were cut short.
    static constexpr int kMaxParts = 100;

    Backup(const std::string& path, const std::string& suffix) : final_(path + suffix)
    {
        // The save lock shows that no other save of this file is making a part now: any
        // part found is left from an interrupted save.
        for (int part = 0; part < kMaxParts; ++part)
            ::unlink(PartName(part).c_str());
        struct stat info {};
        // lstat, so a backup name held by a symbolic link counts as standing even when the link is
        // broken.
        if (::lstat(final_.c_str(), &info) == 0) {
            kept_ = true;
            return;
        }
        // The link is made to the resolved target, so a FILE that is a symbolic link is backed up
        // by the file it points to.
        const std::string source = ResolveTargetPath(path);
        for (int part = 0; part < kMaxParts && pending_.empty(); ++part) {
            const std::string candidate = PartName(part);
            // A hard link copies nothing. EEXIST moves on to the next part name, and any other
            // error falls back to copying the bytes.
            if (::link(source.c_str(), candidate.c_str()) == 0) {
                pending_ = candidate;
            } else if (errno != EEXIST) {
                std::error_code error;
                if (!std::filesystem::copy_file(source, candidate, error))
                    throw EFileCreateError(final_ + "\nバックアップを作成できませんでした。(" + error.message() + ")");
                pending_ = candidate;
            }
        }
        // Each of the kMaxParts part names was taken.
        if (pending_.empty())
            throw EFileCreateError(final_ + "\nバックアップを作成できませんでした。");
    }
    ~Backup()
    {
        // A part still pending here belongs to a save that failed or changed nothing, so it is
        // removed.
        if (!pending_.empty())
            ::unlink(pending_.c_str());
    }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    const std::string& Path() const { return final_; }
    // True when an earlier backup stands and was left as it was.
    bool KeptEarlier() const { return kept_; }
    void Keep()
    {
        if (kept_)
            return;
        // rename moves the part into place in one step, so final_ is either absent or whole.
        if (::rename(pending_.c_str(), final_.c_str()) != 0)
            throw EFileCreateError(final_ + "\nバックアップを作成できませんでした。(" + std::strerror(errno) + ")");
        pending_.clear();
    }

private:
    std::string PartName(int part) const { return final_ + ".part" + std::to_string(part); }

    std::string final_;
    std::string pending_;
    bool kept_ = false;
};

// A private folder for the dry run's scratch file, removed with it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp replaces the six X's with a unique name and creates the folder with access for
        // its owner only.
        std::string pattern = (std::filesystem::temp_directory_path() / "pdfparavel-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw EFileCreateError(pattern + "\n一時フォルダーを作成できませんでした。(" + std::strerror(errno) + ")");
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        // Errors are ignored so that the destructor never throws.
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct FileResult {
    std::optional<Failure> Failed;
    std::vector<std::string> Notes;  // what the save did besides saving
    bool Unchanged = false;          // nothing to change: nothing written in place, an exact copy to -o
    std::string Output;
    std::string BackupPath;
    Json Changes = Json::array();
};

Failure SaveFailure(const EParavelError& error)
{
    // Matched by message text: a busy file and a refused modification are refusals, file-creation
    // and write errors are write failures, which the readable output reports against the output
    // path, and anything else is a save failure.
    if (error.what() == std::string_view(message::kFileInUse))
        return {error.Detail(), kReasonRefused};
    if (error.what() == std::string_view(message::kModifyDenied))
        return {error.Detail() + " (--password で所有者パスワードを指定するか --ignore-permissions で保存できます)",
                kReasonRefused};
    if (dynamic_cast<const EFileCreateError*>(&error) || dynamic_cast<const EWriteError*>(&error))
        return {error.Detail(), kReasonWrite};
    return {error.Detail(), kReasonSave};
}

Failure CancelFailure(const CommandLineShell& shell)
{
    // Joins every shell message with line ends; a save cancelled by a question answered no is a
    // refusal.
    std::string message;
    for (const std::string& line : shell.Messages)
        message += (message.empty() ? "" : "\n") + line;
    return {message, kReasonRefused};
}

// The properties as show --json reads them back from a file.
Json ReadBack(const std::string& path)
{
    Document document;
    LoadDocument(document, path);
    Json properties = PropertiesJson(document);
    // Whether the catalog has XMP metadata: what --remove-metadata changes besides the values.
    const TPDFAnalyst& analyst = document.Analyst;
    properties["xmp"] = analyst.IsValidId(analyst.MetadataId());
    return properties;
}

// What a save would change, found by saving into a scratch file and reading both back,
// so that the preview can never differ from what the save writes.
void DryRun(TMainFormLogic& form, const std::string& path, const CommandLineShell& shell, FileResult& result)
{
    // The scratch folder and its file are removed whenever this function returns, whichever path
    // it takes.
    ScratchFolder scratch;
    const std::string saved = scratch.File("dry-run.pdf");
    try {
        if (form.SaveAs(saved) != TSaveOutcome::Saved) {
            result.Failed = CancelFailure(shell);
            return;
        }
    } catch (const EParavelError& error) {
        result.Failed = SaveFailure(error);
        return;
    }
    // Both files are read back and flattened, then compared entry by entry; each entry whose value
    // differs records its field, before and after.
    const auto before = FlattenJson(ReadBack(path));
    const auto after = FlattenJson(ReadBack(saved));
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i].second == after[i].second)
            continue;
        Json change = Json::object();
        change["field"] = before[i].first;
        change["before"] = before[i].second;
        change["after"] = after[i].second;
        result.Changes.push_back(std::move(change));
    }
}

// The source's cross-reference data was damaged: the saved file's own section lists every object.
constexpr char kRepairedSaved[] = "相互参照情報が壊れていたため、修復した相互参照情報で保存しました。";

void SaveFile(TMainFormLogic& form, const std::string& path, const Options& options, const CommandLineShell& shell,
              FileResult& result)
{
    const bool inPlace = options.Output.empty();
    result.Output = inPlace ? path : options.Output;
    try {
        // The backup is made before SaveAs, while the name still leads to the old bytes.
        std::optional<Backup> backup;
        if (inPlace && options.BackupSuffix)
            backup.emplace(path, *options.BackupSuffix);
        if (form.SaveAs(result.Output, inPlace) != TSaveOutcome::Saved) {
            result.Failed = CancelFailure(shell);
            return;
        }
        // When nothing changed, no backup is kept, because its part is removed with the Backup,
        // and no notes are added.
        result.Unchanged = form.LastSaveChangedNothing();
        if (result.Unchanged)
            return;
        if (backup) {
            backup->Keep();
            result.BackupPath = backup->Path();
            if (backup->KeptEarlier())
                result.Notes.push_back("バックアップ " + backup->Path() +
                                       " は前からあるため、最初の元のファイルとしてそのまま残しました。");
        }
    } catch (const EParavelError& error) {
        result.Failed = SaveFailure(error);
        return;
    }
    // The signatures are read from the source as the form opened it, not from the saved file.
    const bool signedSource = ReadSignatureFacts(const_cast<TPDFAnalyst&>(*form.Analyst())).Signed();
    if (options.Rewrite) {
        result.Notes.emplace_back(kRewritten);
        if (signedSource)
            result.Notes.emplace_back(kSignaturesInvalidated);
    } else {
        if (const std::string blank = BlankReport(form.LastBlankResult()); !blank.empty())
            result.Notes.push_back(blank);
        if (const std::string blank = MetadataBlankReport(form.LastMetadataBlankResult()); !blank.empty())
            result.Notes.push_back(blank);
        if (signedSource)
            result.Notes.emplace_back(kSignaturesKept);
    }
    if (form.PermissionsOverridden())
        result.Notes.emplace_back("作成者が変更を禁止している文書ですが、--ignore-permissions により保存しました。");
    if (form.Analyst()->Repaired())
        result.Notes.emplace_back(kRepairedSaved);
    if (form.MetadataLeftAsItWas())
        result.Notes.emplace_back(message::kMetadataLeftAsItWas);
}

// How long a save in place waits for another save of the same file to end (another program's,
// or another worker's when a file is named twice) before giving up: a large file takes seconds.
constexpr std::chrono::seconds kSaveLockWait{30};

FileResult ProcessFile(const std::string& path, const Options& options, const PropertySource* source,
                       const Clock* clock, TSaveBatch& batch, const TStopRequest* stop)
{
    FileResult result;
    // A stop requested before this file starts throws here, so the file is reported as interrupted
    // and not processed.
    batch.ThrowIfStopped();
    // Taken before the file is read, so that a second save of it starts from the first one's result.
    std::optional<TSaveLock> lock;
    // Only saves in place take the lock; -o and --dry-run never write to path.
    if (!options.DryRun && options.Output.empty()) {
        try {
            lock.emplace(path, kSaveLockWait, stop);
        } catch (const EFileCreateError&) {
            result.Failed = Failure{std::string(kSaveInProgressMessage), kReasonRefused};
            return result;
        }
    }
    CommandLineShell shell(options.Force);
    // The form is driven as the window would be: create, show, then the open settings, then the
    // open.
    TMainFormLogic form(shell, clock);
    form.SetSaveBatch(&batch);
    form.FormCreate();
    form.FormShow();
    form.SetOpenPassword(options.Password);
    form.SetIgnorePermissions(options.IgnorePermissions);
    const TOpenOutcome outcome = form.OpenDocument(path);
    if (outcome != TOpenOutcome::Shown) {
        result.Failed = Failure{OpenFailureText(outcome, form, shell),
                                outcome == TOpenOutcome::Encrypted ? kReasonEncrypted : kReasonRead};
        return result;
    }
    TMainFormState& state = form.State();
    // Clearing comes before the property source and the edits, so "--clear-info --title T" leaves
    // only the title.
    if (options.ClearInfo) {
        ClearInfoBoxes(state);
        form.SetKeepOtherInfoEntries(false);
    }
    form.SetRemoveMetadata(options.RemoveMetadata);
    form.SetRewrite(options.Rewrite, options.Force);
    if (source) {
        // The source's properties for this path; an input that the source has no entry for fails
        // alone, with the usage reason.
        const Json* properties = source->For(path);
        if (!properties) {
            result.Failed = Failure{"--from-json にこのファイルの項目がありません。", kReasonUsage};
            return result;
        }
        try {
            ApplyProperties(form, *properties);
        } catch (const EPdfError& error) {
            result.Failed = Failure{error.Detail(), kReasonUsage};
            return result;
        }
    }
    // Command-line edits follow the source, so they override what --from or --from-json set.
    for (const auto& edit : options.Edits)
        edit(state, form.ClockSource());
    // The page modes go last, on top of every edit.
    ApplyPageMode(options, state);
    if (options.DryRun)
        DryRun(form, path, shell, result);
    else
        SaveFile(form, path, options, shell, result);
    return result;
}

std::string Joined(const std::vector<std::string>& lines, std::string_view separator)
{
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : std::string(separator)) + line;
    return out;
}

Json ResultJson(const std::string& path, const FileResult& result, bool dryRun)
{
    if (result.Failed)
        return FailureJson(path, *result.Failed);
    Json out = Json::object();
    out["file"] = path;
    if (dryRun) {
        out["dryRun"] = true;
        out["changes"] = result.Changes;
        return out;
    }
    out["saved"] = result.Output;
    if (result.Unchanged)
        out["unchanged"] = true;
    if (!result.BackupPath.empty())
        out["backup"] = result.BackupPath;
    out["notes"] = result.Notes;
    return out;
}

void WriteChangesReadable(const std::string& path, const Json& changes, std::ostream& out)
{
    if (changes.empty()) {
        out << path << ": 変更なし\n";
        return;
    }
    out << path << ":\n";
    // Values are printed as compact JSON, so strings keep their quotes.
    for (const Json& change : changes)
        out << "  " << change["field"].get<std::string>() << ": " << DumpJson(change["before"], false) << " → "
            << DumpJson(change["after"], false) << "\n";
}

// Readable output: failures on err; a single saved file says only what is worth saying,
// several files get one line each.
void WriteResultReadable(const std::string& path, const FileResult& result, bool several, bool dryRun,
                         std::ostream& out, std::ostream& err)
{
    if (result.Failed) {
        // A write failure names the output, which differs from path when -o is given.
        err << (result.Failed->Reason == kReasonWrite ? result.Output : path) << ": " << result.Failed->Message << "\n";
        return;
    }
    if (dryRun) {
        WriteChangesReadable(path, result.Changes, out);
        return;
    }
    if (result.Unchanged) {
        out << path << ": 変更なし\n";
        return;
    }
    // Several files get one line each with their notes run together; a single file prints only its
    // notes, and nothing for a plain save.
    if (several) {
        out << path << ": 保存しました。" << Joined(result.Notes, "") << "\n";
        return;
    }
    for (const std::string& note : result.Notes)
        out << note << "\n";
}

std::optional<PropertySource> LoadPropertySource(const Options& options)
{
    if (!options.FromJson.empty())
        return PropertySource::FromJsonFile(options.FromJson);
    if (!options.FromPdf.empty())
        return PropertySource::FromPdf(options.FromPdf);
    return std::nullopt;
}

int UsageFailure(const std::string& problem, bool json, std::ostream& out, std::ostream& err)
{
    err << UsageLine(problem);
    // With --json the failure is also a JSON line on out, so a program reading the lines still
    // sees it.
    if (json) {
        Json failure = Json::object();
        failure["error"] = problem;
        failure["exitReason"] = kReasonUsage;
        out << DumpJson(failure, false) << "\n";
    }
    return 2;
}

bool WantsJson(const std::vector<std::string>& args)
{
    // Scans the raw arguments because a usage error may come before options.Json is set; any
    // argument equal to "--json" counts.
    return std::find(args.begin(), args.end(), "--json") != args.end();
}

// Several files are saved at once. A small file's save is mostly a wait for the disk to confirm
// its bytes (fsync), not work for a processor, and waits that overlap are merged by the disk, so
// the count is sized for the disk's queue more than for the processors. Measured on a
// 2-processor machine, 1,000 small files with XMP in place: 2 workers 685 files/s, 4 ~760,
// 8 ~1,020, 16 ~1,075, 32 ~1,275. Sixteen per processor, from 8 to 32, bounds the memory the
// saves hold at once (each its file's buffers). (The kernel's "rotational" flag cannot choose
// fewer for a disk that seeks: virtual disks report it whatever is behind them.)
// Results come back in the order of the files.
size_t WorkersForMachine()
{
    constexpr size_t kPerProcessor = 16;
    constexpr size_t kMinWorkers = 8;
    constexpr size_t kMaxWorkers = 32;
    // hardware_concurrency may return 0, which counts as 1. Examples: 1 processor gives 16
    // workers, 2 give 32, and 4 or more stay at 32.
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(kPerProcessor * processors, kMinWorkers, kMaxWorkers);
}

class FileQueue {
public:
    // Usage holds the text of a UsageError raised for this file, kept apart from Result so that
    // Set can choose between status 2 and a failure of that file alone.
    struct Slot {
        FileResult Result;
        std::optional<std::string> Usage;
        bool Done = false;
        // Stopped at the user's request, or never started because of it: nothing to report.
        bool Interrupted = false;
    };

    // The workers start at once, so files are being processed before the first Take.
    FileQueue(size_t count, size_t workers, std::function<FileResult(size_t)> work, const TStopRequest* stop)
        : slots_(count), work_(std::move(work)), stopRequest_(stop)
    {
        for (size_t i = 0; i < workers; ++i)
            threads_.emplace_back([this] { Run(); });
    }
    // Waits for the workers.
    ~FileQueue()
    {
        // stop_ makes each worker finish its current file and take no more; clearing the jthreads
        // joins them.
        stop_ = true;
        threads_.clear();
    }
    FileQueue(const FileQueue&) = delete;
    FileQueue& operator=(const FileQueue&) = delete;

    // The result of file `index`, once there is one; with no workers it is made here. A file no
    // worker will take any more (a stop was requested) comes back Interrupted.
    Slot Take(size_t index)
    {
        // With no workers, each file is made on the caller's thread when it is taken, so the files
        // run one after another in order.
        if (threads_.empty())
            return Make(index);
        std::unique_lock lock(mutex_);
        // Waits until this slot is done or every worker has left its loop; in the second case
        // nobody will fill the slot.
        ready_.wait(lock, [&] { return slots_[index].Done || finishedWorkers_ == threads_.size(); });
        if (!slots_[index].Done) {
            Slot unstarted;
            unstarted.Interrupted = true;
            return unstarted;
        }
        // The slot is moved out, so each index can be taken only once.
        return std::move(slots_[index]);
    }

private:
    bool StopRequested() const { return stop_ || (stopRequest_ && stopRequest_->Requested()); }

    Slot Make(size_t index)
    {
        Slot slot;
        slot.Done = true;
        // A stop seen before starting marks the file interrupted without running it.
        if (stopRequest_ && stopRequest_->Requested()) {
            slot.Interrupted = true;
            return slot;
        }
        // The handlers turn exceptions into the slot: an interruption, a usage error, or any other
        // standard exception as a save failure, so none of these leaves the worker. UsageError is
        // caught before the general handler.
        try {
            slot.Result = work_(index);
        } catch (const EInterrupted&) {
            slot.Interrupted = true;
        } catch (const UsageError& error) {
            slot.Usage = error.what();
        } catch (const std::exception& error) {
            slot.Result.Failed = Failure{error.what(), kReasonSave};
        }
        return slot;
    }

    void Run()
    {
        // next_ hands each index to one worker only. An index taken just as a stop is seen is left
        // not done, and Take reports it as interrupted.
        for (size_t index = next_++; index < slots_.size() && !StopRequested(); index = next_++) {
            Slot slot = Make(index);
            {
                std::lock_guard lock(mutex_);
                slots_[index] = std::move(slot);
            }
            ready_.notify_all();
        }
        {
            std::lock_guard lock(mutex_);
            // Counted under the mutex, so Take's wait sees it together with the slots.
            ++finishedWorkers_;
        }
        ready_.notify_all();
    }

    // One slot per file, written by a worker under mutex_ and read by Take under the same mutex.
    std::vector<Slot> slots_;
    std::function<FileResult(size_t)> work_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    const TStopRequest* stopRequest_;
    size_t finishedWorkers_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::jthread> threads_;
};

// One file named twice must be saved twice in turn, or the second save would drop the first.
size_t WorkersFor(const std::vector<std::string>& paths)
{
    // Fewer than two files run without workers.
    if (paths.size() < 2)
        return 0;
    std::set<std::pair<uint64_t, uint64_t>> seen;
    for (const std::string& path : paths) {
        // Files are told apart by device and inode, so two names of one file, hard links included,
        // make the whole run sequential; a path whose identity can't be read is not compared.
        const auto identity = IdentityOfPath(path);
        if (identity && !seen.emplace(identity->Device, identity->Inode).second)
            return 0;
    }
    return std::min(WorkersForMachine(), paths.size());
}

}  // namespace

int Set(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Clock* clock, bool terminal,
        const TStopRequest* stop)
{
    Options options;
    try {
        options = ParseOptions(args);
        options.Password = ResolvePassword(options.PasswordSource);
    } catch (const UsageError& error) {
        return UsageFailure(error.what(), WantsJson(args), out, err);
    } catch (const std::runtime_error& error) {
        // UsageError is caught first, so only other runtime errors from parsing or from reading
        // the password end here, with status 1.
        err << "pdfparavel-cli: " << error.what() << "\n";
        return 1;
    }
    std::optional<PropertySource> source;
    try {
        source = LoadPropertySource(options);
    } catch (const EPdfError& error) {
        const std::string from = options.FromJson.empty() ? options.FromPdf : options.FromJson;
        err << from << ": " << error.Detail() << "\n";
        if (options.Json)
            out << DumpJson(FailureJson(from, {error.Detail(), kReasonRead}), false) << "\n";
        return 1;
    }
    if (!options.Skipped.empty())
        err << "pdfparavel-cli: " << options.Skipped << "\n";
    const bool several = options.Inputs.size() > 1;
    TSaveBatch batch(stop);
    // The queue is declared after options, source and batch, which its workers use by reference,
    // so it is destroyed, and its workers joined, before them.
    FileQueue queue(
        options.Inputs.size(), WorkersFor(options.Inputs),
        [&](size_t index) {
            return ProcessFile(options.Inputs[index], options, source ? &*source : nullptr, clock, batch, stop);
        },
        stop);
    Progress progress(err, terminal, options.Inputs.size());
    bool failed = false;
    size_t interrupted = 0;
    for (size_t index = 0; index < options.Inputs.size(); ++index) {
        const std::string& path = options.Inputs[index];
        // Results are taken in input order; a later file may already be done while an earlier one
        // is still running.
        FileQueue::Slot slot = queue.Take(index);
        if (slot.Interrupted) {
            ++interrupted;
            continue;
        }
        progress.Next(path);
        // An option that does not fit one file's settings is that file's failure in a batch.
        if (slot.Usage && !several) {
            progress.Wipe();
            return UsageFailure(*slot.Usage, options.Json, out, err);
        }
        // In a batch, a usage error is a failure of this file alone, with the usage reason, and
        // the rest go on.
        if (slot.Usage)
            slot.Result.Failed = Failure{*slot.Usage, kReasonUsage};
        const FileResult& result = slot.Result;
        failed |= result.Failed.has_value();
        if (result.Failed)
            progress.Wipe();
        if (options.Json) {
            // In JSON mode a failure also goes to err, so the terminal still shows it.
            if (result.Failed)
                err << path << ": " << result.Failed->Message << "\n";
            out << DumpJson(ResultJson(path, result, options.DryRun), false) << "\n";
        } else {
            WriteResultReadable(path, result, several, options.DryRun, out, err);
        }
    }
    // Interrupted files are counted into a single line after all the reports, wherever they fell
    // in the order.
    if (interrupted > 0) {
        progress.Wipe();
        err << "pdfparavel-cli: 中断しました。" << interrupted << " 個のファイルは"
            << (options.DryRun ? "調べて" : "保存して") << "いません (元のまま)。\n";
        return stop ? 128 + stop->Signal() : 1;
    }
    return failed ? 1 : 0;
}

}  // namespace pdfparavel::cli
