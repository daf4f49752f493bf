// The example commands of the README, taken from README.md itself, run as written on a fresh copy
// of examples/data, the program found through PATH as the README's line sets it: those of the list
// of operations in examples/data, and each "cd <folder> && gridmorph ..." in that folder. Each ends
// normally with "Finished." and no WARNING, leaves the example files as they were and writes
// outputs that GDAL, OGR or ncdump read back (a reader that is not installed is skipped with a
// note); the outputs show what the list says they show. So the README and the example data cannot
// drift apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/readme_examples.h"

namespace readme_examples_test {
namespace {

using namespace gmtest;

// The reader of an output by its extension ("" for companions such as .hdr, .mid, .dbf, tables).
std::string readerOf(const std::string& name) {
    const std::string ext = std::filesystem::path(name).extension().string();
    if (ext == ".asc" || ext == ".flt") return "gdalinfo";
    if (ext == ".mif" || ext == ".shp") return "ogrinfo";
    if (ext == ".nc") return "ncdump";
    return "";
}

class ReadmeExample : public ::testing::TestWithParam<Example> {};

TEST_P(ReadmeExample, RunsOnAFreshCopyOfTheExampleData) {
    const Example& example = GetParam();
    // The commands run without a shell: a character the shell would treat would make them differ.
    ASSERT_EQ(example.command.find_first_of("\"'|&;<>$()\\"), std::string::npos)
        << "a README example a shell would not pass as written: " << example.command;
    ASSERT_TRUE(std::filesystem::is_directory(dataPath("../../examples/data/" + example.folder)))
        << example.folder;

    TempDir dir;
    const ExampleRun run = runExample(example, dir);
    const RunResult& r = run.result;
    const std::filesystem::path& data = run.data;
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nFinished.\n")) << r.out;
    EXPECT_FALSE(r.out.starts_with("ERROR") || contains(r.out, "\nERROR")) << r.out;
    // The README's examples run on data that fits them: nothing to warn of (a layer off its grid, a
    // section partly off it, a command the control file's reader does not know).
    EXPECT_FALSE(contains(r.out, "WARNING")) << r.out;
    for (const std::string& name : run.changed) ADD_FAILURE() << "an example file changed or went: " << name;
    const std::vector<std::string>& outputs = run.outputs;
    ASSERT_FALSE(outputs.empty()) << "no output written:\n" << r.out;

    std::set<std::string> missing;
    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        const std::string reader = readerOf(name);
        if (reader.empty()) continue;
        if (!haveTool(reader)) {
            missing.insert(reader);
            continue;
        }
        const std::string path = (data / name).string();
        if (reader == "gdalinfo") {
            const RunResult info = runTool("gdalinfo", {path}, dir.str());
            EXPECT_EQ(info.status, 0) << info.out;
            EXPECT_TRUE(contains(info.out, "Size is ")) << info.out;
        } else if (reader == "ogrinfo") {
            const RunResult info = runTool("ogrinfo", {"-ro", "-so", "-al", path}, dir.str());
            EXPECT_EQ(info.status, 0) << info.out;
            EXPECT_TRUE(contains(info.out, "Feature Count: ")) << info.out;
        } else {
            const RunResult info = runTool("ncdump", {"-h", path}, dir.str());
            EXPECT_EQ(info.status, 0) << info.out;
            EXPECT_TRUE(contains(info.out, "dimensions:")) << info.out;
        }
    }
    for (const std::string& reader : missing)
        std::cout << "[  NOTE    ] " << reader << " is not installed: its outputs were not read back\n";
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExample, ::testing::ValuesIn(readmeExamples()), exampleName);

// The list shows every operation with a command that runs.
TEST(ReadmeExamples, ShowEveryOperation) {
    const std::vector<std::string> commands = readmeCommands();
    std::set<std::string> flags;
    for (const std::string& command : commands) {
        EXPECT_TRUE(command.starts_with("gridmorph -b ")) << command;
        for (const std::string& word : words(command)) flags.insert(word);
    }
    for (const char* flag :
         {"-max",     "-min",     "-remap", "-conv",     "-count",     "-dif", "-fuzzy", "-multiply",
          "-egc",     "-damages", "-xs",    "-lp",       "-brkline",   "-rf",  "-cd0.1", "-trans_m0.3048",
          "-fe",      "-resize4", "-xyz",   "-classify", "-histogram", "-cp",  "-na",    "-trim",
          "-statAll", "-nc"}) {
        EXPECT_TRUE(flags.contains(flag)) << flag;
    }
    // The line that lets the examples find the program, as the runs above find it.
    EXPECT_TRUE(contains(operationsSection(), "`export PATH=\"$PWD/build:$PATH\"`")) << operationsSection();
}

// The first command of the list of operations that holds a word, run on a fresh copy of the data.
ExampleRun runListed(const std::string& word, const TempDir& dir) {
    for (const std::string& command : readmeCommands()) {
        const std::vector<std::string> w = words(command);
        if (std::find(w.begin(), w.end(), word) == w.end()) continue;
        ExampleRun run = runExample({"", command}, dir);
        EXPECT_EQ(run.result.status, 0) << run.result.out;
        return run;
    }
    ADD_FAILURE() << "no example with " << word;
    return {};
}

// The values of a grid output (.asc or .flt) other than its no-data value (-999 in the examples).
std::multiset<float> gridValues(const std::filesystem::path& grid) {
    const std::vector<float> all =
        grid.extension() == ".flt" ? readFloats(grid.string()) : readAscValues(grid.string());
    std::multiset<float> values;
    for (const float v : all)
        if (v != -999.0f) values.insert(v);
    return values;
}

// The distinct values of a grid.
std::set<float> distinct(const std::multiset<float>& values) { return {values.begin(), values.end()}; }

// The outputs of a run whose names end so.
std::vector<std::filesystem::path> outputsEnding(const ExampleRun& run, const std::string& end) {
    std::vector<std::filesystem::path> found;
    for (const std::string& name : run.outputs)
        if (name.ends_with(end)) found.push_back(run.data / name);
    return found;
}

// The levels every 10 minutes peak at different times along the valley, so the source grid of
// -max tells when the peak came: it names several of the grids, and so do the source grids of
// the per-cell statistics over them.
TEST(ReadmeExamples, SourceGridsNameSeveralGrids) {
    {
        TempDir dir;
        const ExampleRun run = runListed("-max", dir);
        const std::vector<std::filesystem::path> source = outputsEnding(run, "_src.asc");
        ASSERT_EQ(source.size(), 1u) << run.result.out;
        EXPECT_GE(distinct(gridValues(source[0])).size(), 4u) << readFile(source[0].string());
    }
    TempDir dir;
    const ExampleRun run = runListed("-statAll", dir);
    const std::vector<std::filesystem::path> sources = outputsEnding(run, "_Src.flt");
    // Minimum, maximum, median, rank 1 and mean.
    ASSERT_EQ(sources.size(), 5u) << run.result.out;
    for (const std::filesystem::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        const std::set<float> grids = distinct(gridValues(source));
        // The minimum of a rise and fall is at its start or its end; every other statistic
        // takes its value from three or more of the grids.
        EXPECT_GE(grids.size(), source.filename().string().ends_with("_Min_Src.flt") ? 2u : 3u);
        for (const float k : grids) EXPECT_TRUE(k >= 1.0f && k <= 6.0f) << k;
    }
}

// The flood extent differs between the grids of -dif: its wet/dry grid holds cells that became
// wet (99, wet only in the first grid) and cells that became dry (-99, wet only in the second).
TEST(ReadmeExamples, WetDryGridShowsCellsThatBecameWetAndDry) {
    TempDir dir;
    const ExampleRun run = runListed("-dif", dir);
    const std::vector<std::filesystem::path> wetDry = outputsEnding(run, "_wd.asc");
    ASSERT_EQ(wetDry.size(), 1u) << run.result.out;
    const std::multiset<float> cells = gridValues(wetDry[0]);
    EXPECT_GT(cells.count(99.0f), 0u);
    EXPECT_GT(cells.count(-99.0f), 0u);
    EXPECT_EQ(cells.count(99.0f) + cells.count(-99.0f), cells.size());
}

// A command the list of operations shows, run on a fresh copy of the data.
ExampleRun runShown(const std::string& command, const TempDir& dir) {
    const std::vector<std::string> commands = readmeCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end()) << command;
    ExampleRun run = runExample({"", command}, dir);
    EXPECT_EQ(run.result.status, 0) << run.result.out;
    return run;
}

