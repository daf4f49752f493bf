// Sample points along the sections, grid sampling by each method, the 1d_xs writers with their
// sources and names, the section tables and the check layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "network/records.h"
#include "network/sampling.h"
#include "network/sectionfiles.h"
#include "network/vertices.h"
#include "network/xs_writer.h"
#include "network_fixture.h"

namespace gm::network {
namespace {

// Builds a section from its vertex coordinates. nvert comes from xs.size(), and boundingBox fills
// the extents, so tests that need the box need not set it.
CrossSectionRecord line(std::vector<double> xs, std::vector<double> ys, float distance = 0.0f) {
    CrossSectionRecord s;
    s.x = std::move(xs);
    s.y = std::move(ys);
    s.nvert = static_cast<int>(s.x.size());
    s.distance = distance;
    boundingBox(s.x, s.y, s.nvert, s.xmin, s.ymin, s.xmax, s.ymax);
    return s;
}

// Keeps one section table per test, filled through add and read back with the 1-based section().
class Sections : public NetworkFixture {
protected:
    // Keeps count equal to the number of stored records, so the i-th add is section(i).
    void add(CrossSectionRecord s) {
        table.sections.push_back(std::move(s));
        table.count = static_cast<int>(table.sections.size());
    }
    // A 10 x 10 ASCII grid of cell size 1 from (0, 0) (or of `cellsize` from `corner`): value
    // row * 10 + column, NODATA at (5, 5).
    std::string grid(const std::string& cellsize = "1", const std::string& corner = "0") {
        // Header for a 10 by 10 grid with the corner used for both xllcorner and yllcorner.
        std::string text = "ncols 10\nnrows 10\nxllcorner " + corner + "\nyllcorner " + corner +
                           "\ncellsize " + cellsize + "\nNODATA_value -9999\n";
        // Rows are written from r 10 down to 1, so the south-west cell is row 1, column 1. The
        // cell at row r and column c holds r * 10 + c; for example, the centre of cell (3, 3)
        // holds 33.
        for (int r = 10; r >= 1; --r) {
            for (int c = 1; c <= 10; ++c)
                text += (r == 5 && c == 5 ? std::string("-9999") : std::to_string(r * 10 + c)) + " ";
            text += "\n";
        }
        write("g.asc", text);
        return file("g.asc");
    }
    CrossSectionTable table;
};

// Points are placed segment by segment, and each segment includes both its ends, so an inner
// vertex appears twice ({0, 4, 4, 8}). A section Distance of -1 gives the vertices once each, a
// positive Distance of 2 overrides the spacing of 100, and a single vertex gives no points.
TEST_F(Sections, SamplePointsAlongTheLines) {
    struct Case {
        CrossSectionRecord s;
        float spacing;
        std::vector<double> xs;
    };
    const std::vector<Case> cases = {
        {line({0, 10}, {0, 0}), 3.0f, {0, 2.5, 5, 7.5, 10}},
        {line({0, 10}, {0, 0}), 5.0f, {0, 10.0 / 3, 20.0 / 3, 10}},
        {line({0, 10}, {0, 0}), 10.0f, {0, 10}},
        {line({0, 10}, {0, 0}), 12.0f, {0, 10}},
        {line({0, 4, 8}, {0, 0, 0}), 5.0f, {0, 4, 4, 8}},
        {line({0, 4, 8}, {0, 0, 0}, -1.0f), 0.5f, {0, 4, 8}},
        {line({0, 10}, {0, 0}, 0.001f), 5.0f, {0, 10.0 / 3, 20.0 / 3, 10}},
        {line({0, 4}, {0, 0}, 2.0f), 100.0f, {0, 4.0 / 3, 8.0 / 3, 4}},
        {line({0, 10, 20}, {0, 0, 0}), 0.0f, {0, 10, 10, 20}},
        {line({5}, {5}), 1.0f, {}},
    };
    for (const Case& c : cases) {
        table = CrossSectionTable{};
        add(c.s);
        // The third argument is true only in the spacing-3 case; then the last argument, 0.035,
        // fills pt_mat. In every other case pt_mat stays kNoValue, and pt_z is kNoValue everywhere
        // before any grid is sampled.
        xs_insert_vertices(table, c.spacing, c.spacing == 3.0f, 0.035f);
        const CrossSectionRecord& s = table.section(1);
        ASSERT_EQ(s.npts, static_cast<int>(c.xs.size())) << c.spacing;
        for (std::size_t j = 0; j < c.xs.size(); ++j) {
            EXPECT_NEAR(s.pt_x[j], c.xs[j], 1e-5);
            EXPECT_EQ(s.pt_z[j], kNoValue);
            EXPECT_EQ(s.pt_mat[j], c.spacing == 3.0f ? 0.035f : kNoValue);
        }
    }
    EXPECT_NE(output().find("\nInserting additional vertices along sections...\n   Done\n"),
              std::string::npos);
}

// A section 1e6 long at a spacing of 0.01 needs far more than 1000000 points. The error strips the
// leading blank of " cuts.mif".
TEST_F(Sections, MoreSamplePointsThanASectionHoldsIsAnError) {
    add(line({0, 1e6}, {0, 0}));
    table.layerName(1) = " cuts.mif";
    table.section(1).layer_index = 1;
    const std::string out = fatal([&] { xs_insert_vertices(table, 0.01f, false, 0.0f); });
    EXPECT_NE(out.find("ERROR - Cross-section 1 of layer cuts.mif needs more than 1000000 sample points"),
              std::string::npos)
        << out;
}

TEST_F(Sections, CellRuleAndPointMethod) {
    const std::string g = grid();
    // Distance -1 puts one point on each vertex. Traced: (0.5, 3) gives 31 and (10.49, 3) still
    // column 10, giving 40. (0.49, 3) and (9, 10.6) fall outside the grid, and (4.6, 5.4) lands on
    // the NODATA cell.
    add(line({0.49, 0.5, 10.49, 4.6, 9.0}, {3.0, 3.0, 3.0, 5.4, 10.6}, -1.0f));
    CrossSectionRecord skipped = line({1}, {1});
    skipped.extract_tf = false;  // no sample points, but never tested
    add(skipped);
    xs_insert_vertices(table, 1.0f, false, 0.0f);
    // Sets a projection to check that sampling the grid leaves it in place.
    gis::shpProjection() = "PROJCS[\"layers\"]";
    xs_sample_grid(g, table, false);
    const CrossSectionRecord& s = table.section(1);
    EXPECT_EQ(s.pt_z, (std::vector<float>{kNoValue, 31.0f, 40.0f, kNoValue, kNoValue}));
    EXPECT_EQ(gis::shpProjection(), "PROJCS[\"layers\"]");  // the layers' projection stays
    const std::string out = output();
    EXPECT_NE(out.find("\nProccessing elevation grid.\n\nLoading grid data...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n\nAllocating 0Kb memory for storing elevation grid...\n"), std::string::npos)
        << out;
    // "Updated 2 vertices" counts the two points that took a value.
    EXPECT_NE(out.find("\n\nExtracting sections from grid...\n   Done\n\nUpdated 2 vertices.\n\n"
                       "Deallocating grid memory...\n   Done\n\nFinished processing grid.\n"),
              std::string::npos)
        << out;
    // Sampling with true writes into pt_mat instead of pt_z.
    xs_sample_grid(g, table, true);
    EXPECT_EQ(table.section(1).pt_mat[1], 31.0f);
}

TEST_F(Sections, PerpendicularAndBufferMethods) {
    struct Case {
        std::string buffer, extraction;
        float dist;  // in cells
        float expected;
        double cellsize = 1.0, corner = 0.0;  // the grid's
        double shift = 0.0;                   // of the section, in cells
    };
    // On a grid of 0.1 from a map corner (neither exact in binary) the same cells as at 1 from 0.
    constexpr double kMap = 5862000.0;
    // A section along y = 3 (direction 0): the perpendicular line runs north-south through (3, 3).
    for (const Case& c : std::vector<Case>{
             {"perpendicular", "max", 0.0f, 43.0f},  // n = 1: rows 2, 3, 4
             {"Perp", "MIN", 0.0f, 23.0f},
             {"perp", "", 0.0f, 33.0f},                  // mean
             {"perpendicular", "max", 10.0f, 93.0f},     // n = 6: rows -3..9 within the grid
             {"perpendicular", "max", -4.0f, kNoValue},  // no position
             {"Buffer", "max", 0.0f, kNoValue},          // no corner inside
             {"buffer", "max", 2.2f, 43.0f},             // corners (2..4, 2..4) inside the circle of 1.1
             {"buffer", "min", 2.2f, 23.0f},
             {"buffer", "max", 5.0f, kNoValue},  // the window reaches column 0: unchanged
             {"buffer", "min", 4.0f, 22.0f},     // the window from column 1; the south corner out
             {"buffer", "min", 4.0f, 22.0f, 0.1, kMap},
             {"buffer", "min", 4.0f, 44.0f, 1.0, 0.0, 2.0},  // about (5, 5): corner (5, 3) out
             {"buffer", "min", 4.0f, 44.0f, 0.1, kMap, 2.0},
             {"perp", "min", 0.0f, 23.0f, 1.0, 0.0, -0.5},  // along the centres of row 3
             {"perp", "min", 0.0f, 23.0f, 0.1, kMap, -0.5},
             {"", "", 0.0f, 33.0f, 0.1, kMap, -0.5},  // the centre of cell (3, 3)
             {"perp", "max", 2.0f, 53.0f, 0.1, kMap, -0.5},
         }) {
        // Only two cell sizes are used: 1, or 0.1 from the map corner.
        const double cs = c.cellsize;
        char number[40];
        // %.15g writes the corner with enough digits to be read back as the same double.
        std::snprintf(number, sizeof number, "%.15g", c.corner);
        const std::string g = grid(cs == 1.0 ? "1" : "0.1", number);
        // Converts a position in cells, plus the case's shift, to map coordinates. Every case
        // therefore meets the same cells whatever its cell size and corner.
        auto at = [&](double cells) { return c.corner + (cells + c.shift) * cs; };
        table = CrossSectionTable{};
        // The first vertex is repeated; only pt_z[0], at cell position (3, 3) plus the shift, is
        // checked.
        CrossSectionRecord s = line({at(3.0), at(3.0), at(4.0)}, {at(3.0), at(3.0), at(3.0)}, -1.0f);
        s.buffer_method = c.buffer;
        s.extraction_method = c.extraction;
        // The buffer distance is given in cells and scaled to map units.
        s.buffer_dist = static_cast<float>(c.dist * cs);
        add(s);
        // The spacing is one cell.
        xs_insert_vertices(table, static_cast<float>(cs), false, 0.0f);
        xs_sample_grid(g, table, false);
        EXPECT_EQ(table.section(1).pt_z[0], c.expected)
            << c.buffer << " " << c.extraction << " " << c.dist << " " << cs << " " << c.shift;
        // A material grid takes the point's own cell whatever the method (cell (5, 5): NODATA).
        xs_sample_grid(g, table, true);
        // With a shift of 2 the point lies in cell (5, 5), the NODATA cell.
        EXPECT_EQ(table.section(1).pt_mat[0], c.shift == 2.0 ? kNoValue : 33.0f) << cs << " " << c.shift;
    }
}

// Sections at whose sample points an elevation grid was sampled and some or none took a value:
// said per section, or once for a layer none of whose sections took one; material grids and
// sections not sampled play no part, and new sample points forget the grids sampled before.
TEST_F(Sections, SectionsThatTakeNoElevationAreSaidByLayer) {
    const std::string g = grid();
    table.layerName(1) = "a.mif";
    table.layerName(2) = "b.mif";
    table.layer_count = 2;
    // Sets layer, object number and extract flag, then appends, so the warnings can name each
    // section's object and layer.
    auto place = [&](CrossSectionRecord s, int layer, int object, bool extract = true) {
        s.layer_index = layer;
        s.object_number = object;
        s.extract_tf = extract;
        add(std::move(s));
    };
    // Eight long at spacing 1: ten points, all on the grid.
    place(line({1, 9}, {2, 2}), 1, 1);
    place(line({50, 60}, {2, 2}), 1, 2, false);  // not extracted: never sampled
    // Twelve points, all east of the grid.
    place(line({50, 60}, {2, 2}), 1, 3);
    place(line({4.6, 5.4}, {5.4, 4.6}, -1.0f), 1, 4);  // both points on the NODATA cell
    place(line({20, 30}, {-5, -5}), 2, 1);
    // About 14.1 long, giving 16 points, all north of the grid.
    place(line({20, 30}, {15, 25}), 2, 2);
    place(line({6, 14}, {2, 2}), 1, 5);  // past the east edge: points at x 11 to 14 take none
    xs_insert_vertices(table, 1.0f, false, 0.0f);
    // The returned grid carries its name and extents; xmax is the corner plus 10 cells.
    const gis::SampledGrid sampled = xs_sample_grid(g, table, false);
    EXPECT_EQ(sampled.name, g);
    EXPECT_EQ(sampled.xmax, 10.0);
    xs_sample_grid(g, table, true);  // a material grid counts for nothing here
    // z_grids counts the elevation grids sampled at the section, and z_taken marks each point that
    // took a value. Section 2 was not extracted, so it has 0 grids; section 4 was sampled but both
    // its points missed.
    for (const auto& [i, grids, taken] : std::vector<std::tuple<int, int, std::vector<std::uint8_t>>>{
             {1, 1, std::vector<std::uint8_t>(10, 1)},
             {2, 0, std::vector<std::uint8_t>(12, 0)},
             {3, 1, std::vector<std::uint8_t>(12, 0)},
             {4, 1, {0, 0}},
             {5, 1, std::vector<std::uint8_t>(12, 0)},
             {6, 1, std::vector<std::uint8_t>(16, 0)},
             {7, 1, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0}}}) {
        EXPECT_EQ(table.section(i).z_grids, grids) << i;
        EXPECT_EQ(table.section(i).z_taken, taken) << i;
    }
    output();
    // Layer a gets one warning per section that missed: objects 3 and 4 fully, object 5 for 4 of
    // its 10 points. Layer b, none of whose sections took a value, is said once with both extents.
    xs_warn_sections_off_grid(table, {sampled});
    const std::string noPoint =
        "\nWARNING - No sample point of the section takes a value from the grid " + g + ".\n";
    EXPECT_EQ(output(),
              noPoint + "   In object 3 of GIS layer: a.mif\n" + noPoint +
                  "   In object 4 of GIS layer: a.mif\n"
                  "\nWARNING - 4 of the 10 sample points of the section take no value from the grid " +
                  g +
                  ".\n   In object 5 of GIS layer: a.mif\n"
                  "\nWARNING - No object of GIS layer b.mif takes a value from the grid " +
                  g +
                  ".\n   The layer spans x 20. to 30., y -5. to 25.\n"
                  "   The grid spans x 0. to 10., y 0. to 10.\n");
    // New sample points reset z_grids, so a second warning pass prints nothing.
    xs_insert_vertices(table, 1.0f, false, 0.0f);
    EXPECT_EQ(table.section(3).z_grids, 0);
    output();
    xs_warn_sections_off_grid(table, {sampled});
    EXPECT_EQ(output(), "");
}

// Sampling before xs_insert_vertices has made sample points ends the run.
TEST_F(Sections, SamplingErrors) {
    add(line({1, 2}, {1, 1}));
    const std::string out = fatal([&] { xs_sample_grid(grid(), table, false); });
    EXPECT_NE(
        out.find(
            "\n\nERROR - Vertices have not been defined use \"Set XS dx\" before any read grid commands.\n"),
        std::string::npos);
}

// An intersected section without a name gets csv\<branch>_<chainage>.csv, with 7.26 written as
// 7.3. A name gains .csv unless it already ends in it, in any case. With neither a name nor a
// crossing, settleSource returns false yet still sets the branch-based name.
TEST_F(Sections, SourcesAndNames) {
    struct Case {
        std::string name;
        bool intersected;
        std::string source;
        bool ok;
    };
    for (const Case& c : std::vector<Case>{{"", true, "csv\\Main_7.3.csv", true},
                                           {"XS12", false, "XS12.csv", true},
                                           {"XS12.CSV", false, "XS12.CSV", true},
                                           {"A", false, "A.csv", true},
                                           {"", false, "csv\\Main_7.3.csv", false}}) {
        CrossSectionRecord s;
        s.name = c.name;
        s.intersected = c.intersected;
        s.branch_name = "Main";
        s.branch_chainage = 7.26f;
        EXPECT_EQ(settleSource(s), c.ok) << c.name;
        EXPECT_EQ(s.name, c.source);
    }
    // With a leading 1d_cut_ or 1D_XS_ prefix the prefix becomes 1d_xs_; otherwise 1d_xs is put
    // before the file name and the extension is dropped.
    EXPECT_EQ(xsSectionLayerName("1d_cut_a.shp"), "1d_xs_a.shp");
    EXPECT_EQ(xsSectionLayerName("1D_XS_Reach.shp"), "1d_xs_Reach.shp");
    EXPECT_EQ(xsSectionLayerName("gis\\a.shp"), "gis\\1d_xsa");
    // The expected pairs show the leading blank deciding the result: with it, the 1d_cut_ prefix
    // of a bare name is swapped; without it, or behind a folder, the name is prefixed.
    EXPECT_EQ(egcSectionLayerName(" 1d_cut_a.shp"), "1d_xs_a.shp");
    EXPECT_EQ(egcSectionLayerName(" a.shp"), "1d_xs a");
    EXPECT_EQ(egcSectionLayerName(" gis\\1d_cut_a.shp"), " gis\\1d_xs1d_cut_a");
    EXPECT_EQ(egcSectionLayerName("1d_cut_a.shp"), "1d_xs1d_cut_a");
}

TEST_F(Sections, XsLayerGeometryRecordsAndChecks) {
    CrossSectionRecord crossing = line({0, 0}, {-5, 5});
    crossing.intersected = true;
    // Being intersected at section_vertex 2 inserts the crossing point (0, 0.5), so the object has
    // 3 vertices.
    crossing.section_vertex = 2;
    crossing.cross_x = 0.0;
    crossing.cross_y = 0.5;
    crossing.branch_name = "Main";
    crossing.branch_chainage = 12.0f;
    crossing.xs_type = "XZ";
    crossing.distance = 10.0f;
    add(crossing);
    CrossSectionRecord skipped = line({1, 1}, {0, 1});
    skipped.name = "skip";
    skipped.extract_tf = false;
    add(skipped);
    CrossSectionRecord longName = line({2, 2}, {0, 1});
    longName.name = std::string(60, 'n');
    add(longName);
    xs_write_xs(table, file("1d_xs_t.mif"));
    const std::string mif = gmtest::readFile(file("1d_xs_t.mif"));
    EXPECT_NE(mif.find("Pline 3\n"), std::string::npos) << mif;  // the crossing point inserted
    EXPECT_NE(mif.find("  Source Char(50)\n"), std::string::npos);
    const std::string mid = gmtest::readFile(file("1d_xs_t.mid"));
    // The source comes from branch and chainage (12.0). Type XZ follows, then empty text fields,
    // then Distance 10 and two zeros in fixed-width columns.
    EXPECT_EQ(
        mid.substr(0, mid.find('\n')),
        "\"csv\\Main_12.0.csv\",\"XZ\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",    10.000,     0.000,     0.000");
    // A section not extracted keeps its name without .csv.
    EXPECT_EQ(table.section(2).name, "skip");
    // A 60-character name exceeds the 50-character Source field and is warned about.
    EXPECT_NE(output().find("WARNING - The Source of cross-section 3 is longer than its 50-character field"),
              std::string::npos);

    // A section without source or branch: the run ends before the layer is opened.
    table.section(2).extract_tf = true;
    // Clearing the name leaves section 2 with neither a source nor a crossing.
    table.section(2).name.clear();
    const std::string out = fatal([&] { xs_write_xs(table, file("none.mif")); });
    EXPECT_NE(out.find("\n\nERROR - Cross-section must either have a source specified or cross a branch.\n\n"
                       "Cross-section number  = 2\n"),
              std::string::npos)
        << out;
    // The check comes before the layer is opened, so no file is made.
    EXPECT_FALSE(gmtest::fileExists(file("none.mif")));
}

TEST_F(Sections, ObjectsTooLargeForALayerAreRefusedBeforeItOpens) {
    std::vector<double> xs(100000), ys(100000, 0.0);
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i);
    CrossSectionRecord s = line(xs, ys);
    s.name = "big";
    s.intersected = true;  // with its crossing point: 100001 vertices
    s.section_vertex = 2;
    add(s);
    // 100000 vertices plus the crossing point exceed the per-object limit of 100000.
    const std::string out = fatal([&] { xs_write_xs(table, file("big.mif")); });
    EXPECT_NE(out.find("\n\nERROR - Cross-section 1 of layer " + file("big.mif") +
                       " has 100001 vertices; an object of a layer written holds at most 100000.\n"),
              std::string::npos)
        << out;
    // No file is made.
    EXPECT_FALSE(gmtest::fileExists(file("big.mif")));
}

TEST_F(Sections, EgcLayersSettleSourcesEvenWithoutWriting) {
    for (int k = 0; k < 3; ++k) {
        CrossSectionRecord s = line({double(k), double(k)}, {0, 1});
        s.name = "s" + std::to_string(k);
        s.layer_index = k < 2 ? 1 : 2;
        add(s);
    }
    table.layer_count = 2;
    // Both layer names begin with a blank.
    table.layerName(1) = " " + file("1d_cut_one.mif");
    table.layerName(2) = " " + file("1d_tab_two.shp");
    // Sources are settled ("s2" becomes "s2.csv") although no layer is written. layer_folder keeps
    // the leading blank of the layer name, and 2 files are announced.
    xs_write_xs_files(table, true, false, false, "");
    EXPECT_EQ(table.section(3).name, "s2.csv");
    EXPECT_EQ(table.layer_folder.at(0), " " + dir.str() + "/");
    EXPECT_FALSE(gmtest::fileExists(file("1d_xs1d_cut_one.mif")));
    EXPECT_NE(output().find("\nWriting 2, 1d_xs files.\n\n"), std::string::npos);

    // With a path given, section 3 moves to layer 1, the folder loses its blank, flags become "M",
    // and the named layer is written.
    xs_write_xs_files(table, true, true, true, file("all.mif"));
    EXPECT_EQ(table.section(3).layer_index, 1);
    EXPECT_EQ(table.layer_folder.at(0), dir.str() + "/");
    EXPECT_EQ(table.section(1).flags, "M");
    EXPECT_TRUE(gmtest::fileExists(file("all.mif")));

    // Two failing sections: both reported, then one closing line; no layer written.
    table.section(1).name.clear();
    table.section(3).name.clear();
    const std::string out = fatal([&] { xs_write_xs_files(table, false, true, true, file("bad.mif")); });
    // Each failing section is reported by number before the single closing line.
    EXPECT_NE(out.find("Cross-section must either have a source specified or cross a branch.\n"
                       "    Cross-section number  = 1\n"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find("    Cross-section number  = 3\n\nERRORs found - See above for further information.\n"),
        std::string::npos)
        << out;
    EXPECT_FALSE(gmtest::fileExists(file("bad.mif")));
}

TEST_F(Sections, TablesAndCheckLayer) {
    CrossSectionRecord s = line({0, 10}, {0, 0});
    s.name = "csv\\A.csv";
    s.layer_index = 1;
    add(s);
    // Distance -1 gives points only at its two vertices, 20000 apart. It shares the first
    // section's file name.
    CrossSectionRecord far = line({0, 20000}, {0, 0}, -1.0f);
    far.name = "csv\\A.csv";  // the same file as the first
    far.layer_index = 1;
    add(far);
    // A single vertex gives no sample points.
    CrossSectionRecord none = line({5}, {5});
    none.name = "none.csv";
    none.layer_index = 1;
    add(none);
    table.layerFolder(1) = dir.str() + "/";
    // Ten long at spacing 5 gives points at 0, 3.333, 6.667 and 10 on the first section.
    xs_insert_vertices(table, 5.0f, false, 0.0f);
    CrossSectionRecord& a = table.section(1);
    // Set directly so the rounding of the material column can be checked.
    a.pt_z = {12.5f, kNoValue, 3.0f, 4.0f};
    a.pt_mat = {2.5f, -2.5f, kNoValue, 1.4f};
    // Each section writes its table under the layer folder. The second section writes last, so its
    // two unsampled points replace the first section's table, and the clash is warned about.
    xs_write_csv(table, true);
    EXPECT_EQ(gmtest::readFile(file("csv/A.csv")),
              "\"Chainage\",\"Z\",\"Mat\"\n   0.000,-9999.000,   -9999\n"
              "20000.000,-9999.000,   -9999\n")
        << "the later section replaces the earlier";
    EXPECT_NE(
        output().find("WARNING - Cross-sections 1 and 2 write the same table " + dir.str() + "/csv\\A.csv"),
        std::string::npos);
    // No sample point: the one line holds the no-value marker, not a ground level of 0.
    EXPECT_EQ(gmtest::readFile(file("none.csv")),
              "\"Chainage\",\"Z\",\"Mat\"\n   0.000,-9999.000,   -9999\n");

    // nearest rounds the material value: 2.5 becomes 3, -2.5 becomes -3, 1.4 becomes 1. A material
    // of kNoValue prints -9999.
    writeSectionTable(file("a.csv"), a, true, MaterialWhole::nearest);
    EXPECT_EQ(gmtest::readFile(file("a.csv")),
              "\"Chainage\",\"Z\",\"Mat\"\n   0.000,  12.500,       3\n"
              "   3.333,-9999.000,      -3\n   6.667,   3.000,   -9999\n"
              "  10.000,   4.000,       1\n");
    // Without the material flag the Mat column is dropped; the first 33 characters cover the
    // header and the first row.
    writeSectionTable(file("b.csv"), a, false, MaterialWhole::truncated);
    EXPECT_EQ(gmtest::readFile(file("b.csv")).substr(0, 33), "\"Chainage\",\"Z\"\n   0.000,  12.500\n");
    // truncated drops the fraction: 2.5 becomes 2 and -2.5 becomes -2.
    writeSectionTable(file("c.csv"), a, true, MaterialWhole::truncated);
    EXPECT_NE(
        gmtest::readFile(file("c.csv")).find("   0.000,  12.500,       2\n   3.333,-9999.000,      -2\n"),
        std::string::npos);

    // The check layer has one record per sample point, with name, Z and Mat written as text. Here
    // Mat is rounded as with nearest, and kNoValue appears as "-9999.".
    xs_write_check(table, true, file("m.egc_check.mif"));
    const std::string mid = gmtest::readFile(file("m.egc_check.mid"));
    EXPECT_EQ(mid.substr(0, mid.find('\n', mid.find('\n') + 1)),
              "\"csv\\A.csv\",\"12.5\",\"3\"\n\"csv\\A.csv\",\"-9999.\",\"-3\"");
    EXPECT_NE(gmtest::readFile(file("m.egc_check.mif")).find("  Mat Integer\n"), std::string::npos);
}

}  // namespace
}  // namespace gm::network
