// Regions of several polygons, or of one polygon with a hole, are refused by every operation that
// reads regions (-trim, -na, -damages, -rf by polygons and by triangles, the form-loss regions of
// -egc): the ERROR line, then a line naming the object and its layer, status 1, nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

// The names of the files in a folder.
std::set<std::string> filesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// A point (object 1), then a region of two rings (object 2) in the layer regions.mif: the second
// ring lies beside the first (two parts) or inside it (a hole). The attributes suit a building.
void writeRegionLayer(const TempDir& dir, bool hole) {
    const std::string second = hole ? "  5\n111 211\n111 229\n129 229\n129 211\n111 211\n"
                                    : "  5\n151 201\n159 201\n159 209\n151 209\n151 201\n";
    writeFile(dir.file("regions.mif"),
              "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\" "
              "Bounds (0, 0) (10000, 10000)\nColumns 4\n  T Char(20)\n  I Char(20)\n  F Float\n  M Float\n"
              "Data\n\nPoint 115 215\nRegion 2\n  5\n101 201\n139 201\n139 239\n101 239\n101 201\n" +
                  second);
    writeFile(dir.file("regions.mid"), "Residential,P1,10,1\nResidential,R1,10,1\n");
}

// What the operations read besides the region layer: a 4 x 4 DEM, a damages file with its curve,
// a rainfall control file per method with one gauge and its hyetograph, a network command file.
void writeInputs(const TempDir& dir) {
    writeAscGrid(dir.file("dem.asc"), 4, 4, "10 11 12 13\n11 12 13 14\n12 13 14 15\n13 14 15 16\n");
    writeFile(dir.file("res.csv"), "Depth,Damage\n0,0\n1,100\n");
    writeFile(dir.file("run.dmg"), "Read Curve Residential == res.csv\nRead GIS Building == regions.mif\n");
    writeFile(dir.file("gauges.mif"),
              "Version 300\nDelimiter \",\"\nColumns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\nData\n\n"
              "Point 115 215\n");
    writeFile(dir.file("gauges.mid"), "\"G1\",1,1\n");
    writeFile(dir.file("g1.csv"), "Time,Rain\n0,0\n0.5,2.5\n");
    for (const std::string method : {"Poly", "TIN"}) {
        writeFile(dir.file("rf_" + method + ".txt"),
                  "RF GRID Cell Size == 10\nRF GRID Size (N,M) == 4, 4\nRF GRID Origin == 100, 200\n"
                  "Read GIS RF Points == gauges.mif\nRainfall Hyetograph G1 == g1.csv\n"
                  "RF Interpolation Method == " +
                      method + "\nRF Grid Format == ASC\nRead GIS RF " +
                      (method == "TIN" ? "Triangle" : "Polygon") + " == regions.mif\n");
    }
    // The form-loss regions are read once the network of a branch is built (and nothing written).
    writeFile(dir.file("br.mif"),
              "Version 300\nDelimiter \",\"\nCoordSys NonEarth Units \"m\"\nColumns 4\n  Name Char(20)\n"
              "  n Float\n  UCS Char(1)\n  FLC Float\nData\n\nLine 100 200 130 230\n");
    writeFile(dir.file("br.mid"), "\"B1\",0.03,\"T\",0\n");
    writeFile(dir.file("flc.egc"),
              "Read GIS Branch == br.mif\nWrite XS == Off\nWrite NWK == Off\nRead GIS FLC == regions.mif\n");
}

TEST(RegionParts, RefusedNamingTheObject) {
    struct Case {
        std::vector<std::string> args;
        std::string forWhat;  // the words the message gives after "supported"
    };
    const std::vector<Case> cases = {
        {{"-trim", "regions.mif", "dem.asc"}, ""},
        {{"-na", "regions.mif", "dem.asc"}, ""},
        {{"-damages", "run.dmg"}, ""},
        {{"-rf", "rf_Poly.txt"}, " for rainfall polygons"},
        {{"-rf", "rf_TIN.txt"}, " for rainfall polygons"},
        {{"-egc", "flc.egc"}, ""},
    };
    for (const bool hole : {false, true}) {
        TempDir dir;
        writeInputs(dir);
        writeRegionLayer(dir, hole);
        const std::set<std::string> before = filesIn(dir);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args[0] + " " + c.args[1] + (hole ? ", a hole" : ", two parts"));
            std::vector<std::string> args = c.args;
            args.push_back("-b");
            const RunResult r = runGridmorph(args, dir.str());
            EXPECT_TRUE(endedWithError(r, "\nERROR - Multiple region objects not yet supported" + c.forWhat +
                                              ".  Please disaggregate / remove holes.\n"
                                              "   In object 2 of GIS layer: regions.mif\n\n"
                                              "Press Enter to Close"));
            EXPECT_EQ(filesIn(dir), before);
        }
    }
}

}  // namespace
}  // namespace gmtest
