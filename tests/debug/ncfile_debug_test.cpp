// The netCDF wrapper as a debug build has it (this program compiles it without NDEBUG, over the
// rest of the release build): a slab is written only inside the grid whose memory was checked
// last (NcFile::readyForGrid), so that no write of values reaches the library without its check.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "grids/ncfile.h"
#include "support/fixtures.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

#ifdef NDEBUG
#error "built without the checks of a debug build"
#endif

namespace gm::grids {
namespace {

using NcFileDebugTest = core::MessageFixture;
using gmtest::contains;

TEST_F(NcFileDebugTest, ASlabOutsideTheGridLastCheckedIsRefused) {
    using Box = std::array<std::size_t, 3>;
    struct Row {
        const char* what;
        bool checked;   // readyForGrid before the slab
        Box gridStart;  // the grid checked
        Box gridCount;
        bool synced;    // a sync between the check and the slab
        bool otherVar;  // the slab written into the other variable
        Box start;      // the slab
        Box count;
        bool refused;
    };
    const Box grid0{0, 0, 0}, grid1{1, 0, 0}, whole{1, 3, 4};
    for (const Row& row : {
             Row{"the whole grid checked", true, grid0, whole, false, false, grid0, whole, false},
             Row{"its last row", true, grid0, whole, false, false, {0, 2, 0}, {1, 1, 4}, false},
             Row{"its last cell", true, grid1, whole, false, false, {1, 2, 3}, {1, 1, 1}, false},
             Row{"no check at all", false, grid0, whole, false, false, grid0, whole, true},
             Row{"the next grid, checked for the first", true, grid0, whole, false, false, grid1, whole,
                 true},
             Row{"a row past its last", true, grid0, whole, false, false, {0, 3, 0}, {1, 1, 4}, true},
             Row{"a row one column wider", true, grid0, whole, false, false, {0, 0, 0}, {1, 1, 5}, true},
             Row{"a row from one column in, as wide",
                 true,
                 grid0,
                 whole,
                 false,
                 false,
                 {0, 0, 1},
                 {1, 1, 4},
                 true},
             Row{"after a sync", true, grid0, whole, true, false, grid0, whole, true},
             Row{"into another variable", true, grid0, whole, false, true, grid0, whole, true},
         }) {
        SCOPED_TRACE(row.what);
        gmtest::TempDir dir;
        NcFile f;
        f.create(dir.file("series.nc"), NcFormat::netcdf4, "nf90_create");
        const int x = f.defineDimension("x", 4, "nf90_def_dim");
        const int y = f.defineDimension("y", 3, "nf90_def_dim");
        const int t = f.defineDimension("time", kNcUnlimited, "nf90_def_dim");
        const int data = f.defineVariable("data", NC_FLOAT, {t, y, x}, "nf90_def_var(data)");
        const int other = f.defineVariable("other", NC_FLOAT, {t, y, x}, "nf90_def_var(data)");
        f.endDefine("nf90_enddef");
        if (row.checked) f.readyForGrid(data, row.gridStart, row.gridCount);
        if (row.synced) f.sync("nf90_sync (rg)");
        const std::vector<float> values(12, 1.5f);
        const int var = row.otherVar ? other : data;
        output();
        if (row.refused) {
            EXPECT_THROW(f.putSlab(var, row.start, row.count, values, "nf90_put_var (rg)"), core::FatalExit);
            EXPECT_TRUE(contains(output(),
                                 "Should not be here [netCDF nf90_put_var (rg) outside the grid whose "
                                 "memory was checked]"));
        } else {
            f.putSlab(var, row.start, row.count, values, "nf90_put_var (rg)");
            f.close("nf90_close");
            EXPECT_EQ(output(), "");
        }
    }
}

}  // namespace
}  // namespace gm::grids
