/*
 * Saves an update into the open file itself. A TUpdateImage holds the new bytes in memory: blank
 * pieces laid over ranges of the old content, and a tail past its old end. Reading the image gives
 * the file as it will look after saving, and TUpdateImageView is a read-only cursor over it.
 * ApplyUpdateImage checks that the file is unchanged, records the old bytes in a journal, then
 * appends and syncs the tail and writes the blanks over the old bytes. InPlaceChange keeps the way
 * back, and LentLock returns the reader's lock on every exit.
 */
#include "writer/AppendInPlace.h"

#include "platform/AppendJournal.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "writer/SafeTarget.h"
#include "writer/WriterMessages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace pdfparavel {

namespace {

// Bytes at or past the base come from the tail; bytes below it come from the file with blank
// pieces copied over them. The count returned can be smaller than asked when the file ends before
// the base.
size_t ReadImageAt(const TUpdateImage& image, int fd, int64_t position, void* buffer, size_t count)
{
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    const int64_t base = image.BaseSize();
    while (done < count && position < image.Size()) {
        if (position >= base) {
            const auto from = static_cast<size_t>(position - base);
            const size_t take = std::min(count - done, image.Appended().size() - from);
            std::memcpy(out + done, image.Appended().data() + from, take);
            done += take;
            position += static_cast<int64_t>(take);
            continue;
        }
        // Capped at the base, so file bytes beyond it are never read as part of the image.
        const auto want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count - done), base - position));
        ssize_t got;
        do {
            got = ::pread(fd, out + done, want, position);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            throw EPdfError("ファイルの読み込みに失敗しました。(" + std::string(std::strerror(errno)) + ")", -1,
                            position);
        if (got == 0)
            break;
        // The blanks stand over the old bytes they replace.
        const int64_t end = position + got;
        const auto& blanks = image.Blanks();
        // WriteBlank keeps pieces from overlapping or touching, so only the piece starting at or
        // before position can cover it, hence one step back. Example: a piece at 100 of 10 bytes
        // and a read from 105 put its bytes 5 to 9 in out[0..4].
        auto it = blanks.upper_bound(position);
        if (it != blanks.begin())
            --it;
        for (; it != blanks.end() && it->first < end; ++it) {
            const int64_t from = std::max(position, it->first);
            const int64_t to = std::min(end, it->first + static_cast<int64_t>(it->second.size()));
            if (from < to)
                std::memcpy(out + done + (from - position), it->second.data() + (from - it->first),
                            static_cast<size_t>(to - from));
        }
        done += static_cast<size_t>(got);
        position = end;
    }
    return done;
}

[[noreturn]] void RaiseNotWritable()
{
    throw EWriteError("この読み取り用の表示には書き込めません。");
}

// The writer's side of one in-place change: every byte written, every old byte it replaced, and
// the way back to the file as it was.
class InPlaceChange {
public:
    InPlaceChange(int fd, int64_t oldSize, std::string shownName)
        : fd_(fd), oldSize_(oldSize), shownName_(std::move(shownName))
    {
    }

    void Write(int64_t offset, std::string_view bytes)
    {
        if (!WriteAllAt(fd_, bytes, offset))
            Fail(errno);
    }

    std::string Read(int64_t offset, size_t count) const
    {
        std::string bytes(count, '\0');
        if (!ReadAllAt(fd_, bytes, offset))
            Fail(errno);
        return bytes;
    }

    // Writes over old bytes, keeping them for the way back first.
    void Replace(int64_t offset, std::string_view bytes)
    {
        // The old bytes are read before the write; the other order would keep the new bytes as the
        // way back.
        replaced_.emplace_back(offset, Read(offset, bytes.size()));
        Write(offset, bytes);
    }

    void Sync()
    {
        if (::fsync(fd_) != 0)
            Fail(errno);
    }

    // The old bytes back where blanks went, the old length, on disk. False when a step failed.
    bool RollBack() noexcept
    {
        bool whole = true;
        // Reverse order, so a range replaced twice gets its oldest bytes last. The call comes
        // before "&& whole", so every step runs even after an earlier one failed; truncation then
        // drops the tail.
        for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it)
            whole = WriteAllAt(fd_, it->second, it->first) && whole;
        whole = ::ftruncate(fd_, oldSize_) == 0 && whole;
        return ::fsync(fd_) == 0 && whole;
    }

private:
    [[noreturn]] void Fail(int error) const { throw EWriteError(shownName_ + "\n" + WriteFailureText(error)); }

    int fd_;
    int64_t oldSize_;
    std::string shownName_;
    std::vector<std::pair<int64_t, std::string>> replaced_;
};

// The descriptor of the change, and the reader's lock given back, on every way out.
class LentLock {
public:
    LentLock(int fd, FileStream& reader) : fd_(fd), reader_(reader) {}
    ~LentLock()
    {
        ::close(fd_);
        // The reader's lock again; a program that took the file meanwhile keeps it.
        reader_.RetakeLock();
    }
    LentLock(const LentLock&) = delete;
    LentLock& operator=(const LentLock&) = delete;

private:
    int fd_;
    FileStream& reader_;
};

}  // namespace

void TUpdateImage::Seek(int64_t position)
{
    if (position < 0)
        RaiseBeforeStart(position);
    position_ = position;
}

size_t TUpdateImage::Read(void* buffer, size_t count)
{
    const size_t got = ReadImageAt(*this, fd_, position_, buffer, count);
    position_ += static_cast<int64_t>(got);
    return got;
}

