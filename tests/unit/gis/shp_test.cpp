// Shapefiles: the .shp/.shx/.prj/.dbf sets as written (byte layouts, sets per geometry, ring
// closing and orientation, replaced files), reading back (parts and points per call, reads in
// part that never lose their place), an independent reader (ogrinfo) on every set written,
// shapefiles written by ogr2ogr, and bad files that end the run with a clear error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/units.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/shp.h"
#include "shp_fixture.h"
#include "support/child_run.h"
#include "support/testutil.h"

namespace gm::gis::shptest {
namespace {

using gmtest::TempDir;

class ShpTest : public ShpFixture {
protected:
    TempDir dir;
    void SetUp() override {
        ShpFixture::SetUp();
        defineAttributes({{"Name", "Char", 20}, {"Count", "Integer", 0}});
        shpProjection() = kMgaProjection;
    }
    // The area of a ring of nodes x[b..e) (twice, positive when counter-clockwise).
    static double area2(const Got& g, size_t b, size_t e) {
        double s = 0;
        for (size_t i = b; i + 1 < e; ++i) s += g.x[i] * g.y[i + 1] - g.x[i + 1] * g.y[i];
        return s;
    }
};

TEST_F(ShpTest, OnePointGivesTheStandardByteLayout) {
    const std::string base = dir.file("pt.shp");
    writeGisLayer(base, "P", {item(&GisObject::point, {3, 4}, "\"a\",1")});
    const std::string shp = bytesOf(dir.file("pt_P.shp"));
    const std::string shx = bytesOf(dir.file("pt_P.shx"));
    ASSERT_EQ(shp.size(), 128u);
    ASSERT_EQ(shx.size(), 108u);
    for (const std::string* b : {&shp, &shx}) {
        EXPECT_EQ(int32At(*b, 0, true), 9994);
        EXPECT_EQ(int32At(*b, 28, false), 1000);
        EXPECT_EQ(int32At(*b, 32, false), 1);
        EXPECT_EQ(doubleAt(*b, 36), 3.0);
        EXPECT_EQ(doubleAt(*b, 44), 4.0);
        EXPECT_EQ(doubleAt(*b, 52), 3.0);
        EXPECT_EQ(doubleAt(*b, 60), 4.0);
    }
    EXPECT_EQ(int32At(shp, 24, true), 64);
    EXPECT_EQ(int32At(shp, 100, true), 1);
    EXPECT_EQ(int32At(shp, 104, true), 10);
    EXPECT_EQ(int32At(shp, 108, false), 1);
    EXPECT_EQ(doubleAt(shp, 112), 3.0);
    EXPECT_EQ(doubleAt(shp, 120), 4.0);
    EXPECT_EQ(int32At(shx, 24, true), 54);
    EXPECT_EQ(int32At(shx, 100, true), 50);
    EXPECT_EQ(int32At(shx, 104, true), 10);
    EXPECT_EQ(bytesOf(dir.file("pt_P.prj")), std::string(kMgaProjection) + "\n");
    const std::string dbf = bytesOf(dir.file("pt_P.dbf"));
    EXPECT_EQ(int32At(dbf, 4, false), 1);
    EXPECT_EQ(dbf.back(), '\x1a');
}

TEST_F(ShpTest, ASetWithoutRecordsKeepsItsFirstHeader) {
    writeGisLayer(dir.file("two.shp"), "PL", {item(&GisObject::point, {3, 4}, "\"a\",1")});
    const std::string shp = bytesOf(dir.file("two_L.shp"));
    ASSERT_EQ(shp.size(), 100u);
    EXPECT_EQ(int32At(shp, 24, true), 50);
    EXPECT_EQ(int32At(shp, 32, false), 3);
    EXPECT_EQ(doubleAt(shp, 36), 0.0);
    EXPECT_EQ(doubleAt(shp, 44), 0.0);
    EXPECT_EQ(doubleAt(shp, 52), -1.0);
    EXPECT_EQ(doubleAt(shp, 60), -1.0);
    EXPECT_EQ(bytesOf(dir.file("two_L.shx")).size(), 100u);
    const std::string dbf = bytesOf(dir.file("two_L.dbf"));
    EXPECT_EQ(int32At(dbf, 4, false), 0);
    EXPECT_EQ(dbf.back(), '\x1a');
    EXPECT_TRUE(readGisLayer(dir.file("two_L.shp")).empty());
}

TEST_F(ShpTest, EveryKindGoesToItsSetAndReadsBack) {
    writeGisLayer(
        dir.file("all.shp"), "PLR",
        {item(&GisObject::point, {3, 4}, "\"pt\",1"),
         item(&GisObject::multiPoint, {1, 1, 2, 2, 3, 5}, "\"mp\",2"),
         item(&GisObject::line, {0, 0, 3, 4}, "\"ln\",3"),
         item(&GisObject::pline, {0, 0, 10, 0, 10, 10}, "\"pl\",4"),
         item(&GisObject::plineMultiple, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, "\"pm\",5", {1, 3}),
         item(&GisObject::region, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0}, "\"rg\",6"),
         item(&GisObject::text, {7, 8, 0, 0, 1, 1}, "\"tx\",7"), item(&GisObject::none, {}, "\"no\",8")});
    // Points, multipoints and texts in _P; lines in _L; regions in _R; the null object in all.
    std::vector<Got> p = readGisLayer(dir.file("all_P.shp"));
    ASSERT_EQ(p.size(), 4u);
    EXPECT_TRUE(p[0].object.point);
    EXPECT_EQ(p[0].record, "\"pt\",       1");
    EXPECT_TRUE(p[1].object.multiPoint);
    EXPECT_EQ(p[1].object.itemCount, 3);
    EXPECT_EQ(p[1].x, (std::vector<double>{1, 2, 3}));  // one point per read
    EXPECT_EQ(p[1].y, (std::vector<double>{1, 2, 5}));
    EXPECT_TRUE(p[2].object.point);
    EXPECT_EQ(p[2].x, (std::vector<double>{7}));
    EXPECT_TRUE(p[3].object.none);
    EXPECT_EQ(p[3].record, "\"no\",       8");
    EXPECT_EQ(int32At(bytesOf(dir.file("all_P.shp")), 32, false), 1);

