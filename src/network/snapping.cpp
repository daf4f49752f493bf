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

// Whether the segment from (x1, y1) to (x2, y2) has a point within the snapping window of
// (vx, vy): the segment clipped to the window's square is not empty.
bool passesThroughWindow(double vx, double vy, double x1, double y1, double x2, double y2) {
    if (std::max(x1, x2) < vx - kSnapTolerance || std::min(x1, x2) > vx + kSnapTolerance ||
        std::max(y1, y2) < vy - kSnapTolerance || std::min(y1, y2) > vy + kSnapTolerance)
        return false;
    double from = 0.0, to = 1.0;
    // Each side of the square keeps the part of the segment (t from 0 to 1) within it: p t <= q.
    auto keep = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            from = std::max(from, t);
        } else {
            to = std::min(to, t);
        }
        return from <= to;
    };
    const double dx = x2 - x1, dy = y2 - y1;
    return keep(-dx, x1 - (vx - kSnapTolerance)) && keep(dx, vx + kSnapTolerance - x1) &&
           keep(-dy, y1 - (vy - kSnapTolerance)) && keep(dy, vy + kSnapTolerance - y1);
}

// A place where a section meets a branch.
struct Meeting {
    int section = 0;
    int branch = 0;
    float chainage = 0.0f;
    double x = 0.0, y = 0.0;
};

// A meeting of a section with one branch as a test finds it.
struct Found {
    bool found = false;
    bool byVertex = false;  // a section vertex on the branch vertex (else a section segment)
    bool atEnd = false;     // at the branch's first or last vertex
    float chainage = 0.0f;
    double x = 0.0, y = 0.0;
    int branchVertex = 0;   // the branch vertex met, or the end vertex of the segment crossed
    int sectionVertex = 0;  // the section vertex met, or the end vertex of the segment
};

struct Snapper {
    BranchTable& branches;
    const CrossSectionTable& sections;
    int pieces;
    int current = 0;  // the section searched
    // The meetings recorded, in the order found.
    std::vector<Meeting> recorded = {};
    // The box of each segment of the section searched (segment k at [k-2]), widened by the
    // snapping window: a branch segment apart from it neither crosses it nor has a vertex in
    // its reach.
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> reach = {};

    void prepare(const CrossSectionRecord& s) {
        reach.clear();
        for (int k = 2; k <= s.nvert; ++k) {
            const std::size_t k1 = static_cast<std::size_t>(k - 2), k2 = static_cast<std::size_t>(k - 1);
            reach.push_back(
                {std::min(s.x[k1], s.x[k2]) - kSnapTolerance, std::min(s.y[k1], s.y[k2]) - kSnapTolerance,
                 std::max(s.x[k1], s.x[k2]) + kSnapTolerance, std::max(s.y[k1], s.y[k2]) + kSnapTolerance});
        }
    }
    // Whether branch segment j lies apart from the reach of section segment k.
    bool apart(const BranchRecord& r, int j, int k) const {
        const Box& w = reach[static_cast<std::size_t>(k - 2)];
        const std::size_t j1 = static_cast<std::size_t>(j - 2), j2 = static_cast<std::size_t>(j - 1);
        return std::max(r.x[j1], r.x[j2]) < w.x0 || std::min(r.x[j1], r.x[j2]) > w.x1 ||
               std::max(r.y[j1], r.y[j2]) < w.y0 || std::min(r.y[j1], r.y[j2]) > w.y1;
    }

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

    // Records the meeting f with branch b on the section, and an entry on the branch when the
    // section splits.
    void record(CrossSectionRecord& s, int b, const Found& f) {
        recorded.push_back({current, b, f.chainage, f.x, f.y});
        const BranchRecord& r = branches.branch(b);
        if (f.byVertex) {
            s.snapped = true;
        } else {
            s.intersected = true;
        }
        s.branch_name = r.name;
        s.branch_charset = r.charset;
        s.branch_chainage = f.chainage;
        s.cross_x = f.x;
        s.cross_y = f.y;
        s.branch_index = b;
        s.branch_vertex = f.branchVertex;
        s.section_vertex = f.sectionVertex;
        if (s.split_tf) {
            addEntry(b, current, f.byVertex, f.chainage, f.x, f.y, f.branchVertex);
        } else {
            core::sayAfterEmptyLine("Check - Not splitting section");
        }
    }

    // A meeting at branch vertex j.
    static Found atVertex(const BranchRecord& r, int j, bool byVertex, int sectionVertex) {
        const std::size_t v = static_cast<std::size_t>(j - 1);
        return {true, byVertex, j == 1 || j == r.nvert, r.chainage[v], r.x[v], r.y[v], j, sectionVertex};
    }

