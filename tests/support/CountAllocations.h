// Counts every allocation of the test program that includes it, to show what a piece of code
// allocates: read `allocations` before and after. Include it in one source file per program only
// (it replaces the global operator new and delete). `largestAllocation` shows the most a piece of
// code asked for at once.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
size_t allocations = 0;
size_t largestAllocation = 0;  // bytes of the largest one: set it to 0 before what is watched
}  // namespace
void* operator new(size_t size) {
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
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
