// netCDF time series of grids: every input grid a time step of one netCDF-4 file, with the
// per-cell maximum after the last one.
#include <string>

#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/ncseries.h"
#include "grids/gridchecks.h"
#include "grids/nodatamark.h"

namespace gm::driver {

namespace {

std::string seriesName(const OperationOptions& o, const InputFiles& inputs) {
    if (!o.outGiven)
        return std::string(core::withoutTrailingBlanks(core::FILENAMEPATH(inputs.at(0)))) + ".nc";
    sayAfterEmptyLine("Using output file name specified with -out switch: " + core::inQuotes(o.outName));
    std::string name(core::withoutTrailingBlanks(o.outName));
    if (core::FILEEXT(name) != ".nc") name += ".nc";
    return name;
}

}  // namespace

void runNetcdf(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    frameAnnounce("Converting grid into netcdf format.");
    const std::string name = seriesName(o, inputs);
    say("Using NetCDF Compression Level: " + core::AINTEGER(o.deflateLevel));
    say(std::string("Using NetCDF Shuffle == ") + (o.nc_shuffle ? "-1" : "0"));
    say("Opening output netcdf file: " + name);
    frame.guardOutput(name);

    gridops::GridSeriesFile series;
    series.create(name, grids::NcCompression{o.deflateLevel, o.nc_shuffle});
    const int n = static_cast<int>(inputs.size());
    sayAfterEmptyLine("Processing " + core::AINTEGER(n) + " input grids.");

    // The input buffer is kept from one grid to the next (fresh pages would cost a fault and a
    // clearing each time); the console still shows its allocation and release for every grid.
    grids::Grid input, maximum;
    float nodata = 0.0f;
    grids::NoDataMark fill;  // the first grid's marker, where the maximum starts
    for (int k = 1; k <= n; ++k) {
        const std::string& file = inputs[static_cast<std::size_t>(k - 1)];
        sayAfterEmptyLine("Processing File: " + core::AINTEGER(k) + ": " + file);
        if (k == 1) {
            const grids::GridHeader& first = frame.readFirstHeader();
            sayAfterEmptyLine("Processing 1st file - defining netcdf output file.");
            sayAfterEmptyLine("Defining dimensions in netcdf file:");
            series.defineDimensions({first.ncols, first.nrows, first.xllcorner, first.yllcorner,
                                     frame.cellsize8(), first.NODATA_value});
            say("   Finished defining dimensions.");
            sayAfterEmptyLine("Defining variables in netcdf file:");
            series.defineVariables();
            say("   Finished defining variables.");
            sayAfterEmptyLine("Writing coordinates to netcdf file...");
            series.writeCoordinates();
            say("   Done.");
        } else {
            frame.readFurtherHeader(file);
        }
        sayAfterEmptyLine("Writing time to netcdf file...");
        series.putTime(k);
        say("   Done");

        if (k == 1) {
            frame.allocate(input, "external grid...");
            frame.readFirstValues(input);
            nodata = frame.first().NODATA_value;
            fill = grids::noDataMark(input, nodata);
            grids::CHECKALLOCATION(maximum.allocate(input.nrows(), input.ncols(), nodata));
        } else {
            frameAllocationLine(input.nrows(), input.ncols(), "external grid...");
            frame.readFurtherValues(file, input);
        }
        const grids::NoDataMark own = k == 1 ? fill : grids::noDataMark(input, frame.further().NODATA_value);

        sayAfterEmptyLine("Writing data to netcdf file...");
        gridops::prepareSeriesGrid(input, own, fill, maximum);
        series.putGrid(k, input, o.nc_part);
        series.sync();
        if (k == n) {
            series.putMaximum(maximum, o.nc_part);
            series.sync();
        }
        say("   Done");
        sayAfterEmptyLine("Deallocating memory...");
        if (k == n) {
            input.release();
            maximum.release();
        }
        say("   Done.");
    }
    sayAfterEmptyLine("Closing netcdf file...");
    series.close();
    say("   Done.");
}

}  // namespace gm::driver
