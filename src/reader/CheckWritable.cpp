#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "reader/PDFAnalyst.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdfparavel {

namespace {

[[noreturn]] void RefuseLocked(const std::string& fileName)
{
    throw EFileCreateError(fileName + "\n指定されたファイルは他のプロセスによって上書きが禁止されています。");
}

bool IsRegularFile(const std::string& fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsOpenSource(const TPDFAnalyst* source, const FileIdentity& target)
{
    if (!source || !source->Stream())
        return false;
    const auto* file = dynamic_cast<const FileStream*>(source->Stream());
    return file && IdentityOfHandle(file->Handle()) == target;
}

}  // namespace

void CheckWritable(const std::string& fileName, const TPDFAnalyst* source, bool sourceMayBeTarget)
{
    const auto target = IdentityOfPath(fileName);
    if (!target)
        return;
    if (IsReadOnly(fileName))
        throw EFileCreateError(fileName + "\n指定されたファイルは読み込み専用です。上書き出来ません。");
    // The open source, however its path is spelled (links included), is never a target;
    // nor is anything but a plain file (a folder, a pipe, a device).
    if (!IsRegularFile(fileName))
        RefuseLocked(fileName);
    if (IsOpenSource(source, *target)) {
        // Our own reader's lock is the one a lock test would find; only a writer elsewhere counts.
        if (!sourceMayBeTarget || IsWriteLockedByOther(fileName))
            RefuseLocked(fileName);
    } else if (IsLockedByOther(fileName)) {
        RefuseLocked(fileName);
    }
    // Non-blocking: the file could have been swapped for a pipe since the check above.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        RefuseLocked(fileName);
    ::close(fd);
}

}  // namespace pdfparavel
