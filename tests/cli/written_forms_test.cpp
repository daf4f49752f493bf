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

TEST(WrittenForms, FltGridsMostSignificantByteFirstReadAsGdalReadsThem) {
    if (!haveTool("gdal_translate")) GTEST_SKIP() << "gdal_translate not installed";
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
        replaceLine(hdr, "byteorder LSBFIRST", turned++ == 0 ? "BYTEORDER      M" : "byteorder MSBFIRST");
        // GDAL reads the grid turned round as the grid it was.
        const fs::path shippedFlt = copies[0] / fs::relative(entry.path(), copies[1]);
        const std::vector<float> want = gdalFloat32Values(shippedFlt.string(), scratch.string());
        ASSERT_FALSE(want.empty()) << shippedFlt;
        EXPECT_EQ(gdalFloat32Values(entry.path().string(), scratch.string()), want) << entry.path();
    }
    ASSERT_GE(turned, 8);
    // Every reader of grids: the operations' frame, the sampling of the network and the damages.
    expectTheSameRuns(copies[0], copies[1],
                      {
                          {"", {"-b", "-conv", "results_d.flt"}},
                          {"", {"-b", "-fuzzy", "grid1.flt", "grid2.flt", "grid3.flt"}},
                          {"", {"-b", "-resize4", "-rm_max", "depth.flt"}},
                          {"", {"-b", "-brkline", "2d_zsh_M01_L.shp", "dem.flt", "-check"}},
                          {"", {"-b", "-egc", "model.egc"}},
                          {"", {"-b", "-damages", "flood.dmg"}},
                      });
    // What is written from them is least significant byte first, as always.
    const std::string hdr = readFile((copies[1] / "depth_resize4.hdr").string());
    EXPECT_TRUE(hdr.ends_with("\nbyteorder LSBFIRST\n")) << hdr;
}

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

// A control file of the examples changed: the line that begins with `from` becomes `to` (`from`
// empty: `to` is added as a last line).
struct ControlChange {
    std::string name;  // what the case shows
    std::string file;  // the control file, in examples/data
    std::string from, to;
};

// The control file, changed in a fresh copy of the data under dir/folder.
fs::path changedCopy(const TempDir& dir, const std::string& folder, const ControlChange& c) {
    const fs::path data = copyOfTheData(dir, folder);
    if (c.from.empty()) {
        writeFile((data / c.file).string(), readFile((data / c.file).string()) + c.to + "\n");
    } else {
        replaceLine(data / c.file, c.from, c.to);
    }
    return data;
}

// The operation that reads each control file of the examples.
std::vector<std::string> argumentsFor(const std::string& controlFile) {
    if (controlFile.ends_with(".dmg")) return {"-b", "-damages", controlFile};
    if (controlFile.ends_with(".egc")) return {"-b", "-egc", controlFile};
    return {"-b", "-rf", controlFile};
}

// A change, the one WARNING it gives and whether the console otherwise shows what it shows for the
// file as shipped (a line that defines again what an earlier one defined is still read).
struct Warned {
    ControlChange change;
    std::string warning;
    bool consoleAsShipped = true;
};

// Each change gives its warning (after an empty line) and runs otherwise as the files as shipped:
// the same status and outputs, and the same console text but for the warning.
void expectWarnedAndAsShipped(const std::vector<Warned>& cases) {
    TempDir dir;
    const fs::path shipped = copyOfTheData(dir, "shipped");
    std::map<std::string, Ran> asShipped;
    int k = 0;
    for (const auto& [change, warning, consoleAsShipped] : cases) {
        SCOPED_TRACE(change.name + ": " + change.to);
        const Example e{"", argumentsFor(change.file)};
        if (!asShipped.contains(change.file)) asShipped[change.file] = run(shipped, e);
        const Ran& want = asShipped[change.file];
        ASSERT_EQ(want.result.status, 0) << want.result.out;
        const Ran got = run(changedCopy(dir, "changed" + std::to_string(++k), change), e);
        EXPECT_EQ(got.result.status, 0) << got.result.out;
        EXPECT_EQ(occurrences(got.result.out, "\n" + warning + "\n"), 1) << got.result.out;
        EXPECT_EQ(warningLines(got.result.out), warning + "\n");
        std::string out = got.result.out;
        const std::size_t at = out.find("\n\n" + warning + "\n");
        if (at != std::string::npos) out.erase(at + 1, warning.size() + 2);
        if (consoleAsShipped) {
            EXPECT_EQ(out, want.result.out);
        }
        EXPECT_TRUE(got.outputs == want.outputs) << got.outputs.size() << " outputs";
    }
}

