#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dirs.h"
#include "platform/lineends.h"
#include "platform/os_paths.h"
#include "platform/parallel.h"
#include "platform/staging.h"

namespace gm::platform {

namespace {

// Window of the handle's buffer. Blocks of at least half of it bypass the buffer.
constexpr size_t kWindow = 1 << 18;

// Leaves the bytes a resize adds unset: the window is always written before it is read, so a fill
// touches only the pages its read fills (a small file costs a few pages, not the whole window).
template <class T>
struct UnsetOnResize : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetOnResize<U>;
    };
    UnsetOnResize() = default;
    template <class U>
    UnsetOnResize(const UnsetOnResize<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

std::string_view trailingBlanksDropped(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The shared open file: one descriptor and one buffer window for every FileUnit on the file.

class FileHandle {
public:
    FileHandle(int fd, const FileIdentity& id, bool readable, bool writable, bool stream, int64_t diskSize)
        : fd_(fd), id_(id), readable_(readable), writable_(writable), stream_(stream), diskSize_(diskSize) {}
    ~FileHandle() {
        int err = 0;
        closeFd(err);
    }

    const FileIdentity& identity() const { return id_; }
    bool writable() const { return writable_; }
    // The output written through this handle under a temporary name, or in place as a member of a
    // set (empty: neither).
    const std::string& stagedKey() const { return stagedKey_; }
    void setStagedKey(std::string key) { stagedKey_ = std::move(key); }
    int64_t size() const {
        return std::max<int64_t>(diskSize_, winStart_ + static_cast<int64_t>(win_.size()));
    }

    // Replaces the descriptor by one that may also write (the file was opened for reading
    // first). Buffered data stays valid.
    void upgrade(int fd, bool readable) {
        ::close(fd_);
        fd_ = fd;
        readable_ = readable;
        writable_ = true;
    }

    // Pointer to the buffered bytes at off and how many follow in the window; 0 at the end of
    // the file or when the file cannot be read (err is then set).
    const char* view(int64_t off, size_t& avail, int& err) {
        if (!inWindow(off)) {
            if (!flush(err) || !fill(off, err)) {
                avail = 0;
                return nullptr;
            }
        }
        size_t at = static_cast<size_t>(off - winStart_);
        avail = win_.size() > at ? win_.size() - at : 0;
        return win_.data() + at;
    }

    size_t read(int64_t off, void* dst, size_t n, int& err) {
        char* out = static_cast<char*>(dst);
        size_t done = 0;
        if (n >= kWindow / 2) {
            if (!flush(err)) return 0;
            return readDirect(off, out, n, err);
        }
        while (done < n) {
            size_t avail = 0;
            const char* p = view(off + static_cast<int64_t>(done), avail, err);
            if (avail == 0) break;
            size_t k = std::min(avail, n - done);
            std::memcpy(out + done, p, k);
            done += k;
        }
        return done;
    }

    bool write(int64_t off, const void* src, size_t n, int& err) {
        if (!writable_) {
            err = EBADF;
            return false;
        }
        if (n == 0) return true;
        forgetLoneReturns();
        const char* in = static_cast<const char*>(src);
        int64_t winEnd = winStart_ + static_cast<int64_t>(win_.size());
        if (n < kWindow / 2 && off >= winStart_ && off <= winEnd &&
            static_cast<size_t>(off - winStart_) + n <= kWindow) {
            size_t at = static_cast<size_t>(off - winStart_);
            if (at + n > win_.size()) win_.resize(at + n);
            std::memcpy(win_.data() + at, in, n);
            markDirty(at, at + n);
            return true;
        }
        if (!flush(err)) return false;
        if (n < kWindow / 2) {
            // A new window that starts with these bytes.
            win_.assign(in, in + n);
            winStart_ = off;
            markDirty(0, n);
            return true;
        }
        if (off < winEnd && off + static_cast<int64_t>(n) > winStart_) dropWindow();
        size_t done = 0;
        while (done < n) {
            // Pieces of a few MB: the kernel takes a whole large block in one call far less
            // steadily (and more slowly) than in pieces.
            constexpr size_t kWritePiece = size_t(4) << 20;
            ssize_t w =
                rawWrite(off + static_cast<int64_t>(done), in + done, std::min(n - done, kWritePiece));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                return false;
            }
            done += static_cast<size_t>(w);
        }
        diskSize_ = std::max(diskSize_, off + static_cast<int64_t>(n));
        return true;
    }

    bool flush(int& err) {
        if (!dirty_) return true;
        size_t done = dirtyLo_;
        while (done < dirtyHi_) {
            ssize_t w = rawWrite(winStart_ + static_cast<int64_t>(done), win_.data() + done, dirtyHi_ - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                dirty_ = false;  // reported once; the bytes cannot be written
                dropWindow();
                return false;
            }
            done += static_cast<size_t>(w);
        }
        diskSize_ = std::max(diskSize_, winStart_ + static_cast<int64_t>(dirtyHi_));
        dirty_ = false;
        return true;
    }

    bool truncate(int64_t length, int& err) {
        forgetLoneReturns();
        if (!flush(err)) return false;
        if (!writable_) {
            err = EBADF;
            return false;
        }
        if (!stream_ && ::ftruncate(fd_, length) != 0) {
            err = errno;
            return false;
        }
        diskSize_ = length;
        if (winStart_ >= length) {
            dropWindow();
        } else if (winStart_ + static_cast<int64_t>(win_.size()) > length) {
            win_.resize(static_cast<size_t>(length - winStart_));
        }
        return true;
    }

    bool closeFd(int& err) {
        if (fd_ < 0) return true;
        bool ok = flush(err);
        if (::close(fd_) != 0 && ok) {
            err = errno;
            ok = false;
        }
        fd_ = -1;
        return ok;
    }

    // A run of CRs of the file that no LF follows, [from, to): each of them ends a line alone, so
    // that the lines of a long run are not each looked through to its end again. Forgotten at
    // every change of the file.
    bool loneReturnAt(int64_t off) const { return off >= loneFrom_ && off < loneTo_; }
    void noteLoneReturns(int64_t from, int64_t to) {
        loneFrom_ = from;
        loneTo_ = to;
    }

private:
    void forgetLoneReturns() { loneFrom_ = loneTo_ = 0; }
    bool inWindow(int64_t off) const {
        return off >= winStart_ && off < winStart_ + static_cast<int64_t>(win_.size());
    }
    void dropWindow() {
        win_.clear();
        winStart_ = 0;
    }
    void markDirty(size_t lo, size_t hi) {
        if (!dirty_) {
            dirtyLo_ = lo;
            dirtyHi_ = hi;
            dirty_ = true;
        } else {
            dirtyLo_ = std::min(dirtyLo_, lo);
            dirtyHi_ = std::max(dirtyHi_, hi);
        }
    }
    // Loads the window from the file at off (the window must be clean).
    bool fill(int64_t off, int& err) {
        win_.resize(kWindow);
        winStart_ = off;
        size_t got = 0;
        while (got < kWindow) {
            ssize_t r = rawRead(off + static_cast<int64_t>(got), win_.data() + got, kWindow - got);
            if (r < 0) {
                if (errno == EINTR) continue;
                err = errno;
                win_.resize(got);
                return false;
            }
            if (r == 0) break;
            got += static_cast<size_t>(r);
            if (stream_) break;
        }
        win_.resize(got);
        return true;
    }
    // n bytes from off straight into dst, past the window. Large reads are split over the
    // cores (each piece its own pread), so the copy out of the page cache runs in parallel. The
    // count returned is the run read from off without a gap.
    size_t readDirect(int64_t off, char* dst, size_t n, int& err) {
        constexpr int64_t kPiece = int64_t(16) << 20;
        if (stream_ || n < size_t(2 * kPiece)) return readRange(off, dst, n, err);
        const int64_t pieces = (int64_t(n) + kPiece - 1) / kPiece;
        std::vector<size_t> got(size_t(pieces), 0);
        std::vector<int> errs(size_t(pieces), 0);
        parallelRanges(pieces, 1, kNoScratch, [&](int64_t first, int64_t last) {
            for (int64_t k = first; k < last; ++k) {
                const size_t at = size_t(k * kPiece);
                const size_t len = std::min(n - at, size_t(kPiece));
                got[size_t(k)] = readRange(off + int64_t(at), dst + at, len, errs[size_t(k)]);
            }
        });
        size_t done = 0;
        for (int64_t k = 0; k < pieces; ++k) {
            done += got[size_t(k)];
            if (errs[size_t(k)] != 0) err = errs[size_t(k)];
            if (got[size_t(k)] < std::min(n - size_t(k * kPiece), size_t(kPiece))) break;
        }
        return done;
    }

    size_t readRange(int64_t off, char* out, size_t n, int& err) {
        size_t done = 0;
        while (done < n) {
            ssize_t r = rawRead(off + static_cast<int64_t>(done), out + done, n - done);
            if (r < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            if (r == 0) break;
            done += static_cast<size_t>(r);
        }
        return done;
    }

    ssize_t rawRead(int64_t off, char* dst, size_t n) const {
        if (!readable_) {
            errno = EBADF;
            return -1;
        }
        return stream_ ? ::read(fd_, dst, n) : ::pread(fd_, dst, n, off);
    }
    ssize_t rawWrite(int64_t off, const char* src, size_t n) {
        return stream_ ? ::write(fd_, src, n) : ::pwrite(fd_, src, n, off);
    }

    int fd_;
    FileIdentity id_;
    bool readable_;
    bool writable_;
    bool stream_;  // not a regular file: plain sequential reads and writes
    int64_t diskSize_;
    std::string stagedKey_;
    std::vector<char, UnsetOnResize<char>> win_;
    int64_t winStart_ = 0;
    bool dirty_ = false;
    size_t dirtyLo_ = 0;
    size_t dirtyHi_ = 0;
    int64_t loneFrom_ = 0;
    int64_t loneTo_ = 0;
};

namespace {

// Every handle open in this run, to share one between FileUnits on the same file.
struct OpenHandles {
    std::vector<std::weak_ptr<FileHandle>> list;
};
OpenHandles& openHandles() {
    static OpenHandles state;
    return state;
}

std::shared_ptr<FileHandle> findHandle(const FileIdentity& id) {
    auto& list = openHandles().list;
    std::shared_ptr<FileHandle> found;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::weak_ptr<FileHandle>& w) {
                                  auto h = w.lock();
                                  if (!h) return true;
                                  if (!found && h->identity() == id) found = h;
                                  return false;
                              }),
               list.end());
    return found;
}

// The position after the last byte of [from, to) for which is(byte) holds, read back from `to` in
// blocks; `from` when none does (or the file cannot be read there).
template <class Is>
int64_t afterLastBefore(FileHandle& handle, int64_t from, int64_t to, Is is) {
    char buf[4096];
    int err = 0;
    while (to > from) {
        const int64_t at = std::max<int64_t>(from, to - static_cast<int64_t>(sizeof buf));
        const size_t n = static_cast<size_t>(to - at);
        if (handle.read(at, buf, n, err) != n) break;
        for (size_t i = n; i > 0; --i)
            if (is(buf[i - 1])) return at + static_cast<int64_t>(i);
        to = at;
    }
    return from;
}

int openFd(const std::string& path, const FileOpenSpec& spec, bool& readable) {
    int flags = O_CLOEXEC;
    readable = true;
    if (!spec.write) return ::open(path.c_str(), flags | O_RDONLY);
    if (spec.create) flags |= O_CREAT;
    if (spec.truncate) flags |= O_TRUNC;
    int fd = ::open(path.c_str(), flags | O_RDWR, 0666);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), flags | O_WRONLY, 0666);
        readable = false;
    }
    return fd;
}

}  // namespace

