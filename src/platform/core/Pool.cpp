/*
 * Hands out small blocks by size class and takes them back onto one free list per class, passing
 * sizes above kLargestBlock to the global operator new. A request is met from the class's free
 * list first, then from its current slab, then from a new slab cut from a chunk. Chunks are kept
 * once obtained. Pool blocks carry no header, so Release must be told the size that was asked for;
 * the tagged pair stores it in front of the caller's block instead.
 */
#include "platform/core/Pool.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace qd::pool {
namespace {

constexpr size_t kClasses = kLargestBlock / kAlignment;
constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kChunkBytes = 2 * 1024 * 1024;

// Lies in the freed block's own memory, so the list takes no extra space.
struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* cursor = nullptr;  // the untouched rest of this size's newest slab
    char* end = nullptr;
};

struct Pools {
    SizeClass classes[kClasses];
    char* chunkCursor = nullptr;  // slabs are cut from large chunks
    char* chunkEnd = nullptr;
    size_t chunks = 0;
    size_t liveBlocks = 0;
};

Pools& P() {
    // Never destroyed: blocks may be given back during static teardown, after any static destructor.
    static Pools* pools = new Pools();
    return *pools;
}

// Rounds up to whole steps of kAlignment: with 16-byte steps, 40 gives 39 / 16 = class 2, whose
// blocks are 48 bytes. Size 0 shares the smallest class.
size_t ClassOf(size_t size) {
    return size == 0 ? 0 : (size - 1) / kAlignment;
}

char* NewChunk() {
    return static_cast<char*>(::operator new(kChunkBytes, std::align_val_t(kAlignment)));
}

}  // namespace

void* Allocate(size_t size) {
    if (size > kLargestBlock) return ::operator new(size, std::align_val_t(kAlignment));
    Pools& p = P();
    SizeClass& c = p.classes[ClassOf(size)];
    const size_t block = (ClassOf(size) + 1) * kAlignment;
    if (FreeBlock* f = c.free) {
        c.free = f->next;
        ++p.liveBlocks;
        return f;
    }
    if (c.cursor == nullptr || c.cursor + block > c.end) {
        // Equality is enough: a chunk is exactly 32 slabs, so the cursor lands on chunkEnd, and
        // both start as null.
        if (p.chunkCursor == p.chunkEnd) {
            p.chunkCursor = NewChunk();
            p.chunkEnd = p.chunkCursor + kChunkBytes;
            ++p.chunks;
        }
        c.cursor = p.chunkCursor;
        c.end = c.cursor + kSlabBytes;
        p.chunkCursor += kSlabBytes;
    }
    void* out = c.cursor;
    c.cursor += block;
    ++p.liveBlocks;
    return out;
}

void Release(void* block, size_t size) noexcept {
    if (!block) return;
    if (size > kLargestBlock) {
        ::operator delete(block, std::align_val_t(kAlignment));
        return;
    }
    Pools& p = P();
    SizeClass& c = p.classes[ClassOf(size)];
    auto* f = static_cast<FreeBlock*>(block);
    f->next = c.free;  // the block freed last is handed out first, while it is still in cache
    c.free = f;
    --p.liveBlocks;
}

namespace {
struct Tag {
    size_t total;   // bytes asked of the pool
    size_t offset;  // from the pool's block to the caller's
};
static_assert(sizeof(Tag) <= kAlignment);
}  // namespace

void* AllocateTagged(size_t size, size_t alignment) {
    alignment = std::max(alignment, kAlignment);
    if ((alignment & (alignment - 1)) != 0) throw std::bad_alloc();
    const size_t total = size + kAlignment + (alignment - kAlignment);
    char* raw = static_cast<char*>(Allocate(total));
    // Leaves at least kAlignment bytes in front for the Tag. With a kAlignment of 16, an alignment
    // of 64 and raw at 0x1010, the block lands at 0x1040, offset 48.
    const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kAlignment + alignment - 1) & ~(alignment - 1);
    char* out = reinterpret_cast<char*>(at);
    new (out - kAlignment) Tag{total, static_cast<size_t>(out - raw)};
    return out;
}

void ReleaseTagged(void* block) noexcept {
    if (!block) return;
    char* out = static_cast<char*>(block);
    const Tag tag = *reinterpret_cast<const Tag*>(out - kAlignment);
    Release(out - tag.offset, tag.total);
}

void* Pooled::operator new(size_t size) {
#if QD_POOLS_STEP_ASIDE
    return ::operator new(size);
#else
    return Allocate(size);
#endif
}

void Pooled::operator delete(void* block, size_t size) noexcept {
#if QD_POOLS_STEP_ASIDE
    ::operator delete(block, size);
#else
    Release(block, size);
#endif
}

// Blocks above kLargestBlock appear in neither figure.
Usage CurrentUsage() {
    const Pools& p = P();
    return {p.liveBlocks, p.chunks * kChunkBytes};
}

}  // namespace qd::pool
