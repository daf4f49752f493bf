// Points files of x y z values and the lattice they span: the two passes over the file
// (counting, reading), the extent and spacing of the points, and the step counts of the grid
// that POINTSTOGRID then fills.
//
// A points file holds one point per line: x, y and z as free-form numbers (blanks, tabs or one
// comma between them; further values on the line are ignored). Its lines end in LF, CRs and a LF,
// or a CR alone (platform/lineends.h); a byte-order mark before its first line is passed over (the
// file unit starts after it). Lines that hold nothing but blanks, tabs or carriage returns are
// passed over by both passes, so blank lines, a trailing blank line and CRLF line ends neither
// lose nor invent points. Every other line must hold the three numbers, x and y finite.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "grids/gridchecks.h"
#include "platform/files.h"

namespace gm::gridops {

// The spacing of an axis on which no point differs from the first one.
inline constexpr double kNoSpacing = 9999.0;

// Two coordinates closer than this fraction of their magnitude (at least 1) are the same
// lattice line: only larger differences count as spacing. It absorbs the rounding of decimal
// text to binary and nothing else, so a lattice of any spacing (0.25, 0.5, 0.6, ...) is found.
inline constexpr double kSameCoordinate = 1e-9;

// A spacing finer than the scatter threshold is taken only when its grid holds at most this
// many cells per point.
inline constexpr double kMaxCellsPerPoint = 16.0;

// The largest row or column step count of a points grid (one less than the largest grid size
// an int holds).
inline constexpr std::int64_t kMaxLatticeSteps = 2147483646;

// A lattice of more cells than this for each point is no survey: a stray point stretches it.
inline constexpr double kMaxLatticeCellsPerPoint = 1000.0;

// The longest line of a points file, in bytes without its line end. A point line holds a few
// dozen; a file without any line end would otherwise be held whole as one line.
inline constexpr std::int64_t kMaxPointLineBytes = std::int64_t(64) << 20;

// The point that stretches the extent of points.points[0 .. count-1] most: of the points that
// hold a lowest or highest coordinate, the one lying furthest beyond the extent of the others.
// index: 0-based (0 with fewer than two points); beyond: that distance.
struct StretchingPoint {
    int index = 0;
    double beyond = 0.0;
};
StretchingPoint findStretchingPoint(const grids::PointSetRecord& points);

// What a pass over a points file found: the number of point lines (counting pass) or points read
// (reading pass), and 0 or the 1-based number of the line (counted from where the pass began,
// blank lines included) that stopped it: badLine, or longLine for a line longer than
// kMaxPointLineBytes (both passes stop at one).
// badText: the text of a badLine of the reading pass that could be read (without its line end and
// trailing blanks, up to kShownPointLineBytes characters), empty otherwise.
// badHolds: what a badLine holds that the reading takes for separators, a decimal comma or a ";"
// (core::decimalCommaOrSemicolon), empty otherwise.
struct PointLinesRead {
    std::int64_t points = 0;
    std::int64_t badLine = 0;
    std::int64_t longLine = 0;
    std::string badText;
    std::string badHolds;
};

// The longest part of a points line that a message shows.
inline constexpr std::size_t kShownPointLineBytes = 1000;

// Counting pass: the number of point lines (lines that are not blank) from the unit's position
// to the end of the file. badLine: a line at which the file could not be read.
PointLinesRead countPointLines(platform::FileUnit& f);

// Gathers the extent and spacing of points as they come (see findPointExtent).
class PointExtent {
public:
    PointExtent(double xThreshold, double yThreshold) : x_{xThreshold}, y_{yThreshold} {}
    void add(double x, double y) {
        x_.add(x);
        y_.add(y);
    }
    // Sets xmin, xmax, ymin, ymax, dx and dy of the points added, which are points.points.
    void finish(grids::PointSetRecord& points) const;

private:
    struct Axis {
        double threshold;
        bool started = false;
        double first = 0.0;                             // the first point's coordinate
        double lowest = HUGE_VAL, highest = -HUGE_VAL;  // (coordinates beyond 9e29 too)
        double fine = HUGE_VAL, coarse = HUGE_VAL;
        void add(double v) {
            if (!started) {
                first = v;
                started = true;
            }
            lowest = v < lowest ? v : lowest;
            highest = v > highest ? v : highest;
            const double d = std::fabs(v - first);
            // A difference is a spacing when it exceeds kSameCoordinate of the magnitudes.
            const double scale = std::fabs(v) > std::fabs(first) ? std::fabs(v) : std::fabs(first);
            const bool spacing = d > kSameCoordinate * (scale > 1.0 ? scale : 1.0);
            fine = spacing && d < fine ? d : fine;
            coarse = d > threshold && d < coarse ? d : coarse;
        }
        bool onCoarseLattice(double v) const;
        bool undecided() const { return coarse != HUGE_VAL && coarse != fine; }
        double spacing(bool coarseLattice) const;
    };
    Axis x_, y_;
};

// Reading pass from the unit's position: the x, y and z of each point line appended to
// points.points (emptied first; its capacity, which the caller has reserved with the count of
// the counting pass, is the room for points), each point also added to `extent` when given;
// points.count becomes the number of points read. badLine: the first point line that does not
// hold three numbers (x and y finite), one that holds a decimal comma or a ";" (which would be
// read as separators, cutting a number short), a line that would hold a point beyond the room,
// or a line at which the file could not be read.
PointLinesRead readPointLines(platform::FileUnit& f, grids::PointSetRecord& points,
                              PointExtent* extent = nullptr);

// Extent and spacing of points.points[0 .. count-1] (count >= 1): xmin, xmax, ymin, ymax, and
// the spacing dx (dy likewise, with yThreshold), from x1, the first point's x:
//   - the coarse spacing D is the smallest |x - x1| above xThreshold (differences up to the
//     threshold are taken as scatter about a lattice position);
//   - the fine spacing d is the smallest |x - x1| that is a spacing at all (kSameCoordinate);
//   - dx is D when every point lies within a quarter of D of a lattice position x1 + k D (a
//     lattice, perhaps with scattered points), otherwise d: a lattice finer than the threshold
//     (0.25, 0.5, ...) is found as it is. With no difference above the threshold dx is d.
//   - but where d would give a grid of more than kMaxCellsPerPoint cells a point, D stays:
//     such a d is the scatter of points about a coarser lattice, not a lattice.
// kNoSpacing when no point differs from the first one on that axis.
void findPointExtent(grids::PointSetRecord& points, double xThreshold, double yThreshold);

// The ranges xmax - xmin and ymax - ymin and the step counts round(xrange / dx) and
// round(yrange / dy): every point's nearest lattice position then lies inside the grid of
// lastRow + 1 rows and lastColumn + 1 columns. False (nothing set) when a step count would exceed
// kMaxLatticeSteps.
bool setLatticeSteps(grids::PointSetRecord& points);

}  // namespace gm::gridops
