// The library inside another program: a host that loads it (dlopen) and prints through its
// console keeps every line once, survives unloading it, keeps its own signal handling, and a
// child it forks writes none of its lines again. The host (tests/host/library_host.c) makes 300
// console calls first, more than a run of the program writes at once before its console's thread
// starts. The header's promises hold in it: a null output is skipped, the routines without state
// serve several threads at once, the message block holds a whole copy of itself laid out without
// packing, and the calls the header names end the process, each through the fatal exit.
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
        {"threads", "4 threads agreed with one\n"},
        {"block", "DMESSAGES held a copy of its natural layout\n"},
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

TEST(LibraryHost, EndsThroughTheFatalExitWhereTheHeaderSays) {
    struct Case {
        const char* mode;
        const char* message;  // the line the end shows before its pause
    };
    const Case cases[] = {
        {"end-readline", "ERROR 0201 - Reading text line from file unit number 1001"},
        {"end-log-unit", "ERROR - Could not write to a file unit that has no open file."},
        {"end-dline-unit", "ERROR - Could not write to a file unit that has no open file."},
        {"end-keyword-without-equals", "ERROR 0203 - No \"=\" sign found after keyword \"depth\"."},
        {"end-no-number", " Could not convert \"x\" in column  0 to a real value for the depth field."},
        {"end-parts-beyond-count",
         "Invalid number of polygons in region sent to inside_polygon routine [2] - contact "},
        {"end-null-triangle", "Should not be here [INTERPOLATE_TRIANGLE] - please contact "},
        {"end-cell-size", "ERROR - Cell size 0. given to SET_SUB_GRID_AREA is not a positive number."},
        {"end-null-points", "Should not be here [GEO_SHIFT] - please contact "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gmtest::TempDir dir;
        gmtest::RunOptions options;
        options.timeoutSeconds = 30.0;
        options.environment = {"GM_HOST_LINES=0"};
        const gmtest::RunResult r =
            gmtest::runProgram(GM_LIBRARY_HOST, {c.mode, GM_LIBRARY}, dir.str(), options);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.ends_with("Press Enter to Close\n")) << r.out;
    }
}

}  // namespace
