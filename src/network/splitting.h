// Network splitting: the branches, cut at the crossing entries that snapping recorded, become the
// lines of the 1d_nwk network, named after their branch and start chainage, with the branch's
// form loss shared out; the X connectors follow as lines of type "X".
#pragma once

#include <string>
#include <vector>

#include "network/records.h"

namespace gm::network {

// One line of the 1d_nwk network; the attributes in the order of the layer's columns.
struct NetworkLineRecord {
    std::string ID;      // (12) blank for connectors
    std::string Type;    // (4)
    std::string Ignore;  // (1)
    std::string UCS;     // (1)
    float n_or_n_F = 0.0f;
    float US_Invert = 0.0f;
    float DS_Invert = 0.0f;
    float Form_Loss = 0.0f;
    float pBlockage = 0.0f;
    std::string Inlet_Type;  // (12)
    std::string Conn_1D_2D;  // (4)
    int Conn_No = 0;
    float Width_or_Dia = 0.0f;
    float Height_or_WF = 0.0f;
    int Number_of = 0;
    float Height_Cont = 0.0f;
    float Width_Cont = 0.0f;
    float Entry_Loss = 0.0f;
    float Exit_Loss = 0.0f;
    int layer_index = 0;
    int nvert = 0;
    std::vector<double> x, y;  // vertices 1..nvert
    bool connector = false;    // an X connector (its ID blank by design)
    bool repeatSaid = false;   // its ID was said as a repeat made by the cut to 12 characters
};

struct NetworkLineTable {
    int count = 0;
    std::vector<NetworkLineRecord> lines;  // line i at [i-1]

    NetworkLineRecord& line(int i) { return lines.at(static_cast<std::size_t>(i - 1)); }
    const NetworkLineRecord& line(int i) const { return lines.at(static_cast<std::size_t>(i - 1)); }
};

// The width of a line name.
inline constexpr std::size_t kLineIdWidth = 12;

// The driver's allocation before splitting: the two announcements and one cleared line per
// connector and network piece. Vertex lists are sized by each line as it is made, so a connector
// longer than every branch fits.
void xs_allocate_network(NetworkLineTable& network, const BranchTable& branches,
                         const XConnectorTable& connectors);

// Cuts the branches into network lines and appends the connectors. Split points are taken in
// their order along the branch (vertex, then distance in double precision; chainages are single
// and tie far along a branch). The vertex before a split point inside a segment is moved onto the
// split point in the branch table (the next line starts there). No line of no length is made: a
// split point on the one before it (or on the branch's start) makes none and the next line starts
// where the last ended; a rest of no length after the last split point goes to the line before, so
// the branch's last line ends at its last vertex. A split point lies on a vertex where snapping
// says so (cross_at_vertex, or a section vertex on it), else inside the segment. Line names cut to 12
// characters that then repeat are listed in a warning, and their lines marked.
void xs_split_network(BranchTable& branches, NetworkLineTable& network, const XConnectorTable& connectors);

}  // namespace gm::network
