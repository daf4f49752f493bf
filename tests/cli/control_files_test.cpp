// Control files as users write them, each run in a copy of its folder of examples/data as the
// README runs it (`cd damages && gridmorph -b -damages flood.dmg`, and so on): file names in double
// quotes, a layer named twice, a negative rainfall in a hyetograph, and the file units of a
// network build, whose command file stays open until the run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest::control_files_test {
namespace {

namespace fs = std::filesystem;

// A folder of examples/data and the run of its control file there.
struct Folder {
    std::string name;
    std::string control;
    std::vector<std::string> args;
};
const Folder kDamages{"damages", "flood.dmg", {"-b", "-damages", "flood.dmg"}};
const Folder kNetwork{"network", "creek.egc", {"-b", "-egc", "creek.egc"}};
const Folder kRain{"rain", "storm.txt", {"-b", "-rf", "storm.txt"}};

// A change made to the copy of a folder before its run.
using Rewrite = std::function<void(const fs::path&)>;

// What a run printed and the files it wrote or changed, by name.
struct Ran {
    RunResult result;
    std::map<std::string, std::string> outputs;
};

// Runs the folder's control file in a fresh copy of the folder, dir/copy, changed by `rewrite`.
Ran runIn(const TempDir& dir, const std::string& copy, const Folder& f, const Rewrite& rewrite) {
    const fs::path folder = dir.path() / copy;
    fs::copy(dataPath("../../examples/data/" + f.name), folder, fs::copy_options::recursive);
    if (rewrite) rewrite(folder);
    const auto before = filesUnder(folder);
    Ran ran;
    ran.result = runGridmorph(f.args, folder.string(), 60);
    for (const auto& [name, content] : filesUnder(folder))
        if (!before.contains(name) || before.at(name) != content) ran.outputs[name] = content;
    return ran;
}

// The line of `file` that begins with `command` made `command == value`; `command == value` added
// as a last line when no line begins with it.
void setCommand(const fs::path& file, const std::string& command, const std::string& value) {
    std::string text = readFile(file.string());
    const std::string line = command + " == " + value;
    const std::size_t at = text.starts_with(command) ? 0 : text.find("\n" + command);
    if (at == std::string::npos) {
        writeFile(file.string(), text + line + "\n");
        return;
    }
    const std::size_t from = at == 0 ? 0 : at + 1;
    text.replace(from, text.find('\n', from) - from, line);
    writeFile(file.string(), text);
}

// The line of a file (a hyetograph row) that begins with `from` made `to`.
void replaceRow(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = readFile(file.string());
    const std::size_t at = text.find("\n" + from);
    ASSERT_NE(at, std::string::npos) << file << ": " << from;
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, to);
    writeFile(file.string(), text);
}

// A MIF layer in the projection of the examples: its objects (as MIF text) and its .mid rows.
void writeLayer(const fs::path& mif, const std::string& columns, const std::string& objects,
                const std::vector<std::string>& rows) {
    writeFile(mif.string(),
              "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
              "CoordSys Earth Projection 8, 116, \"m\", 153, 0, 0.9996, 500000, 10000000\n" +
                  columns + "Data\n\n" + objects);
    std::string table;
    for (const std::string& row : rows) table += row + "\n";
    fs::path mid = mif;
    writeFile(mid.replace_extension(".mid").string(), table);
}

// A region of the corners given (each "x y"), closed by the first again.
std::string region(const std::vector<std::string>& corners) {
    std::string text = "Region 1\n  " + std::to_string(corners.size() + 1) + "\n";
    for (const std::string& corner : corners) text += corner + "\n";
    return text + corners.front() + "\n";
}

// A square region from (x0, y0) to (x1, y1).
std::string square(const std::string& x0, const std::string& y0, const std::string& x1,
                   const std::string& y1) {
    return region({x0 + " " + y0, x1 + " " + y0, x1 + " " + y1, x0 + " " + y1});
}

// Regions of the polygon method over the storm's grid: the west half rains as Bluegum_Ck_AL, the
// east half as Mill_St.
void writeRainPolygons(const fs::path& mif) {
    writeLayer(
        mif, "Columns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\n",
        square("334200", "6251800", "334800", "6252600") + square("334800", "6251800", "335400", "6252600"),
        {"\"Bluegum_Ck_AL\",1,1", "\"Mill_St\",1,1"});
}

