#include "gridops/cellrules.h"

#include <string_view>

#include "geometry/regionwalk.h"
#include "grids/valuenotes.h"
#include "platform/parallel.h"

namespace gm::gridops {

namespace {
void checkLength(std::size_t have, std::size_t need, std::string_view tag) {
    if (have < need) geometry::detail::geometryMisuse(tag);
}

// The cells of a formed anew from a and b: rule(va, vb, r) sets the result r and says whether it
// is a value.
template <class Rule>
void replaceWithRule(grids::CellRun a, std::span<const float> b, std::string_view tag, float outNodata,
                     Rule rule) {
    checkLength(b.size(), a.size(), tag);
    const float* pb = b.data();
    grids::OutputCells::anew(a, outNodata).form([=](std::size_t c, float va) {
        float r;
        const bool value = rule(va, pb[c], r);
        return grids::Formed{r, value};
    });
}

// Folds one input into result (and source, unless it is empty), on every core: a valid value that
// takes the cell by the rule (takes(v, r, c), c the cell's place in the run) replaces it and
// records k. Branch-free, so that the loops vectorise.
template <class Takes>
void foldCells(std::span<const float> input, float nodata, const grids::OutputCells& result,
               const grids::OutputCells& source, float k, std::string_view tag, Takes takes) {
    const std::size_t n = input.size();
    checkLength(result.size(), n, tag);
    const bool withSource = source.size() != 0;
    if (withSource) checkLength(source.size(), n, tag);
    const float* in = input.data();
    // Pieces of a million cells or more go to the cores.
    platform::parallelRanges(int64_t(n), int64_t(1) << 20, platform::kNoScratch,
                             [&](int64_t from, int64_t to) {
                                 const std::size_t at = std::size_t(from);
                                 const std::size_t m = std::size_t(to - from);
                                 const float* piece = in + at;
                                 const grids::OutputCells res = result.part(at, m);
                                 if (withSource) {
                                     formBoth(res, source.part(at, m), [=](std::size_t c, float r, float s) {
                                         const float v = piece[c];
                                         const bool t = (v != nodata) & takes(v, r, at + c);
                                         return grids::FormedTwo{{t ? v : r, t}, {t ? k : s, t}};
                                     });
                                 } else {
                                     res.form([=](std::size_t c, float r) {
                                         const float v = piece[c];
                                         const bool t = (v != nodata) & takes(v, r, at + c);
                                         return grids::Formed{t ? v : r, t};
                                     });
                                 }
                             });
}

// Folds into a result whose cells start empty at a marker (empty(r): r is that marker): a cell
// is empty while it holds it and is not noted as a value equal to it (taken from an input whose
// own NODATA value differs). takes(v, r, isEmpty) decides whether v takes the cell. The notes are
// asked only when the result has some (they are not in the vectorised loop otherwise).
template <class Empty, class Takes>
void foldIntoEmpty(std::span<const float> input, float nodata, const grids::OutputCells& result,
                   const grids::OutputCells& source, float k, std::string_view tag, Empty empty,
                   Takes takes) {
    if (result.anyNoted()) {
        foldCells(input, nodata, result, source, k, tag, [=, &result](float v, float r, std::size_t c) {
            return takes(v, r, empty(r) & !result.noted(c));
        });
        return;
    }
    foldCells(input, nodata, result, source, k, tag,
              [=](float v, float r, std::size_t) { return takes(v, r, empty(r)); });
}
}  // namespace

void foldMaximumCells(std::span<const float> input, float nodata, grids::CellRun result,
                      const grids::NoDataMark& resultMark, grids::CellRun source, float k) {
    const grids::OutputCells res = grids::OutputCells::further(result, resultMark.value);
    const grids::OutputCells src = grids::OutputCells::further(source, resultMark.value);
    const auto greater = [](float v, float r, bool isEmpty) { return (v > r) | isEmpty; };
    // Under a marker taken for the lowest value, no value below it takes the cell: none is empty.
    if (!resultMark.aboveValues) {
        foldCells(input, nodata, res, src, k, "foldMaximumCells",
                  [=](float v, float r, std::size_t) { return greater(v, r, false); });
        return;
    }
    foldIntoEmpty(
        input, nodata, res, src, k, "foldMaximumCells",
        [mark = resultMark](float r) { return mark.isMarkAbove(r); }, greater);
}

void foldMinimumCells(std::span<const float> input, float nodata, grids::CellRun result, float resultNodata,
                      grids::CellRun source, float k) {
    const grids::OutputCells res = grids::OutputCells::further(result, resultNodata);
    const grids::OutputCells src = grids::OutputCells::further(source, resultNodata);
    foldIntoEmpty(
        input, nodata, res, src, k, "foldMinimumCells", [resultNodata](float r) { return r == resultNodata; },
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

void differenceCells(grids::CellRun a, float nodataA, grids::CellRun b, float nodataB, DifferenceRule rule,
                     float outNodata) {
    switch (rule) {
        case DifferenceRule::wetDry: {
            const std::size_t n = a.size();
            checkLength(b.size(), n, "differenceCells");
            const grids::OutputCells difference = grids::OutputCells::anew(a, outNodata);
            const grids::OutputCells classes = grids::OutputCells::anew(b, outNodata).part(0, n);
            formBoth(difference, classes, [=](std::size_t, float va, float vb) {
                const bool hasA = va != nodataA, hasB = vb != nodataB;
                const float d = grids::pick(hasA & hasB, va - vb, outNodata);
                const float w = (hasA & !hasB)   ? kWetInFirstOnly
                                : (!hasA & hasB) ? kWetInSecondOnly
                                                 : outNodata;
                return grids::FormedTwo{{d, bool(hasA & hasB)}, {w, hasA != hasB}};
            });
            break;
        }
        case DifferenceRule::change:
            replaceWithRule(a, b.values(), "differenceCells", outNodata, [=](float va, float vb, float& r) {
                const bool hasA = va != nodataA, hasB = vb != nodataB;
                const float d = grids::pick(hasA, grids::pick(hasB, va - vb, va), -vb);
                r = grids::pick(hasA | hasB, d, outNodata);
                return hasA | hasB;
            });
            break;
        case DifferenceRule::noWetDry:
            replaceWithRule(a, b.values(), "differenceCells", outNodata, [=](float va, float vb, float& r) {
                const bool both = (va != nodataA) & (vb != nodataB);
                r = grids::pick(both, va - vb, outNodata);
                return both;
            });
            break;
    }
}

void productCells(grids::CellRun a, float nodataA, std::span<const float> b, float nodataB, float outNodata) {
    replaceWithRule(a, b, "productCells", outNodata, [=](float va, float vb, float& r) {
        const bool both = (va != nodataA) & (vb != nodataB);
        r = grids::pick(both, va * vb, outNodata);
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

void fuzzyFractionCells(grids::CellRun counts, int nFiles, float outNodata) {
    if (nFiles <= 0) geometry::detail::geometryMisuse("fuzzyFractionCells");
    const float files = static_cast<float>(nFiles);
    grids::OutputCells::anew(counts, outNodata).form([=](std::size_t, float count) {
        const bool counted = count != 0.0f;
        return grids::Formed{grids::pick(counted, count / files, outNodata), counted};
    });
}

}  // namespace gm::gridops
