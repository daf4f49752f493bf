// Grid header and grid value store shared by every grid operation.
//
// Numbering: value (i, j) belongs to row i and column j, both counted from 1. Row 1 is the
// southernmost row and row nrows the northernmost; column 1 is the westernmost.
//
// Storage order: values are held in the order of the grid files, so that reading or writing a
// grid is one sequential pass: the northernmost row (i = nrows) first, each row from west to
// east. Row i is therefore one contiguous run of ncols floats (see row()), and
//     index(i, j) = (nrows - i) * ncols + (j - 1)      (0-based position in data()).
// Code that visits "rows 1 to nrows, columns 1 to ncols" keeps that visiting order through
// (i, j) access; only the memory layout differs from a column-major array.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/gridlines.h"

namespace gm::grids {

// Header values of one grid, as READGRIDHEADER fills them. The member defaults are the values
// READGRIDHEADER starts from before it reads a header.
struct GridHeader {
    int format = 1;               // 1 = ESRI ASCII grid (.asc), 2 = binary float grid (.flt + .hdr)
    int ncols = 0;                // number of columns
    int nrows = 0;                // number of rows
    double xllcorner = -99999.0;  // x of the lower-left corner (west edge)
    double yllcorner = -99999.0;  // y of the lower-left corner (south edge)
    float cellsize = -1.0f;       // cell size in x
    float cellsize_y = -1.0f;     // cell size in y; always set equal to cellsize by the reader
    // The cell size as the header's text gives it, read in double (0.1 stays 0.1, which in single
    // precision is 0.100000001490116): the cell size of the grid's lines and of the grids written
    // from it. Negative when the header was not read from text (use cellsize then).
    double cellsize8 = -1.0;
    float NODATA_value = -9999.0f;
    int unit = 0;            // unit on which the grid (or its .hdr) stays open for READGRIDDATA
    std::string projection;  // the PROJCS line of the grid's .prj, or empty
    bool msbFirst = false;  // a .flt whose .hdr says "byteorder MSBFIRST": values most significant byte first
    std::int64_t skipBytes = 0;  // a .flt whose .hdr says "SKIPBYTES n": the values start after n bytes
};

// The lines of a grid as its header gives them: its corner and its cell size in double
// (cellsize8, or the single-precision cellsize where no text gave it).
inline geometry::GridLines gridLines(const GridHeader& h) {
    return geometry::GridLines{h.xllcorner, h.yllcorner,
                               h.cellsize8 > 0.0 ? h.cellsize8 : double(h.cellsize)};
}

// Room for large tables held beside the grids (per-cell flags, indexes, weights): the bytes
// added count with the grids' against gridMemoryLimit for as long as the claim lives, so that a
// size taken from input that cannot be held is refused before anything is allocated. Move-only.
class MemoryClaim {
public:
    MemoryClaim() = default;
    ~MemoryClaim() { release(); }
    MemoryClaim(MemoryClaim&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
    MemoryClaim& operator=(MemoryClaim&& other) noexcept;
    MemoryClaim(const MemoryClaim&) = delete;
    MemoryClaim& operator=(const MemoryClaim&) = delete;

    // Adds count items of `each` bytes to the claim. Returns 0, or a non-zero status with nothing
    // added when the byte count does not fit 64 bits (1) or would take the held bytes past
    // gridMemoryLimit (3). Hand the status to CHECKALLOCATION.
    [[nodiscard]] int add(uint64_t count, uint64_t each = 1);
    // Takes over the bytes of another claim (which then holds none).
    void absorb(MemoryClaim& other) noexcept {
        bytes_ += other.bytes_;
        other.bytes_ = 0;
    }
    // Gives back every byte claimed.
    void release() noexcept;
    int64_t bytes() const { return bytes_; }

private:
    int64_t bytes_ = 0;
};

class ValueNotes;
class OutputCells;

// nrows x ncols single-precision values with 1-based (row, column) access.
// Move-only: a grid may hold hundreds of megabytes, so copies are explicit (assign()).
class Grid {
public:
    Grid() = default;
    Grid(Grid&& other) noexcept;
    Grid& operator=(Grid&& other) noexcept;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;
    ~Grid() { release(); }

