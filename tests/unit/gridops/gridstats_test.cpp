// Per-cell statistics over a stack: every kernel, straight and through the sorted stack, against
// a cell-by-cell reference (random stacks with ties, NODATA holes, values just above NODATA,
// signed zeros and NaNs; the indexed sort where a cell has no NaN), and the worked cells.
#include "gridops/gridstats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "grids/gridchecks.h"
#include "grids/valuenotes.h"
#include "platform/parallel.h"

namespace gm::gridops {
namespace {

constexpr float kNodata = -9999.0f;

std::vector<grids::Grid> randomStack(int n, int nrows, int ncols, unsigned seed) {
    std::mt19937 gen(seed);
    // Few distinct values, so that ties are common; a NaN now and then.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pool[] = {kNodata, kNodata, -9998.995f, -0.0f, 0.0f, 1.5f,  2.25f, 2.25f,
                          7.0f,    -3.0f,   1e-3f,      1.5f,  7.0f, 2.25f, nan};
    std::uniform_int_distribution<int> pick(0, int(std::size(pool)) - 1);
    std::vector<grids::Grid> stack(n);
    for (grids::Grid& g : stack) {
        EXPECT_EQ(g.allocate(nrows, ncols), 0);
        for (float& v : g) v = pool[pick(gen)];
    }
    return stack;
}

struct Reference {
    float minV, minS, maxV, maxS, meanV, meanS, frac;
    std::vector<float> rankV, rankS;
};

// The statistics of one cell as plain loops and a stable sort give them (a NaN is no value:
// never wet, below every number in the order); the indexed sort where the cell has no NaN.
Reference reference(const std::vector<float>& x, float d) {
    const int n = int(x.size());
    const float thr = d + 0.01f;
    Reference r{d, d, d, d, d, d, d, std::vector<float>(n, d), std::vector<float>(n, d)};
    int wet = 0;
    bool anyNan = false;
    for (float v : x) {
        wet += v > thr;
        anyNan = anyNan || std::isnan(v);
    }
    std::vector<int> order(n);
    for (int k = 0; k < n; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const bool na = std::isnan(x[a]), nb = std::isnan(x[b]);
        return (na && !nb) || (!na && !nb && x[a] < x[b]);
    });
    std::vector<float> sorted(n);
    std::vector<int> index(n);
    for (int p = 0; p < n; ++p) {
        sorted[p] = x[order[p]];
        index[p] = order[p] + 1;
    }
    if (!anyNan) {
        std::vector<float> sorted2(n);
        std::vector<int> index2(n);
        grids::SORTWITHINDEX(x.data(), n, sorted2.data(), index2.data(), d);
        EXPECT_EQ(index2, index);
    }
    if (wet == n) {
        r.minV = sorted[0];
        r.minS = float(index[0]);
        float sum = 0.0f;
        for (float v : x) sum += v;
        r.meanV = sum / float(n);
        for (int p = 0; p < n; ++p)
            if (sorted[p] >= r.meanV) {
                r.meanS = float(index[p]);
                break;
            }
    }
    if (wet > 0) {
        for (int k = 0; k < n; ++k)
            if (x[k] == sorted[n - 1]) {
                r.maxS = float(k + 1);
                r.maxV = x[k];  // the source grid's own value (+0 or -0)
                break;
            }
        r.frac = float(wet) / float(n);
        for (int p = 0; p < n; ++p) {
            r.rankV[p] = sorted[p];
            r.rankS[p] = float(index[p]);
        }
    }
    return r;
}

// A stack of one-cell grids holding the values given, with one-cell value and source grids.
struct OneCell {
    std::vector<grids::Grid> stack;
    grids::Grid v, s;
    explicit OneCell(const std::vector<float>& x) : stack(x.size()) {
        for (std::size_t k = 0; k < x.size(); ++k) {
            EXPECT_EQ(stack[k].allocate(1, 1), 0);
            stack[k].data()[0] = x[k];
        }
        EXPECT_EQ(v.allocate(1, 1), 0);
        EXPECT_EQ(s.allocate(1, 1), 0);
    }
};

