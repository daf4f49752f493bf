// Runs a piece of the library in a child process with standard output captured, to check ends of
// the run (exit status, last lines, pauses). Standard input is closed (/dev/null), or a pipe that
// the test holds open until it closes it, to see that a pause waits for its input.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// Runs body(k) for k = 0 .. count-1, each in a process of its own, standard input closed, the
// working folder a fresh temporary folder of each: this test program started again (not forked)
// to run the current test alone, in which the test's call of runEachAfresh runs body(k) and ends
// as the child of runInChild ends. A forked child holds its parent's heap, with all that the tests
// run before it freed and malloc kept for reuse; a child whose measure of its own memory must not
// depend on which tests ran before it (an address-space limit set from what it maps) starts
// afresh. One call per test.
inline std::vector<ChildResult> runEachAfresh(std::size_t count, const std::function<void(std::size_t)>& body,
                                              double timeoutSeconds = 60.0) {
    static constexpr const char* kCase = "GM_TEST_AFRESH_CASE";
    if (const char* k = std::getenv(kCase)) {
        const std::size_t which = std::strtoul(k, nullptr, 10);
        gm::platform::console().reset();
        gm::core::setExitThrows(false);
        if (which < count) body(which);
        gm::core::finishRun(which < count ? 0 : 1);
    }
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    RunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    std::vector<ChildResult> results;
    for (std::size_t k = 0; k < count; ++k) {
        const TempDir dir;
        // The test alone, once, whatever the run of this program was asked for (a shard of a
        // sharded run, a report file).
        options.environment = {std::string(kCase) + "=" + std::to_string(k), "GTEST_TOTAL_SHARDS=1",
                               "GTEST_SHARD_INDEX=0", "GTEST_OUTPUT="};
        results.push_back(runProgram(
            self,
            {std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name(), "--gtest_repeat=1"},
            dir.str(), options));
    }
    return results;
}

}  // namespace gmtest
