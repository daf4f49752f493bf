// Putting a set of outputs in place: the order of its renames, the roll-back when a link or rename
// fails half-way (through the commit's test seam), an earlier file taken away with the set, the
// locks on its names between processes (runs committing the same names at once, waiting, what
// stands at a lock file's path), the lock of a set written in place, and what a replaced file keeps
// of the earlier one.
#include "platform/outputs.h"
#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/exits.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/namelocks.h"
#include "platform/staging.h"
#include "support/no_new_files.h"
#include "support/stop_capture.h"
#include "support/testutil.h"

namespace gm::platform {
namespace {

using gmtest::folderNames;
using gmtest::folderSnapshot;
using gmtest::readFile;
using gmtest::TempDir;
using gmtest::writeFile;
using namelocks::LockCall;
using staging::CommitCall;

// The commit's seam for the time of a test.
struct CommitHookForThisTest {
    explicit CommitHookForThisTest(staging::CommitHook hook) { staging::setCommitHook(std::move(hook)); }
    ~CommitHookForThisTest() { staging::setCommitHook({}); }
    CommitHookForThisTest(const CommitHookForThisTest&) = delete;
    CommitHookForThisTest& operator=(const CommitHookForThisTest&) = delete;
};

// Writes text as the whole of an output through a unit of its own; false when it cannot be
// opened.
bool writeOutput(const std::string& name, const std::string& text) {
    FileUnit f;
    FileOpenSpec out;
    out.write = out.create = out.truncate = true;
    if (!f.open(name, out)) return false;
    f.writeText(text);
    f.close();
    return true;
}

bool fromTemporary(const std::string& from) { return from.find(".gm-tmp-") != std::string::npos; }

std::string leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

const std::vector<std::string> kGrid = {"g.hdr", "g.flt", "g.prj"};

class CommitFaults : public CapturedConsole {
protected:
    // Writes the grid g as a set in dir; its commit fails, ending the run with the ERROR that
    // names the member failing, and leaves the folder as it was.
    static void commitFails(const TempDir& dir, const std::string& failing) {
        const auto before = folderSnapshot(dir);
        console().startCapture();
        {
            OutputSet set("grid", "g");
            for (const std::string& name : kGrid) ASSERT_TRUE(writeOutput(dir.file(name), "new " + name));
            EXPECT_THROW(set.seal(), core::FatalExit);
        }
        const std::string out = console().stopCapture();
        EXPECT_NE(out.find("\nERROR - Could not write out and close file \"" + dir.file(failing) +
                           "\" (Input/output error).\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(folderSnapshot(dir), before);
    }
};

TEST_F(CommitFaults, ARenameFailingHalfWayLeavesTheEarlierSetWhole) {
    // A grid staged as .hdr, .flt and .prj (a .prj that is new is renamed first). The rename of one
    // member fails; the earlier files are kept for the roll-back by a second link, or renamed
    // aside where link fails: always (vfat, some network mounts), or on a backup name that is
    // taken, once or every time.
    enum class Link { Works, Refused, NameTakenOnce, NameAlwaysTaken };
    const std::pair<Link, const char*> linkCases[] = {{Link::Works, "link works"},
                                                      {Link::Refused, "link fails with EPERM"},
                                                      {Link::NameTakenOnce, "backup name taken once"},
                                                      {Link::NameAlwaysTaken, "backup names always taken"}};
    for (const bool earlierPrj : {true, false}) {
        for (const char* failing : {"g.hdr", "g.flt", "g.prj"}) {
            for (const auto& [link, linkName] : linkCases) {
                SCOPED_TRACE(std::string(earlierPrj ? "earlier .prj, " : "new .prj, ") + failing +
                             " fails, " + linkName);
                TempDir dir;
                writeFile(dir.file("g.hdr"), "earlier hdr");
                writeFile(dir.file("g.flt"), "earlier flt");
                if (earlierPrj) writeFile(dir.file("g.prj"), "earlier prj");
                int links = 0;
                CommitHookForThisTest hook(
                    [&, link = link, failing = std::string(failing)](CommitCall call, const std::string& from,
                                                                     const std::string& to) {
                        if (call == CommitCall::Link) {
                            ++links;
                            switch (link) {
                                case Link::Works: return 0;
                                case Link::Refused: return EPERM;
                                case Link::NameTakenOnce: return links == 1 ? EEXIST : 0;
                                case Link::NameAlwaysTaken: return EEXIST;
                            }
                        }
                        return fromTemporary(from) && leaf(to) == failing ? EIO : 0;
                    });
                commitFails(dir, failing);
            }
        }
    }
}

TEST_F(CommitFaults, AnEarlierFileThatCannotBeKeptStopsTheCommitBeforeAnyReplace) {
    // Neither a second link nor a rename aside: the set is not put in place at all.
    TempDir dir;
    writeFile(dir.file("g.hdr"), "earlier hdr");
    writeFile(dir.file("g.flt"), "earlier flt");
    CommitHookForThisTest hook([](CommitCall call, const std::string& from, const std::string&) {
        if (call == CommitCall::Link) return EPERM;
        return fromTemporary(from) ? 0 : EIO;
    });
    commitFails(dir, "g.hdr");
}

TEST_F(CommitFaults, AnEarlierFileTakenAwayGoesWithTheSetOrStaysWithTheEarlierSet) {
    // A layer written without a .cpg over one with a .cpg: the .cpg goes in the step that puts the
    // layer in place (after the new .shx, before the replaced .shp and .dbf). Where a step fails,
    // the taking away included, the earlier layer stays whole, its .cpg too.
    const std::vector<std::string> written = {"l.shp", "l.shx", "l.dbf"};
    for (const char* failing : {"", "l.shx", "l.cpg", "l.shp", "l.dbf"}) {
        SCOPED_TRACE(*failing ? failing : "no step fails");
        TempDir dir;
        for (const char* earlier : {"l.shp", "l.dbf", "l.cpg"}) writeFile(dir.file(earlier), "earlier");
        const auto before = folderSnapshot(dir);
        std::vector<std::string> renamed;
        CommitHookForThisTest hook([&](CommitCall call, const std::string& from, const std::string& to) {
            if (call != CommitCall::Rename) return 0;
            const std::string step = fromTemporary(from) ? leaf(to) : leaf(from);
            if (!fromTemporary(from) && step != "l.cpg") return 0;  // a roll-back or a backup
            renamed.push_back(step);
            return step == failing ? EIO : 0;
        });
        console().startCapture();
        bool failed = false;
        {
            OutputSet set("layer", "l.shp");
            for (const std::string& name : written) ASSERT_TRUE(writeOutput(dir.file(name), "new"));
            std::string why;
            EXPECT_TRUE(removeWithOutputSet(dir.file("l.cpg"), why));
            EXPECT_TRUE(fileExists(dir.file("l.cpg")));
            try {
                set.seal();
            } catch (const core::FatalExit&) {
                failed = true;
            }
        }
        const std::string out = console().stopCapture();
        if (*failing == '\0') {
            EXPECT_FALSE(failed) << out;
            EXPECT_EQ(renamed, (std::vector<std::string>{"l.shx", "l.cpg", "l.shp", "l.dbf"}));
            EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"l.dbf", "l.shp", "l.shx"}));
            for (const std::string& name : written) EXPECT_EQ(readFile(dir.file(name)), "new");
            continue;
        }
        EXPECT_TRUE(failed);
        const std::string what = failing == std::string("l.cpg") ? "remove" : "write out and close";
        EXPECT_NE(out.find("\nERROR - Could not " + what + " file \"" + dir.file(failing) +
                           "\" (Input/output error).\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(folderSnapshot(dir), before);
    }
}

TEST(CommitOrder, NewNamesFirstThenInTheOrderStaged) {
    TempDir dir;
    for (const char* earlier : {"l.shx", "l.dbf", "l.qix"}) writeFile(dir.file(earlier), "earlier");
    const std::vector<std::string> staged = {"l.shp", "l.shx", "l.prj", "l.dbf", "l.cpg", "l.qix", "l.sbn"};
    std::vector<std::string> renamed;
    CommitHookForThisTest hook([&](CommitCall call, const std::string& from, const std::string& to) {
        if (call == CommitCall::Rename && fromTemporary(from)) renamed.push_back(leaf(to));
        return 0;
    });
    {
        OutputSet set("layer", "l.shp");
        for (const std::string& name : staged) ASSERT_TRUE(writeOutput(dir.file(name), "new"));
        set.seal();
    }
    EXPECT_EQ(renamed,
              (std::vector<std::string>{"l.shp", "l.prj", "l.cpg", "l.sbn", "l.shx", "l.dbf", "l.qix"}));
    for (const std::string& name : staged) EXPECT_EQ(readFile(dir.file(name)), "new") << name;
}

// A process forked from the test that runs body and ends with its result; ended by SIGKILL
// after two minutes at most when it is still running then (the result is then -1).
class Child {
public:
    explicit Child(const std::function<int()>& body) {
        console().flush();
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            core::setExitThrows(false);
            const int status = body();
            console().flush();
            _exit(status);
        }
    }
    pid_t pid() const { return pid_; }
    // The child's exit status; 128 + the signal that ended it; -1 when it had to be killed.
    int wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
};

// Writes the three members of a grid as a set named by who ("who g.hdr", ...), waits until the
// test closes the write end of the pipe go, then puts the set in place. 0 when it did.
int writeGridAtSignal(const TempDir& dir, const std::string& who, const int go[2]) {
    ::close(go[1]);
    OutputSet set("grid", "g");
    for (const std::string& name : kGrid)
        if (!writeOutput(dir.file(name), who + " " + name)) return 2;
    char c = 0;
    while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
    }
    set.seal();
    return 0;
}

TEST(CommitLocks, TwoProcessesCommittingTheSameNamesLeaveOneWholeSet) {
    // Both put a grid of the same names in place at once, their renames slowed so that they would
    // cross if nothing kept them apart: A waits before its first rename, B longer before its last. Both
    // succeed; the names then hold the whole set of one of them, never members of both, and no
    // temporary or backup file is left.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        auto slowed = [](int slowRename, int milliseconds) {
            return [=, renames = 0](CommitCall call, const std::string& from, const std::string&) mutable {
                if (call == CommitCall::Rename && fromTemporary(from) && ++renames == slowRename)
                    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
                return 0;
            };
        };
        Child a([&] {
            staging::setCommitHook(slowed(1, 300));
            return writeGridAtSignal(dir, "A", go);
        });
        Child b([&] {
            staging::setCommitHook(slowed(3, 600));
            return writeGridAtSignal(dir, "B", go);
        });
        ::close(go[0]);
        ::close(go[1]);
        EXPECT_EQ(a.wait(), 0);
        EXPECT_EQ(b.wait(), 0);
        const std::string winner = readFile(dir.file("g.hdr")).substr(0, 1);
        EXPECT_TRUE(winner == "A" || winner == "B") << winner;
        for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), winner + " " + name);
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}));
    }
}

