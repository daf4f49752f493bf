// A folder that takes no new file while its files stay writable, the WARNING of a set that a run
// then writes over its earlier files in place, and a run's open of a file held back.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace gmtest {

// A folder that takes no new file while its files stay writable, for the life of the object: as
// root (whom permission bits do not stop) through the immutable attribute, else by taking away
// the folder's write permission. ok() is false when neither works here.
class NoNewFiles {
public:
    explicit NoNewFiles(const std::string& folder) : folder_(folder) {
        if (::geteuid() == 0) {
            fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int flags = 0;
            if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
            }
        } else {
            readOnly_ = ::chmod(folder.c_str(), 0555) == 0;
        }
        const std::string probe = folder + "/probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        ok_ = fd < 0 && (immutable_ || readOnly_);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    ~NoNewFiles() {
        if (immutable_) {
            int flags = 0;
            if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
        }
        if (fd_ >= 0) ::close(fd_);
        if (readOnly_) ::chmod(folder_.c_str(), 0755);
    }
    NoNewFiles(const NoNewFiles&) = delete;
    NoNewFiles& operator=(const NoNewFiles&) = delete;
    bool ok() const { return ok_; }

private:
    std::string folder_;
    int fd_ = -1;
    bool immutable_ = false;
    bool readOnly_ = false;
    bool ok_ = false;
};

// The WARNING of a set (grid "res") written in place in the run's own folder.
inline std::string inPlaceWarning(const std::string& set) {
    return "\nWARNING - The folder \".\" takes no new file: the " + set +
           " is written over its earlier files in place, so a failure while writing it leaves them "
           "incomplete.\n";
}

// The run's open of a file waits while the test holds a lease on it (the kernel holds a write
// open of a file under another's read lease until the lease is let go), so that a run can be
// stopped at a chosen open. ok() is false where no lease can be had here.
class OpenHeldBack {
public:
    explicit OpenHeldBack(const std::string& path)
        : ignoredBefore_(std::signal(SIGIO, SIG_IGN)),  // the lease's break is seen by asking
          fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
          ok_(fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {}
    ~OpenHeldBack() {
        if (fd_ >= 0) ::close(fd_);
        std::signal(SIGIO, ignoredBefore_);
    }
    OpenHeldBack(const OpenHeldBack&) = delete;
    OpenHeldBack& operator=(const OpenHeldBack&) = delete;
    bool ok() const { return ok_; }
    // Whether an open that the lease holds back waits now.
    bool openWaits() const { return ::fcntl(fd_, F_GETLEASE) == F_UNLCK; }

private:
    void (*ignoredBefore_)(int);
    int fd_;
    bool ok_;
};

}  // namespace gmtest
