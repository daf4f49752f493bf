// Long profiles ("-lp"): every line of a layer densified, searched across at every vertex for
// the invert and the banks, one CSV table per line and, with -check, a check layer.
#include <set>
#include <string>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "driver/samplelayers.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/objectnotes.h"
#include "gis/offgrid.h"
#include "gis/projection.h"
#include "gridops/linesampling.h"
#include "gridops/longprofile.h"
#include "gridops/regionsample.h"
#include "grids/gridchecks.h"
#include "platform/files.h"

namespace gm::driver {

namespace {

constexpr std::size_t kLabelLength = 1000;  // characters of a line's label

// The label of a line: the first value of its record. A record without any value ends the run
// (the shared row error, naming the line's number); an unreadable one shows the record; either
// names the attribute, the object and the layer `gisID`. A label left empty (an empty first field)
// becomes "Line" and the line's number. The label keeps the layer's text, cut to its field between
// two letters of the layer's set.
std::string readLabel(int gisID, const gis::LineObject& object, int lineNumber,
                      const core::LayerCharset& charset) {
    std::string label;
    const core::ListRead r = core::readList(object.record, core::TextTarget{label});
    if (r.status == core::ListStatus::missing)
        sharedRowError(lineNumber, gis::gisAttributeOfObject(gisID, object.objectNumber, r.item));
    if (r.status == core::ListStatus::bad)
        sharedLineError(gis::gisTextInUtf8(gisID, object.record),
                        gis::gisAttributeOfObject(gisID, object.objectNumber, r.item));
    label = core::TRIMF(core::prefixInCharset(label, charset, kLabelLength));
    if (label.empty()) {
        label = "Line" + core::AINTEGER(lineNumber);
        sayAfterEmptyLine("WARNING - Line " + core::AINTEGER(lineNumber) +
                          " has no label; its table is labelled " + label + ".");
    }
    return label;
}

// The tables of the run: a label (in UTF-8) becomes part of a file name in the output folder
// (folder separators, drive colons and control characters become "_"), and no two lines write
// the same table.
class TableNames {
public:
    explicit TableNames(std::string prefix) : prefix_(std::move(prefix)) {}

