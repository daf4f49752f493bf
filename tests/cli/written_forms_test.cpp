// Files as other tools and hands write them, over copies of examples/data: tables that a
// spreadsheet saved with empty rows below them, .flt grids written most significant byte first
// (as GDAL writes them on a big-endian machine) and read by GDAL as the grids they stand for, and
// control files with a misspelt command. Each runs as the files as shipped do, or says what it
// left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

// The text of a table as a spreadsheet saves it under a European locale: ";" between items and
// decimal commas, or tabs between items and decimal commas.
std::string withSeparator(const std::string& text, char separator) {
    std::string out;
    for (const char c : text) out += c == ',' ? separator : c == '.' ? ',' : c;
    return out;
}

// The text of a table as pandas' to_csv writes it: a row number in front of every row.
std::string withIndexColumn(const std::string& text) {
    std::string out;
    int row = -1;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        out += (row < 0 ? std::string() : std::to_string(row)) + "," + text.substr(at, end - at + 1);
        ++row;
        at = end + 1;
    }
    return out;
}

// Tables of the examples changed as a spreadsheet, pandas or a hand leaves them: a cleared row or
// cell is no 0 but the table's ERROR with its line; more numbers than the table reads, and ";"
// between items, are read as the table reads them with a WARNING naming the file and line; a first
// column out of order names its line, a table of fewer than two lines its file.
TEST(WrittenForms, TableRowsAsSpreadsheetsLeaveThemAreNamedWithTheirLines) {
    using Change = std::function<void(const fs::path& data)>;
    auto rewrite = [](const std::string& file, std::function<std::string(const std::string&)> f) -> Change {
        return [=](const fs::path& data) {
            writeFile((data / file).string(), f(readFile((data / file).string())));
        };
    };
    auto line = [](const std::string& file, const std::string& from, const std::string& to) -> Change {
        return [=](const fs::path& data) { replaceLine(data / file, from, to); };
    };
    const Example damages{"damages", {"-b", "-damages", "flood.dmg"}};
    const Example rainfall{"rain", {"-b", "-rf", "storm.txt"}};
    const Example classify{"", {"-b", "-classify", "classes.csv", "depth.asc"}};
    const Example histogram{"", {"-b", "-histogram", "bins.csv", "depth.asc"}};
    const Example calibration{"",
                              {"-b", "-cp", "flood_marks.mif", "-cpsd40", "-cpmm40", "-config",
                               "cp_thresholds.csv", "results_h.asc"}};
    const std::string curveLine = "ERROR - Reading following line in damages curve file:\n\n";
    const std::string rainLine = "ERROR - Reading following line in rainfall hyetograph:\n\n";
    const std::string semicolon =
        ";\" outside quotes; items are separated by commas and blanks, so decimal commas "
        "are read as separators: ";
    struct Case {
        std::string what;
        std::vector<Change> changes;
        Example example;
        int status;
        std::vector<std::string> said;  // in this order
        int warnings = 0;               // "WARNING - Line " lines
    };
    const std::vector<Case> cases = {
        {"a cleared row in a curve",
         {line("damages/residential.csv", "0,15000", ",,")},
         damages,
         1,
         {"\n" + curveLine + ",,\n(line 4 of residential.csv)\n\n"}},
        {"a cleared cell in a curve",
         {line("damages/residential.csv", "0.3,38000", "0.3,")},
         damages,
         1,
         {"\n" + curveLine + "0.3,\n(line 5 of residential.csv)\n\n"}},
        {"a cleared cell in a hyetograph",
         {line("rain/ridge_rd.csv", "0.2500,0.25", "0.2500,")},
         rainfall,
         1,
         {"\n" + rainLine + "0.2500,\n(line 5 of ridge_rd.csv)\n\n"}},
        {"a cleared first row of a hyetograph",
         {line("rain/bluegum_ck_al.csv", "0.0000,0.29", ",,")},
         rainfall,
         1,
         {"\n" + rainLine + ",,\n(line 2 of bluegum_ck_al.csv)\n\n"}},
        {"index columns in front of both curves",
         {rewrite("damages/residential.csv", withIndexColumn),
          rewrite("damages/commercial.csv", withIndexColumn)},
         damages,
         0,
         {"\nWARNING - Line 2 of residential.csv holds 3 numbers, of which the curve reads the first 2: "
          "0,-0.5,0\n",
          "\nWARNING - Line 2 of commercial.csv holds 3 numbers, of which the curve reads the first 2: "
          "0,-0.3,0\n",
          "\nFinished.\n"},
         2},
        {"index columns in front of every hyetograph",
         {rewrite("rain/bluegum_ck_al.csv", withIndexColumn), rewrite("rain/ridge_rd.csv", withIndexColumn),
          rewrite("rain/mill_st.csv", withIndexColumn)},
         rainfall,
         0,
         {"\nWARNING - Line 2 of bluegum_ck_al.csv holds 3 numbers, of which the hyetograph reads the first "
          "2: "
          "0,0.0000,0.29\n",
          "\nWARNING - Line 2 of ridge_rd.csv holds 3 numbers",
          "\nWARNING - Line 2 of mill_st.csv holds 3 numbers", "\nFinished.\n"},
         3},
        {"an index column in front of the classes",
         {rewrite("classes.csv", withIndexColumn)},
         classify,
         0,
         {"\nSkipping first line: ,Depth (m),Hazard\n",
          "\nWARNING - Line 2 of classes.csv holds 2 numbers, of which the classes file reads the first 1 "
          "and "
          "takes the next as the class name: 0,0.15,Shallow\n",
          "\nNumber of classes found: 4\n", "\nFinished.\n"},
         1},
        {"an index column in front of the bins",
         {rewrite("bins.csv", withIndexColumn)},
         histogram,
         0,
         {"\nWARNING - Line 2 of bins.csv holds 2 numbers, of which the bins file reads the first 1 and "
          "takes the "
          "next as the bin name: 0,0.1,0-0.1m\n",
          "\nFinished.\n"},
         1},
        {"a column of numbers after the thresholds",
         {rewrite("cp_thresholds.csv",
                  [](const std::string& text) {
                      std::string out;
                      for (const char c : text) out += c == '\n' ? std::string(",3\n") : std::string(1, c);
                      return out;
                  })},
         calibration,
         0,
         {"\nWARNING - Line 2 of cp_thresholds.csv holds 5 numbers, of which the thresholds table reads the "
          "first 4: -0.15,34,255,10,3\n",
          "\nNumber of thresholds in CP file: 5\n", "\nFinished.\n"},
         1},
        {"classes with \";\" and decimal commas",
         {rewrite("classes.csv", [](const std::string& t) { return withSeparator(t, ';'); })},
         classify,
         0,
         {"\nWARNING - Line 2 of classes.csv holds \"" + semicolon + "0,15;Shallow\n",
          "\nNumber of classes found: 4\n", "\nFinished.\n"},
         1},
        {"classes with tabs and decimal commas",
         {rewrite("classes.csv", [](const std::string& t) { return withSeparator(t, '\t'); })},
         classify,
         0,
         {"\nWARNING - Line 2 of classes.csv holds 2 numbers, of which the classes file reads the first 1 "
          "and "
          "takes the next as the class name: 0,15?Shallow\n",
          "\nFinished.\n"},
         1},
        {"bins and thresholds with \";\" and decimal commas",
         {rewrite("bins.csv", [](const std::string& t) { return withSeparator(t, ';'); })},
         histogram,
         0,
         {"\nWARNING - Line 2 of bins.csv holds \"" + semicolon + "0,1;0-0,1m\n", "\nFinished.\n"},
         1},
        {"thresholds with \";\" and decimal commas",
         {rewrite("cp_thresholds.csv", [](const std::string& t) { return withSeparator(t, ';'); })},
         calibration,
         1,
         {"\nWARNING - Line 2 of cp_thresholds.csv holds \"" + semicolon + "-0,15;34;255;10\n",
          "\nERROR - Reading following line in classes file:\n\n-0,15;34;255;10\n(line 2 of "
          "cp_thresholds.csv)\n"},
         1},
        {"a curve with \";\" and decimal commas",
         {rewrite("damages/residential.csv", [](const std::string& t) { return withSeparator(t, ';'); })},
         damages,
         1,
         {"\nWARNING - Line 2 of residential.csv holds \"" + semicolon + "-0,5;0\n",
          "\n" + curveLine + "-0,5;0\n(line 2 of residential.csv)\n\n"},
         1},
        {"a curve with tabs and decimal commas",
         {rewrite("damages/residential.csv", [](const std::string& t) { return withSeparator(t, '\t'); })},
         damages,
         1,
         {"\nWARNING - Line 2 of residential.csv holds 3 numbers, of which the curve reads the first 2: "
          "-0,5?0\n",
          "\nNumber of points in damage curve found: 7\n",
          "\nERROR - Depth values in damages curve not increasing.\n\n-0,3?4000\n(line 3 of "
          "residential.csv)\n\n"},
         1},
        {"a hyetograph with \";\" and decimal commas",
         {rewrite("rain/mill_st.csv", [](const std::string& t) { return withSeparator(t, ';'); })},
         rainfall,
         1,
         {"\nWARNING - Line 2 of mill_st.csv holds \"" + semicolon + "0,0000;0,00\n",
          "\n" + rainLine + "0,0000;0,00\n(line 2 of mill_st.csv)\n\n"},
         1},
        {"a hyetograph with tabs and decimal commas",
         {rewrite("rain/mill_st.csv", [](const std::string& t) { return withSeparator(t, '\t'); })},
         rainfall,
         1,
         {"\nWARNING - Line 2 of mill_st.csv holds 4 numbers, of which the hyetograph reads the first 2: "
          "0,0000?0,00\n",
          "\nERROR - Time values in rainfall hyetograph not in ascending order.\n\n0,0833?0,00\n"
          "(line 3 of mill_st.csv)\n\n"},
         1},
        {"two rows of a curve swapped",
         {rewrite("damages/commercial.csv",
                  [](std::string t) {
                      return t.replace(t.find("0.5,45000\n1.0,80000"), 19, "1.0,80000\n0.5,45000");
                  })},
         damages,
         1,
         {"\nERROR - Depth values in damages curve not increasing.\n\n0.5,45000\n(line 5 of "
          "commercial.csv)\n\n"}},
        {"a time repeated in a hyetograph",
         {line("rain/ridge_rd.csv", "0.1667,0.10", "0.0833,0.10")},
         rainfall,
         1,
         {"\nERROR - Time values in rainfall hyetograph not in ascending order.\n\n0.0833,0.10\n"
          "(line 4 of ridge_rd.csv)\n\n"}},
        {"a curve of one point",
         {[](const fs::path& data) {
             writeFile((data / "damages/commercial.csv").string(), "Depth,Damage\n0,1\n");
         }},
         damages,
         1,
         {"\nNumber of points in damage curve found: 1\n",
          "\nERROR - Less than 2 points in damages curve.\n(file commercial.csv)\n"}},
        {"a hyetograph of one step",
         {[](const fs::path& data) { writeFile((data / "rain/mill_st.csv").string(), "Time,Rain\n0,1\n"); }},
         rainfall,
         1,
         {"\nERROR - Less than 2 points in rainfall hyetograph.\n(file mill_st.csv)\n"}},
    };
    TempDir dir;
    // The examples as shipped give none of these warnings.
    const fs::path shipped = copyOfTheData(dir, "shipped");
    for (const Example& e : {damages, rainfall, classify, histogram, calibration}) {
        const RunResult r = runGridmorph(e.args, (shipped / e.folder).string(), 60);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(occurrences(r.out, "WARNING - Line "), 0) << r.out;
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const fs::path data = copyOfTheData(dir, "case" + std::to_string(k));
        for (const Change& change : c.changes) change(data);
        const RunResult r = runGridmorph(c.example.args, (data / c.example.folder).string(), 60);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(inOrder(r.out, c.said)) << r.out;
        EXPECT_EQ(occurrences(r.out, "WARNING - Line "), c.warnings) << r.out;
    }
}

}  // namespace
}  // namespace gmtest
