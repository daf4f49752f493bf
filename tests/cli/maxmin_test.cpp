// The program end to end: help screen, command-line errors, wildcard expansion and the maximum
// and minimum of grids, run on small grids in a scratch folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

// A 2 x 3 ASCII grid; rows from the north.
void writeAsc(const std::string& path, const std::string& rows, const std::string& nodata = "-9999") {
    writeFile(path, "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value " +
                        nodata + "\n" + rows);
}

// The same grid frame as a binary float grid (little-endian), values from the north.
void writeFlt(const std::string& base, const std::vector<float>& values, float nodata) {
    writeFile(base + ".hdr", "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\n"
                             "NODATA_value " + std::to_string(nodata) + "\nbyteorder LSBFIRST\n");
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    writeFile(base + ".flt", bytes);
}

std::vector<float> readFlt(const std::string& path) {
    std::string bytes = readFile(path);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Program, HelpScreenWithoutArguments) {
    TempDir dir;
    auto r = runGridmorph({}, dir.str(), 10);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, "\nBuild 2020-10-AA\n\nPerforms operations on the .asc (ASCII Grid) "
                                "and .flt (binary float) files.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "  Flags:\n     \"-b\" batch mode, no Enter key required when finished.\n"));
    EXPECT_TRUE(contains(r.out, "      Applies a buffer distance of 20m, and adds a freeboard of 0.2m "
                                "to the original water level grid.\n"));
    EXPECT_FALSE(contains(r.out, "Finished."));
}

TEST(Program, CommandLineErrorsEndWithStatusOne) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-zzz"}, "ERROR - Incorrect flag specified: \"-zzz\""},
        {{"-max", "-fe", "a.asc"}, "ERROR - More than one operational flag specified."},
        {{"a.asc"}, "ERROR - No operational flag specified."},
        {{"-src", "a.asc"}, "ERROR - The src switch is only used in combination with the min and "
                            "max commands. Please check your batch syntax."},
        {{"-max"}, " ERROR - No valid files found."},
        {{"-max", "missing*.asc"}, "ERROR - No valid file found for input: missing*.asc"},
        {{"-max", "a.asc", "-out"}, "ERROR - No output file name given after the -out switch."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto r = runGridmorph(c.args, dir.str(), 10);
        ASSERT_FALSE(r.timedOut) << c.args[0];
        EXPECT_EQ(r.status, 1) << c.args[0] << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << c.args[0] << "\n" << r.out;
        EXPECT_FALSE(contains(r.out, "Finished.")) << c.args[0];
    }
}

TEST(Program, WildcardsExpandInSortedOrder) {
    TempDir dir;
    writeAsc(dir.file("b1.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("b2.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    auto r = runGridmorph({"-max", "-b", "b*.asc", "a.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nChecking for wildcards in filenames...\n\nInput File  1: b*.asc\n"
                                "   File  1: b1.asc\n   File  2: b2.asc\n\nInput File  2: a.asc\n"
                                "   File  3: a.asc\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("b1(maxmax)_src_legend.csv")),
              "\"Value in Grid\",\"Source Grid File\"\n1,b1.asc\n2,b2.asc\n3,a.asc\n");
}

TEST(Program, MaximumOfMixedGrids) {
    TempDir dir;
    // Cell by cell (north row first): ties keep the earlier file; the last cell is NODATA
    // everywhere; the first grid's NODATA cell takes the later value.
    writeAsc(dir.file("a.asc"), "1 5 -9999\n2 7 -9999\n");
    writeFlt(dir.file("b"), {3, 5, 4, -1, 7, -32768}, -32768);
    writeAsc(dir.file("c.asc"), "0 6 -5\n-9999 -9999 -9999\n");
    auto r = runGridmorph({"-max", "-b", "a.asc", "b.flt", "c.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nProcessing \"-max\" option.\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Kb memory for external grid...\n"));
    EXPECT_TRUE(contains(r.out, "\nComparing maximums...\n"));
    EXPECT_TRUE(contains(r.out, "\nFinished.\n"));

    // The first input is ASCII, so are the outputs (3 decimals by default).
    std::string result = readFile(dir.file("a(maxmax).asc"));
    EXPECT_TRUE(contains(result, "NODATA_value -9999.0\n")) << result;
    EXPECT_TRUE(contains(result, "\n     3.000     6.000     4.000\n     2.000     7.000 -9999.000\n"))
        << result;
    std::string source = readFile(dir.file("a(maxmax)_src.asc"));
    EXPECT_TRUE(contains(source, "\n     2.000     3.000     2.000\n     1.000     1.000 -9999.000\n"))
        << source;
    EXPECT_EQ(readFile(dir.file("a(maxmax)_src_legend.csv")),
              "\"Value in Grid\",\"Source Grid File\"\n1,a.asc\n2,b.flt\n3,c.asc\n");
}

TEST(Program, MinimumWithOutputNameAndFormat) {
    TempDir dir;
    writeFlt(dir.file("a"), {1, 5, -9999, 2, 7, -9999}, -9999);
    writeAsc(dir.file("b.asc"), "3 5 4\n-1 7 -9999\n");
    auto r = runGridmorph({"-min", "-b", "-src", "-out", "low.flt", "a.flt", "b.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nSupressing source grid following \"-src\" option.\n"));
    EXPECT_TRUE(contains(r.out, "\nUsing output file name specified with -out switch: \"low\"\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "Using output format .flt as specified.\n"));
    std::vector<float> low = readFlt(dir.file("low.flt"));
    EXPECT_EQ(low, (std::vector<float>{1, 5, 4, -1, 7, -9999}));
    EXPECT_FALSE(gmtest::fileExists(dir.file("low_src.flt")));
    EXPECT_FALSE(gmtest::fileExists(dir.file("low_src_legend.csv")));

    auto r2 = runGridmorph({"-min", "-b", "-asc", "a.flt", "b.asc"}, dir.str());
    ASSERT_EQ(r2.status, 0) << r2.out;
    EXPECT_TRUE(gmtest::fileExists(dir.file("a(minmin).asc")));
    EXPECT_TRUE(gmtest::fileExists(dir.file("a(minmin)_src.asc")));
}

TEST(Program, OutputNeverReplacesAnInput) {
    TempDir dir;
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("b.asc"), "1 2 3\n4 5 6\n");
    std::string before = readFile(dir.file("b.asc"));
    auto r = runGridmorph({"-max", "-b", "-out", "b.asc", "a.asc", "b.asc"}, dir.str());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "would replace the input file")) << r.out;
    EXPECT_EQ(readFile(dir.file("b.asc")), before);
}

TEST(Program, MismatchedGridsEndTheRun) {
    TempDir dir;
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    writeFile(dir.file("b.asc"), "ncols 3\nnrows 2\nxllcorner 100.02\nyllcorner 200\ncellsize 10\n"
                                 "NODATA_value -9999\n1 2 3\n4 5 6\n");
    auto r = runGridmorph({"-max", "-b", "a.asc", "b.asc"}, dir.str());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "ERROR - dimensions of grids do not match")) << r.out;
    EXPECT_FALSE(gmtest::fileExists(dir.file("a(maxmax).asc")));
}

}  // namespace
