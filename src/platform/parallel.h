// Work split over the cores the process may run on, for the passes over whole grids (reading,
// writing and filling values, per-cell rules). The calling thread takes the first piece, further
// threads the others (platform/threads.h: each on a small stack of its own, given back when the
// pass ends), all joined before the call returns.
//
// Every pass states the room each of its threads takes beside its stack (a ThreadRoom): the
// bytes its pieces allocate while they run on one thread, as the bytes() of the scratch they
// make says (kNoScratch for pieces that allocate nothing). Under an address-space or data limit a
// pass starts only the threads that room is there for (threadsWithinLimit), so that a run that
// goes through at one limit goes through at every higher one.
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
#include <limits>
#include <memory>
#include <new>

#include "platform/threads.h"

namespace gm::platform {

// Threads a pass may use: the CPUs in the process's affinity mask (so `taskset -c 0` gives 1),
// at least 1, at most 64. setWorkerCount(n) fixes it (tests, benchmarks); 0 goes back to the
// system's count.
int workerCount();
void setWorkerCount(int n);

// The stack of each thread of a pass. The deepest frames of the pieces take some 22 KB (the
// statistics' means over a block of every grid), with glibc's start of the thread and the static
// thread-local storage at the top of the stack besides; a quarter of a megabyte leaves a wide
// margin (four times that under AddressSanitizer, stackBytesForBuild). A frame larger than a
// page touches its pages in order (the build's -fstack-clash-protection), so that one that would
// overrun the stack meets its guard page.
inline constexpr std::size_t kPassStackBytes = std::size_t(256) << 10;

// The room each thread of a pass takes beside its stack, in bytes. Made from a byte count only
// by name (a std::size_t; no other integer, no conversion without the name), so that a count of
// items, a grain or a piece size never stands in for it; a pass's scratch states its own with a
// bytes() beside its members.
class ThreadRoom {
public:
    constexpr explicit ThreadRoom(std::size_t bytes) noexcept : bytes_(bytes) {}
    template <class T>
    ThreadRoom(T) = delete;

    // `count` items of `size` bytes each, at most the largest size_t.
    static constexpr ThreadRoom ofItems(std::size_t count, std::size_t size) noexcept {
        const unsigned __int128 bytes = static_cast<unsigned __int128>(count) * size;
        return ThreadRoom(bytes > kMost ? kMost : std::size_t(bytes));
    }
    constexpr std::size_t bytes() const noexcept { return bytes_; }
    // Scratch side by side: the sum, at most the largest size_t.
    friend constexpr ThreadRoom operator+(ThreadRoom a, ThreadRoom b) noexcept {
        return ThreadRoom(b.bytes_ > kMost - a.bytes_ ? kMost : a.bytes_ + b.bytes_);
    }

private:
    static constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
    std::size_t bytes_;
};

// The room of a pass whose pieces allocate nothing of their own.
inline constexpr ThreadRoom kNoScratch{std::size_t(0)};

// How many threads beside the calling one a pass may start, at most `wanted`: all of them where
// no address-space or data limit is set. Under one, as many as leave, after the calling thread's
// room and each thread's stack, its room `each` (what the pass states for each thread that
// works) and 1 MB (a margin for what the C library takes for a thread), room for what the
// pass may allocate while they run: the notes of its output grids (a bit a cell, each at most a
// thirty-second of its grid's bytes: a sixteenth of all the process maps covers them and the
// rounding of their blocks), and 8 MB besides (the calling thread's file blocks, the threads'
// first allocations). Read once, before any thread of the pass starts, so that the same run at
// the same limit starts the same threads; and the stacks and the room go when the pass ends, so
// that a run that goes through on fewer threads at a lower limit goes through at a higher one.
int64_t threadsWithinLimit(int64_t wanted, ThreadRoom each = kNoScratch);
// For tests: whether the passes read the limits (true, as at the start). Without, a pass tries
// to start every thread it wants, as where no limit is set, and one refused its stack by a limit
// leaves its pieces to the calling thread.
void setPassesReadLimits(bool read);

namespace detail {

bool passesReadLimits();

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

// The threads of one pass, each calling fn(k) for the k it was started with, joined when the
// pass goes (also when the calling thread leaves by an exception).
template <class F>
class PassThreads {
public:
    // Room for `most` threads, as many of them as threadsWithinLimit allows with roomEach each.
    PassThreads(int64_t most, ThreadRoom roomEach, F& fn)
        : fn_(fn), most_(passesReadLimits() ? threadsWithinLimit(most, roomEach) : most) {
        if (most_ > 0) slots_ = std::make_unique<Slot[]>(std::size_t(most_));
    }
    ~PassThreads() {
        for (int64_t k = 0; k < started_; ++k) slots_[std::size_t(k)].thread.join();
    }
    PassThreads(const PassThreads&) = delete;
    PassThreads& operator=(const PassThreads&) = delete;
    // Starts fn(k) on a thread of its own; false when no more threads may or can be started: the
    // caller does the work itself.
    bool start(int64_t k) noexcept {
        if (started_ >= most_) return false;
        Slot& slot = slots_[std::size_t(started_)];
        slot.owner = this;
        slot.k = k;
        if (!slot.thread.start(&run, &slot, kPassStackBytes)) {
            most_ = started_;
            return false;
        }
        ++started_;
        return true;
    }

private:
    struct Slot {
        OwnThread thread;
        PassThreads* owner = nullptr;
        int64_t k = 0;
    };
    static void* run(void* slot) {
        const Slot& s = *static_cast<const Slot*>(slot);
        s.owner->fn_(s.k);
        return nullptr;
    }

