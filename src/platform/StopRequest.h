#pragma once

// The user's request to stop a running command (an interrupt or a termination signal). The
// command owns it; its saves look at it between their steps and give up, and the owners of
// their temporary files remove them on the way out.

#include <atomic>
#include <stdexcept>

namespace pdfparavel {

// Thrown by a save that stopped because the user asked. No EParavelError: no catch meant for a
// failed save may take it for one and go on with the next file.
class EInterrupted : public std::runtime_error {
public:
    EInterrupted() : std::runtime_error("中断しました。") {}
};

class TStopRequest {
public:
    // The first request is the one kept: its signal decides the exit status.
    void Request(int signal) noexcept
    {
        int none = 0;
        signal_.compare_exchange_strong(none, signal);
    }
    bool Requested() const noexcept { return signal_.load() != 0; }
    // The signal that asked, 0 while nobody asked.
    int Signal() const noexcept { return signal_.load(); }
    void ThrowIfRequested() const
    {
        if (Requested())
            throw EInterrupted();
    }

private:
    std::atomic<int> signal_{0};
};

}  // namespace pdfparavel
