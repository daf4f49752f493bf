// The network operations end to end on the real binary: a creek branch layer and a cut-line layer
// (MIF and the same as shapefiles), a DEM, a material grid and a form-loss region; -egc with a
// command file and -xs with shapefile inputs; the layers read back by ogrinfo, the section tables
// checked against an independent Python reference of the sampling rule; and the error ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::runProgram;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

using gmtest::contains;

// A scratch folder holding the creek fixtures.
class Creek : public ::testing::Test {
public:
    void SetUp() override {
        for (const auto& entry : std::filesystem::directory_iterator(gmtest::dataPath("network/creek"))) {
            std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
        }
    }
    std::string ogrinfo(const std::string& name) {
        const gmtest::RunResult r = runProgram("/usr/bin/ogrinfo", {"-al", "-so", name}, dir.str());
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }
    std::string ogrinfoFull(const std::string& name) {
        return runProgram("/usr/bin/ogrinfo", {"-al", "-q", name}, dir.str()).out;
    }
    // The Python reference on one table of a straight section.
    std::string reference(const std::vector<std::string>& args) {
        std::vector<std::string> all{gmtest::dataPath("network/sample_reference.py")};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram("/usr/bin/python3", all, dir.str()).out;
    }
    // The reference on each (table, section end points) with the grids and material rule given.
    void expectReference(const std::vector<std::pair<std::string, std::vector<std::string>>>& tables,
                         const std::vector<std::string>& grids) {
        for (const auto& [table, line] : tables) {
            std::vector<std::string> args{table};
            args.insert(args.end(), line.begin(), line.end());
            args.insert(args.end(), grids.begin(), grids.end());
            EXPECT_EQ(reference(args), "OK\n") << table << "\n" << readFile(file(table));
        }
    }
    gmtest::RunResult run(const std::vector<std::string>& args) {
        gmtest::RunResult r = runGridmorph(args, dir.str(), 30);
        EXPECT_FALSE(r.timedOut);
        return r;
    }
    std::string file(const std::string& name) const { return dir.file(name); }
    TempDir dir;
};

const char* kEgc =
    "! creek network\n"
    "Read GIS Branch == 1d_br_creek.EXT\n"
    "Read GIS XS == 1d_cut_creek.EXT\n"
    "Set XS dx == 7\n"
    "Read Grid Z == dem.asc\n"
    "Read Grid Mat == mat.asc\n"
    "Read GIS FLC == flc.mif\n"
    "Write Check == On\n"
    "Branch Bendiness == On\n"
    "FLC per Unit Length == 0.05   # every line\n";

std::string egcText(const std::string& ext) {
    std::string text = kEgc;
    for (std::size_t at; (at = text.find("EXT")) != std::string::npos;) text.replace(at, 3, ext);
    return text;
}

void expectEgcOutputs(Creek& t, const std::string& nwk, const std::string& xs) {
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string n = t.ogrinfo(nwk);
    EXPECT_TRUE(contains(n, "Feature Count: 6")) << n;  // Creek in 3, Trib in 2, the connector
    EXPECT_TRUE(contains(n, "ID: String (12.0)")) << n;
    EXPECT_TRUE(contains(n, "Sinuosity_")) << n;  // cut to 10 characters in a .dbf
    EXPECT_TRUE(contains(n, "Conn_No: Integer")) << n;
    const std::string nf = t.ogrinfoFull(nwk);
    EXPECT_TRUE(contains(nf, "ID (String) = Creek_00150")) << nf;
    EXPECT_TRUE(contains(nf, "Form_Loss (Real) = 0.7")) << nf;  // 0.9 / 3 + 0.4 of the region
    EXPECT_TRUE(contains(nf, "Exit_Loss (Real) = 0.05")) << nf;
    EXPECT_TRUE(contains(nf, "LINESTRING (1150 5000,1200 5000,1300 5000)")) << nf;
    EXPECT_TRUE(contains(nf, "Type (String) = X")) << nf;

    const std::string x = t.ogrinfo(xs);
    EXPECT_TRUE(contains(x, "Feature Count: 4")) << x;  // "Skip" is not extracted
    EXPECT_TRUE(contains(x, "Source: String (50.0)")) << x;
    EXPECT_TRUE(contains(x, "Z_Incremen")) << x;
    const std::string xf = t.ogrinfoFull(xs);
    EXPECT_TRUE(contains(xf, "Source (String) = csv\\Creek_150.0.csv")) << xf;
    EXPECT_TRUE(contains(xf, "Source (String) = NoSplit.csv")) << xf;
    EXPECT_TRUE(contains(xf, "LINESTRING (1150 4962,1150 5000,1150 5038)")) << xf;  // crossing inserted
    EXPECT_TRUE(contains(xf, "LINESTRING (1300 4962,1300 5000,1300 5038)")) << xf;  // snapped: as read

    const std::string c = t.ogrinfo("model.egc_check.mif");
    EXPECT_TRUE(contains(c, "Feature Count: 52"))
        << c;  // every sample point: 12 + 14 + 12 + 12 (Skip too) + 2
    EXPECT_TRUE(contains(c, "Mat: Integer")) << c;

    t.expectReference({{"csv/Creek_150.0.csv", {"1150", "4962", "1150", "5038"}},
                       {"NoSplit.csv", {"1250", "4962", "1250", "5038"}},
                       {"trib_a.csv", {"1600", "4962", "1600", "5038"}}},
                      {"dem.asc", "mat.asc", "nearest"});
    const std::string creek = readFile(t.file("csv/Creek_150.0.csv"));
    EXPECT_EQ(creek.substr(0, 52), "\"Chainage\",\"Z\",\"Mat\"\n   0.000, 101.160,       3\n   6");
    EXPECT_TRUE(contains(creek, "  34.545,-9999.000,       3\n")) << creek;  // NODATA cell: in full
    EXPECT_FALSE(gmtest::fileExists(t.file("Skip.csv")));
}

