#include "platform/startup.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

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

}  // namespace gm::platform
