// Damages computing: curve interpolation, average annual damage, damage attribute names, the
// data line and the output names.
#include "hydrology/damages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/units.h"
#include "geometry/gridcells.h"
#include "grids/grid.h"
#include "platform/console.h"
#include "support/fixtures.h"
#include "support/stop_capture.h"
#include "support/testutil.h"

namespace gm::hydrology {
namespace {

// Tests that check console text stop the running capture to drop earlier output, start a fresh
// one, read it, then start again, so a capture is running between checks.
class Damages : public CapturedConsole {};

// Buildings that share walls, slanting ones through the grid's corners included, take every cell
// of their union exactly once, on 0.1 m cells at a map origin: random fans of triangles about a
// corner inside a rectangle of whole cells, whose union holds the cells whose north-east corners
// lie in the rectangle, its west and south edges left out.
TEST_F(Damages, BuildingsSharingWallsTakeEveryCellOfTheirUnionOnce) {
    // A 14 by 14 grid of 0.1 m cells whose origin lies far from zero, so the vertex coordinates
    // are large numbers with small fractions.
    grids::GridHeader h;
    h.nrows = h.ncols = 14;
    h.xllcorner = 271000.0;
    h.yllcorner = 5862000.0;
    h.cellsize = h.cellsize_y = 0.1f;
    h.cellsize8 = 0.1;
    // The fixed seed makes all 300 trials draw the same rectangles and fans on every run.
    std::mt19937 random(17);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int trial = 0; trial < 300; ++trial) {
        // Each side spans at least two cells (e at least w + 2, n at least s + 2), so the fan
        // centre below has a whole-cell point strictly inside; the bound 13 keeps the rectangle
        // inside the 14-cell grid.
        const int w = pick(1, 5), e = pick(w + 2, 13), s = pick(1, 5), n = pick(s + 2, 13);
        // The rectangle's boundary anticlockwise from its south-west corner, with corners between.
        std::vector<std::pair<int, int>> edge = {{w, s}};
        // Each side keeps its end corner and each inner whole-cell point with a chance of one in
        // three, so sides split into random numbers of wall segments.
        for (int x = w + 1; x <= e; ++x)
            if (x == e || pick(0, 2) == 0) edge.push_back({x, s});
        for (int y = s + 1; y <= n; ++y)
            if (y == n || pick(0, 2) == 0) edge.push_back({e, y});
        for (int x = e - 1; x >= w; --x)
            if (x == w || pick(0, 2) == 0) edge.push_back({x, n});
        // The west side stops above s because {w, s} is already the first point, and the wrap in
        // the loop below closes the ring onto it.
        for (int y = n - 1; y > s; --y)
            if (pick(0, 2) == 0) edge.push_back({w, y});
        // The centre is strictly inside, off every side, so no triangle of the fan is flat.
        const int cu = pick(w + 1, e - 1), cv = pick(s + 1, n - 1);
        BuildingList list;
        // Triangle k joins the centre to edge[k] and the next point, wrapping to edge[0] for the
        // last. Neighbours share a slanting wall from the centre, and together they tile the
        // rectangle.
        for (std::size_t k = 0; k < edge.size(); ++k) {
            const auto [au, av] = edge[k];
            const auto [bu, bv] = edge[(k + 1) % edge.size()];
            Building b;
            b.kind = 2;
            // firstVertex is where this building's points start in the coordinate arrays shared by
            // all buildings.
            b.firstVertex = list.x.size();
            const int corners[5][2] = {{cu, cv}, {au, av}, {bu, bv}, {cu, cv}, {au, av}};
            for (const auto& c : corners) {
                // As a GIS writes the corner: the origin plus whole cells, in decimals.
                list.x.push_back(std::stod(std::to_string(h.xllcorner + c[0] * 0.1)));
                list.y.push_back(std::stod(std::to_string(h.yllcorner + c[1] * 0.1)));
            }
            b.nVert = 5;
            // The bounding box comes from this building's own five vertices.
            const auto xs = list.vertX(b), ys = list.vertY(b);
            b.xMin = *std::min_element(xs.begin(), xs.end());
            b.xMax = *std::max_element(xs.begin(), xs.end());
            b.yMin = *std::min_element(ys.begin(), ys.end());
            b.yMax = *std::max_element(ys.begin(), ys.end());
            list.buildings.push_back(b);
            ++list.nBuildings;
        }
        // Buildings are numbered from 1 for cells(b). Each run covers count consecutive cell
        // indices starting at first.
        RegionCells cells;
        cells.prepare(list, h);
        // taken counts how many buildings claim each cell, so both a gap and a cell taken twice
        // fail the check below.
        std::vector<int> taken(std::size_t(h.nrows * h.ncols), 0);
        for (int b = 1; b <= list.nBuildings; ++b)
            for (const geometry::CellRun& run : cells.cells(b))
                for (std::int64_t c = run.first; c < run.first + run.count; ++c) ++taken[std::size_t(c)];
        for (int r = 1; r <= h.nrows; ++r) {
            for (int c = 1; c <= h.ncols; ++c) {
                // Column c covers whole-cell x from c - 1 to c, so columns w + 1 to e fill x from
                // w to e. For example, w = 2 and e = 5 give columns 3, 4 and 5. Rows run the same
                // way from s + 1 to n.
                const int expected = c > w && c <= e && r > s && r <= n ? 1 : 0;
                ASSERT_EQ(taken[std::size_t(geometry::cellIndex(h.nrows, h.ncols, r, c))], expected)
                    << "trial " << trial << ", cell (" << r << ", " << c << ")";
            }
        }
    }
}

TEST_F(Damages, CurveDamageHoldsTheEndsAndInterpolatesInside) {
    const std::vector<float> depth{0.0f, 1.0f, 2.0f}, damage{0.0f, 100.0f, 300.0f};
    struct Case {
        float d, expected;
        bool notice;
    };
    for (const Case& c : std::vector<Case>{{-0.3f, 0.0f, false},
                                           {0.0f, 0.0f, false},
                                           {0.5f, 50.0f, false},
                                           {1.0f, 100.0f, false},
                                           {1.5f, 200.0f, false},
                                           {2.0f, 300.0f, true},
                                           {5.0f, 300.0f, true}}) {
        // Restarting drops anything captured before, so out holds only this call's text. The start
        // at the end of the loop leaves a capture running for the next case.
        platform::console().stopCapture();
        platform::console().startCapture();
        EXPECT_EQ(dmg_curve_damage(depth, damage, c.d, 3), c.expected) << c.d;
        const std::string out = platform::console().stopCapture();
        EXPECT_EQ(out.find("Depth exceeds highest value in curve.") != std::string::npos, c.notice) << c.d;
        platform::console().startCapture();
    }
}

// One result per AEP, all on the same grid name, with nRes set to the count.
DamageResultList results(const std::vector<float>& aeps) {
    DamageResultList list;
    for (float a : aeps) list.results.push_back({"g.asc", a});
    list.nRes = static_cast<int>(aeps.size());
    return list;
}

// Trapezoids over the probability (AEP / 100) between consecutive results; nothing beyond the
// first and last, and a single result gives 0.
TEST_F(Damages, AnnualDamageByTrapezoidsOverProbability) {
    // The AEPs 10, 2 and 1 are probabilities 0.1, 0.02 and 0.01. For building 0 that is 0.08 *
    // (100 + 400) / 2 + 0.01 * (400 + 1000) / 2 = 20 + 7 = 27. For building 1 it is 0 + 0.01 * 25.
    BuildingList list;
    list.nBuildings = 2;
    list.buildings.resize(2);
    list.buildings[0].damage = {100.0f, 400.0f, 1000.0f};
    list.buildings[1].damage = {0.0f, 0.0f, 50.0f};
    dmg_annual_damage(list, results({10.0f, 2.0f, 1.0f}));
    EXPECT_FLOAT_EQ(list.buildings[0].aad, 0.08f * 250.0f + 0.01f * 700.0f);
    EXPECT_FLOAT_EQ(list.buildings[1].aad, 0.01f * 25.0f);
    // aad was 27 before this call and is expected to be 0 after it, so a single result overwrites
    // aad rather than adding to it.
    list.buildings[0].damage = {100.0f};
    dmg_annual_damage(list, results({10.0f}));
    EXPECT_EQ(list.buildings[0].aad, 0.0f);
}

TEST_F(Damages, AttributeNamesAreDistinctAsTheLayerStoresThem) {
    // The names take the AEP's digits without the point: 0.5 gives Dmg_05AEP and 0.05 gives
    // Dmg_005AEP. The second argument is the name length the layer keeps.
    EXPECT_EQ(damageAttributeNames(results({1.0f, 0.5f, 0.05f, 10.0f}), 32),
              (std::vector<std::string>{"Dmg_1AEP", "Dmg_05AEP", "Dmg_005AEP", "Dmg_10AEP"}));
    // 63.2 and 6.32 both read Dmg_632AEP.
    EXPECT_EQ(damageAttributeNames(results({63.2f, 6.32f, 0.632f}), 32),
              (std::vector<std::string>{"Dmg_632AEP", "Dmg_632AEP_2", "Dmg_0632AEP"}));
    // A .dbf keeps 10 characters, where Dmg_0001234AEP and Dmg_0001235AEP meet.
    EXPECT_EQ(damageAttributeNames(results({0.001234f, 0.001235f}), 10),
              (std::vector<std::string>{"Dmg_0001234AEP", "Dmg_0001_2"}));
    // With 32 characters kept, both full names differ, so neither gets a suffix.
    EXPECT_EQ(damageAttributeNames(results({0.001234f, 0.001235f}), 32),
              (std::vector<std::string>{"Dmg_0001234AEP", "Dmg_0001235AEP"}));
}

// The curve name is quoted with its inner quotes doubled, and the property id is quoted. They are
// followed by floor level, multiplier, each damage and aad. 1.0 is written "1.", and 1234.56 comes
// out as "1235.".
TEST_F(Damages, DataLineQuotesTextsAndWritesNumbersAsAreal) {
    DamageCurveList curves;
    curves.ncurve = 1;
    curves.curves.resize(1);
    curves.curves[0].name = "Res \"A\", B";
    BuildingList list;
    list.nBuildings = 1;
    list.buildings.resize(1);
    Building& b = list.buildings[0];
    b.curve = 1;
    b.propertyId = "P-0017";
    b.floorLevel = 12.5f;
    b.multiplier = 1.0f;
    b.damage = {4500.0f, 3000.0f, 0.004f};
    b.aad = 1234.56f;
    EXPECT_EQ(damageDataLine(list, 1, curves),
              "\"Res \"\"A\"\", B\",\"P-0017\",12.5,1.,4500.,3000.,0.004,1235.");
}

// A row is written whole, however long (here 100-character texts and 200 results).
TEST_F(Damages, LongDataLineIsNotCut) {
    DamageCurveList curves;
    curves.ncurve = 1;
    curves.curves.resize(1);
    curves.curves[0].name = std::string(100, 'C');
    BuildingList list;
    list.nBuildings = 1;
    list.buildings.resize(1);
    Building& b = list.buildings[0];
    b.curve = 1;
    b.propertyId = std::string(100, 'P');
    b.damage.assign(200, 12345.0f);
    b.damage.back() = 7.0f;
    b.aad = 42.0f;
    const std::string line = damageDataLine(list, 1, curves);
    // Length: two quoted 100-character texts (102 each), the comma between them, the two unset
    // numbers at three characters each with their commas, 199 times ",12345.", then ",7." and
    // ",42.".
    EXPECT_EQ(line.size(), 2 * 102 + 1 + 3 + 3 + 199 * 7 + 3 + 4);
    EXPECT_EQ(line.substr(line.size() - 7), ",7.,42.");
}

// Capacity keywords by substring, first of the order winning, the first integer of the value.
TEST_F(Damages, CapacityPass) {
    gmtest::TempDir dir;
    const std::string name = dir.file("caps.dmg");
    gmtest::writeFile(name,
                      "! sizes\nMaximum Results == 10 grids\nMaximum Building Vertices == 5,000\n"
                      "Maximum Points in Curve == 3\nMaximum Curve == 4\nMaximum Vertices == 250\n"
                      "Maximum Damage Curves == 7\nMaximum Point in Curve == 12\nMaximum Vertex == 250\n");
    DamageCapacities caps;
    platform::console().stopCapture();
    platform::console().startCapture();
    dmg_scan_max_sizes(name, caps);
    // Values of more than one number are read as before and said; a second line of a capacity
    // holds and names the first.
    EXPECT_EQ(gmtest::warningLines(platform::console().stopCapture()),
              "WARNING - Only the number 10 is read from the value in " + name +
                  ", line 2: Maximum Results == 10 grids\n"
                  "WARNING - Only the number 5 is read from the value in " +
                  name +
                  ", line 3: Maximum Building Vertices == 5,000\n"
                  "WARNING - Maximum Vertex in " +
                  name + ", line 9 is already given on line 6; line 9 holds.\n");
    platform::console().startCapture();
    EXPECT_EQ(caps.maxBuildings, 5);
    EXPECT_EQ(caps.maxVertices, 250);
    EXPECT_EQ(caps.maxCurves, 7);
    EXPECT_EQ(caps.maxCurvePoints, 12);
    EXPECT_EQ(caps.maxResults, 10);
    for (const char* bad : {"Maximum Results ==\n", "Maximum Building == -1\n", "Maximum Results == x\n"}) {
        gmtest::writeFile(name, bad);
        EXPECT_THROW(dmg_scan_max_sizes(name, caps), core::FatalExit) << bad;
        EXPECT_TRUE(gmtest::contains(platform::console().stopCapture(), "\n(line 1 of " + name + ")\n"));
        platform::console().startCapture();
    }
    // A capacity keyword without "==" is no command: the main pass names it.
    caps = DamageCapacities{};
    gmtest::writeFile(name, "Maximum Results 50\n");
    dmg_scan_max_sizes(name, caps);
    EXPECT_EQ(caps.maxResults, 25);
}

// The pairs are turned into the file's text, and the warnings expected for them are compared with
// the warning lines that come out. A tab in a line shows as "?" in its warning.
TEST_F(Damages, CommandsNoKeywordTakesAreNamedAndLeftOut) {
    gmtest::TempDir dir;
    const std::string name = dir.file("flood.dmg");
    // Each line, and the warning it gets ("" for none).
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"! Flood damages", ""},
        {"Read GIS Building == b.mif", ""},
        {"Read Result % 10 == l10.asc", ""},
        {"Raed Result % 2 == l50.asc", "Raed Result % 2 == l50.asc"},
        {"Read\tResult % 1 == l100.asc", "Read?Result % 1 == l100.asc"},
        {"", ""},
        // The capacities, read in the first pass, are known commands.
        {"Maximum Results == 5", ""},
        {"Maximum Vertices == 200", ""},
        {"Maximum Point in Curve == 50", ""},
        {"Region Inspection Method == Avg", ""},
        {"Region Inspection == Avg", "Region Inspection == Avg"},
        {"== l1.asc", "== l1.asc"},
        // A line without "==" is a command with something else in its place.
        {"A note without the separator", "A note without the separator"},
        {"Raed Curve # == com.csv", "Raed Curve # == com.csv"},
        {"Read Result % 5 = l20.asc", "Read Result % 5 = l20.asc"},
        {"Read Result % 5 : l20.asc", "Read Result % 5 : l20.asc"},
        {"Read Result % 5 = = l20.asc", "Read Result % 5 = = l20.asc"},
        {"Read Result % 5 l20.asc", "Read Result % 5 l20.asc"},
        {"Maximum Results 5", "Maximum Results 5"},
        {"Read Result 0.005 == l200.asc ! the 200-year flood", ""},
    };
    const gmtest::CommandFile control = gmtest::commandFile(lines, name);
    gmtest::writeFile(name, control.text);
    DamageCapacities caps;
    DamageCurveList curves;
    DamagesInput input;
    std::vector<std::string> firstLayers;
    // The first callback receives each GIS building layer. The second is called on a line that
    // ends the run, and here no line may end it, so it fails the test.
    readDamagesFile(
        name, caps, curves, input, [&](const std::string& layer) { firstLayers.push_back(layer); },
        [](const core::ControlFile&) { FAIL(); });
    const std::string out = platform::console().stopCapture();
    platform::console().startCapture();
    EXPECT_EQ(gmtest::warningLines(out), control.warnings) << out;
    // The run goes on with the commands that were taken.
    EXPECT_EQ(firstLayers, std::vector<std::string>{"b.mif"});
    // Only l10.asc and l200.asc are read. The misspelled, tab-separated and wrongly separated
    // result lines are dropped, while the last line keeps its AEP 0.005 despite the trailing "!"
    // text.
    ASSERT_EQ(input.resultsRead.size(), 2u);
    EXPECT_EQ(input.resultsRead[0].gridName, "l10.asc");
    EXPECT_EQ(input.resultsRead[1].gridName, "l200.asc");
    // "Region Inspection Method == Avg" is taken and gives regionMethod 2; the shorter "Region
    // Inspection" line is warned about instead.
    EXPECT_EQ(input.regionMethod, 2);
}

