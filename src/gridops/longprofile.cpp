#include "gridops/longprofile.h"

#include <new>

#include "core/fixedfmt.h"
#include "geometry/geometry.h"
#include "gridops/linesampling.h"

namespace gm::grids {

bool densifyProfile(const std::vector<double>& x, const std::vector<double>& y, int n, float spacing,
                    ProfileLine& line) {
    const DensifyRule rule{SegmentPoints::fractionTimesDelta, true, false};
    return densifyLine(x, y, n, spacing, rule, kMaxProfileVertices, line.x, line.y);
}

int allocateProfile(ProfileLine& line) {
    const std::size_t m = line.x.size();
    try {
        for (auto* v : {&line.chainage, &line.direction, &line.normal, &line.invert, &line.leftBank, &line.rightBank}) {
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
            const float d = DISTANCE_8(line.x[at - 1], line.y[at - 1], line.x[at], line.y[at]);
            if (k < m && d < 0.0001f) duplicates.push_back({k, line.chainage[at - 1], d});
            line.chainage[at] = line.chainage[at - 1] + d;
        }
        line.normal[at] = line.direction[at] + 90.0f;
    }
    return duplicates;
}

SearchWidths searchWidths(float searchDistance, float cellsize) {
    SearchWidths w;
    w.invert = truncCell(searchDistance / cellsize * 0.5f + 1.0f);
    w.bank = truncCell(searchDistance / cellsize + 1.0f);
    return w;
}

void searchProfile(ProfileLine& line, const GridHeader& h, const Grid& values, SearchWidths w) {
    const double cs = h.cellsize;
    for (int k = 1; k <= line.m(); ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        const Transect t(line.x[at], line.y[at], cs, line.normal[at]);
        std::uint8_t found = 0;

        float invert = kMissingInvert;
        t.forEachCell(h, values, -w.invert, w.invert, [&](float v, int row, int col, double, double) {
            if (v < invert) {
                invert = v;
                cellCentre(h, row, col, line.invertX[at], line.invertY[at]);
                found |= ProfileLine::kFoundInvert;
            }
        });
        line.invert[at] = invert;

        float left = kMissingBank;
        t.forEachCell(h, values, 0, w.bank, [&](float v, int, int, double x, double y) {
            if (v > left) {
                left = v;
                line.leftX[at] = x, line.leftY[at] = y;
                found |= ProfileLine::kFoundLeft;
            }
        });
        line.leftBank[at] = left;

        float right = kMissingBank;
        t.forEachCell(h, values, -w.bank, 0, [&](float v, int, int, double x, double y) {
            if (v > right) {
                right = v;
                line.rightX[at] = x, line.rightY[at] = y;
                found |= ProfileLine::kFoundRight;
            }
        });
        line.rightBank[at] = right;
        line.found[at] = found;
    }
}

void crossLinePoints(const ProfileLine& line, const GridHeader& h, int k, int from, int to,
                     double& x1, double& y1, double& x2, double& y2) {
    const std::size_t at = static_cast<std::size_t>(k - 1);
    const Transect t(line.x[at], line.y[at], h.cellsize, line.normal[at]);
    t.point(from, x1, y1);
    t.point(to, x2, y2);
}

void writeProfileTable(core::FileUnit& file, const ProfileLine& line) {
    file.writeLine("\"Chainage\",\"Invert\",\"Left Bank\",\"Right Bank\"");
    std::string text;
    for (int k = 1; k <= line.m(); ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        const std::uint8_t found = line.found[at];
        text.clear();
        core::appendFixedOrFull(text, line.chainage[at], 12, 2);
        // A missing value stays as the asterisks of its field; a value found is never lost.
        auto field = [&](float v, std::uint8_t bit) {
            text.push_back(',');
            if (found & bit) {
                core::appendFixedOrFull(text, v, 8, 3);
            } else {
                core::appendFixed(text, v, 8, 3);
            }
        };
        field(line.invert[at], ProfileLine::kFoundInvert);
        field(line.leftBank[at], ProfileLine::kFoundLeft);
        field(line.rightBank[at], ProfileLine::kFoundRight);
        file.writeLine(text);
    }
}

}  // namespace gm::grids