TEST_F(Creek, EgcWithMifLayers) {
    writeFile(file("model.egc"), egcText("mif"));
    const gmtest::RunResult r = run({"-b", "-egc", "model.egc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProjection check not yet implemented.\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Writing cross-section data to: csv\\Creek_150.0.csv")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nFinished.\n"));
    EXPECT_FALSE(contains(r.out, "takes a value from")) << r.out;  // every section lies on the DEM
    EXPECT_TRUE(contains(readFile(file("1d_xs_creek.mif")), "CoordSys Earth Projection 8, 116"));
    expectEgcOutputs(*this, "1d_nwk_creek.mif", "1d_xs_creek.mif");
}

TEST_F(Creek, EgcWithShapefilesKeepsTheLayerProjection) {
    writeFile(file("model.egc"), egcText("shp"));
    const gmtest::RunResult r = run({"-b", "-egc", "model.egc"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The grids have no projection file: the outputs keep the first layer's.
    EXPECT_EQ(readFile(file("1d_nwk_creek_L.prj")), readFile(file("1d_br_creek.prj")) + "\n");
    EXPECT_EQ(readFile(file("1d_xs_creek_L.prj")), readFile(file("1d_br_creek.prj")) + "\n");
    // The check layer, always MIF, cannot carry a shapefile's projection: it takes the NonEarth
    // CoordSys line, which OGR reads with the coordinates as they are, and says so.
    EXPECT_TRUE(contains(readFile(file("model.egc_check.mif")),
                         "Delimiter \",\"\nCoordSys NonEarth Units \"m\" Bounds (-9999999, -9999999) "
                         "(9999999, 9999999)\nColumns "));
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - The MIF layer \"model.egc_check.mif\" carries no projection: the "
                         "projection read from a .prj is not carried across formats. Its CoordSys "
                         "line is NonEarth, which keeps the coordinates.\n"))
        << r.out;
    expectEgcOutputs(*this, "1d_nwk_creek_L.shp", "1d_xs_creek_L.shp");
    EXPECT_TRUE(contains(ogrinfo("model.egc_check.mif"), "ENGCRS[\"Nonearth\""));
    EXPECT_TRUE(contains(ogrinfoFull("model.egc_check.mif"), "POINT (1150 4962)"));
}

TEST_F(Creek, XsWithShapefileInputs) {
    const gmtest::RunResult r = run({"-b", "-xs", "1d_cut_creek.shp", "-branch", "1d_br_creek.shp", "-mat",
                                     "mat.asc", "-default_n2.7", "dem.asc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "takes a value from")) << r.out;
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    EXPECT_TRUE(contains(ogrinfo("1d_nwk_creek_L.shp"), "Feature Count: 6"));
    const std::string xf = ogrinfoFull("1d_xs_creek_L.shp");
    EXPECT_TRUE(contains(xf, "Source (String) = csv\\Creek_150.0.csv")) << xf;
    EXPECT_TRUE(contains(xf, "Flags (String) = M")) << xf;
    EXPECT_TRUE(contains(xf, "LINESTRING (1600 4962,1600 5000,1600 5038)")) << xf;
    // Sample points every cell size (10): materials cut toward zero, default 2.7 outside the grid.
    const std::string creek = readFile(file("csv/Creek_150.0.csv"));
    EXPECT_TRUE(contains(creek, "   9.500, 102.160,       2\n")) << creek;
    expectReference({{"csv/Creek_150.0.csv", {"1150", "4962", "1150", "5038"}},
                     {"Snap300.csv", {"1300", "4962", "1300", "5038"}},
                     {"trib_a.csv", {"1600", "4962", "1600", "5038"}}},
                    {"dem.asc", "mat.asc", "truncated", "2.7"});
}

// "-mat" may be given more than once: the materials grids are read in order, each later grid's
// value replacing an earlier one's where it holds one (not on its NODATA cells, nor beyond it). The
// Mat column of NoSplit (x 1250, y 4962 to 5038): the part grid holds 7 over y 4970 to 4990 there,
// NODATA south of it, and ends at y 4990.
TEST_F(Creek, XsMaterialGridsReadInOrder) {
    writeFile(file("matpart.asc"),
              "ncols 5\nnrows 2\nxllcorner 1200\nyllcorner 4950\ncellsize 20\nNODATA_value -9999\n"
              "7 7 7 7 7\n7 7 -9999 7 7\n");
    struct Case {
        std::vector<std::string> mats;
        std::string column;  // the Mat values of NoSplit.csv, in order
    };
    for (const Case& c : std::vector<Case>{
             {{"mat.asc"}, "-2 -2 -2 -2 -2 -2 -2 -2 -2 "},
             {{"matpart.asc"}, "4 4 7 7 4 4 4 4 4 "},
             {{"mat.asc", "matpart.asc"}, "-2 -2 7 7 -2 -2 -2 -2 -2 "},
             {{"matpart.asc", "mat.asc"}, "-2 -2 -2 -2 -2 -2 -2 -2 -2 "},
         }) {
        std::vector<std::string> args{"-b", "-xs", "1d_cut_creek.mif", "-branch", "1d_br_creek.mif"};
        std::string shown;
        for (const std::string& mat : c.mats) {
            args.insert(args.end(), {"-mat", mat});
            shown += "-mat " + mat + " ";
        }
        SCOPED_TRACE(shown);
        args.insert(args.end(), {"-default_n4", "dem.asc"});
        const gmtest::RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "\nLoading materials grid data...\n"), int(c.mats.size()))
            << r.out;
        std::istringstream table(readFile(file("NoSplit.csv")));
        std::string line, column;
        std::getline(table, line);
        while (std::getline(table, line)) {
            std::string mat = line.substr(line.rfind(',') + 1);
            column += mat.substr(mat.find_first_not_of(' ')) + " ";
        }
        EXPECT_EQ(column, c.column);
    }
}

// A layer written in the other format than the layer its projection came from carries none: a
// MIF layer the NonEarth CoordSys line (so OGR and the program read it back, coordinates as they
// are), a shapefile no .prj (an earlier one under its name goes with it); each is said.
TEST_F(Creek, LayersOfTheOtherFormatSayTheirProjectionIsNotCarried) {
    for (const char* ext : {"shp", "shx", "dbf", "prj"}) {
        std::filesystem::copy_file(file(std::string("1d_cut_creek.") + ext),
                                   file(std::string("cuts.") + ext));
        std::filesystem::copy_file(file(std::string("1d_br_creek.") + ext), file(std::string("br.") + ext));
    }
    const std::string nonEarth =
        "\nCoordSys NonEarth Units \"m\" Bounds (-9999999, -9999999) (9999999, 9999999)\nColumns ";
    auto mifSaid = [](const std::string& layer) {
        return "\nWARNING - The MIF layer \"" + layer +
               "\" carries no projection: the projection read from a .prj is not carried across formats. "
               "Its CoordSys line is NonEarth, which keeps the coordinates.\n";
    };
    // Shapefile inputs whose names take no prefix: the network and section layers are MIF.
    gmtest::RunResult r = run({"-b", "-xs", "cuts.shp", "-branch", "br.shp", "dem.asc"});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* layer : {"1d_xscuts.mif", "1d_nwkbr.mif"}) {
        EXPECT_TRUE(contains(readFile(file(layer)), nonEarth)) << layer;
        EXPECT_TRUE(contains(r.out, mifSaid(layer))) << r.out;
    }
    // The program reads its own output back as a section layer.
    writeFile(
        file("again.egc"),
        "Read GIS XS == 1d_xscuts.mif\nSet XS dx == 7\nRead Grid Z == dem.asc\nOutput XS == again.mif\n");
    r = run({"-b", "-egc", "again.egc"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nmif Projection: CoordSys NonEarth Units \"m\"")) << r.out;
    EXPECT_TRUE(contains(readFile(file("again.mif")), nonEarth));
    EXPECT_FALSE(contains(r.out, "carries no projection")) << r.out;

    // MIF inputs, a shapefile named for the sections: no .prj, where a stale one stood.
    writeFile(file("out_L.prj"), "PROJCS[\"stale\"]\n");
    writeFile(file("model.egc"), egcText("mif") + "Output XS == out.shp\n");
    r = run({"-b", "-egc", "model.egc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(gmtest::fileExists(file("out_L.shp")));
    EXPECT_FALSE(gmtest::fileExists(file("out_L.prj")));
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - The shapefile \"out.shp\" carries no projection: the projection "
                         "read from a MIF CoordSys line is not carried across formats. No .prj is "
                         "written.\n"))
        << r.out;
    EXPECT_TRUE(contains(readFile(file("1d_nwk_creek.mif")), "CoordSys Earth Projection 8, 116"));
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    EXPECT_TRUE(contains(ogrinfoFull("1d_xscuts.mif"), "LINESTRING (1150 4962,1150 5000,1150 5038)"));
    EXPECT_TRUE(contains(ogrinfo("1d_nwkbr.mif"), "ENGCRS[\"Nonearth\""));
    EXPECT_TRUE(contains(ogrinfo("out_L.shp"), "Layer SRS WKT:\n(unknown)"));
}

