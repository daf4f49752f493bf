// Numbers too wide for their usual fields are written in full in every file the program writes,
// never as asterisks: GDAL's float no-data value through every operation that writes a grid (read
// back by this program and by GDAL), and the wide fields of the calibration points, damages,
// histogram and long-profile tables. Where numbers fit, the outputs stay as they were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/parts.h"
#include "support/testutil.h"

using gmtest::contains;
using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

namespace fs = std::filesystem;

// The values of a grid the program wrote, in file order: an ASCII grid's body or a .flt's floats.
std::vector<float> gridValues(const std::string& path) {
    return fs::path(path).extension() == ".flt" ? gmtest::readFloats(path) : gmtest::readAscValues(path);
}

// The header file of a grid: the .asc itself or the .hdr beside a .flt.
std::string headerFile(const std::string& path) {
    return fs::path(path).extension() == ".flt" ? fs::path(path).replace_extension(".hdr").string() : path;
}

// The NODATA_value line of a grid's header.
std::string nodataLine(const std::string& path) {
    const std::string text = readFile(headerFile(path));
    const std::size_t at = text.find("NODATA_value");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

// The no-data value gdalinfo reports, or "" when it reports none.
std::string gdalNodata(const std::string& path, const std::string& dir) {
    const gmtest::RunResult r = gmtest::runTool("gdalinfo", {path}, dir);
    const std::size_t at = r.out.find("NoData Value=");
    if (r.status != 0 || at == std::string::npos) return {};
    const std::size_t from = at + 13;
    return r.out.substr(from, r.out.find('\n', from) - from);
}

// Checks one grid output: its header names the no-data value in a form that reads back as the
// same float, no field holds asterisks, this program reads it again (converted to the other
// format in a folder of its own) with the same values and no-data line, and GDAL reads the same
// no-data value and cells.
void expectGridReadsBack(const TempDir& dir, const std::string& name, float nodata, const std::string& line) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    ASSERT_TRUE(gmtest::fileExists(path));
    EXPECT_EQ(nodataLine(path), line);
    EXPECT_FALSE(contains(readFile(headerFile(path)), "*"));
    const std::vector<float> values = gridValues(path);
    ASSERT_FALSE(values.empty());

    // Read again by this program: the conversion to the other format, in a folder of its own.
    const fs::path again = dir.path() / ("again_" + fs::path(name).stem().string());
    fs::create_directory(again);
    const bool flt = fs::path(name).extension() == ".flt";
    fs::copy_file(path, again / name);
    if (flt) fs::copy_file(headerFile(path), again / fs::path(name).replace_extension(".hdr"));
    const gmtest::RunResult r = runGridmorph({"-b", "-conv", name}, again.string());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string converted = (again / fs::path(name).replace_extension(flt ? ".asc" : ".flt")).string();
    EXPECT_EQ(nodataLine(converted), line);
    EXPECT_EQ(gridValues(converted), values);

    if (!gmtest::haveTool("gdalinfo") || !gmtest::haveTool("gdal_translate")) return;
    const std::string reported = gdalNodata(path, dir.str());
    ASSERT_FALSE(reported.empty()) << "gdalinfo reports no no-data value";
    EXPECT_EQ(std::strtof(reported.c_str(), nullptr), nodata) << reported;
    EXPECT_EQ(gmtest::gdalFloat32Values(path, again.string()), values);
}

// GDAL writes -3.4028234663852886e+38 (the lowest float) as the no-data value of float rasters;
// every grid output of such an input names it in full and reads back, here and in GDAL. A tool
// that prints the header with fewer digits (-3.40282e+38 as "%g" prints it, -3.4028e+38), in an
// ASCII grid or the .hdr of a .flt, its empty cells in full or as the header prints them, gives
// the same outputs byte for byte.
// Its cases shared out to parts (support/parts.h).
class NodataOfEveryOperation : public ::testing::TestWithParam<gmtest::Part> {};

