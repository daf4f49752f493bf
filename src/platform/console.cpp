#include "platform/console.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/lineends.h"
#include "platform/polling.h"
#include "platform/utf8.h"

namespace gm::platform {

namespace {

constexpr long long kOpenLineDelayNs = 100'000'000;  // 0.1 s
// Lines that end less than this after the last write go out together, this long after it: a
// burst of lines (one a building of a layer read, ten a step of a rainfall run) costs a write
// every 10 ms, not one a line (a write a line took 10 % more time to a file and 40 % more through
// a pipe in bench/console_lines.sh).
constexpr long long kLineGapNs = 10'000'000;
constexpr int kSignalWaitMs = 300;
// The console's first lines go out as they come, as at a terminal: a short run (a conversion
// writes about 40 times) then starts its thread only to write a line left open (its wake costs a
// run a turn of the scheduler, a large share of a short run on a busy machine: 16 loops of short
// conversions into one folder took 4 to 7 % longer with every line held, bench/parallel_commits.sh).
constexpr unsigned kWritesBeforeThread = 128;

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Writes all of the text; false when a reader of a pipe has gone (EPIPE).
bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            // The console is gone: nothing sensible is left to do with the text.
            return errno != EPIPE;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The same inside a host program: SIGPIPE is held back in this thread while the text is written,
// and one raised by the write is taken, so that a reader that has gone fails the write instead
// of ending the host, and the host's own action for SIGPIPE stays as it is.
void writeAllKeepingHostsAction(int fd, const char* data, size_t n) {
    sigset_t pipe;
    sigset_t before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    if (::pthread_sigmask(SIG_BLOCK, &pipe, &before) != 0) {
        writeAll(fd, data, n);
        return;
    }
    sigset_t pending;
    const bool pendingBefore = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    if (!writeAll(fd, data, n) && !pendingBefore) {
        const struct timespec none {};
        while (::sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Writes to fd as much as it takes now; send(2) with flags for a socket.
void writeWhileTaken(int fd, const char* data, size_t length, bool socket) {
    while (length > 0) {
        const ssize_t written =
            socket ? ::send(fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        length -= static_cast<size_t>(written);
    }
}

// Control characters (a terminal escape sequence, a carriage return in a name taken from data)
// are shown as "?" and never act on the terminal; the line break stays.
inline char shown(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n') || u == 0x7f ? '?' : c;
}

// Characters a reader cannot tell from a blank or from nothing: the C1 control characters, the
// space separators other than the blank (no-break spaces among them), the format characters
// (zero widths, joiners, direction marks and isolates, the byte-order mark, invisible operators,
// tags) and the fillers that show nothing.
constexpr bool invisible(char32_t c) {
    constexpr char32_t ranges[][2] = {
        {0x0080, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
        {0x1680, 0x1680},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},
        {0x205F, 0x206F},   {0x2800, 0x2800},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F},
    };
    for (const auto& r : ranges) {
        if (c < r[0]) return false;
        if (c <= r[1]) return true;
    }
    return false;
}

// Hands `put` the text as the console shows it, character by character: control characters but
// the line break as "?" (shown), each character of UTF-8 text that a reader could not see
// (invisible) as its code, "<U+00A0>", so that a name quoted with a no-break space or a byte-order
// mark in it does not look like another name, and each byte that is no part of a UTF-8 character
// (text in another set, such as a no-break space saved as the Windows-1252 byte A0, or a letter
// cut short) as its value, "<0xA0>". UTF-8 text of visible characters passes as it is. Nothing is
// allocated.
template <class Put>
void showText(std::string_view text, Put&& put) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t k = 0; k < text.size();) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte < 0x80) {
            put(shown(text[k++]));
            continue;
        }
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(text, k, code);
        if (length == 0) {
            for (const char c : {'<', '0', 'x', kHex[byte >> 4], kHex[byte & 0xFu], '>'}) put(c);
            ++k;
            continue;
        }
        if (!invisible(code)) {
            for (const std::size_t end = k + length; k < end; ++k) put(text[k]);
            continue;
        }
        put('<');
        put('U');
        put('+');
        int digits = code > 0xFFFF ? (code > 0xFFFFF ? 6 : 5) : 4;
        while (digits-- > 0) put(kHex[(code >> (4 * digits)) & 0xFu]);
        put('>');
        k += length;
    }
}

// A reader of standard output that goes away (a pipe into "head") must not end the run in the
// middle of writing its files: the console's writes then fail quietly instead of raising
// SIGPIPE. A handler that the host process installed is left as it is.
void keepRunningWhenOutputCloses() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// The console of the process, once made (the signal side reaches it through this).
std::atomic<Console*> processConsole{nullptr};
// False once a signal ends the run: text given to any console is dropped.
std::atomic<bool> takingText{true};
bool dropped() { return !takingText.load(std::memory_order_relaxed); }

// In the child of a fork: the console of the process belongs to the parent until now.
void childOfFork() {
    if (Console* con = processConsole.load()) con->afterFork();
}

}  // namespace