// ------------------------------------------------------------------------------------------------

bool fileExists(std::string_view name) {
    struct stat st;
    return staging::regularFileStatus(osPath(name), st);
}

bool fileSize(std::string_view name, int64_t& bytes) {
    struct stat st;
    if (!staging::regularFileStatus(osPath(name), st)) return false;
    bytes = int64_t(st.st_size);
    return true;
}

namespace {

// A mapped name as its folder part (with its final "/"; empty for the current folder) and its
// last component.
std::pair<std::string, std::string> folderAndLeaf(const std::string& p) {
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return {std::string(), p};
    return {p.substr(0, slash + 1), p.substr(slash + 1)};
}

}  // namespace

std::string resolveExistingPath(std::string_view name) {
    std::string p = osPath(name);
    struct stat st;
    if (p.empty() || staging::regularFileStatus(p, st)) return p;
    const auto [folderPart, leaf] = folderAndLeaf(p);
    for (const std::string& entry : folderEntriesIgnoringCase(folderPart, leaf))
        if (staging::regularFileStatus(folderPart + entry, st)) return folderPart + entry;
    return p;
}

std::vector<std::string> existingFilesIgnoringCase(std::string_view name) {
    std::vector<std::string> found;
    const std::string p = osPath(name);
    if (p.empty()) return found;
    const auto [folderPart, leaf] = folderAndLeaf(p);
    bool listed = false;
    struct stat st;
    for (const std::string& entry : folderEntriesIgnoringCase(folderPart, leaf)) {
        listed = listed || entry == leaf;
        if (entry != leaf && staging::regularFileStatus(folderPart + entry, st))
            found.push_back(folderPart + entry);
    }
    // The name itself: an entry of its own where the listing has it; else (a file made since the
    // folder was listed, or a file system that ignores case, where it reaches a listed entry)
    // where it is no file found already.
    FileIdentity exact;
    if (!fileIdentity(p, exact)) return found;
    const bool another = std::any_of(found.begin(), found.end(), [&](const std::string& path) {
        FileIdentity id;
        return fileIdentity(path, id) && id == exact;
    });
    if (listed || !another) found.insert(found.begin(), p);
    return found;
}

