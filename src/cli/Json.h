#pragma once

#include <string>
#include <string_view>

namespace pdfparavel::cli {

// A JSON string literal for UTF-8 text; invalid bytes are passed through unchanged
// (our own conversions only produce valid UTF-8).
std::string JsonString(std::string_view utf8);
// A JSON number for a real, "null" for values that are not finite.
std::string JsonNumber(double value);

}  // namespace pdfparavel::cli
