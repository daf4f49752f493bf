// A file that the run has read is never replaced by one of its outputs.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/units.h"
#include "support/child_run.h"
#include "support/testutil.h"

using namespace gm::core;

TEST(OutputGuard, ReplacingAFileReadInThisRunEndsTheRun) {
    gmtest::TempDir dir;
    const std::string input = dir.file("levels.asc");
    gmtest::writeFile(input, "ncols 1\n");
    // The file by its own name, and by other names of it (links).
    const std::string soft = dir.file("soft.asc"), hard = dir.file("hard.asc");
    std::filesystem::create_symlink(input, soft);
    std::filesystem::create_hard_link(input, hard);
    for (const std::string& output : {input, soft, hard}) {
        auto r = gmtest::runInChild([&] {
            INITFILEUNITS(1000);
            int unit = 0;
            OPENFREEUNIT(unit, "I ", input);
            CLOSER(unit);
            // Appending and shared modes keep the file; replacing it is refused.
            OPENFREEUNIT(unit, "A ", output);
            CLOSER(unit);
            OPENFREEUNIT(unit, "O ", output);
        });
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("\nERROR - The output file \"" + output +
                             "\" would replace a file read earlier in this run."),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(gmtest::readFile(input), "ncols 1\n");
    }
}

TEST(OutputGuard, OtherOutputsANewRunAndDeletedInputsAreFree) {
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
        // An input that has gone from disk no longer counts, whichever file takes its number.
        OPENFREEUNIT(unit, "I ", input);
        CLOSER(unit);
        std::filesystem::remove(input);
        gmtest::writeFile(dir.file("c.asc"), "y\n");
        OPENFREEUNIT(unit, "O ", dir.file("c.asc"));
        CLOSER(unit);
    });
    EXPECT_EQ(r.status, 0) << r.out;
}
