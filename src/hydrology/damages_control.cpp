// Damages: the keyword pass over the damages file and the order of the results grids.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/gislayer_open.h"
#include "hydrology/damages.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

namespace {

// The command from its character `from` (1-based) on.
std::string_view commandFrom(const std::string& command, std::size_t from) {
    return command.size() >= from ? std::string_view(command).substr(from - 1) : std::string_view();
}

// The AEP of a "Read Result" command in percent: after "%" a percentage, else a probability.
// One number greater than 0 and at most 100 %; anything else ends the run naming the line.
float resultAep(const core::ControlFile& file, const core::ControlLineError& badNumber) {
    const std::string& command = file.command();
    // Any '%' anywhere in the command selects the percentage reading and moves the start of the
    // number from character 12 to 14.
    const bool percent = command.find('%') != std::string::npos;
    const std::string_view text = commandFrom(command, percent ? 14 : 12);
    float aep = 0.0f;
    core::FreeFormScanner scanner(text);
    const core::Scan read = scanner.scanFloat(aep);
    // Both a malformed number and a line with no number at all go to the caller's report. An empty
    // view from commandFrom lands here as end.
    if (read == core::Scan::bad || read == core::Scan::end) {
        badNumber(file);
        core::EXITS();  // the report ends the run; this is only a guard
    }
    // Only one number is allowed, so "0.5 0.2" fails here rather than silently using the 0.5.
    if (read == core::Scan::value && core::moreItemsFollow(scanner)) {
        file.failWithLine(
            "ERROR - The AEP of a results grid must be one number on following line in damages file:");
    }
    // A probability becomes a percentage: 0.01 becomes 1 %, and 0.5 becomes 50 %. With '%', 1
    // stays 1 %.
    if (!percent) aep *= 100.0f;
    // The negated test also refuses NaN as well as 0 and negative values. The finiteness check
    // refuses an overflowed scale.
    if (!(aep > 0.0f) || !std::isfinite(aep)) {
        file.failWithLine(
            "ERROR - The AEP of a results grid must be a number greater than 0 on following line in damages "
            "file:");
    }
    // The check runs after scaling, so a probability of 1.5 becomes 150 % and is refused, while
    // exactly 100 % (probability 1) passes.
    if (aep > 100.0f) {
        file.failWithLine(
            "ERROR - The AEP of a results grid must be at most 100 % (a probability at most 1) on following "
            "line in damages file:");
    }
    return aep;
}

}  // namespace

