// The cut-off filter end to end: its cell rule in single precision, one and two grids, output
// names from the cut-off, the third name as output, and its errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace cutoff_test {
namespace {

using namespace gmtest;

constexpr float N = -9999.0f;

TEST(Cutoff, OneGridRuleAndConsoleLines) {
    TempDir dir;
    // 0.7 as a cell and as the cut-off are the same float: it passes (in double it would not).
    writeAscGrid(dir.file("g.asc"), {.ncols = 4, .nrows = 2},
                 "0.7 0.6999999 0.7000001 2.5\n-9999 0.05 0.1 -0.7\n");
    auto r = runGridmorph({"-cd0.7", "-b", "-flt", "g.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(inOrder(r.out, {"\n   File  1: g.asc\nProcessing cutoff option.\n",
                                "\nAllocating 0Kb memory for storing grid 1...\n",
                                "\nAllocating 0Kb memory for storing output grid...\n", "\nReading: g.asc\n",
                                "\nProcessing Row:\n\n   Done.\nUsing output format .flt as specified.\n",
                                "\nWriting output to: g_cd0.7\n", "\nFinished.\n"}))
        << r.out;
    EXPECT_FALSE(contains(r.out, "More than one input file"));
    EXPECT_EQ(readFloats(dir.file("g_cd0.7.flt")),
              (std::vector<float>{0.7f, N, 0.7000001f, 2.5f, N, N, N, N}));
    EXPECT_TRUE(contains(readFile(dir.file("g_cd0.7.hdr")), "NODATA_value -9999.0\n"));
}

TEST(Cutoff, NamesAndRulesForEachCutoff) {
    struct Case {
        std::string flag, suffix;
        std::vector<float> expected;
    };
    // Cells: -1, 0, 0.1, 0.05, 2.5 and NODATA.
    const std::vector<Case> cases = {
        {"-cd0.1", "_cd0.1", {N, N, 0.1f, N, 2.5f, N}},
        {"-cd1", "_cd1.", {N, N, N, N, 2.5f, N}},
        {"-cd0", "_cd0.", {N, 0.0f, 0.1f, 0.05f, 2.5f, N}},                // negatives go, zero stays
        {"-cd-10000", "_cd-10000.", {-1.0f, 0.0f, 0.1f, 0.05f, 2.5f, N}},  // NODATA passes as itself
        {"-cd2.5e-3", "_cd0.0025", {N, N, 0.1f, 0.05f, 2.5f, N}},
        {"-CD1.50", "_cd1.5", {N, N, N, N, 2.5f, N}},
    };
    TempDir dir;
    writeAscGrid(dir.file("g.asc"), {.ncols = 6, .nrows = 1}, "-1 0 0.1 0.05 2.5 -9999\n");
    for (const Case& c : cases) {
        auto r = runGridmorph({c.flag, "-b", "-flt", "g.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << c.flag << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, "\nWriting output to: g" + c.suffix + "\n")) << r.out;
        EXPECT_EQ(readFloats(dir.file("g" + c.suffix + ".flt")), c.expected) << c.flag;
    }
    // Without a format option the output takes the input's: an ASCII grid.
    auto r = runGridmorph({"-cd0.1", "-b", "-decimal2", "g.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(readFile(dir.file("g_cd0.1.asc")),
                         "\n -9999.00 -9999.00     0.10 -9999.00     2.50 -9999.00\n"))
        << readFile(dir.file("g_cd0.1.asc"));
}

TEST(Cutoff, TwoGridsTakeTheSecondGridsValuesBesideIt) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("wl"));
    writeAscGrid(dir.file("d.asc"), {.ncols = 5, .nrows = 1}, "0.3 0.29 5 -9999 5\n");
    writeAscGrid(dir.file("wl/h.asc"), {.ncols = 5, .nrows = 1, .nodata = "-1"}, "12.5 12.5 -1 3 7.25\n");
    writeFile(dir.file("d.prj"), "PROJCS[\"depth\"]\n");
    writeFile(dir.file("wl/h.prj"), "PROJCS[\"levels\"]\n");
    auto r = runGridmorph({"-cd0.3", "-b", "-flt", "d.asc", "wl/h.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        inOrder(r.out, {"Processing cutoff option.\n",
                        "\nMore than one input file specified, using \"d.asc\" for setting cutoff "
                        "depth / threshold.\n",
                        "\nAllocating 0Kb memory for storing grid 1...\n",
                        "\nAllocating 0Kb memory for storing output grid...\n", "\nReading: d.asc\n",
                        "\nAllocating 0Kb memory for storing grid 2...\n", "\nReading: wl/h.asc\n",
                        "\nProcessing Row:\n\n   Done.\n", "\nWriting output to: wl/h_filtered0.3\n"}))
        << r.out;
    // At the cut-off, below it, the second grid's NODATA, the first grid's NODATA, a value.
    EXPECT_EQ(readFloats(dir.file("wl/h_filtered0.3.flt")), (std::vector<float>{12.5f, N, N, N, 7.25f}));
    EXPECT_TRUE(contains(readFile(dir.file("wl/h_filtered0.3.hdr")), "NODATA_value -9999.0\n"));
    EXPECT_EQ(readFile(dir.file("wl/h_filtered0.3.prj")), "PROJCS[\"levels\"]\n");

    // A second grid that does not match the first ends the run before anything is written.
    writeAscGrid(dir.file("x.asc"), {.ncols = 4, .nrows = 1}, "1 2 3 4\n");
    r = runGridmorph({"-cd0.3", "-b", "d.asc", "x.asc"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(r, "ERROR - dimensions of grids do not match"));
    EXPECT_FALSE(fileExists(dir.file("x_filtered0.3.asc")));
}

