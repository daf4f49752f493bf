#include "network/sampling.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/text.h"
#include "grids/geometry.h"
#include "grids/gridchecks.h"
#include "grids/gridfiles.h"
#include "network/xsconsole.h"

namespace gm::network {
namespace {

int nearestCell(double v) { return grids::truncCell(std::round(v)); }

// Direction in degrees of the segment from point a to point b; 0 for a segment of zero length.
float direction(const CrossSectionRecord& s, int a, int b) {
    const double dx = s.pt_x[static_cast<std::size_t>(b - 1)] - s.pt_x[static_cast<std::size_t>(a - 1)];
    const double dy = s.pt_y[static_cast<std::size_t>(b - 1)] - s.pt_y[static_cast<std::size_t>(a - 1)];
    if (dx == 0.0 && dy == 0.0) return 0.0f;
    return static_cast<float>(std::atan2(dy, dx) * 180.0 / std::numbers::pi);
}

struct Running {
    float minimum = 99999.0f;
    float maximum = -99999.0f;
    float sum = 0.0f;
    int count = 0;
    void take(float v) {
        ++count;
        if (v > maximum) maximum = v;
        if (v < minimum) minimum = v;
        sum += v;
    }
};

struct Sampler {
    const grids::GridHeader& h;
    const grids::Grid& values;
    int updated = 0;

    bool valueAt(int row, int col, float& v) const {
        if (row < 1 || row > h.nrows || col < 1 || col > h.ncols) return false;
        v = values(row, col);
        return v != h.NODATA_value;
    }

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
        const float n = s.buffer_dist / h.cellsize * 0.5f + 1.0f;
        const int steps = grids::truncCell(n);
        float sn = 0.0f, cs = 0.0f;
        grids::sinCosDegrees(p, sn, cs);
        const double cell = h.cellsize;
        const double x0 = s.pt_x[static_cast<std::size_t>(j - 1)], y0 = s.pt_y[static_cast<std::size_t>(j - 1)];
        const int reach = s.npts < 2 ? std::min(steps, 0) : steps;
        for (int k = -reach; k <= reach; ++k) {
            const double x = x0 + k * cell * static_cast<double>(cs);
            const double y = y0 + k * cell * static_cast<double>(sn);
            int row = 0, col = 0;
            float v = 0.0f;
            if (cellOf(h, x, y, row, col) && valueAt(row, col, v)) run.take(v);
        }
    }

    void buffer(const CrossSectionRecord& s, int j, Running& run) const {
        const float r = s.buffer_dist * 0.5f;
        const double x0 = s.pt_x[static_cast<std::size_t>(j - 1)], y0 = s.pt_y[static_cast<std::size_t>(j - 1)];
        double px[14], py[14];
        for (int k = 1; k <= 12; ++k) {
            const float theta = static_cast<float>(k - 1) / 12.0f * 360.0f;
            float sn = 0.0f, cs = 0.0f;
            grids::sinCosDegrees(theta, sn, cs);
            px[k - 1] = x0 + static_cast<double>(r) * sn;
            py[k - 1] = y0 + static_cast<double>(r) * cs;
        }
        px[12] = px[0], py[12] = py[0], px[13] = px[1], py[13] = py[1];
        const double cell = h.cellsize;
        const int colLow = grids::truncCell((x0 - r - h.xllcorner) / cell);
        const int colHigh = grids::truncCell(std::ceil((x0 + r - h.xllcorner) / cell));
        const int rowLow = grids::truncCell((y0 - r - h.yllcorner) / cell);
        const int rowHigh = grids::truncCell(std::ceil((y0 + r - h.yllcorner) / cell));
        if (rowLow < 1 || colLow < 1 || rowHigh > h.nrows || colHigh > h.ncols) return;
        const int partEnds[1] = {1};
        for (int row = rowLow; row <= rowHigh; ++row) {
            for (int col = colLow; col <= colHigh; ++col) {
                const double cx = h.xllcorner + col * cell, cy = h.yllcorner + row * cell;
                float v = 0.0f;
                if (grids::INSIDE_POLYGON_8(cx, cy, px, py, 14, h.xllcorner, partEnds, 1) && valueAt(row, col, v)) {
                    run.take(v);
                }
            }
        }
    }

