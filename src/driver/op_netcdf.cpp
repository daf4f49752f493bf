// netCDF time series of grids: every input grid a time step of one netCDF-4 file, with the
// per-cell maximum after the last one.
#include <cstdint>
#include <string>
#include <vector>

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
#include "grids/gridfiles.h"
#include "grids/ncfile.h"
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

// The fill value of the series (gridops::seriesFillValue) from the markers of its grids, the
// first header's and those of the further grids read from their headers now, quietly, as the file
// is defined before their values are read. A header that cannot be read so counts no marker: the
// run ends when its grid is read, where it always did.
float seriesFill(const grids::GridHeader& first, const InputFiles& inputs) {
    std::vector<float> markers{first.NODATA_value};
    for (std::size_t k = 1; k < inputs.size(); ++k) {
        float marker = 0.0f;
        if (grids::peekNodataValue(inputs[k], marker)) markers.push_back(marker);
    }
    return gridops::seriesFillValue(markers);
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
    float fillValue = 0.0f;
    grids::NoDataMark first;  // the first grid's marker
    grids::NoDataMark fill;   // the fill value, where the maximum starts
    int64_t temporalOnFill = 0, maximumOnFill = 0;
    for (int k = 1; k <= n; ++k) {
        const std::string& file = inputs[static_cast<std::size_t>(k - 1)];
        sayAfterEmptyLine("Processing File: " + core::AINTEGER(k) + ": " + file);
        if (k == 1) {
            const grids::GridHeader& header = frame.readFirstHeader();
            fillValue = seriesFill(header, inputs);
            sayAfterEmptyLine("Processing 1st file - defining netcdf output file.");
            sayAfterEmptyLine("Defining dimensions in netcdf file:");
            series.defineDimensions({header.ncols, header.nrows, header.xllcorner, header.yllcorner,
                                     frame.cellsize8(), fillValue});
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
            const float nodata = frame.first().NODATA_value;
            first = grids::noDataMark(input, nodata);
            // Grids that share their marker keep it as the fill; else the fill lies above the values
            // when it is positive.
            fill = fillValue == nodata ? first : grids::NoDataMark(fillValue, fillValue > 0.0f);
            grids::CHECKALLOCATION(maximum.allocate(input.nrows(), input.ncols(), fill.value));
        } else {
            frameAllocationLine(input.nrows(), input.ncols(), "external grid...");
            frame.readFurtherValues(file, input);
        }
        const grids::NoDataMark own = k == 1 ? first : grids::noDataMark(input, frame.further().NODATA_value);

        sayAfterEmptyLine("Writing data to netcdf file...");
        temporalOnFill += gridops::prepareSeriesGrid(input, own, fill, maximum);
        series.putGrid(k, input, o.nc_part);
        series.sync();
        if (k == n) {
            series.putMaximum(maximum, o.nc_part);
            series.sync();
            maximumOnFill = grids::ncNotedValuesOnFill(maximum, fill.value);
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
    grids::warnValuesOnFill(name, fill.value,
                            {{"data_temporal", temporalOnFill}, {"data_max", maximumOnFill}});
}

}  // namespace gm::driver
