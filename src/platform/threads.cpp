/*
 * Maps thread stacks with mmap and starts pthreads on them. ThreadStack::map reserves whole pages
 * with an inaccessible guard page at the bottom, startOn gives pthread only the part above that
 * guard, and release unmaps the lot. OwnThread ties the steps together: start maps and then
 * starts, unmapping again when the thread cannot start, and join waits for the thread before
 * unmapping, so a stack is not unmapped under a thread this object started.
 */
#include "platform/threads.h"

#include <sys/mman.h>
#include <unistd.h>

namespace gm::platform {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

std::size_t pageBytes() noexcept {
    // Read once; a failing sysconf falls back to 4096-byte pages.
    static const std::size_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? std::size_t(p) : std::size_t(4096);
    }();
    return page;
}

}  // namespace

std::size_t stackBytesForBuild(std::size_t bytes) noexcept { return kAddressSanitizer ? 4 * bytes : bytes; }

std::size_t ThreadStack::mappingFor(std::size_t bytes) noexcept {
    const std::size_t page = pageBytes();
    // Rounds up to whole pages, then adds the guard: 10000 bytes with 4096-byte pages gives 12288,
    // plus 4096, so 16384.
    return (stackBytesForBuild(bytes) + page - 1) / page * page + page;
}

bool ThreadStack::map(std::size_t bytes) noexcept {
    if (mapping_ != nullptr) return true;
    const std::size_t page = pageBytes();
    const std::size_t length = mappingFor(bytes);
    void* m = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (m == MAP_FAILED) return false;
    // The guard below the stack, which grows down towards it.
    if (::mprotect(m, page, PROT_NONE) != 0) {
        ::munmap(m, length);
        return false;
    }
    // Set only once the guard is in place, so a failed map leaves the object empty.
    mapping_ = m;
    length_ = length;
    return true;
}

void ThreadStack::release() noexcept {
    if (mapping_ == nullptr) return;
    ::munmap(mapping_, length_);
    mapping_ = nullptr;
    length_ = 0;
}

bool ThreadStack::startOn(pthread_t& thread, void* (*entry)(void*), void* argument) noexcept {
    if (mapping_ == nullptr) return false;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) return false;
    const std::size_t page = pageBytes();
    bool started = false;
    // The stack starts one page in, so the guard lies outside the range the thread uses.
    if (::pthread_attr_setstack(&attributes, static_cast<char*>(mapping_) + page, length_ - page) == 0)
        started = ::pthread_create(&thread, &attributes, entry, argument) == 0;
    ::pthread_attr_destroy(&attributes);
    return started;
}

bool OwnThread::start(void* (*entry)(void*), void* argument, std::size_t stackBytes) noexcept {
    if (running_) return false;
    if (!stack_.map(stackBytes)) return false;
    if (!stack_.startOn(thread_, entry, argument)) {
        stack_.release();
        return false;
    }
    running_ = true;
    return true;
}

void OwnThread::join() noexcept {
    if (running_) ::pthread_join(thread_, nullptr);
    running_ = false;
    stack_.release();
}

}  // namespace gm::platform
