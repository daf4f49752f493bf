// Opening, closing, reading and writing layers of either format through the layer operations:
// extensions and slots, the checks made on objects written, the reference point, direction and
// length of each object read, the object loop's warnings on the objects it passes over, and one
// layer written as MIF and as shapefiles reading back to the same objects and values (also for an
// independent reader).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/ctlfile.h"
#include "core/freeform.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/dbf.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/shp.h"
#include "shp_fixture.h"
#include "support/fixtures.h"
#include "support/testutil.h"

namespace gm::gis::shptest {
namespace {

using gmtest::TempDir;

class LayerIo : public ShpFixture {
protected:
    TempDir dir;
    void SetUp() override {
        ShpFixture::SetUp();
        defineAttributes({{"Name", "Char", 20},
                          {"Count", "Integer", 0},
                          {"Depth", "Float", 0},
                          {"Wet", "Logical", 1},
                          {"Cost", "Decimal", 12}});
        mifCoordSys() = "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000";
        shpProjection() = kMgaProjection;
    }
};

// The values of a data line, split by the free-form rules.
std::vector<std::string> valuesOf(const std::string& line) {
    std::vector<std::string> values;
    core::FreeFormScanner scan(line);
    for (;;) {
        std::string v;
        core::Scan r = scan.scanText(v);
        if (r == core::Scan::end) break;
        if (r != core::Scan::value && r != core::Scan::null) {
            ADD_FAILURE() << "cannot split " << line;
            break;
        }
        values.push_back(v);
    }
    return values;
}

// Whether two data lines hold the same values: texts alike, numbers equal in value.
bool sameValues(const std::string& a, const std::string& b) {
    std::vector<std::string> va = valuesOf(a), vb = valuesOf(b);
    if (va.size() != vb.size()) return false;
    for (size_t i = 0; i < va.size(); ++i) {
        double x = 0, y = 0;
        core::FreeFormScanner sa(va[i]), sb(vb[i]);
        bool na = sa.scanDouble(x) == core::Scan::value && sa.atEnd();
        bool nb = sb.scanDouble(y) == core::Scan::value && sb.atEnd();
        if (na && nb ? x != y : core::TRIMF(va[i]) != core::TRIMF(vb[i])) return false;
    }
    return true;
}

// ---- opening and closing ------------------------------------------------------------------------

TEST_F(LayerIo, UnsupportedExtensionsAreRefused) {
    for (const char* name : {"table.csv", "table.dbf", "notes.TXT"}) {
        std::string ext = core::FILEEXT(name);
        std::string out = fatal([&] { gisOpenLayer(dir.file(name), "", "I ", false); });
        EXPECT_NE(out.find("\nERROR 0252 - " + ext + " is not a supported GIS file format.\n"),
                  std::string::npos)
            << out;
    }
}

TEST_F(LayerIo, FormatsFollowTheExtension) {
    int mif = gisOpenLayer(dir.file("plain"), "", "O ", false);  // no extension: MIF
    EXPECT_EQ(gisLayer(mif).gisLayerFormat, kGisFormatMif);
    EXPECT_TRUE(platform::fileExists(dir.file("plain.mif")));
    int shp = gisOpenLayer(dir.file("upper.SHP"), "pR", "O ", false);
    EXPECT_EQ(gisLayer(shp).gisLayerFormat, kGisFormatShp);
    EXPECT_EQ(gisLayerFiles(shp, 1).shapeType, 1);
    EXPECT_EQ(gisLayerFiles(shp, 2).units[0], 0);
    EXPECT_EQ(gisLayerFiles(shp, 3).shapeType, 5);
    gisWriteHeader(shp);
    gisCloseLayer(shp);
    gisCloseLayer(mif);
    EXPECT_EQ(shp, 0);
    for (const char* f : {"upper_p.shp", "upper_p.shx", "upper_p.dbf", "upper_p.prj", "upper_R.shp"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(f))) << f;
    EXPECT_FALSE(std::filesystem::exists(dir.file("upper_L.shp")));
    // A lettered input set that does not exist: no layer, the slot stays free.
    EXPECT_EQ(gisOpenLayer(dir.file("upper.shp"), "L", "I ", false), 0);
    EXPECT_FALSE(gisLayer(1).gisLayerOpen);
}

TEST_F(LayerIo, SlotsAreTakenLowestFirstAndFreedOnClose) {
    int a = gisOpenLayer(dir.file("a.mif"), "", "O ", false);
    int b = gisOpenLayer(dir.file("b.mif"), "", "O ", false);
    int c = gisOpenLayer(dir.file("c.mif"), "", "O ", false);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
    gisCloseLayer(a);
    EXPECT_EQ(gisOpenLayer(dir.file("d.mif"), "", "O ", false), 1);
    output();
    int zero = 0;
    gisCloseLayer(zero);
    EXPECT_NE(output().find("SOFTWARE CHECK - Trying to close a GIS Layer that's not open.  Please contact "),
              std::string::npos);
    bool any = false;
    gisCloseAllLayers(any);
    EXPECT_TRUE(any);
    EXPECT_NE(output().find("Closing GIS Layer 3 [" + dir.file("c.mif") + "]..."), std::string::npos);
}

TEST_F(LayerIo, TheHundredAndFirstLayerEndsTheRun) {
    for (int i = 1; i <= 100; ++i) {
        std::string name = "l";
        name += std::to_string(i);
        ASSERT_EQ(gisOpenLayer(dir.file(name), "", "O ", false), i);
    }
    std::string out = fatal([&] { gisOpenLayer(dir.file("one_more"), "", "O ", false); });
    EXPECT_NE(out.find("\nERROR 0251 - Cannot have more than 100 GIS layers open at once.\n"),
              std::string::npos)
        << out;
}

TEST_F(LayerIo, TheSameInputOpenedTwiceKeepsOneIndex) {
    writeGisLayer(dir.file("in.shp"), "P", {item(&GisObject::point, {1, 2}, "\"a\",1,2,T,3")});
    int a = gisOpenLayer(dir.file("in_P.shp"), "", "I ", false);
    int b = gisOpenLayer(dir.file("in_P.shp"), "", "I ", false);
    EXPECT_NE(a, b);
    EXPECT_EQ(gisLayer(a).gisLayerInputIndex, gisLayer(b).gisLayerInputIndex);
    EXPECT_EQ(gisCommon().gisInputLayerCount, 1);
}

// Past the input layers the list tracks, each new layer still opens, and the run says so once; a
// second run in the same process (gisInitialise again, as a host that runs twice) says so again.
TEST_F(LayerIo, InputLayersBeyondTheTrackedOnesAreSaidOnce) {
    const Item point = item(&GisObject::point, {1, 2}, "\"a\",1,2,T,3");
    for (const char* name : {"t1.mif", "t2.mif", "t3.mif"}) writeGisLayer(dir.file(name), "", {point});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run > 1) gisInitialise(-1, "gridmorph", "", "");
        gisCommon().gisInputLayerCount = kMaxInputLayers - 1;
        output();
        for (const char* name : {"t1.mif", "t2.mif", "t3.mif"}) {
            int id = gisOpenLayer(dir.file(name), "", "I ", false);
            EXPECT_GT(id, 0) << name;
            EXPECT_EQ(gisLayer(id).gisLayerInputIndex, kMaxInputLayers) << name;
            gisCloseLayer(id);
        }
        const std::string out = output();
        const std::string warning = "WARNING 0317 - Exceeded limit of input GIS layers that can be tracked";
        EXPECT_NE(out.find(warning), std::string::npos) << out;
        EXPECT_EQ(out.find(warning), out.rfind(warning)) << out;
    }
}

