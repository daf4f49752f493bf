// Files as other tools and hands write them, over copies of examples/data: tables that a
// spreadsheet saved with empty rows below them, .flt grids written most significant byte first
// (as GDAL writes them on a big-endian machine) and read by GDAL as the grids they stand for, and
// control files with a misspelt command. Each runs as the files as shipped do, or says what it
// left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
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

// The text of a table as a script that writes no header saves it.
std::string withoutFirstLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// Tables of the examples changed as a spreadsheet, pandas or a hand leaves them: a cleared row or
// cell is no 0 but the table's ERROR with its line; more numbers than the table reads, and ";"
// between items, are read as the table reads them with a WARNING naming the file and line; a first
// column out of order names its line, a table of fewer than two lines its file.
void expectTheSameRunsWarned(const fs::path& shipped, const fs::path& changed, const Example& e,
                             const std::string& warnings, const std::vector<std::string>& apart = {});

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
        {"a cleared symbol cell in the thresholds",
         {line("cp_thresholds.csv", "-0.15,34,255,10", "-0.15,34,255,")},
         calibration,
         1,
         {"\nERROR - Reading following line in classes file:\n\n-0.15,34,255,\n(line 2 of "
          "cp_thresholds.csv)\n\n"}},
        {"a cleared middle cell in the thresholds",
         {line("cp_thresholds.csv", "0.05,34,32768,10", "0.05,34,,10")},
         calibration,
         1,
         {"\nERROR - Reading following line in classes file:\n\n0.05,34,,10\n(line 4 of "
          "cp_thresholds.csv)\n\n"}},
        {"rows of separators after the thresholds",
         {rewrite("cp_thresholds.csv", [](const std::string& t) { return t + ",,,\n,,,\n\n"; })},
         calibration,
         0,
         {"\nNumber of thresholds in CP file: 5\n", "\nFinished.\n"}},
        {"two thresholds swapped",
         {rewrite("cp_thresholds.csv",
                  [](std::string t) {
                      return t.replace(t.find("0.05,34,32768,10\n0.15,34,16711680,10"), 36,
                                       "0.15,34,16711680,10\n0.05,34,32768,10");
                  })},
         calibration,
         1,
         {"\nNumber of thresholds in CP file: 5\n",
          "\nERROR - Thresholds in CP config file not in increasing order.\n\n0.05,34,32768,10\n(line 5 of "
          "cp_thresholds.csv)\n\n"}},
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
        {"a curve saved without its header",
         {rewrite("damages/residential.csv", withoutFirstLine)},
         damages,
         0,
         {"\nWARNING - Line 1 of residential.csv reads as a row of data but is passed over as the header of "
          "the curve: -0.5,0\n   A table saved without its header row loses that row: add a header line to "
          "keep it.\n",
          "\nFinished.\n"},
         1},
        {"hyetographs saved without their headers",
         {rewrite("rain/bluegum_ck_al.csv", withoutFirstLine), rewrite("rain/ridge_rd.csv", withoutFirstLine),
          rewrite("rain/mill_st.csv", withoutFirstLine)},
         rainfall,
         0,
         {"\nWARNING - Line 1 of bluegum_ck_al.csv reads as a row of data but is passed over as the header "
          "of "
          "the hyetograph: 0.0000,0.29\n   A table saved without",
          "\nWARNING - Line 1 of ridge_rd.csv reads as a row of data", "\nFinished.\n"},
         3},
        {"classes saved without their header",
         {rewrite("classes.csv", withoutFirstLine)},
         classify,
         0,
         {"\nSkipping first line: 0.15,Shallow\n\nWARNING - Line 1 of classes.csv reads as a row of data but "
          "is passed over as the header of the classes file: 0.15,Shallow\n   A table saved without",
          "\nNumber of classes found: 3\n", "\nFinished.\n"},
         1},
        {"bins saved without their header",
         {rewrite("bins.csv", withoutFirstLine)},
         histogram,
         0,
         {"\nWARNING - Line 1 of bins.csv reads as a row of data but is passed over as the header of the "
          "bins "
          "file: 0.1,0-0.1m\n",
          "\nNumber of bins found: 4\n", "\nFinished.\n"},
         1},
        {"thresholds saved without their header",
         {rewrite("cp_thresholds.csv", withoutFirstLine)},
         calibration,
         0,
         {"\nWARNING - Line 1 of cp_thresholds.csv reads as a row of data but is passed over as the header "
          "of "
          "the thresholds table: -0.15,34,255,10\n",
          "\nNumber of thresholds in CP file: 4\n", "\nFinished.\n"},
         1},
        {"class names with blanks, unquoted",
         {line("classes.csv", "0.15,Shallow", "0.15,Very shallow"),
          line("classes.csv", "0.5,Wading", "0.5 m,Wading")},
         classify,
         0,
         {"\nWARNING - Line 2 of classes.csv holds a class name cut at a blank: \"Very\" is read and "
          "\"shallow\" is left out; put the whole name in double quotes to keep it: 0.15,Very shallow\n",
          "\nWARNING - Line 3 of classes.csv holds columns after the class name \"m\": the columns after the "
          "name are not read (later lines of the classes file are not said): 0.5 m,Wading\n",
          "\nNumber of classes found: 4\n", "\nFinished.\n"},
         2},
        {"a bin label cut at a slash",
         {line("bins.csv", "0.3,0.1-0.3m", "0.3,0.1/0.3m")},
         histogram,
         0,
         {"\nWARNING - Line 3 of bins.csv holds a bin name cut at a slash: \"0.1\" is read and \"/0.3m\" is "
          "left out; put the whole name in double quotes to keep it: 0.3,0.1/0.3m\n",
          "\nFinished.\n"},
         1},
        {"a notes column after the bins",
         {rewrite("bins.csv",
                  [](std::string t) {
                      for (std::size_t at = t.find('\n'); at != std::string::npos; at = t.find('\n', at + 7))
                          t.insert(at, ",notes");
                      return t;
                  })},
         histogram,
         0,
         {"\nWARNING - Line 2 of bins.csv holds columns after the bin name \"0-0.1m\": the columns after the "
          "name "
          "are not read (later lines of the bins file are not said): 0.1,0-0.1m,notes\n",
          "\nFinished.\n"},
         1},
        {"colours after the classes, read without -RGB",
         {line("classes.csv", "0.15,Shallow", "0.15,Shallow,0,0,255"),
          line("classes.csv", "0.5,Wading", "0.5,Wading,0,128,255")},
         classify,
         0,
         {"\nWARNING - Line 2 of classes.csv holds columns after the class name \"Shallow\": the columns "
          "after "
          "the name are not read (later lines of the classes file are not said): 0.15,Shallow,0,0,255\n   "
          "-RGB "
          "reads the three columns after the name as the red, green and blue of the class.\n",
          "\nFinished.\n"},
         1},
        {"a quoted class name with text after it",
         {line("classes.csv", "0.15,Shallow", "0.15,\"Shallow water\" x")},
         classify,
         0,
         {"\nWARNING - Line 2 of classes.csv holds text after the class name \"Shallow water\": \"x\" is not "
          "read "
          "(later lines of the classes file are not said): 0.15,\"Shallow water\" x\n",
          "\nFinished.\n"},
         1},
        {"a class line and a class name past their lengths",
         {line("classes.csv", "0.15,Shallow", "0.15,Shallow" + std::string(990, ' ') + "water"),
          line("classes.csv", "0.5,Wading", "0.5," + std::string(101, 'W'))},
         classify,
         0,
         {"\nWARNING - Line 2 of classes.csv is longer than the 1000 characters a line of the file holds: "
          "only "
          "its first 1000 are read.\n",
          "\nWARNING - The class name of line 3 of classes.csv is longer than 100 characters, the length a "
          "name "
          "keeps; it is read as: " +
              std::string(100, 'W') + "\n",
          "\nFinished.\n"},
         1},
        {"a bin name past its length",
         {line("bins.csv", "0.3,0.1-0.3m", "0.3,\"" + std::string(150, 'b') + "\"")},
         histogram,
         0,
         {"\nWARNING - The bin name of line 3 of bins.csv is longer than 100 characters", "\nFinished.\n"}},
        {"a curve line past its length: its damage cut short",
         {line("damages/residential.csv", "0.3,38000", "0.3," + std::string(994, ' ') + "38000")},
         damages,
         0,
         {"\nWARNING - Line 5 of residential.csv is longer than the 1000 characters a line of the file "
          "holds: "
          "only its first 1000 are read.\n",
          "\nFinished.\n"},
         1},
        {"a hyetograph line past its length",
         {line("rain/ridge_rd.csv", "0.2500,0.25", "0.2500,0.25" + std::string(990, ' ') + "9")},
         rainfall,
         0,
         {"\nWARNING - Line 5 of ridge_rd.csv is longer than the 1000 characters a line of the file holds: "
          "only "
          "its first 1000 are read.\n",
          "\nFinished.\n"},
         1},
        {"trailing separators past the length of a curve line",
         {line("damages/residential.csv", "0.3,38000", "0.3,38000" + std::string(1000, ','))},
         damages,
         0,
         {"\nFinished.\n"}},
        {"a threshold symbol that is no whole number",
         {line("cp_thresholds.csv", "0.05,34,32768,10", "0.05,34,32768,10.5")},
         calibration,
         1,
         {"\nERROR - Reading following line in classes file:\n   The symbol size 10.5 is not a whole number: "
          "the "
          "shape, colour and size of a symbol are whole numbers.\n\n0.05,34,32768,10.5\n(line 4 of "
          "cp_thresholds.csv)\n\n"}},
        {"a threshold symbol past the whole numbers",
         {line("cp_thresholds.csv", "0.05,34,32768,10", "0.05,34,1e10,10")},
         calibration,
         1,
         {"\nERROR - Reading following line in classes file:\n   The symbol colour 1e10 lies beyond the "
          "whole "
          "numbers read (-2147483648 to 2147483647).\n\n0.05,34,1e10,10\n(line 4 of cp_thresholds.csv)\n\n"}},
        {"a header of numbers not above the first class",
         {line("classes.csv", "Depth (m),Hazard", "0,1")},
         classify,
         0,
         {"\nWARNING - Line 1 of classes.csv reads as a row of data but is passed over as the header of the "
          "classes file: 0,1\n"},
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
    // Headers of numbers that line 2 cannot follow (pandas' "0,1" above a first depth, gauge IDs
    // above a first time), and whole numbers written with a point or an exponent (as pandas and
    // numpy write them): every run as shipped, with nothing said.
    struct Same {
        std::string what;
        std::vector<Change> changes;
        Example example;
    };
    const std::vector<Same> same = {
        {"headers of numbers over the curves",
         {line("damages/residential.csv", "Depth (m),Damage ($)", "0,1"),
          line("damages/commercial.csv", "Depth (m),Damage ($)", "-0.3,1")},
         damages},
        {"gauge IDs over the hyetographs",
         {line("rain/bluegum_ck_al.csv", "Time (h),Rain (mm)", "101,102"),
          line("rain/ridge_rd.csv", "Time (h),Rain (mm)", "0,1"),
          line("rain/mill_st.csv", "Time (h),Rain (mm)", "0.0000,0.00")},
         rainfall},
        {"a header of numbers over the thresholds",
         {line("cp_thresholds.csv", "Difference (m),Symbol shape,Colour,Size", "0,1,2,3")},
         calibration},
        {"a header of numbers over the bins", {line("bins.csv", "Upper depth (m),Label", "1,2")}, histogram},
        {"threshold symbols written with decimals",
         {line("cp_thresholds.csv", "-0.15,34,255,10", "-0.15,34.0,255.0,10.0"),
          line("cp_thresholds.csv", "0.05,34,32768,10",
               "5.000000000000000278e-02,3.400000000000000000e+01,3.276800000000000000e+04,1."
               "000000000000000000e+01")},
         calibration},
    };
    for (std::size_t k = 0; k < same.size(); ++k) {
        SCOPED_TRACE(same[k].what);
        const fs::path base = copyOfTheData(dir, "base" + std::to_string(k));
        const fs::path data = copyOfTheData(dir, "same" + std::to_string(k));
        for (const Change& change : same[k].changes) change(data);
        expectTheSameRunsWarned(base, data, same[k].example, "", {"Skipping first line: "});
    }
}

