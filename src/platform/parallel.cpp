/*
 * Gives the thread count a pass may use and how many threads fit under a memory limit: a count
 * fixed by setWorkerCount wins, else the affinity-mask count read once; threadsWithinLimit divides
 * the spare mappable room by each thread's cost.
 */
#include "platform/parallel.h"

#include <atomic>
#include <thread>

#include <sched.h>

#include "platform/memory.h"

namespace gm::platform {

namespace {
std::atomic<int> fixedCount{0};
std::atomic<bool> limitsRead{true};

int systemCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 0;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
    if (n <= 0) n = int(std::thread::hardware_concurrency());
    return std::clamp(n, 1, 64);
}
}  // namespace

int workerCount() {
    const int fixed = fixedCount.load();
    if (fixed > 0) return fixed;
    // Read on first use without a fixed count, then kept; setWorkerCount(0) falls back to it.
    static const int system = systemCount();
    return system;
}

void setWorkerCount(int n) { fixedCount = std::clamp(n, 0, 64); }

void setPassesReadLimits(bool read) { limitsRead = read; }

bool detail::passesReadLimits() { return limitsRead.load(std::memory_order_relaxed); }

int64_t threadsWithinLimit(int64_t wanted, ThreadRoom each) {
    if (wanted <= 0) return 0;
    std::int64_t mapped = 0;
    std::int64_t left = 0;
    // No limit can be read: every wanted thread is allowed.
    if (!roomToMap(mapped, left)) return wanted;
    constexpr std::int64_t kThreadBesides = std::int64_t(1) << 20;
    constexpr std::int64_t kBesides = std::int64_t(8) << 20;
    const std::int64_t room = std::int64_t(std::min<std::size_t>(each.bytes(), std::size_t(1) << 40));
    // Room left after a sixteenth of what is mapped, the 8 MB margin and the calling thread's own
    // scratch.
    const std::int64_t spare = left - mapped / 16 - kBesides - room;
    const std::int64_t perThread =
        std::int64_t(ThreadStack::mappingFor(kPassStackBytes)) + kThreadBesides + room;
    return spare <= 0 ? 0 : std::min(wanted, spare / perThread);
}

}  // namespace gm::platform
