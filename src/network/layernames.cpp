/*
 * Builds output layer names from an input path and keeps a record of the layer files written, so a
 * second write to one file is reported. The record is a function-local static, so it lasts until
 * resetWrittenLayers clears it.
 */
#include "network/layernames.h"

#include <map>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "platform/files.h"

namespace gm::network {

std::string outputLayerName(std::string_view path, std::string_view newStart,
                            std::initializer_list<PrefixRule> rules) {
    const std::string e = core::FILENAMEEXT(path);
    std::string rest;
    bool matched = false;
    // Rules are tried in the order given and the first match wins, so listing 1d_branches before
    // 1d_br keeps "1d_branches_river.shp" from leaving "anches_river.shp".
    for (const PrefixRule& r : rules) {
        if (core::ASAME(std::string_view(e).substr(0, r.tested), r.prefix)) {
            // When E is no longer than the tested length the rest is empty; with tested 11,
            // "1d_branches_river.shp" leaves "_river.shp", so the name is the folder, "1d_nwk" and
            // "_river.shp".
            rest = e.size() > r.tested ? e.substr(r.tested) : std::string();
            matched = true;
            break;
        }
    }
    if (!matched) rest = core::FILENAME(path);
    std::string name(core::withoutTrailingBlanks(core::FILEFOLDERPATH(path)));
    name += newStart;
    name += core::withoutTrailingBlanks(rest);
    return name;
}

namespace {

// The layers written in the run: the first file of each layer and what was written there last.
struct WrittenLayers {
    std::map<std::string, std::string> what;
};

WrittenLayers& writtenLayers() {
    static WrittenLayers state;
    return state;
}

}  // namespace

void resetWrittenLayers() { writtenLayers() = WrittenLayers{}; }

void noteLayerWritten(std::string_view name, std::string_view what) {
    // Keyed by the OS path of the layer's first file, so two names that reach the same file count
    // as one layer.
    const std::string file = platform::osPath(gis::layerFileNames(name, 'L').front());
    const auto [at, fresh] = writtenLayers().what.emplace(file, std::string(what));
    if (fresh) return;
    core::sayAfterEmptyLine("WARNING - The " + std::string(what) + " layer " + core::TRIMF(name) +
                            " replaces the " + at->second +
                            " layer written to the same file earlier in this run.");
    at->second = std::string(what);
}

void refuseOversizedObject(int vertices, std::string_view object, std::string_view layerName) {
    // A count equal to kMaxGisVertices still fits.
    if (vertices <= gis::kMaxGisVertices) return;
    core::sayAfterEmptyLine("ERROR - " + std::string(object) + " of layer " + core::TRIMF(layerName) +
                            " has " + core::AINTEGER(vertices) +
                            " vertices; an object of a layer written holds at most " +
                            core::AINTEGER(gis::kMaxGisVertices) + ".");
    core::EXITS();
}

}  // namespace gm::network
