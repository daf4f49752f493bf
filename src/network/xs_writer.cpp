/*
 * Writes 1d_xs polyline layers from the cross-section table, for the xs operation (one layer) and
 * the egc operation (one per section layer, or one named layer). Each writer first checks every
 * section it will write for a Source, then runs checkLayer on each layer, then sizes the Source
 * field, defines the attributes and opens the layer. For each section, settle rewrites the
 * section's name into its Source before writeSection fills the GIS vertex buffer, object and data
 * line. The field order in dataLine must match the attribute order in defineAttributes.
 */
#include "network/xs_writer.h"

#include <algorithm>
#include <vector>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "network/layernames.h"
#include "network/sectionfiles.h"

namespace gm::network {
namespace {

// The length that sourceOf cuts a Source to through prefixInCharset; the static_assert keeps it
// within the widest .dbf text field.
constexpr std::size_t kSourceKept = 250;
// The Source field width of a MIF layer, and the least width given a shapefile's Source field.
constexpr int kSourceWidth = 50;
// The widest text field a .dbf holds: every Source kept fits it.
constexpr int kDbfTextWidth = 254;
static_assert(kSourceKept <= static_cast<std::size_t>(kDbfTextWidth));

// The attributes of a 1d_xs layer whose Source field is sourceWidth characters wide.
void defineAttributes(int sourceWidth) {
    // Twelve attributes in this order: Source, Type, Flags, Column_1 to Column_6, Z_Increment,
    // Z_Maximum and Skew; dataLine writes its fields in the same order.
    gis::GisAttributeDefinition& d =
        gis::defineAttributes({{"Source", "Char", sourceWidth}, {"Type", "Char", 2}, {"Flags", "Char", 8}});
    for (const char* c : {"Column_1", "Column_2", "Column_3", "Column_4", "Column_5", "Column_6"})
        d.add(c, "Char", 20);
    d.add("Z_Increment", "Float", 0);
    d.add("Z_Maximum", "Float", 0);
    d.add("Skew", "Float", 0);
}

// The section's polyline, with the meeting point inserted before section_vertex when it crossed.
void fillGeometry(const CrossSectionRecord& s) {
    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    vb.clear();
    for (int j = 1; j <= s.nvert; ++j) {
        // The crossing goes before section_vertex, so a section_vertex of 3 gives vertices 1, 2,
        // the crossing, 3 and onward.
        if (s.intersected && j == s.section_vertex) vb.add(s.cross_x, s.cross_y);
        vb.add(s.x[static_cast<std::size_t>(j - 1)], s.y[static_cast<std::size_t>(j - 1)]);
    }
    // A section_vertex past the last vertex puts the crossing at the end; either way an
    // intersected section has nvert + 1 points, the count checkLayer tests.
    if (s.intersected && s.section_vertex > s.nvert) vb.add(s.cross_x, s.cross_y);
}

std::string dataLine(const CrossSectionRecord& s, std::string_view type) {
    std::string out;
    auto quoted = [&](std::string_view t) {
        out += core::quoted(t);
        out += ',';
    };
    quoted(s.name);
    quoted(type);
    quoted(s.flags);
    for (const std::string& c : s.column) quoted(c);
    // Distance fills Z_Increment and z_maximum fills Z_Maximum, while Skew is always written as 0.
    core::appendFixedOrFull(out, s.distance, 10, 3);
    out += ',';
    core::appendFixedOrFull(out, s.z_maximum, 10, 3);
    out += ',';
    core::appendFixed(out, 0.0f, 10, 3);
    return out;
}

// xs_write_xs reports only its first missing source and exits, after an empty line;
// xs_write_xs_files reports each one indented and exits after all of them.
void sourceError(int i, bool blankBefore) {
    core::sayAfterEmptyLine("ERROR - Cross-section must either have a source specified or cross a branch.");
    if (blankBefore) {
        core::say("");
        core::say("Cross-section number  = " + core::AINTEGER(i));
    } else {
        core::say("    Cross-section number  = " + core::AINTEGER(i));
    }
}

// A section has a source when it has a name or met a branch, either by crossing it or by being
// snapped to it.
bool sourceMissing(const CrossSectionRecord& s) {
    return core::BLANK(s.name) && !s.intersected && !s.snapped;
}

// The Source that settleSource gives a section, in the character set it is in (`charset`).
std::string sourceOf(const CrossSectionRecord& s, core::LayerCharset& charset) {
    // For example, the name "XS12" gives "XS12.csv", while "XS12.csv" is kept as it is, so
    // settling an already settled name gives the same Source.
    std::string source;
    charset = s.source_charset;
    if (core::BLANK(s.name)) {
        charset = s.branch_charset;
        source = "csv\\";
        source += core::withoutTrailingBlanks(s.branch_name);
        source += '_';
        source += core::arealdInFull(s.branch_chainage, 1);
        source += ".csv";
    } else {
        source = std::string(core::withoutTrailingBlanks(s.name));
        if (source.size() < 4 || !core::ASAME(std::string_view(source).substr(source.size() - 4), ".csv")) {
            source += ".csv";
        }
    }
    return core::prefixInCharset(source, charset, kSourceKept);
}

// The width of the Source field of the layer `name` over the sections it takes: a shapefile's
// holds the longest Source its records carry (a .dbf field cuts its text at its width), a MIF
// layer's is 50 (its records carry a longer Source whole).
template <class Takes>
int sourceFieldWidth(const std::string& name, const CrossSectionTable& table, Takes&& takes) {
    // For a shapefile the width is the longest Source among the taken sections, kept between 50
    // and 254: a longest Source of 30 gives 50, and one of 72 gives 72.
    if (core::FILEEXT(name) != ".shp") return kSourceWidth;
    std::size_t longest = kSourceWidth;
    for (int i = 1; i <= table.count; ++i) {
        const CrossSectionRecord& s = table.section(i);
        if (!takes(s)) continue;
        core::LayerCharset charset;
        // sourceOf is applied here to the unsettled names, so the width matches the Sources that
        // settle stores later.
        longest = std::max(longest, core::dataName(sourceOf(s, charset), '_').size());
    }
    return static_cast<int>(std::min(longest, static_cast<std::size_t>(kDbfTextWidth)));
}

// Settles a section's Source, warning when it is wider than the Source field of the layer that
// takes it (`fieldWidth`; 0 when no layer is written). The Source names the section's table file,
// so a control character in it (from a line or branch name) becomes "_" in both.
void settle(CrossSectionRecord& s, int i, int fieldWidth) {
    settleSource(s);
    const std::string safe = core::dataName(s.name, '_');
    // The comparison is made against the name without trailing blanks, so trailing blanks alone
    // raise no warning.
    if (safe != core::withoutTrailingBlanks(s.name)) {
        const bool control = std::any_of(s.name.begin(), s.name.end(), core::isControlChar);
        s.name = safe;
        core::sayAfterEmptyLine(
            "WARNING - The Source of cross-section " + core::AINTEGER(i) +
            (control ? " holds a control character" : " holds U+FEFF (a byte-order mark)") +
            "; its table is named " + sectionTableName(s) + ".");
    }
    // A fieldWidth of 0 is passed when no layer is written, and it skips this check.
    if (fieldWidth > 0 && static_cast<int>(s.name.size()) > fieldWidth) {
        core::sayAfterEmptyLine(
            "WARNING - The Source of cross-section " + core::AINTEGER(i) + " is longer than its " +
            core::AINTEGER(fieldWidth) +
            "-character field (the record carries it whole): " + core::textInUtf8(s.name, s.source_charset));
    }
}

// Before anything is written: every section that the layer takes fits one object, and the layer
// replaces no input layer.
template <class Takes>
void checkLayer(const std::string& name, const CrossSectionTable& table, Takes&& takes) {
    for (int i = 1; i <= table.count; ++i) {
        const CrossSectionRecord& s = table.section(i);
        // The extra vertex counts the crossing that fillGeometry inserts.
        if (takes(s))
            refuseOversizedObject(s.nvert + (s.intersected ? 1 : 0), "Cross-section " + core::AINTEGER(i),
                                  name);
    }
    gis::refuseReplacingInputLayer(name, 'L', "1d_xs");
}

int openLayer(const std::string& name, const core::LayerCharset& charset) {
    noteLayerWritten(name, "1d_xs");
    const int gisID = gis::gisOpenLayer(name, "L", "O ", false, charset);
    gis::gisWriteHeader(gisID);
    gis::gisObjectInitialise(gis::gisO_());
    // pline stays set on the object for every section written, until closeLayer clears it.
    gis::gisO_().pline = true;
    return gisID;
}

void writeSection(int gisID, const CrossSectionRecord& s, std::string_view type) {
    // The geometry is written before the record, and both come from the same object.
    fillGeometry(s);
    gis::gisWriteObject(gisID, gis::gisO_());
    gis::gisDataLine() = dataLine(s, type);
    gis::gisWriteRecord(gisID, gis::gisO_());
}

void closeLayer(int& gisID) {
    gis::gisCloseLayer(gisID);
    gis::gisO_().pline = false;
}

}  // namespace

std::string xsSectionLayerName(std::string_view sectionLayer) {
    return outputLayerName(sectionLayer, "1d_xs", {{"1d_xs", 5}, {"1d_tab", 6}, {"1d_cut", 6}});
}

std::string egcSectionLayerName(std::string_view sectionLayer) {
    return outputLayerName(sectionLayer, "1d_xs", {{"1d_xs", 6}, {"1d_tab", 7}, {"1d_cut", 7}});
}

bool settleSource(CrossSectionRecord& s) {
    // The check is made before the name is overwritten, because once the name is filled in,
    // sourceMissing would no longer report the section.
    const bool ok = !sourceMissing(s);
    core::LayerCharset charset;
    s.name = sourceOf(s, charset);
    s.source_charset = charset;
    return ok;
}

void xs_write_xs(CrossSectionTable& table, std::string_view outputName) {
    core::sayAfterEmptyLine("Writing 1d_xs file.");
    core::say("");
    for (int i = 1; i <= table.count; ++i) {
        const CrossSectionRecord& s = table.section(i);
        // The first extracted section without a source ends the run before any layer is checked or
        // opened.
        if (s.extract_tf && sourceMissing(s)) {
            sourceError(i, true);
            core::EXITS();
        }
    }
    const std::string name(outputName);
    const auto extracted = [](const CrossSectionRecord& s) { return s.extract_tf; };
    checkLayer(name, table, extracted);
    const int sourceWidth = sourceFieldWidth(name, table, extracted);
    defineAttributes(sourceWidth);
    // The layer takes the character set of the first section layer.
    int gisID = openLayer(name, table.charsetOf(1));
    for (int i = 1; i <= table.count; ++i) {
        CrossSectionRecord& s = table.section(i);
        if (!s.extract_tf) continue;
        settle(s, i, sourceWidth);
        writeSection(gisID, s, core::withoutTrailingBlanks(s.xs_type));
    }
    closeLayer(gisID);
    core::sayAfterEmptyLine("Finished writing 1d_xs file.");
}

void xs_write_xs_files(CrossSectionTable& table, bool materials, bool writeXs, bool outputGiven,
                       std::string_view outputName) {
    int layers = 0;
    if (outputGiven) {
        core::sayAfterEmptyLine("Using user-specified output file: " +
                                std::string(core::withoutTrailingBlanks(outputName)));
        // With a named output there is a single layer: layer 1 takes its name and folder, and
        // every section is moved into it.
        layers = 1;
        table.layerName(1) = std::string(outputName);
        table.layerFolder(1) = core::FILEFOLDERPATH(outputName);
        for (int i = 1; i <= table.count; ++i) table.section(i).layer_index = 1;
    } else {
        layers = table.layer_count;
        core::sayAfterEmptyLine("Writing " + core::AINTEGER(layers) + ", 1d_xs files.");
        core::say("");
    }
    if (writeXs) {
        if (materials) {
            // Every section gets the flag "M", not only the extracted ones.
            for (CrossSectionRecord& s : table.sections) s.flags.assign(1, 'M');
        }
    }
    // Names and folders of the layers, then the source check of every section written.
    std::vector<std::string> names(static_cast<std::size_t>(std::max(layers, 0)));
    for (int k = 1; k <= layers; ++k) {
        if (outputGiven) {
            names[static_cast<std::size_t>(k - 1)] = std::string(outputName);
            continue;
        }
        const std::string held = table.layerName(k);
        table.layerFolder(k) = core::FILEFOLDERPATH(held);
        names[static_cast<std::size_t>(k - 1)] = egcSectionLayerName(held);
    }
    bool failed = false;
    for (int i = 1; i <= table.count; ++i) {
        const CrossSectionRecord& s = table.section(i);
        // Sections whose layer_index lies outside 1..layers are neither checked here nor written
        // below.
        if (s.extract_tf && s.layer_index >= 1 && s.layer_index <= layers && sourceMissing(s)) {
            sourceError(i, false);
            failed = true;
        }
    }
    if (failed) {
        core::sayAfterEmptyLine("ERRORs found - See above for further information.");
        core::EXITS();
    }
    // All layers are checked before any is opened, so a refusal leaves no layer written.
    for (int k = 1; k <= layers && writeXs; ++k) {
        checkLayer(names[static_cast<std::size_t>(k - 1)], table,
                   [k](const CrossSectionRecord& s) { return s.extract_tf && s.layer_index == k; });
    }
    for (int k = 1; k <= layers; ++k) {
        const std::string& name = names[static_cast<std::size_t>(k - 1)];
        // These stay 0 when writeXs is false, so settle only settles the Source and makes no width
        // check.
        int sourceWidth = 0;
        int gisID = 0;
        if (writeXs) {
            sourceWidth = sourceFieldWidth(
                name, table, [k](const CrossSectionRecord& s) { return s.extract_tf && s.layer_index == k; });
            defineAttributes(sourceWidth);
            // A layer named for all sections declares the first section layer's set.
            gisID = openLayer(name, table.charsetOf(outputGiven ? 1 : k));
        }
        for (int i = 1; i <= table.count; ++i) {
            CrossSectionRecord& s = table.section(i);
            if (!s.extract_tf || s.layer_index != k) continue;
            settle(s, i, sourceWidth);
            // Every egc section is written with the type "XZ", whatever its xs_type.
            if (writeXs) writeSection(gisID, s, "XZ");
        }
        if (writeXs) closeLayer(gisID);
    }
    core::sayAfterEmptyLine("Finished writing 1d_xs files.");
}

}  // namespace gm::network
