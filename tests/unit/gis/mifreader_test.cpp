// MIF/MID reader: the header rules, object lines, coordinates in the region layout, skipped
// lines, the Delimiter line, files written by other tools, and the errors.
#include "gis/mifreader.h"
#include "gis/mifheader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/freeform.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "mif_fixture.h"
#include "support/testutil.h"

namespace gm::gis {
namespace {

using gmtest::dataPath;
using gmtest::TempDir;
using gmtest::writeFile;

using MifReaderTest = MifFixture;

const std::string kHeader =
    "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 1\n  ID Integer\nData\n\n";

// A layer of the given .mif body (after the header) and one .mid record per line of `mid`.
std::string layerWith(const TempDir& dir, const std::string& body, const std::string& mid = "",
                      const std::string& header = kHeader) {
    writeFile(dir.file("t.mif"), header + body);
    writeFile(dir.file("t.mid"), mid);
    return dir.file("t.mif");
}

// Reads every object of the .mif only (no records).
std::vector<ObjectRead> readObjects(const std::string& path, bool allVertices = true,
                                    int maxNodes = 1000000) {
    GisLayerHeader header;
    return readLayer(path, header, allVertices, maxNodes, false);
}

std::vector<double> firstN(const std::vector<double>& v, int n) {
    return std::vector<double>(v.begin(), v.begin() + n);
}

TEST_F(MifReaderTest, ObjectLinesAndCoordinates) {
    TempDir dir;
    const std::string body =
        "  pline multiple 2\n  2\n0 0\n1 1\n  2\n2 2\n3 3\n    Pen (1,2,0)\n"
        "\tpoint\n 5,6\n"
        "MultiPoint 3\n1 2\n3 4\n5 6\n    Symbol (35,0,12)\n"
        "Ellipse 0 0 1 1\n    Pen (1,2,0)\nArc 0 0 1 1\n 0 90\nText\n \"Point 1 1\"\n 0 0 1 1\n"
        "    Font (\"Arial\",0,0,0)\nnone\n"
        "Rect 0 0 2 3\nRoundrect 1 1 4 5\n 0.5\nLine 0 0 3 4\n"
        "Pline 3\n0 0\n10\n 0\n10 10 99\n    Smooth\n";
    std::vector<ObjectRead> r = readObjects(layerWith(dir, body));
    ASSERT_EQ(r.size(), 11u);
    EXPECT_TRUE(r[0].object.plineMultiple);
    EXPECT_EQ(r[0].object.keyword, "PLINE MULTIPLE");
    EXPECT_EQ(r[0].object.itemCount, 2);
    EXPECT_EQ(r[0].nNodes, 2);  // the first section only
    EXPECT_EQ(firstN(r[0].x, 2), (std::vector<double>{0, 1}));
    EXPECT_TRUE(r[1].object.point);  // coordinates on the next line
    EXPECT_EQ(r[1].x[0], 5);
    EXPECT_EQ(r[1].y[0], 6);
    EXPECT_TRUE(r[2].object.multiPoint);
    EXPECT_EQ(r[2].object.itemCount, 3);
    EXPECT_EQ(r[2].nNodes, 1);
    EXPECT_EQ(r[2].y[0], 2);
    for (int i : {3, 4, 5, 6})
        EXPECT_EQ(r[static_cast<size_t>(i)].nNodes, 0) << r[static_cast<size_t>(i)].object.keyword;
    EXPECT_TRUE(r[3].object.ellipse && r[4].object.arc && r[5].object.text && r[6].object.none);
    EXPECT_FALSE(r[5].object.geometryDone);
    EXPECT_TRUE(r[7].object.rect);
    EXPECT_EQ(r[7].nNodes, 2);
    EXPECT_EQ(r[7].y[1], 3);
    EXPECT_TRUE(r[8].object.roundRect);
    EXPECT_EQ(r[8].x[1], 4);
    EXPECT_TRUE(r[9].object.line);
    EXPECT_EQ(r[9].y[1], 4);
    EXPECT_TRUE(r[10].object.pline && r[10].object.geometryDone);
    EXPECT_EQ(r[10].nNodes, 3);  // a vertex may run over two lines; extra values are ignored
    EXPECT_EQ(firstN(r[10].x, 3), (std::vector<double>{0, 10, 10}));
    EXPECT_EQ(firstN(r[10].y, 3), (std::vector<double>{0, 0, 10}));
}

TEST_F(MifReaderTest, APlineMultipleOfOneSectionIsThePlineOfItsSection) {
    TempDir dir;
    // As GDAL writes a line of a layer promoted to multilinestrings; the same polyline as a Pline;
    // one of two sections, which stays a multiple polyline read as its first section.
    const std::string body =
        "PLINE MULTIPLE 1\n  3\n0 0\n10 0\n10 10\n    Pen (1,2,0)\n"
        "Pline 3\n0 0\n10 0\n10 10\n"
        "  pline multiple 2\n 2\n0 0\n1 1\n 2\n2 2\n3 3\n"
        "Point 5 5\n";
    for (bool allVertices : {true, false}) {
        std::vector<ObjectRead> r = readObjects(layerWith(dir, body), allVertices);
        ASSERT_EQ(r.size(), 4u);
        const GisObject& one = r[0].object;
        EXPECT_TRUE(one.pline && !one.plineMultiple && one.geometryDone);
        EXPECT_EQ(one.keyword, "PLINE MULTIPLE");  // messages name the object as the layer gives it
        EXPECT_EQ(one.itemCount, 1);
        EXPECT_EQ(r[0].nNodes, 3);
        EXPECT_EQ(r[1].nNodes, 3);
        const int n = allVertices ? 3 : 1;
        EXPECT_EQ(firstN(r[0].x, n), firstN(r[1].x, n));
        EXPECT_EQ(firstN(r[0].y, n), firstN(r[1].y, n));
        EXPECT_TRUE(r[2].object.plineMultiple && !r[2].object.pline);
        EXPECT_EQ(r[2].object.itemCount, 2);
        EXPECT_TRUE(r[3].object.point);
        EXPECT_EQ(r[3].x[0], 5);
    }
}

// Every kind of object whose coordinates are read, for a header's Transform clause of x * 0.1 +
// 335000, y * 2 + 6252000; "Pline Multiple 1" read as its one section.
const std::string kReducedObjects =
    "Point 10 20\n    Symbol (35,0,12)\nPoint\n 30 40\nLine 1 2 3 4\nPline 2\n5 6\n7 8\n"
    "Pline Multiple 1\n 2\n5 6\n7 8\nRegion 1\n 4\n0 0\n10 0\n10 10\n0 0\n    Pen (1,2,0)\n"
    "    Center 5 5\nRect 1 2 3 4\nRoundRect 1 2 3 4\n 0.5\nMultiPoint 2\n10 20\n30 40\n";

TEST_F(MifReaderTest, TransformClauseGivesEveryCoordinate) {
    TempDir dir;
    auto X = [](double v) { return v * 0.1 + 335000; };
    auto Y = [](double v) { return v * 2 + 6252000; };
    const std::string columns = "Columns 1\n  ID Integer\n";
    // Numbers separated by commas and/or blanks, the word in any case, the line before the Columns
    // line (after a CoordSys whose Bounds stand on the next line) or after the attribute lines.
    const std::vector<std::string> headers = {
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
        "CoordSys Earth Projection 8, 116, \"m\", 153, 0, 0.9996, 500000, 10000000\n"
        "  Bounds (-7745844.3, 2035.06) (8745844.3, 19997964.9)\n"
        "Transform 0.1, 2, 335000, 6252000\n" +
            columns + "Data\n\n",
        "Version 300\n  transform 0.1 2 335000 6252000\n" + columns + "Data\n\n",
        "Version 300\n" + columns + "\tTRANSFORM 0.1,2 ,335000,6252000\nData\n\n",
        // As GDAL reads the clause, a run of blanks, tabs and commas is one separator.
        "Version 300\nTransform,0.1,2,335000,6252000\n" + columns + "Data\n\n",
        "Version 300\n" + columns + "Transform 0.1,,2 , ,335000,\t,,6252000,\nData\n\n",
    };
    for (const std::string& header : headers) {
        SCOPED_TRACE(header);
        const std::string path = layerWith(dir, kReducedObjects, "", header);
        std::vector<ObjectRead> r = readObjects(path);
        ASSERT_EQ(r.size(), 9u);
        EXPECT_EQ(r[0].x[0], X(10));
        EXPECT_EQ(r[0].y[0], Y(20));
        EXPECT_EQ(r[1].x[0], X(30));  // coordinates on the next line
        EXPECT_EQ(r[1].y[0], Y(40));
        for (size_t k : {2u, 6u, 7u}) {  // Line, Rect, RoundRect: both corners
            EXPECT_EQ(firstN(r[k].x, 2), (std::vector<double>{X(1), X(3)})) << k;
            EXPECT_EQ(firstN(r[k].y, 2), (std::vector<double>{Y(2), Y(4)})) << k;
        }
        for (size_t k : {3u, 4u}) {
            EXPECT_TRUE(r[k].object.pline) << k;
            EXPECT_EQ(firstN(r[k].x, 2), (std::vector<double>{X(5), X(7)})) << k;
            EXPECT_EQ(firstN(r[k].y, 2), (std::vector<double>{Y(6), Y(8)})) << k;
        }
        EXPECT_EQ(r[5].nNodes, 5);
        EXPECT_EQ(firstN(r[5].x, 5), (std::vector<double>{X(0), X(10), X(10), X(0), X(10)}));
        EXPECT_EQ(firstN(r[5].y, 5), (std::vector<double>{Y(0), Y(0), Y(10), Y(0), Y(0)}));
        EXPECT_FALSE(r[5].centreMissing);
        EXPECT_EQ(r[5].xRef, X(5));
        EXPECT_EQ(r[5].yRef, Y(5));
        EXPECT_EQ(r[8].x[0], X(10));  // a multipoint's first point
        EXPECT_EQ(r[8].y[0], Y(20));
        // Only the first vertex: the same first vertex.
        r = readObjects(path, false);
        ASSERT_EQ(r.size(), 9u);
        for (size_t k : {3u, 4u}) EXPECT_EQ(r[k].x[0], X(5)) << k;
        EXPECT_EQ(r[5].y[0], Y(0));
    }

    // GDAL reads the file alike (but for the point whose coordinates stand on the next line, a
    // form GDAL does not read), the clause in each of its separator forms.
    if (toolPath("ogrinfo").empty()) GTEST_SKIP() << "ogrinfo (GDAL) is not installed";
    std::string body = kReducedObjects;
    body.erase(body.find("Point\n 30 40\n"), 13);
    for (std::size_t h : {0u, 3u, 4u}) {
        SCOPED_TRACE(headers[h]);
        layerWith(dir, body, "1\n2\n3\n4\n5\n6\n7\n8\n", headers[h]);
        const std::string out = ogrinfo({"-al", "-q", "t.mif"}, dir.path().string());
        for (const char* want :
             {"POINT (335001 6252040)", "LINESTRING (335000.1 6252004.0,335000.3 6252008.0)",
              "LINESTRING (335000.5 6252012.0,335000.7 6252016.0)",
              "POLYGON ((335000 6252000,335001 6252000,335001 6252020,335000 6252000))",
              "POLYGON ((335000.1 6252004.0,335000.3 6252004.0,335000.3 6252008.0,335000.1 "
              "6252008.0,335000.1 "
              "6252004.0))"})
            EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    }
}

// The clause of the tests of items left empty, x * 0.1 + 335000, y * 2 + 6252000, and the header
// of a layer with it and without it.
double reducedX(double v) { return v * 0.1 + 335000; }
double reducedY(double v) { return v * 2 + 6252000; }
const std::string kOneColumn = "Columns 1\n  ID Integer\n";
const std::string kWithoutClause = "Version 300\n" + kOneColumn + "Data\n\n";
const std::string kWithClause = "Version 300\nTransform 0.1, 2, 335000, 6252000\n" + kOneColumn + "Data\n\n";

// Every coordinate of the objects read under the clause is the clause applied to the one read
// without it, at the positions read (with allVertices false, the first of each object).
void expectTheClauseAppliedOnce(const std::vector<ObjectRead>& asRead, const std::vector<ObjectRead>& through,
                                bool allVertices = true) {
    ASSERT_EQ(through.size(), asRead.size());
    for (std::size_t k = 0; k < asRead.size(); ++k) {
        ASSERT_EQ(through[k].nNodes, asRead[k].nNodes) << k;
        const int n = allVertices ? asRead[k].nNodes : std::min(asRead[k].nNodes, 1);
        for (int p = 0; p < n; ++p) {
            EXPECT_EQ(through[k].x[p], reducedX(asRead[k].x[p])) << k << " " << p;
            EXPECT_EQ(through[k].y[p], reducedY(asRead[k].y[p])) << k << " " << p;
        }
    }
}

// An item the file leaves empty keeps the file's value read before it, under a Transform clause as
// without one: the clause is applied once to every coordinate, so each reads as the clause applied
// to what it reads without the clause. Read as the program's readers read (one pair of vectors
// kept from object to object) and with vectors of their own per object, with all vertices and with
// the first only. (GDAL reads no empty item.)
TEST_F(MifReaderTest, ATransformClauseIsAppliedOnceToACoordinateLeftEmpty) {
    TempDir dir;
    const auto X = reducedX;
    const auto Y = reducedY;
    const std::string body =
        "Point 60 178.23\nPoint 150,\n"          // y left empty on the object line
        "Point\n ,40\n"                          // x left empty on the next line
        "MultiPoint 2\n,\n1 2\n"                 // both left empty
        "Pline 3\n5 6\n7,\n,9\n"                 // in a polyline, each at its vertex's place
        "Line 1,,3 4\n"                          // a Line's corners start afresh, at 0
        "Region 2\n 4\n0 7\n10 0\n10 10\n0 7\n"  // a ring's vertices left empty (with the
        " 4\n,\n20,\n,30\n,\n    Center 5,\n"    // first vertex only: from the ring before)
        "Point ,\n";
    for (bool allVertices : {true, false}) {
        for (bool reuse : {true, false}) {
            SCOPED_TRACE(std::string(allVertices ? "all vertices" : "first vertex") +
                         (reuse ? ", vectors kept" : ", vectors of each object"));
            GisLayerHeader header;
            const std::vector<ObjectRead> asRead = readLayer(layerWith(dir, body, "", kWithoutClause), header,
                                                             allVertices, 1000000, false, reuse);
            const std::vector<ObjectRead> through =
                readLayer(layerWith(dir, body, "", kWithClause), header, allVertices, 1000000, false, reuse);
            ASSERT_EQ(asRead.size(), 8u);
            expectTheClauseAppliedOnce(asRead, through, allVertices);
            if (HasFatalFailure()) return;
            EXPECT_EQ(through[6].yRef, Y(0));  // a Center line's y left empty is 0, as a Line's
            EXPECT_EQ(through[5].y[0], Y(0));
            if (!reuse) continue;
            // The file's values, read as its vertices before them give them.
            EXPECT_EQ(through[1].y[0], Y(178.23));
            EXPECT_EQ(through[2].x[0], X(150));
            EXPECT_EQ(through[3].x[0], X(150));
            EXPECT_EQ(through[3].y[0], Y(40));
            EXPECT_EQ(through[7].x[0], through[6].x[0]);
            if (!allVertices) continue;
            // Place 2 holds the multipoint's point again (a point read with all its vertices is
            // handed out twice), place 3 nothing before the polyline.
            EXPECT_EQ(firstN(through[4].x, 3), (std::vector<double>{X(5), X(7), X(0)}));
            EXPECT_EQ(firstN(through[4].y, 3), (std::vector<double>{Y(6), Y(40), Y(9)}));
            // The second ring's places (6 to 9) held nothing before: closed at (0, 0).
            EXPECT_EQ(through[6].nNodes, 10);
            EXPECT_EQ(firstN(through[6].x, 10),
                      (std::vector<double>{X(0), X(10), X(10), X(0), X(10), X(0), X(20), X(0), X(0), X(20)}));
        }
    }
}

// Every object of a layer read through the object loop of the operations (forEachObject: one pair
// of vectors kept from object to object, a Rect taken as the region of its corners, a point read
// with all its vertices).
std::vector<ObjectRead> readThroughTheObjectLoop(const std::string& path) {
    std::vector<ObjectRead> result;
    int id = gisOpenLayer(path, "", "I ", false);
    gisReadHeader(id);
    forEachObject(
        id, "object", [](const GisObject&, int) { return true; },
        [&](const LineObject& o) {
            ObjectRead r;
            r.nNodes = o.n;
            r.x.assign(o.x.begin(), o.x.begin() + o.n);
            r.y.assign(o.y.begin(), o.y.begin() + o.n);
            result.push_back(std::move(r));
        });
    gisCloseLayer(id);
    return result;
}

// The places an object fills beyond the pairs the file gives (a Rect's six corners, a point's copy)
// keep the file's values under a Transform clause too: an item a later object leaves empty reads
// as without the clause, the clause applied once, whatever object came before.
TEST_F(MifReaderTest, ATransformClauseIsAppliedOnceAfterARectOrAPointThroughTheObjectLoop) {
    TempDir dir;
    const auto X = reducedX;
    const auto Y = reducedY;
    const std::string body =
        "Rect 10 60 200 250\n"
        "Region 1\n 5\n200 60\n390 60\n390,\n200 250\n200 60\n"  // the y of (xmax ymax)
        "Rect 200 250 10 60\n"                                   // corners the other way round
        "Region 1\n 6\n,\n,\n,\n,\n,\n,\n"                       // every corner and the copy
        "Point 150 20\nRegion 1\n 4\n0 0\n,30\n10 10\n0 0\n"     // the x of the point's copy
        "MultiPoint 1\n5 7\nRegion 1\n 4\n0 0\n1,\n10 10\n0 0\n";
    const std::string records = "1\n2\n3\n4\n5\n6\n7\n8\n";
    const std::vector<ObjectRead> asRead =
        readThroughTheObjectLoop(layerWith(dir, body, records, kWithoutClause));
    const std::vector<ObjectRead> through =
        readThroughTheObjectLoop(layerWith(dir, body, records, kWithClause));
    ASSERT_EQ(asRead.size(), 8u);
    expectTheClauseAppliedOnce(asRead, through);
    if (HasFatalFailure()) return;
    EXPECT_EQ(firstN(through[1].y, 5), (std::vector<double>{Y(60), Y(60), Y(250), Y(250), Y(60)}));
    EXPECT_EQ(firstN(through[3].x, 6), (std::vector<double>{X(10), X(200), X(200), X(10), X(10), X(200)}));
    EXPECT_EQ(through[5].x[1], X(150));
    EXPECT_EQ(through[7].y[1], Y(7));
}

TEST_F(MifReaderTest, TransformClauseErrorsNameTheFileAndLine) {
    struct Case {
        const char* what;
        std::string header;
        std::string message;  // after "ERROR - Line "
    };
    const std::string columns = "Columns 2\n  ID Integer\n  Name Char(5)\n";
    const std::string unreadable =
        ", cannot be read: a Transform line gives four finite numbers, Xmultiplier, Ymultiplier, "
        "Xdisplacement and Ydisplacement, separated by commas or blanks.\n";
    const std::vector<Case> cases = {
        {"a multiplier of 0", "Version 300\nTransform 0, 1, 335000, 6252000\n" + columns,
         "2 of <mif>, \"Transform 0, 1, 335000, 6252000\", has a multiplier of 0, which would read every "
         "coordinate of the file as its displacement.\n"},
        {"a y multiplier of 0 after the attribute lines", "Version 300\n" + columns + "  Transform 1 0 0 0\n",
         "5 of <mif>, \"Transform 1 0 0 0\", has a multiplier of 0"},
        {"a number missing", "Version 300\nCharset \"Neutral\"\nTransform 1, 1, 335000\n" + columns,
         "3 of <mif>, \"Transform 1, 1, 335000\"" + unreadable},
        {"no number", "Transform\n" + columns, "1 of <mif>, \"Transform\"" + unreadable},
        {"a word", "Transform 1, one, 0, 0\n" + columns,
         "1 of <mif>, \"Transform 1, one, 0, 0\"" + unreadable},
        {"three numbers among empty items", "Transform 1,,1, ,0,\n" + columns,
         "1 of <mif>, \"Transform 1,,1, ,0,\"" + unreadable},
        {"a slash after four numbers", "Transform 1 1 0 0 /\n" + columns,
         "1 of <mif>, \"Transform 1 1 0 0 /\"" + unreadable},
        {"semicolons", "Transform 1;1;0;0\n" + columns, "1 of <mif>, \"Transform 1;1;0;0\"" + unreadable},
        {"five numbers", "Transform 1, 1, 0, 0, 5\n" + columns,
         "1 of <mif>, \"Transform 1, 1, 0, 0, 5\"" + unreadable},
        {"not finite", "Transform 1, 1, 1e999, 0\n" + columns,
         "1 of <mif>, \"Transform 1, 1, 1e999, 0\"" + unreadable},
        {"not a number", "Transform nan, 1, 0, 0\n" + columns,
         "1 of <mif>, \"Transform nan, 1, 0, 0\"" + unreadable},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = layerWith(dir, "Point 1 2\n", "", c.header + "Data\n\n");
        std::string want = "\n\nERROR - Line " + c.message;
        want.replace(want.find("<mif>"), 5, path);
        const std::string out = fatal([&] { readObjects(path); });
        EXPECT_NE(out.find(want), std::string::npos) << c.what << "\n" << out;
    }
    // A clause that takes a coordinate beyond the range of numbers ends the run when it is read.
    TempDir dir;
    const std::string path =
        layerWith(dir, "Point 1e300 0\n", "", "Version 300\nTransform 1e300, 1, 0, 0\n" + columns + "Data\n");
    const std::string out = fatal([&] { readObjects(path); });
    EXPECT_NE(out.find("\n\nERROR - Line 2 of " + path +
                       ", \"Transform 1e300, 1, 0, 0\", takes a coordinate of the file beyond the range of "
                       "numbers.\n"),
              std::string::npos)
        << out;
}

TEST_F(MifReaderTest, RegionsInTheRegionLayout) {
    TempDir dir;
    // Two rings of 5 and 4 vertices; a closed triangle of 4 vertices; a Center line after the
    // region's style lines gives its centre.
    const std::string body =
        "Region 2\n 5\n0 0\n4 0\n4 4\n0 4\n0 0\n 4\n1 1\n2 1\n2 2\n1 1\n    Pen (1,2,0)\n"
        "    Brush (2,16777215,16777215)\n    Center 2 2\n"
        "region 1\n  4\n0 0\n1 0\n1 1\n0 0\n"
        "Point 9 9\n";
    std::vector<ObjectRead> r = readObjects(layerWith(dir, body));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].nNodes, 11);
    EXPECT_EQ(r[0].object.nr, 2);
    EXPECT_EQ(r[0].object.partAt(1), 5);
    EXPECT_EQ(r[0].object.partAt(2), 10);
    EXPECT_EQ(firstN(r[0].x, 11), (std::vector<double>{0, 4, 4, 0, 0, 4, 1, 2, 2, 1, 2}));
    EXPECT_EQ(firstN(r[0].y, 11), (std::vector<double>{0, 0, 4, 4, 0, 0, 1, 1, 2, 1, 1}));
    EXPECT_FALSE(r[0].centreMissing);
    EXPECT_EQ(r[0].xRef, 2);
    EXPECT_EQ(r[1].nNodes, 5);
    EXPECT_TRUE(r[1].centreMissing);
    EXPECT_TRUE(r[2].object.point);

