// Control-file lines: comments, tabs, the "==" split and keyword tests.
#include "core/ctlines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/units.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::core {
namespace {

struct CommentCase {
    std::string line;
    bool comment;
    std::string after;
};

TEST(CommentLine, CommentsAreFoundAndCut) {
    const CommentCase cases[] = {
        {"   # note", true, ""},
        {"! note", true, ""},
        {"", true, ""},
        {"      ", true, ""},
        {"Read GIS Network == a#b.shp", false, "Read GIS Network == a"},
        {"  Cell Size == 5 ! five metres", false, "Cell Size == 5"},
        {"A == x!y#z", false, "A == x"},
        {"A == x#y!z", false, "A == x"},
        {"Plain line", false, "Plain line"},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(COMMENTLINE(line), c.comment) << c.line;
        EXPECT_EQ(line, c.after) << c.line;
    }
}

struct SplitCase {
    std::string line, keyword, separator;
    int column;
    bool answer;
    std::string command, value;
};

TEST(CheckLine, SplitsIntoCommandAndValue) {
    const SplitCase cases[] = {
        {"Read GIS Network==x.shp", "*", "==", 0, true, "Read GIS Network", "x.shp"},
        {"Read GIS Network == x.shp", "*", "==", 0, true, "Read GIS Network", " x.shp"},
        {"Read GIS Network", "*", "==", 0, true, "Read GIS Network", ""},
        {"== x", "*", "==", 0, false, "", " x"},
        {"a == b == c", "*", "==", 0, true, "a", " b == c"},
        // The keyword is found case-insensitively anywhere in the command.
        {"Maximum Vertices == 10", "Maximum Vertice", "==", 0, true, "Maximum Vertices", " 10"},
        {"Maximum Vertices == 10", "read gis", "==", 0, false, "Maximum Vertices", " 10"},
        {"READ GIS NETWORK == n.mif", "Read GIS Network", "==", 0, true, "READ GIS NETWORK", " n.mif"},
        // Without the separator a column splits the line.
        {"abcdef", "*", "==", 3, true, "abc", "def"},
        {"ab", "*", "==", 3, true, "ab", ""},
        {"abcdef", "*", "", 2, true, "ab", "cdef"},
        {"abcdef", "*", "", 0, true, "", "abcdef"},
        {"abcdef", "x", "", 0, false, "", "abcdef"},
        {"abcdef", "*", "==", -4, true, "abcdef", ""},
    };
    for (const auto& c : cases) {
        std::string value = "old", command = "old";
        EXPECT_EQ(CHECKLINE(c.line, c.keyword, c.separator, c.column, value, command), c.answer) << c.line;
        EXPECT_EQ(command, c.command) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST(ControlLineExports, LinesChangedInPlaceAndSplitIntoBuffers) {
    char line[16];
    std::memcpy(line, "  A == b # c    ", 16);
    EXPECT_EQ(::COMMENTLINE(line, 16), 0);
    EXPECT_EQ(std::string(line, 16), "A == b          ");
    std::memcpy(line, "# note\0xxxxxxxxx", 16);
    EXPECT_EQ(::COMMENTLINE(line, 16), 1);
    EXPECT_EQ(std::string(line, 16), std::string(16, ' '));

    const std::string text = "Read GIS Network == x.shp   ";
    char value[8], command[64];
    EXPECT_EQ(::CHECKLINE(text.data(), static_cast<int64_t>(text.size()), "network", 7, "==", 2, 0, value,
                          sizeof value, command, sizeof command),
              1);
    EXPECT_STREQ(value, " x.shp");
    EXPECT_STREQ(command, "Read GIS Network");
}

using ReadLineTest = MessageFixture;

TEST_F(ReadLineTest, ReadsSplitsAndStopsAtTheEnd) {
    gmtest::TempDir dir;
    const std::string name = dir.file("control.egc");
    gmtest::writeFile(name,
                      "# Network file\r\n"
                      "\tRead GIS\tNetwork == net#work.shp\r\n"
                      "\r\n"
                      "\t\t\n"
                      "   ! note\n"
                      "Cell Size == 5 ! metres");
    int unit = 0;
    OPENFREEUNIT(unit, "I ", name);
    output();

    struct Expected {
        bool data;
        std::string line;
    };
    const Expected expected[] = {
        {false, ""}, {true, "Read GISNetwork == net"}, {false, ""}, {false, ""},
        {false, ""}, {true, "Cell Size == 5"},
    };
    std::string line;
    for (const auto& e : expected) {
        ASSERT_FALSE(unitFile(unit).atEnd());
        EXPECT_EQ(READLINE(unit, line), e.data) << e.line;
        EXPECT_EQ(line, e.line);
    }
    EXPECT_EQ(output(), "");

    // Reading past the end is fatal, with the unit right-aligned in five columns.
    EXPECT_THROW(READLINE(unit, line), FatalExit);
    const std::string out = output();
    EXPECT_EQ(
        out.rfind("\nERROR 0202 - End-of-file encountered reading text line from file unit number 1001\n", 0),
        0u)
        << out;
    EXPECT_EQ(dmessages().errors, 1);

    // Reading a unit that has no open file is a read error.
    CLOSER(unit);
    output();
    EXPECT_THROW(READLINE(1001, line), FatalExit);
    EXPECT_EQ(output().rfind("\nERROR 0201 - Reading text line from file unit number 1001\n", 0), 0u);
}

TEST_F(ReadLineTest, LongLinesAreCutAtTheCapacity) {
    gmtest::TempDir dir;
    const std::string name = dir.file("long.txt");
    gmtest::writeFile(name, std::string(kControlLineCapacity + 50, 'a') + "\n");
    int unit = 0;
    OPENFREEUNIT(unit, "I ", name);
    std::string line;
    EXPECT_TRUE(READLINE(unit, line));
    EXPECT_EQ(line.size(), kControlLineCapacity);
}

TEST_F(ReadLineTest, KeepsTheLineAsReadForTheUnrecognisedCommandWarning) {
    gmtest::TempDir dir;
    const std::string name = dir.file("flood.dmg");
    // Each line with what READLINE leaves of it, and whether a reader that took no keyword of it
    // says so: only lines that hold "==" once the comment is cut.
    struct Case {
        std::string asRead;
        bool data;
        std::string line;
        std::string warning;  // "" when silent
    };
    const Case cases[] = {
        {"! Flood damages", false, "", ""},
        {"", false, "", ""},
        {"Raed Result % 2 == levels.asc", true, "Raed Result % 2 == levels.asc",
         "\nWARNING - Unrecognised command in flood.dmg, line 3: Raed Result % 2 == levels.asc\n"},
        // A tab inside the keyword is deleted from the line, and shown as the console shows it.
        {"Read\tResult % 1 == l.asc   ", true, "ReadResult % 1 == l.asc",
         "\nWARNING - Unrecognised command in flood.dmg, line 4: Read?Result % 1 == l.asc\n"},
        {"  == l.asc", true, "== l.asc",
         "\nWARNING - Unrecognised command in flood.dmg, line 5:   == l.asc\n"},
        {"Raed Result # == l.asc", true, "Raed Result", ""},
        {"Plain words", true, "Plain words", ""},
        {"# Raed == x", false, "", ""},
    };
    std::string text;
    for (const Case& c : cases) text += c.asRead + "\n";
    gmtest::writeFile(name, text);
    int unit = 0;
    OPENFREEUNIT(unit, "I ", name);
    output();
    std::string line, asRead;
    std::int64_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asRead);
        ++number;
        EXPECT_EQ(READLINE(unit, line, asRead), c.data);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(asRead, c.asRead);
        if (c.data) noteUnrecognisedCommand("flood.dmg", number, line, asRead);
        EXPECT_EQ(output(), c.warning);
    }
    EXPECT_TRUE(unitFile(unit).atEnd());
}

}  // namespace
}  // namespace gm::core
