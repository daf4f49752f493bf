#include "platform/startup.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace gm::platform {

void keepStandardDescriptorsTaken() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken: fd itself, those below it being open.
        int got = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (got < 0) got = ::open("/", O_PATH);
        if (got >= 0 && got != fd) {
            ::dup2(got, fd);
            ::close(got);
        }
    }
}

namespace {

// Whether glibc takes the text at `text` as an arena count: it reads the number the text begins
// with (as strtoul does, in any base; a colon of GLIBC_TUNABLES ends it) and keeps it when it is
// at least 1. Allocates nothing: it runs before the run can say that memory ran out.
bool arenaCountTaken(const char* text) {
    char* end = nullptr;
    const unsigned long long count = std::strtoull(text, &end, 0);
    return end != text && count >= 1;
}

// Whether a limit on the process's address space or data is in force (the soft limit: the one
// that refuses).
bool addressSpaceLimited() {
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit rl {};
        if (::getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) return true;
    }
    return false;
}

}  // namespace

int allocatorArenaCapFor(bool limited, const char* arenaMax, const char* tunables) {
    if (!limited) return 0;
    if (arenaMax != nullptr && arenaCountTaken(arenaMax)) return 0;
    // GLIBC_TUNABLES: name=value items separated by colons.
    constexpr std::string_view kName = "glibc.malloc.arena_max=";
    for (const char* item = tunables; item != nullptr; item = std::strchr(item, ':')) {
        if (*item == ':') ++item;
        if (std::string_view(item).starts_with(kName) && arenaCountTaken(item + kName.size())) return 0;
    }
    return 1;
}

int allocatorArenaCap() {
    return allocatorArenaCapFor(addressSpaceLimited(), std::getenv("MALLOC_ARENA_MAX"),
                                std::getenv("GLIBC_TUNABLES"));
}

}  // namespace gm::platform
