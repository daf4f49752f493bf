// Classification and histogram end to end: values at the class edges and NODATA, the grid of
// class numbers in both formats, the ASCII class grid with and without colours, the histogram
// table and its names, and every error end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::contains;
using gmtest::readFile;
using gmtest::readFloats;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace classify_test {
namespace {

// A 2 x 3 grid: 0.1 0.3 1.0 / 1.7 -2 NODATA (north row first).
const char* const kGridHeader =
    "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value -9999\n";
const char* const kGridRows = "0.1 0.3 1.0\n1.7 -2 -9999\n";

// Writes the same 3 x 2 grid as kGridHeader in binary float form: a .hdr that declares LSBFIRST
// byte order, and a .flt that holds `values` as raw 4-byte floats, row by row from the north.
// `values` needs six entries to fill the grid.
void writeFltGrid(const std::string& base, const std::vector<float>& values) {
    writeFile(base + ".hdr",
              "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\n"
              "NODATA_value -9999\nbyteorder LSBFIRST\n");
    // Four bytes per value, copied as the floats lie in memory, so six values give a 24-byte .flt.
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    writeFile(base + ".flt", bytes);
}

// Runs each case (in batch mode), which must end with status 1 and its message, leaving no
// file `absent` behind.
struct ErrorCase {
    // The switches of one run, without -b. expectErrorEnds labels each case by its second entry,
    // so every case needs at least two.
    std::vector<std::string> args;
    // Either a whole message or a fragment of one, as the cases below give it, such as "would
    // replace the input file".
    std::string message;
};
void expectErrorEnds(const TempDir& dir, const std::vector<ErrorCase>& cases, const std::string& absent) {
    for (const ErrorCase& c : cases) {
        // In every case given, args[1] is the classes or bins file, such as nan.csv, so a failure
        // shows which table was being read.
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        // -b is appended after the grid names, so the case lists do not repeat it.
        args.push_back("-b");
        auto r = runGridmorph(args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        // The closing prompt text must appear in the output even in batch mode.
        EXPECT_TRUE(contains(r.out, "\nPress Enter to Close")) << r.out;
        // This is checked after every case, so a case that leaves the output behind fails under
        // its own trace and not under a later one.
        EXPECT_FALSE(gmtest::fileExists(dir.file(absent)));
    }
}

// Each test gets a fresh temporary folder holding d.asc and classes.csv. dir is a member, so it is
// built before SetUp runs and SetUp can write into it.
class Classify : public ::testing::Test {
protected:
    void SetUp() override {
        // d.asc is the ASCII form of the 2 x 3 grid; tests that need another input write it beside
        // this one.
        writeFile(dir.file("d.asc"), std::string(kGridHeader) + kGridRows);
        // Three classes follow a header line, with uppers 0.1, 0.5 and 1.0. Their separators are a
        // comma or a blank, and the last name is quoted so that its blank stays in it. The program
        // adds a fourth class, Above, to these three.
        writeFile(dir.file("classes.csv"), "Upper,Name\n0.1,Low\n0.5 Medium\n1.0,\"Very high\"\n");
    }
    TempDir dir;
};

// Makes the default float grid of class numbers, then the same classification from a binary grid.
// The checks follow the console text in the order the program prints it.
TEST_F(Classify, ValuesAtTheClassEdges) {
    auto r = runGridmorph({"-classify", "classes.csv", "-b", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nClassifying  grid.\n\nLoading grid data...\n")) << r.out;
    // Each six-cell grid rounds down to 0Kb of memory.
    EXPECT_TRUE(contains(r.out,
                         "\nAllocating 0Kb memory for storing input grid...\n"
                         "\nAllocating 0Kb memory for storing output grid...\n\nReading data...\n"))
        << r.out;
    // This limit of 100 is the one that ErrorsEndWithStatusOne exceeds with many.csv.
    EXPECT_TRUE(
        contains(r.out, "\nGetting classifications from: classes.csv\nMaximum number of classes: 100\n"))
        << r.out;
    // The header line is echoed as skipped, and the count of 3 covers only the table's classes,
    // not the added Above.
    EXPECT_TRUE(contains(r.out, "\nSkipping first line: Upper,Name\n\nNumber of classes found: 3\n"))
        << r.out;
    // Without -asc or -flt, the output format follows the input, so d.asc gives d_classified.asc.
    EXPECT_TRUE(contains(r.out,
                         "\nProcessing Row:\n\n   Done.\n"
                         "Setting output format based on input grids.  To set use -asc or -flt.\n"
                         "\nWriting clssified grid to: d_classified\n"))
        << r.out;
    // 0.1 is class 1, 0.3 class 2, 1.0 class 3, 1.7 Above, a negative value class 1.
    EXPECT_TRUE(
        contains(readFile(dir.file("d_classified.asc")),
                 "NODATA_value -9999.0\n     1.000     2.000     3.000\n     4.000     1.000 -9999.000\n"));

    // A binary float input gives a binary float class grid; -out names it.
    writeFltGrid(dir.file("f"), {0.1f, 0.3f, 1.0f, 1.7f, -2.0f, -9999.0f});
    // -out replaces the default name f_classified, and the .flt input gives a .flt output.
    r = runGridmorph({"-classify", "classes.csv", "-b", "-out", "cls", "f.flt"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing output file name specified with -out switch: \"cls\"\n")) << r.out;
    // These are the same numbers as in the ASCII run: 1, 2 and 3 at the edges, 4 for the value
    // above the last upper, 1 for -2, and -9999 kept as NODATA.
    EXPECT_EQ(readFloats(dir.file("cls.flt")), (std::vector<float>{1, 2, 3, 4, 1, -9999}));
}

// -grc writes an integer class grid, headed by a legend of names and red shades, in place of the
// float grid.
TEST_F(Classify, AsciiClassGridWithTheRedRamp) {
    auto r = runGridmorph({"-classify", "classes.csv", "-grc", "-b", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    // The class grid is opened and written by its own route, which these lines announce.
    EXPECT_TRUE(
        contains(r.out, "Writting .asc in classified format.\n\nTrying to open file d_classified.asc...OK."))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nWriting Header for: d_classified.asc\n"
                         "\nAllocating 0Kb memory for conversion to integer grid...\n"))
        << r.out;
    // The float grid's message is absent, so -grc replaces that output instead of adding a second
    // one.
    EXPECT_FALSE(contains(r.out, "Writing clssified grid to:")) << r.out;
    // There are four legend lines, for three classes plus Above, with reds of 63, 127, 191 and 255
    // and green and blue at 0. In the integer rows the NODATA cell becomes class 0.
    EXPECT_EQ(readFile(dir.file("d_classified.asc")),
              "ncols         3\nnrows         2\nxllcorner         100.000\nyllcorner         200.000\n"
              "cellsize   10.00\nnClasses  4\n  1 \"Low\"   63   0   0\n  2 \"Medium\"  127   0   0\n"
              "  3 \"Very high\"  191   0   0\n  4 \"Above\"  255   0   0\n   1   2   3\n   4   1   0\n");

    // -out with a folder: the class grid is that name with ".asc".
    std::filesystem::create_directory(dir.file("results"));
    // The results folder is created first. -out results/depth names the class grid
    // results/depth.asc, with no _classified suffix.
    r = runGridmorph({"-classify", "classes.csv", "-grc", "-b", "-out", "results/depth", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(readFile(dir.file("results/depth.asc")), "\n   4   1   0\n"));
}

TEST_F(Classify, ColoursFromTheClassesFile) {
    // A blank line is a class of its own that takes no value; the classes around it are not
    // compared.
    writeFile(dir.file("rgb.csv"),
              "Upper,Name,R,G,B\r\n0.5,Low,0,0,255\r\n\r\n0.3,Medium,0,128,255\r\n1.0,High,0,0,0\r\n");
    // -RGB reads columns 3 to 5 as the colours. The CRLF line ends leave no carriage return in the
    // names written below.
    auto r = runGridmorph({"-classify", "rgb.csv", "-RGB", "-grc", "-b", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    // The grid has five classes: the blank line becomes class 2, with an empty name and colour 0 0
    // 0, and Above keeps its 255 0 0. Cell 0.3 goes to class 1 (upper 0.5) before class 3 (upper
    // 0.3) is reached, 1.0 goes to class 4, and 1.7 to class 5.
    EXPECT_TRUE(
        contains(readFile(dir.file("d_classified.asc")),
                 "nClasses  5\n  1 \"Low\"    0   0 255\n  2 \"\"    0   0   0\n"
                 "  3 \"Medium\"    0 128 255\n  4 \"High\"    0   0   0\n  5 \"Above\"  255   0   0\n"
                 "   1   1   4\n   5   1   0\n"));

    // -RGB without -grc: the warning, then a binary float grid as if -flt had been given.
    r = runGridmorph({"-classify", "rgb.csv", "-RGB", "-b", "d.asc"}, dir.str());
    // Without -grc, -RGB leaves only a warning, and the output switches to .flt even for an .asc
    // input.
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nWARNING - Must specify \"-grc\" to get classified .asc grid.\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing output format .flt as specified.\n")) << r.out;
    // The float grid holds the same numbers as the class rows above, but keeps NODATA as -9999
    // instead of 0.
    EXPECT_EQ(readFloats(dir.file("d_classified.flt")), (std::vector<float>{1, 1, 4, 5, 1, -9999}));
}

// A colour lies within 0 to 255: one outside, in any of the three fields, too high or negative,
// ends the run as the table is read, naming the colour, its class and the file and showing the
// line; nothing is written. Colours at the ends of the range are written as they stand.
TEST_F(Classify, ColoursOutsideTheRangeAreRefusedWithTheirRow) {
    // One case: the class 2 row, which holds a colour out of range, and the part of the error that
    // names that colour.
    struct Case {
        std::string row;  // class 2 (line 3)
        std::string message;
    };
    // When several colours are out of range, the one furthest left is named, as in rows
    // 1000,1000,1000 and 12345,-1000,7. A whole value written with decimals is named as a whole
    // number (256.0 as 256), but 1e10 is named as written.
    const std::vector<Case> cases = {
        {"0.5,Wading,1000,1000,1000", "Colour 1000 (red) of class 2"},
        {"0.5,Wading,256,0,0", "Colour 256 (red) of class 2"},
        {"0.5,Wading,0,256,0", "Colour 256 (green) of class 2"},
        {"0.5,Wading,0,0,256", "Colour 256 (blue) of class 2"},
        {"0.5,Wading,-1,0,0", "Colour -1 (red) of class 2"},
        {"0.5,Wading,0,-1000,7", "Colour -1000 (green) of class 2"},
        {"0.5,Wading,0,0,-1", "Colour -1 (blue) of class 2"},
        {"0.5,Wading,12345,-1000,7", "Colour 12345 (red) of class 2"},
        // Whole numbers written with decimals, and past the range of whole numbers.
        {"0.5,Wading,256.0,0,0", "Colour 256 (red) of class 2"},
        {"0.5,Wading,0,-1.0e0,0", "Colour -1 (green) of class 2"},
        {"0.5,Wading,0,0,1e10", "Colour 1e10 (blue) of class 2"},
    };
    // Each case rewrites rgb.csv, so no table is left over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        writeFile(dir.file("rgb.csv"),
                  "Upper,Name,R,G,B\n0.1,Dry,0,0,255\n" + c.row + "\n1.0,Deep,255,0,0\n");
        auto r = runGridmorph({"-classify", "rgb.csv", "-RGB", "-grc", "-b", "d.asc"}, dir.str());
        // The error follows the skipped header directly, so the table is checked as it is read,
        // before any class count is printed or any grid is written.
        EXPECT_TRUE(gmtest::endedWithError(r, "\nSkipping first line: Upper,Name,R,G,B\n\nERROR - " +
                                                  c.message +
                                                  " in the classes file \"rgb.csv\" lies outside 0 to 255.\n"
                                                  "Line 3 of the classes file rgb.csv: " +
                                                  c.row + "\n"));
        EXPECT_FALSE(contains(r.out, "Number of classes found")) << r.out;
        EXPECT_FALSE(gmtest::fileExists(dir.file("d_classified.asc")));
    }
    // Colours at the limits 0 and 255 pass in every field and are written unchanged.
    writeFile(dir.file("rgb.csv"),
              "Upper,Name,R,G,B\n0.1,Dry,0,0,255\n0.5,Wading,255,0,0\n1.0,Deep,0,255,0\n");
    auto r = runGridmorph({"-classify", "rgb.csv", "-RGB", "-grc", "-b", "d.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("d_classified.asc")),
              "ncols         3\nnrows         2\nxllcorner         100.000\nyllcorner         200.000\n"
              "cellsize   10.00\nnClasses  4\n  1 \"Dry\"    0   0 255\n  2 \"Wading\"  255   0   0\n"
              "  3 \"Deep\"    0 255   0\n  4 \"Above\"  255   0   0\n   1   2   3\n   4   1   0\n");
}

// A table saved without its header loses its first row, said once with the row, unless line 1 is a
// header of numbers above the first class; a name that goes on after a blank is said for each line
// with the advice to quote it, and read as before; columns and text after a name are said once per
// table, without that advice; lines and names past their lengths are said. A header of words, a
// quoted name, empty cells after the name and quotes inside a name are not said; names and colours
// read as written, with and without colours.
TEST_F(Classify, HeaderRowsThatReadAsDataAndCutNamesAreSaid) {
    // A case lists the exact warning lines expected, in order, and the legend that the class grid
    // must contain afterwards.
    struct Case {
        std::string what, table;
        bool colours;
        std::vector<std::string> said;  // "WARNING - Line " lines, in this order
        std::string legend;             // the class lines of the class grid
    };
    // These are parts of the expected warnings; each case joins them with the file name, the line
    // number and the line's own text.
    const std::string header =
        "reads as a row of data but is passed over as the header of the classes file: ";
    const std::string cut = "holds a class name cut at a blank: ";
    const std::string quote = "; put the whole name in double quotes to keep it: ";
    const std::string columns =
        ": the columns after the name are not read (later lines of the classes file are "
        "not said): ";
    // The legend reds depend on the class count: with two classes plus Above they are 84 and 169,
    // and with three plus Above they are 63, 127 and 191; under -RGB the colours come from the
    // table. In "no header" the 0.1 row is taken as the header, so Medium becomes class 1.
    const std::vector<Case> cases = {
        {"no header",
         "0.1,Low\n0.5 Medium\n1.0,High\n",
         false,
         {"WARNING - Line 1 of t.csv " + header +
          "0.1,Low\n"
          "   A table saved without its header row loses that row: add a header line to keep it.\n"},
         "  1 \"Medium\"   84   0   0\n  2 \"High\"  169   0   0\n"},
        {"no header, with colours",
         "0.1,Low,0,0,255\n0.5,Mid,0,128,255\n1.0,High,255,0,0\n",
         true,
         {"WARNING - Line 1 of t.csv " + header + "0.1,Low,0,0,255\n"},
         "  1 \"Mid\"    0 128 255\n  2 \"High\"  255   0   0\n"},
        {"headers of words",
         "Depth (m),Hazard\n0.1,Low\n1.0,High\n",
         false,
         {},
         "  1 \"Low\"   84   0   0\n"},
        {"a header of words, with colours",
         "Value,Name,R,G,B\n0.1,Low,0,0,255\n1.0,High,255,0,0\n",
         true,
         {},
         "  1 \"Low\"    0   0 255\n"},
        {"names with blanks",
         "Upper,Name\n0.1,Very shallow\n0.5 m,Wading\n1.0,Deep, below 2 m \n",
         false,
         {"WARNING - Line 2 of t.csv " + cut + "\"Very\" is read and \"shallow\" is left out" + quote +
              "0.1,Very shallow\n",
          "WARNING - Line 3 of t.csv holds columns after the class name \"m\"" + columns + "0.5 m,Wading\n"},
         "  1 \"Very\"   63   0   0\n  2 \"m\"  127   0   0\n  3 \"Deep\"  191   0   0\n"},
        {"a notes column",
         "Upper,Name,Notes\n0.1,Low,ankle\n1.0,High,knee deep\n",
         false,
         {"WARNING - Line 2 of t.csv holds columns after the class name \"Low\"" + columns +
          "0.1,Low,ankle\n"},
         "  1 \"Low\"   84   0   0\n  2 \"High\"  169   0   0\n"},
        {"colours read without -RGB",
         "Upper,Name,R,G,B\n0.1,Low,0,0,255\n1.0,High,255,0,0\n",
         false,
         {"WARNING - Line 2 of t.csv holds columns after the class name \"Low\"" + columns +
          "0.1,Low,0,0,255\n   -RGB reads the three columns after the name as the red, green and blue of the "
          "class.\n"},
         "  1 \"Low\"   84   0   0\n  2 \"High\"  169   0   0\n"},
        {"text after quoted names",
         "Upper,Name\n0.1,\"Very shallow\" x\n1.0,'Deep' water,note\n",
         false,
         {"WARNING - Line 2 of t.csv holds text after the class name \"Very shallow\": \"x\" is not read "
          "(later "
          "lines of the classes file are not said): 0.1,\"Very shallow\" x\n",
          "WARNING - Line 3 of t.csv holds columns after the class name \"Deep\"" + columns +
              "1.0,'Deep' water,note\n"},
         "  1 \"Very shallow\"   84   0   0\n  2 \"Deep\"  169   0   0\n"},
        {"text after a quoted name, with colours",
         "Upper,Name,R,G,B\n0.1,\"Very shallow\" x,0,0,255\n1.0,\"Deep\" y,1,2,3\n",
         true,
         {"WARNING - Line 2 of t.csv holds text after the class name \"Very shallow\": \"x\" is not read "
          "(later "
          "lines of the classes file are not said): 0.1,\"Very shallow\" x,0,0,255\n"},
         "  1 \"Very shallow\"    0   0 255\n  2 \"Deep\"    1   2   3\n"},
        {"apostrophes and quotes in names",
         "Upper,Name\n0.1,O'Brien\n0.5,\"Children's pool\"\n1.0,Say\"hi\"\n",
         false,
         {},
         "  1 \"O'Brien\"   63   0   0\n  2 \"Children's pool\"  127   0   0\n  3 \"Say\"hi\"\"  191   0   "
         "0\n"},
        {"apostrophes and quotes in names, with colours",
         "Upper,Name,R,G,B\n0.1,O'Brien,255,128,0\n0.5,\"Children's pool\",0,0,255\n1.0,It's \"it\",1,2,3\n",
         true,
         {},
         "  1 \"O'Brien\"  255 128   0\n  2 \"Children's pool\"    0   0 255\n  3 \"It's \"it\"\"    1   2   "
         "3\n"},
        {"whole colours written with decimals, as pandas and numpy write them",
         "Upper,Name,R,G,B\n0.1,Low,0.0,0.0,255.0\n1.0,High,2.550000000000000000e+02,1.28E2,0\n",
         true,
         {},
         "  1 \"Low\"    0   0 255\n  2 \"High\"  255 128   0\n"},
        {"a header of numbers above the first class, as pandas writes it",
         "1,2\n0.1,Low\n1.0,High\n",
         false,
         {},
         "  1 \"Low\"   84   0   0\n  2 \"High\"  169   0   0\n"},
        {"a header of numbers above the first class, with colours",
         "0.5,1,2,3,4\n0.1,Low,0,0,255\n1.0,High,255,0,0\n",
         true,
         {},
         "  1 \"Low\"    0   0 255\n"},
        {"a line and a name past their lengths",
         "Upper,Name\n0.1,Low" + std::string(995, ' ') + "cut\n1.0," + std::string(101, 'n') + "\n",
         false,
         {"WARNING - Line 2 of t.csv is longer than the 1000 characters a line of the file holds: only its "
          "first 1000 are read.\n",
          "WARNING - The class name of line 3 of t.csv is longer than 100 characters, the length a name "
          "keeps; "
          "it is read as: " +
              std::string(100, 'n') + "\n"},
         "  1 \"Low\"   84   0   0\n  2 \"" + std::string(100, 'n') + "\"  169   0   0\n"},
        {"a name past its length, with colours",
         "Upper,Name,R,G,B\n0.1,Low,0,0,255\n1.0," + std::string(120, 'n') + ",1,2,3\n",
         true,
         {"WARNING - The class name of line 3 of t.csv is longer than 100 characters"},
         "  2 \"" + std::string(100, 'n') + "\"    1   2   3\n"},
        {"quoted names and empty cells after them",
         "Upper,Name\n0.1,\"Very shallow\"\n0.5 'Knee deep',,\n1.0,Deep, , \n",
         false,
         {},
         "  1 \"Very shallow\"   63   0   0\n  2 \"Knee deep\"  127   0   0\n  3 \"Deep\"  191   0   0\n"},
        {"names with blanks, with colours",
         "Upper,Name,R,G,B\n0.1,Very shallow,0,0,255\n1.0,Deep,0,0,0\n",
         true,
         {},
         "  1 \"Very shallow\"    0   0 255\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("t.csv"), c.table);
        std::vector<std::string> args{"-classify", "t.csv", "-grc", "-b", "d.asc"};
        // -RGB is added after the grid name; the table and the other switches stay the same.
        if (c.colours) args.push_back("-RGB");
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        // The warning count must match exactly, so a case with an empty list shows that the run
        // prints no warning at all.
        EXPECT_EQ(gmtest::occurrences(r.out, "\nWARNING - "), int(c.said.size())) << r.out;
        std::vector<std::string> said;
        // Each warning is matched from the start of its line, and all must come before the class
        // count, while the table is still being read.
        for (const std::string& s : c.said) said.push_back("\n" + s);
        said.push_back("\nNumber of classes found: ");
        EXPECT_TRUE(gmtest::inOrder(r.out, said)) << r.out;
        // Only the legend lines are compared; the class rows of the grid are not checked here.
        EXPECT_TRUE(contains(readFile(dir.file("d_classified.asc")), c.legend));
    }
}

// Each file below holds a single fault, and every case must end the run without leaving the output
// behind.
TEST_F(Classify, ErrorsEndWithStatusOne) {
    writeFltGrid(dir.file("f"), {0.1f, 0.3f, 1.0f, 1.7f, -2.0f, -9999.0f});
    writeFile(dir.file("e.asc"), std::string(kGridHeader) + kGridRows);
    std::string many = "h\n";
    for (int k = 1; k <= 101; ++k) many += std::to_string(k) + " c\n";
    writeFile(dir.file("many.csv"), many);
    writeFile(dir.file("one.csv"), "h\n0.5 only\n");
    // A repeated 0.5 followed by 0.2: the error names class 3 against the 0.5 of class 2, so the
    // repeat is not what gets reported.
    writeFile(dir.file("order.csv"), "h\n0.5 a\n0.5 b\n0.2 c\n");
    writeFile(dir.file("text.csv"), "h\n0.5 a\nhigh 1.0\n");
    writeFile(dir.file("blank.csv"), "h\n0.5 a\n\n1.0 b\n");
    writeFile(dir.file("empty.csv"), "");
    // "two" stands in column 4, the green field. The 255.5 of fraction.csv is a number, but not a
    // whole one.
    writeFile(dir.file("badrgb.csv"), "h\n0.5,a,1,2,3\n1.0,b,1,two,3\n");
    writeFile(dir.file("fraction.csv"), "h\n0.5,a,1,2,3\n1.0,b,1,2,255.5\n");
    // Upper values that are no finite single-precision number.
    writeFile(dir.file("nan.csv"), "h\nnan,Low\n1.0 b\n");
    writeFile(dir.file("inf.csv"), "h\n0.5 a\ninf b\n");
    // -1e39 lies outside the single-precision range of about plus or minus 3.4e38.
    writeFile(dir.file("big.csv"), "h\n-1e39 a\n1.0 b\n");
    // Under -RGB, an upper value of this kind gets the column-conversion message, not the
    // line-reading error.
    writeFile(dir.file("infrgb.csv"), "h\n0.5,a,1,2,3\n-Infinity,b,1,2,3\n");
    // Under -RGB every class line gives its three colours: none, only the blue missing, an empty
    // cell or a slash for one.
    writeFile(dir.file("nocolours.csv"), "Upper,Name\n0.1,Low\n0.5,Medium\n");
    writeFile(dir.file("noblue.csv"), "h\n0.5,a,1,2,3\n1.0,b,10,20\n");
    writeFile(dir.file("emptygreen.csv"), "h\n0.5,a,1,,3\n1.0,b,10,20,30\n");
    // A slash in place of red is reported as a missing colour, not as a failed conversion.
    writeFile(dir.file("slashred.csv"), "h\n0.5,a,1,2,3\n1.0,b,/,20,30\n");
    // No case may leave d_classified.asc behind. This includes the -out d case, which is refused
    // because its output would replace the input d.asc.
    expectErrorEnds(
        dir,
        {
            {{"-classify", "nan.csv", "d.asc"},
             "\nERROR - Reading following line in classes file:\n\nnan,Low\n(line 2 of nan.csv)\n\n"},
            {{"-classify", "inf.csv", "d.asc"},
             "\nERROR - Reading following line in classes file:\n\ninf b\n(line 3 of inf.csv)\n\n"},
            {{"-classify", "big.csv", "d.asc"},
             "\nERROR - Reading following line in classes file:\n\n-1e39 a\n(line 2 of big.csv)\n\n"},
            {{"-classify", "infrgb.csv", "-RGB", "-grc", "d.asc"},
             "\n Could not convert \"-Infinity\" in column  1 to a real value for the upper value field.\n"
             "Line 3 of the classes file infrgb.csv: -Infinity,b,1,2,3\n"},
            {{"-classify", "classes.csv", "d.asc", "e.asc"},
             "\nERROR - Only a single grid file accepted for \"-classify\" option.\n"},
            {{"-classify", "many.csv", "d.asc"},
             "\nERROR - Number of classes exceeds maximum.\n   The limit is 100 classes (line 102 of "
             "many.csv).\n"},
            {{"-classify", "one.csv", "d.asc"},
             "\nNumber of classes found: 1\n...Closed File Unit:1001\n"
             "\nERROR - Less than two classes found.\n"},
            {{"-classify", "order.csv", "d.asc"},
             "\nERROR - Classes not in increasing order.\n   Upper value 0.2 of class 3 (line 4) is below "
             "0.5 of "
             "class 2.\n"},
            {{"-classify", "text.csv", "d.asc"},
             "\nERROR - Reading following line in classes file:\n\nhigh 1.0\n(line 3 of text.csv)\n\n"},
            {{"-classify", "blank.csv", "d.asc"},
             "\nERROR - Reading following line in classes file:\n\n\n(line 3 of blank.csv)\n\n"},
            {{"-classify", "empty.csv", "d.asc"},
             "\nERROR - The classes file is empty (line 1, the header line, is missing): empty.csv\n"},
            {{"-classify", "badrgb.csv", "-RGB", "-grc", "d.asc"},
             "\n Could not convert \"two\" in column  4 to an integer value for the green field.\n"
             "Line 3 of the classes file badrgb.csv: 1.0,b,1,two,3\n"},
            {{"-classify", "fraction.csv", "-RGB", "-grc", "d.asc"},
             "\nERROR - Colour 255.5 (blue) of class 2 in the classes file \"fraction.csv\" is not a whole "
             "number: "
             "a colour is a whole number from 0 to 255.\nLine 3 of the classes file fraction.csv: "
             "1.0,b,1,2,255.5\n"},
            {{"-classify", "nocolours.csv", "-RGB", "-grc", "d.asc"},
             "\nERROR - The red colour (column 3) of class 1 in the classes file \"nocolours.csv\" is "
             "missing: "
             "with -RGB every class line gives its red, green and blue.\n"
             "Line 2 of the classes file nocolours.csv: 0.1,Low\n"},
            {{"-classify", "nocolours.csv", "-RGB", "d.asc"},
             "\nERROR - The red colour (column 3) of class 1 in the classes file \"nocolours.csv\" is "
             "missing: "},
            {{"-classify", "noblue.csv", "-RGB", "-grc", "d.asc"},
             "\nERROR - The blue colour (column 5) of class 2 in the classes file \"noblue.csv\" is missing: "
             "with -RGB every class line gives its red, green and blue.\n"
             "Line 3 of the classes file noblue.csv: 1.0,b,10,20\n"},
            {{"-classify", "emptygreen.csv", "-RGB", "-grc", "d.asc"},
             "\nERROR - The green colour (column 4) of class 1 in the classes file \"emptygreen.csv\" is "
             "missing: with -RGB every class line gives its red, green and blue.\n"
             "Line 2 of the classes file emptygreen.csv: 0.5,a,1,,3\n"},
            {{"-classify", "slashred.csv", "-RGB", "-grc", "d.asc"},
             "\nERROR - The red colour (column 3) of class 2 in the classes file \"slashred.csv\" is "
             "missing: "},
            {{"-classify", "classes.csv", "-grc", "f.flt"},
             "\nERROR - \"-grc\" option only valid, if outputting to a .asc grid.\n"},
            {{"-classify", "classes.csv", "-grc", "-flt", "d.asc"},
             "\nERROR - \"-grc\" option only valid, if outputting to a .asc grid.\n"},
            {{"-classify", "classes.csv", "-out", "d", "d.asc"}, "would replace the input file"},
            {{"-classify", "missing.csv", "d.asc"}, "\"missing.csv\" cannot be found"},
        },
        "d_classified.asc");
    // After every case, the input grid is byte for byte as written, so no failing run changed it.
    EXPECT_EQ(readFile(dir.file("d.asc")), std::string(kGridHeader) + kGridRows);
}

// The bins table uses the same reader as the classes table, with a header and uppers 0.5 and 1.0.
// The grid row holds one value below, one on and one between those uppers, one above both, and one
// NODATA.
TEST(Histogram, BinsAtTheirEdgesAndNodata) {
    TempDir dir;
    writeFile(dir.file("depth.asc"),
              "ncols 5\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n"
              "0.2 0.5 0.7 3.0 -9999\n");
    writeFile(dir.file("bins.csv"), "Depth,Label\n0.5 Low\n1.0,High\n");
    auto r = runGridmorph({"-histogram", "bins.csv", "-b", "depth.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nCreating Historgram.\n\nLoading grid data...\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nGetting histogram bins from: bins.csv\nMaximum number of bins: 100\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "\nSkipping first line: Depth,Label\n\nNumber of bins found: 2\n")) << r.out;
    // Four of the five values are non-null; the NODATA cell is left out of both counts and
    // percentages.
    EXPECT_TRUE(contains(r.out,
                         "\nProcessing Row:\n\n   Done.\n\nFound 4 non-null values.\n"
                         "\nWriting histogram data to: depth_histogram.csv\n"))
        << r.out;
    // 0.2 and 0.5 fall in Low (2, 50.00), 0.7 in High (1, 25.00) and 3.0 in the added bin "Above
    // 1." (1, 25.00). The upper 1.0 prints as "1.", and counts are right-aligned in 12 characters.
    EXPECT_EQ(readFile(dir.file("depth_histogram.csv")),
              "\"Bin\",\"Label\",\"Count\",\"Percentage\"\n0.5,Low,           2, 50.00\n1.,High,           "
              "1, 25.00\n"
              "Above 1.,Above 1.,           1, 25.00\n");

    // No valid cell: 0 per cent, not NaN. The table name drops the extension twice.
    writeFile(dir.file("run.final.asc"),
              "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
              "NODATA_value -9999\n-9999 -9999\n");
    // run.final.asc gives run_histogram.csv. With both cells NODATA, the counts are 0 and every
    // percentage prints 0.00.
    r = runGridmorph({"-histogram", "bins.csv", "-b", "run.final.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nFound 0 non-null values.\n")) << r.out;
    EXPECT_EQ(readFile(dir.file("run_histogram.csv")),
              "\"Bin\",\"Label\",\"Count\",\"Percentage\"\n0.5,Low,           0,  0.00\n1.,High,           "
              "0,  0.00\n"
              "Above 1.,Above 1.,           0,  0.00\n");

    // A label that a CSV reader would split or end (a comma, a double quote) is quoted with its
    // quotes doubled; any other stays as it stands. Python's csv module reads the labels back.
    writeFile(dir.file("labels.csv"), "Depth,Label\n0.3,\"0.3, 0.6\"\n0.6,\"say \"\"hi\"\"\"\n1.0,O'Brien\n");
    // The uppers 0.3, 0.6 and 1.0 put 0.2, 0.5 and 0.7 in one bin each and 3.0 in Above, each with
    // 1 and 25.00.
    r = runGridmorph({"-histogram", "labels.csv", "-b", "-out", "labelled", "depth.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("labelled_histogram.csv")),
              "\"Bin\",\"Label\",\"Count\",\"Percentage\"\n0.3,\"0.3, 0.6\",           1, 25.00\n"
              "0.6,\"say \"\"hi\"\"\",           1, 25.00\n1.,O'Brien,           1, 25.00\n"
              "Above 1.,Above 1.,           1, 25.00\n");
    // The Python reading is compared only when the helper returns rows; the raw bytes above are
    // checked in every case.
    const std::string rows = gmtest::csvRowsAsPythonReadsThem(dir.file("labelled_histogram.csv"));
    if (!rows.empty()) {
        EXPECT_EQ(rows, R"(["Bin", "Label", "Count", "Percentage"]
["0.3", "0.3, 0.6", "           1", " 25.00"]
["0.6", "say \"hi\"", "           1", " 25.00"]
["1.", "O'Brien", "           1", " 25.00"]
["Above 1.", "Above 1.", "           1", " 25.00"]
)");
    }
    // The table is UTF-8: a label that is not (Windows-1252, as a spreadsheet saves it) is written
    // as its Windows-1252 characters, one in UTF-8 as it stands.
    writeFile(dir.file("accents.csv"), "Depth,Label\n0.5,Tr\xE8s\n1.0,H\xC3\xB6her\n");
    // \xE8 on its own is not valid UTF-8, so it is taken as Windows-1252 and written as the two
    // bytes C3 A8. The valid C3 B6 of the second label is copied unchanged.
    r = runGridmorph({"-histogram", "accents.csv", "-b", "-out", "accents", "depth.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("accents_histogram.csv")),
              "\"Bin\",\"Label\",\"Count\",\"Percentage\"\n0.5,Tr\xC3\xA8s,           2, 50.00\n"
              "1.,H\xC3\xB6her,           1, 25.00\nAbove 1.,Above 1.,           1, 25.00\n");

    // -out with a folder; 100 bins with cells above the last.
    std::filesystem::create_directory(dir.file("results"));
    // Uppers from 0.001 to 0.1 in steps of 0.001 make exactly 100 bins, which is accepted, while
    // 101 is refused below. Every valid cell, 0.2 and above, lands in "Above 0.1", at 100.00 per
    // cent.
    std::string many = "h\n";
    for (int k = 1; k <= 100; ++k) many += std::to_string(k) + "e-3 b" + std::to_string(k) + "\n";
    writeFile(dir.file("many.csv"), many);
    r = runGridmorph({"-histogram", "many.csv", "-b", "-out", "results/h", "depth.asc"}, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing output file name specified with -out switch: \"results/h\"\n"))
        << r.out;
    const std::string table = readFile(dir.file("results/h_histogram.csv"));
    EXPECT_TRUE(contains(table, "\n0.1,b100,           0,  0.00\nAbove 0.1,Above 0.1,           4,100.00\n"))
        << table;
}

// The same table faults as for -classify are reported here with the word bin; a line that cannot
// be read is still reported as a line of the classes file.
TEST(Histogram, ErrorsEndWithStatusOne) {
    TempDir dir;
    writeFile(dir.file("a.asc"), std::string(kGridHeader) + kGridRows);
    writeFile(dir.file("b.asc"), std::string(kGridHeader) + kGridRows);
    writeFile(dir.file("one.csv"), "h\n0.5 Low\n");
    writeFile(dir.file("order.csv"), "h\n0.5 Low\n0.4 High\n");
    // A line with an upper value but no label fails as an unreadable line.
    writeFile(dir.file("bad.csv"), "h\n0.5 Low\n1.0\n");
    writeFile(dir.file("empty.csv"), "");
    std::string many = "h\n";
    for (int k = 1; k <= 101; ++k) many += std::to_string(k) + " b\n";
    writeFile(dir.file("many.csv"), many);
    // NaN, inf, -inf and 1e39 are each refused as an upper value, whether they stand on the first
    // class line or a later one.
    writeFile(dir.file("nan.csv"), "h\nNaN,Low\n1.0 High\n");
    writeFile(dir.file("inf.csv"), "h\n0.5 Low\ninf High\n");
    writeFile(dir.file("minf.csv"), "h\n-inf Low\n0.5 High\n");
    writeFile(dir.file("big.csv"), "h\n0.5 Low\n1e39 High\n");
    // No case may leave a_histogram.csv behind, and this is checked after each case.
    expectErrorEnds(
        dir,
        {
            {{"-histogram", "nan.csv", "a.asc"},
             "\nERROR - Reading following line in classes file:\n\nNaN,Low\n(line 2 of nan.csv)\n\n"},
            {{"-histogram", "inf.csv", "a.asc"},
             "\nERROR - Reading following line in classes file:\n\ninf High\n(line 3 of inf.csv)\n\n"},
            {{"-histogram", "minf.csv", "a.asc"},
             "\nERROR - Reading following line in classes file:\n\n-inf Low\n(line 2 of minf.csv)\n\n"},
            {{"-histogram", "big.csv", "a.asc"},
             "\nERROR - Reading following line in classes file:\n\n1e39 High\n(line 3 of big.csv)\n\n"},
            {{"-histogram", "one.csv", "a.asc", "b.asc"},
             "\nERROR - Only a single grid file accepetd for \"-histogram\" option.\n"},
            {{"-histogram", "one.csv", "a.asc"}, "\nERROR - Less than two bins found.\n"},
            {{"-histogram", "order.csv", "a.asc"},
             "\nERROR - Bins not in increasing order.\n   Upper value 0.4 of bin 2 (line 3) is below 0.5 of "
             "bin 1.\n"},
            {{"-histogram", "bad.csv", "a.asc"},
             "\nERROR - Reading following line in classes file:\n\n1.0\n(line 3 of bad.csv)\n\n"},
            {{"-histogram", "empty.csv", "a.asc"},
             "\nERROR - The bins file is empty (line 1, the header line, is missing): empty.csv\n"},
            {{"-histogram", "many.csv", "a.asc"},
             "\nERROR - Number of bins exceeds maximum.\n   The limit is 100 bins (line 102 of many.csv).\n"},
            {{"-histogram", "missing.csv", "a.asc"}, "\"missing.csv\" cannot be found"},
        },
        "a_histogram.csv");
}

}  // namespace
}  // namespace classify_test