// A shapefile's Source field holds the longest Source, so every record names its table whole; a
// MIF layer keeps its field of 50 and its record carries the Source whole, as said.
TEST_F(Creek, SourceFieldsHoldTheLongestSource) {
    const std::string name = "Bluegum_Creek_Upper_Reach_Main_Channel_Long";  // 43 characters
    std::string mif = readFile(file("1d_br_creek.mif"));
    mif.replace(mif.find("Name Char(20)"), 13, "Name Char(50)");
    writeFile(file("1d_br_long.mif"), mif);
    std::string mid = readFile(file("1d_br_creek.mid"));
    mid.replace(mid.find("\"Creek\""), 7, "\"" + name + "\"");
    writeFile(file("1d_br_long.mid"), mid);
    const std::string source = "csv\\" + name + "_150.0.csv";
    const std::string said =
        "\nWARNING - The Source of cross-section 1 is longer than its 50-character field (the "
        "record carries it whole): " +
        source + "\n";
    struct Case {
        std::string cuts, layer, field;
        bool warned;
    };
    for (const Case& c :
         std::vector<Case>{{"1d_cut_creek.shp", "1d_xs_creek_L.shp", "Source: String (57.0)", false},
                           {"1d_cut_creek.mif", "1d_xs_creek.mif", "Source: String (50.0)", true}}) {
        SCOPED_TRACE(c.cuts);
        const gmtest::RunResult r = run({"-b", "-xs", c.cuts, "-branch", "1d_br_long.mif", "dem.asc"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(contains(r.out, said), c.warned) << r.out;
        EXPECT_TRUE(gmtest::fileExists(file(source.substr(0, 3) + "/" + source.substr(4)))) << r.out;
        if (!gmtest::haveTool("ogrinfo")) continue;
        EXPECT_TRUE(contains(ogrinfo(c.layer), c.field)) << ogrinfo(c.layer);
        const std::string records = ogrinfoFull(c.layer);
        EXPECT_TRUE(contains(records, "Source (String) = " + source + "\n")) << records;
        EXPECT_TRUE(contains(records, "Source (String) = NoSplit.csv\n")) << records;
    }
}

TEST_F(Creek, ErrorEnds) {
    struct Case {
        std::string egc, message;
    };
    for (const Case& c : std::vector<Case>{
             {"Read GIS XS == missing.mif\n",
              "Check file exists and press enter or enter another file name: "},
             {"Read GIS Branch == 1d_br_creek.mif\nSet XS dx == 5\n",
              "\n\nERROR - Set XS used before any cross-sections have been read.\n"},
             {"Read GIS XS == 1d_cut_creek.mif\nSet XS dx == five\n",
              "ERROR - Reading following line in classes file:\n\nSet XS dx == five\n(line 2 of "
              "bad.egc)\n\n"},
             // Numbers that are not finite would reach every table and network line.
             {"Read GIS XS == 1d_cut_creek.mif\nSet XS dx == nan\n",
              "ERROR - Reading following line in classes file:\n\nSet XS dx == nan\n(line 2 of bad.egc)\n\n"},
             {"Read GIS XS == 1d_cut_creek.mif\nSet XS dx == 7\nSet XS Z == -Inf\n",
              "ERROR - Reading following line in classes file:\n\nSet XS Z == -Inf\n(line 3 of bad.egc)\n\n"},
             {"FLC per Unit Length == NaN\n",
              "ERROR - Reading following line in classes file:\n\nFLC per Unit Length == NaN\n(line 1 of "
              "bad.egc)\n\n"},
             {"Read GIS XS == 1d_cut_creek.mif\nRead Grid Z == dem.asc\n",
              "ERROR - Vertices have not been defined use \"Set XS dx\" before any read grid commands."},
             {"Read GIS Branch == short.mif\n",
              "\n\nERROR - Reading following line in branch file:\n\n\"A\",0.03\n\n"},
             // Vertices and values that are no finite number (a value beyond the single-precision
             // range reads as infinite).
             {"Read GIS Branch == infbr.mif\n",
              "\n\nERROR - Vertex 2 of object 2 of GIS layer infbr.mif is not a finite number.\n"},
             {"Read GIS Branch == infn.mif\n",
              "\n\nERROR - Reading following line in branch file:\n\n\"B\",1e39,\"T\",0.9\n\n"},
             {"Read GIS XS == infxs.mif\n",
              "\n\nERROR - Reading following line in 1d_xs file:\n\n\"A\",-1e39,\"T\",\"T\",\"\",\"\",0\n\n"},
             {"Read GIS XS == nanxs.mif\n",
              "\n\nERROR - Vertex 1 of object 1 of GIS layer nanxs.mif is not a finite number.\n"},
             {"Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == 1d_cut_creek.mif\nSet XS dx == 7\n"
              "Read GIS FLC == bigflc.mif\n",
              "\n\nERROR - Reading following line in 1d_FLC file:\n\n1e39\n\n"},
             {"Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == 1d_cut_creek.mif\nSet XS dx == 7\n"
              "Read GIS FLC == nanflc.mif\n",
              "\n\nERROR - Vertex 3 of object 1 of GIS layer nanflc.mif is not a finite number.\n"},
             // A 1d_xs layer read under its own output name is never replaced.
             {"Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == 1d_xs_own.mif\nSet XS dx == 5\n",
              "ERROR - The 1d_xs layer 1d_xs_own.mif would replace the input layer "},
         }) {
        std::filesystem::copy_file(file("1d_cut_creek.mif"), file("1d_xs_own.mif"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(file("1d_cut_creek.mid"), file("1d_xs_own.mid"),
                                   std::filesystem::copy_options::overwrite_existing);
        writeFile(file("short.mif"),
                  "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units "
                  "\"m\"\nColumns 2\n"
                  "  Name Char(10)\n  n Float\nData\n\nLine 0 0 1 1\n");
        writeFile(file("short.mid"), "\"A\",0.03\n");
        const std::string head =
            "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nCoordSys NonEarth Units \"m\"\n";
        const std::string branchColumns =
            "Columns 4\n  Name Char(20)\n  n Float\n  UCS Char(5)\n  FLC Float\nData\n\n";
        writeFile(file("infbr.mif"), head + branchColumns + "Line 0 0 1 1\nPline 3\n0 0\ninf 5\n10 10\n");
        writeFile(file("infbr.mid"), "\"A\",0.03,\"T\",0.9\n\"B\",0.03,\"T\",0.9\n");
        writeFile(file("infn.mif"), head + branchColumns + "Line 0 0 1 1\n");
        writeFile(file("infn.mid"), "\"B\",1e39,\"T\",0.9\n");
        const std::string region = "Columns 1\n  FLC Float\nData\n\nRegion 1\n  5\n1160 5010\n1140 5010\n";
        writeFile(file("bigflc.mif"), head + region + "1140 4990\n1160 4990\n1160 5010\n");
        writeFile(file("bigflc.mid"), "1e39\n");
        writeFile(file("nanflc.mif"), head + region + "1140 nan\n1160 4990\n1160 5010\n");
        writeFile(file("nanflc.mid"), "0.4\n");
        const std::string cutColumns =
            "Columns 7\n  Name Char(20)\n  Distance Float\n  Split_TF Char(1)\n"
            "  Extract_TF Char(1)\n  Extraction_Method Char(10)\n  Buffer_Method Char(15)\n"
            "  Buffer_Dist Float\nData\n\n";
        writeFile(file("infxs.mif"), head + cutColumns + "Line 1150 4962 1150 5038\n");
        writeFile(file("infxs.mid"), "\"A\",-1e39,\"T\",\"T\",\"\",\"\",0\n");
        writeFile(file("nanxs.mif"), head + cutColumns + "Line nan 4962 1150 5038\n");
        writeFile(file("nanxs.mid"), "\"A\",0,\"T\",\"T\",\"\",\"\",0\n");
        const std::string before = readFile(file("1d_xs_own.mif"));
        writeFile(file("bad.egc"), c.egc);
        const gmtest::RunResult r = run({"-b", "-egc", "bad.egc"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << c.egc << "\n" << r.out;
        EXPECT_EQ(readFile(file("1d_xs_own.mif")), before);
    }
    writeFile(file("b.egc"), "\n");
    const gmtest::RunResult two = run({"-b", "-egc", "*.egc"});
    EXPECT_TRUE(gmtest::endedWithError(two, "\n\nERROR - Only one .egc file can be specified.\n"));
}

TEST_F(Creek, XsErrorEnds) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"-b", "-xs", "1d_cut_creek.shp", "-branch", "1d_br_creek.shp", "-mat", "flc.mif", "dem.asc"},
              "\n\nERROR - Vector materials not yet supported...\n"},
             // Without a branch the section without a name has no source.
             {{"-b", "-xs", "1d_cut_creek.mif", "dem.asc"},
              "\n\nERROR - Cross-section must either have a source specified or cross a branch.\n\n"
              "Cross-section number  = 1\n"},
             {{"-b", "-xs", "1d_cut_creek.csv", "dem.asc"},
              "\n\nERROR - Unable to determine gis file type, expecting .mif or .shp. File: "
              "1d_cut_creek.csv\n"},
         }) {
        const gmtest::RunResult r = run(c.args);
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
    }
    EXPECT_FALSE(gmtest::fileExists(file("1d_xs_creek.mif")));  // refused before the layer opens
}

TEST_F(Creek, OutputNamesWithFoldersAndSwitches) {
    std::filesystem::create_directory(file("out"));
    writeFile(
        file("names.egc"),
        "Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == 1d_cut_creek.mif\nSet XS dx == 50\n"
        "Output XS == out/all xs.shp\nOutput Nwk == \"out/net work.mif\"\nWrite NWK == off\nWrite NWK == No\n"
        "Set XS Z == 12.5\n");
    const gmtest::RunResult r = run({"-b", "-egc", "names.egc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Using user-specified output file: out/all")) << r.out;
    EXPECT_TRUE(gmtest::fileExists(file("out/all.mif")));  // the first word, its "/" kept
    // The word left out is said with its line; the quoted name needs no word.
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - Line 4 of names.egc holds a cross-section layer name cut at a "
                         "blank: \"out/all\" is read and \"xs.shp\" is left out; put the whole name "
                         "in double quotes to keep it: Output XS == out/all xs.shp\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "network layer name")) << r.out;
    EXPECT_FALSE(gmtest::fileExists(file("out/net work.mif")));  // "off" in any case switches it off
    // Tables sit in the folder of the output layer; constants reach every sample point.
    const std::string t = readFile(file("out/Snap300.csv"));
    EXPECT_TRUE(contains(t, "  38.000,  12.500\n")) << t;
    // Text after a quoted name is said as such, and a name cut at a comma as cut at a comma.
    writeFile(file("after.egc"),
              "Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == 1d_cut_creek.mif\nSet XS dx == 50\n"
              "Output XS == \"out/xs out\" x\nOutput Nwk == out/nwk,v2\n");
    const gmtest::RunResult after = run({"-b", "-egc", "after.egc"});
    ASSERT_EQ(after.status, 0) << after.out;
    EXPECT_TRUE(gmtest::fileExists(file("out/xs out.mif")));
    EXPECT_TRUE(gmtest::fileExists(file("out/nwk.mif")));
    EXPECT_TRUE(
        contains(after.out,
                 "\nWARNING - Line 4 of after.egc holds text after the cross-section layer name \"out/xs "
                 "out\": \"x\" is not read: Output XS == \"out/xs out\" x\n"))
        << after.out;
    EXPECT_TRUE(
        contains(after.out,
                 "\nWARNING - Line 5 of after.egc holds a network layer name cut at a comma: \"out/nwk\" is "
                 "read and \"v2\" is left out; put the whole name in double quotes to keep it: Output Nwk "
                 "== out/nwk,v2\n"))
        << after.out;
}

}  // namespace

