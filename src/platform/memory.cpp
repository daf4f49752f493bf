#include "platform/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace gm::platform {

namespace {

#ifdef GM_SANITIZER_THRESHOLDS
// Sanitizer builds map blocks from 64 bytes on, aligned to pages, with a poisoned page before
// each and poisoned bytes after its end: the small grids of the tests and fuzz inputs then take
// the mapped path, and AddressSanitizer, which does not watch mapped memory of its own, reports
// any access outside a mapped grid.
constexpr std::size_t kHugePage = 4096;
constexpr std::size_t kMapFrom = 64;
constexpr std::size_t kGuard = 4096;
#else
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMapFrom = std::size_t(4) << 20;
constexpr std::size_t kGuard = 0;
#endif

// The kernel's defrag policy for blocks marked for huge pages (the bracketed word of
// /sys/kernel/mm/transparent_hugepage/defrag), read once.
const std::string& defragPolicy() {
    static const std::string policy = [] {
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/defrag");
        std::string text;
        std::getline(in, text);
        const std::size_t open = text.find('[');
        const std::size_t close = text.find(']', open == std::string::npos ? 0 : open);
        return open == std::string::npos || close == std::string::npos
                   ? std::string()
                   : text.substr(open + 1, close - open - 1);
    }();
    return policy;
}

std::int64_t freeHugeBlockBytesNow() {
    std::ifstream in("/proc/buddyinfo");
    if (!in) return -1;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return freeHugeBlockBytes(text, std::size_t(::sysconf(_SC_PAGESIZE)));
}

}  // namespace

namespace {
// Constant-initialised: there from before the first allocation of the run to the process's end.
constinit std::atomic<bool> librariesBarred{false};
}  // namespace

void noteLibrariesMayNotBeCalledAgain() noexcept { librariesBarred.store(true); }

bool librariesMayNotBeCalledAgain() noexcept { return librariesBarred.load(); }

void resetLibrariesMayBeCalled() noexcept { librariesBarred.store(false); }

bool memoryAvailable(std::size_t bytes) noexcept {
    // A volatile pointer, so that the request is made and not folded away with its release.
    void* volatile block = std::malloc(std::max<std::size_t>(bytes, 1));
    if (block == nullptr) {
        noteLibrariesMayNotBeCalledAgain();
        return false;
    }
    std::free(block);
    return true;
}