// The numbers the list gives: the cells -count counts without and with a cut-off and those the
// cut-off filter keeps (a cell of exactly 0.1 is kept, not counted), the first chainages of a long
// profile, the cells where the per-cell minimum differs from -min (a dry grid makes it no data).
TEST(ReadmeExamples, NumbersOfTheListHold) {
    const std::vector<std::pair<std::string, std::string>> counts = {
        {"gridmorph -b -count depth.asc", "\nNumber of wet cells:           2001\n"},
        {"gridmorph -b -count -cd0.1 depth.asc", "\nNumber of wet cells:           1887\n"},
    };
    for (const auto& [command, line] : counts) {
        TempDir dir;
        EXPECT_TRUE(contains(runShown(command, dir).result.out, line)) << command;
    }
    {
        TempDir dir;
        const ExampleRun run = runShown("gridmorph -b -cd0.1 depth.asc", dir);
        EXPECT_EQ(gridValues(run.data / "depth_cd0.1.asc").size(), 1888u);
    }
    {
        TempDir dir;
        const ExampleRun run =
            runShown("gridmorph -b -lp rivers.shp grids/dem_5m.asc -lpmd10 -cpsd20 -check", dir);
        const std::string table = readFile((run.data / "rivers_North_Drain.csv").string());
        EXPECT_TRUE(inOrder(table, {"\n        0.00,", "\n        6.67,", "\n       13.35,"})) << table;
    }
    TempDir minDir, statDir;
    const ExampleRun min = runShown("gridmorph -b -min levels_*min.asc", minDir);
    const ExampleRun stat =
        runShown("gridmorph -b -statAll -statRank1 -flt -out event levels_*min.asc", statDir);
    // The median of the six grids is the upper of the two middle values.
    EXPECT_TRUE(contains(stat.result.out, "\nFor 6 files the median rank is 4\n")) << stat.result.out;
    const std::vector<float> lowest = readAscValues((min.data / "levels_030min(minmin).asc").string());
    const std::vector<float> minimum = readFloats((stat.data / "event_Min_Val.flt").string());
    ASSERT_EQ(lowest.size(), minimum.size());
    int differ = 0;
    for (std::size_t k = 0; k < lowest.size(); ++k) {
        if (lowest[k] == minimum[k]) continue;
        ++differ;
        EXPECT_EQ(minimum[k], -999.0f) << k;
    }
    EXPECT_EQ(differ, 74);
}