// Standard output of this process into the file path from now on (a child's console).
void consoleTo(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(fd, 1);
    ::close(fd);
}

// Until the file at path holds text; false when a minute passed first.
bool waitForText(const std::string& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (readFile(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A run A that holds the folder while it puts its grid in place: its first rename waits until
// release() (or the end of the test). held() waits until it holds the folder.
class HoldingRun {
public:
    explicit HoldingRun(const TempDir& dir) {
        if (::pipe(inRename_) != 0 || ::pipe(release_) != 0) ADD_FAILURE() << "no pipe";
        child_ = std::make_unique<Child>([this, &dir] {
            ::close(inRename_[0]);
            ::close(release_[1]);
            staging::setCommitHook(
                [this, first = true](CommitCall call, const std::string& from, const std::string&) mutable {
                    if (call == CommitCall::Rename && fromTemporary(from) && first) {
                        first = false;
                        [[maybe_unused]] ssize_t told = ::write(inRename_[1], "x", 1);
                        char c = 0;
                        while (::read(release_[0], &c, 1) < 0 && errno == EINTR) {
                        }
                    }
                    return 0;
                });
            OutputSet set("grid", "g");
            for (const std::string& name : kGrid)
                if (!writeOutput(dir.file(name), "A " + name)) return 2;
            set.seal();
            return 0;
        });
        ::close(inRename_[1]);
        ::close(release_[0]);
    }
    ~HoldingRun() {
        release();
        ::close(inRename_[0]);
    }
    HoldingRun(const HoldingRun&) = delete;
    HoldingRun& operator=(const HoldingRun&) = delete;
    bool held() {
        char c = 0;
        ssize_t n;
        while ((n = ::read(inRename_[0], &c, 1)) < 0 && errno == EINTR) {
        }
        return n == 1;
    }
    void release() {
        if (release_[1] >= 0) ::close(release_[1]);
        release_[1] = -1;
    }
    int wait() { return child_->wait(); }

private:
    int inRename_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    std::unique_ptr<Child> child_;
};

// The line of a run that waits for another to put the output name in place.
std::string waitLine(const std::string& name) {
    return "Waiting for another run of gridmorph that is putting \"" + name + "\" in place.\n";
}

// Writes the grid grid of the members names in dir as who ("B": "B h.hdr", ...) and puts it in
// place: 0, or 2 when a member could not be opened.
int putGridInPlace(const TempDir& dir, const std::string& grid, const std::vector<std::string>& names,
                   const std::string& who) {
    OutputSet set("grid", grid);
    for (const std::string& name : names)
        if (!writeOutput(dir.file(name), who + " " + name)) return 2;
    set.seal();
    return 0;
}

// A run that puts the grid g in place in dir as who ("B": "B g.hdr", ...), its console into the
// file log, after setUp; its status is that of its end (1 for the fatal exit).
std::unique_ptr<Child> gridRun(const TempDir& dir, const std::string& who, const std::string& log,
                               const std::function<void()>& setUp) {
    return std::make_unique<Child>([&dir, who, log, setUp] {
        consoleTo(log);
        core::setExitThrows(true);
        setUp();
        try {
            OutputSet set("grid", "g");
            for (const std::string& name : kGrid)
                if (!writeOutput(dir.file(name), who + " " + name)) return 2;
            set.seal();
        } catch (const core::FatalExit& end) {
            return end.status;
        }
        return 0;
    });
}

TEST(CommitLocks, ARunWaitingForAnotherSaysSoAndEnds) {
    // B puts the same names in place while A holds them: after a second B says so in one line
    // naming the first it waits for (the names are locked in order: .flt, .hdr, .prj). Then
    // SIGTERM ends it at once, by the signal; or its wait reaches its limit and its commit fails
    // with an ERROR that names the grid and says why. Either way B's files go, A puts its
    // set in place whole once it goes on, and no lock file is left.
    for (const bool signalled : {true, false}) {
        SCOPED_TRACE(signalled ? "SIGTERM while waiting" : "past the wait limit");
        TempDir dir;
        TempDir logs;
        const std::string log = logs.file("b.txt");
        for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
        HoldingRun a(dir);
        ASSERT_TRUE(a.held());
        auto b = gridRun(dir, "B", log, [signalled] {
            if (signalled) {
                removeOutputsOnSignals();
            } else {
                namelocks::setWaitLimit(1.5);
            }
        });
        const std::string waiting = waitLine(dir.file("g.flt"));
        EXPECT_TRUE(waitForText(log, waiting)) << readFile(log);
        if (signalled) {
            kill(b->pid(), SIGTERM);
            EXPECT_EQ(b->wait(), 128 + SIGTERM);
            EXPECT_EQ(readFile(log), waiting);
        } else {
            EXPECT_EQ(b->wait(), 1);
            EXPECT_EQ(readFile(log).rfind(waiting +
                                              "\nERROR - Could not put grid \"g\" in place (another run of "
                                              "gridmorph has been putting \"" +
                                              dir.file("g.flt") + "\" in place for 1 s).\n",
                                          0),
                      0u)
                << readFile(log);
        }
        a.release();
        EXPECT_EQ(a.wait(), 0);
        for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "A " + name);
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}));
    }
}