    // (Re)allocates nrows x ncols values, all 0.0. Returns 0 on success and a non-zero status
    // when the storage cannot be obtained (sizes whose byte count does not fit, more than the
    // machine can hold together with the grids already held - see gridMemoryLimit - or the
    // system refused the memory); the grid is then empty. A negative size counts as 0 (an empty grid).
    // Large blocks come from the system as untouched zero pages (aligned for huge pages; see
    // platform/memory.h), so memory is used only as the values are written. Hand the
    // status to CHECKALLOCATION.
    [[nodiscard]] int allocate(int nrows, int ncols);
    // The same, then every value set to fill.
    [[nodiscard]] int allocate(int nrows, int ncols, float fill);
    // Copies the sizes, values and notes of another grid; status as allocate().
    [[nodiscard]] int assign(const Grid& other);
    // Frees the values and the notes; the grid becomes empty (0 x 0).
    void release() noexcept;

    bool allocated() const { return data_ != nullptr; }
    int nrows() const { return nrows_; }
    int ncols() const { return ncols_; }
    int64_t size() const { return int64_t(nrows_) * ncols_; }  // number of cells

    // 0-based position of value (i, j) in data(); 1 <= i <= nrows, 1 <= j <= ncols.
    int64_t index(int i, int j) const {
        assert(i >= 1 && i <= nrows_ && j >= 1 && j <= ncols_);
        return int64_t(nrows_ - i) * ncols_ + (j - 1);
    }
    // Value (i, j), unchecked (checked by assert in debug builds).
    float& operator()(int i, int j) { return data_[index(i, j)]; }
    float operator()(int i, int j) const { return data_[index(i, j)]; }
    // Value (i, j), range-checked: throws std::out_of_range outside the grid.
    float& at(int i, int j);
    float at(int i, int j) const;

    // Row i: ncols contiguous values, column 1 first.
    float* row(int i) { return data_ + index(i, 1); }
    const float* row(int i) const { return data_ + index(i, 1); }

    // All values in storage (file) order: row nrows first, each row west to east.
    float* data() { return data_; }
    const float* data() const { return data_; }
    float* begin() { return data_; }
    float* end() { return data_ + size(); }
    const float* begin() const { return data_; }
    const float* end() const { return data_ + size(); }

    // Every value set to value; the notes are forgotten.
    void fill(float value);

    // The notes of the cells that hold a value equal to the grid's NODATA value (valuenotes.h),
    // or nullptr while no cell is noted. A kernel notes the cells it forms through OutputCells
    // (valuenotes.h), which forgets the notes of the cells it forms anew; allocate, fill and
    // release forget them all, and assign copies them.
    const ValueNotes* notes() const { return __atomic_load_n(&notes_, __ATOMIC_ACQUIRE); }
    // Forgets every note, for a pass that replaces every value without noting one (READGRIDDATA).
    void forgetNotes() noexcept;

private:
    friend class OutputCells;
    // Notes cell `cell`, making the notes at the first (std::bad_alloc when they cannot be had).
    void note(int64_t cell);
    // Forgets the notes of cells [first, first + count).
    void forgetNotes(int64_t first, int64_t count) noexcept;
    // Notes every cell that `other` notes (a grid of the same size, without notes).
    void copyNotes(const Grid& other);

    float* data_ = nullptr;
    int64_t bytes_ = 0;  // counted in the bytes held by grids
    size_t mapped_ = 0;  // as platform::acquireZeroedBlock gave it
    int nrows_ = 0;
    int ncols_ = 0;
    ValueNotes* notes_ = nullptr;  // made at the first note; read and set atomically
};

// The most bytes that all grids and the tables claimed beside them (MemoryClaim) may hold
// together: what the process may use (platform::memoryLimitBytes: physical memory plus swap, the
// limit of its control group, its address-space and data limits, whichever is least). An
// allocation that would take them past it is refused at once (the system would otherwise promise
// the memory and end the run while the values are written). setGridMemoryLimit(bytes) replaces
// it (tests); 0 goes back to the system.
int64_t gridMemoryLimit();
void setGridMemoryLimit(int64_t bytes);
// Bytes held by the grids now allocated and the tables claimed.
int64_t gridBytesHeld();

// Sets v to n copies of value after claiming its bytes on claim: 0, or the claim's status, or 2
// when the system refuses the memory (v is then empty and the claim unchanged).
template <class T>
[[nodiscard]] int assignClaimed(std::vector<T>& v, std::size_t n, const T& value, MemoryClaim& claim) {
    v.clear();
    v.shrink_to_fit();
    MemoryClaim room;
    if (const int status = room.add(n, sizeof(T)); status != 0) return status;
    try {
        v.assign(n, value);
    } catch (const std::bad_alloc&) {
        return 2;
    } catch (const std::length_error&) {
        return 2;
    }
    claim.absorb(room);
    return 0;
}

}  // namespace gm::grids
