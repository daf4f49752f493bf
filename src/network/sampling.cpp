/*
 * Samples one grid at the sample points of every extracted section, and records which elevation
 * grids reached which points so that the off-grid warning can report on them later. xs_sample_grid
 * reads the grid header and data. A Sampler holding that header, the grid lines and the cell
 * values then visits each point by the section's Buffer_Method: a single cell, the cells of a
 * perpendicular transect, or the cells inside the buffer polygon. The last two are reduced by the
 * Extraction_Method statistic. Elevation runs fill z_grids and z_taken, which
 * xs_warn_sections_off_grid reads back per layer, so the warning belongs after all elevation grids
 * have been sampled.
 */
#include "network/sampling.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "geometry/geometry.h"
#include "gridops/linesampling.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"

namespace gm::network {
namespace {

// Direction in degrees of the segment from point a to point b; 0 for a segment of zero length.
float direction(const CrossSectionRecord& s, int a, int b) {
    // Points are 1-based, and a and b must lie in 1..npts; the indices are not checked here.
    const std::size_t ia = static_cast<std::size_t>(a - 1), ib = static_cast<std::size_t>(b - 1);
    return gridops::directionDegrees(s.pt_x[ib] - s.pt_x[ia], s.pt_y[ib] - s.pt_y[ia]);
}

using Running = gridops::CellStats;

// The sample points of `s` that an elevation grid gave a value.
int pointsTaken(const CrossSectionRecord& s) {
    // z_taken can be shorter than npts, since it grows only to the highest point noted, or longer,
    // so only the first min(size, npts) entries count. For example, npts 5 and z_taken {1,0,1}
    // give 2.
    const std::size_t n = std::min(s.z_taken.size(), static_cast<std::size_t>(std::max(s.npts, 0)));
    return static_cast<int>(
        std::count(s.z_taken.begin(), s.z_taken.begin() + static_cast<std::ptrdiff_t>(n), 1));
}

// The header, line geometry and cell values of one grid stay fixed, while updated counts every
// point that took a value, whether elevation or material.
struct Sampler {
    const grids::GridHeader& h;
    const geometry::GridLines lines;
    const grids::Grid& values;
    int updated = 0;

    // At the first and last points the transect direction is that of the end segment. At an inner
    // point it is the plain mean of the directions of the two segments meeting at j, turned by 90
    // degrees.
    void perpendicular(const CrossSectionRecord& s, int j, Running& run) const {
        float d = 0.0f;
        if (s.npts < 2) {
            d = 0.0f;  // a single point: its own cell (k = 0) lies on every line through it
        } else if (j == 1) {
            d = direction(s, 1, 2);
        } else if (j == s.npts) {
            d = direction(s, s.npts - 1, s.npts);
        } else {
            d = (direction(s, j - 1, j) + direction(s, j, j + 1)) * 0.5f;
        }
        const float p = d + 90.0f;
        // Half the buffer distance in cells, plus one. For example, buffer_dist 10 and cellsize 2
        // give n = 3.5 before truncCell makes it the step count each way.
        const float n = s.buffer_dist / h.cellsize * 0.5f + 1.0f;
        const int steps = geometry::truncCell(n);
        const gridops::Transect line(lines, s.pt_x[static_cast<std::size_t>(j - 1)],
                                     s.pt_y[static_cast<std::size_t>(j - 1)], h.cellsize, p);
        // A single point reaches at most 0 steps, so only its own cell is offered, whatever the
        // buffer distance.
        const int reach = s.npts < 2 ? std::min(steps, 0) : steps;
        // Every cell from -reach to reach steps along the transect goes to the running statistics;
        // the cell indices passed to the callback are ignored.
        line.forEachCell(h, values, -reach, reach, [&](float v, int, int, int) { run.take(v); });
    }

    void buffer(const CrossSectionRecord& s, int j, Running& run) const {
        const double x0 = s.pt_x[static_cast<std::size_t>(j - 1)],
                     y0 = s.pt_y[static_cast<std::size_t>(j - 1)];
        const gridops::BufferPolygon polygon = gridops::bufferPolygon(lines, x0, y0, s.buffer_dist);
        const gridops::CellWindow w = gridops::bufferWindow(polygon);
        // When the window of the twelve-sided buffer fails inside(h), no cell is taken and the
        // point keeps its value.
        if (!w.inside(h)) return;
        for (int row = w.rowLow; row <= w.rowHigh; ++row) {
            for (int col = w.colLow; col <= w.colHigh; ++col) {
                float v = 0.0f;
                // A cell counts only when insideBuffer places it in the polygon and cellValue
                // yields a value for it.
                if (gridops::insideBuffer(polygon, col, row) && gridops::cellValue(h, values, row, col, v)) {
                    run.take(v);
                }
            }
        }
    }

