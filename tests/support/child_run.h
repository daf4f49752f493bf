// Runs a piece of the library in a child process with standard output captured, to check ends of
// the run (exit status, last lines, pauses). Standard input is closed (/dev/null), or a pipe that
// the test holds open until it closes it, to see that a pause waits for its input.
#pragma once

#include <functional>

#include "core/exits.h"
#include "platform/console.h"
#include "support/testutil.h"

namespace gmtest {

// What runInChild gives: the exit status (-1 when killed or timed out), timedOut, and everything
// the child wrote to standard output.
using ChildResult = RunResult;

// Starts body in a forked child. When body returns, the child ends through finishRun (status 0).
// With heldInput, standard input is a pipe on which nothing is written until closeInput().
inline ChildProcess startInChild(const std::function<void()>& body, bool heldInput) {
    gm::platform::console().flush();
    return ChildProcess(
        [&] {
            gm::platform::console().reset();
            gm::core::setExitThrows(false);
            body();
            gm::core::finishRun(0);
        },
        heldInput, false);
}

// Runs body in a forked child with standard input closed; a child still running after
// timeoutSeconds is killed (a guard against a hang only).
inline ChildResult runInChild(const std::function<void()>& body, double timeoutSeconds = 60.0) {
    return startInChild(body, false).finish(timeoutSeconds);
}

}  // namespace gmtest
