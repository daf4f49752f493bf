// Rainfall gridding: a rainfall control file names the points, hyetographs, grid and method;
// one grid per time step (with an index table) and a total grid, or one netCDF file.
#include <string>

#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/paths.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "gis/layers.h"
#include "hydrology/rainfall_nc.h"
#include "hydrology/rainfall_run.h"

namespace gm::driver {

void runRainfall(const OperationOptions& o, const InputFiles& inputs) {
    sayAfterEmptyLine("Rainfall interpolation to grid.");
    if (inputs.size() > 1) {
        sayAfterEmptyLine("ERROR - Only one rainfall control file can be specified.");
        core::EXITS();
    }
    if (inputs.empty()) {
        sayAfterEmptyLine("ERROR - No rainfall control file specified.");
        core::EXITS();
    }
    hydrology::RainfallRun run;
    run.controlFile = core::TRIMF(inputs.at(0));
    run.base = std::string(core::withoutTrailingBlanks(core::FILENAMEPATH(run.controlFile)));
    run.decimals = o.decimals;
    run.projection = gis::shpProjection();
    sayAfterEmptyLine("Rainfall control file: " + run.controlFile);

    hydrology::readRainfallInputs(run, sharedRainfallLineError);
    hydrology::RainfallNetcdf nc;
    if (run.def.format == 3) {
        nc.create(run.base + ".nc", run.grid.nCols, run.grid.nRows, run.grid.xOrigin, run.grid.yOrigin,
                  run.grid.lineCellSize());
    }
    hydrology::setupRainfallMethod(run);
    hydrology::writeRainfallSteps(run, &nc);
}

}  // namespace gm::driver
