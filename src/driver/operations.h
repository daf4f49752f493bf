// The operation blocks of the driver.
#pragma once

#include <string_view>

namespace gm::driver {

// Maximum and minimum of grids ("-max", "-min").
void runMaxMin();

// Grid format conversion (op_conv.cpp).
void runConv();
// netCDF time series of grids (op_netcdf.cpp).
void runNetcdf();
// Difference of two grids (op_dif.cpp).
void runDif();
// Cut-off filter (op_cutoff.cpp).
void runCutoff();
// Linear transform (op_trans.cpp).
void runTrans();
// Flood extent (op_floodextent.cpp).
void runFloodExtent();
// Fuzzy map (op_fuzzy.cpp).
void runFuzzy();
// Wet-cell count (op_count.cpp).
void runCount();
// Resize (op_resize.cpp).
void runResize();
// Classification (op_classify.cpp).
void runClassify();
// Histogram (op_histogram.cpp).
void runHistogram();
// Calibration points (op_calibration.cpp).
void runCalibrationPoints();
// Long profiles (op_longprofile.cpp).
void runLongProfile();
// Breaklines (op_breakline.cpp).
void runBreakline();
// Cross-sections from layers (op_xs.cpp).
void runCrossSections();
// Network build from a command file (op_egc.cpp).
void runNetworkBuild();
// Elevation-area tables of regions (op_elevarea.cpp).
void runElevationArea();
// Product of two grids (op_multiply.cpp).
void runMultiply();
// Grid from points (op_xyz.cpp).
void runXyz();
// Trimming grids to regions (op_trim.cpp).
void runTrim();
// Damages (op_damages.cpp).
void runDamages();
// Rainfall gridding (op_rainfall.cpp).
void runRainfall();
// Remap of water levels onto a finer DEM (op_remap.cpp).
void runRemap();
// Per-cell statistics (op_stats.cpp).
void runStatistics();


}  // namespace gm::driver
