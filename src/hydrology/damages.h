// Flood damages per building: depth-damage curves, building layers (points and single-polygon
// regions), the damage of every building in water-level grids of several annual exceedance
// probabilities (AEP), the average annual damage, and the damages layer and table.
//
// Capacities ("Maximum Building", "Maximum Vertices", "Maximum Damage Curve", "Maximum Point in
// Curve", "Maximum Results") are limits, not allocations: storage grows as records arrive, and
// a record past a limit ends the run with an "ERROR - " line naming the keyword that raises it.
//
// Positions are 1-based as data: curve c at curves[c - 1], building b at buildings[b - 1],
// result k at results[k - 1] and damage[k - 1].
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/ctlfile.h"
#include "geometry/gridcells.h"
#include "grids/grid.h"

namespace gm::hydrology {

// Names of curves and texts of buildings hold this many characters.
inline constexpr std::size_t kDamageNameLength = 100;
// Control, curve and attribute lines are taken up to this many characters.
inline constexpr std::size_t kDamageLineLength = 1000;
// The most building layers a damages file may name.
inline constexpr int kMaxBuildingLayers = 2000;
// Depth of a building without a water level.
inline constexpr float kNoDepth = -99.0f;

// ---- Capacities ----------------------------------------------------------------------------

struct DamageCapacities {
    int maxBuildings = 1000;   // "Maximum Building"
    int maxVertices = 100;     // "Maximum Vertice" / "Maximum Vertex"
    int maxCurves = 100;       // "Maximum Damage Curve"
    int maxCurvePoints = 100;  // "Maximum Point in Curve"
    int maxResults = 25;       // "Maximum Results"
};

// First pass over the damages file for the five capacity keywords (the last line giving one
// wins, and a WARNING names both lines); prints the resulting capacities. A value that cannot be
// read, or a negative one, ends the run naming the line.
void dmg_scan_max_sizes(const std::string& fileName, DamageCapacities& caps);
// Whether the command holds one of the five capacity keywords.
bool isCapacityCommand(std::string_view command);

// ---- Curves ----------------------------------------------------------------------------------

struct DamageCurve {
    int nPoints = 0;
    std::string name;          // at most kDamageNameLength characters
    std::vector<float> depth;  // strictly increasing
    std::vector<float> damage;
};

struct DamageCurveList {
    int ncurve = 0;
    int maxCurves = 100;
    int maxPoints = 100;
    std::vector<DamageCurve> curves;

    // Adds an empty curve of the given name (ends the run past maxCurves) and returns its index.
    int add(std::string_view name);
};

// Reads a curve file (a header line, then "depth damage" lines) into curve curveIndex.
void dmg_read_curve(const std::string& curveFileName, DamageCurveList& curves, int curveIndex);

// Damage of a curve at a depth: the end values outside the curve (the notice "Depth exceeds
// highest value in curve." at or above its last depth), linear inside, 0 for NaN.
float dmg_curve_damage(std::span<const float> depths, std::span<const float> damages, float depthValue,
                       int pointCount);

// ---- Buildings -------------------------------------------------------------------------------

struct Building {
    int kind = 0;   // 1 point, 2 region
    int nVert = 0;  // 1 for a point; a region as the reader gives it (closed ring + copy)
    int curve = 0;  // 1-based curve index
    std::string propertyId;
    float floorLevel = 0.0f;
    float multiplier = 0.0f;
    std::size_t firstVertex = 0;  // vertex p at BuildingList::x[firstVertex + p - 1]
    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    std::vector<float> damage;  // one per result, in the order of the sorted results
    float aad = 0.0f;
    int layer = 0;         // its building layer (1-based, BuildingList::layers)
    int objectNumber = 0;  // its place among the objects of that layer (from 1)
};

// A building layer as messages name it, with the character set of its texts.
struct BuildingLayer {
    std::string name;
    core::LayerCharset charset;
};

struct BuildingList {
    int nBuildings = 0;
    int maxBuildings = 1000;
    int maxVertices = 100;
    int nResults = 0;  // size of every building's damage list
    std::vector<Building> buildings;
    std::vector<double> x, y;  // the vertices of all buildings, building after building
    // The character set of the first building layer, which the damages layer declares for the
    // property identifiers it carries (layers read after it are taken to share it).
    core::LayerCharset charset;
    std::vector<BuildingLayer> layers;  // layer l at layers[l - 1]

