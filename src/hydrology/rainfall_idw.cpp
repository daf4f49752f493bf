// Inverse-distance rainfall method: per-cell weights 1 / d^exponent of the rainfall points
// (all of them, or the nearest n), computed once; each step forms the weighted means.
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "grids/geometry.h"
#include "hydrology/rainconsole.h"
#include "hydrology/rainfall.h"

namespace gm::hydrology {

using detail::say;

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

}  // namespace

int IdwSetup::allocate(std::size_t nCells) {
    int status = 0;
    cells = nCells;
    const std::size_t n = std::size_t(nWeights < 0 ? 0 : nWeights);
    if (n != 0 && nCells > std::numeric_limits<std::size_t>::max() / n) return 1;
    weight = uninitialised<float>(nCells * n, status);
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
    std::vector<double> px(static_cast<std::size_t>(nPoints)), py(static_cast<std::size_t>(nPoints));
    for (int k = 0; k < nPoints; ++k) {
        px[k] = points.points[k].x;
        py[k] = points.points[k].y;
    }
    std::vector<float> distance(static_cast<std::size_t>(nPoints));
    // Nearest-points mode: the points taken so far for the cell, nearest first.
    std::vector<float> nearD(n + 1, 0.0f);
    std::vector<std::int32_t> nearK(n + 1, 0);

    for (int i = grid.nRows; i >= 1; --i) {  // storage order: row nRows first
        const double y = centre(grid.yOrigin, i, cellSize);
        std::size_t c = std::size_t(grid.nRows - i) * std::size_t(grid.nCols);
        for (int j = 1; j <= grid.nCols; ++j, ++c) {
            const double x = centre(grid.xOrigin, j, cellSize);
            for (int k = 0; k < nPoints; ++k) distance[k] = grids::DISTANCE_8(x, y, px[k], py[k]);
            float* w = setup.weight.get() + c * n;
            double sum = 0.0;
            int exact = 0;  // a point whose weight has no finite value: the cell takes its value

            if (setup.useAllPoints) {
                for (std::size_t k = 0; k < n; ++k) {
                    const float d = distance[k];
                    const float wk = (cut && d > maxDistance) ? 0.0f : idwWeight(d, exponent);
                    if (std::isinf(wk) && exact == 0) exact = int(k) + 1;
                    w[k] = wk;
                    sum += static_cast<double>(wk);
                }
                if (exact != 0) {
                    for (std::size_t k = 0; k < n; ++k) w[k] = 0.0f;
                    w[exact - 1] = 1.0f;
                    sum = 1.0;
                }
            } else {
                // The n nearest points by (distance, number): the same points, in the same order,
                // as n searches for the smallest distance not yet taken, the lower number first.
                std::size_t taken = 0;
                for (int k = 0; k < nPoints; ++k) {
                    const float d = distance[k];
                    if (!(d < std::numeric_limits<float>::infinity())) continue;  // never the least
                    if (taken == n && !(d < nearD[n - 1])) continue;
                    std::size_t pos = taken == n ? n - 1 : taken++;
                    while (pos > 0 && nearD[pos - 1] > d) {
                        nearD[pos] = nearD[pos - 1];
                        nearK[pos] = nearK[pos - 1];
                        --pos;
                    }
                    nearD[pos] = d;
                    nearK[pos] = k + 1;
                }
                std::int32_t* idx = setup.pointIndex.get() + c * n;
                std::int32_t m = 0;
                for (std::size_t s = 0; s < taken; ++s) {
                    if (cut && nearD[s] > maxDistance) break;
                    const float wk = idwWeight(nearD[s], exponent);
                    if (std::isinf(wk)) {  // the nearest point: the cell takes its value
                        m = 0;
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
        // Four cells at a time, each summed in point order: independent sums keep the adder busy.
        std::size_t c = 0;
        for (; c + 4 <= cells; c += 4) {
            const float* w0 = weight + c * n;
            const float* w1 = w0 + n;
            const float* w2 = w1 + n;
            const float* w3 = w2 + n;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                const double v = static_cast<double>(pv[k]);
                s0 += v * static_cast<double>(w0[k]);
                s1 += v * static_cast<double>(w1[k]);
                s2 += v * static_cast<double>(w2[k]);
                s3 += v * static_cast<double>(w3[k]);
            }
            finish(c, s0);
            finish(c + 1, s1);
            finish(c + 2, s2);
            finish(c + 3, s3);
        }
        for (; c < cells; ++c) {
            const float* w0 = weight + c * n;
            double s0 = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                s0 += static_cast<double>(pv[k]) * static_cast<double>(w0[k]);
            }
            finish(c, s0);
        }
    } else {
        const std::int32_t* count = setup.count.get();
        const std::int32_t* pointIndex = setup.pointIndex.get();
        for (std::size_t c = 0; c < cells; ++c) {
            const float* w = weight + c * n;
            const std::int32_t* idx = pointIndex + c * n;
            double s = 0.0;
            for (std::int32_t m = 0; m < count[c]; ++m) {
                s += static_cast<double>(pv[idx[m] - 1]) * static_cast<double>(w[m]);
            }
            finish(c, s);
        }
    }
}

}  // namespace gm::hydrology
