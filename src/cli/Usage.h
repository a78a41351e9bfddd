#pragma once

// What pdfparavel-cli says of its own command line: the whole usage for --help (which
// the manual page is made from too), and the one line a usage error prints.

#include <string>
#include <string_view>

namespace pdfparavel::cli {

// The text of `pdfparavel-cli --help`.
std::string CliUsage();

// A usage error: the problem and where the usage is, on one line ending in a newline.
std::string UsageLine(std::string_view problem);

}  // namespace pdfparavel::cli
