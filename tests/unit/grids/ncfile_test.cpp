// The netCDF wrapper and its loader: netCDF-4 files with deflate and shuffle, classic files
// with an unlimited dimension, slabs and single values, the status check on a refused call,
// the file closed by the fatal exit, a library that cannot be loaded, and memory gone for good;
// values equal to the fill value, and the fill value and grids of a series.
#include "grids/ncfile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "gridops/ncseries.h"
#include "grids/grid.h"
#include "grids/ncloader.h"
#include "grids/nodatamark.h"
#include "grids/valuenotes.h"
#include "platform/memory.h"
#include "support/child_run.h"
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
            f.readyForGrid(data, start, count);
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
        const std::array<std::size_t, 3> step{k, 0, 0}, rows{1, 2, 2};
        f.readyForGrid(depth, step, rows);
        for (std::size_t r = 0; r < 2; ++r) {
            const std::vector<float> row{float(10 * k + 2 * r), float(10 * k + 2 * r + 1)};
            const std::array<std::size_t, 3> start{k, r, 0}, count{1, 1, 2};
            f.putSlab(depth, start, count, row, "nf90_put_var (rf_val)");
        }
    }
    // One value of the total left to the fill value.
    const std::array<std::size_t, 2> start{0, 0}, count{1, 2};
    f.readyForGrid(total, start, count);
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
    const std::string text = netcdfErrorText(NC_EINVAL);
    NcFile f;
    f.create(path, NcFormat::netcdf4, "nf90_create");
    f.putText(kNcGlobal, "title", "kept", "nf90_put_att");
    f.defineDimension("time", kNcUnlimited, "nf90_def_dim");
    const NcCompression refused{12, true};
    EXPECT_THROW(f.defineVariable("time", NC_DOUBLE, {0}, "nf90_def_var(time)", &refused), FatalExit);
    EXPECT_EQ(output(), "\nERROR - With nectdf call nf90_def_var(time)\nNetcdf error message: " + text +
                            "\n\nPress Enter to Close\n");
    // The fatal exit closed the file and the wrapper no longer uses it; not complete, it is
    // not left on disk under any name. The library, which failed on it, is not called again.
    EXPECT_TRUE(platform::librariesMayNotBeCalledAgain());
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
    bool mappingFailed = true;
    EXPECT_FALSE(
        openNetcdfLibrary({"libnetcdf-absent.so.0", "libnetcdf-absent.so.1"}, api, why, &mappingFailed));
    // Every name is tried, and each reason said.
    EXPECT_TRUE(contains(why, "libnetcdf-absent.so.0: cannot open shared object file")) << why;
    EXPECT_TRUE(contains(why, "; libnetcdf-absent.so.1: cannot open shared object file")) << why;
    EXPECT_FALSE(mappingFailed);
    EXPECT_EQ(api.create, nullptr);
    // The names tried: the versioned library first, the link name last.
    const std::vector<std::string> names = netcdfLibraryNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front().rfind("libnetcdf.so.", 0), 0u) << names.front();
    EXPECT_EQ(names.back(), "libnetcdf.so");
    EXPECT_TRUE(openNetcdfLibrary(names, api, why)) << why;
    EXPECT_NE(api.inq_libvers, nullptr);
    // A name that fails does not keep the next from loading.
    NetcdfApi next;
    EXPECT_TRUE(openNetcdfLibrary({"libnetcdf-absent.so.0", names.back()}, next, why)) << why;
    EXPECT_NE(next.get_var_chunk_cache, nullptr);
}