// The console text without its WARNING lines, each with the empty line before it and the lines
// indented under it, and without the lines that begin with one of `apart`.
std::string withoutWarnings(const std::string& out, const std::vector<std::string>& apart = {}) {
    std::string kept;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at) == std::string::npos ? out.size() : out.find('\n', at) + 1;
        const std::string_view line(out.data() + at, end - at);
        if (line.starts_with("WARNING")) {
            if (kept.ends_with("\n\n")) kept.pop_back();
            at = end;
            while (at < out.size() && out.compare(at, 3, "   ") == 0) at = out.find('\n', at) + 1;
            continue;
        }
        if (std::any_of(apart.begin(), apart.end(),
                        [&](const std::string& a) { return line.starts_with(a); })) {
            at = end;
            continue;
        }
        kept += line;
        at = end;
    }
    return kept;
}

// The examples run over the copy as shipped and over the copy changed with the same status,
// outputs and console text, but for the WARNING lines `warnings` (each with the lines indented
// under it) that the changed copy adds and the lines that begin with one of `apart`.
void expectTheSameRunsWarned(const fs::path& shipped, const fs::path& changed, const Example& e,
                             const std::string& warnings, const std::vector<std::string>& apart) {
    SCOPED_TRACE(e.folder + " " + testing::PrintToString(e.args));
    const Ran want = run(shipped, e);
    const Ran got = run(changed, e);
    EXPECT_EQ(want.result.status, 0) << want.result.out;
    EXPECT_FALSE(want.outputs.empty());
    EXPECT_EQ(got.result.status, want.result.status) << got.result.out;
    std::string shown;
    for (std::size_t at = got.result.out.find("\nWARNING"); at != std::string::npos;
         at = got.result.out.find("\nWARNING", at + 1)) {
        std::size_t end = got.result.out.find('\n', at + 1) + 1;
        while (got.result.out.compare(end, 3, "   ") == 0) end = got.result.out.find('\n', end) + 1;
        shown += got.result.out.substr(at + 1, end - at - 1);
    }
    EXPECT_EQ(shown, warnings);
    EXPECT_EQ(withoutWarnings(got.result.out, apart), withoutWarnings(want.result.out, apart));
    EXPECT_TRUE(got.outputs == want.outputs) << testing::PrintToString(got.outputs.size()) << " outputs";
}