    // Only the first vertex: every ring still consumes its own lines.
    r = readObjects(layerWith(dir, body), false);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].nNodes, 11);
    EXPECT_EQ(r[0].x[0], 0);
    EXPECT_TRUE(r[2].object.point);
}

TEST_F(MifReaderTest, RingsLeftOpenAreClosedByTheirFirstVertex) {
    TempDir dir;
    // The two rings of RegionsInTheRegionLayout, the first left open; a triangle left open; a ring
    // whose last vertex differs from its first in y alone.
    const std::string body =
        "Region 2\n 4\n0 0\n4 0\n4 4\n0 4\n 4\n1 1\n2 1\n2 2\n1 1\n"
        "Region 1\n 3\n0 0\n1 0\n1 1\n"
        "Region 1\n 4\n0 0\n1 0\n1 1\n0 0.5\n";
    for (bool allVertices : {true, false}) {
        std::vector<ObjectRead> r = readObjects(layerWith(dir, body), allVertices);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].nNodes, 11) << allVertices;
        EXPECT_EQ(r[1].nNodes, 5) << allVertices;
        EXPECT_EQ(r[2].nNodes, 6) << allVertices;
        EXPECT_EQ(r[0].x[0], 0);
        if (!allVertices) continue;
        EXPECT_EQ(r[0].object.partAt(1), 5);
        EXPECT_EQ(r[0].object.partAt(2), 10);
        EXPECT_EQ(firstN(r[0].x, 11), (std::vector<double>{0, 4, 4, 0, 0, 4, 1, 2, 2, 1, 2}));
        EXPECT_EQ(firstN(r[0].y, 11), (std::vector<double>{0, 0, 4, 4, 0, 0, 1, 1, 2, 1, 1}));
        EXPECT_EQ(firstN(r[1].x, 5), (std::vector<double>{0, 1, 1, 0, 1}));
        EXPECT_EQ(firstN(r[1].y, 5), (std::vector<double>{0, 0, 1, 0, 0}));
        EXPECT_EQ(r[1].object.partAt(1), 4);
        EXPECT_EQ(firstN(r[2].y, 6), (std::vector<double>{0, 0, 1, 0.5, 0, 0}));
    }
}

