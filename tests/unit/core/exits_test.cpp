// The fatal exit, the pause, the normal end and the save-date check.
#include "core/exits.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/units.h"
#include "platform/files.h"
#include "platform/outputs.h"
#include "support/child_run.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::core {
namespace {

using gmtest::folderNames;
using gmtest::readFile;
using gmtest::TempDir;
using gmtest::writeFile;

void setTime(const std::string& name, time_t seconds) {
    struct timeval tv[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimes(name.c_str(), tv), 0);
}

TEST(Exits, FatalExitClosesEveryUnitPausesAndEndsWithStatusOne) {
    TempDir dir;
    writeFile(dir.file("a.txt"), "earlier");
    auto r = gmtest::runInChild([&] {
        INITFILEUNITS(1000);
        int reserved = 0, a = 0, b = 0;
        OPENNAME(1, reserved, dir.file("reserved.txt"), "O ", "", 0);
        OPENFREEUNIT(a, "O ", dir.file("a.txt"));
        OPENFREEUNIT(b, "BO", dir.file("b.bin"));
        unitFile(reserved).writeLine("r");
        unitFile(a).writeText("no line end");
        unitFile(b).write<int32_t>(1);
        platform::console().write("progress 1000");
        EXITS();
    });
    EXPECT_EQ(r.status, 1);  // the pause returned at the end of input: a wait shows as a time-out
    // No close lines: the exit closes quietly; the open progress line is ended first.
    EXPECT_EQ(r.out.find("Closed"), std::string::npos);
    EXPECT_NE(r.out.find("progress 1000\nPress Enter to Close\n"), std::string::npos) << r.out;
    // The outputs were not complete: none takes its name, the earlier file stays.
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(readFile(dir.file("a.txt")), "earlier");
}

// Outputs take their names when they are closed complete: a closed one at once, one still open
// at the normal end then; an end with status 1 removes the ones still open.
TEST(Exits, OutputsTakeTheirNamesWhenClosedComplete) {
    for (int status : {0, 1}) {
        TempDir dir;
        writeFile(dir.file("b.txt"), "earlier");
        auto r = gmtest::runInChild([&] {
            INITFILEUNITS(1000);
            int a = 0, b = 0;
            OPENFREEUNIT(a, "O ", dir.file("a.txt"));
            unitFile(a).writeText("a");
            CLOSER(a);
            OPENFREEUNIT(b, "O ", dir.file("b.txt"));
            unitFile(b).writeLine("new");
            // Not yet under its name on disk, but the run finds it and reads what it wrote.
            if (readFile(dir.file("b.txt")) != "earlier" || readFile(dir.file("a.txt")) != "a") std::abort();
            int in = 0;
            OPENFREEUNIT(in, "I ", dir.file("b.txt"));
            std::string line;
            if (unitFile(in).readLine(line) != platform::IoStatus::Ok || line != "new") std::abort();
            CLOSER(in);
            finishRun(status);
        });
        EXPECT_EQ(r.status, status) << r.out;
        EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(readFile(dir.file("a.txt")), "a");
        EXPECT_EQ(readFile(dir.file("b.txt")), status == 0 ? "new\n" : "earlier");
    }
}

// A run that reaches its normal end with an output still under its temporary name has failed:
// the ERROR, status 1, the temporary file removed and the earlier file as it was.
TEST(Exits, ANormalEndWithAnOutputNeverPutInPlaceFails) {
    TempDir dir;
    writeFile(dir.file("c.nc"), "earlier");
    auto r = gmtest::runInChild([&] {
        const platform::StagedFile staged = platform::stageOutput(dir.file("c.nc"));
        if (staged.key.empty()) std::abort();
        writeFile(staged.path, "new");
        platform::console().line("Finished.");
    });
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "Finished.\n\nERROR - The output file \"" + dir.file("c.nc") +
                         "\" was not put in place: it was removed, and any earlier file of that name is as "
                         "it was.\n");
    EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"c.nc"}));
    EXPECT_EQ(readFile(dir.file("c.nc")), "earlier");
}

TEST(Exits, WithNoOpenUnitOnlyPausesAndTheNormalEndIsStatusZero) {
    auto fatal = gmtest::runInChild([] { EXITS(); });
    EXPECT_EQ(fatal.status, 1);
    EXPECT_EQ(fatal.out, "\nPress Enter to Close\n");
    auto normal = gmtest::runInChild([] { platform::console().line("Finished."); });
    EXPECT_EQ(normal.status, 0);
    EXPECT_EQ(normal.out, "Finished.\n");
}

