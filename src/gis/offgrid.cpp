/*
 * Gathers, for one layer, the box of each sampled object and which objects had sample points that
 * took no grid value, then says them once against the grids used. sampledGrid gives each grid's
 * box from its header. sampled and sampledSeveral widen the layer's box and note, in order, the
 * objects that missed values. say then gives either one WARNING for the whole layer, when every
 * sampled object took nothing, or per-object WARNINGs with the first kObjectsNamedPerKind of each
 * kind named and the rest counted. searchedWithin must come before say for its line to be added.
 */
#include "gis/offgrid.h"

#include <algorithm>
#include <limits>

#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "gis/objectnotes.h"

namespace gm::gis {

namespace {

// "the grid NAME" or "any of the grids NAME, NAME".
std::string gridsNamed(const std::vector<SampledGrid>& grids) {
    if (grids.size() == 1) return "the grid " + grids.front().name;
    std::string text = "any of the grids ";
    // Two grids A and B give "any of the grids A, B".
    for (std::size_t k = 0; k < grids.size(); ++k) text += (k > 0 ? ", " : "") + grids[k].name;
    return text;
}

std::string span(double xmin, double xmax, double ymin, double ymax) {
    return extentText(Extent(xmin, xmax, ymin, ymax));
}

}  // namespace

SampledGrid sampledGrid(std::string_view name, const grids::GridHeader& h) {
    const double cell = h.cellsize;
    // A cellsize_y of zero or less means rows as tall as the cells are wide; xllcorner 1000, ncols
    // 10 and cellsize 5 give x 1000 to 1050.
    const double celly = h.cellsize_y > 0.0f ? double(h.cellsize_y) : cell;
    return {core::TRIMF(name), h.xllcorner, h.xllcorner + double(h.ncols) * cell, h.yllcorner,
            h.yllcorner + double(h.nrows) * celly};
}

ObjectsOffGrid::ObjectsOffGrid(std::string_view layerName, std::string_view what, bool perObject)
    : layer_(core::TRIMF(layerName)),
      what_(what),
      perObject_(perObject),
      xmin_(std::numeric_limits<double>::max()),
      xmax_(-std::numeric_limits<double>::max()),
      ymin_(std::numeric_limits<double>::max()),
      ymax_(-std::numeric_limits<double>::max()) {}

void ObjectsOffGrid::searchedWithin(float distance, std::string_view rule) {
    searchLine_ = "   The search distance is " + core::arealInFull(distance) + std::string(rule);
}

void ObjectsOffGrid::sampled(int objectNumber, int points, int pointsWithout, double xmin, double xmax,
                             double ymin, double ymax) {
    // With one value per point, a point that misses its value misses every value, so both counts
    // are the same.
    sampledSeveral(objectNumber, points, pointsWithout, pointsWithout, xmin, xmax, ymin, ymax);
}

void ObjectsOffGrid::sampledSeveral(int objectNumber, int points, int pointsMissing, int pointsWithout,
                                    double xmin, double xmax, double ymin, double ymax) {
    // Each sampled object widens the layer's box, also those whose points all took a value, so the
    // span said is that of the whole layer.
    ++sampled_;
    xmin_ = std::min(xmin_, xmin);
    xmax_ = std::max(xmax_, xmax);
    ymin_ = std::min(ymin_, ymin);
    ymax_ = std::max(ymax_, ymax);
    if (pointsMissing <= 0) return;
    // With 5 points and 5 without, the object took nothing; with 3 without, it is of the other
    // kind. The count kept and said is pointsMissing.
    const bool none = pointsWithout >= points;
    without_.push_back({objectNumber, points, pointsMissing, none});
    if (none) ++none_;
}

void ObjectsOffGrid::say(const std::vector<SampledGrid>& grids) const {
    // Nothing is said unless an object was sampled, one missed values, and a grid was given.
    if (sampled_ == 0 || without_.empty() || grids.empty()) return;
    const std::string from = gridsNamed(grids);
    // Every object counted in none_ is also counted in sampled_, so equality means no sampled
    // object took any value; 4 sampled and 4 none gives the layer WARNING.
    if (none_ == sampled_) {
        core::sayAfterEmptyLine("WARNING - No object of GIS layer " + layer_ + " takes a value from " + from +
                                ".");
        core::say("   The layer spans " + span(xmin_, xmax_, ymin_, ymax_));
        for (const SampledGrid& g : grids) {
            core::say("   The grid " + (grids.size() == 1 ? std::string() : g.name + " ") + "spans " +
                      span(g.xmin, g.xmax, g.ymin, g.ymax));
        }
        if (!searchLine_.empty()) core::say(searchLine_);
        return;
    }
    // Without perObject, a layer in which only some objects miss values says nothing.
    if (!perObject_) return;
    const std::string none =
        "WARNING - No sample point of the " + what_ + " takes a value from " + from + ".";
    int namedNone = 0, namedSome = 0;
    for (const Without& w : without_) {
        const bool all = w.none;
        // named refers to the counter of this object's kind, so each kind is named up to its own
        // limit; the skipped ones are counted below.
        int& named = all ? namedNone : namedSome;
        if (named == kObjectsNamedPerKind) continue;
        ++named;
        core::sayAfterEmptyLine(all ? none
                                    : "WARNING - " + core::AINTEGER(w.pointsWithout) + " of the " +
                                          core::AINTEGER(w.points) + " sample points of the " + what_ +
                                          (w.pointsWithout == 1 ? " takes" : " take") + " no value from " +
                                          from + ".");
        core::say("   In " + gisObjectOfLayer(w.object, layer_));
    }
    // The rest of each kind, counted.
    const int moreNone = none_ - namedNone;
    // With 15 objects noted, 12 of them taking nothing and 10 of those named, moreNone is 2 and
    // moreSome is 15 - 12 - 3 = 0 once 3 of the other kind are named.
    const int moreSome = static_cast<int>(without_.size()) - none_ - namedSome;
    auto more = [&](int n, std::string_view one, std::string_view many, std::string_view tail) {
        if (n == 0) return;
        core::sayAfterEmptyLine("WARNING - ... and " + core::AINTEGER(n) + " more " + what_ +
                                (n == 1 ? " of GIS layer: " : "s of GIS layer: ") + layer_ +
                                std::string(n == 1 ? one : many) + std::string(tail) + from + ".");
    };
    more(moreNone, " takes", " take", " no value from ");
    more(moreSome, " has", " have", " sample points that take no value from ");
}

}  // namespace gm::gis
