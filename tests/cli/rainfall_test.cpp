// Rainfall gridding end to end: three gauges off the cell centres with three hyetographs (one
// with CRLF line ends), a control file per method and format, outputs checked against a float32
// reference of the formulas, gdal_grid, a ray-casting reference of the polygon grids and ncdump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/rainfall_fixture.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

using gmtest::contains;

// A MIF point layer of name, F1, F2 per point.
struct Gauge {
    std::string name;
    double x, y;
    std::string f1, f2;
};

void writePoints(const TempDir& dir, const std::string& base, const std::vector<Gauge>& gauges) {
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
        "Bounds (0, 0) (10000, 10000)\nColumns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n";
    std::string mid;
    for (const Gauge& g : gauges) {
        mif += "Point " + std::to_string(g.x) + " " + std::to_string(g.y) + "\n";
        mid += "\"" + g.name + "\"," + g.f1 + "," + g.f2 + "\n";
    }
    writeFile(dir.file(base + ".mif"), mif);
    writeFile(dir.file(base + ".mid"), mid);
}

// A MIF layer of regions (closed rings) with the given .mid lines.
void writeRegions(const TempDir& dir, const std::string& base,
                  const std::vector<std::vector<std::pair<double, double>>>& rings,
                  const std::vector<std::string>& records) {
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
        "Bounds (0, 0) (10000, 10000)\nColumns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n";
    for (const auto& ring : rings) {
        mif += "Region 1\n  " + std::to_string(ring.size() + 1) + "\n";
        for (const auto& [x, y] : ring) mif += std::to_string(x) + " " + std::to_string(y) + "\n";
        mif += std::to_string(ring[0].first) + " " + std::to_string(ring[0].second) + "\n";
        mif += "    Pen (1,2,0)\n    Brush (2,16777215,16777215)\n";
    }
    std::string mid;
    for (const std::string& r : records) mid += r + "\n";
    writeFile(dir.file(base + ".mif"), mif);
    writeFile(dir.file(base + ".mid"), mid);
}

// The standard fixture: a 4 x 5 grid of 10 m cells at (100, 200), gauges off the centres (G3 has
// F1 = 0, which reads as 1; a fourth point shares G3's hyetograph with its own factors), three
// hyetographs at 0, 0.5 and 1 hours (G2's with CRLF).
const std::vector<Gauge> kGauges = {{"G1", 113.3, 207.1, "1", "1"},
                                    {"G2", 141.7, 236.2, "0.5", "2"},
                                    {"G3", 118.9, 233.4, "0", "1.5"},
                                    {"G3", 145.5, 220.5, "2", "1"}};

void writeFixture(const TempDir& dir) {
    writePoints(dir, "gauges", kGauges);
    writeFile(dir.file("g1.csv"), "Time,Rain\n0,0\n0.5,2.5\n1,4\n");
    writeFile(dir.file("g2.csv"), "Time,Rain\r\n0,1\r\n0.5,3\r\n1,0.5\r\n");
    writeFile(dir.file("g3.csv"), "Time Rain\n0 2\n0.5 1.25\n1 3\n");
    // What the reference reads: the points after the factor rule, the hyetographs, the grid.
    writeFile(dir.file("points.csv"),
              "G1,113.3,207.1,1,1\nG2,141.7,236.2,0.5,2\nG3,118.9,233.4,1,1.5\nG3,145.5,220.5,2,1\n");
    writeFile(dir.file("hyets.csv"), "G1,g1.csv\nG2,g2.csv\nG3,g3.csv\n");
    writeFile(dir.file("grid.csv"), "4,5,100,200,10\n");
}

std::string controlFile(const std::string& method, const std::string& format, const std::string& extra = "") {
    return "! rainfall test\nRF GRID Cell Size == 10\nRF GRID Size (N,M) == 4, 5\n"
           "RF GRID Origin == 100, 200\nRead GIS RF Points == gauges.mif\n"
           "Rainfall Hyetograph G1 == g1.csv\nRainfall Hyetograph G2 == g2.csv\n"
           "Rainfall Hyetograph G3 == g3.csv\nRF Interpolation Method == " +
           method + "\nRF Grid Format == " + format + "\n" + extra;
}

