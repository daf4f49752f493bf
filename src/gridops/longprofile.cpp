/*
 * Turns one line into a long profile held in a ProfileLine, whose arrays keep vertex k at index
 * k-1. densifyProfile fills x and y, and allocateProfile sizes every other per-vertex array to
 * that count. measureProfile then fills chainage, direction and normal, and searchProfile lays a
 * transect along each normal to fill the invert, the banks, their positions and the found bits.
 * The counters, crossLinePoints and writeProfileTable only read the results. The later steps index
 * the arrays up to m() = x.size() without checks, so the steps must run in that order.
 */
#include "gridops/longprofile.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "core/fixedfmt.h"
#include "geometry/geometry.h"
#include "gridops/linesampling.h"
#include "gridops/runextremes.h"

namespace gm::gridops {

bool densifyProfile(const std::vector<double>& x, const std::vector<double>& y, int n, float spacing,
                    double cellSize, ProfileLine& line) {
    const DensifyRule rule{SegmentPoints::fractionTimesDelta, true, false, cellSize};
    return densifyLine(x, y, n, spacing, rule, kMaxProfileVertices, line.x, line.y);
}

int allocateProfile(ProfileLine& line) {
    const std::size_t m = line.x.size();
    try {
        // Each array is reassigned rather than appended to, so a line sized before is reset to
        // zeros; a failure part way can leave some arrays sized and others not.
        for (auto* v :
             {&line.chainage, &line.direction, &line.normal, &line.invert, &line.leftBank, &line.rightBank}) {
            v->assign(m, 0.0f);
        }
        for (auto* v : {&line.invertX, &line.invertY, &line.leftX, &line.leftY, &line.rightX, &line.rightY}) {
            v->assign(m, 0.0);
        }
        line.found.assign(m, 0);
    } catch (const std::bad_alloc&) {
        return 1;
    } catch (const std::length_error&) {
        return 1;
    }
    return 0;
}

// A fresh ProfileLine empties x and y too, so m() becomes 0 and the line must be densified again
// before reuse.
void releaseProfile(ProfileLine& line) { line = ProfileLine{}; }

std::vector<DuplicateVertex> measureProfile(ProfileLine& line) {
    std::vector<DuplicateVertex> duplicates;
    const int m = line.m();
    for (int k = 1; k <= m; ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        line.direction[at] = chordDirection(line.x, line.y, m, k);
        if (k == 1) {
            line.chainage[at] = 0.0f;
        } else {
            const float d = geometry::DISTANCE_8(line.x[at - 1], line.y[at - 1], line.x[at], line.y[at]);
            // Only inner vertices are listed; a short last segment (k == m) is still added to the
            // chainage. Example: vertex 5 lying 0.00003 after chainage 12.5 gives {5, 12.5,
            // 0.00003}.
            if (k < m && d < 0.0001f) duplicates.push_back({k, line.chainage[at - 1], d});
            line.chainage[at] = line.chainage[at - 1] + d;
        }
        // The normal is not wrapped: a direction of 300 gives 390.
        line.normal[at] = line.direction[at] + 90.0f;
    }
    return duplicates;
}

SearchWidths searchWidths(float searchDistance, float cellsize) {
    SearchWidths w;
    // Example: distance 10 and cell size 2 give invert trunc(10 / 2 x 0.5 + 1) = trunc(3.5) = 3
    // and bank trunc(10 / 2 + 1) = 6.
    w.invert = geometry::truncCell(searchDistance / cellsize * 0.5f + 1.0f);
    w.bank = geometry::truncCell(searchDistance / cellsize + 1.0f);
    return w;
}

void searchProfile(ProfileLine& line, const grids::GridHeader& h, const grids::Grid& values, SearchWidths w) {
    const double cs = h.cellsize;
    const geometry::GridLines lines = gridLinesOf(h);
    // One walk across the line serves the three searches: the values of samples lo..hi (NaN
    // where a sample does not count), then per search the lowest or highest value of its own
    // stretch at its first place, which is the sample a walk of its own (s rising, strict
    // comparisons) keeps.
    const int lo0 = std::min({-w.invert, -w.bank, 0}), hi0 = std::max({w.invert, w.bank, 0});
    std::vector<float> samples;
    for (int k = 1; k <= line.m(); ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        const Transect t(lines, line.x[at], line.y[at], cs, line.normal[at]);
        std::uint8_t found = 0;
        // The values are written for every vertex, but positions only when found, so a missed
        // search leaves invertX and the others as they were before, zero after allocateProfile.
        float invert = kMissingInvert, left = kMissingBank, right = kMissingBank;
        int lo = lo0, hi = hi0;
        t.clipToGrid(h, lo, hi);
        // A transect wholly outside the grid leaves lo > hi, and the vertex keeps found = 0 and
        // the missing marks.
        if (lo <= hi) {
            const TransectCells cells(t, h, lo, hi);
            samples.resize(static_cast<std::size_t>(hi - lo) + 1);
            cells.gatherValues(values, lo, hi, samples.data());
            // The samples a..b of the clipped walk, as a place in `samples` and a count.
            auto stretch = [&](int a, int b, int& from, int& count) {
                // A stretch outside the clipped walk gets count 0, and then the infinite extreme
                // skips that search.
                a = std::max(a, lo), b = std::min(b, hi);
                from = a - lo;
                count = std::max(b - a + 1, 0);
            };
            constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
            // The extremes of a stretch without a valid sample are infinite; every finite value
            // found is a value, whatever its size (the missing marks only stand in the outputs).
            constexpr float kInf = std::numeric_limits<float>::infinity();
            int from = 0, count = 0;
            stretch(-w.invert, w.invert, from, count);
            const float lowest = runExtremes(samples.data() + from, count, kNaN).minimum;
            if (lowest < kInf) {
                // Example: lo = -6, from = 3 and the first match at offset 2 give s = -1.
                const int s = lo + from + firstEqual(samples.data() + from, count, lowest);
                int row = 0, col = 0;
                cells.cell(s, row, col);
                invert = samples[static_cast<std::size_t>(s - lo)];
                // The invert takes the centre of the sample's cell; the banks take the sample
                // point itself.
                cellCentre(h, row, col, line.invertX[at], line.invertY[at]);
                found |= ProfileLine::kFoundInvert;
            }
            auto bank = [&](int a, int b, float& value, double& x, double& y, std::uint8_t bit) {
                stretch(a, b, from, count);
                const float highest = runExtremes(samples.data() + from, count, kNaN).maximum;
                // The negated test treats a NaN maximum as nothing found.
                if (!(highest > -kInf)) return;
                const int s = lo + from + firstEqual(samples.data() + from, count, highest);
                value = samples[static_cast<std::size_t>(s - lo)];
                t.point(s, x, y);
                found |= bit;
            };
            // Sample 0, on the vertex, belongs to both bank stretches and the invert stretch, so
            // one cell can serve several of them.
            bank(0, w.bank, left, line.leftX[at], line.leftY[at], ProfileLine::kFoundLeft);
            bank(-w.bank, 0, right, line.rightX[at], line.rightY[at], ProfileLine::kFoundRight);
        }
        line.invert[at] = invert;
        line.leftBank[at] = left;
        line.rightBank[at] = right;
        line.found[at] = found;
    }
}

int verticesWithoutValue(const ProfileLine& line) {
    return static_cast<int>(std::count(line.found.begin(), line.found.end(), 0));
}

int verticesMissingAValue(const ProfileLine& line) {
    constexpr std::uint8_t all =
        ProfileLine::kFoundInvert | ProfileLine::kFoundLeft | ProfileLine::kFoundRight;
    // A vertex counts here unless all three bits are set, so one with no bit counts in both
    // functions.
    return static_cast<int>(line.found.size()) -
           static_cast<int>(std::count(line.found.begin(), line.found.end(), all));
}

void crossLinePoints(const ProfileLine& line, const grids::GridHeader& h, int k, int from, int to, double& x1,
                     double& y1, double& x2, double& y2) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    // The transect is rebuilt from the same grid lines, cell size and normal that the search used,
    // so indices from and to name the same points; measureProfile must already have run.
    const Transect t(gridLinesOf(h), line.x[at], line.y[at], h.cellsize, line.normal[at]);
    t.point(from, x1, y1);
    t.point(to, x2, y2);
}

void writeProfileTable(platform::FileUnit& file, const ProfileLine& line) {
    file.writeLine("\"Chainage\",\"Invert\",\"Left Bank\",\"Right Bank\"");
    std::string text;
    for (int k = 1; k <= line.m(); ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        text.clear();
        core::appendFixedOrFull(text, line.chainage[at], 12, 2);
        for (const float v : {line.invert[at], line.leftBank[at], line.rightBank[at]}) {
            text.push_back(',');
            core::appendFixedOrFull(text, v, 8, 3);
        }
        file.writeLine(text);
    }
}

}  // namespace gm::gridops
