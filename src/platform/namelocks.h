// Locks on the names a set of outputs is renamed over, so that two runs of the program writing the
// same names put in one whole set after the other (the commit in outputs.h; used by staging.cpp),
// and the lock of a set written over its earlier files in place (FileLock, below).
//
// The lock of a name is an flock on a lock file of its own beside it: ".<name>.gm-lock" in the
// folder the name is renamed into (the name cut to its first 200 bytes, as the temporary names
// are, so that the lock file's name is always a valid one; two names that then share a lock
// file only wait for each other). Never a lock on the user's file or folder (but for FileLock),
// so no lock that another program takes holds a run up; and only those who may change the outputs can make
// anything under that name. A lock file is opened never through a link and only as a plain
// file, made readable by all, so that runs of every user writing into a shared folder lock the
// same file. Only the run that holds a lock file removes it: it removes it, then closes it, when
// it lets go. It removes it only while fstat of the open file and lstat of the name find the same
// file, which narrows the race with a hand's rm followed by another run's new file under the name
// to the moment between that comparison and the unlink (Linux has no "unlink if this file", so
// nothing closes it). flock covers one machine: runs on two machines writing into one network
// folder are not kept apart.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gm::platform {

// A name to lock: the path renamed over (the folder's spelling does not matter) and the output
// as the program gave it, for messages.
struct NameToLock {
    std::string target;
    std::string shown;
};

namespace namelocks {
// A lock this run holds: its lock file, open.
struct HeldLock {
    int fd;
    std::string path;
};
}  // namespace namelocks

// Exclusive locks on names, held while the object lives. Taken in one order whatever the
// spelling of the paths (by the folder's device and inode, then the lock file's name), so runs
// locking the same names never wait for each other in a circle. A lock that is free costs one
// try and nothing more.
//
// What keeps a run from a lock is waited for: another run holding it, anything else standing at
// the lock file's path (a FIFO, a link, a folder), a lock file it may not open (EACCES) and any
// error not named below. A lock held by another run is waited for asleep: an inotify watch on
// the very lock file open wakes the run when it is closed (its holder removes it, then closes
// it; the kernel closes it when the holder is killed), and the run tries again after a moment
// that is the shorter the longer it has waited, so that of the runs waiting for one lock the
// oldest tries first; a try every 0.3 s besides, for a holder that lets go without closing.
// Where no watch can be had (the user's inotify instances used up) the run tries every 40 ms,
// down to 20 ms the longer it has waited; for anything else at the path, every 100 ms down to
// 80 ms. After a second one line says so; after the wait limit, counted once for all the names,
// the locks are given up and failure() tells why.
//
// Decided at once: where the lock file cannot be made, opened or locked for a reason that
// waiting does not mend (ENOSPC, EDQUOT, EROFS, EIO, EMFILE, ENFILE, ENOMEM, ENAMETOOLONG), a
// WARNING line says so for that lock file and the name is put in place without its lock, so that
// the run's complete outputs are kept. A file system that offers no lock at all (ENOLCK,
// EOPNOTSUPP, EINVAL, ENOSYS) leaves a name unlocked without a word.
//
// A lock call that fails with anything but "held by another" is made once more at once, as
// another run may have locked the file in the meantime (even one this run has just made): held
// by another then, it is waited for as above; taken, it is held. Failing again, it is decided as
// above, and the lock file stays where it is, whoever made it: not held by this run, so not this
// run's to remove. It is then an empty file, as a run killed by SIGKILL leaves one, which the
// next run that locks it removes.
class NameLocks {
public:
    // what: the set as messages name it (grid "res").
    NameLocks(const std::vector<NameToLock>& names, const std::string& what);
    ~NameLocks();
    NameLocks(const NameLocks&) = delete;
    NameLocks& operator=(const NameLocks&) = delete;

    // Why the commit may not go on (a lock not had within the wait limit: "another run of
    // gridmorph has been putting "out/res.flt" in place for 60 s"); empty: it may.
    const std::string& failure() const { return failure_; }

private:
    void release();

    std::vector<namelocks::HeldLock> held_;
    std::string failure_;
};

// An exclusive lock on an existing file itself, held while the object lives: the lock of a set of
// outputs written over its earlier files in place (outputs.h), whose folder takes no lock file
// either. An flock on the file the path leads to, so that its device and inode decide whatever the
// path's spelling; taken through a connection of its own, opened for reading (for writing where
// the file may not be read), which never changes the file; nothing is removed when it is let go.
// A lock held by another run (or by any program that locks the file) is waited for as NameLocks
// waits for one, with the same line after a second and the same limit, after which failure()
// tells why. Where no lock can be had for the file (it cannot be opened, the file system offers
// no locks, or the lock fails for any other reason), nothing is held, and unavailable() tells
// why ("cannot be locked (No locks available)").
class FileLock {
public:
    // path: the file; shown: its name as the program gave it; what: the set as messages name it.
    FileLock(const std::string& path, const std::string& shown, const std::string& what);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Why the writing may not go on (the wait limit passed: "another run of gridmorph has been
    // putting "ro/res.asc" in place for 60 s"); empty: it may.
    const std::string& failure() const { return failure_; }
    // Why the file is written without its lock; empty: the lock is held (or failure()).
    const std::string& unavailable() const { return unavailable_; }

private:
    int fd_ = -1;
    std::string failure_;
    std::string unavailable_;
};

namespace namelocks {

// The lock file of the name at path.
std::string lockFileOf(const std::string& path);

// How long a run waits for a lock before its commit fails (60 s; tests set less).
void setWaitLimit(double seconds);

// Test seam: called before the calls that take a lock (with the lock file's path, or the path of
// the file a FileLock locks; for Watch, the inotify instance and its watch); a non-zero result
// fails the call with that errno, without making it. Empty: none.
enum class LockCall { Make, Open, Lock, Watch };
using LockHook = std::function<int(LockCall call, const std::string& lockFile)>;
void setLockHook(LockHook hook);

// For the end of the process by a signal: takes the list of lock files this run holds for good
// (none is taken or let go after it) and removes them (each while it is still the file under its
// name); their locks go with the process.
void removeHeldLockFiles();
// The same in a signal handler on the run's own thread (where no thread takes the signals): no
// lock waited for beyond a moment, no memory.
void removeHeldLockFilesInHandler();

}  // namespace namelocks

}  // namespace gm::platform
