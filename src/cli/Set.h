#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pdfparavel {
class Clock;
}

namespace pdfparavel::cli {

// `set IN -o OUT [options]`: opens IN through the window's logic, puts the options into
// its controls and saves through the same path as the save button. Returns the exit status:
// 0 saved, 1 failed (message on err), 2 bad usage.
int Set(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Clock* clock = nullptr);

extern const char* const SetUsage;

}  // namespace pdfparavel::cli
