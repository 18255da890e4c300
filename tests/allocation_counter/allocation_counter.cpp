// Replaces the global allocation functions of the program with counting ones. They live alone in
// this file, so that no caller inlines them.
#include "tests/allocation_counter/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

// One counter per thread: other threads' allocations do not disturb a reading, and no atomics are
// needed.
thread_local unsigned long long newCalls = 0;

void* Allocate(std::size_t size) {
    ++newCalls;
    // malloc(0) may return null, which would be taken for exhaustion, so an empty request asks for
    // one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    ++newCalls;
    const std::size_t align = std::size_t(alignment);
    // The size is rounded up to a multiple of the alignment: 20 bytes at 16 become (20 + 15) / 16
    // * 16 = 32.
    void* p = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

// The count is not reset, so the cost of a piece of code is the difference between two readings.
unsigned long long ThisThreadNewCalls() { return newCalls; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Reports failure by null, so it cannot go through Allocate, which throws.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++newCalls;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++newCalls;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }

// free accepts blocks from both malloc and aligned_alloc, so no form needs its size or alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