// Memory gone for good: no call reaches the library, and the file, not complete, is discarded
// rather than closed through it, by its owner's end and by the run's end alike.
TEST_F(NcFileTest, MemoryGoneCallsTheLibraryNoMore) {
    struct Forget {
        ~Forget() { platform::resetLibrariesMayBeCalled(); }
    } forget;
    for (const bool byTheEnd : {false, true}) {
        gmtest::TempDir dir;
        const std::string path = dir.file("series.nc");
        {
            NcFile f;
            f.create(path, NcFormat::netcdf4, "nf90_create");
            const int x = f.defineDimension("x", 3, "nf90_def_dim");
            const int v = f.defineVariable("v", NC_FLOAT, {x}, "nf90_def_var");
            platform::noteLibrariesMayNotBeCalledAgain();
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
        platform::resetLibrariesMayBeCalled();
    }
}

TEST_F(NcFileTest, ALoaderReasonOfAFailedMappingIsToldApart) {
    struct Row {
        const char* reason;
        bool mapping;
    };
    for (const Row& row : {
             Row{"libicudata.so.72: failed to map segment from shared object", true},
             Row{"libhdf5.so.103: cannot map zero-fill pages", true},
             Row{"libnetcdf.so.19: failed to map segment from shared object: Cannot allocate memory", true},
             Row{"libnetcdf.so.19: cannot open shared object file: No such file or directory", false},
             Row{"libnetcdf.so.19: undefined symbol: H5Pset_fapl_core", false},
             // The loader's fixed room, full whatever memory is free: a load failure.
             Row{"libgomp.so.1: cannot allocate memory in static TLS block", false},
         })
        EXPECT_EQ(loaderReasonIsMapping(row.reason), row.mapping) << row.reason;
    // A reason the names share is said once.
    NetcdfApi api;
    std::string why;
    EXPECT_FALSE(openNetcdfLibrary({"libnetcdf-absent.so.0", "libnetcdf-absent.so.0"}, api, why));
    EXPECT_EQ(why.find(';'), std::string::npos) << why;
}

// A load in which every name failed is memory only where a mapping or an allocation failed and
// memory is short; a folder that may hold no programs fails to map as well, with memory to spare.
TEST_F(NcFileTest, MemoryStoppedTheLoadOnlyWhereMemoryIsShort) {
    constexpr std::int64_t kNoLimit = -1;
    const std::int64_t near = std::int64_t(kLibraryMapBytes) - 1;
    const std::int64_t far = std::int64_t(kLibraryMapBytes) * 8;
    struct Row {
        const char* what;
        bool mappingFailed;
        bool memoryCheckFails;
        std::int64_t addressSpaceLeft;
        bool memory;
    };
    for (const Row& row : {
             Row{"a mapping failed under a limit that is near", true, false, near, true},
             Row{"a mapping failed with no room at all", true, false, 0, true},
             Row{"a mapping failed and the program's own check fails", true, true, kNoLimit, true},
             Row{"a mapping failed with no limit (noexec)", true, false, kNoLimit, false},
             Row{"a mapping failed under a limit far off (noexec)", true, false, far, false},
             Row{"no mapping failed, under a limit that is near", false, false, near, false},
             Row{"no mapping failed, the program's own check failing", false, true, kNoLimit, false},
         })
        EXPECT_EQ(loadStoppedByMemory(row.mappingFailed, row.memoryCheckFails, row.addressSpaceLeft),
                  row.memory)
            << row.what;
}

// What the check before a call asks for besides its margin: the chunks a write touches, as far as
// the variable's cache keeps them and one at least, and a chunk's two buffers; nothing for a
// variable stored whole; a chunk's two buffers for a sync or the close.
TEST(NcFileMemory, FiguresFollowTheChunkAndTheCache) {
    constexpr std::size_t MB = std::size_t(1) << 20;
    struct Box {
        const char* what;
        std::vector<std::size_t> chunk, start, count;
        std::size_t touched;
    };
    for (const Box& box : {
             Box{"a 4000 x 4000 grid in chunks of a quarter", {1, 2000, 2000}, {0, 0, 0}, {1, 4000, 4000}, 4},
             Box{"the same grid in chunks of 500 x 500", {1, 500, 500}, {3, 0, 0}, {1, 4000, 4000}, 64},
             Box{"one row of it", {1, 500, 500}, {3, 1999, 0}, {1, 1, 4000}, 8},
             Box{"a box across chunk edges", {1, 10, 10}, {0, 5, 5}, {1, 10, 10}, 4},
             Box{"one value", {512}, {1000}, {1}, 1},
             Box{"nothing", {1, 10, 10}, {0, 0, 0}, {1, 0, 10}, 0},
             Box{"a variable stored whole", {}, {0, 0}, {4000, 4000}, 1},
         })
        EXPECT_EQ(ncChunksTouched(box.chunk, box.start, box.count), box.touched) << box.what;
    struct Write {
        const char* what;
        std::size_t chunkBytes, cacheBytes, touched, bytes;
    };
    for (const Write& write : {
             Write{"four chunks, the cache keeping one", 16 * MB, 16 * MB, 4, 48 * MB},
             Write{"64 small chunks, the cache keeping 16", MB, 16 * MB, 64, 18 * MB},
             Write{"8 small chunks", MB, 16 * MB, 8, 10 * MB},
             Write{"a chunk larger than the cache", 64 * MB, 16 * MB, 1, 192 * MB},
             Write{"one value", 4096, MB, 1, 3 * 4096},
             Write{"nothing touched", 400, MB, 0, 0},
             Write{"a variable stored whole", 0, 0, 1, 0},
         }) {
        EXPECT_EQ(ncWriteBytes(write.chunkBytes, write.cacheBytes, write.touched), write.bytes) << write.what;
        EXPECT_EQ(ncFlushBytes(write.chunkBytes), 2 * write.chunkBytes) << write.what;
    }
    // Figures far beyond any memory stay the largest size, never wrap round to a small one.
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(ncWriteBytes(most / 2, most, 3), most);
    const std::vector<std::size_t> huge{most / 4, most / 4}, origin{0, 0}, all{most / 2, most / 2};
    EXPECT_EQ(ncWriteBytes(16 * MB, 16 * MB, ncChunksTouched(huge, origin, all)), 48 * MB);
}

// The cache for writing a box row by row: the chunks one row of it touches, never below the cache
// the variable has.
TEST(NcFileMemory, ARowCacheKeepsTheChunksOfARow) {
    constexpr std::size_t MB = std::size_t(1) << 20;
    struct Row {
        const char* what;
        std::vector<std::size_t> chunk, start, count;
        std::size_t chunkBytes;
        NcCache current, wanted;
    };
    for (const Row& row : {
             Row{"two chunks across, the cache keeping one",
                 {1, 2000, 2000},
                 {1, 0, 0},
                 {1, 4000, 4000},
                 16000000,
                 {16 * MB, 1009},
                 {32000000, 1009}},
             Row{"a grid of one row of chunks, two-dimensional",
                 {1500, 2500},
                 {0, 0},
                 {3000, 5000},
                 15000000,
                 {16 * MB, 1009},
                 {30000000, 1009}},
             Row{"a box starting inside a chunk",
                 {1, 10, 10},
                 {0, 3, 5},
                 {1, 4, 20},
                 400,
                 {1000, 7},
                 {1200, 7}},
             Row{"more chunks across than slots",
                 {1, 1, 10},
                 {0, 0, 0},
                 {1, 5, 25000},
                 40,
                 {MB, 1009},
                 {MB, 2500}},
             Row{"a cache that keeps them already",
                 {1, 2000, 2000},
                 {0, 0, 0},
                 {1, 4000, 4000},
                 16000000,
                 {64 * MB, 1009},
                 {64 * MB, 1009}},
             Row{"a variable stored whole",
                 {},
                 {0, 0, 0},
                 {1, 4000, 4000},
                 0,
                 {16 * MB, 1009},
                 {16 * MB, 1009}},
             Row{"nothing", {1, 10, 10}, {0, 0, 0}, {1, 0, 400}, 400, {MB, 1009}, {MB, 1009}},
         }) {
        const NcCache got = ncRowCache(row.chunk, row.chunkBytes, row.start, row.count, row.current);
        EXPECT_EQ(got.bytes, row.wanted.bytes) << row.what;
        EXPECT_EQ(got.slots, row.wanted.slots) << row.what;
    }
    // A row across 31 chunks of 41 bytes, from a start inside the first.
    const std::vector<std::size_t> chunk{1, 41}, start{7, 40}, count{3, 1201};
    EXPECT_EQ(ncRowCache(chunk, 41, start, count, {}).bytes, std::size_t(31 * 41));
}

// How the library stores a variable of a file: its chunk, the bytes of one (values of valueBytes)
// and the chunks across the last dimension's length, and its chunk cache.
struct LibraryStorage {
    std::vector<std::size_t> chunk;
    std::size_t chunkBytes = 0, across = 0, cacheBytes = 0, cacheSlots = 0;
    float preemption = 0;
};

LibraryStorage libraryStorage(const NcFile& f, int var, std::size_t valueBytes, std::size_t length) {
    const NetcdfApi& api = netcdfApi();
    LibraryStorage s;
    int layout = 0, ndims = 0;
    EXPECT_EQ(api.inq_varndims(f.id(), var, &ndims), NC_NOERR);
    s.chunk.resize(static_cast<std::size_t>(ndims));
    EXPECT_EQ(api.inq_var_chunking(f.id(), var, &layout, s.chunk.data()), NC_NOERR);
    EXPECT_EQ(layout, NC_CHUNKED);
    s.chunkBytes = valueBytes;
    for (const std::size_t c : s.chunk) s.chunkBytes *= c;
    s.across = (length + s.chunk.back() - 1) / s.chunk.back();
    EXPECT_EQ(api.get_var_chunk_cache(f.id(), var, &s.cacheBytes, &s.cacheSlots, &s.preemption), NC_NOERR);
    return s;
}

// In a child: an address-space limit that leaves room bytes beyond what the process maps now, then
// the call, and on standard output what says "went through", or "refused" on the allocation error;
// the child then ends.
[[noreturn]] void tryWithRoom(std::size_t room, const std::string& what, const std::function<void()>& call) {
    struct rlimit wide {
        std::size_t(1) << 40, RLIM_INFINITY
    };
    setrlimit(RLIMIT_AS, &wide);
    const std::size_t mapped = (std::size_t(1) << 40) - std::size_t(platform::addressSpaceLeft());
    struct rlimit tight {
        mapped + room, RLIM_INFINITY
    };
    setrlimit(RLIMIT_AS, &tight);
    std::string said;
    try {
        call();
        said = "went through";
    } catch (const std::bad_alloc&) {
        said = "refused";
    }
    said = what + ": " + said + "\n";
    if (::write(1, said.data(), said.size()) < 0) std::_Exit(2);
    std::_Exit(0);
}

// A file of the working folder (a child's own temporary folder), by its full name.
std::string fileHere(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

// The margin every call asks for.
constexpr std::size_t kMargin = std::size_t(4) << 20;

const NcCompression kDeflate{1, true};

// A netCDF-4 file created at path, left in define mode: the dimensions time (unlimited), y and x
// (side each) and the float variable "grid" over them, deflated.
struct GridIds {
    int t, y, x, grid;
};
GridIds createGridFile(NcFile& f, const std::string& path, std::size_t side) {
    f.create(path, NcFormat::netcdf4, "nf90_create");
    GridIds ids{};
    ids.t = f.defineDimension("time", kNcUnlimited, "nf90_def_dim");
    ids.y = f.defineDimension("y", side, "nf90_def_dim");
    ids.x = f.defineDimension("x", side, "nf90_def_dim");
    ids.grid = f.defineVariable("grid", NC_FLOAT, {ids.t, ids.y, ids.x}, "nf90_def_var(data)", &kDeflate);
    return ids;
}

// A grid written row by row across more chunks than the library's cache keeps: the check before its
// rows has the cache of the variable keep every chunk a row touches (read back through the
// library), in hash slots enough and with the library's preemption, so that each chunk is filtered
// and written out once; a grid written in one call, or no wider than a chunk, keeps the library's
// cache.
TEST_F(NcFileTest, RowsAcrossChunksGetACacheThatKeepsThem) {
    gmtest::TempDir dir;
    NcFile f;
    const auto [t, y, x, rows] = createGridFile(f, dir.file("rows.nc"), 4000);
    const int small = f.defineDimension("small", 100, "nf90_def_dim");
    const int whole = f.defineVariable("whole", NC_FLOAT, {t, y, x}, "nf90_def_var(data)", &kDeflate);
    const int flat = f.defineVariable("flat", NC_FLOAT, {y, x}, "nf90_def_var(data)", &kDeflate);
    const int narrow =
        f.defineVariable("narrow", NC_FLOAT, {t, small, small}, "nf90_def_var(data)", &kDeflate);
    f.endDefine("nf90_enddef");
    const auto storage = [&](int var, std::size_t length) {
        return libraryStorage(f, var, sizeof(float), length);
    };
    const LibraryStorage library = storage(rows, 4000);
    // The library's choice: a row crosses two chunks, and its cache keeps one.
    ASSERT_GE(library.across, 2u);
    ASSERT_LT(library.cacheBytes, library.across * library.chunkBytes);

    const std::array<std::size_t, 3> start{0, 0, 0}, count{1, 4000, 4000};
    f.readyForGrid(rows, start, count, NcSlabs::rows);
    const LibraryStorage kept = storage(rows, 4000);
    EXPECT_GE(kept.cacheBytes, library.across * library.chunkBytes);
    EXPECT_GE(kept.cacheSlots, std::max(library.cacheSlots, library.across));
    EXPECT_EQ(kept.preemption, library.preemption);
    // Once kept, the next grid's check leaves it.
    const std::array<std::size_t, 3> next{1, 0, 0};
    f.readyForGrid(rows, next, count, NcSlabs::rows);
    EXPECT_EQ(storage(rows, 4000).cacheBytes, kept.cacheBytes);

    f.readyForGrid(whole, start, count);
    EXPECT_EQ(storage(whole, 4000).cacheBytes, library.cacheBytes);

    const std::array<std::size_t, 2> flatStart{0, 0}, flatCount{4000, 4000};
    f.readyForGrid(flat, flatStart, flatCount, NcSlabs::rows);
    const LibraryStorage flatKept = storage(flat, 4000);
    EXPECT_GE(flatKept.cacheBytes, flatKept.across * flatKept.chunkBytes);

    const LibraryStorage narrowBefore = storage(narrow, 100);
    const std::array<std::size_t, 3> narrowCount{1, 100, 100};
    f.readyForGrid(narrow, start, narrowCount, NcSlabs::rows);
    EXPECT_EQ(storage(narrow, 100).cacheBytes, narrowBefore.cacheBytes);
    EXPECT_EQ(storage(narrow, 100).cacheSlots, narrowBefore.cacheSlots);
    f.close("nf90_close");
    EXPECT_EQ(output(), "");
}

// The check before a grid's rows asks for the cache it gives the variable: under a limit that
// leaves room for writing the grid in one call (a chunk cached and a chunk's two buffers) but not
// for a row's two chunks cached besides those buffers, the grid in one call goes through and the
// grid by rows is refused with the allocation error, before any value reaches the library. Each
// in a process started afresh: the room is counted from what the process maps.
TEST_F(NcFileTest, TheCheckBeforeRowsAsksForTheirCache) {
    if (gmtest::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
    const NcSlabs slabs[] = {NcSlabs::whole, NcSlabs::rows};
    const std::vector<gmtest::ChildResult> results =
        gmtest::runEachAfresh(std::size(slabs), [&](std::size_t k) {
            NcFile f;
            const int grid = createGridFile(f, fileHere("rows.nc"), 4000).grid;
            f.endDefine("nf90_enddef");
            const LibraryStorage s = libraryStorage(f, grid, sizeof(float), 4000);
            // The margin of a call, the cache and a chunk's two buffers, and half a chunk to spare.
            const std::size_t room =
                kMargin + std::max(s.cacheBytes, s.chunkBytes) + 2 * s.chunkBytes + s.chunkBytes / 2;
            tryWithRoom(room,
                        "chunk " + std::to_string(s.chunkBytes) + ", cache " + std::to_string(s.cacheBytes),
                        [&] {
                            const std::array<std::size_t, 3> start{0, 0, 0}, count{1, 4000, 4000};
                            f.readyForGrid(grid, start, count, slabs[k]);
                        });
        });
    for (std::size_t k = 0; k < std::size(slabs); ++k) {
        const gmtest::ChildResult& r = results[k];
        const bool byRows = slabs[k] == NcSlabs::rows;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, byRows ? ": refused" : ": went through")) << byRows << "\n" << r.out;
    }
}

// Every call that writes values leaves what a later sync or close must have to write them out: a
// sync or close without that memory is refused with the allocation error before the library is
// called, whether the values were a whole variable of doubles or the slabs of a grid of floats.
// Each in a process started afresh, under an address-space limit that leaves room for the margin
// of a call but not for a chunk's two buffers besides it.
TEST_F(NcFileTest, ASyncOrCloseAsksForWhatWritingOutTheValuesWritten) {
    if (gmtest::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
    struct Row {
        const char* what;
        bool doubles;  // a whole variable of doubles, else a grid of floats in rows
        bool close;    // a close, else a sync
        bool room;     // room for the chunk's two buffers besides the margin
    };
    const Row rows[] = {
        Row{"doubles, then a sync", true, false, false},
        Row{"doubles, then a sync with room", true, false, true},
        Row{"a grid of floats, then the close", false, true, false},
        Row{"a grid of floats, then the close with room", false, true, true},
    };
    const std::vector<gmtest::ChildResult> results = gmtest::runEachAfresh(std::size(rows), [&](std::size_t
                                                                                                    k) {
        const Row& row = rows[k];
        NcFile f;
        const GridIds ids = createGridFile(f, fileHere("values.nc"), 2000);
        const int grid = ids.grid;
        const int line = f.defineVariable("line", NC_DOUBLE, {ids.x, ids.y}, "nf90_def_var(x)", &kDeflate);
        f.endDefine("nf90_enddef");
        const int var = row.doubles ? line : grid;
        if (row.doubles) {
            f.putVariable(line, std::vector<double>(std::size_t(2000) * 2000, 1.5), "nf90_put_var (x)");
        } else {
            const std::array<std::size_t, 3> start{0, 0, 0}, count{1, 2000, 2000};
            f.readyForGrid(grid, start, count);
            const std::vector<float> values(2000, 2.5f);
            for (std::size_t i = 0; i < 2000; ++i) {
                const std::array<std::size_t, 3> at{0, i, 0}, one{1, 1, 2000};
                f.putSlab(grid, at, one, values, "nf90_put_var (rg)");
            }
        }
        const std::size_t chunkBytes =
            libraryStorage(f, var, row.doubles ? sizeof(double) : sizeof(float), 2000).chunkBytes;
        // The margin of a call, and the chunk once more (its two buffers) with room.
        const std::size_t room = kMargin + chunkBytes + (row.room ? 2 * chunkBytes : 0);
        tryWithRoom(room, "chunk " + std::to_string(chunkBytes), [&] {
            if (row.close) {
                f.close("nf90_close");
            } else {
                f.sync("nf90_sync (rg)");
            }
        });
    });
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const gmtest::ChildResult& r = results[k];
        EXPECT_EQ(r.status, 0) << rows[k].what << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, rows[k].room ? ": went through" : ": refused")) << rows[k].what << "\n"
                                                                                    << r.out;
    }
}
// Values equal to the fill value: the noted cells that hold it, and the one WARNING for a file.
TEST_F(NcFileTest, ValuesOnTheFillValueAreSaidOnceForTheFile) {
    Grid g;
    ASSERT_EQ(g.allocate(2, 3, -999.0f), 0);
    const grids::OutputCells cells = grids::OutputCells::further(g, -999.0f);
    cells.put(0, -999.0f, true);  // -999 held as a value
    cells.put(1, -999.0f, true);  // a note whose value changed after it
    cells.put(5, -999.0f, true);
    g.data()[1] = 4.0f;
    EXPECT_EQ(ncNotedValuesOnFill(g, -999.0f), 2);
    EXPECT_EQ(ncNotedValuesOnFill(g, 4.0f), 1);
    output();
    warnValuesOnFill("ser.nc", -999.0f, {{"data_temporal", 0}, {"data_max", 0}});
    EXPECT_EQ(output(), "");
    warnValuesOnFill("ser.nc", -999.0f, {{"data_temporal", 3}, {"data_max", 0}});
    EXPECT_EQ(
        output(),
        "\nWARNING - 3 values of ser.nc variable data_temporal equal its _FillValue -999.0 and read as no "
        "data.\n");
    warnValuesOnFill("rain/storm.nc", -999.0f, {{"rainfall_depth", 0}, {"total_rainfall_depth", 1}});
    EXPECT_EQ(
        output(),
        "\nWARNING - 1 value of rain/storm.nc variable total_rainfall_depth equals its _FillValue -999.0 "
        "and reads as no data.\n");
    warnValuesOnFill("ser.nc", -3.4028235e38f, {{"data_temporal", 1}, {"data_max", 1}});
    EXPECT_EQ(
        output(),
        "\nWARNING - 1 value of ser.nc variable data_temporal and 1 value of variable data_max equal their "
        "_FillValue -340282346638528859811704183484516925440.0 and read as no data.\n");
}

