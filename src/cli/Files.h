#pragma once

#include <chrono>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdfparavel::cli {

// Bad usage: the command line itself is wrong (exit status 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The files the arguments name: files as given, folders (with recursive) replaced by
// the PDF files under them in name order. A folder without recursive is a UsageError.
// Under a folder, symbolic links are not followed (to files or folders, as find and grep -r do
// not), pipes and devices are left out, and a file met under a second name is taken once; what
// was left out is said in `skipped` (one line), when given.
std::vector<std::string> ExpandFiles(const std::vector<std::string>& arguments, bool recursive,
                                     std::string* skipped = nullptr);

// "n/total name" on one line of a terminal, shown only once the work has run for a second,
// and wiped at the end so that nothing of it stays in the output.
class Progress {
public:
    Progress(std::ostream& terminal, bool enabled, size_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Next(const std::string& name);
    // Clears the line before a message is written to the same terminal.
    void Wipe();

private:
    std::ostream& terminal_;
    bool enabled_;
    size_t total_;
    size_t done_ = 0;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace pdfparavel::cli
