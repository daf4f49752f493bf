// Test fixture of the MIF/MID and layer-table tests: fresh unit pool, message block, console
// and GIS state; the fatal exit turned into an exception; console output captured; standard
// input at its end. Helpers write a layer through the MIF writer and read one back through the
// MIF reader, and run the independent OGR reader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exits.h"
#include "core/messages.h"
#include "core/units.h"
#include "gis/layers.h"
#include "platform/console.h"

namespace gm::gis {

class MifFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // What the console received since the last call (capture goes on).
    std::string output();
    // Runs f, expects the fatal exit, and returns the console output.
    template <class F>
    std::string fatal(F&& f) {
        output();
        EXPECT_THROW(f(), core::FatalExit);
        return output();
    }
};

// One object to write: its kind is given by setting a flag of `object`; part starts in ir.
struct ObjectToWrite {
    GisObject object;
    std::vector<double> xy;  // x1, y1, x2, y2, ...
    std::string record;      // the data line
};
// A kind flag set on a fresh object, with part starts (1-based first vertices).
GisObject objectOf(bool GisObject::*kind, std::vector<int> partStarts = {1});

// Writes a whole layer (header and objects) through OpenmifFile, mifWriteHeader,
// mifWriteObject and mifWriteRecord, with the given style lines.
void writeLayer(const std::string& path, const std::vector<ObjectToWrite>& objects,
                const std::string& style1 = "", const std::string& style2 = "");

// One object as read back.
struct ObjectRead {
    GisObject object;
    std::vector<double> x, y;  // positions 1..nNodes
    int nNodes = 0;
    std::string record;
    bool centreMissing = true;
    double xRef = 0.0, yRef = 0.0;
};
// Opens and reads a whole layer through OpenmifFile, mifReadHeader, mifReadObjectType,
// mifReadRecord (unless withRecords is false) and mifReadObject; the header is left in `header`
// (files closed). Each object is read into vectors of its own, or with reuseVectors into one pair
// kept from object to object, as the program's readers keep theirs.
std::vector<ObjectRead> readLayer(const std::string& path, GisLayerHeader& header, bool allVertices = true,
                                  int maxNodes = 1000000, bool withRecords = true, bool reuseVectors = false);

// Full path of a program on the PATH, or "" when it is not there.
std::string toolPath(const std::string& name);
// Output of ogrinfo with the arguments (empty when ogrinfo is missing).
std::string ogrinfo(const std::vector<std::string>& args, const std::string& workdir);

}  // namespace gm::gis
