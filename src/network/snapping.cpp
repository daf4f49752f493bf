#include "network/snapping.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "geometry/geometry.h"
#include "gis/objectnotes.h"

namespace gm::network {
namespace {

// Two points of one place: within the snapping window of each other.
bool samePlace(double x1, double y1, double x2, double y2) {
    return std::fabs(x1 - x2) <= kSnapTolerance && std::fabs(y1 - y2) <= kSnapTolerance;
}

// A place where a section meets a branch.
struct Meeting {
    int section = 0;
    int branch = 0;
    float chainage = 0.0f;
    double x = 0.0, y = 0.0;
};

struct Snapper {
    BranchTable& branches;
    const CrossSectionTable& sections;
    int pieces;
    int current = 0;  // the section searched
    // The meetings recorded, in the order found.
    std::vector<Meeting> recorded = {};

    // Appends a crossing entry of section `section` to branch b.
    void addEntry(int b, int section, bool onVertex, float chainage, double x, double y, int vertex) {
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
        r.cross_section.resize(n);
        r.cross_section[n - 1] = section;
        r.cross_on_vertex[n - 1] = onVertex ? 1 : 0;
        r.cross_chainage[n - 1] = chainage;
        r.cross_x[n - 1] = x;
        r.cross_y[n - 1] = y;
        r.cross_vertex[n - 1] = vertex;
    }

