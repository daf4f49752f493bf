#include "gridops/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/regionwalk.h"
#include "grids/valuenotes.h"

namespace gm::gridops {

namespace {

// A value of a tile: not the NODATA_value, and a number (a NaN cell, or a NaN NODATA_value as
// GDAL writes it, would turn the whole tile into NaN).
inline bool holdsValue(float v, float nodata) { return (v != nodata) & (v == v); }

// One output row's tiles, filled from the input rows that cross it, one input row at a time
// (so each input row is read once, contiguously), then finished into the output row.
class RowTiles {
public:
    RowTiles(int ncolsIn, int f, BlockMethod method)
        : ncolsIn_(ncolsIn), f_(f), method_(method), ncolsOut_(blockCount(ncolsIn, f)) {
        if (method_ == BlockMethod::average) {
            sum_.resize(ncolsOut_);
            count_.resize(ncolsOut_);
            masked_.resize(ncolsIn_);
            valid_.resize(ncolsIn_);
        } else {
            extreme_.resize(ncolsOut_);
            have_.resize(ncolsOut_);
        }
    }

    void start() {
        if (method_ == BlockMethod::average) {
            std::fill(sum_.begin(), sum_.end(), 0.0);
            std::fill(count_.begin(), count_.end(), 0);
        } else {
            std::fill(have_.begin(), have_.end(), 0);
        }
    }

    void add(const float* row, float nodata) {
        switch (method_) {
            case BlockMethod::average: addAverage(row, nodata); break;
            case BlockMethod::minimum:
                addExtreme(row, nodata, [](float v, float cur) { return v < cur; });
                break;
            case BlockMethod::maximum:
                addExtreme(row, nodata, [](float v, float cur) { return v > cur; });
                break;
        }
    }

    // The output row; an average equal to nodata is noted (an extreme is a valid value, never
    // nodata).
    void finish(float nodata, const grids::OutputCells& out) const {
        if (method_ == BlockMethod::average) {
            const double* sum = sum_.data();
            const int64_t* count = count_.data();
            out.form([=](std::size_t j, float) {
                const int64_t n = count[j];
                const bool value = n > 0;
                const double cells = static_cast<double>(static_cast<float>(value ? n : 1));
                return grids::Formed{grids::pick(value, static_cast<float>(sum[j] / cells), nodata), value};
            });
        } else {
            const float* extreme = extreme_.data();
            const unsigned char* have = have_.data();
            out.form([=](std::size_t j, float) {
                return grids::Formed{grids::pick(have[j] != 0, extreme[j], nodata), have[j] != 0};
            });
        }
    }

private:
    // Calls visit(tile, c) for every column c of an input row (0-based), each tile's columns in
    // order from west to east. The full tiles are visited a column offset at a time across all of
    // them (tile after tile, so that no tile waits on another), then the partial east tile.
    template <class Visit>
    void forEachColumn(Visit visit) {
        const int full = static_cast<int>(ncolsIn_ / f_);
        for (int64_t k = 0; k < (full > 0 ? f_ : 0); ++k) {
            for (int j = 0; j < full; ++j) visit(j, static_cast<int64_t>(j) * f_ + k);
        }
        for (int64_t c = static_cast<int64_t>(full) * f_; c < ncolsIn_; ++c) visit(full, c);
    }

    // The row's values with its invalid ones as exact zeros, and the valid flags, in one loop
    // that vectorises; then each tile's running sum stays in a register across its stretch of
    // the row and takes the values in order.
    void addAverage(const float* row, float nodata) {
        float* __restrict values = masked_.data();
        int32_t* __restrict valid = valid_.data();
        for (int64_t c = 0; c < ncolsIn_; ++c) {
            const float v = row[c];
            const bool ok = holdsValue(v, nodata);
            values[c] = ok ? v : 0.0f;
            valid[c] = ok;
        }
        int64_t c = 0;
        for (int j = 0; j < ncolsOut_; ++j) {
            const int64_t end = std::min<int64_t>(c + f_, ncolsIn_);
            double s = sum_[j];
            int64_t n = count_[j];
            for (; c < end; ++c) {
                s += static_cast<double>(values[c]);
                n += valid[c];
            }
            sum_[j] = s;
            count_[j] = n;
        }
    }

