#include "gridops/cellrules.h"

#include "geometry/regionwalk.h"
#include "platform/parallel.h"

namespace gm::gridops {

namespace {
void checkLength(std::size_t have, std::size_t need, std::string_view tag) {
    if (have < need) geometry::detail::geometryMisuse(tag);
}

// a[c] = rule(a[c], b[c]) over the cells of a.
template <class Rule>
void replaceWithRule(std::span<float> a, std::span<const float> b, std::string_view tag, Rule rule) {
    const std::size_t n = a.size();
    checkLength(b.size(), n, tag);
    float* __restrict pa = a.data();
    const float* __restrict pb = b.data();
    for (std::size_t c = 0; c < n; ++c) pa[c] = rule(pa[c], pb[c]);
}
// Folds one input into result (and source): a valid value that takes the cell by the rule
// replaces it and records k.
// Cells [0, n) of one piece. Branch-free, so that the loop vectorises.
template <class Takes>
void foldPiece(const float* __restrict in, float* __restrict res, float* __restrict src, std::size_t n,
               float nodata, float k, Takes takes) {
    if (src != nullptr) {
        for (std::size_t c = 0; c < n; ++c) {
            const float v = in[c];
            const float r = res[c];
            const float s = src[c];
            const bool t = (v != nodata) & takes(v, r);
            res[c] = t ? v : r;
            src[c] = t ? k : s;
        }
    } else {
        for (std::size_t c = 0; c < n; ++c) {
            const float v = in[c];
            const float r = res[c];
            const bool t = (v != nodata) & takes(v, r);
            res[c] = t ? v : r;
        }
    }
}

template <class Takes>
void foldCells(std::span<const float> input, float nodata, std::span<float> result, std::span<float> source,
               float k, std::string_view tag, Takes takes) {
    const std::size_t n = input.size();
    checkLength(result.size(), n, tag);
    if (!source.empty()) checkLength(source.size(), n, tag);
    const float* in = input.data();
    float* res = result.data();
    float* src = source.empty() ? nullptr : source.data();
    // Pieces of a million cells or more go to the cores.
    platform::parallelRanges(int64_t(n), int64_t(1) << 20, [=](int64_t from, int64_t to) {
        foldPiece(in + from, res + from, src ? src + from : nullptr, std::size_t(to - from), nodata, k,
                  takes);
    });
}
}  // namespace

void foldMaximumCells(std::span<const float> input, float nodata, std::span<float> result,
                      const grids::NoDataMark& resultMark, std::span<float> source, float k) {
    foldCells(input, nodata, result, source, k, "foldMaximumCells",
              [mark = resultMark](float v, float r) { return (v > r) | mark.isMarkAbove(r); });
}

void foldMinimumCells(std::span<const float> input, float nodata, std::span<float> result, float resultNodata,
                      std::span<float> source, float k) {
    foldCells(input, nodata, result, source, k, "foldMinimumCells",
              [resultNodata](float v, float r) { return (r == resultNodata) | (v < r); });
}

// The loops below are branch-free (selects, not jumps), so that the compiler vectorises them;
// the arrays of one call never overlap.

int64_t countWetCells(std::span<const float> values, float nodata) {
    const float* __restrict v = values.data();
    const std::size_t n = values.size();
    int64_t count = 0;
    for (std::size_t c = 0; c < n; ++c) count += v[c] != nodata;
    return count;
}

int64_t countWetCellsAbove(std::span<const float> values, float nodata, float cutoff) {
    const float* __restrict v = values.data();
    const std::size_t n = values.size();
    int64_t count = 0;
    for (std::size_t c = 0; c < n; ++c) count += (v[c] != nodata) & (v[c] > cutoff);
    return count;
}

void differenceCells(std::span<float> a, float nodataA, std::span<float> b, float nodataB,
                     DifferenceRule rule, float outNodata) {
    switch (rule) {
        case DifferenceRule::wetDry: {
            const std::size_t n = a.size();
            checkLength(b.size(), n, "differenceCells");
            float* __restrict pa = a.data();
            float* __restrict pb = b.data();
            for (std::size_t c = 0; c < n; ++c) {
                const float va = pa[c], vb = pb[c];
                const bool hasA = va != nodataA, hasB = vb != nodataB;
                pa[c] = (hasA & hasB) ? va - vb : outNodata;
                pb[c] = (hasA & !hasB) ? kWetInFirstOnly : (!hasA & hasB) ? kWetInSecondOnly : outNodata;
            }
            break;
        }
        case DifferenceRule::change:
            replaceWithRule(a, b, "differenceCells", [=](float va, float vb) {
                const bool hasA = va != nodataA, hasB = vb != nodataB;
                const float d = hasA ? (hasB ? va - vb : va) : -vb;
                return (hasA | hasB) ? d : outNodata;
            });
            break;
        case DifferenceRule::noWetDry:
            replaceWithRule(a, b, "differenceCells", [=](float va, float vb) {
                return ((va != nodataA) & (vb != nodataB)) ? va - vb : outNodata;
            });
            break;
    }
}

void productCells(std::span<float> a, float nodataA, std::span<const float> b, float nodataB,
                  float outNodata) {
    replaceWithRule(a, b, "productCells", [=](float va, float vb) {
        return ((va != nodataA) & (vb != nodataB)) ? va * vb : outNodata;
    });
}

void fuzzyCountCells(std::span<const float> input, float nodata, std::span<float> counts) {
    const std::size_t n = input.size();
    checkLength(counts.size(), n, "fuzzyCountCells");
    const float* __restrict in = input.data();
    float* __restrict pc = counts.data();
    for (std::size_t c = 0; c < n; ++c) pc[c] += in[c] != nodata ? 1.0f : 0.0f;
}

void fuzzyFractionCells(std::span<float> counts, int nFiles, float outNodata) {
    if (nFiles <= 0) geometry::detail::geometryMisuse("fuzzyFractionCells");
    const float files = static_cast<float>(nFiles);
    float* __restrict pc = counts.data();
    const std::size_t n = counts.size();
    for (std::size_t c = 0; c < n; ++c) pc[c] = pc[c] != 0.0f ? pc[c] / files : outNodata;
}

}  // namespace gm::gridops
