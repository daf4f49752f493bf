/*
 * Reads one GIS line layer of branches. Each line's attributes are parsed by position into one
 * shared set of last values. Lines named "x" become X connectors, and every other line becomes a
 * branch record with a checked roughness, a UCS flag and a channel type. The layer's charset is
 * stored with each name, so cuts fall between characters. After the layer is closed, chainages and
 * bounding boxes are recomputed for every branch in the table, including branches from earlier
 * layers.
 */
#include "network/branch_reader.h"

#include <algorithm>
#include <cmath>

#include "core/charsets.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "geometry/geometry.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layerloop.h"
#include "gis/layers.h"
#include "network/linelayer.h"

namespace gm::network {
namespace {

constexpr std::size_t kNameKept = 250;  // characters of a branch's name
constexpr std::size_t kTypeKept = 4;    // characters of its channel type

// Only the first n vertices are copied, whatever the vectors hold beyond n.
void storeVertices(const gis::LineObject& line, int& nvert, std::vector<double>& x, std::vector<double>& y) {
    nvert = line.n;
    x.assign(line.x.begin(), line.x.begin() + line.n);
    y.assign(line.y.begin(), line.y.begin() + line.n);
}

// Chainage is the cumulative straight-line distance from the first vertex: vertices (0,0), (3,4)
// and (3,10) give 0, 5 and 11. A branch with no vertices gets an empty chainage. Extents come from
// boundingBox over the same vertices.
void computeChainagesAndExtents(BranchTable& branches) {
    core::sayAfterEmptyLine("Extracting distances for branches...");
    for (int b = 1; b <= branches.count; ++b) {
        BranchRecord& r = branches.branch(b);
        r.chainage.assign(static_cast<std::size_t>(std::max(r.nvert, 0)), 0.0f);
        for (int i = 2; i <= r.nvert; ++i) {
            const std::size_t k = static_cast<std::size_t>(i - 1);
            r.chainage[k] = r.chainage[k - 1] + geometry::DISTANCE_8(r.x[k], r.y[k], r.x[k - 1], r.y[k - 1]);
        }
    }
    core::say("    Done.");
    core::say("");
    core::sayAfterEmptyLine("Extracting extents...");
    for (int b = 1; b <= branches.count; ++b) {
        BranchRecord& r = branches.branch(b);
        boundingBox(r.x, r.y, r.nvert, r.xmin, r.ymin, r.xmax, r.ymax);
    }
    core::say("    Done.");
    core::say("");
}

}  // namespace

void xs_read_branches(std::string_view fileName, BranchTable& branches, XConnectorTable& connectors) {
    // branches.layer_count must already point at this layer. The connector table is set to the
    // same count, so a connector's layer_index matches that of the branches read with it.
    branches.layerName(branches.layer_count) = std::string(fileName);
    connectors.layer_count = branches.layer_count;
    const std::string name = core::TRIMF(fileName);
    core::sayAfterEmptyLine("Getting Branches from " + std::string(core::withoutTrailingBlanks(fileName)));

    int gisID = gis::gisOpenLayer(name, "", "I ", false);
    gis::gisReadHeader(gisID);
    branches.layerCharset(branches.layer_count) = gis::gisLayerCharset(gisID);
    const core::LayerCharset charset = branches.layerCharset(branches.layer_count);
    // A fifth attribute switches on reading of the channel type. With four or fewer attributes the
    // type is always "S".
    const bool withType = gis::gisNumberAttributes(gisID) > 4;
    if (withType) {
        core::sayAfterEmptyLine("More than four attributes - assuming 5th attribute is channel type.");
        core::say("  This cahouls be a character attribute with a maximum of 4 characters.");
    }
    core::sayAfterEmptyLine("Searching for Lines and Polylines...");
    int layerBranches = 0;

    gis::forEachLine(gisID, [&](const gis::LineObject& line) {
        BranchAttributeValues& v = branches.lastValues;
        // Values go into branches.lastValues, which persists between lines and layers, so an
        // attribute left empty keeps the value read before it.
        const core::ListRead read =
            withType ? core::readList(line.record, core::TextTarget{v.name}, v.roughness,
                                      core::TextTarget{v.ucs, 1}, v.formLoss, core::TextTarget{v.type})
                     : core::readList(line.record, core::TextTarget{v.name}, v.roughness,
                                      core::TextTarget{v.ucs, 1}, v.formLoss);
        // A roughness or form loss that is no finite number would reach every network line.
        const int failed = !read                         ? read.item
                           : !std::isfinite(v.roughness) ? 2
                           : !std::isfinite(v.formLoss)  ? 4
                                                         : 0;
        if (failed > 0)
            attributeReadFailure("ERROR - Reading following line in branch file:", gisID, line, failed);
        gis::gisCheckFiniteVertices(gisID, line.objectNumber, line.x, line.y, line.n);
        // The channel type keeps its first 4 characters, cut between two letters of the set.
        const std::string typeKept = core::prefixInCharset(v.type, charset, kTypeKept);
        const std::string type = (!withType || core::BLANK(typeKept)) ? std::string("S") : typeKept;

        // An "x" line returns before the roughness check and before the count is raised, so the
        // number shown is that of the last branch counted in this layer.
        if (core::ASAME(v.name, "x")) {
            XConnectorRecord& c =
                appendRecord(connectors.connectors, connectors.count, connectors.capacity,
                             "ERROR - More than the allowed number of x connectors.  Maximmum: ");
            storeVertices(line, c.nvert, c.x, c.y);
            c.layer_index = branches.layer_count;
            core::sayAfterEmptyLine("Polyline " + core::AINTEGER(layerBranches) + " is an \"x\" connector.");
            return;
        }

        // The name keeps the layer's text, cut to its field between two letters of its set.
        const std::string kept =
            core::prefixInCharset(core::withoutTrailingBlanks(v.name), charset, kNameKept);
        float roughness = v.roughness;
        // Any roughness below 0.0001, including zero and negatives, becomes 1: 0.00005 is
        // replaced, 0.0002 is kept.
        if (roughness < 0.0001f) {
            roughness = 1.0f;
            core::sayAfterEmptyLine("WARNING - Branch Roughness less than or equal to 0 setting to 1.");
        }
        // appendRecord is given the table's count and capacity, with the message used when the
        // table is full.
        BranchRecord& r =
            appendRecord(branches.branches, branches.count, branches.capacity,
                         "ERROR - More than the allowed number of branches.  Maximmum branches: ");
        r.name = kept;
        r.charset = charset;
        r.roughness = roughness;
        // Only "F" or "N" turn UCS off; any other value, blank included, is stored as 'T'.
        const bool noUcs = core::ASAME(v.ucs, "F") || core::ASAME(v.ucs, "N");
        r.ucs.assign(1, noUcs ? 'F' : 'T');
        r.form_loss = v.formLoss;
        r.channel_type = type;
        ++layerBranches;
        storeVertices(line, r.nvert, r.x, r.y);
        r.layer_index = branches.layer_count;
        // max_vertices holds the largest vertex count over all branches read so far, across
        // layers.
        branches.max_vertices = std::max(branches.max_vertices, r.nvert);
        std::string shown = "Polyline " + core::AINTEGER(layerBranches);
        shown += " with name \"";
        shown += kept;
        shown += '"';
        core::sayAfterEmptyLine(shown);
    });

    gis::gisCloseLayer(gisID);
    computeChainagesAndExtents(branches);
}

}  // namespace gm::network
