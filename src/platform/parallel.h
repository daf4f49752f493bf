// Work split over the cores the process may run on, for the passes over whole grids (reading,
// writing and filling values, per-cell rules). Plain std::thread: the calling thread takes the
// first piece, further threads the others, all joined before the call returns.
//
// A piece must not end the run (pieces run at the same time). An exception a piece throws (a
// std::bad_alloc) is carried to the calling thread: once every thread of the pass has ended, the
// first one thrown is thrown again there (pieces not yet begun are left out), so it reaches the
// run's own handler instead of ending the process. A thread that cannot be started (the
// system's limit on threads, or no memory for its stack) leaves its pieces to the calling
// thread: the same results, on fewer cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace gm::platform {

// Threads a pass may use: the CPUs in the process's affinity mask (so `taskset -c 0` gives 1),
// at least 1, at most 64. setWorkerCount(n) fixes it (tests, benchmarks); 0 goes back to the
// system's count.
int workerCount();
void setWorkerCount(int n);

namespace detail {

// The first exception thrown by the pieces of one pass, kept for the calling thread.
class PieceFailure {
public:
    // Runs piece(), keeping what it throws.
    template <class P>
    void run(P&& piece) noexcept {
        try {
            piece();
        } catch (...) {
            if (!failed_.exchange(true)) first_ = std::current_exception();
        }
    }
    bool failed() const { return failed_.load(std::memory_order_relaxed); }
    // Throws the kept exception again, if any (after every thread that could keep one has ended).
    void rethrow() const {
        if (first_) std::rethrow_exception(first_);
    }

private:
    std::atomic<bool> failed_{false};
    std::exception_ptr first_;
};

// The threads of one pass, joined when it goes (also when the calling thread leaves by an
// exception).
class PassThreads {
public:
    explicit PassThreads(int64_t most) { threads_.reserve(std::size_t(std::max<int64_t>(most, 0))); }
    ~PassThreads() {
        for (std::thread& t : threads_) t.join();
    }
    PassThreads(const PassThreads&) = delete;
    PassThreads& operator=(const PassThreads&) = delete;
    // Starts work on a thread of its own (at most `most` of them); false when no thread could be
    // started: the caller does the work itself.
    template <class W>
    bool start(W&& work) noexcept {
        if (threads_.size() == threads_.capacity()) return false;
        try {
            threads_.emplace_back(std::forward<W>(work));
            return true;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        return false;
    }

private:
    std::vector<std::thread> threads_;
};

}  // namespace detail

// Calls fn(begin, end) for contiguous pieces covering [0, n), each of at least `grain` items
// (one piece, on the calling thread, when n < 2 * grain or one worker).
template <class F>
void parallelRanges(int64_t n, int64_t grain, F&& fn) {
    if (n <= 0) return;
    const int64_t pieces =
        std::min<int64_t>(workerCount(), std::max<int64_t>(n / std::max<int64_t>(grain, 1), 1));
    if (pieces <= 1) {
        fn(int64_t(0), n);
        return;
    }
    auto bounds = [&](int64_t k) { return n / pieces * k + std::min(k, n % pieces); };
    detail::PieceFailure failure;
    auto piece = [&](int64_t k) { failure.run([&] { fn(bounds(k), bounds(k + 1)); }); };
    {
        detail::PassThreads threads(pieces - 1);
        int64_t started = 1;
        while (started < pieces && threads.start([&piece, k = started] { piece(k); })) ++started;
        piece(0);
        for (int64_t k = started; k < pieces && !failure.failed(); ++k) piece(k);
    }
    failure.rethrow();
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
    detail::PieceFailure failure;
    auto work = [&] {
        failure.run([&] {
            for (int64_t k;
                 !failure.failed() && (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
                fn(k * chunk, std::min(n, (k + 1) * chunk));
            }
        });
    };
    {
        detail::PassThreads threads(workers - 1);
        for (int64_t k = 1; k < workers && threads.start(work); ++k) {
        }
        work();
    }
    failure.rethrow();
}

// parallelRanges with every piece on a thread of its own while the calling thread runs
// meanwhile() (reading or writing the next block of a file, say); returns when all are done.
// Only meanwhile() may end the run; an exception meanwhile() throws leaves once the pieces have
// ended, in place of any a piece threw.
template <class F, class G>
void parallelRangesBeside(int64_t n, int64_t grain, F&& fn, G&& meanwhile) {
    const int64_t pieces =
        n <= 0 ? 0 : std::min<int64_t>(workerCount(), std::max<int64_t>(n / std::max<int64_t>(grain, 1), 1));
    auto bounds = [&](int64_t k) { return n / pieces * k + std::min(k, n % pieces); };
    detail::PieceFailure failure;
    auto piece = [&](int64_t k) { failure.run([&] { fn(bounds(k), bounds(k + 1)); }); };
    {
        detail::PassThreads threads(pieces);
        int64_t started = 0;
        while (started < pieces && threads.start([&piece, k = started] { piece(k); })) ++started;
        for (int64_t k = started; k < pieces && !failure.failed(); ++k) piece(k);
        if (!failure.failed()) meanwhile();
    }
    failure.rethrow();
}

}  // namespace gm::platform
