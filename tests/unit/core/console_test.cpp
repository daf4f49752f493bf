// The console: open lines, lines that begin with a line break, input lines and end of input.
#include "core/platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "child_run.h"

namespace gm::core {
namespace {

TEST(Console, OpenLinesAndLeadingBreaks) {
    Console& con = console();
    con.reset();
    con.startCapture();
    con.write("Trying to open file a.asc...");
    EXPECT_TRUE(con.lineOpen());
    con.line("OK.");
    EXPECT_FALSE(con.lineOpen());
    con.write("\nReading ASCII grid...");  // begins with a break: leaves an empty line
    con.write("    1000");
    con.write("\nDone.");  // ends the open progress line
    con.newline();
    con.newline();  // none open: an empty line
    EXPECT_EQ(con.stopCapture(), "Trying to open file a.asc...OK.\n\nReading ASCII grid...    1000\nDone.\n\n");
    con.reset();
}

TEST(Console, InputLinesDropLineEndsAndEndOfInputIsFalse) {
    Console& con = console();
    con.reset();
    con.setInputText("first\r\n\nlast");
    std::string line;
    ASSERT_TRUE(con.readLine(line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(con.readLine(line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(con.readLine(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(con.readLine(line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(con.readLine(line));
    con.reset();
}

TEST(Console, ReadingAClosedStandardInputReturnsAtOnceAndOutputIsFlushedAtTheEnd) {
    auto r = gmtest::runInChild([] {
        console().write("Press Enter to Continue");
        std::string line;
        if (console().readLine(line)) console().line("read a line?");
        console().write("after");
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.seconds, 1.0);
    EXPECT_EQ(r.out, "Press Enter to Continueafter\n");
}

}  // namespace
}  // namespace gm::core
