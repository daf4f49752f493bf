// The netCDF wrapper and its loader: netCDF-4 files with deflate and shuffle, classic files
// with an unlimited dimension, slabs and single values, the status check on a refused call,
// the file closed by the fatal exit, a library that cannot be loaded, and memory gone for good.
#include "grids/ncfile.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "grids/ncloader.h"
#include "platform/memory.h"
#include "support/fixtures.h"
#include "support/message_fixture.h"
#include "support/testutil.h"

namespace gm::grids {
namespace {

using core::FatalExit;
using NcFileTest = core::MessageFixture;

using gmtest::contains;

// ncdump's text of a file (empty when ncdump is not installed).
std::string ncdump(const std::vector<std::string>& args, const gmtest::TempDir& dir) {
    gmtest::RunResult r = gmtest::runProgram(gmtest::toolPath("ncdump"), args, dir.str(), 20);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

TEST_F(NcFileTest, Netcdf4FileWithDeflateAndShuffle) {
    gmtest::TempDir dir;
    const std::string path = dir.file("series.nc");
    {
        NcFile f;
        f.create(path, NcFormat::netcdf4, "nf90_create");
        f.putText(kNcGlobal, "title", "Dummy Title", "nf90_put_att");
        const int x = f.defineDimension("x", 3, "nf90_def_dim");
        const int y = f.defineDimension("y", 2, "nf90_def_dim");
        const int t = f.defineDimension("time", kNcUnlimited, "nf90_def_dim");
        const NcCompression comp{4, true};
        const int tv = f.defineVariable("time", NC_DOUBLE, {t}, "nf90_def_var(time)", &comp);
        const int data = f.defineVariable("values", NC_FLOAT, {t, y, x}, "nf90_def_var(data)", &comp);
        f.putReal(data, "_FillValue", -9999.0f, "nf90_def_var_fill(data)");
        f.putReal(tv, "scale", 0.5, "nf90_put_att");
        f.endDefine("nf90_enddef");
        const std::vector<float> grid{1, 2, 3, 4, 5, 6};
        for (std::size_t k = 0; k < 2; ++k) {
            const std::array<std::size_t, 1> at{k};
            f.putValue(tv, at, double(k + 1), "nf90_put_var (time)");
            const std::array<std::size_t, 3> start{k, 0, 0}, count{1, 2, 3};
            f.putSlab(data, start, count, grid, "nf90_put_var (rg)");
            f.sync("nf90_sync (rg)");
        }
        f.close("nf90_close");
        EXPECT_FALSE(f.isOpen());
    }
    EXPECT_EQ(output(), "");
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    const std::string dump = ncdump({"-s", path}, dir);
    EXPECT_TRUE(contains(dump, ":_Format = \"netCDF-4\"")) << dump;
    EXPECT_TRUE(contains(dump, "time = UNLIMITED ; // (2 currently)")) << dump;
    EXPECT_TRUE(contains(dump, "values:_DeflateLevel = 4 ;")) << dump;
    EXPECT_TRUE(contains(dump, "values:_Shuffle = \"true\" ;")) << dump;
    EXPECT_TRUE(contains(dump, "values:_FillValue = -9999.f ;")) << dump;
    EXPECT_TRUE(contains(dump, "time:scale = 0.5 ;")) << dump;
    EXPECT_TRUE(contains(dump, " values =\n  1, 2, 3,\n  4, 5, 6,\n  1, 2, 3,\n  4, 5, 6 ;")) << dump;
}

TEST_F(NcFileTest, ClassicFileWithRowsWholeVariablesAndSingleValues) {
    gmtest::TempDir dir;
    const std::string path = dir.file("rain.nc");
    NcFile f;
    f.create(path, NcFormat::classic, "nf90_create");
    const int x = f.defineDimension("x", 2, "nf90_def_dim(x)");
    const int y = f.defineDimension("y", 2, "nf90_def_dim(y)");
    const int t = f.defineDimension("time", kNcUnlimited, "nf90_def_dim(time)");
    const int xv = f.defineVariable("x", NC_DOUBLE, {x}, "nf90_def_var(x)");
    const int tv = f.defineVariable("time", NC_DOUBLE, {t}, "nf90_def_var(time)");
    const int depth = f.defineVariable("rainfall_depth", NC_FLOAT, {t, y, x}, "nf90_def_var(data)");
    const int total = f.defineVariable("total", NC_FLOAT, {y, x}, "nf90_def_var(data)");
    f.putReal(depth, "_FillValue", -999.0f, "nf90_def_var_fill(data)");
    f.putText(xv, "units", "m", "nf90_put_att");
    f.endDefine("nf90_enddef");
    f.putVariable(xv, std::vector<double>{105.0, 115.0}, "nf90_put_var (x)");
    for (std::size_t k = 0; k < 3; ++k) {
        const std::array<std::size_t, 1> at{k};
        f.putValue(tv, at, 0.5 * double(k), "nf90_put_var (time)");
        for (std::size_t r = 0; r < 2; ++r) {
            const std::vector<float> row{float(10 * k + 2 * r), float(10 * k + 2 * r + 1)};
            const std::array<std::size_t, 3> start{k, r, 0}, count{1, 1, 2};
            f.putSlab(depth, start, count, row, "nf90_put_var (rf_val)");
        }
    }
    // One value of the total left to the fill value.
    const std::array<std::size_t, 2> start{0, 0}, count{1, 2};
    f.putSlab(total, start, count, std::vector<float>{7.0f, 8.0f}, "nf90_put_var (rf_cum)");
    f.close("nf90_close");
    EXPECT_EQ(output(), "");
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    const std::string dump = ncdump({"-s", path}, dir);
    EXPECT_TRUE(contains(dump, ":_Format = \"classic\"")) << dump;
    EXPECT_TRUE(contains(dump, " time = 0, 0.5, 1 ;")) << dump;
    EXPECT_TRUE(contains(dump, " x = 105, 115 ;")) << dump;
    EXPECT_TRUE(
        contains(dump, " rainfall_depth =\n  0, 1,\n  2, 3,\n  10, 11,\n  12, 13,\n  20, 21,\n  22, 23 ;"))
        << dump;
    EXPECT_TRUE(contains(dump, " total =\n  7, 8,\n  _, _ ;")) << dump;
}

TEST_F(NcFileTest, RefusedCallEndsTheRunAndTheExitClosesTheFile) {
    gmtest::TempDir dir;
    const std::string path = dir.file("bad.nc");
    NcFile f;
    f.create(path, NcFormat::netcdf4, "nf90_create");
    f.putText(kNcGlobal, "title", "kept", "nf90_put_att");
    f.defineDimension("time", kNcUnlimited, "nf90_def_dim");
    const NcCompression refused{12, true};
    EXPECT_THROW(f.defineVariable("time", NC_DOUBLE, {0}, "nf90_def_var(time)", &refused), FatalExit);
    EXPECT_EQ(output(), "\nERROR - With nectdf call nf90_def_var(time)\nNetcdf error message: " +
                            netcdfErrorText(NC_EINVAL) + "\n\nPress Enter to Close\n");
    // The fatal exit closed the file and the wrapper no longer uses it; not complete, it is
    // not left on disk under any name.
    EXPECT_THROW(f.sync("nf90_sync"), FatalExit);
    EXPECT_TRUE(contains(output(), "Should not be here [netCDF nf90_sync on a file that is not open]"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(NcFileTest, WrittenUnderATemporaryNameUntilClosed) {
    gmtest::TempDir dir;
    const std::string path = dir.file("series.nc");
    gmtest::writeFile(path, "earlier");
    NcFile f;
    f.create(path, NcFormat::classic, "nf90_create");
    f.putText(kNcGlobal, "title", "new", "nf90_put_att");
    EXPECT_EQ(gmtest::readFile(path), "earlier");
    f.close("nf90_close");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    const std::string dump = ncdump({"-h", path}, dir);
    EXPECT_TRUE(contains(dump, ":title = \"new\" ;")) << dump;
}

TEST_F(NcFileTest, ShortBuffersAreRefusedBeforeTheLibraryReadsThem) {
    gmtest::TempDir dir;
    NcFile f;
    f.create(dir.file("short.nc"), NcFormat::classic, "nf90_create");
    const int x = f.defineDimension("x", 4, "nf90_def_dim");
    const int v = f.defineVariable("v", NC_FLOAT, {x}, "nf90_def_var");
    f.endDefine("nf90_enddef");
    const std::vector<float> three{1, 2, 3};
    EXPECT_THROW(f.putVariable(v, three, "nf90_put_var"), FatalExit);
    EXPECT_TRUE(contains(output(), "Should not be here [netCDF nf90_put_var short of values]"));
}

TEST_F(NcFileTest, LibraryThatCannotBeLoaded) {
    NetcdfApi api;
    std::string why;
    EXPECT_FALSE(openNetcdfLibrary({"libnetcdf-absent.so.0"}, api, why));
    EXPECT_TRUE(contains(why, "libnetcdf-absent.so.0")) << why;
    EXPECT_EQ(api.create, nullptr);
    // The names tried: the versioned library first, the link name last.
    const std::vector<std::string> names = netcdfLibraryNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front().rfind("libnetcdf.so.", 0), 0u) << names.front();
    EXPECT_EQ(names.back(), "libnetcdf.so");
    EXPECT_TRUE(openNetcdfLibrary(names, api, why)) << why;
    EXPECT_NE(api.inq_libvers, nullptr);
}

// Memory gone for good: no call reaches the library, and the file, not complete, is discarded
// rather than closed through it, by its owner's end and by the run's end alike.
TEST_F(NcFileTest, MemoryGoneCallsTheLibraryNoMore) {
    struct Forget {
        ~Forget() { platform::resetMemoryGone(); }
    } forget;
    for (const bool byTheEnd : {false, true}) {
        gmtest::TempDir dir;
        const std::string path = dir.file("series.nc");
        {
            NcFile f;
            f.create(path, NcFormat::netcdf4, "nf90_create");
            const int x = f.defineDimension("x", 3, "nf90_def_dim");
            const int v = f.defineVariable("v", NC_FLOAT, {x}, "nf90_def_var");
            platform::noteMemoryGone();
            EXPECT_THROW(f.endDefine("nf90_enddef"), std::bad_alloc);
            EXPECT_THROW(f.putVariable(v, std::vector<float>{1, 2, 3}, "nf90_put_var"), std::bad_alloc);
            EXPECT_THROW(f.close("nf90_close"), std::bad_alloc);
            EXPECT_TRUE(f.isOpen());
            if (byTheEnd) {
                EXPECT_THROW(core::EXITS(), FatalExit);
                EXPECT_FALSE(contains(output(), "Could not close netCDF file")) << output();
            }
        }
        EXPECT_EQ(gmtest::folderNames(dir), std::vector<std::string>{})
            << (byTheEnd ? "the end" : "its owner");
        platform::resetMemoryGone();
    }
}

TEST_F(NcFileTest, ALoaderReasonOfMemoryIsToldApart) {
    struct Row {
        const char* reason;
        bool memory;
    };
    for (const Row& row : {
             Row{"libicudata.so.72: failed to map segment from shared object", true},
             Row{"libhdf5.so.103: cannot map zero-fill pages", true},
             Row{"libnetcdf.so.19: failed to map segment from shared object: Cannot allocate memory", true},
             Row{"libnetcdf.so.19: cannot open shared object file: No such file or directory", false},
             Row{"libnetcdf.so.19: undefined symbol: H5Pset_fapl_core", false},
         })
        EXPECT_EQ(loaderReasonIsMemory(row.reason), row.memory) << row.reason;
    // A reason the names share is said once.
    NetcdfApi api;
    std::string why;
    EXPECT_FALSE(openNetcdfLibrary({"libnetcdf-absent.so.0", "libnetcdf-absent.so.0"}, api, why));
    EXPECT_EQ(why.find(';'), std::string::npos) << why;
}

}  // namespace
}  // namespace gm::grids
