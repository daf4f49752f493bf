// Where a table read line by line ends: separator rows that run to the end of the file.
#include "core/tablelines.h"

#include <gtest/gtest.h>

#include <string>

#include "core/units.h"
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
}

}  // namespace
}  // namespace gm::core
