// Control-file lines: comments, tabs, the "==" split and keyword tests; the loop over a control
// file: its commands, the lines no keyword takes, and the WARNINGs and ERRORs that name a line.
#include "core/ctlines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/ctlfile.h"
#include "core/text.h"
#include "core/units.h"
#include "support/fixtures.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::core {
namespace {

struct CommentCase {
    std::string line;
    bool comment;
    std::string after;
};

// COMMENTLINE returns true for a blank line or one whose first non-blank character is # or !.
// Otherwise it cuts the line at the first # or !, wherever that falls (even inside a file name, as
// in "a#b.shp"), and trims the blanks left on both sides.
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

// CHECKLINE splits the line at the first separator. The command loses its trailing blanks, while
// the value keeps everything after the separator, including its leading blank and any later "==".
// The answer says whether the keyword occurs in the command, ignoring case, with "*" matching any
// command, though "== x" answers false even with "*".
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
    // When the separator is absent, the first column characters form the command: 3 takes "abc"
    // from "abcdef", a column past the end takes all of "ab", and -4 takes the whole line as the
    // command.
    for (const auto& c : cases) {
        // Both outputs start as "old", so every case also shows that CHECKLINE overwrites them,
        // even with "".
        std::string value = "old", command = "old";
        EXPECT_EQ(CHECKLINE(c.line, c.keyword, c.separator, c.column, value, command), c.answer) << c.line;
        EXPECT_EQ(command, c.command) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

// The exported COMMENTLINE works on a fixed-length, blank-padded buffer: the kept text moves to
// the start and the rest is blanked. So "  A == b # c    " becomes "A == b" followed by ten
// blanks, and a comment line is blanked in all 16 bytes, including those after its NUL.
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
    // The 7 and the 2 are the lengths of "network" and "==". The value buffer's 8 bytes hold "
    // x.shp", with the trailing blanks of text dropped, plus its NUL.
    EXPECT_EQ(::CHECKLINE(text.data(), static_cast<int64_t>(text.size()), "network", 7, "==", 2, 0, value,
                          sizeof value, command, sizeof command),
              1);
    EXPECT_STREQ(value, " x.shp");
    EXPECT_STREQ(command, "Read GIS Network");
}

using ReadLineTest = MessageFixture;

// READLINE reads one line from the unit and returns true only for a data line; comments and blank
// lines come back as "" with false. Tabs are deleted rather than turned into blanks, so "Read
// GIS\tNetwork" becomes "Read GISNetwork". The CR of a CRLF ending is removed, and a last line
// with no line break is still read.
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
    // OPENFREEUNIT sets unit to the free unit it opens (1001 here, as the errors below show). The
    // output() call after it discards what the open printed.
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
        // atEnd is false before each of the six reads, so no line is skipped and the last,
        // unterminated line still counts.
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
    // Discards what CLOSER printed, so the next check sees only the read error.
    output();
    EXPECT_THROW(READLINE(1001, line), FatalExit);
    EXPECT_EQ(output().rfind("\nERROR 0201 - Reading text line from file unit number 1001\n", 0), 0u);
}

// A line kControlLineCapacity + 50 characters long comes back holding only its first
// kControlLineCapacity characters, and READLINE still returns true.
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

// The three-argument READLINE also fills asRead with the line exactly as the file holds it, tab
// and comment included, while line gets the processed text. The third case shows leading blanks
// trimmed, and after three reads the unit is at its end.
TEST_F(ReadLineTest, KeepsTheLineAsReadBesideTheLineLeft) {
    gmtest::TempDir dir;
    const std::string name = dir.file("flood.dmg");
    const std::pair<std::string, std::string> cases[] = {
        {"! Flood damages", ""},
        {"Read\tResult % 1 == l.asc   ! 1 %", "ReadResult % 1 == l.asc"},
        {"  == l.asc", "== l.asc"},
    };
    std::string text;
    for (const auto& c : cases) text += c.first + "\n";
    gmtest::writeFile(name, text);
    int unit = 0;
    OPENFREEUNIT(unit, "I ", name);
    std::string line, asRead;
    for (const auto& [written, left] : cases) {
        READLINE(unit, line, asRead);
        EXPECT_EQ(asRead, written);
        EXPECT_EQ(line, left);
    }
    EXPECT_TRUE(unitFile(unit).atEnd());
}

