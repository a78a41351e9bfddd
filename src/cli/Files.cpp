/*
 * Gathers the files a command works on: named arguments, lists of names read from standard input
 * or --files-from, and folders replaced by the PDF files under them. FileArguments::Take is called
 * for each argument while the command line is parsed and only records entries; Resolve reads the
 * lists later, in order, under caps shared across all lists. ExpandFiles walks folders without
 * following links and counts what it skipped into one message. Progress prints a self-erasing
 * "n/total name" line once the work has run for a while.
 */
#include "Files.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <utility>

namespace pdfparavel::cli {

// Laid out as a --help block: a two-space heading, six-space option lines, and explanations
// starting at column 33, which is the column the documentation renderer reads.
const char* const FileListUsage =
    "  show と set のファイル名の一覧 (find の出力などから):\n"
    "      -                          ファイル名を標準入力から読みます (1 行に 1 つ)\n"
    "      --files-from LIST          ファイル名をファイル LIST から読みます (1 行に 1 つ)\n"
    "      -0                         一覧のファイル名は NUL 文字で区切られています (find -print0)\n";

namespace {

namespace fs = std::filesystem;

// The progress line stays hidden for the first second, so short runs print nothing.
constexpr auto kQuietTime = std::chrono::seconds(1);
// A list is read whole before the first file is touched; past these it is no list of files.
constexpr size_t kMaxNameBytes = 4096;
// 256 MiB for the bytes of every list of one Resolve together, excluding separators.
constexpr size_t kMaxListBytes = 256u << 20;

// Reads byte by byte. A separator ends a name; empty names from blank lines or doubled separators
// are dropped, and a last name with no separator after it is kept by the final finish().
void ReadNames(std::istream& in, char separator, const std::string& source, std::vector<std::string>& names,
               size_t& total)
{
    std::string name;
    const auto finish = [&] {
        if (!name.empty())
            names.push_back(std::move(name));
        name.clear();
    };
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        if (static_cast<char>(c) == separator) {
            finish();
            continue;
        }
        // Checked before the byte is appended, so a name of exactly 4096 bytes passes and the
        // 4097th byte raises.
        if (name.size() >= kMaxNameBytes)
            throw std::runtime_error(source + ": ファイル名が長すぎます (" + std::to_string(kMaxNameBytes) +
                                     " バイトまで)。");
        if (++total > kMaxListBytes)
            throw std::runtime_error(source + ": ファイル名の一覧が大きすぎます。");
        name += static_cast<char>(c);
    }
    // Only bad() is an error; the eof and fail state from reaching the end is the normal way out.
    if (in.bad())
        throw std::runtime_error(source + ": ファイル名の一覧を読めません。");
    finish();
}

// Compares case-insensitively. Example: "a.Pdf" matches, while "a.pdf.bak" (extension ".bak") does
// not.
bool HasPdfExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension == ".pdf";
}

// What a walk left out, by reason.
struct SkippedCounts {
    size_t Links = 0;
    size_t Special = 0;
    size_t SecondNames = 0;
};

// Links are not followed: a link back up the tree would never end, and one to a file outside the
// tree would change a file nobody named. A file reached twice (hard links) is saved once.
std::vector<std::string> PdfFilesUnder(const std::string& folder, SkippedCounts& skipped)
{
    std::vector<std::string> found;
    // (device, inode) pairs identify a file whatever name it is reached by.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    std::error_code error;
    // Unreadable subfolders are passed over; only a folder that cannot be opened at all raises.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        throw UsageError(folder + ": フォルダーを読めません。(" + error.message() + ")");
    // An error while advancing ends the walk, and the files found so far are kept.
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            break;
        // The extension is tested first, so lstat runs only on candidates; a folder named "x.pdf"
        // reaches S_ISDIR and is skipped uncounted.
        if (!HasPdfExtension(walk->path()))
            continue;
        struct stat info {};
        // lstat rather than stat, so a link is seen as a link and not as its target. A path that
        // cannot be examined is skipped uncounted.
        if (::lstat(walk->path().c_str(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            ++skipped.Links;
        } else if (S_ISDIR(info.st_mode)) {
            continue;
        } else if (!S_ISREG(info.st_mode)) {
            ++skipped.Special;
        } else if (!seen.emplace(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)).second) {
            ++skipped.SecondNames;
        } else {
            found.push_back(walk->path().string());
        }
    }
    // Sorted byte-wise, so the order does not depend on the order the directory lists its entries.
    std::sort(found.begin(), found.end());
    return found;
}