TEST_P(NodataOfEveryOperation, GdalNoDataValueThroughEveryGridOperation) {
    const std::string gdalNodataText = "-3.4028234663852886e+38";
    const std::string line = "NODATA_value -340282346638528859811704183484516925440.0";
    const float nodata = -3.4028234663852886e38f;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> outputs;
    };
    const std::vector<Case> cases = {
        {{"-max", "a.asc", "b.asc"}, {"a(maxmax).asc", "a(maxmax)_src.asc"}},
        {{"-max", "f.flt", "b.asc"}, {"f(maxmax).flt", "f(maxmax)_src.flt"}},
        {{"-count", "f.flt"}, {}},
        {{"-min", "a.asc", "b.asc"}, {"a(minmin).asc", "a(minmin)_src.asc"}},
        {{"-cd0.1", "a.asc"}, {"a_cd0.1.asc"}},
        {{"-cd0.1", "a.asc", "b.asc"}, {"b_filtered0.1.asc"}},
        {{"-conv", "a.asc"}, {"a.flt"}},
        {{"-trans_m2", "-trans_c1", "a.asc"}, {"a_trans.asc"}},
        {{"-resize2", "a.asc"}, {"a_resize2.asc"}},
        {{"-fe", "a.asc"}, {"a_extent.asc"}},
        {{"-classify", "classes.csv", "a.asc"}, {"a_classified.asc"}},
        {{"-multiply", "a.asc", "b.asc"}, {"a_mlt_b.asc"}},
        {{"-dif", "a.asc", "b.asc"}, {"a - b.asc", "a - b_wd.asc"}},
        {{"-fuzzy", "a.asc", "b.asc"}, {"a_fuzzy.asc"}},
        {{"-statAll", "a.asc", "b.asc"},
         {"a_Max_Val.asc", "a_Max_Src.asc", "a_Min_Val.asc", "a_Mean_Val.asc", "a_Median_Val.asc",
          "a_Frac_Wet.asc"}},
        {{"-statMax", "-flt", "-out", "s", "a.asc", "b.asc"}, {"s_Max_Val.flt"}},
    };
    // The grids with their header's marker and the text of their empty cells.
    const auto writeGrids = [](const TempDir& dir, const std::string& markerA, const std::string& markerB,
                               const std::string& cellB, const std::string& markerF) {
        const std::string top = "ncols 4\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value ";
        const std::string full = "-3.4028234663852886e+38";
        writeFile(dir.file("a.asc"), top + markerA + "\n1.5 " + full + " 2.25 4\n0.5 3 " + full + " 7\n");
        writeFile(dir.file("b.asc"), top + markerB + "\n2.5 1 " + cellB + " 4\n0.25 3 " + cellB + " 6\n");
        gmtest::writeFltGrid(dir.file("f"), 4, 2,
                             {1.5f, -3.4028235e38f, 2.25f, 4, 0.5f, 3, -3.4028235e38f, 7}, markerF);
        writeFile(dir.file("classes.csv"), "h\n2 Low\n10 High\n");
    };
    for (const Case& c : gmtest::casesOf(cases, GetParam())) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir, rounded;
        writeGrids(dir, gdalNodataText, gdalNodataText, gdalNodataText, gdalNodataText);
        writeGrids(rounded, "-3.40282e+38", "-3.4028e+38", "-3.40282e+38", "-3.4028e+38");
        std::vector<std::string> args = {"-b"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const gmtest::RunResult r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        const gmtest::RunResult fromRounded = runGridmorph(args, rounded.str());
        ASSERT_EQ(fromRounded.status, 0) << fromRounded.out;
        EXPECT_EQ(fromRounded.out, r.out);
        if (c.args[0] == "-count") {
            EXPECT_TRUE(contains(r.out, "Number of wet cells:              6")) << r.out;
        }
        for (const std::string& out : c.outputs) {
            expectGridReadsBack(dir, out, nodata, line);
            EXPECT_EQ(readFile(rounded.file(out)), readFile(dir.file(out))) << out;
            EXPECT_EQ(readFile(headerFile(rounded.file(out))), readFile(headerFile(dir.file(out)))) << out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NumberWidths, NodataOfEveryOperation, gmtest::parts(4), gmtest::partName);

const char* kMifHead =
    "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
    "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n";

// A value an operation computes that equals the output's NODATA value (a difference of 0 in
// grids whose NODATA_value is 0, a file number or a fraction of 1 where it is 1, a maximum taken
// from a grid whose own NODATA value differs, a rainfall of -999 in a step or a total) stays a
// value: the grid is written with -9999 (or a value below its smallest) as its NODATA value, with
// one warning for the grid; the other outputs of the run are written as before. Read back here
// and by GDAL.
class NodataTakenByAValue : public ::testing::TestWithParam<gmtest::Part> {};

TEST_P(NodataTakenByAValue, ComputedValuesEqualToNodataStayValues) {
    constexpr float N = -9999.0f;
    struct Output {
        std::string name;
        std::string nodataLine;  // of the grid written
        float nodata;            // the no-data value it is read back with
        int taken;               // the values the warning counts (0: no warning)
        std::vector<float> values;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<Output> outputs;
        std::vector<std::string> alsoSaid = {};  // the run's other WARNINGs
    };
    const std::string replaced = "NODATA_value -9999.0";
    // Rainfall: every gauge gives -999 in the first step and 0 in the second, so each cell with a
    // depth holds -999 in the first step grid and in the total. Cells without one (outside the
    // triangle or polygon, beyond the nearest gauges' cut) stay NODATA.
    const std::string rainNodata = "NODATA_value -999.0";
    const float R = -999.0f;
    const std::vector<std::string> negativeRain = {
        "\nWARNING - Line 2 of h.csv holds a negative rainfall, read as it stands"};
    // 8192 gauges over 8192 cells: the weights (4 bytes each) pass the 256 MiB the table may take,
    // so the two steps are formed in one batch as the weights are computed.
    constexpr std::size_t kBatchCells = 64 * 128;
    const std::vector<Case> cases = {
        // NODATA_value 0: unchanged cells differ by 0; the wet/dry classes keep 0.
        {{"-dif", "a.asc", "b.asc"},
         {{"a - b.asc", replaced, N, 3, {0, N, N, 0, 0.25f, 0, N, -7}},
          {"a - b_wd.asc", "NODATA_value 0.0", 0, 0, {0, -99, 99, 0, 0, 0, 0, 0}}}},
        {{"-trans_m2", "-trans_c-3", "a.asc"},
         {{"a_trans.asc", replaced, N, 1, {0, N, 1.5f, 5, -2, 3, N, -5}}}},
        {{"-resize2", "-rm_avg", "r.asc"}, {{"r_resize2.asc", replaced, N, 2, {0, 0}}}},
        // Mixed markers: c.asc holds 0 as a value; the minimum keeps it against a later 5.
        {{"-min", "a.asc", "c.asc", "e.asc"},
         {{"a(minmin).asc", replaced, N, 1, {0, 5, 2.25f, 4, 0.5f, 3, 5, -1}},
          {"a(minmin)_src.asc", "NODATA_value 0.0", 0, 0, {2, 3, 1, 1, 1, 1, 3, 1}}}},
        // g.asc (NODATA 0) holds -9999 as a value; f.asc's smallest is -10000: -10001 below it.
        {{"-min", "-flt", "f.asc", "g.asc"},
         {{"f(minmin).flt", "NODATA_value -10001.0", -10001, 2, {N, N, 2, 1, 4, 5, 6, -10000}},
          {"f(minmin)_src.flt", "NODATA_value -9999.0", N, 0, {2, 2, 1, 2, 1, 1, 1, 1}}}},
        // NODATA_value 1: file number 1, a fraction of 1, the extent's 1 and class 1.
        {{"-max", "p.asc", "q.asc"},
         {{"p(maxmax).asc", "NODATA_value 1.0", 1, 0, {3, 2, 3, 5, 6, 7, 8, 9}},
          {"p(maxmax)_src.asc", replaced, N, 1, {2, 2, 1, 2, 2, 2, 2, 2}}}},
        {{"-fuzzy", "p.asc", "q.asc"}, {{"p_fuzzy.asc", replaced, N, 5, {1, 0.5f, 0.5f, 1, 1, 1, 0.5f, 1}}}},
        {{"-fe", "p.asc"}, {{"p_extent.asc", replaced, N, 6, {1, N, 1, 1, 1, 1, N, 1}}}},
        {{"-classify", "classes.csv", "p.asc"},
         {{"p_classified.asc", replaced, N, 1, {1, N, 2, 2, 2, 2, N, 2}}}},
        {{"-statAll", "p.asc", "q.asc"},
         {{"p_Min_Val.asc", "NODATA_value 1.0", 1, 0, {2, 1, 1, 4, 5, 6, 1, 8}},
          {"p_Min_Src.asc", replaced, N, 5, {1, N, N, 1, 1, 1, N, 1}},
          {"p_Max_Src.asc", replaced, N, 1, {2, 2, 1, 2, 2, 2, 2, 2}},
          {"p_Mean_Src.asc", "NODATA_value 1.0", 1, 0, {2, 1, 1, 2, 2, 2, 1, 2}},
          {"p_Median_Src.asc", replaced, N, 1, {2, 2, 1, 2, 2, 2, 2, 2}},
          {"p_Frac_Wet.asc", replaced, N, 5, {1, 0.5f, 0.5f, 1, 1, 1, 0.5f, 1}}}},
        // u.asc's marker 100 lies above its values; v.asc (NODATA -1) holds 100 as a value where
        // u.asc has none, and w.asc's 5 there does not take it.
        {{"-max", "u.asc", "v.asc", "w.asc"},
         {{"u(maxmax).asc", replaced, N, 2, {2, 100, 3, 6, 5, 100, 7, N}},
          {"u(maxmax)_src.asc", "NODATA_value 100.0", 100, 0, {2, 2, 1, 3, 1, 2, 1, 100}}}},
        // Levels remapped onto a finer DEM under NODATA_value 0: where the ground stands at the level
        // the depth is 0, a depth (the level grid takes no 0: its wet levels lie above 0.01). By
        // triangulation and by inverse distance.
        {{"-remap", "-wl", "wl.asc", "-dem", "dem.asc"},
         {{"wl_remap_h.asc", "NODATA_value 0.0", 0, 0, {2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 0}},
          {"wl_remap_d.asc", replaced, N, 5, {0, 0.5f, 0, 1, 0, N, 1, 0, 1.5f, 0, N, N}}}},
        {{"-remap", "-idw_npt4", "-bd20", "-wl", "wl.asc", "-dem", "dem.asc"},
         {{"wl_remap_h.asc", "NODATA_value 0.0", 0, 0, {2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 2}},
          {"wl_remap_d.asc", replaced, N, 6, {0, 0.5f, 0, 1, 0, N, 1, 0, 1.5f, 0, N, 0}}}},
        // Marker 2 above the values: a source of grid 2 is noted, a cell without a result is not.
        {{"-statMax", "-statMin", "s.asc", "t.asc"},
         {{"s_Max_Val.asc", "NODATA_value 2.0", 2, 0, {1.5f, 1, 2, 1, -1, 0.5f, 0, 1.5f}},
          {"s_Max_Src.asc", replaced, N, 3, {2, 2, N, 1, 1, 2, 1, 1}},
          {"s_Min_Val.asc", "NODATA_value 2.0", 2, 0, {0.5f, 2, 2, 2, -2, 2, 2, 1}},
          {"s_Min_Src.asc", replaced, N, 2, {1, N, N, N, 2, N, N, 2}}}},
        {{"-rf", "tin.txt"},
         {{"tin_t0..asc", replaced, N, 3, {R, R, R, N}}, {"tin_total.asc", replaced, N, 3, {R, R, R, 0}}},
         negativeRain},
        {{"-rf", "poly.txt"},
         {{"poly_t0..asc", replaced, N, 3, {R, R, R, N}}, {"poly_total.asc", replaced, N, 3, {R, R, R, 0}}},
         negativeRain},
        {{"-rf", "idw.txt"},
         {{"idw_t0..asc", replaced, N, 4, {R, R, R, R}}, {"idw_total.asc", replaced, N, 4, {R, R, R, R}}},
         negativeRain},
        {{"-rf", "near.txt"},
         {{"near_t0..asc", replaced, N, 3, {R, N, R, R}},
          {"near_t1..asc", rainNodata, R, 0, {0, R, 0, 0}},
          {"near_total.asc", replaced, N, 3, {R, 0, R, R}}},
         negativeRain},
        {{"-rf", "batch.txt"},
         {{"batch_t0..flt", replaced, N, int(kBatchCells), std::vector<float>(kBatchCells, R)},
          {"batch_total.flt", replaced, N, int(kBatchCells), std::vector<float>(kBatchCells, R)}},
         negativeRain},
    };
    // The rainfall inputs: a 1 x 4 grid of 10 m cells at (100, 200), three gauges around it (the
    // triangle and the polygon hold the first three cell centres), one hyetograph; for the batch a
    // 64 x 128 grid with 8192 gauges on a row across it, weighed alike (exponent 0).
    const auto writeRainfall = [&](const TempDir& dir, const std::string& control) {
        const std::string mif =
            std::string(kMifHead) + "Columns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n";
        writeFile(dir.file("h.csv"), "Time,Rain\n0,-999\n1,0\n");
        writeFile(dir.file("rg.mif"), mif + "Point 90 190\nPoint 140 190\nPoint 115 230\n");
        writeFile(dir.file("rg.mid"), "\"H\",1,1\n\"H\",1,1\n\"H\",1,1\n");
        writeFile(dir.file("tri.mif"), mif + "Region 1\n  4\n90 190\n140 190\n115 230\n90 190\n");
        writeFile(dir.file("tri.mid"), "\"T\",1,1\n");
        writeFile(dir.file("poly.mif"), mif + "Region 1\n  5\n100 195\n130 195\n130 215\n100 215\n100 195\n");
        writeFile(dir.file("poly.mid"), "\"H\",1,1\n");
        const std::string tiny =
            "RF GRID Cell Size == 10\nRF GRID Size (N,M) == 1, 4\nRF GRID Origin == 100, 200\n"
            "Read GIS RF Points == rg.mif\nRainfall Hyetograph H == h.csv\nRF Grid Format == ASC\n";
        writeFile(dir.file("tin.txt"),
                  tiny + "RF Interpolation Method == TIN\nRead GIS RF Triangle == tri.mif\n");
        writeFile(dir.file("poly.txt"),
                  tiny + "RF Interpolation Method == Poly\nRead GIS RF Polygon == poly.mif\n");
        writeFile(dir.file("idw.txt"), tiny + "RF Interpolation Method == IDW\n");
        writeFile(dir.file("near.txt"),
                  tiny + "RF Interpolation Method == IDW\nIDW Max Point == 2\nIDW Max Distance == 22\n");
        if (control != "batch.txt") return;
        std::string points = mif, records;
        for (std::size_t k = 0; k < kBatchCells; ++k) {
            points += "Point " + std::to_string(100.3 + 0.15 * double(k)) + " 500.05\n";
            records += "\"H\",1,1\n";
        }
        writeFile(dir.file("many.mif"), points);
        writeFile(dir.file("many.mid"), records);
        writeFile(
            dir.file("batch.txt"),
            "Maximum RF Locations == 8192\nRF GRID Cell Size == 10\nRF GRID Size (N,M) == 64, 128\n"
            "RF GRID Origin == 100, 200\nRead GIS RF Points == many.mif\nRainfall Hyetograph H == h.csv\n"
            "RF Grid Format == FLT\nRF Interpolation Method == IDW\nIDW Exponent == 0\n");
    };
    for (const Case& c : gmtest::casesOf(cases, GetParam())) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        auto grid = [&](const char* name, const char* nodata, const char* rows) {
            writeFile(dir.file(name),
                      "ncols 4\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value " +
                          std::string(nodata) + "\n" + rows);
        };
        grid("a.asc", "0", "1.5 0 2.25 4\n0.5 3 0 -1\n");
        grid("b.asc", "0", "1.5 1 0 4\n0.25 3 0 6\n");
        grid("c.asc", "-9999", "0 -9999 -9999 -9999\n-9999 -9999 -9999 0\n");
        grid("e.asc", "-9999", "5 5 5 5\n5 5 5 5\n");
        grid("f.asc", "-9999", "5 -9999 2 3\n4 5 6 -10000\n");
        grid("g.asc", "0", "-9999 -9999 0 1\n0 0 0 0\n");
        grid("r.asc", "0", "1 -1 2 3\n-2 2 0 -5\n");
        grid("p.asc", "1", "2 1 3 4\n5 6 1 8\n");
        grid("q.asc", "1", "3 2 1 5\n6 7 8 9\n");
        grid("u.asc", "100", "1 100 3 100\n5 100 7 100\n");
        grid("v.asc", "-1", "2 100 -1 -1\n0 100 -1 -1\n");
        grid("w.asc", "-1", "0 5 -1 6\n-1 -1 -1 -1\n");
        grid("s.asc", "2", "0.5 2 2 1\n-1 2 0 1.5\n");
        grid("t.asc", "2", "1.5 1 2 2\n-2 0.5 2 1\n");
        grid("wl.asc", "0", "2 2 2 2\n2 2 2 0\n");
        // Cells of 5 m whose centres lie within those of the water-level grid.
        writeFile(dir.file("dem.asc"),
                  "ncols 6\nnrows 2\nxllcorner 105\nyllcorner 205\ncellsize 5\n"
                  "NODATA_value -9999\n2 1.5 2 1 2 -9999\n1 2 0.5 2 3 2\n");
        writeFile(dir.file("classes.csv"), "h\n2 Low\n10 High\n");
        if (c.args[0] == "-rf") writeRainfall(dir, c.args[1]);
        std::vector<std::string> args = {"-b"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const gmtest::RunResult r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        int warned = 0;
        for (const std::string& also : c.alsoSaid) {
            EXPECT_TRUE(contains(r.out, also)) << r.out;
            ++warned;
        }
        for (const Output& out : c.outputs) {
            SCOPED_TRACE(out.name);
            expectGridReadsBack(dir, out.name, out.nodata, out.nodataLine);
            EXPECT_EQ(gridValues(dir.file(out.name)), out.values);
            if (out.taken == 0) continue;
            ++warned;
            const std::string file = fs::path(out.name).replace_extension(".asc").string();
            EXPECT_TRUE(contains(r.out, "\nWARNING - " + std::to_string(out.taken) +
                                            (out.taken == 1 ? " value of " : " values of ") +
                                            (fs::path(out.name).extension() == ".flt" ? out.name : file) +
                                            " would read as its NODATA_value "))
                << r.out;
        }
        EXPECT_EQ(gmtest::occurrences(r.out, "WARNING"), warned) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(NumberWidths, NodataTakenByAValue, gmtest::parts(2), gmtest::partName);

// The no-data text of a header: unchanged where one decimal reads back as the same float (the
// ordinary -9999.0), with the decimals it needs where it did not (0.1 for 0.123 named another
// value), in full where it overflowed.
class NodataLines : public ::testing::TestWithParam<gmtest::Part> {};

TEST_P(NodataLines, NodataLineOfEveryHeaderReadsBackAsTheSameFloat) {
    const struct {
        std::string given, line;
    } cases[] = {
        {"-9999", "NODATA_value -9999.0"},
        {"-99999.5", "NODATA_value -99999.5"},
        {"0.123", "NODATA_value 0.123"},
        {"1e20", "NODATA_value 100000002004087734272.0"},
        {"-3.4028234663852886e+38", "NODATA_value -340282346638528859811704183484516925440.0"},
    };
    for (const auto& c : gmtest::casesOf(cases, GetParam())) {
        SCOPED_TRACE(c.given);
        TempDir dir;
        writeFile(dir.file("a.asc"),
                  "ncols 2\nnrows 1\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value " + c.given +
                      "\n" + c.given + " 5\n");
        ASSERT_EQ(runGridmorph({"-b", "-trans_m2", "a.asc"}, dir.str()).status, 0);
        ASSERT_EQ(runGridmorph({"-b", "-conv", "a.asc"}, dir.str()).status, 0);
        const float nodata = std::strtof(c.given.c_str(), nullptr);
        expectGridReadsBack(dir, "a_trans.asc", nodata, c.line);
        expectGridReadsBack(dir, "a.flt", nodata, c.line);
        if (c.given == "-9999") {
            EXPECT_EQ(readFile(dir.file("a_trans.asc")),
                      "ncols 2\nnrows 1\nxllcorner 100.\nyllcorner 200.\ncellsize 10.\nNODATA_value -9999.0\n"
                      " -9999.000    10.000\n");
            EXPECT_EQ(readFile(dir.file("a.hdr")),
                      "ncols 2\nnrows 1\nxllcorner 100.\nyllcorner 200.\ncellsize 10.\nNODATA_value -9999.0\n"
                      "byteorder LSBFIRST\n");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NumberWidths, NodataLines, gmtest::parts(2), gmtest::partName);

// Calibration points on a grid of values above 100000 with a NODATA hole: modelled values, minima
// and maxima of 100000 and more (each a value, whatever its size), a difference of -10000 and
// less, and a point whose min/max circle holds no valid cell (its maximum -99999.000), all in full
// in the table and the records.
TEST(NumberWidths, CalibrationPointFields) {
    TempDir dir;
    std::string dem = "ncols 40\nnrows 40\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
    for (int row = 40; row >= 1; --row) {
        for (int col = 1; col <= 40; ++col) {
            const bool hole = row >= 18 && row <= 23 && col >= 18 && col <= 23;
            dem += hole ? "-9999" : "150000.5";
            dem += col < 40 ? " " : "\n";
        }
    }
    writeFile(dir.file("dem.asc"), dem);
    writeFile(dir.file("pts.mif"), std::string(kMifHead) +
                                       "Columns 2\n  Obs Float\n  Name Char(20)\nData\n\n"
                                       "Point 155 155\nPoint 200 200\n");
    writeFile(dir.file("pts.mid"), "170000,\"Deep\"\n10,\"Hole\"\n");
    const gmtest::RunResult r =
        runGridmorph({"-b", "-cp", "pts.mif", "-cpsd200", "-cpmm30", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string table = readFile(dir.file("pts.csv"));
    EXPECT_TRUE(contains(table, "\"Deep\",170000.000,150000.500,-19999.500,")) << table;
    EXPECT_TRUE(
        contains(table, ",    7.071,150000.500,150000.500\n\"Hole\",   10.000,150000.500,149990.500,"))
        << table;
    EXPECT_TRUE(contains(table, ",99999.000,-99999.000\n")) << table;
    EXPECT_FALSE(contains(table, "*")) << table;
    const std::string mid = readFile(dir.file("pts_Res.mid"));
    EXPECT_TRUE(contains(mid, "170000.000,\"Deep\",150000.500,-19999.500,")) << mid;
    EXPECT_TRUE(contains(mid, ",99999.000,-99999.000\n")) << mid;
    EXPECT_FALSE(contains(mid, "*")) << mid;
}

// A histogram bin edge of 1e20 (a catch-all bin) is written in full.
TEST(NumberWidths, HistogramBinEdge) {
    TempDir dir;
    writeFile(dir.file("depth.asc"),
              "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
              "0.2 3 -9999\n");
    writeFile(dir.file("bins.csv"), "Depth,Label\n0.5 Low\n1e20,All\n");
    const gmtest::RunResult r = runGridmorph({"-b", "-histogram", "bins.csv", "depth.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("depth_histogram.csv")),
              "\"Bin\",\"Label\",\"Count\",\"Percentage\"\n0.5,Low,           1, 50.00\n"
              "100000002004087734272.,All,           1, 50.00\n"
              "Above 100000002004087734272.,Above 100000002004087734272.,           0,  0.00\n");
}

// A long profile over a DEM of values near the single-precision limit: the invert and the banks
// are values whatever their size, written in full.
TEST(NumberWidths, LongProfileNearTheSinglePrecisionLimit) {
    TempDir dir;
    writeFile(dir.file("high.asc"),
              "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n"
              "3.4e38 3.4e38 3.4e38\n3.4e38 -3.4e38 3.4e38\n3.4e38 3.4e38 3.4e38\n");
    writeFile(dir.file("one.mif"),
              std::string(kMifHead) + "Columns 1\n  Label Char(10)\nData\n\nLine 20 20 30 20\n");
    writeFile(dir.file("one.mid"), "\"Hi\"\n");
    const gmtest::RunResult r =
        runGridmorph({"-b", "-lp", "one.mif", "high.asc", "-lpmd100", "-cpsd20", "-check"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string high = "339999995214436424907732413799364296704.000";
    EXPECT_EQ(readFile(dir.file("one_Hi.csv")),
              "\"Chainage\",\"Invert\",\"Left Bank\",\"Right Bank\"\n"
              "        0.00,-" +
                  high + "," + high + "," + high +
                  "\n"
                  "       10.00," +
                  high + "," + high + "," + high + "\n");
    EXPECT_FALSE(contains(readFile(dir.file("one_LP_check.mid")), "*"));
}

}  // namespace
