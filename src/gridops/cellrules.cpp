#include "gridops/cellrules.h"

#include <algorithm>

#include "geometry/regionwalk.h"
#include "gridops/notedcells.h"
#include "platform/parallel.h"

namespace gm::gridops {

namespace {
void checkLength(std::size_t have, std::size_t need, std::string_view tag) {
    if (have < need) geometry::detail::geometryMisuse(tag);
}

// a[c] = rule(a[c], b[c]) over the cells of a: rule sets the result and says whether it is a
// value. A value equal to outNodata is noted.
template <class Rule>
void replaceWithRule(std::span<float> a, std::span<const float> b, std::string_view tag, float outNodata,
                     const grids::CellNotes& notes, Rule rule) {
    const std::size_t n = a.size();
    checkLength(b.size(), n, tag);
    float* __restrict pa = a.data();
    const float* __restrict pb = b.data();
    formCells(n, notes, [=](std::size_t c) {
        float r;
        const bool value = rule(pa[c], pb[c], r);
        pa[c] = r;
        return value & (r == outNodata);
    });
}

// Folds one input into result (and source): a valid value that takes the cell by the rule
// (takes(v, r, c)) replaces it and records k; with kRecord, took[c] says whether it took it.
// Cells [0, n) of one piece. Branch-free, so that the loop vectorises.
template <bool kRecord, class Takes>
void foldPiece(const float* __restrict in, float* __restrict res, float* __restrict src,
               unsigned char* __restrict took, std::size_t n, float nodata, float k, Takes takes) {
    if (src != nullptr) {
        for (std::size_t c = 0; c < n; ++c) {
            const float v = in[c];
            const float r = res[c];
            const float s = src[c];
            const bool t = (v != nodata) & takes(v, r, c);
            res[c] = t ? v : r;
            src[c] = t ? k : s;
            if constexpr (kRecord) took[c] = t;
        }
    } else {
        for (std::size_t c = 0; c < n; ++c) {
            const float v = in[c];
            const float r = res[c];
            const bool t = (v != nodata) & takes(v, r, c);
            res[c] = t ? v : r;
            if constexpr (kRecord) took[c] = t;
        }
    }
}

// The same, a block at a time, noting a value taken that equals notes.marker on notes.result, and
// every cell taken on notes.source when k equals it.
template <class Takes>
void foldPieceNoting(const float* in, float* res, float* src, std::size_t n, float nodata, float k,
                     Takes takes, const FoldNotes& notes) {
    const bool sourceTaken = src != nullptr && notes.source && k == notes.marker;
    constexpr std::size_t kBlock = 1024;
    unsigned char took[kBlock];
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t m = std::min(kBlock, n - start);
        foldPiece<true>(in + start, res + start, src ? src + start : nullptr, took, m, nodata, k,
                        [&](float v, float r, std::size_t c) { return takes(v, r, start + c); });
        for (std::size_t c = 0; c < m; ++c) {
            if (!took[c]) continue;
            if (in[start + c] == notes.marker) notes.result.note(start + c);
            if (sourceTaken) notes.source.note(start + c);
        }
    }
}

template <class Takes>
void foldCells(std::span<const float> input, float nodata, std::span<float> result, std::span<float> source,
               float k, std::string_view tag, const FoldNotes& notes, Takes takes) {
    const std::size_t n = input.size();
    checkLength(result.size(), n, tag);
    if (!source.empty()) checkLength(source.size(), n, tag);
    const float* in = input.data();
    float* res = result.data();
    float* src = source.empty() ? nullptr : source.data();
    // Pieces of a million cells or more go to the cores.
    platform::parallelRanges(int64_t(n), int64_t(1) << 20, [=, &notes](int64_t from, int64_t to) {
        const std::size_t at = std::size_t(from);
        const std::size_t m = std::size_t(to - from);
        auto piece = [&](float v, float r, std::size_t c) { return takes(v, r, at + c); };
        if (notes.result || notes.source) {
            const FoldNotes here{notes.marker, notes.result.from(at), notes.source.from(at)};
            foldPieceNoting(in + at, res + at, src ? src + at : nullptr, m, nodata, k, piece, here);
        } else {
            foldPiece<false>(in + at, res + at, src ? src + at : nullptr, nullptr, m, nodata, k, piece);
        }
    });
}

// Folds into a result whose cells start empty at a marker (empty(r): r is that marker): a cell
// is empty while it holds it and is not noted as a value equal to it (taken from an input whose
// own NODATA value differs). takes(v, r, isEmpty) decides whether v takes the cell. The notes are
// asked only when the result has some (they are not in the vectorised loop otherwise).
template <class Empty, class Takes>
void foldIntoEmpty(std::span<const float> input, float nodata, std::span<float> result,
                   std::span<float> source, float k, std::string_view tag, const FoldNotes& notes,
                   Empty empty, Takes takes) {
    if (notes.result.anyNoted()) {
        const grids::CellNotes held = notes.result;
        foldCells(input, nodata, result, source, k, tag, notes,
                  [=](float v, float r, std::size_t c) { return takes(v, r, empty(r) & !held.noted(c)); });
        return;
    }
    foldCells(input, nodata, result, source, k, tag, notes,
              [=](float v, float r, std::size_t) { return takes(v, r, empty(r)); });
}
}  // namespace

