// Damages: the damages layer (MIF, or the point and region shapefile sets) and the CSV table.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/charsets.h"
#include "core/csv.h"
#include "core/exits.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "hydrology/damages.h"
#include "platform/files.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

namespace {

// Characters of an attribute name that a MIF layer keeps, and a shapefile's .dbf.
constexpr std::size_t kMifNameChars = 32;
constexpr std::size_t kDbfNameChars = 10;

}  // namespace

std::vector<std::string> damageAttributeNames(const DamageResultList& results, std::size_t stored) {
    std::unordered_set<std::string> used;
    auto key = [&](const std::string& name) { return core::UPPERCASE(name.substr(0, stored)); };
    for (const char* fixed : {"Prop_Type", "Prop_ID", "FFL", "Multiplier", "AAD"}) used.insert(key(fixed));
    std::vector<std::string> names;
    for (int r = 1; r <= results.nRes; ++r) {
        std::string name = core::CLEANATTRIBUTENAME(
            "Dmg_" + core::arealInFull(results.results[std::size_t(r - 1)].aep) + "AEP");
        // Cut only where no layer keeps more; a .dbf keeps its own first 10.
        if (name.size() > kMifNameChars) name.resize(kMifNameChars);
        if (!used.insert(key(name)).second) {
            std::string unique;
            for (int k = 2;; ++k) {  // bounded by the number of names given out
                const std::string suffix = std::string(1, '_').append(core::AINTEGER(k));
                unique = name.substr(0, std::min(name.size(), stored - suffix.size())) + suffix;
                if (used.insert(key(unique)).second) break;
            }
            sayAfterEmptyLine("WARNING - Damage attribute name " + name.substr(0, stored) +
                              " is already used; the damages of results grid " + core::AINTEGER(r) +
                              " are written as " + unique);
            name = unique;
        }
        names.push_back(name);
    }
    return names;
}

namespace {

// The numbers of a building's record in order: floor level, multiplier, the damage of each
// result, the average annual damage.
template <class Each>
void forEachNumber(const Building& bd, Each&& each) {
    each(bd.floorLevel);
    each(bd.multiplier);
    for (const float d : bd.damage) each(d);
    each(bd.aad);
}

// The width of each number column: its widest value as the records write it.
std::vector<int> damageNumberWidths(const BuildingList& list, int nResults) {
    std::vector<int> widths(std::size_t(nResults > 0 ? nResults : 0) + 3, 0);
    for (int b = 1; b <= list.nBuildings; ++b) {
        std::size_t k = 0;
        forEachNumber(list.buildings[std::size_t(b - 1)], [&](float v) {
            if (k < widths.size()) widths[k] = std::max(widths[k], int(core::arealInFull(v).size()));
            ++k;
        });
    }
    return widths;
}

}  // namespace

std::string damageDataLine(const BuildingList& list, int b, const DamageCurveList& curves, bool inUtf8) {
    const Building& bd = list.buildings[std::size_t(b - 1)];
    const std::size_t layer = std::size_t(bd.layer - 1);
    const std::string& curve = curves.curves[std::size_t(bd.curve - 1)].name;
    std::string line;
    if (inUtf8) {
        const core::LayerCharset noneDeclared;  // the curve file's
        const core::LayerCharset& ids =
            layer < list.layers.size() ? list.layers[layer].charset : noneDeclared;
        line = core::csvQuotedText(curve, noneDeclared) + "," + core::csvQuotedText(bd.propertyId, ids);
    } else {
        line = core::quoted(curve) + "," + core::quoted(bd.propertyId);
    }
    forEachNumber(bd, [&line](float v) {
        line.push_back(',');
        line.append(core::arealInFull(v));
    });
    return line;
}

