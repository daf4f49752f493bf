// Locks on the names a set of outputs is renamed over (namelocks.h).
#include "platform/namelocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

std::atomic<double> waitLimit{60.0};

// Bytes of a name kept in the names made beside it (as for the temporary files), so that a lock
// file's name is a valid one however long the name is.
constexpr size_t kNameRoom = 200;

// The lock files this run holds, for the end by a signal to remove: the run that holds a lock
// file is the only one that may remove it. Each entry points at the path of the NameLocks that
// holds it; entries change only under the mutex, and walking them allocates nothing. Never
// destroyed, as a signal may come while the process ends.
struct HeldList {
    std::mutex lock;
    std::vector<const char*> paths;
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
// have removed it: the file under the name is then another one, or none).
bool stillNamed(int fd, const std::string& path) {
    struct stat open;
    struct stat named;
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Whether flock failing with err means that the file system offers no lock at all.
bool noLocksHere(int err) {
    return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == EINVAL || err == ENOSYS;
}

// A run polls every millisecond at first, twice as often after each tenth of a second that it
// has waited, down to every 62 microseconds after 0.4 s: of the runs waiting for one lock, the
// one that has waited longest is the likeliest to find it free first, so that runs coming later
// cannot keep it waiting.
std::chrono::microseconds pollInterval(double waited) {
    const int halvings = waited >= 0.4 ? 4 : waited > 0 ? int(waited / 0.1) : 0;
    return std::chrono::microseconds(1000 >> halvings);
}

using namelocks::HeldLock;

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
    enum Kind { Held, Fifo, Link, Folder, NotPlain, Unopenable, Unlockable } kind = Held;
    int err = 0;  // the system's reason (Unopenable, Unlockable)

    static Blocker of(mode_t mode) {
        return {S_ISFIFO(mode) ? Fifo : S_ISLNK(mode) ? Link : S_ISDIR(mode) ? Folder : NotPlain, 0};
    }
};

// Opens the lock file at path, made when missing (made tells): for reading only (a lock needs no
// more), never through a link, without waiting (O_NONBLOCK: a FIFO put there opens at once) and
// only when it is a plain file. -1 when it cannot be had, with why; handedOver when the file went
// between the calls (its holder let go of it).
int openLockFile(const std::string& path, bool& made, Blocker& why, bool& handedOver) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
        made = true;
        // Runs of other users lock it too, whatever this run's umask.
        [[maybe_unused]] const int changed = ::fchmod(fd, 0644);
        return fd;
    }
    if (errno != EEXIST) {
        why = {Blocker::Unopenable, errno};
        return -1;
    }
    // Nothing but a plain file is opened (opening a device may act on it).
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        handedOver = errno == ENOENT;
        why = {Blocker::Unopenable, errno};
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        why = Blocker::of(st.st_mode);
        return -1;
    }
    fd = ::open(path.c_str(), kFlags);
    if (fd < 0) {
        handedOver = errno == ENOENT;
        why = errno == ELOOP ? Blocker{Blocker::Link, 0} : Blocker{Blocker::Unopenable, errno};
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

enum class Try { Locked, Waiting, HandedOver, NoLocks };

// One try at the lock file at path, through fd when it is open already (left open while the
// lock is held by another run). Locked: held, recorded in held (path is taken) and on the list.
Try tryLock(std::vector<HeldLock>& held, std::string& path, int& fd, Blocker& why) {
    // Under the list's lock, so that a lock file this run makes and locks is on the list before
    // the end by a signal looks at it. Nothing here waits.
    HeldList& list = heldList();
    const ListHold hold(list);
    bool made = false;
    if (fd < 0) {
        bool handedOver = false;
        fd = openLockFile(path, made, why, handedOver);
        if (fd < 0) {
            if (!handedOver) return Try::Waiting;
            why = {};
            return Try::HandedOver;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK || err == EINTR) {
            why = {};
            return Try::Waiting;
        }
        const bool none = noLocksHere(err);
        if (made && none) ::unlink(path.c_str());  // a lock file that locks nothing is not needed
        ::close(fd);
        fd = -1;
        if (none) return Try::NoLocks;
        why = {Blocker::Unlockable, err};
        return Try::Waiting;
    }
    if (!stillNamed(fd, path)) {
        ::close(fd);
        fd = -1;
        why = {};
        return Try::HandedOver;
    }
    // Room was made for both: nothing fails between the lock and its records.
    held.push_back({fd, {}});
    held.back().path.swap(path);
    list.paths.push_back(held.back().path.c_str());
    fd = -1;
    return Try::Locked;
}

// Takes the lock of name, the wait for it counted from start (said: the wait line was printed).
// False, with failure, when the wait limit passed first.
bool lockOne(std::vector<HeldLock>& held, Wanted& name, Clock::time_point start, bool& said,
             std::string& failure) {
    int fd = -1;  // the lock file open, its lock held by another run
    Blocker why;
    bool retried = false;
    for (;;) {
        const Try got = tryLock(held, name.path, fd, why);
        if (got == Try::Locked || got == Try::NoLocks) return true;
        // The run that held it let go of it: the file under the name now is tried at once.
        if (got == Try::HandedOver && !retried) {
            retried = true;
            continue;
        }
        retried = false;
        const double waited = std::chrono::duration<double>(Clock::now() - start).count();
        if (!said && waited >= 1.0) {
            said = true;
            Console& con = console();
            if (con.lineOpen()) con.newline();
            con.line(waitLine(why, name.path, *name.shown));
            con.flush();
        }
        const double limit = waitLimit.load();
        if (waited >= limit) {
            if (fd >= 0) ::close(fd);
            const int seconds = limit >= 1e9 ? 1000000000 : limit > 0 ? int(limit) : 0;
            failure = failureOf(why, name.path, *name.shown, seconds);
            return false;
        }
        std::this_thread::sleep_for(pollInterval(waited));
    }
}

}  // namespace

NameLocks::NameLocks(const std::vector<NameToLock>& names) {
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
        list.paths.reserve(list.paths.size() + wanted.size());
    }
    const Clock::time_point start = Clock::now();
    bool said = false;
    try {
        for (Wanted& name : wanted) {
            if (!lockOne(held_, name, start, said, failure_)) {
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

void NameLocks::release() {
    if (held_.empty()) return;
    HeldList& list = heldList();
    const ListHold hold(list);
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
        std::erase(list.paths, it->path.c_str());
        // Removed before it is let go: a run that locks it afterwards finds it gone from its name
        // and takes the file under the name then.
        ::unlink(it->path.c_str());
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

void removeHeldLockFiles() {
    HeldList& list = heldList();
    list.lock.lock();  // never given back
    for (const char* path : list.paths) ::unlink(path);
}

void removeHeldLockFilesInHandler() {
    HeldList& list = heldList();
    // Free unless another thread holds it for a moment: bounded, and the files go in any case.
    pollEveryMillisecond(1000, [&list] { return list.lock.try_lock(); });
    for (const char* path : list.paths) ::unlink(path);
}

}  // namespace namelocks

}  // namespace gm::platform
