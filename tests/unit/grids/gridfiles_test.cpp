// Grid files: headers in their accepted forms, values over wrapped or comma-separated rows,
// the header and data errors, projection files, the written forms of .asc/.hdr/.flt/.prj, round
// trips, and GDAL reading what WRITEGRID wrote.
#include "grids/gridfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "grids/gridchecks.h"
#include "grids/gridformats.h"
#include "grids/valuenotes.h"
#include "platform/parallel.h"
#include "support/fixtures.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::grids {
namespace {

using core::FatalExit;
using gmtest::readFile;
using gmtest::TempDir;
using gmtest::warningLines;
using gmtest::writeFile;

class GridFilesTest : public core::MessageFixture {
protected:
    // READGRIDHEADER, allocation and READGRIDDATA, as the operations do it.
    Grid read(const std::string& path, GridHeader& h) {
        READGRIDHEADER(path, h);
        Grid g;
        CHECKALLOCATION(g.allocate(h.nrows, h.ncols));
        READGRIDDATA(path, h.unit, h.format, g, h.ncols, h.nrows, h.NODATA_value, h.msbFirst, h.skipBytes);
        return g;
    }
    Grid read(const std::string& path) {
        GridHeader h;
        return read(path, h);
    }
    // Runs f, which must end the run; returns the console output.
    template <class F>
    std::string fatal(F&& f) {
        EXPECT_THROW(f(), FatalExit);
        return output();
    }
    static std::vector<float> values(const Grid& g) { return std::vector<float>(g.begin(), g.end()); }
    TempDir dir;
};

// While it lives, ASCII text of any size is read and written by the several-core routines when
// the worker count allows; the count and the threshold are set back after.
struct SeveralCoreAscii {
    std::size_t from = gridio::asciiParallelFrom();
    SeveralCoreAscii() { gridio::setAsciiParallelFrom(1); }
    ~SeveralCoreAscii() {
        platform::setWorkerCount(0);
        gridio::setAsciiParallelFrom(from);
    }
};

// The blocks the ASCII readers take the text in, on one core and on three (a core's piece of a
// block of the writer is a quarter of that): sanitizer builds read and write in small blocks, so
// that small texts cross them, and their tests of texts over many blocks take grids of a few
// columns.
#ifdef GM_SANITIZER_THRESHOLDS
constexpr std::size_t kAsciiReadBlock = 4096;
constexpr bool kSmallBlocks = true;
#else
constexpr std::size_t kAsciiReadBlock = std::size_t(4) << 20;
constexpr bool kSmallBlocks = false;
#endif

Grid makeGrid(int nrows, int ncols, std::initializer_list<float> fileOrder) {
    Grid g;
    EXPECT_EQ(g.allocate(nrows, ncols), 0);
    std::copy(fileOrder.begin(), fileOrder.end(), g.begin());
    return g;
}

// The header's NODATA_value: one decimal wherever that reads back as the same float (every
// ordinary header unchanged), else the fewest decimals that do, never asterisks.
TEST(GridHeaderText, NodataValueReadsBackAsItself) {
    const struct {
        float v;
        const char* text;
    } cases[] = {
        {-9999.0f, "-9999.0"},
        {-99999.0f, "-99999.0"},
        {-9999.5f, "-9999.5"},
        {0.0f, "0.0"},
        {-3.4028234663852886e38f, "-340282346638528859811704183484516925440.0"},  // GDAL's float no-data
        {1e20f, "100000002004087734272.0"},
        {0.123f, "0.123"},
        {-1.1e-30f, "-0.0000000000000000000000000000011"},
        {std::numeric_limits<float>::denorm_min(), nullptr},
    };
    for (const auto& c : cases) {
        const std::string text = nodataValueText(c.v);
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text) << c.v;
        }
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.v) << text;
    }
}

TEST(GridStore, FileOrderAndOneBasedAccess) {
    Grid g = makeGrid(3, 2, {1, 2, 3, 4, 5, 6});  // the north row (3) first
    EXPECT_EQ(g(3, 1), 1.0f);
    EXPECT_EQ(g(3, 2), 2.0f);
    EXPECT_EQ(g(1, 1), 5.0f);
    EXPECT_EQ(g.index(1, 2), 5);
    EXPECT_EQ(g.row(2)[1], 4.0f);
    EXPECT_THROW(g.at(0, 1), std::out_of_range);
    EXPECT_THROW(g.at(1, 3), std::out_of_range);
    EXPECT_EQ(g.size(), 6);

    Grid copy;
    EXPECT_EQ(copy.assign(g), 0);
    EXPECT_EQ(copy(1, 2), 6.0f);
    EXPECT_EQ(copy.allocate(2, 2, -9999.0f), 0);
    EXPECT_EQ(copy(2, 2), -9999.0f);
    // A size whose bytes exceed any memory fails with a status instead of ending the process.
    Grid huge;
    EXPECT_NE(huge.allocate(2000000000, 2000000000), 0);
    EXPECT_FALSE(huge.allocated());
    EXPECT_EQ(huge.size(), 0);
}

TEST_F(GridFilesTest, HeaderFormsAndRowLayoutsReadTheSameGrid) {
    // Keywords in any case, centres instead of corners (converted with the cell size of the
    // whole header, wherever it stands), rows wrapped over lines, empty lines, commas, CRLF
    // line ends, surplus values on a line, and other number forms; and the cell's width and
    // height as GDAL writes them for cells not exactly square (dx 5.0000001 by dy 4.9999999,
    // both 5 in single precision).
    const std::vector<float> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const char* name : {"rows.asc", "wrapped.asc", "crlf_commas.asc", "dx_dy.asc"}) {
        SCOPED_TRACE(name);
        GridHeader h;
        Grid g = read(gmtest::dataPath(std::string("grids/") + name), h);
        EXPECT_EQ(h.format, 1);
        EXPECT_EQ(h.ncols, 4);
        EXPECT_EQ(h.nrows, 3);
        EXPECT_EQ(h.xllcorner, 1000.0);
        EXPECT_EQ(h.yllcorner, 2000.0);
        EXPECT_EQ(h.cellsize, 5.0f);
        EXPECT_EQ(h.cellsize_y, 5.0f);
        EXPECT_EQ(h.NODATA_value, -9999.0f);
        EXPECT_EQ(h.projection, "");
        EXPECT_EQ(h.unit, 0);  // closed by READGRIDDATA
        EXPECT_EQ(values(g), expected);
        EXPECT_EQ(g(1, 1), 9.0f);  // row 1 is the southernmost, the last in the file
        EXPECT_EQ(g(3, 4), 4.0f);
        const std::string out = output();
        EXPECT_NE(out.find("\nExternal Grid Info: 3 rows by 4 columns with 5. cell size.\n"),
                  std::string::npos);
        EXPECT_NE(out.find("\nReading ASCII grid...\n\n...Closed File Unit:"), std::string::npos) << out;
    }
}

TEST_F(GridFilesTest, HeaderAndDataErrors) {
    const std::string rest = "nrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n";
    // n keyword lines in all, then the first row of values.
    auto withHeaderLines = [&](int n) {
        std::string text;
        for (int k = 0; k < n - 4; ++k) text += "ncols 2\n";
        return text + rest;
    };
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::string headerError = "ERROR 2334 - Reading Grid file header information.\n";
    const std::string insufficient =
        "\nERROR 2333 - Insufficient header information in external grid file.  Check format of file.\n";
    const std::string dataError =
        "\nERROR 2334 - Reading Grid file data.  Check format and file is complete by viewing in GIS.\n";
    const Case cases[] = {
        {"value glued with =", "ncols=2\n" + rest, headerError + "Line = ncols=2\n"},
        {"integer with a point", "ncols 2.0\n" + rest, headerError + "Line = ncols 2.0\n"},
        {"bad real", "ncols 2\nnrows 1\nxllcorner 0\nyllcorner zero\n",
         headerError + "Line = yllcorner zero\n"},
        {"file ends in the header", "ncols 2\nnrows 1\n", headerError + "Line = nrows 1\n"},
        {"empty file", "", headerError + "Line = \n"},
        {"no cell size", "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\n1 2\n", insufficient},
        {"zero rows", "ncols 2\nnrows 0\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n", insufficient},
        // Cells of two sizes: both named, with the file and their lines.
        {"dx and dy apart", "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ndx 5.2\ndy 5\n1 2\n",
         insufficient + "   Lines 5 and 6 of " + dir.file("bad.asc") +
             " give dx 5.2 and dy 5: the cells of a grid must be square (dx equal to dy in single "
             "precision).\n"},
        {"dx and dy a float step apart",
         "ncols 2\nnrows 1\nDY 5\nxllcorner 0\nyllcorner 0\nDX 5.0000005\n1 2\n",
         insufficient + "   Lines 3 and 6 of " + dir.file("bad.asc") + " give dy 5 and dx 5.0000005: "},
        {"dx without dy", "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ndx 5\n1 2\n", insufficient},
        {"corner without value", "ncols 2\nxllcorner\nnrows 1\nyllcorner 0\ncellsize 1\n1 2\n", ""},
        {"101st line", withHeaderLines(100),
         "\nERROR 2332 - Failed to find header information in external grid file.  Check format of file.\n"},
        {"101st line, the limit and the line named", withHeaderLines(100),
         "Check format of file.\n   A grid header holds at most 100 lines; the first line without a keyword "
         "is "
         "line 101 of "},
        {"short data", "ncols 2\n" + rest.substr(0, rest.size() - 4) + "1\n", dataError},
        {"data row is no number", "ncols 2\n" + rest.substr(0, rest.size() - 4) + "1 x\n", dataError},
        {"empty item between commas", "ncols 2\n" + rest.substr(0, rest.size() - 4) + "1,,2\n", dataError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("bad.asc");
        writeFile(path, c.text);
        output();
        if (c.message.empty()) {  // a keyword without a value keeps the default and the flag
            GridHeader h;
            Grid g = read(path, h);
            EXPECT_EQ(h.xllcorner, -99999.0);
            EXPECT_EQ(g(1, 2), 2.0f);
            continue;
        }
        const std::string out = fatal([&] { read(path); });
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("Press Enter to Close"), std::string::npos);
    }
    // With the values on line 100 the header is still a header.
    writeFile(dir.file("ok.asc"), withHeaderLines(99));
    EXPECT_EQ(read(dir.file("ok.asc"))(1, 2), 2.0f);
}

