#pragma once

#include <nlohmann/json.hpp>

#include <ostream>

#include <string>
#include <string_view>

namespace pdfparavel::cli {

// Key order is the order a reader of our output sees, so objects keep insertion order.
using Json = nlohmann::ordered_json;

// A JSON string literal for UTF-8 text; invalid bytes are passed through unchanged
// (our own conversions only produce valid UTF-8).
std::string JsonString(std::string_view utf8);
// A JSON number for a real, "null" for values that are not finite.
std::string JsonNumber(double value);

// JSON text with ", " and ": " between items. Pretty breaks the lines of the outer two
// levels of objects (one key a line, indented by two); otherwise everything is on one
// line, as JSON Lines wants it.
std::string DumpJson(const Json& value, bool pretty);

// Writes one object to `out` member by member, byte for byte as DumpJson would write it whole, so
// that a report of thousands of items is never held whole: an array member's items may come one
// at a time between BeginArray and EndArray.
class JsonObjectWriter {
public:
    JsonObjectWriter(std::ostream& out, bool pretty) : out_(out), pretty_(pretty) {}
    void Member(std::string_view key, const Json& value);
    void BeginArray(std::string_view key);
    void Item(const Json& value);
    void EndArray();
    // Closes the object (no line end after it).
    void End();

private:
    void Key(std::string_view key);

    std::ostream& out_;
    bool pretty_;
    bool firstMember_ = true;
    bool firstItem_ = true;
};

}  // namespace pdfparavel::cli
