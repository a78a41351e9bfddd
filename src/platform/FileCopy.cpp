#include "FileCopy.h"

#include "Errors.h"
#include "Stream.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace pdfparavel {

namespace {

constexpr size_t kCopyBlock = 1024 * 1024;
// copy_file_range moves at most this much per call; larger requests are cut by the kernel anyway.
constexpr int64_t kKernelChunk = int64_t{1} << 30;

[[noreturn]] void RaiseCopyReadError(int error, int64_t offset)
{
    throw EPdfError(std::string("コピー元のファイルを読み込めませんでした。(") + std::strerror(error) + ")", -1,
                    offset);
}

[[noreturn]] void RaiseCopyWriteError(int error, int64_t offset)
{
    throw EWriteError(WriteFailureText(error), -1, offset);
}

[[noreturn]] void RaiseSourceEnded(int64_t offset)
{
    throw EPdfError("コピー元のファイルが途中で終わっています。", -1, offset);
}

void WriteAll(int fd, const uint8_t* bytes, size_t count, int64_t offset)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(fd, bytes + done, count - done, offset + static_cast<int64_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            RaiseCopyWriteError(put < 0 ? errno : EIO, offset + static_cast<int64_t>(done));
        done += static_cast<size_t>(put);
    }
}

}  // namespace

void CopyFileBytesBuffered(int sourceFd, int64_t sourceOffset, int targetFd, int64_t targetOffset, int64_t length)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(length, 1), kCopyBlock)));
    int64_t done = 0;
    while (done < length) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(length - done, static_cast<int64_t>(buffer.size())));
        const ssize_t got = ::pread(sourceFd, buffer.data(), want, sourceOffset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            RaiseCopyReadError(errno, sourceOffset + done);
        if (got == 0)
            RaiseSourceEnded(sourceOffset + done);
        WriteAll(targetFd, buffer.data(), static_cast<size_t>(got), targetOffset + done);
        done += got;
    }
}

namespace {

// A clone shares the source's blocks, so it is taken only for the whole source into an empty
// target: the target is then the source byte for byte, and a later write to either copies
// only the blocks it touches.
bool CloneWholeFile(int sourceFd, int64_t sourceOffset, int targetFd, int64_t targetOffset, int64_t length)
{
    struct stat source {};
    struct stat target {};
    if (sourceOffset != 0 || targetOffset != 0 || length <= 0 || ::fstat(sourceFd, &source) != 0 ||
        ::fstat(targetFd, &target) != 0 || source.st_size != length || target.st_size != 0)
        return false;
    // Any refusal (another file system, no shared blocks, a target opened for appending)
    // leaves the target as it was, and the copy below does the work.
    return ::ioctl(targetFd, FICLONE, sourceFd) == 0;
}

}  // namespace

CopyMethod CopyFileBytes(int sourceFd, int64_t sourceOffset, int targetFd, int64_t targetOffset, int64_t length)
{
    if (CloneWholeFile(sourceFd, sourceOffset, targetFd, targetOffset, length))
        return CopyMethod::Clone;
    int64_t done = 0;
    while (done < length) {
        off64_t in = sourceOffset + done;
        off64_t out = targetOffset + done;
        const size_t want = static_cast<size_t>(std::min(length - done, kKernelChunk));
        const ssize_t moved = ::copy_file_range(sourceFd, &in, targetFd, &out, want, 0);
        if (moved < 0 && errno == EINTR)
            continue;
        // Whatever stopped the kernel's copy (no support, a full disk, a failed read), the
        // buffered loop either finishes the job or says which side failed.
        if (moved <= 0) {
            CopyFileBytesBuffered(sourceFd, sourceOffset + done, targetFd, targetOffset + done, length - done);
            return done == 0 ? CopyMethod::Buffered : CopyMethod::Kernel;
        }
        done += moved;
    }
    return CopyMethod::Kernel;
}

CopyMethod CopyFileStream(FileStream& source, FileStream& target, int64_t length)
{
    source.Flush();
    target.Flush();
    CopyMethod method = CopyMethod::Buffered;
    try {
        method = CopyFileBytes(source.Handle(), 0, target.Handle(), 0, length);
    } catch (const EWriteError& error) {
        throw EWriteError(target.ShownName() + "\n" + error.what(), -1, error.Offset());
    } catch (const EPdfError& error) {
        throw EPdfError(source.ShownName() + "\n" + error.what(), -1, error.Offset());
    }
    // The streams learn the new size from the file again.
    target.SetSize(length);
    target.Seek(length);
    return method;
}

}  // namespace pdfparavel
