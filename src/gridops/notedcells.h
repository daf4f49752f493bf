// The cells of a kernel's output that take a value equal to the output's NODATA value: a kernel
// forms its cells in blocks through formCells, each cell's rule saying whether it took such a
// value, and the cells that did are noted on the output grid (grids::ValueNotes), so that the
// grid is written with a NODATA value none of its values takes.
#pragma once

#include <algorithm>
#include <cstddef>

#include "grids/grid.h"

namespace gm::gridops {

// Calls cell(c) for c = 0 .. n-1 in order; cell forms cell c of the run in two outputs and
// returns which of them took a value equal to its NODATA value (1 the first, 2 the second, 3
// both). Those cells are noted on `first` and `second`. The flags of a block are kept in a small
// buffer, so the loop that forms the cells stays free of branches.
template <class Cell>
void formCellsOfTwo(std::size_t n, const grids::CellNotes& first, const grids::CellNotes& second, Cell cell) {
    if (!first && !second) {
        for (std::size_t c = 0; c < n; ++c) cell(c);
        return;
    }
    constexpr std::size_t kBlock = 1024;
    unsigned char taken[kBlock];
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t m = std::min(kBlock, n - start);
        unsigned char any = 0;
        for (std::size_t c = 0; c < m; ++c) {
            const unsigned char t = static_cast<unsigned char>(cell(start + c));
            taken[c] = t;
            any |= t;
        }
        if (any == 0) continue;
        for (std::size_t c = 0; c < m; ++c) {
            if (taken[c] & 1u) first.note(start + c);
            if (taken[c] & 2u) second.note(start + c);
        }
    }
}

// The same for one output: cell returns whether it took a value equal to its NODATA value.
template <class Cell>
void formCells(std::size_t n, const grids::CellNotes& notes, Cell cell) {
    formCellsOfTwo(n, notes, grids::CellNotes(), [&](std::size_t c) { return unsigned(bool(cell(c))); });
}

}  // namespace gm::gridops
