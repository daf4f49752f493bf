#include "gridops/gridstats.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "geometry/geometry.h"
#include "geometry/regionwalk.h"
#include "grids/valuenotes.h"
#include "platform/parallel.h"

namespace gm::gridops {

namespace {

// Cells handled together: the values of a block of every grid stay in the first-level cache.
constexpr int64_t kBlock = 1024;
// Rows of the per-block work arrays are this far apart (a block and one cache line), so that
// the rows of one array do not all fall into the same cache sets.
constexpr int64_t kRow = kBlock + 16;

using LayerPointers = std::array<const float*, kMaxStackGrids>;

// Whole blocks in a piece of work for one core: pieces of 64 blocks (65536 cells) or more.
constexpr int64_t kPieceBlocks = 64;

// Calls fn(from, to) for disjoint ranges of cells covering [0, cells), starting at block
// boundaries, on every core (one range, [0, cells), with one worker or a small grid). Every cell
// depends on its own values alone, so the results do not depend on the split. `grain` is the
// fewest blocks in a piece. The pieces allocate nothing: their work arrays are on the stack, or
// (the sort's) made before the pass for the threads it may start.
template <class F>
void overCells(int64_t cells, int64_t grain, F&& fn) {
    const int64_t blocks = (cells + kBlock - 1) / kBlock;
    platform::parallelRanges(blocks, grain, platform::kNoScratch, [&](int64_t first, int64_t last) {
        fn(first * kBlock, std::min(last * kBlock, cells));
    });
}

// Branch-free selection (all ones or zero masks), so that the cell loops vectorise: the
// compiler does not turn two selections on one float comparison into vector code by itself.
inline int32_t maskOf(bool t) { return -static_cast<int32_t>(t); }
inline float select(int32_t mask, float a, float b) {
    int32_t ai, bi;
    std::memcpy(&ai, &a, sizeof ai);
    std::memcpy(&bi, &b, sizeof bi);
    const int32_t r = (ai & mask) | (bi & ~mask);
    float f;
    std::memcpy(&f, &r, sizeof f);
    return f;
}

// Cells [from, to) of a result. A result equal to nodata is noted where its cell holds one, so that
// the grid is written with a NODATA value none of its results takes (a source number, a fraction
// or a mean can equal it).
grids::OutputCells cellsOf(const grids::OutputCells& result, int64_t from, int64_t to) {
    return result.part(std::size_t(from), std::size_t(to - from));
}

// The grids of a stack as pointers, after checking that there are 1..kMaxStackGrids of them
// and every one (and every result grid) has the size of the first.
LayerPointers layersOf(std::span<const grids::Grid> stack, std::initializer_list<const grids::Grid*> results,
                       std::string_view tag) {
    if (stack.empty() || stack.size() > std::size_t(kMaxStackGrids)) geometry::detail::geometryMisuse(tag);
    const int64_t cells = stack[0].size();
    LayerPointers layers{};
    for (std::size_t k = 0; k < stack.size(); ++k) {
        if (stack[k].size() != cells) geometry::detail::geometryMisuse(tag);
        layers[k] = stack[k].data();
    }
    for (const grids::Grid* g : results)
        if (g->size() != cells) geometry::detail::geometryMisuse(tag);
    return layers;
}

// One grid of a stack over a block: where its value x replaces the extreme m so far (replaces(x,
// m)), x and its grid number take the cell. Not inlined: the loop over the grids would be jammed
// with this one into a loop that does not vectorise.
template <class Replaces>
[[gnu::noinline]] void replaceExtreme(const float* __restrict x, float grid, float* __restrict v,
                                      float* __restrict s, int64_t len, Replaces replaces) {
    for (int64_t c = 0; c < len; ++c) {
        const int32_t t = maskOf(replaces(x[c], v[c]));
        s[c] = select(t, grid, s[c]);
        v[c] = select(t, x[c], v[c]);
    }
}

// One grid of a stack over a block for the mean: its values added to the sums v (in grid order)
// and taken into the lowest values (a NaN stays). Not inlined, as replaceExtreme.
[[gnu::noinline]] void addLayer(const float* __restrict x, float* __restrict v, float* __restrict lowest,
                                int64_t len) {
    for (int64_t c = 0; c < len; ++c) {
        v[c] += x[c];
        lowest[c] = select(maskOf((x[c] < lowest[c]) | (x[c] != x[c])), x[c], lowest[c]);
    }
}

// One grid of a stack over a block for the mean's source: where its value is not below the mean
// and below the best value found so far (the earlier grid keeps a tie), it and its grid number are
// taken. Not inlined, as replaceExtreme.
[[gnu::noinline]] void nearestAbove(const float* __restrict x, float number, const float* __restrict mean,
                                    float* __restrict best, float* __restrict source,
                                    int32_t* __restrict found, int64_t len) {
    for (int64_t c = 0; c < len; ++c) {
        const int32_t t = maskOf(x[c] >= mean[c]) & (~found[c] | maskOf(x[c] < best[c]));
        best[c] = select(t, x[c], best[c]);
        source[c] = select(t, number, source[c]);
        found[c] |= t;
    }
}

// The extreme value of every cell and the lowest grid number holding it (`first` tells whether
// a value x replaces the current one m), then the gate: a cell whose extreme is not wet gets
// nodata in both grids.
template <class Replaces>
void extreme(std::span<const grids::Grid> stack, StackNoData dry, grids::Grid& value, grids::Grid& source,
             std::string_view tag, Replaces replaces) {
    const LayerPointers layers = layersOf(stack, {&value, &source}, tag);
    const int n = static_cast<int>(stack.size());
    const float nodata = dry.nodata;
    const float threshold = dry.threshold;
    const grids::OutputCells values = grids::OutputCells::anew(value, nodata);
    const grids::OutputCells sources = grids::OutputCells::anew(source, nodata);
    overCells(value.size(), kPieceBlocks, [&](int64_t from, int64_t to) {
        alignas(64) float best[kBlock];
        alignas(64) float number[kBlock];
        for (int64_t base = from; base < to; base += kBlock) {
            const int64_t len = std::min(kBlock, to - base);
            float* __restrict v = best;
            float* __restrict s = number;
            const float* __restrict x0 = layers[0] + base;
            for (int64_t c = 0; c < len; ++c) {
                v[c] = x0[c];
                s[c] = 1.0f;
            }
            for (int k = 1; k < n; ++k)
                replaceExtreme(layers[k] + base, static_cast<float>(k + 1), v, s, len, replaces);
            // The extreme of a wet cell is taken never to equal nodata and is not noted; its grid
            // number may equal it and is.
            formBoth(cellsOf(values, base, base + len), cellsOf(sources, base, base + len),
                     [=](std::size_t c, float, float) {
                         const int32_t wet = maskOf(v[c] > threshold);
                         return grids::FormedTwo{{select(wet, v[c], nodata), false},
                                                 {select(wet, s[c], nodata), wet != 0}};
                     });
        }
    });
}

// Cells [base, base + len) whose single-precision mean is no finite number: where the values
// are finite, their sum passed the range (three values of 3e38, say) although the mean lies
// within it. Such a cell is summed again in double precision, in grid order, and takes that mean
// when it is within range; every other cell keeps its mean as it is, bit for bit.
void remedyOverflowedMeans(const LayerPointers& layers, int n, int64_t base, int64_t len, float* mean) {
    constexpr float kMax = std::numeric_limits<float>::max();
    int32_t any = 0;
    for (int64_t c = 0; c < len; ++c) any |= maskOf(!(std::fabs(mean[c]) <= kMax));
    if (any == 0) return;
    for (int64_t c = 0; c < len; ++c) {
        if (std::fabs(mean[c]) <= kMax) continue;
        double sum = 0.0;
        for (int k = 0; k < n; ++k) sum += static_cast<double>(layers[k][base + c]);
        geometry::narrowToFloat(sum / n, mean[c]);
    }
}

// A key whose integer order is the order of the values: -0 and +0 alike, a NaN below every
// number (a NaN is no value: never wet, like a NODATA entry).
inline int32_t orderKey(float x) {
    const float y = x + 0.0f;  // -0 becomes +0
    int32_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    const int32_t key = bits ^ ((bits >> 31) & 0x7fffffff);
    return y == y ? key : INT32_MIN;
}

// One pair of grids i < k over a block: grid i comes first unless its value is larger; the
// later one's position grows by one.
[[gnu::noinline]] void countPair(int32_t* __restrict ri, int32_t* __restrict rk, const int32_t* __restrict ki,
                                 const int32_t* __restrict kk, int64_t len) {
    for (int64_t c = 0; c < len; ++c) {
        const int32_t before = maskOf(ki[c] <= kk[c]);
        rk[c] -= before;
        ri[c] -= ~before;
    }
}

}  // namespace

StackNoData markStackDry(std::span<grids::Grid> stack, std::span<const grids::NoDataMark> marks, float d) {
    if (marks.size() < stack.size()) geometry::detail::geometryMisuse("markStackDry");
    bool anyAbove = false;
    for (std::size_t k = 0; k < stack.size(); ++k) anyAbove = anyAbove || marks[k].aboveValues;
    if (!anyAbove) return StackNoData(d);
    for (std::size_t k = 0; k < stack.size(); ++k) {
        const grids::NoDataMark mark = marks[k].aboveValues ? marks[k] : grids::NoDataMark(d);
        float* cells = stack[k].data();
        overCells(stack[k].size(), kPieceBlocks, [=](int64_t from, int64_t to) {
            float* __restrict x = cells;
            for (int64_t c = from; c < to; ++c) x[c] = mark.isWet(x[c]) ? x[c] : kDryInStack;
        });
    }
    return StackNoData(d, kDryInStack);
}

void statMinimum(std::span<const grids::Grid> stack, StackNoData nodata, grids::Grid& value,
                 grids::Grid& source) {
    // A NaN takes the cell and keeps it, so the gate finds the cell not wet everywhere.
    extreme(stack, nodata, value, source, "statMinimum", [](float x, float m) { return (x < m) | (x != x); });
}

void statMaximum(std::span<const grids::Grid> stack, StackNoData nodata, grids::Grid& value,
                 grids::Grid& source) {
    // A NaN never takes the cell and gives way to any value.
    extreme(stack, nodata, value, source, "statMaximum", [](float x, float m) { return (x > m) | (m != m); });
}

void statMean(std::span<const grids::Grid> stack, StackNoData dry, grids::Grid& value, grids::Grid& source) {
    const LayerPointers layers = layersOf(stack, {&value, &source}, "statMean");
    const int n = static_cast<int>(stack.size());
    const float count = static_cast<float>(n);
    const float nodata = dry.nodata;
    const float threshold = dry.threshold;
    const grids::OutputCells values = grids::OutputCells::anew(value, nodata);
    const grids::OutputCells sources = grids::OutputCells::anew(source, nodata);
    overCells(value.size(), kPieceBlocks, [&](int64_t from, int64_t to) {
        alignas(64) float lowest[kBlock];
        alignas(64) float best[kBlock];
        alignas(64) int32_t found[kBlock];
        alignas(64) float mean[kBlock];
        alignas(64) float number[kBlock];
        for (int64_t base = from; base < to; base += kBlock) {
            const int64_t len = std::min(kBlock, to - base);
            float* __restrict v = mean;
            float* __restrict s = number;
            const float* __restrict x0 = layers[0] + base;
            for (int64_t c = 0; c < len; ++c) {
                v[c] = 0.0f + x0[c];
                lowest[c] = x0[c];
            }
            for (int k = 1; k < n; ++k) addLayer(layers[k] + base, v, lowest, len);
            for (int64_t c = 0; c < len; ++c) {
                v[c] = v[c] / count;
                s[c] = nodata;
                found[c] = 0;
                best[c] = 0.0f;
            }
            remedyOverflowedMeans(layers, n, base, len, v);
            // The smallest value not below the mean; the earlier grid keeps a tie.
            for (int k = 0; k < n; ++k)
                nearestAbove(layers[k] + base, static_cast<float>(k + 1), v, best, s, found, len);
            const float* __restrict low = lowest;
            const int32_t* __restrict got = found;
            formBoth(cellsOf(values, base, base + len), cellsOf(sources, base, base + len),
                     [=](std::size_t c, float, float) {
                         const int32_t wet = maskOf(low[c] > threshold);
                         return grids::FormedTwo{{select(wet, v[c], nodata), wet != 0},
                                                 {select(wet, s[c], nodata), (wet & got[c]) != 0}};
                     });
        }
    });
}

void statFractionWet(std::span<const grids::Grid> stack, StackNoData dry, grids::Grid& value) {
    const LayerPointers layers = layersOf(stack, {&value}, "statFractionWet");
    const int n = static_cast<int>(stack.size());
    const float count = static_cast<float>(n);
    const float nodata = dry.nodata;
    const float threshold = dry.threshold;
    const grids::OutputCells values = grids::OutputCells::anew(value, nodata);
    overCells(value.size(), kPieceBlocks, [&](int64_t from, int64_t to) {
        alignas(64) int32_t wet[kBlock];
        for (int64_t base = from; base < to; base += kBlock) {
            const int64_t len = std::min(kBlock, to - base);
            std::fill(wet, wet + len, 0);
            for (int k = 0; k < n; ++k) {
                const float* __restrict x = layers[k] + base;
                for (int64_t c = 0; c < len; ++c) wet[c] -= maskOf(x[c] > threshold);
            }
            const int32_t* __restrict w = wet;
            cellsOf(values, base, base + len).form([=](std::size_t c, float) {
                const int32_t some = maskOf(w[c] > 0);
                return grids::Formed{select(some, static_cast<float>(w[c]) / count, nodata), some != 0};
            });
        }
    });
}

// The work arrays of one block.
struct StackOrder::SortWork {
    alignas(64) int32_t key[kMaxStackGrids][kRow];
    alignas(64) float val[kMaxStackGrids][kRow];
    alignas(64) int32_t rank[kMaxStackGrids][kRow];
    alignas(64) int32_t at[kMaxStackGrids + 1][kRow];
    alignas(64) int32_t gate[kRow];
    alignas(64) float sorted[kMaxStackGrids][kRow];
    alignas(64) int32_t dry[kRow];    // positions not wet
    alignas(64) int32_t tie[kRow];    // the grid of the lowest position holding the largest value
    alignas(64) int32_t equal[kRow];  // still equal to the largest value
    alignas(64) int32_t above[kRow];  // the grid of the first position not below the mean
    alignas(64) int32_t found[kRow];
    alignas(64) int32_t sign[kRow];  // the sign bit of the maximum's own value
    alignas(64) float mean[kRow];    // the means of the block