    std::vector<Got> l = readGisLayer(dir.file("all_L.shp"));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_TRUE(l[0].object.pline);  // a two-vertex line is a polyline of one part
    EXPECT_EQ(l[0].x, (std::vector<double>{0, 3}));
    EXPECT_TRUE(l[2].object.plineMultiple);
    EXPECT_FALSE(l[2].object.pline);
    EXPECT_EQ(l[2].partNodes, (std::vector<int>{2, 3}));
    EXPECT_EQ(l[2].object.nr, 2);
    EXPECT_TRUE(l[3].object.none);

    std::vector<Got> r = readGisLayer(dir.file("all_R.shp"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].object.region);
    EXPECT_EQ(r[0].nNodes, 6);
    EXPECT_TRUE(r[1].object.none);

    if (toolPath("ogrinfo").empty()) GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    const std::string op = ogrAll(dir.file("all_P.shp"));
    for (const char* want : {"POINT (3 4)", "MULTIPOINT ((1 1),(2 2),(3 5))", "POINT (7 8)",
                             "Name (String) = mp", "Count (Integer) = 7", "Name: String (20.0)",
                             "Count: Integer (8.0)", "Feature Count: 4", "MGA zone 55"}) {
        EXPECT_NE(op.find(want), std::string::npos) << want << "\n" << op;
    }
    const std::string ol = ogrAll(dir.file("all_L.shp"));
    for (const char* want : {"LINESTRING (0 0,3 4)", "LINESTRING (0 0,10 0,10 10)",
                             "MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4))", "Feature Count: 4"}) {
        EXPECT_NE(ol.find(want), std::string::npos) << want << "\n" << ol;
    }
    const std::string orr = ogrAll(dir.file("all_R.shp"));
    EXPECT_NE(orr.find("POLYGON ((0 0,0 1,1 1,1 0,0 0))"), std::string::npos) << orr;
}

TEST_F(ShpTest, RingsAreClosedOuterClockwiseAndHolesCounterClockwise) {
    // An outer ring counter-clockwise and open, a hole clockwise and open, an island in the hole
    // counter-clockwise and closed.
    writeGisLayer(dir.file("holes.shp"), "R",
                  {item(&GisObject::region,
                        {0, 0, 10, 0, 10, 10, 0, 10, 2, 2, 2, 8, 8, 8, 8, 2, 4, 4, 6, 4, 6, 6, 4, 6, 4, 4},
                        "\"h\",1", {1, 5, 9})});
    std::vector<Got> got = readGisLayer(dir.file("holes_R.shp"));
    ASSERT_EQ(got.size(), 1u);
    const Got& g = got[0];
    ASSERT_EQ(g.object.nr, 3);
    EXPECT_EQ(g.nNodes, 18);  // three closed rings of 5 vertices, each followed by a separator
    EXPECT_EQ((std::vector<int>{g.object.ir[0], g.object.ir[1], g.object.ir[2]}),
              (std::vector<int>{5, 11, 17}));
    EXPECT_LT(area2(g, 0, 5), 0);    // outer: clockwise
    EXPECT_GT(area2(g, 6, 11), 0);   // hole: counter-clockwise
    EXPECT_LT(area2(g, 12, 17), 0);  // island in the hole: clockwise
    for (size_t b : {0u, 6u, 12u}) {
        EXPECT_EQ(g.x[b], g.x[b + 4]);
        EXPECT_EQ(g.y[b], g.y[b + 4]);
        EXPECT_EQ(g.x[b + 5], g.x[b + 1]);  // the separator copies the second vertex
    }
    if (toolPath("ogrinfo").empty()) GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    const std::string out = ogrAll(dir.file("holes_R.shp"));
    EXPECT_NE(
        out.find("MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2)),((4 4,4 6,6 6,6 4,4 4)))"),
        std::string::npos)
        << out;
}

TEST_F(ShpTest, OutputFilesAreReplacedNotOverwrittenInPlace) {
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        gmtest::writeFile(dir.file(std::string("old_P") + ext), std::string(20000, 'x'));
    }
    writeGisLayer(dir.file("old.shp"), "P", {item(&GisObject::point, {3, 4}, "\"a\",1")});
    EXPECT_EQ(std::filesystem::file_size(dir.file("old_P.shp")), 128u);
    EXPECT_EQ(std::filesystem::file_size(dir.file("old_P.shx")), 108u);
    EXPECT_EQ(bytesOf(dir.file("old_P.prj")), std::string(kMgaProjection) + "\n");
    ASSERT_EQ(readGisLayer(dir.file("old_P.shp")).size(), 1u);
}