void readDamagesFile(const std::string& fileName, const DamageCapacities& caps, DamageCurveList& curves,
                     DamagesInput& input, const std::function<void(const std::string&)>& onFirstLayer,
                     const core::ControlLineError& badNumber) {
    sayAfterEmptyLine("Opening damages .dmg file: " + core::TRIMF(fileName));
    // Counts only the building layers that were accepted, so a repeated layer name does not use up
    // the limit.
    int layerLines = 0;
    core::ControlFile file(fileName, core::OtherLines::warn, kDamageLineLength);
    file.namesLayersOpenedAs(gis::gisInputLayerFile);
    file.read([&](core::ControlFile& f) {
        const std::string& command = f.command();
        const std::string& value = f.value();
        if (core::FLAGEXISTS(command, "Read GIS Building") || core::FLAGEXISTS(command, "Read MI Building")) {
            const std::string layer = f.fileName();
            // A layer named again is left out: its buildings would be read twice.
            if (!f.noteLayer("Building layer", layer)) return true;
            ++layerLines;
            sayAfterEmptyLine("Debug - nGISF: " + core::AINTEGER(layerLines));
            sayAfterEmptyLine("Debug - k: " + core::AINTEGER(layerLines));
            // The limit is tested after the count is raised, so the first layer beyond
            // kMaxBuildingLayers ends the run before it is stored.
            if (layerLines > kMaxBuildingLayers) {
                core::failAfterEmptyLine("ERROR - Number of building polygons exceeds maximum:" +
                                         core::AINTEGER(kMaxBuildingLayers));
            }
            input.buildingLayers.push_back(core::TRIMF(layer));
            input.buildingLayerLines.push_back(f.namedFile());
            // Only the first accepted layer reaches onFirstLayer, with its trimmed name.
            if (layerLines == 1)
                onFirstLayer(input.buildingLayers.back());
            else
                sayAfterEmptyLine("Projection check not yet implemented.");
        } else if (core::FLAGEXISTS(command, "Read Curve")) {
            const std::string curveFile = f.fileName();
            sayAfterEmptyLine("Debug - dmg_curve_%ncurve: " + core::AINTEGER(curves.ncurve + 1));
            sayAfterEmptyLine("Debug - i: " + core::AINTEGER(curves.ncurve + 1));
            // add ends the run past maxCurves, stores the name cut to kDamageNameLength and
            // returns the new curve's 1-based slot. The name is therefore read back from that slot
            // rather than from the command.
            const int index = curves.add(core::TRIMF(commandFrom(command, 12)));
            const std::string& name = curves.curves[std::size_t(index - 1)].name;
            sayAfterEmptyLine("Found new damages curve: " + core::TRIMF(name));
            // Buildings take the first curve of their name.
            f.noteDefinition("Damage curve", name);
            // The points are read into the slot just made, so a curve file that fails ends the run
            // with its name already counted.
            dmg_read_curve(curveFile, curves, index);
        } else if (core::FLAGEXISTS(command, "Read Result")) {
            // The capacity is checked before the command is parsed, so a Maximum Results of 0
            // refuses the first Read Result line.
            if (int(input.resultsRead.size()) >= caps.maxResults) {
                sayAfterEmptyLine("ERROR - Number of damages results files exceeds maximum: " +
                                  core::AINTEGER(caps.maxResults));
                say("   This can be specified with Maximum Results == <maximum results> in the "
                    ".dmg file.");
                core::EXITS();
            }
            DamageResult result;
            result.gridName = core::TRIMF(f.fileName());
            result.namedOn = f.namedFile();
            // The AEP is stored as a percentage in (0, 100], whichever form the line used.
            result.aep = resultAep(f, badNumber);
            input.resultsRead.push_back(result);
        } else if (core::FLAGEXISTS(command, "Region Inspection Method")) {
            // 1 takes the highest value among a region's cells and 2 takes their mean. The value
            // is matched by ASAME and checked by nothing else. A later line overrides an earlier
            // one.
            if (core::ASAME(value, "Max"))
                input.regionMethod = 1;
            else if (core::ASAME(value, "Avg"))
                input.regionMethod = 2;
            else
                f.failAtLine("ERROR - Unexpected Region Inspection Method use \"Max\" or \"Avg\"");
            f.noteSetting("Region Inspection Method");
        } else {
            // The capacities were read in the first pass; any other command is unknown.
            return isCapacityCommand(command);
        }
        return true;
    });
    sayAfterEmptyLine("Finished Read Damages File.");
    sayAfterEmptyLine("Debug - dmg_curve_%ncurve: " + core::AINTEGER(curves.ncurve));
    sayAfterEmptyLine("Debug - dmg_res_%nRes: " + core::AINTEGER(int(input.resultsRead.size())));
}

DamageResultList sortDamageResults(const std::vector<DamageResult>& read) {
    sayAfterEmptyLine("Sorting results grids by frequency: ");
    DamageResultList list;
    list.results = read;
    // The grids are put in descending order of AEP, most frequent first; for example, 1, 10, 5
    // becomes 10, 5, 1. Equal AEPs keep the order of the file. dmg_annual_damage relies on this
    // order: each pair's width p0 - p1 is then zero or positive.
    std::stable_sort(list.results.begin(), list.results.end(),
                     [](const DamageResult& a, const DamageResult& b) { return a.aep > b.aep; });
    list.nRes = int(list.results.size());
    say("   Done");
    sayAfterEmptyLine("Ordered Grids: ");
    // Grid numbers are 1-based positions in the sorted order, which is the k that dmg_calc_res
    // stores each damage under.
    for (int i = 1; i <= list.nRes; ++i) {
        say("Grid " + core::AINTEGER(i) + " is: " + list.results[std::size_t(i - 1)].gridName);
    }
    return list;
}

}  // namespace gm::hydrology
