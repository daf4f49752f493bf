/*
 * Provides the test helpers: scratch folders, whole-file reads and writes, folder listings, and
 * running a program as a child process. runGridmorph and runProgram go through startProgram, which
 * builds argv and the environment, then makes a ChildProcess whose child callback sets limits,
 * signals and descriptors and calls execve. The parent waits on a close-on-exec pipe until that
 * exec is done. ChildProcess reads the child's output without blocking in collect(), which every
 * wait polls every 2 ms until a deadline stretched by kSlower. finish() gives the status, and a
 * child still running when its object goes is killed and reaped.
 */
#include "support/testutil.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace gmtest {

// The name joins the pid with a random number, and create_directory fails on an existing folder,
// so a clash just tries another name; after 100 failed attempts the constructor throws.
TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto p = base / ("gmtest_" + std::to_string(getpid()) + "_" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// The error_code form keeps the destructor from throwing, whatever the test left in the folder.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as "", the same as an empty file.
std::string readFile(const std::string& path) {
    // In one piece where the size is known (the tests read many files, some of them often).
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st;
    // Only a regular file's size is used for the reserve; the loop reads to the end of file in any
    // case, so a size that is too small costs only a reallocation.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // An interrupted read is retried; any other error ends the read with the bytes read so
        // far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Truncates any earlier content; a failure to open or write is not reported.
void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

// Not recursive; directory_iterator gives no order, hence the sort.
std::vector<std::string> folderNames(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A subfolder appears under its name with "" as its bytes, because reading a folder fails at once.
std::map<std::string, std::string> folderSnapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
    return filesUnderExcept(folder, {});
}

std::set<std::string> fileNamesUnder(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

std::map<std::string, std::string> filesUnderExcept(const std::filesystem::path& folder,
                                                    const std::set<std::string>& known) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string name = std::filesystem::relative(entry.path(), folder).string();
        // Files whose names are in known are never read, so a large input costs nothing here.
        if (!known.contains(name)) files[std::move(name)] = readFile(entry.path().string());
    }
    return files;
}

// Every option other than the time limit keeps its RunOptions default.
RunResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& workdir,
                     double timeoutSeconds) {
    RunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    return runProgram(exe, args, workdir, options);
}

namespace {

using Clock = std::chrono::steady_clock;

// The time limits of processes are guards against a hang only. Under the sanitizers a run takes
// several times as long (four to ten on a busy machine): they allow it three times as long.
constexpr double kSlower = kAddressSanitizer ? 3.0 : 1.0;

Clock::time_point deadlineAfter(double seconds) {
    // For example, 20 seconds under AddressSanitizer gives a deadline 60000 ms from now.
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * kSlower * 1000));
}

void pauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// Whether a process sleeps in a read of its standard input: the system call it is blocked in
// (/proc/<pid>/syscall: "running" while it runs). Where that file cannot be read, a sleeping
// process (/proc/<pid>/stat) is taken as waiting.
bool sleepsReadingInput(int pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream syscall(proc + "/syscall");
    if (syscall) {
        long number = -1;
        std::string fd;
        // A running process writes "running", which fails the read into number, so the result is
        // false. Otherwise the syscall must be read and its first argument must be descriptor 0.
        return static_cast<bool>(syscall >> number >> fd) && number == SYS_read && fd == "0x0";
    }
    const std::string stat = readFile(proc + "/stat");
    // The command name sits in parentheses and may itself hold ')' or blanks, hence rfind. In
    // "1234 (gm) S 1 ..." the state is two characters past the last ')'.
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
}

}  // namespace

