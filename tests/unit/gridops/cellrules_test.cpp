// Per-cell rules of the count, difference, product and fuzzy map: each grid's own NODATA value
// decides whether a cell holds a value, 0.0 and not-a-number values are values, results that
// have none take the output NODATA value.
#include "gridops/cellrules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "grids/grid.h"
#include "grids/valuenotes.h"
#include "support/stop_capture.h"

namespace gm::gridops {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kNd1 = -9999.0f;  // NODATA of the first grid (and of the results)
constexpr float kNd2 = -999.0f;   // NODATA of the second grid

// Same value, bit for bit (a negative zero differs from zero, NaN equals NaN).
void expectSameBits(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t c = 0; c < got.size(); ++c)
        EXPECT_EQ(std::bit_cast<uint32_t>(got[c]), std::bit_cast<uint32_t>(want[c]))
            << what << " cell " << c << ": " << got[c] << " vs " << want[c];
}

TEST(CellRules, CountTakesEveryValueButNodataAndTheCutoffStrictly) {
    const std::vector<float> v = {kNd1, 0.0f, 0.1f, 0.10001f, kNaN, -5.0f, kNd2, 2.5f};
    EXPECT_EQ(countWetCells(v, kNd1), 7);             // NaN, 0.0 and another grid's NODATA are values
    EXPECT_EQ(countWetCellsAbove(v, kNd1, 0.1f), 2);  // 0.1 itself does not count, NaN never
    EXPECT_EQ(countWetCellsAbove(v, kNd1, -10000.0f), 7 - 1);  // all but NaN
    const std::vector<float> none(1001, kNd1);
    EXPECT_EQ(countWetCells(none, kNd1), 0);
    EXPECT_EQ(countWetCells({}, kNd1), 0);
}

// The four present/missing combinations, 0.0 as a value, another grid's NODATA as a value.
struct PairCase {
    float a, b;
    float dif, wetDry, change, noWetDry, product;
};
const std::vector<PairCase> kPairs = {
    {5.0f, 3.0f, 2.0f, kNd1, 2.0f, 2.0f, 15.0f},
    {3.0f, 5.0f, -2.0f, kNd1, -2.0f, -2.0f, 15.0f},
    {kNd1, 3.0f, kNd1, -99.0f, -3.0f, kNd1, kNd1},
    {5.0f, kNd2, kNd1, 99.0f, 5.0f, kNd1, kNd1},
    {kNd1, kNd2, kNd1, kNd1, kNd1, kNd1, kNd1},
    {0.0f, 7.5f, -7.5f, kNd1, -7.5f, -7.5f, 0.0f},
    {2.0f, 1.5f, 0.5f, kNd1, 0.5f, 0.5f, 3.0f},
    // Equal values: a difference of exactly 0.
    {4.25f, 4.25f, 0.0f, kNd1, 0.0f, 0.0f, 4.25f * 4.25f},
    // The second grid's cell equal to the first grid's NODATA is a value there.
    {4.0f, kNd1, 4.0f + 9999.0f, kNd1, 4.0f + 9999.0f, 4.0f + 9999.0f, 4.0f * kNd1},
    // The first grid's cell equal to the second grid's NODATA is a value there.
    {kNd2, 1.0f, kNd2 - 1.0f, kNd1, kNd2 - 1.0f, kNd2 - 1.0f, kNd2},
    {kNaN, 1.0f, kNaN, kNd1, kNaN, kNaN, kNaN},
    // a missing and b = 0: the change is -b, a negative zero.
    {kNd1, 0.0f, kNd1, -99.0f, -0.0f, kNd1, kNd1},
};

// The inputs of the table, column by column.
std::vector<float> column(float PairCase::*member) {
    std::vector<float> v;
    for (const auto& c : kPairs) v.push_back(c.*member);
    return v;
}

TEST(CellRules, DifferenceRulesOverEveryCombination) {
    // The difference replaces a; with wet/dry classes they replace b.
    std::vector<float> a = column(&PairCase::a), b = column(&PairCase::b);
    differenceCells(a, kNd1, b, kNd2, DifferenceRule::wetDry, kNd1);
    expectSameBits(a, column(&PairCase::dif), "wet/dry difference");
    expectSameBits(b, column(&PairCase::wetDry), "wet/dry classes");

    for (auto [rule, member, what] :
         {std::tuple{DifferenceRule::change, &PairCase::change, "change"},
          std::tuple{DifferenceRule::noWetDry, &PairCase::noWetDry, "nowetdry"}}) {
        a = column(&PairCase::a);
        b = column(&PairCase::b);
        differenceCells(a, kNd1, b, kNd2, rule, kNd1);
        expectSameBits(a, column(member), what);
        expectSameBits(b, column(&PairCase::b), what);  // no classes: b as it was
    }
}

