#include "writer/SafeTarget.h"

#include "platform/Errors.h"
#include "platform/FileCopy.h"
#include "writer/WriterMessages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace pdfparavel {

namespace {

namespace fs = std::filesystem;

// Linux follows at most 40 links in one path; a longer chain is a loop.
constexpr int kMaxLinks = 40;
// Leaves room for the prefix and suffix within a 255-byte file name.
constexpr size_t kMaxBaseName = 200;
constexpr size_t kSuffixLength = 8;
constexpr int kNameAttempts = 32;
// A save locks its temporary file a moment after making it: one younger than this may belong to a
// save that has not taken its lock yet.
constexpr std::chrono::seconds kUnlockedGrace{2};
constexpr std::string_view kSuffixLetters = "abcdefghijklmnopqrstuvwxyz0123456789";

[[noreturn]] void RaiseCreateError(const std::string& shownName, int error)
{
    throw EFileCreateError(shownName + "\nファイルを作成できませんでした。(" + std::strerror(error) + ")", error);
}

[[noreturn]] void RaiseFolderNotWritable(const std::string& shownName, const std::string& folder)
{
    throw EFileCreateError(shownName + "\nフォルダー " + folder + " に書き込めません。", EACCES);
}

// The names only need to differ, not to be secret: the slight bias of "% 36" is harmless.
// getrandom is one call; a std::random_device costs more than the rest of a small save's
// name making, and stays the fallback where the call is missing.
std::string RandomSuffix()
{
    std::array<uint8_t, kSuffixLength> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::random_device device;
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(device());
    }
    std::string suffix;
    for (const uint8_t byte : bytes)
        suffix += kSuffixLetters[byte % kSuffixLetters.size()];
    return suffix;
}

std::string FolderOf(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string BaseNameOf(const std::string& path)
{
    return fs::path(path).filename().string().substr(0, kMaxBaseName);
}

// Makes the rename itself durable. A file system that cannot sync a folder says EINVAL;
// there is nothing more to be done there.
void SyncFolder(const std::string& folder, const std::string& shownName)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL)
        throw EWriteError(shownName + "\n" + WriteFailureText(error));
}

// Left by a save that was killed or interrupted: every running save holds a lock on its own
// temporary file (see TSafeTarget), and the system drops it with the process, however it ends.
bool IsLeftOver(const std::string& path, const struct stat& info)
{
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    if (std::chrono::system_clock::now() - modified < kUnlockedGrace)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool unheld = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return unheld;
}

// The target name a temporary file was made for, or nothing for any other name.
std::optional<std::string> TemporaryTargetOf(const std::string& name)
{
    constexpr size_t kTail = 1 + kSuffixLength + 4;  // "." + suffix + ".tmp"
    if (name.size() <= 1 + kTail || name[0] != '.')
        return std::nullopt;
    std::string target = name.substr(1, name.size() - 1 - kTail);
    if (!IsTemporaryNameOf(name, target))
        return std::nullopt;
    return target;
}

// What killed saves left behind: only names of exactly our pattern, only plain files, only
// those no running save holds; by the target they were made for.
std::map<std::string, std::vector<std::string>> FindStaleTemporaries(const std::string& folder)
{
    std::map<std::string, std::vector<std::string>> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto target = TemporaryTargetOf(it->path().filename().string());
        if (!target)
            continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && IsLeftOver(it->path().string(), info))
            found[*target].push_back(it->path().string());
    }
    return found;
}