// Two triangles of the storm's four gauges.
void writeRainTriangles(const fs::path& mif) {
    writeLayer(mif, "Columns 1\n  ID Integer\n",
               region({"334480 6252410", "334960 6252520", "335290 6251930"}) +
                   region({"334480 6252410", "335290 6251930", "334650 6251880"}),
               {"1", "2"});
}

// A form-loss region over the first bend of the creek, of coefficient `flc`.
void writeFormLosses(const fs::path& mif, const std::string& flc) {
    writeLayer(mif, "Columns 1\n  FLC Float\n", square("335050", "6252100", "335150", "6252250"), {flc});
}

// Renames a file, and a MIF layer's .mid with its .mif.
void renameFile(const fs::path& folder, const std::string& from, const std::string& to) {
    fs::rename(folder / from, folder / to);
    if (fs::path(from).extension() == ".mif")
        fs::rename(fs::path(folder / from).replace_extension(".mid"),
                   fs::path(folder / to).replace_extension(".mid"));
}

// A command of a control file that names a file, and the file it names.
struct Named {
    std::string command;
    std::string file;
};

// A control file whose file names hold blanks (files renamed first, commands set), in two forms.
struct QuotedCase {
    std::string name;
    Folder folder;
    Rewrite setUp;  // layers written, other commands set
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<Named> commands;
};

// Every command that names a file takes a name in double quotes, blanks inside and all, as the
// name between them: the run prints and writes what it does with the names written bare.
TEST(ControlFiles, FileNamesInDoubleQuotesAreTheNamesBetweenThem) {
    const std::vector<QuotedCase> cases = {
        {"damages",
         kDamages,
         {},
         {{"buildings.mif", "my buildings.mif"},
          {"residential.csv", "residential curve.csv"},
          {"levels_50yr_5m.asc", "levels 50yr.asc"}},
         {{"Read Curve Residential", "residential curve.csv"},
          {"Read Curve Commercial", "commercial.csv"},
          {"Read GIS Building", "my buildings.mif"},
          {"Read Result % 2", "levels 50yr.asc"}}},
        {"network",
         kNetwork,
         [](const fs::path& d) { writeFormLosses(d / "form losses.mif", "0.5"); },
         {{"1d_br_creek.mif", "1d_br creek.mif"},
          {"1d_cut_creek.mif", "1d_cut creek.mif"},
          {"dem_5m.asc", "dem 5m.asc"}},
         {{"Read GIS Branch", "1d_br creek.mif"},
          {"Read GIS XS", "1d_cut creek.mif"},
          {"Read Grid Z", "dem 5m.asc"},
          {"Read Grid Mat", "dem 5m.asc"},
          {"Read GIS FLC", "form losses.mif"}}},
        {"rainfall points and hyetographs",
         kRain,
         {},
         {{"gauges.mif", "my gauges.mif"}, {"bluegum_ck_al.csv", "bluegum ck al.csv"}},
         {{"Read GIS RF Points", "my gauges.mif"},
          {"Rainfall Hyetograph Bluegum_Ck_AL", "bluegum ck al.csv"},
          {"Rainfall Hyetograph Ridge_Rd", "ridge_rd.csv"}}},
        {"rainfall polygons",
         kRain,
         [](const fs::path& d) {
             writeRainPolygons(d / "rain polygons.mif");
             setCommand(d / "storm.txt", "RF Interpolation Method", "Poly");
         },
         {},
         {{"Read GIS RF Polygon", "rain polygons.mif"}}},
        {"rainfall triangles",
         kRain,
         [](const fs::path& d) {
             writeRainTriangles(d / "rain triangles.mif");
             setCommand(d / "storm.txt", "RF Interpolation Method", "TIN");
         },
         {},
         {{"Read GIS RF Triangle", "rain triangles.mif"}}},
    };
    TempDir dir;
    int k = 0;
    for (const QuotedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, Ran> runs;
        for (const std::string quote : {"", "\""}) {
            runs[quote] = runIn(dir, "case" + std::to_string(++k), c.folder, [&](const fs::path& d) {
                if (c.setUp) c.setUp(d);
                for (const auto& [from, to] : c.renames) renameFile(d, from, to);
                for (const Named& n : c.commands)
                    setCommand(d / c.folder.control, n.command, quote + n.file + quote);
            });
        }
        const Ran& bare = runs[""];
        const Ran& quoted = runs["\""];
        EXPECT_EQ(bare.result.status, 0) << bare.result.out;
        EXPECT_FALSE(bare.outputs.empty());
        EXPECT_EQ(quoted.result.status, 0) << quoted.result.out;
        EXPECT_EQ(quoted.result.out, bare.result.out);
        EXPECT_TRUE(quoted.outputs == bare.outputs) << quoted.outputs.size() << " outputs";
        EXPECT_EQ(warningLines(quoted.result.out), "");
    }
}

