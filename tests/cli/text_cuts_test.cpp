// Texts from data cut between letters, and shown on the console in the set they are read in, over
// copies of examples/data: a property ID of 40 x "€" in -damages, a -cp label longer than its 1000
// characters, rainfall point and hyetograph names in UTF-8 and in Windows-1252, a no-break space
// saved as the Windows-1252 byte A0 after "==" in a control file, and attribute names in UTF-8 and
// Windows-1252 in the line that names an attribute that cannot be read. Every output is valid
// UTF-8 where its input is, and so is every console line; OGR, as an independent reader, reads the
// texts back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest::text_cuts_test {
namespace {

namespace fs = std::filesystem;

// The pieces one after the other.
std::string cat(std::initializer_list<std::string_view> pieces) {
    std::string s;
    for (std::string_view p : pieces) s += p;
    return s;
}

std::string times(int n, std::string_view text) {
    std::string s;
    for (int k = 0; k < n; ++k) s += text;
    return s;
}

const std::string kEuro = "\xE2\x82\xAC";
const std::string kEuros40 = times(40, kEuro);
const std::string kPole = "\xD0\x9F\xD0\xBE\xD0\xBB\xD0\xB5_";  // "Поле_"
const std::string kLongName = times(4, kPole) + "\xD0\x90";  // "Поле_Поле_Поле_Поле_А": 21 letters, 38 bytes

// Whether the bytes are UTF-8 (what a reader of UTF-8 takes without a replacement character).
bool isUtf8(std::string_view s) {
    for (std::size_t k = 0; k < s.size();) {
        const auto b = static_cast<unsigned char>(s[k]);
        const std::size_t n = b < 0x80                 ? 1
                              : b >= 0xC2 && b <= 0xDF ? 2
                              : b >= 0xE0 && b <= 0xEF ? 3
                              : b >= 0xF0 && b <= 0xF4 ? 4
                                                       : 0;
        if (n == 0 || k + n > s.size()) return false;
        for (std::size_t i = 1; i < n; ++i)
            if ((static_cast<unsigned char>(s[k + i]) & 0xC0) != 0x80) return false;
        k += n;
    }
    return true;
}

// A change to a file of the copy: the first `from` becomes `to` (`from` empty: `to` is added).
struct Edit {
    std::string file;
    std::string from, to;
};

struct Case {
    std::string what;
    std::string folder;  // of examples/data, copied (only these files when `files` is given)
    std::vector<std::string> files;
    std::vector<Edit> edits;
    // A layer of the copy made a shapefile by OGR (its text in UTF-8, with a .cpg; the objects of
    // the first object's kind), as `to`, and named so in flood.dmg.
    std::pair<std::string, std::string> toShapefile;
    std::vector<std::string> args;
    int status = 0;
    std::vector<std::string> said;                              // console texts, each found
    std::vector<std::pair<std::string, std::string>> holds;     // output files and a text each holds
    std::vector<std::pair<std::string, std::string>> ogrShows;  // layers and a text ogrinfo shows
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"a property ID of 40 x \"€\" in -damages, whole in the MIF and the table",
         "damages",
         {},
         {{"buildings.mif", "WindowsLatin1", "Neutral"},
          {"buildings.mid", "\"R01\"", cat({"\"", kEuros40, "\""})}},
         {},
         {"-b", "-damages", "flood.dmg"},
         0,
         {},
         {{"buildings_Damages.csv", cat({"\"Residential\",\"", kEuros40, "\",22.67,"})},
          {"buildings_Damages.mid", cat({"\"Residential\",\"", kEuros40, "\","})}},
         {{"buildings_Damages.mif", cat({"Prop_ID (String) = ", kEuros40, "\n"})}}},
        {"the same in a shapefile, whose 100-byte field takes 33 of them",
         "damages",
         {},
         {{"buildings.mif", "WindowsLatin1", "Neutral"},
          {"buildings.mid", "\"R01\"", cat({"\"", kEuros40, "\""})}},
         {},
         {"-b", "-damages", "flood.dmg", "-out", "res.shp"},
         0,
         {},
         {{"res.csv", cat({"\"", kEuros40, "\""})}},
         {{"res_R.shp", cat({"Prop_ID (String) = ", times(33, kEuro), "\n"})}}},
        {"a -cp label over 1000 bytes keeps its first 1000 letters",
         "",
         {"flood_marks.mif", "flood_marks.mid", "results_h.asc"},
         {{"flood_marks.mif", "WindowsLatin1", "Neutral"},
          {"flood_marks.mid", "FM2 footbridge", times(1001, kEuro)}},
         {},
         {"-b", "-cp", "flood_marks.mif", "results_h.asc"},
         0,
         {},
         {{"flood_marks.csv", cat({"\"", times(1000, kEuro), "\","})},
          {"flood_marks_Res.mid", cat({"\"", times(1000, kEuro), "\","})}},
         {{"flood_marks_Res.mif", cat({"Label (String) = ", times(1000, kEuro), "\n"})}}},
        {"a rainfall point and hyetograph name of 40 x \"€\", whole on the console",
         "rain",
         {},
         {{"gauges.mid", "\"Ridge_Rd\",1,1", cat({"\"", kEuros40, "\",0,1"})},
          {"storm.txt", "", cat({"Rainfall Hyetograph ", kEuros40, " == ridge_rd.csv"})}},
         {},
         {"-b", "-rf", "storm.txt"},
         0,
         {cat({"New hyetogrpah :", kEuros40, "\n"}),
          cat({"F1 rainfall factor of 0 set to 1. RF Name: ", kEuros40, "\n"})},
         {},
         {}},
        {"a Windows-1252 rainfall name: the layer's in its set, the control file's by its bytes' codes",
         "rain",
         {},
         {{"gauges.mid", "\"Ridge_Rd\",1,1",
           "\"Br\xFC"
           "cke\",0,1"},
          {"storm.txt", "",
           "Rainfall Hyetograph Br\xFC"
           "cke == ridge_rd.csv"}},
         {},
         {"-b", "-rf", "storm.txt"},
         0,
         {"New hyetogrpah :Br<0xFC>cke\n",
          "F1 rainfall factor of 0 set to 1. RF Name: Br\xC3\xBC"
          "cke\n"},
         {},
         {}},
        {"a no-break space saved as the byte A0 after \"==\" is shown by its code",
         "damages",
         {},
         {{"flood.dmg", "Read Result % 2 == levels_50yr_5m.asc", "Read Result % 2 ==\xA0levels_50yr_5m.asc"}},
         {},
         {"-b", "-damages", "flood.dmg"},
         1,
         {"\nERROR - The input file \"<0xA0>levels_50yr_5m.asc\" cannot be found.\n"},
         {},
         {}},
        {"a UTF-8 attribute name of 38 bytes, whole in the attribute error",
         "",
         {"flood_marks.mif", "flood_marks.mid", "results_h.asc"},
         {{"flood_marks.mif", "WindowsLatin1", "UTF-8"},
          {"flood_marks.mif", "  Level Float", cat({"  ", kLongName, " Float"})},
          {"flood_marks.mid", "21.995,", "abc,"}},
         {},
         {"-b", "-cp", "flood_marks.mif", "results_h.asc"},
         1,
         {cat({"\n   In attribute 1 \"", kLongName, "\"\n"})},
         {},
         {}},
        {"a Windows-1252 attribute name, shown in its set",
         "",
         {"flood_marks.mif", "flood_marks.mid", "results_h.asc"},
         {{"flood_marks.mif", "  Level Float", "  H\xF6he Float"}, {"flood_marks.mid", "21.995,", "abc,"}},
         {},
         {"-b", "-cp", "flood_marks.mif", "results_h.asc"},
         1,
         {"\n   In attribute 1 \"H\xC3\xB6he\"\n"},
         {},
         {}},
        {"a UTF-8 .dbf field name OGR cut inside a letter, shown without the letter (a floor level as text)",
         "damages",
         {},
         {{"buildings.mif", "WindowsLatin1", "Neutral"},
          {"buildings.mif", "  FFL Float", cat({"  ", kPole, "\xD0\x90 Char(10)"})}},
         {"buildings.mif", "b.shp"},
         {"-b", "-damages", "flood.dmg"},
         1,
         {cat({"\n   In attribute 3 \"", kPole, "\" of object 1 of GIS layer: b.shp\n"})},
         {},
         {}},
        {"an -out name of 1001 characters is read as its first 1000, with a WARNING",
         "",
         {"depth.asc"},
         {},
         {},
         {"-b", "-conv", "depth.asc", "-out", times(496, "./") + "/peak.asc"},
         0,
         {"\nWARNING - Argument 5 holds 1001 characters, more than the 1000 an argument holds: only its "
          "first "
          "1000 are read, and \"c\" is left out.\n"},
         {{"peak.as.hdr", "ncols"}},
         {}},
        {"an input name of 1001 characters: the WARNING before the search that finds nothing",
         "",
         {"depth.asc"},
         {},
         {},
         {"-b", "-conv", times(495, "./") + "//depth.asc"},
         1,
         {"\nWARNING - Argument 3 holds 1001 characters, more than the 1000 an argument holds: only its "
          "first "
          "1000 are read, and \"c\" is left out.\n",
          "ERROR - No valid file found for input: "},
         {},
         {}},
    };
    return all;
}

