/*
 * Reads one GIS line layer into the section table and chooses the attribute layout by the
 * attribute count: fewer than 12 means cut lines, otherwise the 1d_tab layout. xs_read_sections
 * first stores the layer's name and character set at the index layer_count, which the caller has
 * already raised. For each line it then appends a record, reads the attributes by position with
 * readCutLine or readTab, and checks numbers and vertices. It also copies the vertices and their
 * bounding box, and cuts the name within the layer's character set. Capacity overflow ends the
 * run, attribute failures go to attributeReadFailure, and zero-length lines are gathered and
 * reported after the loop.
 */
#include "network/section_reader.h"

#include <cmath>
#include <cstdint>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "gis/objectnotes.h"
#include "network/linelayer.h"

namespace gm::network {
namespace {

// The Name or Source is read in full and cut to this length only after the read.
constexpr std::size_t kNameLength = 250;  // characters of a section's Name or Source

// A layer with at least this many attributes is taken to be 1d_tab.
constexpr int kTabAttributes = 12;

core::ListRead readCutLine(const std::string& line, CrossSectionRecord& r, std::string& split,
                           std::string& extract) {
    // Cut-line attributes in order: Name, Distance, Split_TF and Extract_TF (12 characters each),
    // Extraction_Method and Buffer_Method (20 each), and Buffer_Dist.
    return core::readList(line, core::TextTarget{r.name}, r.distance, core::TextTarget{split, 12},
                          core::TextTarget{extract, 12}, core::TextTarget{r.extraction_method, 20},
                          core::TextTarget{r.buffer_method, 20}, r.buffer_dist);
}

// The texts of the 1d_tab form that the 1d_xs layer carries keep their first 2, 8 and 20
// characters, cut between two letters of the layer's set.
core::ListRead readTab(const std::string& line, CrossSectionRecord& r, const core::LayerCharset& charset) {
    auto col = [&](int k) { return core::TextTarget{r.column[static_cast<std::size_t>(k)]}; };
    const core::ListRead read =
        core::readList(line, core::TextTarget{r.name}, core::TextTarget{r.xs_type}, core::TextTarget{r.flags},
                       col(0), col(1), col(2), col(3), col(4), col(5), r.distance, r.z_maximum);
    // The texts are cut after the read, so an overlong value is read whole and then shortened
    // without splitting a character of the set.
    core::cutInCharset(r.xs_type, charset, 2);
    core::cutInCharset(r.flags, charset, 8);
    for (std::string& c : r.column) core::cutInCharset(c, charset, 20);
    return read;
}

}  // namespace

void xs_read_sections(std::string_view fileName, CrossSectionTable& table) {
    // layerName and layerCharset grow their lists to hold this index.
    const int layer = table.layer_count;
    table.layerName(layer) = std::string(fileName);
    const std::string shown = core::TRIMF(fileName);
    core::sayAfterEmptyLine("Opening cross-section file " + shown);

    int gisID = gis::gisOpenLayer(shown, "", "I ", false);
    gis::gisReadHeader(gisID);
    table.layerCharset(layer) = gis::gisLayerCharset(gisID);
    const core::LayerCharset charset = table.layerCharset(layer);
    // The layout is decided once per layer, so every line of the layer is read the same way.
    const bool cutLines = gis::gisNumberAttributes(gisID) < kTabAttributes;
    if (cutLines) {
        core::sayAfterEmptyLine("Less than 12 attributes, expecting cut lines with the following attribute:");
        core::say("    Name - Optional name for output file");
        core::say("    Distance - Optional distance along the line for sampling from grids");
        core::say("    Split_TF - True / False for splitting branch, set to false for centre sections");
        core::say("    Extract_TF- True / False for extracting section, set to false to skip");
        core::say("    Extraction_Method - min, max or average");
        core::say(
            "    Buffer_Method - Optional method for extracting values from grid: point {default}, buffer "
            "and perpendicular");
        core::say("    Buffer_Dist - Distance for use with buffer or perpendicular options.");
    } else {
        core::sayAfterEmptyLine("Found 12 or more attributes, expecting GIS layer to be in 1d_tab format.");
    }
    core::sayAfterEmptyLine("Loading cross-sections from " + shown);
    core::sayAfterEmptyLine("Searching for Lines and Polylines...");

    gis::ZeroLengthLines zeroLength(shown, "section");
    gis::forEachLine(gisID, [&](const gis::LineObject& line) {
        // This check runs before appendRecord so the message can name the object and its position
        // in the run; for example, capacity 10000 with count 10000 reports section 10001. Because
        // of it, appendRecord's own limit is never reached.
        if (table.count >= table.capacity) {
            // The limit holds for the sections of every layer read into the table together.
            core::sayAfterEmptyLine("ERROR - More than the allowed number of sections of: " +
                                    core::AINTEGER(table.capacity));
            core::say("   In " + gis::gisObjectOfLayer(line.objectNumber, shown) + ", section " +
                      core::AINTEGER8(std::int64_t(table.count) + 1) + " of the run (at most " +
                      core::AINTEGER(table.capacity) + ", the cross-section layers read together).");
            core::EXITS();
        }
        CrossSectionRecord& r = appendRecord(table.sections, table.count, table.capacity,
                                             "ERROR - More than the allowed number of sections of: ");
        // The attribute that cannot be taken: the value where the read stopped, or a number that
        // is not finite (Distance and Buffer_Dist, Z_Increment and Z_Maximum).
        int failed = 0;
        if (cutLines) {
            std::string split, extract;
            const core::ListRead read = readCutLine(line.record, r, split, extract);
            // failed holds the 1-based attribute position: the item where the read stopped, else 2
            // for a non-finite Distance or 7 for a non-finite Buffer_Dist.
            failed = !read                           ? read.item
                     : !std::isfinite(r.distance)    ? 2
                     : !std::isfinite(r.buffer_dist) ? 7
                                                     : 0;
            // Only texts ASAME matches with N or F turn the flags off; any other text, blank
            // included, leaves them true.
            if (core::ASAME(split, "N") || core::ASAME(split, "F")) r.split_tf = false;
            if (core::ASAME(extract, "N") || core::ASAME(extract, "F")) r.extract_tf = false;
        } else {
            const core::ListRead read = readTab(line.record, r, charset);
            // In the 1d_tab layout Z_Increment is attribute 10 and Z_Maximum is attribute 11.
            failed = !read                         ? read.item
                     : !std::isfinite(r.distance)  ? 10
                     : !std::isfinite(r.z_maximum) ? 11
                                                   : 0;
        }
        if (failed > 0)
            attributeReadFailure("ERROR - Reading following line in 1d_xs file:", gisID, line, failed);
        gis::gisCheckFiniteVertices(gisID, line.objectNumber, line.x, line.y, line.n);
        zeroLength.note(line);
        r.nvert = line.n;
        // Exactly line.n vertices are copied, which replaces any vertices left from an earlier use
        // of this record.
        r.x.assign(line.x.begin(), line.x.begin() + line.n);
        r.y.assign(line.y.begin(), line.y.begin() + line.n);
        boundingBox(r.x, r.y, r.nvert, r.xmin, r.ymin, r.xmax, r.ymax);
        r.layer_index = layer;
        r.object_number = line.objectNumber;
        // The name keeps the layer's text, cut to its field between two letters of its set.
        r.name = core::prefixInCharset(r.name, charset, kNameLength);
        r.source_charset = charset;
    });

    zeroLength.sayMore();
    core::sayAfterEmptyLine("Found " + core::AINTEGER(table.count) + " cross-sections.");
    gis::gisCloseLayer(gisID);
}

}  // namespace gm::network
