// Objects of a GIS layer in the forms GIS tools write them, run on copies of the example data with
// the README's commands: an object of a kind the operation does not take is passed over with a
// WARNING naming it (a multipoint is not a point; ten of a kind are named, the rest counted), a
// layer that gives no object of its kind says so, a MapInfo Rect is the region of its four corners,
// a region ring written without its closing vertex is closed by its first vertex, points held
// reduced under a MIF Transform clause (one left empty too) or lines saved as "PLINE MULTIPLE 1"
// give the console and outputs of the plain forms, and a third number column of calibration points gives
// their modelled values, said once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest::layer_objects_test {
namespace {

// Region 1 of examples/data/areas.mif, as shipped.
const std::string kUpperSquare =
    "Region 1\n  5\n335010.00 6252060.00\n335200.00 6252060.00\n335200.00 6252250.00\n"
    "335010.00 6252250.00\n335010.00 6252060.00\n";

// The files under a folder, by their paths relative to it.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().lexically_relative(folder).string()] = readFile(e.path().string());
    return files;
}

// Replaces the first occurrence of `from` in a file (the test fails when there is none).
void replaceIn(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = readFile(path);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    text.replace(at, from.size(), to);
    writeFile(path, text);
}

// Every "Point x y" object line of a MIF becomes "Multipoint 1" with the point on the next line,
// as a GIS tool writes a point layer saved as multipoints.
void pointsToMultipoints(const std::string& path) {
    std::string text = readFile(path);
    for (std::size_t at = text.find("\nPoint "); at != std::string::npos; at = text.find("\nPoint ", at))
        text.replace(at, 7, "\nMultipoint 1\n");
    writeFile(path, text);
}

// A MIF of points whose coordinates MapInfo holds reduced by the Transform clause it adds after the
// CoordSys line: each "Point x y" written as "Point x-dx y-dy", for the clause Transform 1, 1, dx, dy.
void reducedPoints(const std::string& path, long dx, long dy) {
    std::string text = readFile(path);
    const std::size_t coordSys = text.find("CoordSys");
    ASSERT_NE(coordSys, std::string::npos);
    const std::size_t end = text.find('\n', coordSys) + 1;
    text.insert(end, "Transform 1, 1, " + std::to_string(dx) + ", " + std::to_string(dy) + "\n");
    ASSERT_NE(text.find("\nPoint "), std::string::npos);
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        double x = 0, y = 0;
        if (line.rfind("Point ", 0) == 0 && std::sscanf(line.c_str() + 6, "%lf %lf", &x, &y) == 2) {
            char reduced[64];
            std::snprintf(reduced, sizeof reduced, "Point %.2f %.2f", x - double(dx), y - double(dy));
            line = reduced;
        }
        out += line + "\n";
    }
    writeFile(path, out);
}

// A line layer converted by ogr2ogr into rivers.mif, with its further arguments.
void riversToMif(const std::filesystem::path& d, const std::vector<std::string>& more) {
    std::vector<std::string> args = {"-f", "MapInfo File", "rivers.mif", "rivers.shp"};
    args.insert(args.end(), more.begin(), more.end());
    const RunResult r = runTool("ogr2ogr", args, d.string());
    ASSERT_EQ(r.status, 0) << r.out;
}

// flood_marks.mif with a third column, `value` in every row, as a survey layer often carries.
void addThirdColumn(const std::filesystem::path& d, const std::string& column, const std::string& value) {
    replaceIn((d / "flood_marks.mif").string(), "Columns 2\n  Level Float\n  Label Char(30)\n",
              "Columns 3\n  Level Float\n  Label Char(30)\n  " + column + "\n");
    std::string mid = readFile((d / "flood_marks.mid").string());
    for (std::size_t at = mid.find("\"\n"); at != std::string::npos; at = mid.find("\"\n", at))
        mid.replace(at, 2, "\"," + value + "\n");
    writeFile((d / "flood_marks.mid").string(), mid);
}

// The cells of an ASCII grid output that hold water (above 0; NODATA is negative here).
int wetCells(const std::string& path) {
    int wet = 0;
    for (const float v : readAscValues(path)) wet += v > 0.0f ? 1 : 0;
    return wet;
}

struct Case {
    std::string name;
    std::vector<std::string> files;  // copied from examples/data, into the folder of the same name
    std::string folder;              // where the command runs, under the copy
    std::vector<std::string> args;
    std::function<void(const std::filesystem::path&)> rewrite;  // the layer as the tool wrote it
    std::string warnings;            // every WARNING line of the run, in order ("" for none)
    std::vector<std::string> lines;  // further text of the console, in order
    std::function<void(const std::filesystem::path&)> check;  // the outputs
    bool needsOgr = false;
    // When set: the run's console and the files it writes are those of the same run on the layer
    // as this gives it (doing nothing: as shipped).
    std::function<void(const std::filesystem::path&)> sameAsOn = nullptr;
};