// A .hdr holds no values: its keyword lines are read wherever they stand, as GDAL reads them.
// Every .hdr of the examples rewritten with the byteorder line first (as GDAL's EHdr writer puts
// it), or with other lines (layout, band count) among the keywords, and depth.hdr with its
// NODATA_value after the byteorder line: every run as shipped (depth.flt counts its 2001 wet
// cells, not 4800 with the -999 cells taken for values), and GDAL reads each grid as shipped.
TEST(WrittenForms, HdrKeywordLinesAfterOtherLinesAreRead) {
    TempDir dir;
    const fs::path shipped = copyOfTheData(dir, "shipped");
    const fs::path changed = copyOfTheData(dir, "changed");
    const std::string order = "byteorder LSBFIRST\n";
    int rewritten = 0;
    for (const auto& entry : fs::recursive_directory_iterator(changed)) {
        if (entry.path().extension() != ".hdr") continue;
        std::string text = readFile(entry.path().string());
        ASSERT_TRUE(text.ends_with(order)) << entry.path();
        text.resize(text.size() - order.size());
        if (entry.path().filename() == "depth.hdr") {
            text.insert(text.find("NODATA_value"), order);
        } else if (rewritten % 2 == 0) {
            text = "BYTEORDER      I\nLAYOUT         BIL\n" + text;
        } else {
            text.insert(text.find("xllcorner"), "layout BIL\nnbands 1\n\n");
            text += order;
        }
        writeFile(entry.path().string(), text);
        ++rewritten;
    }
    ASSERT_GE(rewritten, 6);
    EXPECT_EQ(readFile((changed / "depth.hdr").string()),
              "ncols 80\nnrows 60\nxllcorner 335000.0\nyllcorner 6252000.0\ncellsize 5\nbyteorder LSBFIRST\n"
              "NODATA_value -999\n");
    expectTheSameRuns(shipped, changed,
                      {
                          {"", {"-b", "-count", "depth.flt"}},
                          {"", {"-b", "-conv", "results_d.flt"}},
                          {"", {"-b", "-fuzzy", "grid1.flt", "grid2.flt", "grid3.flt"}},
                          {"", {"-b", "-brkline", "2d_zsh_M01_L.shp", "dem.flt", "-check"}},
                      });
    EXPECT_TRUE(contains(readFile((changed / "depth_count.txt").string()), "2001"));
    if (!haveTool("gdal_translate")) GTEST_SKIP() << "gdal_translate not installed";
    const fs::path scratch = dir.path() / "gdal";
    fs::create_directory(scratch);
    for (const std::string grid : {"depth.flt", "dem.flt", "grid1.flt", "grid2.flt", "results_d.flt"}) {
        const std::vector<float> want = gdalFloat32Values((shipped / grid).string(), scratch.string());
        ASSERT_FALSE(want.empty()) << grid;
        EXPECT_EQ(gdalFloat32Values((changed / grid).string(), scratch.string()), want) << grid;
    }
}

