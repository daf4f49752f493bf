// Inverse-distance rainfall method: per-cell weights 1 / d^exponent of the rainfall points (all
// of them, or the nearest n). They are held in a table when it fits the budget; otherwise the
// steps compute them again, a block of cells at a time on every core, and form the step grids
// of several steps from one computation. Every cell's weights and sums go through the same
// operations in the same order either way, so both give the same bits.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define GM_IDW_X86 1
#endif

#include "core/say.h"
#include "geometry/geometry.h"
#include "grids/valuenotes.h"
#include "hydrology/idw_power.h"
#include "hydrology/rainfall.h"
#include "platform/parallel.h"

namespace gm::hydrology {

using core::say;

namespace {

constexpr std::size_t kDefaultBudget = std::size_t(256) << 20;
std::atomic<std::size_t> budgetBytes{0};
constexpr std::size_t kDefaultColumnBlockBytes = std::size_t(2) << 20;
std::atomic<std::size_t> columnBlockBytes{0};

constexpr std::size_t kBlock = IdwSetup::kBlock;

template <class T>
std::unique_ptr<T[]> uninitialised(std::size_t n, int& status) {
    if (n == 0) return nullptr;
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
        status = 1;
        return nullptr;
    }
    std::unique_ptr<T[]> p(new (std::nothrow) T[n]);
    if (!p) status = 1;
    return p;
}

// The centre of cell (i, j): origin + index x cell size - half a cell, in double precision.
inline double centre(double origin, int index, double cellSize) {
    return origin + static_cast<double>(index) * cellSize - 0.5 * cellSize;
}

// What the weights of a cell are computed from.
//
// The cut: a point farther from a cell's centre than the maximum distance has no weight. Where
// the single-precision distance lies clearly to either side of the maximum it decides; within a
// narrow band around it the distance is taken again in cells, from the centre's place on the
// grid's lines to the point's (both snapped), and compared with the maximum in cells, so that a
// point exactly that far east or north of a centre counts as one that far west or south does.
struct Source {
    Source(const RainGrid& g, const RainfallPointList& points, int nWeights, float maxDist, float exponent)
        : grid(g),
          n(std::size_t(nWeights)),
          np(std::size_t(points.nLocations)),
          cut(maxDist > 0.001f),
          maxDistance(maxDist),
          power(exponent),
          px(np),
          py(np),
          pu(np),
          pv(np) {
        const geometry::GridLines lines = g.lines();
        for (std::size_t k = 0; k < np; ++k) {
            px[k] = points.points[k].x;
            py[k] = points.points[k].y;
            pu[k] = lines.u(px[k]);
            pv[k] = lines.v(py[k]);
        }
        cutCells = lines.cells(static_cast<double>(maxDist));
        const double band = 1e-5 * static_cast<double>(maxDist) + 4e-6 * lines.cellSize;
        cutLow = static_cast<float>(static_cast<double>(maxDist) - band);
        cutHigh = static_cast<float>(static_cast<double>(maxDist) + band);
    }
    RainGrid grid;
    std::size_t n;
    std::size_t np;
    bool cut;
    float maxDistance;
    detail::InversePower power;
    std::vector<double> px, py;
    std::vector<double> pu, pv;  // the points in grid units
    double cutCells = 0.0;       // the maximum distance in cells
    float cutLow = 0.0f;         // distances at or below this are within the cut...
    float cutHigh = 0.0f;        // ...and those above this beyond it

