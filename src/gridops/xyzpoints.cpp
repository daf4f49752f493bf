#include "gridops/xyzpoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/charsets.h"
#include "core/freeform.h"
#include "core/tablelines.h"
#include "geometry/gridlines.h"
#include "platform/lineends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gm::gridops {

namespace {

// The file is taken in blocks of this size (a longer line grows the buffer, up to the room of
// the longest line and its line feed).
constexpr std::size_t kBlock = std::size_t(4) << 20;
constexpr std::size_t kMostHeld = std::size_t(kMaxPointLineBytes) + 1;

inline bool blankChar(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool blankLine(const char* b, const char* e) {
    while (b < e && blankChar(*b)) ++b;
    return b == e;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Whether [b, e) holds a line feed (eight bytes at a time).
inline bool holdsLineFeed(const char* b, const char* e) {
    for (; e - b >= 8; b += 8) {
        std::uint64_t w;
        std::memcpy(&w, b, 8);
        const std::uint64_t x = w ^ (kOnes * '\n');
        if ((x - kOnes) & ~x & (kOnes << 7)) return true;
    }
    for (; b < e; ++b)
        if (*b == '\n') return true;
    return false;
}

// How a pass over the blocks ended.
enum class BlocksRead { done, unreadable, lineTooLong };

// Calls on(begin, complete) for the whole lines of each block read from the unit's position on
// (at the end of the file the rest is a line too, with or without its line feed); stops when on
// returns false, when the file could not be read, or at a line longer than kMaxPointLineBytes
// (the lines before it were handed on). A CR that ends a line alone is made a line feed first, so
// that the lines handed on end in line feeds (after the CRs of a CRLF); CRs at the end of a block
// wait for the next one, and byte-order marks at a line's start are made blanks (a mark the
// block's end cuts waits too).
template <class OnBlock>
BlocksRead forEachBlock(platform::FileUnit& f, OnBlock&& on) {
    std::vector<char> buf(kBlock);
    std::size_t kept = 0;       // the unfinished last line of the previous block
    std::size_t undecided = 0;  // the CRs that end it, not yet known to end lines alone, or a mark cut
    bool undecidedAtLineStart = true;
    for (;;) {
        if (kept == buf.size()) {
            if (buf.size() >= kMostHeld) return BlocksRead::lineTooLong;
            buf.resize(std::min(buf.size() * 2, kMostHeld));
        }
        const std::size_t got = f.readBlock(buf.data() + kept, buf.size() - kept);
        const bool last = got == 0;
        if (last && !f.atEnd()) return BlocksRead::unreadable;
        // From the CRs (or the mark) that ended the previous block on: they are decided now.
        char* const end = buf.data() + kept + got;
        undecided = std::size_t(end - platform::linesReadyForBlocks(buf.data() + kept - undecided, end,
                                                                    undecidedAtLineStart, last));
        const char* const b = buf.data();
        const char* const e = end;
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
        if ((complete > b && !on(b, complete)) || last) return BlocksRead::done;
        kept = std::size_t(e - complete);
        std::memmove(buf.data(), complete, kept);
    }
}

// The lines of [b, e), which ends at a line end or the end of the file: the number of lines and
// of point lines. Line feeds and the other characters are found 64 bytes at a time.
struct LineCount {
    std::int64_t lines = 0;
    std::int64_t points = 0;
};
LineCount countLines(const char* b, const char* e) {
    LineCount c;
    bool held = false;  // the current line holds a character that is not blank
    auto line = [&](bool any) {
        ++c.lines;
        c.points += (held || any) ? 1 : 0;
        held = false;
    };
    const char* p = b;
#if defined(__SSE2__)
    for (; e - p >= 64; p += 64) {
        std::uint64_t feeds = 0, blanks = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i lf = _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
            const __m128i bl = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))),
                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), lf));
            feeds |= std::uint64_t(unsigned(_mm_movemask_epi8(lf))) << (16 * k);
            blanks |= std::uint64_t(unsigned(_mm_movemask_epi8(bl))) << (16 * k);
        }
        std::uint64_t others = ~blanks;
        while (feeds != 0) {
            const std::uint64_t below = (feeds & (0 - feeds)) - 1;  // the bytes before this line feed
            line((others & below) != 0);
            others &= ~below;
            feeds &= feeds - 1;
        }
        held = held || others != 0;
    }
