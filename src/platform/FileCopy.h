#pragma once

#include <cstdint>

namespace pdfparavel {

// How CopyFileBytes moved the bytes.
enum class CopyMethod {
    // The target shares the source's blocks (a reflink: XFS, btrfs); nothing was written.
    Clone,
    Kernel,
    Buffered,
};

// Copies `length` bytes from sourceFd at sourceOffset to targetFd at targetOffset: a
// whole source into an empty target as a clone where the file system shares blocks,
// otherwise inside the kernel where the file systems allow it (copy_file_range),
// otherwise through a buffer. Neither descriptor's file offset moves. Raises EPdfError
// when the source ends early (a file cut while it was open) or a system call fails.
CopyMethod CopyFileBytes(int sourceFd, int64_t sourceOffset, int targetFd, int64_t targetOffset, int64_t length);

// CopyFileBytes between two file streams (their buffers flushed first); errors name the files
// by their shown names, a failed read as EPdfError and a failed write as EWriteError.
class FileStream;
CopyMethod CopyFileStream(FileStream& source, FileStream& target, int64_t length);

// The buffered path alone: pread and pwrite in large blocks.
void CopyFileBytesBuffered(int sourceFd, int64_t sourceOffset, int targetFd, int64_t targetOffset, int64_t length);

}  // namespace pdfparavel