ChildProcess::ChildProcess(const std::function<void()>& inChild, bool heldInput, bool withErrors,
                           const std::function<void(int pid)>& inParent) {
    int outPipe[2];
    // On any failure before the fork, pid_ stays -1: the waits return false and finish returns a
    // default RunResult.
    if (pipe(outPipe) != 0) return;
    int inPipe[2] = {-1, -1};
    if (heldInput && pipe(inPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return;
    }
    // What the test program has buffered (gtest_main's first line, under --gtest_brief) stays
    // its own: a child that inherits it would print it again at its exit.
    std::fflush(nullptr);
    pid_ = fork();
    // In the child, standard input comes from the held pipe or /dev/null, and output goes to the
    // pipe. Every pipe end is then closed, so the parent's read sees end of file only once the
    // child and its descendants have closed their copies.
    if (pid_ == 0) {
        if (heldInput) {
            dup2(inPipe[0], 0);
            close(inPipe[0]);
            close(inPipe[1]);
        } else {
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
            close(devnull);
        }
        dup2(outPipe[1], 1);
        if (withErrors) dup2(outPipe[1], 2);
        close(outPipe[0]);
        close(outPipe[1]);
        inChild();
        // Reached only when inChild returns, for example after a failed execve; _exit skips the
        // atexit handlers and stdio buffers the child shares with the test.
        _exit(127);
    }
    // The parent must drop its write end, or its reads would never reach end of file.
    close(outPipe[1]);
    if (heldInput) close(inPipe[0]);
    if (pid_ < 0) {
        close(outPipe[0]);
        if (heldInput) close(inPipe[1]);
        return;
    }
    outFd_ = outPipe[0];
    inFd_ = heldInput ? inPipe[1] : -1;
    // Non-blocking, so collect() can poll the output and the wait status in one loop.
    fcntl(outFd_, F_SETFL, O_NONBLOCK);
    if (inParent) inParent(pid_);
}

// SIGKILL and a blocking waitpid leave no running or zombie child behind a test that failed early.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &waitStatus_, 0);
    }
    closeInput();
    if (outFd_ >= 0) close(outFd_);
}

void ChildProcess::collect() {
    if (outFd_ >= 0 && !outputEnded_) {
        char buf[65536];
        ssize_t n;
        while ((n = read(outFd_, buf, sizeof buf)) > 0) out_.append(buf, static_cast<size_t>(n));
        // End of file, or a hard error, marks the output ended; EAGAIN only means nothing is there
        // yet.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) outputEnded_ = true;
    }
    // WNOHANG reaps at most once; the status kept in waitStatus_ is read later by finish.
    if (pid_ > 0 && !ended_ && waitpid(pid_, &waitStatus_, WNOHANG) == pid_) ended_ = true;
}

bool ChildProcess::waitForOutput(const std::string& text, double timeoutSeconds) {
    const auto deadline = deadlineAfter(timeoutSeconds);
    for (;;) {
        collect();
        // The text is looked for before the end is checked, so text printed just before the exit
        // is still found.
        if (out_.find(text) != std::string::npos) return true;
        if ((ended_ && outputEnded_) || pid_ <= 0 || Clock::now() > deadline) return false;
        pauseBriefly();
    }
}

bool ChildProcess::waitUntilReadingInput(double timeoutSeconds) {
    const auto deadline = deadlineAfter(timeoutSeconds);
    for (;;) {
        collect();  // a process blocked on a full output pipe would never read
        if (ended_ || pid_ <= 0) return false;
        if (sleepsReadingInput(pid_)) return true;
        if (Clock::now() > deadline) return false;
        pauseBriefly();
    }
}

void ChildProcess::writeInput(const std::string& text) {
    // The write end is blocking, so more than a pipe's buffer waits until the child reads. After
    // closeInput, inFd_ is -1 and nothing is written.
    for (std::size_t done = 0; inFd_ >= 0 && done < text.size();) {
        const ssize_t n = write(inFd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
}

void ChildProcess::closeInput() {
    if (inFd_ >= 0) close(inFd_);
    inFd_ = -1;
}

RunResult ChildProcess::finish(double timeoutSeconds) {
    RunResult r;
    const auto deadline = deadlineAfter(timeoutSeconds);
    // The output can outlast the exit, so the loop waits for both the process end and end of file.
    while (pid_ > 0) {
        collect();
        if (ended_ && outputEnded_) break;
        if (Clock::now() > deadline) {
            // A process that already ended but whose output is still open at the deadline keeps
            // its status and is not marked timed out.
            if (!ended_) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &waitStatus_, 0);
                ended_ = true;
                r.timedOut = true;
            }
            break;
        }
        pauseBriefly();
    }
    closeInput();
    r.out = out_;
    // A killed or timed-out run keeps status -1 and signal 0.
    if (ended_ && !r.timedOut && WIFEXITED(waitStatus_)) r.status = WEXITSTATUS(waitStatus_);
    if (ended_ && !r.timedOut && WIFSIGNALED(waitStatus_)) r.signal = WTERMSIG(waitStatus_);
    return r;
}