using ControlFileTest = MessageFixture;

// The commands a reader of the test takes: "Take", and "Stop" (which ends the pass's reading of
// the rest, so a line after it is left as the file holds it).
struct LoopCase {
    std::string asRead;
    std::string command;  // what the reader got ("" when the line was no command)
    std::string warning;  // the line the loop said of it with OtherLines::warn ("" when none)
};

// ControlFile::read calls the reader for each line that has a command before "==", and the
// reader's answer says whether it took the line. Lines with no command, and lines the reader
// leaves, pass silently under OtherLines::passOver but get a WARNING naming the file and the
// 1-based line under OtherLines::warn. Comment lines get neither. "Raed Result % 2" reaches the
// reader and is refused, while "Take Result % 2 = levels.asc" never reaches it.
TEST_F(ControlFileTest, HandsOnCommandsAndSaysWhatNoKeywordTakes) {
    gmtest::TempDir dir;
    const std::string name = dir.file("flood.dmg");
    const LoopCase cases[] = {
        {"! Flood damages", "", ""},
        {"", "", ""},
        {"Take Result % 2 == levels.asc", "Take Result % 2", ""},
        {"Raed Result % 2 == levels.asc", "Raed Result % 2",
         "WARNING - Unrecognised command in FILE, line 4: Raed Result % 2 == levels.asc"},
        // Anything in place of "==" makes no command: the keyword is left with its value.
        {"Take Result % 2 = levels.asc", "",
         "WARNING - Unrecognised command in FILE, line 5: Take Result % 2 = levels.asc"},
        {"Take Result % 2 : levels.asc", "",
         "WARNING - Unrecognised command in FILE, line 6: Take Result % 2 : levels.asc"},
        {"Take Result % 2 = = levels.asc", "",
         "WARNING - Unrecognised command in FILE, line 7: Take Result % 2 = = levels.asc"},
        {"Take Result % 2 levels.asc", "",
         "WARNING - Unrecognised command in FILE, line 8: Take Result % 2 levels.asc"},
        {"Take Result # == levels.asc", "",
         "WARNING - Unrecognised command in FILE, line 9: Take Result # == levels.asc"},
        {"  == levels.asc", "", "WARNING - Unrecognised command in FILE, line 10:   == levels.asc"},
        // A tab inside the keyword is deleted from the line and shown as the console shows it.
        {"Take\tResult == l.asc", "TakeResult", ""},
        {"Tak\te Result == l.asc", "Take Result", ""},
        {"Raed\tResult == l.asc   ", "RaedResult",
         "WARNING - Unrecognised command in FILE, line 13: Raed?Result == l.asc"},
        {"   # Take == x", "", ""},
    };
    std::string text;
    for (const LoopCase& c : cases) text += c.asRead + "\n";
    gmtest::writeFile(name, text);

    // Both modes read the same file: the reader sees the same commands either way, and only warn
    // prints warnings.
    for (const OtherLines others : {OtherLines::passOver, OtherLines::warn}) {
        std::string warnings, commands, expectedWarnings, expectedCommands;
        for (const LoopCase& c : cases) {
            if (others == OtherLines::warn && !c.warning.empty())
                expectedWarnings += std::string(c.warning).replace(c.warning.find("FILE"), 4, name) + "\n";
            if (!c.command.empty()) expectedCommands += c.command + "|";
        }
        output();
        // The second callback runs once reading ends, and lineNumber still names the last line
        // then (14, the number of cases).
        bool closedLast = false;
        ControlFile file(name, others);
        file.read(
            [&](ControlFile& f) {
                commands += f.command() + "|";
                // lineNumber is 1-based, hence the -1 when indexing cases.
                EXPECT_EQ(f.asRead(), cases[f.lineNumber() - 1].asRead);
                return f.command().starts_with("Take");
            },
            [&] { closedLast = file.lineNumber() == std::ssize(cases); });
        const std::string out = output();
        EXPECT_EQ(gmtest::warningLines(out), expectedWarnings) << out;
        EXPECT_EQ(commands, expectedCommands);
        EXPECT_TRUE(closedLast);
        // The file is closed again.
        EXPECT_FALSE(unitIsOpen(1001));
    }

    // The rainfall file ends the run on the first such line, naming it.
    ControlFile rain(name, OtherLines::fail, kControlLineCapacity,
                     "ERROR - Unregonised Rainfall control file command: ");
    output();
    EXPECT_THROW(rain.read([](ControlFile& f) { return f.command().starts_with("Take"); }), FatalExit);
    const std::string out = output();
    EXPECT_TRUE(gmtest::contains(out,
                                 "\n\nERROR - Unregonised Rainfall control file command: Raed Result % 2 == "
                                 "levels.asc\n(line 4 of " +
                                     name + ")\n"))
        << out;
    EXPECT_EQ(gmtest::warningLines(out), "");
}

