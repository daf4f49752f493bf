// Signals of a run of the program: a signal that ends the process first has the outputs being
// written removed, and a write past the file-size limit fails like any other write. Only the
// program sets these up (runProgram, through removeOutputsOnSignals in outputs.h, before any
// thread is started); the library's other users keep the actions they have.
#pragma once

#include <signal.h>

namespace gm::platform {

// What ends the run when one of its signals comes (removeOutputsOnSignals in outputs.h).
struct SignalEnd {
    // In the thread that takes the signals: removes every file still being written and keeps
    // anything from being put in place after it. False when the run has begun its own end
    // already (endRunOnItsOwn in outputs.h): the signal then ends nothing and the process ends
    // with the run's own status, without the signal's line.
    bool (*cleanUp)();
    // The same in a signal handler on the run's own thread, where that thread could not be
    // started: only what is safe in a handler (no lock waited for, no memory).
    bool (*cleanUpInHandler)();
};

// SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF and SIGXCPU end
// the run: one thread of their own calls end.cleanUp, writes what the console holds on standard
// output and one line on standard error ("Run ended by signal 15 (SIGTERM); unfinished outputs
// removed.") as far as they go without waiting, then ends the process by the signal itself, so that its
// parent (a shell running a loop) sees it killed. A signal sent to one thread of the run (pthread_kill,
// tgkill) ends it in the same way: every other thread hands it on to that thread. A signal that the process
// started with ignored (nohup, "&" in a script) stays ignored. Where that thread cannot be started (the
// user's limit on processes), the calling thread ends the run in a handler instead
// (end.cleanUpInHandler, the line, the signal raised again), and holds the signals back while the
// outputs change (SignalsHeldBack). Its stack (threads.h) is mapped first, and kept whether the
// thread starts or not; where it cannot be mapped (an address-space limit that leaves next to
// nothing) std::bad_alloc is thrown, with nothing changed. Call before any other thread is
// started, from the thread of the run.
void endRunOnSignals(const SignalEnd& end);

// Test seam: the thread that takes the signals is refused, as where the user's limit on threads
// is reached, so that the run ends in handlers.
void refuseSignalThread(bool refused);

// Test seam: moments of the start and the end of a run by a signal, at which a hook may act (send
// a signal, wait for the other thread).
enum class SignalMoment {
    ThreadStarted,     // endRunOnSignals: the thread that takes the signals runs, before the call returns
    DefaultActionSet,  // that thread, having cleaned up, set the signal's default action to end the process
};
void setSignalMomentHook(void (*hook)(SignalMoment));

// Held while the outputs of the run change (the staging lock): where the run ends in a handler,
// the signals wait in this thread until it goes, so that the handler never finds the outputs
// half-changed nor waits for a lock this thread holds. Nothing where a thread takes them.
class SignalsHeldBack {
public:
    SignalsHeldBack();
    ~SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    bool held_ = false;
    sigset_t before_;  // the thread's mask before
};

// Whether one of those signals has come: the run is ending, and nothing more may be put in place
// (the staging asks before it renames an output, holding its lock). False until
// endRunOnSignals has run.
bool signalArrived();
// For a caller that found signalArrived and holds no lock over the outputs: waits for the signal
// to end the process.
[[noreturn]] void awaitEndBySignal();

// SIGXFSZ ignored (unless a handler is installed): a write past the file-size limit
// (RLIMIT_FSIZE) then fails with "File too large" and ends the run with its ERROR line, instead
// of the signal ending the process with its temporary files left behind.
void failWritesPastFileSizeLimit();

}  // namespace gm::platform
