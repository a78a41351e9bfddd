#pragma once

#include <chrono>
#include <iosfwd>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdfparavel::cli {

// Bad usage: the command line itself is wrong (exit status 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const FileListUsage;

// The files a command names: its arguments, and lists of names read where they stand —
// "-" (standard input) and --files-from LIST — one a line, or NUL-separated after -0, so
// that `find ... -print0 | pdfparavel-cli set -0 - ...` saves what find found. "--" ends
// the options: every argument after it is a name, one beginning with "-" too.
class FileArguments {
public:
    // Takes args[at] (and a list's name after --files-from, advancing at) when it names
    // files or is one of "--", "-", --files-from, -0; false for any other argument.
    // Raises UsageError for --files-from without its value.
    bool Take(const std::vector<std::string>& args, size_t& at);
    // Neither a name nor a list was given.
    bool Empty() const { return entries_.empty(); }
    bool ReadsStandardInput() const;
    // The names in order, each list read in its place (standard input once). Raises
    // std::runtime_error when a list cannot be read, or holds a name or names beyond the caps.
    std::vector<std::string> Resolve(std::istream& standardInput) const;

private:
    struct Entry {
        bool List = false;
        std::string Value;  // a name, or the list's file ("-" for standard input)
    };
    std::vector<Entry> entries_;
    bool nulSeparated_ = false;
    bool optionsEnded_ = false;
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