// The third constructor argument sets the line length, so a 2008-character line reaches the reader
// as its first 1000 characters.
TEST_F(ControlFileTest, LinesAreCutAtTheirLength) {
    gmtest::TempDir dir;
    const std::string name = dir.file("rain.txt");
    gmtest::writeFile(name, "Take == " + std::string(2000, 'a') + "\n");
    ControlFile file(name, OtherLines::warn, 1000);
    std::size_t length = 0;
    file.read([&](ControlFile& f) {
        length = f.line().size();
        return true;
    });
    EXPECT_EQ(length, 1000u);
}

// A line longer than the file's lines hold is read as its first characters, and said with the
// line and the limit; a line whose cut falls in its comment, or that fits, is read without a word.
TEST_F(ControlFileTest, LinesCutAtTheirLengthAreSaid) {
    struct Case {
        const char* what;
        std::string line;
        std::size_t length;  // the file's line length
        std::string value;   // the value the reader gets
        std::string warning;
        OtherLines others = OtherLines::warn;
    };
    // "Set XS dx ==" is 12 characters, so pad is kControlLineCapacity - 1 long, and the "2" of an
    // appended "2.5" is the last character kept. The reader gets "2", ".5" is dropped, and the cut
    // is reported. The second case does the same at 1000 with 12 + 987 blanks, and pad + "2" is
    // exactly the capacity, so it is read without a warning.
    const std::string pad = "Set XS dx ==" + std::string(kControlLineCapacity - 13, ' ');
    const Case cases[] = {
        {"a value cut at the capacity", pad + "2.5", kControlLineCapacity, "2",
         "WARNING - Line 1 of FILE is longer than the 100000 characters a line of the file holds: only its "
         "first 100000 are read."},
        {"a value cut at the file's length", "Set XS dx ==" + std::string(987, ' ') + "2.5", 1000, "2",
         "WARNING - Line 1 of FILE is longer than the 1000 characters a line of the file holds: only its "
         "first 1000 are read."},
        {"a line of the capacity", pad + "2", kControlLineCapacity, "2", ""},
        {"a cut in the comment", "Set XS dx == 2.5 ! " + std::string(kControlLineCapacity, 'c'),
         kControlLineCapacity, "2.5", ""},
        // A pass that reads some of the commands only leaves it to the pass that reads them all.
        {"a pass over some commands", pad + "2.5", kControlLineCapacity, "2", "", OtherLines::passOver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gmtest::TempDir dir;
        const std::string name = dir.file("run.egc");
        gmtest::writeFile(name, c.line + "\n");
        ControlFile file(name, c.others, c.length);
        std::string value;
        output();
        file.read([&](ControlFile& f) {
            // TRIMF strips the blanks between "==" and the number, so only the number is compared.
            value = TRIMF(f.value());
            return true;
        });
        EXPECT_EQ(value, c.value);
        std::string warning = c.warning;
        if (!warning.empty()) warning = warning.replace(warning.find("FILE"), 4, name) + "\n";
        EXPECT_EQ(gmtest::warningLines(output()), warning);
    }
}

// noteOneNumber warns when more follows the first number of the value, and names that number: a
// second number after a comma or a blank, a word, or a quoted item. A trailing comma, "2 / metres"
// and a value that starts with a comma pass without a word, and "5,000" is read as 5.
TEST_F(ControlFileTest, ValuesOfOneNumberGivenMoreItemsAreSaid) {
    gmtest::TempDir dir;
    const std::string name = dir.file("run.egc");
    // Each value and the number the warning names ("" for none).
    const std::pair<std::string, std::string> cases[] = {
        {"2", ""},          {"  2.5  ", ""}, {"2,5", "2"},     {"2, 5", "2"}, {"2 5", "2"},
        {"10 grids", "10"}, {"5,000", "5"},  {"2,", ""},       {"2,,", ""},   {"2 / metres", ""},
        {"2 'm'x", "2"},    {",5", ""},      {"1e2,5", "1e2"},
    };
    std::string text;
    for (const auto& c : cases) text += "Set XS dx ==" + c.first + "\n";
    gmtest::writeFile(name, text);
    std::string expected;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        if (cases[k].second.empty()) continue;
        expected += "WARNING - Only the number " + cases[k].second + " is read from the value in " + name +
                    ", line " + std::to_string(k + 1) + ": Set XS dx ==" + cases[k].first + "\n";
    }
    output();
    ControlFile(name, OtherLines::warn).read([](ControlFile& f) {
        f.noteOneNumber();
        return true;
    });
    EXPECT_EQ(gmtest::warningLines(output()), expected);
}

