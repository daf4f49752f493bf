// The netCDF time series end to end, read back by independent readers: ncdump for the
// dimensions, variables, attributes, storage settings and values; GDAL (through python) for
// "data_max" the right way up on a grid that is not square. Also: the row-by-row mode writes
// the same values, each grid's own NODATA becomes the fill value (the grids' one marker, or one
// none of them uses), values that equal it are said, a refused deflate level ends the
// run before any file is made, a file that cannot be created gives the system's reason, the
// library that cannot be loaded is said for what stopped it (a folder that holds no programs, an
// address space too small), large grids go through under a limit near what they need, and the
// program does not link the netCDF library.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "grids/ncloader.h"
#include "support/fixtures.h"
#include "support/parts.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

using gmtest::contains;

// Three 4 x 6 grids (rows from the north); the second has its own NODATA value -999.
void writeSeries(const TempDir& dir) {
    const std::string head = "ncols 6\nnrows 4\nxllcorner 100\nyllcorner 200\ncellsize 10\n";
    writeFile(dir.file("t1.asc"), head +
                                      "NODATA_value -9999\n"
                                      "1 2 3 4 5 6\n"
                                      "7 8 9 10 11 12\n"
                                      "-9999 -9999 0.5 0.25 -9998.995 1\n"
                                      "21 22 23 24 25 26\n");
    writeFile(dir.file("t2.asc"), head +
                                      "NODATA_value -999\n"
                                      "6 5 4 3 2 1\n"
                                      "-999 -999 -999 -999 -999 -999\n"
                                      "-999 3 0.25 0.5 -999 -999\n"
                                      "20 30 20 30 20 30\n");
    writeFile(dir.file("t3.asc"), head +
                                      "NODATA_value -9999\n"
                                      "0 0 0 0 0 0\n"
                                      "1 1 1 1 1 1\n"
                                      "-9999 -9999 -9999 -9999 -9999 -9999\n"
                                      "2 2 2 2 2 2\n");
}