// An output layer whose files are those of a layer read in the run is refused before it is
// opened, whichever name form or link reaches them; a layer not read, or a new one, passes.
TEST_F(LayerIo, AnOutputLayerThatWouldReplaceAnInputLayerEndsTheRun) {
    const Item point = item(&GisObject::point, {1, 2}, "\"a\",1,2,T,3");
    writeGisLayer(dir.file("in.mif"), "", {point});
    writeGisLayer(dir.file("other.mif"), "", {point});
    std::filesystem::create_hard_link(dir.file("in.mid"), dir.file("linked.mid"));
    int id = gisOpenLayer(dir.file("in.mif"), "", "I ", false);
    gisCloseLayer(id);
    output();
    const struct {
        std::string name;
        bool refused;
    } cases[] = {{"in.mif", true},     {"in.MID", true},     {"in", true},
                 {"linked.mif", true}, {"other.mif", false}, {"new.mif", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir.file(c.name);
        if (!c.refused) {
            refuseReplacingInputLayer(name, 'L', "check");
            EXPECT_EQ(output(), "");
            continue;
        }
        EXPECT_NE(fatal([&] { refuseReplacingInputLayer(name, 'L', "check"); })
                      .find("\nERROR - The check layer " + name + " would replace the input layer " +
                            dir.file("in") + ".  Rename the input layer or choose another output name.\n"),
                  std::string::npos);
    }
}

// The file a layer name opens is found without opening anything, as the opener finds it: a
// control file that names a layer again by another of its names names the same file.
TEST_F(LayerIo, TheFileALayerNameOpensIsFoundWithoutOpeningIt) {
    const Item point = item(&GisObject::point, {1, 2}, "\"a\",1,2,T,3");
    writeGisLayer(dir.file("buildings.mif"), "", {point});
    writeGisLayer(dir.file("other.mif"), "", {point});
    writeGisLayer(dir.file("rivers.shp"), "P", {point});  // rivers_P.shp
    std::filesystem::create_directory(dir.file("sub"));
    const auto identity = [](const std::string& name) {
        platform::FileIdentity id;
        EXPECT_TRUE(platform::fileIdentity(name, id)) << name;
        return std::pair(id.device, id.inode);
    };
    // Each name and the file read opens first.
    const std::pair<std::string, std::string> opens[] = {
        {"buildings.mif", "buildings.mif"},   {"buildings", "buildings.mif"},
        {"buildings.mid", "buildings.mif"},   {"BUILDINGS.MIF", "buildings.mif"},
        {"./buildings.mif", "buildings.mif"}, {"sub/../Buildings.Mid", "buildings.mif"},
        {"rivers_P.shp", "rivers_P.shp"},     {"RIVERS_P.SHP", "rivers_P.shp"},
    };
    for (const auto& [name, file] : opens) {
        SCOPED_TRACE(name);
        output();
        const std::string found = gisInputLayerFile("  " + dir.file(name) + "  ");
        EXPECT_EQ(output(), "");
        EXPECT_EQ(identity(found), identity(dir.file(file)));
        int id = gisOpenLayer(dir.file(name), "", "I ", false);
        const int unit = gisLayer(id).gisLayerFormat == kGisFormatShp ? gisLayerFiles(id, 1).units[0]
                                                                      : gisLayerHeader(id).mifUnit;
        EXPECT_EQ(identity(core::unitFileName(unit)), identity(found));
        gisCloseLayer(id);
    }
    // A name that reaches no file: the file the opener would try.
    EXPECT_EQ(gisInputLayerFile(dir.file("missing.MID")), dir.file("missing.mif"));
    EXPECT_EQ(gisInputLayerFile(dir.file("rivers_P")), dir.file("rivers_P.mif"));
    EXPECT_EQ(gisInputLayerFile(dir.file("rivers_P.dbf")), dir.file("rivers_P.dbf"));  // refused when opened
    output();

    // Control-file lines: each and the line that named its layer before (0: new to the file).
    const std::string d = dir.str() + "/";
    const std::pair<std::string, int> lines[] = {
        {"buildings.mif", 0},   {"buildings", 1}, {"buildings.mid", 1},       {"BUILDINGS.MIF", 1},
        {"./buildings.mif", 1}, {"other.mif", 0}, {"rivers_P.shp", 0},        {"RIVERS_P.SHP", 7},
        {"rivers_P", 0},        {"missing", 0},   {"sub/../missing.mid", 10}, {"sub/missing", 0},
    };
    std::string text, expected, expectedTaken;
    for (std::size_t k = 0; k < std::size(lines); ++k) {
        const auto& [name, earlier] = lines[k];
        text += "Read GIS Building == " + d + name + "\n";
        if (earlier == 0) {
            expectedTaken += std::to_string(k + 1) + " ";
            continue;
        }
        expected += "WARNING - Building layer " + d + name + " in " + d + "run.dmg, line " +
                    std::to_string(k + 1) + " is already named on line " + std::to_string(earlier) +
                    "; line " + std::to_string(earlier) + " holds.\n";
    }
    gmtest::writeFile(d + "run.dmg", text);
    std::string taken;
    core::ControlFile(d + "run.dmg", core::OtherLines::warn)
        .namesLayersOpenedAs(gisInputLayerFile)
        .read([&](core::ControlFile& f) {
            if (f.noteLayer("Building layer", f.fileName())) taken += std::to_string(f.lineNumber()) + " ";
            return true;
        });
    EXPECT_EQ(taken, expectedTaken);
    EXPECT_EQ(gmtest::warningLines(output()), expected);
}

TEST_F(LayerIo, BadModesAndLettersAreInternalErrors) {
    EXPECT_NE(fatal([&] {
                  gisOpenLayer(dir.file("m.mif"), "", "X ", false);
              }).find("Should not be here [OpenGIS] - please contact "),
              std::string::npos);
    core::resetUnits();
    std::string out = fatal([&] { gisOpenLayer(dir.file("s.shp"), "px", "O ", false); });
    EXPECT_NE(out.find("Should not be here [OpenshpFileType] - please contact "), std::string::npos);
    // The set of the first letter was being written; the fatal end leaves nothing of it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// ---- objects written ----------------------------------------------------------------------------

TEST_F(LayerIo, PartStartsAreCheckedAndMended) {
    int id = gisOpenLayer(dir.file("parts.shp"), "L", "O ", false);
    gisWriteHeader(id);
    GisObject o = objectOf(&GisObject::pline);
    o.nr = 0;
    o.part(1) = 0;
    gisVertexBuffer().clear();
    gisVertexBuffer().add(0, 0);
    gisVertexBuffer().add(1, 1);
    gisWriteObject(id, o);
    EXPECT_EQ(o.nr, 1);
    EXPECT_EQ(o.ir[0], 1);
    GisObject bad = objectOf(&GisObject::plineMultiple, {1, 5, 5});
    std::string out = fatal([&] { gisWriteObject(id, bad); });
    EXPECT_NE(out.find("Should not be here [gisO_%ir(i) <= gisO_%ir(i-1)] - please contact "),
              std::string::npos);
    EXPECT_NE(out.find("\nGIS Layer   =    1\ni           =    3\ngisO_%ir(i) =    5\ngisO_%nr    =    3\n"),
              std::string::npos)
        << out;
    // A vertex count beyond what the buffer holds is never read past.
    GisObject line = objectOf(&GisObject::pline);
    gisVertexBuffer().nVert = static_cast<int>(gisVertexBuffer().vertX.size()) + 1;
    out = fatal([&] { gisWriteObject(id, line); });
    EXPECT_NE(out.find("ERROR - A GIS object to be written gives " + std::to_string(gisVertexBuffer().nVert) +
                       " vertices; the vertex buffer holds "),
              std::string::npos)
        << out;
    gisVertexBuffer().clear();
}

TEST_F(LayerIo, TextsBecomePointsAndNullObjectsGoToEverySet) {
    writeGisLayer(dir.file("mix.shp"), "PR",
                  {item(&GisObject::text, {5, 6, 0, 0, 1, 1}, "\"t\",1,0,F,0"),
                   item(&GisObject::none, {}, "\"n\",2,0,F,0")});
    std::vector<Got> p = readGisLayer(dir.file("mix_P.shp"));
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(p[0].object.point);
    EXPECT_EQ(p[0].x, (std::vector<double>{5}));
    EXPECT_TRUE(p[1].object.none);
    std::vector<Got> r = readGisLayer(dir.file("mix_R.shp"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].object.none);
    EXPECT_TRUE(sameValues(r[0].record, "\"n\",2,0,\"F\",0")) << r[0].record;

    int id = gisOpenLayer(dir.file("text.shp"), "P", "O ", false);
    gisWriteHeader(id);
    GisObject t = objectOf(&GisObject::text);
    gisVertexBuffer().clear();
    gisVertexBuffer().add(1, 1);
    gisWriteObject(id, t);
    EXPECT_TRUE(t.point);  // the caller's record holds a point afterwards
    EXPECT_FALSE(t.text);
    // A kind that no set takes.
    GisObject ellipse = objectOf(&GisObject::ellipse);
    EXPECT_NE(fatal([&] {
                  gisWriteObject(id, ellipse);
              }).find("Should not be here [gisWriteObject-shp].  Please contact "),
              std::string::npos);
    // A region to a layer opened without its set.
    GisObject region = objectOf(&GisObject::region);
    std::string out = fatal([&] { gisWriteObject(id, region); });
    EXPECT_NE(out.find("ERROR - A region object cannot be written to GIS layer " + dir.file("text.shp") +
                       ": it was not opened with the geometry letter R."),
              std::string::npos)
        << out;
}

// ---- objects read ---------------------------------------------------------------------------------

TEST_F(LayerIo, ObjectsReadGiveTheirReferencePointDirectionAndLength) {
    const std::vector<Item> items = {
        item(&GisObject::point, {3, 4}, "\"pt\",1,0,T,0"),
        item(&GisObject::line, {0, 0, 3, 4}, "\"ln\",2,0,T,0"),
        item(&GisObject::pline, {0, 0, 10, 0, 10, 10}, "\"pl\",3,0,T,0"),
        item(&GisObject::pline, {2, 2, 2, 2}, "\"zero\",4,0,T,0"),
        item(&GisObject::region, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0}, "\"sq\",5,0,T,0"),
    };
    struct Want {
        double xRef, yRef;
        float angle, length;
        int nNodes;
    } want[] = {{3, 4, 0, 0, 1},
                {1.5, 2, static_cast<float>(std::atan2(4.0, 3.0) * 180.0 / M_PI), 5, 2},
                {10, 0, 0, 20, 3},
                {2, 2, 0, 0, 2},
                {0.5, 0.5, 0, 0, 6}};
    writeGisLayer(dir.file("ref.mif"), "", items);
    writeGisLayer(dir.file("ref.shp"), "PLR", items);
    std::vector<Got> mif = readGisLayer(dir.file("ref.mif"));
    std::vector<Got> shp = readGisLayer(dir.file("ref_P.shp"));
    for (const Got& g : readGisLayer(dir.file("ref_L.shp"))) shp.push_back(g);
    for (const Got& g : readGisLayer(dir.file("ref_R.shp"))) shp.push_back(g);
    ASSERT_EQ(mif.size(), 5u);
    ASSERT_EQ(shp.size(), 5u);
    for (const std::vector<Got>* layer : {&mif, &shp}) {
        for (size_t i = 0; i < 5; ++i) {
            const Got& g = (*layer)[i];
            EXPECT_EQ(g.xRef, want[i].xRef) << i;
            EXPECT_EQ(g.yRef, want[i].yRef) << i;
            EXPECT_FLOAT_EQ(g.angle, want[i].angle) << i;
            EXPECT_EQ(g.length, want[i].length) << i;
            EXPECT_EQ(g.nNodes, want[i].nNodes) << i;
        }
    }
    EXPECT_EQ(shp[0].x.size(), 1u);
    // A point's vertex is also copied into position 2.
    int id = gisOpenLayer(dir.file("ref_P.shp"), "", "I ", false);
    gisReadHeader(id);
    ASSERT_TRUE(gisObjectType(id, gisO_()));
    std::vector<double> x, y;
    int n = 0;
    double xr = -7, yr = -7;
    float a = 9, len = 9;
    gisReadObject(id, gisO_(), x, y, 10, n, xr, yr, a, len, true);
    EXPECT_EQ(x[1], 3);
    EXPECT_EQ(y[1], 4);
    gisCloseLayer(id);
    // Without all vertices the reference stays as it was; direction and length are 0.
    id = gisOpenLayer(dir.file("ref_L.shp"), "", "I ", false);
    gisReadHeader(id);
    ASSERT_TRUE(gisObjectType(id, gisO_()));
    xr = yr = -7;
    a = len = 9;
    gisReadObject(id, gisO_(), x, y, 10, n, xr, yr, a, len, false);
    EXPECT_EQ(xr, -7);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(len, 0.0f);
    gisCloseLayer(id);
}

TEST_F(LayerIo, ARectIsReadAsTheRegionOfItsCorners) {
    // MapInfo's rectangle tool writes Rect with two opposite corners in either order; GDAL reads
    // the closed ring (xmin ymin) (xmax ymin) (xmax ymax) (xmin ymax). The rounded rectangle, the
    // ellipse and the arc are no regions.
    gmtest::writeFile(dir.file("rect.mif"),
                      "Version 300\nColumns 1\n  Name Char(10)\nData\n\n"
                      "Rect 4 3 0 1\n    Pen (1,2,0)\n    Brush (2,16777215,16777215)\n"
                      "RoundRect 0 0 2 2\n 0.5\nEllipse 0 0 2 2\nArc 0 0 2 2\n 0 90\n"
                      "Region 1\n 4\n0 0\n1 0\n1 1\n0 0\n");
    gmtest::writeFile(dir.file("rect.mid"), "\"r\"\n\"rr\"\n\"e\"\n\"a\"\n\"t\"\n");
    int id = gisOpenLayer(dir.file("rect.mif"), "", "I ", false);
    gisReadHeader(id);
    std::vector<double> x, y;
    std::string record;
    std::vector<std::string> regions;
    while (!gisLayer(id).gisEndOfData) {
        if (!gisObjectType(id, gisO_())) continue;
        gisReadRecord(id, gisO_(), record);
        if (!gisTakenAsRegion(gisO_())) continue;
        regions.push_back(record);
        int n = 0;
        double xRef = 0, yRef = 0;
        gisReadRegion(id, gisO_(), x, y, 100, n, xRef, yRef);
        EXPECT_TRUE(gisO_().region && !gisO_().rect);
        EXPECT_EQ(gisO_().nr, 1);
        if (record != "\"r\"") continue;
        EXPECT_EQ(n, 6);
        EXPECT_EQ(gisO_().partAt(1), 5);
        EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 6), (std::vector<double>{0, 4, 4, 0, 0, 4}));
        EXPECT_EQ(std::vector<double>(y.begin(), y.begin() + 6), (std::vector<double>{1, 1, 3, 3, 1, 1}));
        EXPECT_EQ(xRef, 2);
        EXPECT_EQ(yRef, 2);
    }
    gisCloseLayer(id);
    EXPECT_EQ(regions, (std::vector<std::string>{"\"r\"", "\"t\""}));

    // The six nodes count against the caller's limit.
    int again = gisOpenLayer(dir.file("rect.mif"), "", "I ", false);
    gisReadHeader(again);
    ASSERT_TRUE(gisObjectType(again, gisO_()));
    gisReadRecord(again, gisO_(), record);
    const std::string out = fatal([&] {
        int n = 0;
        double xRef = 0, yRef = 0;
        gisReadRegion(again, gisO_(), x, y, 5, n, xRef, yRef);
    });
    EXPECT_NE(out.find("ERROR 0310 - Exceeded number of allowable nodes in a single polyline or region.\n"
                       "             Requested       6        Limit       5\n"),
              std::string::npos)
        << out;
    // The object and layer, and the count as a GIS makes it (the rectangle's closed ring of five).
    EXPECT_NE(
        out.find("\n   In object 1 of GIS layer: " + dir.file("rect.mif") +
                 ": 1 ring of 5 points as a GIS counts them (each ring closed on its first point), held "
                 "with one point more per ring.\n"),
        std::string::npos)
        << out;
}