// A header value with more after it on its line (a decimal comma, a second number, a word) is
// read as its first item, in an ASCII grid and in a .hdr alike, with a warning naming the file and
// the line; blanks and tabs after a value are nothing more.
TEST_F(GridFilesTest, HeaderValuesWithMoreAfterThemAreWarned) {
    const float v[2] = {1, -9999};
    writeFile(dir.file("m.flt"), std::string(reinterpret_cast<const char*>(v), sizeof v));
    struct Case {
        const char* what;
        std::string line;  // replaces the line of its keyword
        int lineNumber;
        const char* keyword;
        const char* item;
    };
    const Case cases[] = {
        {"cell size with a decimal comma", "cellsize 20,5", 5, "cellsize", "20"},
        {"corner with a decimal comma", "xllcorner 335000,75", 3, "xllcorner", "335000"},
        {"no-data value with a decimal comma", "NODATA_value -9999,5", 6, "NODATA_value", "-9999"},
        {"two numbers", "ncols   2 3", 1, "ncols", "2"},
        {"a word", "yllcorner 0.0 m", 4, "yllcorner", "0.0"},
        {"a comma alone", "nrows 1,", 2, "nrows", "1"},
        {"blanks and tabs only", "cellsize 20 \t ", 0, nullptr, nullptr},
    };
    const std::vector<std::string> keywords = {"ncols",     "nrows",    "xllcorner",
                                               "yllcorner", "cellsize", "NODATA_value"};
    for (const Case& c : cases) {
        for (const bool flt : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (flt ? " in a .hdr" : " in an ASCII grid"));
            std::string header;
            for (const std::string& k : keywords) {
                const std::string line = k == "ncols"          ? "ncols 2"
                                         : k == "nrows"        ? "nrows 1"
                                         : k == "cellsize"     ? "cellsize 20"
                                         : k == "NODATA_value" ? "NODATA_value -9999"
                                                               : k + " 0";
                header += (c.keyword != nullptr ? k == c.keyword : c.lineNumber == 0 && k == "cellsize")
                              ? c.line + "\n"
                              : line + "\n";
            }
            const std::string file = dir.file(flt ? "m.hdr" : "m.asc");
            writeFile(file, flt ? header + "byteorder LSBFIRST\n" : header + "1 -9999\n");
            output();
            GridHeader h;
            Grid g = read(dir.file(flt ? "m.flt" : "m.asc"), h);
            EXPECT_EQ(h.ncols, 2);
            EXPECT_EQ(h.nrows, 1);
            EXPECT_EQ(h.cellsize, 20.0f);
            EXPECT_EQ(h.NODATA_value, -9999.0f);
            EXPECT_EQ(h.xllcorner,
                      c.keyword != nullptr && std::string(c.keyword) == "xllcorner" ? 335000.0 : 0.0);
            EXPECT_EQ(g(1, 2), -9999.0f);
            const std::string warnings = warningLines(output());
            if (c.keyword == nullptr) {
                EXPECT_EQ(warnings, "");
                continue;
            }
            EXPECT_EQ(warnings, "WARNING - Line " + std::to_string(c.lineNumber) + " of " + file + ", \"" +
                                    c.line + "\", holds more than its value: " + c.keyword + " is read as " +
                                    c.item + " and the rest is passed over.\n");
        }
    }
}