// A layer command of a control file named again, and the one WARNING it gives.
struct RepeatCase {
    std::string name;
    Folder folder;
    Rewrite setUp;  // the file as it stands before the line is added
    std::string added;
    std::string warning;
};

// A layer named on a second line (by any path that reaches the same file, or by another name
// that opens it: no extension, the .mid) is read once: the run says so and goes on as with the
// layer named once.
TEST(ControlFiles, ALayerNamedTwiceIsReadOnceWithAWarningNamingBothLines) {
    const Rewrite polygons = [](const fs::path& d) {
        writeRainPolygons(d / "polygons.mif");
        setCommand(d / "storm.txt", "RF Interpolation Method", "Poly");
        setCommand(d / "storm.txt", "Read GIS RF Polygon", "polygons.mif");
    };
    const Rewrite triangles = [](const fs::path& d) {
        writeRainTriangles(d / "triangles.mif");
        setCommand(d / "storm.txt", "RF Interpolation Method", "TIN");
        setCommand(d / "storm.txt", "Read GIS RF Triangle", "triangles.mif");
    };
    const std::vector<RepeatCase> cases = {
        {"buildings",
         kDamages,
         {},
         "Read GIS Building == ./buildings.mif",
         "WARNING - Building layer ./buildings.mif in flood.dmg, line 9 is already named on line 4; line 4 "
         "holds."},
        {"buildings without extension",
         kDamages,
         {},
         "Read GIS Building == buildings",
         "WARNING - Building layer buildings in flood.dmg, line 9 is already named on line 4; line 4 holds."},
        {"buildings by the .mid",
         kDamages,
         {},
         "Read MI Building == Buildings.MID",
         "WARNING - Building layer Buildings.MID in flood.dmg, line 9 is already named on line 4; line 4 "
         "holds."},
        {"branches",
         kNetwork,
         {},
         "Read MI Branch == \"1d_br_creek.mif\"",
         "WARNING - Branch layer 1d_br_creek.mif in creek.egc, line 7 is already named on line 2; line 2 "
         "holds."},
        {"cross-sections",
         kNetwork,
         {},
         "Read GIS XS == ./1d_cut_creek.MIF",
         "WARNING - Cross-section layer ./1d_cut_creek.MIF in creek.egc, line 7 is already named on line 3; "
         "line "
         "3 holds."},
        {"cross-sections without extension",
         kNetwork,
         {},
         "Read GIS XS == 1d_cut_creek",
         "WARNING - Cross-section layer 1d_cut_creek in creek.egc, line 7 is already named on line 3; line 3 "
         "holds."},
        {"branches by the .mid",
         kNetwork,
         {},
         "Read MI Branch == ./1d_br_creek.mid",
         "WARNING - Branch layer ./1d_br_creek.mid in creek.egc, line 7 is already named on line 2; line 2 "
         "holds."},
        {"form losses", kNetwork,
         [](const fs::path& d) {
             writeFormLosses(d / "flc.mif", "0.5");
             setCommand(d / "creek.egc", "Read GIS FLC", "flc.mif");
         },
         "Read GIS FLC == flc.mif",
         "WARNING - FLC layer flc.mif in creek.egc, line 8 is already named on line 7; line 7 holds."},
        {"rainfall points",
         kRain,
         {},
         "Read GIS RF Points == ./gauges.mif",
         "WARNING - Rainfall points layer ./gauges.mif in storm.txt, line 12 is already named on line 5; "
         "line 5 "
         "holds."},
        {"rainfall points without extension",
         kRain,
         {},
         "Read GIS RF Points == gauges",
         "WARNING - Rainfall points layer gauges in storm.txt, line 12 is already named on line 5; line 5 "
         "holds."},
        {"rainfall points by the .mid",
         kRain,
         {},
         "Read GIS RF Points == GAUGES.mid",
         "WARNING - Rainfall points layer GAUGES.mid in storm.txt, line 12 is already named on line 5; line "
         "5 "
         "holds."},
        {"rainfall polygons by the .mid", kRain, polygons, "Read GIS RF Polygon == polygons.mid",
         "WARNING - Rainfall polygon layer polygons.mid in storm.txt, line 13 is already named on line 12; "
         "line 12 holds."},
        {"rainfall triangles without extension", kRain, triangles, "Read GIS RF Triangle == triangles",
         "WARNING - Rainfall triangle layer triangles in storm.txt, line 13 is already named on line 12; "
         "line 12 holds."},
        {"rainfall polygons", kRain, polygons, "Read GIS RF Polygon == \"polygons.mif\"",
         "WARNING - Rainfall polygon layer polygons.mif in storm.txt, line 13 is already named on line 12; "
         "line 12 "
         "holds."},
        {"rainfall triangles", kRain, triangles, "Read GIS RF Triangle == ./triangles.mif",
         "WARNING - Rainfall triangle layer ./triangles.mif in storm.txt, line 13 is already named on line "
         "12; "
         "line 12 holds."},
    };
    TempDir dir;
    int k = 0;
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran once = runIn(dir, "case" + std::to_string(++k), c.folder, c.setUp);
        const Ran twice = runIn(dir, "case" + std::to_string(++k), c.folder, [&](const fs::path& d) {
            if (c.setUp) c.setUp(d);
            const fs::path control = d / c.folder.control;
            writeFile(control.string(), readFile(control.string()) + c.added + "\n");
        });
        ASSERT_EQ(once.result.status, 0) << once.result.out;
        EXPECT_EQ(twice.result.status, 0) << twice.result.out;
        EXPECT_EQ(warningLines(twice.result.out), c.warning + "\n");
        std::string out = twice.result.out;
        const std::size_t at = out.find("\n\n" + c.warning + "\n");
        ASSERT_NE(at, std::string::npos) << out;
        out.erase(at + 1, c.warning.size() + 2);
        EXPECT_EQ(out, once.result.out);
        EXPECT_TRUE(twice.outputs == once.outputs) << twice.outputs.size() << " outputs";
    }
}