// The copy of the case's data, edited; the shapefile made when asked for. False when a tool fails.
bool prepare(const Case& c, const fs::path& data) {
    const fs::path from = fs::path(dataPath("../../examples/data")) / c.folder;
    fs::create_directories(data);
    if (c.files.empty()) {
        fs::copy(from, data, fs::copy_options::recursive);
    } else {
        for (const std::string& f : c.files) fs::copy_file(from / f, data / f);
    }
    for (const Edit& e : c.edits) {
        const std::string path = (data / e.file).string();
        std::string text = readFile(path);
        if (e.from.empty()) {
            text += e.to + "\n";
        } else {
            const std::size_t at = text.find(e.from);
            EXPECT_NE(at, std::string::npos) << e.from << " in " << e.file;
            if (at == std::string::npos) return false;
            text.replace(at, e.from.size(), e.to);
        }
        writeFile(path, text);
    }
    if (!c.toShapefile.first.empty()) {
        const RunResult r = runProgram(toolPath("ogr2ogr"),
                                       {"-f", "ESRI Shapefile", "-skipfailures", "-lco", "ENCODING=UTF-8",
                                        c.toShapefile.second, c.toShapefile.first},
                                       data.string(), 60);
        EXPECT_EQ(r.status, 0) << r.out;
        if (r.status != 0) return false;
        const std::string dmg = (data / "flood.dmg").string();
        std::string text = readFile(dmg);
        text.replace(text.find(c.toShapefile.first), c.toShapefile.first.size(), c.toShapefile.second);
        writeFile(dmg, text);
    }
    return true;
}

