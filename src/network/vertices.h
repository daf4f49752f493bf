// Sample points along the cross-sections: each section's vertices, with points inserted at equal
// intervals on every segment longer than the spacing (the section's own Distance above 0.001,
// else the caller's spacing); a negative Distance keeps the vertices alone.
#pragma once

#include "network/records.h"

namespace gm::network {

// The most sample points one section may have; more ends the run with an error naming the
// section (a spacing far too small for the section's length).
inline constexpr int kMaxSamplePoints = 1000000;

// Rebuilds the sample points of every section; their elevations become -9999.0 and their
// materials `material` (useMaterial) or -9999.0, and no elevation grid counts as sampled at them.
void xs_insert_vertices(CrossSectionTable& table, float spacing, bool useMaterial, float material);

}  // namespace gm::network
