// Where a table read line by line ends: separator rows that run to the end of the file.
#include "core/tablelines.h"

#include <gtest/gtest.h>

#include <string>

#include "core/units.h"
#include "support/fixtures.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::core {
namespace {

TEST(TableLines, SeparatorsAlone) {
    for (const char* line : {"", " ", "\t", ",", ",,,,", " , \t,", ",\t\t"})
        EXPECT_TRUE(separatorsOnly(line)) << line;
    // A semicolon, a slash or a quote is no separator of the tables; nor, of course, is data.
    for (const char* line : {";;;", ",/", "\"\",\"\"", "0", ",,0", "  x"})
        EXPECT_FALSE(separatorsOnly(line)) << line;
}

using TableEndTest = MessageFixture;

TEST_F(TableEndTest, EndsOnlyWhereNothingButSeparatorsFollows) {
    struct Case {
        std::string name, file;
        std::string taken;  // the lines a reader takes after the header, joined by "|"
    };
    const Case cases[] = {
        {"no blank line", "h\n1,2\n3,4\n", "1,2|3,4"},
        {"no line end at the end", "h\n1,2\n3,4", "1,2|3,4"},
        {"empty lines at the end", "h\n1,2\n3,4\n\n\n", "1,2|3,4"},
        {"spreadsheet rows", "h\n1,2\n3,4\n,,\n,,\n,,\n", "1,2|3,4"},
        {"blanks, tabs and CRLF", "h\r\n1,2\r\n3,4\r\n  \r\n\t,\r\n", "1,2|3,4"},
        // Not at the end: the reader goes on from the line it holds.
        {"a row of commas among the data", "h\n1,2\n,,\n3,4\n", "1,2|,,|3,4"},
        {"an empty line among the data", "h\n1,2\n\n\n3,4\n,,\n", "1,2|||3,4"},
        {"a semicolon row at the end", "h\n1,2\n\n;;\n", "1,2||;;"},
        {"only the header", "h\n", ""},
        {"the header and separators", "h\n,,\n\n", ""},
    };
    gmtest::TempDir dir;
    const std::string name = dir.file("table.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gmtest::writeFile(name, c.file);
        int unit = 0;
        OPENFREEUNIT(unit, "I ", name);
        platform::FileUnit& f = unitFile(unit);
        std::string line;
        ASSERT_EQ(f.readLine(line), platform::IoStatus::Ok);
        std::string taken;
        int lines = 0;
        while (f.readLine(line) == platform::IoStatus::Ok) {
            if (tableEndsAt(line, f)) {
                EXPECT_TRUE(f.atEnd());
                break;
            }
            taken += (lines++ > 0 ? "|" : "") + line;
        }
        EXPECT_EQ(taken, c.taken);
        CLOSER(unit);
        output();
    }
}

TEST_F(TableEndTest, LineThatCannotBeReadIsNamedWithItsPlace) {
    EXPECT_THROW(failWithTableLine("ERROR - Reading following line in damages curve file:", "  0.5;12   ",
                                   "damages/res.csv", 9),
                 FatalExit);
    EXPECT_EQ(output().rfind("\nERROR - Reading following line in damages curve file:\n\n0.5;12\n"
                             "(line 9 of damages/res.csv)\n\n",
                             0),
              0u);
    // With why, on the line after the message.
    EXPECT_THROW(failWithTableLine("ERROR - Reading following line in classes file:", "0.05,34,65280,10.5",
                                   "cp.csv", 4, "   The symbol size 10.5 is not a whole number."),
                 FatalExit);
    EXPECT_EQ(
        output().rfind("\nERROR - Reading following line in classes file:\n   The symbol size 10.5 is not "
                       "a whole number.\n\n0.05,34,65280,10.5\n(line 4 of cp.csv)\n\n",
                       0),
        0u);
}

TEST(TableLines, SemicolonsOutsideQuotes) {
    // A ";"-separated row with decimal commas, and a ";" in an unquoted item anywhere before a slash.
    for (const char* line : {"0,15;Shallow", "1;2", " x ;", "\"a\";b", "a,'b';c", "O'Brien;x", "1,2 ;/"})
        EXPECT_TRUE(semicolonOutsideQuotes(line)) << line;
    // In quotes (a doubled quote stands for one), after a slash, or no ";" at all.
    for (const char* line : {"", "0.15,Shallow", "0.5,\"a;b\"", "1,'it''s;ok'", "1,\"say \"\"x;\"\"\",2",
                             "1,2 / note; more", "'unclosed;"})
        EXPECT_FALSE(semicolonOutsideQuotes(line)) << line;
}

TEST(TableLines, NumbersLeftInARow) {
    struct Case {
        const char* line;
        int skip;  // numbers read first
        int left;
    };
    const Case cases[] = {
        {"0,-0.5,0", 2, 1},    // an index column in front
        {"0,5\t15000", 2, 1},  // a tab-separated row with a decimal comma
        {"0.5,12", 2, 0},
        {"0.5,12,,", 2, 0},               // the empty cells a spreadsheet saves beside a table
        {"0.5 12.0 note", 2, 0},          // text after the numbers is no number
        {"0.5,12,note,3,\"4\",x", 2, 1},  // a quoted number is a text
        {"0.5,12 / 3 4", 2, 0},           // nothing after a slash is read
        {"0.5,12,\"a\"b,3", 2, 0},        // an item the reading cannot pass ends the count
        {"1 2 3 4 5", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FreeFormScanner s(c.line);
        for (int k = 0; k < c.skip; ++k) {
            float v = 0.0f;
            ASSERT_EQ(s.scanFloat(v), Scan::value);
        }
        EXPECT_EQ(numbersLeft(s), c.left);
    }
}

TEST_F(TableEndTest, RowNotesAreGivenOncePerTableAtTheirFirstRow) {
    TableRowNotes notes("damages/res.csv", "the curve");
    const char* rows[] = {"0,-0.5;0", "1,-0.3,4000", "2,0,15000", "3;0,3;38000"};
    for (int k = 0; k < 4; ++k) {
        notes.row(rows[k], k + 2);
        FreeFormScanner s(rows[k]);
        float a = 0.0f, b = 0.0f;
        if (s.scanFloat(a) == Scan::value && s.scanFloat(b) == Scan::value)
            notes.afterNumbers(s, rows[k], k + 2, 2);
    }
    EXPECT_EQ(output(),
              "\nWARNING - Line 2 of damages/res.csv holds \";\" outside quotes; items are separated by "
              "commas and blanks, so decimal commas are read as separators: 0,-0.5;0\n"
              "\nWARNING - Line 3 of damages/res.csv holds 3 numbers, of which the curve reads the first 2: "
              "1,-0.3,4000\n");
    // Every table has its own notes.
    TableRowNotes other("b.csv", "the thresholds table");
    FreeFormScanner s("1 2 3 4 5 6");
    int v[4] = {};
    ASSERT_TRUE(readListFrom(s, v[0], v[1], v[2], v[3]));
    other.afterNumbers(s, "1 2 3 4 5 6", 9, 4);
    EXPECT_EQ(output(),
              "\nWARNING - Line 9 of b.csv holds 6 numbers, of which the thresholds table reads the first 4: "
              "1 2 3 4 5 6\n");
    // A negative value, read as it stands: said at its first row.
    TableRowNotes rain("rain/gauge.csv", "the hyetograph");
    rain.negative("rainfall", "0.0833,-0.63", 3);
    rain.negative("rainfall", "0.1667,-1.24", 4);
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 3 of rain/gauge.csv holds a negative rainfall, read as it stands (later ones in "
        "the hyetograph are not said): 0.0833,-0.63\n");
}

// The header that reads as data and the name cut at a blank: file, line and the texts trimmed.
TEST_F(TableEndTest, HeaderReadAsDataAndNameCutAreSaidWithTheirLines) {
    warnHeaderReadsAsData("damages/res.csv  ", "the curve", "  -0.5,0  ");
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 1 of damages/res.csv reads as a row of data but is passed over as the header of "
        "the curve: -0.5,0\n   A table saved without its header row loses that row: add a header line to "
        "keep it.\n");
    warnNameCut("classes.csv", 3, "class", "blank", "m", " Wading  ", "0.5 m Wading  ");
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 3 of classes.csv holds a class name cut at a blank: \"m\" is read and \"Wading\" "
        "is left out; put the whole name in double quotes to keep it: 0.5 m Wading\n");
    warnNameCut("bins.csv", 4, "bin", "slash", "0.1", "/0.3m", "0.3,0.1/0.3m");
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 4 of bins.csv holds a bin name cut at a slash: \"0.1\" is read and \"/0.3m\" is "
        "left out; put the whole name in double quotes to keep it: 0.3,0.1/0.3m\n");
    // Text and columns after a name: no advice to quote.
    warnTextAfterName("c.csv", 2, "class", "Shallow water", " x ", "0.15,\"Shallow water\" x",
                      "the classes file");
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 2 of c.csv holds text after the class name \"Shallow water\": \"x\" is not read "
        "(later lines of the classes file are not said): 0.15,\"Shallow water\" x\n");
    warnTextAfterName("m.egc", 5, "cross-section layer", "xs out", "x", "Output XS == \"xs out\" x");
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 5 of m.egc holds text after the cross-section layer name \"xs out\": \"x\" is not "
        "read: Output XS == \"xs out\" x\n");
    warnColumnsAfterName("c.csv", 2, "class", "Shallow", "0.15,Shallow,0,0,255", "the classes file", true);
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 2 of c.csv holds columns after the class name \"Shallow\": the columns after the "
        "name are not read (later lines of the classes file are not said): 0.15,Shallow,0,0,255\n"
        "   -RGB reads the three columns after the name as the red, green and blue of the class.\n");
    warnColumnsAfterName("b.csv", 2, "bin", "Low", "0.1,Low,notes", "the bins file", false);
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 2 of b.csv holds columns after the bin name \"Low\": the columns after the name "
        "are not read (later lines of the bins file are not said): 0.1,Low,notes\n");
}