std::vector<float> readFlt(const std::string& path) {
    std::string bytes = readFile(path);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

// The Python with numpy and GDAL bindings, or empty.
std::string python() {
    static const std::string found = [] {
        for (const char* p : {"/usr/bin/python3", "python3"}) {
            TempDir d;
            auto r = gmtest::runProgram(p, {"-c", "import numpy, osgeo.gdal"}, d.str(), 20);
            if (r.status == 0) return std::string(p);
        }
        return std::string();
    }();
    return found;
}

// Runs one check of the reference script; its output explains a failure.
void reference(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {gmtest::dataPath("rainfall/reference.py")};
    all.insert(all.end(), args.begin(), args.end());
    auto r = gmtest::runProgram(python(), all, dir.str(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
}

gmtest::RunResult runRf(const TempDir& dir, const std::string& control,
                        const std::string& name = "rain.txt") {
    writeFile(dir.file(name), control);
    return runGridmorph({"-b", "-rf", name}, dir.str());
}

TEST(Rainfall, InverseDistanceAgainstFloat32Reference) {
    if (python().empty()) GTEST_SKIP() << "python3 with numpy and GDAL not found";
    struct Case {
        std::string extra;
        std::vector<std::string> args;  // max points, max distance, exponent
    };
    const std::vector<Case> cases = {
        {"", {"0", "-99", "2"}},
        {"IDW Exponent == 2.5\n", {"0", "-99", "2.5"}},
        {"IDW Max Point == 2\n", {"2", "-99", "2"}},
        {"IDW Max Point == 1\nIDW Exponent == 3\n", {"1", "-99", "3"}},
        // A cut that leaves the far cells without any gauge: NODATA there, nothing in the total.
        {"IDW Max Distance == 12\n", {"0", "12", "2"}},
        {"IDW Max Point == 2\nIDW Max Distance == 12\n", {"2", "12", "2"}},
        {"IDW Exponent == 0\n", {"0", "-99", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        TempDir dir;
        writeFixture(dir);
        auto r = runRf(dir, controlFile("IDW", "FLT", c.extra));
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> args = {"idw", dir.str(), "rain"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        reference(dir, args);
    }
}

TEST(Rainfall, InverseDistanceAgainstGdalGrid) {
    if (python().empty() || !gmtest::haveTool("gdal_grid")) GTEST_SKIP() << "gdal_grid not found";
    TempDir dir;
    writeFixture(dir);
    auto r = runRf(dir, controlFile("IDW", "FLT"));
    ASSERT_EQ(r.status, 0) << r.out;
    reference(dir, {"gdalidw", dir.str(), "rain"});
}

TEST(Rainfall, TrianglesAgainstReferenceAndGdalGrid) {
    if (python().empty()) GTEST_SKIP() << "python3 with numpy and GDAL not found";
    TempDir dir;
    writeFixture(dir);
    // One triangle on the three gauges (corner 1 within 0.001 of G1, not on it).
    writeRegions(dir, "tri", {{{113.3005, 207.1}, {141.7, 236.2}, {118.9, 233.4}}}, {"\"T1\",0,0"});
    auto r = runRf(dir, controlFile("TIN", "FLT", "Read GIS RF Triangles == tri.mif\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nplaceholder\nplaceholder\nplaceholder\n")) << r.out;
    std::string giit = readFile(dir.file("rf_giit.asc"));
    EXPECT_TRUE(contains(giit, "NODATA_value -999.0\n")) << giit;
    EXPECT_TRUE(contains(giit, "1.000")) << giit;
    reference(dir, {"tin", dir.str(), "rain"});
    if (gmtest::haveTool("gdal_grid")) reference(dir, {"gdaltin", dir.str(), "rain"});
}

TEST(Rainfall, PolygonGridsAgainstRayCasting) {
    if (python().empty()) GTEST_SKIP() << "python3 with numpy and GDAL not found";
    TempDir dir;
    writeFixture(dir);
    // A named region (G1, 1.5 x 1) and an unnamed one holding G2 and then the fourth point, which
    // decides as the last in point order (hyetograph G3, factors 2 x 1). The second overlaps the
    // first.
    writeRegions(
        dir, "poly",
        {{{100, 200}, {127, 200}, {127, 222}, {100, 222}}, {{123, 213}, {152, 213}, {152, 245}, {130, 245}}},
        {"\"G1\",1.5,1", "\"\",0,0"});
    writeFile(dir.file("regions.csv"),
              "1,1.5,100 200;127 200;127 222;100 222\n3,2,123 213;152 213;152 245;130 245\n");
    auto r = runRf(dir, controlFile("Poly", "ASC", "read gis rf polygons == poly.mif\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nWARNING - More than one rainfall point inside region.\n"));
    EXPECT_TRUE(contains(r.out, "\nWARNING - Overlapping rainfall areas.\n"));
    reference(dir, {"poly", dir.str()});
    // Step grids: cells outside every region stay NODATA, their total 0.
    std::string total = readFile(dir.file("rain_total.asc"));
    EXPECT_TRUE(contains(total, "  0.000")) << total;
    EXPECT_EQ(readFile(dir.file("rain_index.csv")),
              "       0.000,rain_t0..asc\n       0.500,rain_t0.5.asc\n       1.000,rain_t1..asc\n");
}

// The body of an ASCII grid: the values after its NODATA_value line.
std::string gridBody(const std::string& grid) {
    const std::size_t at = grid.find("NODATA_value");
    return at == std::string::npos ? grid : grid.substr(grid.find('\n', at) + 1);
}

// The rainfall grid's lines are where the control file's corner and cell size put them: the same
// gauges and regions in grid units give the same cells at 0.5 m at (0, 0) as at 0.1 and 0.2 m at
// map origins, and the grids written carry the cell size as written.
// - Poly: three regions snapped to the grid's corners whose slanting sides pass through cell
//   centres; each centre belongs to exactly one region (on a shared side, to the one west of it).
// - IDW: one gauge at a cell centre and "IDW Max Distance" of two cells; the cells exactly that
//   far east and north get rain as those west and south do.
TEST(Rainfall, GridLinesAsTheControlFileWritesThemAtAnyCellSize) {
    struct Place {
        const char* cellsize;
        double size, x0, y0;
    };
    const std::vector<Place> places = {{"0.5", 0.5, 0.0, 0.0},
                                       {"0.1", 0.1, 271000.0, 5862000.0},
                                       {"0.2", 0.2, 500000.0, 6000000.0},
                                       {"0.1", 0.1, 500000.0, 6000000.0}};
    // Poly on 6 x 4 cells: regions G1 below the line (0,0)-(6,2), G3 above (0,0)-(4,4), G2 between.
    const std::string polyIndex =
        "  3.000  3.000  3.000  3.000  2.000  2.000\n"
        "  3.000  3.000  3.000  2.000  2.000  2.000\n"
        "  3.000  3.000  2.000  2.000  2.000  1.000\n"
        "  3.000  2.000  1.000  1.000  1.000  1.000\n";
    // IDW on 5 x 60 cells, the gauge at the centre of cell (3, 50): rain 2 x 5 within two cells.
    std::string idwTotal;
    for (int i = 5; i >= 1; --i) {
        for (int j = 1; j <= 60; ++j)
            idwTotal += (i - 3) * (i - 3) + (j - 50) * (j - 50) <= 4 ? "  10.000" : "   0.000";
        idwTotal += "\n";
    }
    std::string tinCells;  // the triangles' cells at 0.5 m at the origin
    for (const Place& p : places) {
        SCOPED_TRACE(std::string(p.cellsize) + " at " + std::to_string(p.x0));
        auto x = [&](double u) { return p.x0 + u * p.size; };
        auto y = [&](double v) { return p.y0 + v * p.size; };
        const std::string grid = "RF GRID Cell Size == " + std::string(p.cellsize) +
                                 "\nRF GRID Origin == " + std::to_string(p.x0) + ", " + std::to_string(p.y0) +
                                 "\n";
        const std::string hyetographs =
            "Rainfall Hyetograph G1 == g1.csv\nRainfall Hyetograph G2 == g2.csv\n"
            "Rainfall Hyetograph G3 == g3.csv\nRF Grid Format == ASC\n";
        {
            TempDir dir;
            writePoints(
                dir, "gauges",
                {{"G1", x(5), y(1), "1", "1"}, {"G2", x(4), y(2), "1", "1"}, {"G3", x(1), y(3), "1", "1"}});
            for (const char* g : {"g1", "g2", "g3"})
                writeFile(dir.file(std::string(g) + ".csv"), "Time,Rain\n0,1\n1,2\n");
            writeRegions(dir, "poly",
                         {{{x(0), y(0)}, {x(6), y(0)}, {x(6), y(2)}},
                          {{x(0), y(0)}, {x(6), y(2)}, {x(6), y(4)}, {x(4), y(4)}},
                          {{x(0), y(0)}, {x(4), y(4)}, {x(0), y(4)}}},
                         {"\"G1\",1,1", "\"G2\",1,1", "\"G3\",1,1"});
            auto r = runRf(dir, grid + "RF GRID Size (N,M) == 4, 6\nRead GIS RF Points == gauges.mif\n" +
                                    hyetographs +
                                    "RF Interpolation Method == Poly\nRead GIS RF Polygon == poly.mif\n");
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_FALSE(contains(r.out, "Overlapping")) << r.out;
            const std::string index = readFile(dir.file("rf_index.asc"));
            EXPECT_EQ(gridBody(index), polyIndex) << index;
            EXPECT_TRUE(contains(index, "\ncellsize " + std::string(p.cellsize) + "\n")) << index;
            EXPECT_TRUE(contains(readFile(dir.file("rain_total.asc")),
                                 "\ncellsize " + std::string(p.cellsize) + "\n"));
        }
        {
            TempDir dir;
            writePoints(dir, "gauges", {{"G1", x(49.5), y(2.5), "1", "1"}});
            writeFile(dir.file("g1.csv"), "Time,Rain\n0,5\n1,5\n");
            const std::string reach = p.size == 0.5 ? "1" : p.size == 0.1 ? "0.2" : "0.4";
            auto r = runRf(dir, grid +
                                    "RF GRID Size (N,M) == 5, 60\nRead GIS RF Points == gauges.mif\n"
                                    "Rainfall Hyetograph G1 == g1.csv\nRF Grid Format == ASC\n"
                                    "RF Interpolation Method == IDW\nIDW Max Distance == " +
                                    reach + "\n");
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(gridBody(readFile(dir.file("rain_total.asc"))), idwTotal);
        }
        {
            TempDir dir;
            writePoints(dir, "gauges",
                        {{"G1", x(0), y(0), "1", "1"},
                         {"G2", x(6), y(0), "1", "1"},
                         {"G3", x(6), y(6), "1", "1"},
                         {"G3", x(0), y(6), "1", "1"}});
            for (const char* g : {"g1", "g2", "g3"})
                writeFile(dir.file(std::string(g) + ".csv"), "Time,Rain\n0,1\n1,2\n");
            // Two triangles on the diagonal through the cell centres of a 6 x 6 grid.
            writeRegions(
                dir, "tri",
                {{{x(0), y(0)}, {x(6), y(0)}, {x(6), y(6)}}, {{x(0), y(0)}, {x(6), y(6)}, {x(0), y(6)}}},
                {"\"T1\",1,1", "\"T2\",1,1"});
            auto r = runRf(dir, grid + "RF GRID Size (N,M) == 6, 6\nRead GIS RF Points == gauges.mif\n" +
                                    hyetographs +
                                    "RF Interpolation Method == TIN\nRead GIS RF Triangle == tri.mif\n");
            ASSERT_EQ(r.status, 0) << r.out;
            const std::string giit = readFile(dir.file("rf_giit.asc"));
            if (tinCells.empty()) tinCells = gridBody(giit);
            EXPECT_EQ(gridBody(giit), tinCells);
            EXPECT_FALSE(contains(gridBody(giit), "-999")) << giit;
            EXPECT_TRUE(contains(giit, "\ncellsize " + std::string(p.cellsize) + "\n")) << giit;
        }
    }
}

}  // namespace

namespace {

// A control file with the hyetograph lines before the point line.
std::string hyetographsFirst(const std::string& extra) {
    return extra +
           "RF GRID Cell Size == 10\nRF GRID Size (N,M) == 4, 5\nRF GRID Origin == 100, 200\n"
           "Rainfall Hyetograph G1 == g1.csv\nRainfall Hyetograph G2 == g2.csv\n"
           "Rainfall Hyetograph G3 == g3.csv\nRead GIS RF Points == gauges.mif\n"
           "RF Interpolation Method == IDW\n";
}

// Removes the first line that holds `part` from a control file.
std::string without(std::string text, const std::string& part) {
    std::size_t at = text.find(part);
    if (at == std::string::npos) return text;
    std::size_t begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return text.erase(begin, text.find('\n', at) + 1 - begin);
}

TEST(Rainfall, ErrorsEndWithStatusOne) {
    struct Case {
        std::string name;
        std::string control;
        std::vector<std::string> messages;
    };
    const std::string idw = controlFile("IDW", "ASC");
    const std::vector<Case> cases = {
        {"missing cell size",
         without(idw, "Cell Size"),
         {"\nERROR - RF GRID Cell Size not specified.  Please use \"RF GRID Cell Size == \"\n"}},
        {"cell size too small",
         "RF GRID Cell Size == 0.0005\n" + without(idw, "Cell Size"),
         {"\nERROR - Invalud RF GRID CELL SIZE Option: 0.0005\n"}},
        {"locations past the capacity",
         "Maximum RF Locations == 3\n" + idw,
         {"\nERROR - Number of rainfall locations exceeds maximum.\n   Please specify with "
          "\"Maximum RF Locations == \"\n   The limit is 3 rainfall locations: location 4 is object 4 of "
          "GIS layer: gauges.mif\n"}},
        {"hyetographs past the capacity",
         hyetographsFirst("Maximum RF Locations == 2\n"),
         {"ERROR - Number of rainfall hyetographs exceeds maximum.\n   Please specify with "
          "\"Maximum RF Locations == \"\n   The limit is 2 hyetographs, as many as rainfall locations: "
          "hyetograph 3 (line 7 of rain.txt)\n"}},
        {"hyetograph points past the capacity",
         "Maximum Points in Hyetograph == 2\n" + idw,
         {"ERROR - Number of data points in hyetogprah exceeds maximum.\n   Please specify with "
          "\"Maximum Points in Hyetograph == \"\n   The limit is 2 points: point 3 of hyetograph G1 (line 4 "
          "of g1.csv)\n"}},
        {"capacity below 1",
         "Maximum RF Locations == 0\n" + idw,
         {"\nERROR - A maximum array size must be at least 1 on following line in rainfall "
          "control file:\n\nMaximum RF Locations == 0\n(line 1 of rain.txt)\n\n"}},
        {"capacity unreadable",
         "maximum rf locations == many\n" + idw,
         {"\nERROR - Extracting maximum arrays size as parameter on following line in rainfall "
          "control file:\n\nmaximum rf locations == many\n(line 1 of rain.txt)\n\n"}},
        {"unreadable number",
         "RF GRID Origin == 100, abc\n" + idw,
         {"\nERROR - Reading line number in rainfall control file: RF GRID Origin == 100, abc\n(line 1 of "
          "rain.txt)\n"}},
        {"origin not a number",
         "RF GRID Origin == nan, 200\n" + idw,
         {"\nERROR - Reading line number in rainfall control file: RF GRID Origin == nan, 200\n"}},
        {"exponent infinite",
         "IDW Exponent == inf\n" + idw,
         {"\nERROR - Reading line number in rainfall control file: IDW Exponent == inf\n(line 1 of "
          "rain.txt)\n"}},
        {"unknown keyword",
         idw + "RF Colour == blue\n",
         {"\nERROR - Unregonised Rainfall control file command: RF Colour == blue\n"}},
        {"no method",
         without(idw, "Method"),
         {"\nERROR - Rainfall Interpolation method not specified.  Please use \"RF Interpolation "
          "Method == \"\n"}},
        {"unknown method",
         idw + "RF Interpolation Method == kriging\n",
         {"\nERROR - Unregonised RF Interpolation Method Option. Expecting \"POLY\", \"TIN\" or "
          "\"IDW\"\n    Found: kriging\n"}},
        {"unknown format",
         idw + "RF Grid Format == tif\n",
         {"\nERROR - Unregonised RF GRID Format Option. Expecting \"ASC\", \"FLT\" or \"NC\"\n"}},
        {"unknown size form",
         idw + "RF GRID Size == 4, 5\n",
         {"\nERROR - Unregonised RF GRID SIZE Option. Expecting \"(X,Y)\" or \"(N,M)\"\n"}},
        {"both size forms",
         idw + "RF GRID Size (X,Y) == 40, 50\n",
         {"\nERROR - Both \"Grid Size (X,Y) == \" and \"Grid Size (N,M) ==\" specified.\n"}},
        {"grid beyond memory",
         without(idw, "Size (N,M)") + "RF GRID Size (N,M) == 2147483647, 2147483647\n",
         {"\nMemory required: 36893488113059364kB\n", "\nERROR - Could not allocate enough memory (RAM).\n"}},
        {"extent Y of 1",
         without(idw, "Size (N,M)") + "RF GRID Size (X,Y) == 40, 1\n",
         {"\nRainfall Grid Dimensions (N,M): 0,0\n\nERROR - Rainfall grid dimensions are invalid.\n"}},
        {"times differ",
         idw + "Rainfall Hyetograph G4 == g4.csv\n",
         {"\nERROR - Rainfall times in hyteographs do not match. Names: G1 and G4\n    Times for "
          "timestep 2 are 0.5 and 0.502\n   Hyetograph G1: time 0.5 (line 3 of g1.csv), named (line 6 of "
          "rain.txt)\n   Hyetograph G4: time 0.502 (line 3 of g4.csv), named (line 11 of rain.txt)\n"}},
        {"point counts differ",
         idw + "Rainfall Hyetograph G5 == g5.csv\n",
         {"\nERROR - Rainfall times in hyteographs do not match. Names: G1 and G5\n   Their numbers of "
          "time steps differ:\n   Hyetograph G1 has 3 steps in g1.csv (line 6 of rain.txt)\n   Hyetograph "
          "G5 has 2 steps in g5.csv (line 11 of rain.txt)\n"}},
        {"hyetograph file missing",
         idw + "Rainfall Hyetograph G4 == ./sub//g4.csv\n",
         {"\nERROR - The input file \"./sub/g4.csv\" cannot be found.\n   Named as \"./sub//g4.csv\" (line "
          "11 of rain.txt)\n"}},
        {"points layer missing",
         "Read GIS RF Points == \"no gauges.mif\"\n" + idw,
         {"\nERROR - The input file \"no gauges.mif\" cannot be found.\n   Named as \"no gauges.mif\" "
          "(line 1 of rain.txt)\n"}},
        {"times not ascending",
         idw + "Rainfall Hyetograph G6 == g6.csv\n",
         {"\nERROR - Time values in rainfall hyetograph not in ascending order.\n"}},
        {"one data line",
         idw + "Rainfall Hyetograph G7 == g7.csv\n",
         {"\nERROR - Less than 2 points in rainfall hyetograph.\n"}},
        {"empty hyetograph file",
         idw + "Rainfall Hyetograph G9 == g9.csv\n",
         {"\nERROR - Rainfall hyetograph file has no header line: g9.csv\n"}},
        {"header only",
         idw + "Rainfall Hyetograph G0 == g0.csv\n",
         {"\nERROR - Less than 2 points in rainfall hyetograph.\n"}},
        {"blank data line",
         idw + "Rainfall Hyetograph G8 == g8.csv\n",
         {"\nERROR - Reading following line in rainfall hyetograph:\n\n\n(line 4 of g8.csv)\n\n"}},
        {"rainfall not a number",
         idw + "Rainfall Hyetograph GN == gn.csv\n",
         {"\nERROR - Reading following line in rainfall hyetograph:\n\n0.5,nan\n(line 3 of gn.csv)\n\n"}},
        {"rainfall infinite",
         idw + "Rainfall Hyetograph GI == gi.csv\n",
         {"\nERROR - Reading following line in rainfall hyetograph:\n\n1,-Inf\n(line 4 of gi.csv)\n\n"}},
        {"point without hyetograph",
         without(idw, "Hyetograph G3"),
         {"\nERROR - Could not find rainfall hyetogpraph with name: G3\n"}},
        {"no hyetograph",
         "RF GRID Cell Size == 10\nRF Interpolation Method == IDW\n",
         {"\nERROR - No rainfall hyetogrpahs specified.\n"}},
        {"factor not a number",
         "Read GIS RF Points == nanf.mif\n" + idw,
         {"\nERROR - Extracting attribute data for GIS object.  Data: \n\n\"N1\",NaN,1\n\n   In attribute 2 "
          "\"F1\" of object 1 of GIS layer: nanf.mif\n"}},
        {"short attribute line",
         "Read GIS RF Points == short.mif\n" + idw,
         {"\nERROR - Extracting attribute data for GIS object.  Data: \n\n\"S1\",1\n\n   In attribute 3 "
          "\"F2\" of object 1 of GIS layer: short.mif\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFixture(dir);
        writeFile(dir.file("g4.csv"), "T,R\n0,1\n0.502,1\n1,1\n");
        writeFile(dir.file("g5.csv"), "T,R\n0,1\n0.5,1\n");
        writeFile(dir.file("g6.csv"), "T,R\n0,1\n1,1\n1,1\n");
        writeFile(dir.file("g7.csv"), "T,R\n0,1\n");
        writeFile(dir.file("g8.csv"), "T,R\n0,1\n0.5,1\n\n1,1\n");
        writeFile(dir.file("g9.csv"), "");
        writeFile(dir.file("g0.csv"), "Time,Rain\n");
        writeFile(dir.file("gn.csv"), "T,R\n0,1\n0.5,nan\n1,1\n");
        writeFile(dir.file("gi.csv"), "T,R\n0,1\n0.5,1\n1,-Inf\n");
        writePoints(dir, "short", {{"S1", 1, 1, "1", ""}});
        writePoints(dir, "nanf", {{"N1", 1, 1, "NaN", "1"}});
        writeFile(dir.file("short.mid"), "\"S1\",1\n");
        auto r = runRf(dir, c.control);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 1) << r.out;
        for (const std::string& m : c.messages) EXPECT_TRUE(contains(r.out, m)) << r.out;
        EXPECT_FALSE(contains(r.out, "\nFinished.\n")) << r.out;
    }
}

// Names are kept to 100 characters: two gauges whose names differ only after that would take
// one hyetograph's rain. Each cut is said, and the second hyetograph line of the same kept name
// is said with both lines and the limit; the run goes on with the first.
TEST(Rainfall, NamesEqualInTheirFirst100CharactersAreSaid) {
    TempDir dir;
    writeFixture(dir);
    const std::string kept(100, 'L');
    writePoints(dir, "long", {{kept + "1", 113.3, 207.1, "1", "1"}, {kept + "2", 141.7, 236.2, "1", "1"}});
    const std::string control =
        "RF GRID Cell Size == 10\nRF GRID Size (N,M) == 4, 5\n"
        "RF GRID Origin == 100, 200\nRead GIS RF Points == long.mif\n"
        "Rainfall Hyetograph " +
        kept + "1 == g1.csv\nRainfall Hyetograph " + kept +
        "2 == g2.csv\nRF Interpolation Method == IDW\nRF Grid Format == ASC\n";
    auto r = runRf(dir, control);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string object : {"1", "2"}) {
        EXPECT_TRUE(contains(r.out, "\nWARNING - The rainfall name in attribute 1 \"Name\" of object " +
                                        object +
                                        " of GIS layer: long.mif is longer than 100 characters, the length a "
                                        "name keeps; it is read as: " +
                                        kept + "\n"))
            << r.out;
    }
    for (const std::string line : {"5", "6"}) {
        EXPECT_TRUE(
            contains(r.out, "\nWARNING - The hyetograph name of line " + line +
                                " of rain.txt is longer than 100 characters, the length a name keeps; "
                                "it is read as: " +
                                kept + "\n"))
            << r.out;
    }
    EXPECT_TRUE(
        contains(r.out, "\nWARNING - Hyetograph " + kept +
                            " in rain.txt, line 6 is already defined on line 5; line 5 holds.\n   The "
                            "names of lines 5 and 6 differ only after their first 100 characters, all "
                            "that a hyetograph name keeps.\n"))
        << r.out;
    // The same name written twice is only the repeat.
    r = runRf(dir, controlFile("IDW", "ASC", "Rainfall Hyetograph G1 == g2.csv\n"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "WARNING - Hyetograph G1 in rain.txt, line 11 is already defined on line 6; line 6 "
                         "holds.\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "differ only after")) << r.out;
}

TEST(Rainfall, OnlyOneControlFile) {
    TempDir dir;
    writeFixture(dir);
    writeFile(dir.file("a.txt"), controlFile("IDW", "ASC"));
    writeFile(dir.file("b.txt"), controlFile("IDW", "ASC"));
    auto r = runGridmorph({"-b", "-rf", "a.txt", "b.txt"}, dir.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "\nERROR - Only one rainfall control file can be specified.\n")) << r.out;
}

// Triangulation limits: more than 1000 triangles, or more than 1000 points as its nodes.
TEST(Rainfall, TriangulationCapacities) {
    {
        TempDir dir;
        writeFixture(dir);
        std::vector<std::vector<std::pair<double, double>>> rings(
            1001, {{113.3, 207.1}, {141.7, 236.2}, {118.9, 233.4}});
        writeRegions(dir, "tri", rings, std::vector<std::string>(1001, "\"T\",0,0"));
        auto r = runRf(dir, controlFile("TIN", "ASC", "Read GIS RF Triangle == tri.mif\n"));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.out,
                             "\nERROR - More than 1000 triangles in the \"Read GIS RF "
                             "Triangle\" layers (the most the triangulation holds).\n"))
            << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    }
    {
        TempDir dir;
        writeFixture(dir);
        std::vector<Gauge> many;
        for (int k = 0; k < 1001; ++k) many.push_back({"G1", 100.5 + k * 0.01, 201.5, "1", "1"});
        writePoints(dir, "many", many);
        auto r = runRf(dir, "Maximum RF Locations == 2000\n" +
                                controlFile("TIN", "ASC", "Read GIS RF Points == many.mif\n"));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.out,
                             "\nERROR - More than 1000 rainfall locations (\"Read GIS RF "
                             "Points\") for TIN interpolation: the triangulation holds at "
                             "most 1000 nodes.\n"))
            << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    }
}

// Times whose names would be the same (1000.3 and 1000.4 both give "_t1000.") keep both grids;
// -out changes no name.
// Depths as read are finite, but a depth times its point's factors, or the sum of the steps, can
// pass the largest single-precision number: the run ends before that step's grid or the total
// is written, and no grid written holds an infinity.
TEST(Rainfall, DepthsBeyondSinglePrecisionEndTheRun) {
    struct Case {
        std::string depth, time;
    };
    // 2.4e38 times a factor of 1.5 or 2 passes the limit at once; 1.5e38 only in the total.
    const std::vector<Case> cases = {{"2.4e38", "0.5"}, {"1.5e38", "1."}};
    for (const char* method : {"IDW", "TIN"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method) + " " + c.depth);
            TempDir dir;
            writeFixture(dir);
            for (const char* g : {"g1.csv", "g2.csv", "g3.csv"})
                writeFile(dir.file(g), "Time,Rain\n0,0\n0.5," + c.depth + "\n1," + c.depth + "\n");
            writeRegions(dir, "tri", {{{113.3005, 207.1}, {141.7, 236.2}, {118.9, 233.4}}}, {"\"T1\",0,0"});
            auto r = runRf(
                dir, controlFile(method, "ASC",
                                 std::string(method) == "TIN" ? "Read GIS RF Triangles == tri.mif\n" : ""));
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_TRUE(
                contains(r.out, "\nERROR - Rainfall depth at time " + c.time +
                                    " lies beyond the single-precision range (a hyetograph depth times "
                                    "its factors, or the total up to that time).\n"))
                << r.out;
            EXPECT_FALSE(gmtest::fileExists(dir.file("rain_total.asc")));
            for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
                if (entry.path().extension() != ".asc") continue;
                const std::string text = readFile(entry.path().string());
                EXPECT_FALSE(contains(text, "Inf") || contains(text, "NaN")) << entry.path();
            }
        }
    }
}

