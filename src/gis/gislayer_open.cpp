// Opening and closing GIS layers.
#include "gis/gislayer_open.h"

#include <optional>
#include <string>

#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/dbf.h"
#include "gis/layerformat.h"
#include "gis/layers.h"
#include "gis/mifreader.h"
#include "gis/shp.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/os_paths.h"
#include "platform/outputs.h"

namespace gm::gis {

namespace {

// A mode code as two characters ("I" is "I ").
std::string modeCode(std::string_view mode) {
    // Takes at most the first two characters and pads with blanks to two, so "I" and "I " both
    // give "I ", "Input" gives "In", and an empty mode gives two blanks, which gisOpenLayer treats
    // as neither input nor output.
    std::string m(mode.substr(0, 2));
    m.resize(2, ' ');
    return m;
}

// A line on the console and, when there is one, in the GIS log.
void consoleAndLog(std::string_view text) {
    platform::console().line(text);
    core::logLine(gisCommon().gisLogUnit, text);
}

// An empty line (or the end of an open console line) and then a line, on both.
void consoleAndLogAfterBreak(std::string_view text) {
    // newline ends any console line still open so the message starts on its own line, and the log
    // gets an empty line to match.
    platform::console().newline();
    core::logLine(gisCommon().gisLogUnit, "");
    consoleAndLog(text);
}

// Records an input layer in the input-layer list and the tracking files; returns its index.
int trackInputLayer(std::string_view fileName, int slot) {
    GisLayerCommon& g = gisCommon();
    // The full path is preferred, and the name as given is used when it comes back empty. The list
    // stores and compares FILENAMEPATH of it, and the extension is added back only in the lines
    // written to the tracking files.
    std::string path = platform::fullPath(fileName);
    path = core::FILENAMEPATH(path.empty() ? std::string(fileName) : path);
    // Indexes run from 1. The loop is also bounded by the vector's size, because the count is held
    // at kMaxInputLayers once the list stops growing. A layer already listed gets its old index
    // back and writes nothing again.
    for (int i = 1; i <= g.gisInputLayerCount && i <= static_cast<int>(g.InputLayerList.size()); ++i) {
        if (core::ASAME(g.InputLayerList[static_cast<std::size_t>(i - 1)], path)) return i;
    }
    const std::string extension = core::FILEEXT(fileName);
    // The count is raised before the limit test, so a new layer is stored only while the raised
    // count stays below kMaxInputLayers.
    ++g.gisInputLayerCount;
    if (g.gisInputLayerCount < kMaxInputLayers) {
        // Resizing to the count keeps list entry i-1 as layer index i.
        g.InputLayerList.resize(static_cast<std::size_t>(g.gisInputLayerCount));
        g.InputLayerList.back() = path;
        // A positive workspace unit means a workspace file is open. A .mif/.mid layer with a .tab
        // beside it becomes an Open Table line, and any other layer becomes a line starting with
        // "!".
        if (g.gisWorkspaceUnit > 0) {
            std::string line;
            // Matches ".mif" and ".mid" (any extension starting ".mi"). A shorter extension such
            // as ".m" compares unequal.
            if (extension.compare(0, 3, ".mi") == 0) {
                const std::string table = path + ".tab";
                if (platform::fileExists(table)) {
                    line = "Open Table \"" + table + "\"";
                } else {
                    line = "! .mif/.mid Layer with no .tab Layer \"" + path + extension + "\"";
                }
            } else {
                line = "! Non-MapInfo .tab Layer \"" + path + extension + "\"";
            }
            core::unitFile(g.gisWorkspaceUnit).writeLine(line);
        }
    } else {
        // Once in a run: every later new layer is beyond the limit too.
        if (!g.gisInputLayerLimitSaid) {
            gisReport(
                "WARNING 0317 - Exceeded limit of input GIS layers that can be tracked (layer referencing "
                "may "
                "not be complete).",
                0);
        }
        g.gisInputLayerLimitSaid = true;
        // Holds the count at the limit, so every later new layer returns kMaxInputLayers as its
        // index.
        g.gisInputLayerCount = kMaxInputLayers;
    }
    // The tracking pair stays in step: each new layer adds one "none" object to the .mif and one
    // record to the .mid, so object k matches record k. The record holds the index and slot in
    // width-5 fields and the quoted file name. This runs beyond the limit too, with the held
    // index. Only the .mif unit is tested before both are written.
    if (g.gisInputLayersMifUnit > 0) {
        core::unitFile(g.gisInputLayersMifUnit).writeLine("none");
        core::unitFile(g.gisInputLayersMidUnit)
            .writeLine(core::formatInteger(g.gisInputLayerCount, 5) + "," + core::formatInteger(slot, 5) +
                       ", \"" + path + extension + "\"");
    }
    return g.gisInputLayerCount;
}

// The format code of an extension, kGisFormatFree for one the opener refuses.
int formatOfExtension(std::string_view extension, bool allowDbfCsv) {
    // The extension is trimmed first. No extension counts as MapInfo, with the layer named by its
    // base. A .dbf goes to the shapefile reader and a .csv gets its own code, both only with
    // allowDbfCsv.
    const std::string ext = core::TRIMF(extension);
    if (ext == ".mif" || ext == ".mid" || ext.empty()) return kGisFormatMif;
    if (ext == ".shp" || (ext == ".dbf" && allowDbfCsv)) return kGisFormatShp;
    if (ext == ".csv" && allowDbfCsv) return kGisFormatCsv;
    return kGisFormatFree;
}

}  // namespace

int gisFileType(std::string_view extension, bool allowDbfCsv) {
    const int format = formatOfExtension(extension, allowDbfCsv);
    // gisFatal ends the run, so the return is reached only for an accepted format.
    if (format == kGisFormatFree)
        gisFatal("ERROR 0252 - " + core::TRIMF(extension) + " is not a supported GIS file format.");
    return format;
}

std::string gisInputLayerFile(std::string_view fileName) {
    const std::string name = core::TRIMF(fileName);
    // Uses the opener's rule with allowDbfCsv off, so a .dbf or .csv name falls to the default and
    // comes back as given.
    switch (formatOfExtension(core::FILEEXT(name), false)) {
        case kGisFormatMif: return mifInputFile(name);
        case kGisFormatShp: return shpInputFile(name);
        default: return name;
    }
}

int gisOpenLayer(std::string_view fileName, std::string_view geometryLetters, std::string_view mode,
                 bool allowDbfCsv, const core::LayerCharset& charset) {
    GisLayerCommon& g = gisCommon();
    const std::string name = core::TRIMF(fileName);
    consoleAndLog("Opening GIS Layer: " + name);

    int slot = 0;
    // Slots count from 1, and the lowest slot not open is taken, so a slot freed by gisCloseLayer
    // is reused first.
    for (int i = 1; i <= kMaxGisLayers; ++i) {
        if (!g.GisLayerTable[static_cast<std::size_t>(i - 1)].gisLayerOpen) {
            slot = i;
            break;
        }
    }
    if (slot == 0) {
        gisFatal("ERROR 0251 - Cannot have more than " + core::AINTEGER(kMaxGisLayers) +
                 " GIS layers open at once.");
    }
    consoleAndLog("GIS Layer assigned ID of " + core::AINTEGER(slot));

    gisInitialiseLayer(slot);  // also resets the slot's shapefile sets and .dbf tables
    GisLayerEntry& layer = gisLayer(slot, "gisOpenLayer");
    GisLayerHeader& header = gisLayerHeader(slot, "gisOpenLayer");
    // A refused extension ends the run here, before any file is opened or the input list changes.
    layer.gisLayerFormat = gisFileType(core::FILEEXT(name), allowDbfCsv);

    const std::string code = modeCode(mode);
    // An input layer enters the input list and tracking files before its files are opened, so it
    // stays listed even when the open returns false. Any other code is an internal error.
    if (code == "I ") {
        layer.gisLayerOutput = false;
        layer.gisLayerInputIndex = trackInputLayer(name, slot);
    } else if (code == "O ") {
        layer.gisLayerOutput = true;
        // Only an output layer takes the caller's charset. For an input layer the charset is left
        // for readHeader to set.
        header.charset = charset;
    } else {
        gisShouldNotBeHere("OpenGIS");
    }

    // The files of an output layer replace the earlier layer together, once all are closed.
    std::optional<platform::OutputSet> files;
    if (layer.gisLayerOutput) files.emplace("layer", name);
    int result = slot;
    // A .csv is reached only with allowDbfCsv. It is opened as the .mid alone with no .mif unit,
    // and the slot is then marked MapInfo. MifFormat serves it from then on, and its objectType
    // reports end of data at once for a .mif unit of 0.
    if (layer.gisLayerFormat == kGisFormatCsv) {
        // A comma-separated attribute table: read as the .mid part of a MapInfo layer.
        header.mifUnit = 0;
        core::OPENFREEUNIT(header.midUnit, code, name);
        layer.gisLayerFormat = kGisFormatMif;
    } else if (!layerFormat(layer, "gisOpenLayer").open(slot, name, code, geometryLetters, allowDbfCsv)) {
        result = 0;
    }

    // Sealed on both outcomes, after every file of the output is opened.
    if (files) files->seal();
    if (result != 0) {
        // Only a successful open marks the slot open and names it. A failed one resets the format
        // to free, so layerFormat refuses the slot until it is opened again.
        layer.gisLayerOpen = true;
        layer.gisLayerName = name;
    } else {
        layer.gisLayerFormat = kGisFormatFree;
    }
    return result;
}

void gisCloseLayer(int& gisID) {
    // A previous close leaves the id at 0, so closing twice only prints this check line.
    if (gisID <= 0) {
        consoleAndLog("SOFTWARE CHECK - Trying to close a GIS Layer that's not open.  Please contact " +
                      std::string(gisSupportContact()) + ".");
        return;
    }
    GisLayerEntry& layer = gisLayer(gisID, "gisCloseLayer");
    consoleAndLogAfterBreak("Closing GIS Layer " + core::AINTEGER(gisID) + " [" + layer.gisLayerName +
                            "]...");
    // gisWriteEoF runs for an output layer while its units are still open, before the format
    // closes them.
    if (layer.gisLayerOutput) gisWriteEoF(gisID);
    layerFormat(layer, "gisCloseLayer").close(gisID);
    layer.gisLayerOpen = false;
    layer.gisEndOfData = true;
    layer.gisLayerOutput = false;
    layer.gisLayerFormat = kGisFormatFree;
    // Zeroing the caller's id makes any later close of it only print the check line.
    gisID = 0;
}

void gisCloseAllLayers(bool& anyClosed) {
    consoleAndLogAfterBreak("Closing any unclosed GIS layers...");
    anyClosed = false;
    for (int i = 1; i <= kMaxGisLayers; ++i) {
        if (gisCommon().GisLayerTable[static_cast<std::size_t>(i - 1)].gisLayerOpen) {
            // A copy is passed because gisCloseLayer zeroes the id it is given; passing i would
            // reset the loop counter.
            int id = i;
            gisCloseLayer(id);
            anyClosed = true;
        }
    }
    // Ends with an empty line on both outputs, whether or not anything was closed.
    platform::console().newline();
    core::logLine(gisCommon().gisLogUnit, "");
}

std::vector<std::string> layerFileNames(std::string_view name, char outputLetter) {
    const std::string trimmed = core::TRIMF(name);
    const std::string ext = core::FILEEXT(trimmed);
    const bool mifExt = core::ASAME(ext, ".mif") || core::ASAME(ext, ".mid");
    // Only .mif, .mid and .shp names lose their extension; any other name is used whole as the
    // base and gets the MIF/MID pair. Example: "roads.shp" with 'L' gives roads_L.shp, .shx, .dbf,
    // .prj and .cpg, while "roads" gives roads.mif and roads.mid.
    const std::string base =
        (mifExt || core::ASAME(ext, ".shp")) ? core::TRIMF(core::FILENAMEPATH(trimmed)) : trimmed;
    if (core::ASAME(ext, ".shp")) {
        // An outputLetter of 0 adds no suffix, which is how an input set is named.
        const std::string set = outputLetter ? base + "_" + outputLetter : base;
        return {set + ".shp", set + ".shx", set + ".dbf", set + ".prj", set + ".cpg"};
    }
    return {base + ".mif", base + ".mid"};
}

void refuseReplacingInputLayer(std::string_view outputName, char geometryLetter, std::string_view what) {
    // Each output file that already exists is compared by file identity, not by name, with every
    // file of every listed input layer, so two names reaching one file are still caught. Output
    // files that do not exist yet are skipped, since they cannot replace anything.
    for (const std::string& out : layerFileNames(outputName, geometryLetter)) {
        platform::FileIdentity outId;
        if (!platform::fileIdentity(platform::osPath(out), outId)) continue;
        for (const std::string& input : gisCommon().InputLayerList) {
            for (const std::string& in : layerFileNames(input, 0)) {
                platform::FileIdentity inId;
                if (platform::fileIdentity(platform::osPath(in), inId) && inId == outId) {
                    core::sayAfterEmptyLine("ERROR - The " + std::string(what) + " layer " +
                                            core::TRIMF(outputName) + " would replace the input layer " +
                                            input +
                                            ".  Rename the input layer or choose another output name.");
                    // The first match ends the run, before the output is opened.
                    core::EXITS();
                }
            }
        }
    }
}

}  // namespace gm::gis
