// The program's console: standard output and standard input.
//
// Every console line of the program goes through the one Console object. Text may be written
// without ending the line: the line then stays "open" and the next write continues it. A text
// that begins with a line break ("\n...") therefore ends an open line, or leaves an empty line
// when none is open; newline() does the same on its own.
//
// Inside a program that loads the library (a host), every call is written at once, by the
// calling thread: the console then has no thread of its own, holds no text (a host that forks
// has nothing of its to be written again by the child) and leaves the host's signals alone (a
// write to a pipe whose reader has gone fails without SIGPIPE reaching the host).
//
// A run of the program (serveProgramRun) holds output to a file or a pipe only briefly, and
// writes it in whole lines, so that the lines of runs appending to one log never break each
// other: the text of an open line waits for its end, or is written about 0.1 s after it was
// held. The lines of the first 128 calls are written at once, as at a terminal. From then on a
// call that ends a line writes the lines it leaves held at once (one write for the call), or,
// when the last write was less than 10 ms before, together with the lines that follow, 10 ms
// after that write. A thread of the console's own writes what is due when the run prints nothing
// more (a log followed with "tail -f" shows the row numbers of a large ASCII grid while it is
// written); it is started at the first open line held or after the first 128 calls, and blocks
// every signal, so that it never takes one meant for the process. Where that thread cannot be
// started, a line is written when it ends and open text with the next write that comes 0.1 s or
// more after it was held. A line longer than a buffer goes out in pieces. At a terminal every
// call is written at once. Output is also written before standard input is read and when the
// process ends through the run's exits (exits.h) or by a signal (signals.h, through
// writeHeldAtSignal). When the reader of standard output has gone, console text is dropped and
// the run goes on (a run ignores SIGPIPE unless it started with a handler of its own). The child
// of a fork drops the text its parent held (the parent writes it) and has no thread.
//
// The text passes through buffers that never grow: text that does not fit is written out in
// pieces, so that writing, ending lines and flushing never allocate (the fatal exit after memory
// ran out still shows its line). A console writing each call at once uses a small buffer inside
// the object (the process's console is made in static storage, so making it allocates nothing
// either); a run has two of 64 KB from the start (serveProgramRun), kept to its end, or, where
// they cannot be had, writes each call at once. Lines kept for the end of an open line (lineAfterOpenLine)
// may allocate. The calls come from the run's thread; the console's own thread and the signal side share the
// buffer with it under one lock, which is held across the run's own write(2) of the held text and never while
// anything else is waited for; the console's thread writes what is due from the second buffer with the lock
// let go, so the run's thread never waits for it unless the buffer fills or the text must be out (it then
// waits for that write to end, so that the text keeps its order).
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/threads.h"

namespace gm::platform {

class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // This console serves a run of the program (runProgram, first of all): output to a file or
    // a pipe is held briefly and written in bursts, by a thread of the console's own once the run
    // has made many calls (where its two buffers cannot be had, every call is written at once),
    // and SIGPIPE is ignored unless a handler is installed. A console that never serves a run
    // writes every call at once. The buffers and the stack of that thread (threads.h) are had
    // now and kept to the end, whether the thread ever starts or not.
    void serveProgramRun();
    // Whether this console had what serving a run takes (its buffers, and the stack of its thread
    // where it may start one): false where memory was short at the start.
    bool hasRunStorage() const;

    // Writes text as it is; the line stays open unless the text ends with a line break.
    void write(std::string_view text);
    // Writes text and ends the line.
    void line(std::string_view text);
    // Ends the open line, or writes an empty line when none is open.
    void newline();
    // Ends an open line, writes one empty line, then text as a line.
    void lineAfterEmptyLine(std::string_view text);
    // Writes text as a line (as line does) once the open line has ended, so that it never breaks
    // it; at once when no line is open.
    void lineAfterOpenLine(std::string_view text);
    // Whether the last text written did not end with a line break.
    bool lineOpen() const { return lineOpen_; }

    // Reads one line from standard input into line, without its line break. Returns false at the
    // end of input (line is then empty). Output is flushed first. A line read ends the open
    // console line (the user's Enter ends it). The input is read as the text files are
    // (lineends.h): a byte-order mark at its start is passed over, and a line ends in a LF, in CRs
    // and a LF, or in a CR alone, with one difference: what follows a CR is not waited for. Where
    // the bytes after the CRs that end a line have not come yet, the CRs end it; CRs and a LF that
    // come next are the rest of that line end.
    bool readLine(std::string& line);

    // Batch runs: while on, and standard input is not a terminal (or is test input), readLine
    // reads nothing and answers as at the end of input, so that no pause or prompt waits for a
    // person on a pipe or file that nobody writes to. At a terminal a line is read as before.
    void setBatch(bool on) { batch_ = on; }

    // Writes out held output.
    void flush();
    // Writes out held output, the lines waiting for an open line included; text that comes
    // later is written at once. At the end of the console, and of the process for its console.
    void writeAllAtEnd();

    // The end of a run by a signal, first of all (before the outputs are removed): the console
    // takes no more text, so that what the run prints while it is being ended (an output that
    // can no longer be opened) never reaches its log; what it holds stays. Async-signal-safe.
    static void takeNoMoreText();
    // Then the console of the process (console()) writes the text it
    // holds to standard output as far as it goes without waiting (writeWithoutWaiting: a full
    // pipe or a paused terminal takes none of it), ending an open line so that the signal's line
    // on standard error starts a line of its own in a log that takes both (the lines kept for the
    // end of that line follow it, as lineAfterOpenLine would have had them), and keeps its lock for
    // good, so that no other writer follows: the process is about to end. False, with nothing written, when
    // there is no console yet or its lock could not be had (another thread holds it, e.g. inside a write to
    // a pipe that nobody reads); the lock is then left alone.
    // writeHeldAtSignal is for the thread that ends the run: it waits for the lock up to 0.3 s.
    // Call it only after the staging lock is taken (a thread holding the console's lock never
    // waits for the staging lock).
    static bool writeHeldAtSignal();
    // writeHeldInSignalHandler is for an asynchronous signal handler (on any thread, the run's
    // included): it tries the lock once (a handler that interrupted a console call of its own
    // thread finds it held), and neither waits nor allocates.
    static bool writeHeldInSignalHandler();

