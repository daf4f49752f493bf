// A whole run that writes many outputs into one folder beside a projection file: each output
// gets its .prj, and the run reads the folder's entries at most once.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <string>
#include <vector>

#include "core/exits.h"
#include "driver/program.h"
#include "platform/dirs.h"
#include "support/child_run.h"
#include "support/testutil.h"

namespace {

TEST(RunFolders, TrimToManyRegionsBesideAProjectionFileReadsTheFolderOnce) {
    gmtest::TempDir dir;
    // A 40 by 30 grid of 10 m cells covering x 1000 to 1400 and y 2000 to 2300, with values 100 +
    // row + column.
    std::string grid =
        "ncols 40\nnrows 30\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    for (int r = 0; r < 30; ++r) {
        for (int c = 0; c < 40; ++c) grid += std::to_string(100 + r + c) + (c == 39 ? "\n" : " ");
    }
    gmtest::writeFile(dir.file("dem.asc"), grid);
    const std::string projcs = "PROJCS[\"GDA94_MGA_zone_56\",GEOGCS[\"GCS_GDA_1994\"]]";
    gmtest::writeFile(dir.file("dem.prj"), projcs + "\n");
    // Each region is a 12 by 20 triangle on a 25 by 10 lattice with steps of 15 and 28, so no two
    // overlap and all lie inside the grid: k = 249 gives a corner at (1365, 2257), reaching (1377,
    // 2277).
    constexpr int kRegions = 250;
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
        "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
        "Columns 1\n  Name Char(20)\nData\n\n";
    std::string mid;
    for (int k = 0; k < kRegions; ++k) {
        const int x = 1005 + (k % 25) * 15, y = 2005 + (k / 25) * 28;
        mif += "Region 1\n  4\n" + std::to_string(x) + " " + std::to_string(y) + "\n" +
               std::to_string(x + 12) + " " + std::to_string(y) + "\n" + std::to_string(x + 6) + " " +
               std::to_string(y + 20) + "\n" + std::to_string(x) + " " + std::to_string(y) + "\n";
        // The .mid row gives region k its name R(k+1), which becomes the prefix of its output
        // files.
        mid += "\"R" + std::to_string(k + 1) + "\"\n";
    }
    gmtest::writeFile(dir.file("regions.mif"), mif);
    gmtest::writeFile(dir.file("regions.mid"), mid);

    const gmtest::ChildResult r = gmtest::runInChild(
        [&] {
            // Fatal ends throw core::FatalExit instead of ending the child, so the status and
            // listing count can still be reported.
            gm::core::setExitThrows(true);
            std::vector<std::string> args = {"gridmorph", "-b", "-trim", dir.file("regions.mif"),
                                             dir.file("dem.asc")};
            std::vector<char*> argv;
            // The argv pointers point into the strings of args, which must outlive the call.
            for (std::string& a : args) argv.push_back(a.data());
            // Only listings made by this run count.
            const std::int64_t before = gm::platform::folderListingCount();
            int status = -1;
            try {
                gm::driver::runProgram(static_cast<int>(argv.size()), argv.data());
            } catch (const gm::core::FatalExit& end) {
                status = end.status;
            }
            // The program ends through the exit call, so a normal run reports status 0; -1 would
            // mean runProgram returned.
            const std::string tail = "\nstatus " + std::to_string(status) + " listings " +
                                     std::to_string(gm::platform::folderListingCount() - before) + "\n";
            // The child reports by writing straight to descriptor 1, which runInChild returns as
            // r.out; _exit then ends it without running exit handlers.
            [[maybe_unused]] ssize_t ignored = ::write(1, tail.data(), tail.size());
            ::_exit(0);
        },
        60.0);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\nstatus 0 listings 1\n"), std::string::npos) << r.out.substr(r.out.size() - 200);
    for (int k = 1; k <= kRegions; ++k) {
        // Region k's outputs are named R<k>_dem, and each .prj must repeat dem.prj exactly.
        const std::string base = dir.file(std::string(1, 'R').append(std::to_string(k)).append("_dem"));
        ASSERT_TRUE(gmtest::fileExists(base + ".asc")) << k;
        ASSERT_EQ(gmtest::readFile(base + ".prj"), projcs + "\n") << k;
    }
}

}  // namespace
