// Damages: building layers (points and single-polygon regions) with their attributes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "hydrology/damages.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

namespace {

// The next building of the list; ends the run past the building capacity.
Building& newBuilding(BuildingList& list) {
    if (list.nBuildings >= list.maxBuildings) {
        sayAfterEmptyLine("ERROR - Number of buildings exceeds maximum: " +
                          core::AINTEGER(list.maxBuildings));
        say("   This can be specified with Maximum Buildings == <maximum buildings> in the .dmg "
            "file.");
        core::EXITS();
    }
    ++list.nBuildings;
    list.buildings.emplace_back();
    Building& b = list.buildings.back();
    b.damage.assign(std::size_t(std::max(list.nResults, 0)), 0.0f);
    b.firstVertex = list.x.size();
    return b;
}

// How a building's ring is counted against the vertex limits: the reader gives the ring closed
// (as a GIS counts its points) and then a copy of its second point, m vertices in all.
std::string ringCount(int objectNumber, std::string_view layerName, int m) {
    return "   In " + gis::gisObjectOfLayer(objectNumber, core::TRIMF(layerName)) + ": a ring of " +
           core::AINTEGER(m - 1) +
           " points as a GIS counts them (the closing point included), which the limit counts as " +
           core::AINTEGER(m) + " vertices (with a copy of its second point).";
}

}  // namespace

void dmg_read_buildings(const std::string& layerName, BuildingList& list, int layerIndex,
                        const DamageCurveList& curves) {
    say("Read building data from GIS...");
    int id = gis::gisOpenLayer(layerName, "", "I ", false);
    gis::gisReadHeader(id);
    // Texts are cut between letters of the layer's own set; the first layer's set is the list's.
    const core::LayerCharset charset = gis::gisLayerCharset(id);
    if (layerIndex == 1) list.charset = charset;
    if (list.layers.size() < std::size_t(layerIndex)) list.layers.resize(std::size_t(layerIndex));
    list.layers[std::size_t(layerIndex - 1)] = BuildingLayer{core::TRIMF(layerName), charset};
    // Every object of another kind gets the reader's own warning (an object without geometry
    // among them); the first of each kind are named.
    gis::LayerObjects objects(
        id, {.what = "point or region",
             .consequence = "it gives no building",
             // A multipoint is not a point; a MIF Rect is the region of its corners.
             .wanted = [](const gis::GisObject& candidate,
                          int) { return gis::gisTakenAsRegion(candidate) || candidate.point; },
             .warning = "WARNING - Object is not a point or region, skipping.",
             .warnEveryObject = true,
             .passOverWithoutGeometry = false});
    std::vector<double> x, y;
    while (objects.next()) {
        gis::GisObject& object = objects.object();
        std::string& record = objects.record();
        const int objectNumber = objects.objectNumber();
        core::cutInCharset(record, charset, kDamageLineLength);
        gis::gisRefuseMultiPartRegion(id, objectNumber, object);
        int m = 0;
        double xRef = 0.0, yRef = 0.0;
        if (object.point) {
            float angle = 0.0f, length = 0.0f;
            gis::gisReadObject(id, object, x, y, gis::kMaxReadVertices, m, xRef, yRef, angle, length, true);
        } else {
            gis::gisReadRegion(id, object, x, y, gis::kMaxReadVertices, m, xRef, yRef);
        }
        if (object.region) {
            if (m > list.maxVertices) {
                sayAfterEmptyLine(
                    "ERROR - Region objects contains too many vertices. Maximum vertices in a "
                    "single region:" +
                    core::AINTEGER(list.maxVertices));
                say("   This can be specified with Maximum Vertices == <maximum vertices> in the "
                    ".dmg file.");
                say(ringCount(objectNumber, layerName, m));
                core::EXITS();
            }
            // The damages layer writes the ring without the reader's copy of its second vertex.
            if (m - 1 > gis::kMaxGisVertices) {
                sayAfterEmptyLine(
                    "ERROR - Region objects contains too many vertices to be written to the "
                    "damages layer (" +
                    core::AINTEGER(m) + "; a written object holds at most " +
                    core::AINTEGER(gis::kMaxGisVertices + 1) + " as read).");
                say(ringCount(objectNumber, layerName, m));
                core::EXITS();
            }
        }
        Building& b = newBuilding(list);
        const int n = list.nBuildings;
        b.layer = layerIndex;
        b.objectNumber = objectNumber;
        if (object.region) {
            say("Building " + core::AINTEGER(n) + " is a polygon with " + core::AINTEGER(m) + " nodes.");
            b.kind = 2;
            b.nVert = m;
            const auto xs = std::span<const double>(x.data(), std::size_t(m));
            const auto ys = std::span<const double>(y.data(), std::size_t(m));
            // A region of no part (a shapefile polygon without rings) has no extents: it keeps
            // them at 0 and samples no cell.
            if (m > 0) {
                const auto [xMin, xMax] = std::minmax_element(xs.begin(), xs.end());
                const auto [yMin, yMax] = std::minmax_element(ys.begin(), ys.end());
                b.xMin = *xMin;
                b.xMax = *xMax;
                b.yMin = *yMin;
                b.yMax = *yMax;
            }
            list.x.insert(list.x.end(), xs.begin(), xs.end());
            list.y.insert(list.y.end(), ys.begin(), ys.end());
        } else {
            say("Building " + core::AINTEGER(n) + " is a point.");
            b.kind = 1;
            b.nVert = 1;
            list.x.push_back(x.empty() ? xRef : x[0]);
            list.y.push_back(y.empty() ? yRef : y[0]);
        }
        // Every building starts from empty values: an empty attribute keeps nothing of the
        // building before. An empty floor level (a cleared cell, a .dbf NULL) is no level, not a
        // floor at 0 m: it is refused as a level that cannot be read is; an empty multiplier is
        // 0, which stands for 1.
        std::string typeName;
        float multiplier = 0.0f;
        b.floorLevel = std::numeric_limits<float>::quiet_NaN();
        const core::ListRead read = core::readList(record, core::TextTarget{typeName},
                                                   core::TextTarget{b.propertyId}, b.floorLevel, multiplier);
        core::cutInCharset(typeName, charset, kDamageNameLength);
        core::cutInCharset(b.propertyId, charset, kDamageNameLength);
        const int failed = !read                          ? read.item
                           : !std::isfinite(b.floorLevel) ? 3
                           : std::isinf(multiplier)       ? 4
                                                          : 0;
        if (failed > 0)
            gis::gisAttributeLineFailure("ERROR - Extracting attribute data for GIS object.  Data: ", id,
                                         objectNumber, record, failed);
        // An infinite multiplier (also one beyond the single-precision range) is refused above;
        // NaN, like a multiplier too small, stands for 1.
        b.multiplier = multiplier > 0.0001f ? multiplier : 1.0f;
        for (int i = 1; i <= curves.ncurve; ++i) {
            if (core::ASAME(typeName, curves.curves[std::size_t(i - 1)].name)) {
                b.curve = i;
                break;
            }
        }
        if (b.curve == 0) {
            core::failAfterEmptyLine("ERROR - Unable to find " +
                                     core::TRIMF(core::textInUtf8(typeName, charset)) + " in damage curves.");
        }
    }
    sayAfterEmptyLine(" Finished reading building data.");
    gis::gisCloseLayer(id);
}

}  // namespace gm::hydrology
