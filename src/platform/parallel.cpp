#include "platform/parallel.h"

#include <atomic>

#include <sched.h>

namespace gm::platform {

namespace {
std::atomic<int> fixedCount{0};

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
    static const int system = systemCount();
    return system;
}

void setWorkerCount(int n) { fixedCount = std::clamp(n, 0, 64); }

}  // namespace gm::platform
