// The grid operation frame on its own: allocation lines and kilobyte figures, the input loop
// with each grid's own NODATA value, the further-grid check, row progress, output names and
// formats, and writing by an output description.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/units.h"
#include "driver/gridframe.h"
#include "driver/options.h"
#include "gis/layers.h"
#include "inprocess_fixture.h"
#include "platform/console.h"
#include "platform/dirs.h"
#include "support/testutil.h"

namespace gridframe_test {

using namespace gm;

namespace {

// Fixture for each test. The tests assign inputs and change options after frame is built, and the
// frame acts on the new values. frame is declared after options and inputs so that both exist when
// it is constructed.
class Frame : public driver::GridFixture {
protected:
    // Returns the console text captured so far and ends the capture, so each later check starts
    // its own capture first.
    std::string out() { return platform::console().stopCapture(); }
    driver::OperationOptions options;
    driver::InputFiles inputs;
    driver::GridFrame frame{options, inputs};
};

// The figure is the cell count times four bytes, divided by 1000 and cut down to a whole number.
// For example, 1000x1000 gives 4000000 bytes, which is 4000Kb. 250x1 gives 1000 bytes, which is
// 1Kb. 10x10 gives 400 bytes, which falls to 0Kb. A zero or negative row count also prints 0Kb.
TEST_F(Frame, AllocationLinesGiveTheKilobyteFigure) {
    struct Case {
        int nrows, ncols;
        std::string figure;
    };
    const std::vector<Case> cases = {
        {1000, 1000, "4000Kb"}, {10, 10, "0Kb"}, {0, 5, "0Kb"}, {-3, 5, "0Kb"}, {250, 1, "1Kb"}};
    for (const Case& c : cases) {
        platform::console().startCapture();
        grids::Grid g;
        driver::frameAllocate(g, c.nrows, c.ncols, "storing input grid...", 7.0f);
        EXPECT_EQ(out(), "\nAllocating " + c.figure + " memory for storing input grid...\n") << c.nrows;
        // Only a positive row count gives a grid worth checking. Indices are 1-based, so (nrows,
        // ncols) is the last cell, and it holds the fill value.
        if (c.nrows > 0) {
            ASSERT_EQ(g.nrows(), c.nrows);
            EXPECT_EQ(g(c.nrows, c.ncols), 7.0f);
        }
    }
}

// b's first value equals its own NODATA of -1. It reaches the callback unchanged, beside that
// grid's nodata and not the first grid's.
TEST_F(Frame, InputLoopHandsEachGridItsOwnNodata) {
    inputs = {grid("a.asc", "1 2 3\n4 5 6\n", "-9999"), grid("b.asc", "-1 7 8\n9 10 11\n", "-1")};
    frame.readFirstHeader();
    grids::Grid buffer;
    frame.allocate(buffer, "input");
    std::vector<float> nodatas;
    std::vector<float> northWest;
    std::vector<std::string> seen;
    // The first callback gets a 1-based input number and the file path. The second runs after each
    // grid's values are in buffer.
    frame.forEachInput(
        buffer, [&](std::size_t k, const std::string& name) { seen.push_back(std::to_string(k) + name); },
        [&](const driver::FrameInput& in) {
            nodatas.push_back(in.nodata);
            // Row 2 of a two-row grid is the first text line, so (2, 1) is the north-west value: 1
            // for a and -1 for b.
            northWest.push_back(buffer(2, 1));
            EXPECT_EQ(in.header.NODATA_value, in.nodata);
        });
    EXPECT_EQ(nodatas, (std::vector<float>{-9999.0f, -1.0f}));
    EXPECT_EQ(northWest, (std::vector<float>{1.0f, -1.0f}));
    ASSERT_EQ(seen.size(), 2u);
    // The second input is reported as number 2 with its full path, which shows the count starts at
    // 1.
    EXPECT_EQ(seen[1], "2" + inputs[1]);
}

TEST_F(Frame, FurtherGridOffTheFirstEndsTheRun) {
    // A corner 0.005 away passes; 0.02 away ends the run.
    inputs = {grid("a.asc", "1 2 3\n4 5 6\n", "-9999"), grid("b.asc", "1 2 3\n4 5 6\n", "-9999", "100.005"),
              grid("c.asc", "1 2 3\n4 5 6\n", "-9999", "100.02")};
    frame.readFirstHeader();
    grids::Grid buffer;
    frame.allocate(buffer, "input");
    // readInput is numbered from 1. Input 1 sets the corner that later inputs are compared
    // against.
    frame.readInput(1, buffer);
    EXPECT_NO_THROW(frame.readInput(2, buffer));
    // c's corner is 0.02 off the first grid's corner, so this read ends the run with FatalExit
    // instead of returning.
    EXPECT_THROW(frame.readInput(3, buffer), core::FatalExit);
}

TEST_F(Frame, RowProgressEveryHundredRows) {
    // Only multiples of 100 print, each in an eight-wide field with no line break. So 250 rows
    // give two numbers.
    for (int i = 1; i <= 250; ++i) driver::frameRowProgress(i);
    EXPECT_EQ(out(), "     100     200");
}

TEST_F(Frame, OutputNamesAndFormats) {
    inputs = {grid("a.asc", "1 2 3\n4 5 6\n", "-9999")};
    frame.readFirstHeader();
    platform::console().startCapture();
    // With no -out name, the output name is the first input's path without its extension, followed
    // by the operation's suffix.
    EXPECT_EQ(frame.outputName("(maxmax)"), dir.file("a") + "(maxmax)");
    // With no format chosen, the format follows the first input: an ASCII grid gives 1, which is
    // .asc. The hint line is printed.
    EXPECT_EQ(frame.chooseFormat(), 1);
    EXPECT_EQ(out(), "Setting output format based on input grids.  To set use -asc or -flt.\n");

    options.outGiven = true;
    options.outName = "elsewhere";
    options.formatChosen = true;
    options.flt = true;
    platform::console().startCapture();
    // The -out name replaces the built name only when the second argument is true.
    EXPECT_EQ(frame.outputName("(maxmax)", true), "elsewhere");
    // A chosen -flt gives 2 whatever format the argument suggests.
    EXPECT_EQ(frame.chooseFormat(1), 2);
    EXPECT_EQ(out(),
              "\nUsing specified output file name: \"elsewhere\"\nUsing output format .flt as specified.\n");

    options.flt = false;
    options.asc = true;
    platform::console().startCapture();
    // -asc alone gives 1 even when the argument is 2.
    EXPECT_EQ(frame.chooseFormat(2), 1);
    EXPECT_EQ(out(), "Using output format .asc as specified.\n");

    // The same choices without a console line, for checks made before the format line.
    platform::console().startCapture();
    // outputFormat makes the same choice as chooseFormat but prints nothing. When both -asc and
    // -flt are set, .flt wins. When no format is chosen, the argument is returned as it was given.
    EXPECT_EQ(frame.outputFormat(2), 1);
    options.flt = true;  // both: -flt
    EXPECT_EQ(frame.outputFormat(1), 2);
    options.formatChosen = false;
    EXPECT_EQ(frame.outputFormat(2), 2);
    EXPECT_EQ(out(), "");
}

TEST_F(Frame, WritesByOutputDescriptionAndRefusesToReplaceAnInput) {
    inputs = {grid("a.asc", "1 2 3\n4 5 6\n", "-9999")};
    frame.readFirstHeader();
    grids::Grid g;
    driver::frameAllocate(g, 1, 2, "output", 2.5f);
    driver::OutputGrid desc;
    desc.format = 1;
    desc.nrows = 1;
    desc.ncols = 2;
    desc.xllcorner = 5;
    desc.yllcorner = 6;
    desc.cellsize = 0.5;
    desc.NODATA_value = -1;
    // The path has no extension; write adds .asc because desc.format is 1. The header comes from
    // desc, not from the grid's own size.
    frame.write("Writing to: small", dir.file("small"), g, desc);
    EXPECT_EQ(gmtest::readFile(dir.file("small.asc")),
              "ncols 2\nnrows 1\nxllcorner 5.\nyllcorner 6.\ncellsize 0.5\nNODATA_value -1.0\n"
              "  2.500  2.500\n");

    // firstOutput copies the first input's header: a 3-column grid with a cellsize of 10, in
    // format 1.
    driver::OutputGrid first = frame.firstOutput(1);
    EXPECT_EQ(first.ncols, 3);
    EXPECT_EQ(first.cellsize, 10.0);
    grids::Grid same;
    frame.allocate(same, "output");
    EXPECT_THROW(frame.write("Writing", dir.file("a"), same, first), core::FatalExit);
    EXPECT_NE(gmtest::readFile(inputs[0]).find("4 5 6"), std::string::npos);
}

TEST_F(Frame, ManyOutputsBesideAProjectionFileReadTheFolderOnce) {
    // The input's projection file is found ignoring case; every output gets its own .prj, and
    // an output whose .prj would be the input's own file leaves that file alone.
    const std::string projcs = "PROJCS[\"GDA94_MGA_zone_56\",GEOGCS[\"GCS_GDA_1994\"]]";
    gmtest::writeFile(dir.file("DEM.PRJ"), projcs + "\n");
    inputs = {grid("dem.asc", "1 2 3\n4 5 6\n", "-9999")};
    platform::keepFolderListings();
    // Turns folder listing off again when the test leaves, even when an ASSERT below returns
    // early.
    struct StopKeeping {
        ~StopKeeping() { platform::stopKeepingFolderListings(); }
    } stop;
    const std::int64_t before = platform::folderListingCount();
    frame.readFirstHeader();
    // DEM.PRJ is matched to dem.asc with case ignored, and its text becomes the projection for
    // later writes.
    ASSERT_EQ(gis::shpProjection(), projcs);
    grids::Grid g;
    frame.allocate(g, "output", 1.5f);
    const driver::OutputGrid desc = frame.firstOutput(1);
    constexpr int kOutputs = 300;
    for (int k = 0; k < kOutputs; ++k) frame.write("Writing", dir.file("out" + std::to_string(k)), g, desc);
    driver::OutputGrid flt = desc;
    flt.format = 2;
    // This .flt output's .prj would be the input's own DEM.PRJ when case is ignored, so no .prj is
    // written for it.
    frame.write("Writing", dir.file("dem"), g, flt);
    // 301 writes, each needing a .prj check, may add at most one folder listing.
    EXPECT_LE(platform::folderListingCount() - before, 1);
    for (int k = 0; k < kOutputs; ++k) {
        const std::string base = dir.file("out" + std::to_string(k));
        ASSERT_EQ(gmtest::readFile(base + ".prj"), projcs + "\n") << k;
        ASSERT_EQ(gmtest::readFile(base + ".asc"), gmtest::readFile(dir.file("out0.asc"))) << k;
    }
    EXPECT_TRUE(gmtest::fileExists(dir.file("dem.flt")));
    EXPECT_FALSE(gmtest::fileExists(dir.file("dem.prj")));
    EXPECT_EQ(gmtest::readFile(dir.file("DEM.PRJ")), projcs + "\n");
}

TEST_F(Frame, RowLoopVisitsRowsSouthFirstInRunsBetweenRowNumbers) {
    struct Case {
        int nrows, ncols;
        std::string progress;
    };
    for (const Case& c :
         {Case{1, 5, ""}, Case{99, 3, ""}, Case{100, 2, "     100"}, Case{250, 4, "     100     200"},
          Case{301, 1, "     100     200     300"}, Case{7, 0, ""}, Case{0, 9, ""}}) {
        platform::console().reset();
        platform::console().startCapture();
        // Every storage position visited once; the runs recorded in order.
        std::vector<int> visits(std::size_t(c.nrows) * std::size_t(c.ncols), 0);
        std::vector<std::pair<int64_t, int64_t>> runs;
        driver::frameRowLoop(c.nrows, c.ncols, [&](int64_t begin, int64_t end) {
            runs.emplace_back(begin, end);
            for (int64_t p = begin; p < end; ++p) ++visits[std::size_t(p)];
        });
        EXPECT_EQ(out(), c.progress) << c.nrows;
        for (int v : visits) EXPECT_EQ(v, 1) << c.nrows;
        // With no columns there are no runs to check, and begin / ncols would divide by zero.
        if (c.ncols == 0) continue;
        // Runs go north from row 1 (storage of row i begins at (nrows - i) * ncols), each ending
        // on the row before a printed row number.
        int64_t expectEnd = int64_t(c.nrows) * c.ncols;
        int firstRow = 1;
        for (auto [begin, end] : runs) {
            EXPECT_EQ(end, expectEnd) << c.nrows;
            // Turns a run's start back into its northmost row: row i starts at (nrows - i) *
            // ncols.
            const int lastRow = c.nrows - int(begin / c.ncols);
            EXPECT_EQ(lastRow, std::min(c.nrows, (firstRow / 100 + 1) * 100 - 1)) << c.nrows;
            firstRow = lastRow + 1;
            expectEnd = begin;
        }
    }
    platform::console().startCapture();
}

TEST_F(Frame, OutputNameAndFormatSettledByTheOperation) {
    // A name the operation settled stands for the -out name, and a format counted as chosen
    // without -asc is .flt; the options stay as they were read.
    inputs = {grid("a.asc", "1 2 3\n4 5 6\n", "-9999")};
    frame.readFirstHeader();
    frame.setOutputName("third");
    frame.setFormatChosen();
    platform::console().startCapture();
    EXPECT_TRUE(frame.outputNameGiven());
    EXPECT_EQ(frame.outputName("_cd1.", true), "third");
    // The format counts as chosen with -asc unset, so the result is .flt.
    EXPECT_EQ(frame.chooseFormat(), 2);
    EXPECT_EQ(out(),
              "\nUsing specified output file name: \"third\"\nUsing output format .flt as specified.\n");
    EXPECT_FALSE(options.outGiven);
    EXPECT_EQ(options.outName, "");
    EXPECT_FALSE(options.formatChosen);
}

TEST_F(Frame, StepsTakenOutOfOrderStop) {
    // Each step before the one it depends on ends the run with the internal stop naming it,
    // before anything of its own is read, allocated or printed.
    inputs = {grid("a.asc", "1 2 3\n4 5 6\n", "-9999"), grid("b.asc", "7 8 9\n1 2 3\n", "-9999")};
    const std::string a = inputs[0], b = inputs[1];
    using Steps = std::function<void(driver::GridFrame&, grids::Grid&)>;
    struct Case {
        std::string step;
        Steps steps;
        // When true, the stop message must be the whole output and the grid must stay unallocated.
        // Otherwise only the end of the output is checked, since earlier steps print their own
        // lines.
        bool alone;  // the stop is all the steps print
    };
    const std::vector<Case> cases = {
        {"allocate", [](auto& f, auto& g) { f.allocate(g, "input"); }, true},
        {"readFirstValues", [](auto& f, auto& g) { f.readFirstValues(g); }, true},
        {"readFirstValues", [&](auto& f, auto& g) { f.readFirstValues(g, a); }, true},
        {"readFirstValues",
         [&](auto& f, auto& g) {
             // A header read with readHeaderOnly does not let the first values be read.
             f.readHeaderOnly(a);
             f.allocate(g, "input");
             f.readFirstValues(g);
         },
         false},
        {"readFirstValues",
         [&](auto& f, auto& g) {
             f.readFirstHeader();
             f.allocate(g, "input");
             f.readFirstValues(g);
             // The first values can be read only once.
             f.readFirstValues(g);
         },
         false},
        {"readFirstValues",
         [&](auto& f, auto& g) {
             f.readFirstHeader(a);
             f.allocate(g, "input");
             // The values must come from the same grid whose header was read.
             f.readFirstValues(g, b);
         },
         false},
        {"readInput", [](auto& f, auto& g) { f.readInput(1, g); }, true},
        {"readInput",
         [](auto& f, auto& g) {
             f.readFirstHeader();
             // Only two inputs exist, so input 3 is out of range.
             f.readInput(3, g);
         },
         false},
        {"forEachInput", [](auto& f, auto& g) { f.forEachInput(g, nullptr, nullptr); }, true},
        {"readFurtherHeader", [&](auto& f, auto&) { f.readFurtherHeader(b); }, true},
        {"checkFurtherMatches",
         [&](auto& f, auto&) {
             f.readFirstHeader();
             // checkFurtherMatches needs a further header to be read first.
             f.checkFurtherMatches();
         },
         false},
        {"readFurtherValues", [&](auto& f, auto& g) { f.readFurtherValues(b, g); }, true},
        {"readFurtherValues",
         [&](auto& f, auto& g) {
             f.readFirstHeader();
             f.readFurtherHeader(b);
             f.allocate(g, "input");
             // Values of a, which is not the further grid b whose header was read.
             f.readFurtherValues(a, g);
         },
         false},
        {"readFurtherValues",
         [&](auto& f, auto& g) {
             f.readGridHeader(b);
             driver::frameAllocate(g, 2, 3, "input");
             f.readFurtherValues(b, g);
             // The second read of the same further grid's values stops the run.
             f.readFurtherValues(b, g);
         },
         false},
        {"chooseFormat", [](auto& f, auto&) { f.chooseFormat(); }, true},
        {"firstOutput", [](auto& f, auto&) { f.firstOutput(1); }, true},
    };
    for (const Case& c : cases) {
        core::resetUnits();
        // Each case gets a new frame, so no step left over from an earlier case can meet its
        // precondition.
        driver::GridFrame fresh(options, inputs);
        grids::Grid g;
        platform::console().startCapture();
        EXPECT_THROW(c.steps(fresh, g), core::FatalExit) << c.step;
        const std::string text = out();
        const std::string stop = "\nShould not be here [GridFrame::" + c.step + "] - please contact " +
                                 std::string(core::supportContact()) + ".\n\nPress Enter to Close\n";
        if (c.alone) {
            EXPECT_EQ(text, stop) << c.step;
            EXPECT_EQ(g.nrows(), 0) << c.step;
        } else {
            // Checks that the output ends with the stop message, whatever came before it.
            EXPECT_TRUE(text.size() >= stop.size() &&
                        text.compare(text.size() - stop.size(), stop.size(), stop) == 0)
                << c.step << ": " << text;
        }
    }
}

}  // namespace
}  // namespace gridframe_test
