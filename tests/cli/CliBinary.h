#pragma once

// Running the pdfparavel-cli binary from a test.

#include "support/PdfBuilder.h"

#include <filesystem>
#include <set>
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

// The names in a folder, to see what a run left there.
inline std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace pdfparavel::testing