    // Whether point k (from 0) lies beyond the cut from the centre of cell (i, j), for a distance
    // d as the weights take it.
    bool beyond(float d, std::size_t k, int i, int j) const {
        if (!(d > cutLow)) return false;
        if (d > cutHigh) return true;
        const double du = (static_cast<double>(j) - 0.5) - pu[k];
        const double dv = (static_cast<double>(i) - 0.5) - pv[k];
        return geometry::compareCellLengths(std::sqrt(du * du + dv * dv), cutCells) > 0;
    }
};

// Items of weightsPerItem weights each that make up about `weights` weights (at least one).
// The passes split evenly over the threads take at least 2^16 weights a piece; those handing
// pieces to free threads take about 2^19 (a few milliseconds), so pieces are many and the
// scratch set up per piece is nothing.
constexpr std::int64_t kGrainWeights = std::int64_t(1) << 16;
constexpr std::int64_t kChunkWeights = std::int64_t(1) << 19;
std::int64_t itemsOf(std::int64_t weights, std::size_t weightsPerItem) {
    return std::max<std::int64_t>(1, weights / std::int64_t(std::max<std::size_t>(weightsPerItem, 1)));
}

// The room a thread of a pass takes for the scratch its pieces make (platform/parallel.h): each
// scratch below states its own (bytes()), array by array.
using platform::ThreadRoom;

// ---- All points ----------------------------------------------------------------------------

// DISTANCE_8 from the kBlock centres (x, y) to every point: |y difference| rounded to single and
// squared, |x difference| likewise; slot k of lane q at distance[k * kBlock + q].
void blockDistances(const Source& src, const double* x, const double* y, float* distance) {
    for (std::size_t k = 0; k < src.n; ++k) {
        const double pxk = src.px[k], pyk = src.py[k];
        float* dk = distance + k * kBlock;
        for (std::size_t q = 0; q < kBlock; ++q) {
            const float dy = std::fabs(static_cast<float>(pyk - y[q]));
            const float dySquare = dy * dy;
            const float dx = std::fabs(static_cast<float>(pxk - x[q]));
            const float d = std::sqrt(dx * dx + dySquare);
            const bool zero = (dx < geometry::kGeomTiny) & (dy < geometry::kGeomTiny);
            dk[q] = zero ? 0.0f : d;
        }
    }
}

// The weights past the cut set to 0, the first infinite weight of each lane noted (exact, from
// 1), and each lane's sum of weights in point order.
void blockWeights(const Source& src, const float* distance, float* w, double* sums, int* exact,
                  const int* row, const int* col) {
    for (std::size_t q = 0; q < kBlock; ++q) sums[q] = 0.0;
    for (std::size_t k = 0; k < src.n; ++k) {
        for (std::size_t q = 0; q < kBlock; ++q) {
            const std::size_t s = k * kBlock + q;
            const float wk = (src.cut && src.beyond(distance[s], k, row[q], col[q])) ? 0.0f : w[s];
            if (std::isinf(wk) && exact[q] == 0) exact[q] = int(k) + 1;
            w[s] = wk;
            sums[q] += static_cast<double>(wk);
        }
    }
}

// The weighted sums of point values of a block of cells for `steps` steps (point values of step
// t at pv + t * stride; sums of step t at s + t * kBlock): each cell's sum formed in point order.
void blockSums(const float* wb, const float* pv, std::size_t stride, std::size_t steps, std::size_t n,
               double* s) {
    typedef double Pair __attribute__((vector_size(16)));
    static_assert(kBlock == 8);
    for (std::size_t t = 0; t < steps; ++t) {
        const float* pt = pv + t * stride;
        Pair s0 = {0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0;
        for (std::size_t k = 0; k < n; ++k) {
            const double v = static_cast<double>(pt[k]);
            const Pair vv = {v, v};
            const float* wk = wb + k * kBlock;
            s0 += vv * Pair{static_cast<double>(wk[0]), static_cast<double>(wk[1])};
            s1 += vv * Pair{static_cast<double>(wk[2]), static_cast<double>(wk[3])};
            s2 += vv * Pair{static_cast<double>(wk[4]), static_cast<double>(wk[5])};
            s3 += vv * Pair{static_cast<double>(wk[6]), static_cast<double>(wk[7])};
        }
        const double out[kBlock] = {s0[0], s0[1], s1[0], s1[1], s2[0], s2[1], s3[0], s3[1]};
        std::copy(out, out + kBlock, s + t * kBlock);
    }
}

#ifdef GM_IDW_X86
// The same three on eight lanes at once (AVX2 without fused multiply-adds: every operation the
// one of the plain form, rounded the same).
__attribute__((target("avx2"))) void blockDistancesAvx2(const Source& src, const double* x, const double* y,
                                                        float* distance) {
    const __m256d xl = _mm256_loadu_pd(x), xh = _mm256_loadu_pd(x + 4);
    const __m256d yl = _mm256_loadu_pd(y), yh = _mm256_loadu_pd(y + 4);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 tiny = _mm256_set1_ps(geometry::kGeomTiny);
    for (std::size_t k = 0; k < src.n; ++k) {
        const __m256d pxk = _mm256_set1_pd(src.px[k]), pyk = _mm256_set1_pd(src.py[k]);
        const __m256 dy = _mm256_and_ps(magnitude, _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(pyk, yh)),
                                                                   _mm256_cvtpd_ps(_mm256_sub_pd(pyk, yl))));
        const __m256 dx = _mm256_and_ps(magnitude, _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(pxk, xh)),
                                                                   _mm256_cvtpd_ps(_mm256_sub_pd(pxk, xl))));
        const __m256 dySquare = _mm256_mul_ps(dy, dy);
        const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dySquare));
        const __m256 zero =
            _mm256_and_ps(_mm256_cmp_ps(dx, tiny, _CMP_LT_OQ), _mm256_cmp_ps(dy, tiny, _CMP_LT_OQ));
        _mm256_storeu_ps(distance + k * kBlock, _mm256_andnot_ps(zero, d));
    }
}

__attribute__((target("avx2"))) void blockWeightsAvx2(const Source& src, const float* distance, float* w,
                                                      double* sums, int* exact, const int* row,
                                                      const int* col) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    const __m256 cutLow = _mm256_set1_ps(src.cutLow);
    const __m256 cutHigh = _mm256_set1_ps(src.cutHigh);
    __m256d sl = _mm256_setzero_pd(), sh = _mm256_setzero_pd();
    for (std::size_t k = 0; k < src.n; ++k) {
        __m256 wk = _mm256_loadu_ps(w + k * kBlock);
        if (src.cut) {
            const __m256 d = _mm256_loadu_ps(distance + k * kBlock);
            const __m256 far = _mm256_cmp_ps(d, cutHigh, _CMP_GT_OQ);
            wk = _mm256_andnot_ps(far, wk);
            // Distances within the band around the cut: decided one by one.
            const int near = _mm256_movemask_ps(_mm256_andnot_ps(far, _mm256_cmp_ps(d, cutLow, _CMP_GT_OQ)));
            if (near != 0) {
                float lanes[kBlock];
                _mm256_storeu_ps(lanes, wk);
                for (std::size_t q = 0; q < kBlock; ++q) {
                    if ((near >> q & 1) && src.beyond(distance[k * kBlock + q], k, row[q], col[q]))
                        lanes[q] = 0.0f;
                }
                wk = _mm256_loadu_ps(lanes);
            }
        }
        const int inf = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_and_ps(wk, magnitude), infinity, _CMP_EQ_OQ));
        if (inf != 0) {
            for (std::size_t q = 0; q < kBlock; ++q) {
                if ((inf >> q & 1) && exact[q] == 0) exact[q] = int(k) + 1;
            }
        }
        _mm256_storeu_ps(w + k * kBlock, wk);
        sl = _mm256_add_pd(sl, _mm256_cvtps_pd(_mm256_castps256_ps128(wk)));
        sh = _mm256_add_pd(sh, _mm256_cvtps_pd(_mm256_extractf128_ps(wk, 1)));
    }
    _mm256_storeu_pd(sums, sl);
    _mm256_storeu_pd(sums + 4, sh);
}