// Header values with more after them (a decimal comma) are read as their first item, and
// byteorder lines that disagree as the last (as GDAL takes it), each with a WARNING naming the
// file and the line; the runs are otherwise those of the files as shipped.
TEST(WrittenForms, HeaderValuesWithMoreAfterThemAndByteOrdersThatDisagreeAreWarned) {
    TempDir dir;
    const fs::path shipped = copyOfTheData(dir, "shipped");
    const fs::path changed = copyOfTheData(dir, "changed");
    replaceLine(changed / "depth.hdr", "NODATA_value", "NODATA_value -999,5");
    replaceLine(changed / "depth.hdr", "byteorder", "byteorder MSBFIRST\nByteOrder LSBFIRST");
    replaceLine(changed / "depth.asc", "cellsize", "cellsize 5,0");
    replaceLine(changed / "depth.asc", "xllcorner", "xllcorner 335000,75");
    expectTheSameRunsWarned(
        shipped, changed, {"", {"-b", "-count", "depth.flt"}},
        "WARNING - Line 6 of depth.hdr, \"NODATA_value -999,5\", holds more than its value: NODATA_value is "
        "read as -999 and the rest is passed over.\n"
        "WARNING - The byteorder lines of depth.hdr disagree: the last, \"LSBFIRST\" (line 8), is taken.\n");
    expectTheSameRunsWarned(
        shipped, changed, {"", {"-b", "-count", "-cd0.1", "depth.asc"}},
        "WARNING - Line 3 of depth.asc, \"xllcorner 335000,75\", holds more than its value: xllcorner is "
        "read "
        "as 335000 and the rest is passed over.\n"
        "WARNING - Line 5 of depth.asc, \"cellsize 5,0\", holds more than its value: cellsize is read as 5 "
        "and the rest is passed over.\n");
}