// Same value, bit for bit (so -0 and +0 differ, and a NaN equals itself).
void expectSame(float got, float want, const char* what, int64_t cell) {
    EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
        << what << " cell " << cell << ": " << got << " want " << want;
}

void expectGrid(const grids::Grid& g, const std::vector<Reference>& want, float Reference::*field,
                const char* what) {
    for (int64_t c = 0; c < g.size(); ++c) expectSame(g.data()[c], want[c].*field, what, c);
}

TEST(GridStats, EveryStatisticMatchesTheReferenceCellByCell) {
    for (int n : {2, 3, 5, 10}) {
        SCOPED_TRACE(n);
        const int nrows = 37, ncols = 61;  // more cells than one block, and a partial block
        std::vector<grids::Grid> stack = randomStack(n, nrows, ncols, 17u + unsigned(n));
        const int64_t cells = stack[0].size();
        std::vector<Reference> want;
        for (int64_t c = 0; c < cells; ++c) {
            std::vector<float> x(n);
            for (int k = 0; k < n; ++k) x[k] = stack[k].data()[c];
            want.push_back(reference(x, kNodata));
        }
        grids::Grid value, source;
        ASSERT_EQ(value.allocate(nrows, ncols), 0);
        ASSERT_EQ(source.allocate(nrows, ncols), 0);
        // Straight over the stack.
        statMinimum(stack, kNodata, value, source);
        expectGrid(value, want, &Reference::minV, "min");
        expectGrid(source, want, &Reference::minS, "min source");
        statMaximum(stack, kNodata, value, source);
        expectGrid(value, want, &Reference::maxV, "max");
        expectGrid(source, want, &Reference::maxS, "max source");
        statMean(stack, kNodata, value, source);
        expectGrid(value, want, &Reference::meanV, "mean");
        expectGrid(source, want, &Reference::meanS, "mean source");
        statFractionWet(stack, kNodata, value);
        expectGrid(value, want, &Reference::frac, "fraction");

        // Through the sorted stack.
        StackOrder order;
        ASSERT_EQ(order.allocate(n, cells), 0);
        order.sort(stack, kNodata, &value);
        expectGrid(value, want, &Reference::meanV, "mean (sort)");
        for (int r = 1; r <= n; ++r) {
            order.rankSource(r, kNodata, source);
            for (int64_t c = 0; c < cells; ++c) {
                expectSame(stack[r - 1].data()[c], want[c].rankV[r - 1], "rank value", c);
                expectSame(source.data()[c], want[c].rankS[r - 1], "rank source", c);
            }
        }
        order.maximum(stack, kNodata, true, source);
        expectGrid(source, want, &Reference::maxV, "max (sorted)");
        order.maximum(stack, kNodata, false, source);
        expectGrid(source, want, &Reference::maxS, "max source (sorted)");
        order.meanSource(kNodata, source);
        expectGrid(source, want, &Reference::meanS, "mean source (sorted)");
        order.minimum(stack, kNodata, true, source);
        expectGrid(source, want, &Reference::minV, "min (sorted)");
        order.minimum(stack, kNodata, false, source);
        expectGrid(source, want, &Reference::minS, "min source (sorted)");
        order.fractionWet(kNodata, source);
        expectGrid(source, want, &Reference::frac, "fraction (sorted)");
    }
}

