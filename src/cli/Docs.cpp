/*
 * Turns a program's --help text into a roff manual page and a bash completion script, so that both
 * list the same commands and options as --help. Lines and Indent sort each usage line by its
 * leading spaces: two spaces for a command heading, none for a closing paragraph, and any other
 * indent for body lines, with lines at kExplanationColumn or beyond continuing the line above.
 * RenderUsage walks those lines with three flags that decide which roff request opens each line.
 * CollectOptions reads the same lines for option words and their value placeholders, and
 * RenderBashCompletion files them under each command before it writes one completion function.
 */
#include "Docs.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace pdfparavel::cli {

namespace {

// The column the explanations of options start at in --help.
constexpr size_t kExplanationColumn = 33;

// Splits on '\n' with getline: empty lines inside stay as empty strings, and a final newline adds
// no empty last line.
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The number of leading spaces; a line of spaces only gives its full size, so substr(Indent) is
// empty and the line is skipped. Example: "      -0" gives 6.
size_t Indent(const std::string& line)
{
    const size_t at = line.find_first_not_of(' ');
    return at == std::string::npos ? line.size() : at;
}

// Text as roff shows it: backslashes and minus signs escaped, no line read as a request.
std::string Roff(std::string_view text)
{
    // "\e" prints a backslash in roff, and "\-" is a minus sign rather than a hyphen, so an option
    // copied from the page still works.
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // Only the first character can make roff read a line as a request; the zero-width "\&" keeps
    // it as text.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// An option line "--title T --subject T      explanation": the option part and the explanation.
std::pair<std::string, std::string> SplitOption(const std::string& text)
{
    // The first run of two spaces divides the two parts, so single spaces inside the option part
    // stay. Example: "--title T      タイトル" gives {"--title T", "タイトル"}; text with no gap gives the
    // whole text and an empty explanation.
    const size_t gap = text.find("  ");
    if (gap == std::string::npos)
        return {text, ""};
    const size_t start = text.find_first_not_of(' ', gap);
    return {text.substr(0, gap), start == std::string::npos ? "" : text.substr(start)};
}

std::string RenderUsage(std::string_view usage)
{
    std::string out;
    bool inBlock = false;  // inside a command's .RS
    bool heading = false;  // the previous line was a command's line
    bool inText = false;   // the previous line was a paragraph's
    const std::vector<std::string> lines = Lines(usage);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t indent = Indent(line);
        const std::string text = line.substr(indent);
        if (text.empty())
            continue;
        if (indent == 2) {
            if (inBlock)
                out += ".RE\n";
            inBlock = inText = false;
            // A heading right after a heading only breaks the line, so several command lines stack
            // in one paragraph before their shared block.
            out += heading ? ".br\n" : ".PP\n";
            out += "\\fB" + Roff(text) + "\\fR\n";
            heading = true;
            continue;
        }
        if (indent == 0) {
            if (inBlock)
                out += ".RE\n";
            inBlock = heading = inText = false;
            // An unindented line closes any open block and becomes a paragraph at the page's own
            // margin.
            out += ".PP\n" + Roff(text) + "\n";
            continue;
        }
        if (!inBlock)
            out += ".RS 4\n";
        inBlock = true;
        // Lines that go on a paragraph or an explanation are filled into it.
        const bool continuation = indent >= kExplanationColumn;
        if (continuation) {
            out += Roff(text) + "\n";
            inText = false;
        } else if (text[0] == '-') {
            const auto [option, explanation] = SplitOption(text);
            // .TP sets the bold option part as the tag and indents the explanation under it.
            out += ".TP\n\\fB" + Roff(option) + "\\fR\n";
            if (!explanation.empty())
                out += Roff(explanation) + "\n";
            inText = false;
        } else {
            // Consecutive description lines share one .PP; an option or continuation line in
            // between resets inText, so the next description line starts a new paragraph.
            out += (inText ? "" : ".PP\n") + Roff(text) + "\n";
            inText = true;
        }
        // Cleared on every body line, so the next heading opens a new paragraph instead of a .br.
        heading = false;
    }
    if (inBlock)
        out += ".RE\n";
    return out;
}

// Options are words that begin with "-" at the start of a line's option part, in a command's
// line, or with "--" in an explanation (an option named there, as --no-fit-window is).
void CollectOptions(const std::string& text, bool explanation, std::set<std::string>& options,
                    std::map<std::string, std::string>& values)
{
    // Words are split on whitespace only, so "--x," arrives with its comma and is cut below.
    std::istringstream words(text);
    std::vector<std::string> list;
    for (std::string word; words >> word;)
        list.push_back(word);
    for (size_t i = 0; i < list.size(); ++i) {
        std::string word = list[i];
        // Strips brackets that open an optional part. Example: "[--files-from" becomes
        // "--files-from".
        word.erase(0, word.find_first_not_of("[("));
        // A word is cut at its first bracket, '=', ')' or comma. Example: "--zoom=N]" becomes
        // "--zoom", and end records that a cut happened.
        const size_t end = word.find_first_of("[]=),、");
        word = word.substr(0, end);
        // In explanations only words starting with "--" count, so a short option mentioned in
        // prose is not taken. "-" and "--" alone are never options.
        if (word.size() < 2 || word[0] != '-' || word == "--" || (explanation && word.rfind("--", 0) != 0))
            continue;
        // Only lower-case letters, digits and '-' may follow the first '-', so a word such as "-P"
        // or "-X]"-like text with upper case is passed over; "-0" passes.
        if (!std::all_of(word.begin() + 1, word.end(), [](char c) {
                return c == '-' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            }))
            continue;
        options.insert(word);
        // The placeholder after an option that takes a value (upper case: FILE, OUT, T).
        if (!explanation && i + 1 < list.size() && end == std::string::npos) {
            const std::string& next = list[i + 1];
            if (!next.empty() && next[0] >= 'A' && next[0] <= 'Z')
                values.emplace(word, next);
        }
    }
}

// Words separated by one space, in the set's sorted order.
std::string Join(const std::set<std::string>& words)
{
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

}  // namespace

std::string RenderManPage(const ManPage& page, std::string_view version)
{
    std::string upper(page.Name);
    // Only ASCII a–z are raised, so multi-byte Japanese bytes pass through unchanged.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    std::string out = ".\\\" Made from the program's --help text at build time.\n";
    // Japanese lines break between their characters (groff's Japanese rules), left
    // aligned: justifying would spread the few spaces such lines have.
    out += ".if \\n(.g .mso ja.tmac\n";
    // .TH fields: the name, section 1, an empty date, the program and version, and the section
    // title.
    out += ".TH " + Roff(upper) + " 1 \"\" \"PDF Paravel " + Roff(version) + "\" \"ユーザーコマンド\"\n";
    // Left-aligned with no hyphenation.
    out += ".ad l\n.nh\n";
    out += ".SH 名前\n" + Roff(page.Name) + " \\- " + Roff(page.Summary) + "\n";
    out += ".SH 書式\n";
    bool first = true;
    const std::string prefix = std::string("  ") + std::string(page.Name);
    for (const std::string& line : Lines(page.Usage)) {
        // The synopsis takes only two-space lines that begin with the program's name; headings
        // such as a shared options block are left to the command list.
        if (line.rfind(prefix, 0) != 0 || Indent(line) != 2)
            continue;
        out += (first ? "" : ".br\n") + std::string("\\fB") + Roff(line.substr(2)) + "\\fR\n";
        first = false;
    }
    out += ".SH 説明\n";
    for (const std::string& line : Lines(page.Description))
        out += line.empty() ? ".PP\n" : Roff(line) + "\n";
    out += ".SH コマンドとオプション\n" + RenderUsage(page.Usage);
    if (!page.Environment.empty()) {
        out += ".SH 環境変数\n";
        for (const std::string& line : Lines(page.Environment))
            out += line.empty() ? ".PP\n" : Roff(line) + "\n";
    }
    // .BR sets the name in bold and "(1)" in roman.
    out += ".SH 関連項目\n.BR " + Roff(page.SeeAlso) + " (1)\n";
    return out;
}

// Only these four words are treated as commands; options are kept per command, and placeholders
// are kept per option for every command together.
std::string RenderBashCompletion(std::string_view usage)
{
    const std::vector<std::string> commands = {"show", "set", "revisions", "revert"};
    std::map<std::string, std::set<std::string>> options;
    std::map<std::string, std::string> values;
    std::set<std::string> global;
    std::vector<std::string> current;  // the commands the block in hand is for
    const std::vector<std::string> lines = Lines(usage);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t indent = Indent(line);
        const std::string text = line.substr(indent);
        // An unindented line ends the block, so options in closing paragraphs go to no command.
        if (indent == 0) {
            current.clear();
            continue;
        }
        std::set<std::string> found;
        if (indent == 2) {
            current.clear();
            // 15 is the length of "pdfparavel-cli ". With no space after the word, find gives npos
            // and substr runs to the line's end. Example: "pdfparavel-cli show [options] FILE"
            // gives "show".
            if (text.rfind("pdfparavel-cli ", 0) == 0) {
                const std::string word = text.substr(15, text.find(' ', 15) - 15);
                if (std::find(commands.begin(), commands.end(), word) != commands.end()) {
                    current.push_back(word);
                    CollectOptions(text.substr(15 + word.size()), false, found, values);
                } else {
                    // A word after the program name that is not one of the four commands is
                    // offered beside them at the first position.
                    global.insert(word);
                }
            } else {
                // A block for several commands names them in its heading.
                for (const std::string& command : commands)
                    if (text.find(command) != std::string::npos)
                        current.push_back(command);
            }
        } else if (indent >= kExplanationColumn) {
            CollectOptions(text, true, found, values);
        } else if (text[0] == '-') {
            const auto [option, explanation] = SplitOption(text);
            CollectOptions(option, false, found, values);
            CollectOptions(explanation, true, found, values);
        } else {
            CollectOptions(text, true, found, values);
        }
        // Lines read while no command is current add nothing.
        for (const std::string& command : current)
            options[command].insert(found.begin(), found.end());
    }
    std::set<std::string> fileValues;
    std::set<std::string> otherValues;
    for (const auto& [option, placeholder] : values) {
        // A placeholder naming a file, output or list, or holding a '.', gets file-name
        // completion. Any other placeholder completes to nothing, leaving the value to be typed.
        const bool file = placeholder.find("FILE") != std::string::npos || placeholder.find("OUT") != std::string::npos ||
                          placeholder.find("LIST") != std::string::npos || placeholder.find('.') != std::string::npos;
        (file ? fileValues : otherValues).insert(option);
    }
    // Joins with "|" to form one bash case pattern of alternatives.
    auto pattern = [](const std::set<std::string>& words) {
        std::string out;
        for (const std::string& word : words)
            out += (out.empty() ? "" : "|") + word;
        return out;
    };
    std::string commandWords;
    for (const std::string& command : commands)
        commandWords += command + " ";
    commandWords += Join(global);