TEST_F(ShpTest, ReadingPartOfAnObjectNeverLosesTheNextRecord) {
    writeGisLayer(dir.file("seq.shp"), "PL",
                  {item(&GisObject::plineMultiple, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, "\"a\",1", {1, 3}),
                   item(&GisObject::multiPoint, {1, 1, 2, 2, 3, 5}, "\"b\",2"),
                   item(&GisObject::point, {9, 9}, "\"c\",3")});
    // Only the first part of the polyline, then the next object.
    int id = gisOpenLayer(dir.file("seq_L.shp"), "", "I ", false);
    gisReadHeader(id);
    std::vector<double> x, y;
    int n = 0;
    double xr = 0, yr = 0;
    float a = 0, len = 0;
    GisObject& o = gisO_();
    ASSERT_TRUE(gisObjectType(id, o));
    EXPECT_EQ(o.itemCount, 2);
    gisReadObject(id, o, x, y, 100, n, xr, yr, a, len, true);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(o.nr, 1);
    EXPECT_TRUE(gisLayer(id).gisEndOfData);  // the layer's only record
    gisReadObject(id, o, x, y, 100, n, xr, yr, a, len, true);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(o.nr, 2);
    EXPECT_EQ(x[2], 4);
    gisReadObject(id, o, x, y, 100, n, xr, yr, a, len, true);  // no third part
    EXPECT_EQ(n, 0);
    gisCloseLayer(id);

    id = gisOpenLayer(dir.file("seq_P.shp"), "", "I ", false);
    gisReadHeader(id);
    ASSERT_TRUE(gisObjectType(id, o));
    EXPECT_TRUE(o.multiPoint);
    gisReadObject(id, o, x, y, 100, n, xr, yr, a, len, true);  // the first point only
    EXPECT_EQ(n, 1);
    EXPECT_EQ(x[0], 1);
    ASSERT_TRUE(gisObjectType(id, o));  // the next object: no coordinates read at all
    EXPECT_TRUE(o.point);
    EXPECT_TRUE(gisLayer(id).gisEndOfData);
    std::string line;
    gisReadRecord(id, o, line);
    EXPECT_EQ(line, "\"c\",       3");
    gisReadObject(id, o, x, y, 100, n, xr, yr, a, len, true);
    EXPECT_EQ(x[0], 9);
    gisCloseLayer(id);
}

