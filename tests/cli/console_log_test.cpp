// The console of a run kept as a log: standard output and error redirected to a file (as a
// scheduler keeps a job's output, "> job.log 2>&1") or to a pipe. Every line the run has printed
// is in the log while the run goes on, and an open line (the row numbers of a grid being written)
// soon after it was printed, though nothing more is printed for a long while; a run ended by a
// signal leaves in its log everything it printed, then the line that says it ended. The bytes
// are those of a run that was not watched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/no_new_files.h"
#include "support/testutil.h"

namespace gmtest::console_log_test {
namespace {

using Clock = std::chrono::steady_clock;

enum class Log { File, Pipe };

const char* logName(Log log) { return log == Log::File ? "log in a file" : "log through a pipe"; }

// A run of the program whose console goes to a file in its folder or to a pipe the test reads.
// With errorsApart, only standard output does; standard error goes to a file of its own, and
// either file is made in `logs` (given: the run's folder may take no new file).
class LoggedRun {
public:
    LoggedRun(const std::vector<std::string>& args, const TempDir& dir, Log log)
        : LoggedRun(args, dir, log, dir, RunOptions{}, false) {}
    LoggedRun(const std::vector<std::string>& args, const TempDir& dir, Log log, const TempDir& logs,
              RunOptions options, bool errorsApart)
        : path_(logs.file("console.log")),
          errorsPath_(logs.file("errors.log")),
          fd_(log == Log::File ? create(path_) : -1),
          errorsFd_(errorsApart ? create(errorsPath_) : -1),
          child_(startGridmorph(args, dir.str(), withLogs(std::move(options), fd_, errorsFd_))) {}
    ~LoggedRun() {
        if (fd_ >= 0) ::close(fd_);
        if (errorsFd_ >= 0) ::close(errorsFd_);
    }
    LoggedRun(const LoggedRun&) = delete;
    LoggedRun& operator=(const LoggedRun&) = delete;

