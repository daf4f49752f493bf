/*
 * Reads a form-loss region layer and adds each region's value to the Form_Loss of the network
 * lines whose first vertex lies in it. Regions are visited one at a time by gis::forEachRegion.
 * For each region, the value is read, the corners are checked finite, every network line is
 * tested, and the loss is added through a lambda that ends the run on an overflowing sum. Losses
 * accumulate on the Form_Loss already held by each line, so values set earlier are kept.
 */
#include "network/flc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "geometry/geometry.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "network/linelayer.h"
#include "network/records.h"

namespace gm::network {

void xs_read_flc(std::string_view fileName, NetworkLineTable& network) {
    const std::string shown(core::withoutTrailingBlanks(fileName));
    core::sayAfterEmptyLine("Opening FLC file " + shown);
    int gisID = gis::gisOpenLayer(core::TRIMF(fileName), "", "I ", false);
    gis::gisReadHeader(gisID);
    core::sayAfterEmptyLine("Loading FLC polygons from from " + shown);
    core::sayAfterEmptyLine("Searching for region objects...");
    core::say("");

    // Reused for every region and cleared before the test, so it holds only the 1-based indices of
    // lines inside the current region.
    std::vector<int> inside;
    int regions = 0;
    gis::forEachRegion(gisID, [&](const gis::LineObject& region) {
        const int n = region.n;
        const std::vector<double>& x = region.x;
        const std::vector<double>& y = region.y;
        // Counts regions from 1 in visiting order; the count names the region both in the progress
        // line and in the overflow error.
        ++regions;
        core::sayAfterEmptyLine("Region " + core::AINTEGER(regions) + " with " + core::AINTEGER(n) +
                                " nodes...");

        float flc = 0.0f;
        // An infinite FLC (also one beyond the single-precision range) is no loss a line can take;
        // NaN is no FLC value (below).
        if (!core::readList(region.record, flc) || std::isinf(flc)) {
            attributeReadFailure("ERROR - Reading following line in 1d_FLC file:", gisID, region, 1);
        }

        gis::gisCheckFiniteVertices(gisID, region.objectNumber, x, y, n);

        // West of every corner, so the test ray starts outside the region.
        double west = 0.0;
        // With no corners the reference stays 0; otherwise it is the least x, e.g. corners at x 5,
        // 2 and 9 give 2.
        if (n > 0) west = *std::min_element(x.begin(), x.begin() + n);
        const std::vector<int> partEnds{std::max(n - 1, 1)};
        inside.clear();
        for (int i = 1; i <= network.count; ++i) {
            const NetworkLineRecord& l = network.line(i);
            // Lines without vertices and regions of fewer than three corners are never tested, so
            // such a region finds no line and gets the warning below.
            if (l.nvert < 1 || n < 3) continue;
            if (geometry::INSIDE_POLYGON_8(l.x[0], l.y[0], x, y, n, west, partEnds, 1)) inside.push_back(i);
        }
        if (inside.empty()) {
            core::sayAfterEmptyLine("WARNING - No network lines start within region object.");
            core::say("  XY of first polygon vertex is: " + (n > 0 ? core::AREAL8(x[0]) : std::string("0.")) +
                      ", " + (n > 0 ? core::AREAL8(y[0]) : std::string("0.")));
        }
        // Losses of overlapping regions add up on a line; a sum past the single-precision range
        // would reach the network layer as an infinity, so it ends the run here.
        auto add = [&](int i, float loss) {
            float& sum = network.line(i).Form_Loss;
            sum += loss;
            if (!std::isfinite(sum)) {
                core::sayAfterEmptyLine("ERROR - The form losses added to network line " + core::AINTEGER(i) +
                                        " pass the single-precision range (region " +
                                        core::AINTEGER(regions) + ").");
                core::EXITS();
            }
        };
        // A value above 0.0001 is shared: 0.9 over three lines gives each 0.3. Below -0.0001, e.g.
        // -0.5, each line gets 0.5 whole. Anything between, zero included, and NaN (every
        // comparison false) ends the run.
        if (flc > 0.0001f) {
            const float share = flc / static_cast<float>(inside.size());
            for (int i : inside) add(i, share);
        } else if (flc < -0.0001f) {
            for (int i : inside) add(i, std::fabs(flc));
        } else {
            core::sayAfterEmptyLine("ERROR - No FLC value specified on region.");
            core::EXITS();
        }
    });
    gis::gisCloseLayer(gisID);
}

}  // namespace gm::network
