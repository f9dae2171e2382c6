// Block pools for the small things a battle makes and frees by the thousand (objects, components,
// bodies). Blocks of one size come from shared slabs and go back to a free list, so the objects a
// frame walks over stay packed in a few megabytes instead of spreading over the whole heap as shots
// come and go. Single-threaded, like the world that uses it.
#pragma once

#include <cstddef>

namespace qd::pool {

/// Largest block a pool serves; bigger requests go to the heap.
constexpr size_t kLargestBlock = 1024;
/// Every block is aligned to this.
constexpr size_t kAlignment = 16;

/// A block of at least `size` bytes, aligned to kAlignment. Never returns nullptr (throws
/// std::bad_alloc like operator new).
void* Allocate(size_t size);
/// Gives back a block from Allocate with the same size.
void Release(void* block, size_t size) noexcept;

/// For callers that free without giving the size (the physics library): a block of `size` bytes at
/// the given alignment, whose size is kept just before it.
void* AllocateTagged(size_t size, size_t alignment);
/// Gives back a block from AllocateTagged.
void ReleaseTagged(void* block) noexcept;

/// Gives a class pooled storage (`struct Body : pool::Pooled`); with a virtual destructor, the
/// block of the real type goes back. Under AddressSanitizer these are plain heap blocks.
struct Pooled {
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;
};

/// Blocks of the pooled sizes handed out and not yet given back, and the memory the pools hold.
/// The pools never give memory back to the system; freed blocks are handed out again.
struct Usage {
    size_t liveBlocks = 0;
    size_t heldBytes = 0;
};
Usage CurrentUsage();

}  // namespace qd::pool

/// True when the build checks memory with AddressSanitizer: the pools then step aside so that every
/// object is its own heap block and the sanitizer sees each use after free and each leak.
#if defined(__SANITIZE_ADDRESS__)
#define QD_POOLS_STEP_ASIDE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QD_POOLS_STEP_ASIDE 1
#endif
#endif
#ifndef QD_POOLS_STEP_ASIDE
#define QD_POOLS_STEP_ASIDE 0
#endif
