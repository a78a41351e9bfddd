#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

class TStopRequest;

// What makes two paths the same file: device and inode, whatever the spelling.
struct FileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path leads to (links followed); none when it does not exist.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);
std::optional<FileIdentity> IdentityOfHandle(int fd);

// The last component of a path.
std::string_view FileNamePart(std::string_view path);
// The extension of a path: the text from the last "." of its last component, or empty.
std::string_view ExtensionOf(std::string_view path);
// True when the extension of path equals extension (with its "."), ignoring letter case.
bool HasExtension(std::string_view path, std::string_view extension);

bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// True when the file exists and has no write permission bit at all. Not access():
// the program may run as root, for whom access() always says yes.
bool IsReadOnly(const std::string& path);
// True when another open file description holds a lock on the file that conflicts with writing.
bool IsLockedByOther(const std::string& path);
// True when another open file description holds a write lock on the file (readers' locks
// do not count: the program's own reader holds one on the file it has open).
bool IsWriteLockedByOther(const std::string& path);

// Writes or reads all of `bytes` at `offset` without moving the descriptor's offset, going on
// after interruptions and short calls. False with errno set when a call fails; a write that takes
// nothing and a read that meets the end say EIO.
bool WriteAllAt(int fd, std::string_view bytes, int64_t offset);
bool ReadAllAt(int fd, std::string& bytes, int64_t offset);

// Takes the write lock of the whole file for this open description (an OFD lock, so threads do
// not share it); false when another open description holds any lock on the file.
bool LockForWriting(int fd);

// What a second save of a file being saved elsewhere is told when its wait is over.
inline constexpr std::string_view kSaveInProgressMessage =
    "このファイルは別の保存が終わらないため保存できませんでした。しばらく待ってからもう一度保存してください。";

// Held by a save of a file in place from before it reads the file until its replacement stands,
// so that saves of one file by several programs (or workers) take turns and each reads what the
// one before wrote. A BSD lock (flock): it never meets the reader's own record locks.
class TSaveLock {
public:
    // Waits up to `wait` for the saves ahead; past that, throws EFileCreateError naming `path`
    // with kSaveInProgressMessage. Where `path` is no plain file there is nothing to take turns on
    // and nothing is locked (the save gives the reason). Throws EInterrupted when `stop` is
    // requested while it waits.
    TSaveLock(const std::string& path, std::chrono::milliseconds wait, const TStopRequest* stop = nullptr);
    ~TSaveLock();
    TSaveLock(const TSaveLock&) = delete;
    TSaveLock& operator=(const TSaveLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace pdfparavel