// Each change ends the run with status 1 and `message`, and writes nothing.
void expectEndedWithErrorWritingNothing(const std::vector<std::pair<ControlChange, std::string>>& cases) {
    TempDir dir;
    int k = 0;
    for (const auto& [change, message] : cases) {
        SCOPED_TRACE(change.name + ": " + change.to);
        const Ran got =
            run(changedCopy(dir, "changed" + std::to_string(++k), change), {"", argumentsFor(change.file)});
        EXPECT_TRUE(endedWithError(got.result, message));
        EXPECT_FALSE(contains(got.result.out, "Bailing out")) << got.result.out;
        EXPECT_TRUE(got.outputs.empty()) << got.outputs.begin()->first;
    }
}

TEST(WrittenForms, ValuesOfMoreItemsThanOneNumberAreReadAsBeforeAndSaidSo) {
    expectWarnedAndAsShipped({
        {{"decimal comma", "model.egc", "Set XS dx", "Set XS dx == 2,5"},
         "WARNING - Only the number 2 is read from the value in model.egc, line 4: Set XS dx == 2,5"},
        {{"decimal comma", "storm.txt", "RF GRID Cell Size", "RF GRID Cell Size == 50,5"},
         "WARNING - Only the number 50 is read from the value in storm.txt, line 2: RF GRID Cell Size == "
         "50,5"},
        {{"a word after the number", "storm.txt", "IDW Exponent", "IDW Exponent == 2 (squared)"},
         "WARNING - Only the number 2 is read from the value in storm.txt, line 10: IDW Exponent == 2 "
         "(squared)"},
        {{"thousands separator", "flood.dmg", "", "Maximum Results == 25,000"},
         "WARNING - Only the number 25 is read from the value in flood.dmg, line 9: Maximum Results == "
         "25,000"},
    });
}

TEST(WrittenForms, SwitchValuesOtherThanTheirWordsAndRepeatedDefinitionsAreSaid) {
    expectWarnedAndAsShipped({
        {{"switch value", "model.egc", "", "Write XS == No"},
         "WARNING - The value No in model.egc, line 7 is neither On nor Off; Write XS stays On."},
        {{"switch value", "model.egc", "", "Write NWK == yes"},
         "WARNING - The value yes in model.egc, line 7 is neither On nor Off; Write NWK stays On."},
        {{"switch value", "model.egc", "", "Branch Bendiness == True"},
         "WARNING - The value True in model.egc, line 7 is neither On nor Off; Branch Bendiness stays Off."},
        {{"second setting", "model.egc", "", "Write Check == On"},
         "WARNING - Write Check in model.egc, line 7 is already given on line 6; line 7 holds."},
        {{"second setting", "flood.dmg", "", "Region Inspection Method == Max"},
         "WARNING - Region Inspection Method in flood.dmg, line 9 is already given on line 5; line 9 holds."},
        {{"second curve", "flood.dmg", "", "Read Curve residential == damages/commercial.csv"},
         "WARNING - Damage curve residential in flood.dmg, line 9 is already defined on line 2; line 2 "
         "holds.",
         false},
        {{"second setting", "storm.txt", "", "IDW Exponent == 2"},
         "WARNING - IDW Exponent in storm.txt, line 12 is already given on line 10; line 12 holds."},
        {{"second hyetograph", "storm.txt", "", "Rainfall Hyetograph ridge_rd == rain/mill_st.csv"},
         "WARNING - Hyetograph ridge_rd in storm.txt, line 12 is already defined on line 7; line 7 holds.",
         false},
    });
}

