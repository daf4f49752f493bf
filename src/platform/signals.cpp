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
#include <new>
#include <semaphore>

#include "platform/console.h"
#include "platform/threads.h"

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
    static sigset_t set = [] {
        sigset_t none;
        sigemptyset(&none);
        return none;
    }();
    return set;
}
// A handled signal has come (a handler ran, or the thread that ends the run woke for one); that
// thread's id (0 until it runs).
std::atomic<bool> signalCame{false};
std::atomic<pid_t> endingThread{0};
// The run ends in a handler on its own thread (endingThread): no thread takes the signals.
std::atomic<bool> endsInHandler{false};
// Test seam: the thread that takes the signals is refused.
std::atomic<bool> threadRefused{false};
// Test seam: called at the moments of SignalMoment.
std::atomic<void (*)(SignalMoment)> momentHook{nullptr};

void reachMoment(SignalMoment moment) {
    if (void (*const hook)(SignalMoment) = momentHook.load()) hook(moment);
}

// What ends the run (endRunOnSignals).
SignalEnd& signalEnd() {
    static SignalEnd end{};
    return end;
}

[[noreturn]] void endBySignal(int sig);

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

[[noreturn]] void dieBy(int sig);

// The handler of every thread but the one that ends the run: the signal is handed on to that
// thread, which alone takes the signals, whether the process or one thread was sent it.
// Where no thread takes the signals, the handler of the run's own thread ends the run itself,
// with only what is safe in a handler; unless the run has begun its own end.
// On the thread that takes the signals, which lets one through only once it has cleaned up and
// is ending the process, the handler ends the process: sent to itself again, the signal would
// come back to it for ever.
void handOn(int sig) {
    const int saved = errno;
    signalCame = true;
    const pid_t to = endingThread.load();
    if (to == pid_t(::syscall(SYS_gettid))) {
        if (!endsInHandler) dieBy(sig);
        // As the thread below does, with what is safe here: the console tried once, no wait.
        Console::takeNoMoreText();
        if (const SignalEnd& end = signalEnd(); end.cleanUpInHandler == nullptr || end.cleanUpInHandler()) {
            Console::writeHeldInSignalHandler();
            endBySignal(sig);
        }
    } else if (to != 0) {
        ::syscall(SYS_tgkill, ::getpid(), to, sig);
    }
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

// Ends the process by sig: its default action back, unblocked in this thread, and sent again to it.
[[noreturn]] void dieBy(int sig) {
    setAction(sig, SIG_DFL);
    reachMoment(SignalMoment::DefaultActionSet);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // only when the signal could not end the process
}

// Once the outputs being written are removed: says so, and ends the process by sig.
[[noreturn]] void endBySignal(int sig) {
    const char* name = "?";
    for (const EndingSignal& s : kEndingSignals)
        if (s.number == sig) name = s.name;
    sayEnded(sig, name);
    dieBy(sig);
}

// The run has begun its own end before the signal could end it: the process ends with the run's
// status, and the signal ends nothing. Bounded all the same: a process still there after a
// minute is ended by the signal, without its line.
void waitForTheEnd() {
    for (int tenth = 0; tenth < 600; ++tenth) ::usleep(100000);
}

// The thread that ends the run: waits for a signal, then cleans up and ends the process. With a
// signal descriptor (fd) the signal stays pending until cleanUp holds what it locks, so that a
// caller that looks (signalArrived) before putting an output in place sees it; else sigwait
// takes the signal at once and signalCame tells instead, a few instructions later.
[[noreturn]] void takeSignals(sigset_t signals, int fd, bool (*cleanUp)()) {
    // A standard error whose reader has gone fails the line's write instead of ending the process
    // by SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    int sig = 0;
    bool ends = true;
    if (fd >= 0) {
        struct pollfd wait {
            fd, POLLIN, 0
        };
        while (::poll(&wait, 1, -1) <= 0 || (wait.revents & POLLIN) == 0) {
        }
        signalCame = true;
        Console::takeNoMoreText();
        ends = cleanUp();
        struct signalfd_siginfo info {};
        if (::read(fd, &info, sizeof info) == ssize_t(sizeof info)) sig = int(info.ssi_signo);
        while (sig == 0 && sigwait(&signals, &sig) != 0) {
        }
    } else {
        while (sigwait(&signals, &sig) != 0) {
        }
        signalCame = true;
        Console::takeNoMoreText();
        ends = cleanUp();
    }
    if (!ends) {
        waitForTheEnd();
        dieBy(sig);
    }
    // What the console still holds goes out before the line, as far as standard output takes it
    // at once; its lock is taken after the staging lock and kept.
    Console::writeHeldAtSignal();
    endBySignal(sig);
}

// The stack of the thread that takes the signals: it waits, and at a signal removes the outputs
// being written and writes two lines, touching under 20 KB of it.
constexpr std::size_t kSignalStackBytes = std::size_t(128) << 10;

// What the thread that takes the signals starts with; `running` is released once it has taken
// its copy.
struct SignalThreadStart {
    sigset_t signals;
    int fd;
    bool (*cleanUp)();
    std::binary_semaphore running{0};
};

void* signalThreadMain(void* argument) {
    auto* start = static_cast<SignalThreadStart*>(argument);
    const sigset_t signals = start->signals;
    const int fd = start->fd;
    bool (*const cleanUp)() = start->cleanUp;
    endingThread = pid_t(::syscall(SYS_gettid));
    start->running.release();
    takeSignals(signals, fd, cleanUp);
}

}  // namespace