// A marker above the values (1e30): every statistic and rank gives what the same stack under
// -9999 gives, with 1e30 wherever that gives no value (a cell without a result, a position of
// ranks that holds no value), and the same sources.
TEST(GridStats, AMarkerAboveTheValuesGivesTheValuesOfTheLowestMarker) {
    constexpr float kAbove = 1e30f;
    const int n = 4, nrows = 23, ncols = 71;
    std::vector<grids::Grid> low = randomStack(n, nrows, ncols, 5u);
    // A read grid holds no NaN; every dry cell the marker, so that the dry positions of a rank
    // stand in grid order under both markers.
    for (grids::Grid& g : low)
        for (float& v : g) v = v > wetThreshold(kNodata) ? v : kNodata;
    std::vector<grids::Grid> high(n);
    std::vector<grids::NoDataMark> marks;
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(high[k].assign(low[k]), 0);
        for (float& v : high[k]) v = v > wetThreshold(kNodata) ? v : kAbove;
        marks.push_back(grids::noDataMark(high[k], kAbove));
        ASSERT_TRUE(marks.back().aboveValues);
    }
    // The value under -9999 as it reads under 1e30.
    const auto raised = [](float v) { return v > wetThreshold(kNodata) ? v : kAbove; };
    const StackNoData dry = markStackDry(high, marks, kAbove);
    grids::Grid lv, ls, hv, hs;
    for (grids::Grid* g : {&lv, &ls, &hv, &hs}) ASSERT_EQ(g->allocate(nrows, ncols), 0);
    const auto same = [&](const char* what) {
        for (int64_t c = 0; c < lv.size(); ++c) {
            expectSame(hv.data()[c], raised(lv.data()[c]), what, c);
            expectSame(hs.data()[c], ls.data()[c] == kNodata ? kAbove : ls.data()[c], what, c);
        }
        // No result equals 1e30: nothing is noted, least of all a cell without a result.
        EXPECT_TRUE(hv.notes() == nullptr && hs.notes() == nullptr) << what;
    };
    statMinimum(low, kNodata, lv, ls);
    statMinimum(high, dry, hv, hs);
    same("min");
    statMaximum(low, kNodata, lv, ls);
    statMaximum(high, dry, hv, hs);
    same("max");
    statMean(low, kNodata, lv, ls);
    statMean(high, dry, hv, hs);
    same("mean");
    statFractionWet(low, kNodata, lv);
    statFractionWet(high, dry, hv);
    same("fraction");

    StackOrder lowOrder, highOrder;
    ASSERT_EQ(lowOrder.allocate(n, lv.size()), 0);
    ASSERT_EQ(highOrder.allocate(n, hv.size()), 0);
    lowOrder.sort(low, kNodata, &lv);
    highOrder.sort(high, dry, &hv);
    for (int64_t c = 0; c < lv.size(); ++c) expectSame(hv.data()[c], raised(lv.data()[c]), "mean (sort)", c);
    for (int r = 1; r <= n; ++r) {
        lowOrder.rankSource(r, kNodata, ls);
        highOrder.rankSource(r, kAbove, hs);
        for (int64_t c = 0; c < lv.size(); ++c) {
            expectSame(high[r - 1].data()[c], raised(low[r - 1].data()[c]), "rank value", c);
            expectSame(hs.data()[c], ls.data()[c] == kNodata ? kAbove : ls.data()[c], "rank source", c);
        }
    }
    for (const bool values : {true, false}) {
        lowOrder.minimum(low, kNodata, values, lv);
        highOrder.minimum(high, kAbove, values, hv);
        for (int64_t c = 0; c < lv.size(); ++c)
            expectSame(hv.data()[c], raised(lv.data()[c]), "min (sorted)", c);
        lowOrder.maximum(low, kNodata, values, lv);
        highOrder.maximum(high, kAbove, values, hv);
        for (int64_t c = 0; c < lv.size(); ++c)
            expectSame(hv.data()[c], raised(lv.data()[c]), "max (sorted)", c);
    }
    // A stack whose markers lie above no grid's values is left as it is.
    std::vector<grids::NoDataMark> plain(n, grids::NoDataMark(kNodata));
    const StackNoData untouched = markStackDry(low, plain, kNodata);
    EXPECT_EQ(untouched.threshold, wetThreshold(kNodata));

    // A marker above the values that a grid number equals (2): a source 2 is noted, the source of
    // a cell without a result (the marker) is not.
    std::vector<grids::Grid> two(2);
    const std::vector<float> cells[] = {{0.5f, 2.0f, 2.0f}, {1.5f, 1.0f, 2.0f}};
    std::vector<grids::NoDataMark> twoMarks;
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(two[k].allocate(1, 3), 0);
        std::copy(cells[k].begin(), cells[k].end(), two[k].begin());
        twoMarks.push_back(grids::noDataMark(two[k], 2.0f));
    }
    const StackNoData twoDry = markStackDry(two, twoMarks, 2.0f);
    grids::Grid tv, ts;
    ASSERT_EQ(tv.allocate(1, 3), 0);
    ASSERT_EQ(ts.allocate(1, 3), 0);
    std::vector<int64_t> noted;
    for (const bool maximum : {true, false}) {
        if (maximum)
            statMaximum(two, twoDry, tv, ts);
        else
            statMinimum(two, twoDry, tv, ts);
        noted.clear();
        if (ts.notes() != nullptr) ts.notes()->forEach([&](int64_t c) { noted.push_back(c); });
        const std::vector<float> sources =
            maximum ? std::vector<float>{2, 2, 2} : std::vector<float>{1, 2, 2};
        EXPECT_EQ(std::vector<float>(ts.begin(), ts.end()), sources) << maximum;
        const std::vector<int64_t> expected = maximum ? std::vector<int64_t>{0, 1} : std::vector<int64_t>{};
        EXPECT_EQ(noted, expected) << maximum;
    }
}

