// Sampling grids at points and in regions end to end: calibration points (-cp) against a float32
// replay of the ring search, elevation-area tables (-na) against a numpy count over the cells'
// north-east corners, trimmed grids (-trim) against GDAL rasterizations; names, console lines
// and every error end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace sample_test {
namespace {

using gmtest::contains;
using gmtest::occurrences;

using Ring = std::vector<std::pair<double, double>>;

std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

// A 40 x 30 DEM of 10 m cells at (1000, 2000): an uneven surface with three NODATA cells.
void writeDem(const TempDir& dir, const std::string& name = "dem.asc") {
    std::string text =
        "ncols 40\nnrows 30\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n"
        "NODATA_value -9999\n";
    for (int r = 30; r >= 1; --r) {
        for (int c = 1; c <= 40; ++c) {
            double z = 100.0 + 0.5 * c + 0.25 * r + ((r * 7 + c * 3) % 11) * 0.1;
            if ((r == 5 && c == 8) || (r == 18 && c == 12) || (r == 10 && c == 33)) z = -9999;
            text += num(z) + (c == 40 ? "\n" : " ");
        }
    }
    writeFile(dir.file(name), text);
}

const char* kMifHead =
    "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
    "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n";

// A region layer of the twelve node-table columns: one region (of one or more rings) per
// record, a point object after the first region.
void writeRegions(const TempDir& dir, const std::string& base, const std::vector<std::vector<Ring>>& regions,
                  const std::vector<std::string>& records, bool withPoint = true) {
    std::string mif = std::string(kMifHead) +
                      "Columns 12\n  Name Char(50)\n  A Char(2)\n  B Char(8)\n  C Char(20)\n"
                      "  D Char(20)\n  E Char(20)\n  F Char(20)\n  G Char(20)\n  H Char(20)\n"
                      "  I Float\n  J Float\n  K Float\nData\n\n";
    std::string mid;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        mif += "Region " + std::to_string(regions[k].size()) + "\n";
        for (const Ring& ring : regions[k]) {
            mif += "  " + std::to_string(ring.size() + 1) + "\n";
            for (const auto& [x, y] : ring) mif += num(x) + " " + num(y) + "\n";
            mif += num(ring[0].first) + " " + num(ring[0].second) + "\n";
        }
        mif += "    Pen (1,2,0)\n    Brush (2,16777215,16777215)\n";
        mid += records[k] + "\n";
        if (k == 0 && withPoint) {
            mif += "Point 1200.5 2150.5\n";
            mid += "\"NotARegion\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",0,0,0\n";
        }
    }
    writeFile(dir.file(base + ".mif"), mif);
    writeFile(dir.file(base + ".mid"), mid);
}

std::string nodeRecord(const std::string& name, const std::string& userMinimum = "0") {
    return "\"" + name + "\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",1.5,2.5," + userMinimum;
}

// Vertices off the cell corners, so that no corner lies on a side.
const Ring kConcave = {{1052.3, 2031.7}, {1251.9, 2033.1}, {1253.4, 2081.2}, {1101.6, 2082.8},
                       {1102.2, 2201.5}, {1249.7, 2203.9}, {1251.1, 2251.3}, {1049.8, 2252.6}};
const Ring kTriangle = {{1281.4, 2041.3}, {1377.7, 2121.9}, {1290.2, 2268.6}};
// Over the south-west corner of the DEM.
const Ring kOverEdge = {{962.5, 1955.4}, {1121.3, 1962.2}, {1133.7, 2088.8}, {971.2, 2101.6}};
const Ring kHoleOuter = {{1052.3, 2031.7}, {1251.9, 2033.1}, {1253.4, 2181.2}, {1049.8, 2182.6}};
const Ring kHoleInner = {{1102.3, 2081.7}, {1151.9, 2083.1}, {1153.4, 2131.2}, {1099.8, 2132.6}};

// What the reference reads of the regions: name;user minimum;x y;... (closed).
std::string regionLine(const std::string& name, const Ring& ring, const std::string& userMinimum = "0") {
    std::string line = name + ";" + userMinimum;
    for (const auto& [x, y] : ring) line.append(";").append(num(x)).append(" ").append(num(y));
    return line + ";" + num(ring[0].first) + " " + num(ring[0].second) + "\n";
}

// The Python with numpy and GDAL bindings, or empty.
std::string python() {
    static const std::string found = gmtest::pythonWithGdal();
    return found;
}

