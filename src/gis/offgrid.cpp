#include "gis/offgrid.h"

#include <algorithm>
#include <limits>

#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/layerloop.h"
#include "gis/layers.h"

namespace gm::gis {

namespace {

// "the grid NAME" or "any of the grids NAME, NAME".
std::string gridsNamed(const std::vector<SampledGrid>& grids) {
    if (grids.size() == 1) return "the grid " + grids.front().name;
    std::string text = "any of the grids ";
    for (std::size_t k = 0; k < grids.size(); ++k) text += (k > 0 ? ", " : "") + grids[k].name;
    return text;
}

std::string span(double xmin, double xmax, double ymin, double ymax) {
    return "x " + core::AREAL8(xmin) + " to " + core::AREAL8(xmax) + ", y " + core::AREAL8(ymin) + " to " +
           core::AREAL8(ymax);
}

}  // namespace

SampledGrid sampledGrid(std::string_view name, const grids::GridHeader& h) {
    const double cell = h.cellsize;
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

void ObjectsOffGrid::sampled(int objectNumber, bool tookValue, double xmin, double xmax, double ymin,
                             double ymax) {
    ++sampled_;
    xmin_ = std::min(xmin_, xmin);
    xmax_ = std::max(xmax_, xmax);
    ymin_ = std::min(ymin_, ymin);
    ymax_ = std::max(ymax_, ymax);
    if (!tookValue) without_.push_back(objectNumber);
}

void ObjectsOffGrid::say(const std::vector<SampledGrid>& grids) const {
    if (sampled_ == 0 || without_.empty() || grids.empty()) return;
    if (static_cast<int>(without_.size()) == sampled_) {
        core::sayAfterEmptyLine("WARNING - No object of GIS layer " + layer_ + " takes a value from " +
                                gridsNamed(grids) + ".");
        core::say("   The layer spans " + span(xmin_, xmax_, ymin_, ymax_));
        for (const SampledGrid& g : grids) {
            core::say("   The grid " + (grids.size() == 1 ? std::string() : g.name + " ") + "spans " +
                      span(g.xmin, g.xmax, g.ymin, g.ymax));
        }
        return;
    }
    if (!perObject_) return;
    const std::string first =
        "WARNING - No sample point of the " + what_ + " takes a value from " + gridsNamed(grids) + ".";
    const std::size_t named = std::min<std::size_t>(without_.size(), kObjectsNamedPerKind);
    for (std::size_t k = 0; k < named; ++k) {
        core::sayAfterEmptyLine(first);
        core::say("   In " + gisObjectOfLayer(without_[k], layer_));
    }
    const std::size_t more = without_.size() - named;
    if (more == 0) return;
    core::sayAfterEmptyLine("WARNING - ... and " + core::AINTEGER8(static_cast<std::int64_t>(more)) +
                            " more " + what_ + (more == 1 ? " of GIS layer: " : "s of GIS layer: ") + layer_ +
                            (more == 1 ? " takes" : " take") + " no value from " + gridsNamed(grids) + ".");
}

}  // namespace gm::gis
