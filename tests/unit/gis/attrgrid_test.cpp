// Objects of a layer written onto grid cells and faces: points, multipoints, lines and regions
// (with a hole, partly outside the grid) in each mode, checked cell by cell against values
// worked out by hand; the bounds of the caller's arrays; the progress lines and messages; the
// second routine's given mode, window and inside flags; agreement with gdal_rasterize.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/gridcells.h"
#include "gis/attrgrid.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/shp.h"
#include "shp_fixture.h"
#include "support/testutil.h"

namespace gm::gis::shptest {
namespace {

using gmtest::TempDir;

// The six arrays of M x N elements, each inside a buffer with M x N guard elements before and
// after it, so that a write outside the arrays shows.
struct Arrays {
    static constexpr float kGuard = -777.0f;
    int M, N;
    size_t size;
    std::vector<int32_t> ic, ie, in;
    std::vector<float> c, e, n;
    Arrays(int m, int n_, float fill = 0.0f)
        : M(m),
          N(n_),
          size(size_t(m) * size_t(n_)),
          ic(3 * size, int32_t(kGuard)),
          ie(ic),
          in(ic),
          c(3 * size, kGuard),
          e(c),
          n(c) {
        for (size_t k = size; k < 2 * size; ++k) {
            ic[k] = ie[k] = in[k] = int32_t(fill);
            c[k] = e[k] = n[k] = fill;
        }
    }
    template <class T>
    std::span<T> mid(std::vector<T>& v) {
        return std::span<T>(v.data() + size, size);
    }
    AttrGridArrays view() { return {M, N, mid(ic), mid(ie), mid(in), mid(c), mid(e), mid(n)}; }
    // The arrays, rows M down to 1, each row from column 1, values as %g.
    template <class T>
    std::string picture(const std::vector<T>& v) const {
        std::string s;
        for (int r = M; r >= 1; --r) {
            for (int col = 1; col <= N; ++col) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%s%g", col > 1 ? " " : "",
                              double(v[size + size_t(geometry::cellIndex(M, N, r, col))]));
                s += buf;
            }
            s += "\n";
        }
        return s;
    }
    // Whether every guard element is untouched.
    bool guardsIntact() const {
        auto intact = [&](const auto& v) {
            for (size_t k = 0; k < size; ++k) {
                if (float(v[k]) != kGuard || float(v[2 * size + k]) != kGuard) return false;
            }
            return true;
        };
        return intact(ic) && intact(ie) && intact(in) && intact(c) && intact(e) && intact(n);
    }
};

// The picture of M x N arrays holding v everywhere.
std::string flat(int M, int N, float v = 0.0f) {
    Arrays a(M, N, v);
    return a.picture(a.c);
}

// A picture of rows north first.
std::string rows(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\n";
    return s;
}