    // Whether section segment k (from vertex k-1 to k) passes through the window of branch vertex
    // j. The first segment does not when the section starts within the window: a section that
    // only starts at a vertex does not meet it, and one that starts there and crosses the branch
    // is found by its crossing.
    static bool passesThrough(const BranchRecord& r, int j, const CrossSectionRecord& s, int k) {
        const std::size_t v = static_cast<std::size_t>(j - 1);
        const std::size_t k1 = static_cast<std::size_t>(k - 2), k2 = static_cast<std::size_t>(k - 1);
        if (k == 2 && inSnapWindow(r.x[v], r.y[v], s.x[0], s.y[0])) return false;
        return passesThroughWindow(r.x[v], r.y[v], s.x[k1], s.y[k1], s.x[k2], s.y[k2]);
    }

    // Where section segment k crosses branch segment j (from vertex j-1 to j): the crossing may
    // be the end vertex of either segment but not its start vertex. One within the window of
    // either branch vertex, or by a section segment through that window, lies at that vertex.
    static Found crossing(const BranchRecord& r, int j, const CrossSectionRecord& s, int k) {
        const std::size_t j1 = static_cast<std::size_t>(j - 2), j2 = static_cast<std::size_t>(j - 1);
        const std::size_t k1 = static_cast<std::size_t>(k - 2), k2 = static_cast<std::size_t>(k - 1);
        if (geometry::INTERSECT_LINE_V2_8(r.x[j1], r.y[j1], r.x[j2], r.y[j2], s.x[k1], s.y[k1], s.x[k2],
                                          s.y[k2]) != 3)
            return {};
        double xi = 0.0, yi = 0.0;
        if (!geometry::INTERSECTION_POINT_8(r.x[j1], r.y[j1], r.x[j2], r.y[j2], s.x[k1], s.y[k1], s.x[k2],
                                            s.y[k2], xi, yi))
            return {};
        if (inSnapWindow(r.x[j1], r.y[j1], xi, yi) || passesThrough(r, j - 1, s, k))
            return atVertex(r, j - 1, false, k);
        if (inSnapWindow(r.x[j2], r.y[j2], xi, yi) || passesThrough(r, j, s, k))
            return atVertex(r, j, false, k);
        return {true, false, false, r.chainage[j1] + geometry::DISTANCE_8(r.x[j1], r.y[j1], xi, yi),
                xi,   yi,    j,     k};
    }

    // The vertex test: a section vertex after the first within the window of a branch vertex,
    // at the lowest branch vertex and for it the lowest section vertex; one at a branch end only
    // when the branch has no other.
    Found vertexTest(const CrossSectionRecord& s, int b) const {
        const BranchRecord& r = branches.branch(b);
        Found end;
        for (int j = 1; j <= r.nvert; ++j) {
            const double bx = r.x[static_cast<std::size_t>(j - 1)], by = r.y[static_cast<std::size_t>(j - 1)];
            for (int k = 2; k <= s.nvert; ++k) {
                if (!inSnapWindow(bx, by, s.x[static_cast<std::size_t>(k - 1)],
                                  s.y[static_cast<std::size_t>(k - 1)]))
                    continue;
                const Found f = atVertex(r, j, true, k);
                if (!f.atEnd) return f;
                if (!end.found) end = f;
                break;
            }
        }
        return end;
    }

    // The segment test: a section segment through the window of a branch vertex, or across a
    // branch segment, at the lowest branch segment and for it the lowest section segment (the
    // branch's first vertex counts with its first segment); one at a branch end only when the
    // branch has no other.
    Found segmentTest(const CrossSectionRecord& s, int b) const {
        const BranchRecord& r = branches.branch(b);
        Found end;
        auto take = [&](const Found& f) {
            if (f.found && f.atEnd && !end.found) end = f;
            return f.found && !f.atEnd;
        };
        for (int j = 2; j <= r.nvert; ++j) {
            for (int k = 2; k <= s.nvert; ++k) {
                if (apart(r, j, k)) continue;
                if (j == 2 && passesThrough(r, 1, s, k)) take(atVertex(r, 1, false, k));
                if (passesThrough(r, j, s, k)) {
                    const Found f = atVertex(r, j, false, k);
                    if (take(f)) return f;
                }
                const Found f = crossing(r, j, s, k);
                if (take(f)) return f;
            }
        }
        return end;
    }

