// Where a kernel forms the cells of its output: a run of a grid's cells, whose notes
// (valuenotes.h) follow what the kernel stores there, or an array that is written as no grid.
// A kernel stores into a run only through grids::OutputCells (valuenotes.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace gm::grids {

class Grid;

// What converts to a span of floats, a grid aside (a grid's cells are a run of the grid).
template <class R>
concept ArrayOfCells =
    !std::is_same_v<std::remove_cvref_t<R>, Grid> && std::is_convertible_v<R, std::span<float>>;

class CellRun {
public:
    CellRun() = default;
    // An array that is written as no grid: none of its cells is ever noted.
    template <ArrayOfCells R>
    CellRun(R&& cells) : cells_(std::span<float>(cells)) {}  // NOLINT(google-explicit-constructor)
    // Every cell of `grid`.
    CellRun(Grid& grid);  // NOLINT(google-explicit-constructor)
    // Cells [first, first + count) of `grid` (storage positions). A run that does not lie in the
    // grid is a "Should not be here [CellRun]" stop.
    CellRun(Grid& grid, std::int64_t first, std::int64_t count);

    std::size_t size() const { return cells_.size(); }
    // What the cells hold.
    std::span<const float> values() const { return cells_; }

private:
    friend class OutputCells;
    Grid* grid_ = nullptr;
    std::span<float> cells_;
    std::int64_t first_ = 0;
};

}  // namespace gm::grids
