// Operations run in-process: the options read from a command line and the input files handed to
// the block, the files it writes and its console text checked; fatal ends come back as exceptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/units.h"
#include "driver/arguments.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "driver/program_steps.h"
#include "gis/layers.h"
#include "inprocess_fixture.h"
#include "platform/console.h"
#include "support/testutil.h"

namespace operations_test {

using namespace gm;

namespace {

class Operation : public driver::GridFixture {
protected:
    // Reads the flags, checks them and runs the selected block over `inputs`; returns the exit
    // status of a fatal end, -1 when the block returned.
    int run(const std::vector<std::string>& flags, const driver::InputFiles& inputs) {
        platform::console().startCapture();
        driver::OperationOptions options;
        std::vector<std::string> args = flags;
        args.insert(args.end(), inputs.begin(), inputs.end());
        int status = -1;
        try {
            driver::readArguments(args, options);
            driver::checkCombinations(options);
            driver::runOperation(options, inputs);
        } catch (const core::FatalExit& e) {
            status = e.status;
        }
        output = platform::console().stopCapture();
        return status;
    }
    bool printed(const std::string& text) const { return output.find(text) != std::string::npos; }

    std::string output;
};

TEST_F(Operation, MaximumWithItsSourceGridAndLegend) {
    // Each grid holds its own NODATA value; a cell without a value in every grid stays NODATA.
    const driver::InputFiles inputs{grid("a.asc", "1 5 -9999\n4 2 0\n"),
                                    grid("b.asc", "3 -1 -1\n4 7 -0.5\n", "-1"),
                                    grid("c.asc", "2 6 -9999\n9 1 -2\n")};
    ASSERT_EQ(run({"-max", "-b"}, inputs), -1) << output;
    const std::string header =
        "ncols 3\nnrows 2\nxllcorner 100.\nyllcorner 200.\ncellsize 10.\nNODATA_value -9999.0\n";
    EXPECT_EQ(gmtest::readFile(dir.file("a(maxmax).asc")),
              header + "     3.000     6.000 -9999.000\n     9.000     7.000     0.000\n");
    EXPECT_EQ(gmtest::readFile(dir.file("a(maxmax)_src.asc")),
              header + "     2.000     3.000 -9999.000\n     3.000     2.000     1.000\n");
    EXPECT_EQ(gmtest::readFile(dir.file("a(maxmax)_src_legend.csv")),
              "\"Value in Grid\",\"Source Grid File\"\n1," + inputs[0] + "\n2," + inputs[1] + "\n3," +
                  inputs[2] + "\n");
    EXPECT_TRUE(printed("\nProcessing \"-max\" option.\n")) << output;
    EXPECT_TRUE(printed("\nProcessing: " + inputs[2] + "\n")) << output;
    EXPECT_TRUE(printed("\nComparing maximums...\n   Done.\n")) << output;
    EXPECT_TRUE(printed("Setting output format based on input grids.  To set use -asc or -flt.\n")) << output;
    EXPECT_TRUE(printed("\nWriting legend for source file to: " + dir.file("a(maxmax)_src_legend.csv")))
        << output;
}

TEST_F(Operation, OutputThatWouldReplaceAnInputEndsTheRun) {
    const driver::InputFiles inputs{grid("a.asc", "1 2 3\n4 5 6\n"), grid("b.asc", "6 5 4\n3 2 1\n")};
    EXPECT_EQ(run({"-max", "-src", "-out", dir.file("b.asc")}, inputs), 1);
    EXPECT_TRUE(printed("would replace the input file")) << output;
    EXPECT_EQ(gmtest::readFile(inputs[1]).substr(gmtest::readFile(inputs[1]).size() - 12), "6 5 4\n3 2 1\n");
}

TEST_F(Operation, CutoffKeepsValuesAboveTheCutoff) {
    const driver::InputFiles inputs{grid("depth.asc", "0.1 0.5 -9999\n0.3 0 2\n")};
    ASSERT_EQ(run({"-cd0.25", "-b"}, inputs), -1) << output;
    EXPECT_EQ(gmtest::readFile(dir.file("depth_cd0.25.asc")),
              "ncols 3\nnrows 2\nxllcorner 100.\nyllcorner 200.\ncellsize 10.\nNODATA_value -9999.0\n"
              " -9999.000     0.500 -9999.000\n     0.300 -9999.000     2.000\n");
    EXPECT_TRUE(printed("Processing cutoff option.")) << output;
}

TEST_F(Operation, ConversionWritesTheOtherFormatBesideTheInput) {
    const driver::InputFiles inputs{grid("levels.asc", "1 2 3\n4 5 6\n")};
    ASSERT_EQ(run({"-conv", "-b"}, inputs), -1) << output;
    EXPECT_TRUE(printed("\nConverting .asc to .flt...\n")) << output;
    const std::string flt = gmtest::readFile(dir.file("levels.flt"));
    ASSERT_EQ(flt.size(), 6u * 4u);
    float first = 0.0f;
    std::memcpy(&first, flt.data(), 4);
    EXPECT_EQ(first, 1.0f);  // the northern row first
    EXPECT_NE(gmtest::readFile(dir.file("levels.hdr")).find("ncols"), std::string::npos);

    // Asking for the format the input already has is refused.
    core::resetUnits();
    EXPECT_EQ(run({"-conv", "-asc"}, inputs), 1);
    EXPECT_TRUE(printed("\nERROR - Input grid is .asc format and \"-asc\" specified.\n")) << output;
}

}  // namespace
}  // namespace operations_test
