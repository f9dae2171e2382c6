// A small fixed pool of worker threads for pieces of a frame's work whose items are independent of
// one another (the physics step's transform push and motion pass, the grid's filing and pair search, the
// effects' ageing). A loop is cut into the same chunks whatever the number of workers and every item runs
// exactly once, so the outcome is the same with one thread or many as long as an item writes only its own
// state.
#pragma once

#include <cstddef>
#include <type_traits>

namespace qd::Jobs {

/// Threads that run a parallel loop, the calling thread included: 1 runs every loop on the caller
/// (the default), more start that many − 1 workers, which wait between loops. Not during a loop.
void SetThreads(int count);
int Threads();
/// The most threads SetThreads grants: 1 in a browser build without threads.
int MaxThreads();

/// Runs body(begin, end) over [0, count) in chunks of `chunk` items on the caller and the workers;
/// returns when every chunk has run. A loop of fewer than eight chunks runs on the caller alone (a
/// sleeping worker takes longer to wake than those take to run). The body must not start another
/// loop, and must touch nothing another item touches except to read it.
template <class Body>
void For(size_t count, size_t chunk, Body&& body);

namespace detail {
using ChunkFn = void (*)(void* body, size_t begin, size_t end);
void Run(size_t count, size_t chunk, ChunkFn fn, void* body);
}  // namespace detail

template <class Body>
void For(size_t count, size_t chunk, Body&& body) {
    detail::Run(
        count, chunk,
        [](void* b, size_t begin, size_t end) {
            (*static_cast<std::remove_reference_t<Body>*>(b))(begin, end);
        },
        &body);
}

}  // namespace qd::Jobs