void foldMaximumCells(std::span<const float> input, float nodata, std::span<float> result,
                      const grids::NoDataMark& resultMark, std::span<float> source, float k,
                      const FoldNotes& notes) {
    const auto greater = [](float v, float r, bool isEmpty) { return (v > r) | isEmpty; };
    // Under a marker taken for the lowest value, no value below it takes the cell: none is empty.
    if (!resultMark.aboveValues) {
        foldCells(input, nodata, result, source, k, "foldMaximumCells", notes,
                  [=](float v, float r, std::size_t) { return greater(v, r, false); });
        return;
    }
    foldIntoEmpty(
        input, nodata, result, source, k, "foldMaximumCells", notes,
        [mark = resultMark](float r) { return mark.isMarkAbove(r); }, greater);
}

void foldMinimumCells(std::span<const float> input, float nodata, std::span<float> result, float resultNodata,
                      std::span<float> source, float k, const FoldNotes& notes) {
    foldIntoEmpty(
        input, nodata, result, source, k, "foldMinimumCells", notes,
        [resultNodata](float r) { return r == resultNodata; },
        [](float v, float r, bool isEmpty) { return (v < r) | isEmpty; });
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
                     DifferenceRule rule, float outNodata, const grids::CellNotes& differenceNotes,
                     const grids::CellNotes& wetDryNotes) {
    switch (rule) {
        case DifferenceRule::wetDry: {
            const std::size_t n = a.size();
            checkLength(b.size(), n, "differenceCells");
            float* __restrict pa = a.data();
            float* __restrict pb = b.data();
            formCellsOfTwo(n, differenceNotes, wetDryNotes, [=](std::size_t c) {
                const float va = pa[c], vb = pb[c];
                const bool hasA = va != nodataA, hasB = vb != nodataB;
                const float d = (hasA & hasB) ? va - vb : outNodata;
                const float w = (hasA & !hasB)   ? kWetInFirstOnly
                                : (!hasA & hasB) ? kWetInSecondOnly
                                                 : outNodata;
                pa[c] = d;
                pb[c] = w;
                return unsigned((hasA & hasB) & (d == outNodata)) |
                       (unsigned((hasA != hasB) & (w == outNodata)) << 1);
            });
            break;
        }
        case DifferenceRule::change:
            replaceWithRule(a, b, "differenceCells", outNodata, differenceNotes,
                            [=](float va, float vb, float& r) {
                                const bool hasA = va != nodataA, hasB = vb != nodataB;
                                const float d = hasA ? (hasB ? va - vb : va) : -vb;
                                r = (hasA | hasB) ? d : outNodata;
                                return hasA | hasB;
                            });
            break;
        case DifferenceRule::noWetDry:
            replaceWithRule(a, b, "differenceCells", outNodata, differenceNotes,
                            [=](float va, float vb, float& r) {
                                const bool both = (va != nodataA) & (vb != nodataB);
                                r = both ? va - vb : outNodata;
                                return both;
                            });
            break;
    }
}

void productCells(std::span<float> a, float nodataA, std::span<const float> b, float nodataB, float outNodata,
                  const grids::CellNotes& notes) {
    replaceWithRule(a, b, "productCells", outNodata, notes, [=](float va, float vb, float& r) {
        const bool both = (va != nodataA) & (vb != nodataB);
        r = both ? va * vb : outNodata;
        return both;
    });
}

void fuzzyCountCells(std::span<const float> input, float nodata, std::span<float> counts) {
    const std::size_t n = input.size();
    checkLength(counts.size(), n, "fuzzyCountCells");
    const float* __restrict in = input.data();
    float* __restrict pc = counts.data();
    for (std::size_t c = 0; c < n; ++c) pc[c] += in[c] != nodata ? 1.0f : 0.0f;
}

void fuzzyFractionCells(std::span<float> counts, int nFiles, float outNodata, const grids::CellNotes& notes) {
    if (nFiles <= 0) geometry::detail::geometryMisuse("fuzzyFractionCells");
    const float files = static_cast<float>(nFiles);
    float* __restrict pc = counts.data();
    const std::size_t n = counts.size();
    formCells(n, notes, [=](std::size_t c) {
        const bool counted = pc[c] != 0.0f;
        pc[c] = counted ? pc[c] / files : outNodata;
        return counted & (pc[c] == outNodata);
    });
}

}  // namespace gm::gridops
