#include "grids/grid.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>

#include "geometry/regionwalk.h"

#include "platform/memory.h"
#include "platform/parallel.h"

namespace gm::grids {

namespace {
std::atomic<int64_t> bytesHeld{0};
int64_t limitSet = 0;
// Taken by the first note of a grid while its bits are allocated (once a grid: one for all).
std::mutex notesAllocation;
}  // namespace

int64_t gridMemoryLimit() {
    static const int64_t system = platform::memoryLimitBytes();
    return limitSet > 0 ? limitSet : system;
}
void setGridMemoryLimit(int64_t bytes) { limitSet = bytes > 0 ? bytes : 0; }
int64_t gridBytesHeld() { return bytesHeld.load(); }

MemoryClaim& MemoryClaim::operator=(MemoryClaim&& other) noexcept {
    if (&other != this) {
        release();
        absorb(other);
    }
    return *this;
}

int MemoryClaim::add(uint64_t count, uint64_t each) {
    if (each != 0 && count > uint64_t(std::numeric_limits<int64_t>::max()) / each) return 1;
    const int64_t more = int64_t(count * each);
    if (more > gridMemoryLimit() - bytesHeld.load()) return 3;
    bytesHeld += more;
    bytes_ += more;
    return 0;
}

void MemoryClaim::release() noexcept {
    bytesHeld -= bytes_;
    bytes_ = 0;
}

ValueNotes::ValueNotes(ValueNotes&& other) noexcept
    : words_(other.words_.exchange(nullptr)),
      nwords_(other.nwords_),
      mapped_(other.mapped_),
      claim_(std::move(other.claim_)) {
    other.nwords_ = 0;
    other.mapped_ = 0;
}

ValueNotes& ValueNotes::operator=(ValueNotes&& other) noexcept {
    if (&other != this) {
        clear();
        words_.store(other.words_.exchange(nullptr));
        nwords_ = other.nwords_;
        mapped_ = other.mapped_;
        other.nwords_ = 0;
        other.mapped_ = 0;
        claim_ = std::move(other.claim_);
    }
    return *this;
}

uint64_t* ValueNotes::allocateWords(int64_t cells) {
    const std::lock_guard<std::mutex> lock(notesAllocation);
    if (uint64_t* w = words_.load(std::memory_order_acquire)) return w;
    const int64_t n = (cells + 63) / 64;
    MemoryClaim room;
    if (room.add(uint64_t(n), sizeof(uint64_t)) != 0) throw std::bad_alloc();
    // Untouched zero pages, as a grid's: a few notes cost a few pages.
    std::size_t mapped = 0;
    uint64_t* w =
        static_cast<uint64_t*>(platform::acquireZeroedBlock(std::size_t(n) * sizeof(uint64_t), mapped));
    if (w == nullptr) throw std::bad_alloc();
    nwords_ = n;
    mapped_ = mapped;
    claim_.absorb(room);
    words_.store(w, std::memory_order_release);
    return w;
}

void ValueNotes::note(int64_t cell, int64_t cells) {
    if (cell < 0 || cell >= cells) geometry::detail::geometryMisuse("noteValue");
    uint64_t* w = words_.load(std::memory_order_acquire);
    if (w == nullptr) w = allocateWords(cells);
    std::atomic_ref<uint64_t>(w[cell >> 6]).fetch_or(uint64_t(1) << (cell & 63), std::memory_order_relaxed);
}

void ValueNotes::clear() noexcept {
    if (uint64_t* w = words_.exchange(nullptr)) platform::releaseBlock(w, mapped_);
    nwords_ = 0;
    mapped_ = 0;
    claim_.release();
}

void ValueNotes::copyFrom(const ValueNotes& other, int64_t cells) {
    clear();
    other.forEach([&](int64_t cell) { note(cell, cells); });
}

void Grid::FreeDeleter::operator()(float* p) const noexcept {
    platform::releaseBlock(p, mapped);
    bytesHeld -= bytes;
}

int Grid::allocate(int nrows, int ncols) {
    release();
    const int64_t r = std::max(nrows, 0);
    const int64_t c = std::max(ncols, 0);
    const int64_t cells = r * c;  // at most (2^31-1)^2, fits in 64 bits
    // The byte count must fit a size_t and the signed 64-bit count kept of the bytes held.
    if (uint64_t(cells) > std::numeric_limits<size_t>::max() / sizeof(float) ||
        cells > std::numeric_limits<int64_t>::max() / int64_t(sizeof(float)))
        return 1;
    const int64_t bytes = cells * int64_t(sizeof(float));
    if (bytes > gridMemoryLimit() - bytesHeld.load()) return 3;
    // Fresh zero pages: nothing is touched until written.
    size_t mapped = 0;
    float* p = static_cast<float*>(platform::acquireZeroedBlock(size_t(bytes), mapped));
    if (p == nullptr) return 2;
    bytesHeld += bytes;
    data_ = std::unique_ptr<float[], FreeDeleter>(p, FreeDeleter{bytes, mapped});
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
    if (status == 0 && other.size() > 0) {
        std::memcpy(data_.get(), other.data_.get(), size_t(other.size()) * sizeof(float));
        notes_.copyFrom(other.notes_, size());
    }
    return status;
}

void Grid::release() {
    notes_.clear();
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

void Grid::fill(float value) {
    notes_.clear();
    // Fresh storage is faulted in by the threads that fill it, a piece each.
    float* p = data();
    platform::parallelRanges(size(), int64_t(1) << 22,
                             [p, value](int64_t b, int64_t e) { std::fill(p + b, p + e, value); });
}

}  // namespace gm::grids