namespace {

// A cut line of one vertex has no sample point: its table still gets its one line, and that line
// holds the no-value marker, never a made-up ground level of 0.
TEST_F(Creek, XsSectionWithoutSamplePointsHoldsNoValue) {
    const std::string header =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
        "CoordSys Earth Projection 8, 116, \"m\", 153, 0, 0.9996, 500000, 10000000\nColumns 7\n"
        "  Name Char(20)\n  Distance Float\n  Split_TF Char(1)\n  Extract_TF Char(1)\n"
        "  Extraction_Method Char(10)\n  Buffer_Method Char(15)\n  Buffer_Dist Float\nData\n\n";
    writeFile(file("cuts.mif"), header + "Pline 1\n1150 4962\nLine 1250 4962 1250 5038\n");
    writeFile(file("cuts.mid"), "\"Lone\",0,\"T\",\"T\",\"\",\"\",0\n\"Full\",0,\"T\",\"T\",\"\",\"\",0\n");
    const gmtest::RunResult r = run({"-b", "-xs", "cuts.mif", "-mat", "mat.asc", "dem.asc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(file("Lone.csv")), "\"Chainage\",\"Z\",\"Mat\"\n   0.000,-9999.000,   -9999\n");
    EXPECT_TRUE(contains(readFile(file("Full.csv")), "   0.000, 101.")) << readFile(file("Full.csv"));
}

}  // namespace

namespace {

// The head of a cut-line layer of one Name column (the Source of its tables) and the rest.
const char* kCutLayerHeader =
    "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
    "CoordSys Earth Projection 8, 116, \"m\", 153, 0, 0.9996, 500000, 10000000\nColumns 7\n"
    "  Name Char(40)\n  Distance Float\n  Split_TF Char(1)\n  Extract_TF Char(1)\n"
    "  Extraction_Method Char(10)\n  Buffer_Method Char(15)\n  Buffer_Dist Float\nData\n\n";

// The cut-line layer work/cuts.mif of one line across the creek, its section's Name `name`.
void writeOneCutLine(const TempDir& dir, const std::string& name) {
    std::filesystem::create_directory(dir.path() / "work");
    writeFile(dir.file("work/cuts.mif"), std::string(kCutLayerHeader) + "Line 1150 4962 1150 5038\n");
    writeFile(dir.file("work/cuts.mid"), "\"" + name + "\",0,\"T\",\"T\",\"\",\"\",0\n");
}

// Sources come from attribute values: a table that would lie outside the folder of its layer
// (a ".." step or an absolute path) is not written, with a warning; the others are.
TEST_F(Creek, TablesStayInsideTheLayerFolder) {
    const std::string header = kCutLayerHeader;
    std::filesystem::create_directory(file("work"));
    const std::string outside = dir.path().string() + "/absolute";
    writeFile(file("work/cuts.mif"), header +
                                         "Line 1150 4962 1150 5038\nLine 1250 4962 1250 5038\n"
                                         "Line 1300 4962 1300 5038\nLine 1350 4962 1350 5038\n");
    writeFile(file("work/cuts.mid"),
              "\"../up\",0,\"T\",\"T\",\"\",\"\",0\n\"sub\\\\..\\\\..\\\\up2\",0,\"T\",\"T\",\"\",\"\",0\n"
              "\"" +
                  outside + "\",0,\"T\",\"T\",\"\",\"\",0\n\"sub/ok\",0,\"T\",\"T\",\"\",\"\",0\n");
    writeFile(file("run.egc"), "Read GIS XS == work/cuts.mif\nSet XS dx == 10\nRead Grid Z == dem.asc\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-b", "-xs", "work/cuts.mif", "dem.asc"},
          std::vector<std::string>{"-b", "-egc", "run.egc"}}) {
        std::filesystem::remove_all(file("work/sub"));
        const gmtest::RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char* gone : {"up.csv", "up2.csv", "absolute.csv"}) {
            EXPECT_FALSE(gmtest::fileExists(file(gone))) << gone;
        }
        EXPECT_TRUE(contains(r.out,
                             "WARNING - The table of cross-section 1 (../up.csv) would lie outside the "
                             "folder of its layer; it is not written."))
            << r.out;
        EXPECT_TRUE(contains(r.out, "WARNING - The table of cross-section 3 (" + outside)) << r.out;
        EXPECT_TRUE(gmtest::fileExists(file("work/sub/ok.csv")));
    }
}

// A cut-line name holding control characters (a terminal escape among them) names its table with
// "_" in their place, in the table's file name and in the Source of the 1d_xs layer alike, and
// reaches the console with "?": no control character is printed or becomes part of a file name.
TEST_F(Creek, ControlCharactersInSectionNames) {
    writeOneCutLine(dir,
                    "a\x01"
                    "b\x1b[31m");
    writeFile(file("run.egc"), "Read GIS XS == work/cuts.mif\nSet XS dx == 10\nRead Grid Z == dem.asc\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-b", "-xs", "work/cuts.mif", "dem.asc"},
          std::vector<std::string>{"-b", "-egc", "run.egc"}}) {
        SCOPED_TRACE(args[1]);
        std::filesystem::remove(file("work/a_b_[31m.csv"));
        const gmtest::RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(gmtest::fileExists(file("work/a_b_[31m.csv")));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find_first_of("\x01\x1b"), std::string::npos) << name;
        }
        EXPECT_EQ(r.out.find_first_of("\x01\x1b"), std::string::npos) << r.out;
        EXPECT_TRUE(contains(r.out,
                             "\nWARNING - The Source of cross-section 1 holds a control character; its "
                             "table is named a_b_[31m.csv.\n"))
            << r.out;
        EXPECT_TRUE(contains(r.out, "Writing cross-section data to: a_b_[31m.csv\n")) << r.out;
    }
    EXPECT_TRUE(contains(ogrinfoFull("work/1d_xscuts.mif"), "Source (String) = a_b_[31m.csv"))
        << ogrinfoFull("work/1d_xscuts.mif");
}

// Names holding a comma or a double quote (a branch Cr"ek, a section No,"S"t, changed in the
// shapefiles' tables) come out whole: the records of the shapefile layers and of the check layer
// carry them quoted with their quotes doubled, and ogrinfo reads them back as they were.
TEST_F(Creek, NamesWithCommasAndQuotesComeOutWhole) {
    for (const auto& [layer, from, to] :
         {std::tuple<std::string, std::string, std::string>{"1d_br_creek.dbf", "Creek", "Cr\"ek"},
          {"1d_cut_creek.dbf", "NoSplit", "No,\"S\"t"}}) {
        std::string dbf = readFile(file(layer));
        const std::size_t at = dbf.find(from);
        ASSERT_NE(at, std::string::npos) << layer;
        dbf.replace(at, from.size(), to);
        writeFile(file(layer), dbf);
    }
    writeFile(file("model.egc"), egcText("shp"));
    const gmtest::RunResult r = run({"-b", "-egc", "model.egc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(gmtest::fileExists(file("No,\"S\"t.csv")));
    EXPECT_TRUE(gmtest::fileExists(file("csv/Cr\"ek_150.0.csv")));
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string n = ogrinfoFull("1d_nwk_creek_L.shp");
    EXPECT_TRUE(contains(n, "ID (String) = Cr\"ek_00150\n")) << n;
    const std::string x = ogrinfoFull("1d_xs_creek_L.shp");
    EXPECT_TRUE(contains(x, "Source (String) = No,\"S\"t.csv\n")) << x;
    EXPECT_TRUE(contains(x, "Source (String) = csv\\Cr\"ek_150.0.csv\n")) << x;
    const std::string c = ogrinfoFull("model.egc_check.mif");
    EXPECT_TRUE(contains(c, "Source (String) = No,\"S\"t.csv\n")) << c;
    EXPECT_TRUE(contains(readFile(file("model.egc_check.mid")), "\n\"No,\"\"S\"\"t.csv\",\"")) << c;
}

// A cut-line name holding U+FEFF (a byte-order mark, inside the field where no line reader passes
// it over) names its table without it, and the Source alike: no file name carries it.
TEST_F(Creek, AByteOrderMarkInASectionNameIsDropped) {
    writeOneCutLine(dir,
                    "\xEF\xBB\xBF"
                    "up\xEF\xBB\xBF"
                    "per");
    const gmtest::RunResult r = run({"-b", "-xs", "work/cuts.mif", "dem.asc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(gmtest::fileExists(file("work/upper.csv")));
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - The Source of cross-section 1 holds U+FEFF (a byte-order mark); its "
                         "table is named upper.csv.\n"))
        << r.out;
    EXPECT_EQ(r.out.find("\xEF\xBB\xBF"), std::string::npos) << r.out;
    EXPECT_TRUE(contains(ogrinfoFull("work/1d_xscuts.mif"), "Source (String) = upper.csv"))
        << ogrinfoFull("work/1d_xscuts.mif");
}

}  // namespace

