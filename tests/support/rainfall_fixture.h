// An inverse-distance rainfall fixture shared by the end-to-end and the in-process tests: 32
// gauges on a 1/8 m lattice (two on one cell centre, one on another, some outside the grid)
// over a 37 x 53 grid of 10 m cells, a hyetograph of 5 steps each, and the control files of a
// table of cases with a hash of the grids that each one writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gmtest {

struct IdwCase {
    std::string name;
    std::string extra;       // control lines after the common ones
    std::uint64_t expected;  // idwOutputHash of the outputs
};

// The cases: all gauges with the exponents 2, 2.5, 0.7 and 0, a cut that leaves cells without
// a gauge, the nearest 4 gauges with and without the cut, the nearest 12 and 31 (all but one).
const std::vector<IdwCase>& idwCases();

// Writes the gauges and hyetographs into folder and the control file "rain.txt" of the case.
void writeIdwFixture(const std::string& folder, const IdwCase& c);

// FNV-1a over the names and bytes of the step grids listed in rain_index.csv, in its order, then
// of rain_total.flt (all binary float grids).
std::uint64_t idwOutputHash(const std::string& folder);

}  // namespace gmtest
