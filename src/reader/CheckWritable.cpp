#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "reader/PDFAnalyst.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pdfparavel {

namespace {

[[noreturn]] void RefuseLocked(const std::string& fileName)
{
    throw EFileCreateError(fileName + "\n指定されたファイルは他のプロセスによって上書きが禁止されています。");
}

}  // namespace

void CheckWritable(const std::string& fileName, const TPDFAnalyst* source)
{
    const auto target = IdentityOfPath(fileName);
    if (!target)
        return;
    if (IsReadOnly(fileName))
        throw EFileCreateError(fileName + "\n指定されたファイルは読み込み専用です。上書き出来ません。");
    // The open source, however its path is spelled (links included), is never a target.
    if (source && source->Stream()) {
        const auto* file = dynamic_cast<const FileStream*>(source->Stream());
        if (file && IdentityOfHandle(file->Handle()) == target)
            RefuseLocked(fileName);
    }
    if (IsDirectory(fileName) || IsLockedByOther(fileName))
        RefuseLocked(fileName);
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        RefuseLocked(fileName);
    ::close(fd);
}

}  // namespace pdfparavel
