#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdfparavel {

// Why a write failed, for the user: a full disk said plainly, anything else with the system's text.
std::string WriteFailureText(int error);

class MemoryStream;
class FileStream;

// A seekable byte stream with the two kinds of reads the scanner relies on:
// the plain read reports how much it got, the strict read raises EReadError.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    virtual int64_t Position() const = 0;
    virtual int64_t Size() const = 0;
    // Any position from 0 upwards is allowed; reads beyond the end get nothing.
    // A negative position raises EReadError: nothing is ever read before byte 0.
    virtual void Seek(int64_t position) = 0;
    // Plain read: returns the number of bytes read, 0 at the end. Never raises at the end.
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual void Write(const void* buffer, size_t count) = 0;
    // Cuts or extends the stream; the position is kept unless it would lie beyond the new end.
    virtual void SetSize(int64_t size) = 0;

    // Strict one-byte read.
    uint8_t ReadByte()
    {
        const int byte = ReadByteOrEnd();
        if (byte < 0)
            RaiseAtEnd();
        return static_cast<uint8_t>(byte);
    }
    // Plain one-byte read: the byte, or -1 at the end. The scanner reads everything a byte
    // at a time, so the streams answer from their buffers without the general read.
    virtual int ReadByteOrEnd();
    // Strict read of exactly count bytes.
    void ReadExact(void* buffer, size_t count);
    // Strict read of the bytes [start, end), from wherever the stream stands; the position is
    // left where it was, also when the bytes are not all there (EReadError).
    std::string ReadSpan(int64_t start, int64_t end);
    void Skip(int64_t delta) { Seek(Position() + delta); }
    void WriteText(std::string_view text) { Write(text.data(), text.size()); }

    // The stream as one of the two final classes the scanner reads nearly everything from, so
    // it can read their bytes without a virtual call each; null when it is another class.
    // (A virtual call here is cheaper than a dynamic_cast on every lexer made.)
    virtual MemoryStream* AsMemoryStream() { return nullptr; }
    virtual FileStream* AsFileStream() { return nullptr; }

protected:
    [[noreturn]] static void RaiseBeforeStart(int64_t position);

private:
    [[noreturn]] void RaiseAtEnd() const;
};

class MemoryStream final : public ByteStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
    explicit MemoryStream(std::string_view bytes) : data_(bytes.begin(), bytes.end()) {}

    int64_t Position() const override { return position_; }
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    // Inline: the lexer steps back a byte after most tokens.
    void Seek(int64_t position) override
    {
        if (position < 0)
            RaiseBeforeStart(position);
        position_ = position;
    }
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    void SetSize(int64_t size) override;
    int ReadByteOrEnd() override
    {
        if (position_ >= Size())
            return -1;
        return data_[static_cast<size_t>(position_++)];
    }

    MemoryStream* AsMemoryStream() override { return this; }
    const std::vector<uint8_t>& Data() const { return data_; }
    std::string Text() const { return std::string(data_.begin(), data_.end()); }

private:
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
};

// A buffered file stream: one system call per buffer, not per byte.
class FileStream final : public ByteStream {
public:
    enum class Mode {
        // Read only. Others may read the file but not write it while this stream
        // is open: the stream holds an open-file-description read lock.
        ReadShared,
        // Read and write a new file that must not exist yet (created with mode 0666 less the umask).
        CreateNew,
        // As CreateNew, but only the owner may read or write the file (0600) until its
        // mode is changed: a temporary copy of a private document stays private.
        CreatePrivate,
        // Read and write an existing file.
        ReadWrite,
    };

    // `shownName` names the file in error messages when the path is not the one the
    // user chose (a temporary file standing in for it).
    FileStream(const std::string& path, Mode mode, const std::string& shownName = {});
    ~FileStream() override;

    int64_t Position() const override { return position_; }
    int64_t Size() const override;
    void Seek(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    void SetSize(int64_t size) override;
    FileStream* AsFileStream() override { return this; }
    int ReadByteOrEnd() override
    {
        // Straight from the read buffer when nothing is waiting to be written.
        const int64_t offset = position_ - readStart_;
        if (!writeBuffer_.empty() || offset < 0 || offset >= static_cast<int64_t>(readLength_))
            return ByteStream::ReadByteOrEnd();
        ++position_;
        return readBuffer_[static_cast<size_t>(offset)];
    }

    // Writes buffered bytes to the file.
    void Flush();
    // Flushes and asks the kernel to put the data on disk.
    void Sync();
    // Flushes and closes the file, raising EWriteError when either fails; nothing
    // may be done with the stream afterwards.
    void Close();
    int Handle() const { return fd_; }
    // Lends the stream's lock to a writer of this process: a change made in place through another
    // descriptor would otherwise meet this stream's own read lock as if another program held it.
    // RetakeLock takes the stream's lock again and says whether it could.
    void ReleaseLock();
    bool RetakeLock();
    const std::string& Path() const { return path_; }
    // The name errors give the file.
    const std::string& ShownName() const { return shownName_; }

private:
    void DropReadBuffer();
    bool FillReadBuffer();
    void FlushWriteBuffer();
    [[noreturn]] void RaiseWriteError(int error, int64_t offset) const;

    std::string path_;
    std::string shownName_;
    int fd_ = -1;
    bool writable_ = false;
    int64_t position_ = 0;
    // Read buffer: bytes [readStart_, readStart_ + readLength_) of the file, in a buffer
    // allocated once.
    std::vector<uint8_t> readBuffer_;
    size_t readLength_ = 0;
    // How much the next refill reads: small after a jump (a parser visiting objects all over
    // a file reads a few hundred bytes at each), doubling while reading goes on in order.
    size_t readAhead_ = 0;
    int64_t readStart_ = 0;
    // Write buffer: bytes to be written at writeStart_.
    std::vector<uint8_t> writeBuffer_;
    int64_t writeStart_ = 0;
    mutable int64_t size_ = -1;
};

}  // namespace pdfparavel