// readSwitch takes On or Off in any case, with blanks trimmed and double quotes removed; it sets
// state and returns true. Any other value, including "", "yes" and "On Off", returns false, leaves
// state as it was and warns with the state that stays. state lives outside the reader, so each
// line starts from the one before.
TEST_F(ControlFileTest, SwitchesTakeTheirWordsAndKeepTheirStateOnAnyOther) {
    gmtest::TempDir dir;
    const std::string name = dir.file("run.egc");
    struct Case {
        std::string value;
        bool taken, state;
    };
    // From Off, in this order.
    const Case cases[] = {
        {"On", true, true},  {" yes", false, true}, {"\"off\"", true, false}, {"No", false, false},
        {"ON ", true, true}, {"", false, true},     {"Off", true, false},     {"On Off", false, false},
    };
    std::string text;
    for (const Case& c : cases) text += "Write Check ==" + c.value + "\n";
    gmtest::writeFile(name, text);
    std::string expected;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        if (cases[k].taken) continue;
        expected += "WARNING - The value " + TRIMF(cases[k].value) + " in " + name + ", line " +
                    std::to_string(k + 1) + " is neither On nor Off; Write Check stays " +
                    (cases[k].state ? "On" : "Off") + ".\n";
    }
    output();
    bool state = false;
    ControlFile(name, OtherLines::warn).read([&](ControlFile& f) {
        const Case& c = cases[f.lineNumber() - 1];
        EXPECT_EQ(f.readSwitch(state), c.taken) << c.value;
        EXPECT_EQ(state, c.state) << c.value;
        return true;
    });
    EXPECT_EQ(gmtest::warningLines(output()), expected);
}

TEST_F(ControlFileTest, RepeatedSettingsAndDefinitionsNameBothLinesAndTheOneThatHolds) {
    gmtest::TempDir dir;
    const std::string name = dir.file("flood.dmg");
    gmtest::writeFile(name,
                      "Read Curve Residential == a.csv\n"       // 1
                      "Region Inspection Method == Max\n"       // 2
                      "Read Curve Commercial == b.csv\n"        // 3
                      "region inspection method == Avg\n"       // 4
                      "Read Curve \"residential \" == c.csv\n"  // 5
                      "Region Inspection Method == Max\n"       // 6
                      "Read Curve RESIDENTIAL == d.csv\n"       // 7
                      "Maximum Vertex == 5\n"                   // 8
                      "Maximum Vertices == 6\n");               // 9
    output();
    ControlFile file(name, OtherLines::warn);
    // The same ControlFile is read twice and gives the same warnings, so what was noted is
    // forgotten at the start of each read.
    for (int pass = 1; pass <= 2; ++pass) {
        file.read([](ControlFile& f) {
            const std::string& c = f.command();
            // substr(11) drops "Read Curve " (ten characters and a blank), leaving the curve's
            // name.
            if (c.starts_with("Read Curve")) f.noteDefinition("Damage curve", c.substr(11));
            if (FLAGEXISTS(c, "Region Inspection Method")) f.noteSetting("Region Inspection Method");
            if (FLAGEXISTS(c, "Maximum Vert")) f.noteSetting("Maximum Vertice");
            return true;
        });
        // Every pass starts afresh.
        EXPECT_EQ(gmtest::warningLines(output()), "WARNING - region inspection method in " + name +
                                                      ", line 4 is already given on line 2; line 4 holds.\n"
                                                      "WARNING - Damage curve \"residential \" in " +
                                                      name +
                                                      ", line 5 is already defined on line 1; line 1 holds.\n"
                                                      "WARNING - Region Inspection Method in " +
                                                      name +
                                                      ", line 6 is already given on line 4; line 6 holds.\n"
                                                      "WARNING - Damage curve RESIDENTIAL in " +
                                                      name +
                                                      ", line 7 is already defined on line 1; line 1 holds.\n"
                                                      "WARNING - Maximum Vertices in " +
                                                      name +
                                                      ", line 9 is already given on line 8; line 9 holds.\n")
            << pass;
    }
}