// One cell of five grids, the second dry: the statistics of the worked example.
TEST(GridStats, FiveGridsWithOneDryCell) {
    OneCell cell({4.0f, kNodata, 2.0f, 9.0f, 2.0f});
    auto& [stack, v, s] = cell;
    statMinimum(stack, kNodata, v, s);
    EXPECT_EQ(v.data()[0], kNodata);
    EXPECT_EQ(s.data()[0], kNodata);
    statMaximum(stack, kNodata, v, s);
    EXPECT_EQ(v.data()[0], 9.0f);
    EXPECT_EQ(s.data()[0], 4.0f);
    statMean(stack, kNodata, v, s);
    EXPECT_EQ(v.data()[0], kNodata);
    EXPECT_EQ(s.data()[0], kNodata);
    statFractionWet(stack, kNodata, v);
    EXPECT_EQ(v.data()[0], 0.8f);
    StackOrder order;
    ASSERT_EQ(order.allocate(5, 1), 0);
    order.sort(stack, kNodata);
    const float rankValue[] = {kNodata, 2.0f, 2.0f, 4.0f, 9.0f};
    const float rankSource[] = {2.0f, 3.0f, 5.0f, 1.0f, 4.0f};  // the tie in grid order
    EXPECT_EQ(statMedianRank(5), 3);
    for (int r = 1; r <= 5; ++r) {
        order.rankSource(r, kNodata, s);
        EXPECT_EQ(stack[r - 1].data()[0], rankValue[r - 1]) << r;
        EXPECT_EQ(s.data()[0], rankSource[r - 1]) << r;
    }
}

TEST(GridStats, MeanSourceAndMedianRanks) {
    // The mean 2 of {1, 3, 2, 2}: the smallest value not below it is 2, first in grid 3.
    OneCell cell({1.0f, 3.0f, 2.0f, 2.0f});
    auto& [stack, v, s] = cell;
    statMean(stack, kNodata, v, s);
    EXPECT_EQ(v.data()[0], 2.0f);
    EXPECT_EQ(s.data()[0], 3.0f);
    const int medians[][2] = {{2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}, {8, 5}, {9, 5}, {10, 6}};
    for (const auto& m : medians) EXPECT_EQ(statMedianRank(m[0]), m[1]) << m[0];
    EXPECT_EQ(StackOrder::bytesFor(10, 1000), 7000);  // the order and the summary
    EXPECT_EQ(StackOrder::bytesFor(3, 1000), 4000);
}