ChildProcess startProgram(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& workdir, const RunOptions& options) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The environment, made before the fork.
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
    for (const std::string& extra : options.environment) {
        // In the place of an entry of the same name.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(entries, [&](const std::string& e) { return e.starts_with(name); });
        entries.push_back(extra);
    }
    std::vector<char*> envp;
    // These pointers into entries stay valid through execve, since entries lives until the
    // ChildProcess is returned.
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Its write end is closed by the child's exec: the child is returned once the program runs,
    // so that nothing the caller sends reaches the child before its signals are set as asked.
    int started[2] = {-1, -1};
    // When no pipe can be made, the returned child just exits with 127.
    if (pipe2(started, O_CLOEXEC) != 0) return ChildProcess([] { _exit(127); }, false, true);
    return ChildProcess(
        [&] {
            close(started[0]);
            if (options.addressSpaceLimit > 0) {
                const struct rlimit limit = {options.addressSpaceLimit, options.addressSpaceLimit};
                if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
            }
            // A failed chdir or limit gives status 127, as a failed exec does.
            if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(127);
            if (options.fileSizeLimit >= 0) {
                const rlimit limit{rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
            }
            // Kept over exec: ignored signals and the signal mask. The program starts with the
            // signals as asked, whatever the test runner itself was started with.
            for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                            SIGXCPU, SIGXFSZ})
                signal(sig, SIG_DFL);
            for (int sig : options.ignoredSignals) signal(sig, SIG_IGN);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            // A program ended by SIGQUIT or SIGXCPU leaves no core file in the folder.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (options.ownProcessGroup && setpgid(0, 0) != 0) _exit(127);
            // This comes after the constructor's redirections, so it replaces the collected pipe;
            // errorFd, set next, then takes standard error alone.
            if (options.consoleFd >= 0) {
                dup2(options.consoleFd, 1);
                dup2(options.consoleFd, 2);
            }
            if (options.errorFd >= 0) dup2(options.errorFd, 2);
            // For example, allowed processors {0,2,5,7} and processors 2 keep 0 and 2 and clear 5
            // and 7.
            if (options.processors > 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                if (sched_getaffinity(0, sizeof set, &set) != 0) _exit(127);
                int kept = 0;
                for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                    if (CPU_ISSET(cpu, &set) && ++kept > options.processors) CPU_CLR(cpu, &set);
                if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(127);
            }
            if (options.processLimit >= 0) {
                const rlimit limit{rlim_t(options.processLimit), rlim_t(options.processLimit)};
                if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(127);
            }
            if (options.uid >= 0) {
                std::vector<gid_t> groups(options.groups.begin(), options.groups.end());
                // Groups come first and the user last: once the user id is dropped, the process
                // may no longer change its groups.
                if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid_t(options.gid)) != 0 ||
                    setuid(uid_t(options.uid)) != 0)
                    _exit(127);
            }
            // Closed after every dup2, so these descriptors stay closed.
            for (int fd : options.closedDescriptors) close(fd);
            // On success the exec closes started[1]; on failure control returns to the
            // constructor, which exits with 127.
            execve(exe.c_str(), argv.data(), envp.data());
        },
        options.silentPipeInput, true,
        [&](int pid) {
            if (options.ownProcessGroup)
                setpgid(pid, pid);  // in both, so that it holds before either goes on
            // With its own copy closed, the parent's read returns 0 once the child has exec'd or
            // exited.
            close(started[1]);
            char ignored;
            while (read(started[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            close(started[0]);
        });
}

// For example, pid 4321 gives user 1004321.
int userOfItsOwn() { return 1000000 + int(::getpid()); }

ChildProcess startGridmorph(const std::vector<std::string>& args, const std::string& workdir,
                            const RunOptions& options) {
    return startProgram(GM_EXE, args, workdir, options);
}

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& workdir,
                     const RunOptions& options) {
    ChildProcess child = startProgram(exe, args, workdir, options);
    // No child: status -1, as for a killed run.
    if (child.pid() <= 0) return RunResult{};
    // Output is not collected during this call; a child that fills the pipe waits until finish
    // reads it.
    if (options.whileRunning) options.whileRunning(child.pid());
    return child.finish(options.timeoutSeconds);
}

