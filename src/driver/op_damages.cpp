// Damages: a damages file (.dmg) names depth-damage curves, building layers and water-level
// grids of several AEPs; every building gets a damage per grid and an average annual damage,
// written as a GIS layer and a CSV table.
#include <string>

#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "gis/projection.h"
#include "hydrology/damages.h"

namespace gm::driver {

// Everything is driven by one .dmg file; its damage curves, building layers and result grids are
// read in that order.
void runDamages(const OperationOptions& o, const InputFiles& inputs) {
    sayAfterEmptyLine("Damage Calculation.");
    if (inputs.size() > 1) {
        sayAfterEmptyLine("ERROR - Only one .dmg file can be specified.");
        core::EXITS();
    }
    const std::string dmgFile(core::withoutTrailingBlanks(core::TRIMF(inputs.at(0))));

    hydrology::DamageCapacities caps;
    // The file is scanned once for its largest counts so the curve and building lists get their
    // capacities before the full read fills them.
    hydrology::dmg_scan_max_sizes(dmgFile, caps);
    sayAfterEmptyLine("Allocating memory for damage curves...");
    hydrology::DamageCurveList curves;
    curves.maxCurves = caps.maxCurves;
    curves.maxPoints = caps.maxCurvePoints;
    say("   Done");

    hydrology::DamagesInput input;
    // The two callbacks let the reader look up each layer's projection and report a bad line
    // through the shared error message.
    hydrology::readDamagesFile(
        dmgFile, caps, curves, input, [](const std::string& layer) { gis::gis_get_projection(layer); },
        [](const core::ControlFile& f) { sharedLineError(f); });
    // With no building layer there would be nothing to assess.
    if (input.buildingLayers.empty()) {
        sayAfterEmptyLine(
            "ERROR - The damages file names no building layer.  Name one with "
            "\"Read GIS Building == <layer>\".");
        core::EXITS();
    }

    sayAfterEmptyLine("Allocating memory for GIS data...");
    hydrology::BuildingList buildings;
    buildings.maxBuildings = caps.maxBuildings;
    buildings.maxVertices = caps.maxVertices;
    // Each building needs one damage slot per result grid, so the grid count is fixed here, before
    // the buildings are read.
    buildings.nResults = static_cast<int>(input.resultsRead.size());
    say("   Done");
    const int nLayers = static_cast<int>(input.buildingLayers.size());
    sayAfterEmptyLine("Total number of building GIS files to read: " + core::AINTEGER(nLayers));
    for (int i = 1; i <= nLayers; ++i) {
        const std::string& layer = input.buildingLayers[static_cast<std::size_t>(i - 1)];
        sayAfterEmptyLine("Reading GIS File: " + layer);
        // The naming line lives only for this iteration, so it covers just the reading of this
        // layer.
        const core::FileNamingLine namedOn(input.buildingLayerLines[static_cast<std::size_t>(i - 1)]);
        // Layers are numbered from 1, in the order the .dmg file names them.
        hydrology::dmg_read_buildings(layer, buildings, i, curves);
    }

    sayAfterEmptyLine("Total number of grid files to read: " + core::AINTEGER(buildings.nResults));
    sayAfterEmptyLine("Allocating memory for damage curves...");
    say("   Done");
    // The result grids are sorted before extraction; the extraction loop and the annual damage
    // both use this sorted list.
    const hydrology::DamageResultList results = hydrology::sortDamageResults(input.resultsRead);

    sayAfterEmptyLine("Extracting Results from grids:");
    hydrology::RegionCells cells;
    for (int k = 1; k <= results.nRes; ++k) {
        const core::FileNamingLine namedOn(results.results[static_cast<std::size_t>(k - 1)].namedOn);
        // The region cells are reused from grid to grid rather than rebuilt.
        hydrology::dmg_calc_res(buildings, curves, results, k, input.regionMethod, cells);
    }
    sayAfterEmptyLine("Done extracting results from grids");
    // Runs only after every grid has given each building its damage.
    hydrology::dmg_annual_damage(buildings, results);

    if (o.outGiven) sayAfterEmptyLine("Using specified output file.");
    std::string layerName, csvName;
    // An empty name leaves both output names to be built from the first building layer.
    hydrology::damagesOutputNames(input.buildingLayers.front(), o.outGiven ? o.outName : "", layerName,
                                  csvName);
    sayAfterEmptyLine("Output GIS File: " + layerName);
    say("Output CSV File: " + csvName);
    hydrology::dmg_write_gis(layerName, csvName, buildings, results, curves);
}

}  // namespace gm::driver