TEST(CommitLocks, RunsWritingOtherNamesInOneFolderNeverWait) {
    // While A holds the names of its grid g, B puts a grid h in place in the same folder: B ends,
    // with A still holding its names, and never says that it waits.
    TempDir dir;
    TempDir logs;
    const std::string log = logs.file("b.txt");
    const std::vector<std::string> other = {"h.hdr", "h.flt", "h.prj"};
    HoldingRun a(dir);
    ASSERT_TRUE(a.held());
    Child b([&] {
        consoleTo(log);
        return putGridInPlace(dir, "h", other, "B");
    });
    EXPECT_EQ(b.wait(), 0);
    EXPECT_EQ(readFile(log), "");
    for (const std::string& name : other) EXPECT_EQ(readFile(dir.file(name)), "B " + name);
    a.release();
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(folderNames(dir),
              (std::vector<std::string>{"g.flt", "g.hdr", "g.prj", "h.flt", "h.hdr", "h.prj"}));
}

// For a run as another user than the test's (root's): the process becomes nobody's.
void becomeNobody() {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
}

// Lets nobody write the grid g in dir: the folder and the earlier files open to all.
void openToAll(const TempDir& dir) {
    ::chmod(dir.str().c_str(), 0777);
    for (const std::string& name : kGrid) ::chmod(dir.file(name).c_str(), 0666);
}

TEST(CommitLocks, AnythingElseAtALockFilesPathIsWaitedForThenFails) {
    // A FIFO, a symbolic link (to a plain file, or leading nowhere), a folder, or a file that the
    // runs may not open (another user's, mode 0600) stands at the path of the lock file of one of
    // the grid's names. Two runs put the grid in place at once: neither renames anything. Each
    // says that it waits, then ends past its limit with the ERROR naming the grid; one of them
    // got as far as that lock file and names it with what it is. The earlier files
    // stay as they were and the runs leave nothing behind.
    enum class Kind { Fifo, Link, DanglingLink, Folder, PrivateFile };
    struct Case {
        Kind kind;
        const char* what;
        const char* reason;  // after the lock file's path
    };
    const Case kinds[] = {
        {Kind::Fifo, "a FIFO", "has been a FIFO for 1 s"},
        {Kind::Link, "a link to a plain file", "has been a symbolic link for 1 s"},
        {Kind::DanglingLink, "a link leading nowhere", "has been a symbolic link for 1 s"},
        {Kind::Folder, "a folder", "has been a folder for 1 s"},
        {Kind::PrivateFile, "another user's 0600 file", "could not be opened for 1 s (Permission denied)"}};
    struct Running {
        const Case* kind = nullptr;
        std::string member;
        std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
        std::unique_ptr<TempDir> logs = std::make_unique<TempDir>();
        std::unique_ptr<Child> runs[2];
    };
    std::vector<Running> cases;
    for (const Case& kind : kinds) {
        if (kind.kind == Kind::PrivateFile && ::geteuid() != 0) {
            std::cout << "not root: a lock file of another user is not tried\n";
            continue;
        }
        for (const std::string& member : kGrid) {
            Running& c = cases.emplace_back();
            c.kind = &kind;
            c.member = member;
            const TempDir& dir = *c.dir;
            for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
            const std::string lockFile = namelocks::lockFileOf(dir.file(member));
            const bool asNobody = kind.kind == Kind::PrivateFile;
            switch (kind.kind) {
                case Kind::Fifo: ASSERT_EQ(::mkfifo(lockFile.c_str(), 0644), 0); break;
                case Kind::Link:
                    writeFile(c.logs->file("plain"), "");
                    ASSERT_EQ(::symlink(c.logs->file("plain").c_str(), lockFile.c_str()), 0);
                    break;
                case Kind::DanglingLink:
                    ASSERT_EQ(::symlink(c.logs->file("nowhere").c_str(), lockFile.c_str()), 0);
                    break;
                case Kind::Folder: ASSERT_EQ(::mkdir(lockFile.c_str(), 0755), 0); break;
                case Kind::PrivateFile:
                    writeFile(lockFile, "");
                    ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
                    openToAll(dir);
                    break;
            }
            for (int k = 0; k < 2; ++k) {
                c.runs[k] = gridRun(dir, k == 0 ? "A" : "B", c.logs->file(std::to_string(k)), [asNobody] {
                    if (asNobody) becomeNobody();
                    namelocks::setWaitLimit(1.5);
                });
            }
        }
    }
    for (Running& c : cases) {
        SCOPED_TRACE(std::string(c.kind->what) + " as the lock file of " + c.member);
        const TempDir& dir = *c.dir;
        const std::string lockFile = namelocks::lockFileOf(dir.file(c.member));
        const std::string error = "\nERROR - Could not put grid \"g\" in place (";
        const std::string squatted = error + "the lock file \"" + lockFile + "\" " + c.kind->reason + ").\n";
        int naming = 0;
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(c.runs[k]->wait(), 1);
            const std::string log = readFile(c.logs->file(std::to_string(k)));
            EXPECT_EQ(log.rfind("Waiting for ", 0), 0u) << log;
            EXPECT_NE(log.find(error), std::string::npos) << log;
            if (log.find(squatted) != std::string::npos) ++naming;
        }
        EXPECT_GE(naming, 1);
        for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "earlier " + name);
        EXPECT_EQ(folderNames(dir),
                  (std::vector<std::string>{"." + c.member + ".gm-lock", "g.flt", "g.hdr", "g.prj"}));
    }
}

