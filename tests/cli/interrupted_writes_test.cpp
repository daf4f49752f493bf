// Runs whose writing is cut short: by a full disk (every file the run writes is limited in size,
// as `ulimit -f` does, so its writes fail as on a full disk) or by a signal. A grid (.hdr + .flt +
// .prj, .asc + .prj) or a layer (.mif + .mid, .shp + .shx + .dbf + .prj) is replaced whole or not
// at all, so an earlier complete result stays byte for byte; no temporary file is left; the run
// ends with its ERROR line and status 1 (never killed by SIGXFSZ), or killed by the signal after
// one line that says so (as far as the console takes it: a console that takes nothing holds up
// nothing), whether the signal was sent to the process or to one of its threads. A signal the run
// started with ignored changes nothing, and no lock of another program holds a run up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/parts.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

const std::string kPrj = "PROJCS[\"Local\",GEOGCS[\"x\"]]\n";

struct FullDiskCase {
    std::string name;
    std::function<void(const TempDir&, bool large)> inputs;  // the earlier run's, or larger ones
    std::vector<std::string> args;
    std::string message;               // the failed run's ERROR line
    std::vector<std::string> earlier;  // outputs of the earlier run that must stay
};

std::vector<FullDiskCase> fullDiskCases() {
    // The input grid g with its .prj, as .asc or as .flt.
    auto grid = [](bool flt) {
        return [flt](const TempDir& dir, bool large) {
            const int n = large ? 200 : 8;
            if (flt) {
                std::vector<float> values(std::size_t(n) * n);
                for (std::size_t k = 0; k < values.size(); ++k) values[k] = float(k % 997) + 0.25f;
                writeFltGrid(dir.file("g"), n, n, values);
            } else {
                writeFile(dir.file("g.asc"), gridHeader(n, n, "-9999") + valueRows(n, n));
            }
            writeFile(dir.file("g.prj"), kPrj);
        };
    };
    auto points = [](const TempDir& dir, bool large) {
        writeAscGrid(dir.file("dem.asc"), 8, 8, valueRows(8, 8));
        writeNumberedPoints(dir, large ? 3000 : 3);
    };
    return {
        {"grid as .hdr and .flt with its .prj",
         grid(false),
         {"-b", "-conv", "-out", "res", "g.asc"},
         "ERROR - Could not write to file \"res.flt\" (File too large).",
         {"res.hdr", "res.flt", "res.prj"}},
        {"grid as .asc with its .prj",
         grid(true),
         {"-b", "-conv", "-asc", "-out", "res", "g.flt"},
         "ERROR - Could not write to file \"res.asc\" (File too large).",
         {"res.asc", "res.prj"}},
        {"MIF/MID layer",
         points,
         {"-b", "-cp", "pts.mif", "-cpsd20", "dem.asc"},
         "ERROR - Could not write",
         {"pts_Res.mif", "pts_Res.mid"}},
        {"shapefile layer",
         points,
         {"-b", "-cp", "pts.mif", "-out", "res.shp", "-cpsd20", "dem.asc"},
         "ERROR - Could not write",
         {"res_P.shp", "res_P.shx", "res_P.dbf"}},
    };
}

TEST(FullDisk, AFailedRunLeavesTheEarlierGridOrLayerWhole) {
    for (const FullDiskCase& c : fullDiskCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.inputs(dir, false);
        auto good = runGridmorph(c.args, dir.str());
        ASSERT_EQ(good.status, 0) << good.out;
        for (const std::string& name : c.earlier) ASSERT_TRUE(fileExists(dir.file(name))) << name;
        c.inputs(dir, true);
        auto before = folderSnapshot(dir);
        RunOptions full;
        full.fileSizeLimit = 16 * 1024;
        auto r = runGridmorph(c.args, dir.str(), full);
        EXPECT_TRUE(endedWithError(r, c.message));
        // The earlier outputs byte for byte, and no temporary file.
        EXPECT_EQ(folderSnapshot(dir), before) << r.out;
    }
}