std::string ncdump(const std::vector<std::string>& args, const TempDir& dir) {
    auto r = gmtest::runProgram(gmtest::toolPath("ncdump"), args, dir.str(), 20);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

// The data part of an ncdump listing (after "data:").
std::string dataPart(const std::string& dump) {
    const std::size_t at = dump.find("\ndata:\n");
    return at == std::string::npos ? std::string() : dump.substr(at);
}

const char* kHeader =
    "dimensions:\n"
    "\tx = 6 ;\n"
    "\ty = 4 ;\n"
    "\ttime = UNLIMITED ; // (3 currently)\n"
    "variables:\n"
    "\tdouble time(time) ;\n"
    "\t\ttime:standard_name = \"time\" ;\n"
    "\t\ttime:long_name = \"time\" ;\n"
    "\t\ttime:units = \"hours since 2011-03-01 10:00:00\" ;\n"
    "\t\ttime:axis = \"T\" ;\n"
    "\tdouble y(y) ;\n"
    "\t\ty:standard_name = \"Y\" ;\n"
    "\t\ty:long_name = \"y-coordinate in Cartesian system\" ;\n"
    "\t\ty:units = \"m\" ;\n"
    "\t\ty:axis = \"Y\" ;\n"
    "\tdouble x(x) ;\n"
    "\t\tx:standard_name = \"X\" ;\n"
    "\t\tx:long_name = \"x-coordinate in Cartesian system\" ;\n"
    "\t\tx:units = \"m\" ;\n"
    "\t\tx:axis = \"X\" ;\n"
    "\tfloat data_temporal(time, y, x) ;\n"
    "\t\tdata_temporal:_FillValue = -3.402823e+38f ;\n"
    "\tfloat data_max(y, x) ;\n"
    "\t\tdata_max:_FillValue = -3.402823e+38f ;\n"
    "\n"
    "// global attributes:\n"
    "\t\t:Conventions = \"CF-1.6\" ;\n"
    "\t\t:title = \"Dummy Title\" ;\n"
    "\t\t:institution = \"OZR KAV\" ;\n"
    "\t\t:source = \"Exported from VORMEL utility (gridmorph)\" ;\n"
    "\t\t:history = \"to be implemented\" ;\n"
    "\t\t:references = \"To be compliant with ";

TEST(NetcdfSeries, HeaderValuesAndConsole) {
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    TempDir dir;
    writeSeries(dir);
    auto r = runGridmorph({"-b", "-nc", "t1.asc", "t2.asc", "t3.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nConverting grid into netcdf format.\nUsing NetCDF Compression Level: 1\n"
                         "Using NetCDF Shuffle == -1\nOpening output netcdf file: t1.nc\n\n"
                         "Processing 3 input grids.\n\nProcessing File: 1: t1.asc\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nProcessing 1st file - defining netcdf output file.\n\nDefining dimensions in "
                         "netcdf file:\n   Finished defining dimensions.\n\nDefining variables in netcdf "
                         "file:\n   Finished defining variables.\n\nWriting coordinates to netcdf file...\n"
                         "   Done.\n\nWriting time to netcdf file...\n   Done\n"));
    EXPECT_TRUE(contains(r.out,
                         "\nWriting data to netcdf file...\n   Done\n\nDeallocating memory...\n   Done.\n"
                         "\nClosing netcdf file...\n   Done.\n"));
    const std::string header = ncdump({"-h", "t1.nc"}, dir);
    EXPECT_TRUE(contains(header, std::string("netcdf t1 {\n") + kHeader)) << header;
    const std::string all = ncdump({"t1.nc"}, dir);
    // Rows south first; the grids' markers differ (-9999, -999), so the fill value is the lowest
    // float, which each grid's own NODATA becomes; -9998.995 is written as it is but stays out of
    // the maximum.
    EXPECT_EQ(
        dataPart(all),
        "\ndata:\n\n time = 1, 2, 3 ;\n\n y = 205, 215, 225, 235 ;\n\n x = 105, 115, 125, 135, 145, 155 ;\n\n"
        " data_temporal =\n"
        "  21, 22, 23, 24, 25, 26,\n  _, _, 0.5, 0.25, -9998.995, 1,\n  7, 8, 9, 10, 11, 12,\n  1, 2, 3, 4, "
        "5, 6,\n"
        "  20, 30, 20, 30, 20, 30,\n  _, 3, 0.25, 0.5, _, _,\n  _, _, _, _, _, _,\n  6, 5, 4, 3, 2, 1,\n"
        "  2, 2, 2, 2, 2, 2,\n  _, _, _, _, _, _,\n  1, 1, 1, 1, 1, 1,\n  0, 0, 0, 0, 0, 0 ;\n\n"
        " data_max =\n"
        "  21, 30, 23, 30, 25, 30,\n  _, 3, 0.5, 0.5, _, 1,\n  7, 8, 9, 10, 11, 12,\n  6, 5, 4, 4, 5, 6 "
        ";\n}\n")
        << all;
}

TEST(NetcdfSeries, StorageSettingsOfTheFlags) {
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    struct Case {
        std::vector<std::string> flags;
        std::string level;
        bool shuffle;
    };
    const Case cases[] = {
        {{}, "1", true}, {{"-nc_comp5", "-nc_shuffle0"}, "5", false}, {{"-nc_comp9"}, "9", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TempDir dir;
        writeSeries(dir);
        std::vector<std::string> args{"-b", "-nc"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        args.insert(args.end(), {"t1.asc", "t2.asc"});
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "Using NetCDF Compression Level: " + c.level +
                                        "\nUsing NetCDF Shuffle == " + (c.shuffle ? "-1" : "0") + "\n"));
        const std::string dump = ncdump({"-s", "-h", "t1.nc"}, dir);
        EXPECT_TRUE(contains(dump, ":_Format = \"netCDF-4\" ;")) << dump;
        for (const std::string var : {"time", "y", "x", "data_temporal", "data_max"}) {
            EXPECT_TRUE(contains(dump, "\t\t" + var + ":_DeflateLevel = " + c.level + " ;")) << var << dump;
            EXPECT_EQ(contains(dump, "\t\t" + var + ":_Shuffle = \"true\" ;"), c.shuffle) << var << dump;
        }
    }
}

TEST(NetcdfSeries, RowByRowWritesTheSameValues) {
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    TempDir dir;
    writeSeries(dir);
    auto whole = runGridmorph({"-b", "-nc", "-out", "whole", "t1.asc", "t2.asc", "t3.asc"}, dir.str());
    auto rows =
        runGridmorph({"-b", "-nc", "-nc_part1", "-out", "rows.NC", "t1.asc", "t2.asc", "t3.asc"}, dir.str());
    ASSERT_EQ(whole.status, 0) << whole.out;
    ASSERT_EQ(rows.status, 0) << rows.out;
    EXPECT_TRUE(contains(whole.out, "\nUsing output file name specified with -out switch: \"whole\"\n"));
    EXPECT_TRUE(contains(whole.out, "Opening output netcdf file: whole.nc\n"));
    EXPECT_TRUE(contains(rows.out, "Opening output netcdf file: rows.NC\n"));
    const std::string a = dataPart(ncdump({"whole.nc"}, dir));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, dataPart(ncdump({"rows.NC"}, dir)));
}

