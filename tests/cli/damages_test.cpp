// Damages end to end: three 6 x 6 water-level grids (one NODATA cell), two curves (one with CRLF
// line ends), point and region buildings (one region across the west edge, one near the south
// edge, a point and a region off the grid, a polyline passed over); damages and AAD checked
// against a Python reference by both region methods, the CSV text, the layers read back by
// ogrinfo, and every error end with status 1.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::runProgram;
using gmtest::TempDir;
using gmtest::writeFile;

namespace damages_test {
namespace {

using gmtest::contains;
using gmtest::occurrences;

// A water-level grid at (100, 200) with 10 m cells: 10 + 0.07 i + 0.05 j + offset, row 1 south;
// cell (2, 5) holds NODATA.
std::string levelGrid(double offset, const std::string& corner = "xllcorner 100\nyllcorner 200\n") {
    std::string s = "ncols 6\nnrows 6\n" + corner + "cellsize 10\nNODATA_value -9999\n";
    for (int i = 6; i >= 1; --i) {
        for (int j = 1; j <= 6; ++j) {
            char v[32];
            std::snprintf(v, sizeof v, "%.3f", 10.0 + 0.07 * i + 0.05 * j + offset);
            s += (i == 2 && j == 5) ? std::string("-9999") : std::string(v);
            s += j < 6 ? " " : "\n";
        }
    }
    return s;
}

using Ring = std::vector<std::pair<double, double>>;

struct Bld {
    int kind;  // 1 point, 2 region, 0 a polyline (passed over)
    Ring ring;
    std::string mid;               // the .mid line
    std::string curve, ffl, mult;  // what the reference takes (mult after the 0.0001 rule)
};

const std::vector<Bld> kBuildings = {
    {1, {{125.3, 235.7}}, "\"Residential\",\"P-1\",10.2,2", "Residential", "10.2", "2"},
    {2,
     {{132.4, 212.3}, {158.6, 214.1}, {157.2, 238.8}, {145.1, 241.7}, {133.9, 236.2}},
     "\"Commercial\",\"P,2\",10.0,1.5",
     "Commercial",
     "10.0",
     "1.5"},
    // Across the west edge; its multiplier is empty, so 1 (not the 1.5 before).
    {2,
     {{93.3, 221.3}, {127.7, 223.1}, {126.2, 246.6}, {94.1, 245.9}},
     "\"Residential\",\"P\"\"3\",10.1,",
     "Residential",
     "10.1",
     "1"},
    {1, {{151.3, 218.4}}, "\"Commercial\",\"P4\",10.0,1", "Commercial", "10.0", "1"},  // NODATA cell
    {0, {{100.0, 200.0}, {110.0, 210.0}}, "\"Residential\",\"LINE\",0,1", "", "", ""},
    {1, {{50.0, 150.0}}, "\"Residential\",\"P5\",10.0,1", "Residential", "10.0", "1"},  // off the grid
    {2,
     {{300.3, 300.3}, {320.7, 300.3}, {320.7, 320.7}, {300.3, 320.7}},
     "\"Residential\",\"P6\",10.0,1",
     "Residential",
     "10.0",
     "1"},  // off the grid
    // Near the south edge, inside the grid; multiplier 0 reads as 1.
    {2,
     {{112.2, 203.4}, {138.9, 203.4}, {138.9, 217.7}, {112.2, 217.7}},
     "\"Commercial\",\"P7\",9.8,0",
     "Commercial",
     "9.8",
     "1"},
    {1, {{115.5, 255.2}}, "residential,P9,5.0,1", "Residential", "5.0", "1"},  // beyond the curve
};

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

void writeBuildingsMif(const TempDir& dir, const std::string& base, const std::vector<Bld>& blds) {
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
        "Bounds (0, 0) (10000, 10000)\nColumns 4\n  Type Char(20)\n  ID Char(20)\n  FFL Float\n"
        "  Mult Float\nData\n\n";
    std::string mid;
    for (const Bld& b : blds) {
        if (b.kind == 1) {
            mif += "Point " + num(b.ring[0].first) + " " + num(b.ring[0].second) + "\n";
        } else if (b.kind == 0) {
            mif += "Line " + num(b.ring[0].first) + " " + num(b.ring[0].second) + " " + num(b.ring[1].first) +
                   " " + num(b.ring[1].second) + "\n";
        } else {
            mif += "Region 1\n  " + std::to_string(b.ring.size() + 1) + "\n";
            for (const auto& [x, y] : b.ring) mif += num(x) + " " + num(y) + "\n";
            mif += num(b.ring[0].first) + " " + num(b.ring[0].second) + "\n    Brush (2,16777215,16777215)\n";
        }
        mid += b.mid + "\n";
    }
    writeFile(dir.file(base + ".mif"), mif);
    writeFile(dir.file(base + ".mid"), mid);
}

const std::string kPrjBuildings =
    "PROJCS[\"Buildings_Grid\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
    "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER["
    "\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",3.0],PARAMETER[\"Scale_Factor\","
    "0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

struct Fixture {
    TempDir dir;
    // shifted: the 2 % grid lies 4 m further east and 3 m further south than the others.
    explicit Fixture(const std::vector<Bld>& blds = kBuildings, bool shifted = false) {
        writeFile(dir.file("lvl_10.asc"), levelGrid(0.0));
        writeFile(dir.file("lvl_2.asc"),
                  shifted ? levelGrid(0.45, "xllcorner 104\nyllcorner 197\n") : levelGrid(0.45));
        writeFile(dir.file("lvl_1.asc"), levelGrid(0.9));
        // The last grid read carries a projection of its own: the layer must not take it.
        writeFile(dir.file("lvl_1.prj"), "PROJCS[\"Grid_Only\",GEOGCS[\"GCS_WGS_1984\"]]\n");
        writeFile(dir.file("res.csv"), "Depth,Damage\n-0.5,0\n0,1000\n0.5,4000\n1.0,9000\n2.0,15000\n");
        writeFile(dir.file("com.csv"), "Depth Damage\r\n0 200\r\n0.25 1200.5\r\n1.5 8000\r\n");
        writeBuildingsMif(dir, "bld", blds);
        std::string spec =
            "grid 10 lvl_10.asc\ngrid 1 lvl_1.asc\ngrid 2 lvl_2.asc\n"
            "curve Residential res.csv\ncurve Commercial com.csv\n";
        for (const Bld& b : blds) {
            if (b.kind == 0) continue;
            spec += "building " + std::to_string(b.kind) + " " + b.curve + " " + b.ffl + " " + b.mult;
            for (const auto& [x, y] : b.ring) spec.append(" ").append(num(x)).append(" ").append(num(y));
            spec += "\n";
        }
        writeFile(dir.file("spec.txt"), spec);
    }
    std::string dmg(const std::string& extra, const std::string& layers = "Read GIS Building == bld.mif\n") {
        return "! damages test\nMaximum Results == 5\nRead Curve Residential == res.csv\n"
               "Read Curve Commercial == com.csv\n" +
               layers +
               "Read Result 0.1 == lvl_10.asc\nRead Result % 1 == lvl_1.asc\n"
               "Read Result % 2 == lvl_2.asc\n" +
               extra;
    }
    gmtest::RunResult run(const std::string& control, std::vector<std::string> more = {}) {
        writeFile(dir.file("run.dmg"), control);
        std::vector<std::string> args{"-b", "-damages", "run.dmg"};
        args.insert(args.end(), more.begin(), more.end());
        return runGridmorph(args, dir.str());
    }
};

std::string python() {
    static const std::string found = [] {
        TempDir d;
        auto r = runProgram("/usr/bin/python3", {"-c", "import numpy"}, d.str(), 20);
        return r.status == 0 ? std::string("/usr/bin/python3") : std::string();
    }();
    return found;
}

TEST(Damages, DamagesAndAnnualDamageAgainstPythonReference) {
    if (python().empty()) GTEST_SKIP() << "python3 with numpy not found";
    for (const std::string method : {"Max", "Avg", "Max shifted", "Avg shifted"}) {
        SCOPED_TRACE(method);
        // A grid of another corner has the cells of every region found again.
        const bool shifted = method.size() > 3;
        Fixture f(kBuildings, shifted);
        auto r = f.run(f.dmg("Region Inspection Method == " + method.substr(0, 3) + "\n"));
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_FALSE(r.timedOut);
        auto ref = runProgram(
            python(),
            {gmtest::dataPath("damages/reference.py"), "spec.txt", "bld_Damages.csv", method.substr(0, 3)},
            f.dir.str(), 60);
        EXPECT_EQ(ref.status, 0) << ref.out << "\n" << readFile(f.dir.file("bld_Damages.csv"));
        // Grids ordered by decreasing AEP; the polyline passed over; warnings only for the
        // buildings that leave the grid (the west-edge and the far region, the far point), once
        // per grid; no pause; the notice of a depth beyond the curve.
        EXPECT_TRUE(contains(r.out, "Grid 1 is: lvl_10.asc\nGrid 2 is: lvl_2.asc\nGrid 3 is: lvl_1.asc"))
            << r.out;
        EXPECT_EQ(occurrences(r.out, "WARNING - Object is not a point or region, skipping."), 1);
        if (shifted) continue;
        EXPECT_EQ(occurrences(r.out, "WARNING - Polygon partially or fully outside of results grid."), 6);
        EXPECT_EQ(occurrences(r.out, "WARNING - Building is outside grid area."), 3);
        // The far region samples no cell of any grid: named for each; the far point is not
        // named again.
        EXPECT_EQ(
            occurrences(r.out, "WARNING - Building \"P6\" samples no cell; its damage from this grid is 0: "),
            3);
        EXPECT_EQ(occurrences(r.out, "samples no cell"), 3);
        EXPECT_EQ(occurrences(r.out, "Depth exceeds highest value in curve."), 3);
        EXPECT_FALSE(contains(r.out, "Press Enter"));
    }
}

TEST(Damages, TableText) {
    Fixture f;
    auto r = f.run(f.dmg(""));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(f.dir.file("bld_Damages.csv")),
              "Property Type,Property ID, Floor Level, Multiplier,Damages 10.000 AEP (%),"
              "Damages 2.000 AEP (%),Damages 1.000 AEP (%),Average Annual Damage\n"
              "\"Residential\",\"P-1\",10.2,2.,4760.,11600.,19560.,810.2\n"
              "\"Commercial\",\"P,2\",10.,1.5,4085.,7757.,11429.,569.6\n"
              "\"Residential\",\"P\"\"3\",10.1,1.,2680.,6300.,10080.,441.1\n"
              "\"Commercial\",\"P4\",10.,1.,0.,0.,0.,0.\n"
              "\"Residential\",\"P5\",10.,1.,0.,0.,0.,0.\n"
              "\"Residential\",\"P6\",10.,1.,0.,0.,0.,0.\n"
              "\"Commercial\",\"P7\",9.8,1.,2125.,4573.,7021.,325.9\n"
              "\"Residential\",\"P9\",5.,1.,15000.,15000.,15000.,1350.\n");
    // Python's csv module reads the identifiers back whole.
    const std::string rows = gmtest::csvRowsAsPythonReadsThem(f.dir.file("bld_Damages.csv"));
    if (!rows.empty()) {
        EXPECT_TRUE(contains(rows,
                             R"(["Commercial", "P,2", "10.", "1.5", "4085.", "7757.", "11429.", "569.6"])"
                             "\n"
                             R"(["Residential", "P\"3", "10.1", "1.", "2680.", "6300.", "10080.", "441.1"])"))
            << rows;
    }
}

// The table holds the property identifiers in UTF-8, converted from the set the building layer
// declares (Windows-1252 where it declares none), and the curve names in UTF-8 (the control file
// declares no set: Windows-1252 where they are not UTF-8), so Python's csv reads it as UTF-8; the
// damages layer keeps the layer's text and set.
TEST(Damages, TableHoldsTheIdentifiersInUtf8) {
    struct Case {
        std::string what, charsetLine, id, table, python;
        // The curve name "Residential" with its "e" in Windows-1252 (in the control file and the
        // building types alike).
        bool curveIn1252 = false;
    };
    for (const Case& c : std::vector<Case>{
             {"Windows-1252", "Charset \"WindowsLatin1\"\n", "Z\xfcrich 1", "Z\xc3\xbcrich 1",
              "Z\\u00fcrich 1"},
             {"UTF-8", "Charset \"Neutral\"\n", "Z\xc3\xbcrich 1", "Z\xc3\xbcrich 1", "Z\\u00fcrich 1"},
             {"no set declared", "", "Z\xfcrich 1", "Z\xc3\xbcrich 1", "Z\\u00fcrich 1"},
             {"a curve named in Windows-1252", "Charset \"WindowsLatin1\"\n", "P-1", "P-1", "P-1", true},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<Bld> buildings = kBuildings;
        buildings[0].mid = "\"Residential\",\"" + c.id + "\",10.2,2";
        Fixture f(buildings);
        std::string mif = readFile(f.dir.file("bld.mif"));
        mif.replace(mif.find("Charset \"WindowsLatin1\"\n"), 24, c.charsetLine);
        writeFile(f.dir.file("bld.mif"), mif);
        const auto curveNamed = [&c](std::string text) {
            for (std::size_t at = 0;
                 c.curveIn1252 && (at = text.find("esidential", at)) != std::string::npos;)
                text.replace(at++, 1, "\xe9");
            return text;
        };
        writeFile(f.dir.file("bld.mid"), curveNamed(readFile(f.dir.file("bld.mid"))));
        auto r = f.run(curveNamed(f.dmg("")));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string curve = c.curveIn1252 ? "R\xe9sidential" : "Residential";
        const std::string curveInTable = c.curveIn1252 ? "R\xc3\xa9sidential" : "Residential";
        const std::string curveAsRead = c.curveIn1252 ? "R\\u00e9sidential" : "Residential";
        const std::string table = readFile(f.dir.file("bld_Damages.csv"));
        EXPECT_TRUE(contains(table, "\n\"" + curveInTable + "\",\"" + c.table + "\",10.2,2.,4760.,"))
            << table;
        EXPECT_TRUE(
            contains(readFile(f.dir.file("bld_Damages.mid")), "\"" + curve + "\",\"" + c.id + "\",10.2,"));
        const std::string rows = gmtest::csvRowsAsPythonReadsThem(f.dir.file("bld_Damages.csv"));
        if (!rows.empty()) {
            EXPECT_TRUE(contains(rows, "[\"" + curveAsRead + "\", \"" + c.python + "\", \"10.2\"")) << rows;
        }
    }
}

// Equal AEPs in either written form keep the order of their lines, get distinct attribute names
// and add nothing to the annual damage.
TEST(Damages, EqualAepsInBothForms) {
    Fixture f;
    auto r = f.run(
        "Read Curve Residential == res.csv\nRead Curve Commercial == com.csv\n"
        "Read GIS Building == bld.mif\nRead Result 0.01 == lvl_2.asc\n"
        "Read Result % 1 == lvl_1.asc\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Grid 1 is: lvl_2.asc\nGrid 2 is: lvl_1.asc")) << r.out;
    const std::string csv = readFile(f.dir.file("bld_Damages.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "Property Type,Property ID, Floor Level, Multiplier,Damages 1.000 AEP (%),"
              "Damages 1.000 AEP (%),Average Annual Damage");
    EXPECT_TRUE(contains(csv, "\"Residential\",\"P-1\",10.2,2.,11600.,19560.,0.\n")) << csv;
    const std::string mif = readFile(f.dir.file("bld_Damages.mif"));
    EXPECT_TRUE(contains(mif, "  Dmg_1AEP Float\n  Dmg_1AEP_2 Float\n  AAD Float\n")) << mif;
}

TEST(Damages, LayersReadBackByOgrinfo) {
    if (!gmtest::haveTool("ogrinfo") || !gmtest::haveTool("ogr2ogr")) {
        GTEST_SKIP() << "ogrinfo / ogr2ogr not installed";
    }
    Fixture f;
    // MIF layer: the texts with a comma and a quote come back whole.
    auto r = f.run(f.dmg(""));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string mif =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-q", "bld_Damages.mif"}, f.dir.str()).out;
    EXPECT_TRUE(contains(mif, "Prop_ID (String) = P,2")) << mif;
    EXPECT_TRUE(contains(mif, "Prop_ID (String) = P\"3")) << mif;
    EXPECT_TRUE(contains(mif, "Dmg_10AEP (Real) = 4760")) << mif;
    EXPECT_TRUE(contains(mif, "POINT (125.3 235.7)")) << mif;

    // Shapefile buildings in two layers (regions, then points), made by ogr2ogr with a .prj.
    std::vector<Bld> regions, points;
    for (const Bld& b : kBuildings) (b.kind == 2 ? regions : points).push_back(b);
    for (auto& [name, set] :
         {std::pair<std::string, std::vector<Bld>*>{"breg", &regions}, {"bpt", &points}}) {
        writeBuildingsMif(f.dir, name + "_src", *set);
        auto c = runProgram(gmtest::toolPath("ogr2ogr"),
                            {"-f", "ESRI Shapefile", "-skipfailures", "-nlt",
                             name == "breg" ? "POLYGON" : "POINT", name + ".shp", name + "_src.mif"},
                            f.dir.str());
        ASSERT_EQ(c.status, 0) << c.out;
        writeFile(f.dir.file(name + ".prj"), kPrjBuildings + "\n");
    }
    r = f.run(f.dmg("", "Read GIS Building == breg.shp\nRead GIS Building == bpt.shp\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Projection check not yet implemented.")) << r.out;
    const std::string so =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-so", "breg_Damages_R.shp"}, f.dir.str()).out;
    for (const char* field : {"Prop_Type: String (100.0)", "Prop_ID: String (100.0)", "FFL: Real",
                              "Multiplier: Real", "Dmg_10AEP: Real", "Dmg_2AEP: Real", "Dmg_1AEP: Real",
                              "AAD: Real", "Feature Count: 4", "Buildings_Grid"}) {
        EXPECT_TRUE(contains(so, field)) << field << "\n" << so;
    }
    EXPECT_FALSE(contains(so, "Grid_Only")) << so;
    const std::string reg =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-q", "breg_Damages_R.shp"}, f.dir.str()).out;
    EXPECT_TRUE(contains(reg, "Prop_ID (String) = P,2")) << reg;
    EXPECT_TRUE(contains(reg, "Dmg_10AEP (Real) = 4085.0")) << reg;
    EXPECT_TRUE(contains(reg, "AAD (Real) = 569.6")) << reg;
    EXPECT_TRUE(contains(reg, "POLYGON ((")) << reg;
    EXPECT_TRUE(contains(reg, "112.2 203.4")) << reg;
    const std::string pt =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-q", "breg_Damages_P.shp"}, f.dir.str()).out;
    EXPECT_TRUE(contains(pt, "POINT (125.3 235.7)")) << pt;
    EXPECT_TRUE(contains(pt, "Prop_ID (String) = P9")) << pt;
    EXPECT_TRUE(contains(readFile(f.dir.file("breg_Damages_P.prj")), "Buildings_Grid"));
}

// A damages layer in the other format than the buildings carries no projection, and says so: a
// shapefile from MIF buildings gets no .prj, a MIF layer from shapefile buildings the NonEarth
// CoordSys line, which OGR reads with the coordinates as they are.
TEST(Damages, ProjectionIsNotCarriedAcrossFormats) {
    if (!gmtest::haveTool("ogrinfo") || !gmtest::haveTool("ogr2ogr")) {
        GTEST_SKIP() << "ogrinfo / ogr2ogr not installed";
    }
    Fixture f;
    auto r = f.run(f.dmg(""), {"-out", "dmg.shp"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - The shapefile \"dmg.shp\" carries no projection: the projection "
                         "read from a MIF CoordSys line is not carried across formats. No .prj is "
                         "written.\n"))
        << r.out;
    for (const char* set : {"dmg_P", "dmg_R"}) {
        EXPECT_TRUE(gmtest::fileExists(f.dir.file(std::string(set) + ".shp"))) << set;
        EXPECT_FALSE(gmtest::fileExists(f.dir.file(std::string(set) + ".prj"))) << set;
    }
    const std::string pt =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-q", "dmg_P.shp"}, f.dir.str()).out;
    EXPECT_TRUE(contains(pt, "POINT (125.3 235.7)")) << pt;

    // Shapefile buildings (points), a MIF layer written.
    std::vector<Bld> points;
    for (const Bld& b : kBuildings)
        if (b.kind == 1) points.push_back(b);
    writeBuildingsMif(f.dir, "bpt_src", points);
    auto c = runProgram(gmtest::toolPath("ogr2ogr"), {"-f", "ESRI Shapefile", "bpt.shp", "bpt_src.mif"},
                        f.dir.str());
    ASSERT_EQ(c.status, 0) << c.out;
    writeFile(f.dir.file("bpt.prj"), kPrjBuildings + "\n");
    r = f.run(f.dmg("", "Read GIS Building == bpt.shp\n"), {"-out", "dmg.mif"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - The MIF layer \"dmg.mif\" carries no projection: the projection "
                         "read from a .prj is not carried across formats. Its CoordSys line is NonEarth, "
                         "which keeps the coordinates.\n"))
        << r.out;
    EXPECT_TRUE(contains(readFile(f.dir.file("dmg.mif")),
                         "\nCoordSys NonEarth Units \"m\" Bounds (-9999999, -9999999) (9999999, 9999999)\n"));
    const std::string mif =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-q", "dmg.mif"}, f.dir.str()).out;
    EXPECT_TRUE(contains(mif, "POINT (125.3 235.7)")) << mif;
}

// A curve reaching 1e20: damages and annual damages in full in the table and both layer forms,
// never asterisks; the .dbf declares each number field as wide as its widest value.
TEST(Damages, DamagesBeyondTheUsualWidthsAreWrittenInFull) {
    Fixture f;
    writeFile(f.dir.file("res.csv"), "Depth,Damage\n-0.5,0\n0,1e20\n2.0,1e20\n");
    auto r = f.run(f.dmg(""));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string csv = readFile(f.dir.file("bld_Damages.csv"));
    EXPECT_TRUE(contains(csv,
                         "\"Residential\",\"P-1\",10.2,2.,200000004008175468544.,200000004008175468544.,"
                         "200000004008175468544.,"))
        << csv;
    EXPECT_TRUE(contains(csv, "\"Commercial\",\"P,2\",10.,1.5,4085.,7757.,11429.,569.6\n")) << csv;
    EXPECT_FALSE(contains(csv, "*")) << csv;
    EXPECT_FALSE(contains(readFile(f.dir.file("bld_Damages.mid")), "*"));

    if (!gmtest::haveTool("ogrinfo") || !gmtest::haveTool("ogr2ogr"))
        GTEST_SKIP() << "ogrinfo / ogr2ogr not installed";
    std::vector<Bld> points;
    for (const Bld& b : kBuildings)
        if (b.kind == 1) points.push_back(b);
    writeBuildingsMif(f.dir, "bpt_src", points);
    auto c = runProgram(gmtest::toolPath("ogr2ogr"),
                        {"-f", "ESRI Shapefile", "-nlt", "POINT", "bpt.shp", "bpt_src.mif"}, f.dir.str());
    ASSERT_EQ(c.status, 0) << c.out;
    writeFile(f.dir.file("bpt.prj"), kPrjBuildings + "\n");
    r = f.run(f.dmg("", "Read GIS Building == bpt.shp\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string so =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-so", "bpt_Damages_P.shp"}, f.dir.str()).out;
    // Floor levels and multipliers fit the usual 16 characters; the damages need more.
    for (const char* field :
         {"FFL: Real (16.5)", "Multiplier: Real (16.5)", "Dmg_10AEP: Real (22.5)", "AAD: Real (21.5)"})
        EXPECT_TRUE(contains(so, field)) << field << "\n" << so;
    const std::string pt =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-q", "bpt_Damages_P.shp"}, f.dir.str()).out;
    EXPECT_TRUE(contains(pt, "Dmg_10AEP (Real) = 200000004008175468544.00000\n")) << pt;
    EXPECT_TRUE(contains(pt, "AAD (Real) = 18000000404716257280.00000\n")) << pt;
}

// A region that holds no cell's north-east corner (12 x 9 m on a 10 m grid) takes no level from
// that grid: its damage from it stays 0, and the run names the building and the grid, once for
// each such grid, by either region method. On a 1 m grid the same region samples cells and is
// not named; neither is a larger region nor a point building. The damages stay as they were.
TEST(Damages, ARegionThatSamplesNoCellIsNamedWithTheGrid) {
    auto flat = [](int n, const char* cellsize, const std::string& level) {
        std::string s = "ncols " + std::to_string(n) + "\nnrows " + std::to_string(n) +
                        "\nxllcorner 100\nyllcorner 200\ncellsize " + cellsize + "\nNODATA_value -9999\n";
        std::string row;
        for (int j = 0; j < n; ++j) row += (j ? " " : "") + level;
        for (int i = 0; i < n; ++i) s += row + "\n";
        return s;
    };
    for (const std::string method : {"Max", "Avg"}) {
        SCOPED_TRACE(method);
        TempDir dir;
        writeFile(dir.file("coarse_10.asc"), flat(6, "10", "14"));
        writeFile(dir.file("coarse_1.asc"), flat(6, "10", "14.5"));
        writeFile(dir.file("fine_2.asc"), flat(60, "1", "14.2"));
        writeFile(dir.file("res.csv"), "Depth,Damage\n0,0\n1,1000\n5,5000\n");
        writeBuildingsMif(
            dir, "b",
            {{2, {{111, 201}, {123, 201}, {123, 209.5}, {111, 209.5}}, "Residential,Small,10,1", "", "", ""},
             {2,
              {{112.5, 212.5}, {137.5, 212.5}, {137.5, 237.5}, {112.5, 237.5}},
              "Residential,Large,10,1",
              "",
              "",
              ""},
             {1, {{125.3, 235.7}}, "Residential,Point,10,1", "", "", ""}});
        writeFile(dir.file("run.dmg"),
                  "Read Curve Residential == res.csv\nRead GIS Building == b.mif\n"
                  "Read Result % 10 == coarse_10.asc\nRead Result % 1 == coarse_1.asc\n"
                  "Read Result % 2 == fine_2.asc\nRegion Inspection Method == " +
                      method + "\n");
        auto r = runGridmorph({"-b", "-damages", "run.dmg"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char* grid : {"coarse_10.asc", "coarse_1.asc"}) {
            EXPECT_EQ(
                occurrences(r.out, std::string("\nWARNING - Building \"Small\" samples no cell; its damage "
                                               "from this grid is 0: \"") +
                                       grid + "\".\n"),
                1)
                << r.out;
        }
        EXPECT_EQ(occurrences(r.out, "WARNING"), 2) << r.out;
        EXPECT_EQ(readFile(dir.file("b_Damages.csv")),
                  "Property Type,Property ID, Floor Level, Multiplier,Damages 10.000 AEP (%),"
                  "Damages 2.000 AEP (%),Damages 1.000 AEP (%),Average Annual Damage\n"
                  "\"Residential\",\"Small\",10.,1.,0.,4200.,0.,189.\n"
                  "\"Residential\",\"Large\",10.,1.,4000.,4200.,4500.,371.5\n"
                  "\"Residential\",\"Point\",10.,1.,4000.,4200.,4500.,371.5\n");
    }
}

// Buildings drawn along the cells of the level grid (as a raster is polygonized) take exactly the
// cells they cover, at any cell size and origin: a 3 x 3 building, one a single cell high, two
// stacked on a shared wall, and a point at a cell's centre, which takes the cell under it. The
// levels are 10 i + j in row i, column j (from the south-west), plus 500 outside the buildings,
// and the curve gives the level as the damage; -trim keeps the same cells for the same polygons.
TEST(Damages, BuildingsDrawnAlongTheCellsTakeExactlyTheirCells) {
    struct Building {
        std::string id;
        int c0, c1, r0, r1;  // the columns and rows it covers (a point: the cell under it)
    };
    const std::vector<Building> buildings = {
        {"Square", 3, 5, 2, 4}, {"Row", 3, 5, 6, 6}, {"Lower", 7, 9, 2, 3}, {"Upper", 7, 9, 4, 5}};
    const Building point = {"Point", 2, 2, 8, 8};
    auto inBuilding = [&](int i, int j) {
        for (const Building& b : buildings)
            if (j >= b.c0 && j <= b.c1 && i >= b.r0 && i <= b.r1) return true;
        return false;
    };
    auto level = [&](int i, int j) { return 10 * i + j + (inBuilding(i, j) ? 0 : 500); };
    struct Place {
        const char* cellsize;
        double size, x0, y0;
    };
    for (const Place& p : {Place{"0.5", 0.5, 0.0, 0.0}, Place{"0.1", 0.1, 271000.0, 5862000.0},
                           Place{"0.2", 0.2, 500000.0, 6000000.0}}) {
        SCOPED_TRACE(p.cellsize);
        TempDir dir;
        const int n = 10;
        std::string grid = "ncols 10\nnrows 10\nxllcorner " + std::to_string(p.x0) + "\nyllcorner " +
                           std::to_string(p.y0) + "\ncellsize " + p.cellsize + "\nNODATA_value -9999\n";
        for (int i = n; i >= 1; --i)
            for (int j = 1; j <= n; ++j) grid += std::to_string(level(i, j)) + (j < n ? " " : "\n");
        writeFile(dir.file("lvl.asc"), grid);
        writeFile(dir.file("res.csv"), "Depth,Damage\n0,0\n1024,1024\n");
        // Corners as a GIS writes them: the corner plus a whole number of cells, in decimals.
        auto at = [](double origin, int k, double size) {
            char b[40];
            std::snprintf(b, sizeof b, "%.6f", origin + k * size);
            return std::string(b);
        };
        auto layer = [&](bool forTrim) {
            std::string mif =
                "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
                "Bounds (0, 0) (10000000, 10000000)\nColumns 4\n  Type Char(20)\n  ID Char(20)\n"
                "  FFL Float\n  Mult Float\nData\n\n";
            std::string mid;
            for (const Building& b : buildings) {
                const std::string w = at(p.x0, b.c0 - 1, p.size), e = at(p.x0, b.c1, p.size);
                const std::string s = at(p.y0, b.r0 - 1, p.size), nn = at(p.y0, b.r1, p.size);
                mif += "Region 1\n  5\n" + w + " " + s + "\n" + e + " " + s + "\n" + e + " " + nn + "\n" + w +
                       " " + nn + "\n" + w + " " + s + "\n";
                mid += forTrim ? b.id + ",x,0,1\n" : "Residential," + b.id + ",0,1\n";
            }
            if (!forTrim) {
                // GDAL's XYZ writer puts a cell's value at its centre.
                mif += "Point " + at(p.x0 + p.size / 2, point.c0 - 1, p.size) + " " +
                       at(p.y0 + p.size / 2, point.r0 - 1, p.size) + "\n";
                mid += "Residential," + point.id + ",0,1\n";
            }
            return std::pair{mif, mid};
        };
        const auto [mif, mid] = layer(false);
        writeFile(dir.file("b.mif"), mif);
        writeFile(dir.file("b.mid"), mid);
        std::string expected;
        for (const std::string method : {"Max", "Avg"}) {
            writeFile(dir.file("run.dmg"),
                      "Read Curve Residential == res.csv\nRead GIS Building == b.mif\n"
                      "Read Result % 1 == lvl.asc\nRegion Inspection Method == " +
                          method + "\n");
            auto r = runGridmorph({"-b", "-damages", "run.dmg"}, dir.str());
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_FALSE(contains(r.out, "WARNING")) << method << "\n" << r.out;
            const std::string csv = readFile(dir.file("b_Damages.csv"));
            for (const Building& b : buildings) {
                const int most = 10 * b.r1 + b.c1;
                const int mean = 5 * (b.r0 + b.r1) + (b.c0 + b.c1) / 2;  // odd spans: a whole number
                const std::string damage = std::to_string(method == "Max" ? most : mean) + ".";
                EXPECT_TRUE(contains(csv, "\"Residential\",\"" + b.id + "\",0.,1.," + damage + ",0.\n"))
                    << method << " " << b.id << "\n"
                    << csv;
            }
            EXPECT_TRUE(contains(csv, "\"Residential\",\"Point\",0.,1.," +
                                          std::to_string(level(point.r0, point.c0)) + ".,0.\n"))
                << csv;
        }
        // -trim on the same polygons keeps the same cells: NODATA everywhere else.
        const auto [tmif, tmid] = layer(true);
        writeFile(dir.file("t.mif"), tmif);
        writeFile(dir.file("t.mid"), tmid);
        auto r = runGridmorph({"-b", "-trim", "t.mif", "lvl.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        for (const Building& b : buildings) {
            const std::string trimmed = readFile(dir.file(b.id + "_lvl.asc"));
            std::multiset<int> kept, own;
            std::istringstream values(trimmed.substr(trimmed.find("NODATA_value")));
            std::string word;
            values >> word >> word;
            for (double v = 0; values >> v;)
                if (v != -9999.0) kept.insert(int(v));
            for (int i = b.r0; i <= b.r1; ++i)
                for (int j = b.c0; j <= b.c1; ++j) own.insert(level(i, j));
            EXPECT_EQ(kept, own) << b.id << "\n" << trimmed;
        }
    }
}

// A building that reaches beyond a results grid keeps its WARNING, followed by the line naming it
// (object, ID, layer), the grid and whether it lies partly or wholly outside; per layer and grid
// ten are named, the rest counted in one WARNING once the grid's buildings are done.
TEST(Damages, BuildingsBeyondAGridAreNamedTenALayer) {
    // A second layer: a point without an ID north of the grids, one on them within half a cell of
    // their south edge (which takes no cell), then twelve regions east of them.
    std::vector<Bld> far = {{1, {{99.0, 300.0}}, "Residential,,10,1", "", "", ""},
                            {1, {{130.0, 203.0}}, "Residential,South,10,1", "", "", ""}};
    for (int k = 1; k <= 12; ++k) {
        const double x = 400.0 + 20.0 * k;
        far.push_back({2,
                       {{x, 300.0}, {x + 10.0, 300.0}, {x + 10.0, 310.0}, {x, 310.0}},
                       "Residential,F" + std::to_string(k) + ",10,1",
                       "",
                       "",
                       ""});
    }
    Fixture f;
    writeBuildingsMif(f.dir, "far", far);
    auto r = f.run(f.dmg("", "Read GIS Building == bld.mif\nRead GIS Building == far.mif\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string polygon = "\nWARNING - Polygon partially or fully outside of results grid.\n";
    const std::string point = "\nWARNING - Building is outside grid area.\n";
    // The grids by decreasing AEP, each from its "Loading grid data..." to the next.
    std::size_t at = 0;
    for (const std::string grid : {"lvl_10.asc", "lvl_2.asc", "lvl_1.asc"}) {
        SCOPED_TRACE(grid);
        at = r.out.find("\nLoading grid data...\n", at + 1);
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string part = r.out.substr(at, r.out.find("\nLoading grid data...\n", at + 1) - at);
        std::vector<std::string> said = {
            polygon + "   In object 3 (ID \"P\"3\") of GIS layer: bld.mif, partly outside the grid " + grid +
                "\n",
            point + "   In object 6 (ID \"P5\") of GIS layer: bld.mif, wholly outside the grid " + grid +
                "\n",
            polygon + "   In object 7 (ID \"P6\") of GIS layer: bld.mif, wholly outside the grid " + grid +
                "\n",
            point + "   In object 1 of GIS layer: far.mif, wholly outside the grid " + grid + "\n",
            point +
                "   In object 2 (ID \"South\") of GIS layer: far.mif, within half a cell of the west or "
                "south edge of the grid " +
                grid + "\n"};
        for (int k = 3; k <= 10; ++k)
            said.push_back(polygon + "   In object " + std::to_string(k) + " (ID \"F" +
                           std::to_string(k - 2) + "\") of GIS layer: far.mif, wholly outside the grid " +
                           grid + "\n");
        said.push_back(polygon + "\nWARNING - Building \"F9\" samples no cell");
        said.push_back(
            "\nWARNING - ... and 4 more buildings of GIS layer: far.mif lie partly or wholly outside "
            "the grid " +
            grid + ".\n\nDeallocating grid memory.");
        EXPECT_TRUE(gmtest::inOrder(part, said)) << part;
        EXPECT_EQ(occurrences(part, "\n   In object "), 3 + 10) << part;
    }
    EXPECT_EQ(occurrences(r.out, polygon), 3 * (2 + 12));
    EXPECT_EQ(occurrences(r.out, point), 3 * 3);
}

// An AEP above 100 % (once 1e20 % named its attribute in full, Dmg_100000002004087734272AEP) ends
// the run naming its line; the widest AEP a file takes, 100 %, names its attribute and column as
// the others do.
TEST(Damages, AepsUpToOneHundredPercentNameTheirAttributes) {
    Fixture f;
    const std::string head =
        "Read Curve Residential == res.csv\nRead Curve Commercial == com.csv\nRead GIS Building == bld.mif\n";
    auto huge = f.run(head + "Read Result % 1e20 == lvl_10.asc\nRead Result 0.01 == lvl_1.asc\n");
    EXPECT_TRUE(gmtest::endedWithError(
        huge,
        "\nERROR - The AEP of a results grid must be at most 100 % (a probability at most 1) on following "
        "line "
        "in damages file:\n\nRead Result % 1e20 == lvl_10.asc\n(line 4 of run.dmg)\n"));
    EXPECT_FALSE(gmtest::fileExists(f.dir.file("bld_Damages.mif")));
    auto r = f.run(head + "Read Result 1 == lvl_10.asc\nRead Result 0.01 == lvl_1.asc\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string mif = readFile(f.dir.file("bld_Damages.mif"));
    EXPECT_TRUE(contains(mif, "  Multiplier Float\n  Dmg_100AEP Float\n  Dmg_1AEP Float\n")) << mif;
    EXPECT_TRUE(
        contains(readFile(f.dir.file("bld_Damages.csv")), ",Damages 100.000 AEP (%),Damages 1.000 AEP (%),"));
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo not installed";
    const std::string info =
        runProgram(gmtest::toolPath("ogrinfo"), {"-al", "-q", "bld_Damages.mif"}, f.dir.str()).out;
    EXPECT_TRUE(contains(info, "Dmg_100AEP (Real) = 4760")) << info;
    EXPECT_TRUE(contains(info, "Dmg_1AEP (Real) = 19560")) << info;
}

// A region with a vertex that is no finite number lies nowhere: it is warned about like a region
// outside the grid and gets no level, wherever the bad vertex sits in the ring.
TEST(Damages, RegionWithAVertexThatIsNoNumberGetsNoLevel) {
    Fixture f;
    writeFile(f.dir.file("nan.mif"),
              "Version 300\nDelimiter \",\"\nCoordSys NonEarth Units \"m\"\nColumns 4\n  T Char(20)\n  I "
              "Char(20)\n  F Float\n  M Float\n"
              "Data\n\nRegion 1\n  5\n112 212\n148 212\n148 nan\n112 248\n112 212\n"
              "Region 1\n  5\nnan 212\n148 212\n148 248\n112 248\nnan 212\n"
              "Region 1\n  5\n112 212\n148 212\n148 248\n112 248\n112 212\n");
    writeFile(f.dir.file("nan.mid"), "Residential,N1,10,1\nResidential,N2,10,1\nResidential,OK,10,1\n");
    auto r = f.run(f.dmg("", "Read GIS Building == nan.mif\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, "WARNING - Polygon partially or fully outside of results grid."), 6)
        << r.out;
    const std::string csv = readFile(f.dir.file("nan_Damages.csv"));
    EXPECT_TRUE(contains(csv, "\"Residential\",\"N1\",10.,1.,0.,0.,0.,0.\n")) << csv;
    EXPECT_TRUE(contains(csv, "\"Residential\",\"N2\",10.,1.,0.,0.,0.,0.\n")) << csv;
    EXPECT_FALSE(contains(csv, "\"Residential\",\"OK\",10.,1.,0.,0.,0.,0.\n")) << csv;
}

// A multiplier that is no finite number (an infinity, or beyond the single-precision range)
// would make every damage and the annual damage infinite: refused with the attribute error and
// no table; so is a finite one whose damage passes the range. NaN, like a multiplier too small,
// stands for 1.
TEST(Damages, MultiplierThatIsNotFiniteIsRefused) {
    struct Case {
        std::string multiplier;
        std::string message;  // empty: the run ends normally
    };
    const std::string attribute =
        "ERROR - Extracting attribute data for GIS object.  Data: \n\nResidential,P1,10,";
    const std::string inAttribute = "   In attribute 4 \"M\" of object 1 of GIS layer: m.mif\n";
    const std::vector<Case> cases = {
        {"inf", attribute + "inf\n\n" + inAttribute},
        {"-inf", attribute + "-inf\n\n" + inAttribute},
        {"1e39", attribute + "1e39\n\n" + inAttribute},
        {"-1e39", attribute + "-1e39\n\n" + inAttribute},
        {"3e38",
         "\nERROR - Damage of building P1 lies beyond the single-precision range (a damage times the "
         "building's multiplier).\n"},
        {"nan", ""},
        {"3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.multiplier);
        Fixture f;
        writeFile(f.dir.file("m.mif"),
                  "Version 300\nDelimiter \",\"\nCoordSys NonEarth Units \"m\"\nColumns 4\n  T Char(20)\n  I "
                  "Char(20)\n"
                  "  F Float\n  M Float\nData\n\nPoint 125.3 235.7\n");
        writeFile(f.dir.file("m.mid"), "Residential,P1,10," + c.multiplier + "\n");
        auto r = f.run(f.dmg("", "Read GIS Building == m.mif\n"));
        EXPECT_EQ(r.status, c.message.empty() ? 0 : 1) << r.out;
        if (!c.message.empty()) {
            EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        }
        EXPECT_EQ(gmtest::fileExists(f.dir.file("m_Damages.csv")), c.message.empty());
        if (c.message.empty()) {
            const std::string csv = readFile(f.dir.file("m_Damages.csv"));
            EXPECT_FALSE(contains(csv, "Inf")) << csv;
            EXPECT_FALSE(contains(csv, "NaN")) << csv;
            EXPECT_TRUE(contains(csv, c.multiplier == "nan" ? ",10.,1.," : ",10.,3.,")) << csv;
        }
    }
}

TEST(Damages, ErrorsEndWithStatusOne) {
    struct Case {
        std::string name, control, message;
        std::vector<std::string> more = {};
    };
    Fixture f;
    const std::string bld = "Read GIS Building == bld.mif\n";
    const std::vector<Case> cases = {
        {"buildings", f.dmg("Maximum Buildings == 3\n"),
         "ERROR - Number of buildings exceeds maximum: 3\n   This can be specified with Maximum Buildings"},
        {"vertices", f.dmg("Maximum Vertices == 6\n"),
         "ERROR - Region objects contains too many vertices. Maximum vertices in a single region:6\n   This "
         "can be specified with Maximum Vertices == <maximum vertices> in the .dmg file.\n   In object 2 of "
         "GIS "
         "layer: bld.mif: a ring of 6 points as a GIS counts them (the closing point included), which the "
         "limit counts as 7 vertices (with a copy of its second point).\n"},
        {"curves", "Maximum Damage Curves == 1\n" + f.dmg(""),
         "ERROR - Number of damage curves exceeds maximum: 1\n   This can be specified with Maximum Damage "
         "Curves"},
        {"curve points", "Maximum Point in Curve == 4\n" + f.dmg(""),
         "ERROR - Number of bins exceeds maximum.\n   This can be specified with Maximum Point in Curve == "
         "<maximum points> in the .dmg file.\n   The limit is 4 points in a curve (line 6 of res.csv).\n"},
        {"results", "Maximum Results == 2\n" + f.dmg("").substr(f.dmg("").find("Read Curve")),
         "ERROR - Number of damages results files exceeds maximum: 2\n   This can be specified with Maximum "
         "Results"},
        {"capacity value", "Maximum Results == many\n" + f.dmg(""),
         "ERROR - Extracting maximum arrays size as parameter on following line in damages file:\n\nMaximum "
         "Results == many"},
        {"aep zero", f.dmg("Read Result 0 == lvl_1.asc\n"),
         "ERROR - The AEP of a results grid must be a number greater than 0 on following line in damages "
         "file:\n\nRead Result 0 == lvl_1.asc"},
        {"aep negative", f.dmg("Read Result % -2 == lvl_1.asc\n"),
         "ERROR - The AEP of a results grid must be a number greater than 0"},
        {"aep unreadable", f.dmg("Read Result x == lvl_1.asc\n"),
         "ERROR - Reading following line in classes file:\n\nRead Result x == lvl_1.asc"},
        {"no building layer", "Read Curve Residential == res.csv\nRead Result % 1 == lvl_1.asc\n",
         "ERROR - The damages file names no building layer."},
        {"unknown curve", "Read Curve Residential == res.csv\n" + bld + "Read Result % 1 == lvl_1.asc\n",
         "ERROR - Unable to find Commercial in damage curves."},
        {"region method", f.dmg("Region Inspection Method == Median\n"),
         "ERROR - Unexpected Region Inspection Method use \"Max\" or \"Avg\""},
        {"two files", f.dmg(""), "ERROR - Only one .dmg file can be specified.", {"run.dmg"}},
        // The table would replace a curve file: refused before the layer is opened.
        {"output over an input",
         f.dmg(""),
         "ERROR - The output file \"res.csv\" would replace a file read earlier in this run.",
         {"-out", "res.csv"}},
        {"missing curve file", "Read Curve Residential == nothere.csv\n" + bld,
         "\nERROR - The input file \"nothere.csv\" cannot be found.\n   Named as \"nothere.csv\" (line 1 of "
         "run.dmg)\n"},
        {"missing grid",
         "Read Curve Residential == res.csv\nRead Curve Commercial == com.csv\n" + bld +
             "Read Result % 1 == nogrid.asc\n",
         "\nERROR - The input file \"nogrid.asc\" cannot be found.\n   Named as \"nogrid.asc\" (line 4 of "
         "run.dmg)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = f.run(c.control, c.more);
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
    }
    EXPECT_FALSE(gmtest::fileExists(f.dir.file("res.csv.mif")));
    // A region of two polygons.
    writeFile(f.dir.file("multi.mif"),
              "Version 300\nDelimiter \",\"\nCoordSys NonEarth Units \"m\"\nColumns 4\n  T Char(20)\n  I "
              "Char(20)\n  F Float\n  M Float\n"
              "Data\n\nRegion 2\n  4\n110 210\n120 210\n120 220\n110 210\n  4\n130 230\n140 230\n"
              "140 240\n130 230\n");
    writeFile(f.dir.file("multi.mid"), "Residential,M1,10,1\n");
    auto multi = f.run("Read Curve Residential == res.csv\nRead GIS Building == multi.mif\n");
    EXPECT_EQ(multi.status, 1) << multi.out;
    EXPECT_TRUE(contains(multi.out,
                         "ERROR - Multiple region objects not yet supported.  Please "
                         "disaggregate / remove holes."))
        << multi.out;
    // A floor level that is no finite number would give a NaN depth and a silent damage of 0.
    writeFile(f.dir.file("ffl.mif"),
              "Version 300\nDelimiter \",\"\nCoordSys NonEarth Units \"m\"\nColumns 4\n  T Char(20)\n  I "
              "Char(20)\n  F Float\n  M Float\n"
              "Data\n\nPoint 125.3 235.7\n");
    for (const std::string ffl : {"nan", "inf"}) {
        writeFile(f.dir.file("ffl.mid"), "Residential,F1," + ffl + ",1\n");
        auto r = f.run("Read Curve Residential == res.csv\nRead GIS Building == ffl.mif\n");
        EXPECT_TRUE(gmtest::endedWithError(
            r, "ERROR - Extracting attribute data for GIS object.  Data: \n\nResidential,F1," + ffl +
                   ",1\n\n   In attribute 3 \"F\" of object 1 of GIS layer: ffl.mif\n"));
    }
    // Curve files that are refused.
    const std::vector<std::pair<std::string, std::string>> curveCases = {
        {"Depth,Damage\n0,0\n0.5,1\n0.5,2\n", "ERROR - Depth values in damages curve not increasing."},
        {"Depth,Damage\n0,0\n", "ERROR - Less than 2 points in damages curve."},
        {"Depth,Damage\n0,0\n\n1,1\n",
         "ERROR - Reading following line in damages curve file:\n\n\n(line 3 of bad.csv)\n\n"},
        {"", "ERROR - Less than 2 points in damages curve."},
        // Values that are no finite numbers would carry NaN or Inf into every damage.
        {"Depth,Damage\n0,0\nnan,1\n2,2\n", "ERROR - Reading following line in damages curve file:\n\nnan,1"},
        {"Depth,Damage\n0,inf\n1,1\n", "ERROR - Reading following line in damages curve file:\n\n0,inf"},
    };
    for (const auto& [text, message] : curveCases) {
        SCOPED_TRACE(message);
        writeFile(f.dir.file("bad.csv"), text);
        auto r = f.run("Read Curve Residential == bad.csv\n" + bld);
        EXPECT_TRUE(gmtest::endedWithError(r, message));
    }
}

}  // namespace
}  // namespace damages_test
