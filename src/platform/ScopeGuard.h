#pragma once

// Scope guards shared by every layer.

#include "platform/Stream.h"

#include <cstdint>

namespace pdfparavel {

// Puts a stream back where it stood, on every way out of a scope, also when an error passes.
class PositionKeeper {
public:
    explicit PositionKeeper(ByteStream& stream) : stream_(stream), position_(stream.Position()) {}
    ~PositionKeeper()
    {
        try {
            stream_.Seek(position_);
        } catch (...) {
            // The position was valid when it was taken; a destructor cannot report anyway.
        }
    }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    ByteStream& stream_;
    int64_t position_;
};

}  // namespace pdfparavel