TEST(CommitLocks, ALockFileLeftBehindIsTakenAsItIsAndRemoved) {
    // The empty lock files that a run killed by SIGKILL leaves, made by this user or by another
    // (readable by all): the next run locks them, puts its set in place and removes them.
    for (const bool otherUser : {false, true}) {
        SCOPED_TRACE(otherUser ? "another user's" : "this user's");
        if (otherUser && ::geteuid() != 0) {
            std::cout << "not root: lock files of another user are not tried\n";
            continue;
        }
        TempDir dir;
        for (const std::string& name : kGrid) {
            writeFile(dir.file(name), "earlier " + name);
            writeFile(namelocks::lockFileOf(dir.file(name)), "");
            ::chmod(namelocks::lockFileOf(dir.file(name)).c_str(), 0644);
        }
        if (otherUser) openToAll(dir);
        Child run([&] {
            if (otherUser) becomeNobody();
            return putGridInPlace(dir, "g", kGrid, "new");
        });
        EXPECT_EQ(run.wait(), 0);
        for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "new " + name);
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}));
    }
}

TEST(CommitLocks, ALetGoRemovesNoLockFileButTheOneHeld) {
    // While the run puts its grid in place, its lock file of g.flt is removed by someone else and
    // another holder makes and locks a new one under the name: the run's let-go leaves that one
    // where it is.
    TempDir dir;
    const std::string lockFile = namelocks::lockFileOf(dir.file("g.flt"));
    int other = -1;
    CommitHookForThisTest hook([&](CommitCall call, const std::string& from, const std::string&) {
        if (call == CommitCall::Rename && fromTemporary(from) && other < 0) {
            ::unlink(lockFile.c_str());
            other = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "no lock file made";
        }
        return 0;
    });
    EXPECT_EQ(putGridInPlace(dir, "g", kGrid, "new"), 0);
    struct stat held;
    struct stat named;
    EXPECT_TRUE(::fstat(other, &held) == 0 && ::lstat(lockFile.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino);
    ::close(other);
    for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "new " + name);
    EXPECT_EQ(folderNames(dir), (std::vector<std::string>{".g.flt.gm-lock", "g.flt", "g.hdr", "g.prj"}));
}

// Until the process pid has the file st open (a connection of it reaches the same file); false
// when a minute passed first.
bool openedBy(pid_t pid, const struct stat& file) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        for (int fd = 0; fd < 64; ++fd) {
            struct stat st;
            if (::stat((fds + std::to_string(fd)).c_str(), &st) == 0 && st.st_dev == file.st_dev &&
                st.st_ino == file.st_ino)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(CommitLocks, AWaitingRunStaysLockedThroughAnyNumberOfHandOvers) {
    // Another holder of the lock of g.flt (the first name B locks) hands it over again and again
    // while B waits: it locks a new lock file and renames it over the name before it lets go of
    // the one it held, then waits until B has the new one open (B found the old one gone from
    // its name once it could lock it). After many more hand-overs than any count of tries, B still
    // waits and the earlier files are as they were; once the holder lets go for good (removes
    // the lock file, then closes it), B puts its set in place.
    TempDir dir;
    TempDir logs;
    for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
    const std::string lockFile = namelocks::lockFileOf(dir.file("g.flt"));
    auto lockNew = [&](struct stat& st) {
        const std::string next = lockFile + ".next";
        const int fd = ::open(next.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 ||
            ::rename(next.c_str(), lockFile.c_str()) != 0)
            ADD_FAILURE() << "no lock file made";
        return fd;
    };
    struct stat held;
    int fd = lockNew(held);
    // B, forked from this process, lets go of its copy of the lock held here: with it, B would
    // hold that lock itself and wait for itself on the file under the name, and it would seem to
    // have that file open before it opened it.
    auto b = gridRun(dir, "B", logs.file("b.txt"), [fd] {
        ::close(fd);
        namelocks::setWaitLimit(600);
    });
    ASSERT_TRUE(openedBy(b->pid(), held));
    for (int handOver = 0; handOver < 300; ++handOver) {
        struct stat next;
        const int nextFd = lockNew(next);
        ::close(fd);
        fd = nextFd;
        held = next;
        ASSERT_TRUE(openedBy(b->pid(), held)) << handOver;
    }
    for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "earlier " + name);
    ::unlink(lockFile.c_str());
    ::close(fd);
    EXPECT_EQ(b->wait(), 0);
    for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "B " + name);
    EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}));
}

class CommitLockNames : public CapturedConsole {};

TEST_F(CommitLockNames, NamesOfTheLongestLengthShareOneLockFile) {
    // Names of 255 bytes, the longest a folder takes, alike in their first 200: the lock file of
    // each is cut to one valid name, which the run takes once, without waiting for itself.
    struct WaitLimitForThisTest {
        WaitLimitForThisTest() { namelocks::setWaitLimit(30); }
        ~WaitLimitForThisTest() { namelocks::setWaitLimit(60); }
    } limit;
    TempDir dir;
    const std::string stem(251, 'n');
    const std::vector<std::string> names = {stem + ".flt", stem + ".hdr", stem + ".prj"};
    EXPECT_EQ(namelocks::lockFileOf(dir.file(names[0])), namelocks::lockFileOf(dir.file(names[2])));
    for (const std::string& name : names) writeFile(dir.file(name), "earlier");
    {
        OutputSet set("grid", stem);
        for (const std::string& name : names) ASSERT_TRUE(writeOutput(dir.file(name), "new " + name));
        EXPECT_NO_THROW(set.seal());
    }
    EXPECT_EQ(console().stopCapture(), "");
    for (const std::string& name : names) EXPECT_EQ(readFile(dir.file(name)), "new " + name);
    EXPECT_EQ(folderNames(dir), names);
}

// The WARNING of the grid g put in place without the lock of the name, whose lock file cannot be
// made, opened or locked (failed) with err.
std::string unlockedWarning(const std::string& name, const std::string& failed, int err) {
    return "WARNING - The lock file \"" + namelocks::lockFileOf(name) + "\" of \"" + name + "\" cannot be " +
           failed + " (" + std::strerror(err) +
           "): grid \"g\" is put in place without it, so a run of gridmorph putting the same names in place "
           "at this moment could mix its files with these.\n";
}

class LockErrors : public CapturedConsole {
protected:
    void TearDown() override {
        namelocks::setLockHook({});
        namelocks::setWaitLimit(60);
        CapturedConsole::TearDown();
    }
};