TEST(Cutoff, ThirdNameIsTheOutput) {
    TempDir dir;
    writeAscGrid(dir.file("d.asc"), {.ncols = 2, .nrows = 1}, "1 0\n");
    writeAscGrid(dir.file("h.asc"), {.ncols = 2, .nrows = 1}, "5.5 6.5\n");
    writeFile(dir.file("res.txt"), "placeholder\n");
    // The third name and a -out name cannot both name the output.
    auto r = runGridmorph({"-cd0.5", "-b", "-out", "other", "d.asc", "h.asc", "res.txt"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(
        r, "\nERROR - Unable to use third grid for output as \"-out\" has been specified.\n"));
    EXPECT_FALSE(fileExists(dir.file("res.asc")));
    EXPECT_FALSE(fileExists(dir.file("other.asc")));
    // The third name alone; any other extension than .asc or .flt leaves the format to the grid.
    r = runGridmorph({"-cd0.5", "-b", "d.asc", "h.asc", "res.txt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(inOrder(r.out, {"\nMore than one input file specified, using \"d.asc\" for setting cutoff "
                                "depth / threshold.\n   Using third filename as output: \"res.txt\".\n",
                                "\nReading: h.asc\n",
                                "\n   Done.\n\nUsing specified output file name: \"res\"\n"
                                "Setting output format based on input grids.  To set use -asc or -flt.\n",
                                "\nWriting output to: res\n"}))
        << r.out;
    EXPECT_TRUE(contains(readFile(dir.file("res.asc")), "\n     5.500 -9999.000\n"))
        << readFile(dir.file("res.asc"));
    EXPECT_EQ(readFile(dir.file("res.txt")), "placeholder\n");
    EXPECT_FALSE(fileExists(dir.file("other.asc")));

    // A typed third name need not exist; one that exists and is no input is replaced, as with
    // -dif and -multiply. Its extension .asc or .flt chooses the format, as that of -out does.
    for (const char* third : {"new.asc", "res.asc", "third.flt"}) {
        SCOPED_TRACE(third);
        r = runGridmorph({"-cd0.5", "-b", "d.asc", "h.asc", third}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, std::string("   Using third filename as output: \"") + third + "\".\n"))
            << r.out;
        const std::string base = std::string(third).substr(0, std::string(third).size() - 4);
        EXPECT_TRUE(contains(r.out, "\nWriting output to: " + base + "\n")) << r.out;
        if (std::string(third).ends_with(".flt")) {
            EXPECT_TRUE(contains(r.out, "\nOutput file extension is .flt, setting output format to -flt.\n"))
                << r.out;
            EXPECT_EQ(readFloats(dir.file(base + ".flt")), (std::vector<float>{5.5f, N}));
            EXPECT_FALSE(fileExists(dir.file(base + ".asc")));
        } else {
            EXPECT_TRUE(contains(readFile(dir.file(base + ".asc")), "\n     5.500 -9999.000\n"));
            EXPECT_FALSE(fileExists(dir.file(base + ".flt")));
        }
    }
}

