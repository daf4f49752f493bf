/*
 * Rebuilds each cross-section's sample points and resets their per-point data so later grid
 * sampling starts afresh. A section's points are either its own vertices or the vertices with
 * points inserted along each segment by gridops::densifyLine. The elevation, material and sampling
 * bookkeeping is then reset. A section whose point count would pass kMaxSamplePoints ends the run
 * through tooManyPoints, which names the section and its layer.
 */
#include "network/vertices.h"

#include <cmath>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "gridops/linesampling.h"

namespace gm::network {
namespace {

[[noreturn]] void tooManyPoints(const CrossSectionTable& table, int i, float spacing) {
    const CrossSectionRecord& s = table.section(i);
    std::string layer;
    // The layer name is looked up only when layer_index points into layer_name; otherwise the
    // message carries an empty layer name.
    if (s.layer_index >= 1 && s.layer_index <= static_cast<int>(table.layer_name.size())) {
        layer = core::TRIMF(table.layer_name[static_cast<std::size_t>(s.layer_index - 1)]);
    }
    core::sayAfterEmptyLine("ERROR - Cross-section " + core::AINTEGER(i) + " of layer " + layer +
                            " needs more than " + core::AINTEGER(kMaxSamplePoints) +
                            " sample points at a spacing of " + core::AREAL(spacing) +
                            ".  Use a larger spacing or a Distance attribute.");
    core::EXITS();
}

}  // namespace

void xs_insert_vertices(CrossSectionTable& table, float spacing, bool useMaterial, float material) {
    core::sayAfterEmptyLine("Inserting additional vertices along sections...");
    for (int i = 1; i <= table.count; ++i) {
        CrossSectionRecord& s = table.section(i);
        if (s.distance < 0.0f) {
            // With a negative Distance no step is used, so the message reports the caller's
            // spacing.
            if (s.nvert > kMaxSamplePoints) tooManyPoints(table, i, spacing);
            s.pt_x.assign(s.x.begin(), s.x.begin() + s.nvert);
            s.pt_y.assign(s.y.begin(), s.y.begin() + s.nvert);
        } else {
            // Each segment gives its start, the points inside it and its end.
            const float step = s.distance > 0.001f ? s.distance : spacing;
            const gridops::DensifyRule rule{gridops::SegmentPoints::fractionTimesSingleDelta, false, true};
            // A false return means the points would pass kMaxSamplePoints; the message then
            // reports the step actually used, e.g. a Distance of 0.5 rather than the caller's
            // spacing.
            if (!gridops::densifyLine(s.x, s.y, s.nvert, step, rule, kMaxSamplePoints, s.pt_x, s.pt_y)) {
                tooManyPoints(table, i, step);
            }
        }
        s.npts = static_cast<int>(s.pt_x.size());
        const std::size_t n = static_cast<std::size_t>(s.npts);
        // pt_z and pt_mat only grow, so entries past npts may remain from an earlier, longer set;
        // npts is the count to go by.
        if (s.pt_z.size() < n) s.pt_z.resize(n);
        if (s.pt_mat.size() < n) s.pt_mat.resize(n);
        s.z_grids = 0;
        // Unlike pt_z and pt_mat, z_taken is sized to exactly n.
        s.z_taken.assign(n, 0);
        for (std::size_t j = 0; j < n; ++j) {
            s.pt_z[j] = kNoValue;
            s.pt_mat[j] = useMaterial ? material : kNoValue;
        }
    }
    core::say("   Done");
}

}  // namespace gm::network