    // Records the meeting on the section, and an entry on the branch when the section splits.
    void record(CrossSectionRecord& s, int b, bool onVertex, float chainage, double x, double y, int bv,
                int sv) {
        recorded.push_back({current, b, chainage, x, y});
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
            addEntry(b, current, onVertex, chainage, x, y, bv);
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

    // Every place where section s meets branch b as the tests above find meetings (a section
    // vertex after the first on a branch vertex, a section segment crossing a branch segment), one
    // per place, added to `places`.
    void allMeetings(const CrossSectionRecord& s, int si, int b, std::vector<Meeting>& places) const {
        const BranchRecord& r = branches.branch(b);
        auto add = [&](float chainage, double x, double y) {
            for (const Meeting& m : places)
                if (m.branch == b && samePlace(m.x, m.y, x, y)) return;
            places.push_back({si, b, chainage, x, y});
        };
        for (int j = 1; j <= r.nvert; ++j) {
            const double bx = r.x[static_cast<std::size_t>(j - 1)], by = r.y[static_cast<std::size_t>(j - 1)];
            for (int k = 2; k <= s.nvert; ++k) {
                if (samePlace(bx, by, s.x[static_cast<std::size_t>(k - 1)],
                              s.y[static_cast<std::size_t>(k - 1)]))
                    add(r.chainage[static_cast<std::size_t>(j - 1)], bx, by);
            }
        }
        for (int j = 2; j <= r.nvert; ++j) {
            const std::size_t j1 = static_cast<std::size_t>(j - 2), j2 = static_cast<std::size_t>(j - 1);
            for (int k = 2; k <= s.nvert; ++k) {
                const std::size_t k1 = static_cast<std::size_t>(k - 2), k2 = static_cast<std::size_t>(k - 1);
                // Segments whose boxes do not meet do not cross.
                if (std::max(r.x[j1], r.x[j2]) < std::min(s.x[k1], s.x[k2]) ||
                    std::min(r.x[j1], r.x[j2]) > std::max(s.x[k1], s.x[k2]) ||
                    std::max(r.y[j1], r.y[j2]) < std::min(s.y[k1], s.y[k2]) ||
                    std::min(r.y[j1], r.y[j2]) > std::max(s.y[k1], s.y[k2]))
                    continue;
                if (geometry::INTERSECT_LINE_V2_8(r.x[j1], r.y[j1], r.x[j2], r.y[j2], s.x[k1], s.y[k1],
                                                  s.x[k2], s.y[k2]) != 3)
                    continue;
                double xi = 0.0, yi = 0.0;
                if (!geometry::INTERSECTION_POINT_8(r.x[j1], r.y[j1], r.x[j2], r.y[j2], s.x[k1], s.y[k1],
                                                    s.x[k2], s.y[k2], xi, yi))
                    continue;
                add(r.chainage[j1] + geometry::DISTANCE_8(r.x[j1], r.y[j1], xi, yi), xi, yi);
            }
        }
    }

    // A place on a branch: "BRANCH" chainage C (x X, y Y).
    std::string placeText(const Meeting& m) const {
        const BranchRecord& r = branches.branch(m.branch);
        return core::inQuotes(core::textInUtf8(core::withoutTrailingBlanks(r.name), r.charset)) +
               " chainage " + core::AREALD(m.chainage, 1) + " (x " + core::AREAL8(m.x) + ", y " +
               core::AREAL8(m.y) + ")";
    }

    // "   In object N (ID "name") of GIS layer: L" of section i.
    std::string sectionLine(int i) const {
        const CrossSectionRecord& s = sections.section(i);
        const int k = s.layer_index;
        const std::string layer = k >= 1 && k <= static_cast<int>(sections.layer_name.size())
                                      ? core::TRIMF(sections.layer_name[static_cast<std::size_t>(k - 1)])
                                      : std::string();
        return "   In " +
               gis::gisObjectWithId(s.object_number, core::textInUtf8(s.name, s.source_charset), layer);
    }

    // Section i once its search is done: the places where it meets a branch that were passed
    // over (a second branch, a branch met again) are said with the places taken.
    void sayPassedOver(const CrossSectionRecord& s, int i, std::size_t recordedBefore) const {
        std::vector<Meeting> places;
        for (int b = 1; b <= branches.count; ++b) {
            if (xs_extents_overlap(branches, b, sections, i)) allMeetings(s, i, b, places);
        }
        // A place at the point of one taken (a junction of two branches) is not passed over.
        std::vector<Meeting> passed;
        for (const Meeting& m : places) {
            bool taken = false;
            for (std::size_t t = recordedBefore; t < recorded.size() && !taken; ++t)
                taken = samePlace(recorded[t].x, recorded[t].y, m.x, m.y);
            if (!taken) passed.push_back(m);
        }
        if (passed.empty() || recorded.size() == recordedBefore) return;
        const std::size_t count = recorded.size() - recordedBefore + passed.size();
        std::string text = "WARNING - The section meets the branches at " +
                           core::AINTEGER(static_cast<int>(count)) + " places; it is taken at ";
        for (std::size_t t = recordedBefore; t < recorded.size(); ++t)
            text += (t > recordedBefore ? " and " : "") + placeText(recorded[t]);
        text += " only, not at ";
        // The first ten places passed over are named, the rest counted.
        const std::size_t named = std::min<std::size_t>(passed.size(), 10);
        for (std::size_t p = 0; p < named; ++p)
            text += (p == 0 ? "" : p + 1 == passed.size() ? " or " : ", ") + placeText(passed[p]);
        if (named < passed.size())
            text += " or " + core::AINTEGER(static_cast<int>(passed.size() - named)) + " more";
        core::sayAfterEmptyLine(text + ".");
        core::say(sectionLine(i));
    }

    // Sections that meet one branch at one place, each group said once the search is done.
    void saySharedPlaces() const {
        std::vector<Meeting> byPlace = recorded;
        std::stable_sort(byPlace.begin(), byPlace.end(), [](const Meeting& a, const Meeting& b) {
            return a.branch != b.branch ? a.branch < b.branch : a.chainage < b.chainage;
        });
        for (std::size_t from = 0; from < byPlace.size();) {
            std::size_t to = from + 1;
            while (to < byPlace.size() && byPlace[to].branch == byPlace[from].branch &&
                   samePlace(byPlace[to].x, byPlace[to].y, byPlace[to - 1].x, byPlace[to - 1].y))
                ++to;
            if (to - from >= 2) {
                const BranchRecord& r = branches.branch(byPlace[from].branch);
                core::sayAfterEmptyLine(
                    "WARNING - " + core::AINTEGER(static_cast<int>(to - from)) +
                    " sections meet the branch " +
                    core::inQuotes(core::textInUtf8(core::withoutTrailingBlanks(r.name), r.charset)) +
                    " at one place, chainage " + core::AREALD(byPlace[from].chainage, 1) + " (x " +
                    core::AREAL8(byPlace[from].x) + ", y " + core::AREAL8(byPlace[from].y) + ").");
                for (std::size_t m = from; m < to; ++m) core::say(sectionLine(byPlace[m].section));
            }
            from = to;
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
    Snapper snapper{branches, sections, branches.count, 0, {}};
    for (int i = 1; i <= sections.count; ++i) {
        CrossSectionRecord& s = sections.section(i);
        s.snapped = false;
        s.intersected = false;
        const std::size_t recordedBefore = snapper.recorded.size();
        snapper.current = i;
        for (int b = 1; b <= branches.count; ++b) {
            if (!xs_extents_overlap(branches, b, sections, i)) continue;
            snapper.vertexTest(s, b);
            if (!s.snapped) snapper.segmentTest(s, b);
        }
        snapper.sayPassedOver(s, i, recordedBefore);
    }
    branches.piece_count = snapper.pieces;
    core::say("    Done.");
    snapper.saySharedPlaces();
}

}  // namespace gm::network
