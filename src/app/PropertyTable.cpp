/*
 * Converts between the property values written in a PDF and the text shown and typed in the
 * window, driven by each property's kind, place, keys, choices and limits in Properties. EntryText
 * and EntryTextOf turn raw values into display text and leave it empty for anything malformed.
 * EntryValue goes the other way: it normalises the typed text in place and returns the PDF value
 * or a problem message. Name escaping, language-tag and page-range parsing support these, and
 * CustomEntriesOf picks out the non-standard Info entries that the カスタム page edits.
 */
#include "app/PropertyTable.h"

#include "platform/ByteClass.h"
#include "platform/Cp932.h"
#include "text/PDFCode.h"

#include <algorithm>
#include <optional>

namespace pdfparavel {

const TProperty* PropertyOfJsonKey(TPropertyPlace place, std::string_view key)
{
    // The first property matching both place and key is returned; null when there is none.
    for (const TProperty& property : Properties)
        if (property.Place == place && property.JsonKey == key)
            return &property;
    return nullptr;
}

int ChoiceIndexOf(const TProperty& property, std::string_view given)
{
    // A leading "/" is dropped, and a choice may be given by position or by name. With choices A
    // and B, "1", "b" and "/B" all give 1.
    if (given.starts_with('/'))
        given.remove_prefix(1);
    for (size_t index = 0; index < property.Choices.size(); ++index)
        if (given == std::to_string(index) || EqualsIgnoringCase(given, property.Choices[index]))
            return static_cast<int>(index);
    return -1;
}

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A whole number of at most nine digits; none for anything else.
std::optional<int32_t> WholeNumber(std::string_view text)
{
    // Nine digits keep the value within int32_t. Signs, blanks and empty text are refused.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); }))
        return std::nullopt;
    int32_t value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// A language tag as BCP 47 builds it: subtags of letters and digits, one to eight each,
// joined by "-"; the first is a language (two or three letters, or four to eight) or the
// private-use "x" / grandfathered "i" prefix. Its parts are not checked against the registry.
bool IsLanguageTag(std::string_view tag)
{
    // Tags over 64 bytes are refused outright.
    if (tag.empty() || tag.size() > 64)
        return false;
    size_t index = 0;
    size_t start = 0;
    // The loop runs one past the last "-" so that the final subtag is checked too, and "ja-" fails
    // on its empty last part.
    while (start <= tag.size()) {
        const size_t end = std::min(tag.find('-', start), tag.size());
        const std::string_view part = tag.substr(start, end - start);
        if (part.empty() || part.size() > 8 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return IsAsciiLetter(c) || IsDigit(c); }))
            return false;
        if (index == 0) {
            const bool singleton = part.size() == 1 && (part == "x" || part == "X" || part == "i" || part == "I");
            // Apart from x or i, the first subtag must be at least two letters, so "en" and
            // "x-foo" pass while "e" and "1a" fail.
            if (!singleton && (part.size() < 2 || !std::all_of(part.begin(), part.end(), IsAsciiLetter)))
                return false;
        }
        ++index;
        start = end + 1;
    }
    return true;
}

// The integers of an array value as written ("[1 3 7 7]"); none for any other value.
std::optional<std::vector<int32_t>> IntegerArray(std::string_view value)
{
    if (!value.starts_with('[') || !value.ends_with(']'))
        return std::nullopt;
    std::vector<int32_t> numbers;
    value = value.substr(1, value.size() - 2);
    size_t at = 0;
    while (at < value.size()) {
        // Spaces, tabs, line ends and form feeds separate the numbers; "[]" gives an empty list.
        const size_t start = value.find_first_not_of(" \t\r\n\f", at);
        if (start == std::string_view::npos)
            break;
        const size_t end = std::min(value.find_first_of(" \t\r\n\f", start), value.size());
        // Any item that is not a plain whole number, such as a negative or a reference, makes the
        // whole value none.
        const auto number = WholeNumber(value.substr(start, end - start));
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        at = end;
    }
    return numbers;
}

const std::string_view* ChoiceNamed(const TProperty& property, std::string_view name)
{
    // Returns the table's own spelling, which EntryValue writes back in place of the typed letter
    // case.
    for (const std::string_view& choice : property.Choices)
        if (EqualsIgnoringCase(choice, name))
            return &choice;
    return nullptr;
}