// Zero counts are left out and the rest are joined with "、"; with nothing skipped the result is
// empty. Example: two links give "-r で次のものは飛ばしました: シンボリックリンク 2 個。".
std::string SkippedText(const SkippedCounts& skipped)
{
    std::string text;
    const auto add = [&text](size_t count, const char* what) {
        if (count > 0)
            text += (text.empty() ? "" : "、") + std::string(what) + " " + std::to_string(count) + " 個";
    };
    add(skipped.Links, "シンボリックリンク");
    add(skipped.Special, "通常のファイルでないもの (パイプ・デバイス)");
    add(skipped.SecondNames, "すでに含めたファイルの別名");
    return text.empty() ? text : "-r で次のものは飛ばしました: " + text + "。";
}

}  // namespace

// After "--", every argument is a name, "-" and "--files-from" included. An empty argument or any
// other word starting with '-' returns false so the caller can treat it as an option.
bool FileArguments::Take(const std::vector<std::string>& args, size_t& at)
{
    const std::string& arg = args[at];
    if (optionsEnded_) {
        entries_.push_back({false, arg});
    } else if (arg == "--") {
        optionsEnded_ = true;
    } else if (arg == "-") {
        entries_.push_back({true, "-"});
    } else if (arg == "-0") {
        // The separator applies to every list, wherever -0 stands, since Resolve reads the flag
        // only after parsing.
        nulSeparated_ = true;
    } else if (arg == "--files-from") {
        if (at + 1 >= args.size())
            throw UsageError(arg + " には値が必要です。");
        entries_.push_back({true, args[++at]});
    } else if (!arg.empty() && arg[0] != '-') {
        entries_.push_back({false, arg});
    } else {
        return false;
    }
    return true;
}

bool FileArguments::ReadsStandardInput() const
{
    // Counts only list entries, so a name "-" given after "--" does not read standard input.
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.List && e.Value == "-"; });
}

// Names keep the order of their entries and are not de-duplicated. One total runs across all
// lists, so the cap applies to them combined.
std::vector<std::string> FileArguments::Resolve(std::istream& standardInput) const
{
    std::vector<std::string> names;
    size_t total = 0;
    bool standardInputRead = false;
    const char separator = nulSeparated_ ? '\0' : '\n';
    for (const Entry& entry : entries_) {
        if (!entry.List) {
            names.push_back(entry.Value);
        } else if (entry.Value == "-") {
            // Standard input is read at the first "-" only; later ones add nothing.
            if (!std::exchange(standardInputRead, true))
                ReadNames(standardInput, separator, "標準入力", names, total);
        } else {
            std::ifstream list(entry.Value, std::ios::binary);
            if (!list)
                throw std::runtime_error(entry.Value + ": ファイル名の一覧を開けません。");
            ReadNames(list, separator, entry.Value, names, total);
        }
    }
    return names;
}

std::vector<std::string> ExpandFiles(const std::vector<std::string>& arguments, bool recursive, std::string* skipped)
{
    std::vector<std::string> files;
    SkippedCounts counts;
    for (const std::string& argument : arguments) {
        std::error_code error;
        // A path that is missing or cannot be checked is not a folder and passes through as a
        // file, to fail where it is opened.
        if (!fs::is_directory(argument, error)) {
            files.push_back(argument);
            continue;
        }
        if (!recursive)
            throw UsageError(argument + " はフォルダーです。フォルダーの中の PDF ファイルには -r を指定してください。");
        // One SkippedCounts runs across every folder, so the message sums them.
        const std::vector<std::string> found = PdfFilesUnder(argument, counts);
        files.insert(files.end(), found.begin(), found.end());
    }
    // Written even when empty, so an earlier message never stays behind.
    if (skipped)
        *skipped = SkippedText(counts);
    return files;
}

Progress::Progress(std::ostream& terminal, bool enabled, size_t total)
    : terminal_(terminal), enabled_(enabled && total > 1), total_(total), start_(std::chrono::steady_clock::now())
{
}

Progress::~Progress()
{
    Wipe();
}

void Progress::Wipe()
{
    // Carriage return, then erase to the end of the line, written only when a line was drawn.
    if (shown_)
        terminal_ << "\r\033[K" << std::flush;
    shown_ = false;
}

void Progress::Next(const std::string& name)
{
    // Counted even while hidden, so the first line shown has the right number.
    ++done_;
    if (!enabled_ || std::chrono::steady_clock::now() - start_ < kQuietTime)
        return;
    shown_ = true;
    // Each call redraws the whole line over the previous one.
    terminal_ << "\r\033[K" << done_ << "/" << total_ << " " << name << std::flush;
}

}  // namespace pdfparavel::cli