TEST_F(ShpTest, ARegionReadWithoutAllVerticesKeepsTheFilePartTable) {
    writeGisLayer(
        dir.file("reg.shp"), "R",
        {item(&GisObject::region, {0, 0, 0, 1, 1, 1, 0, 0, 5, 5, 6, 5, 6, 6, 5, 5}, "\"a\",1", {1, 5})});
    int id = gisOpenLayer(dir.file("reg_R.shp"), "", "I ", false);
    gisReadHeader(id);
    GisObject& o = gisO_();
    ASSERT_TRUE(gisObjectType(id, o));
    std::vector<double> x, y;
    int n = 0;
    double xr = -1, yr = -1;
    float a = 0, len = 0;
    gisReadObject(id, o, x, y, 3, n, xr, yr, a, len, false);  // no node limit without all vertices
    EXPECT_EQ(n, 8);
    EXPECT_EQ(o.nr, 2);
    EXPECT_EQ((std::vector<int>{o.ir[0], o.ir[1], o.ir[2]}), (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(xr, -1);
    EXPECT_TRUE(gisLayer(id).gisEndOfData);
    gisCloseLayer(id);
}

TEST_F(ShpTest, ADeletedAttributeRecordTakesItsObjectAlong) {
    writeGisLayer(dir.file("del.shp"), "P",
                  {item(&GisObject::point, {1, 1}, "\"a\",1"), item(&GisObject::point, {2, 2}, "\"b\",2"),
                   item(&GisObject::point, {3, 3}, "\"c\",3")});
    std::string dbf = bytesOf(dir.file("del_P.dbf"));
    const size_t header = 32 + 2 * 32 + 1, record = 1 + 20 + 8;
    dbf[header + record] = '*';  // record 2 deleted
    gmtest::writeFile(dir.file("del_P.dbf"), dbf);
    std::filesystem::remove(dir.file("del_P.shx"));  // a set without its index reads too
    std::vector<Got> got = readGisLayer(dir.file("del_P.shp"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].x[0], 1);
    EXPECT_EQ(got[0].record, "\"a\",       1");
    EXPECT_EQ(got[1].x[0], 3);
    EXPECT_EQ(got[1].record, "\"c\",       3");
}

TEST_F(ShpTest, TheProjectedSystemIsTakenFromAPrjLine) {
    std::string line = kMgaProjection;
    EXPECT_EQ(prjCheckProjcs(line), "GDA94_MGA_ZONE_55");
    EXPECT_EQ(line.substr(0, 8), "PROJCS[\"");
    line = "GEOGCS[\"GDA94\"]";
    output();
    EXPECT_EQ(prjCheckProjcs(line), "");
    EXPECT_EQ(output(),
              "WARNING 0420 - Could not find PROJCS definition.  Projection of .shp file might not be "
              "cartesian.\n");
}

// ---- shapefiles of another writer ----------------------------------------------------------

TEST_F(ShpTest, ShapefilesWrittenByOgr2ogrReadCorrectly) {
    const std::string ogr2ogr = ogr2ogrPath();
    if (ogr2ogr.empty()) GTEST_SKIP() << "ogr2ogr (GDAL) is not installed";
    const std::string source = gmtest::dataPath("gis/shp_source.csv");
    for (const char* kind : {"P", "L", "R"}) {
        gmtest::RunResult r = gmtest::runProgram(
            ogr2ogr,
            {"-f", "ESRI Shapefile", "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
             "AUTODETECT_TYPE=YES", "-where", std::string("kind = '") + kind + "'", "-nln",
             std::string("ogr_") + kind, dir.file(std::string("ogr_") + kind + ".shp"), source},
            dir.str(), 60.0);
        ASSERT_EQ(r.status, 0) << r.out;
    }
    std::vector<Got> p = readGisLayer(dir.file("ogr_P.shp"));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(p[0].object.point);
    EXPECT_EQ(p[0].x[0], 512345.25);
    EXPECT_EQ(p[0].y[0], 6789012.5);
    EXPECT_EQ(p[0].record, "\"P\",\"pt one\",       1.500000000000000,        3,20200131");
    EXPECT_EQ(p[1].record, "\"P\",\"Smith, J\",      -2.250000000000000,       -4,19991231");
    EXPECT_EQ(dbfHeader(1, 1).fieldName,
              (std::vector<std::string>{"kind", "name", "depth", "count", "surveyed"}));

    std::vector<Got> l = readGisLayer(dir.file("ogr_L.shp"));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(l[0].object.pline);
    EXPECT_EQ(l[0].length, 5.0f);
    EXPECT_TRUE(l[1].object.plineMultiple);
    EXPECT_EQ(l[1].partNodes, (std::vector<int>{2, 3}));

    std::vector<Got> r = readGisLayer(dir.file("ogr_R.shp"));
    ASSERT_EQ(r.size(), 2u);
    for (const Got& g : r) {
        ASSERT_EQ(g.object.nr, 2);
        const size_t end1 = static_cast<size_t>(g.object.ir[0]);
        const size_t end2 = static_cast<size_t>(g.object.ir[1]);
        EXPECT_EQ(g.nNodes, static_cast<int>(end2) + 1);
        EXPECT_LT(area2(g, 0, end1), 0);  // outer ring clockwise
        if (g.record.find("reg") != std::string::npos) {
            EXPECT_EQ(end1, 5u);
            EXPECT_EQ(area2(g, end1 + 1, end2), 4.0);  // the hole: counter-clockwise, area 2
        } else {
            EXPECT_LT(area2(g, end1 + 1, end2), 0);  // a second outer ring
        }
    }
}

// ---- bad files ---------------------------------------------------------------------------------

class ShpBadFiles : public ShpTest {
protected:
    // A good region set with two records (_R files) written fresh.
    void writeGood() {
        resetShapefileTables();
        writeGisLayer(dir.file("bad.shp"), "R",
                      {item(&GisObject::region, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0}, "\"a\",1"),
                       item(&GisObject::region, {5, 5, 5, 6, 6, 6, 5, 5}, "\"b\",2")});
    }
    // Keeps the first n bytes of one file of the set.
    void cut(const std::string& ext, size_t n) {
        gmtest::writeFile(dir.file("bad_R" + ext), bytesOf(dir.file("bad_R" + ext)).substr(0, n));
    }
    // Changes bytes of one file of the set.
    void patch(const std::string& ext, size_t at, const std::string& bytes) {
        std::string b = bytesOf(dir.file("bad_R" + ext));
        b.replace(at, bytes.size(), bytes);
        gmtest::writeFile(dir.file("bad_R" + ext), b);
    }
    static std::string le32(int32_t v) {
        std::string s(4, '\0');
        for (int k = 0; k < 4; ++k)
            s[static_cast<size_t>(k)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
        return s;
    }
    static std::string be32(int32_t v) {
        std::string s = le32(v);
        return std::string(s.rbegin(), s.rend());
    }
};

// Record 1 of the set: header at 100, content at 108 (type, box, parts at 144, points at 148,
// part table at 152) of 128 bytes; record 2 begins at 236 and ends the file at 356.
TEST_F(ShpBadFiles, EachEndsTheRunWithAClearError) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string message;
    } cases[] = {
        {"zero-byte .shp", [this] { cut(".shp", 0); },
         "ERROR 0428 - End of .shp file encountered whilst reading header."},
        {"content length below 2", [this] { patch(".shp", 104, be32(-7)); },
         "ERROR - Record 1 of the .shp file gives a content length of -7 16-bit words (at least 2 are "
         "needed)."},
        {"zero-byte .dbf", [this] { cut(".dbf", 0); },
         "ERROR 0404 - End of .dbf file encountered whilst reading header."},
        {"negative part count", [this] { patch(".shp", 144, le32(-1)); },
         "ERROR - Record 1 of the .shp file gives a negative count (-1 parts, 5 points)."},
        {"more points than the record holds", [this] { patch(".shp", 148, le32(6)); },
         "ERROR - Record 1 of the .shp file gives 1 parts and 6 points, more than its content of 128 bytes "
         "holds."},
        {"part index outside the points", [this] { patch(".shp", 152, le32(9)); },
         "ERROR - Record 1 of the .shp file has part indexes that do not increase within its 5 points."},
        {"PointZ record", [this] { patch(".shp", 108, le32(11)); },
         "ERROR 0423 - Unsupported .shp object type PointZ [11]"},
        {"unknown record type", [this] { patch(".shp", 108, le32(77)); },
         "ERROR 0423 - Unsupported .shp object type Unknown [77]"},
        {"10000 rings", [this] { patch(".shp", 144, le32(10000)); },
         "ERROR 0422 - Exceeded maximum number of regions within a .shp region.  Limit is 10000\n"
         "   In object 1 of GIS layer: " +
             dir.file("bad_R.shp") + " has 10000 rings; a region must have fewer rings than the limit.\n"},
    };
    for (const Case& c : cases) {
        writeGood();
        c.spoil();
        std::string out = fatal([&] { readGisLayer(dir.file("bad_R.shp")); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
        core::resetUnits();
    }
}

TEST_F(ShpBadFiles, NodeAndPartLimitsEndTheRunWithTheirMessages) {
    writeGood();
    std::string out = fatal([&] { readGisLayer(dir.file("bad_R.shp"), true, 5); });
    EXPECT_NE(
        out.find("ERROR 0310 - Exceeded number of allowable nodes in a single .shp polyline or region.\n"
                 "             Requested       6        Limit       5\n"
                 "   In object 1 of GIS layer: " +
                 dir.file("bad_R.shp") +
                 ": 1 ring of 5 points as a GIS counts them (each ring closed on its first point), held with "
                 "one point more per ring.\n"),
        std::string::npos)
        << out;
    core::resetUnits();

    // A polyline of 9999 parts reads; one of 10000 parts stops.
    std::vector<double> xy;
    std::vector<int> parts;
    for (int k = 0; k < 10000; ++k) {
        parts.push_back(2 * k + 1);
        xy.insert(xy.end(), {double(k), 0, double(k), 1});
    }
    Item many = item(&GisObject::plineMultiple, xy, "\"m\",1", parts);
    writeGisLayer(dir.file("parts.shp"), "L", {many});
    out = fatal([&] { readGisLayer(dir.file("parts_L.shp")); });
    EXPECT_NE(out.find("ERROR 0421 - Exceeded maximum number of parts in a .shp polyline.  Limit is 10000\n"
                       "   In object 1 of GIS layer: " +
                       dir.file("parts_L.shp") +
                       " has 10000 parts; a polyline must have fewer parts than the limit.\n"),
              std::string::npos)
        << out;
    core::resetUnits();
    many.object.nr = 9999;
    many.xy.resize(4 * 9999);
    writeGisLayer(dir.file("parts.shp"), "L", {many});
    std::vector<Got> got = readGisLayer(dir.file("parts_L.shp"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].partNodes.size(), 9999u);
    // A polyline's count is of one part's vertices.
    out = fatal([&] { readGisLayer(dir.file("parts_L.shp"), true, 1); });
    EXPECT_NE(out.find("             Requested       2        Limit       1\n   In object 1 of GIS layer: " +
                       dir.file("parts_L.shp") +
                       ": the vertices of one part of the polyline, as a GIS counts "
                       "them.\n"),
              std::string::npos)
        << out;
}

TEST_F(ShpBadFiles, ARingLeftOpenIsClosedByItsFirstPoint) {
    // Record 1's ring (0,0) (0,1) (1,1) (1,0) (0,0) with its last point moved to (0.5,-0.5): five
    // points and the first again, as GDAL reads it, then the copy of the second point.
    writeGood();
    std::string point(16, '\0');
    const double moved[2] = {0.5, -0.5};
    std::memcpy(point.data(), moved, 16);
    patch(".shp", 156 + 4 * 16, point);
    std::vector<Got> got = readGisLayer(dir.file("bad_R.shp"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].nNodes, 7);
    EXPECT_EQ(got[0].object.partAt(1), 6);
    EXPECT_EQ(got[0].x, (std::vector<double>{0, 0, 1, 1, 0.5, 0, 0}));
    EXPECT_EQ(got[0].y, (std::vector<double>{0, 1, 1, 0, -0.5, 0, 1}));
    EXPECT_EQ(got[1].nNodes, 5);  // the closed triangle after it reads as written

    // The closing point counts against the limit.
    core::resetUnits();
    std::string out = fatal([&] { readGisLayer(dir.file("bad_R.shp"), true, 6); });
    EXPECT_NE(out.find("             Requested       7        Limit       6\n"), std::string::npos) << out;
}

TEST_F(ShpBadFiles, ATruncatedFileEndsTheProgramWithStatusOne) {
    writeGood();
    cut(".shp", 200);
    const std::string path = dir.file("bad_R.shp");
    gmtest::ChildResult r = gmtest::runInChild([&] { readGisLayer(path); });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("ERROR 0430 - End of .shp file encountered whilst reading object coordinates."),
              std::string::npos)
        << r.out;
}

// A .shp cut short inside a record gives every object before the cut, then ends the run with
// the message of the step that meets the end of the file.
TEST_F(ShpBadFiles, ACutFileGivesTheObjectsBeforeTheCut) {
    resetShapefileTables();
    writeGisLayer(dir.file("cut.shp"), "PLR",
                  {item(&GisObject::point, {1, 2}, "\"p\",1"), item(&GisObject::point, {3, 4}, "\"q\",2"),
                   item(&GisObject::pline, {0, 0, 1, 1, 2, 0}, "\"l\",3"),
                   item(&GisObject::pline, {5, 5, 6, 6}, "\"m\",4"),
                   item(&GisObject::region, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0}, "\"a\",5"),
                   item(&GisObject::region, {5, 5, 5, 6, 6, 6, 5, 5}, "\"b\",6")});
    // Point records are 28 bytes (the second at 128, its content at 136); a polyline record is
    // the header (8), type, box and counts (44), the part table (4 a part) and the points (16
    // each): the second at 204, its part table at 256, its points at 260; the second region
    // record at 236, its part count at 280, point count at 284, points at 292.
    struct Case {
        const char* set;
        std::size_t keep;
        const char* message;
    } cases[] = {
        {"P", 130, "ERROR 0425 - End of .shp file encountered whilst reading object type."},  // header cut
        {"P", 139, "ERROR 0425 - End of .shp file encountered whilst reading object type."},  // type cut
        {"P", 147, "ERROR 0430 - End of .shp file encountered whilst reading object coordinates."},
        {"L", 240, "ERROR 0425 - End of .shp file encountered whilst reading object type."},  // in the box
        {"L", 259, "ERROR 0425 - End of .shp file encountered whilst reading object type."},  // part table
        {"L", 270, "ERROR 0430 - End of .shp file encountered whilst reading object coordinates."},
        {"R", 278, "ERROR 0425 - End of .shp file encountered whilst reading object type."},  // in the box
        {"R", 282, "ERROR 0425 - End of .shp file encountered whilst reading object type."},  // part count
        {"R", 286,
         "ERROR 0430 - End of .shp file encountered whilst reading object coordinates."},  // point count
        {"R", 300, "ERROR 0430 - End of .shp file encountered whilst reading object coordinates."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " cut at " + std::to_string(c.keep));
        const std::string name = dir.file(std::string("cut_") + c.set + ".shp");
        const std::string whole = bytesOf(name);
        gmtest::writeFile(name, whole.substr(0, c.keep));
        std::vector<Got> got;
        const std::string out = fatal([&] { readGisLayer(name, true, 1000000, &got); });
        gmtest::writeFile(name, whole);
        core::resetUnits();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].x.at(0), c.set[0] == 'P' ? 1.0 : 0.0);
    }
}

