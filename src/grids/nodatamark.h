// The no-data marker of a grid (its NODATA_value) as other tools write it, and how the tests that
// take it for the lowest value of a grid tell the cells that hold a value.
//
// The extreme of single precision, 3.4028235e+38 (GDAL's and ArcGIS's marker of float grids is
// its negative), is often printed with fewer digits than single precision needs ("%g" gives
// -3.40282e+38). GDAL reads the cells of the extreme as no data under such a header, and so does
// the program: a header's marker that is the extreme so printed is the extreme (markerOfHeader),
// and under it the cells printed so are the extreme too (takeRoundedExtremeCells).
//
// Most tests of a cell compare it with NODATA_value for equality. A few take a cell as holding a
// value when it exceeds NODATA_value (with a margin of 0.01 for the wet tests): the maximum of
// grids, the statistics, the netCDF maximum, the wet and extent flags of remap; and the cut-off
// of two grids passes the first grid's cells without looking at its marker. They hold the
// marker for the lowest value of a grid, as the usual negative ones (-9999) are. A positive
// marker that lies above every value of its grid (Surfer's blank value 1.70141e+38, 1e30) is
// not: under it those tests take a cell as holding a value when it is not the marker. Whether a
// marker lies above every value is decided per grid once its values are read (noDataMark); a
// marker of 0 or below never does, so the tests stay as they were for it.
#pragma once

#include <limits>

namespace gm::grids {

class Grid;

// ---- The marker as a header gives it ----

// The extreme of single precision, 3.4028235e+38.
inline constexpr float kFloatExtreme = std::numeric_limits<float>::max();
// The smallest magnitude of a marker taken for the extreme: 3.40275e+38. The extreme printed with
// five or more significant digits lies above it (3.4028e+38, 3.40282e+38, 3.402823e+38);
// nothing else of the single-precision range does.
inline constexpr float kRoundedExtremeFrom = 3.40275e38f;

// The NODATA_value a header's marker (as read into single precision) stands for: a marker of
// magnitude kRoundedExtremeFrom or more is the extreme of its sign (-3.40282e+38 and -3.4028e+38
// are -3.4028235e+38, as GDAL reads their cells); any other as it is. A text beyond the range
// (-3.403e+38, -3.40283e+38) is no float and no marker either. Shorter forms (-3.4e+38) are round
// numbers that a grid may hold as values, and the program does not take them for the extreme:
// that bound is its own choice (GDAL 3.6 takes -3.4e+38 for the extreme). Every header reader
// (.asc, .hdr) takes its marker through this.
float markerOfHeader(float marker);

// Under a marker that is the extreme (+-kFloatExtreme), every cell of its sign and of magnitude
// kRoundedExtremeFrom or more becomes the marker: a tool that prints its header with fewer digits
// prints its empty cells so too. Any other marker leaves the values as they are (no pass over
// them).
void takeRoundedExtremeCells(Grid& values, float nodata);

// Whether a cell written as v reads back as no value under a header that writes the finite
// marker: v is the marker, or both lie on one side at kRoundedExtremeFrom or beyond (the header's
// marker is then the extreme, markerOfHeader, and so is the cell, takeRoundedExtremeCells).
// Branch-free.
inline bool readsAsMarker(float v, float marker) {
    const bool beyond =
        (__builtin_fabsf(marker) >= kRoundedExtremeFrom) & (__builtin_fabsf(v) >= kRoundedExtremeFrom);
    return (v == marker) | (beyond & ((__builtin_signbit(v) != 0) == (__builtin_signbit(marker) != 0)));
}

// ---- Cells that hold a value under a test that takes the marker for the lowest value ----

struct NoDataMark {
    float value = -9999.0f;    // the marker
    bool aboveValues = false;  // it lies above every other value of its grid (and above 0)

    NoDataMark() = default;
    // A marker taken as the lowest value of its grid, as the tests always took it (implicit, so
    // that code which knows no more than the marker keeps its rule).
    NoDataMark(float marker) : value(marker) {}  // NOLINT(google-explicit-constructor)
    NoDataMark(float marker, bool above) : value(marker), aboveValues(above) {}

    // Whether v holds a value by a test "v > threshold", where threshold is the marker or the
    // marker plus a margin (in single precision, as the test forms it); under a marker above
    // the values: whether v is not the marker. Branch-free, so that loops over cells vectorise.
    bool exceeds(float v, float threshold) const {
        return (!aboveValues & (v > threshold)) | (aboveValues & (v != value));
    }
    // The wet test: v exceeds the marker + 0.01 (single precision).
    bool isWet(float v) const { return exceeds(v, value + 0.01f); }
    // Whether v is a marker that lies above the values: no value, although a test that takes the
    // marker for the lowest value would pass it (a cut-off below it, a maximum starting at it).
    bool isMarkAbove(float v) const { return aboveValues & (v == value); }
};

// The mark of `values` under the marker `nodata` (the grid's own, or the one a test compares its
// cells with): above when nodata > 0 and every cell that is not nodata lies below it. Only such
// a positive marker costs a pass over the values (on every core); a grid of nothing but the
// marker has it above.
NoDataMark noDataMark(const Grid& values, float nodata);

}  // namespace gm::grids