TEST_F(MifReaderTest, LinesEndingInCarriageReturns) {
    TempDir dir;
    const std::string header =
        "Version 300\r\nDelimiter \";\"\r\nColumns 2\r\n  ID Integer\r\n  Name Char(10)\r\nData\r\n\r\n";
    layerWith(dir, "Region 1\r\n 4\r\n0 0\r\n1 0\r\n1 1\r\n0 0\r\n    Center 0.5 0.25\r\nPoint 1 2\r\n",
              "1;a b\r\n2;c\r\n", header);
    GisLayerHeader h;
    std::vector<ObjectRead> r = readLayer(dir.file("t.mif"), h);
    EXPECT_EQ(h.mifDelimiter, ';');
    EXPECT_EQ(h.attrType, (std::vector<std::string>{"Integer", "Char(10)"}));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].nNodes, 5);
    EXPECT_EQ(r[0].yRef, 0.25);
    EXPECT_EQ(r[0].record, "1,\"a b\"");
    EXPECT_EQ(r[1].record, "2,c");
    EXPECT_EQ(r[1].y[0], 2);
}

TEST_F(MifReaderTest, ObjectErrors) {
    struct Case {
        const char* what;
        std::string body;
        int maxNodes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"two blanks in PLINE MULTIPLE", "Pline  Multiple 2\n 2\n0 0\n1 1\n", 100,
         "\n\nERROR 0308 - Reading .mif file.  Check file format is not corrupted.\n"},
        {"count on the next line", "Pline\n3\n0 0\n1 1\n2 2\n", 100,
         "\n\nERROR 0309 - Unexpected end of .mif file encountered.\n"},
        {"end inside the vertices", "Pline 3\n0 0\n1 1\n", 100, "ERROR 0309 - Unexpected end"},
        {"no number", "Pline 2\n0 0\nx 1\n", 100, "ERROR 0308 - Reading .mif file."},
        {"ring of two vertices left open", "Region 1\n 2\n0 0\n1 0\n", 100,
         "ERROR 0318 - Less than 5 points for Region object in mif file."},
        {"ring without vertices", "Region 2\n 0\n 5\n0 0\n1 0\n1 1\n0 1\n0 0\n", 100, "ERROR 0308"},
        {"too many vertices", "Pline 5\n0 0\n1 1\n2 2\n3 3\n4 4\n", 4,
         "\n\nERROR 0310 - Exceeded number of allowable nodes in a single polyline or region.\n"
         "             Requested       5        Limit       4\n"},
        {"too many region nodes", "Region 1\n 5\n0 0\n1 0\n1 1\n0 1\n0 0\n", 5,
         "             Requested       6        Limit       5\n"},
        {"the closing vertex of a ring left open past the limit", "Region 1\n 4\n0 0\n1 0\n1 1\n0 1\n", 5,
         "             Requested       6        Limit       5\n"},
        {"collection", "Collection 2\n", 100,
         "ERROR 0303 - MIF \"Collection\" objects not supported.  Delete or disaggregate object.\n"},
        {"too many rings", "  Region 10001\n", 100,
         "ERROR 0304 - Exceeded maximum number of polygons in region below of 10000\n  Region 10001\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = layerWith(dir, c.body);
        std::string out = fatal([&] { readObjects(path, true, c.maxNodes); });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    }
}

