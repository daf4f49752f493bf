// Files as other tools and hands write them, over copies of examples/data: tables that a
// spreadsheet saved with empty rows below them, .flt grids written most significant byte first
// (as GDAL writes them on a big-endian machine) and read by GDAL as the grids they stand for, and
// control files with a misspelt command. Each runs as the files as shipped do, or says what it
// left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/parts.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

namespace fs = std::filesystem;

// A fresh copy of examples/data in dir/name.
fs::path copyOfTheData(const TempDir& dir, const std::string& name) {
    const fs::path data = dir.path() / name;
    fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
    return data;
}

std::string withoutFolder(std::string text, const std::string& folder) {
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<data>");
    return text;
}

// An example: the folder of the data it runs in and its arguments.
struct Example {
    std::string folder;
    std::vector<std::string> args;
};

// What a run printed (the data's folder named alike) and the files it wrote.
struct Ran {
    RunResult result;
    std::map<std::string, std::string> outputs;
};

Ran run(const fs::path& data, const Example& e) {
    const auto before = filesUnder(data);
    Ran ran;
    ran.result = runGridmorph(e.args, (data / e.folder).string(), 60);
    ran.result.out = withoutFolder(ran.result.out, data.string());
    for (const auto& [name, content] : filesUnder(data))
        if (!before.contains(name) || before.at(name) != content) ran.outputs[name] = content;
    return ran;
}

// The examples run over the copy as shipped and over the copy changed, with the same status,
// console text and outputs.
void expectTheSameRuns(const fs::path& shipped, const fs::path& changed,
                       const std::vector<Example>& examples) {
    for (const Example& e : examples) {
        SCOPED_TRACE(e.folder + " " + testing::PrintToString(e.args));
        const Ran want = run(shipped, e);
        const Ran got = run(changed, e);
        EXPECT_EQ(want.result.status, 0) << want.result.out;
        EXPECT_FALSE(want.outputs.empty());
        EXPECT_EQ(got.result.status, want.result.status);
        EXPECT_EQ(got.result.out, want.result.out);
        EXPECT_TRUE(got.outputs == want.outputs) << testing::PrintToString(got.outputs.size()) << " outputs";
    }
}

TEST(WrittenForms, TablesSavedWithEmptyRowsBelowThemRunAsShipped) {
    TempDir dir;
    const fs::path shipped = copyOfTheData(dir, "shipped");
    // Every table of the examples: thresholds, classes, bins, damage curves and hyetographs, half
    // with the empty lines an editor leaves, half as a spreadsheet saves a sheet whose used range
    // runs on below the table (CRLF, rows of commas).
    std::vector<std::string> tables = {"cp_thresholds.csv", "classes.csv", "bins.csv",
                                       "damages/residential.csv", "damages/commercial.csv"};
    for (const auto& entry : fs::directory_iterator(shipped / "rain"))
        if (entry.path().extension() == ".csv") tables.push_back("rain/" + entry.path().filename().string());
    ASSERT_GT(tables.size(), 6u);
    const fs::path changed = copyOfTheData(dir, "changed");
    for (std::size_t k = 0; k < tables.size(); ++k) {
        const std::string path = (changed / tables[k]).string();
        const std::string text = readFile(path);
        ASSERT_TRUE(text.ends_with("\n")) << tables[k];
        if (k % 2 == 0) {
            writeFile(path, text + "\n \n\n");
            continue;
        }
        std::string crlf;
        for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        writeFile(path, crlf + ",,,\r\n,,,\r\n,,,\r\n,,,\r\n");
    }
    expectTheSameRuns(shipped, changed,
                      {
                          {"",
                           {"-b", "-cp", "flood_marks.mif", "-cpsd40", "-cpmm40", "-config",
                            "cp_thresholds.csv", "results_h.asc"}},
                          {"", {"-b", "-classify", "classes.csv", "-grc", "depth.asc"}},
                          {"", {"-b", "-histogram", "bins.csv", "depth.asc"}},
                          {"damages", {"-b", "-damages", "flood.dmg"}},
                          {"rain", {"-b", "-rf", "storm.txt"}},
                      });
}

// Replaces the line of `path` that begins with `from` by `to`.
void replaceLine(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = readFile(path.string());
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << path << ": " << from;
    text.replace(at, text.find('\n', at) - at, to);
    writeFile(path.string(), text);
}

// Its grids and runs shared out to parts (support/parts.h).
class FltByteOrders : public ::testing::TestWithParam<Part> {};