// The files of the example storm (rain/storm.txt, its gauges and hyetographs).
const std::vector<std::string> kStormFiles = {"rain/storm.txt",    "rain/gauges.mif",
                                              "rain/gauges.mid",   "rain/bluegum_ck_al.csv",
                                              "rain/ridge_rd.csv", "rain/mill_st.csv"};

// `line` n times.
std::string repeated(const std::string& line, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += line;
    return out;
}

const std::string kNotAPoint = "WARNING - Object is not a point and is being skipped.\n";

std::vector<Case> cases() {
    const std::vector<std::string> cpArgs = {"-b",      "-cp",     "flood_marks.mif",   "-cpsd40",
                                             "-cpmm40", "-config", "cp_thresholds.csv", "results_h.asc"};
    const std::vector<std::string> cpFiles = {"flood_marks.mif", "flood_marks.mid", "cp_thresholds.csv",
                                              "results_h.asc"};
    const std::vector<std::string> trimFiles = {"areas.mif", "areas.mid", "depth.asc"};
    const std::vector<std::string> trimArgs = {"-b", "-trim", "areas.mif", "depth.asc"};
    // Both areas written, the upper one with its 1 020 wet cells, as from the layer as shipped.
    const auto bothAreas = [](const std::filesystem::path& d) {
        EXPECT_EQ(wetCells((d / "upper_depth.asc").string()), 1020);
        EXPECT_TRUE(fileExists((d / "lower_depth.asc").string()));
    };
    std::vector<Case> list;

    list.push_back(
        {"CpMultipointInAMif",
         cpFiles,
         "",
         cpArgs,
         [](const std::filesystem::path& d) {
             replaceIn((d / "flood_marks.mif").string(), "Point 335150.00 6252153.68",
                       "Multipoint 1\n335150.00 6252153.68");
         },
         kNotAPoint,
         {"\nWARNING - Object is not a point and is being skipped.\n"
          "   In MULTIPOINT object 2 of GIS layer: flood_marks.mif\n"},
         [](const std::filesystem::path& d) {
             const std::string table = readFile((d / "flood_marks.csv").string());
             EXPECT_EQ(occurrences(table, "\n"), 4) << table;
             EXPECT_TRUE(inOrder(table, {"\"FM1 Bluegum Rd\"", "\"FM3 Mill St\"", "\"FM4 oval\""}));
             EXPECT_FALSE(contains(table, "FM2"));
         }});

    // The layer as shipped samples the grid at every point and says nothing of its attributes.
    list.push_back(
        {"CpShippedLayerIsSampled", cpFiles, "", cpArgs, nullptr, "", {}, [](const std::filesystem::path& d) {
             const std::string table = readFile((d / "flood_marks.csv").string());
             EXPECT_EQ(occurrences(table, "\n"), 5) << table;
             EXPECT_FALSE(contains(table, "   -1.000,")) << table;
             EXPECT_EQ(occurrences(readFile((d / "flood_marks_Cn.mid").string()), "\"Closest\""), 4);
         }});

    // Points moved onto dry cells inside the grid: three find the wet cells 10 m south within their
    // 20 m, the fourth none; a point on dry ground is no fault, and the run says nothing of it.
    list.push_back({"CpPointsOnDryCellsStaySilent",
                    cpFiles,
                    "",
                    cpArgs,
                    [](const std::filesystem::path& d) {
                        const std::string mif = (d / "flood_marks.mif").string();
                        replaceIn(mif, "Point 335060.00 6252178.23", "Point 335060.00 6252250.00");
                        replaceIn(mif, "Point 335150.00 6252153.68", "Point 335100.00 6252250.00");
                        replaceIn(mif, "Point 335240.00 6252155.31", "Point 335140.00 6252250.00");
                        replaceIn(mif, "Point 335330.00 6252105.72", "Point 335330.00 6252210.00");
                    },
                    "",
                    {"Warning above difference is above highest value in config file.\n"},
                    [](const std::filesystem::path& d) {
                        const std::string table = readFile((d / "flood_marks.csv").string());
                        EXPECT_EQ(occurrences(table, "   10.000,"), 3) << table;
                        EXPECT_TRUE(contains(table, "\"FM4 oval\",   21.020,99999.000,99999.000,99999.000,"))
                            << table;
                    }});
    // No point takes a value, whatever the cause: one WARNING for the layer, with the layer's and
    // the grid's extents and the search distance, before the layers are closed; every row 99999.
    const auto noPointTakesOne = [](const std::string& layerSpan, const std::string& distance) {
        return std::vector<std::string>{
            "\n\nWARNING - No object of GIS layer flood_marks.mif takes a value from the grid "
            "results_h.asc.\n"
            "   The layer spans " +
                layerSpan +
                "\n   The grid spans x 335000. to 335400., y 6252000. to 6252300.\n"
                "   The search distance is " +
                distance +
                " (-cpsd<distance>): a point takes the nearest valid cell within half of it, none when the "
                "square of that half around it reaches past the grid (on the west and south, past its first "
                "column and row)\n\n",
            "Closing GIS Layer 1 [flood_marks.mif]...\n"};
    };
    // Every point's modelled value, difference and distance 99999.
    const auto noValues = [](const std::filesystem::path& d) {
        const std::string table = readFile((d / "flood_marks.csv").string());
        std::istringstream rows(table);
        std::string row;
        std::getline(rows, row);
        int count = 0;
        for (; std::getline(rows, row); ++count) {
            std::vector<std::string> fields;
            std::istringstream in(row);
            for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
            ASSERT_EQ(fields.size(), 7u) << row;
            EXPECT_EQ(fields[2] + fields[3] + fields[4], "99999.00099999.00099999.000") << row;
        }
        EXPECT_EQ(count, 4) << table;
    };
    const std::string noPointWarning =
        "WARNING - No object of GIS layer flood_marks.mif takes a value from the grid results_h.asc.\n";
    // Every point moved 50 m past the grid's east edge, beyond the 20 m of its search.
    list.push_back({"CpEveryPointPastTheEastEdge", cpFiles, "", cpArgs,
                    [](const std::filesystem::path& d) {
                        const std::string mif = (d / "flood_marks.mif").string();
                        for (const char* x : {"335060.00", "335150.00", "335240.00", "335330.00"})
                            replaceIn(mif, std::string("Point ") + x + " ", "Point 335450.00 ");
                    },
                    noPointWarning,
                    noPointTakesOne("x 335450. to 335450., y 6252105.72 to 6252178.23", "40."), noValues});
    // The README's command without -cpsd: the default 1000 searches 500 m around each point, more
    // than the 400 m grid holds.
    list.push_back({"CpDefaultSearchDistancePastTheGrid",
                    {"flood_marks.mif", "flood_marks.mid", "results_h.asc"},
                    "",
                    {"-b", "-cp", "flood_marks.mif", "-cpmm40", "results_h.asc"},
                    nullptr,
                    noPointWarning,
                    noPointTakesOne("x 335060. to 335330., y 6252105.72 to 6252178.23", "1000."),
                    noValues});

    // A third number column gives each point its modelled value: the grid is not sampled there,
    // and the run says so once, by the column's name, before the outputs are written.
    const auto suppliedValues = [](const std::string& table, const std::string& lines) {
        EXPECT_TRUE(contains(table, "\"FM1 Bluegum Rd\",   22.870,    0.050,  -22.820,   -1.000,")) << table;
        EXPECT_EQ(occurrences(table, "   -1.000,"), 4) << table;
        EXPECT_EQ(occurrences(lines, "\n"), 8) << lines;  // Min and Max, no Closest
        EXPECT_FALSE(contains(lines, "Closest")) << lines;
    };
    list.push_back(
        {"CpThirdColumnGivesTheModelledValue",
         cpFiles,
         "",
         cpArgs,
         [](const std::filesystem::path& d) { addThirdColumn(d, "Accuracy Float", "0.05"); },
         "WARNING - Attribute 3 \"Accuracy\" of GIS layer flood_marks.mif gives the modelled value of 4 "
         "points: "
         "the grid is not sampled at them.\n",
         {"Searching for Points...\n",
          "\n\nWARNING - Attribute 3 \"Accuracy\" of GIS layer flood_marks.mif gives the modelled value of 4 "
          "points: the grid is not sampled at them.\n",
          " [flood_marks.mif]...\n", " [flood_marks_Res.mif]...\n"},
         [=](const std::filesystem::path& d) {
             suppliedValues(readFile((d / "flood_marks.csv").string()),
                            readFile((d / "flood_marks_Cn.mid").string()));
         }});
    // A shapefile with a length column carried over from ArcGIS: a Double of 0 in every row.
    Case length{
        "CpShapefileLengthColumnGivesTheModelledValue",
        cpFiles,
        "",
        {"-b", "-cp", "fm.shp", "-cpsd40", "-cpmm40", "-config", "cp_thresholds.csv", "results_h.asc"},
        [](const std::filesystem::path& d) {
            addThirdColumn(d, "Shape_Leng Decimal(19,11)", "0");
            const RunResult r =
                runTool("ogr2ogr", {"-f", "ESRI Shapefile", "fm.shp", "flood_marks.mif"}, d.string());
            ASSERT_EQ(r.status, 0) << r.out;
        },
        "WARNING - Attribute 3 \"Shape_Leng\" of GIS layer fm.shp gives the modelled value of 4 points: "
        "the grid is not sampled at them.\n",
        {},
        [=](const std::filesystem::path& d) {
            const std::string table = readFile((d / "fm.csv").string());
            EXPECT_TRUE(contains(table, "\"FM1 Bluegum Rd\",   22.870,    0.000,  -22.870,   -1.000,"))
                << table;
            EXPECT_EQ(occurrences(table, "   -1.000,"), 4) << table;
            const std::string lines = readFile((d / "fm_Cn_L.dbf").string());
            EXPECT_EQ(occurrences(lines, "Closest"), 0);
            EXPECT_EQ(occurrences(lines, "Min"), 4);
        }};
    length.needsOgr = true;
    list.push_back(length);

    Case shp{"CpMultipointShapefile",
             cpFiles,
             "",
             {"-b", "-cp", "fm.shp", "-cpsd40", "-cpmm40", "-config", "cp_thresholds.csv", "results_h.asc"},
             [](const std::filesystem::path& d) {
                 const RunResult r = runTool(
                     "ogr2ogr", {"-f", "ESRI Shapefile", "fm.shp", "flood_marks.mif", "-nlt", "MULTIPOINT"},
                     d.string());
                 ASSERT_EQ(r.status, 0) << r.out;
             },
             kNotAPoint + kNotAPoint + kNotAPoint + kNotAPoint +
                 "WARNING - No point is taken from the GIS layer \"fm.shp\": the outputs hold no calibration "
                 "point.\n",
             {"   In MultiPoint object 1 of GIS layer: fm.shp\n",
              "   In MultiPoint object 4 of GIS layer: fm.shp\n"},
             [](const std::filesystem::path& d) {
                 EXPECT_EQ(readFile((d / "fm.csv").string()),
                           "\"Label\",\"Observed\",\"Modelled\",\"Difference\",\"Distance\",\"Minimum\","
                           "\"Maximum\"\n");
             }};
    shp.needsOgr = true;
    list.push_back(shp);

    list.push_back({"TrimRect",
                    trimFiles,
                    "",
                    trimArgs,
                    [](const std::filesystem::path& d) {
                        replaceIn((d / "areas.mif").string(), kUpperSquare,
                                  "Rect 335010.00 6252060.00 335200.00 6252250.00\n");
                    },
                    "",
                    {"Region 1 with 6 nodes...\n"},
                    bothAreas});

    // A Rect held reduced under a Transform clause, then a region whose third vertex leaves its y
    // empty: it keeps the y of the Rect's corner there, the file's own, and the clause is applied
    // to it once, as the plain layer reads.
    const std::string kLowerSquare =
        "Region 1\n  5\n335200.00 6252060.00\n335390.00 6252060.00\n335390.00 6252250.00\n"
        "335200.00 6252250.00\n335200.00 6252060.00\n";
    Case rectReduced{"TrimTransformedRectThenAnItemLeftEmpty",
                     trimFiles,
                     "",
                     trimArgs,
                     [kLowerSquare](const std::filesystem::path& d) {
                         const std::string mif = (d / "areas.mif").string();
                         replaceIn(mif, "10000000\n", "10000000\nTransform 1, 1, 335000, 6252000\n");
                         replaceIn(mif, kUpperSquare, "Rect 10 60 200 250\n");
                         replaceIn(mif, kLowerSquare,
                                   "Region 1\n  5\n200 60\n390 60\n390,\n200 250\n200 60\n");
                     },
                     "",
                     {"Region 1 with 6 nodes...\n", "Region 2 with 6 nodes...\n"},
                     [bothAreas](const std::filesystem::path& d) {
                         bothAreas(d);
                         EXPECT_TRUE(contains(readFile((d / "lower_depth.asc").string()), "\nnrows 40\n"));
                     }};
    rectReduced.sameAsOn = [](const std::filesystem::path& d) {
        const std::string mif = (d / "areas.mif").string();
        replaceIn(mif, kUpperSquare, "Rect 335010.00 6252060.00 335200.00 6252250.00\n");
        replaceIn(mif, "335390.00 6252250.00\n", "335390.00,\n");
    };
    list.push_back(rectReduced);

    list.push_back({"TrimRingLeftOpen",
                    trimFiles,
                    "",
                    trimArgs,
                    [](const std::filesystem::path& d) {
                        replaceIn((d / "areas.mif").string(), kUpperSquare,
                                  "Region 1\n  4\n335010.00 6252060.00\n335200.00 6252060.00\n"
                                  "335200.00 6252250.00\n335010.00 6252250.00\n");
                    },
                    "",
                    {"Region 1 with 6 nodes...\n"},
                    bothAreas});

    // Objects that are no regions, among the regions: each named with its keyword.
    list.push_back(
        {"TrimPassesOverOtherKinds",
         trimFiles,
         "",
         trimArgs,
         [](const std::filesystem::path& d) {
             std::string mif = readFile((d / "areas.mif").string());
             writeFile((d / "areas.mif").string(),
                       mif +
                           "Point 335100 6252100\nRoundRect 335010 6252060 335200 6252250\n 20\n"
                           "Ellipse 335010 6252060 335200 6252250\nArc 335010 6252060 335200 6252250\n 0 90\n"
                           "Text\n    \"Upper\"\n    335010 6252060 335200 6252250\n");
             writeFile((d / "areas.mid").string(),
                       readFile((d / "areas.mid").string()) + "\"p\"\n\"rr\"\n\"e\"\n\"a\"\n\"t\"\n");
         },
         "WARNING - Object is not a region and is being skipped.\n"
         "WARNING - Object is not a region and is being skipped.\n"
         "WARNING - Object is not a region and is being skipped.\n"
         "WARNING - Object is not a region and is being skipped.\n"
         "WARNING - Object is not a region and is being skipped.\n",
         {"   In POINT object 3 of GIS layer: areas.mif\n",
          "   In ROUNDRECT object 4 of GIS layer: areas.mif\n",
          "   In ELLIPSE object 5 of GIS layer: areas.mif\n", "   In ARC object 6 of GIS layer: areas.mif\n",
          "   In TEXT object 7 of GIS layer: areas.mif\n"},
         bothAreas});

    // A line reader given regions only: each region named, then the layer.
    list.push_back({"LpGivenRegions",
                    trimFiles,
                    "",
                    {"-b", "-lp", "areas.mif", "depth.asc"},
                    nullptr,
                    "WARNING - Object is not a line or polyline and is being skipped.\n"
                    "WARNING - Object is not a line or polyline and is being skipped.\n"
                    "WARNING - No line or polyline is taken from the GIS layer \"areas.mif\".\n",
                    {"   In REGION object 1 of GIS layer: areas.mif\n",
                     "   In REGION object 2 of GIS layer: areas.mif\n"},
                    nullptr});

    // The README's long profile given a layer of 13 nodes: ten named, the rest counted once, then
    // the layer.
    list.push_back({"LpGivenThirteenNodes",
                    {"grids/dem_5m.asc", "grids/dem_5m.prj"},
                    "",
                    {"-b", "-lp", "nodes.mif", "grids/dem_5m.asc", "-lpmd10", "-cpsd20", "-check"},
                    [](const std::filesystem::path& d) {
                        std::string mif =
                            "Version 300\nCoordSys Earth Projection 8, 116, \"m\", 153, 0, 0.9996, 500000, "
                            "10000000\nColumns 1\n  Node Integer\nData\n\n";
                        std::string mid;
                        for (int k = 1; k <= 13; ++k) {
                            mif += "Point " + std::to_string(335000 + 20 * k) + " 6252100\n";
                            mid += std::to_string(k) + "\n";
                        }
                        writeFile((d / "nodes.mif").string(), mif);
                        writeFile((d / "nodes.mid").string(), mid);
                    },
                    repeated("WARNING - Object is not a line or polyline and is being skipped.\n", 10) +
                        "WARNING - ... and 3 more POINT objects of GIS layer: nodes.mif are passed over.\n"
                        "WARNING - No line or polyline is taken from the GIS layer \"nodes.mif\".\n",
                    {"   In POINT object 1 of GIS layer: nodes.mif\n",
                     "   In POINT object 10 of GIS layer: nodes.mif\n\n"
                     "WARNING - ... and 3 more POINT objects of GIS layer: nodes.mif are passed over.\n\n"
                     "WARNING - No line or polyline"},
                    nullptr});

    // A region reader given points only: each point named, then the layer.
    list.push_back({"NaGivenPoints",
                    {"flood_marks.mif", "flood_marks.mid", "depth.asc"},
                    "",
                    {"-b", "-na", "flood_marks.mif", "depth.asc"},
                    nullptr,
                    "WARNING - Object is not a region and is being skipped.\n"
                    "WARNING - Object is not a region and is being skipped.\n"
                    "WARNING - Object is not a region and is being skipped.\n"
                    "WARNING - Object is not a region and is being skipped.\n"
                    "WARNING - No region is taken from the GIS layer \"flood_marks.mif\".\n",
                    {"   In POINT object 1 of GIS layer: flood_marks.mif\n",
                     "   In POINT object 4 of GIS layer: flood_marks.mif\n"},
                    nullptr});

    // QGIS's four gauges as multipoints: no rainfall location, said before the storm is written.
    list.push_back(
        {"RfMultipointGauges",
         kStormFiles,
         "rain",
         {"-b", "-rf", "storm.txt"},
         [](const std::filesystem::path& d) { pointsToMultipoints((d / "rain" / "gauges.mif").string()); },
         kNotAPoint + kNotAPoint + kNotAPoint + kNotAPoint +
             "WARNING - No point is taken from the GIS layer \"gauges.mif\": it gives no rainfall "
             "location.\n",
         {"   In MULTIPOINT object 1 of GIS layer: gauges.mif\n",
          "   In MULTIPOINT object 4 of GIS layer: gauges.mif\n",
          " is taken from the GIS layer \"gauges.mif\"", " Finished reading rainfall points."},
         nullptr});

    // A building point saved as a multipoint keeps the building reader's own warning, now naming it;
    // a building ring left open reads as the closed one.
    list.push_back({"DamagesMultipointAndRingLeftOpen",
                    {"damages/flood.dmg", "damages/buildings.mif", "damages/buildings.mid",
                     "damages/residential.csv", "damages/commercial.csv", "damages/levels_10yr_5m.asc",
                     "damages/levels_50yr_5m.asc", "damages/levels_100yr_5m.asc"},
                    "damages",
                    {"-b", "-damages", "flood.dmg"},
                    [](const std::filesystem::path& d) {
                        const std::string mif = (d / "damages" / "buildings.mif").string();
                        replaceIn(mif, "\nPoint ", "\nMultipoint 1\n");
                        replaceIn(mif,
                                  "Region 1\n  5\n335035.60 6252198.62\n335047.06 6252202.17\n335044.40 "
                                  "6252210.77\n335032.94 6252207.22\n335035.60 6252198.62\n",
                                  "Region 1\n  4\n335035.60 6252198.62\n335047.06 6252202.17\n335044.40 "
                                  "6252210.77\n335032.94 6252207.22\n");
                    },
                    "WARNING - Object is not a point or region, skipping.\n",
                    {"Building 1 is a polygon with 6 nodes.\n",
                     "WARNING - Object is not a point or region, skipping.\n"
                     "   In MULTIPOINT object "},
                    nullptr});

    // Layers as MapInfo and GDAL write them, read as the plain forms: the gauges held reduced
    // under a Transform clause; rivers promoted to multilinestrings, each line a "PLINE MULTIPLE 1".
    const auto asShipped = [](const std::filesystem::path&) {};
    Case transformed{"RfTransformedGauges",
                     kStormFiles,
                     "rain",
                     {"-b", "-rf", "storm.txt"},
                     [](const std::filesystem::path& d) {
                         reducedPoints((d / "rain" / "gauges.mif").string(), 335000, 6252000);
                     },
                     "",
                     {" Finished reading rainfall points."},
                     nullptr};
    transformed.sameAsOn = asShipped;
    list.push_back(transformed);
    // A point whose y the file leaves empty keeps the y read before it, the file's own: under the
    // clause it is placed as the plain layer places it, not the clause applied twice.
    Case leftEmpty{"CpTransformedPointWithItsYLeftEmpty",
                   cpFiles,
                   "",
                   cpArgs,
                   [](const std::filesystem::path& d) {
                       const std::string mif = (d / "flood_marks.mif").string();
                       reducedPoints(mif, 335000, 6252000);
                       replaceIn(mif, "Point 150.00 153.68", "Point 150.00,");
                   },
                   "",
                   {},
                   [](const std::filesystem::path& d) {
                       EXPECT_TRUE(contains(readFile((d / "flood_marks_Res.mif").string()),
                                            "Point    335150.000000  6252178.230000\n"));
                   }};
    leftEmpty.sameAsOn = [](const std::filesystem::path& d) {
        replaceIn((d / "flood_marks.mif").string(), "Point 335150.00 6252153.68", "Point 335150.00,");
    };
    list.push_back(leftEmpty);
    Case promoted{
        "LpPlineMultipleOfOneSection",
        {"rivers.shp", "rivers.shx", "rivers.dbf", "rivers.prj", "grids/dem_5m.asc", "grids/dem_5m.prj"},
        "",
        {"-b", "-lp", "rivers.mif", "grids/dem_5m.asc", "-lpmd10", "-cpsd20", "-check"},
        [](const std::filesystem::path& d) {
            riversToMif(d, {"-nlt", "PROMOTE_TO_MULTI"});
            EXPECT_EQ(occurrences(readFile((d / "rivers.mif").string()), "PLINE MULTIPLE 1\n"), 2);
        },
        "",
        {"Polyline 1 with ", "Polyline 2 with "},
        nullptr,
        true,
        [](const std::filesystem::path& d) { riversToMif(d, {}); }};
    list.push_back(promoted);
    // A label beside each building: the building reader's own warning for every label, the first
    // ten named, the rest counted once the layer is read.
    list.push_back(
        {"DamagesLabelsBesideBuildings",
         {"damages/flood.dmg", "damages/buildings.mif", "damages/buildings.mid", "damages/residential.csv",
          "damages/commercial.csv", "damages/levels_10yr_5m.asc", "damages/levels_50yr_5m.asc",
          "damages/levels_100yr_5m.asc"},
         "damages",
         {"-b", "-damages", "flood.dmg"},
         [](const std::filesystem::path& d) {
             const std::string mif = (d / "damages" / "buildings.mif").string();
             const std::string mid = (d / "damages" / "buildings.mid").string();
             std::string labels, rows;
             for (int k = 1; k <= 12; ++k) {
                 labels += "Text\n    \"B" + std::to_string(k) + "\"\n    335000 6252000 335010 6252010\n";
                 rows += "\"Label\",\"L" + std::to_string(k) + "\",0,0\n";
             }
             writeFile(mif, readFile(mif) + labels);
             writeFile(mid, readFile(mid) + rows);
         },
         repeated("WARNING - Object is not a point or region, skipping.\n", 12) +
             "WARNING - ... and 2 more TEXT objects of GIS layer: buildings.mif are passed over.\n",
         {"Building 20 is ",
          "WARNING - Object is not a point or region, skipping.\n"
          "   In TEXT object 21 of GIS layer: buildings.mif\n",
          "   In TEXT object 30 of GIS layer: buildings.mif\n\n"
          "WARNING - Object is not a point or region, skipping.\n\n"
          "WARNING - Object is not a point or region, skipping.\n\n"
          "WARNING - ... and 2 more TEXT objects of GIS layer: buildings.mif are passed over.\n\n"
          " Finished reading building data."},
         nullptr});

    // Objects that reach beyond the grid they are sampled from keep the operation's own WARNING,
    // followed by the line naming the object, its layer and the grid (ten of a layer, the rest
    // counted); layers that do not meet their grid say so with both extents.
    const std::vector<std::string> damagesFiles = {
        "damages/flood.dmg",          "damages/buildings.mif",      "damages/buildings.mid",
        "damages/residential.csv",    "damages/commercial.csv",     "damages/levels_10yr_5m.asc",
        "damages/levels_50yr_5m.asc", "damages/levels_100yr_5m.asc"};
    const std::string acrossTheEdge = "WARNING - Polygon partially or fully outside of results grid.\n";
    list.push_back(
        {"DamagesBuildingAcrossTheWestEdge",
         damagesFiles,
         "damages",
         {"-b", "-damages", "flood.dmg"},
         [](const std::filesystem::path& d) {
             // The first building 40 m west, across the grids' west edge.
             replaceIn((d / "damages" / "buildings.mif").string(),
                       "335035.60 6252198.62\n335047.06 6252202.17\n335044.40 6252210.77\n"
                       "335032.94 6252207.22\n335035.60 6252198.62\n",
                       "334995.60 6252198.62\n335007.06 6252202.17\n335004.40 6252210.77\n"
                       "334992.94 6252207.22\n334995.60 6252198.62\n");
         },
         repeated(acrossTheEdge, 3),
         {acrossTheEdge + "   In object 1 (ID \"R01\") of GIS layer: buildings.mif, partly outside the grid "
                          "levels_10yr_5m.asc\n",
          acrossTheEdge + "   In object 1 (ID \"R01\") of GIS layer: buildings.mif, partly outside the grid "
                          "levels_50yr_5m.asc\n",
          acrossTheEdge + "   In object 1 (ID \"R01\") of GIS layer: buildings.mif, partly outside the grid "
                          "levels_100yr_5m.asc\n"},
         nullptr});

    const std::vector<std::string> breaklineFiles = {
        "2d_zsh_M01_L.shp", "2d_zsh_M01_L.shx", "2d_zsh_M01_L.dbf", "2d_zsh_M01_L.prj", "dem.flt", "dem.hdr"};
    const std::string vertexOutside = "WARNING - Vertex is outside of DEM, no elevation point written.\n";
    // The DEM 100 m further east: the second line's two western vertices lie west of it; the line
    // is named once, at its first.
    list.push_back({"BrklineOnADemFurtherEast",
                    breaklineFiles,
                    "",
                    {"-b", "-brkline", "2d_zsh_M01_L.shp", "dem.flt", "-check"},
                    [](const std::filesystem::path& d) {
                        replaceIn((d / "dem.hdr").string(), "xllcorner 335000.0", "xllcorner 335100.0");
                    },
                    repeated(vertexOutside, 2),
                    {"Polyline 2 with 5 nodes...",
                     vertexOutside +
                         "   In object 2 of GIS layer: 2d_zsh_M01_L.shp, partly outside the grid "
                         "dem.flt\n" +
                         vertexOutside + "\n"},
                    nullptr});
    // Twelve lines of two vertices west of the DEM: every vertex said, ten lines named, two counted.
    list.push_back(
        {"BrklineTwelveLinesWestOfTheDem",
         {"dem.flt", "dem.hdr"},
         "",
         {"-b", "-brkline", "2d_zsh_west.mif", "dem.flt"},
         [](const std::filesystem::path& d) {
             std::string mif =
                 "Version 300\nCoordSys Earth Projection 8, 116, \"m\", 153, 0, 0.9996, 500000, "
                 "10000000\nColumns 4\n  Z Float\n  dZ Float\n  Width Float\n  Options Char(20)\nData\n\n";
             std::string mid;
             for (int k = 1; k <= 12; ++k) {
                 const std::string y = std::to_string(6252000 + 20 * k);
                 mif += "Line 334800 " + y + " 334900 " + y + "\n";
                 mid += "0,0,0,\"\"\n";
             }
             writeFile((d / "2d_zsh_west.mif").string(), mif);
             writeFile((d / "2d_zsh_west.mid").string(), mid);
         },
         repeated(vertexOutside, 24) + "WARNING - ... and 2 more lines of GIS layer: 2d_zsh_west.mif lie "
                                       "partly or wholly outside the grid "
                                       "dem.flt.\n",
         {vertexOutside + "   In object 1 of GIS layer: 2d_zsh_west.mif, wholly outside the grid dem.flt\n" +
              vertexOutside + "\n",
          vertexOutside + "   In object 10 of GIS layer: 2d_zsh_west.mif, wholly outside the grid dem.flt\n",
          "Polyline 11 with 2 nodes...",
          "Extracting elevations ...\n\n" + vertexOutside + vertexOutside + "\n"},
         nullptr});

    // The gauges saved in geographic degrees: the storm is spread from gauges far off the grid.
    Case degrees{"RfGaugesInDegrees",
                 kStormFiles,
                 "rain",
                 {"-b", "-rf", "storm.txt"},
                 [](const std::filesystem::path& d) {
                     const RunResult r = runTool(
                         "ogr2ogr", {"-f", "MapInfo File", "-t_srs", "EPSG:4283", "deg.mif", "gauges.mif"},
                         (d / "rain").string());
                     ASSERT_EQ(r.status, 0) << r.out;
                     std::filesystem::rename(d / "rain" / "deg.mif", d / "rain" / "gauges.mif");
                     std::filesystem::rename(d / "rain" / "deg.mid", d / "rain" / "gauges.mid");
                 },
                 "WARNING - The rainfall points of GIS layer gauges.mif lie beyond the rainfall grid: their "
                 "extent does not meet the grid's.\n",
                 {"Rainfall Grid Dimensions (N,M): 16,24\n\nWARNING - The rainfall points of GIS layer "
                  "gauges.mif lie beyond the rainfall grid: their extent does not meet the grid's.\n"
                  "   The layer spans x 151.",
                  ", y -33.", "\n   The grid spans x 334200. to 335400., y 6251800. to 6252600.\n"},
                 nullptr,
                 true};
    list.push_back(degrees);
    // The storm switched to triangles with no triangle layer named: no cell centre lies in a
    // triangle, said once the method's cells are found; the outputs are written as ever (every step
    // without a value, the total 0).
    list.push_back(
        {"RfTrianglesWithoutALayer",
         kStormFiles,
         "rain",
         {"-b", "-rf", "storm.txt"},
         [](const std::filesystem::path& d) {
             replaceIn((d / "rain" / "storm.txt").string(), "Method == IDW", "Method == TIN");
         },
         "WARNING - No cell centre of the rainfall grid lies in a triangle: the rainfall method TIN gives no "
         "cell any rainfall (every step NODATA, the total 0).\n",
         {"Finished writing ASC grid.\n...Closed File Unit:1002\n\nWARNING - No cell centre of the rainfall "
          "grid lies in a triangle: the rainfall method TIN gives no cell any rainfall (every step NODATA, "
          "the "
          "total 0).\n   No layer of triangles is named (\"Read GIS RF Triangle == \"): there is no extent "
          "of triangles.\n   The grid spans x 334200. to 335400., y 6251800. to 6252600.\nProcessing time: "
          "0.\n",
          "\nFinished.\n"},
         [](const std::filesystem::path& d) {
             EXPECT_TRUE(fileExists((d / "storm.nc").string()));
             EXPECT_EQ(readFile((d / "storm_index.csv").string()), "");
         }});
    return list;
}