namespace {

// Two layers read whose outputs share one name: the later layer replaces the earlier, and the run
// says so rather than losing the first layer's sections or lines without a word.
TEST_F(Creek, LayersWrittenUnderOneNameAreReported) {
    for (const std::string ext : {".mif", ".mid"}) {
        std::filesystem::copy_file(file("1d_cut_creek" + ext), file("1d_tab_creek" + ext));
        std::filesystem::copy_file(file("1d_br_creek" + ext), file("1d_branches_creek" + ext));
    }
    writeFile(file("twice.egc"),
              "Read GIS Branch == 1d_br_creek.mif\nRead GIS Branch == 1d_branches_creek.mif\n"
              "Read GIS XS == 1d_cut_creek.mif\nRead GIS XS == 1d_tab_creek.mif\nSet XS dx == 10\n");
    const gmtest::RunResult r = run({"-b", "-egc", "twice.egc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - The 1d_xs layer 1d_xs_creek.mif replaces the 1d_xs layer written to "
                         "the same file earlier in this run.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nWARNING - The 1d_nwk layer 1d_nwk_creek.mif replaces the 1d_nwk layer written "
                         "to the same file earlier in this run.\n"))
        << r.out;
    // One name for the sections and the network.
    writeFile(file("same.egc"),
              "Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == 1d_cut_creek.mif\n"
              "Set XS dx == 10\nOutput XS == same.mif\nOutput Nwk == same.mif\n");
    const gmtest::RunResult same = run({"-b", "-egc", "same.egc"});
    ASSERT_EQ(same.status, 0) << same.out;
    EXPECT_TRUE(contains(same.out,
                         "\nWARNING - The 1d_nwk layer same.mif replaces the 1d_xs layer written to the "
                         "same file earlier in this run.\n"))
        << same.out;
}

}  // namespace

namespace {

// Sections drawn along cell centres and about cell corners take the same cells at any cell size
// and origin: the lines of a grid are those its header gives, as a GIS computes them. Each case
// is drawn in cells on a 12 x 12 DEM whose cell (row, col) holds 100 row + col, at cell size 0.5
// at origin 0 and at 0.1 and 0.2 at a map origin (neither exact in binary); -xs samples the cell
// of each point, -egc by each section's method.
TEST_F(Creek, SectionsTakeTheSameCellsAtAnyCellSizeAndOrigin) {
    struct Frame {
        std::string tag, cellsize;
        double cs, xll, yll;
    };
    const std::vector<Frame> frames = {{"half", "0.5", 0.5, 0.0, 0.0},
                                       {"tenth", "0.1", 0.1, 271000.0, 5862000.0},
                                       {"fifth", "0.2", 0.2, 271000.0, 5862000.0}};
    struct Section {
        std::string name;
        std::vector<double> uv;  // the end points in cells
        std::string extraction, method;
        double bufferCells;
        std::string xsZ, egcZ;  // the Z column of the table of -xs and of -egc
    };
    const std::vector<Section> sections = {
        // Along the centres of row 6: nine points (7.25 cells at a spacing of one cell).
        {"Centres", {2.5, 5.5, 9.75, 5.5}, "", "", 0.0, "603 603 604 605 606 607 608 609 610 ", "603 610 "},
        // The perpendicular line of five samples across row 6: the lowest is row 4.
        {"Across",
         {2.5, 5.5, 9.5, 5.5},
         "Min",
         "Perp",
         2.0,
         "603 603 604 605 606 607 608 609 610 ",
         "403 410 "},
        // A buffer of radius 2 cells about a corner: the corner due south, on its edge, is out.
        {"Round", {3.0, 5.0, 3.75, 5.0}, "Min", "Buffer", 4.0, "503 504 ", "402 403 "},
    };
    auto number = [](double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%.15g", v);
        return std::string(text);
    };
    // The Z column of a table, each value as a whole number and a blank.
    auto zColumn = [&](const std::string& table) {
        std::istringstream in(readFile(file(table)));
        std::string line, z;
        std::getline(in, line);
        while (std::getline(in, line)) {
            const std::size_t comma = line.find(',');
            z += number(std::stod(line.substr(comma + 1))) + " ";
        }
        return z;
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.tag);
        std::string dem = "ncols 12\nnrows 12\nxllcorner " + number(f.xll) + "\nyllcorner " + number(f.yll) +
                          "\ncellsize " + f.cellsize + "\nNODATA_value -9999\n";
        for (int row = 12; row >= 1; --row) {
            for (int col = 1; col <= 12; ++col)
                dem += std::to_string(100 * row + col) + (col < 12 ? " " : "\n");
        }
        writeFile(file("dem_" + f.tag + ".asc"), dem);
        std::string objects, records;
        for (const Section& c : sections) {
            objects += "Line " + number(f.xll + c.uv[0] * f.cs) + " " + number(f.yll + c.uv[1] * f.cs) + " " +
                       number(f.xll + c.uv[2] * f.cs) + " " + number(f.yll + c.uv[3] * f.cs) + "\n";
            records += "\"" + c.name + "\",0,\"T\",\"T\",\"" + c.extraction + "\",\"" + c.method + "\"," +
                       number(c.bufferCells * f.cs) + "\n";
        }
        writeFile(file("cuts_" + f.tag + ".mif"), std::string(kCutLayerHeader) + objects);
        writeFile(file("cuts_" + f.tag + ".mid"), records);
        const gmtest::RunResult r = run({"-b", "-xs", "cuts_" + f.tag + ".mif", "dem_" + f.tag + ".asc"});
        ASSERT_EQ(r.status, 0) << r.out;
        for (const Section& c : sections) EXPECT_EQ(zColumn(c.name + ".csv"), c.xsZ) << c.name;
        writeFile(file("run.egc"), "Read GIS XS == cuts_" + f.tag + ".mif\nSet XS dx == " +
                                       number(20 * f.cs) + "\nRead Grid Z == dem_" + f.tag + ".asc\n");
        const gmtest::RunResult e = run({"-b", "-egc", "run.egc"});
        ASSERT_EQ(e.status, 0) << e.out;
        for (const Section& c : sections) EXPECT_EQ(zColumn(c.name + ".csv"), c.egcZ) << c.name;
    }
}

}  // namespace

namespace {

// A number of a MIF coordinate moved by dx, written as the fixtures write theirs.
std::string movedBy(const std::string& number, double dx) {
    const double v = std::stod(number) + dx;
    if (v == static_cast<double>(static_cast<long long>(v))) return std::to_string(static_cast<long long>(v));
    std::ostringstream out;
    out.precision(15);
    out << v;
    return out.str();
}

// The MIF layer `from` written as `to` with its objects moved dx east (only the objects numbered
// in `objects` when it is not empty); its .mid is `records`, or a copy of the layer's own.
void writeMovedMif(const Creek& t, const std::string& from, const std::string& to, double dx,
                   const std::vector<int>& objects = {}, const std::string& records = {}) {
    std::istringstream in(readFile(t.file(from + ".mif")));
    std::string text, line;
    bool data = false;
    int object = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (data && !w.empty() && (w[0] == "Line" || w[0] == "Pline" || w[0] == "Region" || w[0] == "Point"))
            ++object;
        const bool move = data && (objects.empty() || std::count(objects.begin(), objects.end(), object) > 0);
        if (move && w.size() == 5 && w[0] == "Line") {
            line = "Line " + movedBy(w[1], dx) + " " + w[2] + " " + movedBy(w[3], dx) + " " + w[4];
        } else if (move && w.size() == 2 && w[0].find_first_not_of("-.0123456789") == std::string::npos) {
            line = movedBy(w[0], dx) + " " + w[1];
        }
        if (line == "Data") data = true;
        text += line + "\n";
    }
    writeFile(t.file(to + ".mif"), text);
    writeFile(t.file(to + ".mid"), records.empty() ? readFile(t.file(from + ".mid")) : records);
}

