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

// How a section meets a branch at one place.
enum class Kind {
    snap,   // a section vertex (after the first) within the window of the branch vertex
    touch,  // a crossing, or a section vertex (after the first) within the window of a segment
    graze,  // a section segment through a vertex's window that touches the branch nowhere near
};

// A meeting of a section with one branch as the search finds it.
struct Found {
    Kind kind = Kind::touch;
    bool atVertex = false;  // the place is branch vertex branchVertex (else inside its segment)
    bool atEnd = false;     // at the branch's first or last vertex
    float chainage = 0.0f;
    double x = 0.0, y = 0.0;
    int branchVertex = 0;   // the branch vertex met, or the end vertex of the segment met
    int sectionVertex = 0;  // the section vertex met, or the end vertex of the section segment
};

// A section segment closer than this to a branch vertex touches it (rounding leaves a section
// drawn through a vertex that near it, on either side).
constexpr double kTouchDistance = 1e-6;

// The distance from (px, py) to the segment from (x1, y1) to (x2, y2), and the nearest point.
double towards(double px, double py, double x1, double y1, double x2, double y2, double& fx, double& fy) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0.0 ? ((px - x1) * dx + (py - y1) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    fx = t == 0.0 ? x1 : t == 1.0 ? x2 : x1 + t * dx;
    fy = t == 0.0 ? y1 : t == 1.0 ? y2 : y1 + t * dy;
    return std::hypot(px - fx, py - fy);
}

// The end vertices of every branch, by x, to find the junction node near a place.
struct Ends {
    struct End {
        double x, y;
        int branch;
    };
    std::vector<End> byX;

    explicit Ends(const BranchTable& branches) {
        for (int b = 1; b <= branches.count; ++b) {
            const BranchRecord& r = branches.branch(b);
            if (r.nvert < 1) continue;
            byX.push_back({r.x.front(), r.y.front(), b});
            byX.push_back(
                {r.x[static_cast<std::size_t>(r.nvert - 1)], r.y[static_cast<std::size_t>(r.nvert - 1)], b});
        }
        std::stable_sort(byX.begin(), byX.end(), [](const End& p, const End& q) { return p.x < q.x; });
    }
    // The first end (in branch order) of a branch other than b within the window of (x, y).
    const End* near(double x, double y, int b) const {
        const End* best = nullptr;
        auto it = std::lower_bound(byX.begin(), byX.end(), x - kSnapTolerance,
                                   [](const End& e, double v) { return e.x < v; });
        for (; it != byX.end() && it->x <= x + kSnapTolerance; ++it) {
            if (it->branch == b || !inSnapWindow(it->x, it->y, x, y)) continue;
            if (!best || it->branch < best->branch) best = &*it;
        }
        return best;
    }
};

struct Snapper {
    BranchTable& branches;
    const CrossSectionTable& sections;
    int pieces;
    Ends ends;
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
    void addEntry(int b, int section, const Found& f) {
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
        r.cross_at_vertex.resize(n);
        r.cross_chainage.resize(n);
        r.cross_x.resize(n);
        r.cross_y.resize(n);
        r.cross_vertex.resize(n);
        r.cross_section.resize(n);
        r.cross_section[n - 1] = section;
        r.cross_on_vertex[n - 1] = f.kind == Kind::snap ? 1 : 0;
        r.cross_at_vertex[n - 1] = f.atVertex ? 1 : 0;
        r.cross_chainage[n - 1] = f.chainage;
        r.cross_x[n - 1] = f.x;
        r.cross_y[n - 1] = f.y;
        r.cross_vertex[n - 1] = f.branchVertex;
    }

    // Records the meeting f with branch b on the section, and an entry on the branch when the
    // section splits.
    void record(CrossSectionRecord& s, int b, const Found& f) {
        recorded.push_back({current, b, f.chainage, f.x, f.y});
        const BranchRecord& r = branches.branch(b);
        if (f.kind == Kind::snap) {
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
            addEntry(b, current, f);
        } else {
            core::sayAfterEmptyLine("Check - Not splitting section");
        }
    }

    // A meeting at branch vertex j.
    static Found atVertex(const BranchRecord& r, int j, Kind kind, int sectionVertex) {
        const std::size_t v = static_cast<std::size_t>(j - 1);
        return {kind, true, j == 1 || j == r.nvert, r.chainage[v], r.x[v], r.y[v], j, sectionVertex};
    }