// A region past the caller's node limit is named with its layer, and its count told as a GIS counts
// its rings' points, up to the ring at which the limit is passed.
TEST_F(LayerIo, ARegionPastTheNodeLimitIsNamedWithItsRingsAsAGisCountsThem) {
    gmtest::writeFile(
        dir.file("rings.mif"),
        "Version 300\nColumns 1\n  Name Char(10)\nData\n\nPoint 0 0\n"
        "Region 3\n 5\n0 0\n1 0\n1 1\n0 1\n0 0\n 4\n2 2\n3 2\n3 3\n2 2\n 4\n5 5\n6 5\n6 6\n5 5\n");
    gmtest::writeFile(dir.file("rings.mid"), "a\nb\n");
    const std::string out = fatal([&] { readGisLayer(dir.file("rings.mif"), true, 8); });
    EXPECT_NE(out.find("             Requested      11        Limit       8\n   In object 2 of GIS layer: " +
                       dir.file("rings.mif") +
                       ": the first 2 rings of 9 points as a GIS counts them (each ring closed on its first "
                       "point), held with one point more per ring.\n"),
              std::string::npos)
        << out;
}

TEST_F(LayerIo, ATransformedMifGivesTheObjectsOfItsPlainForm) {
    // The same objects, one file holding them as they are and one reduced under a Transform clause
    // that halves x and mirrors y (its Rect corners thus come in the other order): every object
    // reads back alike, its reference point, direction and length too, and a Rect as the region of
    // its corners.
    const std::string head = "Version 300\nCoordSys NonEarth Units \"m\"\n";
    const std::string tail = "Columns 1\n  Name Char(10)\nData\n\n";
    gmtest::writeFile(dir.file("plain.mif"), head + tail +
                                                 "Point 1000 2000\nLine 1000 2000 1003 2004\n"
                                                 "Pline 3\n1000 2000\n1010 2000\n1010 2010\n"
                                                 "Region 1\n 4\n1000 2000\n1004 2000\n1004 2004\n1000 2000\n"
                                                 "Rect 1000 2000 1004 2006\n");
    gmtest::writeFile(dir.file("reduced.mif"), head + "Transform 0.5 -1 1000 2000\n" + tail +
                                                   "Point 0 0\nLine 0 0 6 -4\n"
                                                   "Pline Multiple 1\n 3\n0 0\n20 0\n20 -10\n"
                                                   "Region 1\n 4\n0 0\n8 0\n8 -4\n0 0\n"
                                                   "Rect 0 0 8 -6\n");
    for (const char* mid : {"plain.mid", "reduced.mid"})
        gmtest::writeFile(dir.file(mid), "\"p\"\n\"l\"\n\"pl\"\n\"r\"\n\"rect\"\n");
    std::vector<Got> plain, reduced;
    for (auto [name, got] : {std::pair{"plain.mif", &plain}, std::pair{"reduced.mif", &reduced}}) {
        int id = gisOpenLayer(dir.file(name), "", "I ", false);
        gisReadHeader(id);
        while (!gisLayer(id).gisEndOfData) {
            Got g;
            if (!gisObjectType(id, gisO_())) continue;
            gisReadRecord(id, gisO_(), g.record);
            if (gisO_().rect) {
                gisReadRegion(id, gisO_(), g.x, g.y, 100, g.nNodes, g.xRef, g.yRef);
            } else {
                gisReadObject(id, gisO_(), g.x, g.y, 100, g.nNodes, g.xRef, g.yRef, g.angle, g.length, true);
            }
            g.object = gisO_();
            g.x.resize(static_cast<size_t>(g.nNodes));
            g.y.resize(static_cast<size_t>(g.nNodes));
            got->push_back(g);
        }
        gisCloseLayer(id);
    }
    ASSERT_EQ(plain.size(), 5u);
    ASSERT_EQ(reduced.size(), 5u);
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].record);
        EXPECT_EQ(reduced[i].object.pline, plain[i].object.pline);
        EXPECT_EQ(reduced[i].object.region, plain[i].object.region);
        EXPECT_EQ(reduced[i].x, plain[i].x);
        EXPECT_EQ(reduced[i].y, plain[i].y);
        EXPECT_EQ(reduced[i].xRef, plain[i].xRef);
        EXPECT_EQ(reduced[i].yRef, plain[i].yRef);
        EXPECT_EQ(reduced[i].angle, plain[i].angle);
        EXPECT_EQ(reduced[i].length, plain[i].length);
    }
    EXPECT_EQ(plain[4].x, (std::vector<double>{1000, 1004, 1004, 1000, 1000, 1004}));
    EXPECT_EQ(plain[2].length, 20.0f);
}

