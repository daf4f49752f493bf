// The tour that `make demo` runs (examples/run_demo.sh) on the committed example data: every step
// ends normally, says in one line where its outputs are, and writes them in its own folder under
// the output folder, never beside the examples; the netCDF file and the damage layer read back by
// ncdump and ogrinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

using namespace gmtest;

std::set<std::string> filesUnder(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        names.insert(e.path().string());
    return names;
}

TEST(Demo, EveryStepWritesItsOutputsInItsOwnFolder) {
    const std::string examples = dataPath("../../examples");
    const std::set<std::string> before = filesUnder(examples);
    TempDir dir;
    const std::string out = dir.file("demo");
    const RunResult r = runProgram("/bin/bash", {examples + "/run_demo.sh", GM_EXE, out}, dir.str(), 110.0);
    ASSERT_FALSE(r.timedOut) << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(filesUnder(examples), before);

    struct Step {
        std::string folder;
        std::vector<std::string> outputs;
    };
    const std::vector<Step> steps = {
        {"1_max",
         {"levels_100yr30min(maxmax).asc", "levels_100yr30min(maxmax)_src.asc",
          "levels_100yr30min(maxmax)_src_legend.csv"}},
        {"2_stats", {"tp_stats_Median_Val.asc", "tp_stats_Mean_Val.asc", "tp_stats_Frac_Wet.asc"}},
        {"3_remap", {"levels_100yr_max_remap_h.asc", "levels_100yr_max_remap_d.asc"}},
        {"4_rain", {"storm.nc"}},
        {"5_damages", {"buildings_Damages.csv", "buildings_Damages.mif", "buildings_Damages.mid"}},
        {"6_network", {"1d_nwk_creek.mif", "1d_xs_creek.mif", "csv/BG_Ck_53.1.csv"}},
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(steps[k].folder);
        std::string line = "\n";
        line += std::to_string(k + 1);
        line += "/6 ";
        EXPECT_TRUE(inOrder(r.out, {line, " -> " + out + "/" + steps[k].folder + ": "})) << r.out;
        EXPECT_TRUE(readFile(out + "/" + steps[k].folder + "/console.txt").ends_with("\nFinished.\n"));
        for (const std::string& name : steps[k].outputs) {
            EXPECT_TRUE(fileExists(out + "/" + steps[k].folder + "/" + name)) << name;
        }
    }
    // Each storm duration gives the peak somewhere in the valley.
    EXPECT_EQ(readFile(out + "/1_max/levels_100yr30min(maxmax)_src_legend.csv"),
              "\"Value in Grid\",\"Source Grid File\"\n1,levels_100yr30min.asc\n2,levels_100yr45min.asc\n"
              "3,levels_100yr60min.asc\n");
    const std::string source = readFile(out + "/1_max/levels_100yr30min(maxmax)_src.asc");
    for (const char* value : {" 1.000", " 2.000", " 3.000"}) EXPECT_TRUE(contains(source, value)) << value;

    if (haveTool("ncdump")) {
        const RunResult nc = runTool("ncdump", {"-h", out + "/4_rain/storm.nc"}, dir.str());
        EXPECT_TRUE(contains(nc.out, "x = 24 ;\n\ty = 16 ;\n\ttime = UNLIMITED ; // (25 currently)"))
            << nc.out;
    }
    if (haveTool("ogrinfo")) {
        const RunResult layer =
            runTool("ogrinfo", {"-al", "-so", out + "/5_damages/buildings_Damages.mif"}, dir.str());
        EXPECT_TRUE(contains(layer.out, "Feature Count: 20")) << layer.out;
    }
}

}  // namespace