    void samplePoint(CrossSectionRecord& s, int j, bool materials) {
        const std::size_t at = static_cast<std::size_t>(j - 1);
        const bool perp = !materials && core::FLAGEXISTS(s.buffer_method, "Perp");
        const bool buf = !materials && !perp && core::FLAGEXISTS(s.buffer_method, "Buffer");
        if (!perp && !buf) {
            float v = 0.0f;
            if (sampleCell(h, values, s.pt_x[at], s.pt_y[at], v)) {
                (materials ? s.pt_mat : s.pt_z)[at] = v;
                ++updated;
            }
            return;
        }
        Running run;
        if (perp) {
            perpendicular(s, j, run);
        } else {
            buffer(s, j, run);
        }
        if (run.count == 0) return;
        ++updated;
        if (core::FLAGEXISTS(s.extraction_method, "Max")) {
            s.pt_z[at] = run.maximum;
        } else if (core::FLAGEXISTS(s.extraction_method, "Min")) {
            s.pt_z[at] = run.minimum;
        } else {
            s.pt_z[at] = run.sum / static_cast<float>(run.count);
        }
    }
};

}  // namespace

bool cellOf(const grids::GridHeader& h, double x, double y, int& row, int& col) {
    const double cell = h.cellsize;
    col = nearestCell((x - h.xllcorner) / cell);
    row = nearestCell((y - h.yllcorner) / cell);
    return row >= 1 && row <= h.nrows && col >= 1 && col <= h.ncols;
}

bool sampleCell(const grids::GridHeader& h, const grids::Grid& values, double x, double y, float& value) {
    int row = 0, col = 0;
    if (!cellOf(h, x, y, row, col)) return false;
    const float v = values(row, col);
    if (v == h.NODATA_value) return false;
    value = v;
    return true;
}

void xs_sample_grid(std::string_view gridName, CrossSectionTable& table, bool materials) {
    sayAfterBlank(materials ? "Proccessing materials grid." : "Proccessing elevation grid.");
    sayAfterBlank("Loading grid data...");
    grids::GridHeader header;
    grids::READGRIDHEADER(core::TRIMF(gridName), header);
    if (!(header.cellsize > 0.0f)) {
        sayAfterBlank("ERROR - The cell size of grid " + core::TRIMF(gridName) + " is not a positive number.");
        core::EXITS();
    }
    const std::int64_t kb = std::int64_t(std::max(header.nrows, 0)) * std::max(header.ncols, 0) * 4 / 1000;
    sayAfterBlank("Allocating " + core::AINTEGER8(kb) + "Kb memory for storing elevation grid...");
    grids::Grid values;
    grids::CHECKALLOCATION(values.allocate(header.nrows, header.ncols));
    grids::READGRIDDATA(core::TRIMF(gridName), header.unit, header.format, values, header.ncols, header.nrows);
    sayAfterBlank("Finished reading grid.");
    sayAfterBlank("Extracting sections from grid...");

    Sampler sampler{header, values};
    for (int i = 1; i <= table.count; ++i) {
        CrossSectionRecord& s = table.section(i);
        if (!s.extract_tf) continue;
        if (s.npts <= 0) {
            sayAfterBlank("ERROR - Vertices have not been defined use \"Set XS dx\" before any read grid commands.");
            core::EXITS();
        }
        const std::size_t n = static_cast<std::size_t>(s.npts);
        if (s.pt_z.size() < n) s.pt_z.resize(n, kNoValue);
        if (s.pt_mat.size() < n) s.pt_mat.resize(n, kNoValue);
        for (int j = 1; j <= s.npts; ++j) sampler.samplePoint(s, j, materials);
    }
    sayLine("   Done");
    sayAfterBlank("Updated " + core::AINTEGER(sampler.updated) + " vertices.");
    sayAfterBlank("Deallocating grid memory...");
    values = grids::Grid();
    sayLine("   Done");
    sayAfterBlank("Finished processing grid.");
}

}  // namespace gm::network
