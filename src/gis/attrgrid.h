// Objects of a GIS layer written onto grid cells and cell faces with their first attribute value.
//
// The local grid: `rows` x `cols` cells of width w (along local x) and height h (along local y);
// the south-west corner of local cell (1, 1) lies at the world point (originX, originY) and the
// local x axis makes `angle` radians (anticlockwise) with the world x axis. Local column j covers
// local x from (j - 1) w to j w, local row i covers local y from (i - 1) h to i h (row 1 at the
// bottom).
//
// Value arrays: six arrays of the caller, each of M x N elements in the order of Grid (grid.h;
// element (r, c) at geometry::cellIndex(M, N, r, c)): integer cell, east-face and north-face values
// and single-precision cell, east-face and north-face values. Local cell (i, j) is element
// (rowOffset + i, colOffset + j) of the cell arrays; its east face is that element of the
// east-face arrays and its north face that element of the north-face arrays, so its west face is
// east-face element (r, c - 1) and its south face north-face element (r - 1, c).
//
// What an object reaches:
// - a point or one point of a multipoint: the cell window of its local position (rows measured
//   with the cell width, like columns): local rows and columns 0 to rows / cols, so a point less
//   than one cell west of (or below) the origin falls in column (row) 1, one less than two cells
//   away in column (row) 0;
// - each segment of a line, polyline or section of a multiple polyline: the cells that
//   geometry::GRIDLINE_5 lists for it inside local rows 1..rows and columns 1..cols, in its order;
// - a region: the array elements whose sample point lies inside it (even-odd rule, holes
//   outside), found by geometry::GRID_INSIDE_POLYGON in one or more passes: the cell centre (cells),
//   the midpoints of the east and north sides (faces), or all of these and the north-east corner
//   (count only).
// Points and lines write the rounded value into the integer cell array (integer values), else
// the value into the cell array, else (faces) into the four faces of the cell, adding value / 2
// (halveAddedFaces) or value to each with `add`. Regions write the rounded value or the value
// into the array of each pass, adding with `add`.
//
// Bounds: every element written lies inside the M x N arrays. An element outside them (local
// row or column 0 with an offset of 0, the west or south face of an edge cell, a cell beyond
// M or N) is skipped and not counted; a region's window is kept inside the arrays. An array that
// a call writes must hold at least M x N elements (an array it does not write may be empty);
// a shorter one ends the run as a misuse.
//
// Each call prints one progress line per member handled ("...GIS <keyword> (...) assigned ...").
// The routines keep their working storage for the whole run and are not re-entrant.
#pragma once

#include <cstdint>
#include <span>

#include "gis/layers.h"

namespace gm::gis {

// The local grid and where it lies in the arrays.
struct AttrGridFrame {
    int rows = 0;             // rows of the local grid
    int cols = 0;             // columns of the local grid
    int rowOffset = 0;        // r0: local row i is array row r0 + i
    int colOffset = 0;        // c0: local column j is array column c0 + j
    float cellWidth = 1.0f;   // w
    float cellHeight = 1.0f;  // h
    double originX = 0.0;     // world position of the south-west corner of local cell (1, 1)
    double originY = 0.0;
    float angle = 0.0f;  // radians, anticlockwise from the world x axis
};

// How values are written.
struct AttrGridModes {
    bool integerValues = false;    // write rounded values into the integer arrays
    bool countOnly = false;        // regions: write nothing, count centres, side midpoints, corners
    bool faces = false;            // write cell faces instead of cells
    bool cellsAndFaces = false;    // regions: cells, east faces and north faces
    bool halveAddedFaces = false;  // points and lines with faces and add: add value / 2
    bool add = false;              // add the value to what the arrays hold
};

// The caller's six arrays and their extents M (rows) and N (columns).
struct AttrGridArrays {
    int M = 0;
    int N = 0;
    std::span<int32_t> intCell;
    std::span<int32_t> intEast;
    std::span<int32_t> intNorth;
    std::span<float> cell;
    std::span<float> east;
    std::span<float> north;
};

// The window of cells that the last member worked on (gisAssignToGrid2).
struct AttrGridWindow {
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 0;
    int lastCol = 0;
};

// Reads the next object of the layer (passing over objects without a type) and assigns its first
// attribute value to what each of its members reaches. At the end of the layer's data it returns
// at once, changing nothing. `assigned` is the count of the last member handled (cells, faces or
// sample points); an object of a kind other than point, multipoint, line, polyline, multiple
// polyline and region is passed over with WARNING 2073 and leaves `assigned` as it was.
void gisAssignToGrid(int gisID, const AttrGridFrame& frame, const AttrGridModes& modes,
                     const AttrGridArrays& arrays, int64_t& assigned);

// As gisAssignToGrid, with the caller's object record and two modes:
// - readObject: the call resets, types and fills `object` itself; the value is read from the
//   record only when readValue is set (the record is read either way);
// - given (readObject not set): `object` is the caller's (kind, member count, nr, ir, keyword);
//   every member uses the vertices givenX/givenY (givenCount of them, at most kMaxGisVertices)
//   and the value read last by this routine (0 at first); nothing is read from the layer unless
//   the object is of a kind that is passed over.
// `window` receives the window of the last member: for a point its cell window (local rows and
// columns), for a line first row 2, first column 1, last row the vertex count and last column the
// cell count of its last segment, for a region the array window of the last pass. For a region,
// `insideFlags` (M x N) receives the inside marks of its passes (false where no pass reached).
void gisAssignToGrid2(int gisID, GisObject& object, const AttrGridFrame& frame, const AttrGridModes& modes,
                      const AttrGridArrays& arrays, bool readValue, bool readObject,
                      std::span<const double> givenX, std::span<const double> givenY, int givenCount,
                      int64_t& assigned, AttrGridWindow& window, std::span<uint8_t> insideFlags);

// Back to the start of the run: both routines' values 0 (for tests).
void resetAttrGridState();

}  // namespace gm::gis