TEST(CellRules, ProductOverEveryCombination) {
    std::vector<float> a = column(&PairCase::a);
    const std::vector<float> b = column(&PairCase::b);
    productCells(a, kNd1, b, kNd2, kNd1);
    expectSameBits(a, column(&PairCase::product), "product");
    // Single precision: the product of two floats rounded once, never through double.
    const float x = 1.1f, y = 3.3f;
    std::vector<float> one = {x};
    productCells(one, kNd1, std::vector<float>{y}, kNd1, kNd1);
    EXPECT_EQ(one[0], x * y);
}

TEST(CellRules, FuzzyFractionOfGridsWithAValue) {
    // Four grids of five cells; each with its own NODATA value.
    const std::vector<std::pair<float, std::vector<float>>> grids = {
        {kNd1, {1.0f, 0.0f, kNd1, kNd1, kNd2}},
        {kNd2, {2.0f, 0.0f, kNd2, 3.0f, kNd1}},
        {kNd1, {kNd1, 0.0f, kNd1, kNd1, kNd2}},
        {0.5f, {4.0f, 0.0f, 0.5f, kNd1, 0.5f}},
    };
    std::vector<float> counts(5, 0.0f);
    for (const auto& [nodata, values] : grids) fuzzyCountCells(values, nodata, counts);
    EXPECT_EQ(counts, (std::vector<float>{3.0f, 4.0f, 0.0f, 2.0f, 3.0f}));
    fuzzyFractionCells(counts, 4, kNd1);
    EXPECT_EQ(counts, (std::vector<float>{0.75f, 1.0f, kNd1, 0.5f, 0.75f}));

    // One grid in three gives the single-precision third.
    std::vector<float> third = {1.0f};
    fuzzyFractionCells(third, 3, kNd1);
    EXPECT_EQ(third[0], 1.0f / 3.0f);
}

TEST(CellRules, FuzzyCountsNeverMeetASmallWholeNodataValue) {
    // A first grid whose NODATA value is 1, 2 or 3: a count that reaches it stays a count.
    for (float nodata : {1.0f, 2.0f, 3.0f}) {
        std::vector<float> counts(2, 0.0f);
        for (int k = 0; k < 3; ++k) fuzzyCountCells(std::vector<float>{7.0f, nodata}, nodata, counts);
        fuzzyFractionCells(counts, 3, nodata);
        EXPECT_EQ(counts, (std::vector<float>{1.0f, nodata})) << nodata;
    }
}

using CellRulesStop = grids::StopCapture;

TEST(CellRules, MaximumAndMinimumFoldsWithSourcesAndTies) {
    // Result starts at the first grid's NODATA (-9999); the second input has its own NODATA (-1).
    const float nd = -9999.0f;
    std::vector<float> result(5, nd), source(5, nd);
    const std::vector<float> first{1.0f, -9999.0f, 3.0f, 0.0f, 5.0f};
    const std::vector<float> second{2.0f, 7.0f, 3.0f, -1.0f, -2.0f};
    foldMaximumCells(first, nd, result, nd, source, 1.0f);
    foldMaximumCells(second, -1.0f, result, nd, source, 2.0f);
    EXPECT_EQ(result, (std::vector<float>{2.0f, 7.0f, 3.0f, 0.0f, 5.0f}));
    // The tie at 3 keeps the first input; -1 in the second grid is its NODATA, never a value.
    EXPECT_EQ(source, (std::vector<float>{2.0f, 2.0f, 1.0f, 1.0f, 1.0f}));

    std::vector<float> low(5, nd);
    foldMinimumCells(first, nd, low, nd, {}, 1.0f);
    foldMinimumCells(second, -1.0f, low, nd, {}, 2.0f);
    // A first valid value enters whatever its size (7 where the first grid had none).
    EXPECT_EQ(low, (std::vector<float>{1.0f, 7.0f, 3.0f, 0.0f, -2.0f}));

    // Under a first marker above the values (1e30) the maximum takes what it takes under -9999:
    // a cell still at the marker holds no value yet.
    const float above = 1e30f;
    const grids::NoDataMark mark(above, true);
    std::vector<float> high(5, above), highSource(5, above);
    const std::vector<float> firstAbove{1.0f, above, 3.0f, 0.0f, 5.0f};
    foldMaximumCells(firstAbove, above, high, mark, highSource, 1.0f);
    foldMaximumCells(second, -1.0f, high, mark, highSource, 2.0f);
    EXPECT_EQ(high, (std::vector<float>{2.0f, 7.0f, 3.0f, 0.0f, 5.0f}));
    EXPECT_EQ(highSource, (std::vector<float>{2.0f, 2.0f, 1.0f, 1.0f, 1.0f}));
}