void dmg_write_gis(const std::string& layerName, const std::string& csvName, const BuildingList& list,
                   const DamageResultList& results, const DamageCurveList& curves) {
    say("Writing building damages data to GIS...");
    // Each number column as wide as its widest value, so that no value is cut in a .dbf.
    const std::vector<int> widths = damageNumberWidths(list, results.nRes);
    gis::GisAttributeDefinition& def = gis::defineAttributes({{"Prop_Type", "Char", 100},
                                                              {"Prop_ID", "Char", 100},
                                                              {"FFL", "Float", widths[0]},
                                                              {"Multiplier", "Float", widths[1]}});
    std::string header = "Property Type,Property ID, Floor Level, Multiplier";
    const bool shapefile = core::FILEEXT(layerName) == ".shp";
    const std::vector<std::string> names =
        damageAttributeNames(results, shapefile ? kDbfNameChars : kMifNameChars);
    for (int r = 1; r <= results.nRes; ++r) {
        def.add(names[std::size_t(r - 1)], "Float", widths[std::size_t(r + 1)]);
        header += ",Damages " + core::arealdInFull(results.results[std::size_t(r - 1)].aep, 3) + " AEP (%)";
    }
    def.add("AAD", "Float", widths.back());
    header += ",Average Annual Damage";

    // Every file the two outputs write is checked before any is opened, so a refused one
    // leaves nothing half written.
    const std::string base = core::FILENAMEPATH(layerName);
    std::vector<std::string> outputs{csvName};
    if (shapefile) {
        for (const char* set : {"_P", "_R"}) {
            for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
                outputs.push_back(base + set + ext);
        }
    } else {
        outputs.push_back(base + ".mif");
        outputs.push_back(base + ".mid");
    }
    for (const std::string& name : outputs) core::refuseReplacingInput(name);

    int gisID = gis::gisOpenLayer(layerName, "PR", "O ", false, list.charset);
    gis::gisWriteHeader(gisID);
    gis::GisObject& object = gis::gisO_();
    gis::gisObjectInitialise(object);
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", csvName);
    platform::FileUnit& table = core::unitFile(unit);
    table.writeLine(core::withoutTrailingBlanks(header));

    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    for (int b = 1; b <= list.nBuildings; ++b) {
        const Building& bd = list.buildings[std::size_t(b - 1)];
        const auto xs = list.vertX(bd);
        const auto ys = list.vertY(bd);
        vb.clear();
        // The kind flag stays set for the record too: a shapefile record goes to the table of
        // the object's set.
        if (bd.kind == 1) {
            object.point = true;
            vb.add(xs[0], ys[0]);
        } else if (bd.kind == 2) {
            object.region = true;
            for (int i = 1; i <= bd.nVert - 1; ++i) vb.add(xs[std::size_t(i - 1)], ys[std::size_t(i - 1)]);
        } else {
            core::failAfterEmptyLine("ERROR - Should not be here: dmg_write_gis[a]");
        }
        gis::gisWriteObject(gisID, object);
        std::string& line = gis::gisDataLine();
        line = damageDataLine(list, b, curves);
        table.writeLine(damageDataLine(list, b, curves, true));
        gis::gisWriteRecord(gisID, object);
        object.point = false;
        object.region = false;
    }
    sayAfterEmptyLine(" Finished write building damages data.");
    gis::gisCloseLayer(gisID);
    core::CLOSER(unit);
}

void damagesOutputNames(const std::string& firstLayer, const std::string& outName, std::string& layerName,
                        std::string& csvName) {
    auto ext10 = [](std::string_view path) {
        std::string e = core::FILEEXT(path);
        if (e.size() > 10) e.resize(10);
        return e;
    };
    const std::string layerExt = ext10(firstLayer);
    // The names may come from the control file: a control character in them becomes "_".
    auto settled = [](std::string& name) {
        const std::string safe = core::dataName(name, '_');
        if (safe == name) return;
        sayAfterEmptyLine("WARNING - The output name " + name +
                          " holds a control character; it is written as " + safe + ".");
        name = safe;
    };
    if (outName.empty()) {
        const std::string base = core::TRIMF(core::FILENAMEPATH(core::TRIMF(firstLayer)));
        layerName = base + "_Damages" + layerExt;
        csvName = base + "_Damages.csv";
        settled(layerName);
        settled(csvName);
        return;
    }
    const std::string out = core::TRIMF(outName);
    const std::string outExt = ext10(out);
    if (outExt == ".mif" || outExt == ".shp") {
        layerName = out;
        csvName = core::TRIMF(core::FILENAMEPATH(out)) + ".csv";
    } else if (outExt == ".csv") {
        layerName = out + layerExt;
        csvName = out;
    } else {
        layerName = out + layerExt;
        csvName = out + ".csv";
    }
    settled(layerName);
    settled(csvName);
}

}  // namespace gm::hydrology
