// Triangulated rainfall method: triangles of rainfall points drawn as regions, each cell
// interpolated linearly from the three corners of the triangle that holds its centre.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "geometry/geometry.h"
#include "grids/valuenotes.h"
#include "hydrology/rainfall.h"
#include "hydrology/rainlayers.h"

namespace gm::hydrology {

using core::say;
using core::sayAfterEmptyLine;

// Each region of the "Read GIS RF Triangle" layers becomes one triangle. Its first three vertices
// are each matched to the nearest rainfall point, and those 1-based point numbers are appended, so
// triangle t fills entries (t-1)*3 to (t-1)*3+2. A region must give exactly five vertices, and
// more than capacity triangles ends the run.
void rf_read_triangles(const std::string& controlFile, const RainfallPointList& points, int capacity,
                       std::vector<std::int32_t>& triangles, int& nTriangles, RainRegionLayers& layers) {
    say("Allocating array for storing distances.");
    std::vector<float> distance(static_cast<std::size_t>(std::max(points.nLocations, 0)));
    say("   Done.");
    say("Searching rainfall control file for triangles: " + core::TRIMF(controlFile));
    nTriangles = 0;
    triangles.clear();
    std::vector<double> x, y;

    auto onRegion = [&](gis::LayerObjects& region) {
        int n = 0;
        readSinglePartRegion(region.gisID(), region.objectNumber(), x, y, n);
        if (n != 5) core::failAfterEmptyLine("ERROR - Polygon object is not a triangle.");
        layers.addRegion(x, y, n);
        if (nTriangles >= capacity) {
            core::failAfterEmptyLine(
                "ERROR - More than " + core::AINTEGER(capacity) +
                " triangles in the \"Read GIS RF Triangle\" layers (the most the triangulation "
                "holds).");
        }
        ++nTriangles;
        for (int k = 0; k < 3; ++k) {
            // The strict comparison keeps the lowest-numbered point on a tie. With no points the
            // loop never runs and chosen stays 1, which the check below rejects.
            float best = std::numeric_limits<float>::infinity();
            int chosen = 1;
            for (int p = 1; p <= points.nLocations; ++p) {
                const RainfallPoint& pt = points.points[p - 1];
                distance[p - 1] = geometry::DISTANCE_8(x[k], y[k], pt.x, pt.y);
                if (distance[p - 1] < best) {
                    best = distance[p - 1];
                    chosen = p;
                }
            }
            // A corner must lie within 0.001 of its point: a point 0.0005 away is taken, while one
            // 0.002 away ends the run.
            if (!(points.nLocations > 0 && best < 0.001f)) {
                core::failAfterEmptyLine("ERROR - No point found snapped to triangle vertex");
            }
            triangles.push_back(chosen);
        }
    };
    // The distances are needed only while regions are read, so the buffer is released at the end
    // of the control file.
    auto onEnd = [&] {
        distance.clear();
        distance.shrink_to_fit();
        sayAfterEmptyLine(" Finished reading rainfall polygons.");
    };
    forEachRegionLayer(controlFile, "Read GIS RF Triangle", "Rainfall triangle layer", layers.names, onRegion,
                       onEnd);
}

// Works only on cells whose element is a triangle number: it writes the step value and adds it to
// the running total. Cells with element 0 or below lie in no triangle and are skipped in both
// grids.
void rf_step_tin(const RainfallPointList& points, const HyetographList& hyetographs, int step,
                 const TinSetup& setup, std::vector<float>& pointValue, grids::Grid& stepGrid,
                 grids::Grid& totalGrid) {
    say("placeholder");
    rf_point_values(points, hyetographs, step, pointValue);
    say("placeholder");
    const std::size_t cells = setup.element.size();
    const std::int32_t* element = setup.element.data();
    const float* side = setup.side.data();
    const float* ray = setup.ray.data();
    const std::int32_t* corners = setup.triangles.data();
    const float* pv = pointValue.data();
    const grids::OutputCells depth = grids::OutputCells::anew(stepGrid, kRainNoData);
    const grids::OutputCells total = grids::OutputCells::further(totalGrid, kRainNoData);
    for (std::size_t c = 0; c < cells; ++c) {
        const std::int32_t t = element[c];
        if (t <= 0) continue;
        const std::int32_t* tri = corners + std::size_t(t - 1) * 3;
        const float a = pv[tri[0] - 1];
        const float b = pv[tri[1] - 1];
        const float v3 = pv[tri[2] - 1];
        // Interpolation runs in two stages: side[c] places a value between corners 1 and 2, and
        // ray[c] moves from corner 3 toward it. With a=10, b=20, v3=4, side 0.5 and ray 0.5, the
        // edge value is 15 and d is 4 + 11*0.5 = 9.5.
        const float d = v3 + ((a + (b - a) * side[c]) - v3) * ray[c];
        // A depth or total equal to the NODATA value (a negative rainfall) is a value.
        depth.put(c, d, true);
        total.put(c, total[c] + d, true);
    }
    say("placeholder");
}

}  // namespace gm::hydrology
