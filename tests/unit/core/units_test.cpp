// File units: numbering, the open and close lines, the dialogues at the end of input, shared
// opens, type codes, reserved numbers and the small routines.
#include "core/units.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "gridmorph/gridmorph.h"
#include "support/child_run.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::core {
namespace {

using gmtest::readFile;
using gmtest::TempDir;
using gmtest::writeFile;

using UnitsTest = MessageFixture;

TEST_F(UnitsTest, BaseGivesPoolAndReservedNumbers) {
    struct Case {
        int base, firstPool, lastPool, firstReserved, lastReserved;
    };
    const int top = INT_MAX - 1000;  // the highest base whose pool units are all numbers
    for (const Case& c : {Case{1000, 1001, 2000, 993, 1000}, Case{5, 10, 1009, 2, 9}, Case{9, 10, 1009, 2, 9},
                          Case{INT_MAX, top + 1, INT_MAX, top - 7, top}}) {
        INITFILEUNITS(c.base);
        EXPECT_EQ(unitTable().slots.front().unit, c.firstPool);
        EXPECT_EQ(unitTable().slots.back().unit, c.lastPool);
        EXPECT_EQ(fileNumberTable().files.front().unit, c.firstReserved);
        EXPECT_EQ(fileNumberTable().files.back().unit, c.lastReserved);
        EXPECT_EQ(fileNumberTable().files.front().status, "  ");
        EXPECT_TRUE(runSettings().pauseOnExit);
        EXPECT_FALSE(runSettings().messageBoxMode);
    }
}

TEST_F(UnitsTest, OpenAndCloseLinesAndLowestFreeUnit) {
    TempDir dir;
    std::string in = dir.file("in.asc");
    writeFile(in, "ncols 1\n");
    int a = 0, b = 0;
    OPENFREEUNIT(a, "I ", in);
    OPENFREEUNIT(b, "O", dir.file("out.asc"));  // a one-letter code without its blank
    EXPECT_EQ(a, 1001);
    EXPECT_EQ(b, 1002);
    CLOSER(a);
    EXPECT_EQ(a, 0);
    int c = 0;
    OPENFREEUNIT(c, "BO", dir.file("out.flt"));
    EXPECT_EQ(c, 1001);
    EXPECT_EQ(output(), "\nTrying to open file " + in + "...OK.\nOpened File Unit:1001\n" +
                            "\nTrying to open file " + dir.file("out.asc") + "...OK.  File Unit:1002\n" +
                            "...Closed File Unit:1001\n" + "\nTrying to open file " + dir.file("out.flt") +
                            "...OK.  File Unit:1001\n");
    int zero = 0;
    CLOSER(zero);
    CLOSER(a);  // already 0
    int stranger = 5;
    CLOSER(stranger);  // no unit of the tables
    EXPECT_EQ(stranger, 5);
    EXPECT_EQ(output(), "");
    unitFile(b).writeLine("x");
    CLOSER(b);
    CLOSER(c);
    EXPECT_EQ(readFile(dir.file("out.asc")), "x\n");
}

TEST_F(UnitsTest, UnitQueriesByName) {
    TempDir dir;
    std::string name = dir.file("a.txt");
    int u = 0;
    OPENFREEUNIT(u, "O ", dir.str() + "\\a.txt");
    EXPECT_TRUE(fileOpenInRun(name));
    EXPECT_EQ(unitOfFile(name), u);
    EXPECT_EQ(unitFileName(u), dir.str() + "\\a.txt");
    EXPECT_TRUE(unitIsOpen(u));
    CLOSER(u);
    EXPECT_FALSE(fileOpenInRun(name));
    EXPECT_EQ(unitOfFile(dir.file("none.txt")), 0);
}

TEST_F(UnitsTest, TypeCodesFollowTheLowerCaseExtension) {
    TempDir dir;
    struct Case {
        const char* name;
        int code;
    };
    // One slot used again and again: a grid after a .mid keeps 102.
    for (const Case& c : {Case{"a.MIF", 101}, Case{"a.mid", 102}, Case{"a.asc", 102}, Case{"a.12DA", 111}}) {
        int u = 0;
        OPENFREEUNIT(u, "O ", dir.file(c.name));
        EXPECT_EQ(FILETYPE(1001), c.code) << c.name;
        CLOSER(u);
    }
    EXPECT_EQ(FILETYPE(1002), 0);
    EXPECT_EQ(FILETYPE(42), 0);
}

TEST_F(UnitsTest, SharedModesDoNotAskButReplaceAsks) {
    TempDir dir;
    std::string name = dir.file("a.shp");
    int le = 0, be = 0;
    OPENFREEUNIT(le, "SB", name);
    OPENFREEUNIT(be, "SE", name);
    EXPECT_EQ(output().find("already open"), std::string::npos);
    // Replacing it asks; "y" closes the holder's file and the open goes on.
    platform::console().setInputText("y\n");
    int o = 0;
    OPENFREEUNIT(o, "O ", name);
    EXPECT_EQ(o, 1003);
    std::string out = output();
    EXPECT_NE(out.find("...\n" + name + " is already open, close it? OK.  File Unit:1003\n"),
              std::string::npos)
        << out;
    // At the end of input the question ends the run.
    platform::console().setInputText("");
    int p = 0;
    EXPECT_THROW(OPENFREEUNIT(p, "BO", name), FatalExit);
    out = output();
    EXPECT_NE(out.find(" is already open, close it? \nERROR - The file \"" + name +
                       "\" is already open in this run.\n\nPress Enter to Close"),
              std::string::npos)
        << out;
}

TEST_F(UnitsTest, MissingInputDialogue) {
    TempDir dir;
    std::string missing = dir.file("missing.asc");
    std::string there = dir.file("there.asc");
    writeFile(there, "x\n");
    // Enter alone tries the same name again; a typed name (cut at 80 characters) is tried next.
    platform::console().setInputText("\n  " + there + "\n");
    std::string name = missing;
    int u = 0;
    OPENFREEUNIT(u, "I ", name);
    EXPECT_EQ(u, 1001);
    EXPECT_EQ(name, missing);  // the caller's name is not changed
    std::string check = "\nCHECK 0008 - \"" + missing + "\" cannot be found\n";
    std::string ask = "\nCheck file exists and press enter or enter another file name: ";
    EXPECT_EQ(output(), "\nTrying to open file " + missing + "..." + check + ask +
                            "\nNo file name entered.  Trying file again...\n" + "\nTrying to open file " +
                            missing + "..." + check + ask + "\nTrying to open file " + there +
                            "...OK.\nOpened File Unit:1001\n");
    // With a description the question names it; at the end of input the run ends.
    std::string asked = missing;
    int v = 0;
    EXPECT_THROW(OPENFILE(v, asked, 0, "BI", "grid", 0, 0), FatalExit);
    EXPECT_NE(output().find("cannot be found\nWhat is the grid file name? \nERROR - The input file \"" +
                            missing + "\" cannot be found.\n\nPress Enter to Close"),
              std::string::npos);
}

TEST_F(UnitsTest, AUtf16TextEndsTheRunAtItsOpen) {
    // Every reader of text opens it with "I ": a text saved as UTF-16 (either byte order) ends the
    // run there, with one ERROR naming it, and is left closed. Read as bytes it opens as any file.
    TempDir dir;
    for (const std::string mark : {"\xFF\xFE", "\xFE\xFF"}) {
        SCOPED_TRACE(testing::PrintToString(mark));
        const std::string name = dir.file("unicode.csv");
        writeFile(name, mark + std::string("1\0,\0002\0\r\0\n\0", 10));
        int u = 0;
        try {
            OPENFREEUNIT(u, "I ", name);
            ADD_FAILURE() << "opened";
        } catch (const FatalExit& e) {
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_EQ(output(),
                  "\nTrying to open file " + name + "...\nERROR - The file \"" + name +
                      "\" is UTF-16 text: save it as UTF-8 and run again.\n\nPress Enter to Close\n");
        EXPECT_FALSE(unitIsOpen(1001));
        EXPECT_FALSE(fileOpenInRun(name));
        resetUnits();
        OPENFREEUNIT(u, "BI", name);
        EXPECT_EQ(u, 1001);
        CLOSER(u);
        output();
    }
}

TEST_F(UnitsTest, UnknownModeAndQuietMode) {
    TempDir dir;
    std::string name = dir.file("a.txt");
    int u = 1500;
    OPENFILE(u, name, 0, "ZZ", "", 0, 0);
    std::string field = name;
    field.resize(80, ' ');
    EXPECT_EQ(output(),
              "\nTrying to open file " + name + "...  Unrecognised file type ZZ file " + field + "\n");
    EXPECT_FALSE(unitIsOpen(1500));
    OPENFILE(u, name, 0, "IO", "", 0, 0);
    EXPECT_EQ(output(), "\nTrying to open file " + name + "...");
    EXPECT_TRUE(unitIsOpen(1500));
    closeDirect(1500);
}

TEST_F(UnitsTest, ReservedNumbers) {
    TempDir dir;
    std::string name = dir.file("run.txt");
    EXPECT_FALSE(NAMED(3));
    int u = 0;
    OPENNAME(3, u, "  " + name, "O ", "output", 0);
    EXPECT_EQ(u, 995);
    EXPECT_TRUE(NAMED(3));
    EXPECT_TRUE(fileNumberTable().files[2].open);
    EXPECT_EQ(fileNumberTable().files[2].status, "O ");
    std::string got;
    GETNAM(3, got);
    EXPECT_EQ(got, name.substr(0, 80));
    EXPECT_THROW(OPENER(3, u, "O ", "", 0), FatalExit);  // already open
    EXPECT_NE(output().find("File already opened - OPENER"), std::string::npos);
    CLOSER(u);
    EXPECT_FALSE(fileNumberTable().files[2].open);
    EXPECT_NE(output().find("...Closed File Unit: 995\n"), std::string::npos);
    CLEARNAM(3);
    EXPECT_FALSE(NAMED(3));
    EXPECT_THROW(OPENER(4, u, "I ", "", 0), FatalExit);  // no name, no prompt
    EXPECT_THROW(OPENER(9, u, "I ", "", 0), FatalExit);
    EXPECT_THROW(NAMED(0), FatalExit);
    EXPECT_THROW(GETNAM(9, got), FatalExit);
    std::string out = output();
    EXPECT_NE(out.find("Incorrect file number - OPENER"), std::string::npos);
    EXPECT_NE(out.find("Invalid file number - NAMED"), std::string::npos);
    EXPECT_NE(out.find("Invalid file number - GETNAM"), std::string::npos);
}

TEST_F(UnitsTest, SmallRoutines) {
    EXPECT_EQ(LENSL("ab        "), 2);
    EXPECT_EQ(LENSL(std::string("ab\0\0 ", 5)), 2);
    EXPECT_EQ(LENSL("     "), 0);
    EXPECT_EQ(LENSL(""), 0);
    char padded[10] = {'a', 'b', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    EXPECT_EQ(::LENSL(padded, 10), 2);  // the exported form puts a NUL after the text
    EXPECT_EQ(padded[2], '\0');
    char blank[4] = {' ', ' ', ' ', ' '};
    EXPECT_EQ(::LENSL(blank, 4), 0);
    EXPECT_EQ(blank[0], ' ');  // nothing significant: the text is not changed
    std::string word = "first second";
    EXPECT_EQ(LENFIRSTWORD(word), 5);
    EXPECT_EQ(word[5], '\0');
    std::string one = "single";
    EXPECT_EQ(LENFIRSTWORD(one), 6);
    EXPECT_TRUE(SAMESIGN(0.0f, 3.0f));
    EXPECT_TRUE(SAMESIGN(-1.0f, -0.5f));
    EXPECT_FALSE(SAMESIGN(-1.0f, 0.0f));
    WRITEPROMPT("Name: xyz", 6);
    WRITEPROMPT("ab", 4);
    WRITEPROMPT("never", 0);
    WRITEPROMPTL("Go   ");
    EXPECT_EQ(output(), "Name: ab  Go");
    platform::console().setInputText("yes\nNo\nabc  \n");
    EXPECT_TRUE(ASKYES("Sure"));
    EXPECT_FALSE(ASKYES("Sure"));
    std::string reply;
    int len = 0;
    READREPLY(reply, len);
    EXPECT_EQ(len, 3);
    READREPLY(reply, len);  // end of input
    EXPECT_EQ(len, 0);
    EXPECT_EQ(output(), "Sure? Sure? ");
    platform::console().setInputText("aBz9\n");
    SETFLAGS();
    EXPECT_TRUE(runSettings().debugFlags[0]);
    EXPECT_TRUE(runSettings().debugFlags[1]);
    EXPECT_TRUE(runSettings().debugFlags[25]);
    EXPECT_FALSE(runSettings().debugFlags[2]);
}

TEST_F(UnitsTest, EmptyNameStopsTheRun) {
    int u = 0;
    try {
        OPENFREEUNIT(u, "I ", "   ");
        ADD_FAILURE() << "no stop";
    } catch (const FatalExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(output(), "\nEmpty filename specified.  Bailing out.  Please contact " +
                            std::string(supportContact()) + ".\n\nPress Enter to Close\n");
}

// With standard input closed, in a separate process as a user's run would be: the prompts and
// the pause answer as at the end of input (a wait shows as the child's time-out, status -1).
TEST(UnitsAtEndOfInput, MissingInputEndsTheRunWithStatusOne) {
    TempDir dir;
    std::string missing = dir.file("nothere.asc");
    auto r = gmtest::runInChild([&] {
        INITFILEUNITS(1000);
        int u = 0;
        OPENFREEUNIT(u, "I ", missing);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nTrying to open file " + missing + "...\nCHECK 0008 - \"" + missing +
                         "\" cannot be found\n\nCheck file exists and press enter or enter another "
                         "file name: \nERROR - The input file \"" +
                         missing + "\" cannot be found.\n\nPress Enter to Close\n");
}

TEST(UnitsAtEndOfInput, OutputInAMissingFolderEndsTheRunWithStatusOne) {
    TempDir dir;
    std::string name = dir.file("no/such/folder/out.asc");
    auto r = gmtest::runInChild([&] {
        INITFILEUNITS(1000);
        int keep = 0;
        OPENFREEUNIT(keep, "O ", dir.file("kept.txt"));
        unitFile(keep).writeLine("written before the failure");
        int u = 0;
        OPENFREEUNIT(u, "O ", name);
    });
    EXPECT_EQ(r.status, 1);
    std::string expected = "\nTrying to open file " + name + "...Can't Open\n\n Can't open: " + name +
                           "\n\n Another application or user maybe using it,\n"
                           "    or the file's folder does not exist.\n"
                           " If so, close the file or create file path.\n"
                           " Reason: No such file or directory\n\n"
                           "Press Enter to Continue\nERROR - Could not open file \"" +
                           name + "\" (No such file or directory).\n\nPress Enter to Close\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    // Still open when the run failed: not complete, so not left under its name.
    EXPECT_FALSE(std::filesystem::exists(dir.file("kept.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace gm::core