    // Every place where section s meets branch b as the tests above find meetings, one per
    // place, added to `places`.
    void allMeetings(const CrossSectionRecord& s, int si, int b, std::vector<Meeting>& places) const {
        const BranchRecord& r = branches.branch(b);
        auto add = [&](const Found& f) {
            if (!f.found) return;
            for (const Meeting& m : places)
                if (m.branch == b && inSnapWindow(m.x, m.y, f.x, f.y)) return;
            places.push_back({si, b, f.chainage, f.x, f.y});
        };
        for (int j = 1; j <= r.nvert; ++j) {
            const double bx = r.x[static_cast<std::size_t>(j - 1)], by = r.y[static_cast<std::size_t>(j - 1)];
            for (int k = 2; k <= s.nvert; ++k) {
                if (inSnapWindow(bx, by, s.x[static_cast<std::size_t>(k - 1)],
                                 s.y[static_cast<std::size_t>(k - 1)]))
                    add(atVertex(r, j, true, k));
            }
        }
        for (int j = 2; j <= r.nvert; ++j) {
            const std::size_t j1 = static_cast<std::size_t>(j - 2), j2 = static_cast<std::size_t>(j - 1);
            for (int k = 2; k <= s.nvert; ++k) {
                if (apart(r, j, k)) continue;
                if (j == 2 && passesThrough(r, 1, s, k)) add(atVertex(r, 1, false, k));
                if (passesThrough(r, j, s, k)) add(atVertex(r, j, false, k));
                const std::size_t k1 = static_cast<std::size_t>(k - 2), k2 = static_cast<std::size_t>(k - 1);
                // Segments whose boxes do not meet do not cross.
                if (std::max(r.x[j1], r.x[j2]) < std::min(s.x[k1], s.x[k2]) ||
                    std::min(r.x[j1], r.x[j2]) > std::max(s.x[k1], s.x[k2]) ||
                    std::max(r.y[j1], r.y[j2]) < std::min(s.y[k1], s.y[k2]) ||
                    std::min(r.y[j1], r.y[j2]) > std::max(s.y[k1], s.y[k2]))
                    continue;
                add(crossing(r, j, s, k));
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
                taken = inSnapWindow(recorded[t].x, recorded[t].y, m.x, m.y);
            if (!taken) passed.push_back(m);
        }
        if (recorded.size() == recordedBefore) return;
        // Meetings taken at two places (a crossing, then a vertex of a later branch) are said too.
        bool apart = false;
        for (std::size_t t = recordedBefore + 1; t < recorded.size(); ++t)
            apart = apart || !inSnapWindow(recorded[t].x, recorded[t].y, recorded[recordedBefore].x,
                                           recorded[recordedBefore].y);
        if (passed.empty() && !apart) return;
        const std::size_t count = recorded.size() - recordedBefore + passed.size();
        std::string text = "WARNING - The section meets the branches at " +
                           core::AINTEGER(static_cast<int>(count)) + " places; it is taken at ";
        for (std::size_t t = recordedBefore; t < recorded.size(); ++t)
            text += (t > recordedBefore ? " and " : "") + placeText(recorded[t]);
        if (passed.empty()) {
            core::sayAfterEmptyLine(text + ".");
            core::say(sectionLine(i));
            return;
        }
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
                   inSnapWindow(byPlace[to].x, byPlace[to].y, byPlace[to - 1].x, byPlace[to - 1].y))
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
    if (r.xmin > x.xmax + kSnapTolerance) return false;
    if (r.ymin > x.ymax + kSnapTolerance) return false;
    if (r.xmax < x.xmin - kSnapTolerance) return false;
    if (r.ymax < x.ymin - kSnapTolerance) return false;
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
        snapper.prepare(s);
        // A meeting at a branch's end splits nothing: it is taken only when the section meets no
        // branch elsewhere (the first such, as the tests find them).
        int endBranch = 0;
        Found end;
        bool crossed = false;
        for (int b = 1; b <= branches.count; ++b) {
            if (!xs_extents_overlap(branches, b, sections, i)) continue;
            const Found v = snapper.vertexTest(s, b);
            if (v.found && !v.atEnd) {
                // Once snapped, no later branch is searched.
                snapper.record(s, b, v);
                break;
            }
            if (v.found && !end.found) {
                end = v;
                endBranch = b;
            }
            // Once crossed, later branches are searched for a snap only.
            if (crossed) continue;
            const Found c = snapper.segmentTest(s, b);
            if (c.found && !c.atEnd) {
                snapper.record(s, b, c);
                crossed = true;
            } else if (c.found && !end.found) {
                end = c;
                endBranch = b;
            }
        }
        if (snapper.recorded.size() == recordedBefore && end.found) snapper.record(s, endBranch, end);
        snapper.sayPassedOver(s, i, recordedBefore);
    }
    branches.piece_count = snapper.pieces;
    core::say("    Done.");
    snapper.saySharedPlaces();
}

}  // namespace gm::network