// The fill value of a series and the values that land on it. Grids that share one marker keep it
// as the fill value (the file as it always was); grids whose markers differ take the lowest float,
// or netCDF's default fill of floats where a grid uses the lowest float as its marker: every value
// of every grid is kept, and each grid's own marker reads as fill in "data_temporal" and, where
// no grid holds a value, in "data_max". A value that equals the fill all the same is counted in
// one WARNING for the file, by variable. Row by row, the same file and the same words.
TEST(NetcdfSeries, FillValueOfTheSeries) {
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    const std::string lowest = "-340282346638528859811704183484516925440.0";
    struct Case {
        std::string label;
        std::vector<std::string> args;  // after -b -nc
        std::string fill;               // as ncdump prints it
        std::string data;               // data_temporal and data_max as ncdump prints them
        std::string warning;            // the one WARNING, or "" for none
        bool readers;                   // read back by GDAL, netCDF4 and xarray where installed
    };
    const std::string mixed =
        " data_temporal =\n  _, 3, 1,\n  1.5, _, 2,\n  0, 3.5, 0,\n  0, _, 2.5 ;\n\n"
        " data_max =\n  0, 3.5, 1,\n  1.5, _, 2.5 ;\n}\n";
    const std::string lowestMarker =
        " data_temporal =\n  3, 4, 5,\n  1, _, 2,\n  _, 1, 2,\n  _, _, 7 ;\n\n"
        " data_max =\n  3, 4, 5,\n  _, _, 7 ;\n}\n";
    const std::string lowestMarkerSaid =
        "\nWARNING - 1 value of ser.nc variable data_temporal and 1 value of variable data_max equal "
        "their _FillValue 9969209968386869046778552952102584320.0 and read as no data.\n";
    const std::vector<Case> cases = {
        {"markers 0 and -999", {"-out", "ser", "a.asc", "b.asc"}, "-3.402823e+38f", mixed, "", true},
        {"markers 0 and -999, row by row",
         {"-nc_part1", "-out", "ser", "a.asc", "b.asc"},
         "-3.402823e+38f",
         mixed,
         "",
         false},
        {"one marker, 0",
         {"-out", "ser", "a.asc", "c.asc"},
         "0.f",
         " data_temporal =\n  _, 3, 1,\n  1.5, _, 2,\n  2, _, 0.5,\n  _, 4, _ ;\n\n"
         " data_max =\n  2, 3, 1,\n  1.5, 4, 2 ;\n}\n",
         "",
         false},
        {"the lowest float as a value",
         {"-out", "ser", "k.asc", "b.asc"},
         "-3.402823e+38f",
         " data_temporal =\n  2, _, _,\n  _, _, 1,\n  0, 3.5, 0,\n  0, _, 2.5 ;\n\n"
         " data_max =\n  2, 3.5, 0,\n  0, _, 2.5 ;\n}\n",
         "\nWARNING - 2 values of ser.nc variable data_temporal equal its _FillValue " + lowest +
             " and read as no data.\n",
         false},
        {"the lowest float as a marker",
         {"-out", "ser", "g.asc", "h.asc"},
         "9.96921e+36f",
         lowestMarker,
         lowestMarkerSaid,
         false},
        {"the lowest float as a marker, row by row",
         {"-nc_part1", "-out", "ser", "g.asc", "h.asc"},
         "9.96921e+36f",
         lowestMarker,
         lowestMarkerSaid,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const auto grid = [&](const char* name, const std::string& nodata, const std::string& rows) {
            writeFile(dir.file(name),
                      "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value " + nodata +
                          "\n" + rows);
        };
        grid("a.asc", "0", "1.5 0 2\n0 3 1\n");
        grid("b.asc", "-999", "0 -999 2.5\n0 3.5 0\n");
        grid("c.asc", "0", "0 4 0\n2 0 0.5\n");
        grid("k.asc", "0", "-3.4028235e+38 0 1\n2 0 -3.4028235e+38\n");
        grid("g.asc", "-3.4028235e+38", "1 -3.4028235e+38 2\n3 4 5\n");
        grid("h.asc", "-9999", "9.96921e+36 -9999 7\n-9999 1 2\n");
        std::vector<std::string> args{"-b", "-nc"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "WARNING"), c.warning.empty() ? 0 : 1) << r.out;
        if (!c.warning.empty()) {
            EXPECT_TRUE(contains(r.out, "\nClosing netcdf file...\n   Done.\n" + c.warning + "\nFinished.\n"))
                << r.out;
        }
        const std::string dump = ncdump({"ser.nc"}, dir);
        EXPECT_TRUE(contains(dump, "\t\tdata_temporal:_FillValue = " + c.fill + " ;\n")) << dump;
        EXPECT_TRUE(contains(dump, "\t\tdata_max:_FillValue = " + c.fill + " ;\n")) << dump;
        EXPECT_TRUE(dump.ends_with(c.data)) << dump;
        if (!c.readers) continue;
        const std::string py = gmtest::pythonWithGdal();
        if (py.empty()) continue;
        // Each reader masks the fill value: what it shows is each grid as its own marker says.
        writeFile(dir.file("check.py"), R"(
import numpy as np
from osgeo import gdal
def grid(name):
    lines = open(name).read().split("\n")
    nodata = np.float32(lines[5].split()[1])
    g = np.loadtxt(lines[6:8], dtype=np.float32)
    return np.ma.masked_equal(g, nodata), g > np.float32(nodata + np.float32(0.01))
(a, wa), (b, wb) = grid("a.asc"), grid("b.asc")
want = np.ma.stack([a, b])
wet = np.stack([wa, wb])
high = np.ma.masked_array(np.where(wet, want.data, -np.inf).max(axis=0), ~wet.any(axis=0))
def same(got, want):
    return np.array_equal(np.ma.getmaskarray(got), np.ma.getmaskarray(want)) and \
        np.array_equal(got.compressed(), want.compressed())
said = []
ds = gdal.Open('NETCDF:"ser.nc":data_temporal')
bands = [ds.GetRasterBand(k + 1) for k in range(ds.RasterCount)]
got = np.ma.stack([np.ma.masked_equal(band.ReadAsArray(), band.GetNoDataValue()) for band in bands])
said.append("gdal " + str(same(got, want)))
ds = gdal.Open('NETCDF:"ser.nc":data_max')
band = ds.GetRasterBand(1)
said.append("gdal max " + str(same(np.ma.masked_equal(band.ReadAsArray(), band.GetNoDataValue()), high)))
try:
    import netCDF4
    with netCDF4.Dataset("ser.nc") as f:
        said.append("netCDF4 " + str(same(f["data_temporal"][:, ::-1, :], want)))
        said.append("netCDF4 max " + str(same(f["data_max"][::-1, :], high)))
except ImportError:
    pass
try:
    import xarray
    with xarray.open_dataset("ser.nc") as f:
        t = f["data_temporal"].values[:, ::-1, :]
        said.append("xarray " + str(same(np.ma.masked_invalid(t), want)))
        hours = [str(v)[:16] for v in f["time"].values]
        said.append("xarray time " + str(hours == ["2011-03-01T11:00", "2011-03-01T12:00"]))
except ImportError:
    pass
print("\n".join(said))
)");
        const auto check = gmtest::runProgram(py, {"check.py"}, dir.str(), 60);
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_TRUE(contains(check.out, "gdal True\ngdal max True\n")) << check.out;
        EXPECT_FALSE(contains(check.out, "False")) << check.out;
    }
}

