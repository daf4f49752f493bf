// The cells of a grid that hold a value equal to the NODATA value it is written with, and the one
// way a kernel stores the cells it forms.
//
// In memory such a value and a cell without one are the same float: a kernel that gives a cell a
// value equal to its output's NODATA value notes the cell, and WRITEGRID, finding notes, writes
// the grid with another NODATA value (gridfiles.h). A note says only that its cell holds a value:
// a cell whose value changes after its note (a later maximum) stays a cell with a value.
//
// A kernel stores its cells through OutputCells, taken for the run of cells it forms (cellrun.h)
// with its output's NODATA value, the marker:
// - anew: the cells are formed from nothing; the notes of the run are forgotten first, so that a
//   grid used again keeps none of an earlier pass;
// - further: the cells go on from what they hold (a fold, a running total); their notes stay.
// Each cell stored says whether it holds a value, and one that holds a value equal to the marker
// is noted: put() stores one cell (loops that branch anyway); form() and formBoth() form a whole
// run in blocks whose flags are set aside, so that the loop forming the cells has no branch and
// vectorises. The cells of an array written as no grid are never noted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "grids/cellrun.h"
#include "grids/grid.h"

namespace gm::grids {

// The notes of one grid (Grid::notes): one bit a cell, made at the grid's first note and claimed
// with the grids (a grid without a note holds none); cells may be noted from several threads at
// once.
class ValueNotes {
public:
    ValueNotes(const ValueNotes&) = delete;
    ValueNotes& operator=(const ValueNotes&) = delete;
    ~ValueNotes();

    // Whether cell `cell` (storage position) is noted, while other cells may be noted meanwhile.
    bool noted(std::int64_t cell) const { return noted(words_, cell); }
    // The same in the bits `words` of some grid's notes.
    static bool noted(const std::uint64_t* words, std::int64_t cell) {
        return ((__atomic_load_n(words + (cell >> 6), __ATOMIC_RELAXED) >> (cell & 63)) & 1u) != 0;
    }
    // Calls visit(cell) for every noted cell, in storage order (no thread noting meanwhile).
    template <class Visit>
    void forEach(Visit visit) const {
        for (std::int64_t k = 0; k < nwords_; ++k)
            for (std::uint64_t bits = words_[k]; bits != 0; bits &= bits - 1)
                visit(k * 64 + std::int64_t(__builtin_ctzll(bits)));
    }

private:
    friend class Grid;
    friend class OutputCells;
    ValueNotes() = default;
    // Notes for a grid of `cells` cells, none noted (std::bad_alloc when they cannot be had).
    static ValueNotes* make(std::int64_t cells);
    std::uint64_t* words_ = nullptr;
    std::int64_t nwords_ = 0;
    std::size_t mapped_ = 0;  // as platform::acquireZeroedBlock gave it
    MemoryClaim claim_;
};

// A cell as a kernel forms it: the value stored, and whether the cell holds a value (else the
// value is the marker, as no data). The flag is a word, not a bool: a struct with padding after
// the bool is kept in memory, and the loop forming the cells no longer vectorises.
struct Formed {
    Formed(float v, bool h) : value(v), holds(h) {}
    float value;
    std::uint32_t holds;
};
// The cells of two outputs formed together.
struct FormedTwo {
    Formed first;
    Formed second;
};

// `value` where `holds`, else `none`, chosen bit for bit without a branch, so that `value` is
// worked out whatever `holds` says: under the build's trapping maths the compiler computes no
// arithmetic result ahead of the test that chooses it, and a loop with such a choice
// (holds ? x - y : none) does not vectorise.
inline float pick(bool holds, float value, float none) {
    const std::uint32_t mask = 0u - std::uint32_t(holds);
    return __builtin_bit_cast(float, (__builtin_bit_cast(std::uint32_t, value) & mask) |
                                         (__builtin_bit_cast(std::uint32_t, none) & ~mask));
}

// Cells a pass forms in a block, flags set aside between the block's forming and its notes.
inline constexpr std::size_t kFormBlock = 1024;

class OutputCells {
public:
    // The cells of `run` formed anew (their notes forgotten), or further (their notes kept), under
    // the output's NODATA value `marker`. Take them before the pass, on the thread that starts it.
    static OutputCells anew(const CellRun& run, float marker);
    static OutputCells further(const CellRun& run, float marker);

    std::size_t size() const { return size_; }
    // What cell c holds.
    float operator[](std::size_t c) const { return cells_[c]; }

