// The tables of the cross-section generator: sections, branches and X connectors, and the
// routines that empty them.
//
// The driver owns one table of each kind for the run and passes it by reference to the readers,
// snapping, splitting, sampling and writers. Records are addressed by their 1-based index in the
// table (record i at [i-1]) and never move. Storage grows on demand: `capacity` of each table and
// `max_crossings` are the limits that the readers and snapping test and report,
// not allocations. Vertex, sample-point and crossing lists of a record are
// vectors (position p at [p-1]) sized by what they hold, so a branch of any vertex count the
// layer reader accepts fits, and layer name lists grow with the layers read.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/charsets.h"

namespace gm::network {

// Limits the driver sets on its tables.
inline constexpr int kMaxSections = 10000;
inline constexpr int kMaxBranches = 2000;
inline constexpr int kMaxCrossingsPerBranch = 10000;
inline constexpr int kMaxConnectors = 2000;
inline constexpr int kMaxConnectorVertices = 100;  // the connector table's nominal vertex room
// The no-value marker of sample point elevations and materials.
inline constexpr float kNoValue = -9999.0f;

// The empty bounding box: overlaps nothing.
inline constexpr double kEmptyMin = std::numeric_limits<double>::max();
inline constexpr double kEmptyMax = -std::numeric_limits<double>::max();

// One cross-section line.
struct CrossSectionRecord {
    std::string name;  // cut-line Name or 1d_tab Source; replaced by the settled Source
    // The character set of name's text: its layer's, or its branch layer's once the Source is
    // made from the branch name. Its table's file name is that text in UTF-8.
    core::LayerCharset source_charset;
    std::string xs_type;                // 1d_tab Type (2)
    std::string flags;                  // 1d_tab Flags (8)
    std::array<std::string, 6> column;  // Column_1 .. Column_6 at [0..5] (20 each)
    float distance = 0.0f;              // cut-line Distance, or 1d_tab Z_Increment
    float z_maximum = 0.0f;             // 1d_tab Z_Maximum
    bool split_tf = true;
    bool extract_tf = true;
    std::string extraction_method;  // (20)
    std::string buffer_method;      // (20)
    float buffer_dist = 0.0f;
    int layer_index = 0;
    int object_number = 0;  // its object in its layer (from 1), as messages name it
    int nvert = 0;
    double xmin = kEmptyMin, ymin = kEmptyMin, xmax = kEmptyMax, ymax = kEmptyMax;
    std::vector<double> x, y;  // vertices 1..nvert
    int npts = 0;              // sample points 1..npts
    std::vector<double> pt_x, pt_y;
    std::vector<float> pt_z, pt_mat;  // may hold entries beyond npts (constants set for all slots)
    // Since the sample points were placed: the elevation grids sampled at them, and per point
    // (1..npts) whether one of those gave it a value.
    int z_grids = 0;
    std::vector<std::uint8_t> z_taken;
    bool snapped = false;
    bool intersected = false;
    std::string branch_name;
    core::LayerCharset branch_charset;  // the character set of branch_name's text
    float branch_chainage = 0.0f;
    double cross_x = 0.0, cross_y = 0.0;
    int branch_index = 0;
    int branch_vertex = 0;
    int section_vertex = 0;

    // Elevation and material of sample point j (1-based); the no-value marker for a slot never
    // filled (the table line of a section without sample points).
    float z(int j) const { return slot(pt_z, j); }
    float mat(int j) const { return slot(pt_mat, j); }

private:
    static float slot(const std::vector<float>& v, int j) {
        return j >= 1 && j <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(j - 1)] : kNoValue;
    }
};

struct CrossSectionTable {
    int count = 0;
    int capacity = kMaxSections;
    int layer_count = 0;
    std::vector<std::string> layer_name;            // layer k at [k-1]; grows with the layers
    std::vector<std::string> layer_folder;          // layer k at [k-1]
    std::vector<core::LayerCharset> layer_charset;  // layer k at [k-1]: the set its header declares
    std::vector<CrossSectionRecord> sections;       // record i at [i-1]

    CrossSectionRecord& section(int i) { return sections.at(static_cast<std::size_t>(i - 1)); }
    const CrossSectionRecord& section(int i) const { return sections.at(static_cast<std::size_t>(i - 1)); }
    // Entry k of the name and folder lists, grown as needed (k >= 1).
    std::string& layerName(int k);
    std::string& layerFolder(int k);
    // The folder of layer k, or empty when none was set.
    std::string folderOf(int k) const;
    // The character set of layer k, grown as needed (k >= 1); charsetOf: nothing declared when
    // none was set.
    core::LayerCharset& layerCharset(int k);
    core::LayerCharset charsetOf(int k) const;
};

