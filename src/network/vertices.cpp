#include "network/vertices.h"

#include <cmath>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/text.h"
#include "grids/geometry.h"
#include "network/xsconsole.h"

namespace gm::network {
namespace {

[[noreturn]] void tooManyPoints(const CrossSectionTable& table, int i, float spacing) {
    const CrossSectionRecord& s = table.section(i);
    std::string layer;
    if (s.layer_index >= 1 && s.layer_index <= static_cast<int>(table.layer_name.size())) {
        layer = core::TRIMF(table.layer_name[static_cast<std::size_t>(s.layer_index - 1)]);
    }
    sayAfterBlank("ERROR - Cross-section " + core::AINTEGER(i) + " of layer " + layer + " needs more than " +
                  core::AINTEGER(kMaxSamplePoints) + " sample points at a spacing of " + core::AREAL(spacing) +
                  ".  Use a larger spacing or a Distance attribute.");
    core::EXITS();
}

}  // namespace

void xs_insert_vertices(CrossSectionTable& table, float spacing, bool useMaterial, float material) {
    sayAfterBlank("Inserting additional vertices along sections...");
    for (int i = 1; i <= table.count; ++i) {
        CrossSectionRecord& s = table.section(i);
        s.pt_x.clear();
        s.pt_y.clear();
        auto append = [&](double x, double y) {
            if (static_cast<int>(s.pt_x.size()) >= kMaxSamplePoints) tooManyPoints(table, i, spacing);
            s.pt_x.push_back(x);
            s.pt_y.push_back(y);
        };
        if (s.distance < 0.0f) {
            for (int j = 0; j < s.nvert; ++j) append(s.x[static_cast<std::size_t>(j)], s.y[static_cast<std::size_t>(j)]);
        } else {
            const float step = s.distance > 0.001f ? s.distance : spacing;
            for (int j = 2; j <= s.nvert; ++j) {
                const std::size_t a = static_cast<std::size_t>(j - 2), b = static_cast<std::size_t>(j - 1);
                const float d = grids::DISTANCE_8(s.x[a], s.y[a], s.x[b], s.y[b]);
                append(s.x[a], s.y[a]);
                // A spacing of zero or below (or not a number) inserts nothing.
                if (step > 0.0f && d > step) {
                    const float pieces = std::floor(d / step);
                    if (!(pieces < static_cast<float>(kMaxSamplePoints))) tooManyPoints(table, i, step);
                    const int n = static_cast<int>(pieces);
                    const double ddx = static_cast<float>(s.x[b] - s.x[a]);
                    const double ddy = static_cast<float>(s.y[b] - s.y[a]);
                    for (int k = 1; k <= n; ++k) {
                        const double f = static_cast<double>(k) / static_cast<double>(n + 1);
                        append(s.x[a] + ddx * f, s.y[a] + ddy * f);
                    }
                }
                append(s.x[b], s.y[b]);
            }
        }
        s.npts = static_cast<int>(s.pt_x.size());
        const std::size_t n = static_cast<std::size_t>(s.npts);
        if (s.pt_z.size() < n) s.pt_z.resize(n);
        if (s.pt_mat.size() < n) s.pt_mat.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            s.pt_z[j] = kNoValue;
            s.pt_mat[j] = useMaterial ? material : kNoValue;
        }
    }
    sayLine("   Done");
}

}  // namespace gm::network
