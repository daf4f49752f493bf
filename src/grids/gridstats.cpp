/*
 * Computes per-cell statistics across a stack of equally sized grids, working through the cells in
 * blocks of kBlock so each grid's slice of a block is reused while it is still cached. The minimum
 * and maximum share `extreme`, and the mean and the fraction of wet grids have their own passes.
 * Each result is gated by wetThreshold(nodata). StackOrder sorts every cell's values across the
 * stack in place and records which grid each sorted position came from, packed as 4-bit grid
 * indices. It must be allocated with the stack's grid and cell counts before sort, and rankSource
 * and unsort read what sort recorded.
 */
#include "grids/gridstats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "grids/regionwalk.h"

namespace gm::grids {

namespace {

// Cells handled together: the values of a block of every grid stay in the first-level cache.
constexpr int64_t kBlock = 1024;

using LayerPointers = std::array<const float*, kMaxStackGrids>;

// The grids of a stack as pointers, after checking that there are 1..kMaxStackGrids of them
// and every one (and every result grid) has the size of the first.
LayerPointers layersOf(std::span<const Grid> stack, std::initializer_list<const Grid*> results,
                       std::string_view tag) {
    // A stack that is empty, holds more than kMaxStackGrids grids or has a grid whose size differs
    // from the first's is passed to detail::geometryMisuse with the caller's tag.
    if (stack.empty() || stack.size() > std::size_t(kMaxStackGrids)) detail::geometryMisuse(tag);
    const int64_t cells = stack[0].size();
    LayerPointers layers{};
    for (std::size_t k = 0; k < stack.size(); ++k) {
        if (stack[k].size() != cells) detail::geometryMisuse(tag);
        layers[k] = stack[k].data();
    }
    for (const Grid* g : results)
        if (g->size() != cells) detail::geometryMisuse(tag);
    return layers;
}

// The extreme value of every cell and the lowest grid number holding it (`first` tells whether
// a value x replaces the current one m), then the gate: a cell whose extreme is not wet gets
// nodata in both grids.
template <class Replaces>
void extreme(std::span<const Grid> stack, float nodata, Grid& value, Grid& source, std::string_view tag,
             Replaces replaces) {
    const LayerPointers layers = layersOf(stack, {&value, &source}, tag);
    const int n = static_cast<int>(stack.size());
    const float threshold = wetThreshold(nodata);
    const int64_t cells = value.size();
    // The last block is shorter: 2500 cells give blocks of 1024, 1024 and 452.
    for (int64_t base = 0; base < cells; base += kBlock) {
        const int64_t len = std::min(kBlock, cells - base);
        float* __restrict v = value.data() + base;
        float* __restrict s = source.data() + base;
        const float* __restrict x0 = layers[0] + base;
        for (int64_t c = 0; c < len; ++c) {
            v[c] = x0[c];
            s[c] = 1.0f;
        }
        for (int k = 1; k < n; ++k) {
            const float* __restrict x = layers[k] + base;
            // Grid numbers start at 1 and are stored as floats in the source grid.
            const float number = static_cast<float>(k + 1);
            for (int64_t c = 0; c < len; ++c) {
                // The comparison is strict, so a tie keeps the earlier grid: maximum of 3, 5, 5
                // gives source 2. A NaN value never replaces, because both comparisons are false
                // for it.
                const bool t = replaces(x[c], v[c]);
                v[c] = t ? x[c] : v[c];
                s[c] = t ? number : s[c];
            }
        }
        for (int64_t c = 0; c < len; ++c) {
            // The extreme value alone decides the gate. For the minimum this means every grid must
            // exceed the threshold, while for the maximum one grid is enough.
            const bool wet = v[c] > threshold;
            v[c] = wet ? v[c] : nodata;
            s[c] = wet ? s[c] : nodata;
        }
    }
}

// A key whose integer order is the order of the values: -0 and +0 alike, a NaN above all.
inline int32_t orderKey(float x) {
    // Adding +0 turns -0 into +0. Negative floats then have their magnitude bits flipped, so a
    // larger magnitude gives a smaller key: -1.0 gives 0xC07FFFFF, which is below the 0xC0FFFFFF
    // that -0.5 gives. Positive keys keep the float bit pattern, and a NaN maps to INT32_MAX.
    const float y = x + 0.0f;  // -0 becomes +0
    int32_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    const int32_t key = bits ^ ((bits >> 31) & 0x7fffffff);
    return y == y ? key : INT32_MAX;
}

}  // namespace

void statMinimum(std::span<const Grid> stack, float nodata, Grid& value, Grid& source) {
    extreme(stack, nodata, value, source, "statMinimum", [](float x, float m) { return x < m; });
}

void statMaximum(std::span<const Grid> stack, float nodata, Grid& value, Grid& source) {
    extreme(stack, nodata, value, source, "statMaximum", [](float x, float m) { return x > m; });
}

// The value is the mean in grid order. The source is the grid holding the smallest value not below
// the mean. The gate uses each cell's lowest value, so a cell is wet only when every grid exceeds
// the threshold.
void statMean(std::span<const Grid> stack, float nodata, Grid& value, Grid& source) {
    const LayerPointers layers = layersOf(stack, {&value, &source}, "statMean");
    const int n = static_cast<int>(stack.size());
    const float count = static_cast<float>(n);
    const float threshold = wetThreshold(nodata);
    const int64_t cells = value.size();
    alignas(64) float lowest[kBlock];
    alignas(64) float best[kBlock];
    alignas(64) bool found[kBlock];
    for (int64_t base = 0; base < cells; base += kBlock) {
        const int64_t len = std::min(kBlock, cells - base);
        float* __restrict v = value.data() + base;
        float* __restrict s = source.data() + base;
        const float* __restrict x0 = layers[0] + base;
        for (int64_t c = 0; c < len; ++c) {
            // Adding 0.0f makes a -0 in the first grid count as +0.
            v[c] = 0.0f + x0[c];
            lowest[c] = x0[c];
        }
        for (int k = 1; k < n; ++k) {
            const float* __restrict x = layers[k] + base;
            for (int64_t c = 0; c < len; ++c) {
                v[c] += x[c];  // grid order
                lowest[c] = x[c] < lowest[c] ? x[c] : lowest[c];
            }
        }
        for (int64_t c = 0; c < len; ++c) {
            v[c] = v[c] / count;
            s[c] = nodata;
            found[c] = false;
            best[c] = 0.0f;
        }
        // The smallest value not below the mean; the earlier grid keeps a tie.
        for (int k = 0; k < n; ++k) {
            const float* __restrict x = layers[k] + base;
            const float number = static_cast<float>(k + 1);
            for (int64_t c = 0; c < len; ++c) {
                // Bitwise & and | on bools evaluate both sides with no branch. For 1, 3, 3, 5 the
                // mean is 3, and grid 2 keeps the tie. When no value reaches the computed mean,
                // the source stays nodata.
                const bool t = (x[c] >= v[c]) & (!found[c] | (x[c] < best[c]));
                best[c] = t ? x[c] : best[c];
                s[c] = t ? number : s[c];
                found[c] = found[c] | t;
            }
        }
        for (int64_t c = 0; c < len; ++c) {
            const bool wet = lowest[c] > threshold;
            v[c] = wet ? v[c] : nodata;
            s[c] = wet ? s[c] : nodata;
        }
    }
}

// Counts the grids whose value exceeds the threshold. The value is that count over n, so 3 wet
// grids of 4 give 0.75, and a cell with no wet grid gets nodata.
void statFractionWet(std::span<const Grid> stack, float nodata, Grid& value) {
    const LayerPointers layers = layersOf(stack, {&value}, "statFractionWet");
    const int n = static_cast<int>(stack.size());
    const float count = static_cast<float>(n);
    const float threshold = wetThreshold(nodata);
    const int64_t cells = value.size();
    alignas(64) int32_t wet[kBlock];
    for (int64_t base = 0; base < cells; base += kBlock) {
        const int64_t len = std::min(kBlock, cells - base);
        std::fill(wet, wet + len, 0);
        for (int k = 0; k < n; ++k) {
            const float* __restrict x = layers[k] + base;
            for (int64_t c = 0; c < len; ++c) wet[c] += x[c] > threshold ? 1 : 0;
        }
        float* __restrict v = value.data() + base;
        for (int64_t c = 0; c < len; ++c) v[c] = wet[c] > 0 ? static_cast<float>(wet[c]) / count : nodata;
    }
}

// Two 4-bit grid indices share one byte, so n grids take (n + 1) / 2 planes of `cells` bytes each:
// 5 grids take 3 planes.
int64_t StackOrder::bytesFor(int n, int64_t cells) { return int64_t((n + 1) / 2) * cells; }

// Returns 0 when the buffer is allocated, 1 for counts out of range and 2 when allocation fails.
// The earlier buffer is released first, so after a failure the object holds none. At least one
// byte is requested, so zero cells still give a buffer that sort accepts.
int StackOrder::allocate(int n, int64_t cells) {
    release();
    if (n < 1 || n > kMaxStackGrids || cells < 0) return 1;
    const int64_t bytes = bytesFor(n, cells);
    order_.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(std::max<int64_t>(bytes, 1))]);
    if (!order_) return 2;
    grids_ = n;
    cells_ = cells;
    return 0;
}

