#pragma once

// Running the command line's set and show in the test's own process, the clock fixed.

#include "Set.h"
#include "Show.h"

#include "support/FixedClock.h"

#include <sstream>
#include <string>
#include <vector>

namespace pdfparavel::testing {

// What a command returned and printed.
struct InProcessRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

inline InProcessRun RunSet(const std::vector<std::string>& args)
{
    FixedClock clock;
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::Set(args, out, err, &clock);
    return {status, out.str(), err.str()};
}

inline InProcessRun RunShow(const std::string& path, bool json)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::Show(path, json, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace pdfparavel::testing
