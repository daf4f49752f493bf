// A file that the run has read is never replaced by one of its outputs.
#include <gtest/gtest.h>

#include "child_run.h"
#include "core/units.h"
#include "support/testutil.h"

using namespace gm::core;

TEST(OutputGuard, ReplacingAFileReadInThisRunEndsTheRun) {
    gmtest::TempDir dir;
    const std::string input = dir.file("levels.asc");
    gmtest::writeFile(input, "ncols 1\n");
    auto r = gmtest::runInChild([&] {
        INITFILEUNITS(1000);
        int unit = 0;
        OPENFREEUNIT(unit, "I ", input);
        CLOSER(unit);
        // Appending and shared modes keep the file; replacing it is refused.
        OPENFREEUNIT(unit, "A ", input);
        CLOSER(unit);
        OPENFREEUNIT(unit, "O ", input);
    });
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("\nERROR - The output file \"" + input +
                         "\" would replace a file read earlier in this run."),
              std::string::npos)
        << r.out;
    EXPECT_EQ(gmtest::readFile(input), "ncols 1\n");
}

TEST(OutputGuard, OtherOutputsAndANewRunAreFree) {
    gmtest::TempDir dir;
    const std::string input = dir.file("a.asc");
    const std::string output = dir.file("b.asc");
    gmtest::writeFile(input, "x\n");
    gmtest::writeFile(output, "old\n");
    auto r = gmtest::runInChild([&] {
        INITFILEUNITS(1000);
        int unit = 0;
        OPENFREEUNIT(unit, "I ", input);
        CLOSER(unit);
        OPENFREEUNIT(unit, "O ", output);
        CLOSER(unit);
        INITFILEUNITS(1000);  // a new run forgets what the last one read
        OPENFREEUNIT(unit, "O ", input);
        CLOSER(unit);
    });
    EXPECT_EQ(r.status, 0) << r.out;
}