// Grids wider than the library's chunk, whose rows each cross two chunks (more than its own cache
// keeps): written row by row, the file holds the values of the file written a grid per call, with
// the same chunks, and each grid as its .flt holds it, as GDAL reads them. The row-by-row run ends
// well within its time-out only where each chunk is filtered once, not at every row.
TEST(NetcdfSeries, RowByRowWritesTheSameValuesOnGridsWiderThanAChunk) {
    if (!gmtest::haveTool("ncdump")) GTEST_SKIP() << "ncdump is not installed";
    const std::string py = gmtest::pythonWithGdal();
    if (py.empty()) GTEST_SKIP() << "python3 with numpy and GDAL is not installed";
    TempDir dir;
    constexpr int kSide = 3000;
    std::vector<float> values(std::size_t(kSide) * kSide);
    for (int k = 1; k <= 2; ++k) {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = (i + std::size_t(k)) % 23 == 0
                            ? -9999.0f
                            : 5.0f + 0.001f * float(i % kSide) + 0.002f * float(i / kSide) +
                                  float((i * 2654435761u + std::size_t(k)) % 1000) * 1e-5f;
        gmtest::writeFltGrid(dir.file("g" + std::to_string(k)), kSide, kSide, values);
    }
    values = {};
    gmtest::RunOptions options;
    options.timeoutSeconds = 120;
    for (const bool byRows : {false, true}) {
        std::vector<std::string> args{"-b", "-nc", "-out", byRows ? "rows" : "whole", "g1.flt", "g2.flt"};
        if (byRows) args.insert(args.begin() + 2, "-nc_part1");
        const auto r = runGridmorph(args, dir.str(), options);
        ASSERT_EQ(r.status, 0) << r.out;
    }
    // The library's chunks, the same in both files, and narrower than a row.
    const auto chunkOf = [&](const std::string& file) {
        const std::string dump = ncdump({"-s", "-h", file}, dir);
        const std::size_t at = dump.find("data_temporal:_ChunkSizes = ");
        return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
    };
    const std::string chunk = chunkOf("whole.nc");
    ASSERT_FALSE(chunk.empty());
    EXPECT_EQ(chunkOf("rows.nc"), chunk);
    const std::size_t chunkColumns = std::stoul(chunk.substr(chunk.rfind(", ") + 2));
    EXPECT_LT(chunkColumns, std::size_t(kSide)) << chunk;
    writeFile(dir.file("check.py"), R"(
import numpy as np
from osgeo import gdal
n = 3000
def read(name, var):
    ds = gdal.Open('NETCDF:"%s":%s' % (name, var))
    return np.stack([ds.GetRasterBand(b + 1).ReadAsArray() for b in range(ds.RasterCount)])
grids = np.stack([np.fromfile("g%d.flt" % k, dtype="<f4").reshape(n, n) for k in (1, 2)])
rows, whole = read("rows.nc", "data_temporal"), read("whole.nc", "data_temporal")
ok = rows.shape == (2, n, n) and np.array_equal(rows, whole) and np.array_equal(rows, grids)
ok = ok and np.array_equal(read("rows.nc", "data_max"), read("whole.nc", "data_max"))
print("OK" if ok else "MISMATCH")
)");
    auto check = gmtest::runProgram(py, {"check.py"}, dir.str(), 120);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(contains(check.out, "OK\n")) << check.out;
}