// The output names the list gives for -max, -remap and -rf, and the 3 decimals of an .asc output.
TEST(ReadmeExamples, OutputNamesOfTheListHold) {
    const std::vector<std::pair<std::string, std::set<std::string>>> cases = {
        {"gridmorph -b -max levels_*min.asc",
         {"levels_030min(maxmax).asc", "levels_030min(maxmax)_src.asc",
          "levels_030min(maxmax)_src_legend.csv"}},
        {"gridmorph -b -remap -wl results_h.asc -dem grids/dem_5m.asc results_hazard.asc",
         {"results_h_remap_h.asc", "results_h_remap_h.prj", "results_h_remap_d.asc", "results_h_remap_d.prj",
          "results_hazard_remap.asc", "results_hazard_remap.prj"}},
        {"gridmorph -b -remap -idw_npt12 -bd20 -fb0.2 -wl results_h.asc -dem grids/dem_5m.asc",
         {"results_h_h_IDW.asc", "results_h_h_IDW.prj", "results_h_remap_h.asc", "results_h_remap_h.prj",
          "results_h_remap_d.asc", "results_h_remap_d.prj"}},
        // The netCDF file with the index table, left empty.
        {"gridmorph -b -rf storm.txt", {"storm.nc", "storm_index.csv"}},
    };
    for (const auto& [command, names] : cases) {
        TempDir dir;
        const ExampleRun run = runShown(command, dir);
        EXPECT_EQ(std::set<std::string>(run.outputs.begin(), run.outputs.end()), names) << command;
        if (command.starts_with("gridmorph -b -rf")) {
            EXPECT_EQ(readFile((run.data / "storm_index.csv").string()), "");
        }
        if (!command.starts_with("gridmorph -b -max")) continue;
        // Every value of the maximum grid, after its six header lines, has 3 decimals.
        const std::string grid = readFile((run.data / "levels_030min(maxmax).asc").string());
        std::size_t values = 0;
        std::size_t pos = 0;
        for (int line = 0; line < 6; ++line) pos = grid.find('\n', pos) + 1;
        for (std::istringstream in(grid.substr(pos)); in;) {
            std::string word;
            if (!(in >> word)) break;
            ++values;
            const std::size_t dot = word.find('.');
            EXPECT_TRUE(dot != std::string::npos && word.size() - dot == 4) << word;
        }
        EXPECT_EQ(values, 300u);
    }
}