TEST_F(LockErrors, EachIsWaitedForOrDecidedAtOnce) {
    // The grid g put in place over an earlier one, at its seal or at the close of its last member,
    // while its lock files meet one error: made real where that is cheap (a lock held by the test,
    // a FIFO), else through the seam (on the lock file of one member, or of each). Errors that
    // waiting cannot mend are decided at once: a WARNING for each lock file concerned, and the set
    // goes in place. A file system without locks puts it in place without a word. The rest is
    // waited for, up to the limit (1 s here): the set goes in place once the lock is let go, or
    // the ERROR names the grid and why, with the earlier files as they were. No temporary file of
    // the run is left in either case, nor a lock file it held; one it made and could not lock
    // stays, as it is not the run's to remove.
    enum class Setup { Seam, LeftBehind, HeldThenLetGo, HeldThroughout, Fifo };
    struct Case {
        const char* what;
        Setup setup;
        LockCall call;     // the seam fails this call
        int err;           // with this errno (0: it fails nothing)
        const char* on;    // on the lock file of this member ("": of each)
        bool refused;      // the wait ends with the ERROR
        const char* said;  // put in place: what its WARNING says cannot be done ("": no WARNING);
                           // refused: the ERROR's reason (%s: g.flt, %l: its lock file)
    };
    // clang-format off
    const Case cases[] = {
        {"no space for the lock files", Setup::Seam, LockCall::Make, ENOSPC, "", false, "made"},
        {"a read-only file system", Setup::Seam, LockCall::Make, EROFS, "g.hdr", false, "made"},
        {"a quota reached", Setup::Seam, LockCall::Make, EDQUOT, "g.prj", false, "made"},
        {"no descriptor for a lock file left behind", Setup::LeftBehind, LockCall::Open, EMFILE, "g.flt", false,
         "opened"},
        {"flock failing with EIO", Setup::Seam, LockCall::Lock, EIO, "", false, "locked"},
        {"flock failing with ENOMEM", Setup::Seam, LockCall::Lock, ENOMEM, "g.flt", false, "locked"},
        {"no locks here (ENOLCK)", Setup::Seam, LockCall::Lock, ENOLCK, "", false, ""},
        {"no locks here (EOPNOTSUPP)", Setup::Seam, LockCall::Lock, EOPNOTSUPP, "", false, ""},
        {"a lock held, then let go", Setup::HeldThenLetGo, LockCall::Make, 0, "", false, ""},
        {"a lock held, then let go, no inotify (EMFILE)", Setup::HeldThenLetGo, LockCall::Watch, EMFILE, "",
         false, ""},
        {"a lock held throughout", Setup::HeldThroughout, LockCall::Make, 0, "", true,
         "another run of gridmorph has been putting \"%s\" in place for 1 s"},
        {"a FIFO at its path", Setup::Fifo, LockCall::Make, 0, "", true,
         "the lock file \"%l\" has been a FIFO for 1 s"},
        {"a lock file it may not make (EACCES)", Setup::Seam, LockCall::Make, EACCES, "g.flt", true,
         "the lock file \"%l\" could not be opened for 1 s (Permission denied)"},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (const bool atLastClose : {false, true}) {
            SCOPED_TRACE(std::string(c.what) +
                         (atLastClose ? ", put in place at the last close" : ", at seal"));
            TempDir dir;
            for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
            const std::string first = dir.file("g.flt");  // the first name locked
            const std::string lockFile = namelocks::lockFileOf(first);
            const bool held = c.setup == Setup::HeldThenLetGo || c.setup == Setup::HeldThroughout;
            int holder = -1;
            if (held || c.setup == Setup::LeftBehind) {
                holder = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                ASSERT_GE(holder, 0);
                if (held) {
                    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
                }
            }
            if (c.setup == Setup::Fifo) {
                ASSERT_EQ(::mkfifo(lockFile.c_str(), 0644), 0);
            }
            // Let go as a run lets go: the lock file removed, then closed.
            auto letGo = [&] {
                if (held) ::unlink(lockFile.c_str());
                ::close(holder);
            };
            std::thread letGoSoon;
            if (c.setup == Setup::HeldThenLetGo) {
                letGoSoon = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    letGo();
                });
            }
            namelocks::setLockHook([&c](LockCall call, const std::string& path) {
                return call == c.call && (*c.on == 0 || leaf(path) == "." + std::string(c.on) + ".gm-lock")
                           ? c.err
                           : 0;
            });
            namelocks::setWaitLimit(1.0);
            console().startCapture();
            int status = 0;
            try {
                OutputSet set("grid", "g");
                EXPECT_TRUE(writeOutput(dir.file("g.hdr"), "new g.hdr"));
                EXPECT_TRUE(writeOutput(dir.file("g.flt"), "new g.flt"));
                FileUnit last;
                FileOpenSpec out;
                out.write = out.create = out.truncate = true;
                EXPECT_TRUE(last.open(dir.file("g.prj"), out));
                last.writeText("new g.prj");
                if (!atLastClose) last.close();
                set.seal();
                if (atLastClose) last.close();
            } catch (const core::FatalExit& end) {
                status = end.status;
            }
            const std::string text = console().stopCapture();
            namelocks::setLockHook({});
            if (letGoSoon.joinable()) letGoSoon.join();
            if (c.setup == Setup::HeldThroughout || c.setup == Setup::LeftBehind) letGo();

            std::string expected;
            if (c.refused) {
                std::string reason = c.said;
                for (const auto& [mark, by] :
                     {std::pair<std::string, std::string>{"%s", first}, {"%l", lockFile}})
                    if (const size_t at = reason.find(mark); at != std::string::npos)
                        reason.replace(at, 2, by);
                const std::string it =
                    "Waiting for the lock file \"" + lockFile + "\" of \"" + first + "\": it ";
                expected =
                    c.setup == Setup::HeldThroughout
                        ? "Waiting for another run of gridmorph that is putting \"" + first + "\" in place."
                    : c.setup == Setup::Fifo ? it + "is a FIFO."
                                             : it + "cannot be opened (Permission denied).";
                expected += "\n\nERROR - Could not put grid \"g\" in place (" + reason + ").\n";
            } else if (*c.said != 0) {
                // One line for each lock file, in the order they are taken.
                for (const std::string& member : std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}) {
                    if (*c.on != 0 && member != c.on) continue;
                    expected += unlockedWarning(dir.file(member), c.said, c.err);
                }
            }
            // After the ERROR, the fatal exit's own pause.
            EXPECT_EQ(c.refused ? text.substr(0, expected.size()) : text, expected) << text;
            EXPECT_EQ(status, c.refused ? 1 : 0);
            for (const std::string& name : kGrid)
                EXPECT_EQ(readFile(dir.file(name)), (c.refused ? "earlier " : "new ") + name);
            // What stood in the way, and the lock files the run made and could not lock.
            std::vector<std::string> left;
            for (const std::string& member : std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}) {
                const bool inTheWay =
                    (c.setup == Setup::Fifo || c.setup == Setup::LeftBehind) && member == "g.flt";
                const bool notLocked =
                    c.setup == Setup::Seam && c.call == LockCall::Lock && (*c.on == 0 || member == c.on);
                if (inTheWay || notLocked) left.push_back("." + member + ".gm-lock");
            }
            left.insert(left.end(), {"g.flt", "g.hdr", "g.prj"});
            EXPECT_EQ(folderNames(dir), left);
        }
    }
}