// A mean within range is kept where the single-precision sum of the values passes it; a sum that
// stays in range gives the single-precision mean as ever, and a mean that is no finite number
// stays so (the grid writer reports it). Straight and through the sorted stack alike.
TEST(GridStats, MeanOfHugeValuesIsNotLostToTheSum) {
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const auto doubleMean = [](std::vector<float> x) {
        double sum = 0.0;
        for (float v : x) sum += double(v);
        return float(sum / double(x.size()));
    };
    struct Case {
        const char* what;
        std::vector<float> values;
        float mean;
        float source;
    };
    const Case cases[] = {
        {"three of 3e38", {3e38f, 3e38f, 3e38f}, 3e38f, 1.0f},
        {"two of the largest float", {kMax, kMax}, kMax, 1.0f},
        {"3e38, 3e38 and 1", {3e38f, 3e38f, 1.0f}, doubleMean({3e38f, 3e38f, 1.0f}), 1.0f},
        {"the sum passes the range before the last value",
         {2e38f, 2e38f, 1e38f, 7.0f},
         doubleMean({2e38f, 2e38f, 1e38f, 7.0f}),
         1.0f},
        {"ordinary values", {1.5f, 2.25f, 7.1f}, ((1.5f + 2.25f) + 7.1f) / 3.0f, 3.0f},
        {"large values whose sum stays in range",
         {1e38f, 1e38f, 1.2e38f},
         ((1e38f + 1e38f) + 1.2e38f) / 3.0f,
         3.0f},
        {"an infinite value", {kInf, 1.0f, 2.0f}, kInf, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneCell cell(c.values);
        auto& [stack, v, s] = cell;
        statMean(stack, kNodata, v, s);
        expectSame(v.data()[0], c.mean, "statMean", 0);
        EXPECT_EQ(s.data()[0], c.source);
        StackOrder order;
        ASSERT_EQ(order.allocate(int(c.values.size()), 1), 0);
        grids::Grid mean;
        ASSERT_EQ(mean.allocate(1, 1), 0);
        order.sort(stack, kNodata, &mean);
        expectSame(mean.data()[0], c.mean, "sorted mean", 0);
        order.meanSource(kNodata, s);
        EXPECT_EQ(s.data()[0], c.source);
    }
}

// Every output grid of every kernel, one after another, for one worker count.
std::vector<grids::Grid> everyOutput(const std::vector<grids::Grid>& given, int workers) {
    std::vector<grids::Grid> stack(given.size());
    for (std::size_t k = 0; k < given.size(); ++k) EXPECT_EQ(stack[k].assign(given[k]), 0);
    platform::setWorkerCount(workers);
    const int n = int(stack.size());
    const int nrows = stack[0].nrows(), ncols = stack[0].ncols();
    std::vector<grids::Grid> out;
    out.reserve(64);  // the references next() hands out stay valid
    auto next = [&]() -> grids::Grid& {
        out.emplace_back();
        EXPECT_EQ(out.back().allocate(nrows, ncols), 0);
        return out.back();
    };
    statMinimum(stack, kNodata, next(), next());
    statMaximum(stack, kNodata, next(), next());
    statMean(stack, kNodata, next(), next());
    statFractionWet(stack, kNodata, next());
    StackOrder order;
    EXPECT_EQ(order.allocate(n, stack[0].size()), 0);
    order.sort(stack, kNodata, &next());
    for (int r = 1; r <= n; ++r) order.rankSource(r, kNodata, next());
    for (bool values : {true, false}) {
        order.minimum(stack, kNodata, values, next());
        order.maximum(stack, kNodata, values, next());
    }
    order.meanSource(kNodata, next());
    order.fractionWet(kNodata, next());
    for (grids::Grid& g : stack) out.push_back(std::move(g));  // the sorted layers
    platform::setWorkerCount(0);
    return out;
}

// The cells split over eight cores give every output bit for bit as one core does (a grid of
// over half a million cells, so that eight pieces run, and a partial last block).
TEST(GridStats, EightCoresGiveWhatOneCoreGives) {
    for (int n : {3, 10}) {
        SCOPED_TRACE(n);
        const std::vector<grids::Grid> stack = randomStack(n, 701, 763, 5u + unsigned(n));
        const std::vector<grids::Grid> one = everyOutput(stack, 1);
        const std::vector<grids::Grid> eight = everyOutput(stack, 8);
        ASSERT_EQ(one.size(), eight.size());
        for (std::size_t k = 0; k < one.size(); ++k)
            EXPECT_EQ(std::memcmp(one[k].data(), eight[k].data(), std::size_t(one[k].size()) * sizeof(float)),
                      0)
                << "output " << k;
    }
}

}  // namespace
}  // namespace gm::gridops
