// Locks on the names a set of outputs is renamed over (namelocks.h).
#include "platform/namelocks.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/console.h"
#include "platform/lasting.h"
#include "platform/polling.h"
#include "platform/signals.h"

namespace gm::platform {

namespace {

std::atomic<double> waitLimit{60.0};

// Bytes of a name kept in the names made beside it (as for the temporary files), so that a lock
// file's name is a valid one however long the name is.
constexpr size_t kNameRoom = 200;

// A lock file this run holds: the path of the NameLocks that holds it, and the file open.
struct HeldFile {
    const char* path;
    int fd;
};

// The lock files this run holds, for the end by a signal to remove: the run that holds a lock
// file is the only one that may remove it. Entries change only under the mutex, and walking them
// allocates nothing. Never destroyed, as a signal may come while the process ends.
struct HeldList {
    std::mutex lock;
    std::vector<HeldFile> files;
};

HeldList& heldList() {
    static Lasting<HeldList> list;  // no memory of its own: an end may ask for it first
    return *list;
}

// The list's lock held, the signals held back first where the run ends in a handler on this
// thread (so that the handler never finds the list half-changed, nor its lock taken).
struct ListHold {
    explicit ListHold(HeldList& list) : lock(list.lock) {}
    SignalsHeldBack signals;
    std::lock_guard<std::mutex> lock;
};

// Where the name of path begins.
size_t leafOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Whether the lock file open on fd is still the one under path (the run that held it last may
// have removed it: the file under the name is then another one, or none). Safe in a signal
// handler.
bool stillNamed(int fd, const char* path) {
    struct stat open;
    struct stat named;
    return ::fstat(fd, &open) == 0 && ::lstat(path, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Removes a lock file this run holds, open on fd: only while fstat of fd and lstat of the name
// find the same file. That narrows the race with a hand's rm and another run's new file under the
// name (made and locked after this one was removed) down to the moment between the comparison and
// the unlink, but cannot close it: Linux has no "unlink if this file". A file made just then is
// removed, and the run that made it holds a lock that no longer guards the name. Safe in a signal
// handler.
void removeHeld(const char* path, int fd) {
    if (stillNamed(fd, path)) ::unlink(path);
}

// Whether flock failing with err means that the file system offers no lock at all.
bool noLocksHere(int err) {
    return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL || err == ENOSYS;
}

// Whether a lock file that cannot be made, opened or locked with err stays so however long the run
// waits: a full disk or quota, a read-only file system, an error of the device, the descriptors
// or memory of this process or of the system used up, a name too long.
bool mendedByNoWait(int err) {
    return err == ENOSPC || err == EDQUOT || err == EROFS || err == EIO || err == EMFILE || err == ENFILE ||
           err == ENOMEM || err == ENAMETOOLONG;
}

// Made without allocating (an empty hook holds nothing), so that asking it never fails, and never
// destroyed.
namelocks::LockHook& lockHook() {
    static Lasting<namelocks::LockHook> hook;
    return *hook;
}

// The errno that the test seam makes call fail with (0: none).
int seamFault(namelocks::LockCall call, const std::string& path) {
    const namelocks::LockHook& hook = lockHook();
    return hook ? hook(call, path) : 0;
}

using Clock = std::chrono::steady_clock;

// The seconds from then to now.
double secondsSince(Clock::time_point then) {
    return std::chrono::duration<double>(Clock::now() - then).count();
}

// A span of seconds on the clock (up to 30 years).
Clock::duration span(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(seconds, 1e9)));
}

// A run that another run keeps from a lock tries again, after the event that may end the wait,
// once this long has passed (in seconds): 20 ms at first, 10 ms after half a second, 4 ms after
// 2 s, 1 ms after 9.5 s. Of the runs woken by one event, the one that has waited longest tries
// first: for runs that began to wait a few tenths of a second apart these differ by more than
// the delay of the scheduler in waking a thread on a busy machine (milliseconds).
double retryDelay(double waited) { return 0.020 * 0.5 / (0.5 + std::max(waited, 0.0)); }

// Without an event to wait for, a run tries again after this long (in seconds), the shorter the
// longer it has waited, so that the older run is the likelier to find the lock free first: a lock
// held by another run every 40 ms at first, down to every 20 ms (it goes on within that of the
// let-go); anything else at the path, which seldom goes soon, every 100 ms down to 80 ms. Each
// wake costs the run a turn of the scheduler: on a busy machine that is a few hundred
// microseconds, and these keep the wait within a few thousandths of a core.
double pollInterval(double waited, bool heldLock) {
    const double shrink = 1.0 / (1.0 + std::max(waited, 0.0));
    return heldLock ? 0.020 + 0.020 * shrink : 0.080 + 0.020 * shrink;
}

// The longest sleep on a watched lock file: a holder that lets go of the lock without closing the
// file (another program's LOCK_UN) sends no event.
constexpr double kSafetyRetry = 0.3;

// Wakes a run when the lock file it waits for is let go: an inotify watch on the very file it
// holds open (added through /proc/self/fd, so it is that file whatever now stands under its
// name) for its closes. A run lets go of a lock by closing its lock file (also when it dies);
// the removal just before tells nothing more, and a try on it would only find the lock still
// held and put that run behind the others woken by the close. Made only once a lock is found
// held; none when the system gives none (the user's instances used up, /proc not there), and the
// run then polls.
class Wakeups {
public:
    Wakeups() = default;
    ~Wakeups() {
        if (fd_ >= 0) ::close(fd_);
    }
    Wakeups(const Wakeups&) = delete;
    Wakeups& operator=(const Wakeups&) = delete;

    enum class Watch { None, Same, New };
    // Watches the lock file open on lockFd: New when it was not watched yet (the lock is to be
    // tried once more before waiting, as it may have been let go before the watch began), Same
    // when it was, None when no watch can be had.
    Watch watch(int lockFd, const std::string& lockFile) {
        if (refused_) return Watch::None;
        if (fd_ < 0) {
            const int fault = seamFault(namelocks::LockCall::Watch, lockFile);
            fd_ = fault ? -1 : ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (fd_ < 0) return refuse();
        }
        char self[40];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", lockFd);
        const int wd = ::inotify_add_watch(fd_, self, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
        if (wd < 0) return refuse();
        if (wd == wd_) return Watch::Same;
        if (wd_ >= 0) ::inotify_rm_watch(fd_, wd_);
        wd_ = wd;
        return Watch::New;
    }

    // Sleeps until the watched file is closed by anyone, or until the deadline. True when it was
    // (or when no event can be waited for any longer: the run then polls from its next try on).
    bool wait(Clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            struct pollfd ready {
                fd_, POLLIN, 0
            };
            const int n = ::poll(&ready, 1, int(left));
            if (n < 0 && errno != EINTR) {
                refuse();
                return true;
            }
            if (n > 0 && eventForWatch()) return true;
        }
    }

private:
    Watch refuse() {
        refused_ = true;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return Watch::None;
    }

    // Reads every event there is; whether one is of the file watched now (not of one watched
    // before, such as the file of a lock handed over that this run closed itself).
    bool eventForWatch() {
        alignas(struct inotify_event) char buffer[4096];
        bool ours = false;
        for (int reads = 0; reads < 64; ++reads) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;) {
                struct inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                if (event.wd == wd_ || (event.mask & IN_Q_OVERFLOW)) ours = true;
                at += ssize_t(sizeof event + event.len);
            }
        }
        return ours;
    }

