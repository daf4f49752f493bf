// Test fixture of the shapefile, DBF and layer read/write tests: the MIF fixture's fresh state
// (units, console capture, fatal exit as an exception) plus empty shapefile tables, and helpers
// that write and read whole layers through the format-neutral layer operations.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "gis/layers.h"
#include "mif_fixture.h"

namespace gm::gis::shptest {

class ShpFixture : public MifFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};

// One object for the layer writers.
struct Item {
    GisObject object;
    std::vector<double> xy;  // x1, y1, x2, y2, ...
    std::string record;      // the data line
};

// An item of one kind with part starts (first vertices, from 1).
Item item(bool GisObject::*kind, std::vector<double> xy, std::string record, std::vector<int> parts = {1});

// Defines the attributes of the next layer: name, type word, width.
void defineAttributes(const std::vector<std::tuple<std::string, std::string, int>>& fields);

// The projection text (ESRI form of GDA94 / MGA zone 55) that the tests put into .prj files.
extern const char* const kMgaProjection;

// Writes a layer through gisOpenLayer("O "), gisWriteHeader, gisWriteObject, gisWriteRecord and
// gisCloseLayer (letters: the shapefile sets to create).
void writeGisLayer(const std::string& path, const std::string& letters, const std::vector<Item>& items);

// One object as the reading loop gets it.
struct Got {
    GisObject object;
    std::vector<double> x, y;  // positions 1..nNodes (for multiple polylines: all parts joined)
    int nNodes = 0;
    std::vector<int> partNodes;  // multiple polylines: the node count of each part read
    std::string record;
    double xRef = 0.0, yRef = 0.0;
    float angle = 0.0f, length = 0.0f;
};
// Reads a whole layer through the reading loop; every part of a multiple polyline and every
// point of a multipoint is read. With a sink, each object also goes there as soon as it is read
// (so a test sees the objects read before the run ended).
std::vector<Got> readGisLayer(const std::string& path, bool allVertices = true, int maxNodes = 1000000,
                              std::vector<Got>* sink = nullptr);

// The bytes of a file (for checks of binary layouts).
std::string bytesOf(const std::string& path);
std::int32_t int32At(const std::string& bytes, std::size_t at, bool bigEndian);
double doubleAt(const std::string& bytes, std::size_t at);

// Runs ogrinfo with -al -q (-ro) on a file; "" when ogrinfo is missing.
std::string ogrAll(const std::string& file);
// Full path of ogr2ogr, or "".
std::string ogr2ogrPath();

}  // namespace gm::gis::shptest
