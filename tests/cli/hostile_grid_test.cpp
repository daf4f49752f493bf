// Grids whose headers promise more values than their files hold end the run at once with
// status 1, before memory for the values is reserved or filled.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/testutil.h"

using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

TEST(HostileGrid, HugeRowCountInASmallGridEndsAtOnce) {
    TempDir dir;
    const std::string header = "ncols 3\nnrows 1000000000\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    writeFile(dir.file("a.asc"), header + "1 2 3\n4 5 6\n7 8 9\n10 11 12\n");
    writeFile(dir.file("b.hdr"), header + "byteorder LSBFIRST\n");
    writeFile(dir.file("b.flt"), std::string(48, '\0'));
    for (const char* grid : {"a.asc", "b.flt"}) {
        SCOPED_TRACE(grid);
        auto r = runGridmorph({"-b", "-max", grid, grid}, dir.str(), 20);
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("ERROR 2334 - Reading Grid file data."), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Allocating"), std::string::npos) << r.out;
    }
}

}  // namespace

// A corner or cell size that is no finite number is refused with the header error, not carried
// into the outputs (a NaN corner wrote NaN coordinates with status 0).
TEST(HostileGrid, NonFiniteCornerOrCellSizeIsRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nan", "10"}, {"inf", "10"}, {"100", "inf"}, {"100", "nan"}};
    for (const auto& [corner, cell] : cases) {
        TempDir dir;
        writeFile(dir.file("a.asc"), "ncols 2\nnrows 1\nxllcorner " + corner + "\nyllcorner 0\ncellsize " + cell +
                                         "\nNODATA_value -9999\n1 2\n");
        auto r = runGridmorph({"-b", "-count", "a.asc"}, dir.str());
        EXPECT_EQ(r.status, 1) << corner << " " << cell << "\n" << r.out;
        EXPECT_NE(r.out.find("ERROR 2333"), std::string::npos) << r.out;
    }
}
