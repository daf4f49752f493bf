// The ends of a run by a signal: the temporary outputs removed, one line on standard error, then
// the process ended by the signal itself.
#include "platform/signals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <system_error>
#include <thread>

#include "platform/staging.h"

namespace gm::platform {

namespace {

struct EndingSignal {
    int number;
    const char* name;
};

// The signals that end a process and that a person (the terminal, kill), a scheduler or a limit
// sends. Those that report a fault of the program (SIGSEGV, SIGBUS, ...) keep their default.
constexpr EndingSignal kEndingSignals[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"},
    {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"},
};

// The signals this run handles (empty until removeOutputsOnSignals), and whether the thread that
// takes them has taken one already.
sigset_t& handledSignals() {
    static sigset_t* set = [] {
        auto* s = new sigset_t;
        sigemptyset(s);
        return s;
    }();
    return *set;
}
std::atomic<bool> signalTaken{false};

// Whether the action of sig is action (SIG_DFL or SIG_IGN).
bool actionIs(int sig, void (*action)(int)) {
    struct sigaction current {};
    return ::sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == action;
}

void setAction(int sig, void (*action)(int)) {
    struct sigaction change {};
    change.sa_handler = action;
    sigemptyset(&change.sa_mask);
    ::sigaction(sig, &change, nullptr);
}

// Appends text to the line being built in buffer (of capacity size).
void append(char* buffer, size_t size, size_t& length, const char* text) {
    while (*text != '\0' && length < size) buffer[length++] = *text++;
}

// "Run ended by signal 15 (SIGTERM); unfinished outputs removed." on standard error, through
// write(2) alone.
void sayEnded(int sig, const char* name) {
    char line[128];
    size_t length = 0;
    append(line, sizeof line, length, "Run ended by signal ");
    char digits[12];
    size_t count = 0;
    for (unsigned value = static_cast<unsigned>(sig); count == 0 || value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    while (count > 0 && length < sizeof line) line[length++] = digits[--count];
    append(line, sizeof line, length, " (");
    append(line, sizeof line, length, name);
    append(line, sizeof line, length, "); unfinished outputs removed.\n");
    const char* data = line;
    while (length > 0) {
        const ssize_t written = ::write(2, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        length -= static_cast<size_t>(written);
    }
}

// Once the outputs being written are removed (staging::removeAllAndStop): says so, and ends the
// process by sig: its default action back, unblocked in this thread, and sent again to it.
[[noreturn]] void endBySignal(int sig) {
    const char* name = "?";
    for (const EndingSignal& s : kEndingSignals)
        if (s.number == sig) name = s.name;
    sayEnded(sig, name);
    setAction(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // only when the signal could not end the process
}

}  // namespace

void removeOutputsOnSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    // A signal that is ignored stays so: blocked, it would still be queued for the thread below.
    for (const EndingSignal& s : kEndingSignals)
        if (!actionIs(s.number, SIG_IGN)) sigaddset(&signals, s.number);
    // Blocked here and in every thread started from now on, so they arrive only at the thread below,
    // which waits for them outside any handler.
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    // The thread waits until a signal is pending and leaves it pending until it holds the staging
    // lock: a commit that looks (signalArrived) before renaming sees it, so no output is put in
    // place once a signal has come. Without a signal descriptor, sigwait takes the signal at once
    // and signalTaken tells instead, a few instructions later.
    const int fd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    try {
        std::thread([signals, fd] {
            int sig = 0;
            if (fd >= 0) {
                struct pollfd wait {
                    fd, POLLIN, 0
                };
                while (::poll(&wait, 1, -1) <= 0 || (wait.revents & POLLIN) == 0) {
                }
                signalTaken = true;
                staging::removeAllAndStop();
                struct signalfd_siginfo info {};
                if (::read(fd, &info, sizeof info) == ssize_t(sizeof info)) sig = int(info.ssi_signo);
                while (sig == 0 && sigwait(&signals, &sig) != 0) {
                }
            } else {
                while (sigwait(&signals, &sig) != 0) {
                }
                signalTaken = true;
                staging::removeAllAndStop();
            }
            endBySignal(sig);
        }).detach();
        handledSignals() = signals;
    } catch (const std::system_error&) {
        if (fd >= 0) ::close(fd);
        ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

bool signalArrived() {
    if (signalTaken) return true;
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    for (const EndingSignal& s : kEndingSignals)
        if (sigismember(&handledSignals(), s.number) == 1 && sigismember(&pending, s.number) == 1)
            return true;
    return false;
}

void awaitEndBySignal() {
    // The thread that took the signal ends the process as soon as it holds the staging lock,
    // which the caller has given back. Bounded all the same.
    for (int tenth = 0; tenth < 600; ++tenth) ::usleep(100000);
    ::_exit(1);
}

void failWritesPastFileSizeLimit() {
    if (actionIs(SIGXFSZ, SIG_DFL)) setAction(SIGXFSZ, SIG_IGN);
}

}  // namespace gm::platform