    int fd_ = -1;
    int wd_ = -1;
    bool refused_ = false;
};

using namelocks::HeldLock;
using namelocks::LockCall;

// A lock file to take.
struct Wanted {
    bool reached;  // the folder's identity is known (else its lock file cannot be had either)
    dev_t device;
    ino_t inode;
    std::string path;  // the lock file
    size_t leaf;       // where its name begins in path
    const std::string* shown;

    std::string_view name() const { return std::string_view(path).substr(leaf); }
};

// What kept a run from a lock last.
struct Blocker {
    // Held: another run holds the lock file; HeldOnFile: a lock on the file itself (FileLock) is held,
    // by another run writing it in place or by any other program that locks it.
    enum Kind { Held, HeldOnFile, Fifo, Link, Folder, NotPlain, Unopenable, Unlockable } kind = Held;
    int err = 0;                     // the system's reason (Unopenable, Unlockable)
    LockCall call = LockCall::Open;  // the call that failed with it

    static Blocker of(mode_t mode) {
        return {S_ISFIFO(mode) ? Fifo : S_ISLNK(mode) ? Link : S_ISDIR(mode) ? Folder : NotPlain};
    }
    static Blocker failed(LockCall call, int err) {
        return {call == LockCall::Lock ? Unlockable : Unopenable, err, call};
    }
};

// open(2) of a lock file through the test seam.
int openFile(LockCall call, const std::string& path, int flags) {
    if (const int fault = seamFault(call, path)) {
        errno = fault;
        return -1;
    }
    return ::open(path.c_str(), flags, 0644);
}

// Opens the lock file at path, made when missing: for reading only (a lock needs no more), never
// through a link, without waiting (O_NONBLOCK: a FIFO put there opens at once) and only when it
// is a plain file. -1 when it cannot be had, with why; handedOver when the file went between the
// calls (its holder let go of it).
int openLockFile(const std::string& path, Blocker& why, bool& handedOver) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openFile(LockCall::Make, path, kFlags | O_CREAT | O_EXCL);
    if (fd >= 0) {
        // Runs of other users lock it too, whatever this run's umask.
        [[maybe_unused]] const int changed = ::fchmod(fd, 0644);
        return fd;
    }
    if (errno != EEXIST) {
        why = Blocker::failed(LockCall::Make, errno);
        return -1;
    }
    // Nothing but a plain file is opened (opening a device may act on it).
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        handedOver = errno == ENOENT;
        why = Blocker::failed(LockCall::Open, errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = Blocker::of(st.st_mode);
        return -1;
    }
    fd = openFile(LockCall::Open, path, kFlags);
    if (fd < 0) {
        handedOver = errno == ENOENT;
        why = errno == ELOOP ? Blocker{Blocker::Link} : Blocker::failed(LockCall::Open, errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = Blocker::of(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

// The wait line of a run kept by why from the lock (lock file path) of shown.
std::string waitLine(const Blocker& why, const std::string& path, const std::string& shown) {
    const std::string start = "Waiting for the lock file \"" + path + "\" of \"" + shown + "\": it ";
    switch (why.kind) {
        case Blocker::Held: break;
        case Blocker::HeldOnFile:
            return "Waiting for the lock on \"" + shown +
                   "\" that another run of gridmorph writing it in place, or another program, holds.";
        case Blocker::Fifo: return start + "is a FIFO.";
        case Blocker::Link: return start + "is a symbolic link.";
        case Blocker::Folder: return start + "is a folder.";
        case Blocker::NotPlain: return start + "is not a plain file.";
        case Blocker::Unopenable: return start + "cannot be opened (" + std::strerror(why.err) + ").";
        case Blocker::Unlockable: return start + "cannot be locked (" + std::strerror(why.err) + ").";
    }
    return "Waiting for another run of gridmorph that is putting \"" + shown + "\" in place.";
}

// Why a commit fails after a wait of seconds, kept by why from the lock (lock file path) of shown.
std::string failureOf(const Blocker& why, const std::string& path, const std::string& shown, int seconds) {
    const std::string start = "the lock file \"" + path + "\" ";
    const std::string wait = " for " + std::to_string(seconds) + " s";
    switch (why.kind) {
        case Blocker::Held: break;
        case Blocker::HeldOnFile:
            return "\"" + shown + "\" has been locked by another run of gridmorph or another program" + wait;
        case Blocker::Fifo: return start + "has been a FIFO" + wait;
        case Blocker::Link: return start + "has been a symbolic link" + wait;
        case Blocker::Folder: return start + "has been a folder" + wait;
        case Blocker::NotPlain: return start + "has not been a plain file" + wait;
        case Blocker::Unopenable:
            return start + "could not be opened" + wait + " (" + std::strerror(why.err) + ")";
        case Blocker::Unlockable:
            return start + "could not be locked" + wait + " (" + std::strerror(why.err) + ")";
    }
    return "another run of gridmorph has been putting \"" + shown + "\" in place" + wait;
}

// The WARNING of a name put in place without its lock, which why says could not be had.
std::string unlockedWarning(const Blocker& why, const std::string& path, const std::string& shown,
                            const std::string& what) {
    const char* failed = why.call == LockCall::Make   ? "made"
                         : why.call == LockCall::Lock ? "locked"
                                                      : "opened";
    return "WARNING - The lock file \"" + path + "\" of \"" + shown + "\" cannot be " + failed + " (" +
           std::strerror(why.err) + "): " + what +
           " is put in place without it, so a run of gridmorph putting the same names in place at this "
           "moment could mix its files with these.";
}

// A line of its own, at once (an open console line is ended first).
void sayAtOnce(const std::string& text) {
    Console& con = console();
    if (con.lineOpen()) con.newline();
    con.line(text);
    con.flush();
}

// Unlocked: the name goes without its lock, which why says cannot be had however long the run
// waits (the WARNING's case).
enum class Try { Locked, Waiting, HandedOver, NoLocks, Unlocked };

// flock(2) of the lock file open on fd, without waiting, through the test seam: 0, or its errno.
int lockCall(int fd, const std::string& path) {
    if (const int fault = seamFault(LockCall::Lock, path)) return fault;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

// One try at the lock file at path, through fd when it is open already (left open while the
// lock is held by another run). Locked: held, recorded in held (path is taken) and on the list.
Try tryLock(std::vector<HeldLock>& held, std::string& path, int& fd, Blocker& why) {
    // Under the list's lock, so that a lock file this run makes and locks is on the list before
    // the end by a signal looks at it. Nothing here waits.
    HeldList& list = heldList();
    const ListHold hold(list);
    if (fd < 0) {
        bool handedOver = false;
        fd = openLockFile(path, why, handedOver);
        if (fd < 0) {
            if (handedOver) {
                why = {};
                return Try::HandedOver;
            }
            return why.kind == Blocker::Unopenable && mendedByNoWait(why.err) ? Try::Unlocked : Try::Waiting;
        }
    }
    // A lock call that fails with an error of its own is made once more at once: another run may
    // have locked the file meanwhile (even one this run has just made: between its making and
    // this call), and the lock is then waited for as any held lock.
    int err = lockCall(fd, path);
    if (err != 0 && err != EWOULDBLOCK) err = lockCall(fd, path);
    if (err == EWOULDBLOCK || err == EINTR) {
        why = {};
        return Try::Waiting;
    }
    if (err != 0) {
        // Not this run's to remove, even when it made it: another run may hold it now. Left as a
        // run killed by SIGKILL leaves it, for the next run that locks it to remove.
        ::close(fd);
        fd = -1;
        if (noLocksHere(err)) return Try::NoLocks;
        why = Blocker::failed(LockCall::Lock, err);
        return mendedByNoWait(err) ? Try::Unlocked : Try::Waiting;
    }
    if (!stillNamed(fd, path.c_str())) {
        ::close(fd);
        fd = -1;
        why = {};
        return Try::HandedOver;
    }
    // Room was made for both: nothing fails between the lock and its records.
    held.push_back({fd, {}});
    held.back().path.swap(path);
    list.files.push_back({held.back().path.c_str(), held.back().fd});
    fd = -1;
    return Try::Locked;
}

// How a commit waits for its locks: the names' common start, whether the wait line was printed,
// and the wake-ups of a lock held by another run.
struct Waiting {
    explicit Waiting(const std::string& setWhat) : start(Clock::now()), what(setWhat) {}
    Clock::time_point start;
    const std::string& what;
    bool said = false;
    Wakeups wakeups;
};

// Sleeps until the lock of the lock file may be free, never past due: the lock file open on fd is
// held by another run (-1: something else keeps the run from it). At once when a watch on it has
// just begun, so that the lock is tried once more before the run sleeps.
void sleepForChance(Waiting& wait, int fd, const std::string& lockFile, Clock::time_point due) {
    const Clock::time_point now = Clock::now();
    const auto sleepUntil = [due](Clock::time_point then) {
        std::this_thread::sleep_until(std::min(then, due));
    };
    switch (fd >= 0 ? wait.wakeups.watch(fd, lockFile) : Wakeups::Watch::None) {
        case Wakeups::Watch::New: return;
        case Wakeups::Watch::None:
            sleepUntil(now + span(pollInterval(secondsSince(wait.start), fd >= 0)));
            return;
        case Wakeups::Watch::Same:
            if (wait.wakeups.wait(std::min(due, now + span(kSafetyRetry))))
                sleepUntil(Clock::now() + span(retryDelay(secondsSince(wait.start))));
            return;
    }
}

// Waits for a lock through attempt (one try, as tryLock; fd the file open while another run holds
// its lock, and why what keeps the run from it): Locked, NoLocks or Unlocked (why: what cannot
// be had) as a try found, or Waiting, with failure, when the wait limit passed first.
template <class Attempt>
Try awaitLock(const std::string& path, const std::string& shown, Waiting& wait, Blocker& why,
              std::string& failure, Attempt&& attempt) {
    int fd = -1;
    bool retried = false;
    for (;;) {
        const Try got = attempt(fd, why);
        if (got == Try::Locked || got == Try::NoLocks || got == Try::Unlocked) return got;
        // The run that held it let go of it: the file under the name now is tried at once.
        if (got == Try::HandedOver && !retried) {
            retried = true;
            continue;
        }
        retried = false;
        const double waited = secondsSince(wait.start);
        if (!wait.said && waited >= 1.0) {
            wait.said = true;
            sayAtOnce(waitLine(why, path, shown));
        }
        const double limit = waitLimit.load();
        if (waited >= limit) {
            if (fd >= 0) ::close(fd);
            const int seconds = limit >= 1e9 ? 1000000000 : limit > 0 ? int(limit) : 0;
            failure = failureOf(why, path, shown, seconds);
            return Try::Waiting;
        }
        // Never past the wait line or the limit.
        sleepForChance(wait, fd, path, wait.start + span(wait.said ? limit : std::min(limit, 1.0)));
    }
}

// Takes the lock of name, or decides to go without it (the WARNING). False, with failure, when
// the wait limit passed first.
bool lockOne(std::vector<HeldLock>& held, Wanted& name, Waiting& wait, std::string& failure) {
    Blocker why;
    const Try got = awaitLock(name.path, *name.shown, wait, why, failure,
                              [&](int& fd, Blocker& now) { return tryLock(held, name.path, fd, now); });
    if (got == Try::Unlocked) sayAtOnce(unlockedWarning(why, name.path, *name.shown, wait.what));
    return got != Try::Waiting;
}

// One try at the lock of the file at path itself, through fd when it is open already (left open
// while another holds its lock). Locked: held through fd. Unlocked: no lock can be had for it
// (why: the call that failed, and its errno), fd closed.
Try tryFileLock(const std::string& path, int& fd, Blocker& why) {
    // Opened as it is, never emptied; for writing only where it may not be read (a lock needs
    // either), or where the lock needs it.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (fd < 0) {
        fd = openFile(LockCall::Open, path, O_RDONLY | kFlags);
        if (fd < 0 && errno == EACCES) fd = openFile(LockCall::Open, path, O_WRONLY | kFlags);
        if (fd < 0) {
            why = Blocker::failed(LockCall::Open, errno);
            return Try::Unlocked;
        }
    }
    int err = lockCall(fd, path);
    if (err == EBADF && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        // Locks that the file system keeps on a server (NFS) lock exclusively a file open for writing.
        const int writable = openFile(LockCall::Open, path, O_WRONLY | kFlags);
        if (writable >= 0) {
            ::close(fd);
            fd = writable;
            err = lockCall(fd, path);
        }
    }
    if (err != 0 && err != EWOULDBLOCK) err = lockCall(fd, path);
    if (err == EWOULDBLOCK || err == EINTR) {
        why = {Blocker::HeldOnFile};
        return Try::Waiting;
    }
    if (err == 0 && stillNamed(fd, path.c_str())) return Try::Locked;
    ::close(fd);
    fd = -1;
    if (err == 0) {
        // Another file came under the name while the run waited: that one is locked.
        why = {};
        return Try::HandedOver;
    }
    why = Blocker::failed(LockCall::Lock, err);
    return Try::Unlocked;
}

}  // namespace

NameLocks::NameLocks(const std::vector<NameToLock>& names, const std::string& what) {
    if (names.empty()) return;
    std::vector<Wanted> wanted;
    wanted.reserve(names.size());
    for (const NameToLock& name : names) {
        std::string path = namelocks::lockFileOf(name.target);
        const size_t leaf = leafOf(path);
        struct stat st;
        const bool reached = ::stat(leaf == 0 ? "." : path.substr(0, leaf).c_str(), &st) == 0;
        wanted.push_back(
            {reached, reached ? st.st_dev : 0, reached ? st.st_ino : 0, std::move(path), leaf, &name.shown});
    }
    // By folder, then by name (letters compared as either case first, so that the order holds in
    // a folder that does not tell them apart, whichever case a run gave).
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    auto before = [&](std::string_view x, std::string_view y) {
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                            [&](char p, char q) { return lower(p) < lower(q); });
    };
    std::sort(wanted.begin(), wanted.end(), [&](const Wanted& a, const Wanted& b) {
        if (a.device != b.device) return a.device < b.device;
        if (a.inode != b.inode) return a.inode < b.inode;
        if (before(a.name(), b.name())) return true;
        if (before(b.name(), a.name())) return false;
        return a.name() != b.name() ? a.name() < b.name() : a.path < b.path;
    });
    // One lock for each lock file (names cut to the same lock file, one name spelled twice).
    wanted.erase(std::unique(wanted.begin(), wanted.end(),
                             [](const Wanted& a, const Wanted& b) {
                                 return a.reached && b.reached ? a.device == b.device && a.inode == b.inode &&
                                                                     a.name() == b.name()
                                                               : a.path == b.path;
                             }),
                 wanted.end());
    // Room for every lock taken.
    held_.reserve(wanted.size());
    {
        HeldList& list = heldList();
        const ListHold hold(list);
        list.files.reserve(list.files.size() + wanted.size());
    }
    Waiting wait(what);
    try {
        for (Wanted& name : wanted) {
            if (!lockOne(held_, name, wait, failure_)) {
                release();
                return;
            }
        }
    } catch (...) {
        release();  // memory ran out: no lock outlives the commit that took it
        throw;
    }
}

NameLocks::~NameLocks() { release(); }

FileLock::FileLock(const std::string& path, const std::string& shown, const std::string& what) {
    Waiting wait(what);
    Blocker why;
    const Try got = awaitLock(path, shown, wait, why, failure_, [&](int& fd, Blocker& now) {
        const Try tried = tryFileLock(path, fd, now);
        if (tried == Try::Locked) std::swap(fd_, fd);
        return tried;
    });
    if (got == Try::Unlocked)
        unavailable_ = std::string("cannot be ") + (why.call == LockCall::Lock ? "locked" : "opened") + " (" +
                       std::strerror(why.err) + ")";
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

void NameLocks::release() {
    if (held_.empty()) return;
    HeldList& list = heldList();
    const ListHold hold(list);
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
        const char* path = it->path.c_str();
        std::erase_if(list.files, [path](const HeldFile& file) { return file.path == path; });
        // Removed before it is let go: a run that locks it afterwards finds it gone from its name
        // and takes the file under the name then.
        removeHeld(path, it->fd);
        ::close(it->fd);
    }
    held_.clear();
}

namespace namelocks {

std::string lockFileOf(const std::string& path) {
    const size_t leaf = leafOf(path);
    return path.substr(0, leaf) + "." + path.substr(leaf, kNameRoom) + ".gm-lock";
}

void setWaitLimit(double seconds) { waitLimit = seconds; }

void setLockHook(LockHook hook) {
    HeldList& list = heldList();
    const ListHold hold(list);
    lockHook() = std::move(hook);
}

void removeHeldLockFiles() {
    HeldList& list = heldList();
    list.lock.lock();  // never given back
    for (const HeldFile& file : list.files) removeHeld(file.path, file.fd);
}

void removeHeldLockFilesInHandler() {
    HeldList& list = heldList();
    // Free unless another thread holds it for a moment: bounded, and the files go in any case.
    pollEveryMillisecond(1000, [&list] { return list.lock.try_lock(); });
    for (const HeldFile& file : list.files) removeHeld(file.path, file.fd);
}

}  // namespace namelocks

}  // namespace gm::platform