void StackOrder::release() {
    order_.reset();
    grids_ = 0;
    cells_ = 0;
}

// Rewrites each cell's values in ascending order across the stack: grid 1 gets the smallest and
// grid n the largest. n and the cell count must match those given to allocate.
void StackOrder::sort(std::span<Grid> stack, float nodata) {
    if (!order_ || static_cast<int>(stack.size()) != grids_) detail::geometryMisuse("StackOrder::sort");
    const LayerPointers in = layersOf(std::span<const Grid>(stack.data(), stack.size()), {}, "StackOrder::sort");
    if (stack[0].size() != cells_) detail::geometryMisuse("StackOrder::sort");
    const int n = grids_;
    const float threshold = wetThreshold(nodata);
    std::array<float*, kMaxStackGrids> out{};
    for (int k = 0; k < n; ++k) out[k] = stack[k].data();
    // Static thread_local buffers keep these large arrays off the call stack, with one set per
    // thread.
    alignas(64) static thread_local int32_t key[kMaxStackGrids][kBlock];
    alignas(64) static thread_local float val[kMaxStackGrids][kBlock];
    alignas(64) static thread_local int32_t rank[kMaxStackGrids][kBlock];
    for (int64_t base = 0; base < cells_; base += kBlock) {
        const int64_t len = std::min(kBlock, cells_ - base);
        for (int k = 0; k < n; ++k) {
            const float* __restrict x = in[k] + base;
            for (int64_t c = 0; c < len; ++c) {
                val[k][c] = x[c];
                key[k][c] = orderKey(x[c]);
            }
        }
        // Position of grid k: the values below it, and the equal ones of earlier grids.
        for (int k = 0; k < n; ++k) {
            int32_t* __restrict r = rank[k];
            const int32_t* __restrict kk = key[k];
            std::fill(r, r + len, 0);
            for (int i = 0; i < n; ++i) {
                const int32_t* __restrict ki = key[i];
                if (i < k) {
                    for (int64_t c = 0; c < len; ++c) r[c] += ki[c] <= kk[c] ? 1 : 0;
                } else if (i > k) {
                    for (int64_t c = 0; c < len; ++c) r[c] += ki[c] < kk[c] ? 1 : 0;
                }
            }
        }
        for (int64_t c = 0; c < len; ++c) {
            const int64_t cell = base + c;
            // at[p] is the 0-based grid that lands at position p. The extra zeroed entry is what
            // the high nibble of the last pair reads when n is odd.
            uint8_t at[kMaxStackGrids + 1] = {};
            for (int k = 0; k < n; ++k) {
                const int32_t p = rank[k][c];
                out[p][cell] = val[k][c];
                at[p] = static_cast<uint8_t>(k);
            }
            // When the largest value is not above the threshold, or is NaN, every position of the
            // cell becomes nodata. Only the recorded order keeps the original arrangement.
            if (!(out[n - 1][cell] > threshold)) {
                for (int p = 0; p < n; ++p) out[p][cell] = nodata;
            }
            // Positions 2p and 2p + 1 share byte plane p: the even position in the low nibble, the
            // odd one in the high nibble.
            for (int p = 0; 2 * p < n; ++p)
                order_[p * cells_ + cell] = static_cast<uint8_t>(at[2 * p] | (at[2 * p + 1] << 4));
        }
    }
}

