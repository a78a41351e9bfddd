/*
 * Implements the in-memory and file byte streams the reader scans and the writers fill.
 * MemoryStream keeps a byte vector and a position. FileStream keeps a descriptor under a
 * whole-file OFD lock matching its mode, serves reads from a read buffer refilled by pread at the
 * position, and gathers writes into one contiguous write buffer that pwrite empties at
 * writeStart_. A read flushes pending writes first and a write drops the read buffer, so at most
 * one buffer holds bytes at a time. Writers call Close to learn of failed writes; the destructor
 * cannot report them.
 */
#include "Stream.h"

#include "Errors.h"
#include "ScopeGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pdfparavel {

namespace {

constexpr size_t kReadBufferSize = 64 * 1024;
// A refill after a jump reads 4 KiB; each refill that continues in order doubles it up to
// kReadBufferSize: 4, 8, 16, 32, then 64 KiB.
constexpr size_t kFirstReadSize = 4 * 1024;
constexpr size_t kWriteBufferSize = 1024 * 1024;

std::string SystemErrorText(int error)
{
    return std::strerror(error);
}

// Holds writers off (a read lock) or everybody else (a write lock) for as long as
// the open file description lives. Returns false when another holder is in the way.
bool LockWholeFile(int fd, short type)
{
    // Zeroed as a whole: an OFD lock request needs l_pid to be 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    // A length of 0 covers the file to its end, however far it grows later.
    lock.l_len = 0;
    // F_OFD_SETLK does not wait: it fails at once when a conflicting lock is held.
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

std::string WriteFailureText(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return "ディスクの空き容量が足りないため、ファイルを書き込めませんでした。";
    return "ファイルの書き込みに失敗しました。(" + SystemErrorText(error) + ")";
}

void ByteStream::RaiseAtEnd() const
{
    throw EReadError(Position());
}

int ByteStream::ReadByteOrEnd()
{
    uint8_t byte = 0;
    // Any byte comes back as 0 to 255, so -1 cannot be mistaken for data.
    return Read(&byte, 1) == 1 ? byte : -1;
}

void ByteStream::ReadExact(void* buffer, size_t count)
{
    if (Read(buffer, count) != count)
        throw EReadError(Position());
}

std::string ByteStream::ReadSpan(int64_t start, int64_t end)
{
    // The keeper restores the position also when ReadExact throws.
    const PositionKeeper keeper(*this);
    // A reversed span gives an empty string: start 10 and end 4 read nothing and succeed.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(end - start, 0)), '\0');
    Seek(start);
    ReadExact(bytes.data(), bytes.size());
    return bytes;
}

void ByteStream::RaiseBeforeStart(int64_t position)
{
    throw EReadError(position);
}

size_t MemoryStream::Read(void* buffer, size_t count)
{
    // Seek allows positions past the end; reading there gets nothing.
    if (position_ >= Size())
        return 0;
    const size_t available = static_cast<size_t>(Size() - position_);
    const size_t got = std::min(count, available);
    std::memcpy(buffer, data_.data() + position_, got);
    position_ += static_cast<int64_t>(got);
    return got;
}

void MemoryStream::Write(const void* buffer, size_t count)
{
    // Writing past the end grows the data and zero-fills the gap: 2 bytes at position 10 of 4
    // bytes leave 12 bytes, with bytes 4 to 9 zero.
    const size_t end = static_cast<size_t>(position_) + count;
    if (end > data_.size())
        data_.resize(end);
    // A write of zero bytes copies nothing, but still extends the data out to the position.
    if (count > 0)
        std::memcpy(data_.data() + position_, buffer, count);
    position_ = static_cast<int64_t>(end);
}

void MemoryStream::SetSize(int64_t size)
{
    data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    position_ = std::min(position_, Size());
}

FileStream::FileStream(const std::string& path, Mode mode, const std::string& shownName)
    : path_(path), shownName_(shownName.empty() ? path : shownName)
{
    // O_CLOEXEC keeps the descriptor, and so its lock, out of any child program.
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::ReadShared:
        // A pipe or a device would block the open itself until a writer came.
        flags |= O_RDONLY | O_NONBLOCK;
        break;
    case Mode::CreateNew:
    // O_EXCL makes the open fail when the path exists, a symbolic link included.
    case Mode::CreatePrivate: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    }
    // The permission argument matters only when the file is created; the umask still applies.
    fd_ = ::open(path.c_str(), flags, mode == Mode::CreatePrivate ? 0600 : 0666);
    if (fd_ < 0) {
        // Saved at once: building the message may change errno.
        const int error = errno;
        if (mode == Mode::ReadShared)
            throw EFileOpenError(shownName_ + "\nファイルを開けませんでした。(" + SystemErrorText(error) + ")");
        throw EFileCreateError(shownName_ + "\nファイルを作成できませんでした。(" + SystemErrorText(error) + ")",
                               error);
    }
    struct stat info {};
    // Opening a directory read-only succeeds, so it is refused here.
    if (fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw EFileOpenError(shownName_ + "\nファイルを開けませんでした。(" + SystemErrorText(EISDIR) + ")");
    }
    // Only a plain file has a fixed length to seek in; a pipe or device would hang a read.
    if (mode == Mode::ReadShared && !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw EFileOpenError(shownName_ + "\n通常のファイルではないため開けません。");
    }
    writable_ = mode != Mode::ReadShared;
    // A read lock lets other readers in and keeps writers out; a write lock keeps out every other
    // holder.
    if (!LockWholeFile(fd_, writable_ ? F_WRLCK : F_RDLCK)) {
        ::close(fd_);
        fd_ = -1;
        const std::string text = shownName_ + "\nこのファイルは他のプロセスが使用中です。";
        if (writable_)
            throw EFileCreateError(text);
        throw EFileOpenError(text);
    }
}

void FileStream::ReleaseLock()
{
    if (fd_ >= 0)
        LockWholeFile(fd_, F_UNLCK);
}

bool FileStream::RetakeLock()
{
    // False when the stream is closed or another holder took a conflicting lock meanwhile.
    return fd_ >= 0 && LockWholeFile(fd_, writable_ ? F_WRLCK : F_RDLCK);
}

FileStream::~FileStream()
{
    if (fd_ < 0)
        return;
    try {
        FlushWriteBuffer();
    } catch (...) {
        // A destructor cannot report; a writer calls Close and checks it first.
    }
    ::close(fd_);
}

int64_t FileStream::Size() const
{
    // size_ is -1 while unknown; a failed fstat is cached as 0.
    if (size_ < 0) {
        struct stat info {};
        size_ = fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
    }
    // Buffered bytes past the file's end count: a 100-byte file with 50 bytes pending at 80 has
    // size 130.
    const int64_t pendingEnd = writeStart_ + static_cast<int64_t>(writeBuffer_.size());
    return writeBuffer_.empty() ? size_ : std::max(size_, pendingEnd);
}

void FileStream::Seek(int64_t position)
{
    if (position < 0)
        throw EReadError(position);
    position_ = position;
}

void FileStream::DropReadBuffer()
{
    readLength_ = 0;
    readStart_ = 0;
}

bool FileStream::FillReadBuffer()
{
    // In order means the position stands right after the last buffer: 4096 bytes read from 0,
    // position 4096, next refill reads 8192.
    const bool inOrder = readLength_ > 0 && position_ == readStart_ + static_cast<int64_t>(readLength_);
    readAhead_ = inOrder ? std::min(readAhead_ * 2, kReadBufferSize) : kFirstReadSize;
    if (readBuffer_.size() < kReadBufferSize)
        readBuffer_.resize(kReadBufferSize);
    ssize_t got;
    do {
        // pread leaves the descriptor's own offset alone; it is retried when a signal interrupts
        // it.
        got = ::pread(fd_, readBuffer_.data(), readAhead_, position_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int error = errno;
        // Dropped so bytes from before the failure are not served as current.
        DropReadBuffer();
        throw EPdfError(shownName_ + "\nファイルの読み込みに失敗しました。(" + SystemErrorText(error) + ")", -1,
                        position_);
    }
    readLength_ = static_cast<size_t>(got);
    readStart_ = position_;
    // Zero bytes means the end of the file; readLength_ 0 leaves the buffer empty.
    return got > 0;
}

size_t FileStream::Read(void* buffer, size_t count)
{
    // Flushed first so a read sees bytes written just before it.
    FlushWriteBuffer();
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const int64_t bufferEnd = readStart_ + static_cast<int64_t>(readLength_);
        if (position_ < readStart_ || position_ >= bufferEnd) {
            if (!FillReadBuffer())
                break;
            continue;
        }
        const size_t offset = static_cast<size_t>(position_ - readStart_);
        const size_t take = std::min(count - done, readLength_ - offset);
        std::memcpy(out + done, readBuffer_.data() + offset, take);
        done += take;
        position_ += static_cast<int64_t>(take);
    }
    return done;
}

void FileStream::Write(const void* buffer, size_t count)
{
    if (!writable_)
        throw EWriteError(shownName_ + "\nこのファイルには書き込めません。");
    // The read buffer could hold bytes this write is about to change.
    DropReadBuffer();
    const int64_t pendingEnd = writeStart_ + static_cast<int64_t>(writeBuffer_.size());
    // The buffer holds one contiguous run; a write elsewhere sends the old run out first.
    if (!writeBuffer_.empty() && position_ != pendingEnd)
        FlushWriteBuffer();
    if (writeBuffer_.empty())
        writeStart_ = position_;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    writeBuffer_.insert(writeBuffer_.end(), bytes, bytes + count);
    position_ += static_cast<int64_t>(count);
    if (writeBuffer_.size() >= kWriteBufferSize)
        FlushWriteBuffer();
}

void FileStream::FlushWriteBuffer()
{
    if (writeBuffer_.empty())
        return;
    size_t done = 0;
    while (done < writeBuffer_.size()) {
        const ssize_t put = ::pwrite(fd_, writeBuffer_.data() + done, writeBuffer_.size() - done,
                                     writeStart_ + static_cast<int64_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing is reported as EIO instead of looping forever.
        if (put <= 0) {
            const int error = put < 0 ? errno : EIO;
            writeBuffer_.clear();
            // Part of the buffer may have reached the file, so the size is asked of fstat again.
            size_ = -1;
            RaiseWriteError(error, writeStart_ + static_cast<int64_t>(done));
        }
        done += static_cast<size_t>(put);
    }
    const int64_t end = writeStart_ + static_cast<int64_t>(writeBuffer_.size());
    writeBuffer_.clear();
    // An unknown size stays unknown; the next Size asks fstat.
    if (size_ >= 0)
        size_ = std::max(size_, end);
}

void FileStream::Flush()
{
    FlushWriteBuffer();
}

void FileStream::Sync()
{
    FlushWriteBuffer();
    if (::fsync(fd_) != 0)
        RaiseWriteError(errno, -1);
}

void FileStream::Close()
{
    if (fd_ < 0)
        return;
    // A failed flush still closes the descriptor and sets fd_ to -1, so the destructor closes
    // nothing twice.
    try {
        FlushWriteBuffer();
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
    const int result = ::close(fd_);
    fd_ = -1;
    // A network or quota-checked file system may report a failed write only here.
    if (result != 0 && writable_)
        RaiseWriteError(errno, -1);
}

void FileStream::RaiseWriteError(int error, int64_t offset) const
{
    throw EWriteError(shownName_ + "\n" + WriteFailureText(error), -1, offset);
}

void FileStream::SetSize(int64_t size)
{
    FlushWriteBuffer();
    DropReadBuffer();
    // A negative size cuts the file to 0 bytes.
    if (::ftruncate(fd_, std::max<int64_t>(size, 0)) != 0)
        RaiseWriteError(errno, size);
    size_ = std::max<int64_t>(size, 0);
    position_ = std::min(position_, size_);
}

}  // namespace pdfparavel
