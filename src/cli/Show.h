#pragma once

#include <iosfwd>
#include <string>

namespace pdfparavel::cli {

// Prints what the reader and the settings readers find in a PDF file, readable or as JSON.
// Returns the exit status; errors go to err as one message.
int Show(const std::string& path, bool json, std::ostream& out, std::ostream& err);

}  // namespace pdfparavel::cli