    int pid() const { return child_.pid(); }
    // Until the log holds text (false when the run ended first or after a minute: a guard only).
    bool waitFor(const std::string& text) {
        if (fd_ < 0) return child_.waitForOutput(text, 60);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (readFile(path_).find(text) != std::string::npos) return true;
            if (ended() || Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Whether the program has ended (it is left for finish to reap).
    bool ended() const {
        siginfo_t info{};
        return waitid(P_PID, pid_t(child_.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == child_.pid();
    }
    // The end of the run, with the whole log as its output.
    RunResult finish() {
        RunResult r = child_.finish(60);
        if (fd_ >= 0) r.out = readFile(path_);
        return r;
    }
    // What the run wrote on standard error, where it went apart.
    std::string errors() const { return errorsFd_ >= 0 ? readFile(errorsPath_) : std::string(); }

private:
    static int create(const std::string& path) {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    static RunOptions withLogs(RunOptions o, int fd, int errorsFd) {
        o.consoleFd = fd;
        o.errorFd = errorsFd;
        return o;
    }
    std::string path_;
    std::string errorsPath_;
    int fd_;
    int errorsFd_;
    ChildProcess child_;
};

// What a FIFO holds until its writer closes it, read as the program writes it (false on a
// guard of a minute).
bool drain(const std::string& fifo, std::string& content) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    char chunk[65536];
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
        struct pollfd in {
            fd, POLLIN, 0
        };
        if (::poll(&in, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) content.append(chunk, std::size_t(n));
        ended = n == 0;
    }
    ::close(fd);
    return ended;
}

bool hasTemporary(const TempDir& dir) {
    for (const std::string& name : folderNames(dir))
        if (name.find(".gm-tmp-") != std::string::npos) return true;
    return false;
}

// A run held in one step for as long as the test likes: its output grid is a FIFO that nobody
// reads yet, written in place.
struct Held {
    std::string name;
    std::vector<std::string> args;
    std::string fifo;
    std::string waitsAt;  // what it printed last before the step
};

// Three .flt grids g1, g2, g3 of 1001 rows by 100 columns: the ASCII writer shows the row number
// 1000 on an open line before it has written 2 KB, and the FIFO takes no more than 64 KB.
void heldInputs(const TempDir& dir) {
    const int rows = 1001, cols = 100;
    for (const char* name : {"g1", "g2", "g3"}) {
        const std::size_t k = std::size_t(name[1] - '0');
        std::vector<float> values(std::size_t(rows) * cols);
        for (std::size_t c = 0; c < values.size(); ++c) values[c] = float((c * k) % 97) + 0.5f;
        writeFltGrid(dir.file(name), cols, rows, values);
    }
}

const std::vector<Held>& heldRuns() {
    static const std::vector<Held> runs = {
        {"-conv writing an ASCII grid (an open line of row numbers)",
         {"-b", "-conv", "-asc", "-out", "res", "g1.flt"},
         "res.asc",
         "\nWriting ASC grid...\n    1000"},
        {"-max writing its grid after three inputs (a line)",
         {"-b", "-max", "g1.flt", "g2.flt", "g3.flt"},
         "g1(maxmax).flt",
         "\nWriting FLT grid...\n"},
    };
    return runs;
}

// The line a run ended by a signal writes on standard error.
const std::string kEndedLine = "Run ended by signal 15 (SIGTERM); unfinished outputs removed.\n";

// The log of a run ended by SIGTERM: what it printed (a beginning of the whole run's console,
// holding at least holds), then the signal's line on a line of its own, and nothing after it.
::testing::AssertionResult endedLog(const std::string& log, const std::string& whole,
                                    const std::string& holds) {
    if (log.size() < kEndedLine.size() ||
        log.compare(log.size() - kEndedLine.size(), kEndedLine.size(), kEndedLine) != 0)
        return ::testing::AssertionFailure() << "the log does not end with the signal's line:\n" << log;
    std::string printed = log.substr(0, log.size() - kEndedLine.size());
    // The signal's line is a line of its own: an open line was ended before it.
    if (!printed.empty() && printed.back() != '\n')
        return ::testing::AssertionFailure() << "the signal's line continues an open line:\n" << log;
    if (whole.compare(0, printed.size(), printed) != 0 && !printed.empty()) printed.pop_back();
    if (whole.compare(0, printed.size(), printed) != 0)
        return ::testing::AssertionFailure() << "the log is not what the run prints:\n"
                                             << printed << "\n--- the whole run prints:\n"
                                             << whole;
    if (printed.find(holds) == std::string::npos)
        return ::testing::AssertionFailure() << "the log lacks \"" << holds << "\":\n" << printed;
    return ::testing::AssertionSuccess();
}

TEST(ConsoleLog, WhatTheRunPrintedReachesTheLogWhileTheRunWaits) {
    // The run waits in its step until the test reads the FIFO: what it printed before the step,
    // an open line too, is in the log by then. The run then ends as usual, its log and grid byte
    // for byte those of a run into a plain file.
    for (const Held& h : heldRuns()) {
        TempDir reference;
        heldInputs(reference);
        const auto whole = runGridmorph(h.args, reference.str(), 60);
        ASSERT_EQ(whole.status, 0) << whole.out;
        ASSERT_TRUE(contains(whole.out, h.waitsAt)) << whole.out;
        for (const Log log : {Log::File, Log::Pipe}) {
            SCOPED_TRACE(h.name + ", " + logName(log));
            TempDir dir;
            heldInputs(dir);
            ASSERT_EQ(::mkfifo(dir.file(h.fifo).c_str(), 0644), 0);
            LoggedRun run(h.args, dir, log);
            EXPECT_TRUE(run.waitFor(h.waitsAt));
            EXPECT_FALSE(run.ended());  // held by the FIFO: nothing wrote the line at an end
            std::string grid;
            EXPECT_TRUE(drain(dir.file(h.fifo), grid));
            const auto r = run.finish();
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_TRUE(r.out == whole.out) << r.out;
            EXPECT_TRUE(grid == readFile(reference.file(h.fifo)));
        }
    }
}

TEST(ConsoleLog, RunsAppendingToOneLogKeepEachOthersLinesWhole) {
    // Twelve runs of the README's -max example at once, each in a folder of its own, append both
    // streams to one log (">> shared.log 2>&1", as the scripts of a job array do): every line of
    // the log is a line one of them printed, an open line ("Trying to open file ...") included.
    // A line that takes 0.1 s or more to end may go out before its end (on a busy machine): a
    // round that shows one is taken again, up to three.
    const std::vector<std::string> args = {"-b", "-max", "levels_*min.asc"};
    const std::string data = dataPath("../../examples/data");
    auto inputs = [&data](const TempDir& dir) {
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("levels_") && name.ends_with("min.asc"))
                std::filesystem::copy_file(entry.path(), dir.path() / name);
        }
    };
    TempDir reference;
    inputs(reference);
    const auto whole = runGridmorph(args, reference.str(), 60);
    ASSERT_EQ(whole.status, 0) << whole.out;
    ASSERT_TRUE(contains(whole.out, "Trying to open file levels_030min.asc...OK.")) << whole.out;
    constexpr int kRuns = 12;
    std::string all;
    for (int k = 0; k < kRuns; ++k) all += whole.out;
    const std::vector<std::string> expected = sortedLines(all);
    std::string log;
    for (int round = 0; round < 3; ++round) {
        TempDir logs;
        const std::string path = logs.file("shared.log");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        std::vector<std::unique_ptr<TempDir>> folders;
        struct Started {
            ChildProcess child;
        };
        std::vector<std::unique_ptr<Started>> runs;
        RunOptions options;
        options.consoleFd = fd;
        for (int k = 0; k < kRuns; ++k) {
            folders.push_back(std::make_unique<TempDir>());
            inputs(*folders.back());
            runs.push_back(
                std::unique_ptr<Started>(new Started{startGridmorph(args, folders.back()->str(), options)}));
        }
        for (const auto& run : runs) EXPECT_EQ(run->child.finish(60).status, 0);
        ::close(fd);
        log = readFile(path);
        if (sortedLines(log) == expected) break;
    }
    EXPECT_TRUE(sortedLines(log) == expected) << "lines of one run inside another's:\n" << log;
}

TEST(ConsoleLog, ARunEndedBySignalLeavesEverythingItPrintedBeforeTheSignalLine) {
    struct Case {
        std::string name;
        std::function<void(const TempDir&)> inputs;
        std::vector<std::string> args;
        std::string fifo;     // an output that is a FIFO nobody reads ("" none)
        std::string waitFor;  // the text in the log when the signal is sent ("" when a temporary
                              // output appears: the run is stopped there, then signalled)
        std::string holds;    // what the log must hold
    };
    std::vector<Case> cases;
    for (const Held& h : heldRuns())
        cases.push_back({h.name + " into a FIFO", heldInputs, h.args, h.fifo, h.waitsAt, h.waitsAt});
    // Values that compress badly, on n x n cells.
    auto noise = [](int n) {
        return [n](const TempDir& dir) {
            std::vector<float> values(std::size_t(n) * n);
            std::uint32_t state = 12345;
            for (float& v : values) {
                state = state * 1664525u + 1013904223u;
                v = float(state >> 8) / 1024.0f;
            }
            writeFltGrid(dir.file("g"), n, n, values);
        };
    };
    // The open line that the output's open printed is held when the temporary file appears.
    cases.push_back({"-conv as the temporary output appears",
                     noise(1500),
                     {"-b", "-conv", "-asc", "-out", "res", "g.flt"},
                     "",
                     "",
                     "\nTrying to open file res.asc..."});
    cases.push_back({"-nc compressing a grid",
                     noise(600),
                     {"-b", "-nc", "-nc_comp9", "-out", "t", "g.flt"},
                     "",
                     "\nWriting data to netcdf file...",
                     "\nWriting data to netcdf file..."});
    for (const Case& c : cases) {
        TempDir reference;
        c.inputs(reference);
        const auto whole = runGridmorph(c.args, reference.str(), 120);
        ASSERT_EQ(whole.status, 0) << whole.out;
        for (const Log log : {Log::File, Log::Pipe}) {
            SCOPED_TRACE(c.name + ", " + logName(log));
            // A run that ended before the signal came proves nothing: tried again, a few times.
            bool caught = false;
            for (int attempt = 0; attempt < 8 && !caught; ++attempt) {
                TempDir dir;
                c.inputs(dir);
                if (!c.fifo.empty()) {
                    ASSERT_EQ(::mkfifo(dir.file(c.fifo).c_str(), 0644), 0);
                }
                LoggedRun run(c.args, dir, log);
                if (c.waitFor.empty()) {
                    const auto deadline = Clock::now() + std::chrono::seconds(60);
                    while (!run.ended() && !hasTemporary(dir) && Clock::now() < deadline) {
                    }
                    kill(run.pid(), SIGSTOP);
                    siginfo_t info{};
                    waitid(P_PID, pid_t(run.pid()), &info, WSTOPPED | WEXITED | WNOWAIT);
                    caught = info.si_code == CLD_STOPPED && hasTemporary(dir);
                    kill(run.pid(), SIGTERM);
                    kill(run.pid(), SIGCONT);
                } else {
                    caught = run.waitFor(c.waitFor);
                    kill(run.pid(), SIGTERM);
                }
                const auto r = run.finish();
                if (r.status == 0) caught = false;
                if (!caught) continue;
                EXPECT_FALSE(r.timedOut);
                EXPECT_EQ(r.signal, SIGTERM) << r.out;
                EXPECT_TRUE(endedLog(r.out, whole.out, c.holds));
            }
            EXPECT_TRUE(caught) << "every run ended before the signal came";
        }
    }
}

TEST(ConsoleLog, ARunEndedBySignalLeavesTheWarningThatWaitedForTheEndOfItsLine) {
    // In a folder that takes no new file, the WARNING of a grid written in place comes while the
    // line of the open of its first file is open, and is kept for the end of that line. The run
    // is ended while that open waits: the log ends the line, then holds the WARNING, then the
    // signal's line; so does standard output alone (the signal's line then on standard error).
    // Once with the thread that takes the signals, once where the run ends in its handler (a
    // user whose one process is the run, which needs root).
    const std::vector<std::string> args = {"-b", "-conv", "-out", "res", "g.asc"};
    const std::string kept = "\nTrying to open file res.hdr...\n" + inPlaceWarning("grid \"res\"");
    for (const bool inHandler : {false, true}) {
        if (inHandler && ::geteuid() != 0) continue;
        for (const Log log : {Log::File, Log::Pipe}) {
            for (const bool errorsApart : {false, true}) {
                SCOPED_TRACE(std::string(logName(log)) + (errorsApart ? ", standard output alone" : "") +
                             (inHandler ? ", ended in the handler" : ""));
                TempDir dir;
                TempDir logs;
                writeAscGrid(dir.file("g.asc"), 4, 3, valueRows(4, 3));
                for (const char* earlier : {"res.hdr", "res.flt"}) writeFile(dir.file(earlier), "earlier\n");
                RunOptions options;
                if (inHandler) {
                    ::chmod(dir.str().c_str(), 0777);
                    for (const std::string& name : folderNames(dir)) ::chmod(dir.file(name).c_str(), 0666);
                    options.uid = options.gid = userOfItsOwn();
                    options.processLimit = 1;
                }
                const auto before = folderSnapshot(dir);
                NoNewFiles guard(dir.str());
                if (!guard.ok()) GTEST_SKIP() << "no way here to make a folder take no new file";
                OpenHeldBack held(dir.file("res.hdr"));
                if (!held.ok()) GTEST_SKIP() << "no file lease to be had here";
                LoggedRun run(args, dir, log, logs, options, errorsApart);
                const auto deadline = Clock::now() + std::chrono::seconds(60);
                while (!held.openWaits() && !run.ended() && Clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ASSERT_TRUE(held.openWaits());
                kill(run.pid(), SIGTERM);
                const auto r = run.finish();
                EXPECT_FALSE(r.timedOut);
                EXPECT_EQ(r.signal, SIGTERM) << r.out;
                const std::string expected = kept + (errorsApart ? "" : kEndedLine);
                EXPECT_TRUE(r.out.size() >= expected.size() &&
                            r.out.compare(r.out.size() - expected.size(), expected.size(), expected) == 0)
                    << r.out;
                EXPECT_EQ(occurrences(r.out, "WARNING - "), 1) << r.out;
                if (errorsApart) {
                    EXPECT_EQ(run.errors(), kEndedLine);
                }
                EXPECT_TRUE(folderSnapshot(dir) == before);
            }
        }
    }
}

}  // namespace
}  // namespace gmtest::console_log_test
