#include "grids/nodatamark.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "grids/grid.h"
#include "platform/parallel.h"

namespace gm::grids {

namespace {
// Pieces of a million cells or more go to the cores.
constexpr int64_t kGrain = int64_t(1) << 20;
}  // namespace

float markerOfHeader(float marker) {
    if (!(std::fabs(marker) >= kRoundedExtremeFrom) || std::isinf(marker)) return marker;
    return std::signbit(marker) ? -kFloatExtreme : kFloatExtreme;
}

void takeRoundedExtremeCells(Grid& values, float nodata) {
    if (std::fabs(nodata) != kFloatExtreme) return;
    // The cells beyond the bound on the marker's side: below -bound for -extreme, above +bound.
    float* cells = values.data();
    platform::parallelRanges(values.size(), kGrain, platform::kNoScratch, [=](int64_t from, int64_t to) {
        float* __restrict v = cells;
        for (int64_t k = from; k < to; ++k) v[k] = readsAsMarker(v[k], nodata) ? nodata : v[k];
    });
}

NoDataMark noDataMark(const Grid& values, float nodata) {
    if (!(nodata > 0.0f)) return NoDataMark(nodata);
    std::atomic<bool> valueAtOrAbove{false};
    const float* cells = values.data();
    platform::parallelRanges(values.size(), kGrain, platform::kNoScratch, [&](int64_t from, int64_t to) {
        const float* __restrict v = cells;
        bool found = false;
        for (int64_t k = from; k < to; ++k) found |= (v[k] != nodata) & !(v[k] < nodata);
        if (found) valueAtOrAbove.store(true, std::memory_order_relaxed);
    });
    return NoDataMark(nodata, !valueAtOrAbove.load());
}

}  // namespace gm::grids
