#pragma once

// Scope guards shared by every layer.

#include "platform/Stream.h"

#include <cstdint>
#include <utility>

namespace pdfparavel {

// Runs `action` on every way out of a scope, also when an error passes. The action must not throw.
template <typename Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action_;
};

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
