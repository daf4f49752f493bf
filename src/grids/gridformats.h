// Internal to the grid file routines (gridfiles.h): the pieces each file format contributes.
// gridfiles.cpp reads the keyword header that .asc and .hdr files share and dispatches by
// format; gridfiles_ascii.cpp holds the ASCII values and the older ASCII header routines,
// gridfiles_flt.cpp the binary float values and the .hdr beside them, gridfiles_prj.cpp the
// projection files.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "grids/valuenotes.h"

namespace gm::grids::gridio {

// Header lines and projection lines are taken up to this many characters.
inline constexpr std::size_t kLineCapacity = 1000;

inline std::string_view cutLine(std::string_view line) {
    return line.substr(0, line.size() < kLineCapacity ? line.size() : kLineCapacity);
}

// The name under which a companion file (.hdr, .prj) is found: the name itself when it exists,
// else a file of the same folder whose name matches it ignoring case; the name itself when
// neither exists.
std::string companionName(const std::string& name);

// Progress at every row number that is a multiple of `every`, on one open console line.
void rowProgress(int i, int every);

// ERROR 2334 for grid values that cannot be read; ends the run.
[[noreturn]] void gridDataFailure();

// Sets each of the n values that is not a finite number (NaN, +-Inf: in an ASCII grid also a
// number beyond the single-precision range, which reads as +-Inf) to `nodata`; returns how many.
std::int64_t replaceNonFinite(float* values, std::size_t n, float nodata);

// ---- ESRI ASCII grid (.asc) ----

// What reading the values of an ASCII grid found besides the values.
struct AsciiRead {
    std::int64_t replaced = 0;  // values that were no finite single-precision number (stored as nodata)
    std::int64_t longRows = 0;  // lines that hold items after the last value of their row, passed over
    std::int64_t firstLongRow =
        0;                     // the first of these lines (from 1, the header's lines counted); 0 when none
    std::int64_t surplus = 0;  // items after the line of row 1, passed over
};
// Reads nrows x ncols values from the open text unit, positioned at the first line of values.
// Values that are no finite single-precision number are stored as `nodata`.
AsciiRead readAsciiValues(int unit, Grid& values, int ncols, int nrows, float nodata);
// The greatest and smallest finite values of a grid and how many values are no finite number
// (one pass on every core); with a `near` bound of 0 or more, also how many finite values other
// than `nodata` lie within it of nodata (those whose text may read back as nodata).
struct ValueRange {
    float greatest = -std::numeric_limits<float>::max();
    float smallest = std::numeric_limits<float>::max();
    std::int64_t nonFinite = 0;
    std::int64_t nearNodata = 0;
};
ValueRange valueRange(const Grid& values, float nodata = 0.0f, double near = -1.0);

// How the cells of a grid are written. A cell that is no finite number, and a cell holding
// `nodata` that is not noted (Grid::notes) when the grid is written with another NODATA value
// (`remarked`), has no value and is written as `marker`, the header's NODATA_value; every other
// cell as its value.
struct CellWriting {
    float nodata = -9999.0f;  // the grid's NODATA value in memory
    float marker = -9999.0f;  // the NODATA_value written
    bool remarked = false;    // marker differs from nodata
    const ValueNotes* notes = nullptr;
    float operator()(float v, std::int64_t cell) const {
        if (!std::isfinite(v)) return marker;
        if (remarked && v == nodata && !(notes != nullptr && notes->noted(cell))) return marker;
        return v;
    }
};

// The NODATA value a grid is written with. It is `nodata` unless a cell that holds a value would
// be written as it: a noted cell holding nodata, or in an ASCII grid (decimals >= 0) a value
// whose text of that many decimals reads back as nodata; `taken` is how many such cells there
// are. Otherwise the first of -9999, a whole number below the grid's smallest value and one
// above its greatest value that no cell with a value is written as (nor equals nodata), and
// failing those the first whole number down from -10000 that none is written as. `range` is the
// grid's valueRange with the near bound of nearNodataBound.
float writtenMarker(const Grid& values, float nodata, int decimals, const ValueRange& range,
                    std::int64_t& taken);
// The distance from nodata within which a value's text of `decimals` decimals may read back as
// nodata: -1 (none) for a binary grid (decimals < 0), unless nodata is as far out as the extreme
// printed short (grids/nodatamark.h): then every value out there reads back as it, in either format.
double nearNodataBound(float nodata, int decimals);
// Writes the values as text rows with `decimals` decimals (3 when negative), each as `writing`
// gives it, in fields as wide as `range` (the grid's valueRange) and the marker written need.
void writeAsciiValues(int unit, const Grid& values, int ncols, int nrows, int decimals,
                      const ValueRange& range, const CellWriting& writing);

// ASCII value text of at least this many bytes is read and written on several cores (when the
// process has more than one); the default is 4 MB. Tests set it lower.
void setAsciiParallelFrom(std::size_t bytes);
std::size_t asciiParallelFrom();
// Most decimals an ASCII grid's values are written with.
inline constexpr int kMaxDecimals = 1000;

// ---- binary float grid (.flt values, .hdr header) ----

// The .hdr beside the .flt `file`.
std::string fltHeaderName(std::string_view file);
// Reads the values of the .flt `file` into `values` (allocated to the header's size), from byte
// skipBytes on, most significant byte first with msbFirst, else least significant first. NaN and
// infinite values are stored as `nodata`; returns how many.
std::int64_t readFltValues(std::string_view file, Grid& values, float nodata, bool msbFirst,
                           std::int64_t skipBytes);
// Ends the .hdr opened on `unit` (the byte order line) and closes it; writes base + ".flt", each
// value as `writing` gives it (`asIs`: every value is written as it is).
void writeFltValues(int hdrUnit, const std::string& base, const Grid& values, bool asIs,
                    const CellWriting& writing);

// ---- projection files (.prj) ----

// The PROJCS line of the projection file beside `file`, or empty.
std::string readProjection(std::string_view file);
// Writes base + ".prj" holding `projection` when that is not blank.
void writeProjection(const std::string& base, std::string_view projection);

}  // namespace gm::grids::gridio