    std::span<const double> vertX(const Building& b) const {
        return {x.data() + b.firstVertex, std::size_t(b.nVert)};
    }
    std::span<const double> vertY(const Building& b) const {
        return {y.data() + b.firstVertex, std::size_t(b.nVert)};
    }
};

// Appends the points and single-polygon regions of a GIS layer, each with its curve (by name,
// ASAME), property identifier, floor level and multiplier (the first four attributes). A region of
// more parts, and a floor level that is empty or no finite number, end the run naming the object.
// The first layer (layerIndex 1) gives the list's character set.
void dmg_read_buildings(const std::string& layerName, BuildingList& buildings, int layerIndex,
                        const DamageCurveList& curves);

// ---- Results ---------------------------------------------------------------------------------

struct DamageResult {
    std::string gridName;
    float aep = 0.0f;                    // percent
    core::FileNamedOnLine namedOn = {};  // the grid's name as its line writes it, and the line
};

struct DamageResultList {
    int nRes = 0;
    std::vector<DamageResult> results;  // by decreasing AEP
};

// The results grid cells that each region building takes its level from, for one grid
// geometry (reused for every grid of the same size, corner and cell size).
class RegionCells {
public:
    // The cells of every region for the grid, computed when the geometry differs from the last.
    void prepare(const BuildingList& buildings, const grids::GridHeader& header);
    // The cells of building b whose test points lie inside it, as runs of neighbouring cells of a
    // row (positions in grids::Grid order), rows south to north, each west to east.
    std::span<const geometry::CellRun> cells(int b) const;
    // Whether no cell's test point lies inside building b.
    bool samplesNoCell(int b) const;
    // Whether building b reaches beyond the grid.
    bool leavesGrid(int b) const { return leaves_[std::size_t(b - 1)] != 0; }

private:
    bool ready_ = false;
    int nrows_ = 0, ncols_ = 0;
    double xll_ = 0.0, yll_ = 0.0;
    float cellsize_ = 0.0f;
    double cellsize8_ = 0.0;
    std::vector<geometry::CellRun> runs_;
    std::vector<std::size_t> start_;  // building b: runs_[start_[b-1] .. start_[b])
    std::vector<std::uint8_t> leaves_;
};

// Reads results grid k and gives every building its damage k (regionMethod 1 "Max", 2 "Avg"). A
// building that reaches beyond the grid gets its WARNING ("WARNING - Polygon partially or fully
// outside of results grid.", a point "WARNING - Building is outside grid area."), followed for the
// first ten of each layer by the line naming it, its layer and the grid ("   In object 1 (ID "P1")
// of GIS layer: buildings.mif, partly outside the grid h_100y.asc"); the rest of each layer are
// counted in one WARNING once the grid's buildings are done.
void dmg_calc_res(BuildingList& buildings, const DamageCurveList& curves, const DamageResultList& results,
                  int k, int regionMethod, RegionCells& cells);

// The level of each building in one grid: the value at a point's cell, the largest or mean value
// of a region's cells (NODATA when there is none). `outside`: whether the building reaches beyond
// the grid (a point off it has no level).
float dmg_building_level(const BuildingList& buildings, int b, const grids::GridHeader& header,
                         const grids::Grid& values, int regionMethod, const RegionCells& cells,
                         bool& outside);

// Average annual damage of every building: the trapezoidal integral of damage over annual
// exceedance probability (AEP / 100) between consecutive results, none beyond the first and last.
void dmg_annual_damage(BuildingList& buildings, const DamageResultList& results);

// ---- Outputs ---------------------------------------------------------------------------------

// The damage attribute names of the results: "Dmg_" + AREAL(aep) (in full, however large) +
// "AEP" cleaned, in at most the 32 characters a MIF layer keeps, a repeated name made distinct
// with "_2", "_3", ... within `stored` characters (10 for a shapefile's table, whose field names
// hold 10).
std::vector<std::string> damageAttributeNames(const DamageResultList& results, std::size_t stored);

// The data line of one building (attribute record and table row): the curve name and property
// identifier quoted (inner quotes doubled), then the numbers as AREAL texts. The record keeps the
// identifier in its layer's set and the name as the curve file gives it; the table row (`inUtf8`)
// holds both in UTF-8 (core::csvQuotedText: the identifier read in the set its building layer
// declares, the name as a text of no declared set).
std::string damageDataLine(const BuildingList& buildings, int b, const DamageCurveList& curves,
                           bool inUtf8 = false);

// Writes the damages layer and the CSV table.
void dmg_write_gis(const std::string& layerName, const std::string& csvName, const BuildingList& buildings,
                   const DamageResultList& results, const DamageCurveList& curves);

// ---- The damages file's main pass ------------------------------------------------------------

struct DamagesInput {
    std::vector<std::string> buildingLayers;
    std::vector<core::FileNamedOnLine> buildingLayerLines;  // each layer as its line names it
    std::vector<DamageResult> resultsRead;                  // in the order of their lines
    int regionMethod = 1;
};

// The keyword pass: building layers (onFirstLayer is called with the first), curves (read at
// once), results grids with their AEP (badNumber reports an unreadable one with its line and must
// end the run; one that is more than one number, not above 0 or above 100 % ends the run naming
// the line) and the region method. A line that neither these keywords nor the capacity keywords
// take gets the unrecognised-command WARNING, and the file is read on; a second curve of a name
// and a second region method get their WARNINGs.
void readDamagesFile(const std::string& fileName, const DamageCapacities& caps, DamageCurveList& curves,
                     DamagesInput& input, const std::function<void(const std::string&)>& onFirstLayer,
                     const core::ControlLineError& badNumber);

// The results by decreasing AEP; equal AEPs keep their order.
DamageResultList sortDamageResults(const std::vector<DamageResult>& read);

// The layer and table names from the first building layer and the -out name (empty: none).
void damagesOutputNames(const std::string& firstLayer, const std::string& outName, std::string& layerName,
                        std::string& csvName);

}  // namespace gm::hydrology
