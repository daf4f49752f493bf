// The GIS layer table: start-up state, tracking files, slot and object resets, layer-handle
// checks and the GIS message output.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "core/units.h"
#include "gis/dbf.h"
#include "gis/objectnotes.h"
#include "gis/offgrid.h"
#include "gis/shp.h"
#include "mif_fixture.h"
#include "support/testutil.h"

namespace gm::gis {
namespace {

using gmtest::readFile;
using gmtest::TempDir;

using LayerTableTest = MifFixture;

// The state SetUp leaves behind: resetGisCommon plus a gisInitialise with empty names. The units
// stay at -1, which marks a tracking file never opened, as distinct from the 0 left after closing.
TEST_F(LayerTableTest, StartUpLeavesEverySlotFreeAndNoTrackingFiles) {
    const GisLayerCommon& g = gisCommon();
    for (const GisLayerEntry& slot : g.GisLayerTable) {
        EXPECT_FALSE(slot.gisLayerOpen);
        EXPECT_FALSE(slot.gisEndOfData);
        EXPECT_EQ(slot.gisLayerFormat, kGisFormatFree);
    }
    EXPECT_EQ(g.gisWorkspaceUnit, -1);
    EXPECT_EQ(g.gisInputLayersMifUnit, -1);
    EXPECT_EQ(g.gisInputLayersMidUnit, -1);
    EXPECT_EQ(g.gisLogUnit, -1);
    EXPECT_EQ(g.gisTabExtension, ".tab");
    for (const std::string& line : g.GisMessageBuffer) EXPECT_TRUE(line.empty());
    EXPECT_EQ(output(), "");
}

// The tracking-file name is passed with two leading blanks, yet the files are found under the
// unpadded name, so the blanks never reach the file name.
TEST_F(LayerTableTest, TrackingFilesGetTheirHeaders) {
    TempDir dir;
    gisInitialise(-1, "gridmorph", "  " + dir.file("run"), dir.file("run"));
    GisLayerCommon& g = gisCommon();
    // A positive unit shows the workspace file was opened this time.
    EXPECT_GT(g.gisWorkspaceUnit, 0);
    // Closing sets all three units to 0 rather than back to -1.
    gisCloseTrackingFiles();
    EXPECT_EQ(g.gisWorkspaceUnit, 0);
    EXPECT_EQ(g.gisInputLayersMifUnit, 0);
    EXPECT_EQ(g.gisInputLayersMidUnit, 0);
    EXPECT_EQ(readFile(dir.file("run.wor")),
              "!Workspace\n!Version 600\n!Charset WindowsLatin1\n"
              "!Contains GIS input layers from VORMEL simulation gridmorph\n");
    EXPECT_EQ(readFile(dir.file("run_input_layers.mif")),
              "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 3\n  ID Integer\n"
              "  Open_ID Integer\n  Layer Char(254)\nData\n\n");
    // Only the MIF file gets a header; its MID partner is opened but nothing is written to it.
    EXPECT_EQ(readFile(dir.file("run_input_layers.mid")), "");
}

// Part starts 1, 6 and 11 give nr = 3. The reset clears the kind flags, center and keyword and
// sets nr and itemCount to 1, but leaves part entries 2 and 3 at 6 and 11 and keeps geometryDone.
// Code after a reset must therefore go by nr, not by what is left in the later parts.
TEST_F(LayerTableTest, ObjectResetKeepsLaterPartsAndGeometryFlag) {
    GisObject o = objectOf(&GisObject::region, {1, 6, 11});
    o.center = true;
    o.geometryDone = true;
    o.itemCount = 3;
    o.keyword = "REGION";
    gisObjectInitialise(o);
    EXPECT_FALSE(o.region || o.center);
    EXPECT_EQ(o.nr, 1);
    EXPECT_EQ(o.itemCount, 1);
    EXPECT_EQ(o.partAt(1), 1);
    EXPECT_EQ(o.partAt(2), 6);
    EXPECT_EQ(o.partAt(3), 11);
    EXPECT_TRUE(o.geometryDone);
    EXPECT_EQ(o.keyword, "");
}

// Fills slot 5 together with its header, file record 3 and DBF header 2, then resets the slot. The
// file and DBF records go back to their start values (xmax to -1), and format, name, end-of-data
// and header fields are cleared. gisLayerOpen and the input index survive the reset.
TEST_F(LayerTableTest, SlotResetAndHandleChecks) {
    GisLayerEntry& slot = gisLayer(5);
    slot.gisLayerOpen = true;
    slot.gisLayerInputIndex = 3;
    slot.gisLayerFormat = kGisFormatMif;
    slot.gisLayerName = "roads";
    slot.gisEndOfData = true;
    gisLayerHeader(5).nAttr = 4;
    gisLayerHeader(5).mifStyleLine1 = "   Pen (2,59,255)";
    gisLayerFiles(5, 3).shapeType = 5;
    gisLayerFiles(5, 3).xmax = 7.0;
    dbfHeader(5, 2).nFields = 4;
    gisInitialiseLayer(5);
    EXPECT_EQ(gisLayerFiles(5, 3).shapeType, 0);
    EXPECT_EQ(gisLayerFiles(5, 3).xmax, -1.0);
    EXPECT_EQ(dbfHeader(5, 2).nFields, 0);
    EXPECT_TRUE(slot.gisLayerOpen);
    EXPECT_EQ(slot.gisLayerInputIndex, 3);
    EXPECT_EQ(slot.gisLayerFormat, kGisFormatFree);
    EXPECT_EQ(slot.gisLayerName, "");
    EXPECT_FALSE(slot.gisEndOfData);
    EXPECT_EQ(gisLayerHeader(5).nAttr, 0);
    EXPECT_EQ(gisLayerHeader(5).mifStyleLine1, "");

    // ID 0 is rejected as an internal error that names the function and gisID; the trailing prompt
    // is answered by the fixture's empty input.
    EXPECT_EQ(fatal([] { gisInitialiseLayer(0); }),
              "Should not be here gisInitialiseLayer[gisID=0] - please contact " +
                  std::string(gisSupportContact()) + ".\n\nPress Enter to Close\n");
    // 101 is just past the table's 1..100 and gets its own range error; only that sentence is
    // checked, since more text surrounds it.
    std::string out = fatal([] { gisInitialiseLayer(101); });
    EXPECT_NE(
        out.find("ERROR - GIS layer ID 101 is outside the layer table (1 to 100) [gisInitialiseLayer]."),
        std::string::npos)
        << out;
    // The generic form starts with an empty line and names only the caller; the text from the
    // prompt on is cut off before comparing.
    out = fatal([] { gisShouldNotBeHere("gisCloseLayer"); });
    EXPECT_EQ(out.substr(0, out.find("\n\nPress")), "\nShould not be here [gisCloseLayer] - please contact " +
                                                        std::string(gisSupportContact()) + ".");
}

TEST_F(LayerTableTest, MessageOutput) {
    auto& buffer = GisMessageBuffer();
    struct Case {
        const char* what;
        std::array<std::string, 4> lines;
        int n;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"line 1 after one empty line",
         {"ERROR 0316 - Could not read attribute definitions in .mif file", "", "", ""},
         1,
         "\nERROR 0316 - Could not read attribute definitions in .mif file\n"},
        {"two lines, the second keeping its leading blanks",
         {"WARNING 0307 - No MapInfo Projection or mif header file x.mif found.   ",
          "               Non-Earth Coordinates will be used.  [mifReadCoordSysLine]", "", ""},
         1,
         "\nWARNING 0307 - No MapInfo Projection or mif header file x.mif found.\n"
         "               Non-Earth Coordinates will be used.  [mifReadCoordSysLine]\n"},
        {"line 3 blank, line 4 set", {"one", "two", "  ", "four"}, 0, "one\ntwo\nfour\n"},
        {"blank line 1 is printed, no empty lines for n below 1", {"", "", "", ""}, -2, "\n"},
        {"several empty lines", {"x", "", "", ""}, 3, "\n\n\nx\n"},
    };
    // The same buffer is reused case by case, so each case sets all four lines.
    for (const Case& c : cases) {
        buffer = c.lines;
        gisWriteMessage(c.n);
        EXPECT_EQ(output(), c.expected) << c.what;
        // Printing does not touch the buffer, so a caller's later message starts from the lines it
        // left there.
        EXPECT_EQ(buffer, c.lines) << "the buffer stays as it was";
    }
    // A report sets its own lines only: no detail line of an earlier message comes back.
    buffer = {"old", "old detail", "old 3", "old 4"};
    gisReport("WARNING 0306 - Problems finding CoordSys line in .mif file.");
    EXPECT_EQ(output(), "\nWARNING 0306 - Problems finding CoordSys line in .mif file.\n");
}

// Each message goes to the console and to the log unit with the same text, empty lines included.
TEST_F(LayerTableTest, MessagesGoToTheLogUnitToo) {
    TempDir dir;
    int log = 0;
    core::OPENFREEUNIT(log, "O ", dir.file("gis.log"));
    gisCommon().gisLogUnit = log;
    // Throws away any console text so far, so the next check sees only this message.
    output();
    GisMessageBuffer() = {"WARNING 0317 - limit", "", "", "detail"};
    gisWriteMessage(1);
    EXPECT_EQ(output(), "\nWARNING 0317 - limit\ndetail\n");
    core::CLOSER(log);
    // The log is read only after CLOSER, so the written text is complete by then.
    EXPECT_EQ(readFile(dir.file("gis.log")), "\nWARNING 0317 - limit\ndetail\n");
}

// Objects sampled from grids some or all of whose sample points took no value: said once per
// object, or once for the layer with the extents when none took one; nothing when every point of
// each took one. Each object here has 20 sample points.
TEST_F(LayerTableTest, ObjectsThatTookNoGridValueAreSaid) {
    // 80 columns and 60 rows of 5 m from (335000, 6252000) give xmax = 335000 + 80 * 5 = 335400
    // and ymax = 6252000 + 60 * 5 = 6252300, which the "spans" lines below print.
    grids::GridHeader h;
    h.ncols = 80;
    h.nrows = 60;
    h.xllcorner = 335000.0;
    h.yllcorner = 6252000.0;
    h.cellsize = h.cellsize_y = 5.0f;
    const SampledGrid dem = sampledGrid(" grids/dem_5m.asc ", h);
    // The blanks around the name are cut.
    EXPECT_EQ(dem.name, "grids/dem_5m.asc");
    EXPECT_EQ(dem.xmax, 335400.0);
    EXPECT_EQ(dem.ymax, 6252300.0);
    // Built directly as name, xmin, xmax, ymin, ymax; the layer-wide case prints it as "x 0.5 to
    // 10.25, y -2. to 3.".
    const SampledGrid other{"b.flt", 0.5, 10.25, -2.0, 3.0};
    constexpr int kPoints = 20;
    struct Case {
        std::string what;
        std::vector<int> without;  // per object, the sample points that took no value
        std::vector<SampledGrid> grids;
        std::string expected;
        bool perObject = true;
        std::string search = "";  // the search distance line's rule, when searched within one
    };
    // Thirteen sections of which the first took a value: ten named, two counted.
    std::vector<int> firstOfThirteen(13, kPoints);
    // Object 1 misses no point, and objects 2 to 13 miss all 20, so 12 are without a value:
    // objects 2 to 11 are named and 2 are counted.
    firstOfThirteen[0] = 0;
    std::string tenNamed;
    for (int k = 2; k <= 11; ++k)
        tenNamed +=
            "\nWARNING - No sample point of the section takes a value from the grid grids/dem_5m.asc.\n"
            "   In object " +
            std::to_string(k) + " of GIS layer: cuts.shp\n";
    // Of 25 sections, those that took none at some of their points and those that took none at
    // all: each kind named ten times in the order noted, the rest of each counted.
    std::vector<int> mixed;
    std::string mixedSaid;
    int namedSome = 0, namedNone = 0;
    // Odd k misses some points (object 1 just 1, so the singular "takes"; the rest 7), even k
    // misses all 20. That gives 13 odd and 12 even objects: the named ones are 1 to 19 odd and 2
    // to 20 even, leaving 3 odd (21, 23, 25) and 2 even (22, 24) to be counted.
    for (int k = 1; k <= 25; ++k) {
        const bool all = k % 2 == 0;
        mixed.push_back(all ? kPoints : k == 1 ? 1 : 7);
        int& named = all ? namedNone : namedSome;
        // Each kind has its own limit of ten, so objects past ten of one kind are still named
        // while the other kind stays below ten.
        if (++named > 10) continue;
        mixedSaid +=
            all ? "\nWARNING - No sample point of the section takes a value from the grid grids/dem_5m.asc.\n"
            : k == 1 ? "\nWARNING - 1 of the 20 sample points of the section takes no value from the grid "
                       "grids/dem_5m.asc.\n"
                     : "\nWARNING - 7 of the 20 sample points of the section take no value from the grid "
                       "grids/dem_5m.asc.\n";
        mixedSaid += "   In object " + std::to_string(k) + " of GIS layer: cuts.shp\n";
    }
    // Named warnings come in object order, then the count of objects with no value at all, then
    // the count of those missing some points.
    mixedSaid +=
        "\nWARNING - ... and 2 more sections of GIS layer: cuts.shp take no value from the grid "
        "grids/dem_5m.asc.\n"
        "\nWARNING - ... and 3 more sections of GIS layer: cuts.shp have sample points that take no value "
        "from "
        "the grid grids/dem_5m.asc.\n";
    // Eleven objects each missing 3 of 20: ten named, then "1 more section ... has" in the
    // singular.
    std::vector<int> elevenSome(11, 3);
    std::string tenSome;
    for (int k = 1; k <= 10; ++k)
        tenSome +=
            "\nWARNING - 3 of the 20 sample points of the section take no value from the grid "
            "grids/dem_5m.asc.\n"
            "   In object " +
            std::to_string(k) + " of GIS layer: cuts.shp\n";
    // With every object off the grid, the per-object lines give way to one layer line with
    // extents. Two objects span x 385000.25 to 385005.75 + 99.75 = 385105.5; one spans to 385100.
    // Whole numbers print with a trailing point. In point mode (perObject false), partial misses
    // are not reported one by one.
    for (const Case& c : std::vector<Case>{
             {"none sampled", {}, {dem}, ""},
             {"each took one", {0, 0}, {dem}, ""},
             {"one took none",
              {0, kPoints, 0},
              {dem},
              "\nWARNING - No sample point of the section takes a value from the grid grids/dem_5m.asc.\n"
              "   In object 2 of GIS layer: cuts.shp\n"},
             {"two took none of two grids",
              {kPoints, 0, kPoints},
              {dem, other},
              "\nWARNING - No sample point of the section takes a value from any of the grids "
              "grids/dem_5m.asc, b.flt.\n   In object 1 of GIS layer: cuts.shp\n"
              "\nWARNING - No sample point of the section takes a value from any of the grids "
              "grids/dem_5m.asc, b.flt.\n   In object 3 of GIS layer: cuts.shp\n"},
             {"one took none at some points of two grids, one at all",
              {19, kPoints},
              {dem, other},
              "\nWARNING - 19 of the 20 sample points of the section take no value from any of the grids "
              "grids/dem_5m.asc, b.flt.\n   In object 1 of GIS layer: cuts.shp\n"
              "\nWARNING - No sample point of the section takes a value from any of the grids "
              "grids/dem_5m.asc, b.flt.\n   In object 2 of GIS layer: cuts.shp\n"},
             {"none took one",
              {kPoints, kPoints},
              {dem},
              "\nWARNING - No object of GIS layer cuts.shp takes a value from the grid grids/dem_5m.asc.\n"
              "   The layer spans x 385000.25 to 385105.5, y 6252000. to 6252301.\n"
              "   The grid spans x 335000. to 335400., y 6252000. to 6252300.\n"},
             {"none took one of two grids",
              {kPoints},
              {dem, other},
              "\nWARNING - No object of GIS layer cuts.shp takes a value from any of the grids "
              "grids/dem_5m.asc, b.flt.\n"
              "   The layer spans x 385000.25 to 385100., y 6252000. to 6252301.\n"
              "   The grid grids/dem_5m.asc spans x 335000. to 335400., y 6252000. to 6252300.\n"
              "   The grid b.flt spans x 0.5 to 10.25, y -2. to 3.\n"},
             {"ten named, the rest counted",
              firstOfThirteen,
              {dem},
              tenNamed +
                  "\nWARNING - ... and 2 more sections of GIS layer: cuts.shp take no value from the grid "
                  "grids/dem_5m.asc.\n"},
             {"each kind ten named, the rest counted", mixed, {dem}, mixedSaid},
             {"eleven took none at some points",
              elevenSome,
              {dem},
              tenSome +
                  "\nWARNING - ... and 1 more section of GIS layer: cuts.shp has sample points that take no "
                  "value from the grid grids/dem_5m.asc.\n"},
             {"points: one took none, not said one by one", {0, 1}, {dem}, "", false},
             {"points: none took one",
              {1},
              {dem},
              "\nWARNING - No object of GIS layer cuts.shp takes a value from the grid grids/dem_5m.asc.\n"
              "   The layer spans x 385000.25 to 385100., y 6252000. to 6252301.\n"
              "   The grid spans x 335000. to 335400., y 6252000. to 6252300.\n",
              false},
             {"points searched within a distance: none took one",
              {1, 1},
              {dem},
              "\nWARNING - No object of GIS layer cuts.shp takes a value from the grid grids/dem_5m.asc.\n"
              "   The layer spans x 385000.25 to 385105.5, y 6252000. to 6252301.\n"
              "   The grid spans x 335000. to 335400., y 6252000. to 6252300.\n"
              "   The search distance is 1000. (-cpsd): the rule\n",
              false,
              " (-cpsd): the rule"},
             {"points searched within a distance: one took one",
              {1, 0},
              {dem},
              "",
              false,
              " (-cpsd): the rule"},
         }) {
        // The layer name's trailing blank does not appear in the output.
        ObjectsOffGrid objects("cuts.shp ", "section", c.perObject);
        // The search distance is printed as 1000. followed by the rule text, and only in the
        // layer-wide warning.
        if (!c.search.empty()) objects.searchedWithin(1000.0f, c.search);
        for (std::size_t k = 0; k < c.without.size(); ++k) {
            // Object k's box starts 5.5 * k further east and is 99.75 wide, so the layer extent is
            // the union of the boxes.
            const double x = 385000.25 + 5.5 * double(k);
            const int points = c.perObject ? kPoints : 1;
            // Clamping to the point count makes any positive entry in point mode mean that the
            // single point took no value.
            objects.sampled(int(k) + 1, points, std::min(c.without[k], points), x, x + 99.75, 6252000.0,
                            6252301.0);
        }
        output();
        // say takes every grid sampled; with two or more, the warnings name them as "any of the
        // grids" in the order given.
        objects.say(c.grids);
        EXPECT_EQ(output(), c.expected) << c.what;
    }
}

// An object beyond its grid: named with its ID when it has one, said partly outside while its box
// meets the grid's (a shared edge or corner meets), wholly outside when it does not (a box of no
// finite point meets nothing); ten of a layer named, the rest counted.
TEST_F(LayerTableTest, ObjectsBeyondAGridAreNamedWithWhereTheyLie) {
    // The order is xmin, xmax, ymin, ymax, as the "x ... to ..., y ... to ..." text below shows.
    const Extent grid(335000.0, 335400.0, 6252000.0, 6252300.0);
    // Grows an empty Extent point by point, so a list with no points gives the same box as
    // Extent().
    auto boxOf = [](std::vector<std::pair<double, double>> points) {
        Extent e;
        for (const auto& [x, y] : points) e.add(x, y);
        return e;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string what;
        Extent box;
        std::string expected;
        bool within = false;
    };
    // A box that only touches the grid's edge or corner still meets it and is "partly" outside.
    // Boundaries count as inside, so the corner point is also within. Degree coordinates lie far
    // from the metre grid. NaN vertices give a box with no finite point, which meets nothing.
    for (const Case& c : std::vector<Case>{
             {"across the west edge", boxOf({{334992.9, 6252198.6}, {335007.1, 6252210.8}}), "partly"},
             {"touching the east edge", boxOf({{335400.0, 6252100.0}, {335420.0, 6252120.0}}), "partly"},
             {"on the north-east corner", boxOf({{335400.0, 6252300.0}}), "partly", true},
             {"inside", boxOf({{335010.0, 6252010.0}, {335020.0, 6252020.0}}), "partly", true},
             {"west of the grid", boxOf({{334800.0, 6252100.0}, {334900.0, 6252100.0}}), "wholly"},
             {"in degrees", boxOf({{151.2, -33.86}, {151.22, -33.85}}), "wholly"},
             {"a vertex not a number", boxOf({{nan, 6252100.0}, {334900.0, nan}}), "wholly"},
             {"no point", Extent(), "wholly"},
         }) {
        // The blanks around the grid name are cut.
        EXPECT_EQ(outsideTheGrid(c.box, grid, " dem.asc "), c.expected + " outside the grid dem.asc")
            << c.what;
        EXPECT_EQ(c.box.meets(grid), c.expected == "partly") << c.what;
        EXPECT_EQ(c.box.within(grid), c.within) << c.what;
    }
    // The coordinates print with the digits they were given, with no fixed number of decimals.
    EXPECT_EQ(extentText(boxOf({{151.2107784, -33.86044555}, {151.2194408, -33.85472467}})),
              "x 151.2107784 to 151.2194408, y -33.86044555 to -33.85472467");

    // The ID and layer name lose their blanks, and an all-blank ID is left out together with its
    // brackets.
    EXPECT_EQ(gisObjectWithId(3, "na_basin.csv ", "storage_areas.shp "),
              "object 3 (ID \"na_basin.csv\") of GIS layer: storage_areas.shp");
    EXPECT_EQ(gisObjectWithId(12, "  ", "b.mif"), "object 12 of GIS layer: b.mif");

    for (const int count : {10, 11, 13}) {
        ObjectsNamed named;
        int said = 0;
        // count() is true for the first ten calls only, so said stays at 10 for 11 and 13 objects.
        for (int k = 0; k < count; ++k) said += named.count() ? 1 : 0;
        EXPECT_EQ(said, 10);
        output();
        // Nothing is printed when no more than ten were counted; one more takes "building ...
        // lies", more take "buildings ... lie".
        named.sayMoreOutside("building", "buildings.mif", "h_100y.asc");
        EXPECT_EQ(output(),
                  count == 10 ? ""
                  : count == 11
                      ? "\nWARNING - ... and 1 more building of GIS layer: buildings.mif lies partly or "
                        "wholly outside the grid h_100y.asc.\n"
                      : "\nWARNING - ... and 3 more buildings of GIS layer: buildings.mif lie partly or "
                        "wholly outside the grid h_100y.asc.\n");
    }
}

}  // namespace
}  // namespace gm::gis
