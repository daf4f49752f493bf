// Long profiles (-lp) and breaklines (-brkline) end to end: a ramp DEM with a channel and a
// NODATA block, lines due east, due north and diagonal, partly and wholly off the grid, labels
// with folders and repeated labels, MIF and shapefile layers. Tables and output layers are
// compared with an independent Python reference of the sampling (tests/data/lines), layers are
// read back by ogrinfo, and every error end has status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runProgram;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

using gmtest::contains;
using gmtest::occurrences;

constexpr int kCols = 30, kRows = 24;

// The DEM: 30 x 24 cells of 5 m from (1000, 2000); a ramp rising north and east, a channel 8 m
// deep along column 12 and NODATA in rows 20-24 of columns 1-5.
float demValue(int row, int col) {
    if (row >= 20 && col <= 5) return -9999.0f;
    return 50.0f + 0.5f * static_cast<float>(row) + 0.25f * static_cast<float>(col) -
           (col == 12 ? 8.0f : 0.0f);
}

std::string header() {
    return "ncols 30\nnrows 24\nxllcorner 1000\nyllcorner 2000\ncellsize 5\nNODATA_value -9999\n";
}

void writeDem(const std::string& folder) {
    std::string text = header();
    for (int row = kRows; row >= 1; --row) {
        for (int col = 1; col <= kCols; ++col)
            text += std::to_string(demValue(row, col)) + (col < kCols ? " " : "\n");
    }
    writeFile(folder + "/dem.asc", text);
    std::vector<float> values;
    for (int row = kRows; row >= 1; --row) {
        for (int col = 1; col <= kCols; ++col) values.push_back(demValue(row, col));
    }
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    writeFile(folder + "/demf.flt", bytes);
    writeFile(folder + "/demf.hdr", header() + "byteorder LSBFIRST\n");
}

