// Inverse-distance rainfall method: per-cell weights 1 / d^exponent of the rainfall points
// (all of them, or the nearest n), computed once; each step forms the weighted means.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "geometry/geometry.h"
#include "core/say.h"
#include "hydrology/rainfall.h"

namespace gm::hydrology {

using core::say;

namespace {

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

// The weight of a point at distance d, in single precision.
inline float idwWeight(float d, float exponent) { return 1.0f / std::pow(d, exponent); }

// The centre of cell (i, j): origin + index x cell size - half a cell, in double precision.
inline double centre(double origin, int index, double cellSize) {
    return origin + static_cast<double>(index) * cellSize - 0.5 * cellSize;
}

// DISTANCE_8 from (x, y) to every point, with |y difference| (rounded to single) and its square
// already formed for the row: written without branches, so that it vectorises.
void rowDistances(double x, const double* __restrict px, const float* __restrict dyAbs,
                  const float* __restrict dySquare, int nPoints, float* __restrict distance) {
    for (int k = 0; k < nPoints; ++k) {
        const float dx = std::fabs(static_cast<float>(px[k] - x));
        const float d = std::sqrt(dx * dx + dySquare[k]);
        const bool zero = (dx < grids::kGeomTiny) & (dyAbs[k] < grids::kGeomTiny);
        distance[k] = zero ? 0.0f : d;
    }
}

}  // namespace

int IdwSetup::allocate(std::size_t nCells) {
    int status = 0;
    cells = nCells;
    const std::size_t n = std::size_t(nWeights < 0 ? 0 : nWeights);
    if (n != 0 && nCells > std::numeric_limits<std::size_t>::max() / n) return 1;
    if (useAllPoints) {
        // Whole blocks of cells; the slots of the cells past the last one stay 0.
        const std::size_t blocks = (nCells + kBlock - 1) / kBlock;
        weight = uninitialised<float>(blocks * kBlock * n, status);
        if (weight && nCells % kBlock != 0) {
            std::fill_n(weight.get() + (blocks - 1) * kBlock * n, kBlock * n, 0.0f);
        }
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

void rf_set_idw_weights(const RainGrid& grid, const RainfallPointList& points, float maxDistance,
                        float exponent, IdwSetup& setup) {
    say("Setting IDW weighting factors for rainfall grid");
    const bool cut = maxDistance > 0.001f;
    const int nPoints = points.nLocations;
    const std::size_t n = std::size_t(setup.nWeights);
    const double cellSize = static_cast<double>(grid.cellSize);
    const std::size_t np = static_cast<std::size_t>(nPoints);
    std::vector<double> px(np), py(np);
    for (std::size_t k = 0; k < np; ++k) {
        px[k] = points.points[k].x;
        py[k] = points.points[k].y;
    }
    std::vector<float> distance(np);
    // DISTANCE_8 with the y part of a row formed once: |y difference| rounded to single, and its
    // square.
    std::vector<float> dyAbs(np), dySquare(np);
    // Nearest-points mode: the row's points in order of |y difference| (a distance is never
    // below it), and the points taken so far for the cell, nearest first.
    std::vector<std::int32_t> order(np);
    std::vector<double> orderX(np);
    std::vector<float> orderDy(np), orderDy2(np);
    std::vector<float> nearD(n + 1, 0.0f);
    std::vector<std::int32_t> nearK(n + 1, 0);
    // (distance, number) order: the nearer first, the lower number on equal distances.
    auto before = [](float d, std::int32_t k, float d2, std::int32_t k2) {
        return d < d2 || (d == d2 && k < k2);
    };

    for (int i = grid.nRows; i >= 1; --i) {  // storage order: row nRows first
        const double y = centre(grid.yOrigin, i, cellSize);
        for (std::size_t k = 0; k < np; ++k) {
            dyAbs[k] = std::fabs(static_cast<float>(py[k] - y));
            dySquare[k] = dyAbs[k] * dyAbs[k];
        }
        if (!setup.useAllPoints) {
            for (std::size_t k = 0; k < np; ++k) order[k] = std::int32_t(k);
            auto key = [&](std::int32_t k) {
                return std::isnan(dyAbs[k]) ? std::numeric_limits<float>::infinity() : dyAbs[k];
            };
            std::sort(order.begin(), order.end(),
                      [&](std::int32_t a, std::int32_t b) { return key(a) < key(b); });
            for (std::size_t q = 0; q < np; ++q) {
                orderX[q] = px[order[q]];
                orderDy[q] = dyAbs[order[q]];
                orderDy2[q] = dySquare[order[q]];
            }
        }
        std::size_t c = std::size_t(grid.nRows - i) * std::size_t(grid.nCols);
        for (int j = 1; j <= grid.nCols; ++j, ++c) {
            const double x = centre(grid.xOrigin, j, cellSize);
            double sum = 0.0;
            int exact = 0;  // a point whose weight has no finite value: the cell takes its value

            if (setup.useAllPoints) {
                rowDistances(x, px.data(), dyAbs.data(), dySquare.data(), nPoints, distance.data());
                float* w = setup.weight.get() + setup.slot(c, 0);  // slot k at w[k * kBlock]
                constexpr std::size_t step = IdwSetup::kBlock;
                for (std::size_t k = 0; k < n; ++k) {
                    const float d = distance[k];
                    const float wk = (cut && d > maxDistance) ? 0.0f : idwWeight(d, exponent);
                    if (std::isinf(wk) && exact == 0) exact = int(k) + 1;
                    w[k * step] = wk;
                    sum += static_cast<double>(wk);
                }
                if (exact != 0) {
                    for (std::size_t k = 0; k < n; ++k) w[k * step] = 0.0f;
                    w[std::size_t(exact - 1) * step] = 1.0f;
                    sum = 1.0;
                }
            } else {
                float* w = setup.weight.get() + setup.slot(c, 0);
                // The n least (distance, number) pairs: the same points, in the same order, as n
                // searches for the least distance not yet taken, the lower number first. Points
                // come in order of |y difference|; once that exceeds (with a margin for the
                // rounding of the distance) the n-th distance taken, or the cut, no later point
                // can be taken.
                std::size_t taken = 0;
                for (std::size_t q = 0; q < np; ++q) {
                    const float reach = orderDy[q] * 0.999999f;
                    if ((taken == n && reach > nearD[n - 1]) || (cut && reach > maxDistance)) break;
                    const float dx = std::fabs(static_cast<float>(orderX[q] - x));
                    const bool zero = dx < grids::kGeomTiny && orderDy[q] < grids::kGeomTiny;
                    const float d = zero ? 0.0f : std::sqrt(dx * dx + orderDy2[q]);
                    if (!(d < std::numeric_limits<float>::infinity())) continue;  // never the least
                    const std::int32_t k = order[q] + 1;
                    if (taken == n && !before(d, k, nearD[n - 1], nearK[n - 1])) continue;
                    std::size_t pos = taken == n ? n - 1 : taken++;
                    while (pos > 0 && before(d, k, nearD[pos - 1], nearK[pos - 1])) {
                        nearD[pos] = nearD[pos - 1];
                        nearK[pos] = nearK[pos - 1];
                        --pos;
                    }
                    nearD[pos] = d;
                    nearK[pos] = k;
                }
                std::int32_t* idx = setup.pointIndex.get() + c * n;
                std::int32_t m = 0;
                for (std::size_t s = 0; s < taken; ++s) {
                    if (cut && nearD[s] > maxDistance) break;
                    const float wk = idwWeight(nearD[s], exponent);
                    if (std::isinf(wk)) {  // the nearest point: the cell takes its value
                        exact = nearK[s];
                        break;
                    }
                    idx[m] = nearK[s];
                    w[m] = wk;
                    ++m;
                    sum += static_cast<double>(wk);
                }
                if (exact != 0) {
                    idx[0] = exact;
                    w[0] = 1.0f;
                    m = 1;
                    sum = 1.0;
                }
                setup.count[c] = m;
            }
            setup.weightSum[c] = sum;
        }
    }
    say("Done");
}

void rf_step_idw(const RainfallPointList& points, const HyetographList& hyetographs, int step,
                 const IdwSetup& setup, std::vector<float>& pointValue, grids::Grid& stepGrid,
                 grids::Grid& totalGrid) {
    rf_point_values(points, hyetographs, step, pointValue);
    const std::size_t cells = setup.cells;
    const std::size_t n = std::size_t(setup.nWeights);
    const float* pv = pointValue.data();
    const float* weight = setup.weight.get();
    const double* weightSum = setup.weightSum.get();
    float* depth = stepGrid.data();
    float* total = totalGrid.data();

    // A cell whose weight sum is 0 has no value; the others add theirs to the total.
    auto finish = [&](std::size_t c, double sum) {
        const double ws = weightSum[c];
        if (ws == 0.0) {
            depth[c] = kRainNoData;
            return;
        }
        const float d = static_cast<float>(sum / ws);
        depth[c] = d;
        total[c] += d;
    };

    if (setup.useAllPoints) {
        // A block of cells at a time, their weights side by side: the cells' sums go side by
        // side in pairs of doubles, each cell's sum still formed in point order.
        typedef double Pair __attribute__((vector_size(16)));
        constexpr std::size_t B = IdwSetup::kBlock;
        static_assert(B == 8);
        for (std::size_t c = 0; c < cells; c += B) {
            const float* wb = weight + c * n;
            Pair s0 = {0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0;
            for (std::size_t k = 0; k < n; ++k) {
                const double v = static_cast<double>(pv[k]);
                const Pair vv = {v, v};
                const float* wk = wb + k * B;
                s0 += vv * Pair{static_cast<double>(wk[0]), static_cast<double>(wk[1])};
                s1 += vv * Pair{static_cast<double>(wk[2]), static_cast<double>(wk[3])};
                s2 += vv * Pair{static_cast<double>(wk[4]), static_cast<double>(wk[5])};
                s3 += vv * Pair{static_cast<double>(wk[6]), static_cast<double>(wk[7])};
            }
            const double s[B] = {s0[0], s0[1], s1[0], s1[1], s2[0], s2[1], s3[0], s3[1]};
            for (std::size_t q = 0; q < B && c + q < cells; ++q) finish(c + q, s[q]);
        }
    } else {
        const std::int32_t* count = setup.count.get();
        const std::int32_t* pointIndex = setup.pointIndex.get();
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
        // Four cells that took n points each are summed side by side (each in slot order).
        for (; c + 4 <= cells; c += 4) {
            if (count[c] != full || count[c + 1] != full || count[c + 2] != full ||
                count[c + 3] != full) {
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
}

}  // namespace gm::hydrology
