#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pdfparavel::cli {

struct ShowOptions {
    bool Json = false;
    bool History = false;                 // the information values earlier revisions still hold
    bool Terminal = false;                // standard error is a terminal: progress may be shown
    std::optional<std::string> Password;  // for encrypted files; none tries the empty one
};

// Prints what the reader and the settings readers find in a PDF file, readable or as JSON.
// Returns the exit status; errors go to err as one message.
int Show(const std::string& path, bool json, std::ostream& out, std::ostream& err);

// Several files: readable blocks one after the other, or JSON Lines (one object a file,
// a failed file as {"file", "error", "exitReason"}). Goes on after a failure; 1 when any failed.
int ShowFiles(const std::vector<std::string>& paths, const ShowOptions& options, std::ostream& out, std::ostream& err);

extern const char* const ShowUsage;

}  // namespace pdfparavel::cli