TEST(NetcdfSeries, GdalReadsTheMaximumTheRightWayUp) {
    if (!gmtest::haveTool("gdalinfo")) GTEST_SKIP() << "GDAL is not installed";
    const std::string py = gmtest::pythonWithGdal();
    if (py.empty()) GTEST_SKIP() << "python3 with numpy and GDAL is not installed";
    TempDir dir;
    writeSeries(dir);
    auto r = runGridmorph({"-b", "-nc", "-out", "out", "t1.asc", "t2.asc", "t3.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    // numpy's maximum of the valid cells (each grid's own NODATA + 0.01), rows from the north as
    // in the grid files, against what GDAL reads, and GDAL's corner and cell size.
    writeFile(dir.file("check.py"), R"(
import numpy as np
from osgeo import gdal
stack, valid = [], []
for name in ("t1.asc", "t2.asc", "t3.asc"):
    lines = open(name).read().split("\n")
    nodata = np.float32(lines[5].split()[1])
    g = np.loadtxt(lines[6:], dtype=np.float32)
    stack.append(g)
    valid.append(g > np.float32(nodata + np.float32(0.01)))
stack, valid = np.stack(stack), np.stack(valid)
want = np.where(valid, stack, np.float32(-np.inf)).max(axis=0)
want = np.where(valid.any(axis=0), want, np.float32(-3.4028235e38))
ds = gdal.Open('NETCDF:"out.nc":data_max')
band = ds.GetRasterBand(1)
got = band.ReadAsArray()
gt = ds.GetGeoTransform()
print("shape", got.shape, "nodata", band.GetNoDataValue(), "transform", gt)
ok = got.shape == (4, 6) and np.array_equal(got, want)
ok = ok and abs(gt[0] - 100) < 1e-9 and abs(gt[3] - 240) < 1e-9 and gt[1] == 10 and gt[5] == -10
print("OK" if ok else "MISMATCH\n%s\n%s" % (got, want))
)");
    auto check = gmtest::runProgram(py, {"check.py"}, dir.str(), 60);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(contains(check.out, "\nOK\n")) << check.out;
}

TEST(NetcdfSeries, RefusedLevelEndsTheRunBeforeAnyFile) {
    TempDir dir;
    writeSeries(dir);
    auto r = runGridmorph({"-b", "-nc", "-nc_comp12", "t1.asc", "t2.asc"}, dir.str());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "\nERROR - The NetCDF compression level runs from 0 to 9: \"-nc_comp12\"\n"))
        << r.out;
    EXPECT_FALSE(gmtest::fileExists(dir.file("t1.nc")));
}

