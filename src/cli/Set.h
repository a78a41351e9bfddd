#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pdfparavel {
class Clock;
class TStopRequest;
}  // namespace pdfparavel

namespace pdfparavel::cli {

// `set FILE... [options]` or `set IN -o OUT [options]`: opens each file through the
// window's logic, puts the options into its controls and saves through the same path as
// the save button (in place without -o). Returns the exit status: 0 all saved, 1 any
// failed (one message each on err), 2 bad usage. terminal: err is a terminal (progress).
// Once `stop` is requested no further file is started and the saves under way give up, leaving
// their files as they were and no temporary file; the files finished are reported, and the
// status is 128 + the signal that asked (130 for an interrupt, 143 for a termination).
int Set(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Clock* clock = nullptr,
        bool terminal = false, const TStopRequest* stop = nullptr);

// The set command's part of --help; its property options come from the property table.
std::string SetUsage();

}  // namespace pdfparavel::cli
