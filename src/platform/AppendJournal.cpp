#include "platform/AppendJournal.h"

#include "platform/Errors.h"
#include "platform/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace pdfparavel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "%PDFParavel append record 1\n";
constexpr std::string_view kEnd = "%end\n";
// The replaced bytes are an old information dictionary and an old XMP packet (readable packets are
// at most a few megabytes); a larger record is none of ours and is not read.
constexpr int64_t kMaxRecord = 64 << 20;

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Makes a creation or removal in the folder durable; a file system that cannot sync a folder says
// EINVAL, and there is nothing more to be done there.
bool SyncFolderOf(const std::string& path)
{
    const int fd = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

std::string Encode(int64_t oldSize, int64_t newSize, const std::vector<TReplacedBytes>& replaced)
{
    std::string record(kMagic);
    record += std::to_string(oldSize) + " " + std::to_string(newSize) + " " + std::to_string(replaced.size()) + "\n";
    for (const TReplacedBytes& piece : replaced) {
        record += std::to_string(piece.Offset) + " " + std::to_string(piece.Old.size()) + "\n";
        record += piece.Old;
        record += piece.New;
    }
    record += kEnd;
    return record;
}

// Reads the record as Encode wrote it, every number and length checked against what is left.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : rest_(bytes) {}

    bool Literal(std::string_view text)
    {
        if (!rest_.starts_with(text))
            return false;
        rest_.remove_prefix(text.size());
        return true;
    }
    bool Number(int64_t& value, char after)
    {
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (error != std::errc() || end == rest_.data() || value < 0 || end == rest_.data() + rest_.size() ||
            *end != after)
            return false;
        rest_.remove_prefix(static_cast<size_t>(end - rest_.data()) + 1);
        return true;
    }
    bool Bytes(int64_t length, std::string& out)
    {
        if (length < 0 || static_cast<uint64_t>(length) > rest_.size())
            return false;
        out.assign(rest_.substr(0, static_cast<size_t>(length)));
        rest_.remove_prefix(static_cast<size_t>(length));
        return true;
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

struct Record {
    int64_t OldSize = 0;
    int64_t NewSize = 0;
    std::vector<TReplacedBytes> Replaced;
};

bool Decode(std::string_view bytes, Record& record)
{
    RecordReader reader(bytes);
    int64_t count = 0;
    if (!reader.Literal(kMagic) || !reader.Number(record.OldSize, ' ') || !reader.Number(record.NewSize, ' ') ||
        !reader.Number(count, '\n') || record.NewSize < record.OldSize)
        return false;
    for (int64_t i = 0; i < count; ++i) {
        TReplacedBytes piece;
        int64_t length = 0;
        if (!reader.Number(piece.Offset, ' ') || !reader.Number(length, '\n') || !reader.Bytes(length, piece.Old) ||
            !reader.Bytes(length, piece.New) || piece.Offset > record.OldSize - length)
            return false;
        record.Replaced.push_back(std::move(piece));
    }
    return reader.Literal(kEnd) && reader.AtEnd();
}

// The file still holds what the change left, however far it went: a length from the old to the
// new one, and in each replaced place only old or new bytes.
bool FileFits(int fd, const Record& record)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < record.OldSize || info.st_size > record.NewSize)
        return false;
    for (const TReplacedBytes& piece : record.Replaced) {
        std::string now(piece.Old.size(), '\0');
        if (!ReadAllAt(fd, now, piece.Offset))
            return false;
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != piece.Old[i] && now[i] != piece.New[i])
                return false;
    }
    return true;
}

bool PutBack(int fd, const Record& record)
{
    for (const TReplacedBytes& piece : record.Replaced)
        if (!WriteAllAt(fd, piece.Old, piece.Offset))
            return false;
    return ::ftruncate(fd, record.OldSize) == 0 && ::fsync(fd) == 0;
}

// /var/tmp outlives a restart (a tmpfs /tmp does not, and a machine that stops half way is what
// the record is for) and is the same folder whatever TMPDIR the next process has.
fs::path JournalFolder()
{
    std::error_code ignored;
    if (fs::is_directory("/var/tmp", ignored))
        return "/var/tmp";
    return fs::temp_directory_path();
}

}  // namespace

std::string AppendJournalPath(const FileIdentity& file)
{
    return (JournalFolder() /
            (".pdfparavel-" + std::to_string(file.Device) + "-" + std::to_string(file.Inode) + ".append"))
        .string();
}

TAppendJournal::TAppendJournal(const FileIdentity& file, int64_t oldSize, int64_t newSize,
                               const std::vector<TReplacedBytes>& replaced, const std::string& shownName)
{
    const auto fail = [&](int error) {
        throw EWriteError(shownName + "\n保存が途中で止まった時に元に戻すための記録を作れませんでした。(" +
                          std::string(std::strerror(error)) + ")");
    };
    try {
        path_ = AppendJournalPath(file);
    } catch (const fs::filesystem_error& error) {
        fail(error.code().value());
    }
    const std::string record = Encode(oldSize, newSize, replaced);
    if (static_cast<int64_t>(record.size()) > kMaxRecord)
        fail(EFBIG);
    // The caller holds the file's write lock, so a record already there is a leftover nobody uses.
    ::unlink(path_.c_str());
    const Descriptor fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        fail(errno);
    if (!WriteAllAt(fd.Get(), record, 0) || ::fsync(fd.Get()) != 0 || !SyncFolderOf(path_)) {
        const int error = errno;
        ::unlink(path_.c_str());
        fail(error);
    }
}

bool TAppendJournal::Remove() noexcept
{
    return ::unlink(path_.c_str()) == 0 && SyncFolderOf(path_);
}

void RecoverInterruptedAppend(const std::string& path) noexcept
{
    try {
        const std::optional<FileIdentity> identity = IdentityOfPath(path);
        if (!identity)
            return;
        const std::string journal = AppendJournalPath(*identity);
        struct stat info {};
        if (::lstat(journal.c_str(), &info) != 0)
            return;
        const Descriptor file(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (file.Get() < 0 || IdentityOfHandle(file.Get()) != identity || !LockForWriting(file.Get()))
            return;
        // Under the file's write lock nobody writes the record: it is whole, or its writer died
        // before the change began.
        const Descriptor fd(::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
            info.st_size > kMaxRecord)
            return;
        std::string bytes(static_cast<size_t>(info.st_size), '\0');
        if (!ReadAllAt(fd.Get(), bytes, 0))
            return;
        Record record;
        if (Decode(bytes, record) && FileFits(file.Get(), record) && !PutBack(file.Get(), record))
            return;
        ::unlink(journal.c_str());
        SyncFolderOf(journal);
    } catch (...) {
        // The file is read as it is.
    }
}

}  // namespace pdfparavel