// The files the lock section names for two "-max -out X" runs at once are those -max writes, with
// and without -flt: every name of that sentence that starts with "X" is written by one of the two
// runs, and every file they write is named there.
TEST(ReadmeExamples, FilesOfTheLockSectionsMaxRunsAreThoseItWrites) {
    const std::string text = readme();
    const std::size_t at = text.find("two `-max -out X` runs at once");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find("\n- ", at);
    std::set<std::string> named;
    for (const std::string& code : codeOf(text.substr(at, end - at)))
        if (code.starts_with("X")) named.insert(code);
    std::set<std::string> written;
    for (const char* command :
         {"gridmorph -b -max -out X levels_*min.asc", "gridmorph -b -max -flt -out X levels_*min.asc"}) {
        TempDir dir;
        const ExampleRun run = runExample({"", command}, dir);
        EXPECT_EQ(run.result.status, 0) << run.result.out;
        written.insert(run.outputs.begin(), run.outputs.end());
    }
    EXPECT_EQ(named, written);
}

// -trim refuses a region of more than 100 nodes (the points the layer stores and one more) with no
// "Region N with M nodes..." line of its own, so the last such line names the region before it,
// as the list says: the layer of the example with a third region of 100 stored points (101
// nodes) stops after "Region 2 with 6 nodes...", and with one point less it passes as 100 nodes.
TEST(ReadmeExamples, TrimRefusesARegionAfterTheLastRegionLine) {
    for (const int stored : {99, 100}) {
        SCOPED_TRACE(stored);
        TempDir dir;
        const std::filesystem::path data = dir.path() / "data";
        std::filesystem::copy(dataPath("../../examples/data"), data,
                              std::filesystem::copy_options::recursive);
        // A ring around (335300, 6252150), inside the grids, closed on its first point.
        std::string ring = "Region 1\n  " + std::to_string(stored) + "\n";
        for (int k = 0; k < stored; ++k) {
            const double angle = 2.0 * 3.141592653589793 * (k % (stored - 1)) / (stored - 1);
            ring += std::to_string(335300.0 + 80.0 * std::cos(angle)) + " " +
                    std::to_string(6252150.0 + 80.0 * std::sin(angle)) + "\n";
        }
        writeFile((data / "big.mif").string(), readFile((data / "areas.mif").string()) + ring);
        writeFile((data / "big.mid").string(), readFile((data / "areas.mid").string()) + "\"ring\"\n");
        const RunResult r = runGridmorph({"-b", "-trim", "big.mif", "depth.asc", "-flt"}, data.string());
        if (stored == 99) {
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_TRUE(contains(r.out, "\nRegion 3 with 100 nodes...\n")) << r.out;
            continue;
        }
        EXPECT_TRUE(endedWithError(r,
                                   "\nRegion 2 with 6 nodes...\n\nERROR - Region objects contains too many "
                                   "vertices.  Please contact "));
        EXPECT_FALSE(contains(r.out, "Region 3 with")) << r.out;
        EXPECT_FALSE(std::filesystem::exists(data / "upper_depth.flt"));
    }
}

// A layer named with a folder in an .egc file keeps its start, as the README says of model.egc:
// network/1d_cut_creek.mif gives network/1d_xs1d_cut_creek.mif.
TEST(ReadmeExamples, EgcLayersNamedWithAFolderKeepTheirStart) {
    TempDir dir;
    const ExampleRun run = runListed("model.egc", dir);
    const std::set<std::string> outputs(run.outputs.begin(), run.outputs.end());
    for (const char* name : {"network/1d_xs1d_cut_creek.mif", "network/1d_nwk1d_br_creek.mif"})
        EXPECT_TRUE(outputs.contains(name)) << name << "\n" << run.result.out;
}

}  // namespace
}  // namespace readme_examples_test
