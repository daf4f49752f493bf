// The rainfall kernels on small grids: inverse-distance weights (a gauge on a cell centre, cells
// beyond the cut, the nearest-n selection against n searches for the least distance not yet
// taken), the triangle and polygon steps, and the names of the step grids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/exits.h"
#include "geometry/geometry.h"
#include "geometry/gridcells.h"
#include "hydrology/rainfall.h"
#include "platform/console.h"

namespace gm::hydrology {
namespace {

// Console output is captured so that it does not mix with the test report.
class Rain : public ::testing::Test {
protected:
    void SetUp() override {
        platform::console().reset();
        platform::console().setInputText("");  // the pause of a fatal end reads no input
        platform::console().startCapture();
    }
    void TearDown() override {
        platform::console().stopCapture();
        platform::console().reset();
        core::setExitThrows(false);
    }
    // What was printed so far.
    std::string printed() {
        std::string text = platform::console().stopCapture();
        platform::console().startCapture();
        return text;
    }
};

// Gauges with one hyetograph each: value at step 1 given, factors 1.
struct Gauges {
    RainfallPointList points;
    HyetographList hyetographs;
    void add(double x, double y, float value, float f1 = 1.0f, float f2 = 1.0f) {
        const std::string name = "G" + std::to_string(points.nLocations + 1);
        Hyetograph& h = hyetographs.add(name);
        h.time = {0.0f, 1.0f};
        h.value = {value, value};
        h.nPoints = 2;
        points.points.push_back({name, f1, f2, x, y, hyetographs.nHyetographs, {}});
        ++points.nLocations;
    }
};

// Weights and one step on a grid of 3 x 4 cells of 10 m at (0, 0).
struct Idw {
    RainGrid grid{3, 4, 0.0, 0.0, 10.0f};
    IdwSetup setup;
    grids::Grid depth, total;
    std::vector<float> values;
    void run(const Gauges& g, int nearest, float maxDistance, float exponent) {
        setup.useAllPoints = nearest == 0;
        setup.nWeights = nearest == 0 ? g.points.nLocations : nearest;
        ASSERT_EQ(setup.allocate(grid.cells()), 0);
        rf_set_idw_weights(grid, g.points, maxDistance, exponent, setup);
        (void)depth.allocate(grid.nRows, grid.nCols, kRainNoData);
        (void)total.allocate(grid.nRows, grid.nCols, 0.0f);
        rf_step_idw(g.points, g.hyetographs, 1, setup, values, depth, total);
    }
};

TEST_F(Rain, GaugeOnCellCentreGivesItsValue) {
    Gauges g;
    g.add(15.0, 5.0, 7.0f);  // centre of cell (1, 2)
    g.add(32.0, 21.0, 1.0f);
    g.add(15.0, 5.0, 3.0f);  // a second gauge on the same centre: the first one decides
    for (int nearest : {0, 1, 2}) {
        SCOPED_TRACE(nearest);
        Idw idw;
        idw.run(g, nearest, -99.0f, 2.0f);
        EXPECT_EQ(idw.depth(1, 2), 7.0f);
        EXPECT_EQ(idw.total(1, 2), 7.0f);
        for (float v : idw.depth) EXPECT_TRUE(std::isfinite(v));
    }
    // With exponent 0 every weight is 1: the plain mean, also on the gauge.
    Idw flat;
    flat.run(g, 0, -99.0f, 0.0f);
    EXPECT_FLOAT_EQ(flat.depth(1, 2), 11.0f / 3.0f);
}

// The weighted sums are formed in double precision, so gauges of 3e38, whose sum of weighted
// values would pass the single-precision range, give every cell a value within it.
TEST_F(Rain, HugeGaugeValuesGiveValuesWithinRange) {
    Gauges g;
    g.add(1.0, 2.0, 3e38f);
    g.add(38.0, 27.0, 3e38f);
    g.add(21.0, 14.0, 3e38f);
    g.add(7.0, 29.0, 2e38f);
    for (int nearest : {0, 3}) {
        for (float exponent : {0.0f, 2.0f}) {
            SCOPED_TRACE(std::to_string(nearest) + " nearest, exponent " + std::to_string(exponent));
            Idw idw;
            idw.run(g, nearest, -99.0f, exponent);
            for (float v : idw.depth) {
                EXPECT_GE(v, 2e38f);
                EXPECT_LE(v, 3e38f);
            }
        }
    }
}

TEST_F(Rain, CellsBeyondTheCutHaveNoValue) {
    Gauges g;
    g.add(5.0, 5.0, 4.0f);  // centre of cell (1, 1)
    g.add(6.0, 7.0, 2.0f);
    for (int nearest : {0, 1}) {
        SCOPED_TRACE(nearest);
        Idw idw;
        idw.run(g, nearest, 12.0f, 2.0f);
        EXPECT_EQ(idw.depth(1, 1), 4.0f);
        // Cell (3, 4), centre (35, 25): both gauges farther than 12.
        EXPECT_EQ(idw.depth(3, 4), kRainNoData);
        EXPECT_EQ(idw.total(3, 4), 0.0f);
        EXPECT_EQ(idw.setup.weightSum[std::size_t(geometry::cellIndex(3, 4, 3, 4))], 0.0);
        // Cell (1, 2), centre (15, 5): gauge 1 at 10 (kept), gauge 2 at 9.2 (kept).
        EXPECT_NE(idw.depth(1, 2), kRainNoData);
    }
}

// A cell centre exactly the maximum distance from a gauge keeps the gauge, east and north as
// west and south, on a grid of 0.1 m cells at a map origin (whose single-precision cell size
// puts the centres east of the control file's lines), in both modes.
TEST_F(Rain, CutAtTheMaximumDistanceAlikeOnEverySide) {
    const double x0 = 271000.0, y0 = 5862000.0;
    Gauges g;
    g.add(x0 + 4.95, y0 + 0.25, 4.0f);  // centre of cell (3, 50)
    g.add(x0 - 100.0, y0, 2.0f);        // beyond the cut of every cell
    for (int nearest : {0, 1}) {
        SCOPED_TRACE(nearest);
        Idw idw;
        idw.grid = RainGrid{5, 60, x0, y0, 0.1f, 0.1};
        idw.run(g, nearest, 0.2f, 2.0f);
        for (const auto& [i, j] : {std::pair{3, 48}, {3, 52}, {1, 50}, {5, 50}, {2, 49}, {4, 51}})
            EXPECT_EQ(idw.depth(i, j), 4.0f) << i << " " << j;
        for (const auto& [i, j] : {std::pair{3, 47}, {3, 53}, {1, 49}, {5, 51}})
            EXPECT_EQ(idw.depth(i, j), kRainNoData) << i << " " << j;
    }
}

// The selection of the nearest n: n searches for the least distance not yet taken (points
// scanned from 1, a later point only replacing on a strictly smaller distance), each taken
// point flagged, a search past the cut ending the cell's selection. Rows: a few points of many,
// and all but one, of 26 points on a coarse lattice; and of 300 on a lattice between the cell
// centres, most of them sharing their spot with others and four spots at each distance from a
// centre, so that equal distances straddle the n-th place of every cell; and of 300 on such a
// lattice 1.4 km away, whose distances share their exponent; and of 200 on a line 170 m and more
// east of the cells, which come in order of distance, then five on the lattice farther north but
// nearer, which come last and take the first places.
TEST_F(Rain, NearestPointsAsRepeatedSearches) {
    struct Row {
        int points;
        double offset;  // of the lattice from the cell corners
        std::vector<int> nearest;
        bool line = false;  // all but five on a line
    };
    for (const Row& row : {Row{25, 0.0, {1, 3, 7, 12, 24, 25}}, Row{299, 2.5, {2, 30, 150, 298, 299}},
                           Row{299, 1000.0, {260, 299}}, Row{200, 100.0, {40, 100, 150}, true}}) {
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> coord(0, 8);
        Gauges g;
        g.hyetographs.capacity = g.points.capacity = row.points + 1;
        // Points on a coarse lattice, several on the same spot: many equal distances.
        for (int k = 0; k < row.points; ++k) {
            if (row.line && k < row.points - 5) {
                g.add(205.0, k * 0.5, float(k + 1));
            } else {
                g.add((row.line ? 0.0 : row.offset) + coord(rng) * 5.0, row.offset + coord(rng) * 5.0,
                      float(k + 1));
            }
        }
        g.add(1e30, 1e30, 99.0f);  // an infinite distance is never taken
        const RainGrid grid{3, 4, 0.0, 0.0, 10.0f};
        for (int n : row.nearest) {
            for (float cut : {-99.0f, 12.0f}) {
                SCOPED_TRACE(std::to_string(row.points + 1) + " points, " + std::to_string(n) + " " +
                             std::to_string(cut));
                Idw idw;
                idw.run(g, n, cut, 2.0f);
                for (int i = 1; i <= grid.nRows; ++i) {
                    for (int j = 1; j <= grid.nCols; ++j) {
                        const double x = j * 10.0 - 5.0, y = i * 10.0 - 5.0;
                        std::vector<bool> taken(std::size_t(g.points.nLocations), false);
                        std::vector<int> want;
                        for (int m = 0; m < n; ++m) {
                            float best = std::numeric_limits<float>::infinity();
                            int p = 0;
                            for (int k = 1; k <= g.points.nLocations; ++k) {
                                const RainfallPoint& pt = g.points.points[k - 1];
                                const float d = geometry::DISTANCE_8(x, y, pt.x, pt.y);
                                if (!taken[k - 1] && d < best) {
                                    best = d;
                                    p = k;
                                }
                            }
                            if (p == 0 || (cut > 0.001f && best > cut)) break;
                            taken[p - 1] = true;
                            want.push_back(p);
                        }
                        const std::size_t c = std::size_t(geometry::cellIndex(3, 4, i, j));
                        if (!want.empty() && geometry::DISTANCE_8(x, y, g.points.points[want[0] - 1].x,
                                                                  g.points.points[want[0] - 1].y) == 0.0f) {
                            want.resize(1);  // a gauge on the centre alone
                        }
                        ASSERT_EQ(idw.setup.count[c], int(want.size())) << i << "," << j;
                        for (std::size_t m = 0; m < want.size(); ++m) {
                            EXPECT_EQ(idw.setup.pointIndex[c * std::size_t(n) + m], want[m]);
                        }
                        if (want.empty()) {
                            EXPECT_EQ(idw.depth(i, j), kRainNoData);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(Rain, TriangleStepTakesCornerValues) {
    Gauges g;
    g.add(0, 0, 4.0f, 0.5f, 1.0f);   // 2.0
    g.add(10, 0, 4.0f, 2.0f, 1.5f);  // 12.0
    g.add(0, 10, 1.0f);
    TinSetup tin;
    tin.triangles = {1, 2, 3};
    tin.nTriangles = 1;
    tin.element = {1, 1, 1, 0};
    tin.side = {0.0f, 1.0f, 0.25f, 0.0f};
    tin.ray = {1.0f, 1.0f, 0.0f, 0.0f};
    grids::Grid depth, total;
    (void)depth.allocate(2, 2, kRainNoData);
    (void)total.allocate(2, 2, 1.0f);
    std::vector<float> values;
    rf_step_tin(g.points, g.hyetographs, 1, tin, values, depth, total);
    EXPECT_EQ(values, (std::vector<float>{2.0f, 12.0f, 1.0f}));
    EXPECT_EQ(std::vector<float>(depth.begin(), depth.end()),
              (std::vector<float>{2.0f, 12.0f, 1.0f, kRainNoData}));
    EXPECT_EQ(std::vector<float>(total.begin(), total.end()), (std::vector<float>{3.0f, 13.0f, 2.0f, 1.0f}));
    EXPECT_EQ(printed(), "placeholder\nplaceholder\nplaceholder\n");
}

TEST_F(Rain, PolygonStepLeavesUnownedCells) {
    Gauges g;
    g.add(0, 0, 3.0f);
    g.add(0, 0, 5.0f);
    PolygonSetup poly;
    poly.index = {2, -999, 1, 0};
    (void)poly.factor.allocate(2, 2, kRainNoData);
    poly.factor.data()[0] = 0.5f;
    poly.factor.data()[2] = 2.0f;
    grids::Grid depth, total;
    (void)depth.allocate(2, 2, kRainNoData);
    (void)total.allocate(2, 2, 0.0f);
    for (int step : {1, 2}) rf_step_polygon(g.hyetographs, step, poly, depth, total);
    EXPECT_EQ(std::vector<float>(depth.begin(), depth.end()),
              (std::vector<float>{2.5f, kRainNoData, 6.0f, kRainNoData}));
    EXPECT_EQ(std::vector<float>(total.begin(), total.end()), (std::vector<float>{5.0f, 0.0f, 12.0f, 0.0f}));
}

TEST_F(Rain, StepNamesNeverRepeat) {
    StepNames names("run/storm");
    EXPECT_EQ(names.next(0.5f), "run/storm_t0.5");
    EXPECT_EQ(names.next(1000.3f), "run/storm_t1000.");
    EXPECT_EQ(names.next(1000.4f), "run/storm_t1000._2");
    EXPECT_EQ(names.next(1000.45f), "run/storm_t1000._3");
    EXPECT_EQ(names.next(12.0f), "run/storm_t12.");
    const std::string out = printed();
    EXPECT_NE(out.find("WARNING - Time step name run/storm_t1000. is already used by an earlier "
                       "step; writing this step as run/storm_t1000._3"),
              std::string::npos)
        << out;
}

}  // namespace
}  // namespace gm::hydrology

namespace gm::hydrology {
namespace {

// The "(X,Y)" size: X over the cell size gives the rows N, Y the columns M (nearest whole
// numbers, halves away from zero).
TEST_F(Rain, GridSizeFromExtents) {
    struct Case {
        float x, y, cell;
        int n, m;
    };
    for (const Case& c : {Case{1000.0f, 500.0f, 10.0f, 100, 50}, Case{25.0f, 35.0f, 10.0f, 3, 4},
                          Case{24.9f, 34.9f, 10.0f, 2, 3}}) {
        RainfallGridDefinition def;
        def.cellSize = c.cell;
        def.cellSizeGiven = true;
        def.extentX = c.x;
        def.extentY = c.y;
        defineRainfallGrid(def);
        EXPECT_EQ(def.nRows, c.n) << c.x;
        EXPECT_EQ(def.nCols, c.m) << c.y;
    }
    EXPECT_NE(printed().find("\nDetermining rainfall grid size.\n\nRainfall Grid Dimensions (N,M): 100,50\n"),
              std::string::npos);
}

TEST_F(Rain, GridDefinitionErrors) {
    core::setExitThrows(true);
    struct Case {
        RainfallGridDefinition def;
        std::string message;
    };
    RainfallGridDefinition base;
    base.cellSize = 10.0f;
    base.cellSizeGiven = true;
    std::vector<Case> cases;
    {
        RainfallGridDefinition d = base;
        d.cellSizeGiven = false;
        d.nRows = d.nCols = 3;
        cases.push_back({d, "ERROR - RF GRID Cell Size not specified."});
    }
    {
        RainfallGridDefinition d = base;
        d.extentX = 40.0f;
        d.extentY = 1.0f;
        cases.push_back({d, "ERROR - Rainfall grid dimensions are invalid."});
    }
    {
        RainfallGridDefinition d = base;
        d.extentX = 1e30f;
        d.extentY = 40.0f;
        cases.push_back({d, "ERROR - Rainfall grid dimensions are invalid."});
    }
    {
        RainfallGridDefinition d = base;
        d.nRows = 2;
        d.nCols = 2;
        d.extentX = 40.0f;
        cases.push_back({d, "ERROR - Both \"Grid Size (X,Y) == \" and \"Grid Size (N,M) ==\" specified."});
    }
    for (Case& c : cases) {
        EXPECT_THROW(defineRainfallGrid(c.def), core::FatalExit);
        const std::string out = printed();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace gm::hydrology
