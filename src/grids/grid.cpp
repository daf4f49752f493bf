/*
 * Grid storage and a process-wide tally of the bytes held by grids and MemoryClaims, checked
 * against gridMemoryLimit before anything is taken. allocate and MemoryClaim::add both refuse a
 * request when it would pass the limit, and release gives the bytes back to the shared atomic
 * count. Status codes: 1 for a byte count that does not fit, 2 when the system refuses the memory,
 * 3 when the request is over the limit. Moves hand over the storage and the notes and leave the
 * source empty, so no block is released twice.
 */
#include "grids/grid.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/memory.h"
#include "platform/parallel.h"

namespace gm::grids {

namespace {
std::atomic<int64_t> bytesHeld{0};
int64_t limitSet = 0;
}  // namespace

int64_t gridMemoryLimit() {
    // The system limit is read once, at the first call.
    static const int64_t system = platform::memoryLimitBytes();
    return limitSet > 0 ? limitSet : system;
}
// A zero or negative value clears the override, and the system limit applies again.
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
    // Refuses with 1 when count * each would pass the int64 maximum. With each == 0 the request is
    // 0 bytes and is always accepted.
    if (each != 0 && count > uint64_t(std::numeric_limits<int64_t>::max()) / each) return 1;
    const int64_t more = int64_t(count * each);
    // Comparing with limit - held avoids overflowing held + more. For example, a limit of 1000,
    // 900 held and 200 asked gives 3.
    if (more > gridMemoryLimit() - bytesHeld.load()) return 3;
    bytesHeld += more;
    bytes_ += more;
    return 0;
}

void MemoryClaim::release() noexcept {
    bytesHeld -= bytes_;
    bytes_ = 0;
}

// The source is left empty, so its destructor gives nothing back.
Grid::Grid(Grid&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      nrows_(std::exchange(other.nrows_, 0)),
      ncols_(std::exchange(other.ncols_, 0)),
      notes_(std::exchange(other.notes_, nullptr)) {}

Grid& Grid::operator=(Grid&& other) noexcept {
    if (&other != this) {
        // The old storage and its bytes go back before the other grid's are taken over.
        release();
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        nrows_ = std::exchange(other.nrows_, 0);
        ncols_ = std::exchange(other.ncols_, 0);
        notes_ = std::exchange(other.notes_, nullptr);
    }
    return *this;
}

int Grid::allocate(int nrows, int ncols) {
    // Releasing first means the grid is empty whenever a nonzero status is returned.
    release();
    const int64_t r = std::max(nrows, 0);
    const int64_t c = std::max(ncols, 0);
    const int64_t cells = r * c;  // at most (2^31-1)^2, fits in 64 bits
    // The byte count must fit a size_t and the signed 64-bit count kept of the bytes held.
    if (uint64_t(cells) > std::numeric_limits<size_t>::max() / sizeof(float) ||
        cells > std::numeric_limits<int64_t>::max() / int64_t(sizeof(float)))
        return 1;
    const int64_t bytes = cells * int64_t(sizeof(float));
    // The same limit test as MemoryClaim::add.
    if (bytes > gridMemoryLimit() - bytesHeld.load()) return 3;
    // Fresh zero pages: nothing is touched until written.
    size_t mapped = 0;
    float* p = static_cast<float*>(platform::acquireZeroedBlock(size_t(bytes), mapped));
    // Nothing has been counted yet, so a refusal changes no tally.
    if (p == nullptr) return 2;
    bytesHeld += bytes;
    data_ = p;
    bytes_ = bytes;
    mapped_ = mapped;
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
    // Without this check, allocate would release the very data it is about to copy.
    if (&other == this) return 0;
    const int status = allocate(other.nrows_, other.ncols_);
    // allocate has already forgotten this grid's notes, which is the state copyNotes expects. An
    // empty source leaves this grid empty.
    if (status == 0 && other.size() > 0) {
        std::memcpy(data_, other.data_, size_t(other.size()) * sizeof(float));
        copyNotes(other);
    }
    return status;
}

void Grid::release() noexcept {
    forgetNotes();
    if (data_ != nullptr) {
        platform::releaseBlock(data_, mapped_);
        // Bytes are subtracted only when storage was actually held, so releasing twice is
        // harmless.
        bytesHeld -= bytes_;
    }
    data_ = nullptr;
    bytes_ = 0;
    mapped_ = 0;
    nrows_ = 0;
    ncols_ = 0;
}

float& Grid::at(int i, int j) {
    // Both indices are 1-based and inclusive.
    if (i < 1 || i > nrows_ || j < 1 || j > ncols_) throw std::out_of_range("grid cell outside the grid");
    return data_[index(i, j)];
}

float Grid::at(int i, int j) const {
    if (i < 1 || i > nrows_ || j < 1 || j > ncols_) throw std::out_of_range("grid cell outside the grid");
    return data_[index(i, j)];
}

void Grid::fill(float value) {
    forgetNotes();
    // Fresh storage is faulted in by the threads that fill it, a piece each.
    float* p = data();
    // Pieces of 2^22 cells: each thread writes, and so faults in, its own piece.
    platform::parallelRanges(size(), int64_t(1) << 22, platform::kNoScratch,
                             [p, value](int64_t b, int64_t e) { std::fill(p + b, p + e, value); });
}

}  // namespace gm::grids