    // The bytes of one set, made before the pass for each thread it may start.
    static platform::ThreadRoom bytes() { return platform::ThreadRoom(sizeof(SortWork)); }
};

StackOrder::StackOrder() = default;
StackOrder::~StackOrder() = default;

int64_t StackOrder::bytesFor(int n, int64_t cells) {
    return int64_t((n + 1) / 2) * cells + int64_t(sizeof(uint16_t)) * cells;
}

int StackOrder::allocate(int n, int64_t cells) {
    release();
    if (n < 1 || n > kMaxStackGrids || cells < 0) return 1;
    const int64_t bytes = bytesFor(n, cells);
    if (const int status = held_.add(uint64_t(bytes)); status != 0) return status;
    order_.reset(new (std::nothrow)
                     uint8_t[static_cast<std::size_t>(std::max<int64_t>(bytes - 2 * cells, 1))]);
    summary_.reset(new (std::nothrow) uint16_t[static_cast<std::size_t>(std::max<int64_t>(cells, 1))]);
    work_.clear();
    work_.emplace_back(new (std::nothrow) SortWork);
    if (!order_ || !summary_ || !work_[0]) {
        release();
        return 2;
    }
    grids_ = n;
    cells_ = cells;
    return 0;
}

void StackOrder::release() {
    order_.reset();
    summary_.reset();
    held_.release();
    work_.clear();
    grids_ = 0;
    cells_ = 0;
}

void StackOrder::sort(std::span<grids::Grid> stack, StackNoData dry, grids::Grid* mean) {
    if (!order_ || static_cast<int>(stack.size()) != grids_)
        geometry::detail::geometryMisuse("StackOrder::sort");
    const LayerPointers in =
        layersOf(std::span<const grids::Grid>(stack.data(), stack.size()), {}, "StackOrder::sort");
    if (stack[0].size() != cells_ || (mean != nullptr && mean->size() != cells_))
        geometry::detail::geometryMisuse("StackOrder::sort");
    const int n = grids_;
    const float count = static_cast<float>(n);
    const float nodata = dry.nodata;
    const float threshold = dry.threshold;
    // What a position without a value holds while the block is worked: nodata, which is never
    // wet by the rule of wetThreshold; in a stack of markStackDry kDryInStack, which is written
    // as nodata.
    const float noResult = threshold == kDryInStack ? kDryInStack : nodata;
    std::array<float*, kMaxStackGrids> out{};
    for (int k = 0; k < n; ++k) out[k] = stack[k].data();
    const grids::OutputCells means =
        mean != nullptr ? grids::OutputCells::anew(*mean, nodata) : grids::OutputCells::anew({}, nodata);
    // One set of work arrays for each piece running at once, and never more pieces than sets:
    // as many as there are cores, under an address-space limit as many as leave room for the
    // threads that use them (platform::threadsWithinLimit). Those beyond the first go when the
    // pass ends, so that after it the run holds what it holds at a limit that had room for none.
    const int64_t wanted = 1 + platform::threadsWithinLimit(platform::workerCount() - 1, SortWork::bytes());
    while (static_cast<int64_t>(work_.size()) < wanted) {
        std::unique_ptr<SortWork> more(new (std::nothrow) SortWork);
        if (!more) break;
        work_.push_back(std::move(more));
    }
    const int64_t sets = static_cast<int64_t>(work_.size());
    const int64_t blocks = (cells_ + kBlock - 1) / kBlock;
    std::atomic<int> nextSet{0};
    overCells(cells_, std::max(kPieceBlocks, (blocks + sets - 1) / sets), [&](int64_t from, int64_t to) {
        SortWork& w = *work_[std::size_t(nextSet.fetch_add(1))];
        auto& key = w.key;
        auto& val = w.val;
        auto& rank = w.rank;
        auto& at = w.at;  // the grid at each position
        auto& gate = w.gate;
        auto& sorted = w.sorted;
        std::fill(at[n], at[n] + kBlock, 0);
        for (int64_t base = from; base < to; base += kBlock) {
            const int64_t len = std::min(kBlock, to - base);
            for (int k = 0; k < n; ++k) {
                const float* __restrict x = in[k] + base;
                for (int64_t c = 0; c < len; ++c) {
                    val[k][c] = x[c];
                    key[k][c] = orderKey(x[c]);
                }
            }
            // Position of grid k: the values below it, and the equal ones of earlier grids. Each
            // pair is compared once: i < k, and grid i comes first unless its value is larger.
            for (int k = 0; k < n; ++k) std::fill(rank[k], rank[k] + len, 0);
            for (int k = 1; k < n; ++k)
                for (int i = 0; i < k; ++i) countPair(rank[i], rank[k], key[i], key[k], len);
            // Each value to its position (a permutation, so every position is written once), in
            // the work arrays first: the layers start at the same offset in their pages, so
            // writing them cell by cell would keep evicting each other from the cache.
            for (int64_t c = 0; c < len; ++c) {
                for (int k = 0; k < n; ++k) {
                    const int32_t p = rank[k][c];
                    sorted[p][c] = val[k][c];
                    at[p][c] = k;
                }
            }
            // A cell whose largest value is not wet has no result: noResult at every position.
            const float* __restrict top = sorted[n - 1];
            for (int64_t c = 0; c < len; ++c) gate[c] = maskOf(top[c] > threshold);
            for (int p = 0; p < n; ++p) {
                float* __restrict o = sorted[p];
                for (int64_t c = 0; c < len; ++c) o[c] = select(gate[c], o[c], noResult);
            }
            if (mean != nullptr) {
                // statMean's values, summed in grid order while the values are at hand in it.
                float* __restrict m = w.mean;
                const float* __restrict lowest = sorted[0];
                std::fill(m, m + len, 0.0f);
                for (int k = 0; k < n; ++k) {
                    const float* __restrict x = val[k];
                    for (int64_t c = 0; c < len; ++c) m[c] += x[c];
                }
                for (int64_t c = 0; c < len; ++c)
                    m[c] = select(maskOf(lowest[c] > threshold), m[c] / count, nodata);
                remedyOverflowedMeans(in, n, base, len, m);
                cellsOf(means, base, base + len).form([=](std::size_t c, float) {
                    return grids::Formed{m[c], lowest[c] > threshold};
                });
            }
            summarise(w, base, len, mean != nullptr ? w.mean : nullptr, threshold);
            if (noResult == nodata) {
                for (int p = 0; p < n; ++p)
                    std::memcpy(out[p] + base, sorted[p], std::size_t(len) * sizeof(float));
            } else {
                for (int p = 0; p < n; ++p) {
                    float* __restrict o = out[p] + base;
                    const float* __restrict y = sorted[p];
                    for (int64_t c = 0; c < len; ++c)
                        o[c] = select(maskOf(y[c] != kDryInStack), y[c], nodata);
                }
            }
            for (int p = 0; 2 * p < n; ++p) {
                uint8_t* __restrict plane = order_.get() + p * cells_ + base;
                const int32_t* __restrict lo = at[2 * p];
                const int32_t* __restrict hi = at[2 * p + 1];  // zero past the last grid
                for (int64_t c = 0; c < len; ++c) plane[c] = static_cast<uint8_t>(lo[c] | (hi[c] << 4));
            }
        }
    });
    work_.resize(1);
}

void StackOrder::rankSource(int r, float nodata, grids::Grid& source) const {
    if (r < 1 || r > grids_) geometry::detail::geometryMisuse("StackOrder::rankSource");
    checkResult(source, "StackOrder::rankSource");
    const int n = grids_;
    const uint8_t* const planes = order_.get() + int64_t((r - 1) / 2) * cells_;
    const int shift = ((r - 1) % 2) * 4;
    const grids::OutputCells sources = grids::OutputCells::anew(source, nodata);
    overCells(cells_, kPieceBlocks, [&](int64_t from, int64_t to) {
        const uint8_t* __restrict plane = planes + from;
        const uint16_t* __restrict summary = summary_.get() + from;
        cellsOf(sources, from, to).form([=](std::size_t c, float) {
            const float number = static_cast<float>(((int32_t(plane[c]) >> shift) & 15) + 1);
            const int32_t wet = maskOf((summary[c] & 15) < n);
            return grids::Formed{select(wet, number, nodata), wet != 0};
        });
    });
}

void StackOrder::summarise(SortWork& w, int64_t base, int64_t len, const float* mean, float threshold) {
    const int n = grids_;
    int32_t* __restrict dry = w.dry;
    int32_t* __restrict tie = w.tie;
    int32_t* __restrict equal = w.equal;
    int32_t* __restrict above = w.above;
    int32_t* __restrict found = w.found;
    const float* __restrict top = w.sorted[n - 1];
    std::fill(dry, dry + len, 0);
    for (int p = 0; p < n; ++p) {
        const float* __restrict y = w.sorted[p];
        for (int64_t c = 0; c < len; ++c) dry[c] -= maskOf(!(y[c] > threshold));
    }
    // Equal values stand in grid order, so the lowest position holding the largest value holds
    // the lowest grid number.
    std::copy(w.at[n - 1], w.at[n - 1] + len, tie);
    std::fill(equal, equal + len, -1);
    for (int p = n - 2; p >= 0; --p) {
        const float* __restrict y = w.sorted[p];
        const int32_t* __restrict g = w.at[p];
        for (int64_t c = 0; c < len; ++c) {
            equal[c] &= maskOf(y[c] == top[c]);
            tie[c] = (g[c] & equal[c]) | (tie[c] & ~equal[c]);
        }
    }
    // The sign of the maximum's own value: +0 and -0 are equal in the order, but the maximum
    // is the value of its source grid.
    int32_t* __restrict sign = w.sign;
    for (int64_t c = 0; c < len; ++c) {
        int32_t bits;
        std::memcpy(&bits, &w.val[tie[c]][c], sizeof bits);
        sign[c] = (bits >> 31) & 1;
    }
    std::fill(above, above + len, 15);
    if (mean != nullptr) {
        const float* __restrict m = mean;
        std::fill(found, found + len, 0);
        for (int p = 0; p < n; ++p) {
            const float* __restrict y = w.sorted[p];
            const int32_t* __restrict g = w.at[p];
            for (int64_t c = 0; c < len; ++c) {
                const int32_t t = maskOf(y[c] >= m[c]) & ~found[c];
                above[c] = (g[c] & t) | (above[c] & ~t);
                found[c] |= t;
            }
        }
    }
    uint16_t* __restrict out = summary_.get() + base;
    for (int64_t c = 0; c < len; ++c)
        out[c] = static_cast<uint16_t>(dry[c] | (tie[c] << 4) | (above[c] << 8) | (sign[c] << 12));
}

void StackOrder::checkResult(const grids::Grid& out, std::string_view tag) const {
    if (!summary_ || out.size() != cells_) geometry::detail::geometryMisuse(tag);
}

void StackOrder::minimum(std::span<const grids::Grid> stack, float nodata, bool values,
                         grids::Grid& out) const {
    checkResult(out, "StackOrder::minimum");
    const LayerPointers layers = layersOf(stack, {&out}, "StackOrder::minimum");
    const grids::OutputCells results = grids::OutputCells::anew(out, nodata);
    overCells(cells_, kPieceBlocks, [&](int64_t from, int64_t to) {
        const uint16_t* __restrict summary = summary_.get() + from;
        const uint8_t* __restrict plane = order_.get() + from;
        const float* __restrict lowest = layers[0] + from;
        const grids::OutputCells o = cellsOf(results, from, to);
        if (values) {
            // The value of a wet cell is taken never to equal nodata and is not noted, as in statMinimum.
            o.form([=](std::size_t c, float) {
                const int32_t wet = maskOf((summary[c] & 15) == 0);
                return grids::Formed{select(wet, lowest[c], nodata), false};
            });
        } else {
            o.form([=](std::size_t c, float) {
                const int32_t wet = maskOf((summary[c] & 15) == 0);
                return grids::Formed{select(wet, static_cast<float>((plane[c] & 15) + 1), nodata), wet != 0};
            });
        }
    });
}

void StackOrder::maximum(std::span<const grids::Grid> stack, float nodata, bool values,
                         grids::Grid& out) const {
    checkResult(out, "StackOrder::maximum");
    const LayerPointers layers = layersOf(stack, {&out}, "StackOrder::maximum");
    const int n = grids_;
    const grids::OutputCells results = grids::OutputCells::anew(out, nodata);
    overCells(cells_, kPieceBlocks, [&](int64_t from, int64_t to) {
        const uint16_t* __restrict summary = summary_.get() + from;
        const float* __restrict top = layers[n - 1] + from;
        const grids::OutputCells o = cellsOf(results, from, to);
        if (values) {
            // The top value with the sign of the source grid's own value (they differ for 0 alone);
            // not noted, as in statMaximum.
            o.form([=](std::size_t c, float) {
                uint32_t bits;
                std::memcpy(&bits, &top[c], sizeof bits);
                bits = (bits & 0x7fffffffu) | (uint32_t(summary[c] >> 12 & 1) << 31);
                float v;
                std::memcpy(&v, &bits, sizeof v);
                const int32_t wet = maskOf((summary[c] & 15) < n);
                return grids::Formed{select(wet, v, nodata), false};
            });
        } else {
            o.form([=](std::size_t c, float) {
                const int32_t s = summary[c];
                const int32_t wet = maskOf((s & 15) < n);
                return grids::Formed{select(wet, static_cast<float>(((s >> 4) & 15) + 1), nodata), wet != 0};
            });
        }
    });
}

void StackOrder::meanSource(float nodata, grids::Grid& source) const {
    checkResult(source, "StackOrder::meanSource");
    const grids::OutputCells sources = grids::OutputCells::anew(source, nodata);
    overCells(cells_, kPieceBlocks, [&](int64_t from, int64_t to) {
        const uint16_t* __restrict summary = summary_.get() + from;
        cellsOf(sources, from, to).form([=](std::size_t c, float) {
            const int32_t s = summary[c];
            const int32_t grid = (s >> 8) & 15;
            const int32_t has = maskOf(((s & 15) == 0) & (grid != 15));
            return grids::Formed{select(has, static_cast<float>(grid + 1), nodata), has != 0};
        });
    });
}

void StackOrder::fractionWet(float nodata, grids::Grid& value) const {
    checkResult(value, "StackOrder::fractionWet");
    const int n = grids_;
    const float count = static_cast<float>(n);
    const grids::OutputCells values = grids::OutputCells::anew(value, nodata);
    overCells(cells_, kPieceBlocks, [&](int64_t from, int64_t to) {
        const uint16_t* __restrict summary = summary_.get() + from;
        cellsOf(values, from, to).form([=](std::size_t c, float) {
            const int32_t dry = summary[c] & 15;
            const int32_t wet = maskOf(dry < n);
            return grids::Formed{select(wet, static_cast<float>(n - dry) / count, nodata), wet != 0};
        });
    });
}

}  // namespace gm::gridops
