/*
 * Writes 1d_nwk polyline layers from the network line table. The attribute list is declared first.
 * Then, for each layer, checkLayer refuses oversized lines and the replacement of an input layer
 * before anything is opened. writeLayer writes each selected line's geometry followed by its
 * networkDataLine record, and repeatedIds gathers names used more than once. A selector lambda
 * decides which lines each layer takes.
 */
#include "network/nwk_writer.h"

#include <map>
#include <vector>

#include "core/charsets.h"
#include "core/fixedfmt.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "geometry/geometry.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "network/layernames.h"

namespace gm::network {
namespace {

// Declares the attributes in the order networkDataLine writes them: four text fields, six floats,
// then Inlet_Type to Exit_Loss (20 in all), and the three bendiness lengths last (23). A change
// here needs the same change there.
void defineAttributes(bool bendiness) {
    gis::GisAttributeDefinition& d = gis::defineAttributes(
        {{"ID", "Char", 12}, {"Type", "Char", 4}, {"Ignore", "Char", 1}, {"UCS", "Char", 1}});
    for (const char* name : {"Len_or_ANA", "n_or_n_F", "US_Invert", "DS_Invert", "Form_Loss", "pBlockage"}) {
        d.add(name, "Float", 0);
    }
    d.add("Inlet_Type", "Char", 12);
    d.add("Conn_1D_2D", "Char", 4);
    d.add("Conn_No", "Integer", 0);
    d.add("Width_or_Dia", "Float", 0);
    d.add("Height_or_WF", "Float", 0);
    d.add("Number_of", "Integer", 0);
    for (const char* name : {"Height_Cont", "Width_Cont", "Entry_Loss", "Exit_Loss"}) d.add(name, "Float", 0);
    if (bendiness) {
        for (const char* name : {"Actual_Len", "Min_Len", "Sinuosity_Index"}) d.add(name, "Float", 0);
    }
}

// quoted adds no separator, so callers put the comma in front; fixed and integer add their own
// leading comma.
void quoted(std::string& out, std::string_view text) { out += core::quoted(text); }
void fixed(std::string& out, float v, int decimals) {
    out += ',';
    core::appendFixedOrFull(out, v, 10, decimals);
}
void integer(std::string& out, int v) {
    out += ',';
    core::appendIntegerOrFull(out, v, 8);
}

// The MIF pen of a line type.
std::string penOf(std::string_view type) {
    // Only types S and X get a pen; any other type gets an empty style, which writeLayer still
    // assigns so a previous line's pen is not carried over.
    if (core::ASAME(type, "S")) return "   Pen (2,59,255)";
    if (core::ASAME(type, "X")) return "   Pen (2,3,16711680) ";
    return {};
}

// Before anything is written: every line that the layer takes fits one object, and the layer
// replaces no input layer. A line is named with its ID in UTF-8, from the layer's set `charset`.
template <class Wanted>
void checkLayer(const std::string& name, const core::LayerCharset& charset, const NetworkLineTable& network,
                Wanted&& wanted) {
    // A selected line with more vertices than one object holds ends the run before any file is
    // opened.
    for (int i = 1; i <= network.count; ++i) {
        const NetworkLineRecord& l = network.line(i);
        if (wanted(l))
            refuseOversizedObject(
                l.nvert, "Network line " + core::AINTEGER(i) + " (" + core::textInUtf8(l.ID, charset) + ")",
                name);
    }
    gis::refuseReplacingInputLayer(name, 'L', "1d_nwk");
}

// Opens the layer, writes every line that `wanted` selects, closes it. Returns whether a line had
// a zero Min_Len.
template <class Wanted>
bool writeLayer(const std::string& name, const core::LayerCharset& charset, const NetworkLineTable& network,
                int exitDecimals, bool bendiness, Wanted&& wanted) {
    // Noted before opening, so the replacement of a layer written earlier in the run is said
    // first.
    noteLayerWritten(name, "1d_nwk");
    int gisID = gis::gisOpenLayer(name, "L", "O ", false, charset);
    gis::gisWriteHeader(gisID);
    gis::GisObject& object = gis::gisO_();
    gis::gisObjectInitialise(object);
    // The shared object is marked as a polyline for these writes and unmarked once the layer is
    // closed.
    object.pline = true;
    bool zeroMinLength = false;
    for (int i = 1; i <= network.count; ++i) {
        const NetworkLineRecord& l = network.line(i);
        if (!wanted(l)) continue;
        gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
        vb.clear();
        for (int p = 0; p < l.nvert; ++p)
            vb.add(l.x[static_cast<std::size_t>(p)], l.y[static_cast<std::size_t>(p)]);
        gis::gisObjectStyle(gisID) = penOf(l.Type);
        gis::gisWriteObject(gisID, object);
        // The geometry goes out from the vertex buffer first, then the data line is set and
        // written as that object's record; zeroMinLength gathers over every line of the layer.
        gis::gisDataLine() = networkDataLine(l, exitDecimals, bendiness, zeroMinLength);
        gis::gisWriteRecord(gisID, object);
    }
    gis::gisCloseLayer(gisID);
    object.pline = false;
    return zeroMinLength;
}

// The IDs that more than one line of a written layer carries (connectors aside, and IDs already
// said as repeats made by the cut to 12 characters), with the objects that carry them:
// "WARNING - Network line names repeat in the 1d_nwk layer L: "ID" (objects 3 and 4), ...". Empty
// when none repeats.
template <class Wanted>
std::string repeatedIds(const std::string& name, const core::LayerCharset& charset,
                        const NetworkLineTable& network, Wanted&& wanted) {
    std::map<std::string, std::vector<int>> objects;
    std::vector<std::string> order;
    // Counts every selected line, connectors and already-said repeats included, so object numbers
    // match line positions in the written layer.
    int object = 0;
    for (int i = 1; i <= network.count; ++i) {
        const NetworkLineRecord& l = network.line(i);
        if (!wanted(l)) continue;
        ++object;
        if (l.connector || l.repeatSaid) continue;
        // Keys are the trimmed UTF-8 ID, so IDs differing only by trailing blanks count as one
        // name.
        const std::string id = core::textInUtf8(core::withoutTrailingBlanks(l.ID), charset);
        std::vector<int>& list = objects[id];
        // order keeps each name's first appearance, so repeats are listed in layer order rather
        // than the map's sorted order.
        if (list.empty()) order.push_back(id);
        list.push_back(object);
    }
    std::string listed;
    for (const std::string& id : order) {
        const std::vector<int>& list = objects[id];
        if (list.size() < 2) continue;
        listed += listed.empty() ? "" : ", ";
        listed += core::inQuotes(id) + " (objects ";
        // Objects 3, 4, 7 read "3, 4 and 7"; two read "3 and 4".
        for (std::size_t k = 0; k < list.size(); ++k)
            listed += (k == 0 ? "" : k + 1 == list.size() ? " and " : ", ") + core::AINTEGER(list[k]);
        listed += ")";
    }
    if (listed.empty()) return {};
    return "WARNING - Network line names repeat in the 1d_nwk layer " + core::TRIMF(name) + ": " + listed +
           ".";
}

}  // namespace

std::string networkDataLine(const NetworkLineRecord& l, int exitDecimals, bool bendiness,
                            bool& zeroMinLength) {
    std::string out;
    out.reserve(260);
    quoted(out, l.ID);
    out += ',';
    quoted(out, l.Type);
    out += ',';
    quoted(out, l.Ignore);
    out += ',';
    quoted(out, l.UCS);
    // Len_or_ANA is always written as 0 with three decimals.
    fixed(out, 0.0f, 3);
    for (float v : {l.n_or_n_F, l.US_Invert, l.DS_Invert, l.Form_Loss, l.pBlockage}) fixed(out, v, 3);
    out += ',';
    quoted(out, l.Inlet_Type);
    out += ',';
    quoted(out, l.Conn_1D_2D);
    integer(out, l.Conn_No);
    fixed(out, l.Width_or_Dia, 3);
    fixed(out, l.Height_or_WF, 3);
    integer(out, l.Number_of);
    for (float v : {l.Height_Cont, l.Width_Cont, l.Entry_Loss}) fixed(out, v, 3);
    // Only Exit_Loss takes the caller's decimals: 3 for the xs layer, 6 for the egc layers.
    fixed(out, l.Exit_Loss, exitDecimals);
    if (bendiness) {
        float actual = 0.0f, minimum = 0.0f;
        // Actual_Len sums the segment lengths, and Min_Len is the straight distance from the last
        // vertex to the first: (0,0), (3,4), (6,0) give 10 and 6, so Sinuosity_Index is 1.667.
        // With one vertex or none, both stay 0.
        if (l.nvert >= 1) {
            const std::size_t last = static_cast<std::size_t>(l.nvert - 1);
            minimum = geometry::DISTANCE_8(l.x[last], l.y[last], l.x[0], l.y[0]);
            for (std::size_t j = 1; j <= last; ++j)
                actual += geometry::DISTANCE_8(l.x[j], l.y[j], l.x[j - 1], l.y[j - 1]);
        }
        float sinuosity = 0.0f;
        // A line whose ends meet, or one with a single vertex, has Min_Len 0; it writes 0 for the
        // index and raises the flag, which the caller reports once for all layers.
        if (minimum > 0.0f) {
            sinuosity = actual / minimum;
        } else {
            zeroMinLength = true;
        }
        fixed(out, actual, 3);
        fixed(out, minimum, 3);
        fixed(out, sinuosity, 3);
    }
    return out;
}

std::string xsNetworkLayerName(std::string_view branchLayer) {
    return outputLayerName(branchLayer, "1d_nwk", {{"1d_branches", 11}, {"1d_br", 5}});
}

void xs_write_nwk(const NetworkLineTable& network, std::string_view layerName,
                  const core::LayerCharset& charset) {
    core::sayAfterEmptyLine("Writing 1d_nwk file.");
    core::say("");
    defineAttributes(false);
    // The xs layer takes every line.
    const auto all = [](const NetworkLineRecord&) { return true; };
    checkLayer(std::string(layerName), charset, network, all);
    writeLayer(std::string(layerName), charset, network, 3, false, all);
    const std::string repeats = repeatedIds(std::string(layerName), charset, network, all);
    if (!repeats.empty()) core::sayAfterEmptyLine(repeats);
    core::sayAfterEmptyLine("Finished writing 1d_nwk file.");
}

void xs_write_nwk_files(NetworkLineTable& network, const BranchTable& branches, bool bendiness,
                        bool outputNameGiven, std::string_view outputName) {
    int files = 0;
    if (outputNameGiven) {
        files = 1;
        core::sayAfterEmptyLine("Using user-specfied output file: " +
                                std::string(core::withoutTrailingBlanks(outputName)));
        // Putting every line in layer 1 lets the selector below (layer_index == k with k = 1) take
        // all of them.
        for (int i = 1; i <= network.count; ++i) network.line(i).layer_index = 1;
    } else {
        files = branches.layer_count;
        core::sayAfterEmptyLine("Writing " + core::AINTEGER(files) + " 1d_nwk files.");
        core::say("");
    }
    defineAttributes(bendiness);
    std::vector<std::string> names;
    for (int k = 1; k <= files; ++k) {
        // A layer number past the held names is named from an empty path.
        names.push_back(outputNameGiven
                            ? std::string(outputName)
                            : outputLayerName(k <= static_cast<int>(branches.layer_name.size())
                                                  ? branches.layer_name[static_cast<std::size_t>(k - 1)]
                                                  : std::string(),
                                              "1d_nwk", {{"1d_branches", 12}, {"1d_br", 6}}));
        // Every layer is checked in this loop before any is written, so a refused line ends the
        // run with no 1d_nwk layer written.
        checkLayer(names.back(), branches.charsetOf(outputNameGiven ? 1 : k), network,
                   [k](const NetworkLineRecord& l) { return l.layer_index == k; });
    }
    bool zeroMinLength = false;
    std::vector<std::string> repeats;
    for (int k = 1; k <= files; ++k) {
        // A layer named for all lines declares the first branch layer's set.
        const core::LayerCharset charset = branches.charsetOf(outputNameGiven ? 1 : k);
        const auto inLayer = [k](const NetworkLineRecord& l) { return l.layer_index == k; };
        zeroMinLength |=
            writeLayer(names[static_cast<std::size_t>(k - 1)], charset, network, 6, bendiness, inLayer);
        repeats.push_back(repeatedIds(names[static_cast<std::size_t>(k - 1)], charset, network, inLayer));
    }
    // The zero-length warning and the repeated-name warnings are said after every layer is closed,
    // the repeats in layer order.
    if (zeroMinLength) {
        core::sayAfterEmptyLine(
            "WARNING - A network line starts and ends at the same point: its Min_Len is 0, "
            "Sinuosity_Index written as 0.0.");
    }
    for (const std::string& text : repeats) {
        if (!text.empty()) core::sayAfterEmptyLine(text);
    }
    core::sayAfterEmptyLine("Finished writing 1d_nwk file.");
}

}  // namespace gm::network
