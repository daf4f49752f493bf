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

namespace {

// The spacings of one axis: the fine one and the one above the scatter threshold.
struct AxisSpacing {
    double first = 0.0;      // the first point's coordinate
    double threshold = 0.0;
    double fine = HUGE_VAL;
    double coarse = HUGE_VAL;
    void add(double v) {
        const double d = std::fabs(v - first);
        if (!sameCoordinate(v, first)) fine = std::min(fine, d);
        if (d > threshold) coarse = std::min(coarse, d);
    }
    // Whether v lies within a quarter of the coarse spacing of a coarse lattice position.
    bool onCoarseLattice(double v) const {
        const double t = (v - first) / coarse;
        return std::fabs(t - std::round(t)) <= 0.25;
    }
    // Whether the choice between the two depends on where the points lie.
    bool undecided() const { return coarse != HUGE_VAL && coarse != fine; }
    double spacing(bool coarseLattice) const {
        const double s = coarse != HUGE_VAL && coarseLattice ? coarse : fine;
        return s == HUGE_VAL ? kNoSpacing : s;
    }
};

}  // namespace

void findPointExtent(PointSetRecord& points, double xThreshold, double yThreshold) {
    const int n = std::min<int>(points.count, int(points.points.size()));
    if (n < 1) return;
    const GridPoint* const p = points.points.data();
    AxisSpacing x{p[0].x, xThreshold};
    AxisSpacing y{p[0].y, yThreshold};
    double xmin = 9.0e29, xmax = -9.0e29, ymin = 9.0e29, ymax = -9.0e29;
    for (int k = 0; k < n; ++k) {
        xmin = std::min(xmin, p[k].x);
        xmax = std::max(xmax, p[k].x);
        ymin = std::min(ymin, p[k].y);
        ymax = std::max(ymax, p[k].y);
        x.add(p[k].x);
        y.add(p[k].y);
    }
    bool xLattice = true, yLattice = true;
    if (x.undecided() || y.undecided()) {
        for (int k = 0; k < n && (xLattice || yLattice); ++k) {
            xLattice = xLattice && x.onCoarseLattice(p[k].x);
            yLattice = yLattice && y.onCoarseLattice(p[k].y);
        }
    }
    points.xmin = xmin;
    points.xmax = xmax;
    points.ymin = ymin;
    points.ymax = ymax;
    points.dx = x.spacing(xLattice);
    points.dy = y.spacing(yLattice);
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