TEST_P(FltByteOrders, FltGridsMostSignificantByteFirstReadAsGdalReadsThem) {
    if (!haveTool("gdal_translate")) GTEST_SKIP() << "gdal_translate not installed";
    const Part part = GetParam();
    TempDir dir;
    // Both copies also get .flt grids of the DEM the network samples and of a water level of the
    // damages, named in their control files.
    std::vector<fs::path> copies;
    for (const std::string name : {"shipped", "msbfirst"}) {
        const fs::path data = copyOfTheData(dir, name);
        ASSERT_EQ(
            runGridmorph({"-b", "-conv", "grids/dem_5m.asc", "damages/levels_50yr_5m.asc"}, data.string())
                .status,
            0);
        replaceLine(data / "model.egc", "Read Grid Z", "Read Grid Z == grids/dem_5m.flt");
        replaceLine(data / "flood.dmg", "Read Result % 2", "Read Result % 2 == damages/levels_50yr_5m.flt");
        copies.push_back(data);
    }
    // Every .flt of the second copy turned round, its .hdr saying so (once as GDAL writes it).
    const fs::path scratch = dir.path() / "gdal";
    fs::create_directory(scratch);
    int turned = 0;
    for (const auto& entry : fs::recursive_directory_iterator(copies[1])) {
        if (entry.path().extension() != ".flt") continue;
        std::string bytes = readFile(entry.path().string());
        ASSERT_EQ(bytes.size() % 4, 0u);
        for (std::size_t k = 0; k < bytes.size(); k += 4) {
            std::swap(bytes[k], bytes[k + 3]);
            std::swap(bytes[k + 1], bytes[k + 2]);
        }
        writeFile(entry.path().string(), bytes);
        fs::path hdr = entry.path();
        hdr.replace_extension(".hdr");
        replaceLine(hdr, "byteorder LSBFIRST", turned == 0 ? "BYTEORDER      M" : "byteorder MSBFIRST");
        // GDAL reads the grid turned round as the grid it was: the floats of the shipped file.
        if (turned++ % part.count == part.index) {
            const fs::path shippedFlt = copies[0] / fs::relative(entry.path(), copies[1]);
            const std::vector<float> want = readFloats(shippedFlt.string());
            ASSERT_FALSE(want.empty()) << shippedFlt;
            EXPECT_EQ(gdalFloat32Values(entry.path().string(), scratch.string()), want) << entry.path();
        }
    }
    ASSERT_GE(turned, 8);
    // Every reader of grids: the operations' frame, the sampling of the network and the damages.
    const std::vector<Example> runs = {
        {"", {"-b", "-conv", "results_d.flt"}},
        {"", {"-b", "-fuzzy", "grid1.flt", "grid2.flt", "grid3.flt"}},
        {"", {"-b", "-resize4", "-rm_max", "depth.flt"}},
        {"", {"-b", "-brkline", "2d_zsh_M01_L.shp", "dem.flt", "-check"}},
        {"", {"-b", "-egc", "model.egc"}},
        {"", {"-b", "-damages", "flood.dmg"}},
    };
    const std::vector<Example> mine = casesOf(runs, part);
    expectTheSameRuns(copies[0], copies[1], mine);
    // What is written from them is least significant byte first, as always.
    for (const Example& e : mine) {
        if (e.args[1] != "-resize4") continue;
        const std::string hdr = readFile((copies[1] / "depth_resize4.hdr").string());
        EXPECT_TRUE(hdr.ends_with("\nbyteorder LSBFIRST\n")) << hdr;
    }
}

INSTANTIATE_TEST_SUITE_P(WrittenForms, FltByteOrders, parts(2), partName);

TEST(WrittenForms, MisspeltCommandsAreNamedAndTheRunGoesOn) {
    TempDir dir;
    const fs::path data = copyOfTheData(dir, "data");
    replaceLine(data / "flood.dmg", "Read Result % 2", "Raed Result % 2 == damages/levels_50yr_5m.asc");
    replaceLine(data / "flood.dmg", "Read Result % 1 ==", "Read\tResult % 1 == damages/levels_100yr_5m.asc");
    RunResult r = runGridmorph({"-b", "-damages", "flood.dmg"}, data.string(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(inOrder(r.out, {"\nOpening damages .dmg file: flood.dmg\n",
                                "\nWARNING - Unrecognised command in flood.dmg, line 7: Raed Result % 2 == "
                                "damages/levels_50yr_5m.asc\n",
                                "\nWARNING - Unrecognised command in flood.dmg, line 8: Read?Result % 1 == "
                                "damages/levels_100yr_5m.asc\n",
                                "\nFinished Read Damages File.\n",
                                "\nTotal number of grid files to read: 1\n", "\nFinished.\n"}));
    EXPECT_EQ(occurrences(r.out, "WARNING - Unrecognised command"), 2) << r.out;

    replaceLine(data / "model.egc", "Read Grid Z", "Raed Grid Z == grids/dem_5m.asc");
    r = runGridmorph({"-b", "-egc", "model.egc"}, data.string(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(inOrder(r.out, {"\nOpening input .egc file: model.egc\n",
                                "\nWARNING - Unrecognised command in model.egc, line 5: Raed Grid Z == "
                                "grids/dem_5m.asc\n",
                                "\nFinished.\n"}));
    EXPECT_EQ(occurrences(r.out, "WARNING - Unrecognised command"), 1) << r.out;
}

}  // namespace
}  // namespace gmtest
