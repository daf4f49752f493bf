// Speed of the shapefile writer and reader: 100000 regions of one ring of 9 vertices, each with
// a record of 5 attributes, written as a shapefile set (_R) through the layer operations and read
// back through the reading loop.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/units.h"
#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/layers.h"
#include "gis/shp.h"
#include "platform/console.h"

namespace {

using namespace gm;

// Each benchmark iteration writes this many regions, so SetItemsProcessed reports regions per
// second.
constexpr int kRegions = 100000;
constexpr int kRingVertices = 9;  // closed ring of 8 corners

// writeRegions opens scratch() with the "R" argument, and BM_ReadRegions reads back scratchSet(),
// the _R set; cleanUp removes the files of that same set.
std::string scratch() { return (std::filesystem::temp_directory_path() / "gm_bench_shp.shp").string(); }
std::string scratchSet() { return (std::filesystem::temp_directory_path() / "gm_bench_shp_R.shp").string(); }

// Removes the files of the benchmark's set.
void cleanUp() {
    // The error_code overload of remove is used so that a file that is not there does not throw.
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        std::error_code ignored;
        std::filesystem::remove(
            std::filesystem::temp_directory_path() / (std::string("gm_bench_shp_R") + ext), ignored);
    }
}

// Units, GIS common state and shapefile tables are reset before initialising, so each benchmark
// starts from the same state; the capture begun here is stopped by the benchmark after its loop.
void setUp() {
    platform::console().startCapture();  // the open and close lines
    core::resetUnits();
    gis::resetGisCommon();
    gis::resetShapefileTables();
    gis::gisInitialise(-1, "gridmorph", "", "");
}

void writeRegions() {
    gis::GisAttributeDefinition& def = gis::gisAttributeDefinition();
    // Clearing first keeps the five fields from being added again each time writeRegions runs.
    def.clear();
    def.add("Name", "Char", 20);
    def.add("ID", "Integer", 0);
    def.add("Floor", "Float", 0);
    def.add("Depth", "Float", 0);
    def.add("Wet", "Logical", 1);
    gis::shpProjection() = "PROJCS[\"GDA94_MGA_zone_55\"]";
    int id = gis::gisOpenLayer(scratch(), "R", "O ", false);
    gis::gisWriteHeader(id);
    gis::GisObject& object = gis::gisO_();
    gis::GisVertexBuffer& vb = gis::gisVertexBuffer();
    std::string& record = gis::gisDataLine();
    for (int i = 0; i < kRegions; ++i) {
        gis::gisObjectInitialise(object);
        object.region = true;
        // Regions sit 1000 to a row at a 25 m pitch: i = 1234 gives x0 = 500000 + 234 * 25 =
        // 505850 and y0 = 6900000 + 25.
        const double x0 = 500000.0 + (i % 1000) * 25.0;
        const double y0 = 6900000.0 + (i / 1000) * 25.0;
        vb.clear();
        const double dx[kRingVertices - 1] = {0, 0, 0, 10, 20, 20, 20, 10};
        const double dy[kRingVertices - 1] = {0, 7.5, 15, 15, 15, 7.5, 0, 0};
        for (int k = 0; k < kRingVertices - 1; ++k) vb.add(x0 + dx[k] + 0.125, y0 + dy[k] + 0.375);
        // Repeating the first corner closes the ring as its ninth vertex.
        vb.add(vb.vertX[0], vb.vertY[0]);
        // The record follows the order of the definition above, for example i = 100 gives
        // "Building 100",100,12.25,3.5,T.
        record = "\"Building " + std::to_string(i) + "\"," + std::to_string(i) + ",12.25," +
                 std::to_string(i % 97) + ".5,T";
        // Each object's shape is written before its attribute record.
        gis::gisWriteObject(id, object);
        gis::gisWriteRecord(id, object);
    }
    gis::gisCloseLayer(id);
}

void BM_WriteRegions(benchmark::State& state) {
    setUp();
    for (auto _ : state) writeRegions();
    platform::console().stopCapture();
    state.SetItemsProcessed(state.iterations() * kRegions);
}
BENCHMARK(BM_WriteRegions)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadRegions(benchmark::State& state) {
    setUp();
    // The set is written once, outside the timed loop, so only the reading is measured.
    writeRegions();
    std::vector<double> x, y;
    std::string record;
    for (auto _ : state) {
        int id = gis::gisOpenLayer(scratchSet(), "", "I ", false);
        gis::gisReadHeader(id);
        long nodes = 0;
        while (!gis::gisLayer(id).gisEndOfData) {
            gis::GisObject& object = gis::gisO_();
            // An object the type test rejects is skipped without reading its record or shape.
            if (!gis::gisObjectType(id, object)) continue;
            gis::gisReadRecord(id, object, record);
            int n = 0;
            double xRef = 0, yRef = 0;
            float angle = 0, length = 0;
            gis::gisReadObject(id, object, x, y, 1000000, n, xRef, yRef, angle, length, true);
            // Vertices are summed and passed to DoNotOptimize, so the reads cannot be dropped.
            nodes += n;
        }
        gis::gisCloseLayer(id);
        benchmark::DoNotOptimize(nodes);
    }
    platform::console().stopCapture();
    // Only this benchmark removes the set; BM_WriteRegions leaves its files behind.
    cleanUp();
    state.SetItemsProcessed(state.iterations() * kRegions);
}
BENCHMARK(BM_ReadRegions)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
