#include "Files.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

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

// Links to folders are not followed: a link back up the tree would never end.
std::vector<std::string> PdfFilesUnder(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        throw UsageError(folder + ": フォルダーを読めません。(" + error.message() + ")");
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error)
            break;
        std::error_code statusError;
        if (walk->is_regular_file(statusError) && HasPdfExtension(walk->path()))
            found.push_back(walk->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::vector<std::string> ExpandFiles(const std::vector<std::string>& arguments, bool recursive)
{
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        std::error_code error;
        if (!fs::is_directory(argument, error)) {
            files.push_back(argument);
            continue;
        }
        if (!recursive)
            throw UsageError(argument + " はフォルダーです。フォルダーの中の PDF ファイルには -r を指定してください。");
        const std::vector<std::string> found = PdfFilesUnder(argument);
        files.insert(files.end(), found.begin(), found.end());
    }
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
