// The allocator's arenas at the start of a run: capped at one under an address-space or data
// limit, left as they are without one, and never where the user set a count of their own that
// glibc takes.
#include "platform/startup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

#include <cstdlib>
#include <string>

namespace gm::platform {
namespace {

TEST(AllocatorArenaCap, OneArenaUnderALimitUnlessTheUserSetACountGlibcTakes) {
    struct Case {
        bool limited;
        const char* arenaMax;  // MALLOC_ARENA_MAX, nullptr: not set
        const char* tunables;  // GLIBC_TUNABLES, nullptr: not set
        int cap;
    };
    const Case cases[] = {
        // Without a limit nothing changes, whatever the environment says.
        {false, nullptr, nullptr, 0},
        {false, "1", nullptr, 0},
        {false, "abc", "glibc.malloc.arena_max=0", 0},
        // Under a limit: one arena.
        {true, nullptr, nullptr, 1},
        // A count glibc takes (the number the text begins with, in any base, at least 1) is the
        // user's.
        {true, "1", nullptr, 0},
        {true, "8", nullptr, 0},
        {true, "0x2", nullptr, 0},
        {true, " 2", nullptr, 0},
        {true, "2x", nullptr, 0},
        // One glibc refuses sets nothing: the cap holds.
        {true, "", nullptr, 1},
        {true, "0", nullptr, 1},
        {true, "abc", nullptr, 1},
        // The tunable, in any place of the list; other tunables and names merely alike set nothing.
        {true, nullptr, "glibc.malloc.arena_max=2", 0},
        {true, nullptr, "glibc.malloc.check=0:glibc.malloc.arena_max=3", 0},
        {true, nullptr, ":glibc.malloc.arena_max=3:", 0},
        {true, nullptr, "glibc.malloc.arena_max=0:glibc.malloc.arena_max=4", 0},
        {true, "0", "glibc.malloc.arena_max=4", 0},
        {true, "4", "glibc.malloc.check=0", 0},
        {true, nullptr, "glibc.malloc.arena_max=0", 1},
        {true, nullptr, "glibc.malloc.arena_max=", 1},
        {true, nullptr, "glibc.malloc.arena_max", 1},
        {true, nullptr, "glibc.malloc.arena_test=4", 1},
        {true, nullptr, "xglibc.malloc.arena_max=4", 1},
        {true, nullptr, "glibc.malloc.check=0:glibc.malloc.arena_maximum=4", 1},
        {true, nullptr, "", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(allocatorArenaCapFor(c.limited, c.arenaMax, c.tunables), c.cap)
            << c.limited << " [" << (c.arenaMax ? c.arenaMax : "unset") << "] ["
            << (c.tunables ? c.tunables : "unset") << "]";
    }
}

// The cap a child process finds with the soft limit of resource set to `bytes` (RLIM_INFINITY:
// none), and neither environment variable set.
int capUnder(int resource, rlim_t bytes) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("MALLOC_ARENA_MAX");
        ::unsetenv("GLIBC_TUNABLES");
        struct rlimit none {
            RLIM_INFINITY, RLIM_INFINITY
        };
        for (const int r : {RLIMIT_AS, RLIMIT_DATA}) ::setrlimit(r, &none);
        struct rlimit limit {};
        ::getrlimit(resource, &limit);
        limit.rlim_cur = bytes;
        if (::setrlimit(resource, &limit) != 0) ::_exit(100);
        ::_exit(allocatorArenaCap());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(AllocatorArenaCap, FollowsTheAddressSpaceAndDataLimitsInForce) {
    // A soft limit alone counts: it is the one that refuses memory.
    EXPECT_EQ(capUnder(RLIMIT_AS, RLIM_INFINITY), 0);
    EXPECT_EQ(capUnder(RLIMIT_AS, rlim_t(4) << 30), 1);
    EXPECT_EQ(capUnder(RLIMIT_DATA, rlim_t(4) << 30), 1);
    // However large: a finite limit still counts what every arena reserves.
    EXPECT_EQ(capUnder(RLIMIT_AS, rlim_t(1) << 50), 1);
    // Other limits are no limit on memory.
    EXPECT_EQ(capUnder(RLIMIT_STACK, rlim_t(4) << 20), 0);
}

}  // namespace
}  // namespace gm::platform
