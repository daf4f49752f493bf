#include "support/testutil.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace gmtest {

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

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> folderNames(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> folderSnapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files[entry.path().filename().string()] = readFile(entry.path().string());
    return files;
}

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& workdir,
                     double timeoutSeconds) {
    RunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    return runProgram(exe, args, workdir, options);
}

RunResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& workdir,
                     const RunOptions& options) {
    const double timeoutSeconds = options.timeoutSeconds;
    RunResult r;
    int pipefd[2];
    if (pipe(pipefd) != 0) return r;
    int inputfd[2] = {-1, -1};
    if (options.silentPipeInput && pipe(inputfd) != 0) return r;
    // Its write end is closed by the child's exec: whileRunning starts once the program runs.
    int started[2] = {-1, -1};
    if (options.whileRunning && pipe2(started, O_CLOEXEC) != 0) return r;
    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        if (started[0] >= 0) close(started[0]);
        if (options.silentPipeInput) {
            dup2(inputfd[0], 0);
            close(inputfd[0]);
            close(inputfd[1]);
        } else {
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
        }
        if (options.addressSpaceLimit > 0) {
            const struct rlimit limit = {options.addressSpaceLimit, options.addressSpaceLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        }
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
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
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    if (options.ownProcessGroup) setpgid(pid, pid);  // in both, so that it holds before either goes on
    close(pipefd[1]);
    if (options.silentPipeInput) close(inputfd[0]);  // the write end stays open until the child ends
    fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
    if (options.whileRunning) {
        close(started[1]);
        char ignored;
        while (read(started[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        close(started[0]);
        options.whileRunning(pid);
    }
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    char buf[65536];
    int wstatus = 0;
    bool exited = false;
    for (;;) {
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
        if (!exited) {
            pid_t w = waitpid(pid, &wstatus, WNOHANG);
            if (w == pid) exited = true;
        }
        if (exited && n == 0) break;  // child gone and pipe drained
        if (exited && n < 0 && errno != EAGAIN) break;
        if (std::chrono::steady_clock::now() > deadline) {
            if (!exited) {
                kill(pid, SIGKILL);
                waitpid(pid, &wstatus, 0);
            }
            r.timedOut = !exited;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(pipefd[0]);
    if (options.silentPipeInput) close(inputfd[1]);
    if (exited && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (exited && WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    return r;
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
        if (dir.empty()) continue;
        auto p = std::filesystem::path(dir) / name;
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    return "";
}

bool haveTool(const std::string& name) { return !toolPath(name).empty(); }

std::string pythonWith(const std::string& modules) {
    for (const std::string& p : {toolPath("python3"), std::string("/usr/bin/python3")}) {
        if (p.empty() || !fileExists(p)) continue;
        if (runProgram(p, {"-c", "import " + modules}, "", 20).status == 0) return p;
    }
    return "";
}

std::vector<float> gdalFloat32Values(const std::string& input, const std::string& workdir) {
    const std::string out = (std::filesystem::path(workdir) / "gdal_values.bin").string();
    RunResult r = runProgram(
        "/usr/bin/env", {"gdal_translate", "-q", "-of", "ENVI", "-ot", "Float32", input, out}, workdir, 60.0);
    if (r.status != 0) return {};
    const std::string bytes = readFile(out);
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

}  // namespace gmtest