TEST(CommitLocks, ALockCallFailingWhileAnotherHoldsTheFileLeavesItToItsHolder) {
    // The run makes the lock file of g.flt, and before the run's flock another process (the test)
    // locks that file; the run's flock then fails with an error of its own, once or every time.
    // Once: the run tries again at once, finds the lock held and waits for it as for any held
    // lock (its line after a second), the file left to its holder; once that lets go, the run
    // puts its set in place. Every time: the WARNING at once and the set put in place, the
    // holder's file still under its name. With nobody in between, a failure once costs nothing:
    // the second try takes the lock. No temporary file is left, nor a lock file the run held.
    struct Case {
        const char* what;
        int err;
        bool everyTime;  // every flock of the lock file fails (else the first alone)
        bool holder;     // the test locks the file before the run's first flock
    };
    const Case cases[] = {
        {"ENOMEM once, another holder", ENOMEM, false, true},
        {"EIO once, another holder", EIO, false, true},
        {"EIO every time, another holder", EIO, true, true},
        {"EIO once, nobody in between", EIO, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir logs;
        const std::string log = logs.file("run.txt");
        for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
        const std::string first = dir.file("g.flt");  // the first name locked
        const std::string lockFile = namelocks::lockFileOf(first);
        int made[2];
        int locked[2];
        ASSERT_EQ(::pipe(made), 0);
        ASSERT_EQ(::pipe(locked), 0);
        auto run = gridRun(dir, "new", log, [&c, &lockFile, made, locked] {
            ::close(made[0]);
            ::close(locked[1]);
            namelocks::setLockHook(
                [&c, &lockFile, made, locked, calls = 0](LockCall call, const std::string& path) mutable {
                    if (call != LockCall::Lock || path != lockFile) return 0;
                    if (++calls > 1) return c.everyTime ? c.err : 0;
                    // Made, not locked yet: the test takes its lock now.
                    [[maybe_unused]] const ssize_t told = ::write(made[1], "x", 1);
                    char ch = 0;
                    while (::read(locked[0], &ch, 1) < 0 && errno == EINTR) {
                    }
                    return c.err;
                });
        });
        ::close(made[1]);
        ::close(locked[0]);
        char ch = 0;
        ssize_t told;
        while ((told = ::read(made[0], &ch, 1)) < 0 && errno == EINTR) {
        }
        ::close(made[0]);
        int holder = -1;
        struct stat held {};
        if (c.holder && told == 1) {
            holder = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_TRUE(holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0 &&
                        ::fstat(holder, &held) == 0);
        }
        ::close(locked[1]);  // the run's flock goes on
        EXPECT_EQ(told, 1);
        // Whether the holder's file is still the one under the name.
        auto stillTheHolders = [&] {
            struct stat named;
            return ::lstat(lockFile.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                   named.st_ino == held.st_ino;
        };
        // Let go as a run lets go: the lock file removed, then closed.
        auto letGo = [&] {
            if (holder >= 0) {
                ::unlink(lockFile.c_str());
                ::close(holder);
            }
            holder = -1;
        };
        const bool waits = c.holder && !c.everyTime;
        if (waits) {
            EXPECT_TRUE(waitForText(log, waitLine(first))) << readFile(log);
            EXPECT_TRUE(stillTheHolders());
            for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "earlier " + name);
            letGo();
        }
        EXPECT_EQ(run->wait(), 0);
        EXPECT_EQ(readFile(log), waits         ? waitLine(first)
                                 : c.everyTime ? unlockedWarning(first, "locked", c.err)
                                               : "");
        for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "new " + name);
        if (c.everyTime) {
            EXPECT_TRUE(stillTheHolders());
            EXPECT_EQ(folderNames(dir),
                      (std::vector<std::string>{".g.flt.gm-lock", "g.flt", "g.hdr", "g.prj"}));
            letGo();
        }
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}));
    }
}

TEST(CommitLocks, ALockOnTheFolderOrItsFilesHoldsNothingUp) {
    // Another program's lock on the output folder (flock(1) serialising jobs on it, a backup tool)
    // or on the earlier files is none of the run's business.
    TempDir dir;
    for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
    const int folder = ::open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    std::vector<int> files;
    for (const std::string& name : kGrid) {
        files.push_back(::open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(files.back(), LOCK_EX), 0);
    }
    Child run([&] { return putGridInPlace(dir, "g", kGrid, "new"); });
    EXPECT_EQ(run.wait(), 0);
    ::close(folder);
    for (const int file : files) ::close(file);
    for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "new " + name);
}