TEST_F(MifReaderTest, HeaderRules) {
    TempDir dir;
    const std::string start = "Version 300\nCharset \"WindowsLatin1\"\n";
    std::string longName(40, 'N');
    writeFile(dir.file("h.mif"),
              start + "Columns 3\n  ID  Integer\n" + longName + " Char(50)\nElev   \nData\n\n");
    writeFile(dir.file("h.mid"), "");
    GisLayerHeader h;
    OpenmifFile(dir.file("h.mid"), h.mifUnit, h.midUnit, "I ", false);
    mifReadHeader(h);
    EXPECT_EQ(h.nAttr, 3);
    EXPECT_EQ(h.attrName, (std::vector<std::string>{"ID", longName.substr(0, 32), "Elev"}));
    EXPECT_EQ(h.attrType, (std::vector<std::string>{" Integer", "Char(50)", ""}));
    EXPECT_EQ(h.mifDelimiter, ',');
    core::CLOSER(h.mifUnit);
    core::CLOSER(h.midUnit);

    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    for (const Case& c : {
             Case{"indented Columns", start + "  Columns 1\n  ID Integer\nData\n",
                  "\n\nERROR 0314 - Could not read number of attributes in .mif file\n"},
             Case{"no attributes", start + "Columns 0\nData\n",
                  "ERROR 0319 - No attributes specified in .mif file."},
             Case{"no Columns: the last line has no number", start + "Data\nnone\n", "ERROR 0314"},
             Case{"no Columns: the last line gives 2", start + "Data\nPoint 1 2\n",
                  "ERROR 0316 - Could not read attribute definitions in .mif file"},
             Case{"no Data line", start + "Columns 1\n  ID Integer\nPoint 1 2\n",
                  "ERROR 0313 - Could not find start of \"Data\" block in .mif file."},
             Case{"more than 256 attributes", start + "Columns 257\n",
                  "ERROR - The .mif file declares 257 attributes; at most 256 are supported."},
         }) {
        writeFile(dir.file("e.mif"), c.text);
        writeFile(dir.file("e.mid"), "");
        std::string out = fatal([&] {
            GisLayerHeader e;
            OpenmifFile(dir.file("e"), e.mifUnit, e.midUnit, "I ", false);
            mifReadHeader(e);
        });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
    }
}