// Points, polygons and triangles whose vertices or factors are no finite number are refused:
// they would give cells infinite distances or depths.
TEST(Rainfall, LayerNumbersThatAreNotFinite) {
    struct Case {
        std::string what, control, message;
        std::function<void(const TempDir&)> layer;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"gauge placed nowhere", controlFile("IDW", "ASC"),
         "\nERROR - Vertex 1 of object 2 of GIS layer gauges.mif is not a finite number.\n",
         [&](const TempDir& d) {
             std::vector<Gauge> g = kGauges;
             g[1].x = inf;
             writePoints(d, "gauges", g);
         }},
        {"polygon factor", controlFile("Poly", "ASC", "read gis rf polygons == poly.mif\n"),
         "ERROR - Extracting attribute data for GIS object.  Data: \n\n\"G1\",1e39,1\n\n   In attribute 2 "
         "\"F1\" of object 1 of GIS layer: poly.mif\n",
         [&](const TempDir& d) {
             writeRegions(d, "poly", {{{100, 200}, {150, 200}, {150, 240}, {100, 240}}}, {"\"G1\",1e39,1"});
         }},
        {"triangle vertex", controlFile("TIN", "ASC", "Read GIS RF Triangles == tri.mif\n"),
         "\nERROR - Vertex 2 of object 1 of GIS layer tri.mif is not a finite number.\n",
         [&](const TempDir& d) {
             writeRegions(d, "tri", {{{113.3, 207.1}, {nan, 236.2}, {118.9, 233.4}}}, {"\"T1\",0,0"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFixture(dir);
        c.layer(dir);
        auto r = runRf(dir, c.control);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_FALSE(gmtest::fileExists(dir.file("rain_total.asc")));
    }
}

TEST(Rainfall, StepNamesStayDistinct) {
    TempDir dir;
    writeFixture(dir);
    writeFile(dir.file("g1.csv"), "T,R\n0,1\n1000.3,2\n1000.4,3\n");
    writeFile(dir.file("g2.csv"), "T,R\n0,1\n1000.3,2\n1000.4,3\n");
    writeFile(dir.file("g3.csv"), "T,R\n0,1\n1000.3,2\n1000.4,3\n");
    writeFile(dir.file("rain.txt"), controlFile("IDW", "ASC"));
    // -out changes no name of this operation.
    auto r = runGridmorph({"-b", "-rf", "rain.txt", "-out", "other"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(gmtest::fileExists(dir.file("other.asc")));
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - Time step name rain_t1000. is already used by an "
                         "earlier step; writing this step as rain_t1000._2\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("rain_index.csv")),
              "       0.000,rain_t0..asc\n    1000.300,rain_t1000..asc\n"
              "    1000.400,rain_t1000._2.asc\n");
    EXPECT_TRUE(gmtest::fileExists(dir.file("rain_t1000..asc")));
    EXPECT_TRUE(gmtest::fileExists(dir.file("rain_t1000._2.asc")));

    // The index names each grid as a CSV field: quoted, its quotes doubled, where the control
    // file's name holds a comma or a double quote. Python's csv module reads the names back.
    writeFile(dir.file("rain, \"b\".txt"), controlFile("IDW", "ASC"));
    r = runGridmorph({"-b", "-rf", "rain, \"b\".txt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string index = dir.file("rain, \"b\"_index.csv");
    EXPECT_EQ(readFile(index),
              "       0.000,\"rain, \"\"b\"\"_t0..asc\"\n    1000.300,\"rain, \"\"b\"\"_t1000..asc\"\n"
              "    1000.400,\"rain, \"\"b\"\"_t1000._2.asc\"\n");
    EXPECT_TRUE(gmtest::fileExists(dir.file("rain, \"b\"_t1000._2.asc")));
    const std::string rows = gmtest::csvRowsAsPythonReadsThem(index);
    if (!rows.empty()) {
        EXPECT_EQ(rows, R"(["       0.000", "rain, \"b\"_t0..asc"]
["    1000.300", "rain, \"b\"_t1000..asc"]
["    1000.400", "rain, \"b\"_t1000._2.asc"]
)");
    }

    // The index is UTF-8: a control file named in Windows-1252 on disk names its grids in the
    // index as their Windows-1252 characters (the grids keep the name's bytes).
    writeFile(dir.file("pr\xE9vu.txt"), controlFile("IDW", "ASC"));
    r = runGridmorph({"-b", "-rf", "pr\xE9vu.txt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("pr\xE9vu_index.csv")),
              "       0.000,pr\xC3\xA9vu_t0..asc\n    1000.300,pr\xC3\xA9vu_t1000..asc\n"
              "    1000.400,pr\xC3\xA9vu_t1000._2.asc\n");
    EXPECT_TRUE(gmtest::fileExists(dir.file("pr\xE9vu_t1000._2.asc")));
}

}  // namespace

namespace {

// The values of one variable in ncdump's data section ("_" is the fill value -999).
std::vector<double> ncdumpValues(const std::string& dump, const std::string& variable) {
    std::vector<double> v;
    std::size_t at = dump.find("\n " + variable + " =");
    if (at == std::string::npos) return v;
    at = dump.find('=', at) + 1;
    const std::size_t end = dump.find(';', at);
    std::string item;
    for (std::size_t k = at; k <= end; ++k) {
        const char c = dump[k];
        if (c == ',' || c == ';' || c == ' ' || c == '\n') {
            if (!item.empty()) v.push_back(item == "_" ? -999.0 : std::stod(item));
            item.clear();
        } else {
            item += c;
        }
    }
    return v;
}

// The netCDF file: its structure as the reader sees it, and its records against the step grids
// that the same control file gives as .flt grids.
TEST(Rainfall, NetcdfFileThroughNcdump) {
    const std::string ncdump = gmtest::toolPath("ncdump");
    if (ncdump.empty()) GTEST_SKIP() << "ncdump not found";
    TempDir dir;
    writeFixture(dir);
    const std::string extra = "IDW Max Point == 2\nIDW Max Distance == 12\n";
    auto r = runRf(dir, controlFile("IDW", "netcdf", extra), "storm.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nOpening output .nc file: storm.nc\n\nCreated NETCDF file "
                         "\"storm.nc\"\nFinished initialising netcdf file.\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("storm_index.csv")), "");  // the table exists and stays empty
    EXPECT_FALSE(gmtest::fileExists(dir.file("storm_total.asc")));

    auto header = gmtest::runProgram(ncdump, {"-h", "storm.nc"}, dir.str());
    ASSERT_EQ(header.status, 0) << header.out;
    EXPECT_TRUE(contains(header.out,
                         "dimensions:\n\tx = 5 ;\n\ty = 4 ;\n\ttime = UNLIMITED ; // (3 currently)\n"
                         "variables:\n\tdouble time(time) ;\n\t\ttime:standard_name = \"time\" ;\n"
                         "\t\ttime:long_name = \"time\" ;\n\t\ttime:units = \"hours\" ;\n"
                         "\t\ttime:axis = \"T\" ;\n\tdouble y(y) ;\n"
                         "\t\ty:standard_name = \"projection_y_coordinate\" ;\n"
                         "\t\ty:long_name = \"y-coordinate in cartesian system\" ;\n"
                         "\t\ty:units = \"m\" ;\n\t\ty:axis = \"Y\" ;\n\tdouble x(x) ;\n"
                         "\t\tx:standard_name = \"projection_x_coordinate\" ;\n"
                         "\t\tx:long_name = \"x-coordinate in cartesian system\" ;\n"
                         "\t\tx:units = \"m\" ;\n\t\tx:axis = \"X\" ;\n"
                         "\tfloat rainfall_depth(time, y, x) ;\n"
                         "\t\trainfall_depth:_FillValue = -999.f ;\n"
                         "\tfloat total_rainfall_depth(y, x) ;\n"
                         "\t\ttotal_rainfall_depth:_FillValue = -999.f ;\n\n"
                         "// global attributes:\n\t\t:title = \"Gridded Rainfall\" ;\n"
                         "\t\t:source = \"gridmorph utility\" ;\n"
                         "\t\t:references = \"Not completed yet\" ;\n\t\t:comment = \"nothing yet\" ;\n"))
        << header.out;
    auto kind = gmtest::runProgram(ncdump, {"-k", "storm.nc"}, dir.str());
    EXPECT_EQ(kind.out, "classic\n");

    auto data = gmtest::runProgram(ncdump, {"storm.nc"}, dir.str());
    ASSERT_EQ(data.status, 0) << data.out;
    EXPECT_EQ(ncdumpValues(data.out, "time"), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(ncdumpValues(data.out, "x"), (std::vector<double>{105, 115, 125, 135, 145}));
    EXPECT_EQ(ncdumpValues(data.out, "y"), (std::vector<double>{205, 215, 225, 235}));

    // The same steps as .flt grids (north row first; the file holds row 1, the south, first).
    TempDir flt;
    writeFixture(flt);
    ASSERT_EQ(runRf(flt, controlFile("IDW", "FLT", extra), "storm.txt").status, 0);
    auto compare = [](const std::vector<double>& got, const std::vector<float>& grid, int first) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 5; ++j) {
                const double want = grid[std::size_t((3 - i) * 5 + j)];
                const double g = got.at(std::size_t(first + i * 5 + j));
                EXPECT_NEAR(g, want, 1e-6 * std::max(1.0, std::fabs(want))) << i << "," << j;
            }
        }
    };
    const std::vector<double> depth = ncdumpValues(data.out, "rainfall_depth");
    ASSERT_EQ(depth.size(), 60u);
    const char* steps[] = {"storm_t0..flt", "storm_t0.5.flt", "storm_t1..flt"};
    for (int k = 0; k < 3; ++k) compare(depth, readFlt(flt.file(steps[k])), k * 20);
    compare(ncdumpValues(data.out, "total_rainfall_depth"), readFlt(flt.file("storm_total.flt")), 0);
    EXPECT_TRUE(contains(data.out, "_")) << "the cut should leave cells without a value";
}

// A gauge's missing-data code, -999, read as the rain of a step (with a WARNING of its own) gives
// depths equal to the netCDF file's fill value: they read as no data there, and one WARNING for
// the file counts them by variable (the total too, where it comes to -999). Four gauges of
// factor 1 with one hyetograph, so that every cell takes the gauges' rain.
TEST(Rainfall, NetcdfValuesOnTheFillValueAreSaid) {
    struct Case {
        std::string label;
        std::string rain;  // the hyetograph of every gauge
        std::int64_t steps, total;
    };
    const std::vector<Case> cases = {
        {"a step of -999 that the total passes", "Time,Rain\n0,0\n0.5,-999\n1,5\n", 20, 0},
        {"a step of -999 that the total keeps", "Time,Rain\n0,0\n0.5,-999\n1,0\n", 20, 20},
        {"no step of -999", "Time,Rain\n0,0\n0.5,-998\n1,5\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFixture(dir);
        std::vector<Gauge> gauges = kGauges;
        for (Gauge& g : gauges) g.f1 = g.f2 = "1";
        writePoints(dir, "gauges", gauges);
        for (const char* g : {"g1.csv", "g2.csv", "g3.csv"}) writeFile(dir.file(g), c.rain);
        const auto r = runRf(dir, controlFile("IDW", "NC"));
        ASSERT_EQ(r.status, 0) << r.out;
        std::string said;
        if (c.steps > 0 && c.total > 0)
            said =
                "\nWARNING - 20 values of rain.nc variable rainfall_depth and 20 values of variable "
                "total_rainfall_depth equal their _FillValue -999.0 and read as no data.\n";
        else if (c.steps > 0)
            said =
                "\nWARNING - 20 values of rain.nc variable rainfall_depth equal its _FillValue -999.0 and "
                "read "
                "as no data.\n";
        EXPECT_EQ(gmtest::occurrences(r.out, "_FillValue"), said.empty() ? 0 : 1) << r.out;
        if (!said.empty()) {
            EXPECT_TRUE(contains(r.out, said + "\nFinished.\n")) << r.out;
        }
        const std::string ncdump = gmtest::toolPath("ncdump");
        if (ncdump.empty()) continue;
        const auto data = gmtest::runProgram(ncdump, {"rain.nc"}, dir.str());
        ASSERT_EQ(data.status, 0) << data.out;
        const auto fills = [&](const std::string& variable) {
            const std::vector<double> v = ncdumpValues(data.out, variable);
            return std::count(v.begin(), v.end(), -999.0);
        };
        EXPECT_EQ(fills("rainfall_depth"), c.steps) << data.out;
        EXPECT_EQ(fills("total_rainfall_depth"), c.total) << data.out;
    }
}

// The netCDF file never replaces a file the run has read.
TEST(Rainfall, NetcdfFileNeverReplacesAnInput) {
    TempDir dir;
    writeFixture(dir);
    const std::string g3 = readFile(dir.file("g3.csv"));
    writeFile(dir.file("rain.nc"), g3);
    std::string control = controlFile("IDW", "NC");
    control.replace(control.find("g3.csv"), 6, "rain.nc");
    auto r = runRf(dir, control);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out,
                         "\nERROR - The output file \"rain.nc\" would replace a file read "
                         "earlier in this run.  Choose another output name.\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("rain.nc")), g3);
}

// A fatal end after the file is made closes it and leaves nothing of it, under its name or
// another.
TEST(Rainfall, NetcdfFileClosedOnFatalEnd) {
    TempDir dir;
    writeFixture(dir);
    writeRegions(dir, "tri", {{{113.4, 207.1}, {141.7, 236.2}, {118.9, 233.4}}}, {"\"T1\",0,0"});
    auto r = runRf(dir, controlFile("TIN", "NC", "Read GIS RF Triangle == tri.mif\n"));
    EXPECT_TRUE(gmtest::endedWithError(r, "\nERROR - No point found snapped to triangle vertex\n"));
    EXPECT_FALSE(gmtest::fileExists(dir.file("rain.nc")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".gm-tmp-"), std::string::npos) << entry.path();
}

}  // namespace

namespace {

// The polygon and triangle layers: what each kind of object does. A storm whose regions hold no
// cell centre (no layer named, a layer without a region, regions beyond the grid) is said in one
// WARNING once the method's cells are found; regions over part of the grid are not said.
TEST(Rainfall, RegionLayerErrorsAndWarnings) {
    struct Case {
        std::string name;
        std::string method;
        std::vector<std::vector<std::pair<double, double>>> rings;
        std::vector<std::string> records;
        int status;
        std::vector<std::string> messages;
        bool layerNamed = true;  // whether the control file names the layer
    };
    const std::string noCell = "WARNING - No cell centre of the rainfall grid lies in a ";
    const std::string gridSpan = "   The grid spans x 100. to 150., y 200. to 240.\nProcessing time: 0.\n";
    const auto reachesNoCell = [&](const std::string& region, const std::string& of,
                                   const std::string& method) {
        return "\n" + noCell + region + of + ": the rainfall method " + method +
               " gives no cell any rainfall (every step NODATA, the total 0).\n";
    };
    const std::vector<std::pair<double, double>> square = {{101, 201}, {119, 201}, {119, 219}, {101, 219}};
    const std::vector<std::pair<double, double>> empty = {{300, 300}, {310, 300}, {310, 310}, {300, 310}};
    const std::vector<Case> cases = {
        {"named region, small factors",
         "Poly",
         {square},
         {"\"g2\",0.0005,0.001"},
         0,
         {"\nWARNING - F1 rainfall factor of 0 set to 1. RF Name: g2\n"}},
        {"region without a gauge",
         "Poly",
         {empty},
         {"\"\",1,1"},
         1,
         {"\nERROR - No rainfall points inside region.\n"}},
        {"name without a hyetograph",
         "Poly",
         {square},
         {"\"Gx\",1,1"},
         1,
         {"\nERROR - Could not find rainfall hyetogpraph with name: Gx\n"}},
        {"short attribute line",
         "Poly",
         {square},
         {"\"G1\",1"},
         1,
         {"\nERROR - Extracting attribute data for GIS object.  Data: \n\n\"G1\",1\n\n   In attribute 3 "
          "\"F2\" of object 1 of GIS layer: layer.mif\n"}},
        {"four corners",
         "TIN",
         {square},
         {"\"T\",0,0"},
         1,
         {"\nERROR - Polygon object is not a triangle.\n"}},
        {"no triangle layer named",
         "TIN",
         {},
         {},
         0,
         {reachesNoCell("triangle", "", "TIN") +
          "   No layer of triangles is named (\"Read GIS RF Triangle == \"): there is no extent of "
          "triangles.\n" +
          gridSpan},
         false},
        {"no polygon layer named",
         "Poly",
         {},
         {},
         0,
         {reachesNoCell("polygon", "", "Poly") +
          "   No layer of polygons is named (\"Read GIS RF Polygon == \"): there is no extent of "
          "polygons.\n" +
          gridSpan},
         false},
        {"triangle layer without an object",
         "TIN",
         {},
         {},
         0,
         {reachesNoCell("triangle", " of GIS layer layer.mif", "TIN") +
          "   The layer holds no triangle: there is no extent of triangles.\n" + gridSpan}},
        {"polygon layer without an object",
         "Poly",
         {},
         {},
         0,
         {reachesNoCell("polygon", " of GIS layer layer.mif", "Poly") +
          "   The layer holds no polygon: there is no extent of polygons.\n" + gridSpan}},
        {"polygon beyond the grid",
         "Poly",
         {empty},
         {"\"G1\",1,1"},
         0,
         {reachesNoCell("polygon", " of GIS layer layer.mif", "Poly") +
          "   The layer spans x 300. to 310., y 300. to 310.\n" + gridSpan}},
        {"triangle over part of the grid",
         "TIN",
         {{{113.3, 207.1}, {141.7, 236.2}, {118.9, 233.4}}},
         {"\"T\",0,0"},
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFixture(dir);
        writeRegions(dir, "layer", c.rings, c.records);
        const std::string keyword = c.method == "TIN" ? "Triangle" : "Polygon";
        auto r = runRf(dir, controlFile(c.method, "ASC",
                                        c.layerNamed ? "Read GIS RF " + keyword + " == layer.mif\n" : ""));
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, c.status) << r.out;
        int saidOfNoCell = 0;
        for (const std::string& m : c.messages) {
            EXPECT_TRUE(contains(r.out, m)) << r.out;
            saidOfNoCell += contains(m, noCell) ? 1 : 0;
        }
        EXPECT_EQ(gmtest::occurrences(r.out, noCell), saidOfNoCell) << r.out;
    }
    // A region of two polygons, and a point among the regions.
    for (const std::string method : {"Poly", "TIN"}) {
        SCOPED_TRACE(method);
        TempDir dir;
        writeFixture(dir);
        writeFile(dir.file("layer.mif"),
                  "Version 300\nDelimiter \",\"\nColumns 1\n  Name Char(10)\nData\n\nPoint 105 205\n"
                  "Region 2\n  4\n101 201\n109 201\n109 209\n101 201\n  4\n111 211\n119 211\n"
                  "119 219\n111 211\n");
        writeFile(dir.file("layer.mid"), "\"P\"\n\"R\"\n");
        auto r =
            runRf(dir, controlFile(method, "ASC",
                                   "Read GIS RF " + std::string(method == "TIN" ? "Triangle" : "Polygon") +
                                       " == layer.mif\n"));
        EXPECT_TRUE(gmtest::endedWithError(r, "\nWARNING - Object is not a polygon and is being skipped.\n"));
        EXPECT_TRUE(contains(r.out,
                             "\nERROR - Multiple region objects not yet supported for rainfall "
                             "polygons.  Please disaggregate / remove holes.\n"))
            << r.out;
    }
}

// Without a polygon line no cell is owned: every step NODATA, the total 0, the set-up grids
// NODATA; a point layer object that is not a point is skipped.
TEST(Rainfall, PolygonsWithoutLayers) {
    TempDir dir;
    writeFixture(dir);
    writeRegions(dir, "area", {{{0, 0}, {1, 0}, {1, 1}}}, {"\"A\",1,1"});
    auto r = runRf(dir, controlFile("Poly", "FLT", "Read GIS RF Points == area.mif\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nWARNING - Object is not a point and is being skipped.\n"));
    const std::string index = readFile(dir.file("rf_index.asc"));
    EXPECT_TRUE(contains(index, "NODATA_value -999.0\n -999.000 -999.000 -999.000 -999.000 -999.000\n"))
        << index;
    for (float v : readFlt(dir.file("rain_t0.5.flt"))) EXPECT_EQ(v, -999.0f);
    for (float v : readFlt(dir.file("rain_total.flt"))) EXPECT_EQ(v, 0.0f);
}

// Gauges whose extent does not meet the rainfall grid (saved in geographic degrees, or in another
// zone) spread a storm nearly uniform over it: they are said once, with both extents, by the
// methods that spread the gauges' rainfall (triangles, inverse distance). The gauges of all the
// layers are judged together: two layers beyond the grid are named in one WARNING with the extent
// of both. Gauges around the grid, or over part of it, are not said, nor a layer beside another
// over the grid, nor two layers on either side of it, nor the points that polygons take only to
// find their hyetographs.
TEST(Rainfall, GaugesThatDoNotMeetTheGridAreSaid) {
    // The gauges of the fixture as GDAL puts them in GDA94 degrees (about 151.2 E, 33.9 S).
    std::vector<Gauge> degrees;
    for (const Gauge& g : kGauges)
        degrees.push_back({g.name, 151.2 + g.x / 1e5, -33.86 + g.y / 1e5, g.f1, g.f2});
    // Four gauges about the grid (100 to 150, 200 to 240), none over it.
    const std::vector<Gauge> around = {{"G1", 90, 190, "1", "1"},
                                       {"G2", 160, 190, "1", "1"},
                                       {"G3", 160, 250, "1", "1"},
                                       {"G3", 90, 250, "1", "1"}};
    // Two over the grid's north-east corner, two beyond it.
    const std::vector<Gauge> corner = {{"G1", 145, 235, "1", "1"},
                                       {"G2", 170, 260, "1", "1"},
                                       {"G3", 148, 238, "1", "1"},
                                       {"G3", 180, 250, "1", "1"}};
    // A WARNING, its line of the layers' extent and the grid's.
    const auto said = [](const std::string& warning, const std::string& layers) {
        return "\nWARNING - " + warning + "\n   " + layers +
               "\n   The grid spans x 100. to 150., y 200. to 240.\n";
    };
    const std::string saidOfDegrees = said(
        "The rainfall points of GIS layer deg.mif lie beyond the rainfall grid: their extent does not "
        "meet the grid's.",
        "The layer spans x 151.201133 to 151.201455, y -33.857929 to -33.857638");
    // Two layers, both east of the grid.
    const std::vector<Gauge> east = {{"G1", 180, 210, "1", "1"}, {"G2", 185, 230, "1", "1"}};
    const std::vector<Gauge> further = {{"G3", 170, 220, "1", "1"}};
    const std::string saidOfBoth = said(
        "The rainfall points of GIS layers deg.mif, more.mif lie beyond the rainfall grid: their extent "
        "does not meet the grid's.",
        "The layers span x 170. to 185., y 210. to 230.");
    // One layer west of the grid, one east of it.
    const std::vector<Gauge> west = {{"G1", 90, 205, "1", "1"}, {"G2", 90, 245, "1", "1"}};
    const std::vector<Gauge> eastOfIt = {{"G3", 160, 225, "1", "1"}};
    // The triangle of the gauges in degrees holds no cell centre either.
    const std::string noCellOfDegrees = said(
        "No cell centre of the rainfall grid lies in a triangle of GIS layer tri.mif: the rainfall "
        "method TIN gives no cell any rainfall (every step NODATA, the total 0).",
        "The layer spans x 151.201133 to 151.201417, y -33.857929 to -33.857638");
    struct Case {
        std::string label;
        std::string method;
        std::vector<Gauge> gauges;
        std::string said;              // "" for nothing said
        std::vector<Gauge> more = {};  // a second layer, more.mif, read after the first
        std::string noCell = {};       // the WARNING of triangles that hold no cell centre
    };
    const std::vector<Case> cases = {
        {"in degrees, inverse distance", "IDW", degrees, saidOfDegrees},
        {"in degrees, triangles", "TIN", degrees, saidOfDegrees, {}, noCellOfDegrees},
        {"in degrees, polygons", "Poly", degrees, ""},
        {"about the grid", "IDW", around, ""},
        {"over a corner of the grid", "IDW", corner, ""},
        {"as in the fixture", "IDW", kGauges, ""},
        {"two layers beyond the grid", "IDW", east, saidOfBoth, further},
        {"a layer over the grid beside one beyond it", "IDW", corner, "", further},
        {"two layers on either side, inverse distance", "IDW", west, "", eastOfIt},
        {"two layers on either side, triangles", "TIN", west, "", eastOfIt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        writeFixture(dir);
        writePoints(dir, "deg", c.gauges);
        std::string extra;
        std::vector<Gauge> all = c.gauges;
        if (!c.more.empty()) {
            writePoints(dir, "more", c.more);
            extra = "Read GIS RF Points == more.mif\n";
            all.insert(all.end(), c.more.begin(), c.more.end());
        }
        if (c.method == "TIN") {
            writeRegions(dir, "tri", {{{all[0].x, all[0].y}, {all[1].x, all[1].y}, {all[2].x, all[2].y}}},
                         {"\"T\",1,1"});
            extra += "Read GIS RF Triangle == tri.mif\n";
        }
        if (c.method == "Poly") {
            writeRegions(dir, "area", {{{100, 200}, {150, 200}, {150, 240}, {100, 240}}}, {"\"G1\",1,1"});
            extra += "Read GIS RF Polygon == area.mif\n";
        }
        std::string control = controlFile(c.method, "ASC", extra);
        control.replace(control.find("gauges.mif"), 10, "deg.mif");
        const auto r = runRf(dir, control);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "lie beyond the rainfall grid"), c.said.empty() ? 0 : 1)
            << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "No cell centre of the rainfall grid"), c.noCell.empty() ? 0 : 1)
            << r.out;
        if (!c.noCell.empty()) {
            EXPECT_TRUE(contains(r.out, c.noCell + "Processing time: 0.\n")) << r.out;
        }
        // Said once the grid is defined, before anything is written.
        if (!c.said.empty()) {
            EXPECT_TRUE(gmtest::inOrder(r.out, {"Rainfall Grid Dimensions (N,M): 4,5\n" + c.said,
                                                "Allocating memory for rainfall depth"}))
                << r.out;
        }
        EXPECT_TRUE(gmtest::fileExists(dir.file("rain_total.asc")));
    }
}

// The same gauges read from a shapefile (converted by ogr2ogr) give the same grids.
TEST(Rainfall, ShapefileGaugesMatchMif) {
    const std::string ogr2ogr = gmtest::toolPath("ogr2ogr");
    if (ogr2ogr.empty()) GTEST_SKIP() << "ogr2ogr not found";
    TempDir dir;
    writeFixture(dir);
    auto c = gmtest::runProgram(ogr2ogr, {"-f", "ESRI Shapefile", "shp.shp", "gauges.mif"}, dir.str());
    ASSERT_EQ(c.status, 0) << c.out;
    ASSERT_EQ(runRf(dir, controlFile("IDW", "FLT"), "a.txt").status, 0);
    std::string control = controlFile("IDW", "FLT");
    control.replace(control.find("gauges.mif"), 10, "shp.shp");
    auto r = runRf(dir, control, "b.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("b_total.flt")), readFile(dir.file("a_total.flt")));
    EXPECT_EQ(readFile(dir.file("b_t0.5.flt")), readFile(dir.file("a_t0.5.flt")));
}

}  // namespace

namespace {

// The grids of the inverse-distance cases, pinned by a hash of their bytes (the weights held in
// a table at this size; tests/unit/hydrology runs the same cases without the table).
TEST(Rainfall, InverseDistanceGridsPinned) {
    for (const gmtest::IdwCase& c : gmtest::idwCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        gmtest::writeIdwFixture(dir.str(), c);
        auto r = runGridmorph({"-b", "-rf", "rain.txt"}, dir.str(), 60);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(gmtest::idwOutputHash(dir.str()), c.expected);
    }
}

}  // namespace

namespace {

// Nearest-points inverse distance over rows of 60000 cells, 1000 of 1500 gauges a cell: a worker
// takes a row in blocks of columns, so the run stays within 1 GiB of address space (the whole
// row at once took 720 MB a worker). The gauges stand on one north-south line beyond the grid,
// so that each cell's search is short and the 1000 powers a cell are the work. The grids are
// pinned as the whole-row computation wrote them. The run keeps every processor busy, and
// tests/CMakeLists.txt has ctest count the test as all of them, by this name.
TEST(Rainfall, NearestPointsOverLongRowsStayWithinAGigabyte) {
    if (gmtest::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer does not start under an address-space limit";
    TempDir dir;
    std::vector<Gauge> gauges;
    std::string control =
        "Maximum RF Locations == 1500\nRF GRID Cell Size == 1\nRF GRID Size (N,M) == 40, 60000\n"
        "RF GRID Origin == 0, 0\nRead GIS RF Points == gauges.mif\n";
    for (int g = 1; g <= 1500; ++g) {
        std::string name = std::to_string(g);
        name.insert(name.begin(), 'G');
        gauges.push_back({name, 30000.0, 50.0 + 10.0 * g, "1", "1"});
        std::string hyetograph = "Time,Rain\n0,0\n1,";
        hyetograph += std::to_string(g % 7) + "\n2," + std::to_string(g % 5) + "\n";
        writeFile(dir.file(name + ".csv"), hyetograph);
        control += "Rainfall Hyetograph " + name + " == " + name + ".csv\n";
    }
    writePoints(dir, "gauges", gauges);
    writeFile(dir.file("rain.txt"), control +
                                        "RF Interpolation Method == IDW\nRF Grid Format == FLT\n"
                                        "IDW Max Point == 1000\n");
    gmtest::RunOptions options;
    options.timeoutSeconds = 240.0;
    options.addressSpaceLimit = 1ull << 30;
    const auto r = runGridmorph({"-b", "-rf", "rain.txt"}, dir.str(), options);
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(gmtest::idwOutputHash(dir.str()), 0xfab426bd84e86e82ull);
}

}  // namespace
