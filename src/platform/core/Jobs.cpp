#include "platform/core/Jobs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qd::Jobs {

namespace {

// A loop of fewer chunks than this runs on the caller alone.
constexpr size_t kFewestChunksShared = 8;
// How long a worker watches for the next loop before it sleeps.
constexpr std::chrono::microseconds kWatch{100};

/// Tells the core that this thread is waiting on memory another writes.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ volatile("yield");
#endif
}

struct Loop {
    size_t count = 0;
    size_t chunk = 1;
    detail::ChunkFn fn = nullptr;
    void* body = nullptr;
};

// The cursor of the posted loop: the loop's number in the high half, the next chunk's first item in
// the low half. A worker takes a chunk only while the number is its loop's, so one that wakes after
// its loop has ended (and another may have begun) takes nothing.
constexpr int kItemBits = 32;
constexpr uint64_t kItemMask = (uint64_t{1} << kItemBits) - 1;

uint32_t LoopOf(uint64_t cursor) {
    return static_cast<uint32_t>(cursor >> kItemBits);
}

struct Pool {
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;  // a loop is posted, or the workers are to stop
    // Under the mutex: the posted loop, its number, and whether the workers are to stop.
    Loop posted;
    uint32_t number = 0;
    bool stopping = false;
    std::atomic<uint64_t> cursor{0};
    std::atomic<size_t> unfinished{0};  // items of the posted loop not yet run

    /// Takes chunks of loop `tag` until none is left, or the posted loop is another.
    void Drain(const Loop& loop, uint32_t tag) {
        uint64_t c = cursor.load(std::memory_order_relaxed);
        for (;;) {
            if (LoopOf(c) != tag) return;
            const size_t begin = static_cast<size_t>(c & kItemMask);
            if (begin >= loop.count) return;
            if (!cursor.compare_exchange_weak(c, c + loop.chunk, std::memory_order_acquire,
                                              std::memory_order_relaxed))
                continue;
            const size_t end = std::min(loop.count, begin + loop.chunk);
            loop.fn(loop.body, begin, end);
            unfinished.fetch_sub(end - begin, std::memory_order_release);
            c = cursor.load(std::memory_order_relaxed);
        }
    }

    /// Whether chunks of loop `tag` are still to be taken.
    bool Left(const Loop& loop, uint32_t tag) const {
        const uint64_t c = cursor.load(std::memory_order_relaxed);
        return LoopOf(c) == tag && (c & kItemMask) < loop.count;
    }

    /// A worker's life: `seen` is the number of the last loop posted before it started, which is
    /// not its to run.
    void Work(uint32_t seen) {
        for (;;) {
            AwaitBriefly(seen);
            Loop loop;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || number != seen; });
                if (stopping) return;
                seen = number;
                loop = posted;
            }
            if (Left(loop, seen)) wake.notify_all();
            Drain(loop, seen);
        }
    }

    /// The loops of one frame come close together (the physics step's, then the effects'), and a
    /// worker that sleeps takes tens of microseconds to wake: after a loop, a worker watches for the
    /// next one for a short while before it sleeps.
    void AwaitBriefly(uint32_t seen) const {
        const auto until = std::chrono::steady_clock::now() + kWatch;
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                if (LoopOf(cursor.load(std::memory_order_relaxed)) != seen) return;
                CpuRelax();
            }
            if (std::chrono::steady_clock::now() >= until) return;
        }
    }

    void Stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : workers)
            t.join();
        workers.clear();
        stopping = false;
    }

    ~Pool() { Stop(); }
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

int MaxThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#else
    return 64;
#endif
}

void SetThreads(int count) {
    Pool& p = ThePool();
    const size_t wanted = static_cast<size_t>(std::clamp(count, 1, MaxThreads()) - 1);
    if (wanted == p.workers.size()) return;
    p.Stop();
    const uint32_t last = p.number;  // no worker runs now: Stop joined them
    for (size_t i = 0; i < wanted; ++i)
        p.workers.emplace_back([&p, last] { p.Work(last); });
}

int Threads() {
    return static_cast<int>(ThePool().workers.size()) + 1;
}

namespace detail {

void Run(size_t count, size_t chunk, ChunkFn fn, void* body) {
    Pool& p = ThePool();
    const Loop loop{count, std::max<size_t>(chunk, 1), fn, body};
    const size_t chunks = (count + loop.chunk - 1) / loop.chunk;
    // A sleeping worker takes tens of microseconds to wake, in which the caller runs a few chunks
    // itself: a shorter loop runs on the caller alone.
    if (p.workers.empty() || chunks < kFewestChunksShared || count > kItemMask - loop.chunk) {
        for (size_t begin = 0; begin < count; begin += loop.chunk)
            fn(body, begin, std::min(count, begin + loop.chunk));
        return;
    }
    uint32_t tag;
    {
        std::lock_guard lock(p.mutex);
        tag = ++p.number;
        p.posted = loop;
        p.unfinished.store(count, std::memory_order_relaxed);
        p.cursor.store(uint64_t{tag} << kItemBits, std::memory_order_relaxed);
    }
    // Waking a sleeping thread costs its waker microseconds for each thread woken: the caller wakes
    // one worker, and a worker that finds chunks left wakes the others.
    p.wake.notify_one();
    p.Drain(loop, tag);
    // What is left are chunks the workers hold: wait for them, not for workers that never came.
    for (int spins = 0; p.unfinished.load(std::memory_order_acquire) != 0; ++spins) {
        if (spins > 64) std::this_thread::yield();
    }
}

}  // namespace detail

}  // namespace qd::Jobs