#endif
    for (; p < e; ++p) {
        if (*p == '\n')
            line(false);
        else
            held = held || !blankChar(*p);
    }
    if (held) line(false);  // a last line without its line feed
    return c;
}

// A pass that stopped after `lines` whole lines at the line after them, unreadable or too long.
void noteEnd(BlocksRead end, std::int64_t lines, PointLinesRead& r) {
    if (end == BlocksRead::unreadable) r.badLine = lines + 1;
    if (end == BlocksRead::lineTooLong) r.longLine = lines + 1;
}

}  // namespace

PointLinesRead countPointLines(platform::FileUnit& f) {
    PointLinesRead r;
    std::int64_t lines = 0;
    const BlocksRead end = forEachBlock(f, [&](const char* b, const char* e) {
        const LineCount c = countLines(b, e);
        lines += c.lines;
        r.points += c.points;
        return true;
    });
    noteEnd(end, lines, r);
    return r;
}

PointLinesRead readPointLines(platform::FileUnit& f, grids::PointSetRecord& points, PointExtent* extent) {
    PointLinesRead r;
    points.points.clear();
    const std::int64_t room = std::int64_t(points.points.capacity());
    std::int64_t line = 0;
    const BlocksRead end = forEachBlock(f, [&](const char* b, const char* complete) {
        for (const char* p = b; p < complete;) {
            ++line;
            if (blankChar(*p) || *p == '\n') {
                const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(complete - p)));
                const char* le = nl != nullptr ? nl : complete;
                if (blankLine(p, le)) {
                    p = nl != nullptr ? nl + 1 : complete;
                    continue;
                }
            }
            // The scanner may look past the line's end (its fast path reads ahead); a value
            // found there (the line held fewer than three) shows as a line feed crossed.
            core::FreeFormScanner s(p, complete);
            double x = 0.0, y = 0.0;
            float z = 0.0f;
            const bool read = std::int64_t(points.points.size()) < room &&
                              s.scanDouble(x) == core::Scan::value && s.scanDouble(y) == core::Scan::value &&
                              s.scanFloat(z) == core::Scan::value && !holdsLineFeed(p, s.position()) &&
                              std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
            const char* q = s.position();
            // The line's end: a line read is looked at whole for a decimal comma or a ";".
            const char* from = read ? q : p;
            const char* nl =
                from < complete
                    ? static_cast<const char*>(std::memchr(from, '\n', std::size_t(complete - from)))
                    : nullptr;
            const char* le = nl != nullptr ? nl : complete;
            const std::size_t length = std::size_t(le - p);
            const bool separators =
                std::memchr(p, ',', length) != nullptr || std::memchr(p, ';', length) != nullptr;
            const std::string holds =
                separators ? core::decimalCommaOrSemicolon(std::string_view(p, length)) : std::string();
            if (!read || !holds.empty()) {
                r.badLine = line;
                r.badHolds = holds;
                while (le > p && blankChar(le[-1])) --le;
                r.badText.assign(p, le);
                core::cutInCharset(r.badText, {}, kShownPointLineBytes);
                return false;
            }
            grids::GridPoint& g = points.points.emplace_back();
            g.x = x;
            g.y = y;
            g.z = z;
            if (extent != nullptr) extent->add(x, y);
            // On to the next line (further values on this one are passed over).
            p = le < complete ? le + 1 : complete;
        }
        return true;
    });
    noteEnd(end, line, r);
    r.points = std::int64_t(points.points.size());
    points.count = int(r.points);
    return r;
}

bool PointExtent::Axis::onCoarseLattice(double v) const {
    const double t = (v - first) / coarse;
    return std::fabs(t - std::round(t)) <= 0.25;
}

