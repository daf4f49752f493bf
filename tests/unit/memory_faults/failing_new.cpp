// The replacement of operator new that failing_new.h describes.
#include "unit/memory_faults/failing_new.h"

#include <cstdlib>
#include <new>

namespace gmtest {

// Allocations this thread may still make before one fails; each thread keeps its own count, and 0
// arms nothing.
thread_local long allocationsLeft = 0;
thread_local bool ranOut = false;

}  // namespace gmtest

// The replacements pair malloc with free themselves.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    // Armed with 3: the calls leave 2, then 1, and the third reaches 0, sets ranOut and throws;
    // the count then stays 0, so later calls succeed.
    if (gmtest::allocationsLeft > 0 && --gmtest::allocationsLeft == 0) {
        gmtest::ranOut = true;
        throw std::bad_alloc();
    }
    // A size of 0 asks malloc for one byte; a null from malloc also throws.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Counted through the scalar form.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
