// Snapping sections to branches: where each cross-section meets a branch (a section vertex on a
// branch vertex, or a crossing of segments), recorded on the section, and the crossing entries
// of the splitting sections appended to the branch.
#pragma once

#include "network/records.h"

namespace gm::network {

// Whether the boxes of branch b and section s overlap (touching edges or corners count).
bool xs_extents_overlap(const BranchTable& branches, int b, const CrossSectionTable& sections, int s);

// Snaps every section to the branches and sets branches.piece_count. A branch whose entries
// would pass max_crossings ends the run.
void xs_snap_sections(BranchTable& branches, CrossSectionTable& sections);

}  // namespace gm::network