// "1-3,7-7" as pairs; none when it is not of that form.
std::optional<std::vector<std::pair<int32_t, int32_t>>> PageRangesOf(std::string_view text)
{
    std::vector<std::pair<int32_t, int32_t>> ranges;
    size_t start = 0;
    // Every comma starts another part, so a trailing comma fails on its empty part. A part without
    // "-" is a single page, so "4" gives 4-4.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        std::string_view part = text.substr(start, end - start);
        while (part.starts_with(' '))
            part.remove_prefix(1);
        while (part.ends_with(' '))
            part.remove_suffix(1);
        const size_t dash = part.find('-');
        const auto first = WholeNumber(part.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : WholeNumber(part.substr(dash + 1));
        if (!first || !last)
            return std::nullopt;
        ranges.emplace_back(*first, *last);
        start = end + 1;
    }
    return ranges;
}

}  // namespace

std::string EntryText(const TProperty& property, std::string_view value)
{
    switch (property.Kind) {
    // Names drop their "/" and "#" escapes; a value of the wrong form shows as empty.
    case TPropertyKind::Name: return value.starts_with('/') ? DecodeNameBytes(value.substr(1)) : std::string();
    case TPropertyKind::Boolean: return value == "true" || value == "false" ? std::string(value) : std::string();
    case TPropertyKind::Number: {
        const auto number = WholeNumber(value);
        return number ? std::to_string(*number) : std::string();
    }
    case TPropertyKind::Language: {
        const auto bytes = PdfStringBytes(value);
        return bytes ? DecodePdfText(*bytes, false) : std::string();
    }
    case TPropertyKind::PageRanges: {
        const auto numbers = IntegerArray(value);
        // Page ranges are stored as pairs of numbers, so "[1 3 7 7]" shows as "1-3,7-7"; an odd
        // count shows nothing.
        if (!numbers || numbers->size() % 2 != 0)
            return {};
        std::string text;
        for (size_t i = 0; i < numbers->size(); i += 2)
            text += (i ? "," : "") + std::to_string((*numbers)[i]) + "-" + std::to_string((*numbers)[i + 1]);
        return text;
    }
    default: return {};
    }
}

std::string EntryTextOf(const TProperty& property, const std::vector<TPDFRawEntry>& entries)
{
    std::string text;
    // When the key occurs more than once the last occurrence wins; an absent key leaves the text
    // empty.
    for (const TPDFRawEntry& entry : entries)
        if (entry.Key == property.PdfKey)
            text = EntryText(property, entry.Value);
    return text;
}

std::string EntryValue(const TProperty& property, std::string& text, int32_t pageCount, std::string& problem)
{
    const std::string label(property.ShowLabel);
    // text is both input and output: on success it becomes the normal form shown back in the box.
    // problem is set only on failure, and empty text means "not set", with no problem.
    problem.clear();
    if (text.empty())
        return {};
    switch (property.Kind) {
    case TPropertyKind::Name:
        // A typed name matches a choice ignoring case and an optional "/".
        if (const std::string_view* choice = ChoiceNamed(property, text.starts_with('/') ? text.substr(1) : text)) {
            text = std::string(*choice);
            return "/" + text;
        }
        problem = label + "の値が不正です: " + text;
        return {};
    case TPropertyKind::Boolean:
        for (const std::string_view word : {"true", "false"}) {
            if (EqualsIgnoringCase(text, word)) {
                text = std::string(word);
                return text;
            }
        }
        problem = label + "は true か false で指定してください: " + text;
        return {};
    case TPropertyKind::Number: {
        const auto number = WholeNumber(text);
        // The range comes from the property's Minimum and Maximum, and "007" is normalised to "7".
        if (number && *number >= property.Minimum && *number <= property.Maximum) {
            text = std::to_string(*number);
            return text;
        }
        problem = label + "は " + std::to_string(property.Minimum) + " から " + std::to_string(property.Maximum) +
                  " までの数で指定してください: " + text;
        return {};
    }
    case TPropertyKind::Language: {
        if (!IsLanguageTag(text)) {
            problem = label + "は言語タグ (ja、ja-JP、en-US など) で指定してください: " + text;
            return {};
        }
        std::string body;
        // The tag's encoded bytes become the body of a literal string between parentheses.
        EncodePdfString(text, body);
        return "(" + body + ")";
    }
    case TPropertyKind::PageRanges: {
        const auto ranges = PageRangesOf(text);
        bool fits = ranges.has_value();
        std::string value = "[";
        std::string normal;
        // Every pair is checked against pageCount. With 10 pages, " 1-3 ,7" gives "[1 3 7 7]" and
        // the text becomes "1-3,7-7".
        for (const auto& [first, last] : ranges ? *ranges : std::vector<std::pair<int32_t, int32_t>>()) {
            fits = fits && first >= 1 && first <= last && last <= pageCount;
            value += (value.size() > 1 ? " " : "") + std::to_string(first) + " " + std::to_string(last);
            normal += (normal.empty() ? "" : ",") + std::to_string(first) + "-" + std::to_string(last);
        }
        if (!fits) {
            problem = label + "は 1 から " + std::to_string(pageCount) +
                      " までのページの範囲を 最初-最後 のようにコンマで区切って指定してください: " + text;
            return {};
        }
        text = normal;
        return value + "]";
    }
    default: return {};
    }
}