// A closed square ring as x, y pairs.
std::vector<double> square(double x0, double y0, double x1, double y1) {
    return {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
}
std::vector<double> operator+(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A copy of the pairs moved by (dx, dy).
std::vector<double> moved(std::vector<double> xy, double dx, double dy) {
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        xy[i] += dx;
        xy[i + 1] += dy;
    }
    return xy;
}

AttrGridFrame frameOf(int rows, int cols, int r0, int c0, float w, float h, double x0 = 0.0, double y0 = 0.0,
                      float angle = 0.0f) {
    return {rows, cols, r0, c0, w, h, x0, y0, angle};
}

class AttrGrid : public ShpFixture {
protected:
    TempDir dir;
    void SetUp() override {
        ShpFixture::SetUp();
        resetAttrGridState();
        defineAttributes({{"Value", "Float", 0}, {"Name", "Char", 10}});
    }
    void TearDown() override {
        resetAttrGridState();
        ShpFixture::TearDown();
    }

    // Writes the items as name.mif (format "mif") or as the shapefile set of the letter
    // (format "P", "L" or "R"); returns the path to read.
    std::string layer(const std::string& name, const std::string& format, const std::vector<Item>& items) {
        if (format == "mif") {
            writeGisLayer(dir.file(name + ".mif"), "", items);
            return dir.file(name + ".mif");
        }
        writeGisLayer(dir.file(name + ".shp"), format, items);
        return dir.file(name + "_" + format + ".shp");
    }

    // Assigns every object of a layer with gisAssignToGrid; returns the progress lines.
    std::vector<std::string> assignAll(const std::string& path, const AttrGridFrame& frame,
                                       const AttrGridModes& modes, Arrays& a, int64_t* lastCount = nullptr) {
        int id = gisOpenLayer(path, "", "I ", false);
        gisReadHeader(id);
        output();
        int calls = 0;
        int64_t count = -1;
        while (!gisLayer(id).gisEndOfData && ++calls < 100)
            gisAssignToGrid(id, frame, modes, a.view(), count);
        std::string out = output();
        gisCloseLayer(id);
        output();
        if (lastCount) *lastCount = count;
        return progressLines(out);
    }

    static std::vector<std::string> progressLines(const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("...GIS ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
};

using Lines = std::vector<std::string>;

// ---- points -------------------------------------------------------------------------------------

class AttrGridFormats : public AttrGrid, public ::testing::WithParamInterface<const char*> {};

TEST_P(AttrGridFormats, PointsFallInTheCellOfTheirWindow) {
    // 4 x 5 cells of 10 by 20 at (1000, 2000), offsets 1: local cell (i, j) is element
    // (i + 1, j + 1) of the 6 x 7 arrays. Windows are measured with the cell width in both
    // directions.
    const bool mif = std::string(GetParam()) == "mif";
    const std::string path =
        layer("points", mif ? "mif" : "P",
              {item(&GisObject::point, {1015, 2025}, "3.5,a"),  // (3, 2)
               item(&GisObject::point, {995, 2005}, "2,b"),     // less than a cell west: (1, 1)
               item(&GisObject::point, {985, 2005}, "7,c"),     // a cell and a half west: (1, 0)
               item(&GisObject::point, {975, 2005}, "9,d"),     // farther west: nothing
               item(&GisObject::point, {1055, 2005}, "11,e"),   // east of column 5: nothing
               item(&GisObject::point, {1045, 2035}, ",f"),     // previous value: (4, 5)
               item(&GisObject::point, {1005, 1985}, "5,g"),    // south of row 1: (0, 1)
               item(&GisObject::point, {1005, 2045}, "6,h")});  // row 5 by the width: nothing
    Arrays a(6, 7);
    const Lines lines = assignAll(path, frameOf(4, 5, 1, 1, 10, 20, 1000, 2000), {}, a);
    EXPECT_EQ(a.picture(a.c), rows({"0 0 0 0 0 0 0", "0 0 0 0 0 11 0", "0 0 3.5 0 0 0 0", "0 0 0 0 0 0 0",
                                    "7 2 0 0 0 0 0", "0 5 0 0 0 0 0"}));
    const std::string kw = mif ? "POINT" : "Point";
    auto line = [&](const char* value, int count) {
        return "...GIS " + kw + " (     1 vertices) assigned a value of " + value + " to     " +
               std::to_string(count) + " cells";
    };
    EXPECT_EQ(lines, (Lines{line("3.5", 1), line("2.", 1), line("7.", 1), line("9.", 0), line("11.", 0),
                            line("11.", 1), line("5.", 1), line("6.", 0)}));
    EXPECT_TRUE(a.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(MifAndShp, AttrGridFormats, ::testing::Values("mif", "shp"));

TEST_F(AttrGrid, EachPointOfAMultipointIsAMember) {
    for (const char* format : {"mif", "P"}) {
        const std::string path =
            layer(std::string("multi") + format, format,
                  {item(&GisObject::multiPoint, {1015, 2025, 995, 2005, 3000, 2000}, "4,m")});
        Arrays a(6, 7);
        int64_t count = -1;
        const Lines lines = assignAll(path, frameOf(4, 5, 1, 1, 10, 20, 1000, 2000), {}, a, &count);
        const std::string kw = std::string(format) == "mif" ? "MULTIPOINT" : "MultiPoint";
        const std::string head = "...GIS " + kw + " (     1 vertices) assigned a value of 4. to";
        EXPECT_EQ(lines, (Lines{head + "     1 cells", head + "     1 cells", head + "     0 cells"}))
            << format;
        EXPECT_EQ(count, 0) << "the count of the last member";
        EXPECT_EQ(a.picture(a.c), rows({"0 0 0 0 0 0 0", "0 0 0 0 0 0 0", "0 0 4 0 0 0 0", "0 0 0 0 0 0 0",
                                        "0 4 0 0 0 0 0", "0 0 0 0 0 0 0"}));
    }
}

TEST_F(AttrGrid, PointFacesIntegerValuesAndRounding) {
    // Local cell (2, 3) of a 3 x 4 grid of unit cells at offsets 1 is element (3, 4); its west
    // face is east-face element (3, 3) and its south face north-face element (2, 4).
    const std::string path = layer("pt", "mif", {item(&GisObject::point, {2.5, 1.5}, "6,a")});
    const AttrGridFrame frame = frameOf(3, 4, 1, 1, 1, 1);
    struct Case {
        const char* name;
        AttrGridModes modes;
        float fill;
        const char* east;   // rows 3 and 2 of the east-face array (row 3 first)
        const char* north;  // rows 3 and 2 of the north-face array
        const char* suffix;
    };
    AttrGridModes facesAddHalf;
    facesAddHalf.faces = facesAddHalf.add = facesAddHalf.halveAddedFaces = true;
    AttrGridModes facesAdd;
    facesAdd.faces = facesAdd.add = true;
    AttrGridModes faces;
    faces.faces = true;
    const Case cases[] = {
        {"faces, add, halve", facesAddHalf, 1, "1 1 4 4 1 1|1 1 1 1 1 1", "1 1 1 4 1 1|1 1 1 4 1 1",
         "4 points"},
        {"faces, add", facesAdd, 1, "1 1 7 7 1 1|1 1 1 1 1 1", "1 1 1 7 1 1|1 1 1 7 1 1", "4 points"},
        {"faces", faces, 1, "1 1 6 6 1 1|1 1 1 1 1 1", "1 1 1 6 1 1|1 1 1 6 1 1", "4 points"},
    };
    auto twoRows = [](const std::string& picture) {
        // rows 3 and 2 of a 5-row picture
        std::istringstream in(picture);
        std::string l, out;
        for (int r = 5; r >= 2 && std::getline(in, l); --r) {
            if (r <= 3) out += (out.empty() ? "" : "|") + l;
        }
        return out;
    };
    for (const Case& c : cases) {
        Arrays a(5, 6, c.fill);
        const Lines lines = assignAll(path, frame, c.modes, a);
        EXPECT_EQ(twoRows(a.picture(a.e)), c.east) << c.name;
        EXPECT_EQ(twoRows(a.picture(a.n)), c.north) << c.name;
        EXPECT_EQ(a.picture(a.c), flat(5, 6, c.fill)) << c.name << ": cells untouched";
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "...GIS POINT (     1 vertices) assigned a value of 6. to     " + std::string(c.suffix))
            << c.name;
    }

    // Integer values write only the integer cell array, also with faces; halves round away
    // from zero.
    const std::string half =
        layer("half", "mif",
              {item(&GisObject::point, {2.5, 1.5}, "2.5,a"), item(&GisObject::point, {0.5, 0.5}, "-2.5,b")});
    AttrGridModes ints;
    ints.integerValues = ints.faces = ints.add = true;
    Arrays a(5, 6);
    const Lines lines = assignAll(half, frame, ints, a);
    EXPECT_EQ(a.picture(a.ic),
              rows({"0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 3 0 0", "0 -3 0 0 0 0", "0 0 0 0 0 0"}));
    EXPECT_EQ(a.picture(a.ie), flat(5, 6));
    EXPECT_EQ(a.picture(a.e), flat(5, 6));
    EXPECT_EQ(lines, (Lines{"...GIS POINT (     1 vertices) assigned a value of 3 to     1 points",
                            "...GIS POINT (     1 vertices) assigned a value of -3 to     1 points"}));
}

// ---- lines --------------------------------------------------------------------------------------

TEST_F(AttrGrid, LinesTakeTheCellsTheirSegmentsCross) {
    // Unit cells, 3 x 4 grid at offsets 1 in 5 x 6 arrays.
    //  - (0.2, 0.2)-(2.8, 0.6) crosses column lines 0.5, 1.5, 2.5: cells (1,1) (1,2) (1,3); the
    //    steep (2.8, 0.6)-(2.8, 2.6) crosses row lines 1.5 and 2.5: (2,3) (3,3).
    //  - the same first segment and back to (0.2, 0.4): the three cells twice (6 cells).
    //  - (3.2, 2.3)-(5.7, 2.6): (3,4) (3,5) (3,6), columns 5 and 6 lie outside the grid.
    //  - a polyline of one vertex and a line of two equal vertices: no cell.
    const std::string path = layer(
        "lines", "mif",
        {item(&GisObject::pline, {0.2, 0.2, 2.8, 0.6, 2.8, 2.6}, "5,a"),
         item(&GisObject::pline, {0.2, 0.2, 2.8, 0.6, 0.2, 0.4}, "1,b"),
         item(&GisObject::line, {3.2, 2.3, 5.7, 2.6}, "8,c"), item(&GisObject::pline, {1.5, 1.5}, "4,d"),
         item(&GisObject::line, {1.5, 1.5, 1.5, 1.5}, "4,e")});
    const AttrGridFrame frame = frameOf(3, 4, 1, 1, 1, 1);
    Arrays a(5, 6);
    const Lines lines = assignAll(path, frame, {}, a);
    EXPECT_EQ(a.picture(a.c),
              rows({"0 0 0 0 0 0", "0 0 0 5 8 0", "0 0 0 5 0 0", "0 1 1 1 0 0", "0 0 0 0 0 0"}));
    EXPECT_EQ(lines, (Lines{"...GIS PLINE (     3 vertices) assigned a value of 5. to     5 cells",
                            "...GIS PLINE (     3 vertices) assigned a value of 1. to     6 cells",
                            "...GIS LINE (     2 vertices) assigned a value of 8. to     1 cells",
                            "...GIS PLINE (     1 vertices) assigned a value of 4. to     0 cells",
                            "...GIS LINE (     2 vertices) assigned a value of 4. to     0 cells"}));

    // Faces with add: the cells listed twice receive the value twice on each face.
    const std::string back =
        layer("back", "mif", {item(&GisObject::pline, {0.2, 0.2, 2.8, 0.6, 0.2, 0.4}, "1,b")});
    AttrGridModes facesAdd;
    facesAdd.faces = facesAdd.add = true;
    Arrays f(5, 6);
    const Lines faceLines = assignAll(back, frame, facesAdd, f);
    EXPECT_EQ(f.picture(f.e),
              rows({"0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0", "2 4 4 2 0 0", "0 0 0 0 0 0"}));
    EXPECT_EQ(f.picture(f.n),
              rows({"0 0 0 0 0 0", "0 0 0 0 0 0", "0 0 0 0 0 0", "0 2 2 2 0 0", "0 2 2 2 0 0"}));
    EXPECT_EQ(faceLines, (Lines{"...GIS PLINE (     3 vertices) assigned a value of 1. to    24 points"}));
}

TEST_F(AttrGrid, EachSectionOfAMultiplePolylineIsAMember) {
    for (const char* format : {"mif", "L"}) {
        const std::string path =
            layer(std::string("sections") + format, format,
                  {item(&GisObject::plineMultiple, {0.2, 0.2, 2.8, 0.6, 2.8, 0.6, 2.8, 2.6}, "3,a", {1, 3})});
        Arrays a(5, 6);
        int64_t count = -1;
        const Lines lines = assignAll(path, frameOf(3, 4, 1, 1, 1, 1), {}, a, &count);
        EXPECT_EQ(a.picture(a.c),
                  rows({"0 0 0 0 0 0", "0 0 0 3 0 0", "0 0 0 3 0 0", "0 3 3 3 0 0", "0 0 0 0 0 0"}))
            << format;
        const std::string kw = std::string(format) == "mif" ? "PLINE MULTIPLE" : "Polyline";
        EXPECT_EQ(lines, (Lines{"...GIS " + kw + " (     2 vertices) assigned a value of 3. to     3 cells",
                                "...GIS " + kw + " (     2 vertices) assigned a value of 3. to     2 cells"}))
            << format;
        EXPECT_EQ(count, 2);
    }
}

// ---- regions ------------------------------------------------------------------------------------

// Three regions on a 6 x 6 grid of unit cells at (100, 200), offsets 1, in 8 x 8 arrays:
//  - R1: the square 0.2..4.2 with the hole 1.2..2.2 (12 entries: two rings of 5 and their
//    separators): centres of local rows and columns 1..4 but (2, 2): 15 cells;
//  - R2: 3.3..9.1, running off the north-east: local rows and columns 4..6 (the arrays end at
//    local 6): 9 cells;
//  - R3: -2.6..1.4, running off the south-west: local rows and columns 0 and 1 (the window starts
//    at array row and column 1): 4 cells.
std::vector<Item> threeRegions(const char* v1, const char* v2, const char* v3) {
    return {item(&GisObject::region, moved(square(0.2, 0.2, 4.2, 4.2) + square(1.2, 1.2, 2.2, 2.2), 100, 200),
                 v1, {1, 6}),
            item(&GisObject::region, moved(square(3.3, 3.3, 9.1, 9.1), 100, 200), v2),
            item(&GisObject::region, moved(square(-2.6, -2.6, 1.4, 1.4), 100, 200), v3)};
}

TEST_P(AttrGridFormats, RegionsFillTheCellsWhoseCentreIsInside) {
    const bool mif = std::string(GetParam()) == "mif";
    const std::string path = layer("regions", mif ? "mif" : "R", threeRegions("2.5,a", "3,b", "4.4,c"));
    const AttrGridFrame frame = frameOf(6, 6, 1, 1, 1, 1, 100, 200);
    Arrays a(8, 8);
    const Lines lines = assignAll(path, frame, {}, a);
    EXPECT_EQ(a.picture(a.c),
              rows({"0 0 0 0 0 0 0 0", "0 0 0 0 3 3 3 0", "0 0 0 0 3 3 3 0", "0 2.5 2.5 2.5 3 3 3 0",
                    "0 2.5 2.5 2.5 2.5 0 0 0", "0 2.5 0 2.5 2.5 0 0 0", "4.4 4.4 2.5 2.5 2.5 0 0 0",
                    "4.4 4.4 0 0 0 0 0 0"}));
    const std::string kw = mif ? "REGION" : "Polygon";
    EXPECT_EQ(lines,
              (Lines{"...GIS " + kw + " (    12 vertices /  2 polygons) assigned 2.5 to    15 cells",
                     "...GIS " + kw + " (     6 vertices /  1 polygons) assigned 3. to     9 cells",
                     "...GIS " + kw + " (     6 vertices /  1 polygons) assigned 4.4 to     4 cells"}));

    // Adding: overlaps accumulate.
    AttrGridModes add;
    add.add = true;
    Arrays b(8, 8, 1.0f);
    assignAll(path, frame, add, b);
    EXPECT_EQ(b.picture(b.c),
              rows({"1 1 1 1 1 1 1 1", "1 1 1 1 4 4 4 1", "1 1 1 1 4 4 4 1", "1 3.5 3.5 3.5 6.5 4 4 1",
                    "1 3.5 3.5 3.5 3.5 1 1 1", "1 3.5 1 3.5 3.5 1 1 1", "5.4 7.9 3.5 3.5 3.5 1 1 1",
                    "5.4 5.4 1 1 1 1 1 1"}));

    // Integer values: rounded, halves away from zero; nothing in the real arrays.
    AttrGridModes ints;
    ints.integerValues = true;
    Arrays c(8, 8);
    const Lines intLines = assignAll(path, frame, ints, c);
    EXPECT_EQ(c.picture(c.ic),
              rows({"0 0 0 0 0 0 0 0", "0 0 0 0 3 3 3 0", "0 0 0 0 3 3 3 0", "0 3 3 3 3 3 3 0",
                    "0 3 3 3 3 0 0 0", "0 3 0 3 3 0 0 0", "4 4 3 3 3 0 0 0", "4 4 0 0 0 0 0 0"}));
    EXPECT_EQ(c.picture(c.c), flat(8, 8));
    EXPECT_EQ(intLines[0], "...GIS " + kw + " (    12 vertices /  2 polygons) assigned 3 to    15 cells");
    EXPECT_TRUE(a.guardsIntact() && b.guardsIntact() && c.guardsIntact());
}

TEST_F(AttrGrid, RegionFacesCellsAndFacesAndCountOnly) {
    // The rectangle 0.7..2.3 x 0.2..1.8 on unit cells (3 x 3 grid, offsets 1, 5 x 5 arrays):
    // centres inside: local (1,2) (2,2); east-side midpoints (j, i - 0.5): (1,1) (1,2) (2,1)
    // (2,2); north-side midpoints (j - 0.5, i): (1,2); north-east corners (j, i): (1,1) (1,2).
    const std::string path =
        layer("rect", "mif", {item(&GisObject::region, square(0.7, 0.2, 2.3, 1.8), "7,a")});
    const AttrGridFrame frame = frameOf(3, 3, 1, 1, 1, 1);
    const std::string none = flat(5, 5);
    const std::string cells = rows({"0 0 0 0 0", "0 0 0 0 0", "0 0 7 0 0", "0 0 7 0 0", "0 0 0 0 0"});
    const std::string east = rows({"0 0 0 0 0", "0 0 0 0 0", "0 7 7 0 0", "0 7 7 0 0", "0 0 0 0 0"});
    const std::string north = rows({"0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "0 0 7 0 0", "0 0 0 0 0"});
    struct Case {
        const char* name;
        bool faces, cellsAndFaces, countOnly, integer;
        std::string cells, east, north;
        const char* tail;
    };
    const Case cases[] = {
        {"cells", false, false, false, false, cells, none, none, "     2 cells"},
        {"faces", true, false, false, false, none, east, north, "     5 points"},
        {"faces over cells and faces", true, true, false, false, none, east, north, "     5 points"},
        {"cells and faces", false, true, false, false, cells, east, north, "     7 points"},
        {"count only", false, false, true, false, none, none, none, "     9 points"},
        {"integer faces", true, false, false, true, none, east, north, "     5 points"},
    };
    for (const Case& k : cases) {
        AttrGridModes m;
        m.faces = k.faces;
        m.cellsAndFaces = k.cellsAndFaces;
        m.countOnly = k.countOnly;
        m.integerValues = k.integer;
        Arrays a(5, 5);
        const Lines lines = assignAll(path, frame, m, a);
        EXPECT_EQ(k.integer ? a.picture(a.ic) : a.picture(a.c), k.cells) << k.name;
        EXPECT_EQ(k.integer ? a.picture(a.ie) : a.picture(a.e), k.east) << k.name;
        EXPECT_EQ(k.integer ? a.picture(a.in) : a.picture(a.n), k.north) << k.name;
        EXPECT_EQ(k.integer ? a.picture(a.e) : a.picture(a.ie), none) << k.name << ": other kind untouched";
        ASSERT_EQ(lines.size(), 1u) << k.name;
        const std::string value = k.integer ? "7" : "7.";
        EXPECT_EQ(lines[0],
                  "...GIS REGION (     6 vertices /  1 polygons) assigned " + value + " to" + k.tail)
            << k.name;
    }
}

TEST_F(AttrGrid, TurnedFrameGivesTheSameCellsAsItsLocalCoordinates) {
    // The grid at (500, 800) turned by 30 degrees: objects placed at local positions give the
    // cells they give in an unturned frame.
    const float a = float(M_PI / 6.0);
    const double x0 = 500, y0 = 800;
    auto world = [&](std::vector<double> uv) {
        const double c = std::cos(double(a)), s = std::sin(double(a));
        for (size_t i = 0; i + 1 < uv.size(); i += 2) {
            const double u = uv[i], v = uv[i + 1];
            uv[i] = x0 + u * c - v * s;
            uv[i + 1] = y0 + u * s + v * c;
        }
        return uv;
    };
    const std::vector<Item> local = {item(&GisObject::region, square(0.7, 0.2, 2.3, 1.8), "7,a"),
                                     item(&GisObject::pline, {0.2, 0.2, 2.8, 0.6, 2.8, 2.6}, "5,b"),
                                     item(&GisObject::point, {3.5, 2.5}, "9,c")};
    std::vector<Item> turned = local;
    for (Item& it : turned) it.xy = world(it.xy);
    Arrays plain(5, 6), rotated(5, 6);
    assignAll(layer("local", "mif", local), frameOf(3, 4, 1, 1, 1, 1), {}, plain);
    assignAll(layer("turned", "mif", turned), frameOf(3, 4, 1, 1, 1, 1, x0, y0, a), {}, rotated);
    EXPECT_EQ(rotated.picture(rotated.c), plain.picture(plain.c));
    EXPECT_EQ(plain.picture(plain.c),
              rows({"0 0 0 0 0 0", "0 0 0 5 9 0", "0 0 7 5 0 0", "0 5 5 5 0 0", "0 0 0 0 0 0"}));
}

// ---- bounds of the arrays -----------------------------------------------------------------------

TEST_F(AttrGrid, OffsetsOfZeroNeverWriteOutsideTheArrays) {
    // A 3 x 3 grid at offsets 0 in arrays of exactly 3 x 3: local row and column 0, the west and
    // south faces of the edge cells, a region and a line larger than the grid.
    const std::string path =
        layer("edge", "mif",
              {item(&GisObject::point, {-1.5, -1.5}, "1,a"),  // local (0, 0): element (0, 0)
               item(&GisObject::point, {0.5, 0.5}, "2,b"),    // local (1, 1)
               item(&GisObject::region, square(-5, -5, 8, 8), "3,c"),
               item(&GisObject::line, {-5, 1.3, 8, 1.3}, "4,d")});
    // The line crosses the column lines x = -4.5 .. 7.5; the column of a crossing is
    // trunc(x) + 1, so the crossings at -0.5 and at 0.5 both give column 1: cells (2, 1) twice,
    // (2, 2) and (2, 3) are taken.
    const AttrGridFrame frame = frameOf(3, 3, 0, 0, 1, 1);
    Arrays a(3, 3);
    const Lines lines = assignAll(path, frame, {}, a);
    EXPECT_EQ(a.picture(a.c), rows({"3 3 3", "4 4 4", "3 3 3"}));
    EXPECT_EQ(lines, (Lines{"...GIS POINT (     1 vertices) assigned a value of 1. to     0 cells",
                            "...GIS POINT (     1 vertices) assigned a value of 2. to     1 cells",
                            "...GIS REGION (     6 vertices /  1 polygons) assigned 3. to     9 cells",
                            "...GIS LINE (     2 vertices) assigned a value of 4. to     4 cells"}));
    EXPECT_TRUE(a.guardsIntact());

    AttrGridModes faces;
    faces.faces = true;
    Arrays f(3, 3);
    const Lines faceLines = assignAll(path, frame, faces, f);
    // The region's faces: all 9 east and 9 north elements; the line's cells (2, 1..3) write
    // their faces over it, except the west face of column 1 (3 faces for each visit of (2, 1),
    // 4 for the others: 14).
    EXPECT_EQ(f.picture(f.e), rows({"3 3 3", "4 4 4", "3 3 3"}));
    EXPECT_EQ(f.picture(f.n), rows({"3 3 3", "4 4 4", "4 4 4"}));
    EXPECT_EQ(faceLines[1], "...GIS POINT (     1 vertices) assigned a value of 2. to     2 points");
    EXPECT_EQ(faceLines[3], "...GIS LINE (     2 vertices) assigned a value of 4. to    14 points");
    EXPECT_TRUE(f.guardsIntact());
}

TEST_F(AttrGrid, ArraysShorterThanTheirExtentsAreRefused) {
    const std::string path = layer("one", "mif", {item(&GisObject::point, {0.5, 0.5}, "2,b")});
    int id = gisOpenLayer(path, "", "I ", false);
    gisReadHeader(id);
    std::vector<float> small(8);
    AttrGridArrays arrays;
    arrays.M = arrays.N = 3;
    arrays.cell = small;
    int64_t count = 0;
    const std::string out = fatal([&] { gisAssignToGrid(id, frameOf(3, 3, 0, 0, 1, 1), {}, arrays, count); });
    EXPECT_NE(out.find("Should not be here [gisAssignToGrid] - please contact "), std::string::npos) << out;
}

// ---- messages and the end of the data -----------------------------------------------------------

TEST_F(AttrGrid, OtherKindsAreReadAndPassedOver) {
    const std::string path = layer(
        "kinds", "mif", {item(&GisObject::none, {}, "5,a"), item(&GisObject::point, {0.5, 0.5}, "6,b")});
    int id = gisOpenLayer(path, "", "I ", false);
    gisReadHeader(id);
    Arrays a(3, 3);
    int64_t count = 77;
    output();
    gisAssignToGrid(id, frameOf(3, 3, 0, 0, 1, 1), {}, a.view(), count);
    EXPECT_EQ(output(),
              "WARNING 2073 - Object ignored.  Only Points, Lines, Polylines & Regions used.\n"
              "GIS Object = NONE\n"
              "   In object 1 of GIS layer: " +
                  path + "\n");
    EXPECT_EQ(count, 77);
    gisAssignToGrid(id, frameOf(3, 3, 0, 0, 1, 1), {}, a.view(), count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(a.picture(a.c), rows({"0 0 0", "0 0 0", "6 0 0"}));
    // The end of the data: nothing more happens.
    while (!gisLayer(id).gisEndOfData) gisAssignToGrid(id, frameOf(3, 3, 0, 0, 1, 1), {}, a.view(), count);
    count = 55;
    output();
    gisAssignToGrid(id, frameOf(3, 3, 0, 0, 1, 1), {}, a.view(), count);
    EXPECT_EQ(count, 55);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(a.picture(a.c), rows({"0 0 0", "0 0 0", "6 0 0"}));
    gisCloseLayer(id);
}

TEST_F(AttrGrid, ARectIsTheRegionOfItsCornersAndAnEllipseIsPassedOver) {
    gmtest::writeFile(dir.file("shapes.mif"),
                      "Version 300\nColumns 2\n  Value Float\n  Name Char(10)\nData\n\n"
                      "Ellipse 0 0 2 2\nRect 3 3 1 1\n    Brush (2,16777215,16777215)\n");
    gmtest::writeFile(dir.file("shapes.mid"), "1,e\n5,r\n");
    int id = gisOpenLayer(dir.file("shapes.mif"), "", "I ", false);
    gisReadHeader(id);
    Arrays a(3, 3);
    int64_t count = 0;
    output();
    while (!gisLayer(id).gisEndOfData) gisAssignToGrid(id, frameOf(3, 3, 0, 0, 1, 1), {}, a.view(), count);
    EXPECT_EQ(output(),
              "WARNING 2073 - Object ignored.  Only Points, Lines, Polylines & Regions used.\n"
              "GIS Object = ELLIPSE\n"
              "   In object 1 of GIS layer: " +
                  dir.file("shapes.mif") +
                  "\n...GIS RECT (     6 vertices /  1 polygons) assigned 5. to     4 cells\n");
    EXPECT_EQ(a.picture(a.c), rows({"0 5 5", "0 5 5", "0 0 0"}));
    gisCloseLayer(id);
}

TEST_F(AttrGrid, AFirstFieldThatIsNoNumberEndsTheRun) {
    struct Case {
        const char* record;
        bool GisObject::*kind;
        std::vector<double> xy;
    };
    const Case cases[] = {{"abc,1", &GisObject::point, {0.5, 0.5}},
                          {"", &GisObject::point, {0.5, 0.5}},
                          {"\"7\",x", &GisObject::point, {0.5, 0.5}},
                          {"abc,1", &GisObject::none, {}}};
    int k = 0;
    for (const Case& c : cases) {
        const std::string path = layer("bad" + std::to_string(++k), "mif", {item(c.kind, c.xy, c.record)});
        int id = gisOpenLayer(path, "", "I ", false);
        gisReadHeader(id);
        Arrays a(3, 3);
        int64_t count = 0;
        const std::string out =
            fatal([&] { gisAssignToGrid(id, frameOf(3, 3, 0, 0, 1, 1), {}, a.view(), count); });
        // After one empty line; the detail line without trailing blanks.
        const std::string detail =
            std::string(c.record).empty() ? "Data Line =" : "Data Line = " + std::string(c.record);
        EXPECT_EQ(
            out.rfind("\nERROR 2148 - Reading attribute data from data line below.\n" + detail + "\n", 0), 0u)
            << out;
        core::resetUnits();
        resetGisCommon();
        resetShapefileTables();
        gisInitialise(-1, "gridmorph", "", "");
        defineAttributes({{"Value", "Float", 0}, {"Name", "Char", 10}});
    }
}

TEST_F(AttrGrid, RegionWorkspaceThatCannotBeHadEndsTheRun) {
    // Count only writes no array, so arrays of any extent can be asked for; these cannot be had.
    const std::string path =
        layer("big", "mif", {item(&GisObject::region, square(0.7, 0.2, 2.3, 1.8), "7,a")});
    int id = gisOpenLayer(path, "", "I ", false);
    gisReadHeader(id);
    AttrGridArrays arrays;
    arrays.M = arrays.N = INT_MAX;
    AttrGridModes count;
    count.countOnly = true;
    int64_t n = 0;
    const std::string out = fatal([&] { gisAssignToGrid(id, frameOf(3, 3, 1, 1, 1, 1), count, arrays, n); });
    EXPECT_NE(out.find("...GIS REGION (     6 vertices /  1 polygons) assigned 7. to\n"
                       "ERROR - Could not allocate memory (RAM) for Inside Region == Method B.\n"),
              std::string::npos)
        << out;
}

// ---- the second routine -------------------------------------------------------------------------

TEST_F(AttrGrid, SecondRoutineReadsOrIsGivenTheObject) {
    const std::string path = layer("second", "mif",
                                   {item(&GisObject::region, square(0.7, 0.2, 2.3, 1.8), "1.5,a"),
                                    item(&GisObject::point, {1.5, 1.5}, "9,b"),
                                    item(&GisObject::pline, {0.2, 0.2, 2.8, 0.6, 2.8, 2.6}, "4,c")});
    int id = gisOpenLayer(path, "", "I ", false);
    gisReadHeader(id);
    const AttrGridFrame frame = frameOf(3, 3, 1, 1, 1, 1);
    GisObject object;
    AttrGridWindow window;
    std::vector<uint8_t> inside(25, 7);
    int64_t count = -1;

    // Given mode before any value was read: the value is 0.
    GisObject ring;
    gisObjectInitialise(ring);
    ring.region = true;
    ring.nr = 1;
    ring.keyword = "REGION";
    ring.part(1) = 5;
    const std::vector<double> rx = {0.7, 2.3, 2.3, 0.7, 0.7, 2.3}, ry = {0.2, 0.2, 1.8, 1.8, 0.2, 0.2};
    Arrays g(5, 5, 4.0f);
    gisAssignToGrid2(id, ring, frame, {}, g.view(), true, false, rx, ry, 6, count, window, inside);
    EXPECT_EQ(g.picture(g.c), rows({"4 4 4 4 4", "4 4 4 4 4", "4 4 0 4 4", "4 4 0 4 4", "4 4 4 4 4"}));

    // Faces on the region read from the layer: the window of the last pass (north-side
    // midpoints, rows 2..3, columns 3..4) and the marks of the passes.
    AttrGridModes faces;
    faces.faces = true;
    Arrays a(5, 5);
    output();
    gisAssignToGrid2(id, object, frame, faces, a.view(), true, true, {}, {}, 0, count, window, inside);
    EXPECT_TRUE(object.region);
    EXPECT_EQ(count, 5);
    EXPECT_EQ((std::vector<int>{window.firstRow, window.firstCol, window.lastRow, window.lastCol}),
              (std::vector<int>{2, 3, 3, 4}));
    std::vector<uint8_t> expected(25, 0);
    for (auto [r, c] : {std::pair{2, 2}, {2, 3}, {3, 2}})
        expected[size_t(geometry::cellIndex(5, 5, r, c))] = 1;
    EXPECT_EQ(inside, expected);
    EXPECT_EQ(output(), "...GIS REGION (     6 vertices /  1 polygons) assigned 1.5 to     5 points\n");

    // Read-object mode without reading the value: the point gets 1.5, not 9.
    gisAssignToGrid2(id, object, frame, {}, a.view(), false, true, {}, {}, 0, count, window, inside);
    EXPECT_TRUE(object.point);
    EXPECT_FLOAT_EQ(a.c[a.size + size_t(geometry::cellIndex(5, 5, 3, 3))], 1.5f);
    EXPECT_EQ((std::vector<int>{window.firstRow, window.firstCol, window.lastRow, window.lastCol}),
              (std::vector<int>{2, 2, 2, 2}));

    // A line: first row 2, first column 1, last row the vertex count, last column the cells of
    // the last segment.
    gisAssignToGrid2(id, object, frame, {}, a.view(), true, true, {}, {}, 0, count, window, inside);
    EXPECT_EQ((std::vector<int>{window.firstRow, window.firstCol, window.lastRow, window.lastCol}),
              (std::vector<int>{2, 1, 3, 2}));

    // Given mode with two members and add: the given vertices twice, with the value read last.
    ring.itemCount = 2;
    AttrGridModes add;
    add.add = true;
    Arrays b(5, 5, 1.0f);
    output();
    gisAssignToGrid2(id, ring, frame, add, b.view(), true, false, rx, ry, 6, count, window, inside);
    EXPECT_EQ(b.picture(b.c), rows({"1 1 1 1 1", "1 1 1 1 1", "1 1 9 1 1", "1 1 9 1 1", "1 1 1 1 1"}));
    const std::string line = "...GIS REGION (     6 vertices /  1 polygons) assigned 4. to     2 cells\n";
    EXPECT_EQ(output(), line + line);
    EXPECT_EQ(count, 2);

    // At the end of the data read-object mode changes nothing.
    while (!gisLayer(id).gisEndOfData) {
        gisAssignToGrid2(id, object, frame, {}, a.view(), true, true, {}, {}, 0, count, window, inside);
    }
    window = {-1, -1, -1, -1};
    count = 55;
    gisAssignToGrid2(id, object, frame, {}, a.view(), true, true, {}, {}, 0, count, window, inside);
    EXPECT_EQ(count, 55);
    EXPECT_EQ(window.firstRow, -1);
    gisCloseLayer(id);

    // More given vertices than one object may hold.
    std::vector<double> many(size_t(kMaxGisVertices) + 1, 0.5);
    const std::string out = fatal([&] {
        gisAssignToGrid2(0, ring, frame, {}, b.view(), true, false, many, many, kMaxGisVertices + 1, count,
                         window, inside);
    });
    EXPECT_NE(out.find("ERROR - More than 100000 vertices given for one GIS object"), std::string::npos);
}

// ---- an independent rasteriser ------------------------------------------------------------------

TEST_F(AttrGrid, RegionCellsAgreeWithGdalRasterize) {
    if (!gmtest::haveTool("gdal_rasterize")) GTEST_SKIP() << "gdal_rasterize not installed";
    // A 12 x 16 grid of 2.5 m cells at (1000, 5000). Region 1: a ring with a hole, running off the
    // west and south edges; region 2: a ring off the north-east corner, over region 1. Both take
    // the cells whose centre lies inside (gdal_rasterize without -at), the later region winning.
    // The corners are irregular, so no centre lies on a side, where the two rules could differ.
    const int nrows = 12, ncols = 16;
    const std::vector<double> outer = {995.3,  4996.7, 1017.9, 4994.2, 1026.4, 5006.8, 1021.7, 5019.3,
                                       1009.2, 5024.6, 997.8,  5016.1, 993.6,  5008.4, 995.3,  4996.7};
    const std::vector<double> hole = {1005.1, 5006.3, 1013.7, 5004.9, 1016.2,
                                      5012.8, 1008.4, 5015.5, 1005.1, 5006.3};
    const std::vector<double> other = {1019.3, 5017.7, 1043.8, 5021.2, 1046.1,
                                       5034.9, 1027.6, 5036.3, 1019.3, 5017.7};
    writeGisLayer(dir.file("gdal.shp"), "R",
                  {item(&GisObject::region, outer + hole, "1,a", {1, int(outer.size() / 2) + 1}),
                   item(&GisObject::region, other, "2,b")});
    const gmtest::RunResult r = gmtest::runProgram("/usr/bin/env",
                                                   {"gdal_rasterize",
                                                    "-q",
                                                    "-l",
                                                    "gdal_R",
                                                    "-a",
                                                    "Value",
                                                    "-init",
                                                    "0",
                                                    "-ot",
                                                    "Float32",
                                                    "-of",
                                                    "ENVI",
                                                    "-te",
                                                    "1000",
                                                    "5000",
                                                    "1040",
                                                    "5030",
                                                    "-tr",
                                                    "2.5",
                                                    "2.5",
                                                    dir.file("gdal_R.shp"),
                                                    dir.file("gdal.bin")},
                                                   dir.str(), 60.0);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string bytes = gmtest::readFile(dir.file("gdal.bin"));
    ASSERT_EQ(bytes.size(), size_t(nrows * ncols) * 4);

    Arrays a(nrows + 2, ncols + 2);
    const Lines lines =
        assignAll(dir.file("gdal_R.shp"), frameOf(nrows, ncols, 1, 1, 2.5f, 2.5f, 1000, 5000), {}, a);
    ASSERT_EQ(lines.size(), 2u);
    int counted[3] = {0, 0, 0};
    for (int i = 1; i <= nrows; ++i) {
        for (int j = 1; j <= ncols; ++j) {
            float g = 0;
            std::memcpy(&g, bytes.data() + 4 * (size_t(nrows - i) * ncols + size_t(j - 1)), 4);
            const float ours = a.c[a.size + size_t(geometry::cellIndex(a.M, a.N, i + 1, j + 1))];
            EXPECT_EQ(ours, g) << "local cell " << i << "," << j;
            counted[int(g)]++;
        }
    }
    EXPECT_GT(counted[1], 20);
    EXPECT_GT(counted[2], 10);
}

}  // namespace
}  // namespace gm::gis::shptest