namespace {

// The numbers of /proc/self/statm (pages: the program's size, resident, shared, text, library,
// data and stack, dirty), up to `most` of them; how many were read. Read into storage of our own,
// so that a process short of memory can still ask.
int statmPages(std::uint64_t* pages, int most) noexcept {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    int count = 0;
    for (ssize_t i = 0; i < got && count < most;) {
        if (text[i] < '0' || text[i] > '9') break;
        std::uint64_t n = 0;
        for (; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
            if (n < (std::uint64_t(1) << 50)) n = n * 10 + std::uint64_t(text[i] - '0');
        pages[count++] = n;
        if (i < got && text[i] == ' ') ++i;
    }
    return count;
}

// The soft limit on a resource in bytes, held below 2^62; -1 when none is set.
std::int64_t softLimit(int resource) noexcept {
    struct rlimit rl {};
    if (::getrlimit(resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return -1;
    return std::int64_t(std::min<std::uint64_t>(rl.rlim_cur, std::uint64_t(1) << 62));
}

std::int64_t bytesOfPages(std::uint64_t pages) noexcept {
    return std::int64_t(std::min(pages * std::uint64_t(::sysconf(_SC_PAGESIZE)), std::uint64_t(1) << 62));
}

}  // namespace

std::int64_t addressSpaceLeft() noexcept {
    const std::int64_t limit = softLimit(RLIMIT_AS);
    std::uint64_t pages[1];
    if (limit < 0 || statmPages(pages, 1) < 1) return -1;
    return std::max<std::int64_t>(limit - bytesOfPages(pages[0]), 0);
}

bool roomToMap(std::int64_t& mapped, std::int64_t& left) noexcept {
    const std::int64_t addressLimit = softLimit(RLIMIT_AS);
    const std::int64_t dataLimit = softLimit(RLIMIT_DATA);
    if (addressLimit < 0 && dataLimit < 0) return false;
    std::uint64_t pages[6];
    if (statmPages(pages, 6) < 6) return false;
    mapped = bytesOfPages(pages[0]);
    left = std::numeric_limits<std::int64_t>::max();
    if (addressLimit >= 0) left = std::min(left, std::max<std::int64_t>(addressLimit - mapped, 0));
    if (dataLimit >= 0) left = std::min(left, std::max<std::int64_t>(dataLimit - bytesOfPages(pages[5]), 0));
    return true;
}

bool memoryToSpareAtStart() {
    // Above the library's reserve (64 exceptions of 1 KB and their headers).
    constexpr std::size_t kExceptionReserve = std::size_t(80) << 10;
    return memoryAvailable(kExceptionReserve);
}

std::int64_t freeHugeBlockBytes(std::string_view buddyinfo, std::size_t pageBytes) {
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    if (pageBytes == 0 || pageBytes > kHuge || kHuge % pageBytes != 0) return -1;
    int hugeOrder = 0;
    while ((pageBytes << hugeOrder) < kHuge) ++hugeOrder;
    std::int64_t total = 0;
    bool any = false;
    std::size_t pos = 0;
    while (pos < buddyinfo.size()) {
        std::size_t end = buddyinfo.find('\n', pos);
        if (end == std::string_view::npos) end = buddyinfo.size();
        std::string_view line = buddyinfo.substr(pos, end - pos);
        pos = end + 1;
        // "Node 0, zone   Normal  52291  53534 ...": the counts follow the zone's name.
        const std::size_t zone = line.find("zone");
        if (zone == std::string_view::npos) continue;
        std::size_t i = zone + 4;
        auto skipBlanks = [&] {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        };
        skipBlanks();
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;  // the name
        for (int order = 0;; ++order) {
            skipBlanks();
            if (i >= line.size() || line[i] < '0' || line[i] > '9') break;
            // Counts and sizes are held to 2^24 blocks of at most 2^16 huge pages, and the sum to
            // 2^60 bytes, far beyond any machine, so that nothing overflows.
            constexpr std::int64_t kMostBlocks = std::int64_t(1) << 24;
            constexpr std::int64_t kMostBytes = std::int64_t(1) << 60;
            std::int64_t count = 0;
            for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
                count = std::min(count * 10 + (line[i] - '0'), kMostBlocks);
            }
            if (order >= hugeOrder) {
                any = true;
                const std::int64_t pages = std::int64_t(1) << std::min(order - hugeOrder, 16);
                total = std::min(total + count * pages * std::int64_t(kHuge), kMostBytes);
            }
        }
    }
    return any ? total : -1;
}

bool markForHugePages(std::string_view defrag, std::size_t length, std::int64_t freeHugeBytes) {
    if (defrag == "defer" || defrag == "never") return true;
    // Under the other policies a marked block's first writes wait for the kernel to compact
    // memory when no huge page is free, which on a busy machine made reading three grids of
    // 400 MB two to three times slower. Where the kernel holds free blocks of a huge page for
    // twice the length, no write waits, and each page fault then covers 2 MB instead of 4 KB:
    // on a virtual machine, where faults are dear, -max over three such grids took a third of
    // the time.
    return freeHugeBytes >= 0 && std::uint64_t(freeHugeBytes) / 2 >= length;
}

void* acquireZeroedBlock(std::size_t bytes, std::size_t& mapped) {
    mapped = 0;
    if (bytes < kMapFrom) return std::calloc(std::max<std::size_t>(bytes, 1), 1);
    const std::size_t length = (bytes + kGuard + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page more than needed, so that an aligned start can be cut out of it (and the
    // guard in front of the start, in sanitizer builds).
    const std::size_t total = kGuard + length + kHugePage;
    void* raw = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(raw) + kGuard + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const std::size_t head = start - kGuard - reinterpret_cast<std::uintptr_t>(raw);
    if (head > 0) ::munmap(raw, head);
    if (total - head - kGuard - length > 0)
        ::munmap(reinterpret_cast<void*>(start + length), total - head - kGuard - length);
    if (markForHugePages(defragPolicy(), length,
                         length >= (std::size_t(4) << 20) ? freeHugeBlockBytesNow() : -1))
        ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(start - kGuard), kGuard);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(start + bytes), length - bytes);
    mapped = length;
    return reinterpret_cast<void*>(start);
}

void releaseBlock(void* block, std::size_t mapped) noexcept {
    if (mapped > 0) {
        void* const first = static_cast<char*>(block) - kGuard;
        ASAN_UNPOISON_MEMORY_REGION(first, kGuard + mapped);
        ::munmap(first, kGuard + mapped);
    } else {
        std::free(block);
    }
}

namespace {

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kUnlimitedFrom = std::int64_t(1) << 62;

// The first line of a small file, or nothing when it cannot be read.
std::optional<std::string> firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!in || !std::getline(in, text)) return std::nullopt;
    return text;
}

// A byte count as the control-group files write it (digits, then the line's end); kNoLimit for
// "max" and for counts from 2^62 on (version 1 writes its "no limit" as 2^63 less a page),
// nothing for a file that is absent or holds anything else.
std::optional<std::int64_t> limitFile(const std::string& path) {
    const std::optional<std::string> text = firstLine(path);
    if (!text) return std::nullopt;
    std::string_view v = *text;
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
    if (v == "max") return kNoLimit;
    if (v.empty()) return std::nullopt;
    std::int64_t n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
        if (n >= kUnlimitedFrom) return kNoLimit;
    }
    return n;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) { return a > kNoLimit - b ? kNoLimit : a + b; }

