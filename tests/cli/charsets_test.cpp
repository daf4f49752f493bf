// Layers whose text is not ASCII, as GDAL/OGR writes them from copies of examples/data: a MIF of
// UTF-8 text ("Neutral", ogr2ogr's default), a MIF in Windows-1252 ("WindowsLatin1") and a
// shapefile with a .cpg (-lco ENCODING=CP1252). Every operation that writes a layer from such
// text declares the input's character set in its output, so OGR, as an independent reader,
// shows the text right ("Brücke", never "BrÃ¼cke"); every name made from such text is UTF-8. A
// shapefile written from text that declares no set keeps no .cpg an earlier run left.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/parts.h"
#include "support/testutil.h"

namespace gmtest::charsets_test {
namespace {

namespace fs = std::filesystem;

enum class Form { neutralMif, latin1Mif, cp1252Shapefile };

// A copy of an example layer as OGR writes it in `form`, one text value replaced: `from` by `to`
// (given in UTF-8; OGR writes it in the form's character set).
struct LayerCopy {
    std::string example;  // under examples/data
    std::string copy;     // in the run's copy of examples/data (an example of that name is replaced)
    Form form;
    std::string from, to;
};

bool ogr(const std::vector<std::string>& args, const fs::path& dir) {
    const RunResult r = runProgram(toolPath("ogr2ogr"), args, dir.string(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0;
}

// Through a MIF of UTF-8 text, whose .mid the value is replaced in, to the form asked for.
bool makeCopy(const fs::path& data, const LayerCopy& c) {
    const fs::path work = data / "ogr_work";
    fs::remove_all(work);
    fs::create_directories(work);
    if (!ogr({"-f", "MapInfo File", (work / "utf8.mif").string(), (data / c.example).string()}, data))
        return false;
    std::string mid = readFile((work / "utf8.mid").string());
    const std::size_t at = mid.find(c.from);
    EXPECT_NE(at, std::string::npos) << c.from << " in " << c.example;
    if (at == std::string::npos) return false;
    writeFile((work / "utf8.mid").string(), mid.replace(at, c.from.size(), c.to));
    const fs::path target = data / c.copy;
    for (const char* ext : {".mif", ".mid", ".shp", ".shx", ".dbf", ".prj", ".cpg"})
        fs::remove(fs::path(target).replace_extension(ext));
    std::vector<std::string> args;
    if (c.form == Form::cp1252Shapefile) {
        args = {"-f", "ESRI Shapefile", "-lco", "ENCODING=CP1252"};
    } else {
        args = {"-f", "MapInfo File"};
        if (c.form == Form::latin1Mif) args.insert(args.end(), {"-lco", "ENCODING=CP1252"});
    }
    args.insert(args.end(), {target.string(), (work / "utf8.mif").string()});
    const bool made = ogr(args, data);
    fs::remove_all(work);
    return made;
}

struct Case {
    std::string what;
    std::vector<LayerCopy> layers;
    std::string folder;  // of the copy, where the run starts
    std::vector<std::string> args;
    // Each output's declaration: a .mif's Charset line, a .cpg's contents ("" for no .cpg).
    std::vector<std::pair<std::string, std::string>> declared;
    // A layer written and a text OGR must show in it.
    std::vector<std::pair<std::string, std::string>> shows;
    // Outputs named from the text: a file or folder whose path begins so must be there.
    std::vector<std::string> named;
    std::string console;  // a line the run prints
};

// Its cases shared out to parts (support/parts.h).
class CharsetsOfOutputs : public ::testing::TestWithParam<Part> {};

TEST_P(CharsetsOfOutputs, OutputsOfLayersAsOgrWritesThemDeclareTheirSetAndNameInUtf8) {
    if (!haveTool("ogr2ogr") || !haveTool("ogrinfo")) GTEST_SKIP() << "GDAL/OGR is not installed";
    const LayerCopy marksNeutral{"flood_marks.mif", "marks.mif", Form::neutralMif, "FM2 footbridge",
                                 "FM2 Br\u00fccke"};
    const LayerCopy marksShp{"flood_marks.mif", "marks.shp", Form::cp1252Shapefile, "FM2 footbridge",
                             "FM2 Br\u00fccke"};
    const std::string cp = "-cpsd40";
    const std::vector<Case> cases = {
        {"calibration points from a MIF of UTF-8 text",
         {marksNeutral},
         "",
         {"-b", "-cp", "marks.mif", cp, "results_h.asc"},
         {{"marks_Res.mif", "Charset \"Neutral\""}, {"marks_Cn.mif", "Charset \"WindowsLatin1\""}},
         {{"marks_Res.mif", "Label (String) = FM2 Br\u00fccke"}},
         {},
         ""},
        {"calibration points from a MIF of UTF-8 text into a shapefile",
         {marksNeutral},
         "",
         {"-b", "-cp", "marks.mif", cp, "-out", "res.shp", "results_h.asc"},
         {{"res_P.cpg", "UTF-8"}, {"res_Cn_L.cpg", ""}},
         {{"res_P.shp", "Label (String) = FM2 Br\u00fccke"}},
         {},
         ""},
        {"calibration points from a shapefile with a .cpg",
         {marksShp},
         "",
         {"-b", "-cp", "marks.shp", cp, "results_h.asc"},
         {{"marks_Res_P.cpg", "CP1252"}},
         {{"marks_Res_P.shp", "Label (String) = FM2 Br\u00fccke"}},
         {},
         ""},
        {"calibration points from a shapefile with a .cpg into a MIF",
         {marksShp},
         "",
         {"-b", "-cp", "marks.shp", cp, "-out", "res.mif", "results_h.asc"},
         {{"res.mif", "Charset \"WindowsLatin1\""}},
         {{"res.mif", "Label (String) = FM2 Br\u00fccke"}},
         {},
         ""},
        {"trimming to a region named in Windows-1252",
         {{"areas.mif", "areas.mif", Form::latin1Mif, "upper", "\u00dcberflutung"}},
         "",
         {"-b", "-trim", "areas.mif", "depth.asc"},
         {},
         {},
         {"\u00dcberflutung_depth.asc"},
         "Writing output to: \u00dcberflutung_depth"},
        {"trimming to a region named in UTF-8",
         {{"areas.mif", "areas.mif", Form::neutralMif, "upper", "\u00dcberflutung"}},
         "",
         {"-b", "-trim", "areas.mif", "depth.asc"},
         {},
         {},
         {"\u00dcberflutung_depth.asc"},
         ""},
        {"elevation-area tables named in Windows-1252",
         {{"storage_areas.shp", "areas_cp.shp", Form::cp1252Shapefile, "na_wetland.csv", "S\u00fcd.csv"}},
         "",
         {"-b", "-na", "areas_cp.shp", "grids/dem_5m.asc"},
         {},
         {},
         {"S\u00fcd.csv"},
         "Writing nodal-area data to: S\u00fcd.csv"},
        {"long profiles labelled in Windows-1252",
         {{"rivers.shp", "rivers.shp", Form::cp1252Shapefile, "North_Drain", "N\u00f6rd_Drain"}},
         "",
         {"-b", "-lp", "rivers.shp", "grids/dem_5m.asc", "-lpmd10", "-cpsd20", "-check"},
         {{"rivers_LP_check_L.cpg", "CP1252"}, {"rivers_LP_check_P.cpg", "CP1252"}},
         {{"rivers_LP_check_L.shp", "Label (String) = N\u00f6rd_Drain"}},
         {"rivers_N\u00f6rd_Drain.csv"},
         "Allocate memory for processing of LP line: N\u00f6rd_Drain"},
        {"breaklines whose options are in Windows-1252",
         {{"2d_zsh_M01_L.shp", "2d_zsh_M01_L.shp", Form::cp1252Shapefile, "Max", "Max B\u00f6"}},
         "",
         {"-b", "-brkline", "2d_zsh_M01_L.shp", "dem.flt", "-check"},
         {{"2d_zsh_M01_brkline_P.cpg", "CP1252"}, {"2d_zsh_M01_check_R.cpg", "CP1252"}},
         {{"2d_zsh_M01_brkline_L.shp", "Options (String) = Max B\u00f6"}},
         {},
         ""},
        {"cross-sections and network from shapefiles with a .cpg",
         {{"1d_br_reach.shp", "1d_br_bach.shp", Form::cp1252Shapefile, "Reach", "B\u00e4ch"},
          {"1d_cut_reach.shp", "1d_cut_bach.shp", Form::cp1252Shapefile, "T", "T"}},
         "",
         {"-b", "-xs", "1d_cut_bach.shp", "-branch", "1d_br_bach.shp", "grids/dem_5m.asc"},
         {{"1d_xs_bach_L.cpg", "CP1252"}, {"1d_nwk_bach_L.cpg", "CP1252"}},
         {{"1d_xs_bach_L.shp", "Source (String) = csv\\B\u00e4ch_"}, {"1d_nwk_bach_L.shp", "B\u00e4ch"}},
         {"csv/B\u00e4ch_"},
         ""},
        {"network build from a branch layer in Windows-1252 and cut lines in UTF-8",
         {{"network/1d_br_creek.mif", "network/1d_br_creek.mif", Form::latin1Mif, "BG_Ck", "B\u00e4ch"},
          {"network/1d_cut_creek.mif", "network/1d_cut_creek.mif", Form::neutralMif, "T", "T"}},
         "network",
         {"-b", "-egc", "creek.egc"},
         {{"network/1d_xs_creek.mif", "Charset \"Neutral\""},
          {"network/1d_nwk_creek.mif", "Charset \"WindowsLatin1\""},
          {"network/creek.egc_check.mif", "Charset \"Neutral\""}},
         {{"network/1d_nwk_creek.mif", "B\u00e4ch"}},
         {"network/csv/B\u00e4ch_"},
         ""},
        {"damages from buildings in UTF-8",
         {{"damages/buildings.mif", "damages/buildings.mif", Form::neutralMif, "R01", "\u00c401"}},
         "damages",
         {"-b", "-damages", "flood.dmg"},
         {{"damages/buildings_Damages.mif", "Charset \"Neutral\""}},
         {{"damages/buildings_Damages.mif", "Prop_ID (String) = \u00c401"}},
         {},
         ""},
    };
    for (const Case& c : casesOf(cases, GetParam())) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path data = dir.path() / "data";
        fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
        bool made = true;
        for (const LayerCopy& layer : c.layers) made = made && makeCopy(data, layer);
        if (!made) continue;
        const RunResult r = runGridmorph(c.args, (data / c.folder).string(), 60);
        ASSERT_EQ(r.status, 0) << r.out;
        if (!c.console.empty()) {
            EXPECT_TRUE(contains(r.out, "\n" + c.console + "\n")) << r.out;
        }
        for (const auto& [file, declaration] : c.declared) {
            const fs::path path = data / file;
            if (path.extension() == ".mif") {
                EXPECT_TRUE(contains(readFile(path.string()), "Version 300\n" + declaration + "\n")) << file;
            } else if (declaration.empty()) {
                EXPECT_FALSE(fs::exists(path)) << file;
            } else {
                EXPECT_EQ(readFile(path.string()), declaration) << file;
            }
        }
        for (const auto& [file, text] : c.shows) {
            const RunResult read = runProgram(toolPath("ogrinfo"), {"-ro", "-al", file}, data.string(), 60);
            EXPECT_TRUE(contains(read.out, text)) << file << "\n" << read.out;
            EXPECT_FALSE(contains(read.out, "\u00c3")) << file << "\n" << read.out;  // as in "BrÃ¼cke"
        }
        for (const std::string& start : c.named) {
            bool found = false;
            for (const auto& entry : fs::recursive_directory_iterator(data))
                found = found || fs::relative(entry.path(), data).string().starts_with(start);
            EXPECT_TRUE(found) << start;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Charsets, CharsetsOfOutputs, parts(5), partName);

// A copy of an example layer in a set OGR may not write: through a MIF of UTF-8 text, values
// replaced, then either written by OGR with `ogr` (such as a shapefile in a given ENCODING) or,
// with `charset`, kept as a MIF whose Charset line becomes `charset` and whose .mid iconv recodes
// into `recode`. A `cpg` of "-" removes the copy's .cpg, any other replaces it; a `languageDriver`
// of 0 or more goes into byte 29 of its .dbf.
struct SetCopy {
    std::string example;
    std::string copy;
    std::vector<std::pair<std::string, std::string>> replaced;  // in UTF-8
    std::vector<std::string> ogr = {};
    std::string charset = {};
    std::string recode = {};
    std::string cpg = {};
    int languageDriver = -1;
};

bool makeSetCopy(const fs::path& data, const SetCopy& c) {
    const fs::path work = data / "set_work";
    fs::remove_all(work);
    fs::create_directories(work);
    if (!ogr({"-f", "MapInfo File", (work / "utf8.mif").string(), (data / c.example).string()}, data))
        return false;
    std::string mid = readFile((work / "utf8.mid").string());
    for (const auto& [from, to] : c.replaced) {
        const std::size_t at = mid.find(from);
        EXPECT_NE(at, std::string::npos) << from << " in " << c.example;
        if (at == std::string::npos) return false;
        mid.replace(at, from.size(), to);
    }
    writeFile((work / "utf8.mid").string(), mid);
    const fs::path target = data / c.copy;
    for (const char* ext : {".mif", ".mid", ".shp", ".shx", ".dbf", ".prj", ".cpg"})
        fs::remove(fs::path(target).replace_extension(ext));
    if (c.charset.empty()) {
        std::vector<std::string> args = c.ogr;
        args.insert(args.end(), {target.string(), (work / "utf8.mif").string()});
        if (!ogr(args, data)) return false;
    } else {
        std::string mif = readFile((work / "utf8.mif").string());
        const std::size_t at = mif.find("Charset \"Neutral\"");
        EXPECT_NE(at, std::string::npos) << mif;
        if (at == std::string::npos) return false;
        writeFile(fs::path(target).replace_extension(".mif").string(),
                  mif.replace(at, 17, "Charset \"" + c.charset + "\""));
        const RunResult recoded =
            runProgram(toolPath("iconv"), {"-f", "UTF-8", "-t", c.recode, "utf8.mid"}, work.string(), 60);
        EXPECT_EQ(recoded.status, 0) << recoded.out;
        writeFile(fs::path(target).replace_extension(".mid").string(), recoded.out);
    }
    const std::string cpg = fs::path(target).replace_extension(".cpg").string();
    if (c.cpg == "-") fs::remove(cpg);
    if (!c.cpg.empty() && c.cpg != "-") writeFile(cpg, c.cpg);
    if (c.languageDriver >= 0) {
        const std::string dbfName = fs::path(target).replace_extension(".dbf").string();
        std::string dbf = readFile(dbfName);
        dbf[29] = static_cast<char>(c.languageDriver);
        writeFile(dbfName, dbf);
    }
    fs::remove_all(work);
    return true;
}

TEST(Charsets, EverySetALayerDeclaresIsReadAndNamesComeOutWhole) {
    if (!haveTool("ogr2ogr") || !haveTool("ogrinfo") || !haveTool("iconv"))
        GTEST_SKIP() << "GDAL/OGR or iconv is not installed";
    const std::string alef = "\u05d0\u05d6\u05d5\u05e8 \u05d0",
                      bet = "\u05d0\u05d6\u05d5\u05e8 \u05d1";  // אזור א, אזור ב
    const std::string river = "\u0420\u0435\u043a\u0430 \u0421\u0435\u0432\u0435\u0440";  // Река Север
    std::string e30;
    for (int k = 0; k < 30; ++k) e30 += "\u00e9";
    const std::string e12 = e30.substr(0, 24), e20 = e30.substr(0, 40);
    std::string zh12, zh20;  // 中 twelve and twenty times
    for (int k = 0; k < 20; ++k) (k < 12 ? zh12 : zh20) += "\u4e2d";
    zh20 = zh12 + zh20;
    std::string gbk12;  // zh12 in GBK
    for (int k = 0; k < 12; ++k) gbk12 += "\xd6\xd0";
    // The rivers with the label North_Drain replaced, as OGR writes them in `encoding`, with a
    // .cpg of `cpg` ("": as OGR writes it, "-": none) and a language driver.
    auto rivers = [](const std::string& label, const std::string& encoding, const std::string& cpg,
                     int languageDriver = -1) {
        return SetCopy{"rivers.shp",
                       "rivers.shp",
                       {{"North_Drain", label}},
                       {"-f", "ESRI Shapefile", "-lco", "ENCODING=" + encoding},
                       "",
                       "",
                       cpg,
                       languageDriver};
    };
    // The regions, the first named `name`, in a MIF declaring `charset` whose .mid is in `recode`.
    auto areas = [](const std::string& name, const std::string& charset, const std::string& recode) {
        return SetCopy{"areas.mif", "areas.mif", {{"upper", name}}, {}, charset, recode};
    };
    // The flood marks, FM2's label `label`, as a MIF declaring `charset` whose .mid is in `recode`:
    // the Label field is 30 bytes wide in a .dbf.
    auto marks = [](const std::string& label, const std::string& charset, const std::string& recode) {
        return SetCopy{"flood_marks.mif", "marks.mif", {{"FM2 footbridge", label}}, {}, charset, recode};
    };
    const std::vector<std::string> cp = {"-b", "-cp", "marks.mif", "-cpsd40", "-out"};
    auto lp = [](std::vector<std::string> more) {
        std::vector<std::string> args = {"-b", "-lp", "rivers.shp", "grids/dem_5m.asc", "-lpmd10", "-cpsd20"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct SetCase {
        std::string what;
        std::vector<SetCopy> layers;
        std::vector<std::string> args;
        std::vector<std::string> named;    // outputs that must be there, by their whole names
        std::vector<std::string> console;  // lines the run prints
        std::string notSaid;               // a text the run must not print
        // Each output's declaration: a .mif's Charset line, a .cpg's contents.
        std::vector<std::pair<std::string, std::string>> declared = {};
        std::vector<std::pair<std::string, std::string>> shows = {};  // a layer and a text OGR shows
        std::vector<std::pair<std::string, std::string>> holds = {};  // a file and bytes it holds
    };
    const std::vector<SetCase> cases = {
        {"regions named in Windows-1255, whose last letters a converter holds back",
         {{"areas.mif",
           "areas.mif",
           {{"upper", alef}, {"lower", bet}},
           {"-f", "MapInfo File", "-lco", "ENCODING=CP1255"}}},
         {"-b", "-trim", "areas.mif", "depth.asc", "velocity.asc", "-flt"},
         {alef + "_depth.flt", bet + "_depth.flt", alef + "_velocity.flt", bet + "_velocity.flt"},
         {"Writing output to: " + bet + "_depth"},
         "repeats an earlier output"},
        {"a line labelled through a .cpg of 1258",
         {rivers("S\u00f4ng \u0110\u00e0", "CP1258", "1258")},
         lp({}),
         {"rivers_S\u00f4ng \u0110\u00e0.csv"},
         {"Allocate memory for processing of LP line: S\u00f4ng \u0110\u00e0"},
         "WARNING"},
        {"a table name in UTF-8 longer than its field in bytes",
         {{"storage_areas.shp",
           "areas_u.mif",
           {{"na_wetland.csv", "na_" + e30 + ".csv"}},
           {"-f", "MapInfo File"}}},
         {"-b", "-na", "areas_u.mif", "grids/dem_5m.asc"},
         {"na_" + e30 + ".csv"},
         {"Writing nodal-area data to: na_" + e30 + ".csv"},
         "\u00c3"},
        {"regions of a MIF in WindowsThai",
         {areas("\u0e1a\u0e19", "WindowsThai", "CP874")},
         {"-b", "-trim", "areas.mif", "depth.asc"},
         {"\u0e1a\u0e19_depth.asc"},
         {"Writing output to: \u0e1a\u0e19_depth"},
         "WARNING"},
        {"regions of a MIF whose Charset the program does not know",
         {areas("\u0420\u0435\u043a\u0430", "WindowsCyrilic", "CP1251")},
         {"-b", "-trim", "areas.mif", "depth.asc"},
         {"\u00d0\u00e5\u00ea\u00e0_depth.asc"},
         {"WARNING - No converter for the character set \"WindowsCyrilic\" of areas.mif: names made from its "
          "text are read as Windows-1252."},
         ""},
        {"a line labelled in Windows-1251 by the .dbf's language driver",
         {rivers(river, "CP1251", "-", 0xC9)},
         lp({"-check"}),
         {"rivers_" + river + ".csv"},
         {"Allocate memory for processing of LP line: " + river},
         "WARNING",
         {{"rivers_LP_check_L.cpg", "1251"}},
         {{"rivers_LP_check_L.shp", "Label (String) = " + river}}},
        {"a MIF written from text whose language driver says Windows-1251",
         {rivers(river, "CP1251", "-", 0xC9)},
         lp({"-check", "-out", "res.mif"}),
         {"res_" + river + ".csv"},
         {},
         "WARNING",
         {{"res.mif", "Charset \"WindowsCyrillic\""}},
         {{"res.mif", "Label (String) = " + river}}},
        {"a MIF written from text in Big5",
         {rivers("\u4e2d\u6587", "BIG5", "Big5")},
         lp({"-check", "-out", "res.mif"}),
         {"res_\u4e2d\u6587.csv"},
         {},
         "WARNING",
         {{"res.mif", "Charset \"WindowsTradChinese\""}},
         {{"res.mif", "Label (String) = \u4e2d\u6587"}}},
        {"a MIF written from text in KOI8-R, which MapInfo has no name for",
         {rivers(river, "KOI8-R", "KOI8-R")},
         lp({"-check", "-out", "res.mif"}),
         {"res_" + river + ".csv"},
         {"WARNING - The Charset line of res.mif says \"WindowsLatin1\", not the set of its text (\"KOI8-R\" "
          "of "
          "rivers.cpg): MapInfo has no name for that set."},
         "",
         {{"res.mif", "Charset \"WindowsLatin1\""}}},
        // A .dbf field holds so many bytes: a label longer is cut between two letters, never in one.
        {"a label in UTF-8 longer than its .dbf field in bytes",
         {marks("FM2 x" + e20, "Neutral", "UTF-8")},
         {cp[0], cp[1], cp[2], cp[3], cp[4], "res.shp", "results_h.asc"},
         {"res_P.shp"},
         {},
         "\u00c3",
         {{"res_P.cpg", "UTF-8"}},
         {{"res_P.shp", "Label (String) = FM2 x" + e12 + "\n"}}},
        {"a label in GBK longer than its .dbf field in bytes",
         {marks("FM2 x" + zh20, "WindowsSimpChinese", "GBK")},
         {cp[0], cp[1], cp[2], cp[3], cp[4], "res.shp", "results_h.asc"},
         {"res_P.shp"},
         {},
         "WARNING - No",
         {{"res_P.cpg", "936"}},
         {{"res_P.shp", "Label (String) = FM2 x" + zh12 + "\n"}},
         // OGR passes over a split letter at a value's end: the field holds the twelve and a blank.
         {{"res_P.dbf", "FM2 x" + gbk12 + " "}}},
        {"a MIF keeps a label longer than its field whole",
         {marks("FM2 x" + e20, "Neutral", "UTF-8")},
         {cp[0], cp[1], cp[2], cp[3], cp[4], "res.mif", "results_h.asc"},
         {"res.mif"},
         {},
         "",
         {{"res.mif", "Charset \"Neutral\""}},
         {{"res.mif", "Label (String) = FM2 x" + e20 + "\n"}}},
        // A set without a .cpg form: each shapefile says it declares no set.
        {"shapefiles written from text in a set no .cpg names",
         {{"rivers.shp", "riv.mif", {{"North_Drain", "N\u00f6rd_Drain"}}, {}, "FOO", "CP1252"}},
         {"-b", "-lp", "riv.mif", "grids/dem_5m.asc", "-lpmd10", "-cpsd20", "-check", "-out", "res.shp"},
         {"res_N\u00f6rd_Drain.csv"},
         {"WARNING - No .cpg is written for res_P.shp to declare the set of its text (\"FOO\" of riv.mif): a "
          ".cpg has no name for that set.",
          "WARNING - No .cpg is written for res_L.shp to declare the set of its text (\"FOO\" of riv.mif): a "
          ".cpg has no name for that set."},
         "",
         {{"res_P.cpg", ""}, {"res_L.cpg", ""}}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path data = dir.path() / "data";
        fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
        bool made = true;
        for (const SetCopy& layer : c.layers) made = made && makeSetCopy(data, layer);
        if (!made) continue;
        const RunResult r = runGridmorph(c.args, data.string(), 60);
        ASSERT_EQ(r.status, 0) << r.out;
        for (const std::string& line : c.console) EXPECT_TRUE(contains(r.out, "\n" + line + "\n")) << r.out;
        if (!c.notSaid.empty()) {
            // A MIF written from a shapefile says that its projection is not carried: no word on
            // a character set.
            std::string said = r.out;
            const std::string projection = "\nWARNING - The MIF layer \"res.mif\" carries no projection";
            if (const std::size_t at = said.find(projection); at != std::string::npos)
                said.erase(at, said.find('\n', at + 1) - at);
            EXPECT_FALSE(contains(said, c.notSaid)) << r.out;
        }
        for (const std::string& name : c.named) EXPECT_TRUE(fs::exists(data / name)) << name;
        for (const auto& [file, declaration] : c.declared) {
            if (declaration.empty()) {  // no .cpg
                EXPECT_FALSE(fs::exists(data / file)) << file;
                continue;
            }
            const std::string text = readFile((data / file).string());
            if (fs::path(file).extension() == ".mif") {
                EXPECT_TRUE(contains(text, "Version 300\n" + declaration + "\n")) << file;
            } else {
                EXPECT_EQ(text, declaration) << file;
            }
        }
        for (const auto& [file, text] : c.shows) {
            const RunResult read = runProgram(toolPath("ogrinfo"), {"-ro", "-al", file}, data.string(), 60);
            EXPECT_TRUE(contains(read.out, text)) << file << "\n" << read.out;
        }
        for (const auto& [file, bytes] : c.holds)
            EXPECT_TRUE(contains(readFile((data / file).string()), bytes)) << file;
    }
}

// The .cpg files in a folder, by name, with their contents.
std::map<std::string, std::string> codePageFiles(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".cpg") found[entry.path().filename().string()] = readFile(entry.path().string());
    }
    return found;
}

TEST(Charsets, AShapefileWrittenOverAnEarlierOneKeepsNoCpgItsInputDoesNotDeclare) {
    // Earlier .cpg files beside the outputs (by their names and in another case) declare UTF-8.
    // A layer from shapefiles that declare no set has none after the run; a layer from a MIF that
    // declares Windows-1252 has its own.
    struct EarlierCpgCase {
        std::string what;
        std::vector<std::string> args;
        std::vector<std::string> earlier;          // .cpg files left by an earlier run
        std::map<std::string, std::string> after;  // the .cpg files after the run
    } cases[] = {
        {"cross-sections and network from shapefiles without a .cpg",
         {"-b", "-xs", "1d_cut_reach.shp", "-branch", "1d_br_reach.shp", "grids/dem_5m.asc"},
         {"1d_xs_reach_L.cpg", "1d_nwk_reach_L.CPG", "1D_NWK_reach_L.cpg"},
         {}},
        {"calibration points from a MIF in Windows-1252",
         {"-b", "-cp", "flood_marks.mif", "-cpsd40", "-out", "res.shp", "results_h.asc"},
         {"res_P.cpg"},
         {{"res_P.cpg", "1252"}}},
    };
    for (const EarlierCpgCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path data = dir.path() / "data";
        fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
        for (const std::string& name : c.earlier) writeFile((data / name).string(), "UTF-8");
        const RunResult r = runGridmorph(c.args, data.string(), 60);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(codePageFiles(data), c.after);
    }
}

TEST(Charsets, ACpgReadInTheRunIsNeverTakenAway) {
    // A point layer whose .cpg, blank (no set declared), is found ignoring case (PTS_P.cpg beside
    // pts_P.shp, with no set of its own), written by a first run; a second run reads it and writes
    // the layer of that .cpg's own name: the input's .cpg would go with the output, so the run ends
    // before writing.
    TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
    ASSERT_EQ(runGridmorph({"-b", "-cp", "flood_marks.mif", "-cpsd40", "-out", "pts.shp", "results_h.asc"},
                           data.string(), 60)
                  .status,
              0);
    fs::remove(data / "pts_P.cpg");
    writeFile((data / "PTS_P.cpg").string(), "");
    fs::copy_file(data / "1d_cut_reach.prj", data / "pts_P.prj", fs::copy_options::overwrite_existing);
    const auto before = filesUnder(data);
    const RunResult r = runGridmorph(
        {"-b", "-cp", "pts_P.shp", "-cpsd40", "-out", "PTS.shp", "results_h.asc"}, data.string(), 60);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nERROR - The output file \"PTS_P.cpg\" would replace a file read earlier in "
                         "this run.  Choose another output name.\n"))
        << r.out;
    EXPECT_EQ(filesUnder(data), before);
}

TEST(Charsets, TheCpgOfAnotherLayerInAnotherCaseStays) {
    // Beside the outputs of a run, layers whose names differ from theirs only in case: a whole set
    // with its .cpg (as a first run under that name left it), and a .cpg with no set of its own.
    // The run writes its sets without a .cpg (its input declares none): the other layer's .cpg
    // stays, as it was, with one WARNING that a reader finding companion files ignoring case may
    // take it for the new set's; the stray .cpg goes, as an earlier one of the set's own name would.
    // The input of the run is an input of the other layer's too, so that OGR reads that layer as it
    // read before.
    if (!haveTool("ogrinfo")) GTEST_SKIP() << "GDAL/OGR is not installed";
    TempDir dir;
    const fs::path data = dir.path() / "data";
    fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
    const std::vector<std::string> args = {"-b",      "-lp",     "rivers.shp", "grids/dem_5m.asc",
                                           "-lpmd10", "-cpsd20", "-check"};
    ASSERT_EQ(runGridmorph(args, data.string(), 60).status, 0);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        fs::rename(data / (std::string("rivers_LP_check_L") + ext),
                   data / (std::string("RIVERS_LP_check_L") + ext));
    writeFile((data / "RIVERS_LP_check_L.cpg").string(), "UTF-8");
    writeFile((data / "Rivers_LP_check_P.cpg").string(), "UTF-8");
    const RunResult first =
        runProgram(toolPath("ogrinfo"), {"-al", "-so", "RIVERS_LP_check_L.shp"}, data.string(), 60);
    ASSERT_EQ(first.status, 0) << first.out;
    const RunResult r = runGridmorph(args, data.string(), 60);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out,
                 "\nWARNING - The file \"RIVERS_LP_check_L.cpg\" of another layer stays: a reader that "
                 "finds companion files ignoring case may take it for the character set of "
                 "\"rivers_LP_check_L.shp\", which has no .cpg.\n"))
        << r.out;
    EXPECT_EQ(occurrences(r.out, "WARNING"), 1) << r.out;
    EXPECT_EQ(codePageFiles(data), (std::map<std::string, std::string>{{"RIVERS_LP_check_L.cpg", "UTF-8"}}));
    const RunResult after =
        runProgram(toolPath("ogrinfo"), {"-al", "-so", "RIVERS_LP_check_L.shp"}, data.string(), 60);
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(after.out, first.out);
    for (const char* layer : {"rivers_LP_check_L.shp", "rivers_LP_check_P.shp"}) {
        const RunResult written = runProgram(toolPath("ogrinfo"), {"-al", "-so", layer}, data.string(), 60);
        EXPECT_EQ(written.status, 0) << written.out;
        EXPECT_TRUE(contains(written.out, "Feature Count: ")) << written.out;
    }
}

}  // namespace
}  // namespace gmtest::charsets_test