bool fileModificationTime(std::string_view name, int64_t& seconds) {
    struct stat st;
    if (::stat(staging::diskPath(osPath(name)).c_str(), &st) != 0) return false;
    seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

bool fileIdentity(std::string_view name, FileIdentity& id) {
    struct stat st;
    if (!staging::regularFileStatus(osPath(name), st)) return false;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

std::string reasonPathCannotBeWritten(std::string_view path) {
    const std::string p = osPath(path);
    if (p.empty()) return std::strerror(ENOENT);
    struct stat st;
    int err = 0;
    if (::stat(p.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            err = EISDIR;
        else if (::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0)
            err = errno;
    } else if (errno != ENOENT) {
        err = errno;  // a folder on the way that is no folder or may not be searched, a loop
    } else {
        // Nothing under the name: its folder must exist and take a new file.
        const size_t slash = p.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
        if (::stat(folder.c_str(), &st) != 0)
            err = errno;
        else if (!S_ISDIR(st.st_mode))
            err = ENOTDIR;
        else if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            err = errno;
    }
    return err != 0 ? std::string(std::strerror(err)) : std::string();
}

// ------------------------------------------------------------------------------------------------

FileUnit::FileUnit() = default;

FileUnit::~FileUnit() {
    // Only files that nobody closed get here (the process is ending without the run's exits);
    // a failure to write them out still must not pass unnoticed. Said in pieces, which needs no
    // memory.
    auto say = [](std::initializer_list<std::string_view> parts) {
        for (const std::string_view part : parts)
            [[maybe_unused]] ssize_t ignored = ::write(2, part.data(), part.size());
    };
    std::string why;
    try {
        if (!handle_ || closeReporting(&why)) return;
    } catch (const std::bad_alloc&) {
        // The connection is gone all the same (closeReporting lets it go first), and the staging's
        // clean-up removes an output left unfinished; nothing leaves a destructor.
        say({"ERROR - Could not write out and close file \"", name_, "\" (Cannot allocate memory).\n"});
        return;
    }
    say({"ERROR - ", why, "\n"});
}

FileIdentity FileUnit::identity() const { return handle_ ? handle_->identity() : FileIdentity{}; }

bool FileUnit::open(std::string_view name, const FileOpenSpec& spec, std::string* error) {
    if (handle_) close();
    std::string path = osPath(name);
    auto refuse = [&](int err) {
        if (error) *error = std::strerror(err);
        return false;
    };
    if (path.empty()) return refuse(ENOENT);
    // A file this run holds open already is written through that connection, in place.
    // The key of an output written under a temporary name (or a member of a set written in
    // place, followed until it is closed cleanly), formed once: every later step of the output
    // goes by it.
    std::string key;
    bool staged = false;
    if (spec.write) {
        FileIdentity held;
        // A file kept open for more writes (not replaced) is written in place, unless it is an
        // output of this run still under its temporary name.
        bool mayStage = false;
        if (!(fileIdentity(path, held) && findHandle(held))) {
            struct stat now;
            const bool exists = ::stat(path.c_str(), &now) == 0;
            mayStage = spec.truncate ? exists || spec.create : !exists && spec.create;
        }
        int err = 0;
        if (!staging::follow(path, mayStage, key, err)) return refuse(err);
        staged = !key.empty() && staging::isStaged(key);
    }
    // The name the program knows, and whether a file stood under it before this open.
    const std::string finalPath = path;
    struct stat st;
    const bool finalExisted = ::stat(finalPath.c_str(), &st) == 0;
    path = spec.write ? staging::diskPathOf(key, path) : staging::diskPath(path);
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return refuse(EISDIR);
    if (!exists && !(spec.write && spec.create)) return refuse(ENOENT);

    std::shared_ptr<FileHandle> handle;
    if (exists && S_ISREG(st.st_mode)) {
        handle = findHandle({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
    }
    if (handle) {
        int err = 0;
        if (spec.write && !handle->writable()) {
            FileOpenSpec again = spec;
            again.truncate = false;
            if (staged) again.create = false;
            bool readable = true;
            int fd = openFd(path, again, readable);
            if (fd < 0) return refuse(errno);
            if (!handle->flush(err)) return refuse(err);
            handle->upgrade(fd, readable);
        }
        if (spec.write && spec.truncate && !handle->truncate(0, err)) return refuse(err);
    } else {
        bool readable = true;
        // A staged output's temporary file exists already: it is opened, never created again,
        // so a file removed by the clean-up after a signal cannot come back in the moment
        // before the process ends.
        FileOpenSpec how = spec;
        if (staged) how.create = false;
        int fd = openFd(path, how, readable);
        if (fd < 0) return refuse(errno);
        struct stat fst;
        if (::fstat(fd, &fst) != 0) {
            int err = errno;
            ::close(fd);
            return refuse(err);
        }
        if (!finalExisted) noteCreatedFile(finalPath);
        bool regular = S_ISREG(fst.st_mode);
        handle = std::make_shared<FileHandle>(
            fd, FileIdentity{static_cast<uint64_t>(fst.st_dev), static_cast<uint64_t>(fst.st_ino)}, readable,
            spec.write, !regular, regular ? static_cast<int64_t>(fst.st_size) : 0);
        if (regular) openHandles().list.push_back(handle);
    }
    if (!key.empty() && handle->stagedKey().empty()) handle->setStagedKey(key);
    handle_ = std::move(handle);
    name_ = std::string(trailingBlanksDropped(name));
    spec_ = spec;
    // A text read from its start begins after a byte-order mark; one that begins with a UTF-16
    // mark is told.
    textStart_ = 0;
    utf16_ = false;
    if (!spec.binary && !spec.write) {
        char mark[kByteOrderMark.size()];
        int err = 0;
        const std::string_view first(mark, handle_->read(0, mark, sizeof mark, err));
        if (first == kByteOrderMark) textStart_ = static_cast<int64_t>(sizeof mark);
        utf16_ = startsWithUtf16Mark(first);
    }
    pos_ = spec.append ? handle_->size() : textStart_;
    return true;
}

bool FileUnit::closeReporting(std::string* error) {
    if (!handle_) return true;
    int err = 0;
    std::string why;     // a reason of the staging's own (a rename of the set failed)
    bool whole = false;  // why is the whole message (the set could not be put in place)
    bool ok = true;
    // The connection is gone whatever happens below (memory that runs out in the commit leaves
    // the output to the staging, whose clean-up removes it).
    std::shared_ptr<FileHandle> handle;
    handle.swap(handle_);
    pos_ = 0;
    if (handle.use_count() == 1) {
        ok = handle->closeFd(err);
        // The last connection: the output is complete (and takes its name, with the rest of its
        // set), or it failed and goes (with its set).
        const std::string& key = handle->stagedKey();
        if (!key.empty() && !staging::finish(key, ok, why, whole)) ok = false;
    } else {
        ok = handle->flush(err);
    }
    if (!ok && error) {
        if (whole) {
            error->swap(why);
        } else {
            *error = "Could not write out and close file \"" + name_ + "\" (" +
                     (why.empty() ? std::string(std::strerror(err)) : why) + ").";
        }
    }
    return ok;
}

void FileUnit::close() {
    if (!handle_) return;
    std::string message;
    if (!closeReporting(&message)) reportFileFailure(message);
}

void FileUnit::fail(std::string_view what, int err) const {
    std::string msg = "Could not ";
    msg += what;
    if (handle_ || !name_.empty()) {
        msg += " file \"" + name_ + "\" (" + std::strerror(err) + ").";
    } else {
        msg += " a file unit that has no open file.";
    }
    reportFileFailure(msg);
}

int64_t FileUnit::size() const { return handle_ ? handle_->size() : 0; }

void FileUnit::seekRecord(int64_t rec) {
    int64_t len = spec_.recordLength > 0 ? spec_.recordLength : 1;
    seek((rec - 1) * len);
}

void FileUnit::truncateHere() {
    int err = EBADF;
    if (!handle_ || !handle_->truncate(pos_, err)) fail("cut", err);
}

IoStatus FileUnit::readLineView(std::string_view& line) {
    line = {};
    if (!handle_) fail("read from", EBADF);
    int err = 0;
    bool scratch = false;  // the line is kept apart in lineScratch_
    auto keep = [&](const char* p, size_t k) {
        if (!scratch) lineScratch_.clear();
        scratch = true;
        lineScratch_.append(p, k);
    };
    for (;;) {
        size_t avail = 0;
        const char* p = handle_->view(pos_, avail, err);
        if (avail == 0) {
            if (err != 0) return IoStatus::Error;
            if (!scratch) return IoStatus::End;
            break;  // a last line without a line break
        }
        const char* brk = findLineBreak(p, avail);
        if (!brk) {
            keep(p, avail);
            pos_ += static_cast<int64_t>(avail);
            continue;
        }
        const size_t k = static_cast<size_t>(brk - p);
        const int64_t at = pos_ + static_cast<int64_t>(k);
        // The line break: a LF, CRs and a LF, or a CR alone.
        size_t breakLength = 1;
        if (*brk == '\r' && !handle_->loneReturnAt(at)) {
            const char* const q = endOfReturns(brk, p + avail);
            if (q == p + avail) {
                // CRs that reach the window's end: what follows them is read after them. The
                // line is kept apart first, as that read may move the window.
                keep(p, k);
                pos_ = at + static_cast<int64_t>(returnsBreakLength(at, static_cast<int64_t>(q - brk)));
                break;
            }
            if (*q == '\n')
                breakLength = static_cast<size_t>(q - brk) + 1;
            else if (q - brk > 1)
                handle_->noteLoneReturns(at, at + (q - brk));
        }
        pos_ = at + static_cast<int64_t>(breakLength);
        if (!scratch) {
            line = withoutMarksAtStart(std::string_view(p, k));
            return IoStatus::Ok;
        }
        keep(p, k);
        break;
    }
    line = withoutMarksAtStart(lineScratch_);
    return IoStatus::Ok;
}

size_t FileUnit::returnsBreakLength(int64_t at, int64_t seen) {
    int64_t end = at + seen;
    int err = 0;
    for (;;) {
        size_t avail = 0;
        const char* p = handle_->view(end, avail, err);
        if (avail == 0) break;  // the end of the file (or of what can be read): CRs alone
        const char* const q = endOfReturns(p, p + avail);
        end += q - p;
        if (q == p + avail) continue;
        if (*q == '\n') return static_cast<size_t>(end - at) + 1;
        break;
    }
    if (end - at > 1) handle_->noteLoneReturns(at, end);
    return 1;
}

IoStatus FileUnit::readLine(std::string& line) {
    std::string_view v;
    IoStatus s = readLineView(v);
    line.assign(v.data(), v.size());
    return s;
}

void FileUnit::backspace() {
    if (!handle_ || pos_ <= textStart_) return;
    int err = 0;
    int64_t end = pos_;
    // Back over the line break of the line just read (a LF and the CRs before it, or a CR alone),
    // if it had one.
    char c = 0;
    if (handle_->read(end - 1, &c, 1, err) == 1 && (c == '\n' || c == '\r')) {
        --end;
        if (c == '\n') end = afterLastBefore(*handle_, textStart_, end, [](char b) { return b != '\r'; });
    }
    // Then back to the line break before the line.
    pos_ = afterLastBefore(*handle_, textStart_, end, [](char b) { return b == '\n' || b == '\r'; });
}

void FileUnit::writeText(std::string_view text) { writeBlock(text.data(), text.size()); }

void FileUnit::writeLine(std::string_view text) {
    writeBlock(text.data(), text.size());
    writeBlock("\n", 1);
}

size_t FileUnit::readBlock(void* data, size_t n) {
    if (!handle_) fail("read from", EBADF);
    int err = 0;
    size_t got = handle_->read(pos_, data, n, err);
    pos_ += static_cast<int64_t>(got);
    return got;
}

void FileUnit::writeBlock(const void* data, size_t n) {
    int err = EBADF;
    if (!handle_) fail("write to", err);
    if (spec_.append) pos_ = std::max(pos_, handle_->size());
    if (!handle_->write(pos_, data, n, err)) fail("write to", err);
    pos_ += static_cast<int64_t>(n);
}

}  // namespace gm::platform
