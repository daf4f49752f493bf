// Rainfall inputs: the capacity pass over the control file, the rainfall point layers, the
// hyetograph files and the link of every point to its hyetograph; the WARNINGs of points and
// regions that do not reach the grid.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/charsets.h"
#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/tablelines.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "gis/objectnotes.h"
#include "hydrology/rainfall.h"
#include "hydrology/rainlayers.h"
#include "platform/files.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

namespace {

// The two lines that name the keyword of a capacity that a file has gone past, then the line
// that gives the limit and what goes past it.
[[noreturn]] void capacityExceeded(std::string_view what, std::string_view keyword, std::string_view limit) {
    say(std::string("ERROR - ") + std::string(what));
    say("   Please specify with \"" + std::string(keyword) + " == \"");
    say(limit);
    core::EXITS();
}

// The extent of the rainfall grid's cells.
gis::Extent rainGridExtent(const RainGrid& grid) {
    const double cell = grid.lineCellSize();
    return gis::Extent(grid.xOrigin, grid.xOrigin + double(grid.nCols) * cell, grid.yOrigin,
                       grid.yOrigin + double(grid.nRows) * cell);
}

// "GIS layer a.mif", or for several "GIS layers a.mif, b.mif".
std::string gisLayersNamed(const std::vector<std::string>& names) {
    std::string text = names.size() == 1 ? "GIS layer " : "GIS layers ";
    for (std::size_t k = 0; k < names.size(); ++k) text += (k > 0 ? ", " : "") + names[k];
    return text;
}

// "   The layer spans ..." or, for several layers, "   The layers span ...".
void sayLayersSpan(std::size_t layers, const gis::Extent& e) {
    if (layers == 1) {
        gis::saySpan("layer", e);
    } else {
        say("   The layers span " + gis::extentText(e));
    }
}

// A factor below 0.001 becomes 1.0 with a warning.
void checkFactor(float& f, std::string_view which, const RainfallPoint& p) {
    if (f < 0.001f) {
        sayAfterEmptyLine("WARNING - " + std::string(which) +
                          " rainfall factor of 0 set to 1. RF Name: " + shownRainName(p.name, p.nameSet));
        f = 1.0f;
    }
}

// The limit of a hyetograph's points, and the point of hyetograph h that goes past it: point
// `count`, on line count + 1 of its file (after the header).
std::string pointsLimit(int maxPoints, const Hyetograph& h, std::string_view file, int count) {
    return "   The limit is " + core::AINTEGER(maxPoints) + " points: point " + core::AINTEGER(count) +
           " of hyetograph " + core::TRIMF(h.name) + " " + core::linePlace(file, std::int64_t(count) + 1);
}

}  // namespace

Hyetograph& HyetographList::add(std::string_view name, std::string_view place) {
    if (nHyetographs >= capacity) {
        std::string limit = "   The limit is " + core::AINTEGER(capacity) +
                            " hyetographs, as many as rainfall locations: hyetograph " +
                            core::AINTEGER(nHyetographs + 1);
        if (!place.empty()) limit.append(" ").append(place);
        capacityExceeded("Number of rainfall hyetographs exceeds maximum.", "Maximum RF Locations", limit);
    }
    ++nHyetographs;
    if (hyetographs.size() < std::size_t(nHyetographs)) hyetographs.resize(nHyetographs);
    Hyetograph& h = hyetographs[nHyetographs - 1];
    h = Hyetograph{};
    h.name = core::prefixInCharset(name, {}, kRainNameLength);
    h.place = std::string(place);
    return h;
}

void rf_scan_max_sizes(const std::string& controlFile, int& maxLocations, int& maxPoints) {
    sayAfterEmptyLine("Scanning rainfaill control file to determine if maximum array sizes are defined...");
    core::ControlFile file(controlFile, core::OtherLines::passOver, kRainLineLength);
    file.read([&](core::ControlFile& f) {
        const std::string& command = f.command();
        int* target = nullptr;
        if (core::FLAGEXISTS(command, "Maximum RF Locations")) {
            target = &maxLocations;
        } else if (core::FLAGEXISTS(command, "Maximum Points in Hyetograph")) {
            target = &maxPoints;
        } else {
            return false;
        }
        int v = *target;
        if (!f.readNumbers(v)) {
            f.failWithLine(
                "ERROR - Extracting maximum arrays size as parameter on following line in rainfall control "
                "file:");
        }
        f.noteOneNumber();
        if (v < 1) {
            f.failWithLine(
                "ERROR - A maximum array size must be at least 1 on following line in rainfall control "
                "file:");
        }
        *target = v;
        f.noteSetting(target == &maxLocations ? "Maximum RF Locations" : "Maximum Points in Hyetograph");
        return true;
    });
    say("   Done.");
    sayAfterEmptyLine("Maximum number of rainfall locations: " + core::AINTEGER(maxLocations));
    sayAfterEmptyLine("Maximum number of points in hyetograph: " + core::AINTEGER(maxPoints));
}