// T steps side by side: 2 T independent sums in flight.
template <int T>
__attribute__((target("avx2"))) void blockSumsAvx2T(const float* wb, const float* pv, std::size_t stride,
                                                    std::size_t n, double* s) {
    __m256d lo[T], hi[T];
    for (int t = 0; t < T; ++t) lo[t] = hi[t] = _mm256_setzero_pd();
    for (std::size_t k = 0; k < n; ++k) {
        const __m256 wk = _mm256_loadu_ps(wb + k * kBlock);
        const __m256d wl = _mm256_cvtps_pd(_mm256_castps256_ps128(wk));
        const __m256d wh = _mm256_cvtps_pd(_mm256_extractf128_ps(wk, 1));
        for (int t = 0; t < T; ++t) {
            const __m256d v = _mm256_set1_pd(static_cast<double>(pv[std::size_t(t) * stride + k]));
            lo[t] = _mm256_add_pd(lo[t], _mm256_mul_pd(v, wl));
            hi[t] = _mm256_add_pd(hi[t], _mm256_mul_pd(v, wh));
        }
    }
    for (int t = 0; t < T; ++t) {
        _mm256_storeu_pd(s + t * kBlock, lo[t]);
        _mm256_storeu_pd(s + t * kBlock + 4, hi[t]);
    }
}

void blockSumsAvx2(const float* wb, const float* pv, std::size_t stride, std::size_t steps, std::size_t n,
                   double* s) {
    std::size_t t = 0;
    for (; t + 4 <= steps; t += 4) blockSumsAvx2T<4>(wb, pv + t * stride, stride, n, s + t * kBlock);
    switch (steps - t) {
        case 3: blockSumsAvx2T<3>(wb, pv + t * stride, stride, n, s + t * kBlock); break;
        case 2: blockSumsAvx2T<2>(wb, pv + t * stride, stride, n, s + t * kBlock); break;
        case 1: blockSumsAvx2T<1>(wb, pv + t * stride, stride, n, s + t * kBlock); break;
        default: break;
    }
}
#endif

// The kernels of a block, in their vector forms where the processor has them.
struct BlockKernels {
    BlockKernels() {
#ifdef GM_IDW_X86
        if (detail::idwVectorsUsable()) {
            distances = blockDistancesAvx2;
            weights = blockWeightsAvx2;
            sums = blockSumsAvx2;
        }
#endif
    }
    void (*distances)(const Source&, const double*, const double*, float*) = blockDistances;
    void (*weights)(const Source&, const float*, float*, double*, int*, const int*,
                    const int*) = blockWeights;
    void (*sums)(const float*, const float*, std::size_t, std::size_t, std::size_t, double*) = blockSums;
};

// The weights of the kBlock cells from storage position c0 (slot k of cell c0 + q at
// w[k * kBlock + q]; 0 for positions past the last cell) and their sums. distance: scratch of
// n x kBlock.
void allPointsBlock(const Source& src, const BlockKernels& kernels, std::size_t c0, std::size_t cells,
                    float* w, double* sums, float* distance) {
    const std::size_t n = src.n;
    const std::size_t nCols = std::size_t(src.grid.nCols);
    const double cellSize = src.grid.lineCellSize();
    double x[kBlock], y[kBlock];
    int row[kBlock], col[kBlock];
    for (std::size_t q = 0; q < kBlock; ++q) {
        const std::size_t c = std::min(c0 + q, cells - 1);
        row[q] = src.grid.nRows - int(c / nCols);
        col[q] = int(c % nCols) + 1;
        x[q] = centre(src.grid.xOrigin, col[q], cellSize);
        y[q] = centre(src.grid.yOrigin, row[q], cellSize);
    }
    kernels.distances(src, x, y, distance);
    src.power.apply(distance, w, n * kBlock);
    int exact[kBlock] = {};  // a point whose weight has no finite value: the cell takes its value
    kernels.weights(src, distance, w, sums, exact, row, col);
    for (std::size_t q = 0; q < kBlock; ++q) {
        const bool past = c0 + q >= cells;
        if (exact[q] == 0 && !past) continue;
        for (std::size_t k = 0; k < n; ++k) w[k * kBlock + q] = 0.0f;
        if (!past) {
            w[std::size_t(exact[q] - 1) * kBlock + q] = 1.0f;
            sums[q] = 1.0;
        }
    }
}

// Scratch of the all-points weights of a block of cells: the distances to every point.
struct BlockScratch {
    explicit BlockScratch(std::size_t n) : distance(n * kBlock) {}
    std::vector<float> distance;

    // The bytes of the scratch for n points.
    static ThreadRoom bytes(std::size_t n) { return ThreadRoom::ofItems(n * kBlock, sizeof(float)); }
};

// ---- Nearest points --------------------------------------------------------------------------