// Sections some or none of whose sample points take an elevation from the grids sampled for them
// are said: once for a layer none of whose sections takes one, with the layer's extent and each
// grid's, else once per such section, naming it and counting its points without one (the first
// section's crossing lies on the DEM's NODATA cell). A section of zero length is said as it is
// read. The run and its outputs go on as before: the tables hold the no-value elevation.
TEST_F(Creek, SectionsOffTheGridAreSaid) {
    constexpr double kEast = 50000.0;  // the layers moved 50 km east, as into the next zone
    writeMovedMif(*this, "1d_cut_creek", "moved_cut", kEast);
    writeMovedMif(*this, "1d_br_creek", "moved_br", kEast);
    writeMovedMif(*this, "1d_cut_creek", "one_cut", kEast, {2});
    writeMovedMif(*this, "1d_cut_creek", "named_moved", kEast, {},
                  "\"M1\",0,\"T\",\"T\",\"\",\"point\",0\n\"M2\",0,\"T\",\"T\",\"\",\"\",0\n"
                  "\"M3\",0,\"F\",\"T\",\"\",\"\",0\n\"M4\",0,\"F\",\"N\",\"\",\"\",0\n"
                  "\"M5\",-1,\"T\",\"T\",\"\",\"\",0\n");
    std::string dem2 = readFile(file("dem.asc"));
    dem2.replace(dem2.find("xllcorner 990"), 13, "xllcorner 2000");
    writeFile(file("dem2.asc"), dem2);
    const std::string layerMoved =
        "\n\nWARNING - No object of GIS layer moved_cut.mif takes a value from the grid dem.asc.\n"
        "   The layer spans x 51150. to 51600., y 4962. to 5038.\n"
        "   The grid spans x 990. to 1710., y 4950. to 5050.\n";
    const std::string oneMoved =
        "\n\nWARNING - No sample point of the section takes a value from the grid dem.asc.\n"
        "   In object 2 of GIS layer: one_cut.mif\n";
    // The first vertex of NoSplit (object 3) moved 50 m south, across the DEM's south edge.
    std::string part = readFile(file("1d_cut_creek.mif"));
    part.replace(part.find("Line 1250 4962 1250 5038"), 24, "Line 1250 4900 1250 5038");
    writeFile(file("part_cut.mif"), part);
    writeFile(file("part_cut.mid"), readFile(file("1d_cut_creek.mid")));
    // NoSplit with both ends at one point.
    std::string zero = readFile(file("1d_cut_creek.mif"));
    zero.replace(zero.find("Line 1250 4962 1250 5038"), 24, "Line 1250 4962 1250 4962");
    writeFile(file("zero_cut.mif"), zero);
    writeFile(file("zero_cut.mid"), readFile(file("1d_cut_creek.mid")));
    struct Case {
        std::string what, egc;
        std::vector<std::string> args;
        std::string expected, table;
        int missing = -1;   // the table's rows without an elevation; -1: every row
        int sayingsNo = 1;  // the WARNINGs that begin "No "
    };
    for (const Case& c : std::vector<Case>{
             {"xs, both layers moved",
              "",
              {"-b", "-xs", "moved_cut.mif", "-branch", "moved_br.mif", "-mat", "mat.asc", "dem.asc"},
              layerMoved,
              "Snap300.csv"},
             {"xs, one section moved",
              "",
              {"-b", "-xs", "one_cut.mif", "-branch", "1d_br_creek.mif", "dem.asc"},
              oneMoved,
              "Snap300.csv"},
             {"egc, both layers moved",
              "Read GIS Branch == moved_br.mif\nRead GIS XS == moved_cut.mif\nSet XS dx == 7\n"
              "Read Grid Z == dem.asc\nRead Grid Mat == mat.asc\n",
              {"-b", "-egc", "run.egc"},
              layerMoved,
              "Snap300.csv"},
             {"egc, one section moved",
              "Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == one_cut.mif\nSet XS dx == 7\n"
              "Read Grid Z == dem.asc\n",
              {"-b", "-egc", "run.egc"},
              oneMoved,
              "Snap300.csv"},
             // Of two section layers only the one off both DEMs is said; a grid read before the
             // last spacing is no longer among those sampled.
             {"egc, the second layer moved, two DEMs",
              "Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == 1d_cut_creek.mif\n"
              "Read GIS XS == named_moved.mif\nSet XS dx == 10\nRead Grid Z == mat.asc\nSet XS dx == 7\n"
              "Read Grid Z == dem.asc\nRead Grid Z == dem2.asc\n",
              {"-b", "-egc", "run.egc"},
              "\n\nWARNING - No object of GIS layer named_moved.mif takes a value from any of the grids "
              "dem.asc, dem2.asc.\n"
              "   The layer spans x 51150. to 51600., y 4962. to 5038.\n"
              "   The grid dem.asc spans x 990. to 1710., y 4950. to 5050.\n"
              "   The grid dem2.asc spans x 2000. to 2720., y 4950. to 5050.\n",
              "M2.csv"},
             {"xs, a section partly off the grid",
              "",
              {"-b", "-xs", "part_cut.mif", "-branch", "1d_br_creek.mif", "dem.asc"},
              "\n\nWARNING - 1 of the 9 sample points of the section takes no value from the grid dem.asc.\n"
              "   In object 1 of GIS layer: part_cut.mif\n"
              "\nWARNING - 6 of the 15 sample points of the section take no value from the grid dem.asc.\n"
              "   In object 3 of GIS layer: part_cut.mif\n",
              "NoSplit.csv",
              6,
              0},
             {"egc, a section partly off the grid",
              "Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == part_cut.mif\nSet XS dx == 7\n"
              "Read Grid Z == dem.asc\nRead Grid Mat == mat.asc\n",
              {"-b", "-egc", "run.egc"},
              "\n\nWARNING - 2 of the 12 sample points of the section take no value from the grid dem.asc.\n"
              "   In object 1 of GIS layer: part_cut.mif\n"
              "\nWARNING - 8 of the 21 sample points of the section take no value from the grid dem.asc.\n"
              "   In object 3 of GIS layer: part_cut.mif\n",
              "NoSplit.csv",
              8,
              0},
             {"xs, a section of zero length",
              "",
              {"-b", "-xs", "zero_cut.mif", "-branch", "1d_br_creek.mif", "dem.asc"},
              "\n\nWARNING - The section has zero length (every vertex at x 1250., y 4962.).\n"
              "   In object 3 of GIS layer: zero_cut.mif\n",
              "NoSplit.csv",
              0,
              0},
         }) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file("csv"));
        if (!c.egc.empty()) writeFile(file("run.egc"), c.egc);
        const gmtest::RunResult r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, c.expected)) << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "WARNING - No "), c.sayingsNo) << r.out;
        // Said before the tables are written.
        EXPECT_LT(r.out.find(c.expected), r.out.find("Writing cross-section data to: ")) << r.out;
        const std::string table = readFile(file(c.table));
        EXPECT_EQ(gmtest::occurrences(table, ",-9999.000"),
                  c.missing < 0 ? gmtest::occurrences(table, "\n") - 1 : c.missing)
            << table;
    }
}

}  // namespace

namespace {

// The creek's cut lines with more objects and their records: the network written from them.
TEST_F(Creek, NetworkLinesOfNoLengthAndRepeatedNamesAreSaid) {
    struct Case {
        std::string what, objects, records;
        bool xs = false;
        std::string said;  // a WARNING expected, or empty for none about the network
        std::string ids;   // the IDs of the 1d_nwk layer's lines, in order
    };
    const std::string creek = "Creek_0 Creek_00150 Creek_00300 ";
    const std::string trib = "Trib_0 Trib_00100  ";
    for (const Case& c : std::vector<Case>{
             {"egc, a section across the creek's last vertex", "Line 1400 4962 1400 5038\n",
              "\"End\",0,\"T\",\"T\",\"\",\"\",0\n", false, "", creek + trib},
             {"xs, a section across the creek's last vertex", "Line 1400 4962 1400 5038\n",
              "\"End\",0,\"T\",\"T\",\"\",\"\",0\n", true, "", creek + trib},
             {"egc, a section given twice", "Line 1150 5038 1150 4962\n", "\"\",0,\"T\",\"T\",\"\",\"\",0\n",
              false,
              "\n\nWARNING - 2 sections meet the branch \"Creek\" at one place, chainage 150.0 (x 1150., y "
              "5000.).\n   In object 1 of GIS layer: cut.mif\n   In object 6 of GIS layer: cut.mif\n",
              creek + trib},
             {"egc, two sections 0.7 m apart", "Line 1110.2 4962 1110.2 5038\nLine 1110.9 4962 1110.9 5038\n",
              "\"A\",0,\"T\",\"T\",\"\",\"\",0\n\"B\",0,\"T\",\"T\",\"\",\"\",0\n", false,
              "\n\nWARNING - Network line names repeat in the 1d_nwk layer 1d_nwk_creek.mif: \"Creek_00110\" "
              "(objects 2 and 3).\n",
              "Creek_0 Creek_00110 Creek_00110 Creek_00150 Creek_00300 " + trib},
             {"xs, a section across the creek twice", "Pline 3\n1180 4990\n1190 5010\n1200 4990\n",
              "\"Vee\",0,\"T\",\"T\",\"\",\"\",0\n", true,
              "\n\nWARNING - The section meets the branches at 2 places; it is taken at \"Creek\" chainage "
              "185.0 (x 1185., y 5000.) only, not at \"Creek\" chainage 195.0 (x 1195., y 5000.).\n"
              "   In object 6 (ID \"Vee\") of GIS layer: cut.mif\n",
              "Creek_0 Creek_00150 Creek_00185 Creek_00300 " + trib},
         }) {
        SCOPED_TRACE(c.what);
        writeFile(file("cut.mif"), readFile(file("1d_cut_creek.mif")) + c.objects);
        writeFile(file("cut.mid"), readFile(file("1d_cut_creek.mid")) + c.records);
        writeFile(file("run.egc"),
                  "Read GIS Branch == 1d_br_creek.mif\nRead GIS XS == cut.mif\nSet XS dx == 7\n"
                  "Read Grid Z == dem.asc\n");
        const gmtest::RunResult r =
            c.xs ? run({"-b", "-xs", "cut.mif", "-branch", "1d_br_creek.mif", "dem.asc"})
                 : run({"-b", "-egc", "run.egc"});
        ASSERT_EQ(r.status, 0) << r.out;
        if (c.said.empty()) {
            EXPECT_FALSE(contains(r.out, "meet")) << r.out;
            EXPECT_FALSE(contains(r.out, "repeat")) << r.out;
        } else {
            EXPECT_TRUE(contains(r.out, c.said)) << r.out;
        }
        std::string ids;
        std::istringstream mid(readFile(file("1d_nwk_creek.mid")));
        for (std::string line; std::getline(mid, line);) ids += line.substr(1, line.find('"', 1) - 1) + " ";
        EXPECT_EQ(ids, c.ids);
    }
}

}  // namespace