TEST_F(LayerIo, TheLineLoopTakesAPlineMultipleOfOneSectionAndRefusesOneOfTwo) {
    const std::string head = "Version 300\nColumns 1\n  Name Char(10)\nData\n\n";
    gmtest::writeFile(
        dir.file("one.mif"),
        head + "Pline 3\n0 0\n5 0\n5 5\nPline Multiple 1\n  3\n0 0\n5 0\n5 5\n    Pen (1,2,0)\n");
    gmtest::writeFile(dir.file("one.mid"), "\"a\"\n\"b\"\n");
    int id = gisOpenLayer(dir.file("one.mif"), "", "I ", false);
    gisReadHeader(id);
    std::vector<std::vector<double>> taken;
    output();
    EXPECT_EQ(forEachLine(id,
                          [&](const LineObject& line) {
                              std::vector<double> xy;
                              for (int k = 0; k < line.n; ++k) {
                                  xy.push_back(line.x[size_t(k)]);
                                  xy.push_back(line.y[size_t(k)]);
                              }
                              taken.push_back(xy);
                          }),
              2);
    EXPECT_EQ(output(), "");  // no warning, no error
    gisCloseLayer(id);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0], (std::vector<double>{0, 0, 5, 0, 5, 5}));
    EXPECT_EQ(taken[1], taken[0]);

    gmtest::writeFile(
        dir.file("two.mif"),
        head + "Pline Multiple 1\n 2\n0 0\n1 1\nPline Multiple 2\n 2\n0 0\n1 1\n 2\n2 2\n3 3\n");
    gmtest::writeFile(dir.file("two.mid"), "\"a\"\n\"b\"\n");
    id = gisOpenLayer(dir.file("two.mif"), "", "I ", false);
    gisReadHeader(id);
    int seen = 0;
    const std::string out = fatal([&] { forEachLine(id, [&](const LineObject&) { ++seen; }); });
    EXPECT_EQ(seen, 1);
    EXPECT_NE(out.find("\nERROR - Combined polylines not yet supported.  Please disaggregate.\n"
                       "   In object 2 of GIS layer: " +
                       dir.file("two.mif") + "\n"),
              std::string::npos)
        << out;
}

