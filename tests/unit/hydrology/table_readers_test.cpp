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
};

const Reader kReaders[] = {
    {"damage curve", "ERROR - Reading following line in damages curve file:",
     [](const std::string& file, int maxPoints) {
         DamageCurveList list;
         list.maxPoints = maxPoints;
         const int k = list.add("Residential");
         dmg_read_curve(file, list, k);
         return list.curves[0].depth;
     }},
    {"hyetograph", "ERROR - Reading following line in rainfall hyetograph:",
     [](const std::string& file, int maxPoints) {
         HyetographList list;
         list.maxPoints = maxPoints;
         list.add("Gauge");
         rf_read_hyetograph(file, list);
         return list.hyetographs[0].time;
     }},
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

}  // namespace
}  // namespace gm::hydrology
