// Runs a piece of the library in a child process with standard input closed (/dev/null) and
// standard output captured, to check ends of the run (exit status, last lines, pauses).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "core/exits.h"
#include "platform/console.h"

namespace gmtest {

struct ChildResult {
    int status = -1;     // exit status; -1 when killed or timed out
    double seconds = 0;  // wall time until the child ended
    std::string out;     // everything the child wrote to standard output
};

// Runs body in a forked child. When body returns, the child ends through finishRun (status 0).
inline ChildResult runInChild(const std::function<void()>& body, double timeoutSeconds = 10.0) {
    ChildResult r;
    gm::platform::console().flush();
    int fds[2];
    if (pipe(fds) != 0) return r;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        gm::platform::console().reset();
        gm::core::setExitThrows(false);
        body();
        gm::core::finishRun(0);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto deadline = start + std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    char buf[4096];
    int wstatus = 0;
    bool ended = false;
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            r.out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (!ended && waitpid(pid, &wstatus, WNOHANG) == pid) {
            ended = true;
            r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            continue;  // drain what is left
        }
        if (ended && n == 0) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            close(fds[0]);
            r.seconds = timeoutSeconds;
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(fds[0]);
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    return r;
}

}  // namespace gmtest
