// The two tables of two numbers a line after a header, the depth-damage curve and the
// hyetograph, read alike: where each table ends (empty lines and spreadsheet rows of commas after
// its last line of data) and the line that cannot be read, named with its number and file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/units.h"
#include "hydrology/damages.h"
#include "hydrology/rainfall.h"
#include "platform/console.h"
#include "support/stop_capture.h"
#include "support/testutil.h"

namespace gm::hydrology {
namespace {

class TableReaders : public CapturedConsole {};

// One reader: reads the file with room for maxPoints data lines and gives back the first column.
struct Reader {
    std::string name;
    std::string lineError;  // its message for a line that cannot be read
    std::function<std::vector<float>(const std::string& file, int maxPoints)> read;
    std::string noun;          // the table in its warnings
    std::string notOrdered;    // its message for a first column that does not increase
    std::string fewerThanTwo;  // and for fewer than two lines of data
};

const Reader kReaders[] = {
    {"damage curve", "ERROR - Reading following line in damages curve file:",
     [](const std::string& file, int maxPoints) {
         DamageCurveList list;
         list.maxPoints = maxPoints;
         const int k = list.add("Residential");
         dmg_read_curve(file, list, k);
         return list.curves[0].depth;
     },
     "the curve", "ERROR - Depth values in damages curve not increasing.",
     "ERROR - Less than 2 points in damages curve."},
    {"hyetograph", "ERROR - Reading following line in rainfall hyetograph:",
     [](const std::string& file, int maxPoints) {
         HyetographList list;
         list.maxPoints = maxPoints;
         list.add("Gauge");
         rf_read_hyetograph(file, list);
         return list.hyetographs[0].time;
     },
     "the hyetograph", "ERROR - Time values in rainfall hyetograph not in ascending order.",
     "ERROR - Less than 2 points in rainfall hyetograph."},
};

TEST_F(TableReaders, SeparatorRowsAtTheEndEndTheTableAndABadLineIsNamed) {
    struct Case {
        std::string name, file;
        int maxPoints;
        std::vector<float> firstColumn;  // read whole
        int badLine = 0;                 // else: the number of the line that ends the run
        std::string shown = "";          // and that line as shown
    };
    const std::vector<Case> cases = {
        {"plain", "h\n0,0\n1,10\n2,30\n", 100, {0, 1, 2}},
        {"empty lines at the end", "h\n0,0\n1,10\n2,30\n\n\n", 100, {0, 1, 2}},
        // As a spreadsheet saves a sheet whose used range is wider and longer than the table.
        {"spreadsheet rows of commas",
         "Depth,Damage,,\r\n0,0,,\r\n1,10,,\r\n2,30,,\r\n,,,\r\n,,,\r\n,,,\r\n",
         100,
         {0, 1, 2}},
        {"blanks and tabs", "h\n0 0\n1 10\n \t \n\t,\n", 100, {0, 1}},
        // Lines the capacity has no room for are no lines of the table.
        {"full, with empty lines after it", "h\n0,0\n1,1\n2,2\n\n\n", 3, {0, 1, 2}},
        {"an empty line among the data", "h\n0,0\n\n1,10\n", 100, {}, 3, ""},
        {"text after the data", "h\n0,0\n1,10\nend\n\n", 100, {}, 4, "end"},
        {"semicolons are no separators", "h\n0,0\n1,10\n;;\n", 100, {}, 4, ";;"},
        {"a single number", "h\n0,0\n  1  \n,,\n", 100, {}, 3, "1"},
        // Cells a spreadsheet leaves when a row or a cell of the table is cleared: no 0.
        {"a cleared row among the data", "h\n0,0\n,,\n1,10\n", 100, {}, 3, ",,"},
        {"a cleared first row", "h\n,,\n0,0\n1,10\n", 100, {}, 2, ",,"},
        {"a cleared second cell", "h\n0,0\n1,\n2,30\n", 100, {}, 3, "1,"},
        {"a cleared second cell in the last row", "h\n0,0\n1,10\n2,\n", 100, {}, 4, "2,"},
        {"a cleared first cell", "h\n0,0\n,10\n2,30\n", 100, {}, 3, ",10"},
        {"a slash before the second number", "h\n0,0\n1 / 10\n2,30\n", 100, {}, 3, "1 / 10"},
    };
    gmtest::TempDir dir;
    const std::string file = dir.file("table.csv");
    for (const Reader& reader : kReaders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(reader.name + ": " + c.name);
            gmtest::writeFile(file, c.file);
            platform::console().stopCapture();
            platform::console().startCapture();
            if (c.badLine == 0) {
                EXPECT_EQ(reader.read(file, c.maxPoints), c.firstColumn);
                core::resetUnits();
                continue;
            }
            EXPECT_THROW(reader.read(file, c.maxPoints), core::FatalExit);
            const std::string out = platform::console().stopCapture();
            platform::console().startCapture();
            EXPECT_TRUE(out.ends_with("\n" + reader.lineError + "\n\n" + c.shown + "\n(line " +
                                      std::to_string(c.badLine) + " of " + file + ")\n\n" +
                                      "\nPress Enter to Close\n"))
                << out;
            core::resetUnits();
        }
    }
}

// Rows as spreadsheets save them are read as the table reads them, with one warning per table
// for each kind: more numbers than the table reads (an index column in front, a tab-separated
// sheet with decimal commas) and a ";" outside quotes. A first column out of order names its
// line, and a table of fewer than two lines its file.
TEST_F(TableReaders, RowsAsSpreadsheetsSaveThemAreNamedWithTheirLines) {
    struct Case {
        std::string name, file;
        std::vector<float> firstColumn;  // read whole
        std::vector<std::string> said;   // texts the console shows, with FILE for the file's name
        bool ends = false;               // the run ends
    };
    const std::vector<Case> cases = {
        {"index column",
         "h\n0,0,0\n1,1,10\n2,2,30,,\n",
         {0, 1, 2},
         {"\nWARNING - Line 2 of FILE holds 3 numbers, of which NOUN reads the first 2: 0,0,0\n"}},
        {"a third number further down, text after the numbers",
         "h\n0,0 note\n1,10,,\n2,30,5\n3,40,6\n",
         {0, 1, 2, 3},
         {"\nWARNING - Line 4 of FILE holds 3 numbers, of which NOUN reads the first 2: 2,30,5\n"}},
        {"tab-separated decimal commas",
         "h\n0,0\t1,5\n0,5\t2,5\n",
         {},
         {"\nWARNING - Line 2 of FILE holds 4 numbers, of which NOUN reads the first 2:",
          "\nNOT_ORDERED\n\n0,5", "\n(line 3 of FILE)\n\n"},
         true},
        {"semicolons and decimal commas",
         "h;x\n0,0;1,5\n0,5;2,5\n",
         {},
         {"\nWARNING - Line 2 of FILE holds \";\" outside quotes; items are separated by commas and blanks, "
          "so decimal commas are read as separators: 0,0;1,5\n",
          "\nLINE_ERROR\n\n0,0;1,5\n(line 2 of FILE)\n\n"},
         true},
        {"semicolons between integers",
         "h\n0;0\n1;10\n",
         {},
         {"\nWARNING - Line 2 of FILE holds \";\"", "\nLINE_ERROR\n\n0;0\n(line 2 of FILE)\n"},
         true},
        {"equal first values",
         "h\n0,0\n1,10\n1,20\n0.5,1\n",
         {},
         {"\nNOT_ORDERED\n\n1,20\n(line 4 of FILE)\n\n"},
         true},
        {"a single line of data", "h\n0,0\n", {}, {"\nFEWER\n(file FILE)\n"}, true},
        {"no line", "", {}, {"\nFEWER\n(file FILE)\n"}, true},
    };
    gmtest::TempDir dir;
    const std::string file = dir.file("table.csv");
    for (const Reader& reader : kReaders) {
        for (const Case& c : cases) {
            // A hyetograph file without its header line has an error of its own.
            if (c.file.empty() && reader.name == "hyetograph") continue;
            SCOPED_TRACE(reader.name + ": " + c.name);
            gmtest::writeFile(file, c.file);
            platform::console().stopCapture();
            platform::console().startCapture();
            if (c.ends) {
                EXPECT_THROW(reader.read(file, 100), core::FatalExit);
            } else {
                EXPECT_EQ(reader.read(file, 100), c.firstColumn);
            }
            const std::string out = platform::console().stopCapture();
            platform::console().startCapture();
            for (std::string said : c.said) {
                for (const auto& [from, to] : {std::pair<std::string, std::string>{"FILE", file},
                                               {"NOUN", reader.noun},
                                               {"NOT_ORDERED", reader.notOrdered},
                                               {"LINE_ERROR", reader.lineError},
                                               {"FEWER", reader.fewerThanTwo}}) {
                    for (std::size_t at = said.find(from); at != std::string::npos; at = said.find(from, at))
                        said.replace(at, from.size(), to);
                }
                EXPECT_NE(out.find(said), std::string::npos) << said << "\n---\n" << out;
            }
            // One warning of each kind per table.
            std::size_t warnings = 0;
            for (std::size_t at = out.find("WARNING"); at != std::string::npos;
                 at = out.find("WARNING", at + 1))
                ++warnings;
            EXPECT_LE(warnings, 1u) << out;
            core::resetUnits();
        }
    }
}

}  // namespace
}  // namespace gm::hydrology
