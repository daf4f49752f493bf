// Reading and writing grids: ESRI ASCII grids (.asc) and binary float grids (.flt values with a
// .hdr header), each with an optional projection file (.prj) beside it.
//
// Reading takes two calls: READGRIDHEADER opens the grid, reads its header and projection and
// leaves the grid open at its first value; the caller allocates the values from the header
// (Grid::allocate, then CHECKALLOCATION) and calls READGRIDDATA, which reads them and closes
// the file. WRITEGRID writes header, values and projection in one call.
//
// An ASCII grid is read in one streaming pass over large blocks and written through one large
// buffer; a .flt is read into and written from the grid's storage in one transfer (the storage
// is in file order, see grid.h). Every failure prints its message and ends the run (EXITS).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"

#include "grids/grid.h"
#include "grids/valueclasses.h"

namespace gm::grids {

// Opens the grid `file` (for a name ending in ".flt", any case: the .hdr beside it), reads the
// header into `header` (starting from GridHeader's defaults; cellsize_y follows cellsize) and
// the projection text of the .prj beside it, from its PROJCS line on (wholeProjectionText), into
// header.projection (empty when there is none),
// and leaves the grid open on header.unit positioned at the first line of values.
// header.format: 1 ASCII grid, 2 binary float grid. The first line of an ASCII grid that holds no
// keyword ends its header; a .hdr holds no values, so every keyword line of it is read, wherever
// it stands (as GDAL reads it). A keyword's value is the first item after it: anything more on
// its line ("cellsize 20,5") gets a WARNING naming the file and the line. Among the other lines of
// a .hdr, the last that holds "byteorder" gives the byte order of the .flt (header.msbFirst):
// "MSBFIRST" or "M" most significant byte first, "LSBFIRST" or "I" least significant first (any
// case); any other value gets a WARNING naming the .hdr and is read least significant first, as
// is a .hdr without such a line; byteorder lines that disagree get a WARNING naming the .hdr and
// the line taken. A .hdr line whose first word is "SKIPBYTES" gives the bytes before the first
// value of the .flt (header.skipBytes; 0 without it); one whose first word is "NBITS",
// "PIXELTYPE" or "NBANDS" (any case) must describe one band of 32-bit floats (32, FLOAT, 1): any
// other value, or a negative SKIPBYTES, ends the run with an ERROR naming the .hdr and the line.
// The NODATA_value is taken through markerOfHeader (nodatamark.h): the extreme of single
// precision printed with fewer digits (-3.40282e+38) is that extreme.
void READGRIDHEADER(std::string_view file, GridHeader& header);

// The NODATA_value that READGRIDHEADER takes from the header of the grid `file` (-9999 when it
// names none), read quietly: nothing is printed, no unit of the pool is taken, no name is asked
// for and no value is read. False when the header cannot be opened or holds a NODATA_value line
// that READGRIDHEADER refuses (which then says why); the other keywords are not checked.
bool peekNodataValue(std::string_view file, float& marker);

// The projection text that begins with `line`, the line of a projection file that holds
// PROJCS: a well-known text written over several lines (as GDAL and other tools write it) goes
// on over the lines read next from `file` until its brackets close or the file ends; each is
// added after a line break, without its trailing blanks. A line whose brackets close is the whole
// text, as it is.
std::string wholeProjectionText(std::string_view line, platform::FileUnit& file);

// Reads the values of the grid opened by READGRIDHEADER into `values`, which the caller has
// allocated with nrows x ncols cells, and closes `unit` (set to 0). `file` is the name given to
// READGRIDHEADER; unit, format, ncols, nrows, msbFirst and skipBytes are the header's. A format
// other than 1 or 2 reads nothing. A value that is no finite single-precision number (NaN, an
// infinity, or in an ASCII grid a number beyond the single-precision range) is stored as
// NODATA_value (the header's), with one warning for the grid that gives the count; under a
// NODATA_value that is the extreme of single precision, so is a cell that prints it with fewer
// digits (takeRoundedExtremeCells of nodatamark.h). An ASCII row
// takes the first ncols values from the start of a line: the lines that hold more get one warning
// naming the first of them, and values after the line of the last row one that counts them.
void READGRIDDATA(std::string_view file, int& unit, int format, Grid& values, int ncols, int nrows,
                  float NODATA_value, bool msbFirst, std::int64_t skipBytes);

// The NODATA_value of a header as WRITEGRID writes it: one decimal when that reads back as the
// same float (-9999.0), else the fewest decimals that do; never cut to a field, so GDAL's float
// no-data value -3.4028234663852886e+38 is written in full and reads back as itself.
std::string nodataValueText(float NODATA_value);

// A corner of a written header as the next reader takes it back: its AREAL8 form (areal8InFull)
// where that reads back as the corner within a few units of its last binary digit (the noise of
// the arithmetic that made it: 0.1 x 3 is written 0.3), else the form with the fewest
// decimals that reads back as the corner itself, so that no digit the header gave is lost
// (271000.123456 stays so).
std::string headerCornerText(double corner);
// The cell size of a written header: its AREAL8 form when it is a single-precision number
// (written as it always was: 5., 2.5, 0.1000000015 for the single-precision 0.1), else as
// headerCornerText writes a corner (0.1 stays 0.1, 1234.5678901234 stays so).
std::string headerCellSizeText(double cellsize);

// The number that the AREAL8 form of v (areal8InFull) reads back as: for a corner or cell size
// that was measured rather than given (the spacing of a points file, 0.10000000000582077 from
// 271000.1 - 271000.0), which a header then writes in that form, 0.1.
double areal8Value(double v);

// Writes `values` (nrows x ncols) as name + ".asc" (format 1) or name + ".hdr" and name + ".flt"
// (format 2), replacing existing files, and name + ".prj" holding `projection` when that is not
// blank. `name` has no extension. ASCII values get `decimals` decimals (3 when negative). The
// corner and cell size are written by headerCornerText and headerCellSizeText: a grid written
// with the corner and cell size its header gave (GridHeader::cellsize8) writes them as given.
void WRITEGRID(int format, std::string_view name, int ncols, int nrows, double xllcorner, double yllcorner,
               double cellsize, float NODATA_value, const Grid& values, std::string_view projection,
               int decimals);

// Older header routines on a text unit the caller has opened; `name` is used only in the
// console lines.
//
// Reads "ncols", "nrows", "xllcorner", "yllcorner", "cellsize", "NODATA_value" lines (the keyword
// beginning the line) until a line that begins like a number, which is given back to the file.
void READASCIIGRIDHEADER(int unit, std::string_view name, int& nrows, int& ncols, double& xllcorner,
                         double& yllcorner, float& cellsize, float& NODATA_value);
// The same, with an "nClasses" line followed by a class table of nClasses lines, which ends the
// header and sets classified (never cleared).
void READCLASSGRIDHEADER(int unit, std::string_view name, int& nrows, int& ncols, double& xllcorner,
                         double& yllcorner, float& cellsize, float& NODATA_value, bool& classified,
                         int& nClasses);
// Writes the five lines ncols, nrows, xllcorner, yllcorner, cellsize in fixed columns (a number
// too wide for its columns in full after one blank); the caller writes the NODATA_value line.
void WRITEASCIIGRIDHEADER(int unit, std::string_view name, int nrows, int ncols, double xllcorner,
                          double yllcorner, float cellsize);

// ASCII class grids: after the five WRITEASCIIGRIDHEADER lines, the class legend and rows of
// whole class numbers, on a text unit the caller has opened (and closes).
//
// The legend: "nClasses" with n + 1 in 3 characters, then per class k = 1 .. n a line of k in
// 3 characters, a blank, the name (without trailing blanks) in double quotes, a blank, and
// red, green and blue each in 4 characters; last the line of class n + 1, "Above", 255 0 0.
void WRITECLASSGRIDLEGEND(int unit, std::span<const ValueClass> classes);
// The rows, northernmost first: each cell the whole part of its class number (0 for a
// NODATA_value cell that is not noted as a class, Grid::notes) right-aligned in 4 characters with nothing
// between them. Before row i, when i is a multiple of 100, i in 8 characters on the open console line.
void WRITECLASSGRIDROWS(int unit, const Grid& classes, float NODATA_value);

}  // namespace gm::grids
