#include "grids/xyzpoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/freeform.h"

namespace gm::grids {

namespace {

// The file is taken in blocks of this size (a longer line grows the buffer).
constexpr std::size_t kBlock = std::size_t(4) << 20;

bool blankLine(const char* b, const char* e) {
    while (b < e && (*b == ' ' || *b == '\t' || *b == '\r')) ++b;
    return b == e;
}

// Calls on(begin, end, complete, line) for every line from the unit's position on: [begin, end)
// is the line without its line feed, complete the end of the whole lines held with it (so that
// a scanner may look ahead past the line), line its 1-based number. Stops when on returns
// false. Returns 0, or the number of the line at which the file could not be read.
template <class OnLine>
std::int64_t forEachLine(core::FileUnit& f, OnLine&& on) {
    std::vector<char> buf(kBlock);
    std::size_t kept = 0;  // the unfinished last line of the previous block
    std::int64_t line = 0;
    for (;;) {
        if (kept == buf.size()) buf.resize(buf.size() * 2);
        const std::size_t got = f.readBlock(buf.data() + kept, buf.size() - kept);
        const bool last = got == 0;
        if (last && !f.atEnd()) return line + 1;
        const char* const b = buf.data();
        const char* const e = b + kept + got;
        // Whole lines end at the last line feed; at the end of the file the rest is a line too.
        const char* complete = e;
        if (!last) {
            const char* p = e;
            while (p > b && p[-1] != '\n') --p;
            if (p == b) {  // no line end yet: read on
                kept += got;
                continue;
            }
            complete = p;
        }
        for (const char* p = b; p < complete;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(complete - p)));
            const char* le = nl != nullptr ? nl : complete;
            if (!on(p, le, complete, ++line)) return 0;
            p = nl != nullptr ? nl + 1 : complete;
        }
        if (last) return 0;
        kept = std::size_t(e - complete);
        std::memmove(buf.data(), complete, kept);
    }
}

// Whether two coordinates are on the same lattice line.
bool sameCoordinate(double a, double b) {
    return std::fabs(a - b) <= kSameCoordinate * std::max({1.0, std::fabs(a), std::fabs(b)});
}

}  // namespace

PointLinesRead countPointLines(core::FileUnit& f) {
    PointLinesRead r;
    r.badLine = forEachLine(f, [&](const char* b, const char* e, const char*, std::int64_t) {
        if (!blankLine(b, e)) ++r.points;
        return true;
    });
    return r;
}

PointLinesRead readPointLines(core::FileUnit& f, PointSetRecord& points) {
    PointLinesRead r;
    GridPoint* const pts = points.points.data();
    const std::int64_t room = std::int64_t(points.points.size());
    std::int64_t k = 0;
    const std::int64_t failed =
        forEachLine(f, [&](const char* b, const char* e, const char* complete, std::int64_t line) {
            if (blankLine(b, e)) return true;
            // The scanner may look past the line's end for its fast path; a value found there
            // (the line held fewer than three) leaves the position beyond the line.
            core::FreeFormScanner s(b, complete);
            double x = 0.0, y = 0.0;
            float z = 0.0f;
            const bool ok = k < room && s.scanDouble(x) == core::Scan::value &&
                            s.scanDouble(y) == core::Scan::value && s.scanFloat(z) == core::Scan::value &&
                            s.position() <= e && std::isfinite(x) && std::isfinite(y);
            if (!ok) {
                r.badLine = line;
                return false;
            }
            GridPoint& p = pts[k++];
            p.x = x;
            p.y = y;
            p.z = z;
            return true;
        });
    if (r.badLine == 0) r.badLine = failed;
    r.points = k;
    points.count = int(std::min<std::int64_t>(k, room));
    return r;
}

void findPointExtent(PointSetRecord& points) {
    const int n = std::min<int>(points.count, int(points.points.size()));
    if (n < 1) return;
    const double x1 = points.points[0].x;
    const double y1 = points.points[0].y;
    double xmin = 9.0e29, xmax = -9.0e29, ymin = 9.0e29, ymax = -9.0e29;
    double dx = HUGE_VAL, dy = HUGE_VAL;
    for (int k = 0; k < n; ++k) {
        const GridPoint& p = points.points[std::size_t(k)];
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
        if (!sameCoordinate(p.x, x1)) dx = std::min(dx, std::fabs(p.x - x1));
        if (!sameCoordinate(p.y, y1)) dy = std::min(dy, std::fabs(p.y - y1));
    }
    points.xmin = xmin;
    points.xmax = xmax;
    points.ymin = ymin;
    points.ymax = ymax;
    points.dx = dx == HUGE_VAL ? kNoSpacing : dx;
    points.dy = dy == HUGE_VAL ? kNoSpacing : dy;
}

bool setLatticeSteps(PointSetRecord& points) {
    const double xrange = std::fabs(points.xmax - points.xmin);
    const double yrange = std::fabs(points.ymax - points.ymin);
    const double columns = std::round(xrange / points.dx);
    const double rows = std::round(yrange / points.dy);
    // (NaN fails too.)
    if (!(columns <= double(kMaxLatticeSteps) && rows <= double(kMaxLatticeSteps))) return false;
    points.xrange = xrange;
    points.yrange = yrange;
    points.lastColumn = int(columns);
    points.lastRow = int(rows);
    return true;
}

}  // namespace gm::grids
