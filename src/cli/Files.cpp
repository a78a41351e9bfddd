#include "Files.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <utility>

namespace pdfparavel::cli {

namespace {

namespace fs = std::filesystem;

constexpr auto kQuietTime = std::chrono::seconds(1);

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
    std::set<std::pair<uint64_t, uint64_t>> seen;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        throw UsageError(folder + ": フォルダーを読めません。(" + error.message() + ")");
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            break;
        if (!HasPdfExtension(walk->path()))
            continue;
        struct stat info {};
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
    std::sort(found.begin(), found.end());
    return found;
}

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

std::vector<std::string> ExpandFiles(const std::vector<std::string>& arguments, bool recursive, std::string* skipped)
{
    std::vector<std::string> files;
    SkippedCounts counts;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (!fs::is_directory(argument, error)) {
            files.push_back(argument);
            continue;
        }
        if (!recursive)
            throw UsageError(argument + " はフォルダーです。フォルダーの中の PDF ファイルには -r を指定してください。");
        const std::vector<std::string> found = PdfFilesUnder(argument, counts);
        files.insert(files.end(), found.begin(), found.end());
    }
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
    if (shown_)
        terminal_ << "\r\033[K" << std::flush;
    shown_ = false;
}

void Progress::Next(const std::string& name)
{
    ++done_;
    if (!enabled_ || std::chrono::steady_clock::now() - start_ < kQuietTime)
        return;
    shown_ = true;
    terminal_ << "\r\033[K" << done_ << "/" << total_ << " " << name << std::flush;
}

}  // namespace pdfparavel::cli