// Columns of a row whose nearest-points weights a worker computes at once: its scratch for
// them (a distance, a weight and a point number, 12 bytes, per point taken per cell) stays within
// idwColumnBlockBytes() whatever the row's length. At least one; a multiple of four from four
// on (the cells whose sums are formed side by side).
std::size_t columnBlock(std::size_t n, std::size_t nCols) {
    std::size_t columns = idwColumnBlockBytes() / (12 * std::max<std::size_t>(n, 1));
    if (columns >= 4) columns -= columns % 4;
    return std::clamp<std::size_t>(columns, 1, std::max<std::size_t>(nCols, 1));
}

// Scratch of the nearest-points search: the points of a row in order of |y difference|, and the
// distances taken for a block of `columns` cells of it.
struct NearScratch {
    NearScratch(std::size_t np, std::size_t n, std::size_t columns)
        : dyAbs(np),
          dySquare(np),
          order(np),
          orderX(np),
          orderDy(np),
          orderDy2(np),
          near(n),
          sorting(n),
          blockD(columns * n, 1.0f) {}
    std::vector<float> dyAbs, dySquare;
    std::vector<std::int32_t> order;
    std::vector<double> orderX;
    std::vector<float> orderDy, orderDy2;
    std::vector<std::uint64_t> near;     // the points taken so far for a cell, as nearKey()s
    std::vector<std::uint64_t> sorting;  // room to sort them in
    std::vector<float> blockD;           // the distances taken, per cell of the block
    int row = 0;                         // the row ordered last

    // The bytes of the scratch for np points, n taken a cell and blocks of `columns` cells.
    static ThreadRoom bytes(std::size_t np, std::size_t n, std::size_t columns) {
        return ThreadRoom::ofItems(np, 4 * sizeof(float) + sizeof(std::int32_t) + sizeof(double)) +
               ThreadRoom::ofItems(2 * n, sizeof(std::uint64_t)) +
               ThreadRoom::ofItems(columns * n, sizeof(float));
    }
};

// Orders the points for row i: by |y difference|, which a distance is never below.
void nearestRowOrder(const Source& src, int i, NearScratch& s) {
    const std::size_t np = src.np;
    s.row = i;
    const double y = centre(src.grid.yOrigin, i, src.grid.lineCellSize());
    for (std::size_t k = 0; k < np; ++k) {
        s.dyAbs[k] = std::fabs(static_cast<float>(src.py[k] - y));
        s.dySquare[k] = s.dyAbs[k] * s.dyAbs[k];
    }
    for (std::size_t k = 0; k < np; ++k) s.order[k] = std::int32_t(k);
    auto key = [&](std::int32_t k) {
        return std::isnan(s.dyAbs[k]) ? std::numeric_limits<float>::infinity() : s.dyAbs[k];
    };
    std::sort(s.order.begin(), s.order.end(),
              [&](std::int32_t a, std::int32_t b) { return key(a) < key(b); });
    for (std::size_t q = 0; q < np; ++q) {
        s.orderX[q] = src.px[s.order[q]];
        s.orderDy[q] = s.dyAbs[s.order[q]];
        s.orderDy2[q] = s.dySquare[s.order[q]];
    }
}

// A point taken for a cell as one key: its distance (finite, not negative, so its bits rank as
// the distances do) above its number, so that keys rank as (distance, number): the nearer first,
// the lower number on equal distances.
inline std::uint64_t nearKey(float d, std::int32_t k) {
    return std::uint64_t(std::bit_cast<std::uint32_t>(d)) << 32 | std::uint32_t(k);
}
inline float nearKeyDistance(std::uint64_t key) { return std::bit_cast<float>(std::uint32_t(key >> 32)); }
inline std::int32_t nearKeyPoint(std::uint64_t key) { return std::int32_t(key & 0xffffffffu); }

// The key at the top of the heap h of n keys (the greatest) replaced by a lesser one.
inline void replaceGreatest(std::uint64_t* h, std::size_t n, std::uint64_t key) {
    std::size_t i = 0;
    for (std::size_t child = 1; child < n; child = 2 * i + 1) {
        if (child + 1 < n && h[child + 1] > h[child]) ++child;
        if (h[child] <= key) break;
        h[i] = h[child];
        i = child;
    }
    h[i] = key;
}

// The most keys a point taken moves while the keys are kept in order.
constexpr std::size_t kFewMoves = 32;

// Puts key into its place among the ascending keys[0, n) in place of keys[n - 1], which goes,
// moving at most kFewMoves keys; false, with nothing changed, where it would move more.
inline bool insertInOrder(std::uint64_t* keys, std::size_t n, std::uint64_t key) {
    std::size_t pos = n - 1;
    const std::size_t lowest = pos > kFewMoves ? pos - kFewMoves : 0;
    while (pos > lowest && keys[pos - 1] > key) --pos;
    if (pos > 0 && keys[pos - 1] > key) return false;
    std::move_backward(keys + pos, keys + n - 1, keys + n);
    keys[pos] = key;
    return true;
}

