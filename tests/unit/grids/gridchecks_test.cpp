// Grid checks and utilities: allocation and match checks, the netCDF status check, points to
// grid, the indexed sort and the row writer.
#include "grids/gridchecks.h"

#include <gtest/gtest.h>

#include "grids/ncfile.h"
#include "grids/ncloader.h"

#include <string>
#include <vector>

#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::grids {
namespace {

using core::FatalExit;

using GridChecksTest = core::MessageFixture;

TEST_F(GridChecksTest, AllocationStatus) {
    CHECKALLOCATION(0);
    EXPECT_EQ(output(), "");
    EXPECT_THROW(CHECKALLOCATION(2), FatalExit);
    EXPECT_EQ(output(), "\nERROR - Could not allocate enough memory (RAM).\n\nPress Enter to Close\n");
}

TEST_F(GridChecksTest, GridsMatchWithinTheSinglePrecisionTolerance) {
    EXPECT_EQ(kGridMatchTolerance, 0.009999999776482582);
    // Equal grids, and corners that differ by less than the tolerance, pass silently.
    CHECKGRIDSMATCH(100, 50, 1000.0, 2000.0, 10.0, 100, 50, 1000.0099, 2000.0, 10.0, kGridMatchTolerance);
    // A difference equal to the tolerance passes.
    CHECKGRIDSMATCH(100, 50, 0.0, 0.0, 10.0, 100, 50, kGridMatchTolerance, -kGridMatchTolerance, 10.0,
                    kGridMatchTolerance);
    EXPECT_EQ(output(), "");

    struct Case {
        const char* what;
        int nrows2, ncols2;
        double x2, y2, c2;
        std::string lines;
    };
    const Case cases[] = {
        {"x 0.01 apart fails", 100, 50, 0.01, 0.0, double(0.5f),
         "\nERROR - x coordinates of input grids do not match. xll = 0. and 0.01\n"},
        {"rows and cell size", 101, 50, 0.0, 0.0, double(0.1f),
         "\nERROR - number of rows for input grids do not match. Rows = 100 and 101\n"
         "\nERROR - cell size of input grids do not match. cell sizes = 0.5 and 0.1000000015\n"},
        {"columns and y", 100, 49, 0.0, -1.0, double(0.5f),
         "\nERROR - number of columns for input grids do not match. Columns = 50 and 49\n"
         "\nERROR - y coordinates of input grids do not match. yll = 0. and -1.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(CHECKGRIDSMATCH(100, 50, 0.0, 0.0, double(0.5f), c.nrows2, c.ncols2, c.x2, c.y2, c.c2,
                                     kGridMatchTolerance),
                     FatalExit);
        EXPECT_EQ(output(), c.lines +
                                "\nERROR - dimensions of grids do not match (see above for details).\n" +
                                "\nPress Enter to Close\n");
    }
}

TEST_F(GridChecksTest, NetcdfStatusAndVersion) {
    NCCHECK(NC_NOERR, "nf90_create");
    EXPECT_EQ(output(), "");
    EXPECT_THROW(NCCHECK(NC_EBADID, "nf90_put_var   "), FatalExit);
    EXPECT_EQ(output(), "\nERROR - With nectdf call nf90_put_var\nNetcdf error message: " +
                            netcdfErrorText(NC_EBADID) + "\n\nPress Enter to Close\n");
    NCVERSION();
    const std::string version = netcdfApi().inq_libvers();
    EXPECT_EQ(output(), "Checking netcdf version: \n " + version.substr(0, 80) + "\n");
}