// A header whose size its values cannot fill ends the run when the header is read, before any
// memory is reserved for the values.
TEST_F(GridFilesTest, SizesTheValuesCannotHoldEndAtTheHeader) {
    const std::string corner = "xllcorner 0\nyllcorner 0\ncellsize 1\n";
    const float v[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::string twelve(reinterpret_cast<const char*>(v), sizeof v);
    struct Case {
        const char* what;
        std::string name, header, values, detail;
    };
    const Case cases[] = {
        {"ASCII rows far past the values", "a.asc", "ncols 3\nnrows 1000000000\n" + corner,
         "1 2 3\n4 5 6\n7 8 9\n10 11 12\n",
         "The values of " + dir.file("a.asc") +
             " hold 27 bytes; 1000000000 rows by 3 columns need at least 5999999999 (a digit and a separator "
             "a value)."},
        {"ASCII size past any memory", "b.asc", "ncols 1000000000\nnrows 1000000000\n" + corner, "1 2\n",
         "1000000000 rows by 1000000000 columns need at least 1999999999999999999"},
        {"ASCII one byte short", "c.asc", "ncols 2\nnrows 2\n" + corner, "1 2\n3",
         "hold 5 bytes; 2 rows by 2 columns need at least 7"},
        {".flt shorter than its header says", "d.flt", "ncols 3\nnrows 1000000000\n" + corner, twelve,
         "The file " + dir.file("d.flt") +
             " holds 48 bytes; 1000000000 rows by 3 columns need 12000000000 bytes (4 a value)."},
        {".flt one byte short", "e.flt", "ncols 3\nnrows 4\n" + corner, twelve.substr(1),
         "holds 47 bytes; 4 rows by 3 columns need 48 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(c.name);
        const bool flt = c.name.ends_with(".flt");
        writeFile(flt ? dir.file(c.name.substr(0, 1) + ".hdr") : path, flt ? c.header : c.header + c.values);
        if (flt) writeFile(path, c.values);
        output();
        const int64_t held = gridBytesHeld();
        GridHeader h;
        const std::string out = fatal([&] { READGRIDHEADER(path, h); });
        EXPECT_EQ(gridBytesHeld(), held);
        EXPECT_NE(out.find("\nERROR 2334 - Reading Grid file data.  Check format and file is complete by "
                           "viewing in GIS.\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(c.detail), std::string::npos) << out;
    }
    // A .flt longer than its header says is read as far as the grid goes, with a warning.
    writeFile(dir.file("f.hdr"), "ncols 3\nnrows 3\n" + corner);
    writeFile(dir.file("f.flt"), twelve);
    output();
    Grid g = read(dir.file("f.flt"));
    EXPECT_EQ(g(1, 3), 9.0f);
    EXPECT_NE(output().find("\nWARNING - The file " + dir.file("f.flt") +
                            " holds 48 bytes, more than the 36 bytes (4 a value) of 3 rows by 3 columns; the "
                            "rest is not read.\n"),
              std::string::npos);
    // Values just long enough: one digit and one separator a value, no line end after the last.
    writeFile(dir.file("g.asc"), "ncols 2\nnrows 2\n" + corner + "1 2\n3 4");
    EXPECT_EQ(read(dir.file("g.asc"))(1, 2), 4.0f);
}

// Large grids (mapped storage) fill on every core and read and write a .flt the same way.
TEST_F(GridFilesTest, LargeGridsFillAndTravelWhole) {
    Grid g;
    ASSERT_EQ(g.allocate(1500, 1500, -9999.0f), 0);  // 9 MB
    EXPECT_EQ(std::count(g.begin(), g.end(), -9999.0f), g.size());
    for (int64_t c = 0; c < g.size(); c += 7) g.data()[c] = float(c % 1000);
    output();
    WRITEGRID(2, dir.file("big"), 1500, 1500, 0.0, 0.0, 1.0, -9999.0f, g, "", -1);
    Grid back = read(dir.file("big.flt"));
    ASSERT_EQ(back.size(), g.size());
    EXPECT_EQ(std::memcmp(back.data(), g.data(), size_t(g.size()) * 4), 0);
    const int64_t held = gridBytesHeld();
    back.release();
    EXPECT_EQ(gridBytesHeld(), held - 1500 * 1500 * 4);
}

// Grids that the machine cannot hold together are refused when they are allocated, with the
// allocation message, before any value is written.
TEST_F(GridFilesTest, AllocationPastTheMemoryLimitEndsWithTheAllocationMessage) {
    struct Reset {
        ~Reset() { setGridMemoryLimit(0); }
    } reset;
    setGridMemoryLimit(gridBytesHeld() + 1000000);
    Grid a, b;
    EXPECT_EQ(a.allocate(500, 400, -9999.0f), 0);  // 800000 bytes
    EXPECT_NE(b.allocate(200, 400), 0);            // 320000 more would pass the limit
    EXPECT_FALSE(b.allocated());
    EXPECT_EQ(b.allocate(100, 400), 0);  // 160000 more fit
    a.release();
    EXPECT_EQ(b.allocate(400, 400), 0);
    Grid c;
    const std::string out = fatal([&] { CHECKALLOCATION(c.allocate(1000, 1000, -9999.0f)); });
    EXPECT_NE(out.find("\nERROR - Could not allocate enough memory (RAM).\n"), std::string::npos) << out;
    // Sizes past any machine are refused with the system's own limit too.
    setGridMemoryLimit(0);
    EXPECT_NE(c.allocate(1000000000, 1000000000), 0);
    EXPECT_NE(c.allocate(2000000000, 100), 0);  // 800 GB
}

// Tables claimed beside the grids count with them against the same limit while the claim lives.
TEST_F(GridFilesTest, TablesClaimedBesideTheGridsCountWithThem) {
    struct Reset {
        ~Reset() { setGridMemoryLimit(0); }
    } reset;
    const int64_t before = gridBytesHeld();
    setGridMemoryLimit(before + 1000000);
    Grid a;
    ASSERT_EQ(a.allocate(500, 400), 0);  // 800000 bytes
    {
        MemoryClaim claim;
        std::vector<int32_t> table;
        EXPECT_NE(assignClaimed(table, 60000, int32_t(-1), claim), 0);  // 240000 more: past the limit
        EXPECT_TRUE(table.empty());
        EXPECT_EQ(claim.bytes(), 0);
        ASSERT_EQ(assignClaimed(table, 40000, int32_t(-1), claim), 0);  // 160000 fit
        EXPECT_EQ(table.size(), 40000u);
        EXPECT_EQ(table.back(), -1);
        EXPECT_EQ(gridBytesHeld(), before + 960000);
        Grid b;
        EXPECT_NE(b.allocate(101, 100), 0);  // 40400 more: the table's bytes count
        EXPECT_NE(claim.add(10000, 8), 0);
        EXPECT_EQ(claim.add(10000, 4), 0);
        MemoryClaim moved = std::move(claim);
        EXPECT_EQ(moved.bytes(), 200000);
        EXPECT_EQ(gridBytesHeld(), before + 1000000);
        // Byte counts past 64 bits are refused, whatever the limit.
        setGridMemoryLimit(0);
        EXPECT_EQ(moved.add(uint64_t(1) << 62, 4), 1);
        setGridMemoryLimit(before + 1000000);
    }
    EXPECT_EQ(gridBytesHeld(), before + 800000);  // the claims went with their scope
    Grid b;
    EXPECT_EQ(b.allocate(100, 100), 0);
}

TEST_F(GridFilesTest, ProjectionFiles) {
    const std::string asc = readFile(gmtest::dataPath("grids/rows.asc"));
    struct Case {
        const char* prjName;  // as it lies beside dem.asc; empty: none
        const char* fixture;
        std::string projection;
        std::string console;
    };
    const std::string projcs = "projcs[\"GDA94_MGA_zone_56\",GEOGCS[\"GCS_GDA_1994\"],UNIT[\"Meter\",1.0]]";
    const Case cases[] = {
        {"dem.prj", "grids/projcs.prj", projcs, "\nshp Projection: " + projcs + "\n"},
        {"DEM.PRJ", "grids/projcs.prj", projcs, "\nshp Projection: " + projcs + "\n"},
        {"dem.prj", "grids/geogcs_only.prj", "", "\nWARNING - Unable to find PROJCS line in "},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prjName);
        TempDir d;
        writeFile(d.file("dem.asc"), asc);
        if (*c.prjName) writeFile(d.file(c.prjName), readFile(gmtest::dataPath(c.fixture)));
        output();
        GridHeader h;
        h.projection = "left over";
        read(d.file("dem.asc"), h);
        EXPECT_EQ(h.projection, c.projection);
        const std::string out = output();
        if (*c.prjName) {
            EXPECT_NE(out.find("\nUsing " + d.file(c.prjName) + " for setting projection.\n"),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find(c.console), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("projection"), std::string::npos);
        }
    }
}

TEST_F(GridFilesTest, BackslashPathFindsProjectionBesideTheGrid) {
    writeFile(dir.file("dem.asc"), readFile(gmtest::dataPath("grids/rows.asc")));
    writeFile(dir.file("dem.prj"), "PROJCS[\"here\"]\n");
    GridHeader h;
    read(dir.str() + "\\dem.asc", h);
    EXPECT_EQ(h.projection, "PROJCS[\"here\"]");
    EXPECT_NE(output().find("\nUsing " + dir.str() + "\\dem.prj for setting projection.\n"),
              std::string::npos);
}

TEST_F(GridFilesTest, LongProjectionIsCutAndWrittenCut) {
    const std::string longLine = "PROJCS[\"" + std::string(1200, 'x') + "\"]";
    writeFile(dir.file("g.asc"), readFile(gmtest::dataPath("grids/rows.asc")));
    writeFile(dir.file("g.prj"), longLine + "\n");
    GridHeader h;
    Grid g = read(dir.file("g.asc"), h);
    ASSERT_EQ(h.projection.size(), 1000u);
    WRITEGRID(1, dir.file("out"), h.ncols, h.nrows, h.xllcorner, h.yllcorner, h.cellsize, h.NODATA_value, g,
              h.projection, 0);
    EXPECT_EQ(readFile(dir.file("out.prj")), longLine.substr(0, 1000) + "\n");
    // A blank projection writes no .prj.
    WRITEGRID(2, dir.file("noprj"), h.ncols, h.nrows, h.xllcorner, h.yllcorner, h.cellsize, h.NODATA_value, g,
              "   ", 0);
    EXPECT_FALSE(gmtest::fileExists(dir.file("noprj.prj")));
}

TEST_F(GridFilesTest, CornerAndCellSizeAsTheHeaderGivesThemAreWrittenSo) {
    // The header's text read in double beside the single-precision cell size, the centre forms
    // converted with it, and a grid written with them (as an .asc and as a .hdr) says them as
    // given; read again it gives the same lines. Sizes exact in single precision keep the text
    // they always had.
    struct Case {
        const char* lines;      // corner and cell size lines of the header
        double xll, yll, cell;  // as read
        const char* written;    // the corner and cell size lines written
    };
    const Case cases[] = {
        {"xllcorner 271000\nyllcorner 5862000\ncellsize 0.1\n", 271000.0, 5862000.0, 0.1,
         "xllcorner 271000.\nyllcorner 5862000.\ncellsize 0.1\n"},
        {"xllcorner 500000\nyllcorner 6000000\ncellsize 0.2\n", 500000.0, 6000000.0, 0.2,
         "xllcorner 500000.\nyllcorner 6000000.\ncellsize 0.2\n"},
        {"XLLCENTER 271000.05\nYLLCENTER 5862000.05\nCELLSIZE 0.1\n", 271000.0, 5862000.0, 0.1,
         "xllcorner 271000.\nyllcorner 5862000.\ncellsize 0.1\n"},
        {"xllcorner 0\nyllcorner 0\ndx 0.3\ndy 0.3\n", 0.0, 0.0, 0.3,
         "xllcorner 0.\nyllcorner 0.\ncellsize 0.3\n"},
        {"xllcorner 0\nyllcorner 0\ndx 5.0000001\ndy 4.9999999\n", 0.0, 0.0, 5.0,
         "xllcorner 0.\nyllcorner 0.\ncellsize 5.\n"},
        {"xllcorner 0\nyllcorner 0\ncellsize 2.5\n", 0.0, 0.0, 2.5,
         "xllcorner 0.\nyllcorner 0.\ncellsize 2.5\n"},
        {"xllcorner 0\nyllcorner 0\ncellsize 1e-4\n", 0.0, 0.0, 1e-4,
         "xllcorner 0.\nyllcorner 0.\ncellsize 0.0001\n"},
        {"xllcorner 271000.123456\nyllcorner -33.8688197\ncellsize 1234.5678901234\n", 271000.123456,
         -33.8688197, 1234.5678901234,
         "xllcorner 271000.123456\nyllcorner -33.8688197\ncellsize 1234.5678901234\n"},
        {"xllcorner 144.9\nyllcorner -38\ncellsize 0.008333333333333333\n", 144.9, -38.0,
         0.008333333333333333, "xllcorner 144.9\nyllcorner -38.\ncellsize 0.008333333333333333\n"},
        // The single-precision 0.1 as earlier versions wrote it stays so.
        {"xllcorner 0\nyllcorner 0\ncellsize 0.1000000015\n", 0.0, 0.0, 0.1000000015,
         "xllcorner 0.\nyllcorner 0.\ncellsize 0.1000000015\n"},
    };
    Grid g = makeGrid(1, 2, {1.0f, 2.0f});
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        for (const int format : {1, 2}) {
            // Each grid under names of its own: no output replaces a grid read before.
            const std::string in = dir.file("in" + std::to_string(++k)),
                              out = dir.file("out" + std::to_string(k));
            const std::string head = "ncols 2\nnrows 1\n" + std::string(c.lines) + "NODATA_value -9999\n";
            if (format == 1) {
                writeFile(in + ".asc", head + "1 2\n");
            } else {
                writeFile(in + ".hdr", head + "byteorder LSBFIRST\n");
                writeFile(in + ".flt", std::string("\0\0\x80\x3f\0\0\0\x40", 8));
            }
            const std::string ext = format == 1 ? ".asc" : ".flt";
            GridHeader h;
            read(in + ext, h);
            EXPECT_EQ(h.xllcorner, c.xll);
            EXPECT_EQ(h.yllcorner, c.yll);
            EXPECT_EQ(h.cellsize8, c.cell);
            EXPECT_EQ(h.cellsize, float(c.cell));  // single precision as ever
            EXPECT_EQ(gridLines(h).cellSize, c.cell);
            WRITEGRID(format, out, 2, 1, h.xllcorner, h.yllcorner, gridLines(h).cellSize, h.NODATA_value, g,
                      "", 1);
            const std::string written = readFile(out + (format == 1 ? ".asc" : ".hdr"));
            EXPECT_EQ(written.substr(0, written.find("NODATA")),
                      "ncols 2\nnrows 1\n" + std::string(c.written));
            GridHeader again;
            read(out + ext, again);
            EXPECT_EQ(again.cellsize8, c.cell);
            EXPECT_EQ(again.xllcorner, c.xll);
        }
    }
    // Sizes and corners made from them: three cells of 0.1 are 0.3 (not 0.30000000000000004),
    // the single-precision 0.1 keeps its digits.
    EXPECT_EQ(headerCellSizeText(3 * 0.1), "0.3");
    EXPECT_EQ(headerCellSizeText(double(0.1f)), "0.1000000015");
    EXPECT_EQ(headerCellSizeText(5.0), "5.");
    EXPECT_EQ(headerCornerText(0.0 + 3 * 0.1), "0.3");
    EXPECT_EQ(headerCornerText(271000.0 + 30 * 0.1), "271003.");
    EXPECT_EQ(headerCornerText(-1.0e30), core::areal8InFull(-1.0e30));
    // A measured spacing is written in the AREAL8 form.
    EXPECT_EQ(areal8Value(271000.1 - 271000.0), 0.1);
}

TEST_F(GridFilesTest, WrittenAsciiForm) {
    Grid g = makeGrid(2, 3, {1.5f, -9999.0f, 12.25f, 0.0f, 0.3f, -2.0f});
    WRITEGRID(1, dir.file("w"), 3, 2, 312345.5, 6250000.0, 10.0, -9999.0f, g, "PROJCS[\"x\"]   ", -1);
    EXPECT_EQ(readFile(dir.file("w.asc")),
              "ncols 3\nnrows 2\nxllcorner 312345.5\nyllcorner 6250000.\ncellsize 10.\nNODATA_value -9999.0\n"
              "     1.500 -9999.000    12.250\n     0.000     0.300    -2.000\n");
    EXPECT_EQ(readFile(dir.file("w.prj")), "PROJCS[\"x\"]\n");
    EXPECT_EQ(output(),
              "\nTrying to open file " + dir.file("w.asc") + "...OK.  File Unit:1001\n" +
                  "\nWriting ASC grid...\n\nFinished writing ASC grid.\n...Closed File Unit:1001\n" +
                  "\nTrying to open file " + dir.file("w.prj") + "...OK.  File Unit:1001\n" +
                  "...Closed File Unit:1001\n");

    // Values 0..5 with NODATA -9999: fields of nd + 7; decimals 0 end with the point. The
    // single-precision cell size 0.1 widened to double keeps its own digits.
    Grid h = makeGrid(1, 3, {12.0f, 0.4f, -9999.0f});
    WRITEGRID(1, dir.file("d0"), 3, 1, 0.0, -0.5, double(0.1f), -9999.0f, h, "", 0);
    EXPECT_EQ(readFile(dir.file("d0.asc")),
              "ncols 3\nnrows 1\nxllcorner 0.\nyllcorner -0.5\ncellsize 0.1000000015\nNODATA_value -9999.0\n"
              "    12.     0. -9999.\n");
    // Values that are no finite number (only arithmetic past the single-precision range makes
    // them) are written as NODATA_value, in fields wide enough for it, with one warning.
    Grid n = makeGrid(
        1, 3, {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), 1.0f});
    WRITEGRID(1, dir.file("nan"), 3, 1, 0.0, 0.0, 1.0, -9999.0f, n, "", 1);
    EXPECT_NE(readFile(dir.file("nan.asc")).find("\n -9999.0 -9999.0     1.0\n"), std::string::npos)
        << readFile(dir.file("nan.asc"));
    EXPECT_NE(
        output().find(
            "\nWARNING - 2 values for " + dir.file("nan") +
            ".asc beyond the single-precision range or not a number, written as NODATA_value -9999.0.\n"),
        std::string::npos);
    Grid back = read(dir.file("nan.asc"));
    EXPECT_EQ(values(back), (std::vector<float>{-9999.0f, -9999.0f, 1.0f}));
    EXPECT_EQ(output().find("WARNING"), std::string::npos);
}

// Values that are no finite single-precision number become the grid's NODATA_value, in both
// formats, with one warning per grid giving the count; a NODATA_value that is no finite number
// is refused with the header error.
TEST_F(GridFilesTest, NonFiniteValuesAreNoValue) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string asc;         // the value rows of an ASCII grid, or empty
        std::vector<float> flt;  // else the values of a .flt
        std::vector<float> expected;
        int warned;  // the count the warning gives (0: no warning)
    };
    const std::string header = "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -99\n";
    const std::vector<Case> cases = {
        {"1 2 3\n", {}, {1, 2, 3}, 0},
        {"1e39 2 -1e308\n", {}, {-99, 2, -99}, 2},
        {"nan -inf Infinity\n", {}, {-99, -99, -99}, 3},
        {"3.4e38 -3.4e38 1e-50\n", {}, {3.4e38f, -3.4e38f, 0.0f}, 0},  // in range; below it rounds to 0
        {"", {nan, 1, -inf}, {-99, 1, -99}, 2},
        {"", {std::bit_cast<float>(0xffc00001u), inf, 5}, {-99, -99, 5}, 2},  // any NaN pattern
        {"", {std::numeric_limits<float>::max(), 0, -0.0f}, {std::numeric_limits<float>::max(), 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asc.empty() ? "flt" : c.asc);
        std::string name;
        if (!c.asc.empty()) {
            name = dir.file("v.asc");
            writeFile(name, header + c.asc);
        } else {
            writeFile(dir.file("v.hdr"), header + "byteorder LSBFIRST\n");
            std::string bytes(12, '\0');
            std::memcpy(bytes.data(), c.flt.data(), 12);
            writeFile(dir.file("v.flt"), bytes);
            name = dir.file("v.flt");
        }
        output();
        EXPECT_EQ(values(read(name)), c.expected);
        const std::string said = output();
        const std::string warning =
            "\nWARNING - " + std::to_string(c.warned) + (c.warned == 1 ? " value" : " values") + " of " +
            name + " not finite or beyond the single-precision range, taken as NODATA_value -99.0.\n";
        if (c.warned > 0) {
            EXPECT_NE(said.find(warning), std::string::npos) << said;
            EXPECT_EQ(said.find("WARNING"), said.rfind("WARNING")) << said;
        } else {
            EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
        }
        core::resetUnits();
    }
    // GDAL's NODATA_value for float grids rounds to the largest float: a value, not refused.
    writeFile(dir.file("g.asc"),
              "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
              "NODATA_value -3.4028234663852886e+38\n-3.4028234663852886e+38 1\n");
    output();
    GridHeader gh;
    EXPECT_EQ(values(read(dir.file("g.asc"), gh)),
              (std::vector<float>{-std::numeric_limits<float>::max(), 1.0f}));
    EXPECT_EQ(gh.NODATA_value, -std::numeric_limits<float>::max());
    EXPECT_EQ(output().find("WARNING"), std::string::npos);
    core::resetUnits();
    for (const char* nodata : {"nan", "inf", "-1e39"}) {
        SCOPED_TRACE(nodata);
        writeFile(dir.file("n.asc"), "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value " +
                                         std::string(nodata) + "\n1\n");
        GridHeader h;
        const std::string out = fatal([&] { READGRIDHEADER(dir.file("n.asc"), h); });
        EXPECT_NE(out.find("ERROR 2334 - Reading Grid file header information.\nLine = NODATA_value " +
                           std::string(nodata) + "\n"),
                  std::string::npos)
            << out;
        core::resetUnits();
    }
}