// Sorts keys[0, n) into ascending order; room holds n keys. Many keys are sorted a byte at a
// time from the lowest (the bytes in which all keys agree left out), a few by comparisons.
void sortKeys(std::uint64_t* keys, std::uint64_t* room, std::size_t n) {
    if (n < 256) {
        std::sort(keys, keys + n);
        return;
    }
    std::uint32_t count[8][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        for (int b = 0; b < 8; ++b) ++count[b][keys[i] >> (8 * b) & 0xff];
    }
    std::uint64_t* from = keys;
    std::uint64_t* to = room;
    for (int b = 0; b < 8; ++b) {
        std::uint32_t* at = count[b];
        if (at[from[0] >> (8 * b) & 0xff] == n) continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& c : std::span(at, 256)) sum += std::exchange(c, sum);
        for (std::size_t i = 0; i < n; ++i) to[at[from[i] >> (8 * b) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys) std::copy(from, from + n, keys);
}

// The weights of the cells in columns c0 + 1 .. c1 of the row ordered last (c1 - c0 at most the
// scratch's block): w and idx (n slots a cell), count and weightSum, from column c0 + 1. Each
// cell's weights are the same whatever block it is computed in.
void nearestColumns(const Source& src, NearScratch& s, std::size_t c0, std::size_t c1, float* w,
                    std::int32_t* idx, std::int32_t* count, double* weightSum) {
    const std::size_t n = src.n;
    const std::size_t np = src.np;
    const double cellSize = src.grid.lineCellSize();
    std::uint64_t* near = s.near.data();
    const std::int32_t* order = s.order.data();
    const double* orderX = s.orderX.data();
    const float* orderDy = s.orderDy.data();
    const float* orderDy2 = s.orderDy2.data();
    const std::size_t cells = c1 - c0;
    for (std::size_t c = 0; c < cells; ++c) {
        const double x = centre(src.grid.xOrigin, int(c0 + c) + 1, cellSize);
        // The n least (distance, number) pairs: the same points, in the same order, as n
        // searches for the least distance not yet taken, the lower number first. They are kept
        // in ascending order while each point takes its place within a few moves (points that
        // come nearly in order of distance, as along a line of gauges), else in a heap whose top
        // is the n-th taken, sorted once at the end. Points come in order of |y difference|;
        // once that exceeds (with a margin for the rounding of the distance) the n-th distance
        // taken, or the cut, no later point can be taken.
        std::size_t taken = 0;
        bool inOrder = true;  // near[0, taken) ascending; else, once n are taken, a heap
        float nth = 0.0f;     // the n-th distance taken, once n are
        for (std::size_t q = 0; q < np; ++q) {
            const float reach = orderDy[q] * 0.999999f;
            if ((taken == n && reach > nth) || (src.cut && reach > src.cutHigh)) break;
            const float dx = std::fabs(static_cast<float>(orderX[q] - x));
            const bool zero = dx < geometry::kGeomTiny && orderDy[q] < geometry::kGeomTiny;
            const float d = zero ? 0.0f : std::sqrt(dx * dx + orderDy2[q]);
            if (!(d < std::numeric_limits<float>::infinity())) continue;  // never the least
            const std::uint64_t key = nearKey(d, order[q] + 1);
            if (taken < n) {
                near[taken++] = key;
                if (inOrder) inOrder = insertInOrder(near, taken, key);
                if (taken == n) {
                    if (!inOrder) std::make_heap(near, near + n);
                    nth = nearKeyDistance(inOrder ? near[n - 1] : near[0]);
                }
            } else if (inOrder) {
                if (key > near[n - 1]) continue;
                if (!insertInOrder(near, n, key)) {
                    inOrder = false;
                    std::make_heap(near, near + n);
                    replaceGreatest(near, n, key);
                }
                nth = nearKeyDistance(inOrder ? near[n - 1] : near[0]);
            } else if (key < near[0]) {
                replaceGreatest(near, n, key);
                nth = nearKeyDistance(near[0]);
            }
        }
        if (!inOrder) sortKeys(near, s.sorting.data(), taken);
        float* dc = s.blockD.data() + c * n;
        std::int32_t* ic = idx + c * n;
        for (std::size_t t = 0; t < taken; ++t) {
            dc[t] = nearKeyDistance(near[t]);
            ic[t] = nearKeyPoint(near[t]);
        }
        count[c] = std::int32_t(taken);
    }
    // The powers of the whole block at once, then each cell's weights up to the cut.
    src.power.apply(s.blockD.data(), w, cells * n);
    for (std::size_t c = 0; c < cells; ++c) {
        const float* d = s.blockD.data() + c * n;
        float* wc = w + c * n;
        std::int32_t* ic = idx + c * n;
        const std::size_t taken = std::size_t(count[c]);
        double sum = 0.0;
        std::int32_t exact = 0;
        std::int32_t m = 0;
        for (std::size_t t = 0; t < taken; ++t) {
            if (src.cut && src.beyond(d[t], std::size_t(ic[t] - 1), s.row, int(c0 + c) + 1)) break;
            const float wk = wc[t];
            if (std::isinf(wk)) {  // the nearest point: the cell takes its value
                exact = ic[t];
                break;
            }
            ic[m] = ic[t];
            wc[m] = wk;
            ++m;
            sum += static_cast<double>(wk);
        }
        if (exact != 0) {
            ic[0] = exact;
            wc[0] = 1.0f;
            m = 1;
            sum = 1.0;
        }
        count[c] = m;
        weightSum[c] = sum;
    }
}

// The weighted sums of cells [0, cells) (weights, numbers and counts from their first cell):
// finish(c, sum) for each. Four cells that took n points each are summed side by side (each in
// slot order).
template <class F>
void nearestSums(const float* weight, const std::int32_t* pointIndex, const std::int32_t* count,
                 const float* pv, std::size_t n, std::size_t cells, F&& finish) {
    const std::int32_t full = std::int32_t(n);
    auto one = [&](std::size_t c) {
        const float* w = weight + c * n;
        const std::int32_t* idx = pointIndex + c * n;
        double s = 0.0;
        for (std::int32_t m = 0; m < count[c]; ++m) {
            s += static_cast<double>(pv[idx[m] - 1]) * static_cast<double>(w[m]);
        }
        finish(c, s);
    };
    std::size_t c = 0;
    for (; c + 4 <= cells; c += 4) {
        if (count[c] != full || count[c + 1] != full || count[c + 2] != full || count[c + 3] != full) {
            for (std::size_t q = 0; q < 4; ++q) one(c + q);
            continue;
        }
        const float* w = weight + c * n;
        const std::int32_t* idx = pointIndex + c * n;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (std::size_t m = 0; m < n; ++m) {
            s0 += static_cast<double>(pv[idx[m] - 1]) * static_cast<double>(w[m]);
            s1 += static_cast<double>(pv[idx[n + m] - 1]) * static_cast<double>(w[n + m]);
            s2 += static_cast<double>(pv[idx[2 * n + m] - 1]) * static_cast<double>(w[2 * n + m]);
            s3 += static_cast<double>(pv[idx[3 * n + m] - 1]) * static_cast<double>(w[3 * n + m]);
        }
        finish(c, s0);
        finish(c + 1, s1);
        finish(c + 2, s2);
        finish(c + 3, s3);
    }
    for (; c < cells; ++c) one(c);
}

// Cell c's depth from its weighted sum: `none` (NODATA, or NaN in the steps formed ahead) where
// the weight sum is 0; the others are added to the total. A depth or total equal to NODATA (a
// negative rainfall) is a value.
inline void finishCell(double sum, double ws, const grids::OutputCells& depth,
                       const grids::OutputCells& total, std::size_t c, float none = kRainNoData) {
    if (ws == 0.0) {
        depth.put(c, none, false);
        return;
    }
    const float d = static_cast<float>(sum / ws);
    depth.put(c, d, true);
    total.put(c, total[c] + d, true);
}

// ---- The step grids formed ahead, without the table -------------------------------------------

// Scratch of the steps formed ahead from all points: a block's weights (n a cell) besides the
// distances of BlockScratch, and its cells' sums, one a step.
struct AllPointsBatchScratch {
    AllPointsBatchScratch(std::size_t n, std::size_t steps) : w(n * kBlock), block(n), s(steps * kBlock) {}
    std::vector<float> w;
    BlockScratch block;
    std::vector<double> s;

    // The bytes of the scratch for n points and `steps` steps.
    static ThreadRoom bytes(std::size_t n, std::size_t steps) {
        return ThreadRoom::ofItems(n * kBlock, sizeof(float)) + BlockScratch::bytes(n) +
               ThreadRoom::ofItems(steps * kBlock, sizeof(double));
    }
};

// Scratch of the steps formed ahead from the nearest points: the search's, and the weights and
// point numbers (n a cell), counts and weight sums of a block of `columns` cells.
struct NearBatchScratch {
    NearBatchScratch(std::size_t np, std::size_t n, std::size_t columns)
        : near(np, n, columns), w(columns * n), idx(columns * n), count(columns), ws(columns) {}
    NearScratch near;
    std::vector<float> w;
    std::vector<std::int32_t> idx, count;
    std::vector<double> ws;

    // The bytes of the scratch for np points, n taken a cell and blocks of `columns` cells.
    static ThreadRoom bytes(std::size_t np, std::size_t n, std::size_t columns) {
        return NearScratch::bytes(np, n, columns) +
               ThreadRoom::ofItems(columns * n, sizeof(float) + sizeof(std::int32_t)) +
               ThreadRoom::ofItems(columns, sizeof(std::int32_t) + sizeof(double));
    }
};

// A cell without weight in the steps formed ahead, told from any depth when they are copied out.
constexpr float kNoWeight = std::numeric_limits<float>::quiet_NaN();

// Steps setup.batchFirst .. + batchSteps - 1 into setup.batch, their values added to the total;
// pv holds the point values of each step, np apart.
void formBatch(const Source& src, IdwSetup& setup, const std::vector<float>& pv,
               const grids::OutputCells& total) {
    const std::size_t cells = setup.cells;
    const std::size_t n = src.n;
    const std::size_t np = src.np;
    const std::size_t steps = std::size_t(setup.batchSteps);
    float* batch = setup.batch.get();
    if (setup.useAllPoints) {
        const std::int64_t blocks = std::int64_t((cells + kBlock - 1) / kBlock);
        const BlockKernels kernels;
        platform::parallelChunks(
            blocks, itemsOf(kChunkWeights, n * kBlock), AllPointsBatchScratch::bytes(n, steps),
            [&](std::int64_t b0, std::int64_t b1) {
                AllPointsBatchScratch scratch(n, steps);
                double ws[kBlock];
                for (std::int64_t b = b0; b < b1; ++b) {
                    const std::size_t c0 = std::size_t(b) * kBlock;
                    allPointsBlock(src, kernels, c0, cells, scratch.w.data(), ws,
                                   scratch.block.distance.data());
                    kernels.sums(scratch.w.data(), pv.data(), np, steps, n, scratch.s.data());
                    const std::size_t last = std::min(kBlock, cells - c0);
                    for (std::size_t t = 0; t < steps; ++t) {
                        const grids::OutputCells out =
                            grids::OutputCells::anew(std::span<float>(batch + t * cells, cells), kNoWeight);
                        const double* st = scratch.s.data() + t * kBlock;
                        for (std::size_t q = 0; q < last; ++q)
                            finishCell(st[q], ws[q], out, total, c0 + q, kNoWeight);
                    }
                }
            });
        return;
    }
    const std::size_t nCols = std::size_t(setup.grid.nCols);
    const int nRows = setup.grid.nRows;
    const std::size_t block = columnBlock(n, nCols);
    platform::parallelChunks(
        nRows, itemsOf(kChunkWeights, nCols * n), NearBatchScratch::bytes(np, n, block),
        [&](std::int64_t r0, std::int64_t r1) {
            NearBatchScratch scratch(np, n, block);
            float* w = scratch.w.data();
            std::int32_t* idx = scratch.idx.data();
            std::int32_t* count = scratch.count.data();
            double* ws = scratch.ws.data();
            for (std::int64_t r = r0; r < r1; ++r) {  // storage row r: row nRows - r
                nearestRowOrder(src, nRows - int(r), scratch.near);
                for (std::size_t c0 = 0; c0 < nCols; c0 += block) {
                    const std::size_t c1 = std::min(nCols, c0 + block);
                    nearestColumns(src, scratch.near, c0, c1, w, idx, count, ws);
                    const std::size_t at = std::size_t(r) * nCols + c0;
                    for (std::size_t t = 0; t < steps; ++t) {
                        const grids::OutputCells out =
                            grids::OutputCells::anew(std::span<float>(batch + t * cells, cells), kNoWeight);
                        nearestSums(w, idx, count, pv.data() + t * np, n, c1 - c0,
                                    [&](std::size_t c, double sum) {
                                        finishCell(sum, ws[c], out, total, at + c, kNoWeight);
                                    });
                    }
                }
            }
        });
}

}  // namespace

