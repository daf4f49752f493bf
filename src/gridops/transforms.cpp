#include "gridops/transforms.h"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "geometry/regionwalk.h"
#include "grids/valuenotes.h"

namespace gm::gridops {

namespace {
void checkSameLength(std::size_t a, std::size_t b, std::string_view routine) {
    if (a != b) geometry::detail::geometryMisuse(routine);
}
}  // namespace

void cutoffFilter(std::span<const float> values, float cutoff, float nodataOut, grids::CellRun out) {
    checkSameLength(values.size(), out.size(), "cutoffFilter");
    const float* in = values.data();
    // A cell that keeps nodataOut holds no value: the input's NODATA value passes as no data.
    grids::OutputCells::anew(out, nodataOut).form([=](std::size_t c, float) {
        const float v = in[c];
        const bool kept = v >= cutoff;
        return grids::Formed{kept ? v : nodataOut, bool(kept & (v != nodataOut))};
    });
}

void cutoffFilter(std::span<const float> test, const grids::NoDataMark& testNodata, float cutoff,
                  std::span<const float> values, float valuesNodata, float nodataOut, grids::CellRun out) {
    checkSameLength(test.size(), values.size(), "cutoffFilter");
    checkSameLength(test.size(), out.size(), "cutoffFilter");
    const float* t = test.data();
    const float* in = values.data();
    const grids::NoDataMark mark = testNodata;
    grids::OutputCells::anew(out, nodataOut).form([=](std::size_t c, float) {
        const float v = in[c];
        const bool kept = (t[c] >= cutoff) & !mark.isMarkAbove(t[c]) & (v != valuesNodata);
        return grids::Formed{kept ? v : nodataOut, kept};
    });
}

void linearTransform(std::span<const float> values, float nodata, float m, float c, grids::CellRun out) {
    checkSameLength(values.size(), out.size(), "linearTransform");
    const float* in = values.data();
    // Two roundings to single precision: the build never contracts them into one.
    grids::OutputCells::anew(out, nodata).form([=](std::size_t k, float) {
        const float x = in[k];
        const float product = x * m;
        const float y = product + c;
        const bool value = x != nodata;
        return grids::Formed{grids::pick(value, y, nodata), value};
    });
}

void floodExtent(std::span<const float> values, float nodata, grids::CellRun out) {
    checkSameLength(values.size(), out.size(), "floodExtent");
    const float* in = values.data();
    // With a NODATA value of 1 every wet cell is noted.
    grids::OutputCells::anew(out, nodata).form([=](std::size_t c, float) {
        const float v = in[c];
        // NaN (a cell, or the NODATA_value as GDAL writes it) is no wet depth.
        const bool dry = (v == nodata) | !(std::fabs(v) >= kExtentWetDepth);
        return grids::Formed{dry ? nodata : 1.0f, !dry};
    });
}

}  // namespace gm::gridops