void TUpdateImage::Write(const void* buffer, size_t count)
{
    const std::string_view bytes(static_cast<const char*>(buffer), count);
    // Example: base 1000, a 10-byte tail, and 20 bytes written at 995. The first 5 become a blank
    // piece at 995; the other 15 overwrite the tail from 0 and lengthen it to 15.
    const size_t below =
        position_ < baseSize_
            ? static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), baseSize_ - position_))
            : 0;
    if (below > 0)
        WriteBlank(position_, bytes.substr(0, below));
    if (below < count) {
        const int64_t at = std::max(position_, baseSize_) - baseSize_;
        const auto offset = static_cast<size_t>(at);
        // A write that starts beyond the tail's end leaves zero bytes in the gap.
        if (appended_.size() < offset)
            appended_.resize(offset, '\0');
        appended_.replace(offset, std::min(appended_.size() - offset, count - below), bytes.substr(below));
    }
    position_ += static_cast<int64_t>(count);
}

void TUpdateImage::SetSize(int64_t size)
{
    // The old content is never cut: only what is appended may shrink or grow.
    if (size < baseSize_)
        throw EWriteError("ファイルの元の内容は切り詰められません。");
    appended_.resize(static_cast<size_t>(size - baseSize_), '\0');
    position_ = std::min(position_, Size());
}

void TUpdateImage::WriteBlank(int64_t offset, std::string_view bytes)
{
    // The pieces that overlap or touch the new one become one piece with it.
    const int64_t end = offset + static_cast<int64_t>(bytes.size());
    // The piece before the new one joins when its end reaches offset, then every piece starting no
    // later than end joins. Example: "ab" at 10, "xyz" at 20 and "cdefghij" written at 12 become
    // "abcdefghijxyz" at 10.
    auto first = blanks_.upper_bound(offset);
    if (first != blanks_.begin() &&
        std::prev(first)->first + static_cast<int64_t>(std::prev(first)->second.size()) >= offset)
        --first;
    int64_t start = offset;
    int64_t stop = end;
    auto last = first;
    for (; last != blanks_.end() && last->first <= end; ++last) {
        start = std::min(start, last->first);
        stop = std::max(stop, last->first + static_cast<int64_t>(last->second.size()));
    }
    std::string merged(static_cast<size_t>(stop - start), '\0');
    for (auto it = first; it != last; ++it)
        merged.replace(static_cast<size_t>(it->first - start), it->second.size(), it->second);
    // Written last, so the new bytes win where they overlap old pieces.
    merged.replace(static_cast<size_t>(offset - start), bytes.size(), bytes);
    blanks_.erase(first, last);
    blanks_.emplace(start, std::move(merged));
}

void TUpdateImageView::Seek(int64_t position)
{
    if (position < 0)
        RaiseBeforeStart(position);
    position_ = position;
}

size_t TUpdateImageView::Read(void* buffer, size_t count)
{
    // ReadAt leaves the image's own position alone, so a view and the image read independently.
    const size_t got = image_.ReadAt(position_, buffer, count);
    position_ += static_cast<int64_t>(got);
    return got;
}

void TUpdateImageView::Write(const void*, size_t)
{
    RaiseNotWritable();
}

void TUpdateImageView::SetSize(int64_t)
{
    RaiseNotWritable();
}

size_t TUpdateImage::ReadAt(int64_t position, void* buffer, size_t count) const
{
    return ReadImageAt(*this, fd_, position, buffer, count);
}

void ApplyUpdateImage(const std::string& path, const std::string& shownName, FileStream& reader,
                      const FileIdentity& identity, const TUpdateImage& image, const TSaveBatch* batch)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        throw EFileCreateError(shownName + "\nファイルを作成できませんでした。(" + std::strerror(error) + ")", error);
    }
    // The lock is let go only once open has succeeded, and LentLock takes it back on every later
    // exit.
    reader.ReleaseLock();
    const LentLock lent(fd, reader);
    if (!LockForWriting(fd))
        throw EFileCreateError(shownName + "\nこのファイルは他のプロセスが使用中です。");
    struct stat info {};
    // A file with a different identity or length no longer fits the image's offsets.
    if (IdentityOfHandle(fd) != identity || ::fstat(fd, &info) != 0 || info.st_size != image.BaseSize())
        throw EPdfError(std::string(message::kReplacedWhileSaving));
    ThrowIfStopped(batch);
    InPlaceChange change(fd, image.BaseSize(), shownName);
    std::vector<TReplacedBytes> replaced;
    for (const auto& [offset, bytes] : image.Blanks())
        replaced.push_back({offset, change.Read(offset, bytes.size()), bytes});
    // From here until the record goes, a process killed half way leaves the way back on disk.
    TAppendJournal journal(identity, image.BaseSize(), image.Size(), replaced, shownName);
    try {
        // The tail lies past the old end, so the old content stays whole until the blanks are
        // written; a failure up to here needs only truncation.
        change.Write(image.BaseSize(), image.Appended());
        change.Sync();
        // The appended update stands on disk; a stop now still puts the file back as it was.
        ThrowIfStopped(batch);
        for (const TReplacedBytes& piece : replaced)
            change.Replace(piece.Offset, piece.New);
        change.Sync();
        // A record left behind would undo the finished change at the next open.
        if (!journal.Remove())
            throw EWriteError(shownName + "\n" + WriteFailureText(errno));
    } catch (const EWriteError& error) {
        // When the rollback fails, the journal stays so the next open can still undo the change.
        if (!change.RollBack())
            throw EWriteError(std::string(error.what()) + "\n元の内容に戻せなかった可能性があります。");
        journal.Remove();
        throw;
    } catch (...) {
        // Other errors, such as a stop, also roll back; the journal goes only when the rollback
        // was whole.
        if (change.RollBack())
            journal.Remove();
        throw;
    }
}

}  // namespace pdfparavel