// The limit of one group folder of either version; kNoLimit when it sets none.
std::int64_t groupLimit(const std::string& folder, bool version2, std::int64_t swapBytes) {
    if (version2) {
        const std::optional<std::int64_t> memory = limitFile(folder + "/memory.max");
        if (!memory || *memory == kNoLimit) return kNoLimit;
        const std::optional<std::int64_t> swap = limitFile(folder + "/memory.swap.max");
        return saturatingAdd(*memory, swap ? std::min(*swap, swapBytes) : swapBytes);
    }
    // Memory and swap together where swap is accounted; the memory limit and all the swap bound
    // it too (a group may limit its memory and leave memory and swap unlimited).
    const std::optional<std::int64_t> both = limitFile(folder + "/memory.memsw.limit_in_bytes");
    const std::optional<std::int64_t> memory = limitFile(folder + "/memory.limit_in_bytes");
    return std::min(both ? *both : kNoLimit, memory ? saturatingAdd(*memory, swapBytes) : kNoLimit);
}

// The least limit of a group and of every group above it, under one hierarchy's mount folder.
std::int64_t hierarchyLimit(const std::string& mount, std::string_view group, bool version2,
                            std::int64_t swapBytes) {
    std::int64_t least = kNoLimit;
    std::string path(group);
    while (!path.empty() && path.back() == '/') path.pop_back();
    for (;;) {
        least = std::min(least, groupLimit(mount + path, version2, swapBytes));
        if (path.empty()) return least;
        const std::size_t slash = path.rfind('/');
        path.resize(slash == std::string::npos ? 0 : slash);
    }
}

}  // namespace

std::int64_t cgroupMemoryLimitBytes(std::string_view procRoot, std::string_view sysRoot,
                                    std::int64_t swapBytes) {
    std::ifstream in(std::string(procRoot) + "/self/cgroup");
    if (!in) return -1;
    swapBytes = std::max<std::int64_t>(swapBytes, 0);
    const std::string base = std::string(sysRoot) + "/fs/cgroup";
    std::int64_t least = kNoLimit;
    std::string line;
    // Lines "id:controllers:group"; version 2 is "0::group".
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string_view group = std::string_view(line).substr(second + 1);
        if (group.empty() || group.front() != '/') continue;
        if (controllers.empty()) {
            for (const std::string& mount : {base, base + "/unified"})
                least = std::min(least, hierarchyLimit(mount, group, true, swapBytes));
            continue;
        }
        bool memory = false;
        for (std::size_t at = 0; at <= controllers.size();) {
            std::size_t end = controllers.find(',', at);
            if (end == std::string::npos) end = controllers.size();
            memory = memory || controllers.compare(at, end - at, "memory") == 0;
            at = end + 1;
        }
        if (!memory) continue;
        // The hierarchy is mounted under its controllers' names; "memory" alone is the usual one.
        least = std::min(least, hierarchyLimit(base + "/" + controllers, group, false, swapBytes));
        if (controllers != "memory")
            least = std::min(least, hierarchyLimit(base + "/memory", group, false, swapBytes));
    }
    return least == kNoLimit ? -1 : least;
}

std::int64_t memoryLimitBytes() {
    std::int64_t limit = kNoLimit;
    std::int64_t swap = 0;
    struct sysinfo si {};
    if (::sysinfo(&si) == 0) {
        const long double total = (static_cast<long double>(si.totalram) + si.totalswap) * si.mem_unit;
        if (total < static_cast<long double>(limit)) limit = static_cast<std::int64_t>(total);
        const long double swapTotal = static_cast<long double>(si.totalswap) * si.mem_unit;
        swap =
            swapTotal < static_cast<long double>(kNoLimit) ? static_cast<std::int64_t>(swapTotal) : kNoLimit;
    }
    const std::int64_t group = cgroupMemoryLimitBytes("/proc", "/sys", swap);
    if (group >= 0) limit = std::min(limit, group);
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl {};
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            rl.rlim_cur < static_cast<rlim_t>(limit))
            limit = static_cast<std::int64_t>(rl.rlim_cur);
    }
    return limit;
}

}  // namespace gm::platform
