// The ends of a run by a signal: the temporary outputs removed, the console's held text on standard
// output and one line on standard error as far as they go without waiting, then the process ended
// by the signal itself.
#include "platform/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <future>
#include <system_error>
#include <thread>

#include "platform/console.h"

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

// The signals this run handles (empty until endRunOnSignals).
sigset_t& handledSignals() {
    static sigset_t* set = [] {
        auto* s = new sigset_t;
        sigemptyset(s);
        return s;
    }();
    return *set;
}
// A handled signal has come (a handler ran, or the thread that ends the run woke for one); that
// thread's id (0 until it runs).
std::atomic<bool> signalCame{false};
std::atomic<pid_t> endingThread{0};

// Whether the action of sig is action (SIG_DFL or SIG_IGN).
bool actionIs(int sig, void (*action)(int)) {
    struct sigaction current {};
    return ::sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == action;
}

void setAction(int sig, void (*action)(int), const sigset_t* mask = nullptr) {
    struct sigaction change {};
    change.sa_handler = action;
    if (mask) {
        change.sa_mask = *mask;
        change.sa_flags = SA_RESTART;
    } else {
        sigemptyset(&change.sa_mask);
    }
    ::sigaction(sig, &change, nullptr);
}

// The handler of every thread but the one that ends the run: the signal is handed on to that
// thread, which alone takes the signals, whether the process or one thread was sent it.
void handOn(int sig) {
    const int saved = errno;
    signalCame = true;
    if (const pid_t to = endingThread.load(); to != 0) ::syscall(SYS_tgkill, ::getpid(), to, sig);
    errno = saved;
}

// Appends text to the line being built in buffer (of capacity size).
void append(char* buffer, size_t size, size_t& length, const char* text) {
    while (*text != '\0' && length < size) buffer[length++] = *text++;
}

// "Run ended by signal 15 (SIGTERM); unfinished outputs removed." on standard error.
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
    writeWithoutWaiting(2, line, length);
}

// Once the outputs being written are removed: says so, and ends the process by sig: its default
// action back, unblocked in this thread, and sent again to it.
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

// The thread that ends the run: waits for a signal, then cleans up and ends the process. With a
// signal descriptor (fd) the signal stays pending until cleanUp holds what it locks, so that a
// caller that looks (signalArrived) before putting an output in place sees it; else sigwait
// takes the signal at once and signalCame tells instead, a few instructions later.
[[noreturn]] void takeSignals(sigset_t signals, int fd, void (*cleanUp)()) {
    // A standard error whose reader has gone fails the line's write instead of ending the process
    // by SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    int sig = 0;
    if (fd >= 0) {
        struct pollfd wait {
            fd, POLLIN, 0
        };
        while (::poll(&wait, 1, -1) <= 0 || (wait.revents & POLLIN) == 0) {
        }
        signalCame = true;
        Console::takeNoMoreText();
        cleanUp();
        struct signalfd_siginfo info {};
        if (::read(fd, &info, sizeof info) == ssize_t(sizeof info)) sig = int(info.ssi_signo);
        while (sig == 0 && sigwait(&signals, &sig) != 0) {
        }
    } else {
        while (sigwait(&signals, &sig) != 0) {
        }
        signalCame = true;
        Console::takeNoMoreText();
        cleanUp();
    }
    // What the console still holds goes out before the line, as far as standard output takes it
    // at once; its lock is taken after the staging lock and kept.
    Console::writeHeldAtSignal();
    endBySignal(sig);
}

}  // namespace

void endRunOnSignals(void (*cleanUp)()) {
    sigset_t signals;
    sigemptyset(&signals);
    // A signal that is ignored stays so: blocked, it would still be queued for the thread below.
    for (const EndingSignal& s : kEndingSignals)
        if (!actionIs(s.number, SIG_IGN)) sigaddset(&signals, s.number);
    // Blocked while the thread below starts, which keeps them blocked and waits for them outside
    // any handler; a signal that comes meanwhile stays pending for it.
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &signals, &before) != 0) return;
    const int fd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    try {
        std::promise<void> running;
        std::future<void> started = running.get_future();
        std::thread([signals, fd, cleanUp, &running] {
            endingThread = pid_t(::syscall(SYS_gettid));
            running.set_value();
            takeSignals(signals, fd, cleanUp);
        }).detach();
        started.wait();
    } catch (const std::system_error&) {
        if (fd >= 0) ::close(fd);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    handledSignals() = signals;
    // Every other thread (this one, and those it starts from now on) takes them in a handler that
    // hands them on, so that a signal sent to one of them alone ends the run too.
    for (const EndingSignal& s : kEndingSignals)
        if (sigismember(&signals, s.number) == 1) setAction(s.number, &handOn, &signals);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool signalArrived() {
    if (signalCame) return true;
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