TEST_F(MifReaderTest, OpenNamesThePair) {
    TempDir dir;
    writeFile(dir.file("roads.mif"), kHeader);
    writeFile(dir.file("roads.mid"), "");
    writeFile(dir.file("roads.txt.mif"), kHeader);
    writeFile(dir.file("roads.txt.mid"), "");
    for (const char* name : {"roads", "roads.mif", "roads.MID", "roads.mid2", "ROADS.MIF"}) {
        int mif = 0, mid = 0;
        OpenmifFile(dir.file(name), mif, mid, "I ", false);
        EXPECT_EQ(core::unitFileName(mif), dir.file("roads.mif")) << name;
        EXPECT_EQ(core::unitFileName(mid), dir.file("roads.mid")) << name;
        core::CLOSER(mif);
        core::CLOSER(mid);
    }
    int mif = 0, mid = 0;
    OpenmifFile(dir.file("roads.txt"), mif, mid, "I ", false);
    EXPECT_EQ(core::unitFileName(mid), dir.file("roads.txt.mid"));
    core::CLOSER(mif);
    core::CLOSER(mid);
    // An attribute table alone.
    OpenmifFile(dir.file("roads.mid"), mif, mid, "I ", true);
    EXPECT_EQ(mif, 0);
    EXPECT_EQ(core::unitFileName(mid), dir.file("roads.mid"));
    core::CLOSER(mid);
}