TEST(FullDisk, EveryWriterEndsWithItsErrorAndStatusOne) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"netCDF series",
         {"-b", "-nc", "-nc_comp0", "g.asc", "g.asc", "g.asc"},
         {"\nERROR - With nectdf call nf90_", "\nERROR - Could not close netCDF file \"g.nc\""}},
        {".flt grid",
         {"-b", "-conv", "g.asc"},
         {"\nERROR - Could not write to file \"g.flt\" (File too large).\n"}},
        {".asc grid",
         {"-b", "-conv", "-asc", "-out", "h", "f.flt"},
         {"\nERROR - Could not write to file \"h.asc\" (File too large).\n"}},
        {"layer and table", {"-b", "-cp", "pts.mif", "dem.asc"}, {"\nERROR - Could not write"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("g.asc"), gridHeader(200, 200, "-9999") + valueRows(200, 200));
        writeFltGrid(dir.file("f"), 200, 200, std::vector<float>(200 * 200, 0.125f));
        writeAscGrid(dir.file("dem.asc"), 8, 8, valueRows(8, 8));
        writeNumberedPoints(dir, 3000);
        const auto before = folderSnapshot(dir);
        RunOptions full;
        full.fileSizeLimit = 64 * 1024;
        auto r = runGridmorph(c.args, dir.str(), full);
        EXPECT_EQ(r.signal, 0) << r.out;
        for (const std::string& message : c.messages) EXPECT_TRUE(endedWithError(r, message));
        EXPECT_EQ(folderSnapshot(dir), before) << r.out;
    }
}

// Whether the folder holds a temporary output whose name starts with prefix.
bool hasTemporary(const TempDir& dir, const std::string& prefix = ".") {
    for (const std::string& name : folderNames(dir))
        if (name.rfind(prefix, 0) == 0 && name.find(".gm-tmp-") != std::string::npos) return true;
    return false;
}

// Whether the program has ended (left unreaped for the runner).
bool hasEnded(int pid) {
    siginfo_t info{};
    return waitid(P_PID, pid_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Ways to send a signal to the program: to the process, or to one or each of its threads alone.
using Sender = std::function<void(int pid, int sig)>;
void sendToProcess(int pid, int sig) { kill(pid, sig); }
void sendToMainThread(int pid, int sig) { syscall(SYS_tgkill, pid, pid, sig); }
void sendToEachThread(int pid, int sig) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        syscall(SYS_tgkill, pid, std::stoi(task.path().filename().string()), sig);
}

// Stops the program as soon as a temporary output appears in the folder, checks that it is still
// there, then sends the signal and lets the program go on: the signal comes in the middle of the
// write. seen tells whether the write was caught.
std::function<void(int)> signalMidWrite(const TempDir& dir, int sig, bool& seen,
                                        Sender send = sendToProcess) {
    return [&dir, sig, &seen, send](int pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (hasEnded(pid)) return;
            if (!hasTemporary(dir)) continue;
            kill(pid, SIGSTOP);
            siginfo_t info{};
            waitid(P_PID, pid_t(pid), &info, WSTOPPED | WNOWAIT);
            seen = hasTemporary(dir);
            send(pid, sig);
            kill(pid, SIGCONT);
            return;
        }
    };
}

// A signal that comes while a set of outputs goes in place (between its renames) is taken once
// the whole set is in place: the run ends by the signal with its outputs written whole, as when
// the signal comes just after. Such a run says nothing of a signal taken mid-write and is tried
// again. Whether the folder, changed from before, holds what the same run ends with unsignalled.
bool outputsWentInPlaceWhole(const TempDir& dir, const std::map<std::string, std::string>& before,
                             const std::vector<std::string>& args) {
    const auto after = folderSnapshot(dir);
    if (after == before) return false;
    TempDir again;
    for (const auto& [name, bytes] : before) writeFile(again.file(name), bytes);
    if (runGridmorph(args, again.str(), 60).status != 0) return false;
    return folderSnapshot(again) == after;
}