RunResult runGridmorph(const std::vector<std::string>& args, const std::string& workdir,
                       double timeoutSeconds) {
    return runProgram(GM_EXE, args, workdir, timeoutSeconds);
}

RunResult runGridmorph(const std::vector<std::string>& args, const std::string& workdir,
                       const RunOptions& options) {
    return runProgram(GM_EXE, args, workdir, options);
}

std::string toolPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // Empty PATH entries are skipped, not taken as the current folder.
        if (dir.empty()) continue;
        auto p = std::filesystem::path(dir) / name;
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    return "";
}

bool haveTool(const std::string& name) { return !toolPath(name).empty(); }

std::string pythonWith(const std::string& modules) {
    // The PATH python and the system one may be the same file, which is then tried twice.
    for (const std::string& p : {toolPath("python3"), std::string("/usr/bin/python3")}) {
        if (p.empty() || !fileExists(p)) continue;
        if (runProgram(p, {"-c", "import " + modules}, "", 20).status == 0) return p;
    }
    return "";
}

std::vector<float> gdalFloat32Values(const std::string& input, const std::string& workdir) {
    const std::string out = (std::filesystem::path(workdir) / "gdal_values.bin").string();
    // Through /usr/bin/env, so gdal_translate is found on PATH; ENVI writes raw values plus a
    // header file beside them.
    RunResult r = runProgram(
        "/usr/bin/env", {"gdal_translate", "-q", "-of", "ENVI", "-ot", "Float32", input, out}, workdir, 60.0);
    if (r.status != 0) return {};
    const std::string bytes = readFile(out);
    // For example, a 3 by 2 grid gives 24 bytes and 6 floats in the machine's byte order; a
    // trailing partial value is dropped.
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

std::string pythonWithGdal() {
    for (const char* exe : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
        if (access(exe, X_OK) != 0) continue;
        RunResult r = runProgram(exe, {"-c", "import numpy, osgeo.gdal"}, "/", 60.0);
        if (r.status == 0) return exe;
    }
    return "";
}

std::string dataPath(const std::string& name) { return std::string(GM_TEST_DATA) + "/" + name; }

std::string preloadEntry(const std::string& library, const std::filesystem::path& folder) {
    // A path without blanks or colons is used as it is; otherwise a link named after the library's
    // file is made once, and its errors are ignored.
    if (library.find_first_of(" \t\n:") == std::string::npos) return "LD_PRELOAD=" + library;
    const std::filesystem::path link = folder / std::filesystem::path(library).filename();
    std::error_code ec;
    if (!std::filesystem::is_symlink(link, ec)) std::filesystem::create_symlink(library, link, ec);
    return "LD_PRELOAD=" + link.string();
}

std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        // A final line with no line feed is still kept, and a trailing line feed adds no empty
        // line. For example, "b\na\n" gives {"a","b"}.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

long long numberInFile(const std::string& path) {
    const std::string text = readFile(path);
    long long value = -1;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    // Leading digits are enough: "42\n" gives 42. An empty file, leading blanks or "-3" give -1.
    return ec == std::errc() && at != text.data() && value >= 0 ? value : -1;
}

}  // namespace gmtest
