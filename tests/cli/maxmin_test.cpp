// The program end to end: help screen, command-line errors, wildcard expansion and the maximum
// and minimum of grids, run on small grids in a scratch folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace maxmin_test {
namespace {

// A 2 x 3 ASCII grid; rows from the north.
void writeAsc(const std::string& path, const std::string& rows, const std::string& nodata = "-9999") {
    writeFile(path, "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value " + nodata +
                        "\n" + rows);
}

// The same grid frame as a binary float grid (little-endian), values from the north.
void writeFlt(const std::string& base, const std::vector<float>& values, float nodata) {
    writeFile(base + ".hdr",
              "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\n"
              "NODATA_value " +
                  std::to_string(nodata) + "\nbyteorder LSBFIRST\n");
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

using gmtest::contains;
using gmtest::inOrder;

TEST(Program, HelpScreenWithoutArguments) {
    TempDir dir;
    auto r = runGridmorph({}, dir.str());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out,
                         "\nBuild 2020-10-AA\n\nPerforms operations on the .asc (ASCII Grid) "
                         "and .flt (binary float) files.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "  Flags:\n     \"-b\" batch mode, no Enter key required when finished.\n"));
    // The calibration points' search distance, with its default.
    EXPECT_TRUE(
        contains(r.out,
                 "supressed.\n     \"-cpsd<search distance>\" for -cp option sets the calibration point "
                 "search distance (default is 1000).\n        A point takes the nearest valid cell within "
                 "half this distance.\n\nFor -dif"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "      Applies a buffer distance of 20m, and adds a freeboard of 0.2m "
                         "to the original water level grid.\n"));
    EXPECT_FALSE(contains(r.out, "Finished."));
}