// True when the existing target may be written where it stands.
bool TargetWritableInPlace(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool IsFolderRefusal(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

mode_t CurrentUmask()
{
    // umask can only be read by setting it; /proc tells it without that race.
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned int mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

bool IsTemporaryNameOf(const std::string& name, const std::string& targetName)
{
    const std::string prefix = "." + targetName.substr(0, kMaxBaseName) + ".";
    constexpr std::string_view kExtension = ".tmp";
    if (name.size() != prefix.size() + kSuffixLength + kExtension.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + kSuffixLength; ++i)
        if (kSuffixLetters.find(name[i]) == std::string_view::npos)
            return false;
    return true;
}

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

void TSaveBatch::RemoveStaleFor(const std::string& folder, const std::string& targetName)
{
    std::vector<std::string> paths;
    {
        std::lock_guard lock(mutex_);
        auto listed = found_.find(folder);
        if (listed == found_.end())
            listed = found_.emplace(folder, FindStaleTemporaries(folder)).first;
        const auto own = listed->second.find(targetName);
        if (own == listed->second.end())
            return;
        paths = std::move(own->second);
        listed->second.erase(own);
    }
    // Best effort: a file that cannot be removed stays and the save goes on.
    for (const std::string& path : paths)
        ::unlink(path.c_str());
}

TSafeTarget::TSafeTarget(const std::string& target, mode_t newFileMode, TSaveBatch* batch, FolderRefusal refusal)
    : shownName_(target), targetPath_(ResolveTargetPath(target)), batch_(batch)
{
    struct stat info {};
    if (::stat(targetPath_.c_str(), &info) == 0)
        previous_ = Ownership{static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
    else
        newFileMode_ = static_cast<mode_t>(newFileMode & 0777 & ~CurrentUmask());
    const std::string folder = FolderOf(fs::path(targetPath_));
    if (!IsDirectory(folder))
        throw EFileCreateError(shownName_ + "\nフォルダー " + folder + " が見つかりません。", ENOENT);
    // A save of its own is a batch of one.
    TSaveBatch alone;
    (batch ? *batch : alone).RemoveStaleFor(folder, BaseNameOf(targetPath_));
    try {
        CreateTemporary(folder, BaseNameOf(targetPath_));
    } catch (const EFileCreateError& error) {
        if (!IsFolderRefusal(error.SystemError()))
            throw;
        if (!previous_ || !TargetWritableInPlace(targetPath_))
            RaiseFolderNotWritable(shownName_, folder);
        inPlace_ = true;
        if (refusal == FolderRefusal::LeaveToCaller)
            return;
        // Many folders' files meet in the system's temporary folder: the name is the target's
        // identity, not its base name, so that only this target's leftovers are taken for stale.
        const std::string systemFolder = fs::temp_directory_path().string();
        const std::optional<FileIdentity> identity = IdentityOfPath(targetPath_);
        const std::string name = "pdfparavel-" + std::to_string(identity ? identity->Device : 0) + "-" +
                                 std::to_string(identity ? identity->Inode : 0);
        (batch ? *batch : alone).RemoveStaleFor(systemFolder, name);
        CreateTemporary(systemFolder, name);
    }
}

void TSafeTarget::CreateTemporary(const std::string& folder, const std::string& name)
{
    const std::string prefix = folder + "/." + name + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = prefix + RandomSuffix() + ".tmp";
        try {
            stream_ = std::make_unique<FileStream>(candidate, FileStream::Mode::CreatePrivate, shownName_);
            temporaryPath_ = candidate;
            HoldTemporary();
            return;
        } catch (const EFileCreateError& error) {
            // Another file took the name first: try the next one. Anything else is final.
            if (error.SystemError() != EEXIST)
                throw;
        }
    }
    RaiseCreateError(shownName_, EEXIST);
}

// Marks the temporary file as a running save's for as long as this object lives (a descriptor of
// its own: the stream's is closed before the file is read back), so that no other save takes it for
// a leftover.
void TSafeTarget::HoldTemporary()
{
    holder_ = ::open(temporaryPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (holder_ >= 0)
        ::flock(holder_, LOCK_EX | LOCK_NB);
}

TSafeTarget::~TSafeTarget()
{
    if (!committed_ && !temporaryPath_.empty()) {
        stream_.reset();
        ::unlink(temporaryPath_.c_str());
    }
    if (holder_ >= 0)
        ::close(holder_);
}

FileIdentity TSafeTarget::Finish()
{
    stream_->Sync();
    const std::optional<FileIdentity> identity = IdentityOfHandle(stream_->Handle());
    stream_->Close();
    stream_.reset();
    if (!identity)
        throw EWriteError(shownName_ + "\n" + WriteFailureText(EIO));
    finished_ = identity;
    return *identity;
}

void TSafeTarget::ApplyFinalPermissions(int fd) const
{
    if (!previous_) {
        if (::fchmod(fd, newFileMode_) != 0)
            RaiseCreateError(shownName_, errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && (info.st_uid != previous_->Owner || info.st_gid != previous_->Group)) {
        // Only a privileged process may give a file away; otherwise this process stays the owner.
        const int ignored = ::fchown(fd, previous_->Owner, previous_->Group);
        static_cast<void>(ignored);
    }
    if (::fchmod(fd, previous_->Mode) != 0)
        RaiseCreateError(shownName_, errno);
}

void TSafeTarget::RequireTarget(const FileIdentity& identity, int64_t size)
{
    expected_.emplace(identity, size);
}

void TSafeTarget::CheckTargetAsRead() const
{
    if (!expected_)
        return;
    struct stat info {};
    if (::stat(targetPath_.c_str(), &info) != 0 || IdentityOfPath(targetPath_) != expected_->first ||
        info.st_size != expected_->second)
        throw EPdfError(std::string(message::kReplacedWhileSaving));
}

void TSafeTarget::Commit()
{
    if (!finished_)
        Finish();
    // The last moment a stop leaves the target as it was; from here the save goes to its end.
    ThrowIfStopped(batch_);
    CheckTargetAsRead();
    if (inPlace_)
        OverwriteInPlace();
    else
        ReplaceByRename();
}

void TSafeTarget::ReplaceByRename()
{
    // The finished file itself, not whatever may have been put under its name since.
    const int fd = ::open(temporaryPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || IdentityOfHandle(fd) != finished_) {
        if (fd >= 0)
            ::close(fd);
        RaiseCreateError(shownName_, ESTALE);
    }
    try {
        ApplyFinalPermissions(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw EWriteError(shownName_ + "\n" + WriteFailureText(errno));
    if (::rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)
        RaiseCreateError(shownName_, errno);
    committed_ = true;
    SyncFolder(FolderOf(fs::path(targetPath_)), shownName_);
}

void TSafeTarget::OverwriteInPlace()
{
    FileStream finished(temporaryPath_, FileStream::Mode::ReadShared, shownName_);
    if (IdentityOfHandle(finished.Handle()) != finished_)
        RaiseCreateError(shownName_, ESTALE);
    const int64_t size = finished.Size();
    FileStream target(targetPath_, FileStream::Mode::ReadWrite, shownName_);
    // The new content goes over the old from its start: the room for all of it is reserved
    // first, so that a full disk stops the save before a byte of the old content is touched.
    // A file system that cannot reserve says so, and the copy goes ahead as it always did.
    if (::fallocate(target.Handle(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        throw EWriteError(shownName_ + "\n" + WriteFailureText(errno));
    CopyFileStream(finished, target, size);
    target.Sync();
    target.Close();
}

}  // namespace pdfparavel
