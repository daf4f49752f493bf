#include "grids/grid.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace gm::grids {

void Grid::FreeDeleter::operator()(float* p) const noexcept { std::free(p); }

int Grid::allocate(int nrows, int ncols) {
    release();
    const int64_t r = std::max(nrows, 0);
    const int64_t c = std::max(ncols, 0);
    const int64_t cells = r * c;  // at most (2^31-1)^2, fits in 64 bits
    if (uint64_t(cells) > std::numeric_limits<size_t>::max() / sizeof(float)) return 1;
    // calloc of a large block maps fresh zero pages: nothing is touched until written.
    float* p = static_cast<float*>(std::calloc(std::max<size_t>(size_t(cells), 1), sizeof(float)));
    if (p == nullptr) return 2;
    data_.reset(p);
    nrows_ = int(r);
    ncols_ = int(c);
    return 0;
}

int Grid::allocate(int nrows, int ncols, float fill) {
    const int status = allocate(nrows, ncols);
    // The fresh storage already holds +0.0; only other bit patterns need a pass.
    if (status == 0 && std::bit_cast<uint32_t>(fill) != 0) this->fill(fill);
    return status;
}

int Grid::assign(const Grid& other) {
    if (&other == this) return 0;
    const int status = allocate(other.nrows_, other.ncols_);
    if (status == 0 && other.size() > 0)
        std::memcpy(data_.get(), other.data_.get(), size_t(other.size()) * sizeof(float));
    return status;
}

void Grid::release() {
    data_.reset();
    nrows_ = 0;
    ncols_ = 0;
}

float& Grid::at(int i, int j) {
    if (i < 1 || i > nrows_ || j < 1 || j > ncols_) throw std::out_of_range("grid cell outside the grid");
    return data_[index(i, j)];
}

float Grid::at(int i, int j) const {
    if (i < 1 || i > nrows_ || j < 1 || j > ncols_) throw std::out_of_range("grid cell outside the grid");
    return data_[index(i, j)];
}

void Grid::fill(float value) { std::fill(begin(), end(), value); }

}  // namespace gm::grids
