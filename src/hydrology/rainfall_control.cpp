// The rainfall control file's main pass, the hyetograph time check, the grid definition and the
// names of the step grids.
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/tablelines.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/gislayer_open.h"
#include "hydrology/rainfall.h"
#include "platform/files.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

namespace {

template <class T>
bool finiteNumber(const T& v) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(v);
    } else {
        return true;
    }
}

// A numeric value of a keyword line; an unreadable one, or one that is not a finite number (it
// would reach every cell of the grids), goes to the caller's report. A value of one number given
// more items is said, and so is one that leaves a number out (",5", a decimal comma with no whole
// part, or "16,"), which keeps what that number had.
template <class... T>
void readNumbers(const core::ControlFile& file, const core::ControlLineError& badNumber, T&... targets) {
    if (file.readNumbers(targets...) && (finiteNumber(targets) && ...)) {
        if constexpr (sizeof...(T) == 1) file.noteOneNumber();
        return;
    }
    badNumber(file);
    core::EXITS();  // the report ends the run; this is only a guard
}

// Nearest whole number, halves away from zero; false when it is no int.
bool nearestInt(float v, int& out) {
    const double r = std::round(static_cast<double>(v));
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<int>(r);
    return true;
}

// A hyetograph name as its line writes it, and the line.
struct NameOnLine {
    std::string name;
    std::int64_t line = 0;
};

// The hyetograph just added, named `written` on the line at hand: a name cut to the length a name
// keeps is said, and so is a name defined before (the first holds); when the two differ only
// after the length kept, a line says so. `earlier` gets the name.
void noteHyetographName(core::ControlFile& file, const HyetographList& list, const std::string& written,
                        std::vector<NameOnLine>& earlier) {
    const std::string& kept = list.hyetographs[std::size_t(list.nHyetographs - 1)].name;
    const std::string limit = core::AINTEGER(int(kRainNameLength));
    if (kept.size() < written.size())
        core::warnNameLong(core::TRIMF(file.file()), file.lineNumber(), "hyetograph", kRainNameLength, kept);
    file.noteDefinition("Hyetograph", kept);
    for (int j = 1; j < list.nHyetographs; ++j) {
        if (!core::ASAME(list.hyetographs[std::size_t(j - 1)].name, kept)) continue;
        const NameOnLine& first = earlier[std::size_t(j - 1)];
        if (!core::ASAME(first.name, written)) {
            say("   The names of lines " + core::AINTEGER8(first.line) + " and " +
                core::AINTEGER8(file.lineNumber()) + " differ only after their first " + limit +
                " characters, all that a hyetograph name keeps.");
        }
        break;
    }
    earlier.push_back(NameOnLine{written, file.lineNumber()});
}

}  // namespace

void readRainfallControl(const std::string& controlFile, RainfallGridDefinition& def,
                         RainfallPointList& points, HyetographList& hyetographs,
                         const core::ControlLineError& badNumber) {
    sayAfterEmptyLine("Opening rainfall control file file: " + core::TRIMF(controlFile));
    std::vector<NameOnLine> fullNames;  // the hyetograph names as their lines write them
    auto onCommand = [&](core::ControlFile& file) {
        const std::string& command = file.command();
        const std::string& value = file.value();
        auto has = [&](std::string_view keyword) { return core::FLAGEXISTS(command, keyword); };
        if (has("RF GRID Cell Size")) {
            readNumbers(file, badNumber, def.cellSize);
            if (!(def.cellSize >= 0.001f) || !std::isfinite(def.cellSize)) {
                file.failAtLine("ERROR - Invalud RF GRID CELL SIZE Option: " + core::TRIMF(value));
            }
            // The grid's lines lie where the written size puts them (0.1, not its single form).
            double written = 0.0;
            def.cellSize8 = core::readList(value, written) && static_cast<float>(written) == def.cellSize
                                ? written
                                : static_cast<double>(def.cellSize);
            def.cellSizeGiven = true;
            file.noteSetting("RF GRID Cell Size");
        } else if (has("RF GRID Size")) {
            if (has("(X,Y)")) {
                readNumbers(file, badNumber, def.extentX, def.extentY);
                file.noteSetting("RF GRID Size (X,Y)");
            } else if (has("(N,M)")) {
                readNumbers(file, badNumber, def.nRows, def.nCols);
                file.noteSetting("RF GRID Size (N,M)");
            } else {
                file.failAtLine("ERROR - Unregonised RF GRID SIZE Option. Expecting \"(X,Y)\" or \"(N,M)\"");
            }
            def.sizePlace = file.place();
        } else if (has("RF GRID Origin")) {
            readNumbers(file, badNumber, def.xOrigin, def.yOrigin);
            file.noteSetting("RF GRID Origin");
        } else if (has("Read GIS RF Points")) {
            const std::string layer = file.fileName();
            // A layer named again is left out: its points would be read twice.
            if (file.noteLayer("Rainfall points layer", layer)) rf_read_points(core::TRIMF(layer), points);
        } else if (has("RF Grid Format")) {
            if (core::FLAGEXISTS(value, "ASC"))
                def.format = 1;
            else if (core::FLAGEXISTS(value, "FLT"))
                def.format = 2;
            // "netcdf" holds no "NC" but names the same format.
            else if (core::FLAGEXISTS(value, "NC") || core::FLAGEXISTS(value, "netcdf"))
                def.format = 3;
            else
                file.failAtLine(
                    "ERROR - Unregonised RF GRID Format Option. Expecting \"ASC\", \"FLT\" or \"NC\"");
            file.noteSetting("RF Grid Format");
        } else if (has("Rainfall Hyetograph")) {
            const std::string name =
                core::TRIMF(command.size() > 19 ? std::string_view(command).substr(19) : "");
            Hyetograph& h = hyetographs.add(name, file.place());
            say("New hyetogrpah :" + core::TRIMF(h.name));
            noteHyetographName(file, hyetographs, name, fullNames);
            h.file = core::TRIMF(file.fileName());
            rf_read_hyetograph(h.file, hyetographs);
        } else if (has("RF Interpolation Method")) {
            if (core::FLAGEXISTS(value, "Poly"))
                def.method = 1;
            else if (core::FLAGEXISTS(value, "TIN"))
                def.method = 2;
            else if (core::FLAGEXISTS(value, "IDW"))
                def.method = 3;
            else
                file.failAtLine(
                    "ERROR - Unregonised RF Interpolation Method Option. Expecting \"POLY\", \"TIN\" or "
                    "\"IDW\"",
                    "    Found: " + core::TRIMF(value));
            file.noteSetting("RF Interpolation Method");
        } else if (has("IDW Max Point")) {
            readNumbers(file, badNumber, def.idwMaxPoints);
            file.noteSetting("IDW Max Point");
        } else if (has("IDW Max Distance")) {
            readNumbers(file, badNumber, def.idwMaxDistance);
            file.noteSetting("IDW Max Distance");
        } else if (has("IDW Exponent")) {
            readNumbers(file, badNumber, def.idwExponent);
            file.noteSetting("IDW Exponent");
        } else if (has("Maximum RF Locations") || has("Maximum Points in Hyetograph") ||
                   has("Read GIS RF Polygon") || has("Read GIS RF Triangle")) {
            // read by the capacity pass and the method set-up
        } else {
            return false;
        }
        return true;
    };
    core::ControlFile(controlFile, core::OtherLines::fail, kRainLineLength,
                      "ERROR - Unregonised Rainfall control file command: ")
        .namesLayersOpenedAs(gis::gisInputLayerFile)
        .read(onCommand, [] { sayAfterEmptyLine("Finished first processing rf control file."); });
}

