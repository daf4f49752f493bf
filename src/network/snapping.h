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

// Snaps every section to the branches and sets branches.piece_count. A section meets a branch
// where one of its vertices (after the first) lies within the window of a branch vertex, where
// one of its segments passes through that window, or where it crosses a branch segment; a
// crossing within the window of a branch vertex lies at that vertex. A meeting at a branch's
// first or last vertex gives way to a meeting elsewhere. A branch whose entries would pass
// max_crossings ends the run. Each entry keeps its section. Said in WARNINGs: a section that
// meets branches at more than one place, with the places taken and passed over; sections that
// meet one branch at one place.
void xs_snap_sections(BranchTable& branches, CrossSectionTable& sections);

}  // namespace gm::network