// The extreme of single precision printed with fewer digits than it needs, as a header's marker
// in an ASCII grid and in the .hdr of a .flt alike: the marker is the extreme, and so are the
// cells of the extreme in full or printed as the header prints it; other numbers stay values.
// The older header routine takes its marker the same way.
TEST_F(GridFilesTest, TheExtremePrintedShortIsTheMarkerInEveryHeader) {
    const float ext = std::numeric_limits<float>::max();
    const struct {
        const char* marker;
        float expected;
    } cases[] = {{"-3.40282e+38", -ext}, {"-3.4028e+38", -ext}, {"3.40282e+38", ext}, {"-3.4e+38", -3.4e38f}};
    const std::string top = "ncols 4\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        const float asWritten = std::strtof(c.marker, nullptr);
        const float sign = c.expected < 0 ? -1.0f : 1.0f;
        const std::vector<float> cells{sign * ext, asWritten, 2.5f, -3.0e38f};
        const bool taken = std::fabs(c.expected) == ext;
        const std::vector<float> expected{taken ? c.expected : sign * ext, c.expected, 2.5f, -3.0e38f};
        writeFile(dir.file("r.asc"), top + c.marker + "\n" + (sign < 0 ? "-" : "") +
                                         "3.4028234663852886e+38 " + c.marker + " 2.5 -3e38\n");
        writeFile(dir.file("r.hdr"), top + c.marker + "\nbyteorder LSBFIRST\n");
        std::string bytes(16, '\0');
        std::memcpy(bytes.data(), cells.data(), 16);
        writeFile(dir.file("r.flt"), bytes);
        for (const char* grid : {"r.asc", "r.flt"}) {
            GridHeader h;
            EXPECT_EQ(values(read(dir.file(grid), h)), expected) << grid;
            EXPECT_EQ(h.NODATA_value, c.expected) << grid;
            core::resetUnits();
        }
        int unit = 0;
        core::OPENFREEUNIT(unit, "I ", dir.file("r.asc"));
        int nrows = 0, ncols = 0;
        double xll = 0, yll = 0;
        float cellsize = 0, nodata = 0;
        READASCIIGRIDHEADER(unit, "r.asc", nrows, ncols, xll, yll, cellsize, nodata);
        EXPECT_EQ(nodata, c.expected);
        core::CLOSER(unit);
        output();
    }
}