// fileName removes a pair of double quotes only when, once blanks are trimmed, they open and close
// the whole value. Blanks before the opening quote stay, blanks after the closing quote go, and
// only the outer pair of "\"\"a.mif\"\"" is removed.
TEST_F(ControlFileTest, FileNamesInDoubleQuotesAreTheTextBetweenThem) {
    gmtest::TempDir dir;
    const std::string name = dir.file("run.egc");
    // Each value after "==" and the name the command takes from it.
    const std::pair<std::string, std::string> cases[] = {
        {" a.mif", " a.mif"},
        {" \"a.mif\"", " a.mif"},
        {"\"a.mif\"", "a.mif"},
        {"  \"C:\\My Data\\a b.mif\"  ", "  C:\\My Data\\a b.mif"},
        // Quotes that do not enclose the whole name are part of it.
        {" \"a.mif", " \"a.mif"},
        {" a.mif\"", " a.mif\""},
        {" \"a\".mif", " \"a\".mif"},
        {" \"a.mif\" b", " \"a.mif\" b"},
        {" \"\"a.mif\"\"", " \"a.mif\""},
        {" \"", " \""},
    };
    std::string text;
    for (const auto& c : cases) text += "Read GIS XS ==" + c.first + "\n";
    gmtest::writeFile(name, text);
    int seen = 0;
    ControlFile(name, OtherLines::warn).read([&](ControlFile& f) {
        EXPECT_EQ(f.fileName(), cases[f.lineNumber() - 1].second) << f.lineNumber();
        ++seen;
        return true;
    });
    // seen shows that every line reached the reader.
    EXPECT_EQ(seen, std::ssize(cases));
    EXPECT_FALSE(gmtest::contains(output(), "ERROR"));

    // Empty quotes are no name.
    gmtest::writeFile(name, "! network\nRead GIS XS ==  \"\" \n");
    EXPECT_THROW(ControlFile(name, OtherLines::warn).read([](ControlFile& f) -> bool {
        f.fileName();
        return true;
    }),
                 FatalExit);
    const std::string out = output();
    EXPECT_TRUE(gmtest::contains(out, "\n\nEmpty filename specified.  Bailing out.  Please contact "));
    EXPECT_TRUE(gmtest::contains(out,
                                 "\n\nERROR - No file name after \"==\" on following line:\n\nRead GIS XS "
                                 "==  \"\"\n(line 2 of " +
                                     name + ")\n\n"))
        << out;
}