// A series file the library cannot create: the system's reason, as for every other output that
// cannot be opened (the library's own text for a netCDF-4 file is "Permission denied", whatever
// the cause, root included), in the lines of a failed netCDF call; nothing is left behind.
TEST(NetcdfSeries, FileThatCannotBeCreatedGivesTheSystemsReason) {
    struct Case {
        std::string what;
        std::string out;  // the -out name
        std::string reason;
    };
    const Case cases[] = {
        {"the folder does not exist", "nofolder/series", "No such file or directory"},
        {"the folder is a grid file", "t1.asc/x", "Not a directory"},
        {"a folder stands under the file's name", "taken", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeSeries(dir);
        std::filesystem::create_directory(dir.file("taken.nc"));
        const auto before = gmtest::folderSnapshot(dir);
        auto r = runGridmorph({"-b", "-nc", "-out", c.out, "t1.asc", "t2.asc", "t3.asc"}, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, "ERROR"));
        EXPECT_TRUE(r.out.ends_with("\nUsing NetCDF Shuffle == -1\nOpening output netcdf file: " + c.out +
                                    ".nc\n\nERROR - With nectdf call nf90_create\nNetcdf error message: " +
                                    c.reason + "\n\nPress Enter to Close\n"))
            << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "ERROR"), 1) << r.out;
        EXPECT_EQ(gmtest::folderSnapshot(dir), before);
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("taken.nc")));
    }
}

TEST(NetcdfSeries, CoordinateTablesOverTheirCapacity) {
    // The header decides: the coordinates are written before any value is read.
    const char* cases[][2] = {{"ncols 1000001\nnrows 2\n", "columns"}, {"ncols 2\nnrows 1000001\n", "rows"}};
    for (const auto& c : cases) {
        TempDir dir;
        // Values enough for the header's size (the reader checks it), 4 MB.
        std::string values;
        for (int k = 0; k < 2 * 1000001; ++k) values += "1 ";
        writeFile(
            dir.file("wide.asc"),
            std::string(c[0]) + "xllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n" + values + "\n");
        auto r = runGridmorph({"-b", "-nc", "wide.asc"}, dir.str());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(
            contains(r.out, "\nWriting coordinates to netcdf file...\n\nERROR - Greater than 1000000 " +
                                std::string(c[1]) + " in grid.  Contact support@gridmorph.org\n"))
            << r.out;
    }
}