// A grid's projection file of several lines (pretty-printed well-known text, as GDAL writes it)
// comes out whole beside the output, where GDAL reads it; one of one line stays as it was.
TEST(Cutoff, AProjectionOfSeveralLinesIsKeptWhole) {
    TempDir dir;
    const std::string pretty =
        "PROJCS[\"NZGD2000 / New Zealand Transverse Mercator 2000\",\n"
        "    GEOGCS[\"NZGD2000\",\n"
        "        DATUM[\"New_Zealand_Geodetic_Datum_2000\",\n"
        "            SPHEROID[\"GRS 1980\",6378137,298.257222101]],\n"
        "        PRIMEM[\"Greenwich\",0],\n"
        "        UNIT[\"degree\",0.0174532925199433]],\n"
        "    PROJECTION[\"Transverse_Mercator\"],\n"
        "    PARAMETER[\"latitude_of_origin\",0],\n"
        "    PARAMETER[\"central_meridian\",173],\n"
        "    PARAMETER[\"scale_factor\",0.9996],\n"
        "    PARAMETER[\"false_easting\",1600000],\n"
        "    PARAMETER[\"false_northing\",10000000],\n"
        "    UNIT[\"metre\",1]]\n";
    const std::string oneLine = "PROJCS[\"Local\",GEOGCS[\"x\"]]\n";
    writeAscGrid(dir.file("d.asc"), {.ncols = 2, .nrows = 1}, "1 0\n");
    writeAscGrid(dir.file("e.asc"), {.ncols = 2, .nrows = 1}, "1 0\n");
    writeFile(dir.file("d.prj"), pretty);
    writeFile(dir.file("e.prj"), "comment line\n" + oneLine + "more text\n");
    for (const char* grid : {"d", "e"}) {
        SCOPED_TRACE(grid);
        auto r = runGridmorph({"-cd0.5", "-b", std::string(grid) + ".asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(readFile(dir.file(std::string(grid) + "_cd0.5.prj")), grid[0] == 'd' ? pretty : oneLine);
    }
    EXPECT_TRUE(contains(runGridmorph({"-cd0.5", "-b", "d.asc"}, dir.str()).out,
                         "\nshp Projection: PROJCS[\"NZGD2000 / New Zealand Transverse Mercator 2000\",\n"));
    if (!haveTool("gdalsrsinfo")) GTEST_SKIP() << "gdalsrsinfo is not installed";
    auto srs = runProgram(toolPath("gdalsrsinfo"), {"-o", "proj4", "d_cd0.5.prj"}, dir.str());
    EXPECT_EQ(srs.status, 0) << srs.out;
    EXPECT_TRUE(contains(srs.out, "+proj=tmerc")) << srs.out;
    EXPECT_TRUE(contains(srs.out, "+lon_0=173")) << srs.out;
    auto info = runProgram(toolPath("gdalinfo"), {"d_cd0.5.asc"}, dir.str());
    EXPECT_TRUE(contains(info.out, "NZGD2000 / New Zealand Transverse Mercator 2000")) << info.out;
}

TEST(Cutoff, ErrorsEndWithStatusOneAndWriteNothing) {
    TempDir dir;
    writeAscGrid(dir.file("a.asc"), {.ncols = 2, .nrows = 1}, "1 0\n");
    writeAscGrid(dir.file("b.asc"), {.ncols = 2, .nrows = 1}, "2 3\n");
    writeAscGrid(dir.file("c.asc"), {.ncols = 2, .nrows = 1}, "4 5\n");
    writeAscGrid(dir.file("d.asc"), {.ncols = 2, .nrows = 1}, "6 7\n");
    writeAscGrid(dir.file("b_filtered0.5.asc"), {.ncols = 2, .nrows = 1}, "8 9\n");
    const std::string replace = "would replace the input file";
    struct Case {
        std::vector<std::string> args;
        std::string message;
        std::string untouched;  // an input that must keep its content
    };
    const std::vector<Case> cases = {
        {{"a.asc", "b.asc", "c.asc", "d.asc"},
         "\nMore than one input file specified, using \"a.asc\" for setting cutoff depth / threshold.\n"
         "\nERROR - More than three files specified with the cutoff depth option.\n",
         ""},
        // A third input matched by a wildcard is never taken as the output.
        {{"a.asc", "b*.asc"},
         "\nERROR - The input names matched three grids; -cd uses two.  Name the output with a third name "
         "or with -out, not through a wildcard.\n",
         "b_filtered0.5.asc"},
        // A typed third name that is also an input.
        {{"a.asc", "b.asc", "a.asc"}, replace + " \"a.asc\"", "a.asc"},
        // The second grid's output name is the first grid's name.
        {{"b_filtered0.5.asc", "b.asc"}, replace + " \"b_filtered0.5.asc\"", "b_filtered0.5.asc"},
        {{"-out", "a.asc", "a.asc"}, replace + " \"a.asc\"", "a.asc"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"-cd0.5", "-b"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string before = c.untouched.empty() ? "" : readFile(dir.file(c.untouched));
        auto r = runGridmorph(args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        EXPECT_FALSE(contains(r.out, "Reading:")) << r.out;  // refused before any grid is read
        EXPECT_FALSE(contains(r.out, "Finished."));
        if (!c.untouched.empty()) {
            EXPECT_EQ(readFile(dir.file(c.untouched)), before);
        }
    }
}

}  // namespace
}  // namespace cutoff_test