    std::string next(const std::string& label, int lineNumber) {
        const std::string safe = core::dataName(label, '_', true);
        const std::string shown = core::dataName(label, '?');
        if (safe != label) {
            sayAfterEmptyLine("WARNING - The label " + shown +
                              " holds a folder separator, drive or control character; " +
                              "its table is named with " + safe + " to stay in the output folder.");
        }
        std::string name = prefix_ + "_" + safe + ".csv";
        // At most one try more than there are tables so far.
        for (std::size_t n = 2; used_.count(platform::osPath(name)) != 0 && n <= used_.size() + 2; ++n) {
            name = prefix_ + "_" + safe + "_" + core::AINTEGER(static_cast<int>(n)) + ".csv";
        }
        if (name != prefix_ + "_" + safe + ".csv") {
            sayAfterEmptyLine("WARNING - Line " + core::AINTEGER(lineNumber) + " (label " + shown +
                              ") would write the table of an earlier line; its table is " + name + ".");
        }
        used_.insert(platform::osPath(name));
        return name;
    }

private:
    std::string prefix_;
    std::set<std::string> used_;
};

}  // namespace

void runLongProfile(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    const std::string layer = core::TRIMF(o.longProfileLayer);
    sayAfterEmptyLine("Processing long profile extract.");
    sayAfterEmptyLine("Using a spacing along the line of " + core::arealInFull(o.longProfileSpacing));
    say("   Use -lpmd<distance> input argument to modify.");
    sayAfterEmptyLine("Using search distance of " + core::arealInFull(o.searchDistance));
    say("   Use -cpsd<distance> input argument to modify.");
    sayAfterEmptyLine("Long Profile input file: " + layer);
    refuseLengthNotPositive(o.longProfileSpacing, "spacing along the line (-lpmd)");
    // The invert and the banks are searched within this distance across the line: one of 0 or less
    // leaves no width to search.
    refuseLengthNotPositive(o.searchDistance, "search distance (-cpsd)");
    if (inputs.empty()) {
        sayAfterEmptyLine("ERROR - No grid given: -lp samples the grid named on the command line.");
        core::EXITS();
    }
    frameSingleInput(inputs, "-lp");

    gis::gis_get_projection(layer);
    int lines = gis::gisOpenLayer(layer, "", "I ", false);
    gis::gisReadHeader(lines);
    const core::LayerCharset charset = gis::gisLayerCharset(lines);
    const std::string ext = core::FILEEXT(layer);

    std::string outName = core::TRIMF(o.outName);
    ProfileCheckLayer check;
    if (o.check) {
        std::string name;
        if (o.outGiven) {
            sayAfterEmptyLine("Using specified output file: " + outName);
            const std::string outExt = core::FILEEXT(outName);
            if (!core::ASAME(outExt, ".mif") && !core::ASAME(outExt, ".shp")) {
                outName += ext;
                say("   Appending file extension - revised file: " + outName);
            }
            name = outName;
        } else {
            name = core::FILENAMEPATH(layer) + "_LP_check" + ext;
        }
        gis::refuseReplacingInputLayer(name, 'P', "check");
        gis::refuseReplacingInputLayer(name, 'L', "check");
        check = openProfileCheckLayer(name, charset);
    }
    std::string base;
    if (o.outGiven) {
        sayAfterEmptyLine("Using specified output file: " + outName);
        base = outName;
    } else {
        base = core::TRIMF(core::FILENAMEPATH(layer));
    }
    TableNames tables(core::TRIMF(core::FILENAMEPATH(base)));

    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader& header = frame.readFirstHeader();
    grids::Grid values;
    frame.allocate(values, "storing input grid...");
    sayAfterEmptyLine("Reading data...");
    frame.readFirstValues(values);
    say("   Done.");
    const gridops::SearchWidths widths = gridops::searchWidths(o.searchDistance, header.cellsize);
    const double cellSize = gridops::gridLinesOf(header).cellSize;

    sayAfterEmptyLine("Searching for Lines and Polylines...");
    int count = 0;
    gridops::ProfileLine line;
    gis::ObjectsOffGrid offGrid(layer, "line");
    gis::ZeroLengthLines zeroLength(layer, "line");
    gis::forEachLine(lines, [&](const gis::LineObject& object) {
        // The label as the layer holds it (the check layer's records carry it so), and in UTF-8 for
        // the table's name and the console.
        const std::string label = readLabel(lines, object, count + 1, charset);
        const std::string labelText = core::textInUtf8(label, charset);
        const std::string shown = core::dataName(labelText, '?');
        ++count;
        sayAfterEmptyLine("Polyline " + core::AINTEGER(count) + " with " + core::AINTEGER(object.n) +
                          " nodes...");
        if (object.n < 2) {
            sayAfterEmptyLine("WARNING - Line " + shown + " has fewer than 2 vertices and is skipped.");
            return;
        }
        const std::size_t n = static_cast<std::size_t>(object.n);
        if (!geometry::finiteVertices({object.x.data(), n}, {object.y.data(), n})) {
            sayAfterEmptyLine("WARNING - Line " + shown +
                              " has a vertex that is not a finite number and is skipped.");
            return;
        }
        // Searched all the same: its table holds its two ends, at chainage 0.
        zeroLength.note(object);
        sayAfterEmptyLine("Inserting vertices...");
        if (!gridops::densifyProfile(object.x, object.y, object.n, o.longProfileSpacing, cellSize, line)) {
            // The spacing as the run announced it, ending the line: its number keeps its point ("10.").
            sayAfterEmptyLine("ERROR - Line " + shown + " needs more than " +
                              core::AINTEGER(static_cast<int>(gridops::kMaxProfileVertices)) +
                              " vertices at a spacing along the line of " +
                              core::arealInFull(o.longProfileSpacing));
            say("   Use a larger spacing (-lpmd<distance> input argument).");
            core::EXITS();
        }
        say("   Done.");
        sayAfterEmptyLine("Allocate memory for processing of LP line: " + shown);
        grids::CHECKALLOCATION(gridops::allocateProfile(line));
        say("   Done.");
        sayAfterEmptyLine("Pre process line information...");
        for (const gridops::DuplicateVertex& d : gridops::measureProfile(line)) {
            sayAfterEmptyLine(
                "WARNING - Duplicate Vertices along line.  This may cause issues with determining angles.");
            say("  Profile: " + shown + " Chainage: " + core::AREAL(d.chainageBefore) +
                " Calculated Distance: " + core::AREAL(d.distance));
        }
        say("   Done.");

        sayAfterEmptyLine("Extracting elevations...");
        gridops::searchProfile(line, header, values, widths);
        const gridops::VertexExtent e = gridops::vertexExtent(object.x, object.y, object.n);
        // A vertex counts as taking no value when its invert or either bank took none.
        offGrid.sampledSeveral(object.objectNumber, line.m(), gridops::verticesMissingAValue(line),
                               gridops::verticesWithoutValue(line), e.xmin, e.xmax, e.ymin, e.ymax);
        if (check.gisID) writeProfileCheck(check, line, header, widths, label);
        const int unit = frame.openTextOutput(tables.next(labelText, count));
        gridops::writeProfileTable(core::unitFile(unit), line);
        int closing = unit;
        core::CLOSER(closing);

        sayAfterEmptyLine("Deallocation of temporary memory.");
        gridops::releaseProfile(line);
        say("   Done.");
    });
    zeroLength.sayMore();
    // Each line's table is written as soon as it is searched: whether any line took a value is known
    // only now.
    offGrid.say({gis::sampledGrid(inputs.front(), header)});
    gis::gisCloseLayer(lines);
    if (check.gisID) gis::gisCloseLayer(check.gisID);
}

}  // namespace gm::driver
