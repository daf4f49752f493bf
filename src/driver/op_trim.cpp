// Trimming grids to regions: for every input grid and every region of a layer, a grid over the
// region's bounding box (within the grid) holding the input's values in the cells inside the
// region and NODATA elsewhere.
#include <set>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/regionlayer.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "gis/projection.h"
#include "gridops/regionsample.h"

namespace gm::driver {

namespace {

// A region object with more vertices than this ends the run in loadRegions: 100 vertices are
// accepted, 101 are not.
constexpr int kMaxTrimVertices = 100;
// The field length that each region name is cut to by nameInUtf8 before it is used in output names
// and messages.
constexpr std::size_t kNameLength = 250;

// One region copied out of the layer, holding its name, its first n vertices and their bounding
// extent, which runTrim turns into a cell box for each grid.
struct TrimRegion {
    std::string name;  // in UTF-8
    std::vector<double> x, y;
    // The number of vertices held in x and y; after loadRegions it equals their size.
    int n = 0;
    gridops::VertexExtent extent;
};

// Opens the layer, reads its header and charset, and copies each region object that
// forEachRegionObject visits, keeping the layer's order. A region's number in messages is its
// position plus one. Any error in a region ends the run.
std::vector<TrimRegion> loadRegions(const std::string& layer) {
    gis::gis_get_projection(layer);
    int id = gis::gisOpenLayer(layer, "", "I ", false);
    gis::gisReadHeader(id);
    // The charset is taken before the objects are visited, because each name is converted from it
    // at the nameInUtf8 call.
    const core::LayerCharset charset = gis::gisLayerCharset(id);
    sayAfterEmptyLine("Allocating memory for storing GIS regions...");
    say("   Done.");
    sayAfterEmptyLine("Searching for region objects...");
    say("");
    std::vector<TrimRegion> regions;
    forEachRegionObject(id, [&](const RegionObject& object) {
        // The vertex count is checked before anything is copied, so an oversized region never
        // reaches the list.
        if (object.n > kMaxTrimVertices) {
            sayAfterEmptyLine("ERROR - Region objects contains too many vertices.  Please contact " +
                              std::string(core::supportContact()));
            say("   Maximum vertices in a single region:" + core::AINTEGER(kMaxTrimVertices));
            core::EXITS();
        }
        TrimRegion region;
        // regions.size() + 1 is the 1-based number of the region being read, because push_back
        // happens only at the end of this callback.
        sayAfterEmptyLine("Region " + core::AINTEGER(static_cast<int>(regions.size() + 1)) + " with " +
                          core::AINTEGER(object.n) + " nodes...");
        // An empty first value names nothing (never the region before).
        const core::ListRead read = core::readList(object.record, core::TextTarget{region.name});
        // A record that does not read cleanly goes to attributeLineError with the item at which
        // reading stopped.
        if (read.status != core::ListStatus::ok)
            attributeLineError(id, layer, object.objectNumber, object.record, read.item);
        // The name goes into file names and console lines in UTF-8, cut to its field between two
        // letters, without U+FEFF.
        region.name = core::nameInUtf8(region.name, charset, kNameLength);
        // The label carries both the region's place in the list and its object number in the
        // layer, so the check's messages can find it.
        checkAttributeFileName(region.name, "region " + core::AINTEGER(static_cast<int>(regions.size() + 1)) +
                                                " (object " + core::AINTEGER(object.objectNumber) + ")");
        region.n = object.n;
        // Only the first object.n coordinates are copied, so object.x and object.y must hold at
        // least that many.
        region.x.assign(object.x.begin(), object.x.begin() + object.n);
        region.y.assign(object.y.begin(), object.y.begin() + object.n);
        // The extent is computed once here and reused for every grid, instead of being worked out
        // again in each grid's loop.
        region.extent = gridops::vertexExtent(region.x, region.y, region.n);
        regions.push_back(std::move(region));
    });
    gis::gisCloseLayer(id);
    return regions;
}

// The output name of grid `grid` and region `region`, with its lines. A grid's folder stays at
// the front of the name (the output lies beside it) and never enters its middle.
std::string outputName(const OperationOptions& o, const std::string& grid, const std::string& region,
                       std::size_t grids, std::size_t regions) {
    // The default output is the grid's folder part, then the region name, "_" and the grid's file
    // name. For example, grid "dep" with region "A" gives "A_dep" in dep's folder.
    const std::string g = core::TRIMF(core::FILENAME(grid));
    if (!o.outGiven) return core::TRIMF(core::FILEFOLDERPATH(grid)) + region + "_" + g;
    const std::string out = core::TRIMF(o.outName);
    // With -out, only as much is appended as keeps the names apart. Two grids and two regions give
    // out_grid_region, and a single grid and region give out unchanged.
    if (grids > 1 && regions > 1) {
        sayAfterEmptyLine(
            "WARNING - More than 1 grid file and region used in conjunction with "
            "\"-out\" flag.");
        say("   Appending grid and region name...");
        return out + "_" + g + "_" + region;
    }
    if (grids > 1) {
        sayAfterEmptyLine("More than 1 grid file specified with output file name: " + core::inQuotes(out));
        say("   Appending grid name...");
        return out + "_" + g;
    }
    if (regions > 1) {
        sayAfterEmptyLine("More than region specified with output file name: " + core::inQuotes(out));
        say("   Appending grid name...");
        return out + "_" + region;
    }
    sayAfterEmptyLine("Using specified output file name: " + core::inQuotes(out));
    return out;
}

// Only the messages depend on the options. The format itself comes from frame.outputFormat(1), and
// a result of 1 is reported as .asc while any other result is reported as .flt.
int outputFormat(const OperationOptions& o, const GridFrame& frame) {
    const int format = frame.outputFormat(1);
    if (!o.formatChosen)
        sayAfterEmptyLine("Setting output grid to .asc by default.  To set use -asc or -flt.");
    else if (format == 1)
        sayAfterEmptyLine("Using output format .asc as specified.");
    else
        sayAfterEmptyLine("Using output format .flt as specified.");
    return format;
}

}  // namespace

// The regions are read once. Then each input grid is read whole and, for each region, a grid cut
// to the region's clipped box is built and written.
void runTrim(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    frameAnnounce("Processing \"-trim\" option.");
    const std::vector<TrimRegion> regions = loadRegions(o.trimLayer);
    sayAfterEmptyLine("Processing " + core::AINTEGER(static_cast<int>(inputs.size())) + " input grids.");

    // A single RegionCells is reused for every region of every grid. fill rebuilds it each time
    // before trimToRegion reads it.
    gridops::RegionCells cells;
    std::set<std::string> written;  // output names of this run, to tell of one written twice
    // i is 1-based for the console numbering; the grid name is taken at i - 1.
    for (std::size_t i = 1; i <= inputs.size(); ++i) {
        const std::string& name = inputs[i - 1];
        sayAfterEmptyLine("Proecsing File:" + core::formatInteger(static_cast<long long>(i), 3) + ": " +
                          core::TRIMF(name));
        const grids::GridHeader& h = frame.readFirstHeader(name);
        grids::Grid input;
        frame.allocate(input, "external grid...");
        frame.readFirstValues(input, name);
        // These lines map the region's coordinates onto the grid's row and column indices.
        const geometry::GridLines lines = gridops::headerLines(h);
        const double cs = frame.cellsize8();

        for (const TrimRegion& region : regions) {
            const gridops::VertexExtent& e = region.extent;
            // box may reach beyond the grid. limited is the same box clipped to rows 1..nrows and
            // columns 1..ncols.
            const gridops::CellBox box = gridops::regionIndexBox(lines, e.xmin, e.xmax, e.ymin, e.ymax);
            const gridops::CellBox limited = box.within(h.nrows, h.ncols);
            // A region lying wholly outside any one grid ends the run, even when it overlaps the
            // other grids.
            if (limited.empty()) {
                sayAfterEmptyLine("ERROR - Entire region is outside of grid, region name: " + region.name);
                say("    Grid Name: " + core::TRIMF(name));
                core::EXITS();
            }
            // A region lying partly outside the grid only gets a warning, and its output covers
            // just the clipped part.
            if (!box.inside(h.nrows, h.ncols)) {
                sayAfterEmptyLine("WARNING - Part of region extends outside of grid, region name: " +
                                  region.name);
            }
            grids::Grid out;
            // The output starts filled with NODATA, so any cell that trimToRegion does not set
            // stays NODATA.
            frameAllocate(out, limited.rows(), limited.cols(), "storing output grid...", h.NODATA_value);
            static constexpr int kPartEnds[1] = {1};
            // The region's vertices are passed as a single part.
            cells.fill(lines, h.nrows, h.ncols, limited, region.x, region.y, region.n, kPartEnds, 1);
            gridops::trimToRegion(cells, input, h.NODATA_value, out);

            const std::string outName = outputName(o, name, region.name, inputs.size(), regions.size());
            OutputGrid described;
            described.format = outputFormat(o, frame);
            described.ncols = limited.cols();
            described.nrows = limited.rows();
            // The corner moves by the cells that were cut off. With c1 = 5 and cs = 10 it moves 40
            // east, and with c1 = 1 it stays where it was. In the same way, r1 = 3 raises
            // yllcorner by 20.
            described.xllcorner = h.xllcorner + double(limited.c1 - 1) * cs;
            described.yllcorner = h.yllcorner + double(limited.r1 - 1) * cs;
            described.cellsize = cs;
            described.NODATA_value = h.NODATA_value;
            // insert reports false for a name that was already written. The grid is still written
            // afterwards and takes that name's place.
            if (!written.insert(outName).second) {
                sayAfterEmptyLine("WARNING - Output name " + outName +
                                  " repeats an earlier output of this run: that grid is replaced.");
            }
            frame.write("Writing output to: " + outName, outName, out, described);
        }
    }
    // Points and lines are passed over: a layer of them alone gives nothing to write.
    if (regions.empty()) {
        // With no region the loop over regions never runs. Every grid is still read, and this
        // warning comes only at the end.
        sayAfterEmptyLine("WARNING - The GIS layer " + core::inQuotes(core::TRIMF(o.trimLayer)) +
                          " holds no region: no grid was written.");
    }
}

}  // namespace gm::driver
