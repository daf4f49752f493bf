// Work split over the cores the process may run on, for the passes over whole grids (reading,
// writing and filling values, per-cell rules). Plain std::thread: the calling thread takes the
// first piece, further threads the others, all joined before the call returns.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace gm::platform {

// Threads a pass may use: the CPUs in the process's affinity mask (so `taskset -c 0` gives 1),
// at least 1, at most 64. setWorkerCount(n) fixes it (tests, benchmarks); 0 goes back to the
// system's count.
int workerCount();
void setWorkerCount(int n);

// Calls fn(begin, end) for contiguous pieces covering [0, n), each of at least `grain` items
// (one piece, on the calling thread, when n < 2 * grain or one worker). fn must not throw and
// must not end the run: pieces run at the same time.
template <class F>
void parallelRanges(int64_t n, int64_t grain, F&& fn) {
    if (n <= 0) return;
    const int64_t pieces =
        std::min<int64_t>(workerCount(), std::max<int64_t>(n / std::max<int64_t>(grain, 1), 1));
    if (pieces <= 1) {
        fn(int64_t(0), n);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(pieces - 1));
    auto bounds = [&](int64_t k) { return n / pieces * k + std::min(k, n % pieces); };
    for (int64_t k = 1; k < pieces; ++k) threads.emplace_back([&, k] { fn(bounds(k), bounds(k + 1)); });
    fn(bounds(0), bounds(1));
    for (std::thread& t : threads) t.join();
}

// Calls fn(begin, end) for pieces of `chunk` items covering [0, n) (the last may be shorter),
// handed out in turn to whichever thread is free, so a thread that runs slower (a core shared
// with other work) takes fewer pieces. Suits passes whose pieces are independent and costly;
// the same rules for fn as parallelRanges.
template <class F>
void parallelChunks(int64_t n, int64_t chunk, F&& fn) {
    if (n <= 0) return;
    chunk = std::max<int64_t>(chunk, 1);
    const int64_t count = (n + chunk - 1) / chunk;
    const int64_t workers = std::min<int64_t>(workerCount(), count);
    if (workers <= 1) {
        fn(int64_t(0), n);
        return;
    }
    std::atomic<int64_t> next{0};
    auto work = [&] {
        for (int64_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            fn(k * chunk, std::min(n, (k + 1) * chunk));
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers - 1));
    for (int64_t k = 1; k < workers; ++k) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
}

// parallelRanges with every piece on a thread of its own while the calling thread runs
// meanwhile() (reading or writing the next block of a file, say); returns when all are done.
// Only meanwhile() may end the run.
template <class F, class G>
void parallelRangesBeside(int64_t n, int64_t grain, F&& fn, G&& meanwhile) {
    const int64_t pieces =
        n <= 0 ? 0 : std::min<int64_t>(workerCount(), std::max<int64_t>(n / std::max<int64_t>(grain, 1), 1));
    std::vector<std::thread> threads;
    threads.reserve(size_t(pieces));
    auto bounds = [&](int64_t k) { return n / pieces * k + std::min(k, n % pieces); };
    for (int64_t k = 0; k < pieces; ++k) threads.emplace_back([&, k] { fn(bounds(k), bounds(k + 1)); });
    struct Join {
        std::vector<std::thread>& threads;
        ~Join() {
            for (std::thread& t : threads) t.join();
        }
    } join{threads};
    meanwhile();
}

}  // namespace gm::platform
