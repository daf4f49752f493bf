// Signals of a run of the program: a signal that ends the process first has the outputs being
// written removed, and a write past the file-size limit fails like any other write. Only the
// program sets these up (runProgram, through removeOutputsOnSignals in outputs.h, before any
// thread is started); the library's other users keep the actions they have.
#pragma once

namespace gm::platform {

// SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF and SIGXCPU end
// the run: one thread of their own calls cleanUp (which removes every file still being written
// and keeps anything from being put in place after it), writes what the console holds on
// standard output and one line on standard error ("Run ended by signal 15 (SIGTERM); unfinished
// outputs removed.") as far as they go without waiting, then ends the process by the signal
// itself, so that its parent (a shell running a loop) sees it killed. A signal sent to one
// thread of the run (pthread_kill, tgkill) ends it in the same way: every other thread hands it
// on to that thread. A signal that the process started with ignored (nohup, "&" in a script)
// stays ignored. Call before any other thread is started.
void endRunOnSignals(void (*cleanUp)());

// Whether one of those signals has come: the run is ending, and nothing more may be put in place
// (the staging asks before it renames an output, holding its lock). False until
// endRunOnSignals has run.
bool signalArrived();
// For a caller that found signalArrived and holds no lock over the outputs: waits for the thread
// that took the signal to end the process.
[[noreturn]] void awaitEndBySignal();

// SIGXFSZ ignored (unless a handler is installed): a write past the file-size limit
// (RLIMIT_FSIZE) then fails with "File too large" and ends the run with its ERROR line, instead
// of the signal ending the process with its temporary files left behind.
void failWritesPastFileSizeLimit();

}  // namespace gm::platform