TEST(Program, CommandLineErrorsEndWithStatusOne) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
        bool pauses;                          // every end pauses but the freeboard and buffer-distance errors
        std::vector<std::string> grids = {};  // written first
        std::vector<std::pair<std::string, std::string>> links = {};  // name, where it leads
    };
    const std::vector<Case> cases = {
        // Any flag but a help flag of other programs: the pause follows the line at once.
        {{"-zzz"}, "\nERROR - Incorrect flag specified: \"-zzz\"\nPress Enter to Close", true},
        {{"-max", "-fe", "a.asc"}, "\nERROR - More than one operational flag specified.\n", true},
        {{"a.asc"}, "\nERROR - No operational flag specified.\n", true},
        {{"-src", "a.asc"},
         "\nERROR - The src switch is only used in combination with the min and "
         "max commands. Please check your batch syntax.\n",
         true},
        {{"-max"}, "\n ERROR - No valid files found.\n", true},
        {{"-max", "missing*.asc"}, "\nERROR - No valid file found for input: missing*.asc\n", true},
        {{"-max", "a.asc", "-out"}, "ERROR - No output file name given after the -out switch.", true},
        {{"-cd", "0.1", "a.asc"},
         "\nERROR - Unable to read value of cutoff depth, ensure no space "
         "between flag and value: \"-cd\"\n",
         true},
        {{"-b", "-statRankX", "a.asc"},
         "\nERROR - Reading \"-statRank\" should be followed by \"All\" "
         "or integer rank instead: \"X\"\n",
         true},
        {{"-resize", "a.asc"},
         "\nERROR - Unable to read the number given with the flag: \"-resize\"\n",
         true},
        {{"-remap", "-fb-0.5", "a.asc"},
         "\nCHECK - Free boarding specified, use IDW interporation.\n"
         "\nERROR - Freeboard can not be less than 0.\n",
         false},
        {{"-remap", "-bd0.001", "a.asc"},
         "\nCHECK - Buffer distance specified, use IDW interporation.\n"
         "\nERROR - Buffer distance can not be less than or equal to 0.\n",
         false},
        {{"-outmy.asc", "-fe", "a.asc"},
         "\nERROR - \"-outmy.asc\" holds a name glued to the -out switch: its value goes after a blank, as "
         "\"-out my.asc\".\n",
         true},
        {{"-classifyclasses.csv", "a.asc"},
         "\nERROR - \"-classifyclasses.csv\" holds a name glued to the -classify switch",
         true},
        {{"-trans_c1,5", "a.asc"},
         "\nERROR - The number of \"-trans_c1,5\" holds a decimal comma: write 1.5.\n",
         true},
        {{"-fe", "a.asc", "-out", ""}, "\nERROR - The name given after the -out switch is empty.\n", true},
        {{"-fe", "a.asc", "-out", "''"}, "\nERROR - The name given after the -out switch is empty.\n", true},
        {{"-fe", "a.asc", "-out", "\"\""},
         "\nERROR - The name given after the -out switch is empty.\n",
         true},
        {{"-count", " a.asc"},
         "\nERROR - The file name \" a.asc\" begins with a blank: names on the command line cannot begin or "
         "end with one.\n",
         true},
        {{"-count", "a.asc\r"},
         "\nERROR - The file name \"a.asc?\" ends with a carriage return: names on the command line cannot "
         "begin or end with one.\n",
         true},
        {{"-count", "a.asc\xC2\xA0"},
         "\nERROR - The file name \"a.asc<U+00A0>\" ends with a no-break space: ",
         true},
        {{"-count", "'a.asc'"},
         "\nERROR - The file name \"'a.asc'\" begins and ends with a single quote: the quotes are part of "
         "the "
         "name; give the name without them.\n",
         true},
        {{"-out=my.asc", "-fe", "a.asc"},
         "\nERROR - \"-out=my.asc\" holds a name glued to the -out switch: its value goes after a blank, as "
         "\"-out my.asc\".\n",
         true},
        // A name the program's "*" matches that cannot be read as a file (a broken link, a link
        // loop) ends the run as that name typed alone does, where the matches before it are listed.
        {{"-max", "levels_*min.asc"},
         "\n   File  1: levels_030min.asc\n\nERROR - No valid file found for input: levels_090min.asc\n",
         true,
         {"levels_030min.asc"},
         {{"levels_090min.asc", "/nonexistent/levels_090min.asc"}}},
        {{"-min", "-b", "sub/l*.asc"},
         "\nInput File  1: sub/l*.asc\n   File  1: sub/l1.asc\n\nERROR - No valid file found for input: "
         "sub/l2.asc\n",
         true,
         {"sub/l1.asc", "sub/l3.asc"},
         {{"sub/l2.asc", "l2.asc"}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const std::string& grid : c.grids) {
            std::filesystem::create_directories(std::filesystem::path(dir.file(grid)).parent_path());
            writeAsc(dir.file(grid), "1 2 3\n4 5 6\n");
        }
        for (const auto& [name, target] : c.links) std::filesystem::create_symlink(target, dir.file(name));
        const std::vector<std::string> before = gmtest::folderNames(dir);
        auto r = runGridmorph(c.args, dir.str());
        ASSERT_FALSE(r.timedOut) << c.args[0];
        EXPECT_EQ(r.status, 1) << c.args[0] << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << c.args[0] << "\n" << r.out;
        EXPECT_EQ(contains(r.out, "Press Enter to"), c.pauses) << c.args[0] << "\n" << r.out;
        EXPECT_FALSE(contains(r.out, "Finished.")) << c.args[0];
        EXPECT_EQ(gmtest::folderNames(dir), before) << c.args[0];
    }
}