void rf_read_points(const std::string& layerFile, RainfallPointList& list) {
    say("Read rainfall points data from GIS file: " + core::TRIMF(layerFile));
    int id = gis::gisOpenLayer(layerFile, "", "I ", false);
    gis::gisReadHeader(id);
    // Every object of another kind gets the reader's own warning (an object without geometry
    // among them); the first of each kind are named.
    gis::LayerObjects objects(id,
                              {.what = "point",
                               .consequence = "it gives no rainfall location",
                               // A multipoint is not a point.
                               .wanted = [](const gis::GisObject& candidate, int) { return candidate.point; },
                               .warning = gis::gisNotTakenWarning("a point"),
                               .warnEveryObject = true,
                               .passOverWithoutGeometry = false});
    std::vector<double> x, y;
    RainfallPointLayer layer{core::TRIMF(layerFile), {}};
    while (objects.next()) {
        gis::GisObject& object = objects.object();
        std::string& line = objects.record();
        const int objectNumber = objects.objectNumber();
        cutRainLine(line, gis::gisLayerCharset(id));
        int n = 0;
        double xRef = 0.0, yRef = 0.0;
        float angle = 0.0f, length = 0.0f;
        gis::gisReadObject(id, object, x, y, 100, n, xRef, yRef, angle, length, true);
        // A point placed nowhere would give every cell an infinite or NaN distance to it.
        gis::gisCheckFiniteVertices(id, objectNumber, {xRef}, {yRef}, 1);
        if (list.nLocations >= list.capacity) {
            capacityExceeded("Number of rainfall locations exceeds maximum.", "Maximum RF Locations",
                             "   The limit is " + core::AINTEGER(list.capacity) +
                                 " rainfall locations: location " + core::AINTEGER(list.nLocations + 1) +
                                 " is " + gis::gisObjectOfLayer(objectNumber, core::TRIMF(layerFile)));
        }
        ++list.nLocations;
        if (list.points.size() < std::size_t(list.nLocations)) list.points.resize(list.nLocations);
        RainfallPoint& p = list.points[list.nLocations - 1];
        p = RainfallPoint{};
        readRainAttributes(id, objectNumber, line, p.name, p.nameSet, p.f1, p.f2);
        checkFactor(p.f1, "F1", p);
        checkFactor(p.f2, "F2", p);
        p.x = xRef;
        p.y = yRef;
        layer.extent.add(xRef, yRef);
    }
    if (objects.taken() > 0) list.layers.push_back(std::move(layer));
    sayAfterEmptyLine(" Finished reading rainfall points.");
    gis::gisCloseLayer(id);
}

void rf_warn_points_off_grid(const RainfallPointList& points, const RainGrid& grid) {
    if (points.layers.empty()) return;
    const gis::Extent rainGrid = rainGridExtent(grid);
    // The points are judged together: a layer beside another over the grid, or two on either
    // side of it, spread the storm over it as one layer would.
    gis::Extent all;
    std::vector<std::string> names;
    for (const RainfallPointLayer& layer : points.layers) {
        all.add(layer.extent.xmin, layer.extent.ymin);
        all.add(layer.extent.xmax, layer.extent.ymax);
        names.push_back(layer.name);
    }
    if (all.meets(rainGrid)) return;
    sayAfterEmptyLine("WARNING - The rainfall points of " + gisLayersNamed(names) +
                      " lie beyond the rainfall grid: their extent does not meet the grid's.");
    sayLayersSpan(names.size(), all);
    gis::saySpan("grid", rainGrid);
}

void rf_warn_no_cell_in_regions(std::string_view method, std::string_view region, std::string_view keyword,
                                const RainRegionLayers& layers, const RainGrid& grid) {
    const std::string what(region);
    const std::string of = layers.names.empty() ? "" : " of " + gisLayersNamed(layers.names);
    sayAfterEmptyLine("WARNING - No cell centre of the rainfall grid lies in a " + what + of +
                      ": the rainfall method " + std::string(method) +
                      " gives no cell any rainfall (every step NODATA, the total 0).");
    const bool one = layers.names.size() == 1;
    if (layers.names.empty()) {
        say("   No layer of " + what + "s is named (\"" + std::string(keyword) +
            " == \"): there is no extent of " + what + "s.");
    } else if (layers.extent.xmin > layers.extent.xmax) {  // no region read
        say(std::string(one ? "   The layer holds no " : "   The layers hold no ") + what +
            ": there is no extent of " + what + "s.");
    } else {
        sayLayersSpan(layers.names.size(), layers.extent);
    }
    gis::saySpan("grid", rainGridExtent(grid));
}

