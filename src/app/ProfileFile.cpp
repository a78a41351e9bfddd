/*
 * Reads and edits settings kept as INI text, and picks where the settings file lives. Text is
 * split into lines that keep their own line ends. SectionOfLine and EntryOfLine classify each
 * line, and ProfileValue and WithProfileValue walk the lines tracking whether the current section
 * matches. ReadProfileInteger and WriteProfileString wrap these with whole-file reads, and a write
 * goes through a temporary file that is renamed over the old one.
 */
#include "app/ProfileFile.h"

#include "platform/ByteClass.h"
#include "text/PDFCode.h"

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace pdfparavel {

namespace {

std::string_view Trimmed(std::string_view text)
{
    // Strips spaces, tabs and carriage returns at both ends; all-blank text gives an empty view.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// One line of the file, without its line end.
struct TLine {
    std::string_view Text;
    // The line end as written: "\n", "\r\n", a lone "\r" closing the text, or empty when the text
    // ends without one.
    std::string_view End;
};

std::vector<TLine> SplitLines(std::string_view text)
{
    std::vector<TLine> lines;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        std::string_view end = newline == std::string_view::npos ? std::string_view() : text.substr(newline, 1);
        // A "\r" before the newline moves from the text into the end, so "a\r\nb" gives ("a",
        // "\r\n") and then ("b", "").
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
            end = newline == std::string_view::npos ? text.substr(line.size(), 1) : text.substr(line.size(), 2);
        }
        lines.push_back({line, end});
        // Removing the text plus its end consumes exactly one line; empty input gives no lines.
        text.remove_prefix(line.size() + end.size());
    }
    return lines;
}

// The section a line opens, or none.
std::optional<std::string_view> SectionOfLine(std::string_view line)
{
    line = Trimmed(line);
    // Outer blanks are ignored and the bracketed name is trimmed too, so "  [ Main ]" opens Main.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return Trimmed(line.substr(1, line.size() - 2));
}

// The key of a "key=value" line and its value, or none.
std::optional<std::pair<std::string_view, std::string_view>> EntryOfLine(std::string_view line)
{
    const size_t equals = line.find('=');
    // A bracketed line is never an entry, so "[a=b]" stays a section header.
    if (equals == std::string_view::npos || SectionOfLine(line))
        return std::nullopt;
    return std::make_pair(Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
}

std::optional<int> IntegerOf(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+')
        text.remove_prefix(1);
    // At most nine digits keeps the value within int. A lone sign, longer text or any non-digit
    // gives none.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<std::string> ProfileValue(std::string_view text, std::string_view section, std::string_view key)
{
    bool inSection = false;
    for (const TLine& line : SplitLines(text)) {
        if (const auto name = SectionOfLine(line.Text)) {
            // Every header resets the flag, so later sections of the same name are searched too,
            // and the first matching key wins.
            inSection = EqualsIgnoringCase(*name, section);
            continue;
        }
        const auto entry = EntryOfLine(line.Text);
        if (inSection && entry && EqualsIgnoringCase(entry->first, key))
            return std::string(entry->second);
    }
    return std::nullopt;
}

std::string WithProfileValue(std::string_view text, std::string_view section, std::string_view key,
                             std::string_view value)
{
    const std::vector<TLine> lines = SplitLines(text);
    // Added lines copy the file's style: CRLF when any CRLF appears, LF otherwise.
    const std::string_view lineEnd = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    // The first section of that name counts, as with the Windows profile functions.
    std::optional<size_t> sectionEnd;  // its last non-blank line
    std::optional<size_t> keyLine;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionOfLine(lines[i].Text)) {
            // Once a matching section has been seen, later headers of that name are treated as
            // outside it, so only the first one is edited.
            inSection = !sectionEnd && EqualsIgnoringCase(*name, section);
            if (inSection)
                sectionEnd = i;
            continue;
        }
        if (!inSection)
            continue;
        const auto entry = EntryOfLine(lines[i].Text);
        if (entry && !keyLine && EqualsIgnoringCase(entry->first, key))
            keyLine = i;
        // Blank lines are left out of sectionEnd. For "[A]\nx=1\n\n[B]\n", sectionEnd is 1, so a
        // new key goes in at index 2, before the blank separator.
        if (!Trimmed(lines[i].Text).empty())
            sectionEnd = i;
    }
    std::vector<std::string> out;
    for (const TLine& line : lines)
        out.push_back(std::string(line.Text) + std::string(line.End.empty() ? lineEnd : line.End));
    const std::string entry = std::string(key) + "=" + std::string(value) + std::string(lineEnd);
    if (keyLine)
        out[*keyLine] = entry;
    else if (sectionEnd)
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(*sectionEnd + 1), entry);
    else
        out.insert(out.end(), {"[" + std::string(section) + "]" + std::string(lineEnd), entry});
    std::string result;
    for (const std::string& line : out)
        result += line;
    return result;
}

int ReadProfileInteger(const std::string& fileName, std::string_view section, std::string_view key, int defaultValue)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return defaultValue;
    std::ostringstream text;
    text << file.rdbuf();
    const auto value = ProfileValue(text.str(), section, key);
    if (!value)
        return defaultValue;
    // A value that is not a whole number of up to nine digits, with an optional sign, also falls
    // back to defaultValue.
    return IntegerOf(*value).value_or(defaultValue);
}

bool WriteProfileString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value)
{
    std::string text;
    // A missing or unreadable file counts as empty, so the first write creates the section and
    // key.
    if (std::ifstream file{fileName, std::ios::binary}) {
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
    }
    const std::string updated = WithProfileValue(text, section, key, value);
    // Written beside and renamed over, so that a failed write leaves the old file whole.
    const std::string temporary = fileName + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file << updated;
        // Flushing before the check makes write errors show while the temporary file can still be
        // removed.
        file.flush();
        if (!file) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string SettingsFileName(const std::string& programPath, const std::string& configFolder)
{
    const size_t slash = programPath.find_last_of('/');
    // The folder is "/" for a program in the root and "." when the path has no slash.
    const std::string folder = slash == std::string::npos ? "." : programPath.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot at position 0 is not an extension, so ".tool" becomes ".tool.ini" while "tool.bin"
    // becomes "tool.ini".
    if (dot != std::string::npos && dot != 0)
        name.resize(dot);
    name += ".ini";
    // access with W_OK asks whether this process may write into the folder. The "/" folder is not
    // doubled when the name is joined to it.
    if (::access(folder.c_str(), W_OK) == 0)
        return (folder == "/" ? "" : folder) + "/" + name;
    return configFolder + "/" + name;
}

}  // namespace pdfparavel
