// The netCDF time series end to end, read back by independent readers: ncdump for the
// dimensions, variables, attributes, storage settings and values; GDAL (through python) for
// "data_max" the right way up on a grid that is not square. Also: the row-by-row mode writes
// the same values, each grid's own NODATA becomes the fill value, a refused deflate level ends the
// run before any file is made, a file that cannot be created gives the system's reason, and the
// program does not link the netCDF library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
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
    "\t\tdata_temporal:_FillValue = -9999.f ;\n"
    "\tfloat data_max(y, x) ;\n"
    "\t\tdata_max:_FillValue = -9999.f ;\n"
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
    // Rows south first; grid 2's own NODATA (-999) is the fill value; -9998.995 is written as
    // it is but stays out of the maximum.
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
want = np.where(valid.any(axis=0), want, np.float32(-9999))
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
    EXPECT_TRUE(contains(r.out, "\nERROR - Unable to read the number given with the flag: \"-nc_comp12\"\n"))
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
