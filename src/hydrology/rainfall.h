// Rainfall gridding: rainfall points and hyetographs, the three gridding methods (polygons,
// triangles of rainfall points, inverse distance) and their per-step kernels.
//
// Grids: every per-cell array below has nRows x nCols entries in the order of grids::Grid
// (row nRows first, each row from column 1), cell (i, j) at geometry::cellIndex(nRows, nCols, i, j);
// row 1 is the southernmost row and column 1 the westernmost. The step and total grids are
// grids::Grid values.
//
// Capacities ("Maximum RF Locations", "Maximum Points in Hyetograph", the 1000 triangles and
// nodes of the triangulation) are limits: storage grows as records arrive, and a record past a
// limit ends the run with an "ERROR - " line naming the keyword that sets it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/charsets.h"
#include "core/ctlfile.h"
#include "geometry/gridlines.h"
#include "gis/objectnotes.h"
#include "grids/grid.h"

namespace gm::hydrology {

// The no-data value of every rainfall grid.
inline constexpr float kRainNoData = -999.0f;
// Name lengths of points and hyetographs.
inline constexpr std::size_t kRainNameLength = 100;
// Attribute and data lines are taken up to this many characters.
inline constexpr std::size_t kRainLineLength = 1000;

// A line taken up to the rainfall line length, cut between two letters of its set (a layer's;
// nothing declared for a hyetograph's lines).
inline void cutRainLine(std::string& line, const core::LayerCharset& charset = {}) {
    core::cutInCharset(line, charset, kRainLineLength);
}
// The triangulation holds at most this many triangles and nodes.
inline constexpr int kMaxRainTriangles = 1000;
inline constexpr int kMaxRainNodes = 1000;

// One rainfall location.
struct RainfallPoint {
    std::string name;  // matched against the hyetograph names
    float f1 = 0.0f;   // rainfall factors (never below 0.001 once read)
    float f2 = 0.0f;
    double x = 0.0;
    double y = 0.0;
    int hyetograph = 0;          // 1-based hyetograph number (rf_link_hyetographs)
    core::LayerCharset nameSet;  // the character set of name's text: its layer's
};

// A layer of rainfall points: its name as messages name it and the extent of its points.
struct RainfallPointLayer {
    std::string name;
    gis::Extent extent;
};

struct RainfallPointList {
    int nLocations = 0;
    int capacity = 100;                      // "Maximum RF Locations"
    std::vector<RainfallPoint> points;       // point p at points[p - 1]
    std::vector<RainfallPointLayer> layers;  // the layers that gave points, in the order read
};

// One named rainfall series: time k at time[k - 1].
struct Hyetograph {
    int nPoints = 0;
    std::string name;
    std::vector<float> time;
    std::vector<float> value;
    std::string file;   // the file read, as named
    std::string place;  // "(line N of FILE)" of the control line that names it
};

struct HyetographList {
    int nHyetographs = 0;
    int capacity = 100;                   // "Maximum RF Locations"
    int maxPoints = 100;                  // "Maximum Points in Hyetograph"
    std::vector<Hyetograph> hyetographs;  // hyetograph h at hyetographs[h - 1]

