#include "platform/core/Jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qd::Jobs {

namespace {

struct Loop {
    size_t count = 0;
    size_t chunk = 1;
    detail::ChunkFn fn = nullptr;
    void* body = nullptr;
};

struct Pool {
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;  // a loop is posted, or the workers are to stop
    std::condition_variable done;  // every worker has left the loop
    // Under the mutex: the posted loop, its number, and how many workers have left it.
    Loop posted;
    uint64_t number = 0;
    size_t left = 0;
    bool stopping = false;
    std::atomic<size_t> next{0};  // the next chunk's first item of the posted loop

    /// Takes chunks of the loop until none is left.
    void Drain(const Loop& loop) {
        for (;;) {
            const size_t begin = next.fetch_add(loop.chunk, std::memory_order_relaxed);
            if (begin >= loop.count) return;
            loop.fn(loop.body, begin, std::min(loop.count, begin + loop.chunk));
        }
    }

    /// A worker's life: `seen` is the number of the last loop posted before it started, which is
    /// not its to run.
    void Work(uint64_t seen) {
        for (;;) {
            Loop loop;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || number != seen; });
                if (stopping) return;
                seen = number;
                loop = posted;
            }
            Drain(loop);
            // Every worker leaves every loop before the next is posted, so none takes a chunk of
            // the next one with this one's body.
            std::lock_guard lock(mutex);
            if (++left == workers.size()) done.notify_one();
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
    const uint64_t last = p.number;  // no worker runs now: Stop joined them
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
    if (p.workers.empty() || count <= loop.chunk) {
        for (size_t begin = 0; begin < count; begin += loop.chunk)
            fn(body, begin, std::min(count, begin + loop.chunk));
        return;
    }
    {
        std::lock_guard lock(p.mutex);
        p.posted = loop;
        p.left = 0;
        p.next.store(0, std::memory_order_relaxed);
        ++p.number;
    }
    p.wake.notify_all();
    p.Drain(loop);
    std::unique_lock lock(p.mutex);
    p.done.wait(lock, [&] { return p.left == p.workers.size(); });
}

}  // namespace detail

}  // namespace qd::Jobs