// A result that holds a value equal to the output's NODATA value is noted on its grid, from the
// run's first cell on; a result without a value, or with another value, is not, and a grid formed
// again keeps no note of the pass before. The minimum takes a noted cell for a value, not for an
// empty cell.
TEST(CellRules, ResultsEqualToNodataAreNoted) {
    auto noted = [](const grids::Grid& g) {
        std::vector<int64_t> cells;
        if (g.notes() != nullptr) g.notes()->forEach([&](int64_t c) { cells.push_back(c); });
        return cells;
    };
    auto grid = [](std::vector<float> v) {
        grids::Grid g;
        EXPECT_EQ(g.allocate(1, int(v.size())), 0);
        std::copy(v.begin(), v.end(), g.begin());
        return g;
    };
    // Differences of 0 with NODATA 0 (the run starts at cell 1 of its grid); the classes of
    // a wet/dry grid whose NODATA is 99.
    grids::Grid a = grid({7, 1.5f, 0, 2, 3, 4}), b = grid({7, 1.5f, 1, 0, 3, 5});
    differenceCells(grids::CellRun(a, 1, 5), 0, grids::CellRun(b, 1, 5), 0, DifferenceRule::noWetDry, 0);
    EXPECT_EQ(noted(a), (std::vector<int64_t>{1, 4}));
    grids::Grid c = grid({1, 99, 2}), d = grid({-1, 5, 2});
    differenceCells(c, 99, d, -1, DifferenceRule::wetDry, 99);
    EXPECT_EQ(noted(c), (std::vector<int64_t>{}));
    EXPECT_EQ(noted(d), (std::vector<int64_t>{0}));  // a value in c only: class 99
    grids::Grid e = grid({2, 0, 3}), f = grid({0.5f, 4, 0});
    productCells(e, 0, f, 0, 1);
    EXPECT_EQ(noted(e), (std::vector<int64_t>{0}));
    // Formed again, cell 0 has no value (e's NODATA is now 1) and holds the marker: no note.
    productCells(e, 1, std::vector<float>{3, 3, 3}, 0, 1);
    expectSameBits({e.begin(), e.end()}, {1, 1, 1}, "product again");
    EXPECT_EQ(noted(e), (std::vector<int64_t>{}));
    grids::Grid counts = grid({2, 0, 1});
    fuzzyFractionCells(counts, 2, 1);
    EXPECT_EQ(noted(counts), (std::vector<int64_t>{0}));
    // Minimum over grids of NODATA -9999, 0 (holding -9999 as a value) and -9999 again.
    grids::Grid result = grid({kNd1, kNd1, kNd1}), source = grid({kNd1, kNd1, kNd1});
    const std::vector<float> g1 = {5, kNd1, kNd1}, g2 = {kNd1, kNd1, 0}, g3 = {6, 7, 8};
    foldMinimumCells(g1, kNd1, result, kNd1, source, 1);
    foldMinimumCells(g2, 0, result, kNd1, source, 2);
    foldMinimumCells(g3, kNd1, result, kNd1, source, 3);
    expectSameBits({result.begin(), result.end()}, {kNd1, kNd1, 8}, "minimum");
    expectSameBits({source.begin(), source.end()}, {2, 2, 3}, "source");
    EXPECT_EQ(noted(result), (std::vector<int64_t>{0, 1}));
    // A source grid of file numbers whose NODATA is 1.
    grids::Grid top = grid({1, 1}), from = grid({1, 1});
    foldMaximumCells(std::vector<float>{4, 1}, 1, top, 1, from, 1);
    foldMaximumCells(std::vector<float>{3, 2}, 1, top, 1, from, 2);
    EXPECT_EQ(noted(from), (std::vector<int64_t>{0}));
    EXPECT_EQ(noted(top), (std::vector<int64_t>{}));
    // The maximum under a first marker above the values (1e30): the second grid (NODATA -1) holds
    // 1e30 as a value where the first has none; a noted cell is no longer empty, so the third
    // grid's smaller value does not take it.
    const float above = 1e30f;
    const grids::NoDataMark mark(above, true);
    grids::Grid high = grid({above, above}), highSource = grid({above, above});
    foldMaximumCells(std::vector<float>{above, above}, above, high, mark, highSource, 1);
    foldMaximumCells(std::vector<float>{above, -1}, -1, high, mark, highSource, 2);
    foldMaximumCells(std::vector<float>{5, 6}, above, high, mark, highSource, 3);
    expectSameBits({high.begin(), high.end()}, {above, 6}, "maximum above");
    expectSameBits({highSource.begin(), highSource.end()}, {2, 3}, "source above");
    EXPECT_EQ(noted(high), (std::vector<int64_t>{0}));
}

TEST_F(CellRulesStop, ShortArraysStopInsteadOfWritingPastThem) {
    std::vector<float> a(4, 1.0f), b(3, 1.0f), out(4);
    EXPECT_NE(stops([&] { productCells(a, kNd1, b, kNd1, kNd1); }).find("Should not be here"),
              std::string::npos);
    for (DifferenceRule rule : {DifferenceRule::wetDry, DifferenceRule::change, DifferenceRule::noWetDry})
        EXPECT_NE(stops([&] { differenceCells(a, kNd1, b, kNd1, rule, kNd1); }).find("Should not be here"),
                  std::string::npos);
    EXPECT_NE(stops([&] { fuzzyCountCells(a, kNd1, b); }).find("Should not be here"), std::string::npos);
    EXPECT_NE(stops([&] { fuzzyFractionCells(out, 0, kNd1); }).find("Should not be here"), std::string::npos);
}

}  // namespace
}  // namespace gm::gridops