void endRunOnSignals(const SignalEnd& end) {
    // The stack of the thread below is room the run needs from its start to its end, at every
    // limit, whether the thread then starts or not: a run that cannot have it ends with the
    // allocation error, as where memory is short at the start.
    ThreadStack stack;
    if (!threadRefused && !stack.map(kSignalStackBytes)) throw std::bad_alloc();
    signalEnd() = end;
    sigset_t signals;
    sigemptyset(&signals);
    // A signal that is ignored stays so: blocked, it would still be queued for the thread below.
    for (const EndingSignal& s : kEndingSignals)
        if (!actionIs(s.number, SIG_IGN)) sigaddset(&signals, s.number);
    // Blocked while the thread below starts, which keeps them blocked and waits for them outside
    // any handler; a signal that comes meanwhile stays pending for it.
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &signals, &before) != 0) return;
    handledSignals() = signals;
    // Every thread (this one, and those it starts from now on) takes them in a handler, which
    // hands them on to the thread that takes them, so that a signal sent to one of them alone
    // ends the run too; or, where the run ends in a handler, ends it on this thread. Installed
    // before that thread starts, never after: once it has taken a signal it sets the default
    // action back to end the process, and nothing may put the handler over it again. Until
    // then no handler runs: this thread blocks them, and there is no other yet.
    for (const EndingSignal& s : kEndingSignals)
        if (sigismember(&signals, s.number) == 1) setAction(s.number, &handOn, &signals);
    const int fd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    bool started = false;
    if (stack.mapped()) {
        SignalThreadStart start{signals, fd, end.cleanUp};
        pthread_t thread{};
        if (stack.startOn(thread, &signalThreadMain, &start)) {
            // It runs on, and ends with the process.
            ::pthread_detach(thread);
            start.running.acquire();
            started = true;
            reachMoment(SignalMoment::ThreadStarted);
        }
        // Else no thread to be had (the user's limit on threads): this thread ends the run in its
        // handler.
        stack.leave();
    }
    if (!started) {
        if (fd >= 0) ::close(fd);
        endingThread = pid_t(::syscall(SYS_gettid));
        endsInHandler = true;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void refuseSignalThread(bool refused) { threadRefused = refused; }

void setSignalMomentHook(void (*hook)(SignalMoment)) { momentHook = hook; }

SignalsHeldBack::SignalsHeldBack() {
    if (endsInHandler) held_ = ::pthread_sigmask(SIG_BLOCK, &handledSignals(), &before_) == 0;
}

SignalsHeldBack::~SignalsHeldBack() {
    // A signal that came meanwhile is taken now, by the handler.
    if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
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
    // which the caller has given back (where the run ends in a handler, the handler has ended
    // it when the caller let the signals through). Bounded all the same.
    waitForTheEnd();
    ::_exit(1);
}

void failWritesPastFileSizeLimit() {
    if (actionIs(SIGXFSZ, SIG_DFL)) setAction(SIGXFSZ, SIG_IGN);
}

}  // namespace gm::platform