// ---- the object loop ---------------------------------------------------------------------------

// One layer read by the object loop: its objects by letter (MIF: T text, P point, R region, L line,
// N None, Z a region that the reader finds without geometry once it has it, as it would a
// shapefile polygon of no part; shapefile: P point, N null shape), what the reader takes and
// how it warns, and the console text of the loop (the layer's name at each "@").
struct LoopCase {
    std::string name;
    std::string objects;
    bool shapefile = false;
    bool takesRegions = false;  // else points (a multipoint is none)
    bool warnEveryObject = false;
    bool passOverWithoutGeometry = true;
    std::string expected;
    std::vector<int> taken;  // the places (from 1) of the objects handed to the reader
};

std::string numbered(const std::string& text, int n) {
    std::string out;
    for (const char c : text) out += c == '#' ? std::to_string(n) : std::string(1, c);
    return out;
}

// `lines` with "#" replaced by each of the numbers, in turn.
std::string each(const std::string& lines, const std::vector<int>& numbers) {
    std::string out;
    for (const int n : numbers) out += numbered(lines, n);
    return out;
}

std::vector<int> range(int first, int last) {
    std::vector<int> v;
    for (int n = first; n <= last; ++n) v.push_back(n);
    return v;
}

std::vector<LoopCase> loopCases() {
    const std::string notAPoint = "\nWARNING - Object is not a point and is being skipped.\n";
    const std::string namedText = notAPoint + "   In TEXT object # of GIS layer: @\n";
    const std::string noGeometry =
        "\nWARNING - An object without geometry is skipped.\n   In object # of GIS layer: @\n";
    std::vector<LoopCase> list;
    // Twelve labels among three points: ten named as they come, two counted once the layer is
    // read, and every point taken.
    list.push_back({.name = "TenNamedTheRestCounted",
                    .objects = "TTTTTPTTTTTTTPP",
                    .expected = each(namedText, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}) +
                                "\nWARNING - ... and 2 more TEXT objects of GIS layer: @ are passed over.\n",
                    .taken = {6, 14, 15}});
    // A reader whose own warning is said for every object: the objects past ten keep it, unnamed.
    list.push_back({.name = "OwnWarningForEveryObject",
                    .objects = "TTTTTPTTTTTTTPP",
                    .warnEveryObject = true,
                    .expected = each(namedText, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}) + notAPoint + notAPoint +
                                "\nWARNING - ... and 2 more TEXT objects of GIS layer: @ are passed over.\n",
                    .taken = {6, 14, 15}});
    // Kinds are counted apart and summed up in the order they first came, then the layer that
    // gave nothing is told.
    std::string tenOfEach;
    for (int n = 1; n <= 20; n += 2)
        tenOfEach +=
            numbered(namedText, n) + numbered(notAPoint + "   In REGION object # of GIS layer: @\n", n + 1);
    list.push_back({.name = "KindsCountedApart",
                    .objects = "TRTRTRTRTRTRTRTRTRTRTRL",
                    .expected = tenOfEach + notAPoint + "   In LINE object 23 of GIS layer: @\n" +
                                "\nWARNING - ... and 1 more TEXT object of GIS layer: @ is passed over.\n"
                                "\nWARNING - ... and 1 more REGION object of GIS layer: @ is passed over.\n"
                                "\nWARNING - No point is taken from the GIS layer \"@\": it gives nothing.\n",
                    .taken = {}});
    // Exactly ten of a kind: all named, nothing counted.
    list.push_back({.name = "TenAreAllNamed",
                    .objects = "TTTTTTTTTTP",
                    .expected = each(namedText, range(1, 10)),
                    .taken = {11}});
    // Objects without geometry are passed over and counted alike, apart from the kinds.
    list.push_back(
        {.name = "WithoutGeometry",
         .objects = "NNNNNNNNNNNNTP",
         .expected = each(noGeometry, range(1, 10)) + numbered(namedText, 13) +
                     "\nWARNING - ... and 2 more objects without geometry of GIS layer: @ are skipped.\n",
         .taken = {14}});
    // A reader that passes them over as of another kind names their keyword.
    list.push_back({.name = "WithoutGeometryAsAKind",
                    .objects = "NNNNNNNNNNNNP",
                    .warnEveryObject = true,
                    .passOverWithoutGeometry = false,
                    .expected = each(notAPoint + "   In NONE object # of GIS layer: @\n", range(1, 10)) +
                                notAPoint + notAPoint +
                                "\nWARNING - ... and 2 more NONE objects of GIS layer: @ are passed over.\n",
                    .taken = {13}});
    // A region found without geometry once the reader has it is counted with the objects without
    // geometry; it stays taken.
    list.push_back(
        {.name = "FoundWithoutGeometryByTheReader",
         .objects = "ZZZZZZZZZZZZR",
         .takesRegions = true,
         .warnEveryObject = true,
         .passOverWithoutGeometry = false,
         .expected = each(noGeometry, range(1, 10)) +
                     "\nWARNING - ... and 2 more objects without geometry of GIS layer: @ are skipped.\n",
         .taken = range(1, 13)});
    // A shapefile's kinds are its shape types.
    list.push_back(
        {.name = "ShapefileNullShapes",
         .objects = "NNNNNNNNNNNPN",
         .shapefile = true,
         .passOverWithoutGeometry = false,
         .expected = each(notAPoint + "   In Null Shape object # of GIS layer: @\n", range(1, 10)) +
                     "\nWARNING - ... and 2 more Null Shape objects of GIS layer: @ are passed over.\n",
         .taken = {12}});
    return list;
}