TEST(CommitLocks, ASetWrittenInPlaceIsLockedOnItsFirstFile) {
    // In a folder that takes no new file the grid g is written over its earlier files in place. Its
    // first file, g.hdr, is locked before it is emptied, so that a lock another run holds on it
    // keeps the run from the grid as the lock of a staged set's names does: the run says so after
    // a second, leaving the earlier files as they are, and writes the grid once the lock is let
    // go, or ends past its limit with the ERROR that names the grid, or by SIGTERM. Where no lock
    // can be had for g.hdr, the grid's WARNING says that another run could mix its files with
    // these, and the grid is written.
    enum class Holder { None, LetGo, Throughout, Signalled };
    struct Case {
        const char* what;
        Holder holder;
        LockCall call;         // the seam fails this call on g.hdr
        int err;               // with this errno (0: it fails nothing)
        const char* unlocked;  // why the WARNING says the grid goes without its lock ("": it does not)
        bool untilOpenedAgain = false;  // the seam fails the call only until g.hdr is opened again
    };
    const Case cases[] = {
        {"no other run", Holder::None, LockCall::Lock, 0, ""},
        {"a lock held, then let go", Holder::LetGo, LockCall::Lock, 0, ""},
        {"a lock held throughout", Holder::Throughout, LockCall::Lock, 0, ""},
        {"SIGTERM while waiting", Holder::Signalled, LockCall::Lock, 0, ""},
        {"no locks here (ENOLCK)", Holder::None, LockCall::Lock, ENOLCK,
         "cannot be locked (No locks available)"},
        {"flock failing with EIO", Holder::None, LockCall::Lock, EIO,
         "cannot be locked (Input/output error)"},
        {"no descriptor left (EMFILE)", Holder::None, LockCall::Open, EMFILE,
         "cannot be opened (Too many open files)"},
        {"an exclusive lock refused on the file open for reading (NFS)", Holder::None, LockCall::Lock, EBADF,
         "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
        gmtest::NoNewFiles guard(dir.str());
        if (!guard.ok()) GTEST_SKIP() << "no way here to make a folder take no new file";
        TempDir logs;
        const std::string log = logs.file("run.txt");
        const std::string first = dir.file("g.hdr");
        int holder = -1;
        if (c.holder != Holder::None) {
            holder = ::open(first.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        auto run = gridRun(dir, "new", log, [&c, &first, holder] {
            ::close(holder);  // the test's lock, which a copy of it would hold for this run too
            if (c.holder == Holder::Signalled) removeOutputsOnSignals();
            namelocks::setWaitLimit(c.holder == Holder::Throughout ? 1.5 : 600);
            namelocks::setLockHook([&c, &first, opens = 0](LockCall call, const std::string& path) mutable {
                if (path != first) return 0;
                if (call == LockCall::Open) ++opens;
                return call == c.call && (!c.untilOpenedAgain || opens < 2) ? c.err : 0;
            });
        });
        const std::string waiting =
            "Waiting for the lock on \"" + first +
            "\" that another run of gridmorph writing it in place, or another program, holds.\n";
        if (c.holder == Holder::LetGo || c.holder == Holder::Signalled) {
            EXPECT_TRUE(waitForText(log, waiting)) << readFile(log);
            for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "earlier " + name);
            if (c.holder == Holder::Signalled) kill(run->pid(), SIGTERM);
            ::close(holder);
        }
        const int status = run->wait();
        if (c.holder == Holder::Throughout) ::close(holder);
        const bool written = c.holder == Holder::None || c.holder == Holder::LetGo;
        EXPECT_EQ(status, written ? 0 : c.holder == Holder::Throughout ? 1 : 128 + SIGTERM);
        std::string expected = c.holder == Holder::None ? "" : waiting;
        if (written) {
            expected +=
                "\nWARNING - The folder \"" + dir.str() +
                "\" takes no new file: the grid \"g\" is written over its earlier files in place, so a "
                "failure while writing it leaves them incomplete";
            if (*c.unlocked != 0)
                expected += ", and, as \"" + first + "\" " + c.unlocked +
                            ", a run of gridmorph writing it at this moment could mix its files with these";
            expected += ".\n";
        } else if (c.holder == Holder::Throughout) {
            expected += "\nERROR - Could not put grid \"g\" in place (\"" + first +
                        "\" has been locked by another run of gridmorph or another program for 1 s).\n";
        }
        // After the ERROR, the fatal exit's own pause.
        const std::string text = readFile(log);
        EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
        if (c.holder != Holder::Throughout) {
            EXPECT_EQ(text, expected);
        }
        for (const std::string& name : kGrid)
            EXPECT_EQ(readFile(dir.file(name)), (written ? "new " : "earlier ") + name);
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}));
    }
}

TEST(CommitSignals, AFileALibraryMakesByItsNameIsRemovedWhenASignalComesMeanwhile) {
    // A library (netCDF) makes the file of a staged output by its path, after the staging made
    // it. A signal that comes just before: the clean-up waits until the library has made it, then
    // removes it, so that no file is left behind (it could not remove one made after it).
    TempDir dir;
    Child run([&] {
        removeOutputsOnSignals();
        // The process lingers a moment after the clean-up, as on a busy machine.
        setSignalMomentHook([](SignalMoment moment) {
            if (moment == SignalMoment::DefaultActionSet)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
        });
        const StagedFile staged = stageOutput(dir.file("series.nc"));
        if (staged.key.empty()) return 2;
        const int made = createStagedHeld(
            [](void* path) {
                const std::string& name = *static_cast<std::string*>(path);
                ::kill(::getpid(), SIGTERM);
                // Made again the moment the clean-up has removed it, were the clean-up not held
                // until the library is done: then nothing would remove it again.
                struct stat st;
                for (int ms = 0; ms < 300 && ::stat(name.c_str(), &st) == 0; ++ms)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
                return fd < 0 ? 2 : ::close(fd);
            },
            const_cast<std::string*>(&staged.path));
        if (made != 0) return 2;
        // The signal ends the process; bounded all the same.
        std::this_thread::sleep_for(std::chrono::seconds(20));
        return 3;
    });
    EXPECT_EQ(run.wait(), 128 + SIGTERM);
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{});
}

TEST(CommitSignals, NoSetIsPutInPlaceOnceASignalHasCome) {
    // Two grids are complete, each taking an earlier file away; SIGTERM comes while the first is
    // being put in place (as its earlier file is taken away), sent to the process or to the run's
    // thread alone. The first is put in place whole; the second, whose commit comes after the
    // signal, is not, although its run gets the lock before the thread that took the signal does:
    // the earlier files of the second stay, the one it takes away too, no temporary file is left,
    // and the process dies by the signal.
    for (int round = 0; round < 6; ++round) {
        const bool toThread = round % 2 == 1;
        SCOPED_TRACE(std::to_string(round) + (toThread ? ", to the thread" : ", to the process"));
        TempDir dir;
        const std::vector<std::string> second = {"h.hdr", "h.flt", "h.prj"};
        for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
        for (const std::string& name : second) writeFile(dir.file(name), "earlier " + name);
        for (const char* gone : {"g.cpg", "h.cpg"}) writeFile(dir.file(gone), "earlier");
        Child run([&] {
            std::string why;
            removeOutputsOnSignals();
            staging::setCommitHook(
                [sent = false, toThread](CommitCall call, const std::string&, const std::string&) mutable {
                    if (call == CommitCall::Rename && !sent) {
                        sent = true;
                        if (toThread) {
                            ::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), SIGTERM);
                        } else {
                            ::kill(::getpid(), SIGTERM);
                        }
                    }
                    return 0;
                });
            OutputSet g("grid", "g");
            for (const std::string& name : kGrid)
                if (!writeOutput(dir.file(name), "new " + name)) return 2;
            if (!removeWithOutputSet(dir.file("g.cpg"), why)) return 2;
            OutputSet h("grid", "h");
            for (const std::string& name : second)
                if (!writeOutput(dir.file(name), "new " + name)) return 2;
            if (!removeWithOutputSet(dir.file("h.cpg"), why)) return 2;
            g.seal();
            h.seal();
            return 0;
        });
        EXPECT_EQ(run.wait(), 128 + SIGTERM);
        for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "new " + name);
        for (const std::string& name : second) EXPECT_EQ(readFile(dir.file(name)), "earlier " + name);
        EXPECT_EQ(folderNames(dir),
                  (std::vector<std::string>{"g.flt", "g.hdr", "g.prj", "h.cpg", "h.flt", "h.hdr", "h.prj"}));
    }
}