// A flag that takes the next argument as its value, given last: the value never comes and the run
// ends with an ERROR and status 1, writing nothing. Alone beside a grid, the layer operations
// refuse the missing layer, the options that are no operation leave the run without one; beside
// "-count" (which would run and write its table) those options name what is missing.
TEST(Program, AValueThatNeverComesIsAnError) {
    const std::string gisType =
        "\nERROR - Unable to determine gis file type, expecting .mif or .shp. File: \n";
    const std::string noOperation = "\nERROR - No operational flag specified.\n";
    struct Case {
        std::string flag;
        std::string alone;      // the message of "-b a.asc -FLAG"
        std::string withCount;  // of "-b -count a.asc -FLAG"; "" when it is the one alone
    };
    auto missing = [](const std::string& what, const std::string& flag) {
        return "\nERROR - No " + what + " given after the " + flag + " switch.\n";
    };
    const std::vector<Case> cases = {
        {"-brkline", gisType, ""},
        {"-xs", gisType, ""},
        {"-na", gisType, ""},
        {"-lp", gisType, ""},
        {"-cp", gisType, ""},
        {"-trim", gisType, ""},
        {"-out", missing("output file name", "-out"), ""},
        {"-classify", missing("classes file name", "-classify"), ""},
        {"-histogram", missing("bins file name", "-histogram"), ""},
        {"-egc", missing("command file name", "-egc"), ""},
        {"-branch", noOperation, missing("branch layer name", "-branch")},
        {"-mat", noOperation, missing("material grid name", "-mat")},
        {"-config", noOperation, missing("thresholds file name", "-config")},
        {"-wl", noOperation, missing("water level grid name", "-wl")},
        {"-dem", noOperation, missing("DEM name", "-dem")},
        {"-ext", noOperation, missing("extent grid name", "-ext")},
        {"-damages", noOperation, missing("control file name", "-damages")},
        {"-rf", noOperation, missing("control file name", "-rf")},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::string>> runs = {{"-b", "a.asc", c.flag}};
        if (!c.withCount.empty()) runs.push_back({"-b", "-count", "a.asc", c.flag});
        for (const auto& args : runs) {
            TempDir dir;
            writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
            auto r = runGridmorph(args, dir.str());
            ASSERT_FALSE(r.timedOut) << c.flag;
            EXPECT_EQ(r.status, 1) << c.flag << "\n" << r.out;
            EXPECT_TRUE(contains(r.out, args.size() == 3 ? c.alone : c.withCount)) << c.flag << "\n" << r.out;
            EXPECT_FALSE(contains(r.out, "Finished.")) << c.flag;
            EXPECT_EQ(gmtest::folderNames(dir), std::vector<std::string>{"a.asc"}) << c.flag;
        }
    }
}

// "-change" and "-nowetdry" are options of "-dif", no operations: without any operation the run
// ends as one without an operation flag, byte for byte, and writes nothing. With "-dif" either
// chooses its cell rule, and the two together are refused; beside another operation either is
// an option that operation does not read, said in a WARNING; a second operation beside "-dif"
// is refused, with either of them or without.
TEST(Program, DifOptionsWithoutDifAreNoOperation) {
    struct Case {
        std::vector<std::string> flags;
        int status;
        std::string message;  // "" for a run that writes the difference grid
        std::string written;  // the output of a run that ends with status 0
    };
    const std::string none = "\nERROR - No operational flag specified.\n";
    const std::string twice = "\nERROR - More than one operational flag specified.\n";
    const std::string difference = "a - b.asc";
    auto onlyDif = [](const std::string& option) {
        return "\nWARNING - \"-" + option + "\" option only used with \"dif\". Flag ignored.\n";
    };
    const std::vector<Case> cases = {
        {{"-change"}, 1, none, ""},
        {{"-nowetdry"}, 1, none, ""},
        {{"-change", "-nowetdry"}, 1, none, ""},
        {{"-change", "-change"}, 1, none, ""},
        {{"-dif", "-change"}, 0, "", difference},
        {{"-dif", "-change", "-nowetdry"},
         1,
         "\nERROR - \"-change\" and \"-nowetdry\" cannot be given together.\n",
         ""},
        {{"-dif", "-nowetdry"}, 0, "", difference},
        {{"-change", "-max"}, 0, onlyDif("change"), "a(maxmax).asc"},
        {{"-nowetdry", "-max", "-nowetdry"}, 0, onlyDif("nowetdry"), "a(maxmax).asc"},
        {{"-dif", "-change", "-max"}, 1, twice, ""},
        {{"-dif", "-nowetdry", "-max"}, 1, twice, ""},
        {{"-dif", "-change", "-fe"}, 1, twice, ""},
        {{"-dif", "-nowetdry", "-trans_m2"}, 1, twice, ""},
        {{"-dif", "-change", "-count"}, 1, twice, ""},
        {{"-dif", "-change", "-conv"}, 1, twice, ""},
    };
    TempDir noFlagDir;
    writeAsc(noFlagDir.file("a.asc"), "1 2 3\n4 5 6\n");
    writeAsc(noFlagDir.file("b.asc"), "6 5 4\n3 2 1\n");
    const auto noFlag = runGridmorph({"-b", "a.asc", "b.asc"}, noFlagDir.str());
    ASSERT_TRUE(gmtest::endedWithError(noFlag, none));
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& flag : c.flags) shown += flag + " ";
        SCOPED_TRACE(shown);
        TempDir dir;
        writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
        writeAsc(dir.file("b.asc"), "6 5 4\n3 2 1\n");
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), {"-b", "a.asc", "b.asc"});
        const auto r = runGridmorph(args, dir.str());
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, c.status) << r.out;
        if (c.status == 0) {
            EXPECT_TRUE(contains(r.out, "\nFinished.\n")) << r.out;
            EXPECT_TRUE(gmtest::fileExists(dir.file(c.written)));
            // Said once, however often given.
            if (!c.message.empty()) {
                EXPECT_EQ(r.out.find(c.message), r.out.rfind(c.message)) << r.out;
            }
            EXPECT_TRUE(c.message.empty() ? !contains(r.out, "WARNING") : contains(r.out, c.message))
                << r.out;
            continue;
        }
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        if (c.message == none) {
            EXPECT_EQ(r.out, noFlag.out);
        }
        EXPECT_EQ(gmtest::folderNames(dir), (std::vector<std::string>{"a.asc", "b.asc"}));
    }
}

