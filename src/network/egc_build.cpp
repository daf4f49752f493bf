// Network build from a command file (.egc): branch and cross-section layers read, sample points
// placed and sampled from grids as the commands come, then the sections snapped, the 1d_xs
// layers, section tables and check layer written, the network split, form losses added and the
// 1d_nwk layers written.
#include "network/egc_build.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/gislayer_open.h"
#include "gis/projection.h"
#include "network/branch_reader.h"
#include "network/flc.h"
#include "network/nwk_writer.h"
#include "network/records.h"
#include "network/sampling.h"
#include "network/section_reader.h"
#include "network/sectionfiles.h"
#include "network/snapping.h"
#include "network/splitting.h"
#include "network/vertices.h"
#include "network/xs_writer.h"

namespace gm::network {

namespace {

using core::say;
using core::sayAfterEmptyLine;

// The caller's line error, which ends the run.
[[noreturn]] void lineError(const core::ControlLineError& onLineError, const core::ControlFile& file) {
    onLineError(file);
    core::EXITS();
}

constexpr int kMaxFlcLayers = 2000;

// The settings that the command file sets.
struct EgcSettings {
    bool materials = false;
    std::vector<std::string> flcLayers;
    std::vector<core::FileNamedOnLine> flcLines;  // each FLC layer as its line names it
    float bufferDistance = 0.0f;
    bool writeXs = true;
    bool writeNwk = true;
    bool outputNwkGiven = false;
    bool outputXsGiven = false;
    bool writeCheck = false;
    int gisLayers = 0;
    float spacing = 0.0f;
    float material = 0.0f;
    float elevation = 0.0f;
    bool bendiness = false;
    float flcPerLength = 0.0f;
    std::string outputNwk;
    std::string outputXs;
    // The elevation grids sampled since the sample points were last placed.
    std::vector<gis::SampledGrid> elevationGrids;
};

// The tables of the operation, for the whole run.
struct EgcTables {
    CrossSectionTable sections;
    BranchTable branches;
    XConnectorTable connectors;
    NetworkLineTable lines;
};

// One number: the first item of the value; an empty or unreadable value, or one that is not a
// finite number (it would reach every table or network line), ends the run. More items than the
// number are said.
float numberValue(const core::ControlFile& file, const core::ControlLineError& onLineError) {
    float v = 0.0f;
    const std::string item = core::TRIMF(file.value());
    if (item.empty() || item.front() == ',' || !core::readList(item, v) || !std::isfinite(v)) {
        lineError(onLineError, file);
    }
    file.noteOneNumber();
    return v;
}

// One text: the first item of the value, quoted or up to a blank or comma (a "/" inside a path
// is kept); an empty value ends the run. A name that goes on after the blank or comma ("Output
// Nwk == creek v2") keeps its first item, and the rest is said with the line (`what` names it);
// so is text after a quoted name.
std::string textValue(const core::ControlFile& file, const core::ControlLineError& onLineError,
                      std::string_view what) {
    const std::string item = core::TRIMF(file.value());
    if (item.empty() || item.front() == ',') lineError(onLineError, file);
    if (item.front() == '"' || item.front() == '\'') {
        std::string text;
        core::FreeFormScanner scanner(item);
        if (scanner.scanText(text) != core::Scan::value) lineError(onLineError, file);
        const std::string_view rest =
            std::string_view(item).substr(std::size_t(scanner.position() - item.data()));
        if (!core::separatorsOnly(rest)) {
            const std::size_t from = rest.find_first_not_of(" \t,");
            core::warnTextAfterName(file.file(), file.lineNumber(), what, text, rest.substr(from),
                                    file.asRead());
        }
        return text;
    }
    const std::size_t end = std::min(item.find_first_of(" ,\t"), item.size());
    const std::string kept = item.substr(0, end);
    const std::string_view rest = std::string_view(item).substr(end);
    if (!core::separatorsOnly(rest)) {
        const std::size_t from = rest.find_first_not_of(" \t,");
        core::warnNameCut(file.file(), file.lineNumber(), what, rest.front() == ',' ? "comma" : "blank", kept,
                          rest.substr(from), file.asRead());
    }
    return kept;
}

// Counts a GIS layer of the file: the first gives the projection of every output layer.
void layerProjection(EgcSettings& set, const std::string& value) {
    ++set.gisLayers;
    if (set.gisLayers == 1) {
        gis::gis_get_projection(value);
    } else {
        sayAfterEmptyLine("Projection check not yet implemented.");
    }
}

void requireSections(const CrossSectionTable& sections, const core::ControlFile& file) {
    if (sections.count <= 0) file.failAtLine("ERROR - Set XS used before any cross-sections have been read.");
}

// Every sample slot of every section read so far (and at least the first) set to v.
void fillSlots(CrossSectionTable& sections, bool materials, float v) {
    for (int i = 1; i <= sections.count; ++i) {
        CrossSectionRecord& s = sections.section(i);
        std::vector<float>& slots = materials ? s.pt_mat : s.pt_z;
        slots.resize(std::max<std::size_t>({slots.size(), static_cast<std::size_t>(std::max(s.npts, 0)), 1}));
        std::fill(slots.begin(), slots.end(), v);
    }
}

// "Set XS Mat" and "Set XS Z": one value for every sample slot of the sections read so far.
float constantValue(CrossSectionTable& sections, bool materials, const core::ControlFile& file,
                    const core::ControlLineError& onLineError) {
    requireSections(sections, file);
    const float v = numberValue(file, onLineError);
    sayAfterEmptyLine(std::string(materials ? "egc>> - Setting material value for all "
                                            : "egc>> - Setting elevations for all ") +
                      core::AINTEGER(sections.count) + " sections to " + core::AREAL(v));
    fillSlots(sections, materials, v);
    say("   Done.");
    return v;
}

// Carries out the command of a line; false when no keyword of the file takes it.
bool command(EgcSettings& set, EgcTables& t, core::ControlFile& file,
             const core::ControlLineError& onLineError) {
    auto has = [&](std::string_view keyword) { return core::FLAGEXISTS(file.command(), keyword); };
    // A switch or a setting: the last line that gives it holds.
    auto setting = [&](std::string_view key) { file.noteSetting(key); };
    auto switchSetting = [&](std::string_view key, bool& state) {
        if (file.readSwitch(state)) setting(key);
    };
    // The layer of the line into `name`; false when the file named it before: the line is left
    // out (the layer would be read twice).
    std::string name;
    auto layer = [&](std::string_view what) {
        name = file.fileName();
        return file.noteLayer(what, name);
    };
    if (has("Read GIS Branch") || has("Read MI Branch")) {
        if (!layer("Branch layer")) return true;
        layerProjection(set, name);
        ++t.branches.layer_count;
        xs_read_branches(name, t.branches, t.connectors);
    } else if (has("Read GIS XS") || has("Read MI XS")) {
        if (!layer("Cross-section layer")) return true;
        layerProjection(set, name);
        ++t.sections.layer_count;
        xs_read_sections(name, t.sections);
    } else if (has("Read GIS FLC") || has("Read MI FLC")) {
        if (!layer("FLC layer")) return true;
        if (static_cast<int>(set.flcLayers.size()) >= kMaxFlcLayers) {
            file.failAtLine("ERROR - More than " + core::AINTEGER(kMaxFlcLayers) + " FLC files specified.");
        }
        set.flcLayers.push_back(name);
        set.flcLines.push_back(file.namedFile());
    } else if (has("Set XS dx")) {
        requireSections(t.sections, file);
        set.spacing = numberValue(file, onLineError);
        sayAfterEmptyLine("egc>> - Read default xs vertex spacing of " + core::AREAL(set.spacing));
        xs_insert_vertices(t.sections, set.spacing, false, 0.0f);
        set.elevationGrids.clear();
    } else if (has("Set XS Mat")) {
        set.materials = true;
        set.material = constantValue(t.sections, true, file, onLineError);
    } else if (has("Set XS Z")) {
        set.elevation = constantValue(t.sections, false, file, onLineError);
    } else if (has("Read Grid Z")) {
        set.elevationGrids.push_back(xs_sample_grid(file.fileName(), t.sections, false));
    } else if (has("Read Grid Mat")) {
        set.materials = true;
        xs_sample_grid(file.fileName(), t.sections, true);
    } else if (has("Branch Bendiness")) {
        switchSetting("Branch Bendiness", set.bendiness);
    } else if (has("Write XS")) {
        switchSetting("Write XS", set.writeXs);
    } else if (has("Write NWK")) {
        switchSetting("Write NWK", set.writeNwk);
    } else if (has("Output Nwk")) {
        set.outputNwkGiven = true;
        set.outputNwk = textValue(file, onLineError, "network layer");
        setting("Output Nwk");
    } else if (has("Output XS")) {
        set.outputXsGiven = true;
        set.outputXs = textValue(file, onLineError, "cross-section layer");
        setting("Output XS");
    } else if (has("Set XS Buffer Distance")) {
        set.bufferDistance = numberValue(file, onLineError);
        setting("Set XS Buffer Distance");
    } else if (has("FLC per Unit Length")) {
        set.flcPerLength = numberValue(file, onLineError);
        setting("FLC per Unit Length");
    } else if (has("Write Check")) {
        switchSetting("Write Check", set.writeCheck);
    } else {
        return false;
    }
    return true;
}

}  // namespace

void xs_build_network(const std::string& controlFile, const core::ControlLineError& onLineError) {
    EgcSettings set;
    EgcTables t;
    xs_init_sections(t.sections);
    xs_init_branches(t.branches);

    core::sayAfterEmptyLine("Opening input .egc file: " + controlFile);
    // The command file stays open on its unit until the run ends.
    core::ControlFile commands(controlFile, core::OtherLines::warn);
    commands.keepOpenToTheEnd();
    commands.namesLayersOpenedAs(gis::gisInputLayerFile);
    commands.read([&](core::ControlFile& file) { return command(set, t, file, onLineError); });
    if (t.branches.layer_count == 0 && t.sections.layer_count == 0) {
        core::failAfterEmptyLine(
            "ERROR - The .egc file names no cross-section or branch layer.  Name one with \"Read GIS XS == "
            "<layer>\" or \"Read GIS Branch == <layer>\".");
    }

    xs_warn_sections_off_grid(t.sections, set.elevationGrids);
    xs_snap_sections(t.branches, t.sections);
    xs_write_xs_files(t.sections, set.materials, set.writeXs, set.outputXsGiven, set.outputXs);
    if (set.writeXs) xs_write_csv(t.sections, set.materials);
    if (set.writeCheck) {
        set.outputXs = controlFile + "_check.mif";
        xs_write_check(t.sections, set.materials, set.outputXs);
    }
    xs_allocate_network(t.lines, t.branches, t.connectors);
    xs_split_network(t.branches, t.lines, t.connectors);
    for (std::size_t k = 0; k < set.flcLayers.size(); ++k) {
        const core::FileNamingLine namedOn(set.flcLines[k]);
        xs_read_flc(set.flcLayers[k], t.lines);
    }
    if (set.flcPerLength > 0.0f) {
        for (int i = 1; i <= t.lines.count; ++i) t.lines.line(i).Exit_Loss = set.flcPerLength;
    }
    if (set.writeNwk)
        xs_write_nwk_files(t.lines, t.branches, set.bendiness, set.outputNwkGiven, set.outputNwk);
}

}  // namespace gm::network