const char* kCoordSys = "CoordSys Earth Projection 8, 116, \"m\", 153, 0, 0.9996, 500000, 10000000\n";
const char* kPrj =
    "PROJCS[\"unnamed\",GEOGCS[\"GCS_unnamed\",DATUM[\"D_GDA_1994\",SPHEROID[\"GRS_80\",6378137.0,298."
    "257222101]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",10000000.0],PARAMETER[\"Central_"
    "Meridian\","
    "153.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

// A MIF/MID layer of the given columns, objects and records.
void writeMif(const std::string& base, const std::string& columns, const std::string& objects,
              const std::string& records) {
    writeFile(base + ".mif", std::string("Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n") +
                                 kCoordSys + columns + "Data\n\n" + objects);
    writeFile(base + ".mid", records);
}

// One profile line: its label, table name and vertices.
struct ProfileCase {
    std::string label, table;
    std::vector<std::string> vertices;
};

const std::vector<ProfileCase> kProfiles = {
    {"East", "lines_East.csv", {"1002.5", "2031", "1140", "2031"}},
    {"North", "lines_North.csv", {"1061", "2003", "1061", "2115"}},
    {"Diagonal", "lines_Diagonal.csv", {"1010", "2010", "1090", "2090", "1130", "2070"}},
    {"Partly", "lines_Partly.csv", {"950", "2050", "1080", "2050"}},
    {"Off", "lines_Off.csv", {"500", "500", "600", "600"}},
    {"sub/Reach", "lines_sub_Reach.csv", {"1020", "2100", "1020", "2020"}},
    {"East", "lines_East_2.csv", {"1140", "2060", "1002.5", "2060"}},
};

std::string profileObjects() {
    std::string objects;
    for (const ProfileCase& c : kProfiles) {
        const std::vector<std::string>& v = c.vertices;
        if (c.label == "North") {  // a two-vertex Line object
            objects += "Line " + v[0] + " " + v[1] + " " + v[2] + " " + v[3] + "\n";
            continue;
        }
        objects += "Pline " + std::to_string(v.size() / 2) + "\n";
        for (std::size_t k = 0; k < v.size(); k += 2) objects += v[k] + " " + v[k + 1] + "\n";
    }
    // A point and a region are passed over.
    objects += "Point 1050 2050\nRegion 1\n4\n1000 2000\n1010 2000\n1010 2010\n1000 2000\n";
    return objects;
}

std::string profileRecords() {
    std::string records;
    for (const ProfileCase& c : kProfiles) records += "\"" + c.label + "\",7\n";
    return records + "\"Point\",1\n\"Region\",2\n";
}

class Lines : public ::testing::Test {
public:
    void SetUp() override {
        writeDem(dir.str());
        writeMif(file("lines"), "Columns 2\n  Label Char(50)\n  Id Integer\n", profileObjects(),
                 profileRecords());
    }
    gmtest::RunResult run(const std::vector<std::string>& args) {
        gmtest::RunResult r = gmtest::runGridmorph(args, dir.str(), 30);
        EXPECT_FALSE(r.timedOut);
        return r;
    }
    std::string file(const std::string& name) const { return dir.file(name); }
    std::string reference(const std::vector<std::string>& args) {
        std::vector<std::string> all{gmtest::dataPath("lines/lines_reference.py")};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram(python, all, dir.str()).out;
    }
    std::string ogrinfo(const std::vector<std::string>& args) {
        return runProgram(gmtest::toolPath("ogrinfo"), args, dir.str()).out;
    }
    // The shapefile twin of a MIF layer, made by GDAL.
    bool shapefileOf(const std::string& mif, const std::string& shp) {
        if (!gmtest::haveTool("ogr2ogr")) return false;
        const gmtest::RunResult r =
            runProgram(gmtest::toolPath("ogr2ogr"),
                       {"-f", "ESRI Shapefile", "-skipfailures", "-nlt", "LINESTRING", shp, mif}, dir.str());
        std::filesystem::remove(file(std::filesystem::path(shp).replace_extension(".cpg").string()));
        writeFile(file(std::filesystem::path(shp).replace_extension(".prj").string()), kPrj);
        return r.status == 0;
    }
    void expectTablesMatchReference(const std::string& spacing, const std::string& distance) {
        for (const ProfileCase& c : kProfiles) {
            std::vector<std::string> args{"lp", c.table, "dem.asc", spacing, distance};
            args.insert(args.end(), c.vertices.begin(), c.vertices.end());
            EXPECT_EQ(reference(args), "OK\n") << c.table << "\n" << readFile(file(c.table));
        }
    }
    TempDir dir;
    std::string python = gmtest::pythonWithGdal();
};

// ---- Long profiles ----

TEST_F(Lines, ProfilesAgainstTheReferenceWithTheCheckLayer) {
    const gmtest::RunResult r = run({"-b", "-lp", "lines.mif", "dem.asc", "-lpmd20", "-cpsd30", "-check"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(
        r.out,
        "\nUsing a spacing along the line of 20.\n   Use -lpmd<distance> input argument to modify.\n"));
    EXPECT_TRUE(contains(r.out, "\nUsing search distance of 30.\n"));
    EXPECT_TRUE(contains(r.out, "\nPolyline 1 with 2 nodes...\n"));
    EXPECT_TRUE(contains(r.out, "\nPolyline 7 with 2 nodes...\n"));
    EXPECT_FALSE(contains(r.out, "Polyline 8"));  // the point and the region are passed over
    EXPECT_TRUE(contains(r.out,
                         "WARNING - The label sub/Reach holds a folder separator, drive or control "
                         "character; its table is named with sub_Reach"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "WARNING - Line 7 (label East) would write the table of an earlier line; its table "
                         "is lines_East_2.csv."));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "lines_sub"));

    // East: 137.5 m at 20 m gives 7 parts; the header and the first vertex exactly.
    const std::string east = readFile(file("lines_East.csv"));
    EXPECT_EQ(
        east.substr(0, east.find('\n', 46) + 1),
        "\"Chainage\",\"Invert\",\"Left Bank\",\"Right Bank\"\n        0.00,  51.250,  56.750,  53.250\n");
    EXPECT_EQ(occurrences(east, "\n"), 1 + 8);
    // Wholly off the grid: every value missing, written as the missing values in full.
    const std::string off = readFile(file("lines_Off.csv"));
    EXPECT_TRUE(contains(off, "\n        0.00,99999.000,-99999.000,-99999.000\n")) << off;
    EXPECT_EQ(occurrences(off, ",99999.000,-99999.000,-99999.000\n"), 9);  // 141.4 m: 7 points inserted
    EXPECT_FALSE(contains(off, "*")) << off;
    // ... and said, once, naming the line: the others take values (Partly off the grid among them).
    EXPECT_TRUE(contains(r.out,
                         "\n\nWARNING - No sample point of the line takes a value from the grid dem.asc.\n"
                         "   In object 5 of GIS layer: lines.mif\n"))
        << r.out;
    EXPECT_EQ(occurrences(r.out, "WARNING - No "), 1) << r.out;
    if (python.empty()) GTEST_SKIP() << "no Python with numpy and GDAL";
    expectTablesMatchReference("20", "30");

    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string summary = ogrinfo({"-al", "-so", "lines_LP_check.mif"});
    EXPECT_TRUE(contains(summary, "Elevation: Real")) << summary;
    EXPECT_TRUE(contains(summary, "Type: String (250.0)")) << summary;
    EXPECT_TRUE(contains(summary, "Chainage: Real")) << summary;
    const std::string all = ogrinfo({"-al", "-q", "lines_LP_check.mif"});
    // The cross line of East's first vertex: wi = 4 samples of 5 m each side, right (south) first;
    // the bank lines run wb = 7 samples from the vertex.
    EXPECT_TRUE(contains(all, "LINESTRING (1002.5 2011.0,1002.5 2051.0)")) << all.substr(0, 2000);
    EXPECT_TRUE(contains(all, "LINESTRING (1002.5 2031.0,1002.5 2066.0)"));
    EXPECT_TRUE(contains(all, "LINESTRING (1002.5 2031.0,1002.5 1996.0)"));
    EXPECT_TRUE(contains(all, "Type (String) = Left Bank")) << all.substr(0, 2000);
    EXPECT_TRUE(contains(all, "Label (String) = sub/Reach"));
    // The invert of East's first vertex: the centre of the lowest cell (row 2, the southernmost
    // the cross line reaches); its banks at the sample points.
    const std::size_t invert = all.find(
        "Elevation (Real) = 51.25\n  Type (String) = Invert\n  Label (String) = East\n"
        "  Chainage (Real) = 0\n");
    ASSERT_NE(invert, std::string::npos);
    EXPECT_EQ(all.find("POINT (1002.5 2007.5)", invert), all.find("POINT", invert));
}

