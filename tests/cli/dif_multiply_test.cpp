// Difference and product of two grids end to end: the cell rules over every present/missing
// combination with grids of different NODATA values and formats, -change and -nowetdry, output
// names (" - ", "_wd", "_mlt_", -out, a typed third name), a third grid that only a wildcard
// matched never overwritten, the error ends; gdal_calc.py as an independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest::dif_multiply_test {
namespace {

// Grid a (.asc, NODATA -9999) and grid b (.flt, NODATA -999), 2 rows x 4 columns, north first:
// both present (5-3, 3-5), a missing, b missing, both missing, 0.0, b holding a's NODATA value
// (a value in b), a holding b's NODATA value (a value in a).
constexpr float kND = -9999.0f;
void writePair(const TempDir& dir) {
    writeAscGrid(dir.file("first.asc"), 4, 2, "5 3 -9999 5\n-9999 0 2 -999\n");
    writeFltGrid(dir.file("second"), 4, 2, {3.0f, 5.0f, 3.0f, -999.0f, -999.0f, 7.5f, -9999.0f, 1.0f},
                 "-999");
}

std::vector<float> run(const TempDir& dir, std::vector<std::string> args, const std::string& output) {
    args.push_back("-b");
    auto r = runGridmorph(args, dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<float> v = readAscValues(dir.file(output));
    std::filesystem::remove(dir.file(output));
    return v;
}

TEST(Dif, RulesOverEveryCombination) {
    TempDir dir;
    writePair(dir);
    const std::vector<std::string> in = {"first.asc", "second.flt"};
    auto r = runGridmorph({"-dif", "-b", "first.asc", "second.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readAscValues(dir.file("first - second.asc")),
              (std::vector<float>{2, -2, kND, kND, kND, -7.5f, 2.0f + 9999.0f, -1000}));
    EXPECT_EQ(readAscValues(dir.file("first - second_wd.asc")),
              (std::vector<float>{kND, kND, -99, 99, kND, kND, kND, kND}));
    EXPECT_TRUE(contains(r.out, "   File  2: second.flt\nProcessing \"-dif\" option.\n")) << r.out;
    for (const char* line :
         {"\nAllocating 0Kb memory for storing grid 1...\n",
          "\nAllocating 0Kb memory for storing grid 2...\n",
          "\nAllocating 0Kb memory for storing difference grid...\n",
          "\nAllocating 0Kb memory for storing wet/dry grid...\n", "\nReading: first.asc\n",
          "\nReading: second.flt\n",
          "\nProcessing difference calculations...\n\nProcessing row:\nDone processing differences.\n"
          "Setting output format based on input grids.  To set use -asc or -flt.\n",
          "\nWriting difference values to: first - second\n",
          "\nWriting wet/dry file to: first - second_wd\n"})
        EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;

    // -change: a missing value counts as zero; no wet/dry grid.
    std::filesystem::remove(dir.file("first - second_wd.asc"));
    EXPECT_EQ(run(dir, {"-dif", "-change", "first.asc", "second.flt"}, "first - second.asc"),
              (std::vector<float>{2, -2, -3, 5, kND, -7.5f, 2.0f + 9999.0f, -1000}));
    EXPECT_FALSE(fileExists(dir.file("first - second_wd.asc")));
    // -nowetdry: cells with two values only; no wet/dry grid.
    r = runGridmorph({"-dif", "-nowetdry", "-b", "first.asc", "second.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readAscValues(dir.file("first - second.asc")),
              (std::vector<float>{2, -2, kND, kND, kND, -7.5f, 2.0f + 9999.0f, -1000}));
    EXPECT_FALSE(fileExists(dir.file("first - second_wd.asc")));
    EXPECT_FALSE(contains(r.out, "Writing wet/dry file")) << r.out;
    // The two rules together: refused, nothing written.
    std::filesystem::remove(dir.file("first - second.asc"));
    r = runGridmorph({"-dif", "-change", "-nowetdry", "-b", "first.asc", "second.flt"}, dir.str());
    EXPECT_TRUE(
        gmtest::endedWithError(r, "\nERROR - \"-change\" and \"-nowetdry\" cannot be given together.\n"));
    EXPECT_FALSE(fileExists(dir.file("first - second.asc")));
}

TEST(Dif, OutputNamesAndFormats) {
    TempDir dir;
    writePair(dir);
    std::filesystem::create_directory(dir.file("sub"));
    writeAscGrid(dir.file("sub/after_h.asc"), 4, 2, "1 1 1 1\n1 1 1 1\n");

    // Without -out: beside the first grid, whatever the current folder; -flt chosen.
    auto r = runGridmorph({"-dif", "-b", "-flt", "sub/after_h.asc", "second.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fileExists(dir.file("sub/after_h - second.flt")));
    EXPECT_TRUE(fileExists(dir.file("sub/after_h - second_wd.hdr")));

    // -out: the name as given; the first grid's format.
    r = runGridmorph({"-dif", "-b", "-out", "d1", "first.asc", "second.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing output file name specified with -out switch: \"d1\"\n")) << r.out;
    EXPECT_TRUE(fileExists(dir.file("d1.asc")) && fileExists(dir.file("d1_wd.asc")));

    // A typed third name (need not exist) names the output; its .flt extension chooses the format.
    r = runGridmorph({"-dif", "-b", "first.asc", "second.flt", "diff_h.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing 3rd filename for setting output filename\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing output file name specified with -out switch: \"diff_h\"\n"))
        << r.out;
    EXPECT_EQ(readFloats(dir.file("diff_h.flt")),
              (std::vector<float>{2, -2, kND, kND, kND, -7.5f, 2.0f + 9999.0f, -1000}));
    EXPECT_EQ(readFloats(dir.file("diff_h_wd.flt")),
              (std::vector<float>{kND, kND, -99, 99, kND, kND, kND, kND}));
}

// Error ends of -dif and -multiply: status 1, the message, nothing written, the matched grid
// left as it was.
TEST(DifMultiply, ErrorEnds) {
    TempDir dir;
    writePair(dir);
    writeAscGrid(dir.file("b1.asc"), 4, 2, "1 2 3 4\n5 6 7 8\n");
    writeAscGrid(dir.file("b2.asc"), 4, 2, "1 2 3 4\n5 6 7 8\n");
    writeAscGrid(dir.file("b3.asc"), 4, 2, "1 2 3 4\n5 6 7 8\n");
    writeAscGrid(dir.file("small.asc"), 3, 2, "1 2 3\n4 5 6\n");
    const std::string b2 = readFile(dir.file("b2.asc"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-dif", "first.asc"}, "\nERROR - More than one file requried for -dif.\n"},
        {{"-dif", "first.asc", "b*.asc", "x", "y"},
         "\nERROR - More than three files specified for -dif option.\n"},
        {{"-dif", "first.asc", "small.asc"}, "ERROR"},
        {{"-multiply", "first.asc"}, "\nERROR - Multiply function requires two input grids.\n"},
        {{"-multiply", "first.asc", "b1.asc", "b2.asc", "b3.asc"},
         "\nERROR - More than three files specified with the mulitply option.\n"},
        {{"-multiply", "-out", "p", "first.asc", "b1.asc", "prod.asc"},
         "\nERROR - Unable to use third grid for output as \"-out\" has been specified.\n"},
        {{"-multiply", "first.asc", "small.asc"}, "ERROR"},
    };
    // Runs a case in batch mode: it must end with status 1 and its message, writing nothing.
    auto refused = [&](const Case& c) {
        std::vector<std::string> args = c.args;
        args.push_back("-b");
        auto r = runGridmorph(args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        EXPECT_FALSE(contains(r.out, "Finished.")) << r.out;
        EXPECT_FALSE(contains(r.out, "Writing")) << r.out;
        return r.out;
    };
    for (const auto& c : cases) refused(c);

    // A wildcard that gives a third (or fourth) grid: refused before any grid is read, the
    // matched grids never overwritten (c2.asc would be the output of the original rule).
    writeAscGrid(dir.file("c1.asc"), 4, 2, "1 2 3 4\n5 6 7 8\n");
    writeAscGrid(dir.file("c2.asc"), 4, 2, "1 2 3 4\n5 6 7 8\n");
    const std::string c2 = readFile(dir.file("c2.asc"));
    const std::string third = "input names matched three grids";
    const std::vector<Case> wildcard = {
        {{"-dif", "first.asc", "c*.asc"}, "\nERROR - The " + third + "; -dif uses two."},
        {{"-dif", "-asc", "first.asc", "c*.asc"}, "\nERROR - The " + third + "; -dif uses two."},
        {{"-dif", "c1.asc", "b*.asc"}, "\nERROR - A maximum of three grids are used for -dif options.\n"},
        {{"-multiply", "b*.asc"}, "\nERROR - The " + third + "; -multiply uses two."},
        {{"-multiply", "-asc", "first.asc", "c*.asc"}, "\nERROR - The " + third + "; -multiply uses two."},
        {{"-multiply", "first.asc", "b*.asc"},
         "\nERROR - More than three files specified with the mulitply option.\n"},
    };
    for (const auto& c : wildcard) {
        EXPECT_FALSE(contains(refused(c), "Trying to open"));
        EXPECT_EQ(readFile(dir.file("b2.asc")), b2);
        EXPECT_EQ(readFile(dir.file("c2.asc")), c2);
    }
}

TEST(Multiply, ProductsAndNames) {
    TempDir dir;
    writePair(dir);
    auto r = runGridmorph({"-multiply", "-b", "first.asc", "second.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<float> product = {15, 15, kND, kND, kND, 0, 2 * kND, -999};
    EXPECT_EQ(readAscValues(dir.file("first_mlt_second.asc")), product);
    const std::string expectLines =
        "   File  2: second.flt\nProcessing multiply option.\n\nTwo input grids specified.\n";
    EXPECT_TRUE(contains(r.out, expectLines)) << r.out;
    for (const char* line : {"\nAllocating 0Kb memory for storing grid 1...\n",
                             "\nAllocating 0Kb memory for storing output grid...\n\nReading: first.asc\n",
                             "\nAllocating 0Kb memory for storing grid 2...\n", "\nReading: second.flt\n",
                             "\nProcessing Row:\n\n   Done.\nSetting output format based on input grids.",
                             "\nWriting output to: first_mlt_second\n"})
        EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;

    // 2.0 x 1.5 in single precision, -out with its own wording.
    writeAscGrid(dir.file("x.asc"), 2, 1, "2.0 1.1\n");
    writeAscGrid(dir.file("y.asc"), 2, 1, "1.5 3.3\n");
    r = runGridmorph({"-multiply", "-b", "-flt", "-out", "p", "x.asc", "y.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing specified output file name: \"p\"\n")) << r.out;
    EXPECT_EQ(readFloats(dir.file("p.flt")), (std::vector<float>{3.0f, 1.1f * 3.3f}));

    // A typed third name that does not exist names the output.
    r = runGridmorph({"-multiply", "-b", "first.asc", "second.flt", "prod.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out, "\nProcessing multiply option.\n   Using third filename as output: \"prod.asc\".\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing specified output file name: \"prod\"\n")) << r.out;
    EXPECT_EQ(readAscValues(dir.file("prod.asc")), product);
    // Typed again, existing: replaced (its contents never read).
    writeFile(dir.file("prod.asc"), "not a grid\n");
    r = runGridmorph({"-multiply", "-b", "first.asc", "second.flt", "prod.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readAscValues(dir.file("prod.asc")), product);
    // A typed third name that is one of the inputs is refused.
    r = runGridmorph({"-multiply", "-b", "first.asc", "second.flt", "first.asc"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(r, "would replace the input file"));
}

// The example levels with NODATA_value 0 in the place of -999, the first eight rows of the
// earlier grid made those of the later one: the unchanged cells differ by 0.000, the output's
// NODATA value. They stay values (107 cells, as with -999), the grid written with NODATA_value
// -9999 and one warning; GDAL reads the same cells.
TEST(Dif, UnchangedCellsOfGridsWithNodataZeroStayValues) {
    TempDir dir;
    auto withZero = [](const std::string& text) {
        std::string out;
        std::size_t line = 0, from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            std::string l = text.substr(from, end - from);
            if (line == 5) l = "NODATA_value 0";
            if (line >= 6) {
                std::string cells, item;
                for (std::size_t k = 0; k <= l.size(); ++k) {
                    if (k < l.size() && l[k] != ' ') {
                        item += l[k];
                        continue;
                    }
                    if (item.empty()) continue;
                    cells += (cells.empty() ? "" : " ") + (item == "-999" ? std::string("0") : item);
                    item.clear();
                }
                l = cells;
            }
            out += l + "\n";
            ++line;
            from = end + 1;
        }
        return out;
    };
    const std::string after = withZero(readFile(dataPath("../../examples/data/after_h.asc")));
    std::string before = withZero(readFile(dataPath("../../examples/data/before_h.asc")));
    // Header and the first eight rows of the later grid, then the earlier grid's other rows.
    auto lineStart = [](const std::string& text, int n) {
        std::size_t at = 0;
        for (int k = 0; k < n; ++k) at = text.find('\n', at) + 1;
        return at;
    };
    before = after.substr(0, lineStart(after, 14)) + before.substr(lineStart(before, 14));
    writeFile(dir.file("after_h.asc"), after);
    writeFile(dir.file("before_h.asc"), before);
    auto r = runGridmorph({"-b", "-dif", "after_h.asc", "before_h.asc", "diff_h.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(warningLines(r.out),
              "WARNING - 67 values of diff_h.asc would read as its NODATA_value 0.0: the grid is written "
              "with NODATA_value -9999.0 instead.\n")
        << r.out;
    EXPECT_TRUE(contains(readFile(dir.file("diff_h.asc")), "\nNODATA_value -9999.0\n"));
    const std::vector<float> ours = readAscValues(dir.file("diff_h.asc"));
    ASSERT_EQ(ours.size(), 300u);
    int valued = 0, zeros = 0;
    for (float v : ours) {
        valued += v != -9999.0f;
        zeros += v == 0.0f;
    }
    EXPECT_EQ(valued, 107);
    EXPECT_EQ(zeros, 67);
    // The wet/dry classes take no 0: written as before.
    EXPECT_TRUE(contains(readFile(dir.file("diff_h_wd.asc")), "\nNODATA_value 0.0\n"));
    if (!haveTool("gdal_translate")) GTEST_SKIP() << "gdal_translate not installed: GDAL cross-check skipped";
    EXPECT_EQ(gdalFloat32Values(dir.file("diff_h.asc"), dir.str()), ours);
    const RunResult info =
        runProgram("/usr/bin/env", {"gdalinfo", "-stats", dir.file("diff_h.asc")}, dir.str(), 60.0);
    EXPECT_TRUE(contains(info.out, "NoData Value=-9999")) << info.out;
    EXPECT_TRUE(contains(info.out, "STATISTICS_VALID_PERCENT=35.67")) << info.out;
}

// gdal_calc.py computes "A-B" and "A*B" in Float32; where both inputs hold values the program's
// outputs are the same numbers.
TEST(DifMultiply, AgreeWithGdalCalc) {
    if (!haveTool("gdal_calc.py") || pythonWithGdal().empty())
        GTEST_SKIP() << "gdal_calc.py with numpy not installed: gdal_calc cross-check skipped";
    TempDir dir;
    const int ncols = 23, nrows = 131;
    std::vector<float> a, b;
    for (int c = 0; c < ncols * nrows; ++c) {
        const int k = (c * 7919) % 101;
        a.push_back(k < 9 ? -9999.0f : float(k) * 0.37f - 11.0f);
        const int m = (c * 104729) % 97;
        b.push_back(m < 7 ? -999.0f : float(m) * 1.13f - 40.0f);
    }
    writeFltGrid(dir.file("a"), ncols, nrows, a);
    writeFltGrid(dir.file("b"), ncols, nrows, b, "-999");
    for (auto [flag, expr, ours] :
         {std::tuple{"-dif", "A-B", "a - b.flt"}, std::tuple{"-multiply", "A*B", "a_mlt_b.flt"}}) {
        auto r = runGridmorph({flag, "-b", "a.flt", "b.flt"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        auto calc = runProgram("/usr/bin/env",
                               {"gdal_calc.py", "--quiet", "--overwrite", "-A", dir.file("a.flt"), "-B",
                                dir.file("b.flt"), "--calc=" + std::string(expr), "--type=Float32",
                                "--format=EHdr", "--outfile=" + dir.file("calc.flt")},
                               dir.str(), 60.0);
        ASSERT_EQ(calc.status, 0) << calc.out;
        const std::vector<float> mine = readFloats(dir.file(ours));
        const std::vector<float> theirs = readFloats(dir.file("calc.flt"));
        ASSERT_EQ(mine.size(), a.size());
        ASSERT_EQ(theirs.size(), a.size());
        int compared = 0;
        for (std::size_t c = 0; c < a.size(); ++c) {
            if (a[c] == -9999.0f || b[c] == -999.0f) {
                EXPECT_EQ(mine[c], -9999.0f) << c;
                continue;
            }
            ++compared;
            EXPECT_EQ(mine[c], theirs[c]) << expr << " cell " << c;
        }
        EXPECT_GT(compared, 2000);
        // The progress line of 131 rows.
        EXPECT_TRUE(contains(r.out, std::string(flag) == "-dif"
                                        ? "\nProcessing row:\n     100Done processing differences.\n"
                                        : "\nProcessing Row:\n     100\n   Done.\n"))
            << r.out;
    }
}

}  // namespace
}  // namespace gmtest::dif_multiply_test