// The fill value of a grid series: the one marker its grids share, else the lowest float, else
// netCDF's default fill of floats, else the first float above that no grid uses.
TEST(GridSeries, FillValueIsNoMarkerOfTheGrids) {
    const float lowest = -std::numeric_limits<float>::max();
    const float ncFill = 9.96921e36f;
    const float up = std::nextafter(ncFill, std::numeric_limits<float>::infinity());
    const struct {
        std::vector<float> markers;
        float fill;
    } cases[] = {
        {{-9999.0f}, -9999.0f},
        {{0.0f, 0.0f, 0.0f}, 0.0f},
        {{1e30f, 1e30f}, 1e30f},
        {{0.0f, -999.0f}, lowest},
        {{-9999.0f, -9999.0f, -999.0f}, lowest},
        {{lowest, -9999.0f}, ncFill},
        {{-9999.0f, lowest, ncFill}, up},
        {{ncFill, up, lowest}, std::nextafter(up, std::numeric_limits<float>::infinity())},
    };
    for (const auto& c : cases) EXPECT_EQ(gridops::seriesFillValue(c.markers), c.fill);
}

// A grid of the series: rows put south first, its own marker written as the fill, the maximum
// over its wet cells; the values equal to the fill are counted, and a maximum cell that takes one
// keeps it against a smaller later value when the fill lies above the values.
TEST(GridSeries, GridsPreparedWithTheirOwnMarkers) {
    const auto grid = [](std::vector<float> v) {
        Grid g;
        EXPECT_EQ(g.allocate(2, 3), 0);
        std::copy(v.begin(), v.end(), g.begin());
        return g;
    };
    const auto values = [](const Grid& g) { return std::vector<float>(g.begin(), g.end()); };
    const float lowest = -std::numeric_limits<float>::max();
    {
        Grid maximum;
        ASSERT_EQ(maximum.allocate(2, 3, lowest), 0);
        const NoDataMark fill(lowest);
        Grid a = grid({1.5f, 0, 2, 0, 3, 1});  // marker 0, rows north first
        EXPECT_EQ(gridops::prepareSeriesGrid(a, NoDataMark(0.0f), fill, maximum), 0);
        EXPECT_EQ(values(a), (std::vector<float>{lowest, 3, 1, 1.5f, lowest, 2}));
        Grid b = grid({0, -999, 2.5f, lowest, 3.5f, 0});  // marker -999; the lowest float as a value
        EXPECT_EQ(gridops::prepareSeriesGrid(b, NoDataMark(-999.0f), fill, maximum), 1);
        EXPECT_EQ(values(b), (std::vector<float>{lowest, 3.5f, 0, 0, lowest, 2.5f}));
        EXPECT_EQ(values(maximum), (std::vector<float>{lowest, 3.5f, 1, 1.5f, lowest, 2.5f}));
        EXPECT_EQ(maximum.notes(), nullptr);
    }
    {
        const float ncFill = 9.96921e36f;
        Grid maximum;
        ASSERT_EQ(maximum.allocate(2, 3, ncFill), 0);
        const NoDataMark fill(ncFill, true);
        Grid h = grid({ncFill, -9999, 7, -9999, 1, 2});
        EXPECT_EQ(gridops::prepareSeriesGrid(h, NoDataMark(-9999.0f), fill, maximum), 1);
        Grid w = grid({5, 6, -9999, -9999, -9999, -9999});
        EXPECT_EQ(gridops::prepareSeriesGrid(w, NoDataMark(-9999.0f), fill, maximum), 0);
        EXPECT_EQ(values(maximum), (std::vector<float>{ncFill, 1, 2, ncFill, 6, 7}));
        EXPECT_EQ(ncNotedValuesOnFill(maximum, ncFill), 1);
    }
}

}  // namespace
}  // namespace gm::grids