TEST(Program, SecondOperationBesideDifEndsAndWarningsGoOn) {
    TempDir dir;
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("b.asc"), "6 5 4\n3 2 1\n");
    // With "-dif" and "-change" a second operation is refused as anywhere: the maximum, first in
    // the order, no longer runs in place of the difference asked for.
    auto r = runGridmorph({"-dif", "-max", "-change", "-b", "a.asc", "b.asc"}, dir.str());
    ASSERT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(gmtest::endedWithError(r, "\nERROR - More than one operational flag specified.\n"));
    EXPECT_FALSE(gmtest::fileExists(dir.file("a(maxmax).asc")));

    // A warning pauses (standard input is closed, so the pause returns) and the run goes on;
    // without "-b" the common end pauses too.
    r = runGridmorph({"-max", "-RGB", "-out", "w", "a.asc", "b.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nWARNING - RGB option only valid for classify operation. Flag ignored.\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "\nFinished.\nPress Enter to Close")) << r.out;
    EXPECT_TRUE(gmtest::fileExists(dir.file("w.asc")));
}

TEST(Program, NamesAfterTheWaterLevelFlag) {
    TempDir dir;
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("b.asc"), "1 2 3\n4 5 6\n");
    // A name typed before "-wl" is replaced by the water-level grid; the second entry stays
    // blank, and the end names the name replaced.
    auto r = runGridmorph({"-remap", "-b", "a.asc", "-wl", "b.asc"}, dir.str());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(
        contains(r.out,
                 "\nInput File  1: b.asc\n   File  1: b.asc\n\nInput File  2: \n"
                 "\nERROR - The name a.asc typed before \"-wl\" is no input: the grid of \"-wl\" takes "
                 "its place.\n"))
        << r.out;
}

