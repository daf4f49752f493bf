// Grid from points: a file of regularly spaced x y z points turned into a grid whose cell
// size is the points' spacing and whose cells each hold the point at their centre.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <string>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/tablelines.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/xyzpoints.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"

namespace gm::driver {

namespace {

// A pass over the points file that stopped at a line it could not read, or at one longer than a
// points line may be, ends the run.
void checkPass(const gridops::PointLinesRead& pass, const std::string& file) {
    if (pass.longLine != 0) {
        sayAfterEmptyLine("ERROR - Line " + core::AINTEGER8(pass.longLine) + " longer than " +
                          core::AINTEGER8(gridops::kMaxPointLineBytes) + " bytes in .xyz file: " + file);
        core::EXITS();
    }
    if (pass.badLine != 0) {
        const std::string message =
            "ERROR - Reading line number in .xyz file:" + core::AINTEGER8(pass.badLine);
        // A line that holds no point (a header, a comment, a z of "nan") is shown with its place;
        // one with a decimal comma or a ";" with what it holds too.
        const std::string detail = pass.badHolds.empty() ? std::string()
                                                         : "   The line holds " + pass.badHolds +
                                                               std::string(core::kMisreadSeparators) + ".";
        if (!pass.badText.empty()) core::failWithTableLine(message, pass.badText, file, pass.badLine, detail);
        sayAfterEmptyLine(message);
        say(core::linePlace(file, pass.badLine));
        core::EXITS();
    }
}

// The output format: -asc, -flt, or an ASCII grid by default.
int chooseXyzFormat(const OperationOptions& o) {
    if (o.formatChosen && o.asc && !o.flt) {
        sayAfterEmptyLine("Using output format .asc as specified.");
        return 1;
    }
    if (o.formatChosen) {
        sayAfterEmptyLine("Using output format .flt as specified.");
        return 2;
    }
    sayAfterEmptyLine("Setting output grid to .asc by default.  To set use -asc or -flt.");
    return 1;
}

}  // namespace

void runXyz(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    const std::string& file = inputs.at(0);
    say("Processing \"-xyz\" option.");
    frameSingleInput(inputs, "-xyz", "points");
    sayAfterEmptyLine("Opening input .xyz file: " + file);
    say("Scanning to determine size...");
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", file);
    platform::FileUnit& f = core::unitFile(unit);

    // Counting pass: one point per line that is not blank.
    const gridops::PointLinesRead counted = gridops::countPointLines(f);
    checkPass(counted, file);
    say("   Done.");
    sayAfterEmptyLine("Total number of points: " + core::AINTEGER8(counted.points));
    if (counted.points == 0) {
        sayAfterEmptyLine("ERROR - No points found in .xyz file: " + file);
        core::EXITS();
    }
    if (counted.points > INT_MAX) {
        sayAfterEmptyLine("ERROR - More points than " + core::AINTEGER(INT_MAX) + " in .xyz file: " + file);
        core::EXITS();
    }

    sayAfterEmptyLine("Allocating memory for processing of input...");
    grids::PointSetRecord points;
    // The points are held beside the grid built from them.
    grids::MemoryClaim pointBytes;
    grids::CHECKALLOCATION(pointBytes.add(std::uint64_t(counted.points), sizeof(grids::GridPoint)));
    try {
        points.points.reserve(std::size_t(counted.points));
    } catch (const std::bad_alloc&) {
        grids::CHECKALLOCATION(1);
    }
    points.count = int(counted.points);
    say("   Done.");
    sayAfterEmptyLine("Rewinding input file...");
    say("   Done.");
    f.rewind();

    // Reading pass.
    gridops::PointExtent extent(o.pointsDistanceX, o.pointsDistanceY);
    const gridops::PointLinesRead read = gridops::readPointLines(f, points, &extent);
    checkPass(read, file);
    say("   Done.");
    core::CLOSER(unit);

    sayAfterEmptyLine("Determing extents...");
    extent.finish(points);
    say("   Done");
    sayAfterEmptyLine("X Minimum: " + core::AREAL8(points.xmin));
    say("X Maximum: " + core::AREAL8(points.xmax));
    say("Y Minimum: " + core::AREAL8(points.ymin));
    say("Y Maximum: " + core::AREAL8(points.ymax));
    say("dx:        " + core::AREAL(float(points.dx)));
    say("dy:        " + core::AREAL(float(points.dy)));
    // The spacings must agree within the scatter threshold (compared in single precision).
    if (std::fabs(float(points.dx) - float(points.dy)) > o.pointsDistanceX) {
        core::failWithTableFile("ERROR - Detected dx and dy not the same.", file);
    }
    // Within the threshold but not equal: the rows keep the spacing dy while the square cells
    // of the grid are dx high, so the grid is stretched or squeezed north-south.
    if (std::fabs(points.dx - points.dy) > 1e-6 * std::max(points.dx, points.dy)) {
        sayAfterEmptyLine("WARNING - dx and dy differ: the rows are " + core::AREAL(float(points.dy)) +
                          " apart, the cells " + core::AREAL(float(points.dx)) + " high.");
    }
    if (!gridops::setLatticeSteps(points)) {
        sayAfterEmptyLine("ERROR - The points span more than " +
                          core::AINTEGER8(gridops::kMaxLatticeSteps + 1) +
                          " rows or columns at the spacing found.");
        core::EXITS();
    }
    say("number rows: " + core::AINTEGER(points.lastRow));
    say("number cols: " + core::AINTEGER(points.lastColumn));
    // A lattice far sparser than any survey: one point stretches the extent (a stray or mistyped
    // coordinate), and the grid would take memory and disk for nothing.
    const double cells = (double(points.lastRow) + 1.0) * (double(points.lastColumn) + 1.0);
    if (cells > gridops::kMaxLatticeCellsPerPoint * double(points.count)) {
        const gridops::StretchingPoint stray = gridops::findStretchingPoint(points);
        const grids::GridPoint& p = points.points.at(std::size_t(stray.index));
        sayAfterEmptyLine("ERROR - The points span x " + core::AREAL8(points.xmin) + " to " +
                          core::AREAL8(points.xmax) + " and y " + core::AREAL8(points.ymin) + " to " +
                          core::AREAL8(points.ymax) + ": " + core::AINTEGER(points.lastRow + 1) +
                          " rows and " + core::AINTEGER(points.lastColumn + 1) + " columns for " +
                          core::AINTEGER(points.count) + " points, more than " +
                          core::AINTEGER(int(gridops::kMaxLatticeCellsPerPoint)) + " cells a point.");
        say("        Point " + core::AINTEGER(stray.index + 1) + " (x " + core::AREAL8(p.x) + ", y " +
            core::AREAL8(p.y) + ") lies " + core::AREAL8(stray.beyond) + " beyond the extent of the others.");
        core::EXITS();
    }

    sayAfterEmptyLine("Allocating memory for output grid...");
    grids::GridRecord grid;
    grids::CHECKALLOCATION(grid.values.allocate(points.lastRow + 1, points.lastColumn + 1));
    say("   Done.");
    grids::POINTSTOGRID(points, grid);

    const std::string name = frame.outputName("_xyz_to_grid", true);
    OutputGrid out;
    out.format = chooseXyzFormat(o);
    out.ncols = grid.ncols;
    out.nrows = grid.nrows;
    // The spacing and corner were measured from the points' coordinates, with the rounding of
    // their decimal text: they are written in the AREAL8 form (0.1, not 0.10000000000582077).
    out.xllcorner = grids::areal8Value(grid.xllcorner);
    out.yllcorner = grids::areal8Value(grid.yllcorner);
    out.cellsize = grids::areal8Value(grid.cellsize);
    out.NODATA_value = grid.NODATA_value;
    // No grid was read: the output has no projection.
    frame.write("Writing output to: " + name, name, grid.values, out);
}

}  // namespace gm::driver
