/*
 * Keeps boxes of points and turns them, with object, layer and grid names, into the lines of
 * WARNINGs about objects off a grid and lines of zero length. Extent starts inverted, so the first
 * add sets all four sides, and meets and within refuse a box that holds no point. ObjectsNamed
 * counts objects so that only the first kObjectsNamedPerKind are said one by one and the rest in
 * one closing WARNING. ZeroLengthLines uses it: call note for each line as it is read, then
 * sayMore once.
 */
#include "gis/objectnotes.h"

#include <algorithm>
#include <limits>

#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/layers.h"

namespace gm::gis {

// The empty box: each minimum at the largest double and each maximum at its negative, so add(3, 4)
// gives x 3 to 3, y 4 to 4.
Extent::Extent()
    : xmin(std::numeric_limits<double>::max()),
      xmax(-std::numeric_limits<double>::max()),
      ymin(std::numeric_limits<double>::max()),
      ymax(-std::numeric_limits<double>::max()) {}

void Extent::add(double x, double y) {
    // std::min and std::max keep the box as it is for a NaN.
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, y);
    ymax = std::max(ymax, y);
}

bool Extent::meets(const Extent& o) const {
    return xmin <= o.xmax && o.xmin <= xmax && ymin <= o.ymax && o.ymin <= ymax && xmin <= xmax &&
           ymin <= ymax && o.xmin <= o.xmax && o.ymin <= o.ymax;
}

bool Extent::within(const Extent& o) const {
    // The first two terms keep an empty box from lying within anything: its inverted bounds would
    // otherwise pass, as xmin = max ≥ o.xmin and xmax = -max ≤ o.xmax.
    return xmin <= xmax && ymin <= ymax && xmin >= o.xmin && xmax <= o.xmax && ymin >= o.ymin &&
           ymax <= o.ymax;
}

std::string extentText(const Extent& e) {
    return "x " + core::AREAL8(e.xmin) + " to " + core::AREAL8(e.xmax) + ", y " + core::AREAL8(e.ymin) +
           " to " + core::AREAL8(e.ymax);
}

void saySpan(std::string_view what, const Extent& e) {
    core::say("   The " + std::string(what) + " spans " + extentText(e));
}

std::string gisObjectWithId(int objectNumber, std::string_view id, std::string_view layerName) {
    const std::string trimmed = core::TRIMF(id);
    // An ID of only blanks is left out, and the object is named as gisObjectOfLayer names it.
    if (trimmed.empty()) return gisObjectOfLayer(objectNumber, layerName);
    return "object " + core::AINTEGER(objectNumber) + " (ID " + core::inQuotes(trimmed) +
           ") of GIS layer: " + core::TRIMF(layerName);
}

std::string outsideTheGrid(const Extent& box, const Extent& grid, std::string_view gridName) {
    // A box that only touches the grid's edge meets it and is said as partly outside.
    return std::string(box.meets(grid) ? "partly" : "wholly") + " outside the grid " + core::TRIMF(gridName);
}

void ObjectsNamed::sayMoreOutside(std::string_view what, std::string_view layerName,
                                  std::string_view gridName) const {
    const int n = more();
    // Nothing to say while count has been called at most kObjectsNamedPerKind times.
    if (n == 0) return;
    const bool one = n == 1;
    core::sayAfterEmptyLine("WARNING - ... and " + core::AINTEGER(n) + " more " + std::string(what) +
                            (one ? "" : "s") + " of GIS layer: " + core::TRIMF(layerName) +
                            (one ? " lies" : " lie") + " partly or wholly outside the grid " +
                            core::TRIMF(gridName) + ".");
}

ZeroLengthLines::ZeroLengthLines(std::string_view layerName, std::string_view what)
    : layer_(core::TRIMF(layerName)), what_(what) {}

bool ZeroLengthLines::note(const LineObject& line) {
    // A line with no vertex is not zero length; one with a single vertex is, as the loop below
    // does not run.
    if (line.n < 1) return false;
    for (int k = 1; k < line.n; ++k) {
        const std::size_t at = static_cast<std::size_t>(k);
        if (line.x[at] != line.x[0] || line.y[at] != line.y[0]) return false;
    }
    // count is called for every zero-length line, named or not, so sayMore can tell how many were
    // left unsaid.
    if (named_.count()) {
        core::sayAfterEmptyLine("WARNING - The " + what_ + " has zero length (every vertex at x " +
                                core::AREAL8(line.x[0]) + ", y " + core::AREAL8(line.y[0]) + ").");
        core::say("   In " + gisObjectOfLayer(line.objectNumber, layer_));
    }
    return true;
}

void ZeroLengthLines::sayMore() const {
    const int n = named_.more();
    if (n == 0) return;
    core::sayAfterEmptyLine("WARNING - ... and " + core::AINTEGER(n) + " more " + what_ +
                            (n == 1 ? " of GIS layer: " : "s of GIS layer: ") + layer_ +
                            (n == 1 ? " has" : " have") + " zero length.");
}

}  // namespace gm::gis