TEST_F(LayerIo, TheObjectLoopNamesTenObjectsOfAKindAndCountsTheRest) {
    for (const LoopCase& c : loopCases()) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.shapefile) {
            std::vector<Item> items;
            for (const char k : c.objects)
                items.push_back(k == 'P' ? item(&GisObject::point, {1, 2}, "\"p\",1,1,T,1")
                                         : item(&GisObject::none, {}, "\"n\",1,1,T,1"));
            writeGisLayer(dir.file(c.name + ".shp"), "P", items);
            path = dir.file(c.name + "_P.shp");
        } else {
            std::string mif = "Version 300\nColumns 1\n  Name Char(10)\nData\n\n", mid;
            for (const char k : c.objects) {
                mif += k == 'T'               ? "Text\n    \"label\"\n    0 0 1 1\n"
                       : k == 'P'             ? "Point 1 2\n"
                       : k == 'R' || k == 'Z' ? "Region 1\n 5\n0 0\n1 0\n1 1\n0 1\n0 0\n"
                       : k == 'L'             ? "Line 0 0 1 1\n"
                                              : "None\n";
                mid += std::string("\"") + k + "\"\n";
            }
            path = dir.file(c.name + ".mif");
            gmtest::writeFile(path, mif);
            gmtest::writeFile(dir.file(c.name + ".mid"), mid);
        }
        int id = gisOpenLayer(path, "", "I ", false);
        gisReadHeader(id);
        output();
        const bool regions = c.takesRegions;
        LayerObjects objects(
            id,
            {.what = regions ? "region" : "point",
             .consequence = "it gives nothing",
             .wanted = [regions](const GisObject& o, int) { return regions ? gisTakenAsRegion(o) : o.point; },
             .warning = gisNotTakenWarning(regions ? "a region" : "a point"),
             .warnEveryObject = c.warnEveryObject,
             .passOverWithoutGeometry = c.passOverWithoutGeometry});
        std::vector<int> taken;
        std::vector<double> x, y;
        while (objects.next()) {
            taken.push_back(objects.objectNumber());
            // The record is the object's own.
            const std::string& record = objects.record();
            ASSERT_GE(record.size(), 2u);
            EXPECT_EQ(core::upperChar(record[1]), c.objects[std::size_t(objects.objectNumber() - 1)])
                << record;
            int n = 0;
            double xRef = 0, yRef = 0;
            float angle = 0;
            if (regions) {
                gisReadRegion(id, objects.object(), x, y, 100, n, xRef, yRef);
            } else {
                gisReadObject(id, objects.object(), x, y, 100, n, xRef, yRef, angle, angle, true);
                EXPECT_EQ(xRef, 1);
                EXPECT_EQ(yRef, 2);
            }
            if (record[1] == 'Z') objects.warnWithoutGeometry();
        }
        EXPECT_FALSE(objects.next());  // the closing warnings are said once
        std::string expected;
        for (const char ch : c.expected) expected += ch == '@' ? path : std::string(1, ch);
        EXPECT_EQ(output(), expected);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(objects.taken(), static_cast<int>(c.taken.size()));
        gisCloseLayer(id);
    }
}