TEST_F(MifReaderTest, ProjectionCheckAgainstAReferenceCoordSys) {
    TempDir dir;
    writeFile(dir.file("p.mif"),
              "Version 300\ncoordsys  Earth Projection 1, 104\nColumns 1\n  ID Integer\nData\n");
    writeFile(dir.file("p.mid"), "");
    GisLayerCommon& g = gisCommon();
    auto open = [&] {
        int mif = 0, mid = 0;
        OpenmifFile(dir.file("p.mif"), mif, mid, "I ", false);
        EXPECT_EQ(core::unitFile(mif).position(), 0);  // rewound after the search
        core::CLOSER(mif);
        core::CLOSER(mid);
    };
    g.mifProjectionRef = gisNormaliseProjection("CoordSys Earth Projection 1, 104");
    output();
    open();
    EXPECT_EQ(output().find("0305"), std::string::npos);
    g.mifProjectionRef = gisNormaliseProjection("CoordSys Earth Projection 8, 116");
    open();
    EXPECT_NE(output().find("WARNING 0305 - Projection of .mif file is different to that specified by the MI "
                            "Projection == command."),
              std::string::npos);
    g.gisProjectionError = true;
    std::string out = fatal(open);
    EXPECT_NE(out.find("ERROR 0305 - Projection of .mif file is different"), std::string::npos) << out;
    EXPECT_NE(out.find("Use \"MI Projection Check == WARNING\" to change message to a WARNING."),
              std::string::npos);
}

