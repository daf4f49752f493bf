// Interpolation factors of a triangulation over a grid: for every cell whose centre lies in a
// triangle, the triangle's number and the two fractions from which the cell's value follows
// from the values at the triangle's nodes.
//
// With V1, V2, V3 the values at nodes 1, 2 and 3 of triangle element(i, j), the cell's value is
//     V3 + ((V1 + (V2 - V1) * s) - V3) * t,     s = sidefraction(i, j), t = rayfraction(i, j):
// Q is the point where the line from node 3 through the cell centre P meets the line through
// nodes 1 and 2, s = |Q - node 1| / |node 2 - node 1| and t = |P - node 3| / |Q - node 3|.
//
// Grid arrays hold nrows x ncols values in the order of Grid (grid.h): row nrows first, each
// row from column 1; cell (i, j) is element cellIndex(nrows, ncols, i, j) (gridcells.h). The
// centre of cell (i, j) lies at (xll + (j - 0.5) * dx, yll + (i - 0.5) * dy).
#pragma once

#include <cstdint>
#include <span>

namespace gm::grids {

// Rasterises the triangles onto the cell centres of the grid and writes, per cell, the number
// (from 1) of the triangle that holds its centre (0 where none does) and the fractions s and t
// (0 where element is 0). Each triangle is enlarged about its centroid by the factor
// 1 + 1.5e-6 first, so a centre on an edge shared by two triangles lies in both; a later
// triangle overwrites what an earlier one assigned. A triangle without area (its height below
// 1e-10 of its longest side) assigns no cell.
//
// triangles holds three node numbers (1 .. nnodes) per triangle, ntri triangles; x and y hold
// the nnodes node coordinates. crossings is work space of nrows x ncols counts. Progress goes
// to the console ("Calculating grid interpolation factors...", "Element: " and every 10000th
// triangle number, "Finished calculating grid interpolation factors.").
//
// Ends the run with an error when dx or dy is not a positive number or a node number lies
// outside 1 .. nnodes, and as an internal failure when an array is shorter than its count.
void CALCREMAPFACTORS(double xll, double yll, double dx, double dy, std::span<std::int32_t> crossings,
                      std::span<std::int32_t> element, std::span<float> sidefraction,
                      std::span<float> rayfraction, int nrows, int ncols,
                      std::span<const std::int32_t> triangles, int ntri, std::span<const double> x,
                      std::span<const double> y, int nnodes);

}  // namespace gm::grids