    // A meeting at (x, y) on branch segment j (from vertex j-1 to j): at the branch's end, or at
    // a vertex of the segment, when within its window; else at the end of another branch (a
    // junction) when within its window, so that both branches take the node bit for bit.
    Found onSegment(int b, int j, Kind kind, double x, double y, int sectionVertex) const {
        const BranchRecord& r = branches.branch(b);
        const std::size_t j1 = static_cast<std::size_t>(j - 2);
        for (int v : {1, r.nvert, j - 1, j}) {
            if (inSnapWindow(r.x[static_cast<std::size_t>(v - 1)], r.y[static_cast<std::size_t>(v - 1)], x,
                             y))
                return atVertex(r, v, kind, sectionVertex);
        }
        if (const Ends::End* e = ends.near(x, y, b)) {
            x = e->x;
            y = e->y;
        }
        return {kind, false, false, r.chainage[j1] + geometry::DISTANCE_8(r.x[j1], r.y[j1], x, y),
                x,    y,     j,     sectionVertex};
    }
    // A meeting at branch vertex j: at the branch's end when within its window.
    static Found onVertex(const BranchRecord& r, int j, Kind kind, int sectionVertex) {
        const std::size_t v = static_cast<std::size_t>(j - 1);
        for (int e : {1, r.nvert}) {
            if (inSnapWindow(r.x[static_cast<std::size_t>(e - 1)], r.y[static_cast<std::size_t>(e - 1)],
                             r.x[v], r.y[v]))
                return atVertex(r, e, kind, sectionVertex);
        }
        return atVertex(r, j, kind, sectionVertex);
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

    // The branch's end at segment j whose window section segment k passes through, or 0: a
    // crossing of the two is at that end (a section that near a branch's end moves no end,
    // however it crosses the last stretch).
    static int endPassed(const BranchRecord& r, int j, const CrossSectionRecord& s, int k) {
        if (j == 2 && passesThrough(r, 1, s, k)) return 1;
        if (j == r.nvert && passesThrough(r, j, s, k)) return j;
        return 0;
    }

    // Section vertex k (after the first) within the window of branch segment j: the nearest
    // point of the segment, or nothing.
    static bool vertexOnSegment(const BranchRecord& r, int j, const CrossSectionRecord& s, int k, double& fx,
                                double& fy) {
        const std::size_t j1 = static_cast<std::size_t>(j - 2), j2 = static_cast<std::size_t>(j - 1);
        const std::size_t v = static_cast<std::size_t>(k - 1);
        if (k < 2 || !passesThroughWindow(s.x[v], s.y[v], r.x[j1], r.y[j1], r.x[j2], r.y[j2])) return false;
        towards(s.x[v], s.y[v], r.x[j1], r.y[j1], r.x[j2], r.y[j2], fx, fy);
        return true;
    }

    // Every meeting of section s with branch b, in the order of the tests: the section vertices
    // (after the first) within the window of a branch vertex (the lowest branch vertex first, one
    // for each), then along the branch segments (the lowest first) and for each along the section
    // segments (the lowest first): a crossing, a section vertex within the segment's window, and a
    // section segment through the window of a vertex of the segment. A crossing within the window
    // of a section vertex that lies within the segment's window is that vertex's meeting.
    void search(const CrossSectionRecord& s, int b, std::vector<Found>& out) const {
        const BranchRecord& r = branches.branch(b);
        out.clear();
        for (int j = 1; j <= r.nvert; ++j) {
            const double bx = r.x[static_cast<std::size_t>(j - 1)], by = r.y[static_cast<std::size_t>(j - 1)];
            for (int k = 2; k <= s.nvert; ++k) {
                if (!inSnapWindow(bx, by, s.x[static_cast<std::size_t>(k - 1)],
                                  s.y[static_cast<std::size_t>(k - 1)]))
                    continue;
                out.push_back(onVertex(r, j, Kind::snap, k));
                break;
            }
        }
        auto grazeOrTouch = [&](int j, int k) {
            if (!passesThrough(r, j, s, k)) return;
            const std::size_t v = static_cast<std::size_t>(j - 1);
            const std::size_t k1 = static_cast<std::size_t>(k - 2), k2 = static_cast<std::size_t>(k - 1);
            double fx = 0.0, fy = 0.0;
            const bool touches =
                towards(r.x[v], r.y[v], s.x[k1], s.y[k1], s.x[k2], s.y[k2], fx, fy) <= kTouchDistance;
            out.push_back(onVertex(r, j, touches ? Kind::touch : Kind::graze, k));
        };
        for (int j = 2; j <= r.nvert; ++j) {
            const std::size_t j1 = static_cast<std::size_t>(j - 2), j2 = static_cast<std::size_t>(j - 1);
            for (int k = 2; k <= s.nvert; ++k) {
                if (apart(r, j, k)) continue;
                const std::size_t k1 = static_cast<std::size_t>(k - 2), k2 = static_cast<std::size_t>(k - 1);
                double sx = 0.0, sy = 0.0, ex = 0.0, ey = 0.0;
                const bool startOn = k > 2 && vertexOnSegment(r, j, s, k - 1, sx, sy);
                const bool endOn = vertexOnSegment(r, j, s, k, ex, ey);
                // A section whose first vertex lies on the branch segment (as near as rounding
                // leaves a point snapped onto it) does not cross it there, whichever side the
                // rounding puts that vertex.
                const bool startsOnIt = k == 2 && towards(s.x[0], s.y[0], r.x[j1], r.y[j1], r.x[j2], r.y[j2],
                                                          sx, sy) <= kTouchDistance;
                double xi = 0.0, yi = 0.0;
                if (!startsOnIt &&
                    geometry::INTERSECT_LINE_V2_8(r.x[j1], r.y[j1], r.x[j2], r.y[j2], s.x[k1], s.y[k1],
                                                  s.x[k2], s.y[k2]) == 3 &&
                    geometry::INTERSECTION_POINT_8(r.x[j1], r.y[j1], r.x[j2], r.y[j2], s.x[k1], s.y[k1],
                                                   s.x[k2], s.y[k2], xi, yi) &&
                    !(startOn && inSnapWindow(s.x[k1], s.y[k1], xi, yi)) &&
                    !(endOn && inSnapWindow(s.x[k2], s.y[k2], xi, yi))) {
                    const int e = endPassed(r, j, s, k);
                    out.push_back(e ? atVertex(r, e, Kind::touch, k)
                                    : onSegment(b, j, Kind::touch, xi, yi, k));
                }
                if (endOn) out.push_back(onSegment(b, j, Kind::touch, ex, ey, k));
                if (j == 2) grazeOrTouch(1, k);
                grazeOrTouch(j, k);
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

    // The places where section i meets a branch (a graze only on a branch it touches nowhere),
    // one per place, from the meetings that the search found on each branch.
    static void placesOf(int i, int b, const std::vector<Found>& found, std::vector<Meeting>& places) {
        const bool touches =
            std::any_of(found.begin(), found.end(), [](const Found& f) { return f.kind != Kind::graze; });
        for (const Found& f : found) {
            if (touches && f.kind == Kind::graze) continue;
            bool seen = false;
            for (const Meeting& m : places)
                seen = seen || (m.branch == b && inSnapWindow(m.x, m.y, f.x, f.y));
            if (!seen) places.push_back({i, b, f.chainage, f.x, f.y});
        }
    }

    // Section i once its search is done: the places where it meets a branch that were passed
    // over (a second branch, a branch met again) are said with the places taken.
    void sayPassedOver(int i, const std::vector<Meeting>& places, std::size_t recordedBefore) const {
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
    Snapper snapper{branches, sections, branches.count, Ends(branches)};
    std::vector<Found> found;
    std::vector<Meeting> places;
    for (int i = 1; i <= sections.count; ++i) {
        CrossSectionRecord& s = sections.section(i);
        s.snapped = false;
        s.intersected = false;
        const std::size_t recordedBefore = snapper.recorded.size();
        snapper.current = i;
        snapper.prepare(s);
        places.clear();
        // A meeting at a branch's end splits nothing: it is taken only when the section meets no
        // branch elsewhere (the first such, as the tests find them).
        int endBranch = 0;
        Found end;
        bool haveEnd = false, crossed = false, snapped = false;
        auto firstOf = [&](auto&& which) -> const Found* {
            for (const Found& f : found)
                if (which(f)) return &f;
            return nullptr;
        };
        auto keepEnd = [&](const Found* f, int b) {
            if (f && !haveEnd) end = *f, endBranch = b, haveEnd = true;
        };
        for (int b = 1; b <= branches.count; ++b) {
            if (!xs_extents_overlap(branches, b, sections, i)) continue;
            snapper.search(s, b, found);
            Snapper::placesOf(i, b, found, places);
            // Once snapped, no later branch is taken.
            if (snapped) continue;
            if (const Found* v = firstOf([](const Found& f) { return f.kind == Kind::snap && !f.atEnd; })) {
                snapper.record(s, b, *v);
                snapped = true;
                continue;
            }
            keepEnd(firstOf([](const Found& f) { return f.kind == Kind::snap; }), b);
            // Once crossed, later branches are taken for a snap only. A graze is a meeting only
            // where the section touches that branch nowhere.
            if (crossed) continue;
            const bool touches = firstOf([](const Found& f) { return f.kind != Kind::graze; }) != nullptr;
            const Kind kind = touches ? Kind::touch : Kind::graze;
            if (const Found* c = firstOf([&](const Found& f) { return f.kind == kind && !f.atEnd; })) {
                snapper.record(s, b, *c);
                crossed = true;
            } else {
                keepEnd(firstOf([&](const Found& f) { return f.kind == kind; }), b);
            }
        }
        if (snapper.recorded.size() == recordedBefore && haveEnd) snapper.record(s, endBranch, end);
        snapper.sayPassedOver(i, places, recordedBefore);
    }
    branches.piece_count = snapper.pieces;
    core::say("    Done.");
    snapper.saySharedPlaces();
}

}  // namespace gm::network
