#pragma once

// Running the pdfparavel-cli binary from a test.

#include "Json.h"
#include "support/PdfBuilder.h"

#include <gtest/gtest.h>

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

// Output of one JSON document a line, each line parsed; the output must end with a line end.
inline std::vector<cli::Json> JsonLines(const std::string& text)
{
    std::vector<cli::Json> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        lines.push_back(cli::Json::parse(text.substr(start, end - start)));
    EXPECT_EQ(start, text.size()) << "output does not end with a line end";
    return lines;
}

}  // namespace pdfparavel::testing
