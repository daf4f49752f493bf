// Attributes left empty, as spreadsheets and GIS tools leave them: a cleared cell of a .mid file,
// and the NULL that QGIS, GDAL and ArcGIS write into a number field of a .dbf (asterisks), made by
// ogr2ogr from the layers of examples/data. Each case runs a README command on a copy of the few
// files it needs. A NULL reads as the empty cell does in every operation: a floor level of
// -damages, for which 0 would be a floor at datum, ends the run with the attribute error naming
// the attribute, the object and the layer; the observed value of -cp is "no observed value"; where
// 0 has its meaning (a multiplier, a rainfall factor, -na's minimum level, -brkline's spacing and
// width, a branch's roughness) the run gives what a 0 in its place gives, console and outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest::empty_attributes_test {
namespace {

namespace fs = std::filesystem;

// How the example layer of a case is changed: in its .mid, `from` replaced by `to`; or, when
// `select` is given, written by ogr2ogr as the shapefile `shapefile` through that SELECT of
// SQLite (a NULL where a value is left out).
struct Change {
    std::string from, to;
    std::string shapefile, select;
    bool byGdal() const { return !select.empty(); }
};

Change midCell(const std::string& from, const std::string& to) { return {from, to, "", ""}; }
Change gdalNull(const std::string& shapefile, const std::string& select) {
    return {"", "", shapefile, select};
}

// A README command and the files of examples/data it needs.
struct Command {
    std::string folder;              // of examples/data, where the run starts ("" for the top)
    std::vector<std::string> files;  // copied from that folder
    std::string layer;               // the example layer changed (among the files)
    std::string control;             // a control file (among the files) that names the layer, or ""
    std::vector<std::string> args;   // "{layer}" stands for the layer run on
};

struct Expect {
    int status = 0;
    std::vector<std::string> printed;                        // texts the console shows
    std::vector<std::pair<std::string, std::string>> holds;  // an output and a text it holds
};

struct Case {
    std::string name;
    const Command* command;
    Change change;
    Expect expect;
    // The layer with a value in place of the empty one: the run gives the same console (its
    // folder aside) and the same outputs.
    std::optional<Change> twin;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What a run printed and wrote.
struct CaseRun {
    RunResult result;
    std::map<std::string, std::string> outputs;  // new files by name, .dbf dates cleared
};

// Copies the case's files into `dir`, changes its layer and runs the case's command there.
CaseRun runCase(const Command& c, const Change& change, const fs::path& dir) {
    const fs::path from = fs::path(dataPath("../../examples/data")) / c.folder;
    for (const std::string& name : c.files) {
        fs::create_directories((dir / name).parent_path());
        fs::copy_file(from / name, dir / name);
    }
    std::string layer = c.layer;
    if (change.byGdal()) {
        const RunResult made = runProgram(
            toolPath("ogr2ogr"),
            {"-f", "ESRI Shapefile", change.shapefile, c.layer, "-dialect", "SQLite", "-sql", change.select},
            dir.string(), 60);
        EXPECT_EQ(made.status, 0) << made.out;
        layer = change.shapefile;
    } else {
        const std::string mid = (dir / fs::path(c.layer).replace_extension(".mid")).string();
        const std::string text = readFile(mid);
        EXPECT_NE(text.find(change.from), std::string::npos) << change.from;
        writeFile(mid, replaced(text, change.from, change.to));
    }
    if (!c.control.empty()) {
        const std::string control = (dir / c.control).string();
        writeFile(control, replaced(readFile(control), "== " + c.layer, "== " + layer));
    }
    const std::map<std::string, std::string> before = filesUnder(dir);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(replaced(a, "{layer}", layer));
    CaseRun run;
    run.result = runGridmorph(args, dir.string(), 60);
    run.result.out = replaced(run.result.out, dir.string(), "<folder>");
    for (auto& [name, bytes] : filesUnder(dir)) {
        if (before.count(name) > 0) continue;
        // A .dbf header holds the day it was written.
        if (fs::path(name).extension() == ".dbf" && bytes.size() > 3) bytes.replace(1, 3, 3, '\0');
        run.outputs[name] = bytes;
    }
    return run;
}

class EmptyAttribute : public ::testing::TestWithParam<Case> {};

TEST_P(EmptyAttribute, ReadsAsTheEmptyCellDoes) {
    const Case& c = GetParam();
    if ((c.change.byGdal() || (c.twin && c.twin->byGdal())) && !haveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL/OGR (ogr2ogr) is not installed: it writes the shapefile with a NULL";
    TempDir dir;
    const Expect& expect = c.expect;
    const CaseRun run = runCase(*c.command, c.change, dir.path() / "case");
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.result.status, expect.status) << run.result.out;
    for (const std::string& text : expect.printed)
        EXPECT_TRUE(contains(run.result.out, text)) << text << "\n" << run.result.out;
    if (expect.status != 0) {
        for (const auto& [name, bytes] : run.outputs) ADD_FAILURE() << "a failed run left " << name;
    } else {
        EXPECT_FALSE(run.outputs.empty()) << run.result.out;
    }
    for (const auto& [name, text] : expect.holds) {
        const auto output = run.outputs.find(name);
        if (output == run.outputs.end()) {
            ADD_FAILURE() << "no " << name;
            continue;
        }
        EXPECT_TRUE(contains(output->second, text)) << name << " holds no " << text << "\n" << output->second;
    }
    if (!c.twin) return;
    const CaseRun twin = runCase(*c.command, *c.twin, dir.path() / "twin");
    EXPECT_EQ(run.result.status, twin.result.status);
    EXPECT_EQ(run.result.out, twin.result.out);
    EXPECT_EQ(run.outputs.size(), twin.outputs.size());
    for (const auto& [name, bytes] : twin.outputs) {
        const auto output = run.outputs.find(name);
        EXPECT_TRUE(output != run.outputs.end() && output->second == bytes)
            << name << " differs from the twin's";
    }
}

const Command kDamages{"damages",
                       {"buildings.mif", "buildings.mid", "residential.csv", "commercial.csv", "flood.dmg",
                        "levels_10yr_5m.asc", "levels_50yr_5m.asc", "levels_100yr_5m.asc"},
                       "buildings.mif",
                       "flood.dmg",
                       {"-b", "-damages", "flood.dmg"}};
const Command kCalibration{
    "",
    {"flood_marks.mif", "flood_marks.mid", "cp_thresholds.csv", "results_h.asc"},
    "flood_marks.mif",
    "",
    {"-b", "-cp", "{layer}", "-cpsd40", "-cpmm40", "-config", "cp_thresholds.csv", "results_h.asc"}};
const Command kRainfall{
    "rain",
    {"storm.txt", "gauges.mif", "gauges.mid", "bluegum_ck_al.csv", "ridge_rd.csv", "mill_st.csv"},
    "gauges.mif",
    "storm.txt",
    {"-b", "-rf", "storm.txt"}};
const Command kStorage{
    "",
    {"storage_areas.shp", "storage_areas.shx", "storage_areas.dbf", "storage_areas.prj", "grids/dem_5m.asc"},
    "storage_areas.shp",
    "",
    {"-b", "-na", "{layer}", "grids/dem_5m.asc"}};
const Command kBreaklines{
    "",
    {"2d_zsh_M01_L.shp", "2d_zsh_M01_L.shx", "2d_zsh_M01_L.dbf", "2d_zsh_M01_L.prj", "dem.flt", "dem.hdr"},
    "2d_zsh_M01_L.shp",
    "",
    {"-b", "-brkline", "{layer}", "dem.flt", "-check"}};
const Command kCreek{
    "network",
    {"creek.egc", "1d_br_creek.mif", "1d_br_creek.mid", "1d_cut_creek.mif", "1d_cut_creek.mid", "dem_5m.asc"},
    "1d_br_creek.mif",
    "",
    {"-b", "-egc", "creek.egc"}};

const std::string kAttributeError = "\nERROR - Extracting attribute data for GIS object.  Data: \n\n";
const std::string kNoObserved =
    "\nWARNING - Calibration point \"FM2 footbridge\" (object 2) has no observed value: its difference is "
    "left at 99999.\n";
const std::string kNoObservedRow = "\"FM2 footbridge\",99999.000,   22.195,99999.000,   11.830,";
const std::string kR02 = "\"Residential\",\"R02\",22.14,1.,39927.,58900.,65650.,4576.\n";

// The buildings that are polygons (a shapefile holds one kind), R02's floor level or multiplier
// given by `ffl` and `mult`.
std::string buildingsSelect(const std::string& ffl, const std::string& mult) {
    return "SELECT Type, ID, " + ffl + " AS FFL, " + mult +
           " AS Mult, GEOMETRY FROM buildings WHERE ST_GeometryType(GEOMETRY) LIKE '%POLYGON%'";
}
const std::string kFlood =
    "SELECT CASE WHEN Label LIKE 'FM2%' THEN NULL ELSE Level END AS Level, Label, GEOMETRY FROM flood_marks";
std::string gaugesSelect(const std::string& value) {
    return "SELECT Name, CASE WHEN Name = 'Mill_St' THEN " + value +
           " ELSE F1 END AS F1, F2, GEOMETRY FROM gauges";
}
std::string storageSelect(const std::string& value) {
    return "SELECT ID, Type, Ignore, Text1, Text2, Text3, Text4, Text5, Text6, Number1, Number2, CASE WHEN "
           "ID = 'na_basin.csv' THEN " +
           value + " ELSE Min_Level END AS Min_Level, GEOMETRY FROM storage_areas";
}
// The breaklines with line 1's dZ and width given by `value`; the line that has them set comes
// first, for OGR takes the type of a field made by an expression from the first row.
std::string breaklineSelect(const std::string& value) {
    return "SELECT Z, CASE WHEN dZ = 10 THEN " + value + " ELSE dZ END AS dZ, CASE WHEN Width = 10 THEN " +
           value + " ELSE Width END AS Width, Shape_Opti, GEOMETRY FROM \"2d_zsh_M01_L\" ORDER BY ROWID DESC";
}

const Case kCases[] = {
    // A floor level left out: no level to compare water with (0 m would flood the building at
    // every AEP).
    {"DamagesFloorLevelLeftEmptyInTheMid",
     &kDamages,
     midCell("\"R02\",22.14,", "\"R02\",,"),
     {1,
      {kAttributeError + "\"Residential\",\"R02\",,1\n\n   In attribute 3 \"FFL\" of object 2 of GIS layer: "
                         "buildings.mif\n"},
      {}},
     std::nullopt},
    {"DamagesFloorLevelNullInAShapefile",
     &kDamages,
     gdalNull("b.shp", buildingsSelect("CASE WHEN ID = 'R02' THEN NULL ELSE FFL END", "Mult")),
     {1,
      {kAttributeError + "\"Residential\",\"R02\",,",
       "\n   In attribute 3 \"FFL\" of object 2 of GIS layer: b.shp\n"},
      {}},
     std::nullopt},
    // An observed value left out: the point gets no difference, with its warning.
    {"CalibrationObservedLeftEmptyInTheMid",
     &kCalibration,
     midCell("21.995,", ","),
     {0, {kNoObserved}, {{"flood_marks.csv", kNoObservedRow}}},
     std::nullopt},
    {"CalibrationObservedNullInAShapefile",
     &kCalibration,
     gdalNull("fm.shp", kFlood),
     {0, {kNoObserved}, {{"fm.csv", kNoObservedRow}}},
     std::nullopt},
    // A multiplier left out counts as 1, as 0 does.
    {"DamagesMultiplierLeftEmptyInTheMid",
     &kDamages,
     midCell("\"R02\",22.14,1", "\"R02\",22.14,"),
     {0, {}, {{"buildings_Damages.csv", kR02}}},
     midCell("\"R02\",22.14,1", "\"R02\",22.14,0")},
    {"DamagesMultiplierNullInAShapefile",
     &kDamages,
     gdalNull("b.shp", buildingsSelect("FFL", "CASE WHEN ID = 'R02' THEN NULL ELSE Mult END")),
     {0, {}, {{"b_Damages.csv", kR02}}},
     std::nullopt},
    // A rainfall factor left out is 1, with the warning a factor of 0 gets.
    {"RainfallFactorNullInAShapefile",
     &kRainfall,
     gdalNull("g.shp", gaugesSelect("NULL")),
     {0, {"\nWARNING - F1 rainfall factor of 0 set to 1. RF Name: Mill_St\n"}, {}},
     gdalNull("g.shp", gaugesSelect("0"))},
    // -na's minimum level left out: no minimum of the user's.
    {"StorageMinimumLevelNullInAShapefile",
     &kStorage,
     gdalNull("sa.shp", storageSelect("NULL")),
     {},
     gdalNull("sa.shp", storageSelect("0"))},
    // -brkline's spacing and width left out: no points inserted, the cell of each vertex.
    {"BreaklineSpacingAndWidthNullInAShapefile",
     &kBreaklines,
     gdalNull("z_L.shp", breaklineSelect("NULL")),
     {},
     gdalNull("z_L.shp", breaklineSelect("0"))},
    // A branch's roughness left out (on its first line: no line before gives it) is 1, with the
    // warning a roughness of 0 gets.
    {"BranchRoughnessLeftEmptyInTheMid",
     &kCreek,
     midCell("\"BG_Ck\",0.045,", "\"BG_Ck\",,"),
     {0, {"\nWARNING - Branch Roughness less than or equal to 0 setting to 1.\n"}, {}},
     midCell("\"BG_Ck\",0.045,", "\"BG_Ck\",0,")},
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, EmptyAttribute, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace gmtest::empty_attributes_test