// Rows without geometry, as QGIS writes a row added in the attribute table (and GDAL a line whose
// vertices were all deleted: a null shape), in the layers of -xs, -lp, -na and -cp: each is passed
// over with a WARNING naming it, and the runs are otherwise those of the layers without them. Both
// copies of each layer are written by GDAL as shapefiles, one with a row without geometry second
// (its first text attribute "nothing").
TEST(WrittenForms, RowsWithoutGeometryAreSkippedWithAWarning) {
    const std::string python = pythonWithGdal();
    if (python.empty()) GTEST_SKIP() << "python3 with GDAL not installed";
    TempDir dir;
    const fs::path shipped = copyOfTheData(dir, "shipped");
    const fs::path changed = copyOfTheData(dir, "changed");
    const char* rewrite =
        "import sys\n"
        "from osgeo import ogr\n"
        "ogr.UseExceptions()\n"
        "src, dst, blank = sys.argv[1], sys.argv[2], sys.argv[3] == '1'\n"
        "sds = ogr.Open(src)\n"
        "sl = sds.GetLayer()\n"
        "drv = ogr.GetDriverByName('ESRI Shapefile')\n"
        "ds = drv.CreateDataSource(dst)\n"
        "dl = ds.CreateLayer(sl.GetName(), sl.GetSpatialRef(), sl.GetGeomType())\n"
        "defn = sl.GetLayerDefn()\n"
        "for i in range(defn.GetFieldCount()): dl.CreateField(defn.GetFieldDefn(i))\n"
        "for k, f in enumerate(sl):\n"
        "    g = ogr.Feature(dl.GetLayerDefn())\n"
        "    g.SetFrom(f)\n"
        "    dl.CreateFeature(g)\n"
        "    if k == 0 and blank:\n"
        "        n = ogr.Feature(dl.GetLayerDefn())\n"
        "        texts = [i for i in range(defn.GetFieldCount()) if defn.GetFieldDefn(i).GetType() == "
        "ogr.OFTString]\n"
        "        n.SetField(texts[0], 'nothing')\n"
        "        dl.CreateFeature(n)\n"
        "ds = None\n";
    for (const std::string shipAs :
         {"1d_cut_reach.shp", "rivers.shp", "storage_areas.shp", "flood_marks.mif"}) {
        const std::string layer = fs::path(shipAs).stem().string();
        const std::vector<std::string> exts = fs::path(shipAs).extension() == ".mif"
                                                  ? std::vector<std::string>{".mif", ".mid"}
                                                  : std::vector<std::string>{".shp", ".shx", ".dbf", ".prj"};
        for (const fs::path& copy : {shipped, changed}) {
            const fs::path source = dir.path() / shipAs;
            if (!fs::exists(source)) {
                for (const std::string& ext : exts)
                    fs::copy_file(copy / (layer + ext), dir.path() / (layer + ext));
            }
            for (const std::string ext : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".mif", ".mid"})
                fs::remove(copy / (layer + ext));
            const RunResult r = runProgram(python,
                                           {"-c", rewrite, source.string(),
                                            (copy / (layer + ".shp")).string(), copy == changed ? "1" : "0"},
                                           dir.str(), 60);
            ASSERT_EQ(r.status, 0) << r.out << " signal " << r.signal << (r.timedOut ? " timed out" : "");
        }
    }
    auto warning = [](const std::string& layer) {
        return "WARNING - An object without geometry is skipped.\n   In object 2 of GIS layer: " + layer +
               "\n";
    };
    // The layers' headers count the row more.
    const std::vector<std::string> counts = {"Shapefile Code: ", "DBF file contains "};
    expectTheSameRunsWarned(shipped, changed,
                            {"",
                             {"-b", "-xs", "1d_cut_reach.shp", "-branch", "1d_br_reach.shp", "-mat",
                              "materials.asc", "-default_n2", "grids/dem_5m.asc"}},
                            warning("1d_cut_reach.shp"), counts);
    expectTheSameRunsWarned(
        shipped, changed,
        {"", {"-b", "-lp", "rivers.shp", "grids/dem_5m.asc", "-lpmd10", "-cpsd20", "-check"}},
        warning("rivers.shp"), counts);
    expectTheSameRunsWarned(shipped, changed, {"", {"-b", "-na", "storage_areas.shp", "grids/dem_5m.asc"}},
                            warning("storage_areas.shp"), counts);
    expectTheSameRunsWarned(shipped, changed,
                            {"", {"-b", "-cp", "flood_marks.shp", "-cpsd40", "results_h.asc"}},
                            warning("flood_marks.shp"), counts);
}