// A negative rainfall is read as it stands, as it always was, and said at the first line of the
// hyetograph that holds one.
// An input named in a control file that cannot be found names the line that names it, with the
// name as the line writes it, also when the file is opened once the whole control file is read
// (results grids, later building layers, form-loss layers) or in a later pass over it (polygons).
TEST(ControlFiles, AnInputThatCannotBeFoundNamesItsLine) {
    struct Case {
        std::string name;
        Folder folder;
        Rewrite setUp;
        std::string said;
    };
    const auto missing = [](const std::string& opened, const std::string& written, const std::string& place) {
        return "\nERROR - The input file \"" + opened + "\" cannot be found.\n   Named as \"" + written +
               "\" " + place + "\n";
    };
    const std::vector<Case> cases = {
        {"results grid", kDamages,
         [](const fs::path& d) { setCommand(d / "flood.dmg", "Read Result % 10", "levels//10yr.asc"); },
         missing("levels/10yr.asc", "levels//10yr.asc", "(line 6 of flood.dmg)")},
        {"damage curve", kDamages,
         [](const fs::path& d) { setCommand(d / "flood.dmg", "Read Curve Commercial", "commercial_v2.csv"); },
         missing("commercial_v2.csv", "commercial_v2.csv", "(line 3 of flood.dmg)")},
        {"second building layer", kDamages,
         [](const fs::path& d) {
             setCommand(d / "flood.dmg", "Read GIS Building 2", "\"more buildings.mif\"");
         },
         missing("more buildings.mif", "more buildings.mif", "(line 9 of flood.dmg)")},
        {"grid sampled", kNetwork,
         [](const fs::path& d) { setCommand(d / "creek.egc", "Read Grid Z", "dem_2m.asc"); },
         missing("dem_2m.asc", "dem_2m.asc", "(line 5 of creek.egc)")},
        {"form-loss layer", kNetwork,
         [](const fs::path& d) { setCommand(d / "creek.egc", "Read GIS FLC", "flc.mif"); },
         missing("flc.mif", "flc.mif", "(line 7 of creek.egc)")},
        {"hyetograph", kRain,
         [](const fs::path& d) {
             setCommand(d / "storm.txt", "Rainfall Hyetograph Mill_St", ".//mill_st_v2.csv");
         },
         missing("./mill_st_v2.csv", ".//mill_st_v2.csv", "(line 8 of storm.txt)")},
        {"polygon layer", kRain,
         [](const fs::path& d) {
             setCommand(d / "storm.txt", "RF Interpolation Method", "Poly");
             setCommand(d / "storm.txt", "Read GIS RF Polygon", "polygons.mif");
         },
         missing("polygons.mif", "polygons.mif", "(line 12 of storm.txt)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Ran ran = runIn(dir, "copy", c.folder, c.setUp);
        EXPECT_TRUE(endedWithError(ran.result, c.said));
    }
}

TEST(ControlFiles, ANegativeRainfallIsSaidWithItsFileAndLine) {
    TempDir dir;
    const Ran shipped = runIn(dir, "shipped", kRain, {});
    const Ran negative = runIn(dir, "negative", kRain, [](const fs::path& d) {
        replaceRow(d / "bluegum_ck_al.csv", "0.0833,", "0.0833,-0.63");
        replaceRow(d / "bluegum_ck_al.csv", "0.2500,", "0.2500,-2.19");
    });
    const std::string warning =
        "WARNING - Line 3 of bluegum_ck_al.csv holds a negative rainfall, read as it stands (later ones in "
        "the "
        "hyetograph are not said): 0.0833,-0.63";
    EXPECT_EQ(negative.result.status, 0) << negative.result.out;
    EXPECT_EQ(warningLines(negative.result.out), warning + "\n");
    std::string out = negative.result.out;
    const std::size_t at = out.find("\n\n" + warning + "\n");
    ASSERT_NE(at, std::string::npos) << out;
    out.erase(at + 1, warning.size() + 2);
    EXPECT_EQ(out, shipped.result.out);
    EXPECT_TRUE(negative.outputs.contains("storm.nc"));
    EXPECT_NE(negative.outputs.at("storm.nc"), shipped.outputs.at("storm.nc"));
}

// A line longer than the rainfall control file's lines hold is read as its first 1000 characters
// and said once, though three passes read the file: the value cut after its first number ("2",
// where the whole line would be "2" and "5") runs as the shipped file does.
TEST(ControlFiles, ALineLongerThanTheFileHoldsIsSaidOnce) {
    TempDir dir;
    const Ran shipped = runIn(dir, "shipped", kRain, {});
    const Ran longLine = runIn(dir, "long", kRain, [](const fs::path& d) {
        replaceRow(d / "storm.txt", "IDW Exponent", "IDW Exponent == 2" + std::string(1000, ' ') + "5");
    });
    const std::string warning =
        "WARNING - Line 10 of storm.txt is longer than the 1000 characters a line of the file holds: only "
        "its "
        "first 1000 are read.";
    EXPECT_EQ(longLine.result.status, 0) << longLine.result.out;
    EXPECT_EQ(warningLines(longLine.result.out), warning + "\n");
    std::string out = longLine.result.out;
    const std::size_t at = out.find("\n\n" + warning + "\n");
    ASSERT_NE(at, std::string::npos) << out;
    out.erase(at + 1, warning.size() + 2);
    EXPECT_EQ(out, shipped.result.out);
}

// The console lines of a run that name a file unit, each "Opened File Unit:" line after the line
// that names its file.
std::string unitLines(const std::string& out) {
    std::istringstream in(out);
    std::string line, before, lines;
    while (std::getline(in, line)) {
        if (line.starts_with("Opened File Unit:")) lines += before + "\n";
        if (contains(line, "File Unit:")) lines += line + "\n";
        before = line;
    }
    return lines;
}

// The command file of a network build holds its unit until the run ends, so the files after it
// get the units after it, and no line closes it: on the README's example and on a run that ends
// with an ERROR after the last line (a form-loss region without a coefficient).
TEST(ControlFiles, TheCommandFileOfANetworkBuildKeepsItsUnitUntilTheEnd) {
    const std::string readLayers =
        "Trying to open file creek.egc...OK.\n"
        "Opened File Unit:1001\n"
        "Trying to open file 1d_br_creek.mif...OK.\n"
        "Opened File Unit:1002\n"
        "...Closed File Unit:1002\n"
        "Trying to open file 1d_br_creek.mif...OK.\n"
        "Opened File Unit:1002\n"
        "Trying to open file 1d_br_creek.mid...OK.\n"
        "Opened File Unit:1003\n"
        "...Closed File Unit:1002\n"
        "...Closed File Unit:1003\n"
        "Trying to open file 1d_cut_creek.mif...OK.\n"
        "Opened File Unit:1002\n"
        "Trying to open file 1d_cut_creek.mid...OK.\n"
        "Opened File Unit:1003\n"
        "...Closed File Unit:1002\n"
        "...Closed File Unit:1003\n"
        "Trying to open file dem_5m.asc...OK.\n"
        "Opened File Unit:1002\n"
        "...Closed File Unit:1002\n";
    const std::string writeSections =
        "Trying to open file 1d_xs_creek.mif...OK.  File Unit:1002\n"
        "Trying to open file 1d_xs_creek.mid...OK.  File Unit:1003\n"
        "...Closed File Unit:1002\n"
        "...Closed File Unit:1003\n"
        "Trying to open file csv\\BG_Ck_53.1.csv...OK.  File Unit:1002\n"
        "...Closed File Unit:1002\n"
        "Trying to open file csv\\BG_Ck_133.9.csv...OK.  File Unit:1002\n"
        "...Closed File Unit:1002\n"
        "Trying to open file csv\\BG_Ck_218.2.csv...OK.  File Unit:1002\n"
        "...Closed File Unit:1002\n"
        "Trying to open file csv\\BG_Ck_301.2.csv...OK.  File Unit:1002\n"
        "...Closed File Unit:1002\n"
        "Trying to open file csv\\BG_Ck_382.8.csv...OK.  File Unit:1002\n"
        "...Closed File Unit:1002\n"
        "Trying to open file creek.egc_check.mif...OK.  File Unit:1002\n"
        "Trying to open file creek.egc_check.mid...OK.  File Unit:1003\n"
        "...Closed File Unit:1002\n"
        "...Closed File Unit:1003\n";
    TempDir dir;
    const Ran readme = runIn(dir, "readme", kNetwork, {});
    EXPECT_EQ(readme.result.status, 0) << readme.result.out;
    EXPECT_EQ(unitLines(readme.result.out), readLayers + writeSections +
                                                "Trying to open file 1d_nwk_creek.mif...OK.  File Unit:1002\n"
                                                "Trying to open file 1d_nwk_creek.mid...OK.  File Unit:1003\n"
                                                "...Closed File Unit:1002\n"
                                                "...Closed File Unit:1003\n");
    EXPECT_TRUE(contains(
        readme.result.out,
        "\nFinished processing grid.\n\nDetermining if cross-sections snap or intersect branches...\n"))
        << readme.result.out;

    const Ran failed = runIn(dir, "failed", kNetwork, [](const fs::path& d) {
        writeFormLosses(d / "flc.mif", "0");
        setCommand(d / "creek.egc", "Read GIS FLC", "flc.mif");
    });
    EXPECT_TRUE(endedWithError(failed.result, "\nERROR - No FLC value specified on region.\n"));
    EXPECT_EQ(unitLines(failed.result.out), readLayers + writeSections +
                                                "Trying to open file flc.mif...OK.\n"
                                                "Opened File Unit:1002\n"
                                                "Trying to open file flc.mid...OK.\n"
                                                "Opened File Unit:1003\n");
}

}  // namespace
}  // namespace gmtest::control_files_test