    std::string out =
        "# bash completion for pdfparavel-cli, made from its --help text at build time.\n"
        "_pdfparavel_cli_files()\n"
        "{\n"
        "    compopt -o filenames 2>/dev/null\n"
        "    mapfile -t COMPREPLY < <(compgen -f -X \"$1\" -- \"$2\"; compgen -d -- \"$2\")\n"
        "}\n"
        "\n"
        "_pdfparavel_cli()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i options\n"
        "    COMPREPLY=()\n"
        "    if ((COMP_CWORD == 1)); then\n"
        "        mapfile -t COMPREPLY < <(compgen -W '" +
        commandWords +
        "' -- \"$cur\")\n"
        "        return\n"
        "    fi\n"
        "    for ((i = 2; i < COMP_CWORD; i++)); do\n"
        "        if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
        "            _pdfparavel_cli_files '!*.[pP][dD][fF]' \"$cur\"\n"
        "            return\n"
        "        fi\n"
        "    done\n"
        "    case $prev in\n";
    // Each case branch is written only when its set is non-empty; an empty pattern would make
    // invalid bash.
    if (!fileValues.empty())
        out += "        " + pattern(fileValues) + ")\n            _pdfparavel_cli_files '' \"$cur\"\n            return ;;\n";
    if (!otherValues.empty())
        out += "        " + pattern(otherValues) + ")\n            return ;;\n";
    out += "    esac\n"
           "    case ${COMP_WORDS[1]} in\n";
    for (const std::string& command : commands)
        out += "        " + command + ") options='" + Join(options[command]) + " --help' ;;\n";
    out += "        *) return ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
           "        return\n"
           "    fi\n"
           "    _pdfparavel_cli_files '!*.[pP][dD][fF]' \"$cur\"\n"
           "}\n"
           "complete -F _pdfparavel_cli pdfparavel-cli\n";
    return out;
}

}  // namespace pdfparavel::cli
