// The program's operator new and delete, routed through the leak counter. Linked
// into the window program (and its tests) only.

#include "app/MemCheck.h"

#include <new>

void* operator new(std::size_t size)
{
    // Loops as the standard operator new does: each failure calls the installed new handler, which
    // may free memory, and retries; bad_alloc is thrown once no handler is set.
    while (true) {
        if (void* block = pdfparavel::MemCheckAllocate(size))
            return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Built on the throwing form so that the handler retries apply here too, and the exception
    // becomes a null result.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

// Every delete form, sized or not, array or not, goes to MemCheckRelease, which finds the block's
// header itself and so needs no size.
void operator delete(void* block) noexcept
{
    pdfparavel::MemCheckRelease(block);
}

void operator delete[](void* block) noexcept
{
    pdfparavel::MemCheckRelease(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    pdfparavel::MemCheckRelease(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    pdfparavel::MemCheckRelease(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    pdfparavel::MemCheckRelease(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    pdfparavel::MemCheckRelease(block);
}