// A record whose stated length runs past the end of the file may still hold its whole object:
// the objects up to it are read, and the run ends where the next record would begin, naming the
// record, so that the objects after a damaged length are never dropped in silence.
TEST_F(ShpBadFiles, ALengthPastTheEndOfTheFileEndsTheRun) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::size_t objects;  // read before the run ends
        const char* record;
    } cases[] = {
        {"the first of two records", [this] { patch(".shp", 104, be32(1000)); }, 1,
         "Record 1 of the .shp file gives a content length of 1000 16-bit words, which runs past the end of "
         "the file."},
        {"the last record, one word longer than the file", [this] { patch(".shp", 240, be32(57)); }, 2,
         "Record 2 of the .shp file gives a content length of 57 16-bit words, which runs past the end of "
         "the file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeGood();
        c.spoil();
        std::vector<Got> got;
        const std::string out = fatal([&] { readGisLayer(dir.file("bad_R.shp"), true, 1000000, &got); });
        core::resetUnits();
        EXPECT_NE(
            out.find(std::string("ERROR 0425 - End of .shp file encountered whilst reading object type.\n") +
                     c.record + "\n"),
            std::string::npos)
            << out;
        EXPECT_EQ(got.size(), c.objects);
        EXPECT_EQ(out.find("WARNING - The .dbf file holds"), std::string::npos) << out;
    }
    // A record passed over with its deleted attribute record meets the end in the same way.
    writeGood();
    patch(".shp", 104, be32(1000));
    std::string dbf = bytesOf(dir.file("bad_R.dbf"));
    dbf[static_cast<std::size_t>(int32At(dbf, 8, false) & 0xFFFF)] = '*';
    gmtest::writeFile(dir.file("bad_R.dbf"), dbf);
    std::vector<Got> got;
    const std::string out = fatal([&] { readGisLayer(dir.file("bad_R.shp"), true, 1000000, &got); });
    EXPECT_NE(out.find("Record 1 of the .shp file gives a content length of 1000"), std::string::npos) << out;
    EXPECT_TRUE(got.empty());
}