// The line a run ended by a signal writes on standard error.
std::string endedLine(int sig, const std::string& name) {
    return "Run ended by signal " + std::to_string(sig) + " (" + name + "); unfinished outputs removed.\n";
}

// Its cases shared out to parts (support/parts.h).
class SignalledRuns : public ::testing::TestWithParam<Part> {};

TEST_P(SignalledRuns, EndTheRunByTheSignalWithoutLeavingAnyTemporaryFile) {
    // Sent to the process, or to one thread of it alone (pthread_kill, tgkill): its main thread,
    // or every thread it has at that moment. Also as a user whose limit on processes is reached
    // (`ulimit -u 1`, which binds every user but root: rows run as root only): no thread of the
    // run starts, neither the one that takes the signals nor any worker, and the run still ends
    // in the same way.
    enum class To { Process, MainThread, EachThread };
    struct Case {
        std::string name;
        int signal;
        std::vector<std::string> args;
        To to = To::Process;
        bool noThreads = false;
    };
    const std::vector<std::string> asc = {"-b", "-conv", "-asc", "-out", "res", "g.flt"};
    const std::vector<Case> cases = {
        {"SIGTERM", SIGTERM, asc},
        {"SIGINT", SIGINT, asc},
        {"SIGTERM", SIGTERM, {"-b", "-conv", "-out", "res", "g.asc"}},
        {"SIGHUP", SIGHUP, {"-b", "-nc", "g.flt", "g.flt", "g.flt", "-out", "res"}},
        {"SIGQUIT", SIGQUIT, asc},
        {"SIGUSR1", SIGUSR1, asc},
        {"SIGUSR2", SIGUSR2, asc},
        {"SIGALRM", SIGALRM, asc},
        {"SIGVTALRM", SIGVTALRM, asc},
        {"SIGPROF", SIGPROF, asc},
        {"SIGXCPU", SIGXCPU, asc},
        {"SIGTERM", SIGTERM, asc, To::MainThread},
        {"SIGINT", SIGINT, {"-b", "-conv", "-out", "res", "g.asc"}, To::MainThread},
        {"SIGTERM", SIGTERM, asc, To::EachThread},
        {"SIGTERM", SIGTERM, asc, To::Process, true},
        {"SIGINT", SIGINT, {"-b", "-conv", "-out", "res", "g.asc"}, To::MainThread, true},
        {"SIGHUP", SIGHUP, asc, To::EachThread, true},
    };
    const int n = 1500;
    std::string ascGrid;  // made for the first case that reads it
    for (const Case& c : casesOf(cases, GetParam())) {
        std::string command = "gridmorph";
        for (const std::string& arg : c.args) command += " " + arg;
        SCOPED_TRACE(c.name +
                     (c.to == To::MainThread   ? " to the main thread"
                      : c.to == To::EachThread ? " to each thread"
                                               : "") +
                     (c.noThreads ? " with no thread to be had" : "") + ", " + command);
        if (c.noThreads && ::geteuid() != 0) continue;
        // On a busy machine a write may end before the watcher catches it, or the run may end
        // before the signal is taken: such a run proves nothing and is tried again, a few times
        // at most.
        bool seen = false;
        for (int attempt = 0; attempt < 8 && !seen; ++attempt) {
            TempDir dir;
            writeFltGrid(dir.file("g"), n, n, std::vector<float>(std::size_t(n) * n, 1.5f));
            if (c.args.back() == "g.asc") {
                if (ascGrid.empty()) ascGrid = gridHeader(n, n, "-9999") + valueRows(n, n);
                writeFile(dir.file("g.asc"), ascGrid);
            }
            for (const char* earlier : {"res.asc", "res.hdr", "res.flt", "res.nc"})
                writeFile(dir.file(earlier), "earlier\n");
            RunOptions options;
            options.timeoutSeconds = 60;
            if (c.noThreads) {
                // A user of its own, whose one process is the run; its folder and earlier files
                // open to it.
                ::chmod(dir.str().c_str(), 0777);
                for (const std::string& name : folderNames(dir)) ::chmod(dir.file(name).c_str(), 0666);
                options.uid = options.gid = userOfItsOwn();
                options.processLimit = 1;
            }
            const auto before = folderSnapshot(dir);
            options.whileRunning = signalMidWrite(dir, c.signal, seen,
                                                  c.to == To::Process      ? sendToProcess
                                                  : c.to == To::MainThread ? sendToMainThread
                                                                           : sendToEachThread);
            auto r = runGridmorph(c.args, dir.str(), options);
            if (r.status == 0 || (seen && outputsWentInPlaceWhole(dir, before, c.args))) seen = false;
            if (!seen) continue;
            EXPECT_FALSE(r.timedOut) << r.out;
            EXPECT_EQ(r.status, -1) << r.out;
            EXPECT_EQ(r.signal, c.signal) << r.out;
            EXPECT_EQ(occurrences(r.out, "Run ended by signal"), 1) << r.out;
            EXPECT_TRUE(contains(r.out, endedLine(c.signal, c.name))) << r.out;
            // The earlier outputs byte for byte, and no temporary file.
            EXPECT_TRUE(folderSnapshot(dir) == before) << testing::PrintToString(folderNames(dir)) << "\n"
                                                       << r.out;
        }
        EXPECT_TRUE(seen) << "no signal was caught under way";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledRuns, parts(6), partName);

TEST(Signals, ARunStartedWithoutItsStandardDescriptorsWritesNoConsoleTextIntoItsFiles) {
    // Started with standard output and error closed (">&- 2>&-"), and input too: no file the run
    // opens takes their numbers, so neither the console nor the signal's line ever lands in an
    // input or an output. Run to its end (the outputs as those of a run with a console), and
    // ended by SIGTERM while it writes (the earlier files as they were).
    const int n = 1500;
    const std::vector<std::string> args = {"-b", "-conv", "-asc", "-out", "res", "g.flt"};
    TempDir reference;
    writeFltGrid(reference.file("g"), n, n, std::vector<float>(std::size_t(n) * n, 1.5f));
    ASSERT_EQ(runGridmorph(args, reference.str(), 60).status, 0);
    const auto expected = folderSnapshot(reference);
    for (const std::vector<int>& closed : std::vector<std::vector<int>>{{0, 1, 2}, {1, 2}, {2}}) {
        for (const bool signalled : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(closed) + (signalled ? ", SIGTERM" : ""));
            bool seen = !signalled;
            for (int attempt = 0; attempt < 8 && !seen; ++attempt) {
                TempDir dir;
                writeFltGrid(dir.file("g"), n, n, std::vector<float>(std::size_t(n) * n, 1.5f));
                writeFile(dir.file("res.asc"), "earlier\n");
                const auto before = folderSnapshot(dir);
                RunOptions options;
                options.timeoutSeconds = 60;
                options.closedDescriptors = closed;
                if (signalled) options.whileRunning = signalMidWrite(dir, SIGTERM, seen);
                auto r = runGridmorph(args, dir.str(), options);
                if (signalled &&
                    (r.signal != SIGTERM || (seen && outputsWentInPlaceWhole(dir, before, args))))
                    seen = false;
                if (!seen) continue;
                if (signalled) {
                    EXPECT_TRUE(folderSnapshot(dir) == before) << testing::PrintToString(folderNames(dir));
                } else {
                    EXPECT_EQ(r.status, 0);
                    EXPECT_TRUE(folderSnapshot(dir) == expected) << testing::PrintToString(folderNames(dir));
                }
            }
            EXPECT_TRUE(seen) << "no signal was caught under way";
        }
    }
}