// Writes, for rank r (1 = smallest), the number of the grid the value came from. Given the stack
// as sort left it, the last grid holds each cell's largest value, or nodata where sort gated the
// cell, and that decides the gate here.
void StackOrder::rankSource(std::span<const Grid> stack, int r, float nodata, Grid& source) const {
    if (!order_ || static_cast<int>(stack.size()) != grids_ || r < 1 || r > grids_)
        detail::geometryMisuse("StackOrder::rankSource");
    const LayerPointers layers = layersOf(stack, {&source}, "StackOrder::rankSource");
    const float threshold = wetThreshold(nodata);
    // Rank 3 reads plane 1 with shift 0, and rank 4 reads plane 1 with shift 4.
    const uint8_t* __restrict plane = order_.get() + int64_t((r - 1) / 2) * cells_;
    const int shift = ((r - 1) % 2) * 4;
    const float* __restrict top = layers[grids_ - 1];
    float* __restrict s = source.data();
    for (int64_t c = 0; c < cells_; ++c) {
        const float number = static_cast<float>(((plane[c] >> shift) & 15) + 1);
        s[c] = top[c] > threshold ? number : nodata;
    }
}

// Sends each position's value back to the grid it came from. Cells that sort set to nodata get
// nodata back in every grid, not their original values.
void StackOrder::unsort(std::span<Grid> stack) const {
    if (!order_ || static_cast<int>(stack.size()) != grids_ || stack[0].size() != cells_)
        detail::geometryMisuse("StackOrder::unsort");
    const int n = grids_;
    std::array<float*, kMaxStackGrids> layers{};
    for (int k = 0; k < n; ++k) layers[k] = stack[k].data();
    alignas(64) static thread_local float val[kMaxStackGrids][kBlock];
    for (int64_t base = 0; base < cells_; base += kBlock) {
        const int64_t len = std::min(kBlock, cells_ - base);
        // The block is copied first because each move writes into another grid's cell before that
        // cell's own value has been moved.
        for (int p = 0; p < n; ++p) std::memcpy(val[p], layers[p] + base, std::size_t(len) * sizeof(float));
        for (int64_t c = 0; c < len; ++c) {
            const int64_t cell = base + c;
            for (int p = 0; p < n; ++p) {
                const int k = (order_[(p / 2) * cells_ + cell] >> ((p % 2) * 4)) & 15;
                layers[k][cell] = val[p][c];
            }
        }
    }
}

}  // namespace gm::grids