TEST(MifRecordToDataLine, DelimitersAndUnquotedTexts) {
    struct Case {
        char delimiter;
        const char* mid;
        const char* data;
    };
    for (const Case& c : {
             Case{',', "1,2.5,\"a, b\",T", "1,2.5,\"a, b\",T"},
             Case{',', "\"x\",plain", "\"x\",plain"},
             Case{',', "3,two words,4", "3,\"two words\",4"},
             Case{',', "3, padded ,4", "3, padded ,4"},
             // A slash would end a free-form read, an apostrophe open a quoted text.
             Case{',', "5,N/A,6", "5,\"N/A\",6"},
             Case{',', "7,'90s,O'Brien", "7,\"'90s\",\"O'Brien\""},
             Case{';', "1;Well A;12.50;unquoted text, with comma",
                  "1,\"Well A\",12.50,\"unquoted text, with comma\""},
             Case{';', "2;\"Region; one\";3.00;\"quoted\"", "2,\"Region; one\",3.00,\"quoted\""},
             Case{';', "3;Line;0.5;", "3,Line,0.5,"},
             Case{'\t', "4\tsay \"hi\"\t\"a\"\"b\"", "4,\"say \"\"hi\"\"\",\"a\"\"b\""},
             Case{'|', "", ""},
         }) {
        std::string out;
        mifRecordToDataLine(c.mid, c.delimiter, out);
        EXPECT_EQ(out, c.data) << c.mid;
    }
    // Every value of such a line reaches its target.
    std::string out, text;
    int a = 0, b = 0;
    mifRecordToDataLine("5,N/A,6", ',', out);
    ASSERT_TRUE(core::readList(out, a, text, b));
    EXPECT_EQ(text, "N/A");
    EXPECT_EQ(b, 6);
}