TEST(Signals, ASignalTheRunStartedWithIgnoredStaysIgnored) {
    const int n = 1500;
    TempDir reference;
    writeFltGrid(reference.file("g"), n, n, std::vector<float>(std::size_t(n) * n, 1.5f));
    const std::vector<std::string> args = {"-b", "-conv", "-asc", "-out", "res", "g.flt"};
    ASSERT_EQ(runGridmorph(args, reference.str(), 60).status, 0);
    const std::string expected = readFile(reference.file("res.asc"));
    for (const auto& [sig, name] :
         std::vector<std::pair<int, std::string>>{{SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeFltGrid(dir.file("g"), n, n, std::vector<float>(std::size_t(n) * n, 1.5f));
        RunOptions options;
        options.timeoutSeconds = 60;
        options.ignoredSignals = {sig};
        // Sent again and again until the run has ended, so that some come while it writes.
        options.whileRunning = [sig](int pid) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            do {
                kill(pid, sig);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } while (!hasEnded(pid) && std::chrono::steady_clock::now() < deadline);
        };
        auto r = runGridmorph(args, dir.str(), options);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "\nFinished.\n")) << r.out;
        EXPECT_FALSE(contains(r.out, "Run ended by signal")) << r.out;
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr", "res.asc"}));
        EXPECT_TRUE(readFile(dir.file("res.asc")) == expected);
    }
}