TEST(WrittenForms, KeywordsWithoutTheirSeparatorAreUnrecognisedCommands) {
    std::vector<Warned> cases;
    for (const std::string separator : {" = ", " : ", " = = ", " ", "="}) {
        cases.push_back({{"separator", "flood.dmg", "Region Inspection Method",
                          "Region Inspection Method" + separator + "Max"},
                         "WARNING - Unrecognised command in flood.dmg, line 5: Region Inspection Method" +
                             separator + "Max"});
    }
    cases.push_back({{"separator", "model.egc", "", "Write NWK = On"},
                     "WARNING - Unrecognised command in model.egc, line 7: Write NWK = On"});
    expectWarnedAndAsShipped(cases);

    // The results grid of such a line is left out, and the run goes on with the others.
    TempDir dir;
    const fs::path data = changedCopy(
        dir, "data", {"", "flood.dmg", "Read Result % 2", "Read Result % 2 = damages/levels_50yr_5m.asc"});
    const RunResult r = runGridmorph({"-b", "-damages", "flood.dmg"}, data.string(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(warningLines(r.out),
              "WARNING - Unrecognised command in flood.dmg, line 7: Read Result % 2 = "
              "damages/levels_50yr_5m.asc\n");
    EXPECT_TRUE(contains(r.out, "\nTotal number of grid files to read: 2\n")) << r.out;

    // The rainfall control file ends the run on it, naming the line.
    expectEndedWithErrorWritingNothing({
        {{"separator", "storm.txt", "IDW Exponent", "IDW Exponent = 2"},
         "\nERROR - Unregonised Rainfall control file command: IDW Exponent = 2\n(line 10 of storm.txt)\n"},
        {{"separator", "storm.txt", "RF GRID Cell Size", "RF GRID Cell Size : 50"},
         "\nERROR - Unregonised Rainfall control file command: RF GRID Cell Size : 50\n(line 2 of "
         "storm.txt)\n"},
        {{"unknown command", "storm.txt", "", "RF Colour == blue"},
         "\nERROR - Unregonised Rainfall control file command: RF Colour == blue\n(line 12 of storm.txt)\n"},
    });
}

TEST(WrittenForms, AepsOverOneHundredPercentAndLineErrorsEndNamingTheLine) {
    expectEndedWithErrorWritingNothing({
        {{"probability above 1", "flood.dmg", "Read Result % 2",
          "Read Result 2 == damages/levels_50yr_5m.asc"},
         "\nERROR - The AEP of a results grid must be at most 100 % (a probability at most 1) on following "
         "line in damages file:\n\nRead Result 2 == damages/levels_50yr_5m.asc\n(line 7 of flood.dmg)\n\n"},
        {{"percent above 100", "flood.dmg", "Read Result % 2",
          "Read Result % 150 == damages/levels_50yr_5m.asc"},
         "\nERROR - The AEP of a results grid must be at most 100 % (a probability at most 1) on following "
         "line in damages file:\n\nRead Result % 150 == damages/levels_50yr_5m.asc\n(line 7 of "
         "flood.dmg)\n\n"},
        {{"more after the number", "flood.dmg", "Read Result % 2",
          "Read Result 1 in 50 == damages/levels_50yr_5m.asc"},
         "\nERROR - The AEP of a results grid must be one number on following line in damages file:\n\nRead "
         "Result 1 in 50 == damages/levels_50yr_5m.asc\n(line 7 of flood.dmg)\n\n"},
        {{"zero", "flood.dmg", "Read Result % 2", "Read Result % 0 == damages/levels_50yr_5m.asc"},
         "\nERROR - The AEP of a results grid must be a number greater than 0 on following line in damages "
         "file:\n\nRead Result % 0 == damages/levels_50yr_5m.asc\n(line 7 of flood.dmg)\n\n"},
        {{"unreadable AEP", "flood.dmg", "Read Result % 2", "Read Result 2% == damages/levels_50yr_5m.asc"},
         "\nERROR - Reading following line in classes file:\n\nRead Result 2% == "
         "damages/levels_50yr_5m.asc\n(line 7 of flood.dmg)\n\n"},
        {{"unreadable number", "model.egc", "Set XS dx", "Set XS dx == 2m"},
         "\nERROR - Reading following line in classes file:\n\nSet XS dx == 2m\n(line 4 of model.egc)\n\n"},
        {{"unreadable number", "storm.txt", "RF GRID Origin", "RF GRID Origin == 334200, north"},
         "\nERROR - Reading line number in rainfall control file: RF GRID Origin == 334200, north\n(line 4 "
         "of storm.txt)\n"},
    });
}

TEST(WrittenForms, CommandFilesThatNameNoLayerEndWithAnError) {
    const std::string message =
        "\nERROR - The .egc file names no cross-section or branch layer.  Name one with \"Read GIS XS == "
        "<layer>\" or \"Read GIS Branch == <layer>\".\n";
    TempDir dir;
    const fs::path data = copyOfTheData(dir, "data");
    // The layers of an earlier run stay, for the 1D model to read: the ERROR says they are not new.
    ASSERT_EQ(runGridmorph({"-b", "-egc", "model.egc"}, data.string(), 60).status, 0);
    for (const std::string& text :
         {std::string(), std::string("\xEF\xBB\xBF"), std::string("\xEF\xBB\xBF\n\n"),
          std::string("! nothing yet\nRaed GIS XS == network/1d_cut_creek.mif\n"
                      "Read GIS XS = network/1d_cut_creek.mif\nWrite Check == On\n")}) {
        SCOPED_TRACE(text);
        writeFile((data / "model.egc").string(), text);
        const Ran got = run(data, {"", {"-b", "-egc", "model.egc"}});
        EXPECT_TRUE(endedWithError(got.result, message));
        EXPECT_FALSE(contains(got.result.out, "\nFinished.\n")) << got.result.out;
        EXPECT_TRUE(got.outputs.empty()) << got.outputs.begin()->first;
    }
}

}  // namespace
}  // namespace gmtest