void writeWithoutWaiting(int fd, const char* data, std::size_t length) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return;
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
        writeWhileTaken(fd, data, length, false);
        return;
    }
    if (S_ISSOCK(st.st_mode)) {
        writeWhileTaken(fd, data, length, true);
        return;
    }
    // "/proc/self/fd/" and the number, without formatting routines.
    char path[32] = "/proc/self/fd/";
    size_t at = 14;
    char digits[12];
    size_t count = 0;
    for (unsigned value = static_cast<unsigned>(fd); count == 0 || value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    while (count > 0) path[at++] = digits[--count];
    path[at] = '\0';
    if (const int own = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); own >= 0) {
        writeWhileTaken(own, data, length, false);
        ::close(own);
        return;
    }
    struct pollfd room {
        fd, POLLOUT, 0
    };
    if (::poll(&room, 1, 0) == 1 && (room.revents & POLLOUT) != 0)
        writeWhileTaken(fd, data, std::min<size_t>(length, PIPE_BUF), false);
}

Console::Console() : lastWriteNs_(nowNs()), terminal_(::isatty(1) == 1) {}

void Console::serveProgramRun() {
    keepRunningWhenOutputCloses();
    std::lock_guard lock(mutex_);
    servingRun_ = true;
    if (runStorage_ != nullptr) return;
    // Had now, at the start of the run, and kept to its end. Where memory is short already, the
    // console goes on writing each call at once from its small buffer.
    auto* storage = static_cast<char*>(std::malloc(2 * kRunCapacity));
    if (storage == nullptr) return;
    if (mayStartFlusher() && !flusherStack_.map(kFlusherStackBytes)) {
        std::free(storage);
        return;
    }
    writeOut(nowNs());
    runStorage_ = storage;
    buffer_ = storage;
    spare_ = storage + kRunCapacity;
    capacity_ = kRunCapacity;
}

bool Console::mayStartFlusher() const { return this != processConsole.load() || forksHandled_; }

bool Console::hasRunStorage() const { return runStorage_ != nullptr; }

Console::~Console() {
    writeAllAtEnd();
    bool flusherRuns = false;
    {
        std::lock_guard lock(mutex_);
        flusherRuns = flusher_ == Flusher::Running;
        flusherStopping_ = true;
        flusherWake_.notify_all();
    }
    // Joined, not left to end on its own: a library unloaded (dlclose) takes its code along.
    if (flusherRuns) ::pthread_join(flusherThread_, nullptr);
    std::free(runStorage_);
}

void Console::writeAllAtEnd() {
    std::lock_guard lock(mutex_);
    if (!held_.empty()) emit("\n");
    writeOut(nowNs());
    ending_ = true;
}

Console& console() {
    // The console of the process is never destroyed: when the process ends, its text is written
    // out and its thread is left waiting, to end with the process. Waking that thread and waiting
    // for it to end would cost each run a turn of the scheduler, which on a loaded machine (many
    // short runs side by side) is a large share of a short run.
    alignas(Console) static unsigned char storage[sizeof(Console)];
    // Made in storage of its own, so that making it needs no memory (the first line of a run
    // may be the allocation error).
    static Console* const instance = [] {
        Console* made = new (storage) Console();
        processConsole.store(made);
        // Without word of a fork, a child would write its parent's text again: then it has no
        // thread either.
        made->forksHandled_ = ::pthread_atfork(nullptr, nullptr, &childOfFork) == 0;
        return made;
    }();
    static const struct WrittenAtEnd {
        ~WrittenAtEnd() { processConsole.load()->writeAllAtEnd(); }
    } writtenAtEnd;
    (void)writtenAtEnd;
    return *instance;
}

void Console::afterFork() {
    // The child of a fork has only the thread that forked: the flusher, and a lock it may have
    // held, stayed with the parent. So does the text held: the parent writes it, and the child's
    // own lines follow it.
    new (&mutex_) std::mutex();
    new (&flusherWake_) std::condition_variable();
    if (flusher_ == Flusher::Running) flusher_ = Flusher::NotStarted;
    flusherWaitsUntil_ = kNeverNs;
    flusherStopping_ = false;
    flusherWriting_.store(false);
    heldTextWritten(nowNs());
    held_.clear();
}

