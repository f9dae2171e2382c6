// The counting operator new and delete behind CountAllocations.h: one definition per test program,
// however many of its sources count.
#include "CountAllocations.h"

#include <cstdlib>
#include <new>

std::size_t allocations = 0;
std::size_t largestAllocation = 0;

void* operator new(std::size_t size) {
    ++allocations;
    if (size > largestAllocation) largestAllocation = size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is the matching release; the
// compiler cannot see that across the replacement.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