void reference(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {gmtest::dataPath("sample/reference.py")};
    all.insert(all.end(), args.begin(), args.end());
    auto r = gmtest::runProgram(python(), all, dir.str(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
}

// ---- Calibration points ---------------------------------------------------------------------

struct CalPoint {
    std::string label;
    std::string observed;
    double x, y;
    std::string third;     // the layer's third value (may be empty)
    std::string modelled;  // the modelled value the reference takes from the layer, or empty
};

// Points inside the grid, on a cell corner, near a NODATA cell, and one too near the west edge
// for its search box.
const std::vector<CalPoint> kPoints = {
    {"P1", "110.5", 1104.0, 2104.0, "1999", ""}, {"On corner", "112", 1100.0, 2100.0, "2001", ""},
    {"P3", "103.25", 1083.3, 2046.1, "", ""},    {"Edge", "100", 1012.0, 2150.0, "2003", ""},
    {"P5", "120", 1327.7, 2101.9, "2004", ""},   {"P,6", "99.5", 1331.0, 2098.0, "2005", ""},
};

// A point layer of Obs (Float), Name (Char) and a third column of the given definition.
void writePointLayer(const TempDir& dir, const std::string& base, const std::vector<CalPoint>& points,
                     const std::string& third = "  Year Integer\n",
                     const std::string& second = "  Name Char(20)\n") {
    std::string mif = std::string(kMifHead) + "Columns 3\n  Obs Float\n" + second + third + "Data\n\n";
    std::string mid;
    for (const CalPoint& p : points) {
        mif += "Point " + num(p.x) + " " + num(p.y) + "\n    Symbol (35,0,12)\n";
        mid += p.observed + ",\"" + p.label + "\"," + p.third + "\n";
    }
    writeFile(dir.file(base + ".mif"), mif);
    writeFile(dir.file(base + ".mid"), mid);
}

void writeReferencePoints(const TempDir& dir, const std::vector<CalPoint>& points) {
    std::string text;
    for (const CalPoint& p : points) {
        text += p.label + "|" + p.observed + "|" + num(p.x) + "|" + num(p.y) + "|" + p.modelled + "\n";
    }
    writeFile(dir.file("points.csv"), text);
}

TEST(CalibrationPoints, MifLayerAgainstReferenceSearch) {
    if (python().empty()) GTEST_SKIP() << "python3 with numpy and GDAL not found";
    struct Case {
        std::vector<std::string> args;
        std::string cpsd, cpmm;
    };
    const std::vector<Case> cases = {
        {{}, "1000", "0"},  // the default: a circle of radius 500, every box leaves the grid
        {{"-cpsd60"}, "60", "0"},
        {{"-cpsd45.5", "-cpmm30"}, "45.5", "30"},
        {{"-cpsd20", "-cpmm100"}, "20", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpsd + " " + c.cpmm);
        TempDir dir;
        writeDem(dir);
        writePointLayer(dir, "pts", kPoints);
        writeReferencePoints(dir, kPoints);
        std::vector<std::string> args = {"-b", "-cp", "pts.mif", "dem.asc"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(
            r.out, "Using search distance of " + c.cpsd + (c.cpsd.find('.') == std::string::npos ? "." : "")))
            << r.out;
        reference(dir, {"cp", dir.str(), "dem.asc", "points.csv", c.cpsd, c.cpmm, "pts.csv"});
        // Result layer: the two first columns carried, the Year column not; one point per input.
        const std::string res = readFile(dir.file("pts_Res.mif"));
        EXPECT_TRUE(contains(res, "Columns " + std::string(c.cpmm == "0" ? "5" : "7"))) << res;
        EXPECT_TRUE(contains(res, "  Obs Float\n  Name Char(20)\n  Modelled Float\n")) << res;
        EXPECT_FALSE(contains(res, "Year")) << res;
        const std::string mid = readFile(dir.file("pts_Res.mid"));
        EXPECT_EQ(std::count(mid.begin(), mid.end(), '\n'), 6) << mid;
        EXPECT_TRUE(contains(mid, "\"P,6\"")) << mid;
    }
}

TEST(CalibrationPoints, ConnectionLinesAndEdgeCases) {
    TempDir dir;
    writeDem(dir);
    writePointLayer(dir, "pts", kPoints);
    auto r = runGridmorph({"-b", "-cp", "pts.mif", "-cpsd60", "-cpmm30", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string table = readFile(dir.file("pts.csv"));
    // The point on a corner takes that corner's cell at distance 0 (row 10, column 10).
    EXPECT_TRUE(contains(table, "\"On corner\",  112.000,  107.600,   -4.400,    0.000")) << table;
    // The west point's box starts at column 0: no value, and no value in its minimum and maximum
    // (the maximum's -99999.000 in full).
    EXPECT_TRUE(contains(table, "\"Edge\",  100.000,99999.000,99999.000,99999.000,99999.000,-99999.000\n"))
        << table;
    // One Closest, Min and Max line per point with values; a pen after each line.
    const std::string lines = readFile(dir.file("pts_Cn.mid"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 15) << lines;
    EXPECT_TRUE(contains(lines, "    0.000,\"Closest\"")) << lines;
    const std::string cn = readFile(dir.file("pts_Cn.mif"));
    EXPECT_TRUE(contains(cn, "Columns 2\n  distance Float\n  cp_type char(20)\n")) << cn;
    EXPECT_TRUE(contains(cn, "Pen (1,59,0)")) << cn;
}

TEST(CalibrationPoints, ModelledColumnAndEmptyValues) {
    if (python().empty()) GTEST_SKIP() << "python3 with numpy and GDAL not found";
    TempDir dir;
    writeDem(dir);
    // A Modelled (Float) third column: a value is taken as it is (distance -1, no search); an
    // empty one is searched, never the point before's value; 99999 is searched too.
    std::vector<CalPoint> points = {{"A", "110", 1104.0, 2104.0, "112.5", "112.5"},
                                    {"B", "111", 1154.0, 2134.0, "", ""},
                                    {"C", "112", 1204.0, 2164.0, "99999", ""}};
    writePointLayer(dir, "mod", points, "  Modelled Float\n");
    writeReferencePoints(dir, points);
    auto r = runGridmorph({"-b", "-cp", "mod.mif", "-cpsd60", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    reference(dir, {"cp", dir.str(), "dem.asc", "points.csv", "60", "0", "mod.csv"});
    EXPECT_TRUE(contains(readFile(dir.file("mod.csv")), "   -1.000")) << readFile(dir.file("mod.csv"));
    // Only the value taken counts: the points searched (empty, 99999) are no points it gives.
    EXPECT_EQ(
        gmtest::warningLines(r.out),
        "WARNING - Attribute 3 \"Modelled\" of GIS layer mod.mif gives the modelled value of 1 point: the "
        "grid is not sampled at it.\n")
        << r.out;

    // An empty observed value: a warning naming the point; its difference stays 99999.
    TempDir dir2;
    writeDem(dir2);
    writePointLayer(dir2, "obs", {{"A", "110", 1104.0, 2104.0, "1", ""}, {"B", "", 1154.0, 2134.0, "2", ""}});
    r = runGridmorph({"-b", "-cp", "obs.mif", "-cpsd60", "dem.asc"}, dir2.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "WARNING - Calibration point \"B\" (object 2) has no observed value"))
        << r.out;
    const std::string table = readFile(dir2.file("obs.csv"));
    EXPECT_TRUE(contains(table, "\"B\",99999.000,")) << table;
    EXPECT_TRUE(contains(table, ",99999.000,    ")) << table;
}

// Numbers that are no finite single-precision number. A point placed nowhere (a coordinate
// beyond the double range reads as infinite) is skipped with one warning for the run giving the
// count; an observed or modelled value that is infinite or beyond the single-precision range is
// refused with the attribute error. Nothing infinite reaches the outputs.
TEST(CalibrationPoints, NumbersThatAreNotFinite) {
    struct Case {
        std::string what;
        std::vector<std::string> points;  // "x y" of each point
        std::vector<std::string> records;
        int status;
        std::string message;
    };
    const std::string ok = "1104 2104";
    const std::vector<Case> cases = {
        {"x beyond double",
         {ok, "1e400 2062.5", "inf 2000", "1154 -1e999"},
         {"110,\"A\",112.5", "111,\"B\",1", "112,\"C\",1", "113,\"D\",1"},
         0,
         "\nWARNING - 3 calibration points have a coordinate that is not a finite number and are skipped.\n"},
        {"one point nan",
         {ok, "nan 2100"},
         {"110,\"A\",112.5", "111,\"B\",1"},
         0,
         "\nWARNING - 1 calibration point has a coordinate that is not a finite number and is skipped.\n"},
        {"observed infinite",
         {ok},
         {"inf,\"A\",112.5"},
         1,
         "ERROR - Reading the attributes of object 1 of GIS layer: v.mif\n\ninf,\"A\",112.5\n\n"
         "   In attribute 1 \"Obs\"\n"},
        {"observed beyond float",
         {ok},
         {"1e39,\"A\",112.5"},
         1,
         "ERROR - Reading the attributes of object 1 of GIS layer: v.mif\n\n1e39,\"A\",112.5\n\n"
         "   In attribute 1 \"Obs\"\n"},
        {"modelled not a number",
         {ok},
         {"110,\"A\",nan"},
         1,
         "ERROR - Reading the attributes of object 1 of GIS layer: v.mif\n\n110,\"A\",nan\n\n"
         "   In attribute 3 \"Modelled\"\n"},
        {"modelled infinite",
         {ok},
         {"110,\"A\",-inf"},
         1,
         "ERROR - Reading the attributes of object 1 of GIS layer: v.mif\n\n110,\"A\",-inf\n\n"
         "   In attribute 3 \"Modelled\"\n"},
        {"observed no number",
         {ok, ok},
         {"110,\"A\",1", "high,\"B\",1"},
         1,
         "ERROR - Reading the attributes of object 2 of GIS layer: v.mif\n\nhigh,\"B\",1\n\n"
         "   In attribute 1 \"Obs\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeDem(dir);
        std::string mif =
            std::string(kMifHead) + "Columns 3\n  Obs Float\n  Name Char(20)\n  Modelled Float\nData\n\n";
        std::string mid;
        for (std::size_t k = 0; k < c.points.size(); ++k) {
            mif += "Point " + c.points[k] + "\n";
            mid += c.records[k] + "\n";
        }
        writeFile(dir.file("v.mif"), mif);
        writeFile(dir.file("v.mid"), mid);
        auto r = runGridmorph({"-b", "-cp", "v.mif", "-cpsd60", "dem.asc"}, dir.str());
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        // Each warning once for the run: point A's modelled value comes from the layer, then the
        // points skipped. A run that ends at a point says neither.
        EXPECT_EQ(gmtest::warningLines(r.out),
                  c.status != 0
                      ? std::string()
                      : "WARNING - Attribute 3 \"Modelled\" of GIS layer v.mif gives the modelled value "
                        "of 1 point: the grid is not sampled at it.\n" +
                            c.message.substr(1))
            << r.out;
        if (c.status != 0) continue;
        const std::string res = readFile(dir.file("v_Res.mif"));
        EXPECT_EQ(std::count(res.begin(), res.end(), 'P'), 1) << res;  // only point A
        EXPECT_TRUE(contains(res, "Point      1104.000000     2104.000000")) << res;
        for (const char* file : {"v_Res.mif", "v_Res.mid", "v.csv"}) {
            const std::string text = readFile(dir.file(file));
            EXPECT_FALSE(contains(text, "Inf") || contains(text, "inf") || contains(text, "NaN")) << text;
        }
    }
}

TEST(CalibrationPoints, WidthlessColumnsAndSymbols) {
    TempDir dir;
    writeDem(dir);
    // A Date second column and a Year third column: read, carried as text; the year is no
    // modelled value.
    writePointLayer(dir, "pts",
                    {{"20200101", "110", 1104.0, 2104.0, "2020", ""},
                     {"20210101", "140", 1154.0, 2134.0, "2021", ""},
                     {"20220101", "90", 1204.0, 2164.0, "2022", ""}},
                    "  Year SmallInt\n", "  When Date\n");
    writeFile(dir.file("cfg.csv"),
              "Threshold,Symbol,Colour,Size\n-5,34,255,12\n5,35,65280,12\n"
              "5,36,16711680,12\n");
    auto r = runGridmorph({"-b", "-cp", "pts.mif", "-cpsd60", "-config", "cfg.csv", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string res = readFile(dir.file("pts_Res.mif"));
    EXPECT_TRUE(contains(res, "  When Char(254)\n")) << res;
    // Differences about -1.7, -31.4 and +29: classes 5 (first of the equal pair), -5, none.
    EXPECT_TRUE(contains(res, "Symbol (35,65280,12)")) << res;
    EXPECT_TRUE(contains(res, "Symbol (34,255,12)")) << res;
    EXPECT_TRUE(contains(r.out, "Warning above difference is above highest value in config file.")) << r.out;
    EXPECT_TRUE(contains(r.out, "Number of thresholds in CP file: 3")) << r.out;
}

TEST(CalibrationPoints, ShapefileLayerAndOutName) {
    if (!gmtest::haveTool("ogr2ogr") || !gmtest::haveTool("ogrinfo") || python().empty())
        GTEST_SKIP() << "ogr2ogr, ogrinfo or python3 with GDAL not found";
    TempDir dir;
    writeDem(dir);
    writePointLayer(dir, "pts", kPoints);
    writeReferencePoints(dir, kPoints);
    auto conv = gmtest::runProgram(gmtest::toolPath("ogr2ogr"), {"-f", "ESRI Shapefile", "shp", "pts.mif"},
                                   dir.str());
    ASSERT_EQ(conv.status, 0) << conv.out;
    writeFile(dir.file("shp/pts.prj"), "PROJCS[\"Local\",GEOGCS[\"x\"]]\n");
    std::filesystem::create_directories(dir.path() / "out");
    auto r =
        runGridmorph({"-b", "-cp", "shp/pts.shp", "-out", "out/res.shp", "-cpsd60", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Using specified output file: out/res.shp")) << r.out;
    reference(dir, {"cp", dir.str(), "dem.asc", "points.csv", "60", "0", "out/res.csv"});
    auto info = gmtest::runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-so", "out/res_P.shp"}, dir.str());
    EXPECT_TRUE(contains(info.out, "Feature Count: 6")) << info.out;
    EXPECT_TRUE(contains(info.out, "Modelled: Real")) << info.out;
    info = gmtest::runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-so", "out/res_Cn_L.shp"}, dir.str());
    EXPECT_TRUE(contains(info.out, "Feature Count: 5")) << info.out;
    EXPECT_TRUE(contains(readFile(dir.file("out/res_P.prj")), "PROJCS[\"Local\"")) << "projection";

    // The observed field as a .dbf float field ("F") is a number too; a character field is not.
    std::string dbf = readFile(dir.file("shp/pts.dbf"));
    ASSERT_EQ(dbf[32 + 11], 'N');
    dbf[32 + 11] = 'F';
    writeFile(dir.file("shp/pts.dbf"), dbf);
    r = runGridmorph({"-b", "-cp", "shp/pts.shp", "-out", "out/f.shp", "-cpsd60", "dem.asc"}, dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    reference(dir, {"cp", dir.str(), "dem.asc", "points.csv", "60", "0", "out/f.csv"});
    dbf[32 + 11] = 'C';
    writeFile(dir.file("shp/pts.dbf"), dbf);
    r = runGridmorph({"-b", "-cp", "shp/pts.shp", "-out", "out/c.shp", "-cpsd60", "dem.asc"}, dir.str());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(
        contains(r.out,
                 "ERROR - 1st GIS attribute is not a float type.\n   In attribute 1 \"Obs\" of GIS layer: "
                 "shp/pts.shp\n\n   Attribute 1 type: Char"))
        << r.out;
}

// The table holds the labels in UTF-8, converted from the set the layer declares (a MIF's
// Charset, a shapefile's .cpg), so Python's csv reads it as UTF-8; the result layer keeps the
// layer's own text and set. A layer that declares no set is read as Windows-1252.
TEST(CalibrationPoints, TablesHoldTheLabelsInUtf8) {
    struct Case {
        std::string what;
        std::string charsetLine;  // of the MIF ("" for none)
        std::string label;        // as the layer holds it
        bool shapefile;           // through ogr2ogr into a shapefile with a .cpg of CP1252
        std::string table;        // the label as the table holds it
        std::string python;       // as Python's csv reads it ("" when it cannot)
    };
    const std::vector<Case> cases = {
        {"Windows-1252", "Charset \"WindowsLatin1\"\n", "Z\xfcrich", false, "Z\xc3\xbcrich", "Z\\u00fcrich"},
        {"UTF-8", "Charset \"Neutral\"\n", "Z\xc3\xbcrich", false, "Z\xc3\xbcrich", "Z\\u00fcrich"},
        {"a shapefile's .cpg", "Charset \"WindowsLatin1\"\n", "Z\xfcrich \x80", true,
         "Z\xc3\xbcrich \xe2\x82\xac", "Z\\u00fcrich \\u20ac"},
        {"no set declared", "", "Z\xfcrich", false, "Z\xc3\xbcrich", "Z\\u00fcrich"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.shapefile && !gmtest::haveTool("ogr2ogr")) continue;
        TempDir dir;
        writeDem(dir);
        writePointLayer(dir, "pts", {{c.label, "110.5", 1104.0, 2104.0, "1999", ""}});
        std::string mif = readFile(dir.file("pts.mif"));
        mif.replace(mif.find("Charset \"WindowsLatin1\"\n"), 24, c.charsetLine);
        writeFile(dir.file("pts.mif"), mif);
        std::string layer = "pts.mif";
        if (c.shapefile) {
            auto conv = gmtest::runProgram(
                gmtest::toolPath("ogr2ogr"),
                {"-f", "ESRI Shapefile", "-lco", "ENCODING=CP1252", "shp", "pts.mif"}, dir.str());
            ASSERT_EQ(conv.status, 0) << conv.out;
            ASSERT_EQ(readFile(dir.file("shp/pts.cpg")), "CP1252");
            writeFile(dir.file("shp/pts.prj"), "PROJCS[\"Local\",GEOGCS[\"x\"]]\n");
            layer = "shp/pts.shp";
        }
        auto r = runGridmorph({"-b", "-cp", layer, "-cpsd60", "-out", "res.mif", "dem.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string table = readFile(dir.file("res.csv"));
        EXPECT_TRUE(contains(table, "\n\"" + c.table + "\",  110.500,")) << table;
        // The layer written keeps the text in its set.
        EXPECT_TRUE(contains(readFile(dir.file("res.mid")), "\"" + c.label + "\""))
            << readFile(dir.file("res.mid"));
        if (c.python.empty()) continue;
        const std::string rows = gmtest::csvRowsAsPythonReadsThem(dir.file("res.csv"));
        if (!rows.empty()) {
            EXPECT_TRUE(contains(rows, "[\"" + c.python + "\", \"  110.500\"")) << rows;
        }
    }
}

// Every value a grid holds is a value, whatever its size: over a DEM in millimetres the nearest
// cell, the lowest and the highest are found as below 99999, which marks only a point without one.
TEST(CalibrationPoints, ValuesAbove99999AreValues) {
    TempDir dir;
    writeDem(dir);
    std::string dem = readFile(dir.file("dem.asc"));
    // Each level (about 100 to 130) in millimetres: a thousand times it.
    std::string mm;
    std::size_t line = 0;
    for (std::size_t at = 0; at < dem.size();) {
        const std::size_t end = dem.find('\n', at);
        std::string text = dem.substr(at, end - at);
        at = end + 1;
        if (++line <= 6) {
            mm += text + "\n";
            continue;
        }
        std::string out;
        std::size_t p = 0;
        while (p < text.size()) {
            std::size_t q = text.find(' ', p);
            if (q == std::string::npos) q = text.size();
            const double v = std::stod(text.substr(p, q - p));
            out += (out.empty() ? "" : " ") + (v == -9999 ? std::string("-9999") : num(v * 1000.0));
            p = q + 1;
        }
        mm += out + "\n";
    }
    writeFile(dir.file("mm.asc"), mm);
    writePointLayer(dir, "pts", kPoints);
    auto r =
        runGridmorph({"-b", "-cp", "pts.mif", "-cpsd60", "-cpmm30", "-out", "m.mif", "mm.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string table = readFile(dir.file("m.csv"));
    // The point on a corner takes its cell at distance 0, its lowest and highest around it.
    EXPECT_TRUE(contains(table, "\"On corner\",  112.000,107600.000,107488.000,    0.000,")) << table;
    EXPECT_FALSE(contains(table, "\"P1\",  110.500,99999.000")) << table;
    // As many connection lines as in metres (a Closest, a Min and a Max per point found).
    const std::string lines = readFile(dir.file("m_Cn.mid"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 15) << lines;
    // Only the point whose box leaves the grid has no value.
    EXPECT_TRUE(contains(table, "\"Edge\",  100.000,99999.000,99999.000,99999.000,99999.000,-99999.000\n"))
        << table;
    EXPECT_EQ(gmtest::occurrences(table, "99999.000"), 5) << table;

    // A modelled value above 99999 in the layer is a value too (taken, distance -1); 99999 is none
    // (searched).
    writePointLayer(dir, "mod",
                    {{"A", "110", 1104.0, 2104.0, "150000", ""}, {"B", "111", 1154.0, 2134.0, "99999", ""}},
                    "  Modelled Float\n");
    r = runGridmorph({"-b", "-cp", "mod.mif", "-cpsd60", "mm.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string modelled = readFile(dir.file("mod.csv"));
    EXPECT_TRUE(contains(modelled, "\n\"A\",  110.000,150000.000,149890.000,   -1.000\n")) << modelled;
    EXPECT_FALSE(contains(modelled, "\n\"B\",  111.000,99999.000")) << modelled;
}

// A result layer in the other format than the point layer carries no projection, and says so: a
// shapefile gets no .prj (an earlier one under its name goes), a MIF layer the NonEarth CoordSys
// line, which OGR reads with the coordinates as they are.
TEST(CalibrationPoints, ProjectionIsNotCarriedAcrossFormats) {
    if (!gmtest::haveTool("ogr2ogr") || !gmtest::haveTool("ogrinfo"))
        GTEST_SKIP() << "ogr2ogr or ogrinfo not found";
    struct Case {
        std::string layer, out;
        std::vector<std::string> written, absent;
        std::string said;
    };
    // The connection lines follow the point layer's format, and its projection.
    const std::vector<Case> cases = {
        {"pts.mif",
         "res.shp",
         {"res_P.shp", "res_Cn.mif"},
         {"res_P.prj"},
         "\nWARNING - The shapefile \"res.shp\" carries no projection: the projection read from a MIF "
         "CoordSys "
         "line is not carried across formats. No .prj is written.\n"},
        {"shp/pts.shp",
         "res.mif",
         {"res.mif", "res_Cn_L.shp", "res_Cn_L.prj"},
         {},
         "\nWARNING - The MIF layer \"res.mif\" carries no projection: the projection read from a .prj is "
         "not "
         "carried across formats. Its CoordSys line is NonEarth, which keeps the coordinates.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        TempDir dir;
        writeDem(dir);
        writePointLayer(dir, "pts", kPoints);
        auto conv = gmtest::runProgram(gmtest::toolPath("ogr2ogr"),
                                       {"-f", "ESRI Shapefile", "shp", "pts.mif"}, dir.str());
        ASSERT_EQ(conv.status, 0) << conv.out;
        writeFile(dir.file("shp/pts.prj"), "PROJCS[\"Local\",GEOGCS[\"x\"]]\n");
        writeFile(dir.file("res_P.prj"), "PROJCS[\"stale\"]\n");
        auto r = runGridmorph({"-b", "-cp", c.layer, "-out", c.out, "-cpsd60", "dem.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, c.said)) << r.out;
        for (const std::string& name : c.written) EXPECT_TRUE(gmtest::fileExists(dir.file(name))) << name;
        for (const std::string& name : c.absent) EXPECT_FALSE(gmtest::fileExists(dir.file(name))) << name;
        EXPECT_EQ(occurrences(r.out, "carries no projection"), 1) << r.out;
        const std::string layer = c.written.front();
        if (layer.ends_with(".mif")) {
            EXPECT_TRUE(contains(readFile(dir.file(layer)),
                                 "\"\nCoordSys NonEarth Units \"m\" Bounds (-9999999, -9999999) (9999999, "
                                 "9999999)\nColumns "));
        }
        const auto info = gmtest::runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-q", layer}, dir.str());
        EXPECT_TRUE(contains(info.out, "POINT (1104 2104)")) << info.out;
        EXPECT_FALSE(contains(info.out, "ERROR")) << info.out;
    }
}

// ---- Elevation-area tables ------------------------------------------------------------------

TEST(ElevationArea, TablesAgainstNumpyCount) {
    if (python().empty()) GTEST_SKIP() << "python3 with numpy and GDAL not found";
    TempDir dir;
    writeDem(dir);
    writeRegions(dir, "nodes", {{kConcave}, {kTriangle}},
                 {nodeRecord("NodeA"), nodeRecord("NodeB.csv", "95.5")});
    writeFile(dir.file("regions.csv"),
              regionLine("NodeA", kConcave) + regionLine("NodeB.csv", kTriangle, "95.5"));
    auto r = runGridmorph({"-b", "-na", "nodes.mif", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    reference(dir, {"na", dir.str(), "dem.asc", "regions.csv"});
    EXPECT_TRUE(contains(r.out, "Processing -na option... \n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nRegion 1 with 10 nodes...\nFound ")) << r.out;
    EXPECT_TRUE(
        contains(r.out, "\nRegion 2 with 5 nodes...\nUsing user defined minimum value (skew column)\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "Writing nodal-area data to: NodeB.csv")) << r.out;
    EXPECT_FALSE(contains(r.out, "NotARegion")) << r.out;
}

TEST(ElevationArea, EmptyUserMinimumIsNoMinimum) {
    TempDir dir;
    writeDem(dir);
    // The first region sets a user minimum; the second leaves the value empty: no minimum.
    writeRegions(
        dir, "n", {{kConcave}, {kTriangle}},
        {nodeRecord("First", "95.5"), "\"Second\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",1.5,2.5,"});
    auto r = runGridmorph({"-b", "-na", "n.mif", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string line = "Using user defined minimum value (skew column)";
    EXPECT_EQ(r.out.find(line), r.out.rfind(line)) << r.out;
    EXPECT_TRUE(contains(readFile(dir.file("First")), "  95.501,")) << readFile(dir.file("First"));
    EXPECT_FALSE(contains(readFile(dir.file("Second")), "  95.501,")) << readFile(dir.file("Second"));
}

// A table name cut to its 50 characters is said, and so is a table written earlier in the run that
// a later region writes again (the same ID, or IDs alike in their first 50 characters), naming both
// regions; the later table stands.
TEST(ElevationArea, CutAndRepeatedTableNamesAreSaid) {
    TempDir dir;
    writeDem(dir);
    const std::string stem(50, 'N');
    writeRegions(dir, "n", {{kConcave}, {kTriangle}, {kConcave}, {kTriangle}},
                 {nodeRecord(stem + "_first"), nodeRecord(stem + " second"), nodeRecord("Pond"),
                  nodeRecord("Pond", "95.5")},
                 false);
    auto r = runGridmorph({"-b", "-na", "n.mif", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out,
                 "\n\nWARNING - The name of region 1 (object 1) is cut to its first 50 characters, the "
                 "longest a table name holds: \"" +
                     stem + "\" is read and \"_first\" is left out.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "\" is read and \"second\" is left out.\n")) << r.out;
    EXPECT_TRUE(
        contains(r.out, "\n\nWARNING - Regions 1 (object 1) and 2 (object 2) write the same table " + stem +
                            "; the later replaces the earlier.\nWriting nodal-area data to: " + stem + "\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\n\nWARNING - Regions 3 (object 3) and 4 (object 4) write the same table Pond; the "
                         "later replaces the earlier.\nWriting nodal-area data to: Pond\n"))
        << r.out;
    const std::string warnings = gmtest::warningLines(r.out);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 4) << warnings;
    EXPECT_TRUE(contains(readFile(dir.file("Pond")), "  95.501,")) << readFile(dir.file("Pond"));
}

// A user minimum that is no finite single-precision number is refused with the attribute error;
// a DEM cell far below the others (an integer grid's -2147483648) leaves the heights no room: the
// ERROR line ends the run with status 1 and no table.
TEST(ElevationArea, NumbersThatLeaveNoTable) {
    struct Case {
        std::string what, minimum, cell, message;
    };
    const std::vector<Case> cases = {
        {"minimum beyond float", "-1e308", "",
         "ERROR - Reading the attributes of object 1 of GIS layer: n.mif\n\n\"T\",\"a\",\"b\",\"c\",\"d\","
         "\"e\",\"f\",\"g\",\"h\",1.5,2.5,-1e308\n\n   In attribute 12 \"K\"\n"},
        {"minimum infinite", "inf", "", "ERROR - Reading the attributes of object 1 of GIS layer: n.mif"},
        {"minimum not a number", "nan", "", "   In attribute 12 \"K\"\n"},
        {"null level", "\"\"", "", "   In attribute 12 \"K\"\n"},
        {"integer minimum cell", "0", "-2147483648", "ERROR - Should not be here. DEM value above maximum."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string text = "ncols 4\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
        for (int r = 0; r < 4; ++r)
            text += "1 2 " + (c.cell.empty() || r != 1 ? std::string("3") : c.cell) + " 4\n";
        writeFile(dir.file("d.asc"), text);
        writeRegions(dir, "n", {{Ring{{12.5, 12.5}, {35.5, 12.5}, {35.5, 35.5}, {12.5, 35.5}}}},
                     {nodeRecord("T", c.minimum)}, false);
        auto r = runGridmorph({"-b", "-na", "n.mif", "d.asc"}, dir.str());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_FALSE(gmtest::fileExists(dir.file("T")));
    }
}

TEST(ElevationArea, ValuesAboveTheLastHeightReportedOnceAndEndTheRun) {
    TempDir dir;
    // Values 0 .. 5000 along a row: the hundred heights end near 936.
    std::string text = "ncols 10\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < 3; ++r) text += "0 500 1000 1500 2000 2500 3000 3500 4000 5000\n";
    writeFile(dir.file("big.asc"), text);
    writeRegions(dir, "n", {{Ring{{12.5, 12.5}, {95.5, 12.5}, {95.5, 25.5}, {12.5, 25.5}}}},
                 {nodeRecord("T")});
    auto r = runGridmorph({"-b", "-na", "n.mif", "big.asc"}, dir.str());
    // An ERROR line ends the run: the table that would leave six values out is not written.
    ASSERT_EQ(r.status, 1) << r.out;
    const std::string line = "ERROR - Should not be here. DEM value above maximum.";
    ASSERT_TRUE(contains(r.out, line)) << r.out;
    EXPECT_EQ(r.out.find(line), r.out.rfind(line)) << r.out;
    EXPECT_TRUE(contains(r.out, "   6 DEM values lie above the last height of the table (1437.)")) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "   6 DEM values lie above the last height of the table (1437.) and are not "
                         "counted.\n   In region 1, object 1 (ID \"T\") of GIS layer: n.mif, whose "
                         "elevations range from 500. to 4000.; a table holds at most 100 heights.\n"))
        << r.out;
    EXPECT_FALSE(gmtest::fileExists(dir.file("T")));
}

// ---- Trimming -------------------------------------------------------------------------------

TEST(Trim, GridsAgainstGdalRasterize) {
    if (python().empty()) GTEST_SKIP() << "python3 with numpy and GDAL not found";
    TempDir dir;
    writeDem(dir);
    writeRegions(dir, "cut", {{kConcave}, {kTriangle}, {kOverEdge}},
                 {nodeRecord("NodeA"), nodeRecord("NodeB"), nodeRecord("Edge")});
    writeFile(dir.file("regions.csv"),
              regionLine("NodeA", kConcave) + regionLine("NodeB", kTriangle) + regionLine("Edge", kOverEdge));
    auto r = runGridmorph({"-b", "-trim", "cut.mif", "dem.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    reference(
        dir, {"trim", dir.str(), "dem.asc", "regions.csv", "NodeA_dem.asc", "NodeB_dem.asc", "Edge_dem.asc"});
    EXPECT_TRUE(contains(r.out, "\nWARNING - Part of region extends outside of grid, region name: Edge\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "region name: NodeA")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProecsing File:  1: dem.asc\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nSetting output grid to .asc by default.  To set use -asc or -flt.\n"))
        << r.out;
}

// Regions drawn on a grid's lines as a GIS writes them (corner + k x cell size, in double): a
// rectangle, the two triangles its diagonal through cell corners cuts it into, and its two halves
// beside a shared side along a column line. At 0.1 and 0.2 m at map-sized corners -trim and -na
// take the cells that the same regions take at 0.5 m at the origin: the rectangle its 12 x 6 cells
// (rows 11-16, columns 31-42), each partition every one of them exactly once, and -trim's window
// the same box.
TEST(Trim, RegionsOnTheGridLinesTakeTheSameCellsAtAnyCellSize) {
    struct Frame {
        double size, xll, yll;
    };
    const std::vector<Frame> frames = {
        {0.5, 0, 0}, {0.1, 271000, 5862000}, {0.2, 271000, 5862000}, {0.1, 500000, 6000000}};
    using Corners = std::vector<std::pair<int, int>>;  // column and row lines
    const std::vector<std::pair<std::string, Corners>> shapes = {
        {"Box", {{30, 10}, {42, 10}, {42, 16}, {30, 16}}},
        {"Low", {{30, 10}, {42, 10}, {42, 16}}},
        {"High", {{30, 10}, {42, 16}, {30, 16}}},
        {"West", {{30, 10}, {36, 10}, {36, 16}, {30, 16}}},
        {"East", {{36, 10}, {42, 10}, {42, 16}, {36, 16}}},
    };
    std::vector<std::string> bodies, found;  // of the first frame
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const Frame& fr = frames[f];
        SCOPED_TRACE("cell size " + std::to_string(fr.size) + " at " + std::to_string(fr.xll));
        TempDir dir;
        std::string dem = "ncols 50\nnrows 50\nxllcorner " + num(fr.xll) + "\nyllcorner " + num(fr.yll) +
                          "\ncellsize " +
                          (fr.size == 0.5   ? "0.5"
                           : fr.size == 0.1 ? "0.1"
                                            : "0.2") +
                          "\nNODATA_value -9999\n";
        for (int r = 50; r >= 1; --r)
            for (int c = 1; c <= 50; ++c) dem += std::to_string(100 * r + c) + (c == 50 ? "\n" : " ");
        writeFile(dir.file("dem.asc"), dem);
        std::vector<std::vector<Ring>> regions;
        std::vector<std::string> records;
        for (const auto& [name, corners] : shapes) {
            Ring ring;
            for (const auto& [u, v] : corners) ring.push_back({fr.xll + u * fr.size, fr.yll + v * fr.size});
            regions.push_back({ring});
            records.push_back(nodeRecord(name));
        }
        writeRegions(dir, "cut", regions, records, false);
        auto trim = runGridmorph({"-b", "-trim", "cut.mif", "dem.asc"}, dir.str());
        ASSERT_EQ(trim.status, 0) << trim.out;
        auto na = runGridmorph({"-b", "-na", "cut.mif", "dem.asc"}, dir.str());
        ASSERT_EQ(na.status, 0) << na.out;
        std::vector<std::vector<float>> cells;  // the values each region keeps
        for (std::size_t k = 0; k < shapes.size(); ++k) {
            const std::string out = dir.file(shapes[k].first + "_dem.asc");
            const std::string body = gmtest::ascBody(out);
            const std::string head = readFile(out).substr(0, readFile(out).size() - body.size());
            const std::string window = "ncols " + std::string(k < 3 ? "14" : "8") + "\nnrows 8\n";
            EXPECT_TRUE(contains(head, window)) << shapes[k].first << ":\n" << head;
            std::vector<float> kept;
            for (float v : gmtest::readAscValues(out))
                if (v != -9999.0f) kept.push_back(v);
            std::sort(kept.begin(), kept.end());
            cells.push_back(kept);
            const std::size_t at = na.out.find("\nRegion " + std::to_string(k + 1) + " with ");
            ASSERT_NE(at, std::string::npos) << na.out;
            const std::size_t from = na.out.find("Found ", at);
            const std::string lines =
                na.out.substr(from, na.out.find('\n', na.out.find("Elevations", from)) - from);
            if (f == 0) {
                bodies.push_back(body);
                found.push_back(lines);
            } else {
                EXPECT_EQ(body, bodies[k]) << shapes[k].first;
                EXPECT_EQ(lines, found[k]) << shapes[k].first;
            }
        }
        // The rectangle: rows 11-16, columns 31-42; each partition takes each of its cells once.
        std::vector<float> box;
        for (int r = 11; r <= 16; ++r)
            for (int c = 31; c <= 42; ++c) box.push_back(float(100 * r + c));
        EXPECT_EQ(cells[0], box);
        for (std::size_t k : {std::size_t(1), std::size_t(3)}) {
            std::vector<float> both = cells[k];
            both.insert(both.end(), cells[k + 1].begin(), cells[k + 1].end());
            std::sort(both.begin(), both.end());
            EXPECT_EQ(both, box) << shapes[k].first << " and " << shapes[k + 1].first;
        }
        EXPECT_TRUE(
            contains(na.out, "Found 72 DEM values within region.\nElevations range from 1131. to 1642."))
            << na.out;
    }
}

TEST(Trim, OutputNames) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> outputs;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"-trim", "two.mif", "a.asc", "b.asc", "-out", "res"},
         {"res_a_R1.asc", "res_a_R2.asc", "res_b_R1.asc", "res_b_R2.asc"},
         "\"-out\" flag.\n   Appending grid and region name..."},
        {{"-trim", "two.mif", "a.asc", "-out", "res"},
         {"res_R1.asc", "res_R2.asc"},
         "More than region specified with output file name: \"res\"\n   Appending grid name..."},
        {{"-trim", "one.mif", "a.asc", "b.asc", "-out", "res.flt"},
         {"res_a.flt", "res_b.hdr"},
         "More than 1 grid file specified with output file name: \"res\"\n   Appending grid name..."},
        {{"-trim", "one.mif", "a.asc", "-out", "res", "-flt"},
         {"res.flt"},
         "Using specified output file name: \"res\""},
        // Without -out the output lies beside its grid; the grid's folder never enters the middle.
        {{"-trim", "two.mif", "sub/c.flt"}, {"sub/R1_c.asc", "sub/R2_c.asc"}, "Writing output to: sub/R2_c"},
        // Two regions of one name: the second output replaces the first, and the run says so.
        {{"-trim", "same.mif", "a.asc"},
         {"R1_a.asc"},
         "\nWARNING - Output name R1_a repeats an earlier output of this run: that grid is replaced.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        TempDir dir;
        writeDem(dir, "a.asc");
        writeDem(dir, "b.asc");
        std::filesystem::create_directories(dir.path() / "sub");
        writeFile(dir.file("sub/c.hdr"),
                  "ncols 40\nnrows 30\nxllcorner 1000\nyllcorner 2000\ncellsize 10\n"
                  "NODATA_value -9999\nbyteorder LSBFIRST\n");
        writeFile(dir.file("sub/c.flt"), std::string(40 * 30 * 4, '\0'));
        writeRegions(dir, "two", {{kConcave}, {kTriangle}}, {nodeRecord("R1"), nodeRecord("R2")});
        writeRegions(dir, "one", {{kTriangle}}, {nodeRecord("R1")});
        writeRegions(dir, "same", {{kConcave}, {kTriangle}}, {nodeRecord("R1"), nodeRecord("R1")});
        std::vector<std::string> args = {"-b"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        for (const std::string& out : c.outputs)
            EXPECT_TRUE(gmtest::fileExists(dir.file(out))) << out << r.out;
        EXPECT_TRUE(contains(r.out, c.line)) << r.out;
    }
}

// The name of region number k: R1, R2, ...
std::string regionName(int k) {
    std::string name = "R";
    name += std::to_string(k);
    return name;
}

TEST(Trim, MoreRegionsThanTheTableOnceHeld) {
    TempDir dir;
    writeDem(dir);
    std::vector<std::vector<Ring>> regions;
    std::vector<std::string> records;
    for (int k = 0; k < 130; ++k) {
        const double x = 1005.5 + (k % 13) * 30, y = 2005.5 + (k / 13) * 29;
        regions.push_back({Ring{{x, y}, {x + 21.3, y + 1.1}, {x + 9.7, y + 22.4}}});
        records.push_back(nodeRecord(regionName(k + 1)));
    }
    writeRegions(dir, "lots", regions, records, false);
    auto r = runGridmorph({"-b", "-trim", "lots.mif", "dem.asc", "-flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Region 130 with 5 nodes...")) << r.out;
    for (int k = 1; k <= 130; ++k) EXPECT_TRUE(gmtest::fileExists(dir.file(regionName(k) + "_dem.flt"))) << k;
}

TEST(Trim, ManyRegionsBesideAProjectionFileGiveTheSameGridsEachWithItsPrj) {
    // The same run with and without a projection file beside the grid: the same grids, and
    // with it a .prj beside every one of them.
    const std::string projcs = "PROJCS[\"GDA94_MGA_zone_56\",GEOGCS[\"GCS_GDA_1994\"]]";
    std::vector<std::vector<Ring>> regions;
    std::vector<std::string> records;
    for (int k = 0; k < 400; ++k) {
        const double x = 1003.5 + (k % 20) * 19.5, y = 2004.5 + (k / 20) * 14.5;
        regions.push_back({Ring{{x, y}, {x + 17.3, y + 1.1}, {x + 7.7, y + 12.4}}});
        records.push_back(nodeRecord(std::string(1, 'R').append(std::to_string(k + 1))));
    }
    TempDir plain, withPrj;
    for (const TempDir* dir : {&plain, &withPrj}) {
        writeDem(*dir);
        writeRegions(*dir, "lots", regions, records, false);
    }
    writeFile(withPrj.file("dem.prj"), projcs + "\n");
    for (const char* format : {"-asc", "-flt"}) {
        SCOPED_TRACE(format);
        for (const TempDir* dir : {&plain, &withPrj}) {
            auto r = runGridmorph({"-b", "-trim", "lots.mif", "dem.asc", format}, dir->str());
            ASSERT_EQ(r.status, 0) << r.out;
        }
        const std::vector<std::string> extensions = std::string(format) == "-asc"
                                                        ? std::vector<std::string>{".asc"}
                                                        : std::vector<std::string>{".flt", ".hdr"};
        for (int k = 1; k <= 400; ++k) {
            const std::string base = std::string(1, 'R').append(std::to_string(k)).append("_dem");
            for (const std::string& ext : extensions) {
                ASSERT_TRUE(gmtest::fileExists(plain.file(base + ext))) << base << ext;
                ASSERT_EQ(readFile(withPrj.file(base + ext)), readFile(plain.file(base + ext)))
                    << base << ext;
            }
            ASSERT_EQ(readFile(withPrj.file(base + ".prj")), projcs + "\n") << base;
            ASSERT_FALSE(gmtest::fileExists(plain.file(base + ".prj"))) << base;
        }
    }
}

// A layer that holds no region (points, lines or no object at all) leaves nothing to write: the
// run still reads every grid, ends normally and says so once, naming the layer; a layer with
// regions among its points does not.
TEST(Trim, ALayerWithoutARegionWritesNothingAndSaysSo) {
    struct Case {
        std::string layer;
        std::vector<std::string> outputs;  // empty: nothing written and the warning
        int passedOver;                    // objects passed over, each with a warning naming it
    };
    const std::vector<Case> cases = {
        {"points.mif", {}, static_cast<int>(kPoints.size())},
        {"lines.mif", {}, 2},
        {"empty.mif", {}, 0},
        {"mixed.mif", {"R1_dem.asc", "R1_dem2.asc"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        TempDir dir;
        writeDem(dir);
        writeDem(dir, "dem2.asc");
        writePointLayer(dir, "points", kPoints);
        const std::string head = std::string(kMifHead) + "Columns 1\n  Name Char(20)\nData\n\n";
        writeFile(dir.file("lines.mif"),
                  head +
                      "Line 1010.5 2010.5 1200.5 2200.5\nPline 3\n1020.5 2020.5\n1100.5 2150.5\n"
                      "1300.5 2100.5\n");
        writeFile(dir.file("lines.mid"), "\"L1\"\n\"L2\"\n");
        writeFile(dir.file("empty.mif"), head);
        writeFile(dir.file("empty.mid"), "");
        writeRegions(dir, "mixed", {{kTriangle}}, {nodeRecord("R1")});
        const std::vector<std::string> before = gmtest::folderNames(dir);
        auto r = runGridmorph({"-b", "-trim", c.layer, "dem.asc", "dem2.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "\nProecsing File:  2: dem2.asc\n")) << r.out;
        const std::string warning =
            "\nWARNING - The GIS layer \"" + c.layer + "\" holds no region: no grid was written.\n";
        if (c.outputs.empty()) {
            EXPECT_EQ(gmtest::occurrences(r.out, "WARNING"), 1 + c.passedOver) << r.out;
            EXPECT_EQ(gmtest::occurrences(r.out, "WARNING - Object is not a region and is being skipped.\n"),
                      c.passedOver)
                << r.out;
            EXPECT_TRUE(contains(r.out, warning + "\nFinished.\n")) << r.out;
            EXPECT_EQ(gmtest::folderNames(dir), before);
        } else {
            EXPECT_FALSE(contains(r.out, "holds no region")) << r.out;
            for (const std::string& out : c.outputs) EXPECT_TRUE(gmtest::fileExists(dir.file(out))) << out;
        }
    }
}

// A region shapefile whose .shp states a record length past the end of the file: the run ends
// with the reader's error naming the record before any grid is written, so that no region after
// it is lost without a word.
TEST(Trim, ARecordLengthPastTheEndOfTheShapefileEndsTheRun) {
    if (!gmtest::haveTool("ogr2ogr")) GTEST_SKIP() << "ogr2ogr not found";
    TempDir dir;
    writeDem(dir);
    writeRegions(dir, "three", {{kConcave}, {kTriangle}, {kOverEdge}},
                 {nodeRecord("A"), nodeRecord("B"), nodeRecord("C")}, false);
    auto conv = gmtest::runProgram(gmtest::toolPath("ogr2ogr"), {"-f", "ESRI Shapefile", "shp", "three.mif"},
                                   dir.str());
    ASSERT_EQ(conv.status, 0) << conv.out;
    writeFile(dir.file("shp/three.prj"), "PROJCS[\"Local\",GEOGCS[\"x\"]]\n");
    const std::string whole = readFile(dir.file("shp/three.shp"));
    auto lengthAt = [&](std::size_t at) {
        return (int(std::uint8_t(whole[at])) << 24) | (int(std::uint8_t(whole[at + 1])) << 16) |
               (int(std::uint8_t(whole[at + 2])) << 8) | int(std::uint8_t(whole[at + 3]));
    };
    // Record headers: number and content length (16-bit words), big-endian.
    std::vector<std::size_t> records{100};
    for (int k = 0; k < 2; ++k)
        records.push_back(records.back() + 8 + 2 * std::size_t(lengthAt(records.back() + 4)));
    ASSERT_EQ(records.back() + 8 + 2 * std::size_t(lengthAt(records.back() + 4)), whole.size());
    struct Case {
        int record;  // 1-based
        int words;   // the stated length written into it
    };
    const int last = lengthAt(records[2] + 4);
    for (const Case& c : {Case{2, 100000}, Case{3, last + 1}}) {
        SCOPED_TRACE("record " + std::to_string(c.record));
        std::string spoilt = whole;
        const std::size_t at = records[std::size_t(c.record - 1)] + 4;
        for (int b = 0; b < 4; ++b)
            spoilt[at + std::size_t(b)] = char((unsigned(c.words) >> (24 - 8 * b)) & 0xFF);
        writeFile(dir.file("shp/three.shp"), spoilt);
        auto r = runGridmorph({"-b", "-trim", "shp/three.shp", "dem.asc"}, dir.str());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(
            r.out, "\nERROR 0425 - End of .shp file encountered whilst reading object type.\nRecord " +
                       std::to_string(c.record) + " of the .shp file gives a content length of " +
                       std::to_string(c.words) + " 16-bit words"))
            << r.out;
        for (const char* name : {"A_dem.asc", "B_dem.asc", "C_dem.asc"})
            EXPECT_FALSE(gmtest::fileExists(dir.file(name)));
    }
}

// ---- Error ends -----------------------------------------------------------------------------

TEST(SampleErrors, EveryErrorEndsWithStatusOne) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        // Calibration points.
        {"cp char observed",
         {"-cp", "charobs.mif", "dem.asc"},
         "\nERROR - 1st GIS attribute is not a float type.\n   In attribute 1 \"Obs\" of GIS layer: "
         "charobs.mif\n\n   Attribute 1 type: Char\n"},
        // The layer reader itself refuses a layer without columns.
        {"cp no attributes",
         {"-cp", "noattr.mif", "dem.asc"},
         "ERROR 0319 - No attributes specified in .mif file."},
        {"cp one attribute",
         {"-cp", "single.mif", "dem.asc"},
         "ERROR - Expecting at least 2 GIS attirbutes for input calibration point layer."},
        {"cp unreadable observed",
         {"-cp", "badobs.mif", "dem.asc"},
         "ERROR - Reading the attributes of object 1 of GIS layer: badobs.mif"},
        {"cp layer type",
         {"-cp", "pts.txt", "dem.asc"},
         "ERROR - Unable to determine gis file type, expecting .mif or .shp."},
        {"cp shp without prj", {"-cp", "noprj.shp", "dem.asc"}, "ERROR - Projection file does not exist"},
        {"cp one threshold",
         {"-cp", "pts.mif", "-config", "one.csv", "dem.asc"},
         "ERROR - Less than two thresholds found."},
        {"cp thresholds order",
         {"-cp", "pts.mif", "-config", "order.csv", "dem.asc"},
         "ERROR - Thresholds in CP config file not in increasing order.\n\n0.1,2,3,4\n(line 3 of "
         "order.csv)\n\n"},
        {"cp threshold line",
         {"-cp", "pts.mif", "-config", "badline.csv", "dem.asc"},
         "ERROR - Reading following line in classes file:\n\n1.5,,\n(line 3 of badline.csv)\n\n"},
        {"cp too many thresholds",
         {"-cp", "pts.mif", "-config", "many.csv", "dem.asc"},
         "ERROR - Number of lines in CP config file exceeds maximum.\n"
         "   The limit is 100 thresholds (line 102 of many.csv).\n"},
        {"cp empty config",
         {"-cp", "pts.mif", "-config", "empty.csv", "dem.asc"},
         "ERROR - The calibration point config file holds no line: empty.csv"},
        // Elevation-area tables.
        {"na two grids",
         {"-na", "nodes.mif", "dem.asc", "dem2.asc"},
         "ERROR - Only one input grid file supported."},
        // A region whose box of cells leaves the DEM ends the run, named with the DEM and where it
        // lies; the tables of the regions before it stay.
        {"na outside",
         {"-na", "edge.mif", "dem.asc"},
         "\nRegion 2 with 6 nodes...\nERROR - Region is outside of DEM.\n"
         "   In object 3 (ID \"Edge\") of GIS layer: edge.mif, partly outside the grid dem.asc\n"},
        {"na wholly outside",
         {"-na", "east.mif", "dem.asc"},
         "ERROR - Region is outside of DEM.\n"
         "   In object 1 (ID \"Far\") of GIS layer: east.mif, wholly outside the grid dem.asc\n"},
        {"na west column",
         {"-na", "westcol.mif", "dem.asc"},
         "ERROR - Region is outside of DEM.\n   In object 1 (ID \"West\") of GIS layer: westcol.mif, inside "
         "the "
         "grid dem.asc but within its west column or south row, or up to its east or north edge\n"},
        {"na hole",
         {"-na", "hole.mif", "dem.asc"},
         "ERROR - Multiple region objects not yet supported.  Please disaggregate / remove holes."},
        {"na no values",
         {"-na", "nodes.mif", "flat.asc"},
         "ERROR - Maximum value less or equal to minimum value.\n   In region 1, object 1 (ID \"NodeA\") of "
         "GIS "
         "layer: nodes.mif\n"},
        // A region on level ground, or of one cell, names itself too (0.1 and 0.2 m cells at a
        // map-sized corner, the regions on the cells' lines).
        {"na level ground",
         {"-na", "lake.mif", "lake.asc"},
         "\nFound 12 DEM values within region.\nElevations range from 7.5 to 7.5\n"
         "ERROR - Maximum value less or equal to minimum value.\n   In region 2, object 2 (ID \"Lake\") of "
         "GIS "
         "layer: lake.mif\n"},
        {"na one cell",
         {"-na", "onecell.mif", "dem02.asc"},
         "\nFound 1 DEM values within region.\nElevations range from 2121. to 2121.\n"
         "ERROR - Maximum value less or equal to minimum value.\n   In region 1, object 1 (ID \"One\") of "
         "GIS "
         "layer: onecell.mif\n"},
        {"na short line",
         {"-na", "short.mif", "dem.asc"},
         "ERROR - Reading the attributes of object 1 of GIS layer: short.mif"},
        {"na text number", {"-na", "textnum.mif", "dem.asc"}, "ERROR - Reading the attributes of object 1"},
        {"na parent folder",
         {"-na", "dotdot.mif", "dem.asc"},
         "ERROR - The name \"..\" of region 1 (object 1) cannot name a file in the output folder: it names a "
         "folder."},
        {"na separator",
         {"-na", "slash.mif", "dem.asc"},
         "ERROR - The name \"../../x\" of region 1 (object 1) cannot name a file in the output folder: it "
         "holds a folder separator."},
        {"na absolute",
         {"-na", "absolute.mif", "dem.asc"},
         "cannot name a file in the output folder: it holds a folder separator."},
        {"na blank",
         {"-na", "blank.mif", "dem.asc"},
         "cannot name a file in the output folder: it is blank."},
        {"na control",
         {"-na", "control.mif", "dem.asc"},
         "\"a?b\" of region 1 (object 1) cannot name a file in the output folder: it holds a control "
         "character."},
        {"na replaces input", {"-na", "clash.mif", "dem.asc"}, "would replace the input file"},
        {"na vertex not a number",
         {"-na", "nanvertex.mif", "dem.asc"},
         "ERROR - Vertex 2 of object 1 of GIS layer nanvertex.mif is not a finite number."},
        // Trimming.
        {"trim outside",
         {"-trim", "east.mif", "dem.asc"},
         "ERROR - Entire region is outside of grid, region name: Far\n    Grid Name: dem.asc"},
        {"trim vertices",
         {"-trim", "many.mif", "dem.asc"},
         "ERROR - Region objects contains too many vertices.  Please contact "},
        {"trim hole", {"-trim", "hole.mif", "dem.asc"}, "ERROR - Multiple region objects not yet supported."},
        {"trim separator", {"-trim", "slash.mif", "dem.asc"}, "holds a folder separator."},
        {"trim no name",
         {"-trim", "nothing.mif", "dem.asc"},
         "ERROR - Reading the attributes of object 1 of GIS layer: nothing.mif"},
        {"trim vertex not a number",
         {"-trim", "nanvertex.mif", "dem.asc"},
         "ERROR - Vertex 2 of object 1 of GIS layer nanvertex.mif is not a finite number."},
        {"trim vertex infinite",
         {"-trim", "infvertex.mif", "dem.asc"},
         "ERROR - Vertex 3 of object 1 of GIS layer infvertex.mif is not a finite number."},
    };
    TempDir dir;
    writeDem(dir);
    writeDem(dir, "dem2.asc");
    std::string flat =
        "ncols 40\nnrows 30\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < 30; ++r) {
        for (int c = 0; c < 40; ++c) flat += c == 39 ? "-9999\n" : "-9999 ";
    }
    writeFile(dir.file("flat.asc"), flat);
    // 0.1 m cells level at 7.5 within columns 11-14, rows 11-13 (a lake), rising elsewhere; and
    // 0.2 m cells holding 100 r + c.
    std::string lake =
        "ncols 30\nnrows 30\nxllcorner 271000\nyllcorner 5862000\ncellsize 0.1\nNODATA_value -9999\n";
    std::string dem02 =
        "ncols 30\nnrows 30\nxllcorner 271000\nyllcorner 5862000\ncellsize 0.2\nNODATA_value -9999\n";
    for (int r = 30; r >= 1; --r) {
        for (int c = 1; c <= 30; ++c) {
            const bool level = r >= 11 && r <= 13 && c >= 11 && c <= 14;
            lake += (level ? std::string("7.5") : std::to_string(r + c)) + (c == 30 ? "\n" : " ");
            dem02 += std::to_string(100 * r + c) + (c == 30 ? "\n" : " ");
        }
    }
    writeFile(dir.file("lake.asc"), lake);
    writeFile(dir.file("dem02.asc"), dem02);
    writePointLayer(dir, "pts", kPoints);
    writePointLayer(dir, "charobs", kPoints, "  Year Integer\n", "  Name Char(20)\n");
    {
        std::string mif = readFile(dir.file("charobs.mif"));
        mif.replace(mif.find("Obs Float"), 9, "Obs Char(9)");
        writeFile(dir.file("charobs.mif"), mif);
    }
    writeFile(dir.file("single.mif"),
              std::string(kMifHead) + "Columns 1\n  Obs Float\nData\n\nPoint 1100 2100\n");
    writeFile(dir.file("single.mid"), "1\n");
    writeFile(dir.file("noattr.mif"), std::string(kMifHead) + "Columns 0\nData\n\nPoint 1100 2100\n");
    writeFile(dir.file("noattr.mid"), "\n");
    writePointLayer(dir, "badobs", {{"P", "abc", 1104.0, 2104.0, "1", ""}});
    writeFile(dir.file("pts.txt"), "x");
    writeFile(dir.file("noprj.shp"), "x");
    writeFile(dir.file("one.csv"), "title\n1,2,3,4\n");
    writeFile(dir.file("order.csv"), "title\n0.5,2,3,4\n0.1,2,3,4\n");
    writeFile(dir.file("badline.csv"), "title\n1,2,3,4\n1.5,,\n");
    std::string many = "title\n";
    for (int k = 0; k < 101; ++k) many += std::to_string(k) + ",1,2,3\n";
    writeFile(dir.file("many.csv"), many);
    writeFile(dir.file("empty.csv"), "");
    writeRegions(dir, "nodes", {{kConcave}}, {nodeRecord("NodeA")});
    writeRegions(
        dir, "lake",
        {{Ring{{271000.5, 5862000.5}, {271001.5, 5862000.5}, {271001.5, 5862001.5}}},
         {Ring{{271001.0, 5862001.0}, {271001.4, 5862001.0}, {271001.4, 5862001.3}, {271001.0, 5862001.3}}}},
        {nodeRecord("Rise"), nodeRecord("Lake")}, false);
    writeRegions(
        dir, "onecell",
        {{Ring{{271004.0, 5862004.0}, {271004.2, 5862004.0}, {271004.2, 5862004.2}, {271004.0, 5862004.2}}}},
        {nodeRecord("One")}, false);
    writeRegions(dir, "edge", {{kConcave}, {kOverEdge}}, {nodeRecord("NodeA"), nodeRecord("Edge")});
    writeRegions(dir, "westcol", {{Ring{{1001.5, 2100.5}, {1008.5, 2100.5}, {1005.5, 2150.5}}}},
                 {nodeRecord("West")});
    writeRegions(dir, "hole", {{kHoleOuter, kHoleInner}}, {nodeRecord("Hole")});
    writeRegions(dir, "short", {{kConcave}}, {"\"NodeA\",\"a\",\"b\",1"});
    writeRegions(dir, "textnum", {{kConcave}}, {nodeRecord("NodeA", "low")});
    writeRegions(dir, "dotdot", {{kConcave}}, {nodeRecord("..")}, false);
    writeRegions(dir, "slash", {{kConcave}}, {nodeRecord("../../x")}, false);
    writeRegions(dir, "absolute", {{kConcave}}, {nodeRecord("/tmp/gridmorph_table")}, false);
    writeRegions(dir, "blank", {{kConcave}}, {nodeRecord("")}, false);
    writeRegions(dir, "control", {{kConcave}}, {nodeRecord("a\tb")}, false);
    writeRegions(dir, "clash", {{kConcave}}, {nodeRecord("dem.asc")}, false);
    writeRegions(dir, "east", {{Ring{{1500.5, 2100.5}, {1600.5, 2100.5}, {1550.5, 2200.5}}}},
                 {nodeRecord("Far")});
    Ring hundred;
    for (int k = 0; k < 100; ++k) {
        const double a = 2 * M_PI * k / 100;
        hundred.push_back({1200.3 + 50 * std::cos(a), 2150.3 + 50 * std::sin(a)});
    }
    writeRegions(dir, "many", {{hundred}}, {nodeRecord("Round")});
    writeRegions(dir, "nothing", {{kConcave}}, {""}, false);
    // A vertex coordinate that is not a number (an export of an undefined value) must not pass
    // as a region with one side missing.
    for (const auto& [base, from, to] :
         {std::tuple{"nanvertex", "1251.9000", "nan"}, std::tuple{"infvertex", "2081.2000", "inf"}}) {
        writeRegions(dir, base, {{kConcave}}, {nodeRecord("Bad")}, false);
        std::string mif = readFile(dir.file(std::string(base) + ".mif"));
        mif.replace(mif.find(from), std::string(from).size(), to);
        writeFile(dir.file(std::string(base) + ".mif"), mif);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-b"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = runGridmorph(args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        EXPECT_FALSE(r.timedOut);
    }
    // Nothing was written outside the folder.
    EXPECT_FALSE(gmtest::fileExists("/tmp/gridmorph_table"));
}

}  // namespace
}  // namespace sample_test
