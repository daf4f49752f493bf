// Threads of the program's own, each on a stack the program maps for it. glibc would give a thread
// a stack of the size of RLIMIT_STACK (`ulimit -s`, 8 MB as a rule) and keep the stacks of ended
// threads mapped for the next ones; under an address-space limit (`ulimit -v`) that room was
// taken from what the run's grids needed, so that a run could go through at one limit and run out
// at a higher one, where its threads could start. A stack here is as large as its thread needs
// (with a margin), has a guard page below it (a thread that overran it would crash at once, not
// write into other memory: the build probes every frame larger than a page, page by page, so that
// none steps over the guard) and goes back to the system when its thread is joined.
//
// Every thread the program starts (the passes over grids, the console's, the one that takes the
// signals) starts here; each is made with pthread_create, so a library loaded before the program
// that counts threads sees them.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace gm::platform {

// The stack room asked for, scaled for the build: AddressSanitizer's frames (the guards around
// each local) take several times the room.
std::size_t stackBytesForBuild(std::size_t bytes) noexcept;

// A stack mapped for a thread: `bytes` (at least as asked, whole pages) above a guard page.
// Mapping one takes no memory of the C library's allocator.
class ThreadStack {
public:
    ThreadStack() = default;
    ~ThreadStack() { release(); }
    ThreadStack(const ThreadStack&) = delete;
    ThreadStack& operator=(const ThreadStack&) = delete;

    // Maps a stack of `bytes` (stackBytesForBuild of it); true when it is there (also when one
    // was already). False when the system refuses the mapping (an address-space limit).
    bool map(std::size_t bytes) noexcept;
    // Gives the stack back to the system (no thread may be running on it).
    void release() noexcept;
    // Leaves the stack to a thread that ends with the process: it stays mapped, and this object
    // holds none.
    void leave() noexcept {
        mapping_ = nullptr;
        length_ = 0;
    }
    bool mapped() const noexcept { return mapping_ != nullptr; }
    // The bytes map(bytes) maps, its guard included.
    static std::size_t mappingFor(std::size_t bytes) noexcept;

    // Starts entry(argument) on this stack as `thread`, with the calling thread's signal mask.
    // False when the thread cannot be started (the user's limit on threads); the stack stays.
    bool startOn(pthread_t& thread, void* (*entry)(void*), void* argument) noexcept;

private:
    void* mapping_ = nullptr;
    std::size_t length_ = 0;
};

// A thread on a stack of its own, joined (and its stack given back) when it goes.
class OwnThread {
public:
    OwnThread() = default;
    ~OwnThread() { join(); }
    OwnThread(const OwnThread&) = delete;
    OwnThread& operator=(const OwnThread&) = delete;

    // Starts entry(argument) on a stack of `stackBytes`; false, with nothing held, when the stack
    // cannot be mapped or the thread cannot be started.
    bool start(void* (*entry)(void*), void* argument, std::size_t stackBytes) noexcept;
    // Waits for the thread to end, then gives its stack back (nothing when none runs).
    void join() noexcept;

private:
    ThreadStack stack_;
    pthread_t thread_{};
    bool running_ = false;
};

}  // namespace gm::platform
