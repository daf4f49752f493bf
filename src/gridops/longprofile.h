// Long profiles: one line of a lines layer densified, measured (chainage, direction and normal at
// every vertex) and searched across at every vertex for the invert (the lowest cell of the cross
// line) and the two banks (the highest sample on each side), then written as a CSV table.
//
// Cells follow the nearest-corner rule of linesampling.h; samples outside the grid and NODATA
// cells are skipped. A vertex where nothing valid is found keeps the missing values (invert
// 99999, banks -99999), which the table shows as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grids/grid.h"
#include "platform/files.h"

namespace gm::gridops {

// The most vertices one densified line may have.
inline constexpr std::size_t kMaxProfileVertices = 1000000;

inline constexpr float kMissingInvert = 99999.0f;
inline constexpr float kMissingBank = -99999.0f;

// One line under work: vertices 1..m at [k-1] and the twelve per-vertex arrays.
struct ProfileLine {
    std::vector<double> x, y;  // densified vertices
    std::vector<float> chainage, direction, normal;
    std::vector<float> invert, leftBank, rightBank;
    std::vector<double> invertX, invertY, leftX, leftY, rightX, rightY;
    std::vector<std::uint8_t> found;  // per vertex: kFoundInvert | kFoundLeft | kFoundRight

    static constexpr std::uint8_t kFoundInvert = 1, kFoundLeft = 2, kFoundRight = 4;
    int m() const { return static_cast<int>(x.size()); }
};

// Densifies vertices 1..n at `spacing` (> 0) into line.x, line.y: each segment longer than the
// spacing is cut into floor(L / spacing) + 1 equal parts, a segment of a whole number of
// spacings (within a millionth of a cell of `cellSize`, the grid's on its lines) into that
// number plus one. False when the result would hold more than kMaxProfileVertices vertices.
bool densifyProfile(const std::vector<double>& x, const std::vector<double>& y, int n, float spacing,
                    double cellSize, ProfileLine& line);

// Sizes the per-vertex arrays for the m densified vertices: 0, or 1 when memory ran out.
int allocateProfile(ProfileLine& line);
// Releases every array of the line.
void releaseProfile(ProfileLine& line);

// An inner vertex closer than 0.0001 to the vertex before it.
struct DuplicateVertex {
    int k;
    float chainageBefore;  // chainage of vertex k - 1
    float distance;
};

// Chainage (summed in single precision), direction (first and last segment at the ends, the
// chord across every inner vertex) and normal (direction + 90) of every vertex; m must be 2 or
// more. Returns the duplicate inner vertices in order.
std::vector<DuplicateVertex> measureProfile(ProfileLine& line);

// Half-widths of the searches in samples: invert trunc(cpsd / cellsize x 0.5 + 1), banks
// trunc(cpsd / cellsize + 1), in single precision.
struct SearchWidths {
    int invert = 0;
    int bank = 0;
};
SearchWidths searchWidths(float searchDistance, float cellsize);

// The search at every vertex: invert over samples -wi..wi (the lowest value; its position the
// centre of its cell; ties keep the sample furthest right), left bank over 0..wb (the highest;
// its position the sample point; ties keep the one nearest the line), right bank over -wb..0
// (ties keep the one furthest from the line).
void searchProfile(ProfileLine& line, const grids::GridHeader& h, const grids::Grid& values, SearchWidths w);

// The vertices of the line at which the search found neither an invert nor a bank.
int verticesWithoutValue(const ProfileLine& line);
// The vertices of the line at which the search missed the invert or either bank (or all three).
int verticesMissingAValue(const ProfileLine& line);

// The end points of the cross lines written to the check layer: sample points `from` and `to`
// of vertex k across the line.
void crossLinePoints(const ProfileLine& line, const grids::GridHeader& h, int k, int from, int to, double& x1,
                     double& y1, double& x2, double& y2);

// Writes the table: the title line, then per vertex the chainage (12 characters, 2 decimals)
// and the invert, left bank and right bank (8 characters, 3 decimals), separated by commas; a
// number too wide for its field (a missing bank -99999.000) is written in full.
void writeProfileTable(platform::FileUnit& file, const ProfileLine& line);

}  // namespace gm::gridops