// The AEP of each "Read Result" line, in percent, or the ERROR that ends the run on it.
TEST_F(Damages, ResultAepsInPercentUpToOneHundred) {
    gmtest::TempDir dir;
    const std::string name = dir.file("flood.dmg");
    struct Case {
        std::string command;
        float aep;
        std::string error;  // "" when read
    };
    const std::string overHundred =
        "ERROR - The AEP of a results grid must be at most 100 % (a probability at most 1) on following line "
        "in damages file:";
    const std::string notAboveZero =
        "ERROR - The AEP of a results grid must be a number greater than 0 on following line in damages "
        "file:";
    const std::string oneNumber =
        "ERROR - The AEP of a results grid must be one number on following line in damages file:";
    const std::string unreadable = "unreadable";
    // "%" marks a percentage; without it the number is a probability times 100. So 0.01 gives 1 %,
    // 1 gives 100 %, and 2 gives 200 %, which is over the limit. Text after "/" and a trailing
    // comma are accepted, but a second number is not.
    const Case cases[] = {
        {"Read Result % 1", 1.0f, ""},
        {"Read Result %1", 1.0f, ""},
        {"Read Result 0.01", 1.0f, ""},
        {"Read Result % 100", 100.0f, ""},
        {"Read Result 1", 100.0f, ""},
        {"Read Result % 0.5 / 200-year", 0.5f, ""},
        {"Read Result 0.02,", 2.0f, ""},
        {"Read Result 2", 0.0f, overHundred},
        {"Read Result % 150", 0.0f, overHundred},
        {"Read Result % 100.001", 0.0f, overHundred},
        {"Read Result 1 in 50", 0.0f, oneNumber},
        {"Read Result % 2 50-year", 0.0f, oneNumber},
        {"Read Result 0.02, 0.01", 0.0f, oneNumber},
        {"Read Result % 0", 0.0f, notAboveZero},
        {"Read Result -0.01", 0.0f, notAboveZero},
        {"Read Result % nan", 0.0f, notAboveZero},
        {"Read Result 2%", 0.0f, unreadable},
        {"Read Result", 0.0f, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        gmtest::writeFile(name, "! flood\n" + c.command + " == l.asc\n");
        DamageCapacities caps;
        DamageCurveList curves;
        DamagesInput input;
        std::string reported;
        // The error callback records the line and its place, then calls core::EXITS, which ends
        // read with the FatalExit expected below.
        auto read = [&] {
            readDamagesFile(
                name, caps, curves, input, [](const std::string&) {},
                [&](const core::ControlFile& f) {
                    reported = f.line() + " " + f.place();
                    core::EXITS();
                });
        };
        platform::console().stopCapture();
        platform::console().startCapture();
        if (c.error.empty()) {
            read();
            ASSERT_EQ(input.resultsRead.size(), 1u);
            EXPECT_EQ(input.resultsRead[0].aep, c.aep);
            EXPECT_EQ(input.resultsRead[0].gridName, "l.asc");
            continue;
        }
        EXPECT_THROW(read(), core::FatalExit);
        const std::string out = platform::console().stopCapture();
        platform::console().startCapture();
        // The unreadable cases go through the callback, so only its report is checked. The others
        // must print the ERROR, a blank line, the command and its place.
        if (c.error == unreadable) {
            EXPECT_EQ(reported, c.command + " == l.asc (line 2 of " + name + ")");
        } else {
            EXPECT_TRUE(gmtest::contains(
                out, "\n" + c.error + "\n\n" + c.command + " == l.asc\n(line 2 of " + name + ")\n\n"))
                << out;
        }
    }
}

// An empty out gives the first layer's stem plus "_Damages", with its extension lowercased. An out
// ending .mif keeps it. An out without an extension takes the first layer's extension, and any
// other extension gets the layer's appended. The csv name replaces .mif, keeps .csv, and otherwise
// appends .csv.
TEST_F(Damages, OutputNames) {
    struct Case {
        std::string first, out, layer, csv;
    };
    for (const Case& c :
         std::vector<Case>{{"bld.shp", "", "bld_Damages.shp", "bld_Damages.csv"},
                           {"d/bld.MIF", "", "d/bld_Damages.mif", "d/bld_Damages.csv"},
                           {"bld.shp", "res.mif", "res.mif", "res.csv"},
                           {"bld.shp", "res", "res.shp", "res.csv"},
                           {"bld.mif", "res.csv", "res.csv.mif", "res.csv"},
                           {"bld.mif", "out/res.txt", "out/res.txt.mif", "out/res.txt.csv"},
                           // control characters from the control file become "_"
                           {"d/b\x1b[1ld.shp", "", "d/b_[1ld_Damages.shp", "d/b_[1ld_Damages.csv"},
                           {"bld.shp", "r\x01s", "r_s.shp", "r_s.csv"}}) {
        std::string layer, csv;
        damagesOutputNames(c.first, c.out, layer, csv);
        EXPECT_EQ(layer, c.layer) << c.first << " " << c.out;
        EXPECT_EQ(csv, c.csv) << c.first << " " << c.out;
    }
}

}  // namespace
}  // namespace gm::hydrology