TEST_F(MifReaderTest, FileWrittenByOgr) {
    GisLayerHeader h;
    std::vector<ObjectRead> r = readLayer(dataPath("gis/ogr_mixed.mif"), h);
    EXPECT_EQ(h.attrType, (std::vector<std::string>{"Char(254)", "Float", "Integer"}));
    ASSERT_EQ(r.size(), 6u);
    EXPECT_TRUE(r[0].object.point);
    EXPECT_EQ(r[0].x[0], 512345.25);
    EXPECT_EQ(r[0].y[0], 6789012.5);
    EXPECT_TRUE(r[1].object.line);
    EXPECT_TRUE(r[2].object.pline);
    EXPECT_EQ(r[2].record, "\"Smith, J\",3,5");
    EXPECT_TRUE(r[3].object.plineMultiple);
    EXPECT_EQ(r[3].nNodes, 2);
    EXPECT_TRUE(r[4].object.region);
    EXPECT_EQ(r[4].nNodes, 11);
    EXPECT_EQ(r[4].object.partAt(2), 10);
    EXPECT_TRUE(r[5].object.region);
    EXPECT_EQ(r[5].nNodes, 10);
    EXPECT_EQ(r[5].object.partAt(1), 4);
    EXPECT_EQ(r[5].object.partAt(2), 9);
    EXPECT_EQ(r[5].x[9], 50);  // the second ring's second vertex repeated
    EXPECT_EQ(r[5].record, "\"two\",6.5,8");
}

TEST_F(MifReaderTest, HandMadeFileWithStylesCentreAndDelimiter) {
    GisLayerHeader h;
    std::vector<ObjectRead> r = readLayer(dataPath("gis/hand_mixed.mif"), h);
    EXPECT_EQ(h.mifDelimiter, ';');
    EXPECT_EQ(h.attrType, (std::vector<std::string>{"Integer", "Char(30)", "Decimal(8,2)", "Char(60)"}));
    ASSERT_EQ(r.size(), 8u);
    const std::vector<std::string> records = {"1,\"Well A\",12.50,\"unquoted text, with comma\"",
                                              "2,\"Region; one\",3.00,\"quoted\"",
                                              "3,Line,0.5,",
                                              "4,Text,1,\"say \"\"hi\"\"\"",
                                              "5,Ellipse,2,x",
                                              "6,Rect,3,y",
                                              "7,MP,4,z",
                                              "8,Nothing,5,last"};
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].record, records[i]);
    EXPECT_TRUE(r[0].object.point);
    EXPECT_EQ(r[0].x[0], 1.5);
    EXPECT_TRUE(r[1].object.region);
    EXPECT_EQ(r[1].nNodes, 6);
    EXPECT_FALSE(r[1].centreMissing);
    EXPECT_EQ(r[1].xRef, 2);
    EXPECT_TRUE(r[2].object.pline);
    EXPECT_EQ(r[2].nNodes, 2);
    EXPECT_TRUE(r[3].object.text);
    EXPECT_TRUE(r[4].object.ellipse);
    EXPECT_TRUE(r[5].object.rect);
    EXPECT_EQ(r[5].x[1], 5);
    EXPECT_TRUE(r[6].object.multiPoint);
    EXPECT_EQ(r[6].x[0], 7);
    EXPECT_TRUE(r[7].object.none);
    // The values by position, as the callers read them.
    std::string name, note;
    int id = 0;
    double level = 0;
    ASSERT_TRUE(core::readList(r[0].record, id, name, level, note));
    EXPECT_EQ(name, "Well A");
    EXPECT_EQ(note, "unquoted text, with comma");
}

}  // namespace
}  // namespace gm::gis