// Ctrl-C reaches a shell and the run it waits for. A shell goes on with its script after a run
// that ended with a status of its own (it took the signal as handled), and stops only when the
// run was killed by the signal.
TEST(Signals, CtrlCStopsAShellLoopAtTheRunItCuts) {
    if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash";
    const int n = 1500;
    bool cut = false;
    for (int attempt = 0; attempt < 8 && !cut; ++attempt) {
        TempDir dir;
        writeFltGrid(dir.file("g"), n, n, std::vector<float>(std::size_t(n) * n, 1.5f));
        RunOptions options;
        options.timeoutSeconds = 120;
        options.ownProcessGroup = true;
        options.whileRunning = [&dir](int pid) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!hasEnded(pid) && !hasTemporary(dir, ".out1.asc") &&
                   std::chrono::steady_clock::now() < deadline) {
            }
            kill(-pid, SIGINT);
        };
        auto r = runProgram("/bin/bash",
                            {"-c", "for k in 1 2 3; do \"$0\" -b -conv -asc -out out$k g.flt; done", GM_EXE},
                            dir.str(), options);
        // A first run that ended before the signal came proves nothing: tried again.
        if (fileExists(dir.file("out1.asc"))) continue;
        cut = true;
        EXPECT_TRUE(r.signal == SIGINT || r.status == 128 + SIGINT) << r.status << " " << r.signal << "\n"
                                                                    << r.out;
        EXPECT_EQ(occurrences(r.out, endedLine(SIGINT, "SIGINT")), 1) << r.out;
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.flt", "g.hdr"})) << r.out;
    }
    EXPECT_TRUE(cut) << "every first run ended before the signal came";
}

