/*
 * Per-cell kernels over float arrays: counting cells that hold a value other than a nodata value,
 * differencing and multiplying two arrays under nodata rules, and counting across files which
 * cells hold a value, then turning those counts into fractions. Every loop runs over the length of
 * the first input. Second inputs and outputs that are shorter are refused through
 * detail::geometryMisuse; longer ones are accepted and their extra cells are left alone.
 * fuzzyCountCells adds into counts, so the caller starts counts at zero, calls it once per file
 * and then calls fuzzyFractionCells once.
 */
#include "grids/cellrules.h"

#include "grids/regionwalk.h"

namespace gm::grids {

namespace {
// Only a shorter array is refused; a longer one passes.
void checkLength(std::size_t have, std::size_t need, std::string_view tag) {
    if (have < need) detail::geometryMisuse(tag);
}

// out[c] = rule(a[c], b[c]) over the cells of a.
template <class Rule>
void pairCells(std::span<const float> a, std::span<const float> b, std::span<float> out,
               std::string_view tag, Rule rule) {
    const std::size_t n = a.size();
    checkLength(b.size(), n, tag);
    checkLength(out.size(), n, tag);
    const float* __restrict pa = a.data();
    const float* __restrict pb = b.data();
    float* __restrict po = out.data();
    for (std::size_t c = 0; c < n; ++c) po[c] = rule(pa[c], pb[c]);
}
}  // namespace

// The loops below are branch-free (selects, not jumps), so that the compiler vectorises them;
// the arrays of one call never overlap.

int64_t countWetCells(std::span<const float> values, float nodata) {
    const float* __restrict v = values.data();
    const std::size_t n = values.size();
    int64_t count = 0;
    // The comparison yields 0 or 1. A NaN cell differs from any nodata, NaN included, so it is
    // counted.
    for (std::size_t c = 0; c < n; ++c) count += v[c] != nodata;
    return count;
}

int64_t countWetCellsAbove(std::span<const float> values, float nodata, float cutoff) {
    const float* __restrict v = values.data();
    const std::size_t n = values.size();
    int64_t count = 0;
    // The bitwise & keeps both tests without a jump. A nodata cell is never counted, even when
    // nodata lies above cutoff.
    for (std::size_t c = 0; c < n; ++c) count += (v[c] != nodata) & (v[c] > cutoff);
    return count;
}

void differenceCells(std::span<const float> a, float nodataA, std::span<const float> b, float nodataB,
                     DifferenceRule rule, float outNodata, std::span<float> diff,
                     std::span<float> wetDry) {
    switch (rule) {
    // diff holds a - b where both cells hold values. wetDry marks the cells that hold a value in
    // only one input, and holds outNodata elsewhere.
    case DifferenceRule::wetDry: {
        const std::size_t n = a.size();
        checkLength(b.size(), n, "differenceCells");
        checkLength(diff.size(), n, "differenceCells");
        checkLength(wetDry.size(), n, "differenceCells");
        const float* __restrict pa = a.data();
        const float* __restrict pb = b.data();
        float* __restrict pd = diff.data();
        float* __restrict pw = wetDry.data();
        for (std::size_t c = 0; c < n; ++c) {
            const float va = pa[c], vb = pb[c];
            const bool hasA = va != nodataA, hasB = vb != nodataB;
            pd[c] = (hasA & hasB) ? va - vb : outNodata;
            // For example, va = 2 with vb equal to nodataB gives diff outNodata and wetDry
            // kWetInFirstOnly.
            pw[c] = (hasA & !hasB) ? kWetInFirstOnly : (!hasA & hasB) ? kWetInSecondOnly : outNodata;
        }
        break;
    }
    case DifferenceRule::change:
        pairCells(a, b, diff, "differenceCells", [=](float va, float vb) {
            const bool hasA = va != nodataA, hasB = vb != nodataB;
            // A missing side counts as 0: a = 5 with b missing gives 5, a missing with b = 3 gives
            // -3, and both missing gives outNodata.
            const float d = hasA ? (hasB ? va - vb : va) : -vb;
            return (hasA | hasB) ? d : outNodata;
        });
        break;
    case DifferenceRule::noWetDry:
        pairCells(a, b, diff, "differenceCells", [=](float va, float vb) {
            return ((va != nodataA) & (vb != nodataB)) ? va - vb : outNodata;
        });
        break;
    }
}

void productCells(std::span<const float> a, float nodataA, std::span<const float> b, float nodataB,
                  float outNodata, std::span<float> product) {
    pairCells(a, b, product, "productCells", [=](float va, float vb) {
        return ((va != nodataA) & (vb != nodataB)) ? va * vb : outNodata;
    });
}

void fuzzyCountCells(std::span<const float> input, float nodata, std::span<float> counts) {
    const std::size_t n = input.size();
    checkLength(counts.size(), n, "fuzzyCountCells");
    const float* __restrict in = input.data();
    float* __restrict pc = counts.data();
    // Adds 1 for each cell that holds a value. A cell holding values in 2 of 3 files ends at 2.
    for (std::size_t c = 0; c < n; ++c) pc[c] += in[c] != nodata ? 1.0f : 0.0f;
}

void fuzzyFractionCells(std::span<float> counts, int nFiles, float outNodata) {
    if (nFiles <= 0) detail::geometryMisuse("fuzzyFractionCells");
    const float files = static_cast<float>(nFiles);
    float* __restrict pc = counts.data();
    const std::size_t n = counts.size();
    // 2 of 4 files gives 0.5. A cell that held no value in any file becomes outNodata.
    for (std::size_t c = 0; c < n; ++c) pc[c] = pc[c] != 0.0f ? pc[c] / files : outNodata;
}

}  // namespace gm::grids
