#pragma once

#include <nlohmann/json.hpp>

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

}  // namespace pdfparavel::cli