    // Test support. While capturing, output goes into a string instead of standard output.
    void startCapture();
    // Returns what was captured since startCapture() and stops capturing.
    std::string stopCapture();
    // Input from a text instead of standard input: lines are taken from it, then end of input.
    void setInputText(std::string text);
    // Input from standard input again (the default).
    void useStandardInput();
    // Forgets the open-line state, batch mode and any test input or capture (tests).
    void reset();

    // In the child of a fork, for the console of the process: a lock and a thread of the
    // parent's are gone, and the text held is the parent's to write.
    void afterFork();

private:
    friend Console& console();
    static constexpr long long kNeverNs = std::numeric_limits<long long>::max();
    // The buffer of a console that writes each call at once; the two of a run, had when it
    // begins (serveProgramRun).
    static constexpr std::size_t kSmallCapacity = 4096;
    static constexpr std::size_t kRunCapacity = std::size_t(1) << 16;
    // The stack of the console's thread, which waits and writes: it touches two pages of it.
    static constexpr std::size_t kFlusherStackBytes = std::size_t(64) << 10;
    // Whether this console may start its thread (the process's console only where a fork's
    // child is told).
    bool mayStartFlusher() const;
    // The calls below hold mutex_.
    void emit(std::string_view text);
    void emitNow(std::string_view text);
    void emitHeld();                     // the lines held for the end of the open line
    void settle();                       // after a call's text: written at once, or the open line's text held
    void writeOut(long long now);        // writes the held text (waiting for the reader when it must)
    void writeEnded(long long now);      // writes the held lines that have ended, keeps the open one
    void writeKept(std::size_t length);  // writes the first length bytes held
    void keepOpenText(const char* text, std::size_t length, long long now);  // the held text is now text
    void heldTextWritten(long long now);  // the held text has gone out (or to the flusher) at now
    void startFlusher();
    void runFlusher();  // the console's own thread
    static void* flusherMain(void* self);
    void writeHeldKeepingLock(int waitMs);  // the signal side, once it holds mutex_

    // Text read line by line as it comes: standard input, or a test's text.
    struct InputLines {
        std::string bytes;  // read and not yet taken, from `at` on
        std::size_t at = 0;
        bool ended = false;         // no more comes
        bool begun = false;         // a byte-order mark at the start has been looked for
        bool afterReturns = false;  // the last line ended at CRs whose next byte had not come
    };
    bool readInputLine(InputLines& in, std::string& line);
    // More bytes of the input, waiting for them or only those that have come; false when none
    // came (`ended` is set at the end of the input).
    bool moreInput(InputLines& in, bool wait);

    std::mutex mutex_;
    std::condition_variable flusherWake_;
    char small_[kSmallCapacity];
    char* runStorage_ = nullptr;               // the two buffers of a run (serveProgramRun)
    char* buffer_ = small_;                    // kept text
    char* spare_ = nullptr;                    // the text the console's thread writes, the lock let go
    std::size_t capacity_ = kSmallCapacity;    // of buffer_ (and spare_)
    bool servingRun_ = false;                  // serveProgramRun: SIGPIPE ignored
    bool forksHandled_ = true;                 // a fork's child is told (afterFork)
    std::atomic<bool> flusherWriting_{false};  // the console's thread is writing spare_
    bool ending_ = false;                      // written out at the end: later text goes at once
    unsigned writesAlone_ = 0;                 // the run's first calls, whose lines go out at once
    std::size_t used_ = 0;
    std::size_t endedUpTo_ = 0;  // the kept text up to its last line break (0: none)
    bool openPending_ = false;   // the kept text ends in an open line, held since openSinceNs_
    long long openSinceNs_ = 0;
    long long lastWriteNs_ = 0;
    long long dueNs_ = kNeverNs;  // when the flusher writes the kept text
    enum class Flusher : unsigned char { NotStarted, Running, Unavailable };
    Flusher flusher_ = Flusher::NotStarted;
    long long flusherWaitsUntil_ = kNeverNs;  // the flusher sleeps until then (a wake for earlier)
    bool flusherStopping_ = false;
    pthread_t flusherThread_{};
    ThreadStack flusherStack_;  // had with the buffers of a run, kept to the console's end

    bool lineOpen_ = false;
    std::string held_;  // lines waiting for the open line to end
    bool terminal_ = false;
    bool capturing_ = false;
    std::string captured_;
    bool batch_ = false;
    bool scripted_ = false;
    InputLines script_;
    InputLines stdin_;
};

// The one console of the process.
Console& console();

// Writes to fd as far as it takes the text at once, never waiting for room: a regular file (or
// block device) is written as it is, a socket with MSG_DONTWAIT, a pipe or terminal through a
// connection of its own that does not wait (opened by /proc/self/fd/N; the one the process shares
// with its parent keeps its mode); where none can be opened, the text is written only when poll
// finds room at once, and no more than a pipe takes in one piece. Async-signal-safe.
void writeWithoutWaiting(int fd, const char* data, std::size_t length);

}  // namespace gm::platform
