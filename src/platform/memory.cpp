#include "platform/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>

namespace gm::core {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMapFrom = std::size_t(4) << 20;

// Whether marking a block for huge pages (MADV_HUGEPAGE) is free of stalls: with the kernel's
// defrag policy "always", "madvise" or "defer+madvise", a marked block's first writes wait for
// the kernel to compact memory when no huge page is free, which on a busy machine made reading
// three grids of 400 MB two to three times slower. With "defer" or "never" the kernel hands out
// a huge page only when it has one. (With huge pages "always" on, aligned blocks get them
// without the mark anyway.)
bool markForHugePages() {
    static const bool mark = [] {
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/defrag");
        std::string text;
        std::getline(in, text);
        return text.find("[defer]") != std::string::npos || text.find("[never]") != std::string::npos;
    }();
    return mark;
}

}  // namespace

void* acquireZeroedBlock(std::size_t bytes, std::size_t& mapped) {
    mapped = 0;
    if (bytes < kMapFrom) return std::calloc(std::max<std::size_t>(bytes, 1), 1);
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // One huge page more than needed, so that an aligned start can be cut out of it.
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(raw) + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    const std::size_t head = start - reinterpret_cast<std::uintptr_t>(raw);
    if (head > 0) ::munmap(raw, head);
    if (kHugePage - head > 0) ::munmap(reinterpret_cast<void*>(start + length), kHugePage - head);
    if (markForHugePages()) ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    mapped = length;
    return reinterpret_cast<void*>(start);
}

void releaseBlock(void* block, std::size_t mapped) noexcept {
    if (mapped > 0)
        ::munmap(block, mapped);
    else
        std::free(block);
}

std::int64_t memoryLimitBytes() {
    std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    struct sysinfo si {};
    if (::sysinfo(&si) == 0) {
        const long double total = (static_cast<long double>(si.totalram) + si.totalswap) * si.mem_unit;
        if (total < static_cast<long double>(limit)) limit = static_cast<std::int64_t>(total);
    }
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl {};
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            rl.rlim_cur < static_cast<rlim_t>(limit))
            limit = static_cast<std::int64_t>(rl.rlim_cur);
    }
    return limit;
}

}  // namespace gm::core
