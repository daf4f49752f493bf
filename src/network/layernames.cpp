#include "network/layernames.h"

#include <map>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/layers.h"
#include "platform/files.h"

namespace gm::network {

std::string outputLayerName(std::string_view path, std::string_view newStart,
                            std::initializer_list<PrefixRule> rules) {
    const std::string e = core::FILENAMEEXT(path);
    std::string rest;
    bool matched = false;
    for (const PrefixRule& r : rules) {
        if (core::ASAME(std::string_view(e).substr(0, r.tested), r.prefix)) {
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

// The files of a layer name: a MIF/MID pair (".mif", ".mid" or no extension), or the files of a
// shapefile set (the set's letter added to the name of an output layer).
std::vector<std::string> layerFiles(std::string_view name, char outputLetter) {
    const std::string trimmed = core::TRIMF(name);
    const std::string ext = core::FILEEXT(trimmed);
    const bool mifExt = core::ASAME(ext, ".mif") || core::ASAME(ext, ".mid");
    const std::string base =
        (mifExt || core::ASAME(ext, ".shp")) ? core::TRIMF(core::FILENAMEPATH(trimmed)) : trimmed;
    if (core::ASAME(ext, ".shp")) {
        const std::string set = outputLetter ? base + "_" + outputLetter : base;
        return {set + ".shp", set + ".shx", set + ".dbf", set + ".prj"};
    }
    return {base + ".mif", base + ".mid"};
}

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
    const std::string file = platform::osPath(layerFiles(name, 'L').front());
    const auto [at, fresh] = writtenLayers().what.emplace(file, std::string(what));
    if (fresh) return;
    core::sayAfterEmptyLine("WARNING - The " + std::string(what) + " layer " + core::TRIMF(name) +
                            " replaces the " + at->second +
                            " layer written to the same file earlier in this run.");
    at->second = std::string(what);
}

void refuseOversizedObject(int vertices, std::string_view object, std::string_view layerName) {
    if (vertices <= gis::kMaxGisVertices) return;
    core::sayAfterEmptyLine("ERROR - " + std::string(object) + " of layer " + core::TRIMF(layerName) +
                            " has " + core::AINTEGER(vertices) +
                            " vertices; an object of a layer written holds at most " +
                            core::AINTEGER(gis::kMaxGisVertices) + ".");
    core::EXITS();
}

void refuseReplacingInputLayer(std::string_view outputName, char geometryLetter, std::string_view what) {
    for (const std::string& out : layerFiles(outputName, geometryLetter)) {
        platform::FileIdentity outId;
        if (!platform::fileIdentity(platform::osPath(out), outId)) continue;
        for (const std::string& input : gis::gisCommon().InputLayerList) {
            for (const std::string& in : layerFiles(input, 0)) {
                platform::FileIdentity inId;
                if (platform::fileIdentity(platform::osPath(in), inId) && inId == outId) {
                    core::sayAfterEmptyLine("ERROR - The " + std::string(what) + " layer " +
                                            core::TRIMF(outputName) + " would replace the input layer " +
                                            input +
                                            ".  Rename the input layer or choose another output name.");
                    core::EXITS();
                }
            }
        }
    }
}

}  // namespace gm::network