    // Adds an empty hyetograph of the given name, named on the control line at `place` ("(line N
    // of FILE)"), and returns it; past the capacity the run ends, naming the limit and the line.
    Hyetograph& add(std::string_view name, std::string_view place = {});
};

// ---- Inputs ------------------------------------------------------------------------------

// First pass over the control file for the two capacity keywords; each is replaced by the last
// line that gives it (a WARNING names both lines). A value that cannot be read, or one below 1,
// ends the run naming the line.
void rf_scan_max_sizes(const std::string& controlFile, int& maxLocations, int& maxPoints);

// Appends the point objects of a GIS layer (name, f1, f2 from the first three attributes), and the
// layer with the extent of its points when it gives any.
void rf_read_points(const std::string& layerFile, RainfallPointList& points);

// Reads a hyetograph file (a header line, then one "time value" line per point) into the
// hyetograph numbered nHyetographs.
void rf_read_hyetograph(const std::string& fileName, HyetographList& hyetographs);

// Gives every point the number of the first hyetograph of its name (ASAME).
void rf_link_hyetographs(const HyetographList& hyetographs, RainfallPointList& points);

// ---- The rainfall grid -----------------------------------------------------------------

struct RainGrid {
    int nRows = 0;
    int nCols = 0;
    double xOrigin = 0.0;  // south-west corner
    double yOrigin = 0.0;
    float cellSize = 0.0f;   // the single-precision cell size of the rainfall values' arithmetic
    double cellSize8 = 0.0;  // the cell size as the control file writes it; 0: cellSize's
    std::size_t cells() const { return std::size_t(nRows) * std::size_t(nCols); }
    // The cell size of the grid's lines: as the control file writes it, in double.
    double lineCellSize() const { return cellSize8 > 0.0 ? cellSize8 : static_cast<double>(cellSize); }
    // The grid's lines (its corner and cell size as the control file gives them).
    geometry::GridLines lines() const { return {xOrigin, yOrigin, lineCellSize()}; }
};

// For the methods that spread the points' rainfall over the grid (triangles, inverse distance):
// when the extent of all the points (of every layer) does not meet the grid's (layers saved in
// degrees, or in another zone), one WARNING names the layers, with both extents. Gauges around
// the grid, or over it in part, are not said, nor a layer beside another that meets the grid.
void rf_warn_points_off_grid(const RainfallPointList& points, const RainGrid& grid);

// The region layers that a method read ("Read GIS RF Polygon", "Read GIS RF Triangle"): their
// names as messages name them, in the order read, and the extent of the vertices of their regions.
struct RainRegionLayers {
    std::vector<std::string> names;
    gis::Extent extent;
    void addRegion(const std::vector<double>& x, const std::vector<double>& y, int n) {
        for (int k = 0; k < n; ++k) extent.add(x[std::size_t(k)], y[std::size_t(k)]);
    }
};

// For the methods whose cells are those of their regions (polygons, triangles), when no cell
// centre of the grid lies in a region (no layer named, layers without a region, regions
// elsewhere): one WARNING names the method (`method`, "Poly" or "TIN"), the layers read or the
// keyword that names one, and the extents of their regions (or that there is none) and of the
// grid. `region`: what a region is ("polygon", "triangle").
void rf_warn_no_cell_in_regions(std::string_view method, std::string_view region, std::string_view keyword,
                                const RainRegionLayers& layers, const RainGrid& grid);

// ---- Polygons ----------------------------------------------------------------------------

struct PolygonSetup {
    std::vector<std::int32_t> index;  // hyetograph number of the cell, -999 for none
    grids::Grid factor;               // F1 x F2 of the owning region, -999.0 for none
    grids::MemoryClaim held;          // the bytes of index beside the grids
    RainRegionLayers layers;          // the polygon layers read
};

// Reads the "Read GIS RF Polygon" layers named in the control file, ties each region to a
// hyetograph (by its name, or by the rainfall point inside it), marks the cells whose centres it
// holds, and writes the grids "rf_index" and "rf_fac" (ASCII, in the working folder).
// setup.index and setup.factor must be allocated and filled with -999 by the caller.
void rf_read_polygons(const std::string& controlFile, const RainfallPointList& points,
                      const HyetographList& hyetographs, const RainGrid& grid, PolygonSetup& setup);

// One step: depth = value(step) of the cell's hyetograph x factor, added to the total, for every
// owned cell.
void rf_step_polygon(const HyetographList& hyetographs, int step, const PolygonSetup& setup,
                     grids::Grid& stepGrid, grids::Grid& totalGrid);

// ---- Triangles ---------------------------------------------------------------------------

// Reads the "Read GIS RF Triangle" layers named in the control file: each triangle's corners
// snapped to the nearest rainfall point (closer than 0.001). triangles gets three point numbers
// per triangle, layers the layers read and the extent of their triangles. More than `capacity`
// triangles ends the run.
void rf_read_triangles(const std::string& controlFile, const RainfallPointList& points, int capacity,
                       std::vector<std::int32_t>& triangles, int& nTriangles, RainRegionLayers& layers);

struct TinSetup {
    std::vector<std::int32_t> element;  // triangle of the cell, 0 for none
    std::vector<float> side;            // fraction along corner 1 -> corner 2
    std::vector<float> ray;             // fraction along corner 3 -> that point
    std::vector<std::int32_t> triangles;
    int nTriangles = 0;
    grids::MemoryClaim held;  // the bytes of element, side and ray beside the grids
    RainRegionLayers layers;  // the triangle layers read
};

// One step: point values (hyetograph value x f1 x f2), then every cell in a triangle interpolated
// from its three corners and added to the total. Prints "placeholder" three times.
void rf_step_tin(const RainfallPointList& points, const HyetographList& hyetographs, int step,
                 const TinSetup& setup, std::vector<float>& pointValue, grids::Grid& stepGrid,
                 grids::Grid& totalGrid);

// ---- Inverse distance ----------------------------------------------------------------------

// Per-cell weights. All-points mode: slot k of a cell is point k (nWeights = nLocations).
// Nearest-points mode: the cell's count of points taken, nearest first, and their numbers.
// Weights are computed in single precision (1 / d^exponent), so they are held as floats; their
// sums in double. A cell whose weight sum is 0 gets no value (NODATA); a cell where a point's
// weight is infinite (the point on its centre, or so near that d^exponent is 0 in single
// precision) takes that point's value: it keeps that one point with weight 1.
//
// The weights of the whole grid are held in a table when it fits the table budget
// (idwTableBudget()); otherwise each step computes them again, a block of cells at a time, and
// forms the step grids of as many steps as the budget holds in the same pass. Both give the
// same values bit for bit.
struct IdwSetup {
    bool useAllPoints = true;
    int nWeights = 0;
    std::size_t cells = 0;
    bool table = false;  // the weights of every cell held (allocate())
    // Nearest-points mode: cells x nWeights, a cell's slots together. All-points mode: blocks of
    // kBlock cells, slot k of the block's cells side by side (see slot()).
    std::unique_ptr<float[]> weight;
    std::unique_ptr<double[]> weightSum;         // cells
    std::unique_ptr<std::int32_t[]> count;       // cells (nearest-points mode)
    std::unique_ptr<std::int32_t[]> pointIndex;  // cells x nWeights (nearest-points mode)

