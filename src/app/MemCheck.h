#pragma once

// The leak counter. It counts the memory blocks that the program's own code
// acquires and releases, and reports blocks still held when the program ends.
//
// What counts as the program's own: blocks acquired by operator new while a
// TCountingScope is open on the thread (the window binding opens one around every
// call into the form logic, which includes the reader, model and writer) and no
// TToolkitScope is open inside it (the shell services open one around each call
// into Qt). The toolkit's own allocations, long-lived caches among them, are not
// counted. Each block remembers whether it was counted, so a block is taken off
// the count wherever it is released.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdfparavel {

inline constexpr std::string_view LeakCaption = "メモリーリークエラー";
inline constexpr std::string_view LeakTextSuffix = " 回メモリーを解放し忘れています";

// The three entry points of a memory manager.
struct TMemoryManager {
    void* (*GetMem)(size_t size) = nullptr;
    int (*FreeMem)(void* block) = nullptr;
    void* (*ReallocMem)(void* block, size_t size) = nullptr;
};

// The C library's allocator as a memory manager.
TMemoryManager SystemMemoryManager();

// The unit's own decimal conversion: empty for 0, "-" before a negative number.
std::string CountToText(int32_t count);
// The leak box text for a count above 0.
std::string LeakText(int32_t count);

// The counting rules over an underlying memory manager.
class TMemCheck {
public:
    explicit TMemCheck(TMemoryManager savedManager) : savedManager_(savedManager) {}

    void* CountingGetMem(size_t size);
    int CountingFreeMem(void* block);
    void* CountingReallocMem(void* block, size_t size);

    int32_t BlockCount() const { return blockCount_.load(std::memory_order_relaxed); }
    // The leak box text when blocks remain, none otherwise.
    std::optional<std::string> LeakReport() const;

private:
    void Add(int32_t delta) { blockCount_.fetch_add(delta, std::memory_order_relaxed); }

    TMemoryManager savedManager_;
    // Atomic instead of a lock: hooks may run on any thread, and an atomic update
    // costs a single-threaded run nothing extra.
    std::atomic<int32_t> blockCount_{0};
};

// The process-wide counter behind operator new. Start installs a fresh counter
// over the C library's allocator; Stop removes it first and then returns the
// leak box text when blocks remain. Without the operator new replacement
// (MemCheckNew.cpp) linked in, nothing is ever counted.
void StartMemCheck();
std::optional<std::string> StopMemCheck();
int32_t MemCheckBlockCount();

// Marks the program's own code on this thread.
class TCountingScope {
public:
    TCountingScope();
    ~TCountingScope();
    TCountingScope(const TCountingScope&) = delete;
    TCountingScope& operator=(const TCountingScope&) = delete;

private:
    bool saved_;
};

// Marks a call into the toolkit inside the program's own code.
class TToolkitScope {
public:
    TToolkitScope();
    ~TToolkitScope();
    TToolkitScope(const TToolkitScope&) = delete;
    TToolkitScope& operator=(const TToolkitScope&) = delete;

private:
    bool saved_;
};

// The allocation functions that the operator new replacement calls.
void* MemCheckAllocate(size_t size) noexcept;
void MemCheckRelease(void* block) noexcept;

}  // namespace pdfparavel