void Console::emit(std::string_view text) {
    if (!held_.empty()) {
        // The lines held for the end of the open line follow its line break.
        const size_t end = text.find('\n');
        if (end != std::string_view::npos) {
            emitNow(text.substr(0, end + 1));
            emitHeld();
            text.remove_prefix(end + 1);
        }
    }
    emitNow(text);
}

void Console::emitHeld() {
    std::string held;
    held.swap(held_);
    emitNow(held);
}

void Console::emitNow(std::string_view text) {
    if (text.empty()) return;
    lineOpen_ = text.back() != '\n';
    if (capturing_) {
        showText(text, [this](char c) { captured_.push_back(c); });
        return;
    }
    // Into the reserved buffer, written out whenever it is full (up to its last line break where
    // it holds one, so that lines stay whole): it never grows.
    showText(text, [this](char c) {
        if (used_ == capacity_) {
            if (endedUpTo_ > 0)
                writeEnded(nowNs());
            else
                writeOut(nowNs());
        }
        buffer_[used_++] = c;
        if (c == '\n') {
            endedUpTo_ = used_;
            openPending_ = false;
        }
    });
}

void Console::settle() {
    if (used_ == 0 || capturing_) return;
    if (terminal_ || ending_ || spare_ == nullptr) {
        writeOut(nowNs());
        return;
    }
    // To a file or a pipe, which other runs may share ("job.log 2>&1" appended to by many), text
    // goes out in whole lines: an open line waits for its end, or 0.1 s.
    const long long now = nowNs();
    const bool open = used_ > endedUpTo_;
    if (open && !openPending_) {
        openPending_ = true;
        openSinceNs_ = now;
    }
    const bool openDue = open && now - openSinceNs_ >= kOpenLineDelayNs;
    const bool early = writesAlone_ < kWritesBeforeThread;
    if (early) {
        // The first calls write their lines at once.
        ++writesAlone_;
        if (!open || openDue) {
            writeOut(now);
            return;
        }
        if (endedUpTo_ > 0) writeEnded(now);
    }
    if (flusher_ == Flusher::NotStarted) startFlusher();
    if (flusher_ != Flusher::Running) {
        // No flusher: a line is written when it ends, an open line with a write 0.1 s after it.
        if (!open || openDue) {
            writeOut(now);
        } else if (endedUpTo_ > 0) {
            writeEnded(now);
        }
        return;
    }
    long long due = open ? openSinceNs_ + kOpenLineDelayNs : kNeverNs;
    if (endedUpTo_ > 0) {
        if (now - lastWriteNs_ >= kLineGapNs) {
            if (!open || openDue) {
                writeOut(now);
                return;
            }
            writeEnded(now);
        } else {
            due = std::min(due, lastWriteNs_ + kLineGapNs);
        }
    }
    if (dueNs_ == kNeverNs || due < dueNs_) dueNs_ = due;
    if (dueNs_ < flusherWaitsUntil_) flusherWake_.notify_one();
}

void Console::writeKept(std::size_t length) {
    // After the text the console's thread is writing, never beside it.
    while (flusherWriting_.load()) flusherWriting_.wait(true);
    if (length > 0) {
        if (servingRun_) {
            writeAll(1, buffer_, length);
        } else {
            writeAllKeepingHostsAction(1, buffer_, length);
        }
    }
}

void Console::writeOut(long long now) {
    writeKept(used_);
    heldTextWritten(now);
}

void Console::writeEnded(long long now) {
    writeKept(endedUpTo_);
    keepOpenText(buffer_ + endedUpTo_, used_ - endedUpTo_, now);
}

void Console::keepOpenText(const char* text, std::size_t length, long long now) {
    const bool pending = openPending_;
    const long long since = openSinceNs_;
    std::memmove(buffer_, text, length);
    heldTextWritten(now);
    used_ = length;
    openPending_ = pending && length > 0;
    openSinceNs_ = since;
    if (openPending_ && flusher_ == Flusher::Running) dueNs_ = openSinceNs_ + kOpenLineDelayNs;
}

void Console::heldTextWritten(long long now) {
    used_ = 0;
    endedUpTo_ = 0;
    openPending_ = false;
    dueNs_ = kNeverNs;
    lastWriteNs_ = now;
}

