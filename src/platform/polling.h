// A bounded wait that is safe in a signal handler: no memory, no lock, a poll every millisecond.
#pragma once

#include <time.h>

namespace gm::platform {

// Polls ready() every millisecond for up to limitMs: the milliseconds waited once it holds, or
// -1 when it still does not after limitMs.
template <class Ready>
int pollEveryMillisecond(int limitMs, Ready&& ready) {
    for (int waited = 0;; ++waited) {
        if (ready()) return waited;
        if (waited >= limitMs) return -1;
        const struct timespec pause { 0, 1'000'000 };
        ::nanosleep(&pause, nullptr);
    }
}

}  // namespace gm::platform