// A copy of a polygon shapefile (base name, without extension) with a polygon record of no part
// after its first, as some tools write a region whose rings were all deleted; its row is the
// first row with `from` in it replaced by `to` (of the same length).
const char* kPolygonOfNoPart =
    "import struct, sys\n"
    "src, dst, old, new = sys.argv[1], sys.argv[2], sys.argv[3].encode(), sys.argv[4].encode()\n"
    "shp = open(src + '.shp', 'rb').read()\n"
    "records, pos = [], 100\n"
    "while pos < len(shp):\n"
    "    words = struct.unpack('>i', shp[pos + 4:pos + 8])[0]\n"
    "    records.append(shp[pos + 8:pos + 8 + 2 * words])\n"
    "    pos += 8 + 2 * words\n"
    "records.insert(1, struct.pack('<i4d2i', 5, 0, 0, 0, 0, 0, 0))\n"
    "body, index, offset = b'', b'', 50\n"
    "for k, r in enumerate(records):\n"
    "    index += struct.pack('>ii', offset, len(r) // 2)\n"
    "    body += struct.pack('>ii', k + 1, len(r) // 2) + r\n"
    "    offset += 4 + len(r) // 2\n"
    "def header(h, n): return h[:24] + struct.pack('>i', (100 + n) // 2) + h[28:100]\n"
    "open(dst + '.shp', 'wb').write(header(shp, len(body)) + body)\n"
    "open(dst + '.shx', 'wb').write(header(open(src + '.shx', 'rb').read(), len(index)) + index)\n"
    "dbf = open(src + '.dbf', 'rb').read()\n"
    "count = struct.unpack('<i', dbf[4:8])[0]\n"
    "start, length = struct.unpack('<hh', dbf[8:12])\n"
    "row = dbf[start:start + length].replace(old, new)\n"
    "dbf = dbf[:4] + struct.pack('<i', count + 1) + dbf[8:start + length] + row + dbf[start + length:]\n"
    "open(dst + '.dbf', 'wb').write(dbf)\n"
    "open(dst + '.prj', 'wb').write(open(src + '.prj', 'rb').read())\n";

// The layers of -damages and -rf as a user's tools write them, in copies of the examples run by
// the README's commands: a number attribute held as text (ogr2ogr from SQL, a field of strings,
// whose values a MIF quotes) ends the run at the first object, naming the attribute, the object and
// the layer; a region of no part is
// passed over with the WARNING of an object without geometry, and as a building samples no cell.
TEST(WrittenForms, HydrologyLayersAsUsersToolsWriteThem) {
    if (!haveTool("ogr2ogr") || !haveTool("python3")) GTEST_SKIP() << "GDAL/OGR or python3 is not installed";
    struct Step {
        std::string folder;  // under the copy
        std::vector<std::string> ogr2ogr;
        std::vector<std::string> noPart = {};  // kPolygonOfNoPart's arguments
    };
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::string control, from, to;  // the control file's line that begins with `from` becomes `to`
        std::vector<std::string> more;  // further lines of the control file
        std::vector<std::string> args;
        int status;
        std::vector<std::string> said;  // console texts
    };
    const std::string extract = "ERROR - Extracting attribute data for GIS object.  Data: \n\n";
    const std::string skipped =
        "\nWARNING - An object without geometry is skipped.\n   In object 2 of GIS layer: ";
    const std::vector<std::string> sqlite = {"-f", "MapInfo File", "-dialect", "SQLite", "-sql"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"floor levels held as text",
         {{"damages",
           with(sqlite, {"SELECT Type, ID, CAST(FFL AS TEXT) AS FFL, Mult, GEOMETRY FROM buildings",
                         "bld.mif", "buildings.mif"})}},
         "flood.dmg",
         "Read GIS Building",
         "Read GIS Building == damages/bld.mif",
         {},
         {"-b", "-damages", "flood.dmg"},
         1,
         {"\n" + extract +
          "\"Residential\",\"R01\",\"22.67\",1\n\n   In attribute 3 \"FFL\" of object 1 of GIS layer: "
          "damages/bld.mif\n"}},
        {"a building region of no part",
         {{"damages",
           {"-f", "ESRI Shapefile", "-where", "OGR_GEOMETRY = 'POLYGON'", "regions.shp", "buildings.mif"},
           {"regions", "bld", "R01", "R00"}}},
         "flood.dmg",
         "Read GIS Building",
         "Read GIS Building == damages/bld.shp",
         {},
         {"-b", "-damages", "flood.dmg"},
         0,
         {"\nBuilding 2 is a polygon with 0 nodes.\nBuilding 3 is a polygon with 6 nodes.\n",
          "\nWARNING - Building \"R00\" samples no cell; its damage from this grid is 0: "
          "\"damages/levels_10yr_5m.asc\".\n"}},
        {"rainfall factors held as text",
         {{"rain", with(sqlite, {"SELECT Name, CAST(F1 AS TEXT) AS F1, F2, GEOMETRY FROM gauges", "g.mif",
                                 "gauges.mif"})}},
         "rain/storm.txt",
         "Read GIS RF Points",
         "Read GIS RF Points == g.mif",
         {},
         {"-b", "-rf", "storm.txt"},
         1,
         {"\n" + extract +
          "\"Bluegum_Ck_AL\",\"1.0\",1\n\n   In attribute 2 \"F1\" of object 1 of GIS layer: g.mif\n"}},
        {"a rainfall region of no part",
         {{"rain",
           {"-f", "ESRI Shapefile", "-a_srs", "EPSG:32756", "-dialect", "SQLite", "-sql",
            "SELECT 'Ridge_Rd' AS Name, 1.0 AS F1, 1.0 AS F2, BuildMbr(334200, 6251800, 335400, 6252600) AS "
            "GEOMETRY",
            "area.shp", "gauges.mif"},
           {"area", "areas", "Ridge_Rd", "Mill_St\x20"}}},
         "rain/storm.txt",
         "RF Interpolation Method",
         "RF Interpolation Method == Poly",
         {"Read GIS RF Polygon == areas.shp"},
         {"-b", "-rf", "storm.txt"},
         0,
         {skipped + "areas.shp\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path data = copyOfTheData(dir, "data");
        bool made = true;
        for (const Step& step : c.steps) {
            const fs::path folder = data / step.folder;
            const RunResult ogr = runProgram(toolPath("ogr2ogr"), step.ogr2ogr, folder.string(), 60);
            EXPECT_EQ(ogr.status, 0) << ogr.out;
            made = made && ogr.status == 0;
            if (!step.noPart.empty()) {
                std::vector<std::string> args = {"-c", kPolygonOfNoPart};
                args.insert(args.end(), step.noPart.begin(), step.noPart.end());
                const RunResult py = runProgram(toolPath("python3"), args, folder.string(), 60);
                EXPECT_EQ(py.status, 0) << py.out;
                made = made && py.status == 0;
            }
        }
        if (!made) continue;
        replaceLine(data / c.control, c.from, c.to);
        for (const std::string& line : c.more)
            writeFile((data / c.control).string(), readFile((data / c.control).string()) + line + "\n");
        const RunResult r = runGridmorph(c.args, (data / fs::path(c.control).parent_path()).string(), 60);
        EXPECT_EQ(r.status, c.status) << r.out;
        for (const std::string& text : c.said) EXPECT_TRUE(contains(r.out, text)) << r.out;
    }
}