TEST(CommitSignals, ASignalDuringTheLastRenameEndsTheRunByItAfterTheSet) {
    // SIGTERM comes while the run's last set is being renamed into place, and the renames are
    // slowed, so that the thread that took the signal waits for them: the set is put in place
    // whole, and then the run, at its normal end, is ended by the signal, never with status 0.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
        Child run([&] {
            removeOutputsOnSignals();
            staging::setCommitHook(
                [renames = 0](CommitCall call, const std::string&, const std::string&) mutable {
                    if (call == CommitCall::Rename && ++renames == 3) {
                        ::kill(::getpid(), SIGTERM);
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    return 0;
                });
            {
                OutputSet g("grid", "g");
                for (const std::string& name : kGrid)
                    if (!writeOutput(dir.file(name), "new " + name)) return 2;
                g.seal();
            }
            core::finishRun(0);
        });
        EXPECT_EQ(run.wait(), 128 + SIGTERM);
        for (const std::string& name : kGrid) EXPECT_EQ(readFile(dir.file(name)), "new " + name);
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj"}));
    }
}

// What the moments of a signal's end do in StartUpSignal: put back the run's handler over the
// default action that the thread set, or not.
std::atomic<bool> putHandlerBack{false};
std::atomic<bool> defaultActionSet{false};
std::atomic<bool> startUpEnded{false};
struct sigaction runHandler {};

// Waits up to 10 s for flag.
void awaitFlag(const std::atomic<bool>& flag) {
    for (int ms = 0; ms < 10000 && !flag.load(); ++ms) ::usleep(1000);
}

void atSignalMoment(SignalMoment moment) {
    if (moment == SignalMoment::ThreadStarted) {
        // The signal comes as the thread that takes them starts; that thread cleans up and sets
        // the default action back while this one is still in the start-up.
        ::sigaction(SIGTERM, nullptr, &runHandler);
        ::kill(::getpid(), SIGTERM);
        awaitFlag(defaultActionSet);
        return;
    }
    if (defaultActionSet.exchange(true)) return;
    if (putHandlerBack) ::sigaction(SIGTERM, &runHandler, nullptr);
    // The signal is sent again once the start-up has ended.
    awaitFlag(startUpEnded);
}

// A signal that comes while the run starts, as the thread that takes the signals begins, ends the
// run however the run's thread goes on meanwhile: its start-up puts no handler back over the
// default action that the thread set to end the process, and where a handler is put back all the
// same, it ends the process on that thread instead of sending the signal to it again for ever.
TEST(StartUpSignal, EndsTheRunWhateverTheRunsThreadDoesMeanwhile) {
    for (const bool handlerBack : {false, true}) {
        SCOPED_TRACE(handlerBack ? "the handler put back" : "the start-up ending meanwhile");
        Child run([handlerBack] {
            putHandlerBack = handlerBack;
            setSignalMomentHook(&atSignalMoment);
            removeOutputsOnSignals();
            startUpEnded = true;
            std::this_thread::sleep_for(std::chrono::seconds(20));
            return 4;
        });
        EXPECT_EQ(run.wait(), 128 + SIGTERM);
    }
}

// Where the thread that takes the signals cannot be started (the user's limit on threads), the
// run's own thread ends the run in a handler: the files being written are removed, the earlier
// ones stay, and the process dies by the signal. A signal that comes while the outputs change is
// held back until they are whole.
TEST(SignalsWithoutTheirThread, EndTheRunAndRemoveWhatIsBeingWritten) {
    enum class When { WhileWriting, DuringACommit, ToAnotherThread };
    for (const When when : {When::WhileWriting, When::DuringACommit, When::ToAnotherThread}) {
        SCOPED_TRACE(int(when));
        TempDir dir;
        for (const std::string& name : kGrid) writeFile(dir.file(name), "earlier " + name);
        writeFile(dir.file("h.txt"), "earlier h");
        Child run([&] {
            refuseSignalThread(true);
            removeOutputsOnSignals();
            if (when == When::DuringACommit) {
                // Sent while the staging lock is held: the set still goes in place whole first.
                staging::setCommitHook([](CommitCall call, const std::string&, const std::string&) {
                    if (call == CommitCall::Rename) ::kill(::getpid(), SIGTERM);
                    return 0;
                });
            }
            OutputSet g("grid", "g");
            for (const std::string& name : kGrid)
                if (!writeOutput(dir.file(name), "new " + name)) return 2;
            if (when == When::DuringACommit) {
                g.seal();
                return 3;  // never here: the held signal ends the run once the set is in place
            }
            FileUnit h;
            FileOpenSpec out;
            out.write = out.create = out.truncate = true;
            if (!h.open(dir.file("h.txt"), out)) return 2;
            h.writeText("new h");
            if (when == When::ToAnotherThread) {
                std::thread other([] { ::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), SIGTERM); });
                other.join();
            } else {
                ::kill(::getpid(), SIGTERM);
            }
            // The signal reaches this thread at once, or within moments from the other thread.
            std::this_thread::sleep_for(std::chrono::seconds(10));
            return 4;
        });
        EXPECT_EQ(run.wait(), 128 + SIGTERM);
        const bool setInPlace = when == When::DuringACommit;
        for (const std::string& name : kGrid)
            EXPECT_EQ(readFile(dir.file(name)), (setInPlace ? "new " : "earlier ") + name);
        EXPECT_EQ(readFile(dir.file("h.txt")), "earlier h");
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "g.prj", "h.txt"}));
    }
}

TEST(ReplacedFiles, AreNewFilesSoOtherLinksKeepTheEarlierContent) {
    TempDir dir;
    writeFile(dir.file("g.flt"), "earlier flt");
    ASSERT_EQ(::link(dir.file("g.flt").c_str(), dir.file("copy.flt").c_str()), 0);
    {
        OutputSet set("grid", "g");
        ASSERT_TRUE(writeOutput(dir.file("g.hdr"), "new hdr"));
        ASSERT_TRUE(writeOutput(dir.file("g.flt"), "new flt"));
        set.seal();
    }
    ASSERT_TRUE(writeOutput(dir.file("copy.flt"), "new copy"));
    EXPECT_EQ(readFile(dir.file("g.flt")), "new flt");
    EXPECT_EQ(readFile(dir.file("copy.flt")), "new copy");
    EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"copy.flt", "g.flt", "g.hdr"}));
}

TEST(ReplacedFiles, KeepTheOwnerGroupAndModeOfTheEarlierFile) {
    // Set-id bits included, which a change of owner clears: the mode is applied after it.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    TempDir dir;
    struct Case {
        const char* name;
        mode_t mode;
        bool inSet;
    };
    const Case cases[] = {{"g.flt", 04754, true}, {"g.hdr", 02750, true}, {"table.csv", 0640, false}};
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), "earlier");
        ASSERT_EQ(::chown(dir.file(c.name).c_str(), 4321, 4322), 0);
        ASSERT_EQ(::chmod(dir.file(c.name).c_str(), c.mode), 0);
    }
    {
        OutputSet set("grid", "g");
        for (const Case& c : cases) {
            if (c.inSet) {
                ASSERT_TRUE(writeOutput(dir.file(c.name), "new"));
            }
        }
        set.seal();
    }
    for (const Case& c : cases) {
        if (!c.inSet) {
            ASSERT_TRUE(writeOutput(dir.file(c.name), "new"));
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readFile(dir.file(c.name)), "new");
        struct stat st;
        ASSERT_EQ(::stat(dir.file(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

}  // namespace
}  // namespace gm::platform
