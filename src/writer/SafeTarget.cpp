#include "writer/SafeTarget.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace pdfparavel {

namespace {

namespace fs = std::filesystem;

// Linux follows at most 40 links in one path; a longer chain is a loop.
constexpr int kMaxLinks = 40;
// Leaves room for the prefix and suffix within a 255-byte file name.
constexpr size_t kMaxBaseName = 200;
constexpr int kNameAttempts = 32;

[[noreturn]] void RaiseCreateError(const std::string& path, int error)
{
    throw EFileCreateError(path + "\nファイルを作成できませんでした。(" + std::strerror(error) + ")");
}

std::string RandomSuffix(std::mt19937& random)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 8; ++i)
        suffix += kLetters[pick(random)];
    return suffix;
}

std::string FolderOf(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Makes the rename itself durable.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ResolveTargetPath(const std::string& path)
{
    fs::path current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error)))
            return current.string();
        const fs::path link = fs::read_symlink(current, error);
        if (error)
            RaiseCreateError(path, error.value());
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    RaiseCreateError(path, ELOOP);
}

TSafeTarget::TSafeTarget(const std::string& target) : targetPath_(ResolveTargetPath(target))
{
    struct stat info {};
    if (::stat(targetPath_.c_str(), &info) == 0)
        previous_ = Ownership{static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
    const fs::path targetPath = targetPath_;
    const std::string base = targetPath.filename().string().substr(0, kMaxBaseName);
    const std::string prefix = FolderOf(targetPath) + "/." + base + ".";
    std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = prefix + RandomSuffix(random) + ".tmp";
        try {
            stream_ = std::make_unique<FileStream>(candidate, FileStream::Mode::CreateNew);
            temporaryPath_ = candidate;
            return;
        } catch (const EFileCreateError&) {
            // Another file took the name first: try the next one. Anything else is final.
            if (!FileExists(candidate))
                throw;
        }
    }
    RaiseCreateError(targetPath_, EEXIST);
}

TSafeTarget::~TSafeTarget()
{
    if (committed_)
        return;
    stream_.reset();
    ::unlink(temporaryPath_.c_str());
}

void TSafeTarget::KeepOwnership()
{
    if (!previous_)
        return;
    const int fd = stream_->Handle();
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_uid != previous_->Owner || info.st_gid != previous_->Group)) {
        // Only a privileged process may give a file away; otherwise this process stays the owner.
        const int ignored = ::fchown(fd, previous_->Owner, previous_->Group);
        static_cast<void>(ignored);
    }
    if (::fchmod(fd, previous_->Mode) != 0)
        RaiseCreateError(targetPath_, errno);
}

void TSafeTarget::Commit()
{
    KeepOwnership();
    stream_->Sync();
    stream_.reset();
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)
        RaiseCreateError(targetPath_, errno);
    committed_ = true;
    SyncFolder(FolderOf(fs::path(targetPath_)));
}

}  // namespace pdfparavel