std::size_t idwTableBudget() {
    const std::size_t b = budgetBytes.load();
    return b == 0 ? kDefaultBudget : b;
}

void setIdwTableBudget(std::size_t bytes) { budgetBytes = bytes; }

std::size_t idwColumnBlockBytes() {
    const std::size_t b = columnBlockBytes.load();
    return b == 0 ? kDefaultColumnBlockBytes : b;
}

void setIdwColumnBlockBytes(std::size_t bytes) { columnBlockBytes = bytes; }

std::size_t IdwSetup::tableBytes(std::size_t nCells) const {
    const unsigned __int128 n = unsigned(nWeights < 0 ? 0 : nWeights);
    const unsigned __int128 c = nCells;
    unsigned __int128 bytes;
    if (useAllPoints) {
        bytes = (c + kBlock - 1) / kBlock * kBlock * n * 4 + c * 8;
    } else {
        bytes = c * n * 8 + c * 12;
    }
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    return bytes > most ? most : std::size_t(bytes);
}

bool IdwSetup::tableFits(std::size_t nCells) const { return tableBytes(nCells) <= idwTableBudget(); }

int IdwSetup::allocate(std::size_t nCells) {
    int status = 0;
    cells = nCells;
    table = true;
    const std::size_t n = std::size_t(nWeights < 0 ? 0 : nWeights);
    if (n != 0 && nCells > std::numeric_limits<std::size_t>::max() / n) return 1;
    held.release();
    if (const int claimed = held.add(tableBytes(nCells)); claimed != 0) return claimed;
    if (useAllPoints) {
        // Whole blocks of cells; the slots of the cells past the last one stay 0.
        const std::size_t blocks = (nCells + kBlock - 1) / kBlock;
        weight = uninitialised<float>(blocks * kBlock * n, status);
    } else {
        weight = uninitialised<float>(nCells * n, status);
    }
    weightSum = uninitialised<double>(nCells, status);
    if (!useAllPoints) {
        count = uninitialised<std::int32_t>(nCells, status);
        pointIndex = uninitialised<std::int32_t>(nCells * n, status);
    }
    return status;
}