TEST_F(GridChecksTest, PointsToGrid) {
    // A 10 m lattice from x 0 to 20 and y 0 to 10, with one cell left without a point and a
    // later point replacing an earlier one in the same cell.
    PointSetRecord ps;
    ps.xmin = 0;
    ps.xmax = 20;
    ps.ymin = 0;
    ps.ymax = 10;
    ps.dx = ps.dy = 10.0f;
    ps.xrange = 20;
    ps.yrange = 10;
    ps.lastRow = 1;
    ps.lastColumn = 2;
    ps.points = {{0, 0, 1.0f},  {10, 0, 2.0f},  {20, 0, 3.0f},
                 {0, 10, 4.0f}, {20, 10, 6.0f}, {20.5, 10.1, 7.0f}};
    ps.count = int(ps.points.size());
    GridRecord grid;
    ASSERT_EQ(grid.values.allocate(ps.lastRow + 1, ps.lastColumn + 1), 0);
    POINTSTOGRID(ps, grid);
    EXPECT_EQ(grid.nrows, 2);
    EXPECT_EQ(grid.ncols, 3);
    EXPECT_EQ(grid.xllcorner, -5.0);
    EXPECT_EQ(grid.yllcorner, -5.0);
    EXPECT_EQ(grid.cellsize, 10.0f);
    EXPECT_EQ(grid.NODATA_value, -999.0f);
    EXPECT_EQ(std::vector<float>(grid.values.begin(), grid.values.end()),
              (std::vector<float>{4.0f, -999.0f, 7.0f, 1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(ps.points[5].row, 2);
    EXPECT_EQ(ps.points[5].column, 3);
    EXPECT_EQ(output(), "\nInitialising grids...\n\nSorting data into grid...\n\n   Done.\n");

    // A point outside the allocated grid is an internal fault, not a write out of bounds.
    ps.points.push_back({35.0, 0.0, 9.0f});
    ps.count = int(ps.points.size());
    EXPECT_THROW(POINTSTOGRID(ps, grid), FatalExit);
    EXPECT_NE(output().find("Should not be here [POINTSTOGRID] - please contact "), std::string::npos);
}

TEST_F(GridChecksTest, SortWithIndex) {
    struct Case {
        std::vector<float> in, sorted;
        std::vector<int> index;
    };
    const Case cases[] = {
        {{3.0f, 1.0f, 2.0f, 1.0f}, {1.0f, 1.0f, 2.0f, 3.0f}, {2, 4, 3, 1}},
        {{-9999.0f, 5.0f, -9999.0f}, {-9999.0f, -9999.0f, 5.0f}, {1, 3, 2}},
        {{1.0e30f, 2.0f}, {2.0f, 1.0e30f}, {2, 1}},  // no mark value limits the range
        {{7.0f}, {7.0f}, {1}},
    };
    for (const Case& c : cases) {
        const int n = int(c.in.size());
        std::vector<float> sorted(c.in.size());
        std::vector<int> index(c.in.size());
        SORTWITHINDEX(c.in.data(), n, sorted.data(), index.data(), -9999.0f);
        EXPECT_EQ(sorted, c.sorted);
        EXPECT_EQ(index, c.index);
    }
    SORTWITHINDEX(nullptr, 0, nullptr, nullptr, -9999.0f);  // nothing to do
}

TEST_F(GridChecksTest, WriteGridRows) {
    gmtest::TempDir dir;
    GridRecord grid;
    grid.nrows = 200;
    grid.ncols = 2;
    ASSERT_EQ(grid.values.allocate(200, 2, 1.25f), 0);
    grid.values(200, 1) = -3.5f;
    grid.values(1, 2) = 12345.0f;
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", dir.file("rows.txt"));
    output();
    WRITEGRIDROWS(grid, unit);
    core::CLOSER(unit);
    const std::string text = gmtest::readFile(dir.file("rows.txt"));
    EXPECT_EQ(text.substr(0, 23), "    -3.5000     1.2500\n");
    EXPECT_EQ(text.substr(text.size() - 23), "     1.2500 12345.0000\n");
    EXPECT_EQ(output(), "\nWriting Row:\n     200     100\n   Done.\n...Closed File Unit:1001\n");

    // A record whose sizes are not those of its values is refused, not read out of bounds.
    grid.nrows = 201;
    EXPECT_THROW(WRITEGRIDROWS(grid, unit), FatalExit);
    EXPECT_NE(output().find("\nShould not be here [WRITEGRIDROWS] - please contact "), std::string::npos);
}

}  // namespace
}  // namespace gm::grids