    F& fn_;
    int64_t most_;
    int64_t started_ = 0;
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace detail

// Calls fn(begin, end) for contiguous pieces covering [0, n), each of at least `grain` items
// (one piece, on the calling thread, when n < 2 * grain or one worker); a piece's thread takes
// roomEach beside its stack.
template <class F>
void parallelRanges(int64_t n, int64_t grain, ThreadRoom roomEach, F&& fn) {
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
        detail::PassThreads<decltype(piece)> threads(pieces - 1, roomEach, piece);
        int64_t started = 1;
        while (started < pieces && threads.start(started)) ++started;
        piece(0);
        for (int64_t k = started; k < pieces && !failure.failed(); ++k) piece(k);
    }
    failure.rethrow();
}

// Calls fn(begin, end) for pieces of `chunk` items covering [0, n) (the last may be shorter),
// handed out in turn to whichever thread is free, so a thread that runs slower (a core shared
// with other work) takes fewer pieces. Suits passes whose pieces are independent and costly;
// the same rules for fn and roomEach as parallelRanges.
template <class F>
void parallelChunks(int64_t n, int64_t chunk, ThreadRoom roomEach, F&& fn) {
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
    auto each = [&work](int64_t) { work(); };
    {
        detail::PassThreads<decltype(each)> threads(workers - 1, roomEach, each);
        for (int64_t k = 1; k < workers && threads.start(k); ++k) {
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
void parallelRangesBeside(int64_t n, int64_t grain, ThreadRoom roomEach, F&& fn, G&& meanwhile) {
    const int64_t pieces =
        n <= 0 ? 0 : std::min<int64_t>(workerCount(), std::max<int64_t>(n / std::max<int64_t>(grain, 1), 1));
    auto bounds = [&](int64_t k) { return n / pieces * k + std::min(k, n % pieces); };
    detail::PieceFailure failure;
    auto piece = [&](int64_t k) { failure.run([&] { fn(bounds(k), bounds(k + 1)); }); };
    {
        detail::PassThreads<decltype(piece)> threads(pieces, roomEach, piece);
        int64_t started = 0;
        while (started < pieces && threads.start(started)) ++started;
        for (int64_t k = started; k < pieces && !failure.failed(); ++k) piece(k);
        if (!failure.failed()) meanwhile();
    }
    failure.rethrow();
}

}  // namespace gm::platform