    // Stores v in cell c (c < size()), noted when it holds a value equal to the marker.
    void put(std::size_t c, float v, bool holds) const {
        cells_[c] = v;
        if ((holds & (v == marker_)) && grid_ != nullptr) [[unlikely]]
            noteCell(c);
    }
    // Forms the run: cell c, in order, stores cell(c, held), held what the cell holds. `cell`
    // reads the run's own cells only as `held`: no array it reads overlaps the run.
    template <class Cell>
    void form(Cell cell) const;
    // Forms two runs of one size together: cell(c, heldFirst, heldSecond) returns a FormedTwo.
    template <class Cell>
    friend void formBoth(const OutputCells& first, const OutputCells& second, Cell cell);

    // Whether cell c is noted now, in the notes the grid had when the cells were taken further
    // (a note this run has made since included); never for cells taken anew, nor for a grid that
    // had no notes then. anyNoted: whether the grid had notes then (not whether any of their
    // bits is set).
    bool noted(std::size_t c) const {
        return held_ != nullptr && ValueNotes::noted(held_, first_ + std::int64_t(c));
    }
    bool anyNoted() const { return held_ != nullptr; }

    // Cells [from, from + count) of the run, as they were taken: a piece of a pass that runs on
    // several cores, or a block of one. Outside the run: a "Should not be here [OutputCells]" stop.
    OutputCells part(std::size_t from, std::size_t count) const;

private:
    OutputCells(const CellRun& run, float marker, const std::uint64_t* held);
    [[noreturn]] static void sizesDiffer();
    void noteCell(std::size_t c) const;
    // Notes the cells start + c of the block whose flags[c] have `bit`.
    void noteFlagged(std::size_t start, const unsigned char* flags, std::size_t m, unsigned bit) const;

    Grid* grid_ = nullptr;
    float* cells_ = nullptr;
    std::size_t size_ = 0;
    std::int64_t first_ = 0;
    float marker_ = 0.0f;
    const std::uint64_t* held_ = nullptr;  // the grid's notes when taken further
};

template <class Cell>
void OutputCells::form(Cell cell) const {
    float* __restrict out = cells_;
    const std::size_t n = size_;
    if (grid_ == nullptr) {
        for (std::size_t c = 0; c < n; ++c) out[c] = cell(c, out[c]).value;
        return;
    }
    const float marker = marker_;
    unsigned char flags[kFormBlock];
    for (std::size_t start = 0; start < n; start += kFormBlock) {
        const std::size_t m = n - start < kFormBlock ? n - start : kFormBlock;
        unsigned char any = 0;
        for (std::size_t c = 0; c < m; ++c) {
            const Formed f = cell(start + c, out[start + c]);
            out[start + c] = f.value;
            const unsigned char t = static_cast<unsigned char>(f.holds & (f.value == marker));
            flags[c] = t;
            any |= t;
        }
        if (any != 0) noteFlagged(start, flags, m, 1u);
    }
}

template <class Cell>
void formBoth(const OutputCells& first, const OutputCells& second, Cell cell) {
    const std::size_t n = first.size_;
    if (second.size_ != n) OutputCells::sizesDiffer();
    float* __restrict a = first.cells_;
    float* __restrict b = second.cells_;
    if (first.grid_ == nullptr && second.grid_ == nullptr) {
        for (std::size_t c = 0; c < n; ++c) {
            const FormedTwo f = cell(c, a[c], b[c]);
            a[c] = f.first.value;
            b[c] = f.second.value;
        }
        return;
    }
    const float markerA = first.marker_;
    const float markerB = second.marker_;
    unsigned char flags[kFormBlock];
    for (std::size_t start = 0; start < n; start += kFormBlock) {
        const std::size_t m = n - start < kFormBlock ? n - start : kFormBlock;
        unsigned char any = 0;
        for (std::size_t c = 0; c < m; ++c) {
            const FormedTwo f = cell(start + c, a[start + c], b[start + c]);
            a[start + c] = f.first.value;
            b[start + c] = f.second.value;
            const unsigned char t =
                static_cast<unsigned char>((f.first.holds & (f.first.value == markerA)) |
                                           ((f.second.holds & (f.second.value == markerB)) << 1));
            flags[c] = t;
            any |= t;
        }
        if (any == 0) continue;
        first.noteFlagged(start, flags, m, 1u);
        second.noteFlagged(start, flags, m, 2u);
    }
}

}  // namespace gm::grids
