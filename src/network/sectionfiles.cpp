/*
 * Writes the sampled sections as one table per section (chainage, elevation and optionally
 * material) and as a point check layer. xs_write_csv makes each table's file name from the section
 * name in UTF-8 and refuses names that would leave the layer's folder. It joins the name to that
 * folder, warns through TableFiles when two sections reach the same path, and writes the table
 * with writeSectionTable. Chainage adds up the straight distances between consecutive sample
 * points, and numbers go in 8-character fields unless they need more room.
 */
#include "network/sectionfiles.h"

#include <cmath>

#include "core/charsets.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "core/units.h"
#include "geometry/geometry.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "network/layernames.h"
#include "platform/dirs.h"
#include "platform/files.h"

namespace gm::network {
namespace {

constexpr int kField = 8;

// Rounds or truncates a material to a whole number: NaN gives 0 and out-of-range values are
// clamped. For example, 3.6 gives 4 when rounded, 3 when truncated, and 1e12 gives 2147483647.
std::int32_t wholeNumber(float v, MaterialWhole whole) {
    const double w = whole == MaterialWhole::nearest ? std::round(static_cast<double>(v))
                                                     : std::trunc(static_cast<double>(v));
    if (std::isnan(w)) return 0;
    if (w >= 2147483647.0) return 2147483647;
    if (w <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(w);
}

// A number in its 8-character field, or in full when it does not fit.
void realField(std::string& out, double v) { core::appendFixedOrFull(out, v, kField, 3); }
void integerField(std::string& out, std::int32_t v) { core::appendIntegerOrFull(out, v, kField); }

// A point without a value writes the no-value marker through z() and mat().
void tableLine(std::string& out, double chainage, const CrossSectionRecord& s, int j, bool materials,
               MaterialWhole whole) {
    out.clear();
    realField(out, chainage);
    out += ',';
    realField(out, s.z(j));
    if (materials) {
        out += ',';
        integerField(out, wholeNumber(s.mat(j), whole));
    }
}

}  // namespace

std::string sectionTableName(const CrossSectionRecord& section) {
    return core::textInUtf8(core::withoutTrailingBlanks(section.name), section.source_charset);
}

// Refuses an empty name, a name starting with a slash or backslash, a second character of ':', and
// any part between separators that TRIMF makes "..". For example, "a/../b" is refused while
// "a/..b" is kept.
bool tableStaysInside(std::string_view name, int section) {
    const std::string_view trimmed = core::withoutTrailingBlanks(name);
    bool inside = !trimmed.empty() && trimmed.front() != '/' && trimmed.front() != '\\' &&
                  !(trimmed.size() >= 2 && trimmed[1] == ':');
    for (std::size_t start = 0; inside && start <= trimmed.size();) {
        std::size_t end = trimmed.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = trimmed.size();
        if (core::TRIMF(trimmed.substr(start, end - start)) == "..") inside = false;
        start = end + 1;
    }
    if (!inside) {
        core::sayAfterEmptyLine("WARNING - The table of cross-section " + core::AINTEGER(section) + " (" +
                                std::string(trimmed) +
                                ") would lie outside the folder of its layer; it is not written.");
    }
    return inside;
}

void TableFiles::note(const std::string& path, int section) {
    // Paths are compared in OS form; the first section keeps the entry, and each later section on
    // the same key only warns.
    const std::string key = platform::osPath(path);
    const auto [at, fresh] = seen_.emplace(key, section);
    if (fresh) return;
    core::sayAfterEmptyLine("WARNING - Cross-sections " + core::AINTEGER(at->second) + " and " +
                            core::AINTEGER(section) + " write the same table " + path +
                            "; the later replaces the earlier.");
}

void writeSectionTable(const std::string& path, const CrossSectionRecord& s, bool materials,
                       MaterialWhole whole) {
    // The table's folder is created when it does not exist.
    const std::string folder = core::FILEFOLDERPATH(path);
    if (!core::BLANK(folder) && !platform::folderExists(platform::osPath(folder)))
        platform::createFolders(platform::osPath(folder));
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", path);
    platform::FileUnit& file = core::unitFile(unit);
    file.writeLine(materials ? "\"Chainage\",\"Z\",\"Mat\"" : "\"Chainage\",\"Z\"");
    std::string line;
    // Point 1 is always written at chainage 0, even for a section without sample points, where z()
    // gives the no-value marker.
    tableLine(line, 0.0, s, 1, materials, whole);
    file.writeLine(line);
    double chainage = 0.0;
    for (int j = 2; j <= s.npts; ++j) {
        const std::size_t a = static_cast<std::size_t>(j - 2), b = static_cast<std::size_t>(j - 1);
        // Chainage accumulates straight segment lengths. For example, points (0,0), (3,4) and
        // (3,10) give 0, 5 and 11.
        chainage += geometry::DISTANCE_8(s.pt_x[a], s.pt_y[a], s.pt_x[b], s.pt_y[b]);
        tableLine(line, chainage, s, j, materials, whole);
        file.writeLine(line);
    }
    core::CLOSER(unit);
}

void xs_write_csv(const CrossSectionTable& table, bool materials) {
    TableFiles files;
    for (int i = 1; i <= table.count; ++i) {
        const CrossSectionRecord& s = table.section(i);
        if (!s.extract_tf) continue;
        const std::string name = sectionTableName(s);
        if (!tableStaysInside(name, i)) continue;
        const std::string path =
            core::TRIMF(std::string(core::withoutTrailingBlanks(table.folderOf(s.layer_index))) + name);
        files.note(path, i);
        core::sayAfterEmptyLine("Writing cross-section data to: " + name);
        // Tables always round materials to the nearest whole number.
        writeSectionTable(path, s, materials, MaterialWhole::nearest);
    }
}

void xs_write_check(const CrossSectionTable& table, bool materials, std::string_view layerFile) {
    core::sayAfterEmptyLine("Writing GIS check file.");
    gis::GisAttributeDefinition& d = gis::defineAttributes({{"Source", "Char", 50}, {"Z", "Float", 0}});
    if (materials) d.add("Mat", "Integer", 0);
    gis::refuseReplacingInputLayer(layerFile, 'P', "check");
    noteLayerWritten(layerFile, "check");
    // The check layer takes the character set of layer 1 for every section.
    int gisID = gis::gisOpenLayer(layerFile, "P", "O ", false, table.charsetOf(1));
    gis::gisWriteHeader(gisID);
    gis::GisObject& object = gis::gisO_();
    gis::gisObjectInitialise(object);
    object.point = true;
    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    for (int i = 1; i <= table.count; ++i) {
        const CrossSectionRecord& s = table.section(i);
        const std::string source = core::quoted(s.name);
        // Every section is written, extracted or not, as one point object per sample point; a
        // section without sample points writes none.
        for (int j = 1; j <= s.npts; ++j) {
            vb.clear();
            vb.add(s.pt_x[static_cast<std::size_t>(j - 1)], s.pt_y[static_cast<std::size_t>(j - 1)]);
            gis::gisWriteObject(gisID, object);
            std::string& line = gis::gisDataLine();
            // The elevation is written in full, not in a fixed field.
            line = source + ",\"" + core::arealInFull(s.z(j)) + "\"";
            if (materials)
                line += ",\"" + core::AINTEGER(wholeNumber(s.mat(j), MaterialWhole::nearest)) + "\"";
            gis::gisWriteRecord(gisID, object);
        }
    }
    gis::gisCloseLayer(gisID);
    // gisO_() hands out a shared object, so its point flag is cleared again once the layer is
    // closed.
    object.point = false;
    core::sayAfterEmptyLine("Finished writing check file.");
}

}  // namespace gm::network
