#include "gridops/transforms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geometry/regionwalk.h"
#include "gridops/notedcells.h"

namespace gm::gridops {

namespace {
void checkSameLength(std::size_t a, std::size_t b, std::string_view routine) {
    if (a != b) geometry::detail::geometryMisuse(routine);
}
}  // namespace

void cutoffFilter(std::span<const float> values, float cutoff, float nodataOut, std::span<float> out) {
    checkSameLength(values.size(), out.size(), "cutoffFilter");
    const float* __restrict in = values.data();
    float* __restrict res = out.data();
    const std::size_t n = values.size();
    for (std::size_t c = 0; c < n; ++c) {
        const float v = in[c];
        res[c] = v >= cutoff ? v : nodataOut;
    }
}

void cutoffFilter(std::span<const float> test, const grids::NoDataMark& testNodata, float cutoff,
                  std::span<const float> values, float valuesNodata, float nodataOut, std::span<float> out,
                  const grids::CellNotes& notes) {
    checkSameLength(test.size(), values.size(), "cutoffFilter");
    checkSameLength(test.size(), out.size(), "cutoffFilter");
    const float* __restrict t = test.data();
    const float* __restrict in = values.data();
    float* __restrict res = out.data();
    const grids::NoDataMark mark = testNodata;
    const std::size_t n = test.size();
    formCells(n, notes, [=](std::size_t c) {
        const float v = in[c];
        const bool kept = (t[c] >= cutoff) & !mark.isMarkAbove(t[c]) & (v != valuesNodata);
        res[c] = kept ? v : nodataOut;
        return kept & (v == nodataOut);
    });
}

void linearTransform(std::span<const float> values, float nodata, float m, float c, std::span<float> out,
                     const grids::CellNotes& notes) {
    checkSameLength(values.size(), out.size(), "linearTransform");
    const float* __restrict in = values.data();
    float* __restrict res = out.data();
    const std::size_t n = values.size();
    // Per block of cells: every cell first (two roundings to single precision; the build never
    // contracts them into one), then the NODATA cells put back. Two plain loops vectorise where
    // one loop with the test would not, and the block stays in the first-level cache.
    constexpr std::size_t kBlock = 2048;
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t end = std::min(n, start + kBlock);
        for (std::size_t k = start; k < end; ++k) {
            const float product = in[k] * m;
            res[k] = product + c;
        }
        for (std::size_t k = start; k < end; ++k) res[k] = in[k] != nodata ? res[k] : nodata;
        // A value that the transform took onto the NODATA value is noted.
        if (!notes) continue;
        bool any = false;
        for (std::size_t k = start; k < end; ++k) any |= (in[k] != nodata) & (res[k] == nodata);
        if (!any) continue;
        for (std::size_t k = start; k < end; ++k)
            if ((in[k] != nodata) & (res[k] == nodata)) notes.note(k);
    }
}

void floodExtent(std::span<const float> values, float nodata, std::span<float> out,
                 const grids::CellNotes& notes) {
    checkSameLength(values.size(), out.size(), "floodExtent");
    const float* __restrict in = values.data();
    float* __restrict res = out.data();
    const std::size_t n = values.size();
    // With a NODATA value of 1 every wet cell is noted.
    const bool wetIsNodata = nodata == 1.0f;
    formCells(n, notes, [=](std::size_t c) {
        const float v = in[c];
        // NaN (a cell, or the NODATA_value as GDAL writes it) is no wet depth.
        const bool dry = (v == nodata) | !(std::fabs(v) >= kExtentWetDepth);
        res[c] = dry ? nodata : 1.0f;
        return !dry & wetIsNodata;
    });
}

}  // namespace gm::gridops