void Console::startFlusher() {
    // On the stack had with the buffers (a fork's child, which has no such thread, starts its own
    // on its copy of it), created without any allocation of ours, with every signal blocked: no
    // signal meant for the process is taken by it.
    if (!mayStartFlusher() || !flusherStack_.map(kFlusherStackBytes)) {
        flusher_ = Flusher::Unavailable;
        return;
    }
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    bool started = false;
    if (::pthread_sigmask(SIG_SETMASK, &all, &before) == 0) {
        started = flusherStack_.startOn(flusherThread_, &Console::flusherMain, this);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    flusher_ = started ? Flusher::Running : Flusher::Unavailable;
}

void* Console::flusherMain(void* self) {
    static_cast<Console*>(self)->runFlusher();
    return nullptr;
}

void Console::runFlusher() {
    std::unique_lock lock(mutex_);
    while (!flusherStopping_) {
        const long long now = nowNs();
        if (now >= dueNs_) {
            // The due text is written from the spare buffer with the lock let go, so that the
            // run's thread goes on printing meanwhile and never waits for this write (nor, on a
            // busy machine, for this thread to be given a processor again to let go of the lock).
            // An open line not yet 0.1 s old stays for its end.
            const bool keepOpen = openPending_ && used_ > endedUpTo_ && now - openSinceNs_ < kOpenLineDelayNs;
            const std::size_t length = keepOpen ? endedUpTo_ : used_;
            if (keepOpen && length == 0) {
                dueNs_ = openSinceNs_ + kOpenLineDelayNs;
                continue;
            }
            const std::size_t kept = used_;
            std::swap(buffer_, spare_);
            if (keepOpen) {
                keepOpenText(spare_ + length, kept - length, now);
            } else {
                heldTextWritten(now);
            }
            if (length > 0) {
                flusherWriting_.store(true);
                lock.unlock();
                writeAll(1, spare_, length);
                flusherWriting_.store(false);
                flusherWriting_.notify_all();
                lock.lock();
            }
            continue;
        }
        flusherWaitsUntil_ = dueNs_;
        if (dueNs_ == kNeverNs)
            flusherWake_.wait(lock);
        else
            flusherWake_.wait_for(lock, std::chrono::nanoseconds(dueNs_ - now));
        flusherWaitsUntil_ = kNeverNs;
    }
}

void Console::write(std::string_view text) {
    if (dropped()) return;
    std::lock_guard lock(mutex_);
    emit(text);
    settle();
}

void Console::line(std::string_view text) {
    if (dropped()) return;
    std::lock_guard lock(mutex_);
    emit(text);
    emit("\n");
    settle();
}

void Console::newline() {
    if (dropped()) return;
    std::lock_guard lock(mutex_);
    emit("\n");
    settle();
}

void Console::lineAfterEmptyLine(std::string_view text) {
    if (dropped()) return;
    std::lock_guard lock(mutex_);
    if (lineOpen_) emit("\n");
    emit("\n");
    emit(text);
    emit("\n");
    settle();
}

void Console::lineAfterOpenLine(std::string_view text) {
    if (dropped()) return;
    // Under the lock, so that the signal side finds the kept lines whole.
    std::lock_guard lock(mutex_);
    if (!lineOpen_) {
        emit(text);
        emit("\n");
        settle();
        return;
    }
    held_.append(text);
    held_.push_back('\n');
}

void Console::flush() {
    std::lock_guard lock(mutex_);
    writeOut(nowNs());
}

void Console::takeNoMoreText() { takingText.store(false); }

bool Console::writeHeldAtSignal() {
    Console* con = processConsole.load();
    if (con == nullptr) return false;
    const int waited = pollEveryMillisecond(kSignalWaitMs, [con] { return con->mutex_.try_lock(); });
    if (waited < 0) return false;
    con->writeHeldKeepingLock(kSignalWaitMs - waited);
    return true;
}

bool Console::writeHeldInSignalHandler() {
    Console* con = processConsole.load();
    if (con == nullptr || !con->mutex_.try_lock()) return false;
    con->writeHeldKeepingLock(kSignalWaitMs);
    return true;
}

void Console::writeHeldKeepingLock(int waitMs) {
    // The text the console's thread is writing comes first: it is waited for up to waitMs (it
    // waits only for a reader that is slow); the held text is dropped when it does not end, as
    // a full pipe would take none of it.
    // An open line is ended, so that the signal's line on standard error starts a line of its own
    // where both go to one log.
    // The lines kept for the end of that line follow it, as the run would have written them. They
    // are only read here (no allocation), copied into the buffer, which is written out when full.
    const bool afterFlusher = pollEveryMillisecond(waitMs, [this] { return !flusherWriting_.load(); }) >= 0;
    if (afterFlusher && !capturing_) {
        auto put = [this](std::string_view text) {
            showText(text, [this](char c) {
                if (used_ == capacity_) {
                    writeWithoutWaiting(1, buffer_, used_);
                    used_ = 0;
                }
                buffer_[used_++] = c;
            });
        };
        if (lineOpen_) put("\n");
        put(held_);
        if (used_ > 0) writeWithoutWaiting(1, buffer_, used_);
    }
    heldTextWritten(nowNs());
}

bool Console::moreInput(InputLines& in, bool wait) {
    if (in.ended) return false;
    if (&in == &script_) {
        in.ended = true;  // a test's text is all there from the start
        return false;
    }
    for (;;) {
        if (!wait) {
            pollfd ready{0, POLLIN, 0};
            const int n = ::poll(&ready, 1, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) return false;  // nothing has come
        }
        char chunk[4096];
        const ssize_t r = ::read(0, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            in.ended = true;
            return false;
        }
        in.bytes.append(chunk, static_cast<size_t>(r));
        return true;
    }
}

bool Console::readInputLine(InputLines& in, std::string& line) {
    line.clear();
    if (in.at > 0) {
        in.bytes.erase(0, in.at);
        in.at = 0;
    }
    // Whether byte i is at hand, reading on for it (waiting for it, or taking only what has come).
    auto at = [&](size_t i, bool wait) {
        while (i >= in.bytes.size())
            if (!moreInput(in, wait)) return false;
        return true;
    };
    // A byte-order mark at the start is passed over. Its bytes are waited for: until they have
    // come, no line has ended, and a line is waited for anyway.
    if (!in.begun) {
        in.begun = true;
        size_t k = 0;
        while (k < kByteOrderMark.size() && at(k, true) && in.bytes[k] == kByteOrderMark[k]) ++k;
        if (k == kByteOrderMark.size()) in.at = k;
    }
    if (in.afterReturns) {
        // CRs and a LF that come now are the rest of the line end before.
        in.afterReturns = false;
        size_t i = in.at;
        while (at(i, i == in.at) && in.bytes[i] == '\r') ++i;
        if (i < in.bytes.size() && in.bytes[i] == '\n') in.at = i + 1;
    }
    const size_t from = in.at;
    size_t i = from;
    for (;;) {
        const char* brk = findLineBreak(in.bytes.data() + i, in.bytes.size() - i);
        if (brk == nullptr) {
            i = in.bytes.size();
            if (at(i, true)) continue;
            // The end of the input: a last line without a line end, if any.
            line.assign(in.bytes, from, i - from);
            in.at = i;
            return i > from;
        }
        const size_t b = static_cast<size_t>(brk - in.bytes.data());
        line.assign(in.bytes, from, b - from);
        in.at = b + 1;
        if (*brk == '\n') return true;
        // CRs: with the LF after them one line end; else the first ends the line alone, and so
        // does it where the byte after them has not come (not waited for).
        size_t q = b + 1;
        while (at(q, false) && in.bytes[q] == '\r') ++q;
        if (q < in.bytes.size() && in.bytes[q] == '\n')
            in.at = q + 1;
        else
            in.afterReturns = q == in.bytes.size() && !in.ended;
        return true;
    }
}

bool Console::readLine(std::string& line) {
    flush();
    bool ok;
    if (batch_ && (scripted_ || ::isatty(0) != 1)) {
        ok = false;
    } else {
        ok = readInputLine(scripted_ ? script_ : stdin_, line);
    }
    if (!ok) {
        line.clear();
        return false;
    }
    std::lock_guard lock(mutex_);
    lineOpen_ = false;
    emitHeld();
    settle();
    return true;
}

void Console::startCapture() {
    flush();
    std::lock_guard lock(mutex_);
    capturing_ = true;
    captured_.clear();
}

std::string Console::stopCapture() {
    std::lock_guard lock(mutex_);
    capturing_ = false;
    std::string out;
    out.swap(captured_);
    return out;
}

void Console::setInputText(std::string text) {
    scripted_ = true;
    script_ = InputLines{};
    script_.bytes = std::move(text);
}

void Console::useStandardInput() {
    scripted_ = false;
    script_ = InputLines{};
}

void Console::reset() {
    flush();
    std::lock_guard lock(mutex_);
    lineOpen_ = false;
    held_.clear();
    batch_ = false;
    capturing_ = false;
    captured_.clear();
    useStandardInput();
}

}  // namespace gm::platform