// A layer none of whose lines takes a value from the grid (here moved 50 km east, as into the
// next zone) is said once, with its extent and the grid's, once every line is searched; the tables
// are written as before, of missing values. In a layer that takes values, a line partly or wholly
// off the grid is said by itself, with its points that take none: a point whose invert or either
// bank takes none (a bank's search that crosses the grid's edge, or meets only NODATA) counts. A
// line of zero length is said as it is read; its table holds its two ends at chainage 0.
TEST_F(Lines, ProfilesOfALayerOffTheGridAreSaidOnce) {
    std::string objects;
    for (const ProfileCase& c : {kProfiles[0], kProfiles[2]}) {
        objects += "Pline " + std::to_string(c.vertices.size() / 2) + "\n";
        for (std::size_t k = 0; k < c.vertices.size(); k += 2) {
            std::ostringstream x;
            x.precision(15);
            x << std::stod(c.vertices[k]) + 50000.0;
            objects += x.str() + " " + c.vertices[k + 1] + "\n";
        }
    }
    writeMif(file("moved"), "Columns 1\n  Label Char(10)\n", objects, "\"East\"\n\"Diagonal\"\n");
    // A drain along the north edge, its first two points beyond it: their left (north) bank's
    // search finds nothing, their invert and right bank are found.
    writeMif(file("north"), "Columns 1\n  Label Char(10)\n", "Pline 2\n1030 2126\n1140 2110\n",
             "\"Drain\"\n");
    writeMif(file("dot"), "Columns 1\n  Label Char(10)\n",
             "Line 1061 2050 1061 2050\nPline 3\n1100 2060\n1100 2060\n1100 2060\n", "\"Dot\"\n\"Dots\"\n");
    const std::string nothingFound = ",99999.000,-99999.000,-99999.000\n";
    const std::string noLeftBank = ",-99999.000,";
    struct Case {
        std::string layer, said;
        int sayings;  // the WARNINGs that begin "No "
        int partly;   // the lines said for some of their points
        std::string table;
        std::vector<std::pair<std::string, int>> rows;  // texts of the table and the rows holding each
        bool saidOnceSearched = true;                   // after the last line's search
    };
    for (const Case& c : std::vector<Case>{
             {"moved.mif",
              "\n\nWARNING - No object of GIS layer moved.mif takes a value from the grid dem.asc.\n"
              "   The layer spans x 51002.5 to 51140., y 2010. to 2090.\n"
              "   The grid spans x 1000. to 1150., y 2000. to 2120.\n",
              1,
              0,
              "moved_East.csv",
              {{nothingFound, 8}}},
             // Partly (object 4) starts 50 m west of the grid: its first three points find nothing
             // within 30 m; Off (object 5) lies wholly beyond the grid; the first point of sub/Reach
             // (object 6) lies in the NODATA corner, which its right bank's search does not leave.
             {"lines.mif",
              "\n\nWARNING - 3 of the 8 sample points of the line take no value from the grid dem.asc.\n"
              "   In object 4 of GIS layer: lines.mif\n"
              "\nWARNING - No sample point of the line takes a value from the grid dem.asc.\n"
              "   In object 5 of GIS layer: lines.mif\n"
              "\nWARNING - 1 of the 6 sample points of the line takes no value from the grid dem.asc.\n"
              "   In object 6 of GIS layer: lines.mif\n",
              1,
              1,
              "lines_Partly.csv",
              {{nothingFound, 3}}},
             {"north.mif",
              "\n\nWARNING - 2 of the 7 sample points of the line take no value from the grid dem.asc.\n"
              "   In object 1 of GIS layer: north.mif\n",
              0,
              1,
              "north_Drain.csv",
              {{noLeftBank, 2}, {nothingFound, 0}}},
             {"dot.mif",
              "\n\nWARNING - The line has zero length (every vertex at x 1061., y 2050.).\n"
              "   In object 1 of GIS layer: dot.mif\n",
              0,
              0,
              "dot_Dot.csv",
              {{"\n        0.00,", 2}, {noLeftBank, 0}},
              false},
         }) {
        SCOPED_TRACE(c.layer);
        const gmtest::RunResult r = run({"-b", "-lp", c.layer, "dem.asc", "-lpmd20", "-cpsd30", "-check"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, c.said)) << r.out;
        EXPECT_EQ(occurrences(r.out, "WARNING - No "), c.sayings) << r.out;
        EXPECT_EQ(occurrences(r.out, " take no value from the grid "), c.partly) << r.out;
        if (c.saidOnceSearched) {
            EXPECT_GT(r.out.find(c.said), r.out.rfind("Extracting elevations...")) << r.out;
        }
        const std::string table = readFile(file(c.table));
        for (const auto& [text, count] : c.rows) EXPECT_EQ(occurrences(table, text), count) << text << table;
    }
}

TEST_F(Lines, ProfilesOfAShapefileWithAnOutNameAndABinaryGrid) {
    if (!shapefileOf("lines.mif", "lines.shp")) GTEST_SKIP() << "ogr2ogr is not installed";
    std::filesystem::create_directory(dir.path() / "out");
    const gmtest::RunResult r =
        run({"-b", "-lp", "lines.shp", "demf.flt", "-lpmd20", "-cpsd30", "-check", "-out", "out/prof"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nUsing specified output file: out/prof\n   Appending file extension - revised "
                         "file: out/prof.shp\n"));
    EXPECT_TRUE(contains(r.out, "\nUsing specified output file: out/prof.shp\n"));
    // The same tables as from the MIF layer and the ASCII grid.
    const gmtest::RunResult m = run({"-b", "-lp", "lines.mif", "dem.asc", "-lpmd20", "-cpsd30"});
    ASSERT_EQ(m.status, 0) << m.out;
    for (const ProfileCase& c : kProfiles) {
        const std::string table = "out/prof" + c.table.substr(5);
        EXPECT_EQ(readFile(file(table)), readFile(file(c.table))) << table;
    }
    EXPECT_EQ(readFile(file("out/prof_P.prj")), std::string(kPrj) + "\n");
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string lines = ogrinfo({"-al", "-so", "out/prof_L.shp"});
    const std::string points = ogrinfo({"-al", "-so", "out/prof_P.shp"});
    // Every vertex has 3 search lines; the Off line finds nothing, so has no points.
    EXPECT_TRUE(contains(lines, "Geometry: Line String")) << lines;
    EXPECT_TRUE(contains(points, "Label: String (250.0)")) << points;
    const std::string full = ogrinfo({"-al", "-q", "out/prof_P.shp"});
    EXPECT_FALSE(contains(full, "Label (String) = Off")) << full.substr(0, 1000);
    EXPECT_TRUE(contains(full, "Label (String) = Partly"));
}