// The pause waits for a line while its input stays open, and goes on at the end of input.
TEST(Exits, PauseWaitsForItsInputAndReturnsAtEndOfInput) {
    gmtest::ChildProcess child = gmtest::startInChild(
        [] {
            platform::console().write("Reading...");
            PAUSERUN();
            platform::console().line("went on");
        },
        true);
    ASSERT_TRUE(child.waitForOutput("Press Enter to Continue")) << child.output();
    EXPECT_TRUE(child.waitUntilReadingInput()) << child.output();
    child.closeInput();
    const gmtest::ChildResult r = child.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Reading...\nPress Enter to Continuewent on\n");
}

TEST(Exits, StopRunEndsWithStatusOneWithoutPause) {
    auto r = gmtest::runInChild([] { stopRun("No free file numbers."); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "No free file numbers.\n");
}

using SaveDate = MessageFixture;

TEST_F(SaveDate, TableNotNewerIsOk) {
    TempDir dir;
    std::string mid = dir.file("a.mid"), tab = dir.file("a.tab");
    writeFile(mid, "");
    writeFile(tab, "");
    setTime(mid, 1600000000);
    setTime(tab, 1600000000);  // the same second
    int u1 = 0, u2 = 0;
    EXPECT_TRUE(CHECKMISAVEDATE(mid, tab, u1, u2, true, 0));
    EXPECT_EQ(output(), "Checking save date is later than that of " + tab + "...OK\n\n");
}

TEST_F(SaveDate, MissingTable) {
    TempDir dir;
    std::string mid = dir.file("a.mid"), tab = dir.file("a.tab");
    writeFile(mid, "");
    int u1 = 0, u2 = 0;
    EXPECT_TRUE(CHECKMISAVEDATE(mid, tab, u1, u2, false, 0));
    EXPECT_EQ(output(), "Checking save date is later than that of " + tab + "...NOT OK\n\n" +
                            "WARNING 0004 - Could not access save date of \"" + mid + "\" to check with \"" +
                            tab + "\"\n");
    EXPECT_THROW(CHECKMISAVEDATE(mid, tab, u1, u2, true, 0), FatalExit);
    EXPECT_NE(
        output().find("ERROR 0004 - Could not access save date of \"" + mid + "\" to check with \"" + tab +
                      "\"\n\nNOTE - If using VORMEL.exe, use CHECK MI SAVE DATE == "
                      "WARNING or OFF to suppress check\n\n"),
        std::string::npos);
}

TEST_F(SaveDate, NewerTable) {
    TempDir dir;
    std::string mif = dir.file("a.mif"), mid = dir.file("a.mid"), tab = dir.file("a.tab");
    writeFile(mif, "");
    writeFile(mid, "");
    writeFile(tab, "");
    setTime(mid, 1600000000);
    setTime(tab, 1600000001);
    int u1 = 0, u2 = 0;
    EXPECT_TRUE(CHECKMISAVEDATE(mid, tab, u1, u2, false, 0));
    std::string message = "Save date of \"" + tab + "\" file is later than that of \"" + mid + "\"\n";
    EXPECT_NE(output().find("...NOT OK\n\nWARNING 0004 - " + message), std::string::npos);
    // As an error the units are closed and the user is asked to export again.
    OPENFREEUNIT(u1, "I ", mif);
    OPENFREEUNIT(u2, "I ", mid);
    output();
    platform::console().setInputText("\n");
    EXPECT_FALSE(CHECKMISAVEDATE(mid, tab, u1, u2, true, 0));
    EXPECT_EQ(u1, 0);
    EXPECT_EQ(u2, 0);
    EXPECT_NE(output().find("...NOT OK\n\n...Closed File Unit:1001\n...Closed File Unit:1002\nERROR 0004 - " +
                            message + "Re-export mif file and press Enter, or close window."),
              std::string::npos);
    // At the end of input the check cannot be repeated: the run ends.
    platform::console().setInputText("");
    EXPECT_THROW(CHECKMISAVEDATE(mid, tab, u1, u2, true, 0), FatalExit);
}

}  // namespace
}  // namespace gm::core
