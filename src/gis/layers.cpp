// The GIS layer table: the state block, its start-up and per-slot resets, the layer-handle
// checks and the tracking files.
#include "gis/layers.h"

#include "core/exits.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/shp.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/outputs.h"

namespace gm::gis {

namespace {

GisLayerCommon& commonInstance() {
    // The block is built on first use. resetGisCommon assigns new contents into this same object,
    // so references already taken from gisCommon() stay valid.
    static GisLayerCommon common;
    return common;
}

// Prints a limit error on a new console line and ends the run.
[[noreturn]] void limitError(const std::string& text) {
    // Starting a fresh console line keeps the ERROR from being appended to a partly written line.
    platform::console().newline();
    platform::console().line("ERROR - " + text);
    core::EXITS();
}

}  // namespace

GisLayerCommon& gisCommon() { return commonInstance(); }

std::string_view gisSupportContact() { return core::supportContact(); }

// Only the memory state is replaced; tracking files that are open stay open, and their units are
// forgotten.
void resetGisCommon() { commonInstance() = GisLayerCommon{}; }

void gisShouldNotBeHere(std::string_view tag) {
    platform::console().newline();
    platform::console().line("Should not be here [" + std::string(tag) + "] - please contact " +
                             std::string(gisSupportContact()) + ".");
    core::EXITS();
}

int& GisObject::part(int k) {
    // k is checked before the resize, so ir never grows past kMaxGisParts entries.
    if (k < 1 || k > kMaxGisParts) {
        limitError("Part " + core::AINTEGER(k) + " of a GIS object is outside the limit of 1 to " +
                   core::AINTEGER(kMaxGisParts) + " parts.");
    }
    // Storage grows with zeros. part(3) on ir of size 1 makes ir {1, 0, 0} and returns ir[2]; the
    // unset part 2 reads as 0.
    if (static_cast<int>(ir.size()) < k) ir.resize(static_cast<size_t>(k), 0);
    return ir[static_cast<size_t>(k - 1)];
}

void GisVertexBuffer::add(double x, double y) {
    // The check comes before storing, so exactly kMaxGisVertices vertices fit; the 100001st add
    // ends the run.
    if (nVert >= kMaxGisVertices) {
        limitError("More than " + core::AINTEGER(kMaxGisVertices) +
                   " vertices in one GIS object to be written.");
    }
    // After clear() the storage is kept and overwritten in place; it grows one slot at a time only
    // past its largest earlier size.
    if (static_cast<int>(vertX.size()) <= nVert) {
        vertX.resize(static_cast<size_t>(nVert) + 1);
        vertY.resize(static_cast<size_t>(nVert) + 1);
    }
    vertX[static_cast<size_t>(nVert)] = x;
    vertY[static_cast<size_t>(nVert)] = y;
    ++nVert;
}

void GisAttributeDefinition::clear() {
    nField = 0;
    width.clear();
    name.clear();
    type.clear();
}

GisAttributeDefinition& defineAttributes(std::initializer_list<AttributeSpec> attributes) {
    GisAttributeDefinition& d = gisAttributeDefinition();
    d.clear();
    // Every new list starts with record count 0, whatever the previous layer set.
    d.nRecord = 0;
    for (const AttributeSpec& a : attributes) d.add(a.name, a.type, a.width);
    return d;
}

void GisAttributeDefinition::add(std::string_view attrName, std::string_view typeWord, int attrWidth) {
    if (nField >= kMaxGisAttributes) {
        limitError("More than " + core::AINTEGER(kMaxGisAttributes) +
                   " attributes in a GIS layer definition.");
    }
    // Truncating to nField drops any stray entries past the count, so push_back places attribute
    // nField+1 at index nField. With nField 2, the new attribute lands at index 2 and the count
    // becomes 3.
    width.resize(static_cast<size_t>(nField));
    name.resize(static_cast<size_t>(nField));
    type.resize(static_cast<size_t>(nField));
    width.push_back(attrWidth);
    name.emplace_back(core::withoutTrailingBlanks(attrName));
    type.emplace_back(core::withoutTrailingBlanks(typeWord));
    ++nField;
}

void checkGisID(int gisID, std::string_view routine) {
    // A handle below 1 is taken as an internal error and gets the support message. A handle above
    // the table is a limit error.
    if (gisID < 1) {
        platform::console().line("Should not be here " + std::string(routine) +
                                 "[gisID=0] - please contact " + std::string(gisSupportContact()) + ".");
        core::EXITS();
    }
    if (gisID > kMaxGisLayers) {
        limitError("GIS layer ID " + core::AINTEGER(gisID) + " is outside the layer table (1 to " +
                   core::AINTEGER(kMaxGisLayers) + ") [" + std::string(routine) + "].");
    }
}

GisLayerEntry& gisLayer(int gisID, std::string_view routine) {
    checkGisID(gisID, routine);
    // Slot gisID is stored at index gisID-1, so gisID 1 is element 0.
    return gisCommon().GisLayerTable[static_cast<size_t>(gisID - 1)];
}

GisLayerHeader& gisLayerHeader(int gisID, std::string_view routine) {
    checkGisID(gisID, routine);
    return gisCommon().layerHeader[static_cast<size_t>(gisID - 1)];
}

void gisInitialise(int logUnit, std::string_view programName, std::string_view workspacePath,
                   std::string_view inputLayerPath) {
    GisLayerCommon& g = gisCommon();
    g.gisDataLine.clear();
    g.gisDataLineLarge.clear();
    g.gisLogUnit = logUnit;
    for (std::string& line : g.GisMessageBuffer) line.clear();

    // Unlike gisInitialiseLayer, this also clears gisLayerOpen and gisLayerInputIndex in every
    // slot.
    for (GisLayerEntry& slot : g.GisLayerTable) slot = GisLayerEntry{};

    g.mifProjectionRef.clear();
    g.shpProjectionRef.clear();
    g.gisProjectionError = false;
    g.gisSaveDateCheck = false;
    g.gisSaveDateError = false;
    g.gisTabExtension = ".tab";

    std::string workspace = core::TRIMF(workspacePath);
    if (!workspace.empty()) {
        // OPENFREEUNIT fills in the unit, and the four header lines follow at once.
        core::OPENFREEUNIT(g.gisWorkspaceUnit, "O ", workspace + ".wor");
        platform::FileUnit& f = core::unitFile(g.gisWorkspaceUnit);
        f.writeLine("!Workspace");
        f.writeLine("!Version 600");
        f.writeLine("!Charset WindowsLatin1");
        f.writeLine("!Contains GIS input layers from VORMEL simulation " + core::TRIMF(programName));
    } else {
        // A blank path leaves the unit at -1, which gisCloseTrackingFiles skips because it closes
        // only units above 0.
        g.gisWorkspaceUnit = -1;
    }

    std::string inputLayers = core::TRIMF(inputLayerPath);
    if (!inputLayers.empty()) {
        // The two files of the layer take their names together.
        platform::OutputSet files("layer", inputLayers + "_input_layers.mif");
        core::OPENFREEUNIT(g.gisInputLayersMifUnit, "O ", inputLayers + "_input_layers.mif");
        core::OPENFREEUNIT(g.gisInputLayersMidUnit, "O ", inputLayers + "_input_layers.mid");
        files.seal();
        platform::FileUnit& f = core::unitFile(g.gisInputLayersMifUnit);
        // The table header declares three columns and ends with the Data line; each input layer is
        // then written as an entry of ID, Open_ID and Layer.
        for (const char* line : {"Version 300", "Charset \"WindowsLatin1\"", "Delimiter \",\"", "Columns 3",
                                 "  ID Integer", "  Open_ID Integer", "  Layer Char(254)", "Data", ""}) {
            f.writeLine(line);
        }
    } else {
        // Both units are set to -1 together, since gisCloseTrackingFiles checks only the .mif unit
        // before closing both.
        g.gisInputLayersMifUnit = -1;
        g.gisInputLayersMidUnit = -1;
    }

    // A new run tracks its layers afresh and says WARNING 0317 again when it reaches the limit.
    g.gisInputLayerCount = 0;
    g.gisInputLayerLimitSaid = false;
    g.InputLayerList.clear();

    // Headers and shapefile tables are reset last, after the tracking files are opened.
    for (GisLayerHeader& header : g.layerHeader) header = GisLayerHeader{};
    resetShapefileTables();
}

void gisInitialiseLayer(int gisID) {
    GisLayerEntry& slot = gisLayer(gisID, "gisInitialiseLayer");
    slot.gisLayerFormat = kGisFormatFree;
    slot.gisLayerName.clear();
    // Clearing end of data keeps a reused slot from looking already exhausted to the object loop.
    slot.gisEndOfData = false;
    slot.gisObjectsTyped = 0;
    slot.gisLayerOutput = false;
    gisLayerHeader(gisID, "gisInitialiseLayer") = GisLayerHeader{};
    resetShapefileSlot(gisID);
}

void gisObjectInitialise(GisObject& object) {
    object.none = object.point = object.line = object.pline = object.plineMultiple = false;
    object.region = object.ellipse = object.rect = object.roundRect = object.arc = false;
    object.center = object.text = object.multiPoint = false;
    object.itemCount = 1;
    object.nr = 1;
    // Only part 1 is reset. Entries ir[1] onward and their storage keep their earlier values.
    object.part(1) = 1;
    object.keyword.clear();
}

void gisCloseTrackingFiles(int /*unused*/) {
    GisLayerCommon& g = gisCommon();
    if (g.gisWorkspaceUnit > 0) core::CLOSER(g.gisWorkspaceUnit);
    if (g.gisInputLayersMifUnit > 0) {
        // The .mid unit is closed under the .mif test because gisInitialise opens both or neither.
        core::CLOSER(g.gisInputLayersMifUnit);
        core::CLOSER(g.gisInputLayersMidUnit);
    }
}

}  // namespace gm::gis