// A folder on a file system of its own that may hold no programs (tmpfs mounted noexec), unmounted
// when it goes. Mounting needs root.
class NoexecFolder {
public:
    explicit NoexecFolder(const std::string& path) : path_(path) {
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=64m") == 0;
    }
    ~NoexecFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    NoexecFolder(const NoexecFolder&) = delete;
    NoexecFolder& operator=(const NoexecFolder&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

// The file the system loads for a library name (empty when it loads none).
std::string libraryFile(const std::string& name) {
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return "";
    struct link_map* map = nullptr;
    std::string path;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) path = map->l_name;
    ::dlclose(handle);
    return path;
}

// A copy of the netCDF library on a folder that may hold no programs, first on the search path: the
// loader cannot map it ("failed to map segment from shared object", as for want of address space),
// with memory to spare. Every name is tried: with the versioned name alone there, the link name
// loads the system's library and the series is written; with both there, the run ends with the
// load failure and its reasons, each once, never the allocation error.
TEST(NetcdfSeries, ALibraryOnAFolderThatHoldsNoProgramsIsALoadFailure) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a folder noexec needs root";
    const std::vector<std::string> names = gm::grids::netcdfLibraryNames();
    ASSERT_EQ(names.size(), 2u);
    const std::string library = libraryFile(names.front());
    ASSERT_FALSE(library.empty()) << names.front();
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "both names there" : "the versioned name there");
        TempDir dir;
        writeSeries(dir);
        std::filesystem::create_directory(dir.file("libs"));
        const NoexecFolder libs(dir.file("libs"));
        if (!libs.mounted())
            GTEST_SKIP() << "this system refuses to mount a folder noexec: " << std::strerror(errno);
        std::filesystem::copy_file(library, dir.file("libs/" + names.front()));
        if (both) std::filesystem::copy_file(library, dir.file("libs/" + names.back()));
        gmtest::RunOptions options;
        options.environment = {"LD_LIBRARY_PATH=" + dir.file("libs")};
        const auto r =
            runGridmorph({"-b", "-nc", "-out", "series", "t1.asc", "t2.asc", "t3.asc"}, dir.str(), options);
        EXPECT_FALSE(contains(r.out, "allocate enough memory")) << r.out;
        if (!both) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_FALSE(contains(r.out, "could not be loaded")) << r.out;
            EXPECT_TRUE(gmtest::fileExists(dir.file("series.nc")));
            continue;
        }
        EXPECT_TRUE(gmtest::endedWithError(r, "ERROR"));
        EXPECT_TRUE(contains(r.out, "\nERROR - Could not load the netCDF library (" + names.front() +
                                        "), which netCDF output needs: " + names.front() +
                                        ": failed to map segment from shared object; " + names.back() +
                                        ": failed to map segment from shared object\n"))
            << r.out;
        EXPECT_FALSE(gmtest::fileExists(dir.file("series.nc")));
        EXPECT_EQ(gmtest::occurrences(r.out, "ERROR"), 1) << r.out;
    }
}