TEST(Program, WildcardsExpandInSortedOrder) {
    TempDir dir;
    writeAsc(dir.file("b1.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("b2.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    auto r = runGridmorph({"-max", "-b", "b*.asc", "a.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nChecking for wildcards in filenames...\n\nInput File  1: b*.asc\n"
                         "   File  1: b1.asc\n   File  2: b2.asc\n\nInput File  2: a.asc\n"
                         "   File  3: a.asc\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("b1(maxmax)_src_legend.csv")),
              "\"Value in Grid\",\"Source Grid File\"\n1,b1.asc\n2,b2.asc\n3,a.asc\n");

    // A wildcard with a folder keeps the folder before each match; outputs lie beside the first.
    std::filesystem::create_directory(dir.file("sub"));
    writeAsc(dir.file("sub/x2.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("sub/x1.asc"), "1 2 3\n4 5 6\n");
    r = runGridmorph({"-min", "-b", "sub/x*.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out, "\nInput File  1: sub/x*.asc\n   File  1: sub/x1.asc\n   File  2: sub/x2.asc\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("sub/x1(minmin)_src_legend.csv")),
              "\"Value in Grid\",\"Source Grid File\"\n1,sub/x1.asc\n2,sub/x2.asc\n");

    // A name that a CSV reader would split or end (a comma, a double quote) is quoted in the
    // legend, its quotes doubled; Python's csv module reads the names back.
    writeAsc(dir.file("r,1.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("r\"2.asc"), "1 2 3\n4 5 6\n");
    r = runGridmorph({"-max", "-b", "r*.asc", "b1.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string legend = dir.file("r\"2(maxmax)_src_legend.csv");
    EXPECT_EQ(readFile(legend),
              "\"Value in Grid\",\"Source Grid File\"\n1,\"r\"\"2.asc\"\n2,\"r,1.asc\"\n3,b1.asc\n");
    const std::string rows = gmtest::csvRowsAsPythonReadsThem(legend);
    if (!rows.empty()) {
        EXPECT_EQ(rows, R"(["Value in Grid", "Source Grid File"]
["1", "r\"2.asc"]
["2", "r,1.asc"]
["3", "b1.asc"]
)");
    }

    // As the shell's "*": a hidden name (a copy kept aside, the "._" file a Mac leaves beside each
    // file it copies) is taken only by a pattern whose name begins with "." itself; matches follow
    // the order of their bytes ("-" before "0"). A name on disk that is not UTF-8 (Windows-1252, as
    // unzip leaves a Windows archive) goes into the legend as its Windows-1252 characters, so the
    // legend is UTF-8 (Python's csv reads it); a UTF-8 name stays as it is.
    const std::string appleDouble("\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        \x00\x02", 26);
    struct PatternCase {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files;  // name, contents ("" for a grid)
        std::vector<std::string> args;
        std::string listed;  // the console lines of the matches
        std::string legend;  // its name, then its contents
        std::string legendText;
        std::string rows;  // the legend's rows as Python's csv module reads them
    };
    const std::vector<PatternCase> patterns = {
        {"hidden names beside the pattern",
         {{"levels_030min.asc", ""},
          {"levels_040min.asc", ""},
          {".levels_020min.asc", ""},
          {"._levels_030min.asc", appleDouble}},
         {"-max", "-b", "*min.asc"},
         "\nInput File  1: *min.asc\n   File  1: levels_030min.asc\n   File  2: levels_040min.asc\n\n",
         "levels_030min(maxmax)_src_legend.csv",
         "\"Value in Grid\",\"Source Grid File\"\n1,levels_030min.asc\n2,levels_040min.asc\n",
         ""},
        {"a pattern that begins with a point",
         {{"levels_030min.asc", ""}, {".levels_020min.asc", ""}, {"._levels_030min.asc", appleDouble}},
         {"-max", "-b", ".l*min.asc"},
         "\nInput File  1: .l*min.asc\n   File  1: .levels_020min.asc\n\n",
         ".levels_020min(maxmax)_src_legend.csv",
         "\"Value in Grid\",\"Source Grid File\"\n1,.levels_020min.asc\n",
         ""},
        {"names in the order of their bytes",
         {{"levels_100.asc", ""}, {"levels_10-yr.asc", ""}},
         {"-max", "-b", "levels_*.asc"},
         "\n   File  1: levels_10-yr.asc\n   File  2: levels_100.asc\n\n",
         "levels_10-yr(maxmax)_src_legend.csv",
         "\"Value in Grid\",\"Source Grid File\"\n1,levels_10-yr.asc\n2,levels_100.asc\n",
         ""},
        {"a name in Windows-1252 beside one in UTF-8",
         {{"d\xE9"
           "bit.asc",
           ""},
          {"h\xC3\xB6he.asc", ""}},
         {"-max", "-b", "*.asc"},
         "\n   File  1: d<0xE9>bit.asc\n   File  2: h\xC3\xB6he.asc\n\n",
         "d\xE9"
         "bit(maxmax)_src_legend.csv",
         "\"Value in Grid\",\"Source Grid File\"\n1,d\xC3\xA9"
         "bit.asc\n2,h\xC3\xB6he.asc\n",
         R"(["Value in Grid", "Source Grid File"]
["1", "d\u00e9bit.asc"]
["2", "h\u00f6he.asc"]
)"},
    };
    for (const PatternCase& c : patterns) {
        SCOPED_TRACE(c.what);
        TempDir here;
        for (const auto& [name, contents] : c.files) {
            if (contents.empty()) {
                writeAsc(here.file(name), "1 2 3\n4 5 6\n");
            } else {
                writeFile(here.file(name), contents);
            }
        }
        r = runGridmorph(c.args, here.str());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, c.listed)) << r.out;
        EXPECT_EQ(readFile(here.file(c.legend)), c.legendText);
        const std::string read = gmtest::csvRowsAsPythonReadsThem(here.file(c.legend));
        if (!c.rows.empty() && !read.empty()) {
            EXPECT_EQ(read, c.rows);
        }
    }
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
    EXPECT_TRUE(contains(r.out, "\nUsing output file name specified with -out switch: \"low\"\n")) << r.out;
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

TEST(Program, FrameTextsInTheirOrder) {
    TempDir dir;
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("b.asc"), "1 2 3\n4 5 6\n");
    auto r = runGridmorph({"-max", "-b", "-out", "m.flt", "a.asc", "b.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(inOrder(r.out, {"\nBuild 2020-10-AA\n\n",
                                "\nChecking specified output name: m.flt includes file extension...\n",
                                "\nOutput file extension is .flt, setting output format to -flt.\n",
                                "\nChecking for wildcards in filenames...\n",
                                "\nProcessing \"-max\" option.\n",
                                "\nExternal Grid Info: 2 rows by 3 columns with 10. cell size.\n",
                                "\nAllocating 0Kb memory for external grid...\n",
                                "\nAllocating 0Kb memory for storing maximum / minimum values data...\n",
                                "\nAllocating 0Kb memory for storing maximums / minimum source data...\n",
                                "\nProcessing: a.asc\n",
                                "\nReading ASCII grid...\n",
                                "\nComparing maximums...\n   Done.\n",
                                "\nProcessing: b.asc\n",
                                "\nExternal Grid Info:",
                                "\nReading ASCII grid...\n",
                                "\nComparing maximums...\n   Done.\n",
                                "\nUsing output file name specified with -out switch: \"m\"\nUsing output "
                                "format .flt as specified.\n",
                                "\nWriting maximum / minimum values to: m\n",
                                "\nWriting FLT grid...\nFinished writing FLT grid.\n",
                                "\nWriting maximum / minimum source file to: m_src\n",
                                "\nWriting FLT grid...\n",
                                "\nWriting legend for source file to: m_src_legend.csv\n",
                                "\nFinished.\n"}))
        << r.out;
    EXPECT_FALSE(contains(r.out, "Press Enter"));
    EXPECT_EQ(readFile(dir.file("m_src.hdr")),
              "ncols 3\nnrows 2\nxllcorner 100.\nyllcorner 200.\ncellsize 10.\n"
              "NODATA_value -9999.0\nbyteorder LSBFIRST\n");
    EXPECT_EQ(readFlt(dir.file("m_src.flt")), (std::vector<float>{1, 1, 1, 1, 1, 1}));  // ties: the first
}

TEST(Program, CellRulesAtTheEdgesOfTheValues) {
    TempDir dir;
    // Values at and below the NODATA value: the maximum never takes them from a NODATA start,
    // the minimum takes the first valid value whatever its size; ties keep the earlier file.
    writeAsc(dir.file("a.asc"), "-9999 -9999 5\n-9999 2 2\n");
    writeAsc(dir.file("b.asc"), "-10000 -20000 5\n-3 2 1\n", "-5");
    writeAsc(dir.file("c.asc"), "-9999 -30000 5\n-5 2 -1e6\n", "-1");
    auto r = runGridmorph({"-max", "-b", "-decimal0", "a.asc", "b.asc", "c.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(readFile(dir.file("a(maxmax).asc")),
                         "NODATA_value -9999.0\n -9999. -9999.     5.\n    -3.     2.     2.\n"))
        << readFile(dir.file("a(maxmax).asc"));
    EXPECT_TRUE(
        contains(readFile(dir.file("a(maxmax)_src.asc")), "\n -9999. -9999.     1.\n     2.     1.     1.\n"))
        << readFile(dir.file("a(maxmax)_src.asc"));

    r = runGridmorph({"-min", "-b", "-decimal0", "a.asc", "b.asc", "c.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nComparing minimums...\n"));
    EXPECT_TRUE(contains(readFile(dir.file("a(minmin).asc")),
                         "\n   -10000.   -30000.        5.\n       -5.        2. -1000000.\n"))
        << readFile(dir.file("a(minmin).asc"));
    EXPECT_TRUE(contains(readFile(dir.file("a(minmin)_src.asc")), "\n  2.  3.  1.\n  3.  1.  3.\n"))
        << readFile(dir.file("a(minmin)_src.asc"));
}

// The outputs carry the projection of the last input grid read that has one: a grid without a
// .prj leaves the projection an earlier grid gave, and two grids whose projections differ (blanks
// and line ends aside) are said, naming both files.
TEST(Program, OutputsTakeTheProjectionOfTheLastGridRead) {
    const std::string first = "PROJCS[\"first\"]\n";
    const std::string spaced = "PROJCS[ \"first\" ]\r\n";
    const std::string second = "PROJCS[\"second\"]\n";
    const std::string differ =
        "\nWARNING - The projection in \"b.prj\" differs from the one in \"a.prj\": the .prj files "
        "written from here on hold the one in \"b.prj\".\n";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> prj;      // .prj files beside the inputs
        std::vector<std::pair<std::string, std::string>> written;  // .prj of each output ("": none)
        std::string warning;                                       // "": no WARNING
    };
    const std::vector<Case> cases = {
        // The last grid has no projection file: the outputs carry the first's.
        {{"-max", "a.asc", "b.asc"},
         {{"a.prj", first}},
         {{"a(maxmax).prj", first}, {"a(maxmax)_src.prj", first}},
         ""},
        // In the other order alike.
        {{"-max", "b.asc", "a.asc"},
         {{"a.prj", first}},
         {{"b(maxmax).prj", first}, {"b(maxmax)_src.prj", first}},
         ""},
        {{"-dif", "a.asc", "b.asc", "d.asc"},
         {{"a.prj", first}},
         {{"d.prj", first}, {"d_wd.prj", first}},
         ""},
        {{"-max", "-out", "m.asc", "a.asc", "b.asc"},
         {{"a.prj", first}},
         {{"m.prj", first}, {"m_src.prj", first}},
         ""},
        // Two projections: the last read is carried, and said.
        {{"-dif", "a.asc", "b.asc", "d.asc"},
         {{"a.prj", first}, {"b.prj", second}},
         {{"d.prj", second}, {"d_wd.prj", second}},
         differ},
        {{"-max", "a.asc", "b.asc", "c.asc"},
         {{"a.prj", first}, {"b.prj", second}},
         {{"a(maxmax).prj", second}, {"a(maxmax)_src.prj", second}},
         differ},
        // The same projection written with other blanks and line ends is no other projection.
        {{"-max", "-out", "m.asc", "a.asc", "b.asc", "c.asc"},
         {{"a.prj", spaced}, {"b.prj", first}},
         {{"m.prj", first}, {"m_src.prj", first}},
         ""},
        // No grid has one: none is written.
        {{"-dif", "a.asc", "b.asc", "d.asc"}, {}, {{"d.prj", ""}, {"d_wd.prj", ""}}, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const char* grid : {"a.asc", "b.asc", "c.asc"}) writeAsc(dir.file(grid), "1 2 3\n4 5 6\n");
        for (const auto& [name, text] : c.prj) writeFile(dir.file(name), text);
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, "-b");
        const auto r = runGridmorph(args, dir.str());
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        SCOPED_TRACE(shown + std::to_string(c.prj.size()) + " projection files");
        ASSERT_EQ(r.status, 0) << r.out;
        for (const auto& [name, text] : c.written) {
            if (text.empty()) {
                EXPECT_FALSE(gmtest::fileExists(dir.file(name))) << name;
            } else {
                EXPECT_EQ(readFile(dir.file(name)), text) << name;
            }
        }
        if (c.warning.empty()) {
            EXPECT_FALSE(contains(r.out, "WARNING")) << r.out;
        } else {
            EXPECT_TRUE(contains(r.out, c.warning)) << r.out;
        }
    }
}

TEST(Program, KilobyteFigureOfAMillionCells) {
    TempDir dir;
    const std::string header =
        "ncols 1000\nnrows 1000\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
        "NODATA_value -9999\nbyteorder LSBFIRST\n";
    writeFile(dir.file("g.hdr"), header);
    writeFile(dir.file("g.flt"), std::string(std::size_t(4000000), '\0'));
    auto r = runGridmorph({"-max", "-b", "-src", "g.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nAllocating 4000Kb memory for external grid...\n"
                         "\nAllocating 4000Kb memory for storing maximum / minimum values data...\n"
                         "\nProcessing: g.flt\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("g(maxmax).flt")).size(), std::size_t(4000000));
}

TEST(Program, LargeFltOutputComesOutByteForByte) {
    // 12 MB of values (several write pieces): the maximum over one grid is that grid, so the
    // output .flt holds the input's bytes exactly.
    TempDir dir;
    constexpr int kCols = 2000, kRows = 1500;
    writeFile(dir.file("g.hdr"), "ncols " + std::to_string(kCols) + "\nnrows " + std::to_string(kRows) +
                                     "\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
                                     "byteorder LSBFIRST\n");
    std::vector<float> values(std::size_t(kCols) * kRows);
    std::uint32_t state = 12345;
    for (float& v : values) {
        state = state * 1664525u + 1013904223u;
        v = (state >> 8) % 23 == 0 ? -9999.0f : float(int32_t(state >> 4) % 2000003) * 0.00137f;
    }
    values[1] = 3.0e38f;
    values[2] = 1.0e-41f;  // subnormal
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    writeFile(dir.file("g.flt"), bytes);
    auto r = runGridmorph({"-max", "-b", "-src", "g.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string out = readFile(dir.file("g(maxmax).flt"));
    ASSERT_EQ(out.size(), bytes.size());
    EXPECT_TRUE(out == bytes);
}

TEST(Program, OutputNeverReplacesAnInput) {
    TempDir dir;
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    writeAsc(dir.file("b.asc"), "1 2 3\n4 5 6\n");
    std::string before = readFile(dir.file("b.asc"));
    auto r = runGridmorph({"-max", "-b", "-out", "b.asc", "a.asc", "b.asc"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(r, "would replace the input file"));
    EXPECT_EQ(readFile(dir.file("b.asc")), before);
}

TEST(Program, MismatchedGridsEndTheRun) {
    TempDir dir;
    writeAsc(dir.file("a.asc"), "1 2 3\n4 5 6\n");
    writeFile(dir.file("b.asc"),
              "ncols 3\nnrows 2\nxllcorner 100.02\nyllcorner 200\ncellsize 10\n"
              "NODATA_value -9999\n1 2 3\n4 5 6\n");
    auto r = runGridmorph({"-max", "-b", "a.asc", "b.asc"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(r, "ERROR - dimensions of grids do not match"));
    EXPECT_FALSE(gmtest::fileExists(dir.file("a(maxmax).asc")));
}

}  // namespace
}  // namespace maxmin_test