TEST(TextCuts, TextsFromDataAreCutBetweenLettersAndShownInTheirSet) {
    const bool ogr = haveTool("ogr2ogr") && haveTool("ogrinfo");
    TempDir dir;
    int n = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        if (!c.toShapefile.first.empty() && !ogr) continue;
        const fs::path data = dir.path() / ("case" + std::to_string(++n));
        if (!prepare(c, data)) continue;
        const RunResult r = runGridmorph(c.args, data.string(), 60);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(isUtf8(r.out)) << r.out;
        for (const std::string& text : c.said) EXPECT_TRUE(contains(r.out, text)) << text << "\n" << r.out;
        for (const auto& [file, text] : c.holds) {
            const std::string content = readFile((data / file).string());
            EXPECT_TRUE(isUtf8(content)) << file;
            EXPECT_TRUE(contains(content, text)) << file;
        }
        if (!ogr) continue;
        for (const auto& [layer, text] : c.ogrShows) {
            const RunResult shown =
                runProgram(toolPath("ogrinfo"), {"-ro", "-al", "-q", layer}, data.string(), 60);
            EXPECT_EQ(shown.status, 0) << shown.out;
            EXPECT_TRUE(contains(shown.out, text)) << layer << "\n" << shown.out;
        }
    }
}

}  // namespace
}  // namespace gmtest::text_cuts_test