int IdwSetup::allocateSteps(std::size_t nCells, int nSteps) {
    int status = 0;
    cells = nCells;
    table = false;
    const std::size_t perStep = std::max<std::size_t>(nCells, 1) * sizeof(float);
    const std::size_t fit = std::max<std::size_t>(idwTableBudget() / perStep, 1);
    batchCapacity = int(std::min<std::size_t>(fit, std::size_t(std::max(nSteps, 1))));
    batchFirst = 0;
    batchSteps = 0;
    if (nCells > std::numeric_limits<std::size_t>::max() / std::size_t(batchCapacity)) return 1;
    held.release();
    if (const int claimed = held.add(nCells * std::size_t(batchCapacity), sizeof(float)); claimed != 0)
        return claimed;
    batch = uninitialised<float>(nCells * std::size_t(batchCapacity), status);
    return status;
}

void rf_set_idw_weights(const RainGrid& grid, const RainfallPointList& points, float maxDistance,
                        float exponent, IdwSetup& setup) {
    say("Setting IDW weighting factors for rainfall grid");
    setup.grid = grid;
    setup.maxDistance = maxDistance;
    setup.exponent = exponent;
    if (setup.table && grid.cells() != 0) {
        const Source src(grid, points, setup.nWeights, maxDistance, exponent);
        const std::size_t n = src.n;
        const std::size_t cells = grid.cells();
        if (setup.useAllPoints) {
            const std::int64_t blocks = std::int64_t((cells + kBlock - 1) / kBlock);
            const BlockKernels kernels;
            platform::parallelChunks(blocks, itemsOf(kChunkWeights, n * kBlock), BlockScratch::bytes(n),
                                     [&](std::int64_t b0, std::int64_t b1) {
                                         BlockScratch scratch(n);
                                         double sums[kBlock];
                                         for (std::int64_t b = b0; b < b1; ++b) {
                                             const std::size_t c0 = std::size_t(b) * kBlock;
                                             allPointsBlock(src, kernels, c0, cells,
                                                            setup.weight.get() + c0 * n, sums,
                                                            scratch.distance.data());
                                             const std::size_t last = std::min(kBlock, cells - c0);
                                             std::copy(sums, sums + last, setup.weightSum.get() + c0);
                                         }
                                     });
        } else {
            const std::size_t nCols = std::size_t(grid.nCols);
            const std::size_t block = columnBlock(n, nCols);
            platform::parallelChunks(
                grid.nRows, itemsOf(kChunkWeights, nCols * n), NearScratch::bytes(src.np, n, block),
                [&](std::int64_t r0, std::int64_t r1) {
                    NearScratch scratch(src.np, n, block);
                    for (std::int64_t r = r0; r < r1; ++r) {  // storage row r: row nRows - r
                        nearestRowOrder(src, grid.nRows - int(r), scratch);
                        for (std::size_t c0 = 0; c0 < nCols; c0 += block) {
                            const std::size_t at = std::size_t(r) * nCols + c0;
                            nearestColumns(src, scratch, c0, std::min(nCols, c0 + block),
                                           setup.weight.get() + at * n, setup.pointIndex.get() + at * n,
                                           setup.count.get() + at, setup.weightSum.get() + at);
                        }
                    }
                });
        }
    }
    say("Done");
}

