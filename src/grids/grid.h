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

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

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
    float NODATA_value = -9999.0f;
    int unit = 0;            // unit on which the grid (or its .hdr) stays open for READGRIDDATA
    std::string projection;  // the PROJCS line of the grid's .prj, or empty
    bool msbFirst = false;  // a .flt whose .hdr says "byteorder MSBFIRST": values most significant byte first
    std::int64_t skipBytes = 0;  // a .flt whose .hdr says "SKIPBYTES n": the values start after n bytes
};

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

// The cells of a grid that hold a value equal to the NODATA value the grid is written with. In
// memory such a value and a cell without one are the same float: an operation that computes a
// value equal to its output's NODATA value notes the cell, and WRITEGRID, finding notes, writes
// the grid with another NODATA value (gridfiles.h). A note says only that its cell holds a
// value: a cell whose value changes after its note (a later maximum) stays a cell with a value.
// One bit a cell, allocated at the first note and claimed with the grids (a grid without a note
// holds nothing); cells may be noted from several threads at once. Move-only.
class ValueNotes {
public:
    ValueNotes() = default;
    ValueNotes(ValueNotes&& other) noexcept;
    ValueNotes& operator=(ValueNotes&& other) noexcept;
    ValueNotes(const ValueNotes&) = delete;
    ValueNotes& operator=(const ValueNotes&) = delete;
    ~ValueNotes() { clear(); }

    // Notes cell `cell` (storage position) of a grid of `cells` cells. A cell outside the grid is
    // a "Should not be here [noteValue]" stop; memory that cannot be had throws std::bad_alloc.
    void note(int64_t cell, int64_t cells);
    // Whether any cell is noted.
    bool any() const { return words_.load(std::memory_order_acquire) != nullptr; }
    // Whether cell `cell` is noted (while other cells may be noted from other threads).
    bool noted(int64_t cell) const {
        uint64_t* w = words_.load(std::memory_order_acquire);
        return w != nullptr &&
               ((std::atomic_ref<uint64_t>(w[cell >> 6]).load(std::memory_order_relaxed) >> (cell & 63)) &
                1u) != 0;
    }
    // Calls visit(cell) for every noted cell, in storage order (no thread noting meanwhile).
    template <class Visit>
    void forEach(Visit visit) const {
        const uint64_t* w = words_.load(std::memory_order_relaxed);
        if (w == nullptr) return;
        for (int64_t k = 0; k < nwords_; ++k)
            for (uint64_t bits = w[k]; bits != 0; bits &= bits - 1)
                visit(k * 64 + int64_t(__builtin_ctzll(bits)));
    }
    // Forgets every note and frees the bits.
    void clear() noexcept;
    // Notes every cell `other` notes (grids of the same size).
    void copyFrom(const ValueNotes& other, int64_t cells);

private:
    uint64_t* allocateWords(int64_t cells);
    std::atomic<uint64_t*> words_{nullptr};
    int64_t nwords_ = 0;
    std::size_t mapped_ = 0;  // as platform::acquireZeroedBlock gave it
    MemoryClaim claim_;
};

// nrows x ncols single-precision values with 1-based (row, column) access.
// Move-only: a grid may hold hundreds of megabytes, so copies are explicit (assign()).
class Grid {
public:
    Grid() = default;
    Grid(Grid&&) noexcept = default;
    Grid& operator=(Grid&&) noexcept = default;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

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
    void release();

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
    float* row(int i) { return data_.get() + index(i, 1); }
    const float* row(int i) const { return data_.get() + index(i, 1); }

    // All values in storage (file) order: row nrows first, each row west to east.
    float* data() { return data_.get(); }
    const float* data() const { return data_.get(); }
    float* begin() { return data_.get(); }
    float* end() { return data_.get() + size(); }
    const float* begin() const { return data_.get(); }
    const float* end() const { return data_.get() + size(); }

    // Every value set to value; the notes are cleared.
    void fill(float value);

    // The notes of the cells that hold a value equal to the grid's NODATA value (ValueNotes).
    // allocate, fill and release clear them; READGRIDDATA clears them for the values it reads.
    void noteValue(int64_t cell) { notes_.note(cell, size()); }
    const ValueNotes& notes() const { return notes_; }
    void clearNotes() noexcept { notes_.clear(); }

private:
    // Frees the storage and takes its bytes off the count of bytes held by grids. Members are
    // value-initialised (0) with an empty grid.
    struct FreeDeleter {
        int64_t bytes;
        size_t mapped;  // as platform::acquireZeroedBlock gave it
        void operator()(float* p) const noexcept;
    };
    std::unique_ptr<float[], FreeDeleter> data_;
    int nrows_ = 0;
    int ncols_ = 0;
    ValueNotes notes_;
};

// What a kernel over a run of a grid's cells notes with: cell c of the run is cell first + c of
// the grid. An empty one (a run of an array that is written as no grid) notes nothing.
class CellNotes {
public:
    CellNotes() = default;
    CellNotes(Grid& grid, int64_t first) : grid_(&grid), first_(first) {}
    explicit operator bool() const { return grid_ != nullptr; }
    void note(std::size_t c) const {
        if (grid_ != nullptr) grid_->noteValue(first_ + int64_t(c));
    }
    // Whether cell c of the run is noted, and whether any cell of the grid is.
    bool noted(std::size_t c) const { return grid_ != nullptr && grid_->notes().noted(first_ + int64_t(c)); }
    bool anyNoted() const { return grid_ != nullptr && grid_->notes().any(); }
    // The run from its cell c on.
    CellNotes from(std::size_t c) const {
        return grid_ ? CellNotes(*grid_, first_ + int64_t(c)) : CellNotes();
    }

private:
    Grid* grid_ = nullptr;
    int64_t first_ = 0;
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