    template <class Takes>
    void addExtreme(const float* row, float nodata, Takes takes) {
        float* __restrict extreme = extreme_.data();
        unsigned char* __restrict have = have_.data();
        forEachColumn([&](int j, int64_t c) {
            const float v = row[c];
            // The first valid value of a tile enters whatever its size. Both tests always run
            // (bitwise, no branch), so the loop vectorises.
            const unsigned char valid = holdsValue(v, nodata);
            const unsigned char first = !have[j];
            const unsigned char better = takes(v, extreme[j]);
            const bool take = valid & (first | better);
            extreme[j] = take ? v : extreme[j];
            have[j] |= take;
        });
    }

    int ncolsIn_;
    int f_;
    BlockMethod method_;
    int ncolsOut_;
    std::vector<double> sum_;
    std::vector<int64_t> count_;
    std::vector<float> masked_;
    std::vector<int32_t> valid_;
    std::vector<float> extreme_;
    std::vector<unsigned char> have_;
};

}  // namespace

int blockCount(int n, int f) {
    if (f < 1) geometry::detail::geometryMisuse("blockCount");
    if (n <= 0) return 0;
    // In integers: a single-precision quotient rounds for counts past 2^24 and could reach a
    // row or column that is not there.
    return static_cast<int>((static_cast<int64_t>(n) + f - 1) / f);
}

int lastBlockSize(int n, int f) {
    if (f < 1) geometry::detail::geometryMisuse("lastBlockSize");
    const int r = n % f;
    return r == 0 ? f : r;
}

double blockCellSize(double cellsize, int f) {
    const double size = static_cast<double>(f) * cellsize;
    // Past the largest float there is no single-precision cell size (and no defined conversion).
    if (!(std::fabs(size) <= static_cast<double>(std::numeric_limits<float>::max())))
        return std::numeric_limits<double>::infinity();
    // A cell size that a header gave as written (0.1) gives f times it (0.3); one held in single
    // precision gives f times it in single precision, as that header holds it.
    if (static_cast<double>(static_cast<float>(cellsize)) != cellsize) return size;
    return static_cast<double>(static_cast<float>(size));
}

void resampleBlocks(const grids::Grid& in, int f, BlockMethod method, float nodata, grids::Grid& out,
                    const std::function<void(int)>& beforeRow) {
    if (f < 1) geometry::detail::geometryMisuse("resampleBlocks");
    const int nrowsOut = blockCount(in.nrows(), f);
    const int ncolsOut = blockCount(in.ncols(), f);
    if (out.nrows() != nrowsOut || out.ncols() != ncolsOut || (out.size() > 0 && !out.allocated()))
        geometry::detail::geometryMisuse("resampleBlocks");
    if (nrowsOut == 0 || ncolsOut == 0) return;

    const grids::OutputCells cells = grids::OutputCells::anew(out, nodata);
    RowTiles tiles(in.ncols(), f, method);
    const int lastHeight = lastBlockSize(in.nrows(), f);
    for (int i = 1; i <= nrowsOut; ++i) {
        if (beforeRow) beforeRow(i);
        tiles.start();
        const int64_t first = static_cast<int64_t>(i - 1) * f + 1;
        const int64_t height = i == nrowsOut ? lastHeight : f;
        for (int64_t r = first; r < first + height; ++r) tiles.add(in.row(static_cast<int>(r)), nodata);
        tiles.finish(nodata, cells.part(std::size_t(out.index(i, 1)), std::size_t(ncolsOut)));
    }
}

}  // namespace gm::gridops
