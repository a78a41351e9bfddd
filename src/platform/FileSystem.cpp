/*
 * Path-name helpers, stat-based checks, lock probes and complete positioned reads and writes over
 * POSIX descriptors. A file's identity is its device and inode, so callers can tell whether a path
 * still names the file they hold. TSaveLock holds an exclusive flock on a save's target, polling
 * until its wait runs out. The probes and LockForWriting use open-file-description record locks
 * instead.
 */
#include "platform/FileSystem.h"

#include "platform/ByteClass.h"
#include "platform/Errors.h"
#include "platform/StopRequest.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

namespace pdfparavel {

std::string_view FileNamePart(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    // A path with no slash is the name itself; a trailing slash gives an empty name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ExtensionOf(std::string_view path)
{
    const std::string_view name = FileNamePart(path);
    const size_t dot = name.find_last_of('.');
    // The extension keeps its dot: "a.b/c.tar.gz" gives ".gz", since only the last part is
    // searched. A name with no dot gives an empty extension.
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool HasExtension(std::string_view path, std::string_view extension)
{
    return EqualsIgnoringCase(ExtensionOf(path), extension);
}

namespace {

FileIdentity IdentityOf(const struct stat& info)
{
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so the identity is that of the file linked to.
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return IdentityOf(info);
}

std::optional<FileIdentity> IdentityOfHandle(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return IdentityOf(info);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsReadOnly(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // Only permission bits count, not whether this process may write; a missing file counts as not
    // read-only.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// Whether a lock of `type` over the whole file would conflict with one another holds.
bool LockConflicts(const std::string& path, short type)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened is reported as having no conflicting lock.
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    // A length of 0 spans the whole file. GETLK sets l_type to F_UNLCK when nothing conflicts;
    // otherwise it describes a lock held through another open file description.
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

}  // namespace

bool IsLockedByOther(const std::string& path)
{
    // A write-lock probe conflicts with any lock, read or write.
    return LockConflicts(path, F_WRLCK);
}

bool IsWriteLockedByOther(const std::string& path)
{
    // A read-lock probe conflicts only with write locks.
    return LockConflicts(path, F_RDLCK);
}

TSaveLock::TSaveLock(const std::string& path, std::chrono::milliseconds wait, const TStopRequest* stop)
{
    // Short enough not to add to a save's time, long enough not to spin.
    constexpr std::chrono::milliseconds kPoll{10};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Non-blocking: a pipe put under the name must not hold the open up.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // When there is no file yet, or it is not a regular file, the constructor returns holding
        // no lock.
        if (fd < 0)
            return;
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The save ahead replaced the file while this one waited: the lock is on the old one.
            if (IdentityOfPath(path) == IdentityOf(info)) {
                fd_ = fd;
                return;
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            // A file system without these locks: the check before the rename still guards.
            ::close(fd);
            return;
        }
        ::close(fd);
        if (stop)
            stop->ThrowIfRequested();
        if (std::chrono::steady_clock::now() >= deadline)
            throw EFileCreateError(path + "\n" + std::string(kSaveInProgressMessage));
        std::this_thread::sleep_for(kPoll);
    }
}

TSaveLock::~TSaveLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool WriteAllAt(int fd, std::string_view bytes, int64_t offset)
{
    // A zero-byte write becomes EIO, so on false errno always names a failure.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<int64_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

bool ReadAllAt(int fd, std::string& bytes, int64_t offset)
{
    // Exactly bytes.size() bytes are needed; an end of file before that counts as failure with
    // EIO.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<int64_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool LockForWriting(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The zeroed start and length cover the whole file. SETLK does not wait: it fails at once
    // while another holds a conflicting lock.
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace pdfparavel
