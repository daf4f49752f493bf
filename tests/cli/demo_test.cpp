// The tour that `make demo` runs (examples/run_demo.sh) on the committed example data: every step
// ends normally, says in one line where its outputs are, and writes them in its own folder under
// the output folder, never beside the examples; the netCDF file and the damage layer read back by
// ncdump and ogrinfo; every building that the 1% AEP flood reaches above its floor has a damage.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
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

// The comma-separated fields of a line, quotes removed.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (const char c : line) {
        if (c == ',')
            out.emplace_back();
        else if (c != '"')
            out.back() += c;
    }
    return out;
}

// A building of a MIF layer: the mean of its vertices (a rectangle's centre, or the point) and its
// identifier and floor level (the second and third attributes).
struct Building {
    double x = 0.0, y = 0.0;
    std::string id;
    double floor = 0.0;
};

std::vector<Building> readBuildings(const std::string& mif, const std::string& mid) {
    const std::string text = readFile(mif);
    std::istringstream objects(text.substr(text.find("\nData\n")));
    std::vector<Building> list;
    std::string word;
    while (objects >> word) {
        Building b;
        if (word == "Point") {
            objects >> b.x >> b.y;
        } else if (word == "Region") {
            int parts = 0, n = 0;
            objects >> parts >> n;
            for (int k = 0; k < n; ++k) {
                double x = 0.0, y = 0.0;
                objects >> x >> y;
                if (k + 1 == n) break;  // the closing vertex repeats the first
                b.x += x / (n - 1);
                b.y += y / (n - 1);
            }
        } else {
            continue;
        }
        list.push_back(b);
    }
    std::istringstream records(readFile(mid));
    std::string line;
    for (Building& b : list) {
        std::getline(records, line);
        const std::vector<std::string> f = fields(line);
        b.id = f.at(1);
        b.floor = std::stod(f.at(2));
    }
    return list;
}

// The value of an ASCII grid (six header lines) in the cell that holds a point, as a GIS shows it;
// NaN off the grid or on a no-data cell.
double cellUnder(const std::string& grid, double x, double y) {
    std::istringstream in(readFile(grid));
    std::map<std::string, double> h;
    for (int k = 0; k < 6; ++k) {
        std::string key;
        in >> key >> h[key];
    }
    const int col = static_cast<int>(std::floor((x - h["xllcorner"]) / h["cellsize"]));
    const int rowFromSouth = static_cast<int>(std::floor((y - h["yllcorner"]) / h["cellsize"]));
    const int ncols = static_cast<int>(h["ncols"]), nrows = static_cast<int>(h["nrows"]);
    if (col < 0 || col >= ncols || rowFromSouth < 0 || rowFromSouth >= nrows) return std::nan("");
    const std::vector<float> values = readAscValues(grid);
    const double v = values.at(static_cast<std::size_t>((nrows - 1 - rowFromSouth) * ncols + col));
    return v == h["NODATA_value"] ? std::nan("") : v;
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

    // The damages come from levels fine enough for the buildings, as the step's line says: no
    // building that the 1% AEP flood covers above its floor (under its centre) is left without a
    // damage.
    EXPECT_TRUE(contains(r.out, "AEP floods on 5 m levels")) << r.out;
    const std::string damages = out + "/5_damages/";
    std::map<std::string, double> damage1;
    std::istringstream table(readFile(damages + "buildings_Damages.csv"));
    std::string line;
    std::getline(table, line);
    const std::vector<std::string> head = fields(line);
    std::size_t column = 0;
    while (column < head.size() && head[column] != "Damages 1.000 AEP (%)") ++column;
    ASSERT_LT(column, head.size()) << line;
    while (std::getline(table, line)) damage1[fields(line).at(1)] = std::stod(fields(line).at(column));
    // The 1% AEP level grid that the damages file names.
    const std::string control = readFile(damages + "flood.dmg");
    const std::size_t named = control.find("Read Result % 1 == ");
    ASSERT_NE(named, std::string::npos) << control;
    const std::size_t nameStart = named + std::string("Read Result % 1 == ").size();
    const std::string levels = damages + control.substr(nameStart, control.find('\n', nameStart) - nameStart);
    int reached = 0;
    for (const Building& b : readBuildings(damages + "buildings.mif", damages + "buildings.mid")) {
        const double level = cellUnder(levels, b.x, b.y);
        if (!(level > b.floor)) continue;
        ++reached;
        ASSERT_TRUE(damage1.contains(b.id)) << b.id;
        EXPECT_GT(damage1[b.id], 0.0) << b.id << ": level " << level << " above the floor at " << b.floor;
    }
    EXPECT_GE(reached, 15);
}

}  // namespace
