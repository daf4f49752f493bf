/*
 * Helpers for the shapefile tests, built on the MIF fixture, which clears the shapefile tables
 * both when each test starts and when it ends, so no layer state carries over between tests.
 * writeGisLayer and readGisLayer drive the format-neutral layer calls in the order they need:
 * open, then the header, then each object, then close. Before each write they load the shared
 * current object (gisO_), vertex buffer and data line. Reading keeps going until the layer reports
 * gisEndOfData. The byte helpers decode fixed-width numbers from a file's bytes so tests can check
 * binary layouts, and the last two wrappers reach the GDAL tools.
 */
#include "shp_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "gis/gislayer_io.h"
#include "gis/gislayer_open.h"
#include "gis/shp.h"
#include "support/testutil.h"

namespace gm::gis::shptest {

void ShpFixture::SetUp() {
    MifFixture::SetUp();
    // Runs after the base set-up, so every test starts with empty shapefile tables.
    resetShapefileTables();
}

void ShpFixture::TearDown() {
    MifFixture::TearDown();
    // Clears the tables once more at the end, so a test that ends in a fatal error leaves nothing
    // open for the next one.
    resetShapefileTables();
}

Item item(bool GisObject::*kind, std::vector<double> xy, std::string record, std::vector<int> parts) {
    return Item{objectOf(kind, std::move(parts)), std::move(xy), std::move(record)};
}

void defineAttributes(const std::vector<std::tuple<std::string, std::string, int>>& fields) {
    GisAttributeDefinition& def = gisAttributeDefinition();
    // Definitions accumulate through add, so the old ones are cleared first; otherwise they would
    // add to the next layer's columns and count towards the attribute limit.
    def.clear();
    for (const auto& [name, type, width] : fields) def.add(name, type, width);
}

const char* const kMgaProjection =
    "PROJCS[\"GDA94_MGA_zone_55\",GEOGCS[\"GCS_GDA_1994\",DATUM[\"D_GDA_1994\",SPHEROID[\"GRS_1980\","
    "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER["
    "\"False_Northing\",10000000.0],PARAMETER[\"Central_Meridian\",147.0],PARAMETER[\"Scale_Factor\","
    "0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

void writeGisLayer(const std::string& path, const std::string& letters, const std::vector<Item>& items) {
    // The "O " mode opens the layer for output; letters picks the sets to create, such as "PLR"
    // for the _P, _L and _R files.
    int id = gisOpenLayer(path, letters, "O ", false);
    gisWriteHeader(id);
    for (const Item& item : items) {
        // The writers read the shared current object together with the vertex buffer and data
        // line, so all three are loaded before gisWriteObject. The attribute record follows its
        // object.
        GisObject& o = gisO_();
        o = item.object;
        GisVertexBuffer& vb = gisVertexBuffer();
        vb.clear();
        // Takes the values in x,y pairs; a trailing odd value is dropped.
        for (size_t i = 0; i + 1 < item.xy.size(); i += 2) vb.add(item.xy[i], item.xy[i + 1]);
        gisDataLine() = item.record;
        gisWriteObject(id, o);
        gisWriteRecord(id, o);
    }
    gisCloseLayer(id);
}

std::vector<Got> readGisLayer(const std::string& path, bool allVertices, int maxNodes,
                              std::vector<Got>* sink) {
    std::vector<Got> local;
    // With a sink, results go straight into it. Objects read before a fatal error then stay
    // visible to the caller even though this function never returns.
    std::vector<Got>& result = sink != nullptr ? *sink : local;
    int id = gisOpenLayer(path, "", "I ", false);
    gisReadHeader(id);
    std::vector<double> x, y;
    while (!gisLayer(id).gisEndOfData) {
        GisObject& o = gisO_();
        // An object whose type call gives false is skipped, and the loop goes on until the layer
        // reports the end of data.
        if (!gisObjectType(id, o)) continue;
        Got got;
        gisReadRecord(id, o, got.record);
        // Multiple polylines and multipoints give one part or one point per gisReadObject call, so
        // itemCount calls are made. For example, a polyline with parts {1,3} over five vertices
        // gives two calls of 2 and 3 nodes; any other kind takes one call.
        int calls = (o.plineMultiple || o.multiPoint) ? o.itemCount : 1;
        for (int c = 1; c <= calls; ++c) {
            int n = 0;
            double xr = 0, yr = 0;
            float angle = 0, length = 0;
            gisReadObject(id, o, x, y, maxNodes, n, xr, yr, angle, length, allVertices);
            // The reference point, angle and length are kept from the first call only.
            if (c == 1) {
                got.xRef = xr;
                got.yRef = yr;
                got.angle = angle;
                got.length = length;
            }
            // Without allVertices only the first vertex of each call is stored, so a two-part
            // polyline yields two x values while partNodes still holds the full counts.
            int stored = allVertices ? n : std::min(n, 1);
            for (int i = 0; i < stored; ++i) {
                got.x.push_back(x[static_cast<size_t>(i)]);
                got.y.push_back(y[static_cast<size_t>(i)]);
            }
            got.partNodes.push_back(n);
            got.nNodes += n;
        }
        got.object = o;
        result.push_back(got);
    }
    gisCloseLayer(id);
    return result;
}

std::string bytesOf(const std::string& path) { return gmtest::readFile(path); }

std::int32_t int32At(const std::string& bytes, std::size_t at, bool bigEndian) {
    unsigned char b[4];
    std::memcpy(b, bytes.data() + at, 4);
    // Builds the value from four bytes in the chosen byte order. For example, 00 00 27 0A read
    // big-endian gives 9994. Casting back to signed keeps negatives such as -1.
    uint32_t v = bigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                           : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    return static_cast<std::int32_t>(v);
}

double doubleAt(const std::string& bytes, std::size_t at) {
    double v;
    // Copies eight bytes in the machine's own byte order.
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

std::string ogrAll(const std::string& file) {
    // Runs ogrinfo read-only over all layers, from the file's own directory.
    return ogrinfo({"-ro", "-al", file}, std::filesystem::path(file).parent_path().string());
}

std::string ogr2ogrPath() { return toolPath("ogr2ogr"); }

}  // namespace gm::gis::shptest