// A character a reader cannot see in a name that a message quotes is shown by its code: a
// no-break space pasted after "==" in a .dmg file, and a zero-width space in a grid's name.
TEST(WrittenForms, InvisibleCharactersInQuotedNamesAreShownByTheirCode) {
    TempDir dir;
    const fs::path data = copyOfTheData(dir, "data");
    replaceLine(data / "flood.dmg", "Read Result % 2",
                "Read Result % 2 ==\xC2\xA0"
                "damages/levels_50yr_5m.asc");
    RunResult r = runGridmorph({"-b", "-damages", "flood.dmg"}, data.string(), 60);
    EXPECT_TRUE(endedWithError(
        r, "\nERROR - The input file \"<U+00A0>damages/levels_50yr_5m.asc\" cannot be found.\n"));
    EXPECT_FALSE(contains(r.out, "\xC2\xA0"));
    r = runGridmorph({"-b", "-count", "depth\xE2\x80\x8B.asc"}, data.string(), 60);
    EXPECT_TRUE(endedWithError(r, "ERROR - No valid file found for input: depth<U+200B>.asc\n"));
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

// Each change ends the run with status 1 and `message`, and writes nothing; it does not bail out
// unless the message says so.
void expectEndedWithErrorWritingNothing(const std::vector<std::pair<ControlChange, std::string>>& cases) {
    TempDir dir;
    int k = 0;
    for (const auto& [change, message] : cases) {
        SCOPED_TRACE(change.name + ": " + change.to);
        const Ran got =
            run(changedCopy(dir, "changed" + std::to_string(++k), change), {"", argumentsFor(change.file)});
        EXPECT_TRUE(endedWithError(got.result, message));
        if (!contains(message, "Bailing out")) {
            EXPECT_FALSE(contains(got.result.out, "Bailing out")) << got.result.out;
        }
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
        // A number left out (a decimal comma with no whole part, a cleared cell) keeps what it had.
        {{"decimal comma alone", "storm.txt", "IDW Exponent", "IDW Exponent == ,5"},
         "WARNING - A number is left out of the value in storm.txt, line 10: IDW Exponent == ,5; it keeps "
         "its "
         "earlier value."},
        {{"decimal comma alone", "storm.txt", "", "Maximum RF Locations == ,5"},
         "WARNING - A number is left out of the value in storm.txt, line 12: Maximum RF Locations == ,5; it "
         "keeps its earlier value."},
        {{"decimal comma alone", "flood.dmg", "", "Maximum Results == ,5"},
         "WARNING - A number is left out of the value in flood.dmg, line 9: Maximum Results == ,5; it keeps "
         "its earlier value."},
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
        // A decimal comma with no whole part, or a cleared number, leaves the number out: the run
        // says so, and ends where what it keeps is refused.
        {{"decimal comma alone", "storm.txt", "RF GRID Cell Size", "RF GRID Cell Size == ,5"},
         "\nERROR - Invalud RF GRID CELL SIZE Option: ,5\n(line 2 of storm.txt)\n"},
        {{"cleared second number", "storm.txt", "RF GRID Size (N,M)", "RF GRID Size (N,M) == 16,"},
         "\nERROR - Rainfall grid dimensions are invalid.\n(line 3 of storm.txt)\n"},
        // Option values that are refused name their line.
        {{"option", "storm.txt", "RF GRID Cell Size", "RF GRID Cell Size == 0,5"},
         "\nERROR - Invalud RF GRID CELL SIZE Option: 0,5\n(line 2 of storm.txt)\n"},
        {{"option", "storm.txt", "RF GRID Size (N,M)", "RF GRID Size (R,C) == 16, 24"},
         "\nERROR - Unregonised RF GRID SIZE Option. Expecting \"(X,Y)\" or \"(N,M)\"\n(line 3 of "
         "storm.txt)\n"},
        {{"no rows", "storm.txt", "RF GRID Size (N,M)", "RF GRID Size (N,M) == 0, 24"},
         "\nRainfall Grid Dimensions (N,M): 0,24\n\nERROR - Rainfall grid dimensions are invalid.\n(line 3 "
         "of "
         "storm.txt)\n"},
        {{"option", "storm.txt", "RF Interpolation Method", "RF Interpolation Method == Kriging"},
         "\nERROR - Unregonised RF Interpolation Method Option. Expecting \"POLY\", \"TIN\" or \"IDW\"\n"
         "    Found: Kriging\n(line 9 of storm.txt)\n"},
        {{"option", "storm.txt", "RF Grid Format", "RF Grid Format == GeoTIFF"},
         "\nERROR - Unregonised RF GRID Format Option. Expecting \"ASC\", \"FLT\" or \"NC\"\n(line 11 of "
         "storm.txt)\n"},
        {{"option", "flood.dmg", "Region Inspection Method", "Region Inspection Method == Mean"},
         "\nERROR - Unexpected Region Inspection Method use \"Max\" or \"Avg\"\n(line 5 of flood.dmg)\n"},
        {{"order of commands", "model.egc", "Read GIS XS", "Set XS Z == 3"},
         "\nERROR - Set XS used before any cross-sections have been read.\n(line 3 of model.egc)\n"},
    });
}

