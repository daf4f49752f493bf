// The operation blocks of the driver: each takes the options read from the command line, which it
// only reads, and the input files, and owns its run state.
#pragma once

#include "driver/options.h"

namespace gm::driver {

// Maximum and minimum of grids ("-max", "-min").
void runMaxMin(const OperationOptions& o, const InputFiles& inputs);

// Grid format conversion (op_conv.cpp).
void runConv(const OperationOptions& o, const InputFiles& inputs);
// netCDF time series of grids (op_netcdf.cpp).
void runNetcdf(const OperationOptions& o, const InputFiles& inputs);
// Difference of two grids (op_dif.cpp).
void runDif(const OperationOptions& o, const InputFiles& inputs);
// Cut-off filter (op_cutoff.cpp).
void runCutoff(const OperationOptions& o, const InputFiles& inputs);
// Linear transform (op_trans.cpp).
void runTrans(const OperationOptions& o, const InputFiles& inputs);
// Flood extent (op_floodextent.cpp).
void runFloodExtent(const OperationOptions& o, const InputFiles& inputs);
// Fuzzy map (op_fuzzy.cpp).
void runFuzzy(const OperationOptions& o, const InputFiles& inputs);
// Wet-cell count (op_count.cpp).
void runCount(const OperationOptions& o, const InputFiles& inputs);
// Resize (op_resize.cpp).
void runResize(const OperationOptions& o, const InputFiles& inputs);
// Classification (op_classify.cpp).
void runClassify(const OperationOptions& o, const InputFiles& inputs);
// Histogram (op_histogram.cpp).
void runHistogram(const OperationOptions& o, const InputFiles& inputs);
// Calibration points (op_calibration.cpp).
void runCalibrationPoints(const OperationOptions& o, const InputFiles& inputs);
// Long profiles (op_longprofile.cpp).
void runLongProfile(const OperationOptions& o, const InputFiles& inputs);
// Breaklines (op_breakline.cpp).
void runBreakline(const OperationOptions& o, const InputFiles& inputs);
// Cross-sections from layers (op_xs.cpp).
void runCrossSections(const OperationOptions& o, const InputFiles& inputs);
// Network build from a command file (op_egc.cpp).
void runNetworkBuild(const OperationOptions& o, const InputFiles& inputs);
// Elevation-area tables of regions (op_elevarea.cpp).
void runElevationArea(const OperationOptions& o, const InputFiles& inputs);
// Product of two grids (op_multiply.cpp).
void runMultiply(const OperationOptions& o, const InputFiles& inputs);
// Grid from points (op_xyz.cpp).
void runXyz(const OperationOptions& o, const InputFiles& inputs);
// Trimming grids to regions (op_trim.cpp).
void runTrim(const OperationOptions& o, const InputFiles& inputs);
// Damages (op_damages.cpp).
void runDamages(const OperationOptions& o, const InputFiles& inputs);
// Rainfall gridding (op_rainfall.cpp).
void runRainfall(const OperationOptions& o, const InputFiles& inputs);
// Remap of water levels onto a finer DEM (op_remap.cpp).
void runRemap(const OperationOptions& o, const InputFiles& inputs);
// Per-cell statistics (op_stats.cpp).
void runStatistics(const OperationOptions& o, const InputFiles& inputs);

}  // namespace gm::driver
