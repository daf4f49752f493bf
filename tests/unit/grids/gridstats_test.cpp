// Per-cell statistics over a stack: every kernel against a cell-by-cell reference built on the
// indexed sort (random stacks with ties, NODATA holes, values just above NODATA and signed
// zeros), the worked cell of five grids, and the stack put back in grid order after the ranks.
#include "grids/gridstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "grids/gridchecks.h"

namespace gm::grids {
namespace {

constexpr float kNodata = -9999.0f;

std::vector<Grid> randomStack(int n, int nrows, int ncols, unsigned seed) {
    std::mt19937 gen(seed);
    // Few distinct values, so that ties are common.
    const float pool[] = {kNodata, kNodata, -9998.995f, -0.0f, 0.0f, 1.5f, 2.25f, 2.25f, 7.0f, -3.0f, 1e-3f};
    std::uniform_int_distribution<int> pick(0, int(std::size(pool)) - 1);
    std::vector<Grid> stack(n);
    for (Grid& g : stack) {
        EXPECT_EQ(g.allocate(nrows, ncols), 0);
        for (float& v : g) v = pool[pick(gen)];
    }
    return stack;
}

struct Reference {
    float minV, minS, maxV, maxS, meanV, meanS, frac;
    std::vector<float> rankV, rankS;
};

// The statistics of one cell as the indexed sort and plain loops give them.
Reference reference(const std::vector<float>& x, float d) {
    const int n = int(x.size());
    const float thr = d + 0.01f;
    Reference r{d, d, d, d, d, d, d, std::vector<float>(n, d), std::vector<float>(n, d)};
    float lo = x[0], hi = x[0];
    int wet = 0;
    for (float v : x) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        wet += v > thr;
    }
    if (lo > thr) {
        r.minV = lo;
        for (int k = 0; k < n; ++k)
            if (x[k] == lo) { r.minS = float(k + 1); break; }
        float sum = 0.0f;
        for (float v : x) sum += v;
        r.meanV = sum / float(n);
    }
    std::vector<float> sorted(n);
    std::vector<int> index(n);
    SORTWITHINDEX(x.data(), n, sorted.data(), index.data(), d);
    if (lo > thr) {
        for (int p = 0; p < n; ++p)
            if (sorted[p] >= r.meanV) { r.meanS = float(index[p]); break; }
    }
    if (hi > thr) {
        r.maxV = hi;
        for (int k = 0; k < n; ++k)
            if (x[k] == hi) { r.maxS = float(k + 1); break; }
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
    std::vector<Grid> stack;
    Grid v, s;
    explicit OneCell(const std::vector<float>& x) : stack(x.size()) {
        for (std::size_t k = 0; k < x.size(); ++k) {
            EXPECT_EQ(stack[k].allocate(1, 1), 0);
            stack[k].data()[0] = x[k];
        }
        EXPECT_EQ(v.allocate(1, 1), 0);
        EXPECT_EQ(s.allocate(1, 1), 0);
    }
};

// Same value, bit for bit (so -0 and +0 differ).
void expectSame(float got, float want, const char* what, int64_t cell) {
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << what << " cell " << cell;
    EXPECT_EQ(got, want) << what << " cell " << cell;
}

TEST(GridStats, EveryStatisticMatchesTheReferenceCellByCell) {
    for (int n : {2, 3, 5, 10}) {
        SCOPED_TRACE(n);
        const int nrows = 37, ncols = 61;  // more cells than one block, and a partial block
        std::vector<Grid> stack = randomStack(n, nrows, ncols, 17u + unsigned(n));
        const int64_t cells = stack[0].size();
        std::vector<Reference> want;
        std::vector<std::vector<float>> original(cells, std::vector<float>(n));
        for (int64_t c = 0; c < cells; ++c) {
            for (int k = 0; k < n; ++k) original[c][k] = stack[k].data()[c];
            want.push_back(reference(original[c], kNodata));
        }
        Grid value, source;
        ASSERT_EQ(value.allocate(nrows, ncols), 0);
        ASSERT_EQ(source.allocate(nrows, ncols), 0);
        statMinimum(stack, kNodata, value, source);
        for (int64_t c = 0; c < cells; ++c) {
            expectSame(value.data()[c], want[c].minV, "min", c);
            expectSame(source.data()[c], want[c].minS, "min source", c);
        }
        statMaximum(stack, kNodata, value, source);
        for (int64_t c = 0; c < cells; ++c) {
            EXPECT_EQ(value.data()[c], want[c].maxV) << c;
            expectSame(source.data()[c], want[c].maxS, "max source", c);
        }
        StackOrder order;
        ASSERT_EQ(order.allocate(n, cells), 0);
        order.sort(stack, kNodata, &value);
        for (int64_t c = 0; c < cells; ++c) expectSame(value.data()[c], want[c].meanV, "mean (sort)", c);
        for (int r = 1; r <= n; ++r) {
            order.rankSource(stack, r, kNodata, source);
            for (int64_t c = 0; c < cells; ++c) {
                expectSame(stack[r - 1].data()[c], want[c].rankV[r - 1], "rank value", c);
                expectSame(source.data()[c], want[c].rankS[r - 1], "rank source", c);
            }
        }
        // The mean and the fraction from the sorted stack.
        for (int64_t c = 0; c < cells; ++c) value.data()[c] = want[c].meanV;
        order.meanSource(stack, kNodata, value, source);
        for (int64_t c = 0; c < cells; ++c) expectSame(source.data()[c], want[c].meanS, "mean source (sorted)", c);
        statFractionWet(stack, kNodata, value);
        for (int64_t c = 0; c < cells; ++c) expectSame(value.data()[c], want[c].frac, "fraction (sorted)", c);
        // The same from the stack in grid order.
        for (int64_t c = 0; c < cells; ++c)
            for (int k = 0; k < n; ++k) stack[k].data()[c] = original[c][k];
        statMean(stack, kNodata, value, source);
        for (int64_t c = 0; c < cells; ++c) {
            expectSame(value.data()[c], want[c].meanV, "mean", c);
            expectSame(source.data()[c], want[c].meanS, "mean source", c);
        }
        statFractionWet(stack, kNodata, value);
        for (int64_t c = 0; c < cells; ++c) expectSame(value.data()[c], want[c].frac, "fraction", c);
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
        order.rankSource(stack, r, kNodata, s);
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
    EXPECT_EQ(StackOrder::bytesFor(10, 1000), 5000);
    EXPECT_EQ(StackOrder::bytesFor(3, 1000), 2000);
}

}  // namespace
}  // namespace gm::grids
