// Elevation-area tables of regions: for each region of a layer, the plan area of the DEM cells
// inside it at or below a series of heights, written as a CSV table named by the region.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/regionlayer.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "gis/objectnotes.h"
#include "gis/offgrid.h"
#include "gis/projection.h"
#include "gridops/regionsample.h"
#include "platform/os_paths.h"

namespace gm::driver {

namespace {

constexpr std::size_t kMaxRegionValues = 10000000;
constexpr std::size_t kTableNameLength = 50;  // characters of a table's name

// The attribute values of one region: the table's name, eight texts and three numbers, of which
// the last is the user minimum. Every region starts from these (an empty value keeps nothing of
// the region before).
struct NodeAttributes {
    std::string table;     // in UTF-8, cut to its field
    std::string fullName;  // in UTF-8, as the layer gives it
    std::string texts[8];
    float numbers[3] = {0.0f, 0.0f, 0.0f};
};

NodeAttributes readAttributes(int gisID, const std::string& layer, const core::LayerCharset& charset,
                              const RegionObject& object) {
    NodeAttributes a;
    static constexpr std::size_t kWidths[8] = {2, 8, 20, 20, 20, 20, 20, 20};
    const core::ListRead read =
        core::readList(object.record, core::TextTarget{a.table}, core::TextTarget{a.texts[0], kWidths[0]},
                       core::TextTarget{a.texts[1], kWidths[1]}, core::TextTarget{a.texts[2], kWidths[2]},
                       core::TextTarget{a.texts[3], kWidths[3]}, core::TextTarget{a.texts[4], kWidths[4]},
                       core::TextTarget{a.texts[5], kWidths[5]}, core::TextTarget{a.texts[6], kWidths[6]},
                       core::TextTarget{a.texts[7], kWidths[7]}, a.numbers[0], a.numbers[1], a.numbers[2]);
    // A number that is not finite (also one beyond the single-precision range) is no level.
    const float* notFinite =
        std::find_if(std::begin(a.numbers), std::end(a.numbers), [](float v) { return !std::isfinite(v); });
    constexpr int kFirstNumber = 10;  // the attribute of numbers[0]
    if (read.status != core::ListStatus::ok)
        attributeLineError(gisID, layer, object.objectNumber, object.record, read.item);
    if (notFinite != std::end(a.numbers))
        attributeLineError(gisID, layer, object.objectNumber, object.record,
                           kFirstNumber + static_cast<int>(notFinite - std::begin(a.numbers)));
    // The name, in UTF-8, cut to its field between two letters, without
    // U+FEFF.
    a.fullName = core::nameInUtf8(a.table, charset, std::string::npos);
    a.table = core::nameInUtf8(a.table, charset, kTableNameLength);
    return a;
}

void writeTable(GridFrame& frame, const std::string& name, const std::vector<float>& heights,
                const std::vector<int64_t>& totals, double cs) {
    say("Writing nodal-area data to: " + name);
    int unit = frame.openTextOutput(name);
    std::string text = "\"Height\",\"Area\"\n";
    for (std::size_t k = 0; k < heights.size(); ++k) {
        text += core::formatFixedOrFull(heights[k], 8, 3);
        text += ',';
        text += core::formatFixedOrFull(double(totals[k]) * cs * cs, 20, 3);
        text += '\n';
    }
    core::unitFile(unit).writeText(text);
    core::CLOSER(unit);
}

// Where a region that leaves no cell box on the DEM lies: partly or wholly outside it, or inside it
// but within its west column or south row, or up to its east or north edge, where the box of
// cells a region takes would leave the DEM too.
std::string regionBeyondTheDem(const gis::Extent& region, const gis::Extent& dem, const std::string& name) {
    if (region.within(dem))
        return "inside the grid " + name +
               " but within its west column or south row, or up to its east or north edge";
    return gis::outsideTheGrid(region, dem, name);
}

// How the messages name a region: "region 2, object 3 (ID "Pond") of GIS layer: nodes.mif".
std::string regionNamed(int count, int objectNumber, const std::string& table, const std::string& layer) {
    return "region " + core::AINTEGER(count) + ", " + gis::gisObjectWithId(objectNumber, table, layer);
}

// The tables written in the run, by file, each with the region that wrote it last: a later region
// of the same table name (the same ID, or IDs alike in their first 50 characters) replaces it.
class TablesWritten {
public:
    void note(const std::string& table, int count, int objectNumber) {
        const std::string writer = core::AINTEGER(count) + " (object " + core::AINTEGER(objectNumber) + ")";
        const auto [at, fresh] = written_.try_emplace(platform::osPath(table), writer);
        if (fresh) return;
        sayAfterEmptyLine("WARNING - Regions " + at->second + " and " + writer + " write the same table " +
                          table + "; the later replaces the earlier.");
        at->second = writer;
    }

private:
    std::map<std::string, std::string> written_;
};

}  // namespace

void runElevationArea(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    frameAnnounce("Processing -na option... ");
    if (inputs.size() > 1) {
        say("ERROR - Only one input grid file supported.");
        core::EXITS();
    }
    const std::string& layer = o.elevationAreaLayer;
    gis::gis_get_projection(layer);
    int id = gis::gisOpenLayer(layer, "", "I ", false);
    gis::gisReadHeader(id);
    const core::LayerCharset charset = gis::gisLayerCharset(id);

    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader& h = frame.readFirstHeader();
    grids::Grid dem;
    frame.allocate(dem, "storing input grid...");
    frame.readFirstValues(dem);
    const geometry::GridLines lines = gridops::headerLines(h);
    const double cs = frame.cellsize8();
    const gis::SampledGrid demExtent = gis::sampledGrid(inputs.at(0), h);

    sayAfterEmptyLine("Searching for region objects...");
    say("");
    gridops::RegionCells cells;
    gridops::RegionValues found;
    TablesWritten tables;
    int count = 0;
    forEachRegionObject(id, [&](const RegionObject& object) {
        const NodeAttributes a = readAttributes(id, layer, charset, object);
        ++count;
        sayAfterEmptyLine("Region " + core::AINTEGER(count) + " with " + core::AINTEGER(object.n) +
                          " nodes...");
        checkAttributeFileName(a.table, "region " + core::AINTEGER(count) + " (object " +
                                            core::AINTEGER(object.objectNumber) + ")");
        if (a.fullName != a.table) {
            sayAfterEmptyLine(
                "WARNING - The name of region " + core::AINTEGER(count) + " (object " +
                core::AINTEGER(object.objectNumber) + ") is cut to its first " +
                core::AINTEGER(static_cast<int>(kTableNameLength)) +
                " characters, the longest a table name holds: " + core::inQuotes(a.table) + " is read and " +
                core::inQuotes(core::TRIMF(std::string_view(a.fullName).substr(a.table.size()))) +
                " is left out.");
        }
        const gridops::VertexExtent e = gridops::vertexExtent(object.x, object.y, object.n);
        const gridops::CellBox box = gridops::regionIndexBox(lines, e.xmin, e.xmax, e.ymin, e.ymax);
        if (box.r1 <= 0 || box.c1 <= 0 || box.c2 > h.ncols || box.r2 > h.nrows) {
            say("ERROR - Region is outside of DEM.");
            say("   In " + gis::gisObjectWithId(object.objectNumber, a.table, layer) + ", " +
                regionBeyondTheDem({e.xmin, e.xmax, e.ymin, e.ymax}, gis::Extent(demExtent), demExtent.name));
            core::EXITS();
        }
        static constexpr int kPartEnds[1] = {1};
        cells.fill(lines, h.nrows, h.ncols, box, object.x, object.y, object.n, kPartEnds, 1);
        gridops::gatherRegionValues(cells, dem, h.NODATA_value, kMaxRegionValues, found);
        if (found.overLimit) {
            say("ERROR - Number of DEM values with polygon exceeds " +
                core::AINTEGER(static_cast<int>(kMaxRegionValues)));
            say("   In " + regionNamed(count, object.objectNumber, a.table, layer));
            core::EXITS();
        }
        float minimum = found.minimum;
        const float userMinimum = a.numbers[2];
        if (std::fabs(userMinimum) > 0.001f) {
            say("Using user defined minimum value (skew column)");
            minimum = userMinimum;
        }
        say("Found " + core::AINTEGER8(static_cast<int64_t>(found.values.size())) +
            " DEM values within region.");
        say("Elevations range from " + core::AREAL(minimum) + " to " + core::AREAL(found.maximum));
        if (found.maximum - minimum < 0.001f) {
            say("ERROR - Maximum value less or equal to minimum value.");
            say("   In " + regionNamed(count, object.objectNumber, a.table, layer));
            core::EXITS();
        }
        const std::vector<float> heights = gridops::elevationHeights(minimum, found.maximum);
        int64_t above = 0;
        const std::vector<int64_t> totals = gridops::elevationTotals(found.values, heights, above);
        if (above > 0) {
            // Once per region, with the count, not once per value; a table that leaves values out
            // is not written.
            say("ERROR - Should not be here. DEM value above maximum.");
            say("   " + core::AINTEGER8(above) + " DEM values lie above the last height of the table (" +
                core::AREAL(heights.back()) + ") and are not counted.");
            say("   In " + regionNamed(count, object.objectNumber, a.table, layer) +
                ", whose elevations range from " + core::AREAL(minimum) + " to " +
                core::AREAL(found.maximum) + "; a table holds at most " +
                core::AINTEGER(gridops::kMaxElevationHeights) + " heights.");
            core::EXITS();
        }
        tables.note(a.table, count, object.objectNumber);
        writeTable(frame, a.table, heights, totals, cs);
    });
    if (count == 0) gis::gisWarnNothingTaken(id, "region");
}

}  // namespace gm::driver