// A projection file of several lines, as GDAL writes it, comes out of the run whole, and GDAL
// reads the output layer's projection from it.
TEST_F(Lines, AProjectionOfSeveralLinesIsKeptWhole) {
    if (!shapefileOf("lines.mif", "lines.shp")) GTEST_SKIP() << "ogr2ogr is not installed";
    const std::string pretty =
        "PROJCS[\"unnamed\",\n    GEOGCS[\"GCS_unnamed\",\n        DATUM[\"D_GDA_1994\",\n"
        "            SPHEROID[\"GRS_80\",6378137.0,298.257222101]],\n        PRIMEM[\"Greenwich\",0.0],\n"
        "        UNIT[\"Degree\",0.0174532925199433]],\n    PROJECTION[\"Transverse_Mercator\"],\n"
        "    PARAMETER[\"False_Easting\",500000.0],\n    PARAMETER[\"False_Northing\",10000000.0],\n"
        "    PARAMETER[\"Central_Meridian\",153.0],\n    PARAMETER[\"Scale_Factor\",0.9996],\n"
        "    PARAMETER[\"Latitude_Of_Origin\",0.0],\n    UNIT[\"Meter\",1.0]]\n";
    writeFile(file("lines.prj"), pretty);
    std::filesystem::create_directory(dir.path() / "out");
    const gmtest::RunResult r = run({"-b", "-lp", "lines.shp", "dem.asc", "-check", "-out", "out/prof"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nshp Projection: PROJCS[\"unnamed\",\n")) << r.out;
    EXPECT_EQ(readFile(file("out/prof_P.prj")), pretty);
    EXPECT_EQ(readFile(file("out/prof_L.prj")), pretty);
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string info = ogrinfo({"-so", "out/prof_P.shp", "prof_P"});
    EXPECT_TRUE(contains(info, "Layer SRS WKT:\nPROJCRS[")) << info;
    EXPECT_TRUE(contains(info, "METHOD[\"Transverse Mercator\"")) << info;
    EXPECT_TRUE(contains(info, "PARAMETER[\"False northing\",10000000")) << info;
}

// A label holding control characters (a terminal escape among them): "_" in their place in the
// table's name, "?" on the console; none reaches a file name or the console.
TEST_F(Lines, ControlCharactersInALabel) {
    writeMif(file("ctl"), "Columns 2\n  Label Char(20)\n  Id Integer\n", "Line 1010 2020 1050 2020\n",
             "\"a\x01"
             "b\x1b[31m\",1\n");
    const gmtest::RunResult r = run({"-b", "-lp", "ctl.mif", "dem.asc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(gmtest::fileExists(file("ctl_a_b_[31m.csv")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find_first_of("\x01\x1b"), std::string::npos)
            << entry.path();
    }
    EXPECT_EQ(r.out.find_first_of("\x01\x1b"), std::string::npos) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - The label a?b?[31m holds a folder separator, drive or control "
                         "character; its table is named with a_b_[31m to stay in the output folder.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "processing of LP line: a?b?[31m\n")) << r.out;
}

TEST_F(Lines, ProfileSpacingKeepsShortSegmentsAndWarnsAtDuplicateVertices) {
    // A line with a vertex given twice: the second is a duplicate inner vertex. A second line
    // whose label field is empty.
    writeMif(file("dup"), "Columns 2\n  Label Char(10)\n  Id Integer\n",
             "Pline 4\n1010 2010\n1030 2010\n1030 2010\n1050 2010\nLine 1010 2020 1050 2020\n",
             "\"Dup\",1\n,2\n");
    const gmtest::RunResult r = run({"-lp", "dup.mif", "dem.asc", "-lpmd25"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(
        r.out,
        "\nWARNING - Duplicate Vertices along line.  This may cause issues with determining angles.\n"
        "  Profile: Dup Chainage: 20. Calculated Distance: 0.\n"))
        << r.out;
    const std::string table = readFile(file("dup_Dup.csv"));
    EXPECT_EQ(occurrences(table, "\n"), 5);  // segments of 20 m keep their vertices
    EXPECT_TRUE(contains(table, "\n       20.00,")) << table;
    EXPECT_TRUE(contains(table, "\n       40.00,")) << table;
    EXPECT_TRUE(contains(r.out, "\nWARNING - Line 2 has no label; its table is labelled Line2.\n")) << r.out;
    EXPECT_TRUE(gmtest::fileExists(file("dup_Line2.csv")));
}

TEST_F(Lines, ProfileValuesTooWideForTheirFieldsAreKept) {
    // Elevations in feet above 10000 and one deep cell: found values never become asterisks.
    writeFile(file("high.asc"),
              "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n"
              "12345.5 12345.5 12345.5\n12345.5 -123456.5 12345.5\n12345.5 12345.5 12345.5\n");
    writeMif(file("one"), "Columns 1\n  Label Char(10)\n", "Line 20 20 30 20\n", "\"Hi\"\n");
    const gmtest::RunResult r = run({"-b", "-lp", "one.mif", "high.asc", "-lpmd100", "-cpsd20", "-check"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(file("one_Hi.csv")),
              "\"Chainage\",\"Invert\",\"Left Bank\",\"Right Bank\"\n"
              "        0.00,-123456.500,12345.500,12345.500\n"
              "       10.00,12345.500,12345.500,12345.500\n");
    const std::string mid = readFile(file("one_LP_check.mid"));
    EXPECT_TRUE(contains(mid, "-123456.500,\"Invert\",\"Hi\",       0.000\n")) << mid;
    EXPECT_FALSE(contains(mid, "*")) << mid;

    // Every level is a value, whatever its size: an invert above 99999 (a DEM in millimetres) and
    // banks below -99999 are found as any other; 99999 and -99999 mark only a point without one.
    struct Case {
        std::string around, centre;  // the values of the eight outer cells and of the centre
        std::string table;
    };
    for (const Case& c : std::vector<Case>{
             {"123456.5", "100000.5",
              "        0.00,100000.500,123456.500,123456.500\n"
              "       10.00,123456.500,123456.500,123456.500\n"},
             {"-123456.5", "-150000.5",
              "        0.00,-150000.500,-123456.500,-123456.500\n"
              "       10.00,-123456.500,-123456.500,-123456.500\n"},
         }) {
        SCOPED_TRACE(c.centre);
        const std::string& a = c.around;
        writeFile(file("mm.asc"),
                  "ncols 3\nnrows 3\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n" + a + " " +
                      a + " " + a + "\n" + a + " " + c.centre + " " + a + "\n" + a + " " + a + " " + a +
                      "\n");
        const gmtest::RunResult mm = run({"-b", "-lp", "one.mif", "mm.asc", "-lpmd100", "-cpsd20"});
        ASSERT_EQ(mm.status, 0) << mm.out;
        EXPECT_FALSE(contains(mm.out, "take no value")) << mm.out;
        EXPECT_EQ(readFile(file("one_Hi.csv")),
                  "\"Chainage\",\"Invert\",\"Left Bank\",\"Right Bank\"\n" + c.table);
    }
}

// ---- Breaklines ----

// Z, spacing, width, options; the vertices.
struct BreaklineCase {
    std::string record;
    std::vector<std::string> vertices;
};

const std::vector<BreaklineCase> kBreaklines = {
    {"0,0,0,\"\"", {"990", "2031", "1040", "2031"}},       // one cell, spacing 0, crossing the west edge
    {"0,12,3,\"Max\"", {"1012", "2012", "1080", "2080"}},  // four cells, diagonal
    {"0,10,7.5,\"Perp Max\"", {"1061", "2003", "1061", "2090"}},  // transect, m = 1, due north
    {"0,15,12,\"perp\"", {"1030", "2050", "1120", "2050"}},  // transect mean across the channel, due east
    {"0,20,14,\"min\"", {"1040", "2040", "1100", "2080"}},   // buffer minimum
    {"0,20,14,\"\"", {"1005", "2095", "1040", "2095"}},      // buffer over the NODATA block and the edge
    {"0,0,0,\"\"", {"500", "500", "600", "600"}},            // wholly off the DEM
};

std::string breaklineObjects() {
    std::string objects;
    for (const BreaklineCase& c : kBreaklines) {
        objects += "Pline " + std::to_string(c.vertices.size() / 2) + "\n";
        for (std::size_t k = 0; k < c.vertices.size(); k += 2)
            objects += c.vertices[k] + " " + c.vertices[k + 1] + "\n";
    }
    return objects + "Point 1050 2050\n";
}

std::string breaklineRecords() {
    std::string records;
    for (const BreaklineCase& c : kBreaklines) records += c.record + "\n";
    return records + "0,0,0,\"\"\n";
}

const char* kZshColumns = "Columns 4\n  Z Float\n  dZ Float\n  Width Float\n  Options Char(20)\n";

TEST_F(Lines, BreaklinesAgainstTheReferenceInBothFormats) {
    writeMif(file("2d_zsh_M01_L"), kZshColumns, breaklineObjects(), breaklineRecords());
    const gmtest::RunResult r = run({"-b", "-brkline", "2d_zsh_M01_L.mif", "dem.asc", "-check"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProcessing -brkline option... \n"));
    EXPECT_TRUE(contains(r.out, "\nExtracting elevations along breakline file: 2d_zsh_M01_L.mif\n"));
    EXPECT_TRUE(contains(r.out,
                         "\nPolyline 7 with 2 nodes...\nInserting vertices along line.\n   Done.\n"
                         "Extracting elevations ...\n\n"));
    // Outside vertices are skipped with a warning: 2 of the first line, 2 of the last, and the
    // buffer windows of the sixth that leave the DEM.
    EXPECT_GE(occurrences(r.out, "WARNING - Vertex is outside of DEM, no elevation point written."), 4)
        << r.out;
    const std::string mid = readFile(file("2d_zsh_M01_L_brkline.mid"));
    EXPECT_EQ(occurrences(mid, "99999.000"), 7) << mid;  // the lines alone: no 99999 elevation points
    EXPECT_TRUE(contains(mid, "       99999.000,   0.000,  14.000,\"min\"\n")) << mid;  // the line itself
    if (python.empty()) GTEST_SKIP() << "no Python with numpy and GDAL";
    EXPECT_EQ(reference({"brkline", "2d_zsh_M01_L.mif", "2d_zsh_M01_L_brkline.mif", "dem.asc"}), "OK\n");

    // The shapefile twin: "_L" leaves the names; points and lines in their own sets.
    ASSERT_TRUE(shapefileOf("2d_zsh_M01_L.mif", "2d_zsh_M01_L.shp"));
    const gmtest::RunResult s = run({"-b", "-brkline", "2d_zsh_M01_L.shp", "dem.asc", "-check"});
    ASSERT_EQ(s.status, 0) << s.out;
    EXPECT_EQ(reference({"brkline", "2d_zsh_M01_L.shp", "2d_zsh_M01_brkline_P.shp,2d_zsh_M01_brkline_L.shp",
                         "dem.asc"}),
              "OK\n");
    EXPECT_EQ(readFile(file("2d_zsh_M01_brkline_P.prj")), std::string(kPrj) + "\n");
    const std::string out = ogrinfo({"-al", "-so", "2d_zsh_M01_brkline_P.shp"});
    EXPECT_TRUE(contains(out, "Options: String (20.0)")) << out;
    EXPECT_TRUE(contains(out, "dZ: Real")) << out;
    // Check layer: one region per buffer vertex (lines 5 and 6: 5 + 3 vertices), one transect line
    // per transect vertex (lines 3 and 4: 10 + 8), points for the Max transect's cells.
    const std::string regions = ogrinfo({"-al", "-so", "2d_zsh_M01_check_R.shp"});
    EXPECT_TRUE(contains(regions, "Feature Count: 8")) << regions;
    EXPECT_TRUE(contains(regions, "Count: Integer")) << regions;
    const std::string transects = ogrinfo({"-al", "-so", "2d_zsh_M01_check_L.shp"});
    EXPECT_TRUE(contains(transects, "Feature Count: 18")) << transects;
    const std::string regionData = ogrinfo({"-al", "-q", "2d_zsh_M01_check_R.shp"});
    EXPECT_TRUE(contains(regionData, "Z (Real) = 99999")) << regionData;  // a window off the DEM
    EXPECT_TRUE(contains(regionData, "Count (Integer) = 0")) << regionData;
}

TEST_F(Lines, BreaklineDuplicateVertexPausesOncePerLineAndNeverInBatchMode) {
    writeMif(file("dup"), kZshColumns, "Pline 5\n1010 2030\n1030 2030\n1030 2030\n1030 2030\n1050 2030\n",
             "0,0,12,\"Perp\"\n");
    const gmtest::RunResult r = run({"-brkline", "dup.mif", "dem.asc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(occurrences(r.out, "WARNING - Duplicate Vertices along line."), 2) << r.out;
    EXPECT_EQ(occurrences(r.out, "Press Enter to Continue"), 1) << r.out;
    const gmtest::RunResult b = run({"-b", "-brkline", "dup.mif", "dem.asc"});
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_EQ(occurrences(b.out, "Press Enter"), 0) << b.out;
}

// ---- The grid's own lines ----

// One case drawn in cells on three grids: cell size 0.5 at origin 0, and 0.1 and 0.2 at a map
// origin, where neither the cell size nor the corners are exact in binary. Positions are written
// as a GIS writes them from the header (corner + cells x cell size, shortest decimal).
struct GridFrameCase {
    std::string tag, cellsize;
    double cs, xll, yll;
};
const std::vector<GridFrameCase> kFrames = {
    {"half", "0.5", 0.5, 0.0, 0.0},
    {"tenth", "0.1", 0.1, 271000.0, 5862000.0},
    {"fifth", "0.2", 0.2, 271000.0, 5862000.0},
};

std::string mapNumber(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// A 12 x 12 DEM whose cell (row, col) holds 100 row + col, so that a value names its cell.
void writeCellDem(const std::string& name, const GridFrameCase& f) {
    std::string text = "ncols 12\nnrows 12\nxllcorner " + mapNumber(f.xll) + "\nyllcorner " +
                       mapNumber(f.yll) + "\ncellsize " + f.cellsize + "\nNODATA_value -9999\n";
    for (int row = 12; row >= 1; --row) {
        for (int col = 1; col <= 12; ++col) text += std::to_string(100 * row + col) + (col < 12 ? " " : "\n");
    }
    writeFile(name, text);
}

// A polyline of vertices given in cells (u, v pairs) as MIF text on frame f.
std::string plineInCells(const GridFrameCase& f, const std::vector<double>& uv) {
    std::string text = "Pline " + std::to_string(uv.size() / 2) + "\n";
    for (std::size_t k = 0; k < uv.size(); k += 2)
        text += mapNumber(f.xll + uv[k] * f.cs) + " " + mapNumber(f.yll + uv[k + 1] * f.cs) + "\n";
    return text;
}

// Every field of every line but the `skip`th (0-based) of a comma-separated text.
std::string withoutField(const std::string& text, std::size_t skip) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (std::size_t k = 0; std::getline(fields, field, ','); ++k) {
            if (k != skip) out += field + ",";
        }
        out += "\n";
    }
    return out;
}

// Profiles and breaklines drawn along cell centres and through cell corners take the same cells
// at any cell size and origin: the lines of the grid are those its header gives.
TEST_F(Lines, SameCellsAtAnyCellSizeAndOrigin) {
    struct Profile {
        std::string label;
        std::vector<double> uv;
        std::string firstRow;  // invert, left bank, right bank of the first vertex
        std::size_t rows;      // vertices (7 cells at a spacing of 1 give 8 parts)
    };
    const std::vector<Profile> profiles = {
        // Due east along the centres of row 6: the cross line runs north, its samples on centres.
        {"East", {2.5, 5.5, 9.5, 5.5}, " 403.000, 903.000, 603.000", 9},
        // Due south along the centres of column 5: the cross line runs east.
        {"South", {4.5, 9.5, 4.5, 2.5}, "1003.000,1008.000,1005.000", 9},
    };
    struct Breakline {
        std::string record;  // Z, spacing, width in cells (scaled), options
        std::vector<double> uv;
        std::string z;  // the elevation of the first vertex
    };
    const std::vector<Breakline> breaklines = {
        {"1|\"\"", {3, 3, 6, 3}, "353.500"},                  // four cells meeting at a corner
        {"4|\"Min\"", {5.5, 6.5, 8.5, 6.5}, "605.000"},       // a centre on the buffer's south corner: out
        {"3|\"Perp Min\"", {2.5, 5.5, 9.5, 5.5}, "403.000"},  // a transect along the centres
    };
    std::vector<std::string> tables(profiles.size()), points;
    for (const GridFrameCase& f : kFrames) {
        SCOPED_TRACE(f.tag);
        writeCellDem(file("dem_" + f.tag + ".asc"), f);
        std::string objects, records;
        for (const Profile& p : profiles) {
            objects += plineInCells(f, p.uv);
            records += "\"" + p.label + "\",1\n";
        }
        writeMif(file("lp_" + f.tag), "Columns 2\n  Label Char(50)\n  Id Integer\n", objects, records);
        const gmtest::RunResult r = run({"-b", "-lp", "lp_" + f.tag + ".mif", "dem_" + f.tag + ".asc",
                                         "-lpmd" + mapNumber(f.cs), "-cpsd" + mapNumber(2 * f.cs)});
        ASSERT_EQ(r.status, 0) << r.out;
        for (std::size_t k = 0; k < profiles.size(); ++k) {
            // The chainage scales with the cell size; the values name the cells.
            const std::string table =
                withoutField(readFile(file("lp_" + f.tag + "_" + profiles[k].label + ".csv")), 0);
            EXPECT_EQ(static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')),
                      profiles[k].rows + 1)
                << profiles[k].label << "\n"
                << table;
            EXPECT_TRUE(contains(table, "\n" + profiles[k].firstRow + ",\n")) << profiles[k].label << "\n"
                                                                              << table;
            if (f.tag == "half") tables[k] = table;
            EXPECT_EQ(table, tables[k]) << profiles[k].label;
        }

        objects.clear(), records.clear();
        for (const Breakline& b : breaklines) {
            objects += plineInCells(f, b.uv);
            const std::size_t bar = b.record.find('|');
            records += "0,0," + mapNumber(std::stod(b.record.substr(0, bar)) * f.cs) + "," +
                       b.record.substr(bar + 1) + "\n";
        }
        writeMif(file("zsh_" + f.tag), kZshColumns, objects, records);
        const gmtest::RunResult z = run({"-b", "-brkline", "zsh_" + f.tag + ".mif", "dem_" + f.tag + ".asc"});
        ASSERT_EQ(z.status, 0) << z.out;
        // The Z and options of every point and line written (the width scales with the cell size).
        const std::string out =
            withoutField(withoutField(readFile(file("zsh_" + f.tag + "_brkline.mid")), 2), 1);
        for (const Breakline& b : breaklines)
            EXPECT_TRUE(contains(out, b.z + ",")) << b.record << "\n" << out;
        points.push_back(out);
        EXPECT_EQ(out, points.front());
    }
}

// ---- Error ends ----

struct ErrorCase {
    std::string name;
    std::vector<std::string> args;
    std::string message;
};

// A line with a vertex that is no finite number has no chainage, direction or place: it is
// skipped with a warning (as a line of one vertex is) instead of writing NaN into the outputs.
TEST_F(Lines, LinesWithAVertexThatIsNoNumberAreSkipped) {
    const std::string objects =
        "Pline 3\n1010 2010\nnan 2010\n1050 2010\nLine 1010 2020 inf 2020\nLine 1010 2020 1050 2020\n";
    writeMif(file("nanlp"), "Columns 1\n  Label Char(10)\n", objects, "\"Bad\"\n\"Inf\"\n\"Good\"\n");
    const gmtest::RunResult r = run({"-b", "-lp", "nanlp.mif", "dem.asc", "-check"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out, "\nWARNING - Line Bad has a vertex that is not a finite number and is skipped.\n"))
        << r.out;
    EXPECT_TRUE(
        contains(r.out, "\nWARNING - Line Inf has a vertex that is not a finite number and is skipped.\n"))
        << r.out;
    EXPECT_FALSE(gmtest::fileExists(file("nanlp_Bad.csv")));
    EXPECT_FALSE(gmtest::fileExists(file("nanlp_Inf.csv")));
    EXPECT_TRUE(gmtest::fileExists(file("nanlp_Good.csv")));
    EXPECT_FALSE(
        contains(readFile(file("nanlp_LP_check.mif")) + readFile(file("nanlp_LP_check.mid")), "NaN"));

    writeMif(file("nanbrk"), kZshColumns, objects, "0,0,0,\"\"\n0,0,0,\"\"\n0,0,0,\"\"\n");
    const gmtest::RunResult b = run({"-b", "-brkline", "nanbrk.mif", "dem.asc", "-check"});
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_TRUE(
        contains(b.out, "\nWARNING - Line 1 has a vertex that is not a finite number and is skipped.\n"))
        << b.out;
    EXPECT_TRUE(
        contains(b.out, "\nWARNING - Line 2 has a vertex that is not a finite number and is skipped.\n"))
        << b.out;
    const std::string written = readFile(file("nanbrk_brkline.mif")) + readFile(file("nanbrk_check.mif"));
    EXPECT_FALSE(contains(written, "NaN")) << written;
    EXPECT_FALSE(contains(written, "Inf")) << written;
    EXPECT_TRUE(contains(readFile(file("nanbrk_brkline.mif")), "Pline")) << written;
}

TEST_F(Lines, ErrorEndsHaveStatusOne) {
    writeMif(file("multi"), "Columns 1\n  Label Char(10)\n",
             "Pline Multiple 2\n2\n1010 2010\n1020 2010\n2\n1010 2020\n1020 2020\n", "\"M\"\n");
    writeMif(file("blank"), "Columns 1\n  Label Char(10)\n", "Pline 2\n1010 2010\n1020 2010\n", "\n");
    writeMif(file("quote"), "Columns 1\n  Label Char(10)\n", "Pline 2\n1010 2010\n1020 2010\n", "\"abc\n");
    writeMif(file("short"), kZshColumns, "Pline 2\n1010 2010\n1020 2010\n", "0,0,0\n");
    writeMif(file("badz"), kZshColumns, "Pline 2\n1010 2010\n1020 2010\n", "0,abc,0,\"\"\n");
    // A width that is no finite number would be written into the output layer as NaN or Inf.
    writeMif(file("nanw"), kZshColumns, "Pline 2\n1010 2010\n1020 2010\n", "0,0,nan,\"\"\n");
    writeMif(file("long"), kZshColumns, "Pline 2\n0 0\n100000 0\n", "0,0.5,0,\"\"\n");
    writeMif(file("longlp"), "Columns 1\n  Label Char(10)\n", "Pline 2\n0 0\n100000000 0\n", "\"L\"\n");
    writeFile(file("lines.csv"), "x\n");
    writeFile(file("noprj.shp"), "");
    const std::vector<ErrorCase> cases = {
        {"zero spacing",
         {"-b", "-lp", "lines.mif", "dem.asc", "-lpmd0"},
         "ERROR - The spacing along the line (-lpmd) must be greater than 0.  Read: 0."},
        {"negative spacing",
         {"-b", "-lp", "lines.mif", "dem.asc", "-lpmd-5"},
         "ERROR - The spacing along the line (-lpmd) must be greater than 0.  Read: -5."},
        {"lp without grid", {"-b", "-lp", "lines.mif"}, "ERROR - No valid files found."},
        {"lp csv layer",
         {"-b", "-lp", "lines.csv", "dem.asc"},
         "ERROR - Unable to determine gis file type, expecting .mif or .shp. File: lines.csv"},
        {"lp shapefile without prj",
         {"-b", "-lp", "noprj.shp", "dem.asc"},
         "ERROR - Projection file does not exist"},
        {"lp multiple polyline",
         {"-b", "-lp", "multi.mif", "dem.asc"},
         "\nERROR - Combined polylines not yet supported.  Please disaggregate.\n"},
        {"lp blank record",
         {"-b", "-lp", "blank.mif", "dem.asc"},
         "ERROR - Reading row       1 of .asc file"},
        {"lp unreadable label",
         {"-b", "-lp", "quote.mif", "dem.asc"},
         "\nERROR - Reading following line in classes file:\n\n\"abc\n\n"},
        // The spacing as the run announces it, "1.", with no second full stop after it.
        {"lp too many vertices",
         {"-b", "-lp", "longlp.mif", "dem.asc", "-lpmd1"},
         "\n\nERROR - Line L needs more than 1000000 vertices at a spacing along the line of 1.\n"
         "   Use a larger spacing (-lpmd<distance> input argument).\n"},
        {"lp too many vertices at a fractional spacing",
         {"-b", "-lp", "longlp.mif", "dem.asc", "-lpmd1.5"},
         "\n\nERROR - Line L needs more than 1000000 vertices at a spacing along the line of 1.5\n"
         "   Use a larger spacing (-lpmd<distance> input argument).\n"},
        {"lp check replacing its input",
         {"-b", "-lp", "lines.mif", "dem.asc", "-check", "-out", "lines.mif"},
         "would replace the input layer"},
        {"lp missing grid",
         {"-b", "-lp", "lines.mif", "nogrid.asc"},
         "ERROR - No valid file found for input: nogrid.asc"},
        {"brkline two grids",
         {"-b", "-brkline", "short.mif", "dem.asc", "demf.flt"},
         "ERROR - Only one input grid file supported."},
        {"brkline without grid", {"-b", "-brkline", "short.mif"}, "ERROR - No valid files found."},
        {"brkline short record",
         {"-b", "-brkline", "short.mif", "dem.asc"},
         "ERROR - Reading row       1 of .asc file"},
        {"brkline bad value",
         {"-b", "-brkline", "badz.mif", "dem.asc"},
         "ERROR - Reading following line in classes file:\n\n0,abc,0,\"\"\n"},
        {"brkline width not a number",
         {"-b", "-brkline", "nanw.mif", "dem.asc"},
         "ERROR - Reading following line in classes file:\n\n0,0,nan,\"\"\n"},
        {"brkline multiple polyline",
         {"-b", "-brkline", "multi.mif", "dem.asc"},
         "\nERROR - Combined polylines not yet supported.  Please disaggregate.\n"},
        {"brkline too many vertices",
         {"-b", "-brkline", "long.mif", "dem.asc"},
         "ERROR - Line 1 needs more than 100000 vertices at its spacing of 0.5"},
    };
    for (const ErrorCase& c : cases) {
        const gmtest::RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << c.name << "\n" << r.out;
    }
}

}  // namespace
