// Snapping sections to branches: where each cross-section meets a branch (a section vertex on a
// branch vertex, or a crossing of segments), recorded on the section, and the crossing entries
// of the splitting sections appended to the branch.
#pragma once

#include <cmath>

#include "network/records.h"

namespace gm::network {

// The snapping window: a section vertex within 0.001 (held in single precision) of a branch vertex
// in x and in y lies on it; two meetings that near each other are one place.
inline constexpr double kSnapTolerance = static_cast<double>(0.001f);

// Two points of one place: each within the snapping window of the other.
inline bool inSnapWindow(double x1, double y1, double x2, double y2) {
    return std::fabs(x1 - x2) <= kSnapTolerance && std::fabs(y1 - y2) <= kSnapTolerance;
}

// Whether the boxes of branch b and section s overlap or come within the snapping window of
// each other (touching edges or corners count).
bool xs_extents_overlap(const BranchTable& branches, int b, const CrossSectionTable& sections, int s);

// Snaps every section to the branches and sets branches.piece_count. One search per section and
// branch lists where they meet: a section vertex (after the first) within the window of a branch
// vertex; a touch: a crossing of segments, or a section vertex (after the first) within the
// window of a branch segment (at its nearest point); a graze: a section segment through a
// vertex's window that touches the branch nowhere near. A meeting within the window of a branch
// vertex lies at that vertex (within the window of the branch's end, at the end), one within the
// window of another branch's end takes that end's coordinates. A graze is a meeting only on a
// branch the section touches nowhere; a meeting at a branch's first or last vertex gives way to a
// meeting elsewhere. A branch whose entries would pass max_crossings ends the run. Each entry
// keeps its section and whether it lies on a vertex. Said in WARNINGs, from the same search: a
// section that meets branches at more than one place, with the places taken and passed over;
// sections that meet one branch at one place.
void xs_snap_sections(BranchTable& branches, CrossSectionTable& sections);

}  // namespace gm::network