bool IsStandardInfoKey(std::string_view name)
{
    // Info keys are compared without their first character, the "/" that written keys begin with.
    for (const TProperty& property : Properties)
        if (property.Place == TPropertyPlace::Info && property.PdfKey.substr(1) == name)
            return true;
    return false;
}

std::string CustomKeyProblem(std::string_view name)
{
    // The checks run in order and only the first problem is reported. The 127 limit counts UTF-8
    // bytes, not characters.
    if (name.empty())
        return "カスタムプロパティの名前が空です。";
    if (name.size() > 127)
        return "カスタムプロパティの名前が長すぎます (127 バイトまで): " + std::string(name);
    if (!IsValidUtf8(name) || name.find('\0') != std::string_view::npos)
        return "カスタムプロパティの名前が不正です: " + std::string(name);
    if (IsStandardInfoKey(name))
        return "標準の文書情報の名前はカスタムプロパティには使えません: " + std::string(name);
    return {};
}

std::string EncodeNameBytes(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<uint8_t>(c);
        // Printable ASCII other than delimiters and "#" is written as is. Anything else, including
        // space and each byte of a multibyte character, becomes "#" and two upper-case hex digits,
        // so "a b" becomes "a#20b".
        if (byte > 0x20 && byte < 0x7F && !IsDelimiter(byte) && byte != '#') {
            out += c;
        } else {
            out += '#';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::string DecodeNameBytes(std::string_view written)
{
    std::string out;
    for (size_t i = 0; i < written.size(); ++i) {
        // A "#" counts as an escape only when two hex digits follow it, so a trailing "#4" is kept
        // as written.
        const int high = i + 2 < written.size() ? HexValue(written[i + 1]) : -1;
        const int low = i + 2 < written.size() ? HexValue(written[i + 2]) : -1;
        if (written[i] == '#' && high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += written[i];
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> CustomEntriesOf(const std::vector<TPDFRawEntry>& entries)
{
    std::vector<std::pair<std::string, std::string>> custom;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TPDFRawEntry& entry = entries[i];
        // Keys must begin with "/" and name something after it.
        if (entry.Key.size() < 2 || !entry.Key.starts_with('/'))
            continue;
        const std::string name = DecodeNameBytes(std::string_view(entry.Key).substr(1));
        const auto bytes = PdfStringBytes(entry.Value);
        // Entries are skipped when the value is not a PDF string, or when the name is a standard
        // one or not valid UTF-8.
        if (!bytes || IsStandardInfoKey(name) || !IsValidUtf8(name))
            continue;
        bool last = true;
        // Only the last occurrence of a repeated key is taken, in that occurrence's position, as
        // EntryTextOf also does.
        for (size_t j = i + 1; j < entries.size(); ++j)
            last = last && entries[j].Key != entry.Key;
        if (last)
            custom.emplace_back(name, DecodePdfText(*bytes, true));
    }
    return custom;
}

}  // namespace pdfparavel
