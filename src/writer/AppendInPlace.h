#pragma once

// A save in place where the file's folder takes no new file: the update is appended to the file
// itself. First the whole new file is composed as an image (the old bytes as they are on disk,
// the bytes the update blanks inside them, the appended bytes) and read back; then the appended
// bytes go to disk, and only once they are there the blanks are written over the old bytes.
// Any failure on the way puts the file back as it was: its old length, and its old bytes where
// blanks were written.

#include "platform/FileSystem.h"
#include "platform/Stream.h"

#include <cstdint>
#include <map>
#include <string>

namespace pdfparavel {

class TSaveBatch;

// The file as the update would make it, without touching it: reads of the old part come from
// the file (through its own descriptor, so that no reader's position moves), with the blanks
// written over them; writes below the old end are kept as blanks, writes from it on are the
// appended bytes.
class TUpdateImage final : public ByteStream {
public:
    TUpdateImage(int baseFd, int64_t baseSize) : fd_(baseFd), baseSize_(baseSize) {}

    int64_t Position() const override { return position_; }
    int64_t Size() const override { return baseSize_ + static_cast<int64_t>(appended_.size()); }
    void Seek(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    void SetSize(int64_t size) override;

    // A read that moves no position, for the views of the image.
    size_t ReadAt(int64_t position, void* buffer, size_t count) const;
    int64_t BaseSize() const { return baseSize_; }
    const std::string& Appended() const { return appended_; }
    // Offset -> bytes written over the old content; the pieces never overlap.
    const std::map<int64_t, std::string>& Blanks() const { return blanks_; }

private:
    void WriteBlank(int64_t offset, std::string_view bytes);

    int fd_;
    int64_t baseSize_;
    int64_t position_ = 0;
    std::string appended_;
    std::map<int64_t, std::string> blanks_;
};

// A second reader of the same image, for reading it back while the image itself stays as it is.
class TUpdateImageView final : public ByteStream {
public:
    explicit TUpdateImageView(const TUpdateImage& image) : image_(image) {}

    int64_t Position() const override { return position_; }
    int64_t Size() const override { return image_.Size(); }
    void Seek(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    void SetSize(int64_t size) override;

private:
    const TUpdateImage& image_;
    int64_t position_ = 0;
};

// Puts an update image into the file it was made from. `reader` is this process's own reader of
// the file: its read lock is lent to the change for its time, so that only another program's
// lock can stop it (and is then named as such). The file must still be `identity`, of the
// image's old size. Throws EWriteError (the file as it was) when a write or a sync fails,
// EPdfError when the file was replaced or changed since it was read, EFileCreateError when
// another program holds the file, EInterrupted when the user asked to stop before the blanks.
void ApplyUpdateImage(const std::string& path, const std::string& shownName, FileStream& reader,
                      const FileIdentity& identity, const TUpdateImage& image, const TSaveBatch* batch);

}  // namespace pdfparavel