// The marker of a header read quietly, ahead of its grid: the NODATA_value READGRIDHEADER takes
// (its keyword anywhere on a line, in any case; after the other lines of a .hdr; -9999 without
// one; the extreme printed short is the extreme), with nothing said and no unit taken; false
// where the header cannot be opened or its marker is refused.
TEST_F(GridFilesTest, HeaderMarkerReadQuietly) {
    const std::string top = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    const struct {
        const char* label;
        std::string asc;  // "" for none written
        std::string hdr;  // "" for none written (and no .flt)
        bool read;
        float marker;
    } cases[] = {
        {"ascii grid", top + "NODATA_value -999\n1 2\n", "", true, -999.0f},
        {"keyword in another case", top + "nodata_VALUE 0 \n1 2\n", "", true, 0.0f},
        {"no marker", top + "1 2\n", "", true, -9999.0f},
        {"extreme printed short", top + "NODATA_value -3.40282e+38\n1 2\n", "", true,
         -std::numeric_limits<float>::max()},
        {"hdr, marker after the byte order", "", top + "byteorder LSBFIRST\nNODATA_value 1e30\n", true,
         1e30f},
        {"no such grid", "", "", false, 0.0f},
        {"marker not a number", top + "NODATA_value abc\n1 2\n", "", false, 0.0f},
        {"marker not finite", top + "NODATA_value nan\n1 2\n", "", false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir here;
        std::string name = here.file("g.asc");
        if (!c.asc.empty()) writeFile(name, c.asc);
        if (!c.hdr.empty()) {
            name = here.file("g.flt");
            writeFile(here.file("g.hdr"), c.hdr);
            writeFile(name, std::string(8, '\0'));
        }
        float marker = 12345.0f;
        EXPECT_EQ(peekNodataValue(name, marker), c.read);
        EXPECT_EQ(output(), "");
        if (!c.read) {
            EXPECT_EQ(marker, 12345.0f);
            continue;
        }
        EXPECT_EQ(marker, c.marker);
        // As READGRIDHEADER reads it, on the first unit of the pool: the peek holds none.
        GridHeader h;
        READGRIDHEADER(name, h);
        EXPECT_EQ(h.NODATA_value, marker);
        EXPECT_EQ(h.unit, 1001);
        core::resetUnits();
        output();
    }
}

// Reading and writing ASCII grids on several cores gives exactly what one core gives: the same
// values, bytes, console text (progress numbers included) and errors, whatever the layout.
TEST_F(GridFilesTest, AsciiOnSeveralCoresMatchesOneCore) {
    const SeveralCoreAscii restore;  // the small layouts go through the several-core routines too
    const std::string header = "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    std::string tall = "ncols 1\nnrows 2500\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (int k = 0; k < 2500; ++k) tall += std::to_string(k) + ".5\n";
    const std::string layouts[] = {
        header + "1 2 3 4\n5 6 7 8\n9 10 11 12\n",
        header + "1,2,3,4\r\n5, 6 ,7,8\r\n9\t10 11 1.2e1\r\n",
        header + "1 2\n3 4\n5 6 7 8\n9 10 11 12\n",        // a row wrapped over two lines
        header + "1 2 3 4\n\n5 6 7 8\n   \n9 10 11 12\n",  // empty lines between rows
        header + "1 2 3 4 99 x\n5 6 7 8 /\n9 10 11 12\nrest is not read\n",
        header + "1 2 3 4\n5 6 7 8\n9 10 11 12",                // no end on the last line
        header + "1 2 3 4\n5 6 7 8\n",                          // a row missing
        header + "1 2 3 4\n5 x 7 8\n9 10 11 12\n",              // no number
        header + "1 2 3 4\n5,,7 8\n9 10 11 12\n",               // an empty item
        header + "1 2 3 4\n,5 6 7 8\n9 10 11 12\n",             // a leading comma
        header + "1 2 3 4\n5 6 7 8 9 10 11 12\n",               // two rows on one line
        header + "1 nan 3 4\n5 6 1e39 8\n-inf 10 11 -1e300\n",  // values that are no value
        header + "1 nan 3\n4\n5 6 1e39 8\n9 10 11 12\n",        // the same, wrapped
        header + "1 2 3 4\r5 6 7 8\r9 10 11 12\r",              // lines ended by CRs alone
        header + "1 2 3 4\r99 98\n5 6 7 8\n9 10 11 12\n",       // a CR alone after a row's values
        tall,
    };
    for (const std::string& text : layouts) {
        SCOPED_TRACE(text.substr(0, 120));
        writeFile(dir.file("l.asc"), text);
        std::string outputs[2];
        std::vector<float> got[2];
        for (int w : {1, 3}) {
            platform::setWorkerCount(w);
            output();
            try {
                got[w == 3] = values(read(dir.file("l.asc")));
            } catch (const FatalExit&) {
                got[w == 3] = {-1.0f};
            }
            outputs[w == 3] = output();
            core::resetUnits();
        }
        EXPECT_EQ(outputs[1], outputs[0]);
        ASSERT_EQ(got[1].size(), got[0].size());
        EXPECT_EQ(std::memcmp(got[1].data(), got[0].data(), got[0].size() * 4), 0);
    }
    // A grid over several blocks (over three blocks of the reader, 12 MB): written and read back
    // the same.
    const int ncols = kSmallBlocks ? 8 : 1100;
    Grid g;
    ASSERT_EQ(g.allocate(1500, ncols), 0);
    for (int64_t c = 0; c < g.size(); ++c) g.data()[c] = c % 97 == 0 ? -9999.0f : float(c % 100003) * 0.37f;
    std::string written[2], said[2];
    for (int w : {1, 3}) {
        platform::setWorkerCount(w);
        output();
        WRITEGRID(1, dir.file("g"), ncols, 1500, 0.0, 0.0, 1.0, -9999.0f, g, "", 3);
        said[w == 3] = output();
        written[w == 3] = readFile(dir.file("g.asc"));
    }
    EXPECT_GT(written[0].size(), 3 * kAsciiReadBlock);
    EXPECT_TRUE(written[0] == written[1]);
    EXPECT_EQ(said[1], said[0]);
    EXPECT_NE(said[0].find("    1000\n"), std::string::npos) << said[0];
    writeFile(dir.file("three.asc"), written[1]);
    // The same text with every 7th line wrapped: the several-core reader hands over to the
    // one-pass reader and still gets every value.
    std::string wrapped;
    std::size_t line = 0;
    for (std::size_t at = 0; at < written[0].size();) {
        std::size_t nl = written[0].find('\n', at);
        std::string l = written[0].substr(at, nl - at);
        if (++line > 6 && line % 7 == 0) l.insert(l.size() / 2 / 10 * 10, "\n");
        wrapped += l + "\n";
        at = nl + 1;
    }
    writeFile(dir.file("wrapped.asc"), wrapped);
    for (const char* name : {"three.asc", "wrapped.asc"}) {
        for (int w : {1, 3}) {
            SCOPED_TRACE(std::string(name) + " on " + std::to_string(w));
            platform::setWorkerCount(w);
            Grid back = read(dir.file(name));
            ASSERT_EQ(back.size(), g.size());
            for (int64_t c = 0; c < g.size(); c += 1013) ASSERT_NEAR(back.data()[c], g.data()[c], 0.001f);
            platform::setWorkerCount(1);
            Grid one = read(dir.file(name));
            EXPECT_EQ(std::memcmp(back.data(), one.data(), size_t(g.size()) * 4), 0);
        }
    }
}

// A text with its line feeds made another line end.
std::string lineEndsMade(const std::string& text, const std::string& end) {
    std::string out;
    for (const char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

TEST_F(GridFilesTest, LinesEndingInLfCrLfCrCrLfOrACrAloneReadTheSameGrid) {
    // Each text with CRLFs, CR CR LFs, CR CR CR LFs or CRs alone for its line feeds reads as it
    // does with line feeds, on one core and on three (where the one-pass reader takes over a text
    // of CRs alone): the same values and the same console text, surplus values counted alike.
    const SeveralCoreAscii restore;
    const std::string header = "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -1\n";
    const std::string ends[] = {"\r\n", "\r\r\n", "\r\r\r\n", "\r"};
    std::vector<std::pair<std::string, std::string>> texts;  // the LF text and another ending
    for (const std::string& text : {
             header + "1 2 3 4\n5 6 7 8\n9 10 11 12\n",
             header + "1 2\n3 4\n5 6 7 8\n9 10 11 12",              // a row wrapped, no last line end
             header + "1 2 3 4\n\n5 6 7 8\n   \n9 10 11 12\n\n",    // empty lines
             header + "1 2 3 4 99 x\n5 6 7 8 /\n9 10 11 12\n13\n",  // surplus values
         }) {
        for (const std::string& end : ends) texts.emplace_back(text, lineEndsMade(text, end));
    }
    // A text over more than one read block whose value lines are 64 bytes long, line end
    // included, with a word after the values now and then. With CRs and a LF, the first value line
    // is longer by 1 to 3 bytes, so that each block ends inside the line end of a line, after each
    // of its CRs (the rest begins the next block); with CRs alone, a CR ends each block. A block
    // holds a whole number of lines, so the blocks after the first end where the first does (or,
    // on three cores, at a line end), and a few blocks show all that many would.
    const int nrows = int(kAsciiReadBlock / 64) + 464, ncols = 6;
    const int wordEvery = nrows / 66;
    const std::string tallHeader =
        "ncols 6\nnrows " + std::to_string(nrows) + "\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    for (const std::string& end : ends) {
        for (std::size_t longer = end == "\r" ? 0 : 1; longer < end.size(); ++longer) {
            std::string tall = tallHeader;
            std::string other = lineEndsMade(tallHeader, end);
            for (int r = 0; r < nrows; ++r) {
                std::string line;
                for (int c = 0; c < ncols; ++c) line += std::to_string((r * ncols + c) % 99991) + ".25 ";
                if (r % wordEvery == 0) line += "w";
                line.resize(64 - end.size() + (r == 0 ? longer : 0), ' ');
                other += line + end;
                line.resize(63, ' ');
                tall += line + "\n";
            }
            texts.emplace_back(tall, other);
        }
    }
    for (const auto& [lf, other] : texts) {
        SCOPED_TRACE(testing::PrintToString(other.substr(0, 100)));
        writeFile(dir.file("e.asc"), lf);
        platform::setWorkerCount(1);
        output();
        const std::vector<float> want = values(read(dir.file("e.asc")));
        const std::string said = output();
        core::resetUnits();
        EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
        writeFile(dir.file("e.asc"), other);
        for (int w : {1, 3}) {
            SCOPED_TRACE(std::to_string(w) + " cores");
            platform::setWorkerCount(w);
            output();
            EXPECT_TRUE(values(read(dir.file("e.asc"))) == want);
            EXPECT_EQ(output(), said);
            core::resetUnits();
        }
    }
}

TEST_F(GridFilesTest, MarksAtLinesStartsReadTheSameGrid) {
    // Grids joined from texts that each began with the byte-order mark, or with the mark written
    // twice: a mark at the start of a header line or a value line (the first included, two on one,
    // one on an empty line) reads as without it, on one core and on three (each reader passes it
    // over); one inside a line is no value, the same on both.
    const SeveralCoreAscii restore;
    const std::string mark = "\xEF\xBB\xBF";
    const std::string header = "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    const std::string rows = "1 2 3 4\n5 6 7 8\n9 10 11 12\n";
    const std::string marked[] = {
        mark + mark + "ncols 4\nnrows 3\n" + mark + "xllcorner 0\nyllcorner 0\ncellsize 1\n" + rows,
        header + mark + "1 2 3 4\r\n" + mark + mark + "5 6 7 8\r\n" + mark + "\r\n" + mark + "9 10 11 12\r\n",
        header + mark + "1 2\r" + mark + "3 4\r" + mark + "5 6 7 8\r9 10 11 12",
    };
    writeFile(dir.file("m.asc"), header + rows);
    platform::setWorkerCount(1);
    output();
    const std::vector<float> want = values(read(dir.file("m.asc")));
    const std::string said = output();
    core::resetUnits();
    ASSERT_EQ(said.find("ERROR"), std::string::npos) << said;
    for (const std::string& text : marked) {
        SCOPED_TRACE(testing::PrintToString(text));
        writeFile(dir.file("m.asc"), text);
        for (int w : {1, 3}) {
            SCOPED_TRACE(std::to_string(w) + " cores");
            platform::setWorkerCount(w);
            EXPECT_TRUE(values(read(dir.file("m.asc"))) == want);
            EXPECT_EQ(output(), said);
            core::resetUnits();
        }
    }
    writeFile(dir.file("m.asc"), header + "1 2 " + mark + "3 4\n5 6 7 8\n9 10 11 12\n");
    for (int w : {1, 3}) {
        platform::setWorkerCount(w);
        EXPECT_NE(fatal([&] { read(dir.file("m.asc")); }).find("ERROR 2334 - Reading Grid file data."),
                  std::string::npos);
        core::resetUnits();
    }
}

// Values past the grid of the header (a hand-edited nrows too small, a row too long) are read as
// far as the grid goes, the same on one core and on several. A row begins on a fresh line, so a
// line that holds more than its row gets a warning naming the first such line (whatever its line
// ends); values after the last row get the warning that counts them; blanks and empty lines after
// the last row are no values. A row with a value too few takes the next line's first value and
// leaves the rest of that line.
TEST_F(GridFilesTest, SurplusValuesAreSaidWhereTheyStand) {
    const SeveralCoreAscii restore;  // the several-core reader for small grids too
    const std::string header =
        "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\n";  // values from line 6
    const std::string rows = "1 2 3 4\n5 6 7 8\n9 10 11 12\n";
    std::vector<float> twelve(12);
    for (int k = 0; k < 12; ++k) twelve[std::size_t(k)] = float(k + 1);
    const std::vector<float> shortRow = {1, 2, 3, 5, 9, 10, 11, 12, 13, 14, 15, 16};
    // A long file whose header gives fewer rows than it holds, the same with a value more on
    // every line, and one line long deep in it: the surplus spans the blocks of the several-core
    // reader.
    std::string tallHeader = "ncols 1\nnrows 2000\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    std::string tall = tallHeader, tallWide = tallHeader, tallOneLong = tallHeader;
    std::vector<float> tallValues;
    for (int k = 0; k < 2500; ++k) {
        tall += std::to_string(k) + ".5\n";
        tallWide += std::to_string(k) + ".5 -1\n";
        if (k < 2000) tallOneLong += std::to_string(k) + (k == 1500 ? ".5 7 8\n" : ".5\n");
        if (k < 2000) tallValues.push_back(float(k) + 0.5f);
    }
    auto crs = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', '\r');
        return text;
    };
    auto crlfs = [](const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    struct Case {
        const char* what;
        std::string text;
        std::int64_t longLine;   // the first line that holds more than its row; 0 when none
        std::int64_t longLines;  // how many lines do
        std::int64_t surplus;    // values after the last row
        const std::vector<float>& values;
    };
    const Case cases[] = {
        {"exactly the grid", header + rows, 0, 0, 0, twelve},
        {"no line end after the last row", header + "1 2 3 4\n5 6 7 8\n9 10 11 12", 0, 0, 0, twelve},
        {"blanks and empty lines after the last row", header + rows + "\n  \n\t\r\n\n   ", 0, 0, 0, twelve},
        {"a row more", header + rows + "13 14 15 16\n", 0, 0, 4, twelve},
        {"a value after the end", header + rows + "\n17", 0, 0, 1, twelve},
        {"a row longer than ncols", header + "1 2 3 4 99\n5 6 7 8\n9 10 11 12\n", 6, 1, 0, twelve},
        {"the last row longer", header + "1 2 3 4\n5 6 7 8\n9 10 11 12 13,14\n", 8, 1, 0, twelve},
        {"two rows longer", header + "1 2 3 4\n5 6 7 8 0\n9 10 11 12 13,14\n", 7, 2, 0, twelve},
        {"a wrapped row ending long", header + "1 2\n3 4 5\n5 6 7 8\n9 10 11 12\n", 7, 1, 0, twelve},
        {"a row longer and a value after the end", header + "1 2 3 4\n5 6 7 8 0\n9 10 11 12\n\n17\n", 7, 1, 1,
         twelve},
        {"a row longer, lines ending in CRs", crs(header + "1 2 3 4\n5 6 7 8 0\n9 10 11 12\n"), 7, 1, 0,
         twelve},
        {"a row longer, lines ending in CRLFs, a byte-order mark first",
         "\xEF\xBB\xBF" + crlfs(header + "1 2 3 4\n\n5 6 7 8 0\n9 10 11 12\n"), 8, 1, 0, twelve},
        {"a row shorter, a row more", header + "1 2 3\n5 6 7 8\n9 10 11 12\n13 14 15 16\n", 7, 1, 0,
         shortRow},
        {"500 rows more", tall, 0, 0, 500, tallValues},
        {"500 rows more, every line long", tallWide, 6, 2000, 500 * 2, tallValues},
        {"one line long deep in the values", tallOneLong, 6 + 1500, 1, 0, tallValues},
        {"the same, lines ending in CRs", crs(tallOneLong), 6 + 1500, 1, 0, tallValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("s.asc"), c.text);
        const std::int64_t cells = std::int64_t(c.values.size());
        const std::string size = cells == 12 ? "3 rows by 4 columns" : "2000 rows by 1 columns";
        std::string expected;
        if (c.longLines > 0)
            expected += "WARNING - Line " + std::to_string(c.longLine) + " of " + dir.file("s.asc") +
                        " holds more values than the " + (cells == 12 ? "4" : "1") +
                        " columns of its row; the rest of that line is not read" +
                        (c.longLines == 1 ? std::string(".")
                         : c.longLines == 2
                             ? std::string(", nor that of 1 more line like it.")
                             : ", nor that of " + std::to_string(c.longLines - 1) + " more lines like it.") +
                        "\n";
        if (c.surplus > 0 && c.longLines == 0)
            expected += "WARNING - The file " + dir.file("s.asc") + " holds " +
                        std::to_string(cells + c.surplus) + " values, " + std::to_string(c.surplus) +
                        " more than the " + std::to_string(cells) + " values of " + size +
                        "; the rest is not read.\n";
        if (c.surplus > 0 && c.longLines > 0)
            expected += "WARNING - The file " + dir.file("s.asc") + " holds " + std::to_string(c.surplus) +
                        (c.surplus == 1 ? " value" : " values") + " after its last row (" + size +
                        "); the rest is not read.\n";
        for (int w : {1, 3}) {
            SCOPED_TRACE(std::to_string(w) + " cores");
            platform::setWorkerCount(w);
            output();
            EXPECT_EQ(values(read(dir.file("s.asc"))), c.values);
            EXPECT_EQ(warningLines(output()), expected);
        }
    }
    // A row with a value too few and nothing after the grid's lines runs out of values, as it did.
    writeFile(dir.file("t.asc"), header + "1 2 3\n5 6 7 8\n9 10 11 12\n");
    output();
    const std::string out = fatal([&] { read(dir.file("t.asc")); });
    EXPECT_NE(out.find("\nERROR 2334 - Reading Grid file data."), std::string::npos) << out;
    EXPECT_EQ(warningLines(out), "");
}

TEST_F(GridFilesTest, FltRoundTripIsBitForBit) {
    const std::vector<float> special = {-9999.0f,
                                        -0.0f,
                                        0.1f,
                                        std::numeric_limits<float>::denorm_min(),
                                        std::numeric_limits<float>::max(),
                                        -1.0e-30f,
                                        std::numeric_limits<float>::quiet_NaN(),
                                        3.0e38f};
    Grid g;
    ASSERT_EQ(g.allocate(37, 23), 0);
    for (int64_t k = 0; k < g.size(); ++k)
        g.data()[k] = k < int64_t(special.size()) ? special[size_t(k)] : float(k) * 0.37f - 100.0f;
    WRITEGRID(2, dir.file("b"), 23, 37, 100.25, -50.0, 2.5, -9999.0f, g, "", 3);
    EXPECT_EQ(readFile(dir.file("b.hdr")),
              "ncols 23\nnrows 37\nxllcorner 100.25\nyllcorner -50.\ncellsize 2.5\nNODATA_value -9999.0\n"
              "byteorder LSBFIRST\n");
    const std::string bytes = readFile(dir.file("b.flt"));
    ASSERT_EQ(bytes.size(), size_t(37 * 23 * 4));
    // Little-endian, northernmost row first: -9999.0 is 0xC61C3C00.
    EXPECT_EQ(std::memcmp(bytes.data(), "\x00\x3c\x1c\xc6", 4), 0);
    const std::string out = output();
    EXPECT_NE(out.find("\nWriting FLT grid...\nFinished writing FLT grid.\n"), std::string::npos);

    // Read back through an upper-case extension; the .hdr is found beside it.
    std::rename(dir.file("b.flt").c_str(), dir.file("b.FLT").c_str());
    GridHeader h;
    Grid back = read(dir.file("b.FLT"), h);
    EXPECT_EQ(h.format, 2);
    EXPECT_EQ(h.xllcorner, 100.25);
    ASSERT_EQ(back.size(), g.size());
    // Every finite value comes back bit for bit; the NaN is written as NODATA, with a warning.
    EXPECT_NE(out.find("\nWARNING - 1 value for " + dir.file("b") + ".flt beyond"), std::string::npos) << out;
    g.data()[6] = -9999.0f;
    EXPECT_EQ(std::memcmp(back.data(), g.data(), size_t(g.size()) * 4), 0);
}

// Values to patch in a large grid: only their pieces go out from a copy; every other value is
// written bit for bit, and the grid in memory keeps its values.
TEST_F(GridFilesTest, FltValuesPastTheFloatRangeAcrossPieces) {
    Grid g;
    ASSERT_EQ(g.allocate(1500, 2000), 0);  // three pieces of a million values
    for (int64_t k = 0; k < g.size(); ++k) g.data()[k] = float(k % 9973) * 0.25f;
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<int64_t> at = {0, 1048575, 1048576, 2999999};
    for (int64_t k : at) g.data()[k] = k % 2 ? -inf : std::numeric_limits<float>::quiet_NaN();
    WRITEGRID(2, dir.file("p"), 2000, 1500, 0.0, 0.0, 1.0, -99.0f, g, "", 3);
    EXPECT_NE(output().find("\nWARNING - 4 values for " + dir.file("p") + ".flt beyond"), std::string::npos);
    const std::string bytes = readFile(dir.file("p.flt"));
    ASSERT_EQ(bytes.size(), std::size_t(g.size()) * 4);
    std::vector<float> written(std::size_t(g.size()));
    std::memcpy(written.data(), bytes.data(), bytes.size());
    for (int64_t k : at) {
        EXPECT_EQ(written[std::size_t(k)], -99.0f) << k;
        EXPECT_FALSE(std::isfinite(g.data()[k])) << k;
        written[std::size_t(k)] = g.data()[k];
    }
    EXPECT_EQ(std::memcmp(written.data(), g.data(), bytes.size()), 0);
}

// Notes `cells` of g as a kernel does that gives each the value nodata and then (a later maximum)
// the value the cell holds.
void noteCells(Grid& g, float nodata, const std::vector<int>& cells) {
    const OutputCells out = OutputCells::further(g, nodata);
    for (int k : cells) {
        const float v = out[std::size_t(k)];
        out.put(std::size_t(k), nodata, true);
        out.put(std::size_t(k), v, true);
    }
}

// The NODATA value a grid is written with: its own while no cell with a value is written as it;
// else -9999 where free, else a whole number below the smallest value, above the greatest, or
// down from -10000. A cell with a value is one that differs from NODATA, or a noted one.
TEST_F(GridFilesTest, NodataValueTakenByAValueIsReplaced) {
    const float max = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        std::vector<float> cells;
        std::vector<int> noted;  // storage positions noted as values
        float nodata;
        int decimals;  // -1: a binary grid
        float marker;  // the NODATA value written
        int64_t taken;
    };
    const std::vector<Case> cases = {
        {"nothing noted", {0, 1, 2}, {}, 0, 3, 0, 0},
        {"a note on a cell that no longer holds nodata", {0, 1, 2}, {1}, 0, 3, 0, 0},
        {"-9999 free", {0, 0, 2}, {1}, 0, 3, -9999, 1},
        {"-9999 taken: below the smallest", {0, -9999, 0, 2.5f}, {2}, 0, 3, -10000, 1},
        {"nodata -9999 itself taken", {-9999, -9999, 7}, {0}, -9999, -1, -10000, 1},
        {"below the smallest cell: a whole number", {0, -9999, -20000.5f}, {0}, 0, -1, -20002, 1},
        {"the lowest float: above the greatest", {0, -9999, -max, 5.5f}, {0}, 0, -1, 7, 1},
        {"both ends and -9999: down from -10000", {0, -9999, -max, max, -10000}, {0}, 0, -1, -10001, 1},
        {"past 2^24 the next float below", {0, -9999, -3e9f}, {0}, 0, -1, std::nextafter(-3e9f, -max), 1},
        // ASCII: a value whose text reads back as nodata is taken, noted or not.
        {"0.0004 written 0.000", {0, 0.0004f, -0.0003f, 0.0006f}, {}, 0, 3, -9999, 2},
        {"0.0004 written with 4 decimals", {0, 0.0004f}, {}, 0, 4, 0, 0},
        {"0.0004 in a binary grid", {0, 0.0004f}, {}, 0, -1, 0, 0},
        {"the float below -9999 reads as -9999 with 2 decimals",
         {0, 0, std::nextafter(-9999.0f, -max)},
         {1},
         0,
         2,
         -10001,
         1},
        {"-0 is 0", {0, -0.0f}, {1}, 0, -1, -9999, 1},
        // Under the extreme, a value printed short reads back as it, in either format; a marker
        // that far out is the extreme read back, so a value out there takes it.
        {"a value out at the extreme, binary", {-max, -3.4028e38f, 5}, {}, -max, -1, -9999, 1},
        {"a value out at the extreme, ASCII", {-max, -3.4028e38f, 5}, {}, -max, 3, -9999, 1},
        {"below the smallest is as far out as the extreme", {0, -9999, -3.4028e38f}, {0}, 0, -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g = makeGrid(1, int(c.cells.size()), {});
        std::copy(c.cells.begin(), c.cells.end(), g.begin());
        noteCells(g, c.nodata, c.noted);
        const gridio::ValueRange range =
            gridio::valueRange(g, c.nodata, gridio::nearNodataBound(c.nodata, c.decimals));
        int64_t taken = -1;
        const float marker = gridio::writtenMarker(g, c.nodata, c.decimals, range, taken);
        EXPECT_EQ(marker, c.marker);
        EXPECT_EQ(taken, c.taken);
    }
    // Notes are one bit a cell, from several threads at once, and go with the values.
    Grid big;
    ASSERT_EQ(big.allocate(300, 1000), 0);
    EXPECT_EQ(big.notes(), nullptr);
    const OutputCells zeros = OutputCells::further(big, 0.0f);
    platform::parallelRanges(big.size(), 1000, platform::kNoScratch, [&](int64_t b, int64_t e) {
        for (int64_t k = b; k < e; ++k) zeros.put(std::size_t(k), 0.0f, k % 7 == 0);
    });
    const auto count = [](const Grid& g, int64_t& seen, int64_t& others) {
        seen = others = 0;
        if (g.notes() != nullptr) g.notes()->forEach([&](int64_t k) { (k % 7 == 0 ? seen : others) += 1; });
    };
    int64_t seen = 0, others = 0;
    count(big, seen, others);
    EXPECT_EQ(seen, (big.size() + 6) / 7);
    EXPECT_EQ(others, 0);
    Grid copy;
    ASSERT_EQ(copy.assign(big), 0);
    ASSERT_NE(copy.notes(), nullptr);
    EXPECT_TRUE(copy.notes()->noted(7));
    EXPECT_FALSE(copy.notes()->noted(8));
    // Cells formed anew lose their notes, and only they (a run that begins and ends inside a word
    // of the bits); cells formed further keep theirs.
    OutputCells::anew(CellRun(copy, 100, 1000), 0.0f);
    count(copy, seen, others);
    EXPECT_EQ(seen, (copy.size() + 6) / 7 - (1100 / 7 - 100 / 7));
    EXPECT_TRUE(copy.notes()->noted(98));
    EXPECT_FALSE(copy.notes()->noted(105));
    EXPECT_FALSE(copy.notes()->noted(1099));
    EXPECT_TRUE(copy.notes()->noted(1106));
    const OutputCells further = OutputCells::further(copy, 0.0f);
    EXPECT_TRUE(further.anyNoted());
    EXPECT_TRUE(further.noted(98) && !further.noted(105));
    OutputCells::anew(CellRun(copy, 7, 1), 0.0f);
    EXPECT_FALSE(copy.notes()->noted(7));
    EXPECT_TRUE(copy.notes()->noted(14));
    // Formed anew whole, a grid holds no notes; so does a grid filled.
    OutputCells::anew(copy, 0.0f);
    EXPECT_EQ(copy.notes(), nullptr);
    big.fill(1.0f);
    EXPECT_EQ(big.notes(), nullptr);
    EXPECT_THROW(CellRun(copy, copy.size(), 1), FatalExit);
    EXPECT_THROW(CellRun(copy, -1, 1), FatalExit);
    EXPECT_THROW(OutputCells::further(copy, 0.0f).part(1, copy.size()), FatalExit);
}

// Written with another NODATA value, the header says it, its no-data cells are written as it and
// every noted cell as its value, with one warning; a grid without such a cell is written as
// before, and a value read back is no note.
TEST_F(GridFilesTest, ComputedValuesEqualToNodataAreWrittenAsValues) {
    Grid g = makeGrid(2, 3, {0.0f, 1.5f, 0.0f, 0.0f, -2.0f, std::numeric_limits<float>::infinity()});
    noteCells(g, 0.0f, {2, 3});
    WRITEGRID(1, dir.file("z"), 3, 2, 0.0, 0.0, 1.0, 0.0f, g, "", 3);
    EXPECT_EQ(readFile(dir.file("z.asc")),
              "ncols 3\nnrows 2\nxllcorner 0.\nyllcorner 0.\ncellsize 1.\nNODATA_value -9999.0\n"
              " -9999.000     1.500     0.000\n     0.000    -2.000 -9999.000\n");
    const std::string said = output();
    EXPECT_NE(said.find("\nWARNING - 2 values of " + dir.file("z") +
                        ".asc would read as its NODATA_value 0.0: the grid is written with NODATA_value "
                        "-9999.0 instead.\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\nWARNING - 1 value for " + dir.file("z") +
                        ".asc beyond the single-precision range or not a number, written as NODATA_value "
                        "-9999.0.\n"),
              std::string::npos)
        << said;
    WRITEGRID(2, dir.file("z"), 3, 2, 0.0, 0.0, 1.0, 0.0f, g, "", 3);
    EXPECT_NE(readFile(dir.file("z.hdr")).find("NODATA_value -9999.0\n"), std::string::npos);
    const std::string bytes = readFile(dir.file("z.flt"));
    std::vector<float> written(6);
    ASSERT_EQ(bytes.size(), 24u);
    std::memcpy(written.data(), bytes.data(), 24);
    EXPECT_EQ(written, (std::vector<float>{-9999.0f, 1.5f, 0.0f, 0.0f, -2.0f, -9999.0f}));
    for (const char* name : {"z.asc", "z.flt"}) {
        GridHeader h;
        Grid back = read(dir.file(name), h);
        EXPECT_EQ(h.NODATA_value, -9999.0f);
        EXPECT_EQ(values(back), written);
        EXPECT_EQ(back.notes(), nullptr);
        core::resetUnits();
    }
    // The notes of a grid read into are gone: the same values are written as before.
    Grid again = makeGrid(1, 2, {0.0f, 1.0f});
    noteCells(again, 0.0f, {0});
    writeFile(dir.file("r.asc"),
              "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value 0\n0 1\n");
    GridHeader rh;
    READGRIDHEADER(dir.file("r.asc"), rh);
    READGRIDDATA(dir.file("r.asc"), rh.unit, rh.format, again, 2, 1, rh.NODATA_value, false, 0);
    EXPECT_EQ(again.notes(), nullptr);
    output();
    WRITEGRID(1, dir.file("y"), 2, 1, 0.0, 0.0, 1.0, 0.0f, again, "", 3);
    EXPECT_EQ(
        readFile(dir.file("y.asc")),
        "ncols 2\nnrows 1\nxllcorner 0.\nyllcorner 0.\ncellsize 1.\nNODATA_value 0.0\n  0.000  1.000\n");
    EXPECT_EQ(output().find("WARNING"), std::string::npos);
}

TEST_F(GridFilesTest, BinaryHeaderRulesAndTruncatedValues) {
    const std::string header = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -1\n";
    const float v[4] = {1, 2, 3, 4};
    writeFile(dir.file("t.flt"), std::string(reinterpret_cast<const char*>(v), 16));
    // A .hdr that ends with its last keyword line, found by a case-insensitive name.
    writeFile(dir.file("T.HDR"), header);
    Grid g = read(dir.file("t.flt"));
    EXPECT_EQ(g(2, 1), 1.0f);
    EXPECT_EQ(g(1, 2), 4.0f);
    std::remove(dir.file("T.HDR").c_str());

    // A .hdr holds no values: the keyword lines after its other lines are read too, wherever they
    // stand (a byteorder line first, as GDAL writes it, other lines between), as GDAL reads them,
    // and the last of a keyword's lines counts. Beside it, the same header in an ASCII grid ends at
    // such a line.
    const std::vector<std::string> spread = {
        "byteorder LSBFIRST\nncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -1\n",
        "ncols 2\nnrows 2\nbyteorder LSBFIRST\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -1\n",
        "layout BIL\nncols 2\nnrows 2\n\npixeltype FLOAT\nxllcorner 7\nnbits 32\nyllcorner 0\ncellsize 3\n"
        "xllcorner 0\ncellsize 1\nNODATA_value -1\nbyteorder LSBFIRST\n",
    };
    for (const std::string& text : spread) {
        SCOPED_TRACE(text);
        writeFile(dir.file("t.hdr"), text);
        output();
        GridHeader h;
        g = read(dir.file("t.flt"), h);
        EXPECT_EQ(h.ncols, 2);
        EXPECT_EQ(h.nrows, 2);
        EXPECT_EQ(h.xllcorner, 0.0);
        EXPECT_EQ(h.cellsize, 1.0f);
        EXPECT_EQ(h.NODATA_value, -1.0f);
        EXPECT_EQ(g(2, 1), 1.0f);
        EXPECT_EQ(warningLines(output()), "");
    }
    writeFile(dir.file("t.asc"), spread[1] + "1 2\n3 4\n");
    std::string out = fatal([&] { read(dir.file("t.asc")); });
    EXPECT_NE(out.find("ERROR 2333"), std::string::npos);
    // A keyword line after the others of a .hdr is read as any keyword line is.
    writeFile(dir.file("t.hdr"), header + "byteorder LSBFIRST\ncellsize ten\n");
    out = fatal([&] { read(dir.file("t.flt")); });
    EXPECT_NE(out.find("ERROR 2334 - Reading Grid file header information.\nLine = cellsize ten\n"),
              std::string::npos)
        << out;

    // Fewer bytes than nrows x ncols x 4.
    writeFile(dir.file("t.hdr"), header + "byteorder LSBFIRST\n");
    writeFile(dir.file("t.flt"), std::string(reinterpret_cast<const char*>(v), 15));
    out = fatal([&] { read(dir.file("t.flt")); });
    EXPECT_NE(
        out.find(
            "\nERROR 2334 - Reading Grid file data.  Check format and file is complete by viewing in GIS.\n"),
        std::string::npos)
        << out;
}

// The byteorder line of a .hdr: values most significant byte first read right over a grid large
// enough to be checked on several cores (NaN and infinities still no value), every other value
// read least significant first, and what is written from them is least significant first.
TEST_F(GridFilesTest, ByteOrderOfTheHdr) {
    const int nrows = 1030, ncols = 1100;  // more than a million values: several pieces, several cores
    const std::string header =
        "ncols 1100\nnrows 1030\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
        "NODATA_value -9999\n";
    std::vector<float> expected(std::size_t(nrows) * ncols);
    for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = float(k % 9973) * 0.25f - 100.0f;
    expected[3] = -9999.0f;
    std::vector<float> stored = expected;
    stored[5] = std::numeric_limits<float>::quiet_NaN();
    stored[1048577] = -std::numeric_limits<float>::infinity();
    expected[5] = expected[1048577] = -9999.0f;
    auto bytes = [&](bool msbFirst) {
        std::string b(stored.size() * 4, '\0');
        for (std::size_t k = 0; k < stored.size(); ++k) {
            std::uint32_t u = std::bit_cast<std::uint32_t>(stored[k]);
            for (int i = 0; i < 4; ++i)
                b[k * 4 + std::size_t(i)] = char(u >> (msbFirst ? 24 - 8 * i : 8 * i));
        }
        return b;
    };
    const std::string msb = bytes(true), lsb = bytes(false);
    struct Case {
        const char* what;
        std::string tail;  // the lines of the .hdr after the keywords
        bool msbFirst;
        const char* warned = nullptr;    // the value a warning names
        const char* disagree = nullptr;  // the line taken among lines that disagree
        std::size_t skip = 0;            // bytes before the values (SKIPBYTES)
    };
    const Case cases[] = {
        {"MSBFIRST", "byteorder MSBFIRST\n", true},
        {"GDAL's letter, in lower case", "BYTEORDER      m\r\n", true},
        {"any case", "ByteOrder MsbFirst\n", true},
        {"after another line", "pixeltype FLOAT\nbyteorder MSBFIRST\n", true},
        {"LSBFIRST", "byteorder LSBFIRST\n", false},
        {"GDAL's letter I", "byteorder I\n", false},
        {"no byteorder line", "", false},
        {"another line only", "layout BIL\n", false},
        {"another order", "byteorder VMS_FFLOAT\n", false, "VMS_FFLOAT"},
        {"no value", "byteorder\n", false, ""},
        // Several byteorder lines: the last is taken, as GDAL takes it; lines that disagree are
        // said, naming the .hdr and the line taken.
        {"two that agree", "byteorder MSBFIRST\nbyteorder m\n", true},
        {"LSBFIRST, then MSBFIRST", "byteorder LSBFIRST\nbyteorder MSBFIRST\n", true, nullptr,
         "\"MSBFIRST\" (line 8)"},
        {"M, then I", "byteorder M\nlayout BIL\nbyteorder I\n", false, nullptr, "\"I\" (line 9)"},
        {"another order, then MSBFIRST", "byteorder VMS_FFLOAT\nbyteorder MSBFIRST\n", true, nullptr,
         "\"MSBFIRST\" (line 8)"},
        {"MSBFIRST, then another order", "byteorder MSBFIRST\nbyteorder X\n", false, "X", "\"X\" (line 8)"},
        // Values after the bytes SKIPBYTES passes over, in either order.
        {"MSBFIRST after 12 bytes", "SKIPBYTES 12\nbyteorder MSBFIRST\n", true, nullptr, nullptr, 12},
        {"LSBFIRST after 3 bytes", "skipbytes 3\n", false, nullptr, nullptr, 3},
    };
    platform::setWorkerCount(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("be.hdr"), header + c.tail);
        writeFile(dir.file("be.flt"), std::string(c.skip, '\x7f') + (c.msbFirst ? msb : lsb));
        output();
        GridHeader h;
        Grid g = read(dir.file("be.flt"), h);
        EXPECT_EQ(h.msbFirst, c.msbFirst);
        EXPECT_EQ(h.skipBytes, std::int64_t(c.skip));
        EXPECT_EQ(values(g), expected);
        const std::string out = output();
        EXPECT_NE(out.find("\nWARNING - 2 values of " + dir.file("be.flt") + " not finite"),
                  std::string::npos)
            << out;
        if (c.disagree == nullptr) {
            EXPECT_EQ(out.find("byteorder lines"), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find("\nWARNING - The byteorder lines of " + dir.file("be.hdr") +
                               " disagree: the last, " + c.disagree + ", is taken.\n"),
                      std::string::npos)
                << out;
        }
        if (c.warned == nullptr) {
            EXPECT_EQ(out.find("byte order"), std::string::npos) << out;
        } else {
            EXPECT_NE(out.find("\nWARNING - The byte order \"" + std::string(c.warned) + "\" of " +
                               dir.file("be.hdr") +
                               " is neither MSBFIRST nor LSBFIRST: the values of the grid are read as "
                               "LSBFIRST.\n"),
                      std::string::npos)
                << out;
        }
    }
    platform::setWorkerCount(0);
    // Written from values read most significant byte first: least significant first, as always.
    writeFile(dir.file("be.hdr"), header + "byteorder M\n");
    writeFile(dir.file("be.flt"), msb);
    Grid g = read(dir.file("be.flt"));
    WRITEGRID(2, dir.file("le"), ncols, nrows, 0.0, 0.0, 1.0, -9999.0f, g, "", 3);
    EXPECT_TRUE(readFile(dir.file("le.hdr")).ends_with("\nbyteorder LSBFIRST\n"));
    stored = expected;
    EXPECT_EQ(readFile(dir.file("le.flt")), bytes(false));
}

// The lines of a .hdr on how the values lie in the .flt, as GDAL's EHdr driver reads them:
// SKIPBYTES gives the bytes before the first value (in either byte order), and a NBITS, PIXELTYPE
// or NBANDS that describes anything but one band of 32-bit floats ends the run with an ERROR
// naming the .hdr and the line, before the values are read. The last line of a keyword counts.
TEST_F(GridFilesTest, HdrLinesOnTheLayoutOfTheValues) {
    const std::string header =
        "ncols 4\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";  // 6 lines
    std::vector<float> twelve(12);
    for (int k = 0; k < 12; ++k) twelve[std::size_t(k)] = float(k) + 0.25f;
    auto bytes = [&](bool msbFirst) {
        std::string b(twelve.size() * 4, '\0');
        for (std::size_t k = 0; k < twelve.size(); ++k) {
            const std::uint32_t u = std::bit_cast<std::uint32_t>(twelve[k]);
            for (int i = 0; i < 4; ++i)
                b[k * 4 + std::size_t(i)] = char(u >> (msbFirst ? 24 - 8 * i : 8 * i));
        }
        return b;
    };
    const std::string hdr = dir.file("l.hdr");
    const std::string fit = "describes values the program does not read: it reads one band of 32-bit floats.";
    struct Case {
        const char* what;
        std::string tail;          // the lines of the .hdr after the keywords (from line 7)
        std::string before;        // the bytes of the .flt before the values
        bool msbFirst = false;     // the values' byte order
        std::string error = "";    // the ERROR line, "" when the grid is read
        std::string warning = "";  // the warnings of a grid read
    };
    const Case cases[] = {
        // Read, with the values where the lines say.
        {"SKIPBYTES", "SKIPBYTES 4\n", "ABCD"},
        {"SKIPBYTES most significant byte first", "byteorder MSBFIRST\nskipbytes 6\n",
         "\x01\x02\x03\x04\x05\x06", true},
        {"SKIPBYTES before the keywords' lines, 0", "SKIPBYTES 0\n", ""},
        {"the last SKIPBYTES counts", "SKIPBYTES 8\nlayout BIL\nSKIPBYTES 3\n", "xyz"},
        {"GDAL's lines for one band of floats",
         "byteorder LSBFIRST\nlayout BIL\nnbands 1\nnbits 32\npixeltype FLOAT\n", ""},
        {"any case, the last line of a keyword", "NBITS 16\nNbits 32\nPixelType float\nLAYOUT bsq\nNBANDS\n",
         ""},
        {"a value with more after it", "SKIPBYTES 2 bytes\n", "ab", false, "",
         "WARNING - Line 7 of " + hdr +
             ", \"SKIPBYTES 2 bytes\", holds more than its value: SKIPBYTES is read as 2 and the rest is "
             "passed "
             "over.\n"},
        // Refused, naming the first line that says so.
        {"16 bits", "byteorder LSBFIRST\nNBITS 16\n", "", false,
         "Line 8 of " + hdr + ", \"NBITS 16\", " + fit},
        {"16-bit integers", "NBITS 16\nPIXELTYPE SIGNEDINT\n", "", false,
         "Line 7 of " + hdr + ", \"NBITS 16\", " + fit},
        {"signed integers", "  pixeltype   SIGNEDINT\n", "", false,
         "Line 7 of " + hdr + ", \"  pixeltype   SIGNEDINT\", " + fit},
        {"three bands", "layout BIL\nNBANDS 3\n", "", false, "Line 8 of " + hdr + ", \"NBANDS 3\", " + fit},
        {"bits that are no number", "NBITS thirty-two\n", "", false,
         "Line 7 of " + hdr + ", \"NBITS thirty-two\", " + fit},
        {"a negative SKIPBYTES", "SKIPBYTES -4\n", "", false,
         "Line 7 of " + hdr + ", \"SKIPBYTES -4\", gives no count of bytes before the values (0 or more)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(hdr, header + c.tail);
        writeFile(dir.file("l.flt"), c.before + bytes(c.msbFirst));
        output();
        GridHeader h;
        if (!c.error.empty()) {
            const std::string out = fatal([&] { READGRIDHEADER(dir.file("l.flt"), h); });
            EXPECT_NE(out.find("\n\nERROR - " + c.error + "\n"), std::string::npos) << out;
            continue;
        }
        EXPECT_EQ(values(read(dir.file("l.flt"), h)), twelve);
        EXPECT_EQ(h.skipBytes, std::int64_t(c.before.size()));
        EXPECT_EQ(h.msbFirst, c.msbFirst);
        EXPECT_EQ(warningLines(output()), c.warning);
    }
    // A bad count is read as any keyword's bad value is.
    writeFile(hdr, header + "SKIPBYTES four\n");
    std::string out = fatal([&] { read(dir.file("l.flt")); });
    EXPECT_NE(out.find("ERROR 2334 - Reading Grid file header information.\nLine = SKIPBYTES four\n"),
              std::string::npos)
        << out;
    // The size of the .flt counts the bytes passed over: more is read as far as the grid goes,
    // with a warning; fewer ends the run before the values.
    writeFile(hdr, header + "SKIPBYTES 4\n");
    writeFile(dir.file("l.flt"), "ABCD" + bytes(false) + "EF");
    EXPECT_EQ(values(read(dir.file("l.flt"))), twelve);
    EXPECT_EQ(warningLines(output()),
              "WARNING - The file " + dir.file("l.flt") +
                  " holds 54 bytes, more than the 4 bytes that SKIPBYTES passes over and "
                  "the 48 bytes (4 a value) of 3 rows by 4 columns; the rest is not read.\n");
    for (const std::string& flt : {"ABC" + bytes(false), std::string("AB")}) {
        writeFile(dir.file("l.flt"), flt);
        GridHeader h;
        out = fatal([&] { READGRIDHEADER(dir.file("l.flt"), h); });
        EXPECT_NE(
            out.find("\nERROR 2334 - Reading Grid file data.  Check format and file is complete by viewing "
                     "in GIS.\nThe file " +
                     dir.file("l.flt") + " holds " + std::to_string(flt.size()) +
                     " bytes; 3 rows by 4 columns need 48 bytes (4 a value) after the 4 bytes that SKIPBYTES "
                     "passes over.\n"),
            std::string::npos)
            << out;
    }
}

TEST_F(GridFilesTest, LargeAsciiGridRoundTripAcrossBlocksWithProgress) {
    // Over two blocks of text (8 MB), so numbers are split between the blocks of the reader and
    // the writer's buffer is written more than once; 2500 rows show the progress 2000 and 1000.
    const int nrows = 2500, ncols = kSmallBlocks ? 8 : 300;
    Grid g;
    ASSERT_EQ(g.allocate(nrows, ncols), 0);
    uint32_t state = 12345;
    for (float& x : g) {
        state = state * 1664525u + 1013904223u;
        x = float(int(state >> 8) % 2000000 - 1000000) / 64.0f;  // exact in 3 decimals
    }
    g(1, 1) = -9999.0f;
    WRITEGRID(1, dir.file("big"), ncols, nrows, 0.0, 0.0, 1.0, -9999.0f, g, "", 6);
    ASSERT_GT(readFile(dir.file("big.asc")).size(), 2 * kAsciiReadBlock);
    output();
    Grid back = read(dir.file("big.asc"));
    EXPECT_EQ(values(back), values(g));
    EXPECT_NE(output().find("\nReading ASCII grid...\n    2000    1000\n"), std::string::npos);
}

TEST_F(GridFilesTest, InternalChecks) {
    Grid g = makeGrid(1, 2, {1, 2});
    std::string out = fatal([&] { WRITEGRID(3, dir.file("x"), 2, 1, 0, 0, 1, -9999.0f, g, "", 3); });
    EXPECT_NE(out.find("\nShould not be here [grid_format] - please contact "), std::string::npos);
    out = fatal([&] { WRITEGRID(1, dir.file("x"), 3, 1, 0, 0, 1, -9999.0f, g, "", 3); });
    EXPECT_NE(out.find("\nShould not be here [i.ne.nval] - please contact "), std::string::npos);
    // Absurd decimals end the run before any file is written (the field width would overflow).
    out = fatal([&] { WRITEGRID(1, dir.file("x"), 2, 1, 0, 0, 1, -9999.0f, g, "", 2000000000); });
    EXPECT_NE(out.find("\nERROR - Cannot write grid values with 2000000000 decimals (the limit is 1000).\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(gmtest::fileExists(dir.file("x.asc")));
    writeFile(dir.file("r.asc"), "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
    GridHeader h;
    READGRIDHEADER(dir.file("r.asc"), h);
    out = fatal([&] {
        READGRIDDATA(dir.file("r.asc"), h.unit, h.format, g, h.ncols, h.nrows, h.NODATA_value, h.msbFirst,
                     h.skipBytes);
    });
    EXPECT_NE(out.find("\nShould not be here [i.ne.nval_2] - please contact "), std::string::npos);
}

TEST_F(GridFilesTest, OlderHeaderRoutines) {
    writeFile(dir.file("old.asc"),
              "  ncols 4\nnrows 3\nsome note\nxllcorner 10.5\nyllcorner 20.25\ncellsize 2\nNODATA_value -99\n"
              "1 2 3 4\n");
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", dir.file("old.asc"));
    output();
    int nrows = 0, ncols = 0;
    double xll = 0, yll = 0;
    float cellsize = 0, nodata = 0;
    READASCIIGRIDHEADER(unit, "old.asc", nrows, ncols, xll, yll, cellsize, nodata);
    EXPECT_EQ(nrows, 3);
    EXPECT_EQ(ncols, 4);
    EXPECT_EQ(xll, 10.5);
    EXPECT_EQ(yll, 20.25);
    EXPECT_EQ(cellsize, 2.0f);
    EXPECT_EQ(nodata, -99.0f);
    EXPECT_EQ(output(),
              "\nReading Header for: old.asc\nNumber Rows:           3\nNumber Columns:           4\n"
              "XLL Corner:          10.500\nYLL Corner:          20.250\nCell Size:     2.000\n"
              "NODATA_value:      -99.000\n");
    std::string line;
    (void)core::unitFile(unit).readLine(line);
    EXPECT_EQ(line, "1 2 3 4");  // the first data line was given back
    core::CLOSER(unit);

    writeFile(dir.file("cls.asc"), "ncols 4\nnrows 3\nnClasses 2\n1 low\n2 high\n7 7 7 7\n");
    core::OPENFREEUNIT(unit, "I ", dir.file("cls.asc"));
    output();
    bool classified = false;
    int nClasses = 0;
    READCLASSGRIDHEADER(unit, "cls.asc", nrows, ncols, xll, yll, cellsize, nodata, classified, nClasses);
    EXPECT_TRUE(classified);
    EXPECT_EQ(nClasses, 2);
    EXPECT_NE(output().find("Cell Size:     2.000\nClassified grid with number of classes:    2\n"),
              std::string::npos);
    (void)core::unitFile(unit).readLine(line);
    EXPECT_EQ(line, "7 7 7 7");
    core::CLOSER(unit);

    core::OPENFREEUNIT(unit, "O ", dir.file("hdr.txt"));
    WRITEASCIIGRIDHEADER(unit, "hdr.txt", 3, 400, 312345.5, -20.125, 12.5f);
    core::CLOSER(unit);
    EXPECT_EQ(readFile(dir.file("hdr.txt")),
              "ncols       400\nnrows         3\nxllcorner      312345.500\nyllcorner         -20.125\n"
              "cellsize   12.50\n");
}

// ---- GDAL as an independent reader and writer ----

std::vector<float> gdalValues(const TempDir& dir, const std::string& input) {
    return gmtest::gdalFloat32Values(input, dir.str());
}

TEST_F(GridFilesTest, GdalReadsWhatWriteGridWrote) {
    if (!gmtest::haveTool("gdal_translate") || !gmtest::haveTool("gdalinfo"))
        GTEST_SKIP() << "gdal_translate/gdalinfo not installed: GDAL cross-check skipped";
    const int nrows = 41, ncols = 29;
    Grid g;
    ASSERT_EQ(g.allocate(nrows, ncols), 0);
    for (int i = 1; i <= nrows; ++i)
        for (int j = 1; j <= ncols; ++j) g(i, j) = float(i * 1000 + j) * 0.125f - 2000.0f;
    g(1, 1) = -9999.0f;
    g(nrows, ncols) = -9999.0f;
    WRITEGRID(1, dir.file("x"), ncols, nrows, 500000.0, 6000000.0, 2.5, -9999.0f, g, "", 3);
    WRITEGRID(2, dir.file("y"), ncols, nrows, 500000.0, 6000000.0, 2.5, -9999.0f, g, "", 3);
    const std::vector<float> ours(g.begin(), g.end());  // file order, as GDAL lists them
    EXPECT_EQ(gdalValues(dir, dir.file("x.asc")), ours);
    EXPECT_EQ(gdalValues(dir, dir.file("y.flt")), ours);
    for (const char* name : {"x.asc", "y.flt"}) {
        gmtest::RunResult info =
            gmtest::runProgram("/usr/bin/env", {"gdalinfo", dir.file(name)}, dir.str(), 60.0);
        EXPECT_NE(info.out.find("Size is 29, 41"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Origin = (500000.000000000000000,6000102.500000000000000)"),
                  std::string::npos)
            << info.out;
        EXPECT_NE(info.out.find("NoData Value=-9999"), std::string::npos) << info.out;
    }
    // GDAL writes the same values, placed on cells not exactly square, with dx and dy in place of
    // cellsize: cells of 5.0000001 by 4.9999999 read as cells of 5, those of 5.2 by 5 end the run.
    auto gdalWithCells = [&](const std::string& lrx, const std::string& lry, const std::string& name) {
        return gmtest::runProgram("/usr/bin/env",
                                  {"gdal_translate", "-q", "-of", "AAIGrid", "-a_ullr", "500000", "6000205",
                                   lrx, lry, dir.file("x.asc"), dir.file(name)},
                                  dir.str(), 60.0);
    };
    ASSERT_EQ(gdalWithCells("500145.0000029", "6000000.0000041", "almost.asc").status, 0);
    ASSERT_NE(readFile(dir.file("almost.asc")).find("\ndx "), std::string::npos);
    GridHeader h;
    EXPECT_EQ(values(read(dir.file("almost.asc"), h)), ours);
    EXPECT_EQ(h.cellsize, 5.0f);
    EXPECT_EQ(h.cellsize_y, 5.0f);
    EXPECT_EQ(h.xllcorner, 500000.0);
    EXPECT_NEAR(h.yllcorner, 6000000.0000041, 1e-6);
    ASSERT_EQ(gdalWithCells("500150.8", "6000000", "oblong.asc").status, 0);
    const std::string out = fatal([&] { read(dir.file("oblong.asc")); });
    EXPECT_NE(
        out.find("\nERROR 2333 - Insufficient header information in external grid file.  Check format of "
                 "file.\n   Lines 5 and 6 of " +
                 dir.file("oblong.asc") + " give dx 5.2"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find(" and dy 5.0"), std::string::npos) << out;
    EXPECT_NE(out.find(": the cells of a grid must be square (dx equal to dy in single precision).\n"),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace gm::grids
