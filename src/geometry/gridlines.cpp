#include "geometry/gridlines.h"

#include <cmath>

namespace gm::geometry {

double snapToGridLine(double t) {
    if (!std::isfinite(t)) return t;
    const double nearest = std::round(2.0 * t) / 2.0;
    return std::fabs(t - nearest) <= kOnLine ? nearest : t;
}

int compareCellLengths(double a, double b) {
    if (std::fabs(a - b) <= kOnLine) return 0;
    return a < b ? -1 : 1;
}

}  // namespace gm::geometry