void rf_step_idw(const RainfallPointList& points, const HyetographList& hyetographs, int step,
                 IdwSetup& setup, std::vector<float>& pointValue, grids::Grid& stepGrid,
                 grids::Grid& totalGrid) {
    rf_point_values(points, hyetographs, step, pointValue);
    const std::size_t cells = setup.cells;
    const std::size_t n = std::size_t(setup.nWeights);
    const float* pv = pointValue.data();
    const grids::OutputCells stepCells = grids::OutputCells::anew(stepGrid, kRainNoData);
    const grids::OutputCells totalCells = grids::OutputCells::further(totalGrid, kRainNoData);
    if (cells == 0) return;

    if (!setup.table) {
        const bool inBatch =
            setup.batchSteps > 0 && step >= setup.batchFirst && step < setup.batchFirst + setup.batchSteps;
        if (!inBatch) {
            const int nSteps = hyetographs.hyetographs.empty() ? step : hyetographs.hyetographs[0].nPoints;
            setup.batchFirst = step;
            setup.batchSteps = std::max(1, std::min(setup.batchCapacity, nSteps - step + 1));
            const std::size_t np = std::size_t(points.nLocations);
            std::vector<float> values(np * std::size_t(setup.batchSteps));
            std::vector<float> one;
            for (int t = 0; t < setup.batchSteps; ++t) {
                rf_point_values(points, hyetographs, step + t, one);
                std::copy(one.begin(), one.begin() + std::ptrdiff_t(np),
                          values.begin() + std::ptrdiff_t(std::size_t(t) * np));
            }
            const Source src(setup.grid, points, setup.nWeights, setup.maxDistance, setup.exponent);
            formBatch(src, setup, values, totalCells);
        }
        const float* from = setup.batch.get() + std::size_t(step - setup.batchFirst) * cells;
        stepCells.form([=](std::size_t c, float) {
            const bool has = from[c] == from[c];
            return grids::Formed{has ? from[c] : kRainNoData, has};
        });
        return;
    }

    const float* weight = setup.weight.get();
    const double* weightSum = setup.weightSum.get();
    if (setup.useAllPoints) {
        const std::int64_t blocks = std::int64_t((cells + kBlock - 1) / kBlock);
        const BlockKernels kernels;
        platform::parallelRanges(blocks, itemsOf(kGrainWeights, n * kBlock), platform::kNoScratch,
                                 [&](std::int64_t b0, std::int64_t b1) {
                                     double s[kBlock];
                                     for (std::int64_t b = b0; b < b1; ++b) {
                                         const std::size_t c0 = std::size_t(b) * kBlock;
                                         kernels.sums(weight + c0 * n, pv, n, 1, n, s);
                                         const std::size_t last = std::min(kBlock, cells - c0);
                                         for (std::size_t q = 0; q < last; ++q) {
                                             finishCell(s[q], weightSum[c0 + q], stepCells, totalCells,
                                                        c0 + q);
                                         }
                                     }
                                 });
        return;
    }
    const std::int64_t pieces = std::int64_t((cells + 3) / 4);  // runs of four cells
    platform::parallelRanges(
        pieces, itemsOf(kGrainWeights, 4 * n), platform::kNoScratch, [&](std::int64_t p0, std::int64_t p1) {
            const std::size_t c0 = std::size_t(p0) * 4;
            const std::size_t c1 = std::min(cells, std::size_t(p1) * 4);
            nearestSums(weight + c0 * n, setup.pointIndex.get() + c0 * n, setup.count.get() + c0, pv, n,
                        c1 - c0, [&](std::size_t c, double sum) {
                            finishCell(sum, weightSum[c0 + c], stepCells, totalCells, c0 + c);
                        });
        });
}

}  // namespace gm::hydrology