// One branch polyline with the crossings found on it.
struct BranchRecord {
    int nvert = 0;
    std::string name;            // (250)
    core::LayerCharset charset;  // the character set of name's text: its layer's
    float roughness = 0.0f;
    std::string ucs;  // "F" or "T"
    float form_loss = 0.0f;
    std::string channel_type;  // (4)
    int layer_index = 0;
    double xmin = kEmptyMin, ymin = kEmptyMin, xmax = kEmptyMax, ymax = kEmptyMax;
    std::vector<double> x, y;           // vertices 1..nvert
    std::vector<float> chainage;        // at each vertex
    int n_cross = 0;                    // crossing entries 1..n_cross
    std::vector<char> cross_on_vertex;  // made by a section vertex on the branch vertex
    std::vector<char> cross_at_vertex;  // the place is the branch vertex cross_vertex
    std::vector<float> cross_chainage;
    std::vector<double> cross_x, cross_y;
    std::vector<int> cross_vertex;
    std::vector<int> cross_section;  // the section (its index in the section table) of each entry
};

// The attribute values of the branch line read last: an empty value of a line keeps the value
// of the line before, also across the layers of one table.
struct BranchAttributeValues {
    std::string name;
    float roughness = 0.0f;
    std::string ucs;
    float formLoss = 0.0f;
    std::string type;
};

struct BranchTable {
    BranchAttributeValues lastValues;  // kept by the branch reader from line to line
    int count = 0;
    int capacity = kMaxBranches;
    int max_crossings = kMaxCrossingsPerBranch;
    int piece_count = 0;
    int max_vertices = -1;
    int layer_count = 0;
    std::vector<std::string> layer_name;            // layer k at [k-1]; grows with the layers
    std::vector<core::LayerCharset> layer_charset;  // layer k at [k-1]: the set its header declares
    std::vector<BranchRecord> branches;             // record b at [b-1]

    BranchRecord& branch(int b) { return branches.at(static_cast<std::size_t>(b - 1)); }
    const BranchRecord& branch(int b) const { return branches.at(static_cast<std::size_t>(b - 1)); }
    std::string& layerName(int k);
    // As for the section table.
    core::LayerCharset& layerCharset(int k);
    core::LayerCharset charsetOf(int k) const;
};

// One line named "x".
struct XConnectorRecord {
    int nvert = 0;
    int layer_index = 0;
    std::vector<double> x, y;
};

struct XConnectorTable {
    int count = 0;
    int capacity = kMaxConnectors;
    int max_vertices = kMaxConnectorVertices;
    int layer_count = 0;
    std::vector<XConnectorRecord> connectors;  // record c at [c-1]

    XConnectorRecord& connector(int c) { return connectors.at(static_cast<std::size_t>(c - 1)); }
    const XConnectorRecord& connector(int c) const { return connectors.at(static_cast<std::size_t>(c - 1)); }
};

// Empties the section table: every record held gets blank name, type, flags and columns and
// true split and extract flags (its other fields stay); count and layer_count 0.
void xs_init_sections(CrossSectionTable& table);
// Empties the branch table: count 0, max_vertices -1; records and layer_count stay.
void xs_init_branches(BranchTable& table);

// Adds one to `count` and returns record `count`, grown into the list when it is new. Past
// `capacity`: the message followed by the capacity, after an empty line, and the end of the run
// (nothing is stored beyond the capacity).
[[noreturn]] void capacityExceeded(std::string_view message, int capacity);
template <class R>
R& appendRecord(std::vector<R>& records, int& count, int capacity, std::string_view message) {
    ++count;
    if (count > capacity) capacityExceeded(message, capacity);
    if (records.size() < static_cast<std::size_t>(count)) records.resize(static_cast<std::size_t>(count));
    return records[static_cast<std::size_t>(count - 1)];
}

// The bounding box of the first n vertices, or the empty box when n < 1.
void boundingBox(const std::vector<double>& x, const std::vector<double>& y, int n, double& xmin,
                 double& ymin, double& xmax, double& ymax);

}  // namespace gm::network
