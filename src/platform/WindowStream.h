#pragma once

#include "platform/Errors.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstdint>

namespace pdfparavel {

// The bytes [begin, end) of another stream, read in place and never past `end`: an object
// walked where it stands however large, or a file cut at the end of an earlier revision.
// The other stream must outlive this one.
class WindowStream final : public ByteStream {
public:
    WindowStream(ByteStream& inner, int64_t begin, int64_t end) : inner_(inner), end_(end), position_(begin) {}

    int64_t Position() const override { return position_; }
    int64_t Size() const override { return end_; }
    void Seek(int64_t position) override
    {
        if (position < 0)
            throw EReadError(position);
        position_ = position;
    }
    size_t Read(void* buffer, size_t count) override
    {
        if (position_ >= end_)
            return 0;
        inner_.Seek(position_);
        const size_t got = inner_.Read(buffer, static_cast<size_t>(std::min<int64_t>(end_ - position_, count)));
        position_ += static_cast<int64_t>(got);
        return got;
    }
    int ReadByteOrEnd() override
    {
        if (position_ >= end_)
            return -1;
        if (inner_.Position() != position_)
            inner_.Seek(position_);
        const int byte = inner_.ReadByteOrEnd();
        if (byte >= 0)
            ++position_;
        return byte;
    }
    void Write(const void*, size_t) override { throw EPdfError("読み込み専用です。"); }
    void SetSize(int64_t) override { throw EPdfError("読み込み専用です。"); }

private:
    ByteStream& inner_;
    int64_t end_;
    int64_t position_;
};

}  // namespace pdfparavel