class LayerObjects : public ::testing::TestWithParam<Case> {};

TEST_P(LayerObjects, PassedOverObjectsAreNamedAndRegionsReadAsGdalDoes) {
    const Case& c = GetParam();
    if (c.needsOgr && !haveTool("ogr2ogr")) GTEST_SKIP() << "GDAL/OGR (ogr2ogr) is not installed";
    TempDir dir;
    for (const std::string& name : c.files) {
        const std::filesystem::path to = dir.path() / name;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(dataPath("../../examples/data/" + name), to);
    }
    if (c.rewrite) c.rewrite(dir.path());
    if (::testing::Test::HasFatalFailure()) return;
    const std::map<std::string, std::string> before = filesUnder(dir.path());
    const RunResult r = runGridmorph(c.args, (dir.path() / c.folder).string(), 60);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(warningLines(r.out), c.warnings) << r.out;
    EXPECT_TRUE(inOrder(r.out, c.lines)) << r.out;
    if (c.check) c.check(dir.path() / c.folder);
    if (!c.sameAsOn) return;
    // The same run on the other form of the layer: the same console, the same files written.
    TempDir other;
    for (const std::string& name : c.files) {
        const std::filesystem::path to = other.path() / name;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(dataPath("../../examples/data/" + name), to);
    }
    c.sameAsOn(other.path());
    if (::testing::Test::HasFatalFailure()) return;
    const std::map<std::string, std::string> otherBefore = filesUnder(other.path());
    const RunResult o = runGridmorph(c.args, (other.path() / c.folder).string(), 60);
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(r.out, o.out);
    auto written = [](const std::map<std::string, std::string>& from,
                      std::map<std::string, std::string> after) {
        for (const auto& [name, text] : from)
            if (after.count(name) && after[name] == text) after.erase(name);
        return after;
    };
    const std::map<std::string, std::string> outputs = written(before, filesUnder(dir.path()));
    EXPECT_FALSE(outputs.empty());
    EXPECT_EQ(outputs, written(otherBefore, filesUnder(other.path())));
}

std::string caseName(const ::testing::TestParamInfo<Case>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(ExampleLayers, LayerObjects, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace gmtest::layer_objects_test