// A line of a table header that reads as data is said once line 2 is known, unless it breaks the
// order the table keeps against line 2; a table without line 2 says it at its end.
TEST_F(TableEndTest, HeaderReadAsDataIsSaidUnlessLineTwoCannotFollowIt) {
    HeaderLine numbers("res.csv", "the curve", "0,1", true);
    numbers.settle(true);
    numbers.settle(false);  // once
    EXPECT_EQ(output(), "");
    HeaderLine data("res.csv", "the curve", "-0.5,0", true);
    data.settle(false);
    data.settle(false);
    EXPECT_EQ(gmtest::occurrences(output(), "WARNING - Line 1 of res.csv reads as a row of data"), 1);
    HeaderLine words("res.csv", "the curve", "Depth,Damage", false);
    words.settle(false);
    EXPECT_EQ(output(), "");
}

// Lines of a table past their length: cut between two letters, and said where the cut leaves out
// more than separators.
TEST_F(TableEndTest, LinesPastTheirLengthAreCutAndSaid) {
    std::string line = "0.3," + std::string(994, ' ') + "38000";
    EXPECT_TRUE(cutTableLine(line, 1000));
    EXPECT_EQ(line, "0.3," + std::string(994, ' ') + "38");
    line = "0.3,38000" + std::string(2000, ',');
    EXPECT_FALSE(cutTableLine(line, 1000));
    EXPECT_EQ(line.size(), 1000u);
    // Characters are letters: a letter of two bytes counts once.
    line = std::string(999, 'a') + "\xC3\xA9";
    EXPECT_FALSE(cutTableLine(line, 1000));
    EXPECT_EQ(line.size(), 1001u);
    line = std::string(1000, 'a') + "\xC3\xA9";
    EXPECT_TRUE(cutTableLine(line, 1000));
    EXPECT_EQ(line, std::string(1000, 'a'));
    warnLineCut("res.csv", 5, 1000);
    EXPECT_EQ(
        output(),
        "\nWARNING - Line 5 of res.csv is longer than the 1000 characters a line of the file holds: only "
        "its first 1000 are read.\n");
}

TEST_F(TableEndTest, TableWithoutALineAtFaultIsNamed) {
    EXPECT_THROW(failWithTableFile("ERROR - Less than 2 points in damages curve.", "damages/res.csv"),
                 FatalExit);
    EXPECT_EQ(output().rfind("\nERROR - Less than 2 points in damages curve.\n(file damages/res.csv)\n", 0),
              0u);
}

}  // namespace
}  // namespace gm::core
