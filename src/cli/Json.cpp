/*
 * Serializes Json values to text in the program's own layout. JsonString and JsonNumber write
 * strings and reals, and Dump walks a value recursively, breaking lines only for objects at the
 * outer two levels when pretty is set. DumpJson starts Dump at level 0. JsonObjectWriter writes
 * the outer object piece by piece with the same separators, indents and levels as Dump, so its
 * stream output matches DumpJson byte for byte. A writer's calls go Member, or BeginArray then
 * Item calls then EndArray, any number of times, and End once at the close.
 */
#include "Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace pdfparavel::cli {

std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        // Unsigned, so the bytes of multibyte UTF-8 (0x80 and up) are not taken as below 0x20 and
        // pass through unescaped.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char buffer[32];
    // Fifteen significant digits with trailing zeros dropped: 0.5 gives 0.5, and 1e20 gives 1e+20.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

namespace {

constexpr int kPrettyLevels = 2;

// Straight into the output: a page list holds tens of thousands of numbers.
template <class Integer>
void AppendInteger(Integer value, std::string& out)
{
    // 24 bytes hold the longest 64-bit value, 20 digits plus a sign; to_chars writes no
    // terminator, so only the bytes up to ptr are appended.
    char digits[24];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), value);
    out.append(digits, written.ptr);
}

void Dump(const Json& value, bool pretty, int level, std::string& out)
{
    switch (value.type()) {
    case Json::value_t::object: {
        const bool broken = pretty && level < kPrettyLevels;
        // Members at level 0 go on new lines indented by 2, and those at level 1 by 4; deeper
        // objects stay on one line with ", ".
        const std::string inner = broken ? "\n" + std::string(size_t(level + 1) * 2, ' ') : std::string();
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            out += first ? inner : "," + (broken ? inner : std::string(" "));
            first = false;
            out += JsonString(key) + ": ";
            Dump(item, pretty, level + 1, out);
        }
        // An empty object stays {} with no line break.
        if (broken && !first)
            out += "\n" + std::string(size_t(level) * 2, ' ');
        out += '}';
        return;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            out += first ? "" : ", ";
            first = false;
            // Array items start at kPrettyLevels, so objects inside arrays never break lines.
            Dump(item, pretty, kPrettyLevels, out);
        }
        out += ']';
        return;
    }
    case Json::value_t::string: out += JsonString(value.get_ref<const std::string&>()); return;
    case Json::value_t::number_float: out += JsonNumber(value.get<double>()); return;
    case Json::value_t::number_integer: AppendInteger(value.get<int64_t>(), out); return;
    case Json::value_t::number_unsigned: AppendInteger(value.get<uint64_t>(), out); return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    default: out += "null";
    }
}

}  // namespace

std::string DumpJson(const Json& value, bool pretty)
{
    std::string out;
    Dump(value, pretty, 0, out);
    return out;
}

// The members of the outer object stand where Dump puts them at level 0.
void JsonObjectWriter::Key(std::string_view key)
{
    // The same indent Dump gives a member at level 0.
    const std::string inner = pretty_ ? "\n  " : "";
    out_ << (firstMember_ ? "{" + inner : "," + (pretty_ ? inner : std::string(" ")));
    firstMember_ = false;
    out_ << JsonString(key) << ": ";
}

void JsonObjectWriter::Member(std::string_view key, const Json& value)
{
    Key(key);
    std::string text;
    // Level 1, as Dump gives the value of a member of the outer object.
    Dump(value, pretty_, 1, text);
    out_ << text;
}

void JsonObjectWriter::BeginArray(std::string_view key)
{
    Key(key);
    out_ << '[';
    firstItem_ = true;
}

void JsonObjectWriter::Item(const Json& value)
{
    std::string text = firstItem_ ? "" : ", ";
    firstItem_ = false;
    Dump(value, pretty_, kPrettyLevels, text);
    out_ << text;
}

void JsonObjectWriter::EndArray()
{
    out_ << ']';
}

void JsonObjectWriter::End()
{
    // With no member written, the opening brace still comes first, giving {}; otherwise the pretty
    // closing line matches Dump's at level 0.
    if (firstMember_)
        out_ << '{';
    else if (pretty_)
        out_ << '\n';
    out_ << '}';
}

}  // namespace pdfparavel::cli