namespace {

// The vertices of each line of a polyline shapefile as stored (little-endian doubles).
std::vector<std::vector<std::pair<double, double>>> networkShpLines(const std::string& path) {
    const std::string b = readFile(path);
    auto i32 = [&](std::size_t at, bool big) {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v |= std::uint32_t(static_cast<unsigned char>(b[at + std::size_t(big ? 3 - k : k)])) << (8 * k);
        return static_cast<std::int32_t>(v);
    };
    auto f64 = [&](std::size_t at) {
        double d = 0.0;
        std::memcpy(&d, b.data() + at, sizeof d);
        return d;
    };
    std::vector<std::vector<std::pair<double, double>>> lines;
    for (std::size_t at = 100; at + 8 <= b.size();) {
        const std::size_t content = at + 8;
        const std::int32_t parts = i32(content + 36, false), points = i32(content + 40, false);
        const std::size_t first = content + 44 + 4 * std::size_t(parts);
        if (parts < 0 || points < 0 || first + 16 * std::size_t(points) > b.size()) {
            ADD_FAILURE() << "a record past the end of " << path;
            break;
        }
        std::vector<std::pair<double, double>> line;
        for (std::int32_t p = 0; p < points; ++p)
            line.emplace_back(f64(first + 16 * std::size_t(p)), f64(first + 16 * std::size_t(p) + 8));
        lines.push_back(line);
        at = content + 2 * std::size_t(i32(at + 4, true));
    }
    return lines;
}

// The vertices of each polyline of a MIF layer written in the form of the example layers, and
// the branch names of its .mid in order.
std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> networkMifBranches(
    const std::string& mif, const std::string& mid) {
    std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> out;
    std::istringstream records(mid), in(mif.substr(mif.find("\nData\n")));
    for (std::string word; in >> word;) {
        std::vector<std::pair<double, double>> pts;
        if (word == "Line") {
            double x1, y1, x2, y2;
            in >> x1 >> y1 >> x2 >> y2;
            pts = {{x1, y1}, {x2, y2}};
        } else if (word == "Pline") {
            int n = 0;
            in >> n;
            for (std::string x, y; n-- > 0 && in >> x >> y;) pts.emplace_back(std::stod(x), std::stod(y));
        } else {
            continue;
        }
        std::string record;
        std::getline(records, record);
        out.emplace_back(record.substr(1, record.find('"', 1) - 1), pts);
    }
    return out;
}

// Every line of a network layer: those of each branch in order, the first starting at the
// branch's first vertex, each next one bit for bit where the one before ended (read back from
// the shapefile), the last ending at the branch's last vertex; each has two distinct vertices;
// none runs back (together they are as long as the branch).
TEST_F(Creek, NetworkLinesOfEachBranchJoinExactly) {
    if (!gmtest::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    const std::string example = gmtest::dataPath("../../examples/data/network/");
    const std::string creekMif = readFile(example + "1d_br_creek.mif"),
                      creekMid = readFile(example + "1d_br_creek.mid");
    const std::string cutMif = readFile(example + "1d_cut_creek.mif"),
                      cutMid = readFile(example + "1d_cut_creek.mid");
    const std::string branchHead = creekMif.substr(0, creekMif.find("\nData\n") + 7);
    const std::string row = "\"\",0,\"T\",\"T\",\"\",\"\",0\n";
    const std::string trib = "Pline 2\n335060 6252230\n335110 6252185\n";
    const std::string tribRow = "\"Trib\",0.045,\"T\",0.2,\"S\"\n";
    const std::string tribSaid =
        "\n\nWARNING - The section meets the branches at 2 places; it is taken at \"BG_Ck\" chainage 113.7 "
        "(x "
        "335110., y 6252174.39) only, not at \"Trib\" chainage 67.3 (x 335110., y 6252185.).\n   In object 6 "
        "of "
        "GIS layer: 1d_cut_creek.mif\n";
    const std::string creek = "BG_Ck_0 BG_Ck_00053 BG_Ck_00133 BG_Ck_00218 BG_Ck_00301 BG_Ck_00382 ";
    struct Case {
        std::string what, branches, branchRecords, cuts, cutRecords;
        std::string ids;   // of the network's lines in order
        std::string said;  // a WARNING expected, or empty for none about the network
    };
    for (const Case& c : std::vector<Case>{
             {"a section 0.5 mm before the creek's end", creekMif, creekMid,
              cutMif + "Pline 2\n335399.9995 6252140\n335399.9995 6252160\n", cutMid + row, creek, ""},
             {"a section through vertex 2 with neither name nor split", creekMif, creekMid,
              cutMif +
                  "Pline 2\n335017.9162218680 6252145.9123069644\n335022.0837781320 6252169.5476930365\n",
              cutMid + row,
              "BG_Ck_0 BG_Ck_00021 BG_Ck_00053 BG_Ck_00133 BG_Ck_00218 BG_Ck_00301 BG_Ck_00382 ", ""},
             {"a section across the creek to a tributary's end, the tributary last", creekMif + trib,
              creekMid + tribRow, cutMif + "Pline 3\n335110 6252165\n335110 6252185\n335110 6252195\n",
              cutMid + row,
              "BG_Ck_0 BG_Ck_00053 BG_Ck_00113 BG_Ck_00133 BG_Ck_00218 BG_Ck_00301 BG_Ck_00382 Trib ",
              tribSaid},
             {"the same, the tributary first", branchHead + trib + creekMif.substr(branchHead.size()),
              tribRow + creekMid, cutMif + "Pline 3\n335110 6252165\n335110 6252185\n335110 6252195\n",
              cutMid + row,
              "Trib BG_Ck_0 BG_Ck_00053 BG_Ck_00113 BG_Ck_00133 BG_Ck_00218 BG_Ck_00301 BG_Ck_00382 ",
              tribSaid},
             {"a tributary listed first, a section 0.5 mm from its junction",
              branchHead + "Pline 2\n335150.2 6252290.1\n335100 6252175\n" +
                  creekMif.substr(branchHead.size()),
              tribRow + creekMid, cutMif + "Pline 2\n335100.0005 6252150\n335100.0005 6252200\n",
              cutMid + row,
              "Trib BG_Ck_0 BG_Ck_00053 BG_Ck_00103 BG_Ck_00133 BG_Ck_00218 BG_Ck_00301 BG_Ck_00382 ", ""},
             {"branches meeting at a diagonal junction, a section exactly through it",
              branchHead + "Line 335000.1 6252150.3 335123.4567 6252271.2345\nLine 335123.4567 6252271.2345 "
                           "335250.7 6252333.3\n",
              "\"A\",0.045,\"T\",0.2,\"S\"\n\"B\",0.045,\"T\",0.2,\"S\"\n",
              cutMif.substr(0, cutMif.find("\nData\n") + 7) +
                  "Pline 2\n335129.2046 6252260.7001\n335117.7088 6252281.7689\nLine 335055.8 6252215.4 "
                  "335067.7 "
                  "6252206.1\n",
              row + row, "A_0 A_00086 B ", ""},
             {"a branch ending in two vertices 1 mm apart where the next starts",
              branchHead +
                  "Pline 4\n335050 6252150\n335100 6252150\n335150 6252150\n335150.0006 6252150.0004\n"
                  "Line 335150.0006 6252150.0004 335200 6252130\n",
              "\"A\",0.045,\"T\",0.2,\"S\"\n\"D\",0.045,\"T\",0.2,\"S\"\n",
              cutMif.substr(0, cutMif.find("\nData\n") + 7) +
                  "Line 335150 6252140 335150 6252160\nLine 335080 6252140 335080 6252160\n",
              row + row, "A_0 A_00030 D ", ""},
             {"a tributary ending on its parent's segment, a section through that end",
              branchHead +
                  "Line 335010.3 6252040.7 335310.9 6252190.2\nLine 335070.5 6252180.533333333 335110.5 "
                  "6252090.533333333\n",
              "\"Main\",0.045,\"T\",0.2,\"S\"\n\"Trib\",0.045,\"T\",0.2,\"S\"\n",
              cutMif.substr(0, cutMif.find("\nData\n") + 7) +
                  "Pline 3\n335095.5 6252120.533333333\n335110.5 6252090.533333333\n335125.5 "
                  "6252060.533333333\n",
              row, "Main_0 Main_00111 Trib ", ""},
             {"the same, the tributary first",
              branchHead +
                  "Line 335070.5 6252180.533333333 335110.5 6252090.533333333\nLine 335010.3 6252040.7 "
                  "335310.9 6252190.2\n",
              "\"Trib\",0.045,\"T\",0.2,\"S\"\n\"Main\",0.045,\"T\",0.2,\"S\"\n",
              cutMif.substr(0, cutMif.find("\nData\n") + 7) +
                  "Pline 3\n335095.5 6252120.533333333\n335110.5 6252090.533333333\n335125.5 "
                  "6252060.533333333\n",
              row, "Trib Main_0 Main_00111 ", ""},
         }) {
        SCOPED_TRACE(c.what);
        writeFile(file("1d_br_net.mif"), c.branches);
        writeFile(file("1d_br_net.mid"), c.branchRecords);
        writeFile(file("1d_cut_creek.mif"), c.cuts);
        writeFile(file("1d_cut_creek.mid"), c.cutRecords);
        writeFile(file("net.egc"),
                  "Read GIS Branch == 1d_br_net.mif\nRead GIS XS == 1d_cut_creek.mif\nSet XS dx == 5\n"
                  "Output Nwk == net.shp\nWrite XS == Off\n");
        const gmtest::RunResult r = run({"-b", "-egc", "net.egc"});
        EXPECT_EQ(r.status, 0) << r.out;
        if (r.status != 0) continue;
        if (c.said.empty()) {
            EXPECT_FALSE(contains(r.out, "WARNING - The section")) << r.out;
        } else {
            EXPECT_TRUE(contains(r.out, c.said)) << r.out;
        }
        std::string ids;
        std::vector<std::string> idList;
        std::istringstream full(ogrinfoFull("net_L.shp"));
        for (std::string line; std::getline(full, line);) {
            if (!line.starts_with("  ID (String) = ")) continue;
            idList.push_back(line.substr(16));
            ids += idList.back() + " ";
        }
        EXPECT_EQ(ids, c.ids);
        const auto lines = networkShpLines(file("net_L.shp"));
        ASSERT_EQ(lines.size(), idList.size());
        // A line end within the snapping window of a branch's end vertex is that vertex.
        for (const auto& [name, pts] : networkMifBranches(c.branches, c.branchRecords)) {
            for (const auto& node : {pts.front(), pts.back()}) {
                for (const auto& line : lines) {
                    for (const auto& p : {line.front(), line.back()}) {
                        if (std::fabs(p.first - node.first) <= 0.001 &&
                            std::fabs(p.second - node.second) <= 0.001) {
                            EXPECT_EQ(p, node) << name;
                        }
                    }
                }
            }
        }
        std::size_t l = 0;
        for (const auto& [name, pts] : networkMifBranches(c.branches, c.branchRecords)) {
            SCOPED_TRACE(name);
            const std::size_t from = l;
            double length = 0.0, branchLength = 0.0;
            for (std::size_t v = 1; v < pts.size(); ++v)
                branchLength +=
                    std::hypot(pts[v].first - pts[v - 1].first, pts[v].second - pts[v - 1].second);
            for (; l < lines.size() && (idList[l] == name || idList[l].starts_with(name + "_")); ++l) {
                const auto& line = lines[l];
                ASSERT_GE(line.size(), 2u);
                EXPECT_LT(std::count(line.begin(), line.end(), line.front()), std::ptrdiff_t(line.size()));
                if (l > from) {
                    EXPECT_EQ(line.front(), lines[l - 1].back()) << idList[l];
                }
                for (std::size_t v = 1; v < line.size(); ++v)
                    length +=
                        std::hypot(line[v].first - line[v - 1].first, line[v].second - line[v - 1].second);
            }
            ASSERT_GT(l, from);
            EXPECT_EQ(lines[from].front(), pts.front());
            EXPECT_EQ(lines[l - 1].back(), pts.back());
            EXPECT_NEAR(length, branchLength, 1e-6);
        }
        EXPECT_EQ(l, lines.size());
    }
}

// -xs: a section a little off vertical, at metre and at feet magnitudes, gives the table name and
// the split point of the vertical one.
TEST_F(Creek, XsSectionsNearlyVerticalMeetTheBranchWhereTheyCross) {
    const std::string example = gmtest::dataPath("../../examples/data/network/");
    const std::string creekMif = readFile(example + "1d_br_creek.mif");
    const std::string cutMif = readFile(example + "1d_cut_creek.mif");
    struct Magnitude {
        std::string x, branch, cutFrom, cutTo;
    };
    for (const Magnitude& m :
         {Magnitude{"335100.3", "335000.3 6252113.7 335200.3 6252187.7", "6252130.7", "6252170.7"},
          Magnitude{"1099000.3", "1098900.3 20511963.7 1099100.3 20512037.7", "20511980.7", "20512020.7"}}) {
        std::string exactTables, exactNwk;
        // Moved by 2e-9, 1e-8 and 1e-7 at the first vertex, and at the last.
        for (const std::string off : {"", "00000002", "0000001", "000001", "-00000002", "-000001"}) {
            SCOPED_TRACE(m.x + " moved " + off);
            const bool atEnd = off.starts_with("-");
            const std::string moved = m.x + (atEnd ? off.substr(1) : off);
            writeFile(file("br.mif"),
                      creekMif.substr(0, creekMif.find("\nData\n") + 7) + "Line " + m.branch + "\n");
            writeFile(file("br.mid"), "\"R\",0.045,\"T\",0.2,\"S\"\n");
            writeFile(file("cut.mif"), cutMif.substr(0, cutMif.find("\nData\n") + 7) + "Line " +
                                           (atEnd ? m.x : moved) + " " + m.cutFrom + " " +
                                           (atEnd ? moved : m.x) + " " + m.cutTo + "\n");
            writeFile(file("cut.mid"), "\"\",0,\"T\",\"T\",\"\",\"\",0\n");
            std::filesystem::remove_all(dir.path() / "csv");
            const gmtest::RunResult r = run({"-b", "-xs", "cut.mif", "-branch", "br.mif", "dem.asc"});
            ASSERT_EQ(r.status, 0) << r.out;
            std::string tables;
            for (const auto& e : std::filesystem::directory_iterator(dir.path() / "csv"))
                tables += e.path().filename().string() + " ";
            const std::string nwk = readFile(file("1d_nwkbr.mif"));
            if (off.empty()) {
                exactTables = tables;
                exactNwk = nwk;
                EXPECT_EQ(tables, "R_106.6.csv ");
            } else {
                EXPECT_EQ(tables, exactTables);
                EXPECT_EQ(nwk, exactNwk);
            }
        }
    }
}

// -xs alike: a section 0.5 mm before the end of a branch that the next one continues.
TEST_F(Creek, XsSectionJustBeforeAJunction) {
    const std::string example = gmtest::dataPath("../../examples/data/network/");
    const std::string creekMif = readFile(example + "1d_br_creek.mif");
    const std::string cutMif = readFile(example + "1d_cut_creek.mif");
    writeFile(file("br.mif"), creekMif.substr(0, creekMif.find("\nData\n") + 7) +
                                  "Line 335000 6252150 335200 6252150\nLine 335200 6252150 335400 6252150\n");
    writeFile(file("br.mid"), "\"A\",0.045,\"T\",0.2,\"S\"\n\"B\",0.045,\"T\",0.2,\"S\"\n");
    writeFile(file("cut.mif"),
              cutMif.substr(0, cutMif.find("\nData\n") + 7) +
                  "Line 335100 6252100 335100 6252200\nLine 335199.9995 6252100 335199.9995 6252200\n");
    writeFile(file("cut.mid"), "\"\",0,\"T\",\"T\",\"\",\"\",0\n\"\",0,\"T\",\"T\",\"\",\"\",0\n");
    const gmtest::RunResult r = run({"-b", "-xs", "cut.mif", "-branch", "br.mif", "dem.asc"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(file("1d_nwkbr.mid")).substr(0, 4), "\"A_0");
    const std::string nwk = readFile(file("1d_nwkbr.mif"));
    EXPECT_TRUE(
        contains(nwk,
                 "Pline 2\n   335100.000000  6252150.000000\n   335200.000000  6252150.000000\n   Pen "
                 "(2,59,255)\nPline 2\n   335200.000000  6252150.000000\n   335400.000000  6252150.000000\n"))
        << nwk;
}

}  // namespace