void checkHyetographTimes(const HyetographList& list) {
    sayAfterEmptyLine("Checking rainfall hyetographs have consistent times.");
    if (list.nHyetographs < 1) core::failAfterEmptyLine("ERROR - No rainfall hyetogrpahs specified.");
    const Hyetograph& first = list.hyetographs[0];
    for (int h = 2; h <= list.nHyetographs; ++h) {
        const Hyetograph& other = list.hyetographs[h - 1];
        const std::string mismatch =
            "ERROR - Rainfall times in hyteographs do not match. Names: " + core::TRIMF(first.name) +
            " and " + core::TRIMF(other.name);
        if (other.nPoints != first.nPoints) {
            sayAfterEmptyLine(mismatch);
            say("   Their numbers of time steps differ:");
            for (const Hyetograph* each : {&first, &other}) {
                say("   Hyetograph " + core::TRIMF(each->name) + " has " + core::AINTEGER(each->nPoints) +
                    " steps in " + each->file + " " + each->place);
            }
            core::EXITS();
        }
        for (int k = 1; k <= first.nPoints; ++k) {
            if (!(std::fabs(first.time[k - 1] - other.time[k - 1]) > 0.001f)) continue;
            sayAfterEmptyLine(mismatch);
            say("    Times for timestep " + core::AINTEGER(k) + " are " + core::AREAL(first.time[k - 1]) +
                " and " + core::AREAL(other.time[k - 1]));
            // Step k is the line after k lines of the file: the header and the steps before it.
            for (const Hyetograph* each : {&first, &other}) {
                say("   Hyetograph " + core::TRIMF(each->name) + ": time " +
                    core::TRIMF(core::AREAL(each->time[k - 1])) + " " +
                    core::linePlace(each->file, std::int64_t(k) + 1) + ", named " + each->place);
            }
            core::EXITS();
        }
    }
    say("   OK.");
}

void defineRainfallGrid(RainfallGridDefinition& def) {
    if (!def.cellSizeGiven) {
        core::failAfterEmptyLine(
            "ERROR - RF GRID Cell Size not specified.  Please use \"RF GRID Cell Size == \"");
    }
    if (def.nRows > 0 && def.extentX > 0.0f) {
        core::failAfterEmptyLine(
            "ERROR - Both \"Grid Size (X,Y) == \" and \"Grid Size (N,M) ==\" specified.");
    }
    // Dimensions that are not above 0 come from the size line (with the cell size for "(X,Y)").
    auto invalid = [&] {
        sayAfterEmptyLine("ERROR - Rainfall grid dimensions are invalid.");
        if (!def.sizePlace.empty()) say(def.sizePlace);
        core::EXITS();
    };
    if (def.extentX > 0.001f && def.extentY > 1.0f) {
        sayAfterEmptyLine("Determining rainfall grid size.");
        if (!nearestInt(def.extentX / def.cellSize, def.nRows) ||
            !nearestInt(def.extentY / def.cellSize, def.nCols))
            invalid();
    }
    sayAfterEmptyLine("Rainfall Grid Dimensions (N,M): " + core::AINTEGER(def.nRows) + "," +
                      core::AINTEGER(def.nCols));
    if (!(def.nRows > 0 && def.nCols > 0)) invalid();
}

std::string StepNames::next(float time) {
    std::string name = base_ + "_t" + core::TRIMF(core::arealInFull(time));
    if (used_.insert(name).second) return name;
    std::string unique;
    for (int k = 2;; ++k) {  // bounded by the number of names given out
        unique = name + "_" + core::AINTEGER(k);
        if (used_.insert(unique).second) break;
    }
    sayAfterEmptyLine("WARNING - Time step name " + name + " is already used by an earlier step; " +
                      "writing this step as " + unique);
    return unique;
}

}  // namespace gm::hydrology