// A console that takes nothing once stall() is called: a pipe that nobody reads, filled up; or
// a terminal whose output is paused (Ctrl-S). fd is what the program writes to; ok() false when
// none can be made.
class StalledConsole {
public:
    explicit StalledConsole(bool terminal) : terminal_(terminal) {
        if (terminal) {
            reader_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (reader_ < 0 || grantpt(reader_) != 0 || unlockpt(reader_) != 0) return;
            const char* name = ptsname(reader_);
            if (name) fd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
            return;
        }
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        reader_ = ends[0];
        fd_ = ends[1];
    }
    ~StalledConsole() {
        if (fd_ >= 0) close(fd_);
        if (reader_ >= 0) close(reader_);
    }
    StalledConsole(const StalledConsole&) = delete;
    StalledConsole& operator=(const StalledConsole&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // From now on every write of the program to it waits.
    void stall() {
        if (terminal_) {
            tcflow(fd_, TCOOFF);
            return;
        }
        // Filled through a connection of the test's own that does not wait: the program's keeps
        // its mode.
        const int filler =
            open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const std::string page(4096, 'x');
        while (filler >= 0 && write(filler, page.data(), page.size()) > 0) {
        }
        if (filler >= 0) close(filler);
    }

private:
    bool terminal_;
    int reader_ = -1;
    int fd_ = -1;
};

TEST(Signals, EndARunWhoseConsoleTakesNothing) {
    // The console stops taking anything (the run's next write to it waits for ever) just before
    // SIGTERM comes in the middle of the write: the run still ends at once, by SIGTERM, with its
    // temporary files removed, though the line that says so cannot be written.
    const int n = 1500;
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "a paused terminal" : "a full pipe that nobody reads");
        bool seen = false;
        for (int attempt = 0; attempt < 8 && !seen; ++attempt) {
            StalledConsole console(terminal);
            ASSERT_TRUE(console.ok()) << "no console of that kind can be made here";
            TempDir dir;
            writeFltGrid(dir.file("g"), n, n, std::vector<float>(std::size_t(n) * n, 1.5f));
            for (const char* earlier : {"res.asc", "res.prj"}) writeFile(dir.file(earlier), "earlier\n");
            const auto before = folderSnapshot(dir);
            RunOptions options;
            options.timeoutSeconds = 60;
            options.consoleFd = console.fd();
            options.whileRunning = signalMidWrite(dir, SIGTERM, seen, [&console](int pid, int sig) {
                console.stall();
                kill(pid, sig);
            });
            const std::vector<std::string> args = {"-b", "-conv", "-asc", "-out", "res", "g.flt"};
            auto r = runGridmorph(args, dir.str(), options);
            // The run ended before the write was caught, or the signal came as the output went in
            // place: tried again.
            if (seen && outputsWentInPlaceWhole(dir, before, args)) seen = false;
            if (!seen) continue;
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.signal, SIGTERM);
            EXPECT_TRUE(folderSnapshot(dir) == before) << testing::PrintToString(folderNames(dir));
        }
        EXPECT_TRUE(seen) << "no signal was caught under way";
    }
}

TEST(Locks, NoLockOfAnotherProgramHoldsARunUp) {
    // A lock on the output folder that the run's caller holds (flock(1) serialising jobs on the
    // folder: "flock DIR gridmorph ...") or that another program holds for as long as the run
    // lasts: the run finishes at once and writes its grid.
    const std::vector<std::string> args = {"-b", "-conv", "-out", "res", "g.asc"};
    const std::string flockTool = toolPath("flock");
    for (const bool byCaller : {true, false}) {
        SCOPED_TRACE(byCaller ? "flock DIR gridmorph ..." : "the folder locked by another program");
        if (byCaller && flockTool.empty()) {
            std::cout << "no flock program here: the caller's lock is not tried\n";
            continue;
        }
        TempDir dir;
        writeFile(dir.file("g.asc"), gridHeader(8, 8, "-9999") + valueRows(8, 8));
        ASSERT_EQ(runGridmorph(args, dir.str()).status, 0);
        const std::string expected = readFile(dir.file("res.flt"));
        writeFile(dir.file("res.flt"), "earlier");
        RunResult r;
        if (byCaller) {
            std::vector<std::string> command = {dir.str(), GM_EXE};
            command.insert(command.end(), args.begin(), args.end());
            r = runProgram(flockTool, command, dir.str(), 60);
        } else {
            const int folder = open(dir.str().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            ASSERT_EQ(flock(folder, LOCK_EX), 0);
            r = runGridmorph(args, dir.str(), 60);
            close(folder);
        }
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "\nFinished.\n")) << r.out;
        EXPECT_FALSE(contains(r.out, "Waiting for another run")) << r.out;
        EXPECT_TRUE(readFile(dir.file("res.flt")) == expected);
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.asc", "res.flt", "res.hdr"}));
    }
}

}  // namespace
}  // namespace gmtest