// An address-space limit that leaves the library no room to be mapped: not a missing package but
// memory, said as memory: the loader's reason once, then the allocation error.
TEST(NetcdfSeries, ALibraryWithoutTheAddressSpaceToMapItIsMemory) {
    if (gmtest::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
    const std::string name = gm::grids::netcdfLibraryNames().front();
    for (const unsigned long long kb : {40000ull, 55000ull, 62000ull}) {
        SCOPED_TRACE(std::to_string(kb) + " KB");
        TempDir dir;
        writeSeries(dir);
        gmtest::RunOptions options;
        options.addressSpaceLimit = kb * 1024;
        const auto r =
            runGridmorph({"-b", "-nc", "-out", "series", "t1.asc", "t2.asc", "t3.asc"}, dir.str(), options);
        EXPECT_TRUE(gmtest::endedWithError(r, "ERROR - Could not allocate enough memory (RAM)."));
        const std::string said =
            "\nThe netCDF library (" + name + "), which netCDF output needs, could not be loaded: ";
        const std::size_t at = r.out.find(said);
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string reason =
            r.out.substr(at + said.size(), r.out.find('\n', at + 1) - at - said.size());
        EXPECT_TRUE(reason.ends_with(": failed to map segment from shared object")) << reason;
        EXPECT_EQ(reason.find(';'), std::string::npos) << reason;
        EXPECT_TRUE(contains(r.out, reason + "\n\nERROR - Could not allocate enough memory (RAM).\n"))
            << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "ERROR"), 1) << r.out;
        EXPECT_FALSE(gmtest::fileExists(dir.file("series.nc")));
    }
}

// Two 4000 x 4000 grids compressed: the check before each call asks for what the library holds
// (a chunk of a quarter grid, its cache and a chunk's two buffers), not for twice a grid, so the
// series goes through under an address-space limit a tenth above the least it needs (some 284 MB,
// one malloc arena, so that the limit counts no reservation of a thread's own arena), and above;
// row by row as well, with the cache of a row of chunks it asks for besides.
// Its levels shared out to parts (support/parts.h).
class LargeNetcdfSeries : public ::testing::TestWithParam<gmtest::Part> {};

TEST_P(LargeNetcdfSeries, LargeGridsGoThroughUnderAnAddressSpaceLimitNearWhatTheyNeed) {
    if (gmtest::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front";
    TempDir dir;
    constexpr int kSide = 4000;
    std::vector<float> values(std::size_t(kSide) * kSide);
    for (int k = 1; k <= 2; ++k) {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = 10.0f + 0.001f * float(i % kSide) + 0.002f * float(i / kSide) +
                        float((i * 2654435761u + std::size_t(k)) % 1000) * 1e-5f;
        gmtest::writeFltGrid(dir.file("g" + std::to_string(k)), kSide, kSide, values);
    }
    values = {};
    // Row by row, the cache of a row of chunks (two, where one call keeps one) besides.
    struct Level {
        unsigned long long kb;
        bool byRows;
    };
    const Level levels[] = {Level{333000, false}, Level{420000, false}, Level{600000, false},
                            Level{385000, true}};
    for (const auto [kb, byRows] : gmtest::casesOf(levels, GetParam())) {
        SCOPED_TRACE(std::to_string(kb) + " KB" + (byRows ? ", row by row" : ""));
        std::filesystem::remove(dir.file("series.nc"));
        gmtest::RunOptions options;
        options.timeoutSeconds = 120;
        options.addressSpaceLimit = kb * 1024;
        options.environment = {"MALLOC_ARENA_MAX=1"};
        std::vector<std::string> args{"-b", "-nc", "-nc_comp4", "-out", "series", "g1.flt", "g2.flt"};
        if (byRows) args.insert(args.begin() + 2, "-nc_part1");
        const auto r = runGridmorph(args, dir.str(), options);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(contains(r.out, "ERROR")) << r.out;
        ASSERT_TRUE(gmtest::fileExists(dir.file("series.nc")));
        if (gmtest::haveTool("ncdump")) {
            EXPECT_TRUE(contains(ncdump({"-h", "series.nc"}, dir), "time = UNLIMITED ; // (2 currently)"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NetcdfSeries, LargeNetcdfSeries, gmtest::parts(4), gmtest::partName);

TEST(NetcdfSeries, ProgramDoesNotLinkTheNetcdfLibrary) {
    const std::string readelf = gmtest::toolPath("readelf");
    if (readelf.empty()) GTEST_SKIP() << "readelf is not installed";
    for (const std::string& file : {std::string(GM_EXE), std::string(GM_LIBRARY)}) {
        auto r = gmtest::runProgram(readelf, {"-d", file}, "", 20);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "(NEEDED)")) << r.out;
        EXPECT_FALSE(contains(r.out, "libnetcdf")) << file;
    }
}

}  // namespace