    // Without the table: what the weights are computed from (kept by rf_set_idw_weights), and
    // the step grids formed ahead: steps batchFirst .. batchFirst + batchSteps - 1, each a grid
    // of cells in batch.
    RainGrid grid;
    float maxDistance = -99.0f;
    float exponent = 2.0f;
    int batchCapacity = 0;
    int batchFirst = 0;
    int batchSteps = 0;
    std::unique_ptr<float[]> batch;
    grids::MemoryClaim held;  // the bytes of the table or of the step grids beside the grids

    // Bytes of the table for the given number of cells (the largest size_t when that overflows).
    std::size_t tableBytes(std::size_t nCells) const;
    bool tableFits(std::size_t nCells) const;

    // Allocates the arrays of the mode for the given number of cells (uninitialised; the set-up
    // writes every entry that a step reads). Returns 0, or a non-zero status when the memory
    // cannot be had (the bytes are claimed beside the grids first; see grids::MemoryClaim).
    int allocate(std::size_t nCells);
    // Without the table: room for the step grids of as many of nSteps steps as the budget holds
    // (at least one). Returns 0, or a non-zero status when the memory cannot be had (as above).
    int allocateSteps(std::size_t nCells, int nSteps);

    static constexpr std::size_t kBlock = 8;
    // Position of slot k (from 0) of cell c (storage position) in weight.
    std::size_t slot(std::size_t c, std::size_t k) const {
        const std::size_t n = std::size_t(nWeights);
        if (!useAllPoints) return c * n + k;
        return (c / kBlock) * kBlock * n + k * kBlock + c % kBlock;
    }
};

// Bytes that a table of weights, or the step grids formed ahead without one, may take: 256 MiB.
// setIdwTableBudget changes it (tests); 0 goes back to the default.
std::size_t idwTableBudget();
void setIdwTableBudget(std::size_t bytes);

// Bytes that a worker of the nearest-points mode holds for the weights of the cells it computes
// at once (12 bytes a point taken a cell): 2 MiB, so a row of any length is taken in blocks of
// columns, each cell's weights the same bits whatever its block. setIdwColumnBlockBytes changes
// it (tests); 0 goes back to the default.
std::size_t idwColumnBlockBytes();
void setIdwColumnBlockBytes(std::size_t bytes);

// Fills the weights of every cell centre when the table is allocated (setup.allocate), and
// otherwise keeps what the steps compute them from.
void rf_set_idw_weights(const RainGrid& grid, const RainfallPointList& points, float maxDistance,
                        float exponent, IdwSetup& setup);

// One step: every cell the weighted mean of the point values (NODATA where the weight sum is 0),
// added to the total where it has a value. Without the table, the first step of a batch forms
// the batch's step grids and adds them all to the total (each cell's in step order, so the total
// ends the same); its later steps are copied from the batch.
void rf_step_idw(const RainfallPointList& points, const HyetographList& hyetographs, int step,
                 IdwSetup& setup, std::vector<float>& pointValue, grids::Grid& stepGrid,
                 grids::Grid& totalGrid);

// The value of every point at a step: value(step) of its hyetograph x f1 x f2.
void rf_point_values(const RainfallPointList& points, const HyetographList& hyetographs, int step,
                     std::vector<float>& pointValue);

// ---- Control file ------------------------------------------------------------------------

struct RainfallGridDefinition {
    float cellSize = 0.0f;
    double cellSize8 = 0.0;  // the same as the line writes it, read in double
    bool cellSizeGiven = false;
    double xOrigin = 0.0;
    double yOrigin = 0.0;
    float extentX = 0.0f;
    float extentY = 0.0f;
    int nRows = 0;          // N
    int nCols = 0;          // M
    std::string sizePlace;  // "(line N of FILE)" of the last grid size line, which its errors name
    int format = 1;         // 1 ASCII grid, 2 binary float grid, 3 netCDF
    int method = 0;         // 1 polygons, 2 triangles, 3 inverse distance
    int idwMaxPoints = 0;
    float idwMaxDistance = -99.0f;
    float idwExponent = 2.0f;
    int maxLocations = 100;
    int maxPoints = 100;
};

// The main pass over the control file: the grid keywords, the point layers and the hyetographs.
// A number that cannot be read calls badNumber with the line (it must end the run). A line that no
// keyword takes ends the run, naming it; a setting given again, a hyetograph name defined again
// and a value of one number given more items get their WARNINGs.
void readRainfallControl(const std::string& controlFile, RainfallGridDefinition& def,
                         RainfallPointList& points, HyetographList& hyetographs,
                         const core::ControlLineError& badNumber);

// All hyetographs must share the first one's times (within 0.001); ends the run otherwise.
void checkHyetographTimes(const HyetographList& hyetographs);

// N and M from the definition (the "(X,Y)" form gives N from X and M from Y); ends the run on
// a missing cell size, both size forms, or dimensions that are not above 0 (naming the size line).
void defineRainfallGrid(RainfallGridDefinition& def);

// ---- Step outputs ------------------------------------------------------------------------

// The names of the step grids: base + "_t" + the time as AREAL text. A name already given to an
// earlier step gets "_2", "_3", ... (the first free one) with a warning, so no step replaces
// another's file.
class StepNames {
public:
    explicit StepNames(std::string base) : base_(std::move(base)) {}
    std::string next(float time);

private:
    std::string base_;
    std::unordered_set<std::string> used_;
};

}  // namespace gm::hydrology
