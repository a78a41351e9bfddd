/*
 * Counts the blocks operator new hands out while the program's own code runs. Each block carries a
 * header that names the counting run that took it, if any. MemCheckAllocate picks that run from
 * the thread's flag and the process-wide active generation; TCountingScope sets the flag and
 * TToolkitScope clears it. StartMemCheck must come before any counting, and StopMemCheck ends the
 * run and reports what remains.
 */
#include "app/MemCheck.h"

#include <cstdlib>
#include <limits>

namespace pdfparavel {

namespace {

void* SystemGetMem(size_t size)
{
    return std::malloc(size);
}

int SystemFreeMem(void* block)
{
    std::free(block);
    return 0;
}

void* SystemReallocMem(void* block, size_t size)
{
    return std::realloc(block, size);
}

// Each block starts with this header, which keeps the default new alignment: the
// generation of the counter that counted it, 0 when none did.
struct alignas(alignof(std::max_align_t)) TBlockHeader {
    uint64_t Generation;
};

// The process-wide state behind operator new, which cannot be handed a context.
// All of it is constant-initialised, so allocations during static start-up are safe.
std::optional<TMemCheck> processCheck;
std::atomic<uint64_t> activeGeneration{0};
uint64_t lastGeneration = 0;
thread_local bool countingOnThread = false;

}  // namespace

TMemoryManager SystemMemoryManager()
{
    return {SystemGetMem, SystemFreeMem, SystemReallocMem};
}

std::string CountToText(int32_t count)
{
    std::string text;
    // Widened to 64 bits so that negating the smallest int32_t cannot overflow: -42 becomes 42,
    // builds "2" and then "42", and gets its "-" below.
    int64_t rest = count < 0 ? -int64_t{count} : int64_t{count};
    while (rest != 0) {
        text.insert(text.begin(), static_cast<char>('0' + rest % 10));
        rest /= 10;
    }
    if (count < 0)
        text.insert(text.begin(), '-');
    return text;
}

std::string LeakText(int32_t count)
{
    return CountToText(count) + std::string(LeakTextSuffix);
}

void* TMemCheck::CountingGetMem(size_t size)
{
    void* block = savedManager_.GetMem(size);
    if (block)
        Add(1);
    return block;
}

int TMemCheck::CountingFreeMem(void* block)
{
    const int result = savedManager_.FreeMem(block);
    if (block)
        Add(-1);
    return result;
}

void* TMemCheck::CountingReallocMem(void* block, size_t size)
{
    void* moved = savedManager_.ReallocMem(block, size);
    // A block that stays in place keeps its count. A move counts as one release and one
    // acquisition, and a null block in adds only the new one.
    if (moved != block) {
        if (block)
            Add(-1);
        if (moved)
            Add(1);
    }
    return moved;
}

std::optional<std::string> TMemCheck::LeakReport() const
{
    const int32_t count = BlockCount();
    if (count <= 0)
        return std::nullopt;
    return LeakText(count);
}

void StartMemCheck()
{
    // Clearing the generation first sends allocations made while the counter is replaced to
    // malloc, uncounted. The new generation number then keeps blocks of an earlier run off the new
    // count.
    activeGeneration.store(0);
    processCheck.emplace(SystemMemoryManager());
    activeGeneration.store(++lastGeneration);
}

std::optional<std::string> StopMemCheck()
{
    activeGeneration.store(0);
    return processCheck ? processCheck->LeakReport() : std::nullopt;
}

int32_t MemCheckBlockCount()
{
    return processCheck ? processCheck->BlockCount() : 0;
}

TCountingScope::TCountingScope() : saved_(countingOnThread)
{
    // The previous flag is saved so that nested scopes restore the outer state when they close.
    countingOnThread = true;
}

TCountingScope::~TCountingScope()
{
    countingOnThread = saved_;
}

TToolkitScope::TToolkitScope() : saved_(countingOnThread)
{
    countingOnThread = false;
}

TToolkitScope::~TToolkitScope()
{
    countingOnThread = saved_;
}

void* MemCheckAllocate(size_t size) noexcept
{
    // Refuses sizes that would overflow once the header is added, and a null result then goes
    // through operator new's handler loop.
    if (size > std::numeric_limits<size_t>::max() - sizeof(TBlockHeader))
        return nullptr;
    const size_t total = size + sizeof(TBlockHeader);
    const uint64_t generation = countingOnThread ? activeGeneration.load() : 0;
    void* block = generation != 0 ? processCheck->CountingGetMem(total) : std::malloc(total);
    if (!block)
        return nullptr;
    auto* header = static_cast<TBlockHeader*>(block);
    header->Generation = generation;
    // The header's alignment makes its size a multiple of max_align_t's alignment, so the address
    // after it keeps new's default alignment. With a 16-byte header, a request of 10 takes 26
    // bytes.
    return header + 1;
}

void MemCheckRelease(void* block) noexcept
{
    if (!block)
        return;
    auto* header = static_cast<TBlockHeader*>(block) - 1;
    const uint64_t generation = header->Generation;
    // A counted block leaves the count only under the run that counted it. The counter's manager
    // is malloc, so every other block goes to std::free directly.
    if (generation != 0 && generation == activeGeneration.load())
        processCheck->CountingFreeMem(header);
    else
        std::free(header);
}

}  // namespace pdfparavel