// ---- one layer, two formats ------------------------------------------------------------------------

TEST_F(LayerIo, OneLayerWrittenAsMifAndAsShapefilesReadsBackAlike) {
    const std::vector<Item> items = {
        item(&GisObject::point, {512345.25, 6789012.5}, "\"pt one\",3,1.5,T,1234567"),
        item(&GisObject::multiPoint, {1, 2, 3, 4, 5, 6}, "\"mp\",9,6,F,10"),
        item(&GisObject::line, {0, 0, 3, 4}, "\"line\",4,-2.25,F,0"),
        item(&GisObject::pline, {0, 0, 10, 0, 10, 10}, "\"say \"\"hi\"\", twice\",5,3.125,T,42"),
        item(&GisObject::plineMultiple, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6},
             "\"Smith, J\",-6,0.001,F,7", {1, 3, 6}),
        item(&GisObject::region, {0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 2, 2, 4, 2, 4, 4, 2, 2},
             "\"region with hole\",7,0.00100,T,8", {1, 6}),
        item(&GisObject::none, {}, "\"nothing\",11,0,F,0"),
    };
    writeGisLayer(dir.file("same.mif"), "", items);
    writeGisLayer(dir.file("same.shp"), "PLR", items);
    std::vector<Got> mif = readGisLayer(dir.file("same.mif"));
    ASSERT_EQ(mif.size(), items.size());
    int shapeSet[] = {1, 1, 2, 2, 2, 3, 0};
    const char* files[] = {"same_P.shp", "same_L.shp", "same_R.shp"};
    for (int s = 1; s <= 3; ++s) {
        std::vector<Got> shp = readGisLayer(dir.file(files[s - 1]));
        size_t k = 0;
        for (size_t i = 0; i < mif.size(); ++i) {
            if (shapeSet[i] != s && shapeSet[i] != 0) continue;
            ASSERT_LT(k, shp.size());
            const Got& a = mif[i];
            const Got& b = shp[k++];
            SCOPED_TRACE(files[s - 1] + std::string(" object ") + std::to_string(i));
            EXPECT_EQ(a.object.line ? true : a.object.pline, b.object.pline);
            EXPECT_EQ(a.object.point, b.object.point);
            EXPECT_EQ(a.object.multiPoint, b.object.multiPoint);
            EXPECT_EQ(a.object.plineMultiple, b.object.plineMultiple);
            EXPECT_EQ(a.object.region, b.object.region);
            EXPECT_EQ(a.object.none, b.object.none);
            if (a.object.region) {
                EXPECT_EQ(a.object.nr, b.object.nr);
            }
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.partNodes, b.partNodes);
            EXPECT_EQ(a.xRef, b.xRef);
            EXPECT_EQ(a.yRef, b.yRef);
            EXPECT_EQ(a.length, b.length);
            EXPECT_TRUE(sameValues(a.record, b.record)) << a.record << " | " << b.record;
        }
        EXPECT_EQ(k, shp.size());
    }

    if (toolPath("ogrinfo").empty()) GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    for (const char* f : files) {
        const std::string out = ogrAll(dir.file(f));
        SCOPED_TRACE(f);
        for (const char* want :
             {"Name: String (20.0)", "Count: Integer (8.0)", "Depth: Real (16.5)", "Wet: String (1.0)",
              "Cost: Integer64 (12.0)", "MGA zone 55", "Name (String) = nothing", "Count (Integer) = 11"}) {
            EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
        }
    }
    const std::string p = ogrAll(dir.file("same_P.shp"));
    for (const char* want :
         {"POINT (512345.25 6789012.5)", "Name (String) = pt one", "Depth (Real) = 1.5",
          "Cost (Integer64) = 1234567", "Wet (String) = T", "MULTIPOINT ((1 2),(3 4),(5 6))"})
        EXPECT_NE(p.find(want), std::string::npos) << want << "\n" << p;
    const std::string l = ogrAll(dir.file("same_L.shp"));
    for (const char* want : {"Name (String) = say \"hi\", twice", "Depth (Real) = -2.25",
                             "MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4),(5 5,6 6))"})
        EXPECT_NE(l.find(want), std::string::npos) << want << "\n" << l;
    const std::string r = ogrAll(dir.file("same_R.shp"));
    EXPECT_NE(r.find("POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 2))"), std::string::npos) << r;
    EXPECT_NE(r.find("Depth (Real) = 0.001"), std::string::npos) << r;
}

}  // namespace
}  // namespace gm::gis::shptest
