// Per-cell statistics over a stack of grids of one size (grid k of the stack is stack[k - 1]):
// minimum, maximum, mean and fraction wet, and the values of chosen ranks through the stack
// sorted cell by cell. A value x of a cell is wet when x > nodata + 0.01 (single precision), or
// in a stack whose cells without a value markStackDry made the lowest of all, when it is not one.
// Results go into caller's grids of the stack's size; a cell without a result holds nodata in
// the value grid and in the source grid. A source is a grid number stored as a float (3.0).
//
// The kernels walk the cells in storage order in blocks, every grid of the stack at once, and
// allocate nothing per cell; the ranks need no sort call per cell: each cell's rank of every
// grid is counted (at most 10 grids), and the stack is reordered in place. Disjoint ranges of
// blocks run on every core (platform::parallelRanges); each cell depends on its own values alone,
// so the results are the same bits for any number of cores.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "grids/grid.h"
#include "grids/nodatamark.h"

namespace gm::gridops {

// The most grids a stack may hold (a grid number must fit in 4 bits of the sorted order).
inline constexpr int kMaxStackGrids = 10;

// nodata + 0.01 in single precision.
inline float wetThreshold(float nodata) { return nodata + 0.01f; }

// The no-data of a stack as the kernels take it: `nodata` is written where a cell has no
// result, and a value x is wet when x > threshold. From a marker alone (implicit): the rule
// above, threshold = wetThreshold(nodata).
struct StackNoData {
    StackNoData(float marker) : nodata(marker), threshold(wetThreshold(marker)) {}  // NOLINT
    StackNoData(float marker, float wetAbove) : nodata(marker), threshold(wetAbove) {}
    float nodata;
    float threshold;
};

// What a cell of a stack without a value becomes under markStackDry: below every number, so that
// it sorts first and is never wet; a layer of ranks shows it as nodata.
inline constexpr float kDryInStack = -std::numeric_limits<float>::infinity();

// The rule above holds the marker for the lowest value of a grid. Where the marker of some grid
// of the stack lies above its values (marks[k], grids::noDataMark), every cell of grid k that is
// not wet by marks[k] (by the rule above, with d, for a grid whose marker does not lie above its
// values) becomes kDryInStack, and the kernels run with the returned StackNoData (d, wet above
// kDryInStack); otherwise the stack is left as it is and the rule above holds (d).
StackNoData markStackDry(std::span<grids::Grid> stack, std::span<const grids::NoDataMark> marks, float d);

// The median's rank among n values: n div 2 + 1 (the upper middle value for even n).
inline int statMedianRank(int n) { return n / 2 + 1; }

// Where every grid is wet: the smallest value and the lowest grid number holding it.
void statMinimum(std::span<const grids::Grid> stack, StackNoData nodata, grids::Grid& value,
                 grids::Grid& source);
// Where some grid is wet: the largest value and the lowest grid number holding it.
void statMaximum(std::span<const grids::Grid> stack, StackNoData nodata, grids::Grid& value,
                 grids::Grid& source);
// Where every grid is wet: (x1 + ... + xn) / n, the sum in single precision in grid order from
// 0; the source is the grid holding the smallest value not below the mean (the lowest grid
// number on ties), nodata when rounding leaves the mean above every value.
void statMean(std::span<const grids::Grid> stack, StackNoData nodata, grids::Grid& value,
              grids::Grid& source);
// Where some grid is wet: the number of wet grids / n.
void statFractionWet(std::span<const grids::Grid> stack, StackNoData nodata, grids::Grid& value);

// The per-cell order of a stack for the ranks. sort() puts every cell's values in ascending
// order in place (layer 1 the lowest; equal values in grid order; a NaN below every number, as
// it is never wet) and keeps, per cell, the grid number at each position, 4 bits each, and a
// 2-byte summary (how many positions are not wet, the lowest grid holding the largest value,
// the grid of the mean's source): (n + 1) / 2 + 2 bytes a cell. A cell without a wet value gets
// nodata in every layer, so the layer of rank r is the value grid of that rank as it stands.
// The other statistics then come from the
// order and the summary without another pass over the stack; each gives what the function of
// the same name above gives for the stack as it was.
class StackOrder {
public:
    StackOrder();
    ~StackOrder();
    StackOrder(const StackOrder&) = delete;
    StackOrder& operator=(const StackOrder&) = delete;

    // Storage for a stack of n grids (2..kMaxStackGrids) of `cells` cells: 0, or a non-zero
    // status for CHECKALLOCATION.
    [[nodiscard]] int allocate(int n, int64_t cells);
    // Bytes allocate() takes for such a stack.
    static int64_t bytesFor(int n, int64_t cells);
    void release();

    // With mean, also statMean's values into it (summed in grid order before the sort), and
    // the mean's source kept for meanSource().
    void sort(std::span<grids::Grid> stack, StackNoData nodata, grids::Grid* mean = nullptr);
    // The grid number at position r (1..n) of every cell with a wet value; nodata elsewhere.
    void rankSource(int r, float nodata, grids::Grid& source) const;
    // statMinimum's value grid (values) or source grid.
    void minimum(std::span<const grids::Grid> stack, float nodata, bool values, grids::Grid& out) const;
    // statMaximum's value grid (values: the top layer, with the sign of the source grid's own
    // value, which differs for +0 and -0 alone) or source grid.
    void maximum(std::span<const grids::Grid> stack, float nodata, bool values, grids::Grid& out) const;
    // statMean's source grid (sort() given the mean).
    void meanSource(float nodata, grids::Grid& source) const;
    // statFractionWet.
    void fractionWet(float nodata, grids::Grid& value) const;

private:
    struct SortWork;
    void summarise(SortWork& w, int64_t base, int64_t len, const float* mean, float threshold);
    void checkResult(const grids::Grid& out, std::string_view tag) const;

    int grids_ = 0;
    int64_t cells_ = 0;
    std::unique_ptr<uint8_t[]> order_;  // plane p holds positions 2p and 2p + 1 of each cell
    std::unique_ptr<uint16_t[]> summary_;
    grids::MemoryClaim held_;                      // the bytes of order_ and summary_ beside the grids
    std::vector<std::unique_ptr<SortWork>> work_;  // one set of work arrays for each thread of sort()
};

}  // namespace gm::gridops
