// Speed of the MIF/MID writer and reader: 100000 regions of one ring of 9 vertices, each with
// two style lines and a record of 5 attributes, written and read back.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/units.h"
#include "gis/layers.h"
#include "gis/mifreader.h"
#include "gis/mifwriter.h"
#include "platform/console.h"

namespace {

using namespace gm;

constexpr int kRegions = 100000;
constexpr int kRingVertices = 9;  // closed ring of 8 corners

std::string scratch() { return (std::filesystem::temp_directory_path() / "gm_bench_regions").string(); }

// Console capture starts here and is stopped at the end of each benchmark, so every benchmark that
// calls setUp must also call stopCapture; units and GIS state are reset so that each benchmark
// begins from the same state.
void setUp() {
    platform::console().startCapture();  // the open and close lines
    core::resetUnits();
    gis::resetGisCommon();
    gis::gisInitialise(-1, "gridmorph", "", "");
}

// The attribute definition is cleared and rebuilt with five columns in the order the record
// strings below follow, then the header is written before any object.
void writeRegions(const std::string& name) {
    gis::GisAttributeDefinition& def = gis::gisAttributeDefinition();
    def.clear();
    def.add("Name", "Char", 20);
    def.add("ID", "Integer", 0);
    def.add("Floor", "Float", 0);
    def.add("Depth", "Float", 0);
    def.add("Survey", "Date", 0);
    gis::mifCoordSys() = "CoordSys Earth Projection 8, 116, \"m\", 147, 0, 0.9996, 500000, 10000000";
    int mif = 0, mid = 0;
    gis::OpenmifFile(name, mif, mid, "O ", false);
    gis::mifWriteHeader(def, mif);
    gis::GisObject object;
    gis::gisObjectInitialise(object);
    object.region = true;
    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    std::string record;
    for (int i = 0; i < kRegions; ++i) {
        // Regions sit on a 25 m lattice of 1000 per row: region 1234 has x0 = 500000 + 234 * 25 =
        // 505850 and y0 = 6900000 + 1 * 25 = 6900025, and each 20 x 15 ring fits inside its cell.
        const double x0 = 500000.0 + (i % 1000) * 25.0;
        const double y0 = 6900000.0 + (i / 1000) * 25.0;
        vb.clear();
        const double dx[kRingVertices - 1] = {0, 10, 20, 20, 20, 10, 0, 0};
        const double dy[kRingVertices - 1] = {0, 0, 0, 7.5, 15, 15, 15, 7.5};
        for (int k = 0; k < kRingVertices - 1; ++k) vb.add(x0 + dx[k] + 0.125, y0 + dy[k] + 0.375);
        // Repeating the first vertex closes the ring, which brings the buffer to kRingVertices
        // entries.
        vb.add(vb.vertX[0], vb.vertY[0]);
        // Fields in definition order: quoted Name, ID, Floor, Depth (i % 97 followed by ".5") and
        // the Survey date.
        record = "\"Building " + std::to_string(i) + "\"," + std::to_string(i) + ",12.25," +
                 std::to_string(i % 97) + ".5,20200131";
        gis::mifWriteObject(object, mif, "    Pen (1,2,0)", "    Brush (2,16777215,16777215)");
        gis::mifWriteRecord(mid, record);
    }
    core::CLOSER(mif);
    core::CLOSER(mid);
}

void BM_WriteRegions(benchmark::State& state) {
    setUp();
    // Every iteration rewrites the whole file pair at the same scratch path.
    for (auto _ : state) writeRegions(scratch());
    platform::console().stopCapture();
    state.SetItemsProcessed(state.iterations() * kRegions);
}
BENCHMARK(BM_WriteRegions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadRegions(benchmark::State& state) {
    setUp();
    // The file pair is written once, before timing, so that every iteration reads the same 100000
    // regions.
    writeRegions(scratch());
    std::vector<double> x, y;
    std::string record;
    for (auto _ : state) {
        gis::GisLayerHeader header;
        gis::OpenmifFile(scratch(), header.mifUnit, header.midUnit, "I ", false);
        gis::mifReadHeader(header);
        int count = 0;
        double sum = 0.0;
        gis::GisObject object;
        for (;;) {
            gis::gisObjectInitialise(object);
            // Reading stops when no further object type is found.
            if (!gis::mifReadObjectType(header.mifUnit, header.mifLine, header.mifLineRest, object)) break;
            gis::mifReadRecord(header, record);
            int nNodes = 0;
            bool centreMissing = true;
            double xRef = 0.0, yRef = 0.0;
            gis::mifReadObject(header.mifUnit, header.mifTransform, header.mifLineRest, object, x, y, 1000000,
                               nNodes, centreMissing, xRef, yRef, true);
            // Summing the last x of each ring keeps the read values in use; nNodes must be at
            // least 1 here.
            sum += x[static_cast<size_t>(nNodes - 1)];
            ++count;
        }
        core::CLOSER(header.mifUnit);
        core::CLOSER(header.midUnit);
        // A count other than kRegions marks the run as an error instead of reporting a time.
        if (count != kRegions) state.SkipWithError("wrong object count");
        benchmark::DoNotOptimize(sum);
    }
    platform::console().stopCapture();
    state.SetItemsProcessed(state.iterations() * kRegions);
}
BENCHMARK(BM_ReadRegions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