TEST_F(ControlFileTest, LayersNamedAgainForTheSameUseAreLeftOutNamingBothLines) {
    gmtest::TempDir dir;
    const std::string d = dir.str() + "/";
    for (const char* layer : {"a.mif", "b.mif"}) gmtest::writeFile(d + layer, "Version 300\n");
    std::filesystem::create_directory(d + "sub");
    std::filesystem::create_symlink(d + "a.mif", d + "link.mif");
    // Each line and the line that named its layer before (0: a layer new to the file).
    const std::pair<std::string, int> cases[] = {
        {"Read GIS XS == " + d + "a.mif", 0},
        {"Read GIS XS == " + d + "./a.mif", 1},
        {"Read GIS XS == \"" + d + "A.MIF\"", 1},  // found as the readers find it, ignoring case
        {"Read GIS XS == " + d + "b.mif", 0},
        {"Read GIS XS == " + d + "link.mif", 1},   // the same file by another name
        {"Read GIS Branch == " + d + "a.mif", 0},  // another use
        {"Read MI XS == " + d + "sub/../b.mif", 4},
        {"Read GIS XS == " + d + "sub\\..\\a.mif", 1},
        {"Read GIS XS == " + d + "missing.mif", 0},
        {"Read GIS XS == " + d + "sub/../missing.mif", 9},  // none on disk: the same full path
        {"Read GIS XS == " + d + "sub/missing.mif", 0},
    };
    std::string text, expected, expectedTaken;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& [line, earlier] = cases[k];
        text += line + "\n";
        if (earlier == 0) {
            expectedTaken += std::to_string(k + 1) + " ";
            continue;
        }
        const std::string use =
            line.find("Branch") != std::string::npos ? "Branch layer" : "Cross-section layer";
        // named is the text after "== ". The expected warning shows it without enclosing double
        // quotes, as fileName returns it.
        const std::string named = line.substr(line.find("== ") + 3);
        expected += "WARNING - " + use + " " +
                    (named.front() == '"' ? named.substr(1, named.size() - 2) : named) + " in " + d +
                    "run.egc, line " + std::to_string(k + 1) + " is already named on line " +
                    std::to_string(earlier) + "; line " + std::to_string(earlier) + " holds.\n";
    }
    gmtest::writeFile(d + "run.egc", text);
    ControlFile file(d + "run.egc", OtherLines::warn);
    // Layers opened by the names as they stand (the GIS layer's opener adds the extension).
    file.namesLayersOpenedAs([](std::string_view name) { return std::string(name); });
    for (int pass = 1; pass <= 2; ++pass) {
        std::string taken;
        file.read([&](ControlFile& f) {
            const bool branch = FLAGEXISTS(f.command(), "Branch");
            if (f.noteLayer(branch ? "Branch layer" : "Cross-section layer", f.fileName()))
                taken += std::to_string(f.lineNumber()) + " ";
            return true;
        });
        // Every pass starts afresh.
        EXPECT_EQ(taken, expectedTaken) << pass;
        EXPECT_EQ(gmtest::warningLines(output()), expected) << pass;
    }

    // A reader that names layers without saying how they are opened would tell none apart.
    EXPECT_THROW(ControlFile(d + "run.egc", OtherLines::warn).read([](ControlFile& f) {
        return f.noteLayer("Cross-section layer", f.fileName());
    }),
                 FatalExit);
    EXPECT_TRUE(
        gmtest::contains(output(), "\n\nShould not be here [ControlFile::noteLayer] - please contact "));
}

// keepOpenToTheEnd stops read from closing the file. Unit 1001 stays open under the control file's
// name, the open is reported with "File Unit:1001" and nothing says "Closed", so the next free
// unit is 1002.
TEST_F(ControlFileTest, AFileKeptOpenStaysOnItsUnitUntilTheEnd) {
    gmtest::TempDir dir;
    const std::string name = dir.file("run.egc");
    gmtest::writeFile(name, "Write Check == On\n");
    ControlFile file(name, OtherLines::warn);
    file.keepOpenToTheEnd();
    file.read([](ControlFile&) { return true; });
    EXPECT_TRUE(unitIsOpen(1001));
    EXPECT_EQ(unitFileName(1001), name);
    const std::string out = output();
    EXPECT_TRUE(gmtest::contains(out, "File Unit:1001")) << out;
    EXPECT_FALSE(gmtest::contains(out, "Closed")) << out;
    // The next file opens on the unit after it.
    int unit = 0;
    OPENFREEUNIT(unit, "I ", name);
    EXPECT_EQ(unit, 1002);
}

// failWithLine prints the message, a blank line, the line as processed (with the tab and the "!
// metres" comment gone) and its place, then throws FatalExit, so the reader never returns.
TEST_F(ControlFileTest, LineErrorsNameTheFileAndTheLine) {
    gmtest::TempDir dir;
    const std::string name = dir.file("run.egc");
    gmtest::writeFile(name, "! network\n\tSet XS dx == 2m   ! metres\n");
    output();
    EXPECT_THROW(ControlFile(name, OtherLines::warn).read([&](ControlFile& f) -> bool {
        f.failWithLine("ERROR - Reading following line in classes file:");
    }),
                 FatalExit);
    const std::string out = output();
    EXPECT_TRUE(gmtest::contains(
        out, "\n\nERROR - Reading following line in classes file:\n\nSet XS dx == 2m\n(line 2 of " + name +
                 ")\n\n"))
        << out;
    // linePlace drops the trailing blanks of the file name when it writes the place.
    EXPECT_EQ(linePlace("d/rain.txt  ", 12), "(line 12 of d/rain.txt)");
}

}  // namespace
}  // namespace gm::core
