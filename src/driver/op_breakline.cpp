// Breaklines ("-brkline"): every line of a 2d_zsh layer densified at its own spacing and sampled
// from one DEM at every vertex, written as elevation points and the densified line; with -check
// a layer of the transects, buffers and chosen cells.
#include <cmath>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "driver/samplelayers.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "gis/objectnotes.h"
#include "gis/offgrid.h"
#include "gis/projection.h"
#include "gridops/breakline.h"
#include "gridops/linesampling.h"

namespace gm::driver {

namespace {

constexpr std::size_t kOptionsLength = 20;  // characters of a breakline's options

struct BreaklineAttributes {
    float z = 0.0f;
    float spacing = 0.0f;
    float width = 0.0f;
    std::string options;
};

// Z, spacing, width and options by position; fewer than four values end the run with the shared
// row error (naming the line's number), a value that is no number with the record shown; either
// names the attribute, the object and the layer `gisID`.
BreaklineAttributes readAttributes(int gisID, const gis::LineObject& object, int lineNumber) {
    BreaklineAttributes a;
    const core::ListRead r =
        core::readList(object.record, a.z, a.spacing, a.width, core::TextTarget{a.options});
    auto where = [&](int position) {
        return gis::gisAttributeOfObject(gisID, object.objectNumber, position);
    };
    if (r.status == core::ListStatus::missing) sharedRowError(lineNumber, where(r.item));
    if (r.status == core::ListStatus::bad)
        sharedLineError(gis::gisTextInUtf8(gisID, object.record), where(r.item));
    // A width that is no finite number would reach the output layer as NaN or Inf.
    if (!std::isfinite(a.width)) sharedLineError(gis::gisTextInUtf8(gisID, object.record), where(3));
    // The options the output layers carry: their first 20 characters, cut between two letters.
    core::cutInCharset(a.options, gis::gisLayerCharset(gisID), kOptionsLength);
    return a;
}

// The output and check layer names: the layer's name without extension ("_L" dropped from a
// shapefile's), then "_brkline" or "_check" and the extension.
std::string layerStem(const std::string& layer, const std::string& ext) {
    std::string base = core::TRIMF(core::FILENAMEPATH(layer));
    if (core::ASAME(ext, ".shp") && base.size() >= 2 && core::ASAME(base.substr(base.size() - 2), "_L")) {
        base.resize(base.size() - 2);
    }
    return base;
}

}  // namespace

void runBreakline(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    const std::string layer = core::TRIMF(o.breaklineLayer);
    sayAfterEmptyLine("Processing -brkline option... ");
    if (inputs.size() > 1) {
        say("ERROR - Only one input grid file supported.");
        core::EXITS();
    }
    if (inputs.empty()) {
        say("ERROR - No DEM given: -brkline samples the grid named on the command line.");
        core::EXITS();
    }
    gis::gis_get_projection(layer);
    int input = gis::gisOpenLayer(layer, "", "I ", false);
    gis::gisReadHeader(input);

    const std::string ext = core::TRIMF(core::FILEEXT(layer));
    const std::string stem = layerStem(layer, ext);
    const std::string outputName = stem + "_brkline" + ext;
    const std::string checkName = o.check ? stem + "_check" + ext : std::string();
    for (char letter : {'P', 'L'}) gis::refuseReplacingInputLayer(outputName, letter, "breakline");
    if (o.check) {
        for (char letter : {'P', 'L', 'R'}) gis::refuseReplacingInputLayer(checkName, letter, "check");
    }
    BreaklineLayers layers = openBreaklineLayers(outputName, checkName, gis::gisLayerCharset(input));

    sayAfterEmptyLine("Extracting elevations along breakline file: " + layer);
    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader& dem = frame.readFirstHeader();
    grids::Grid values;
    frame.allocate(values, "storing input grid...");
    frame.readFirstValues(values);
    const geometry::GridLines lines = gridops::gridLinesOf(dem);

    sayAfterEmptyLine("Searching for Lines and Polylines...");
    const gis::SampledGrid demExtent = gis::sampledGrid(inputs.at(0), dem);
    // The lines with a vertex off the DEM: each named at its first such vertex, ten of them.
    gis::ObjectsNamed outside;
    int count = 0;
    std::vector<double> x, y;
    gis::forEachLine(input, [&](const gis::LineObject& object) {
        const BreaklineAttributes a = readAttributes(input, object, count + 1);
        ++count;
        sayAfterEmptyLine("Polyline " + core::AINTEGER(count) + " with " + core::AINTEGER(object.n) +
                          " nodes...");
        if (object.n < 2) {
            sayAfterEmptyLine("WARNING - Line " + core::AINTEGER(count) +
                              " has fewer than 2 vertices and is skipped.");
            return;
        }
        const std::size_t n = static_cast<std::size_t>(object.n);
        if (!geometry::finiteVertices({object.x.data(), n}, {object.y.data(), n})) {
            sayAfterEmptyLine("WARNING - Line " + core::AINTEGER(count) +
                              " has a vertex that is not a finite number and is skipped.");
            return;
        }
        say("Inserting vertices along line.");
        if (!gridops::densifyBreakline(object.x, object.y, object.n, a.spacing, gis::kMaxGisVertices, x, y)) {
            sayAfterEmptyLine("ERROR - Line " + core::AINTEGER(count) + " needs more than " +
                              core::AINTEGER(gis::kMaxGisVertices) + " vertices at its spacing of " +
                              core::AREAL(a.spacing) + "; a line written holds at most " +
                              core::AINTEGER(gis::kMaxGisVertices) + ".  Use a larger spacing.");
            core::EXITS();
        }
        say("   Done.");
        say("Extracting elevations ...");
        say("");
        const int m = static_cast<int>(x.size());
        bool paused = false;
        bool named = false;  // whether a vertex of this line was outside the DEM
        for (int k = 1; k <= m; ++k) {
            const gridops::BreaklineSample s =
                gridops::sampleBreaklineVertex(dem, lines, values, x, y, m, k, a.width, a.options);
            if (s.duplicate) {
                sayAfterEmptyLine(
                    "WARNING - Duplicate Vertices along line.  This may cause issues with determining "
                    "angles.");
                // One pause per line at most, none in batch mode.
                if (!o.b && !paused) {
                    paused = true;
                    core::PAUSERUN();
                }
            }
            if (layers.check) writeBreaklineCheck(layers, s, dem.NODATA_value, a.options);
            if (s.outcome == gridops::BreaklineOutcome::outside) {
                say("WARNING - Vertex is outside of DEM, no elevation point written.");
                if (!named && outside.count()) {
                    gis::Extent box;
                    for (int v = 0; v < m; ++v) box.add(x[std::size_t(v)], y[std::size_t(v)]);
                    say("   In " + gis::gisObjectOfLayer(object.objectNumber, layer) + ", " +
                        gis::outsideTheGrid(box, gis::Extent(demExtent), demExtent.name));
                }
                named = true;
            } else if (s.outcome == gridops::BreaklineOutcome::value && s.elevation != dem.NODATA_value) {
                const std::size_t at = static_cast<std::size_t>(k - 1);
                writeBreaklinePoint(layers, x[at], y[at], s.elevation, a.options);
            }
        }
        writeBreaklineLine(layers, x, y, a.width, a.options);
    });
    outside.sayMoreOutside("line", layer, demExtent.name);
    gis::gisCloseLayer(input);
    gis::gisCloseLayer(layers.output);
    if (layers.check) gis::gisCloseLayer(layers.check);
}

}  // namespace gm::driver
