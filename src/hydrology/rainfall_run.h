// One rainfall gridding run: the control file, the grid, the chosen method's set-up and the
// time steps with their outputs (grid files with an index table, or a netCDF file).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "grids/grid.h"
#include "hydrology/rainfall.h"

namespace gm::hydrology {

class RainfallNetcdf;

struct RainfallRun {
    std::string controlFile;
    std::string base;  // the control file's path without its extension
    RainfallGridDefinition def;
    RainfallPointList points;
    HyetographList hyetographs;
    RainGrid grid;
    grids::Grid depth;  // the current step
    grids::Grid total;  // the sum of the steps so far
    PolygonSetup polygons;
    TinSetup tin;
    IdwSetup idw;
    std::vector<float> pointValue;
    int decimals = 3;        // decimals of the ASCII grids written
    std::string projection;  // projection text of the step and total grids
    int indexUnit = 0;       // the index table of the step grids
};

// Capacity pass, main pass, hyetograph check, grid definition and the two result grids (the
// total at 0.0), and the index table opened. badNumber reports an unreadable number of a control line and
// ends the run.
void readRainfallInputs(RainfallRun& run, const core::ControlLineError& badNumber);

// The set-up of the chosen method (polygons, triangles or inverse distance).
void setupRainfallMethod(RainfallRun& run);

// Step k (from 1): the step grid filled with NODATA, then the method's step routine.
void computeRainfallStep(RainfallRun& run, int k);

// The time steps and their outputs, then the total: each step grid gets its line in the index
// table (the time in 12 characters with 3 decimals, a comma and the grid's file name as a CSV
// field). With format 3, nc must be open (created by RainfallNetcdf::create) and is closed at
// the end.
void writeRainfallSteps(RainfallRun& run, RainfallNetcdf* nc);

}  // namespace gm::hydrology
