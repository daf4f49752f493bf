// Signals of a run of the program: a signal that ends the process first removes the outputs
// being written, and a write past the file-size limit fails like any other write. Only the
// program sets these up (runProgram, before any thread is started); the library's other users
// keep the actions they have.
#pragma once

namespace gm::platform {

// SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF and SIGXCPU end
// the run after removing every file still being written; files complete under their names stay.
// One line on standard error says so ("Run ended by signal 15 (SIGTERM); unfinished outputs
// removed."), then the process ends by the signal itself, so that its parent (a shell running a
// loop) sees it killed. A signal that the process started with ignored (nohup, "&" in a script)
// stays ignored. The signals are blocked in the calling thread (so in every thread it starts
// later) and taken by one thread of their own: call before any other thread is started.
void removeOutputsOnSignals();

// Whether one of those signals has come: the run is ending, and nothing more may be put in place
// (the staging asks before it renames an output, holding its lock). False until
// removeOutputsOnSignals has run.
bool signalArrived();
// For a caller that found signalArrived and holds no lock over the outputs: waits for the thread
// that took the signal to end the process.
[[noreturn]] void awaitEndBySignal();

// SIGXFSZ ignored (unless a handler is installed): a write past the file-size limit
// (RLIMIT_FSIZE) then fails with "File too large" and ends the run with its ERROR line, instead
// of the signal ending the process with its temporary files left behind.
void failWritesPastFileSizeLimit();

}  // namespace gm::platform