// The .shx is not needed for reading: missing, stale or disagreeing, the layer reads whole.
TEST_F(ShpBadFiles, TheIndexFileIsNotNeeded) {
    const std::function<void()> spoils[] = {
        [this] { patch(".shx", 112, be32(122)); },
        [this] { cut(".shx", 108); },
        [this] { cut(".shx", 0); },
        [this] { std::remove(dir.file("bad_R.shx").c_str()); },
    };
    for (const auto& spoil : spoils) {
        writeGood();
        spoil();
        output();
        std::vector<Got> got = readGisLayer(dir.file("bad_R.shp"));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].record.substr(0, 4), "\"b\",");
        EXPECT_EQ(output().find(".shx"), std::string::npos);
        core::resetUnits();
    }
    // A .dbf with more records than a whole .shp: the objects are read, with a warning.
    writeGood();
    cut(".shp", 236);
    output();
    EXPECT_EQ(readGisLayer(dir.file("bad_R.shp")).size(), 1u);
    EXPECT_NE(
        output().find("\nWARNING - The .dbf file holds 2 records but the .shp file 1: the records after "
                      "the last object are not read.\n"),
        std::string::npos);
}

// Read without all vertices, a polyline part and a region give their first vertex.
TEST_F(ShpBadFiles, WithoutAllVerticesTheFirstVertexIsStored) {
    resetShapefileTables();
    writeGisLayer(dir.file("first.shp"), "LR",
                  {item(&GisObject::plineMultiple, {7, 8, 9, 10, 11, 12, 13, 14}, "\"l\",1", {1, 3}),
                   item(&GisObject::region, {3, 4, 3, 5, 4, 5, 4, 4, 3, 4}, "\"a\",2")});
    std::vector<Got> lines = readGisLayer(dir.file("first_L.shp"), false);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].x.size(), 2u);  // one vertex from each part
    EXPECT_EQ(lines[0].x[0], 7.0);
    EXPECT_EQ(lines[0].y[0], 8.0);
    EXPECT_EQ(lines[0].x[1], 11.0);
    EXPECT_EQ(lines[0].y[1], 12.0);
    core::resetUnits();
    std::vector<Got> regions = readGisLayer(dir.file("first_R.shp"), false);
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions[0].x.size(), 1u);
    EXPECT_EQ(regions[0].x[0], 3.0);
    EXPECT_EQ(regions[0].y[0], 4.0);
}

}  // namespace
}  // namespace gm::gis::shptest
