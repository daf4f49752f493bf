#include "network/snapping.h"

#include <cmath>
#include <string>

#include "core/exits.h"
#include "core/say.h"
#include "core/text.h"
#include "geometry/geometry.h"

namespace gm::network {
namespace {

// The snapping window: 0.001 held in single precision.
constexpr double kSnapTolerance = static_cast<double>(0.001f);

struct Snapper {
    BranchTable& branches;
    int pieces;

    // Appends a crossing entry to branch b.
    void addEntry(int b, bool onVertex, float chainage, double x, double y, int vertex) {
        BranchRecord& r = branches.branch(b);
        ++r.n_cross;
        ++pieces;
        if (r.n_cross > branches.max_crossings) {
            core::sayAfterEmptyLine(
                "ERROR - More than " + std::to_string(branches.max_crossings) +
                " sections in branch: " + std::string(core::withoutTrailingBlanks(r.name)));
            core::EXITS();
        }
        const std::size_t n = static_cast<std::size_t>(r.n_cross);
        r.cross_on_vertex.resize(n);
        r.cross_chainage.resize(n);
        r.cross_x.resize(n);
        r.cross_y.resize(n);
        r.cross_vertex.resize(n);
        r.cross_on_vertex[n - 1] = onVertex ? 1 : 0;
        r.cross_chainage[n - 1] = chainage;
        r.cross_x[n - 1] = x;
        r.cross_y[n - 1] = y;
        r.cross_vertex[n - 1] = vertex;
    }

    // Records the meeting on the section, and an entry on the branch when the section splits.
    void record(CrossSectionRecord& s, int b, bool onVertex, float chainage, double x, double y, int bv,
                int sv) {
        const BranchRecord& r = branches.branch(b);
        s.branch_name = r.name;
        s.branch_charset = r.charset;
        s.branch_chainage = chainage;
        s.cross_x = x;
        s.cross_y = y;
        s.branch_index = b;
        s.branch_vertex = bv;
        s.section_vertex = sv;
        if (s.split_tf) {
            addEntry(b, onVertex, chainage, x, y, bv);
        } else {
            core::sayAfterEmptyLine("Check - Not splitting section");
        }
    }

    void vertexTest(CrossSectionRecord& s, int b) {
        const BranchRecord& r = branches.branch(b);
        for (int j = 1; j <= r.nvert && !s.snapped; ++j) {
            const double bx = r.x[static_cast<std::size_t>(j - 1)], by = r.y[static_cast<std::size_t>(j - 1)];
            for (int k = 2; k <= s.nvert; ++k) {
                if (std::fabs(bx - s.x[static_cast<std::size_t>(k - 1)]) <= kSnapTolerance &&
                    std::fabs(by - s.y[static_cast<std::size_t>(k - 1)]) <= kSnapTolerance) {
                    s.snapped = true;
                    record(s, b, true, r.chainage[static_cast<std::size_t>(j - 1)], bx, by, j, k);
                    break;
                }
            }
        }
    }

    void segmentTest(CrossSectionRecord& s, int b) {
        const BranchRecord& r = branches.branch(b);
        for (int j = 2; j <= r.nvert && !s.intersected; ++j) {
            const std::size_t j1 = static_cast<std::size_t>(j - 2), j2 = static_cast<std::size_t>(j - 1);
            for (int k = 2; k <= s.nvert; ++k) {
                const std::size_t k1 = static_cast<std::size_t>(k - 2), k2 = static_cast<std::size_t>(k - 1);
                if (geometry::INTERSECT_LINE_V2_8(r.x[j1], r.y[j1], r.x[j2], r.y[j2], s.x[k1], s.y[k1],
                                                  s.x[k2], s.y[k2]) != 3) {
                    continue;
                }
                double xi = 0.0, yi = 0.0;
                if (!geometry::INTERSECTION_POINT_8(r.x[j1], r.y[j1], r.x[j2], r.y[j2], s.x[k1], s.y[k1],
                                                    s.x[k2], s.y[k2], xi, yi)) {
                    continue;
                }
                s.branch_name = r.name;
                s.intersected = true;
                const float chainage = r.chainage[j1] + geometry::DISTANCE_8(r.x[j1], r.y[j1], xi, yi);
                record(s, b, false, chainage, xi, yi, j, k);
                break;
            }
        }
    }
};

}  // namespace

bool xs_extents_overlap(const BranchTable& branches, int b, const CrossSectionTable& sections, int s) {
    const BranchRecord& r = branches.branch(b);
    const CrossSectionRecord& x = sections.section(s);
    if (r.xmin > x.xmax) return false;
    if (r.ymin > x.ymax) return false;
    if (r.xmax < x.xmin) return false;
    if (r.ymax < x.ymin) return false;
    return true;
}

void xs_snap_sections(BranchTable& branches, CrossSectionTable& sections) {
    core::sayAfterEmptyLine("Determining if cross-sections snap or intersect branches...");
    Snapper snapper{branches, branches.count};
    for (int i = 1; i <= sections.count; ++i) {
        CrossSectionRecord& s = sections.section(i);
        s.snapped = false;
        s.intersected = false;
        for (int b = 1; b <= branches.count; ++b) {
            if (!xs_extents_overlap(branches, b, sections, i)) continue;
            snapper.vertexTest(s, b);
            if (!s.snapped) snapper.segmentTest(s, b);
        }
    }
    branches.piece_count = snapper.pieces;
    core::say("    Done.");
}

}  // namespace gm::network
