#pragma once

// Running the pdfparavel-cli binary from a test.

#include "support/PdfBuilder.h"

#include <string>
#include <vector>

namespace pdfparavel::testing {

// Runs the binary with its arguments; stdout in Output, stderr in Err.
struct CliRun {
    int Status = -1;
    std::string Output;
    std::string Err;
};

inline CliRun Cli(const TempDir& dir, const std::vector<std::string>& args)
{
    std::string command = std::string(PARAVEL_BINARY_DIR) + "/bin/pdfparavel-cli";
    for (const std::string& arg : args)
        command += " " + Quote(arg);
    const std::string errFile = dir.File("stderr.txt");
    const auto result = RunCommand(command + " 2>" + Quote(errFile));
    return {result.Status, result.Output, ReadFileBytes(errFile)};
}

}  // namespace pdfparavel::testing