// A command that names a file with nothing after "==" (a name cleared by hand) says the empty name
// and ends with the line and its place, before anything is read from it.
TEST(WrittenForms, EmptyFileNamesEndNamingTheLine) {
    const std::string empty =
        "\nEmpty filename specified.  Bailing out.  Please contact support@gridmorph.org.\n"
        "\nERROR - No file name after \"==\" on following line:\n\n";
    // The command's line cleared after "==" (`from` empty: the command added at the end; `before`:
    // lines put in front of it in place of the line `from`).
    auto cleared = [&](const std::string& file, const std::string& command, int lineNumber,
                       const std::string& from,
                       const std::string& before = "") -> std::pair<ControlChange, std::string> {
        return {{"empty name", file, from, before + command + " =="},
                empty + command + " ==\n(line " + std::to_string(lineNumber) + " of " + file + ")\n\n"};
    };
    expectEndedWithErrorWritingNothing({
        cleared("flood.dmg", "Read Result % 2", 7, "Read Result % 2"),
        cleared("flood.dmg", "Read Curve Residential", 2, "Read Curve Residential"),
        cleared("flood.dmg", "Read GIS Building", 4, "Read GIS Building"),
        cleared("model.egc", "Read GIS Branch", 2, "Read GIS Branch"),
        cleared("model.egc", "Read GIS XS", 3, "Read GIS XS"),
        cleared("model.egc", "Read Grid Z", 5, "Read Grid Z"),
        cleared("model.egc", "Read Grid Mat", 7, ""),
        cleared("model.egc", "Read GIS FLC", 7, ""),
        cleared("storm.txt", "Read GIS RF Points", 5, "Read GIS RF Points"),
        cleared("storm.txt", "Rainfall Hyetograph Ridge_Rd", 7, "Rainfall Hyetograph Ridge_Rd"),
        // Read where the method reads its layers: the polygons of the Thiessen method.
        cleared("storm.txt", "Read GIS RF Polygon", 10, "RF Interpolation Method",
                "RF Interpolation Method == Poly\n"),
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