double PointExtent::Axis::spacing(bool coarseLattice) const {
    const double s = coarse != HUGE_VAL && coarseLattice ? coarse : fine;
    return s == HUGE_VAL ? kNoSpacing : s;
}

void PointExtent::finish(grids::PointSetRecord& points) const {
    const int n = std::min<int>(points.count, int(points.points.size()));
    if (n < 1) return;
    // Where a coarse spacing stands beside a finer one, the points decide.
    bool xLattice = true, yLattice = true;
    if (x_.undecided() || y_.undecided()) {
        const grids::GridPoint* const p = points.points.data();
        for (int k = 0; k < n && (xLattice || yLattice); ++k) {
            xLattice = xLattice && x_.onCoarseLattice(p[k].x);
            yLattice = yLattice && y_.onCoarseLattice(p[k].y);
        }
    }
    // A finer spacing that would give far more cells than points is the scatter of the points,
    // not their lattice (coordinates with two decimals lie on a 0.01 lattice): the coarse
    // spacing stays, as it would above the threshold.
    auto positions = [](const Axis& a, bool coarseLattice) {
        return std::floor((a.highest - a.lowest) / a.spacing(coarseLattice)) + 1.0;
    };
    if ((x_.undecided() && !xLattice) || (y_.undecided() && !yLattice)) {
        if (positions(x_, xLattice) * positions(y_, yLattice) > kMaxCellsPerPoint * double(n)) {
            xLattice = xLattice || x_.undecided();
            yLattice = yLattice || y_.undecided();
        }
    }
    points.xmin = x_.lowest;
    points.xmax = x_.highest;
    points.ymin = y_.lowest;
    points.ymax = y_.highest;
    points.dx = x_.spacing(xLattice);
    points.dy = y_.spacing(yLattice);
}

void findPointExtent(grids::PointSetRecord& points, double xThreshold, double yThreshold) {
    PointExtent extent(xThreshold, yThreshold);
    const int n = std::min<int>(points.count, int(points.points.size()));
    for (int k = 0; k < n; ++k) extent.add(points.points[std::size_t(k)].x, points.points[std::size_t(k)].y);
    extent.finish(points);
}

bool setLatticeSteps(grids::PointSetRecord& points) {
    const double xrange = std::fabs(points.xmax - points.xmin);
    const double yrange = std::fabs(points.ymax - points.ymin);
    // In lattice steps as POINTSTOGRID places the points (snapped onto a step or a half step).
    const double columns = std::round(geometry::snapToGridLine(xrange / points.dx));
    const double rows = std::round(geometry::snapToGridLine(yrange / points.dy));
    // (NaN fails too.)
    if (!(columns <= double(kMaxLatticeSteps) && rows <= double(kMaxLatticeSteps))) return false;
    points.xrange = xrange;
    points.yrange = yrange;
    points.lastColumn = int(columns);
    points.lastRow = int(rows);
    return true;
}

StretchingPoint findStretchingPoint(const grids::PointSetRecord& points) {
    const int n = std::min<int>(points.count, int(points.points.size()));
    StretchingPoint found;
    if (n < 2) return found;
    const grids::GridPoint* const p = points.points.data();
    auto axis = [&](double grids::GridPoint::*coordinate) {
        int low = 0, high = 0;
        for (int k = 1; k < n; ++k) {
            if (p[k].*coordinate < p[low].*coordinate) low = k;
            if (p[k].*coordinate > p[high].*coordinate) high = k;
        }
        double nextLow = HUGE_VAL, nextHigh = -HUGE_VAL;
        for (int k = 0; k < n; ++k) {
            if (k != low) nextLow = std::min(nextLow, p[k].*coordinate);
            if (k != high) nextHigh = std::max(nextHigh, p[k].*coordinate);
        }
        const double belowOthers = nextLow - p[low].*coordinate;
        const double aboveOthers = p[high].*coordinate - nextHigh;
        if (belowOthers > found.beyond) found = {low, belowOthers};
        if (aboveOthers > found.beyond) found = {high, aboveOthers};
    };
    axis(&grids::GridPoint::x);
    axis(&grids::GridPoint::y);
    return found;
}

}  // namespace gm::gridops