    // Whether the point took a value.
    bool samplePoint(CrossSectionRecord& s, int j, bool materials) {
        const std::size_t at = static_cast<std::size_t>(j - 1);
        // Materials are always taken from the single cell under the point; Perp and Buffer apply
        // to elevations only, and Perp wins when both flags are present.
        const bool perp = !materials && core::FLAGEXISTS(s.buffer_method, "Perp");
        const bool buf = !materials && !perp && core::FLAGEXISTS(s.buffer_method, "Buffer");
        if (!perp && !buf) {
            float v = 0.0f;
            // Without a value the slot keeps what it held (the no-value marker or an earlier
            // grid's value), so a later grid overwrites an earlier one only where it has a value.
            if (!gridops::sampleCell(lines, h, values, s.pt_x[at], s.pt_y[at], v)) return false;
            (materials ? s.pt_mat : s.pt_z)[at] = v;
            ++updated;
            return true;
        }
        Running run;
        if (perp) {
            perpendicular(s, j, run);
        } else {
            buffer(s, j, run);
        }
        // No cell was taken: the point keeps its value and is not counted as updated.
        if (run.count == 0) return false;
        ++updated;
        // Only elevations reach this line, so the statistic of the cells taken goes to pt_z.
        s.pt_z[at] = run.value(gridops::statisticOf(s.extraction_method));
        return true;
    }
};

}  // namespace

void noteElevationGrid(CrossSectionRecord& s) { ++s.z_grids; }

void noteElevationTaken(CrossSectionRecord& s, int j) {
    const std::size_t at = static_cast<std::size_t>(j - 1);
    // Grows z_taken with zeros up to point j, so points never given a value read 0.
    if (s.z_taken.size() <= at) s.z_taken.resize(at + 1, 0);
    s.z_taken[at] = 1;
}

void xs_warn_sections_off_grid(const CrossSectionTable& table, const std::vector<gis::SampledGrid>& grids) {
    if (grids.empty()) return;
    std::vector<gis::ObjectsOffGrid> layers;
    // One ObjectsOffGrid per layer, named by its layer name or by an empty name when the name list
    // is shorter.
    layers.reserve(static_cast<std::size_t>(std::max(table.layer_count, 0)));
    for (int k = 1; k <= table.layer_count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k - 1);
        layers.emplace_back(at < table.layer_name.size() ? table.layer_name[at] : std::string(), "section");
    }
    for (int i = 1; i <= table.count; ++i) {
        const CrossSectionRecord& s = table.section(i);
        // Sections that no elevation grid visited, or whose layer index lies outside
        // 1..layer_count, are skipped. The rest report their point count, the points no grid
        // filled, and their box.
        if (s.z_grids < 1 || s.layer_index < 1 || s.layer_index > table.layer_count) continue;
        layers[static_cast<std::size_t>(s.layer_index - 1)].sampled(
            s.object_number, s.npts, s.npts - pointsTaken(s), s.xmin, s.xmax, s.ymin, s.ymax);
    }
    for (const gis::ObjectsOffGrid& layer : layers) layer.say(grids);
}

gis::SampledGrid xs_sample_grid(std::string_view gridName, CrossSectionTable& table, bool materials) {
    core::sayAfterEmptyLine(materials ? "Proccessing materials grid." : "Proccessing elevation grid.");
    core::sayAfterEmptyLine("Loading grid data...");
    grids::GridHeader header;
    grids::READGRIDHEADER(core::TRIMF(gridName), header);
    if (!(header.cellsize > 0.0f)) {
        core::sayAfterEmptyLine("ERROR - The cell size of grid " + core::TRIMF(gridName) +
                                " is not a positive number.");
        core::EXITS();
    }
    // Four bytes per cell, in thousands of bytes, computed in 64 bits. For example, 1000 rows by
    // 2000 columns gives 8000 Kb.
    const std::int64_t kb = std::int64_t(std::max(header.nrows, 0)) * std::max(header.ncols, 0) * 4 / 1000;
    core::sayAfterEmptyLine("Allocating " + core::AINTEGER8(kb) + "Kb memory for storing elevation grid...");
    grids::Grid values;
    grids::CHECKALLOCATION(values.allocate(header.nrows, header.ncols));
    grids::READGRIDDATA(core::TRIMF(gridName), header.unit, header.format, values, header.ncols, header.nrows,
                        header.NODATA_value, header.msbFirst, header.skipBytes);
    core::sayAfterEmptyLine("Finished reading grid.");
    core::sayAfterEmptyLine("Extracting sections from grid...");

    Sampler sampler{header, gridops::gridLinesOf(header), values};
    for (int i = 1; i <= table.count; ++i) {
        CrossSectionRecord& s = table.section(i);
        // Only extracted sections are sampled; one without sample points ends the run, because its
        // points must be placed before any grid is read.
        if (!s.extract_tf) continue;
        if (s.npts <= 0) {
            core::sayAfterEmptyLine(
                "ERROR - Vertices have not been defined use \"Set XS dx\" before any read grid commands.");
            core::EXITS();
        }
        const std::size_t n = static_cast<std::size_t>(s.npts);
        // Both lists are grown to npts with the no-value marker so samplePoint can write either
        // one; entries already held are kept.
        if (s.pt_z.size() < n) s.pt_z.resize(n, kNoValue);
        if (s.pt_mat.size() < n) s.pt_mat.resize(n, kNoValue);
        for (int j = 1; j <= s.npts; ++j) {
            // Only elevation values mark z_taken, and each visited section counts the grid once in
            // z_grids, even when none of its points took a value.
            if (sampler.samplePoint(s, j, materials) && !materials) noteElevationTaken(s, j);
        }
        if (!materials) noteElevationGrid(s);
    }
    core::say("   Done");
    core::sayAfterEmptyLine("Updated " + core::AINTEGER(sampler.updated) + " vertices.");
    core::sayAfterEmptyLine("Deallocating grid memory...");
    // The grid data is released before returning; only the name and the header's extent go back.
    values = grids::Grid();
    core::say("   Done");
    core::sayAfterEmptyLine("Finished processing grid.");
    return gis::sampledGrid(gridName, header);
}

}  // namespace gm::network
