// The library inside another program: a host that loads it (dlopen) and prints through its
// console keeps every line once, survives unloading it, keeps its own signal handling, and a
// child it forks writes none of its lines again. The host (tests/host/library_host.c) makes 300
// console calls first, more than a run of the program writes at once before its console's thread
// starts. A null output of GEO_SHIFT is skipped, as the header promises.
#include <gtest/gtest.h>

#include <string>

#include "support/testutil.h"

namespace {

// "Host line 1" to "Host line n", one a line.
std::string hostLines(int n) {
    std::string lines;
    for (int k = 1; k <= n; ++k) lines += "Host line " + std::to_string(k) + "\n";
    return lines;
}

TEST(LibraryHost, KeepsEveryLineItsSignalsAndItsLifeAfterManyConsoleCalls) {
    struct Case {
        const char* mode;
        std::string last;  // what the host prints after its lines
    };
    const Case cases[] = {
        {"unload", "host alive\n"},
        {"signal", "host read SIGTERM\n"},
        {"fork", "before fork\nafter fork\n"},
        {"geoshift", "GEO_SHIFT skipped the null outputs\n"},
    };
    for (const Case& c : cases) {
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(std::string(c.mode) + (toFile ? ", output to a file" : ", output to a pipe"));
            gmtest::TempDir dir;
            const std::string log = dir.file("host.log");
            std::vector<std::string> args = {c.mode, GM_LIBRARY};
            if (toFile) args.push_back(log);
            const gmtest::RunResult r = gmtest::runProgram(GM_LIBRARY_HOST, args, dir.str(), 30.0);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.status, 0) << r.out;
            const std::string out = toFile ? gmtest::readFile(log) : r.out;
            EXPECT_TRUE(out == hostLines(300) + c.last)
                << out.size() << " bytes:\n"
                << out.substr(out.size() > 400 ? out.size() - 400 : 0);
        }
    }
}

}  // namespace