void rf_read_hyetograph(const std::string& fileName, HyetographList& list) {
    sayAfterEmptyLine("Getting rainfall hyetograph...");
    Hyetograph& h = list.hyetographs[list.nHyetographs - 1];
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", fileName);
    platform::FileUnit& file = core::unitFile(unit);
    std::string line;
    if (file.atEnd()) {
        core::failAfterEmptyLine("ERROR - Rainfall hyetograph file has no header line: " +
                                 core::TRIMF(fileName));
    }
    const std::string name = core::TRIMF(fileName);
    auto badLine = [&](std::int64_t lineNumber) {
        core::failWithTableLine("ERROR - Reading following line in rainfall hyetograph:", line, name,
                                lineNumber);
    };
    if (file.readLine(line) != platform::IoStatus::Ok) badLine(1);
    // A hyetograph saved without its header: line 1 reads as a step (a finite time and rainfall),
    // said at line 2.
    auto readStep = [](std::string_view text, float& t) {
        float v = 0.0f;
        return core::readEach(text, t, v) && std::isfinite(t) && std::isfinite(v);
    };
    float headerTime = 0.0f;
    core::HeaderLine header(name, "the hyetograph", line, readStep(line, headerTime));
    int count = 0;
    h.time.clear();
    h.value.clear();
    core::TableRowNotes notes(name, "the hyetograph");
    // The first step whose time is not after the one before it, told once the count is.
    std::int64_t unorderedAt = 0;
    std::string unorderedLine;
    while (!file.atEnd()) {
        line.clear();
        const platform::IoStatus status = file.readLine(line);
        if (status == platform::IoStatus::Ok && core::tableEndsAt(line, file)) break;
        const bool cut = core::cutTableLine(line, kRainLineLength);
        if (float t = 0.0f; count == 0) header.settle(readStep(line, t) && !(t > headerTime));
        if (cut) core::warnLineCut(name, std::int64_t(count) + 2, kRainLineLength);
        ++count;
        if (count > list.maxPoints) {
            capacityExceeded("Number of data points in hyetogprah exceeds maximum.",
                             "Maximum Points in Hyetograph", pointsLimit(list.maxPoints, h, name, count));
        }
        const std::int64_t lineNumber = std::int64_t(count) + 1;
        if (status != platform::IoStatus::Ok) badLine(lineNumber);
        notes.row(line, lineNumber);
        float t = 0.0f, v = 0.0f;
        // Both cells must hold a number: a cleared cell is no time or rain of 0. A time or depth
        // that is not a finite number ("nan", "inf", past the float range) would spread into
        // every cell it weighs in: it is refused like an unreadable line.
        core::FreeFormScanner row(line);
        if (row.scanFloat(t) != core::Scan::value || row.scanFloat(v) != core::Scan::value ||
            !std::isfinite(t) || !std::isfinite(v)) {
            badLine(lineNumber);
        }
        notes.afterNumbers(row, line, lineNumber, 2);
        if (v < 0.0f) notes.negative("rainfall", line, lineNumber);
        if (unorderedAt == 0 && count > 1 && !(t > h.time.back())) {
            unorderedAt = lineNumber;
            unorderedLine = line;
        }
        h.time.push_back(t);
        h.value.push_back(v);
    }
    header.settle(false);
    core::CLOSER(unit);
    h.nPoints = count;
    sayAfterEmptyLine("Number of points in rainfall hyetograph: " + core::AINTEGER(count));
    if (count < 2) core::failWithTableFile("ERROR - Less than 2 points in rainfall hyetograph.", name);
    if (unorderedAt > 0) {
        core::failWithTableLine("ERROR - Time values in rainfall hyetograph not in ascending order.",
                                unorderedLine, name, unorderedAt);
    }
}

void rf_link_hyetographs(const HyetographList& hyetographs, RainfallPointList& points) {
    sayAfterEmptyLine("Finding hyetographs for points.");
    for (int i = 1; i <= points.nLocations; ++i) {
        RainfallPoint& p = points.points[i - 1];
        p.hyetograph = 0;
        for (int j = 1; j <= hyetographs.nHyetographs; ++j) {
            if (core::ASAME(hyetographs.hyetographs[j - 1].name, p.name)) {
                p.hyetograph = j;
                break;
            }
        }
        if (p.hyetograph == 0) {
            core::failAfterEmptyLine("ERROR - Could not find rainfall hyetogpraph with name: " +
                                     shownRainName(p.name, p.nameSet));
        }
    }
    say("   Done");
}

void rf_point_values(const RainfallPointList& points, const HyetographList& hyetographs, int step,
                     std::vector<float>& pointValue) {
    if (pointValue.size() < std::size_t(points.nLocations)) pointValue.resize(points.nLocations);
    for (int k = 1; k <= points.nLocations; ++k) {
        const RainfallPoint& p = points.points[k - 1];
        const Hyetograph& h = hyetographs.hyetographs[p.hyetograph - 1];
        pointValue[k - 1] = h.value[step - 1] * p.f1 * p.f2;
    }
}

}  // namespace gm::hydrology
