// Snapping sections to branches: where each cross-section meets a branch (a section vertex on a
// branch vertex, or a crossing of segments), recorded on the section, and the crossing entries
// of the splitting sections appended to the branch.
#pragma once

#include "network/records.h"

namespace gm::network {

// The snapping window: a section vertex within 0.001 (held in single precision) of a branch vertex
// in x and in y lies on it; two meetings that near each other are one place.
inline constexpr double kSnapTolerance = static_cast<double>(0.001f);

// Whether the boxes of branch b and section s overlap (touching edges or corners count).
bool xs_extents_overlap(const BranchTable& branches, int b, const CrossSectionTable& sections, int s);

// Snaps every section to the branches and sets branches.piece_count. A branch whose entries
// would pass max_crossings ends the run. Each entry keeps its section. Said in WARNINGs: a section
// that meets branches at places its meeting passes over (a second branch, a branch met again),
// with the places taken and passed over; sections that meet one branch at one place.
void xs_snap_sections(BranchTable& branches, CrossSectionTable& sections);

}  // namespace gm::network
