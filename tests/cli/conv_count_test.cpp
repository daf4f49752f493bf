// Grid format conversion and wet-cell count end to end: formats both ways, the -asc/-flt
// refusals, -out, a projection file left whole, the count file and its threshold; GDAL and
// numpy as independent readers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

const std::string kMultiLinePrj =
    "PROJCS[\"GDA94 / MGA zone 56\",\n  GEOGCS[\"GDA94\",DATUM[\"x\"]],\n"
    "  UNIT[\"metre\",1]]\n";

TEST(Conv, EachGridGoesToTheOtherFormatBesideItself) {
    TempDir dir;
    writeAscGrid(dir.file("h.asc"), 3, 2, "1.5 -9999 0\n-2.25 7 1e3\n");
    writeFile(dir.file("h.prj"), kMultiLinePrj);
    writeFltGrid(dir.file("d"), 3, 2, {0.125f, -999.0f, 3.0f, -9999.0f, 2.0f, 0.0f}, "-999");
    writeAscGrid(dir.file("v.asc"), 3, 2, "1 2 3\n4 5 6\n");
    auto r = runGridmorph({"-conv", "-b", "h.asc", "d.flt", "v.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(
        r.out, "\nConverting grid formats.\n\nProcessing 3 input grids.\n\nProecsing File:  1: h.asc\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "\nAllocating 0Kb memory for external grid...\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProecsing File:  2: d.flt\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nConverting .asc to .flt...\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nConverting .flt to .asc...\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nDeallocating memory...\n   Done.\n\nFinished.\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "Using output format")) << r.out;

    // .asc to .flt: the same values and NODATA value, the multi-line projection file untouched.
    EXPECT_EQ(readFloats(dir.file("h.flt")),
              (std::vector<float>{1.5f, -9999.0f, 0.0f, -2.25f, 7.0f, 1000.0f}));
    EXPECT_TRUE(contains(readFile(dir.file("h.hdr")), "NODATA_value -9999.0\nbyteorder LSBFIRST\n"));
    EXPECT_EQ(readFile(dir.file("h.prj")), kMultiLinePrj);
    EXPECT_TRUE(fileExists(dir.file("v.flt")));
    // .flt to .asc with its own NODATA value and 3 decimals.
    const std::string d = readFile(dir.file("d.asc"));
    EXPECT_TRUE(contains(d, "NODATA_value -999.0\n")) << d;
    EXPECT_EQ(ascBody(dir.file("d.asc")), "     0.125  -999.000     3.000\n -9999.000     2.000     0.000\n");
    EXPECT_FALSE(fileExists(dir.file("d.prj")));

    // And back again with other decimals: the .flt becomes the .asc it came from.
    std::filesystem::remove(dir.file("h.asc"));
    r = runGridmorph({"-conv", "-b", "-decimal1", "h.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ascBody(dir.file("h.asc")), "     1.5 -9999.0     0.0\n    -2.2     7.0  1000.0\n");
    EXPECT_EQ(readFile(dir.file("h.prj")), kMultiLinePrj);

    // GDAL reads the converted grid with the input's values.
    if (!haveTool("gdal_translate")) GTEST_SKIP() << "gdal_translate not installed: GDAL cross-check skipped";
    EXPECT_EQ(gdalFloat32Values(dir.file("d.asc"), dir.str()),
              gdalFloat32Values(dir.file("d.flt"), dir.str()));
    EXPECT_EQ(gdalFloat32Values(dir.file("v.flt"), dir.str()), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(Conv, FormatOptionsOnlyRefuseAndOutNamesOneGrid) {
    TempDir dir;
    writeFltGrid(dir.file("a"), 3, 2, {1, 2, 3, 4, 5, 6});
    writeFltGrid(dir.file("b"), 3, 2, {6, 5, 4, 3, 2, 1});
    writeAscGrid(dir.file("c.asc"), 3, 2, "1 2 3\n4 5 6\n");

    // -asc with two .flt grids: both to .asc.
    auto r = runGridmorph({"-conv", "-b", "-asc", "a.flt", "b.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readAscValues(dir.file("b.asc")), (std::vector<float>{6, 5, 4, 3, 2, 1}));

    // -out with a single grid: written under that name, in the other format.
    r = runGridmorph({"-conv", "-b", "-out", "sub/../renamed", "c.asc"}, dir.str());
    ASSERT_EQ(r.status, 1) << r.out;  // the folder "sub" does not exist
    r = runGridmorph({"-conv", "-b", "-out", "renamed", "c.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing output file name specified with -out switch: \"renamed\"\n"))
        << r.out;
    EXPECT_EQ(readFloats(dir.file("renamed.flt")), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::vector<std::string> absent;  // outputs that must not be written
    };
    const std::vector<Case> cases = {
        {{"-conv", "-b", "-asc", "a.flt", "c.asc", "b.flt"},
         "\nERROR - Input grid is .asc format and \"-asc\" specified.\n",
         {"c.flt"}},
        {{"-conv", "-b", "-flt", "a.flt"},
         "\nERROR - Input grid is .flt format and \"-flt\" specified.\n",
         {}},
        {{"-conv", "-b", "-out", "x.asc", "c.asc"},
         "\nERROR - Input grid is .asc format and \"-asc\" specified.\n",
         {"x.asc", "x.flt"}},
        {{"-conv", "-b", "-out", "y", "a.flt", "c.asc"},
         "\nERROR - Cannot use \"-out\" option when converting multiple grids.\n",
         {"y.asc", "y.flt", "c.flt"}},
    };
    std::filesystem::remove(dir.file("a.asc"));
    for (const auto& c : cases) {
        auto e = runGridmorph(c.args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(e, c.message));
        EXPECT_FALSE(contains(e.out, "Finished.")) << e.out;
        for (const auto& name : c.absent) EXPECT_FALSE(fileExists(dir.file(name))) << name;
    }
    // Grids converted before the refused one stay written.
    EXPECT_TRUE(fileExists(dir.file("a.asc")));
    // The multiple-grid refusal comes before any grid is read.
    auto e = runGridmorph({"-conv", "-b", "-out", "y", "a.flt", "c.asc"}, dir.str());
    EXPECT_FALSE(contains(e.out, "Trying to open")) << e.out;
}

TEST(Conv, NeverReplacesAnotherInput) {
    TempDir dir;
    writeAscGrid(dir.file("g.asc"), 3, 2, "1 2 3\n4 5 6\n");
    writeFltGrid(dir.file("g"), 3, 2, {9, 9, 9, 9, 9, 9});
    const std::string flt = readFile(dir.file("g.flt"));
    // g.asc would become g.flt, which is the second input.
    auto r = runGridmorph({"-conv", "-b", "g.asc", "g.flt"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(r, "would replace the input file"));
    EXPECT_EQ(readFile(dir.file("g.flt")), flt);
}

TEST(Conv, ReplacesAnEarlierConversionAndKeepsAProjectionFoundIgnoringCase) {
    TempDir dir;
    writeAscGrid(dir.file("w.asc"), 3, 2, "1 2 3\n4 5 6\n");
    writeFile(dir.file("W.PRJ"), kMultiLinePrj);
    // The .flt and .hdr of an earlier conversion are no inputs of this run: they are replaced.
    writeFltGrid(dir.file("w"), 3, 2, {9, 9, 9, 9, 9, 9});
    auto r = runGridmorph({"-conv", "-b", "w.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFloats(dir.file("w.flt")), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(readFile(dir.file("W.PRJ")), kMultiLinePrj);
    EXPECT_FALSE(fileExists(dir.file("w.prj")));
}

TEST(Conv, CornerAndCellSizeGoThroughAChainOfConversionsAsWritten) {
    // Converted .asc -> .flt -> .asc -> .flt, each header says the corner and cell size its
    // input's text gave, at map-sized origins (and from centres); sizes exact in single
    // precision keep the text they always had.
    struct Case {
        AscHeader header;
        const char* written;  // the corner and cell size lines of every output
    };
    const Case cases[] = {
        {{.ncols = 3, .nrows = 2, .cellsize = "0.1", .xll = "271000", .yll = "5862000"},
         "xllcorner 271000.\nyllcorner 5862000.\ncellsize 0.1\n"},
        {{.ncols = 3, .nrows = 2, .cellsize = "0.2", .xll = "500000", .yll = "6000000"},
         "xllcorner 500000.\nyllcorner 6000000.\ncellsize 0.2\n"},
        {{.ncols = 3, .nrows = 2, .cellsize = "0.3", .xll = "312345.123456", .yll = "6250000.7"},
         "xllcorner 312345.123456\nyllcorner 6250000.7\ncellsize 0.3\n"},
        {{.ncols = 3, .nrows = 2, .cellsize = "5", .xll = "335000", .yll = "6252000"},
         "xllcorner 335000.\nyllcorner 6252000.\ncellsize 5.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.cellsize);
        TempDir dir;
        writeAscGrid(dir.file("a.asc"), c.header, "1 2 3\n4 5 6\n");
        auto r = runGridmorph({"-conv", "-b", "a.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(readFile(dir.file("a.hdr")), "nrows 2\n" + std::string(c.written)))
            << readFile(dir.file("a.hdr"));
        std::filesystem::remove(dir.file("a.asc"));
        r = runGridmorph({"-conv", "-b", "a.flt"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(readFile(dir.file("a.asc")), "nrows 2\n" + std::string(c.written)))
            << readFile(dir.file("a.asc"));
        std::filesystem::remove(dir.file("a.flt"));
        r = runGridmorph({"-conv", "-b", "a.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(readFile(dir.file("a.hdr")), "nrows 2\n" + std::string(c.written)));
    }
    // A header that names the centre of its lower-left cell: the corner half a cell of 0.1 away,
    // as GDAL takes it.
    TempDir dir;
    writeFile(dir.file("c.asc"),
              "ncols 2\nnrows 1\nxllcenter 271000.05\nyllcenter 5862000.05\ncellsize 0.1\nNODATA_value "
              "-9999\n1 2\n");
    auto r = runGridmorph({"-conv", "-b", "c.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(readFile(dir.file("c.hdr")), "xllcorner 271000.\nyllcorner 5862000.\ncellsize 0.1\n"))
        << readFile(dir.file("c.hdr"));
}

// ---- count ----

TEST(Count, CountsTheValuesOfOneGrid) {
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2 x 4: NODATA, 0.0, exactly 0.1, NaN (no value, as NODATA), another grid's NODATA, negatives.
    writeFltGrid(dir.file("d"), 4, 2, {-9999.0f, 0.0f, 0.1f, nan, -999.0f, 0.2f, -5.0f, 3.0f});
    writeAscGrid(dir.file("dry.asc"), 2, 2, "-9999 -9999\n-9999 -9999\n");
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::string content;
    };
    const std::vector<Case> cases = {
        {{"-count", "d.flt"}, "d_count.txt", "Input grid file: d\nNumber of wet cells:              6\n"},
        {{"-count", "-cd0.1", "d.flt"},
         "d_count.txt",
         "Input grid file: d\nNumber of wet cells:              2\n"},
        {{"-count", "-cd-1000", "d.flt"},
         "d_count.txt",
         "Input grid file: d\nNumber of wet cells:              6\n"},
        {{"-count", "dry.asc"},
         "dry_count.txt",
         "Input grid file: dry\nNumber of wet cells:              0\n"},
        {{"-count", "-out", "wet cells", "d.flt"},
         "wet cells",
         "Input grid file: d\nNumber of wet cells:              6\n"},
        // The name as typed: its extension chooses no grid format, as no grid is written.
        {{"-count", "-out", "c.asc", "d.flt"},
         "c.asc",
         "Input grid file: d\nNumber of wet cells:              6\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-b");
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(readFile(dir.file(c.file)), c.content) << c.args[1];
        // The console line: after the line that closes the (empty) row-number line.
        const std::string line = c.content.substr(c.content.find("Number"));
        EXPECT_TRUE(contains(r.out, "\nCounting number of wet cells.\n\nProcessing Row:\n\n" + line))
            << r.out;
        EXPECT_FALSE(contains(r.out, "Output file extension")) << r.out;
        std::filesystem::remove(dir.file(c.file));
    }
    EXPECT_FALSE(fileExists(dir.file("d_count.txt")));
    // One grid is counted: a second ends the run, before any grid is read.
    auto r = runGridmorph({"-count", "-b", "dry.asc", "d.flt"}, dir.str());
    EXPECT_TRUE(
        gmtest::endedWithError(r, "\nERROR - Only a single grid file accepted for \"-count\" option.\n"));
    EXPECT_FALSE(contains(r.out, "dry.asc...OK"));
    EXPECT_FALSE(fileExists(dir.file("dry_count.txt")));
}

TEST(Count, AgreesWithNumpyOnALargerGrid) {
    TempDir dir;
    const int ncols = 37, nrows = 230;
    std::string rows;
    long long expected = 0;
    for (int i = 0; i < nrows; ++i) {
        for (int j = 0; j < ncols; ++j) {
            const int k = (i * 7919 + j * 104729) % 13;
            rows += k < 4 ? "-32768 " : std::to_string(k - 6) + ".5 ";
            expected += k >= 4;
        }
        rows += "\n";
    }
    writeAscGrid(dir.file("depth.asc"), ncols, nrows, rows, "-32768");
    auto r = runGridmorph({"-count", "-b", "depth.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nAllocating 34Kb memory for storing input grid...\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProcessing Row:\n     100     200\nNumber of wet cells: ")) << r.out;
    const std::string text = readFile(dir.file("depth_count.txt"));
    EXPECT_TRUE(
        contains(text, "Number of wet cells: " + std::string(14 - std::to_string(expected).size(), ' ') +
                           std::to_string(expected) + "\n"))
        << text;

    const std::string python = pythonWithGdal();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy and GDAL not installed: numpy cross-check skipped";
    auto py = runProgram(
        python,
        {"-c",
         "import sys, numpy\nfrom osgeo import gdal\nds = gdal.Open(sys.argv[1])\nb = ds.GetRasterBand(1)\n"
         "a = b.ReadAsArray()\nprint('count', numpy.count_nonzero(a != b.GetNoDataValue()))",
         dir.file("depth.asc")},
        dir.str(), 60.0);
    ASSERT_EQ(py.status, 0) << py.out;
    EXPECT_TRUE(contains(py.out, "count " + std::to_string(expected) + "\n")) << py.out;
}

}  // namespace
}  // namespace gmtest
