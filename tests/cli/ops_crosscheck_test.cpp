// Independent readers agree with the cut-off filter, the linear transform and resize:
// gdal_calc.py (numpy in Float32) computes the cell rules, gdalwarp -r average|min|max and a
// numpy block reduction the resampled grids; and with the operations over grids whose marker
// lies above their values, which GDAL and ncdump read as over the grids as shipped. Skipped
// where the tools are not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/parts.h"

namespace {

using namespace gmtest;
namespace fs = std::filesystem;

// Cell texts that replace random values: the text for row i (0 = north) and column j, or "".
using FixedCells = std::function<std::string(int i, int j)>;

// Rows (north first) of values with two decimals in [-50, 100), a fifth of them NODATA, and
// the given exact texts at the start of the first row or where `fixed` gives one.
std::string randomRows(int nrows, int ncols, unsigned seed, const std::vector<std::string>& first = {},
                       const FixedCells& fixed = {}) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> hundredths(-5000, 9999);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string rows;
    char buf[32];
    for (int i = 0; i < nrows; ++i) {
        for (int j = 0; j < ncols; ++j) {
            const std::size_t k = static_cast<std::size_t>(i * ncols + j);
            const std::string given = fixed ? fixed(i, j) : "";
            if (k < first.size()) {
                rows += first[k];
            } else if (!given.empty()) {
                rows += given;
            } else if (percent(rng) < 20) {
                rows += "-9999";
            } else {
                std::snprintf(buf, sizeof buf, "%.2f", hundredths(rng) / 100.0);
                rows += buf;
            }
            rows += j + 1 < ncols ? " " : "\n";
        }
    }
    return rows;
}

void expectSameCells(const std::vector<float>& ours, const std::vector<float>& theirs,
                     const std::string& what) {
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    int differ = 0;
    for (std::size_t k = 0; k < ours.size(); ++k) {
        if (ours[k] != theirs[k] && ++differ <= 5)
            ADD_FAILURE() << what << ": cell " << k << " ours " << ours[k] << " theirs " << theirs[k];
    }
    EXPECT_EQ(differ, 0) << what;
}

// gdal_calc.py over the grids in Float32, written as raw little-endian floats; a cell where an
// input holds its no-data value is `nodata`.
std::vector<float> gdalCalc(const TempDir& dir, const std::vector<std::string>& inputs,
                            const std::string& calc, const std::string& nodata = "-9999") {
    std::vector<std::string> args;
    const char* letters[] = {"-A", "-B"};
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        args.push_back(letters[k]);
        args.push_back(inputs[k]);
    }
    args.insert(args.end(), {"--outfile=calc.img", "--format=ENVI", "--type=Float32",
                             "--NoDataValue=" + nodata, "--overwrite", "--quiet", "--calc=" + calc});
    RunResult r = runTool("gdal_calc.py", args, dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    return readFloats(dir.file("calc.img"));
}

// The grids of the cell-rule cross-checks: d.asc, 0.7 itself and its neighbours in single
// precision, a third, and random values; h.asc, random values whose NODATA is -1.
void writeCellRuleGrids(const TempDir& dir) {
    writeAscGrid(
        dir.file("d.asc"), {.ncols = 15, .nrows = 20},
        randomRows(20, 15, 11, {"0.7", "0.69999999", "0.70000005", "0.3333333", "0.3", "0.29999998"}));
    writeAscGrid(dir.file("h.asc"), {.ncols = 15, .nrows = 20, .nodata = "-1"},
                 randomRows(20, 15, 12, {"-1", "-1"}));
}

TEST(CrossCheck, TransformEqualsGdalCalcInFloat32) {
    if (!haveTool("gdal_calc.py")) GTEST_SKIP() << "gdal_calc.py not installed: cross-check skipped";
    TempDir dir;
    writeCellRuleGrids(dir);
    struct Transform {
        std::string m, c;
    };
    for (const Transform& t : {Transform{"-2.5", "0.1"}, Transform{"0.3", "-7.25"}, Transform{"3", "-1"}}) {
        auto r =
            runGridmorph({"-trans_m" + t.m, "-trans_c" + t.c, "-b", "-flt", "-out", "t", "d.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        expectSameCells(readFloats(dir.file("t.flt")),
                        gdalCalc(dir, {"d.asc"}, "A*numpy.float32(" + t.m + ")+numpy.float32(" + t.c + ")"),
                        "y = " + t.m + " x + " + t.c);
    }
}

TEST(CrossCheck, CutoffEqualsGdalCalcInFloat32) {
    if (!haveTool("gdal_calc.py")) GTEST_SKIP() << "gdal_calc.py not installed: cross-check skipped";
    TempDir dir;
    writeCellRuleGrids(dir);
    for (const std::string cut : {"0.7", "0.3", "-20"}) {
        auto r = runGridmorph({"-cd" + cut, "-b", "-flt", "-out", "c1", "d.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        expectSameCells(readFloats(dir.file("c1.flt")),
                        gdalCalc(dir, {"d.asc"}, "numpy.where(A>=numpy.float32(" + cut + "),A,-9999)"),
                        "cut-off " + cut);
        r = runGridmorph({"-cd" + cut, "-b", "-flt", "-out", "c2", "d.asc", "h.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        // h.asc holds -9999 as a value (its NODATA is -1): such values pass at every cut-off, and
        // the output is written with NODATA_value -10000, below them.
        const std::string marker = "-10000";
        EXPECT_TRUE(contains(readFile(dir.file("c2.hdr")), "\nNODATA_value " + marker + ".0\n")) << cut;
        expectSameCells(
            readFloats(dir.file("c2.flt")),
            gdalCalc(dir, {"d.asc", "h.asc"},
                     "numpy.where((A>=numpy.float32(" + cut + "))&(B!=-1),B," + marker + ")", marker),
            "two-grid cut-off " + cut);
    }
}

// The block reductions written out by numpy: tiles anchored at the south-west corner, the
// north row and east column holding what is left. Arguments: the grid, then factor:method:output
// for each reduction (one start of python for them all).
const char* kNumpyBlocks = R"(
import sys, numpy as np
src = sys.argv[1]
nodata = np.float32([l.split()[1] for l in open(src).readlines()[:6] if l.lower().startswith('nodata')][0])
a = np.loadtxt(src, skiprows=6, dtype=np.float32, ndmin=2)[::-1]
for spec in sys.argv[2:]:
    f, method, out = spec.split(':')
    f = int(f)
    no, co = -(-a.shape[0] // f), -(-a.shape[1] // f)
    res = np.full((no, co), nodata, np.float32)
    for i in range(no):
        for j in range(co):
            t = a[i*f:(i+1)*f, j*f:(j+1)*f]
            v = t[t != nodata]
            if v.size:
                res[i, j] = {'avg': lambda: np.float32(v.astype(np.float64).sum() / v.size),
                             'min': v.min, 'max': v.max}[method]()
    res[::-1].astype('<f4').tofile(out)
)";

// Its grid sizes shared out to parts (support/parts.h).
class ResizeCrossCheck : public ::testing::TestWithParam<Part> {};

TEST_P(ResizeCrossCheck, ResizeEqualsGdalwarpAndANumpyBlockReduction) {
    if (!haveTool("gdalwarp")) GTEST_SKIP() << "gdalwarp not installed: cross-check skipped";
    const std::string python = pythonWithNumpy();
    TempDir dir;
    writeFile(dir.file("blocks.py"), kNumpyBlocks);
    struct Size {
        int nrows, ncols;
    };
    const Size sizes[] = {Size{12, 9}, Size{13, 11}};
    const int factors[] = {2, 3, 4};
    const std::string methods[] = {"avg", "min", "max"};
    // numpy's output for a factor and method.
    const auto numpyOutput = [](int f, const std::string& method) {
        return std::string("n").append(std::to_string(f)).append("_").append(method).append(".bin");
    };
    for (const Size s : casesOf(sizes, GetParam())) {
        AscHeader h{.ncols = s.ncols, .nrows = s.nrows, .cellsize = "2.5", .xll = "1000", .yll = "2000"};
        // Extremes that a sentinel start would hide: the four north rows hold values above
        // 100000 in their four west columns and below NODATA in their four east columns (with
        // some NODATA cells), so their tiles have no other values.
        const FixedCells extremes = [&s](int i, int j) -> std::string {
            if (i >= 4 || (j >= 4 && j < s.ncols - 4)) return "";
            if ((i + j) % 3 == 0) return "-9999";
            if (j < 4) return std::to_string(150000 + 10 * i + j) + ".25";
            if (j >= s.ncols - 4) return std::to_string(-20000 - 10 * i - j) + ".5";
            return "";
        };
        writeAscGrid(dir.file("g.asc"), h, randomRows(s.nrows, s.ncols, 7u + s.nrows, {}, extremes));
        if (!python.empty()) {
            std::vector<std::string> args{"blocks.py", "g.asc"};
            for (const int f : factors)
                for (const std::string& method : methods)
                    args.push_back(std::to_string(f) + ":" + method + ":" + numpyOutput(f, method));
            RunResult p = runProgram(python, args, dir.str(), 60.0);
            ASSERT_EQ(p.status, 0) << p.out;
        }
        for (const int f : factors) {
            const int no = (s.nrows + f - 1) / f, co = (s.ncols + f - 1) / f;
            const double size = 2.5 * f;
            for (const std::string& method : methods) {
                const std::string what = std::to_string(s.nrows) + "x" + std::to_string(s.ncols) + " by " +
                                         std::to_string(f) + " " + method;
                auto r = runGridmorph(
                    {"-resize" + std::to_string(f), "-rm_" + method, "-b", "-flt", "-out", "o", "g.asc"},
                    dir.str());
                ASSERT_EQ(r.status, 0) << r.out;
                const std::vector<float> ours = readFloats(dir.file("o.flt"));
                const std::string gdalMethod = method == "avg" ? "average" : method;
                RunResult w = runTool("gdalwarp",
                                      {"-q",
                                       "-overwrite",
                                       "-r",
                                       gdalMethod,
                                       "-tr",
                                       std::to_string(size),
                                       std::to_string(size),
                                       "-te",
                                       "1000",
                                       "2000",
                                       std::to_string(1000 + co * size),
                                       std::to_string(2000 + no * size),
                                       "-srcnodata",
                                       "-9999",
                                       "-dstnodata",
                                       "-9999",
                                       "-of",
                                       "ENVI",
                                       "-ot",
                                       "Float32",
                                       "g.asc",
                                       "w.img"},
                                      dir.str());
                ASSERT_EQ(w.status, 0) << w.out;
                std::vector<float> warped = readFloats(dir.file("w.img"));
                ASSERT_EQ(warped.size(), ours.size()) << what;
                // gdalwarp's average weighs the partial tiles of the north row and east column
                // (whose target cells reach past the grid) otherwise: there only full tiles are
                // compared with it, and numpy checks every cell.
                if (method == "avg") {
                    const bool partialNorth = s.nrows % f != 0, partialEast = s.ncols % f != 0;
                    for (int i = 0; i < no; ++i) {  // i = 0: the north row
                        for (int j = 0; j < co; ++j) {
                            if ((partialNorth && i == 0) || (partialEast && j == co - 1))
                                warped[i * co + j] = ours[i * co + j];
                        }
                    }
                }
                expectSameCells(ours, warped, "gdalwarp " + what);
                if (python.empty()) continue;
                expectSameCells(ours, readFloats(dir.file(numpyOutput(f, method))), "numpy " + what);
            }
        }
    }
    if (python.empty())
        GTEST_SKIP() << "no python3 with numpy: the partial tiles of the average were not checked";
}

INSTANTIATE_TEST_SUITE_P(CrossCheck, ResizeCrossCheck, parts(2), partName);

// A marker above the values (Surfer's blank value 1.70141e+38, 1e30): the operations whose rules
// take the marker for the lowest value give, over copies of the example grids so marked, the
// valued cells and values they give over the grids as shipped (-999), as GDAL reads both (ncdump
// the netCDF series); their outputs name the marker.
const char* kSameValuedCells = R"(
import sys, numpy as np
from osgeo import gdal
marker, bad = np.float32(sys.argv[1]), 0
for pair in sys.argv[2:]:
    shipped, marked = (gdal.Open(p) for p in pair.split('|'))
    a, b = shipped.GetRasterBand(1), marked.GetRasterBand(1)
    ma, mb = a.GetMaskBand().ReadAsArray() > 0, b.GetMaskBand().ReadAsArray() > 0
    if np.float32(b.GetNoDataValue()) != marker:
        print(pair, 'marker', b.GetNoDataValue()); bad += 1
    if not ma.any():
        print(pair, 'no valued cell as shipped'); bad += 1
    if (ma != mb).any():
        print(pair, 'valued cells', int(ma.sum()), int(mb.sum())); bad += 1
    elif (a.ReadAsArray()[ma] != b.ReadAsArray()[mb]).any():
        print(pair, 'values differ'); bad += 1
print('same' if bad == 0 else 'differ')
)";

// The example grids with the marker -999 (every .asc of the copy) given `marker` instead.
void markGrids(const fs::path& data, const std::string& marker) {
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".asc") continue;
        const std::string text = readFile(entry.path().string());
        if (!contains(text, "NODATA_value -999\n")) continue;
        std::string out;
        std::size_t from = 0;
        while (from < text.size()) {
            const std::size_t end = text.find_first_of(" \n", from);
            const std::string word = text.substr(from, end - from);
            out += word == "-999" ? marker : word;
            if (end == std::string::npos) break;
            out += text[end];
            from = end + 1;
        }
        writeFile(entry.path().string(), out);
    }
}

class MarkerAboveTheValues : public ::testing::TestWithParam<Part> {};

TEST_P(MarkerAboveTheValues, OperationsGiveTheValuesOfTheGridsAsShipped) {
    const std::string python = pythonWith("numpy, osgeo.gdal");
    if (python.empty() || !haveTool("ncdump")) GTEST_SKIP() << "python3 with GDAL or ncdump not installed";
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> grids;  // outputs read by GDAL
        std::string series;              // a netCDF output read by ncdump
    };
    const std::vector<Row> rows = {
        {{"-max", "levels_*min.asc"}, {"levels_030min(maxmax).asc", "levels_030min(maxmax)_src.asc"}, ""},
        {{"-statAll", "-statRank1", "-flt", "-out", "event", "levels_*min.asc"},
         {"event_Min_Val.flt", "event_Max_Val.flt", "event_Max_Src.flt", "event_Mean_Val.flt",
          "event_Median_Val.flt", "event_Rank1_Val.flt", "event_Rank1_Src.flt", "event_Frac_Wet.flt"},
         ""},
        {{"-nc", "-out", "event_series", "levels_*min.asc"}, {}, "event_series.nc"},
        {{"-remap", "-wl", "results_h.asc", "-dem", "grids/dem_5m.asc", "results_hazard.asc"},
         {"results_h_remap_h.asc", "results_h_remap_d.asc", "results_hazard_remap.asc"},
         ""},
        {{"-remap", "-idw_npt12", "-bd20", "-fb0.2", "-wl", "results_h.asc", "-dem", "grids/dem_5m.asc"},
         {"results_h_h_IDW.asc", "results_h_remap_h.asc", "results_h_remap_d.asc"},
         ""},
        {{"-cd0.3", "depth.asc", "grids/dem_5m.asc"}, {"grids/dem_5m_filtered0.3.asc"}, ""},
    };
    // The data part of an ncdump listing, and its fill value lines.
    const auto ncdump = [](const fs::path& folder, const std::string& file, std::string& fills) {
        const RunResult r = runProgram(toolPath("ncdump"), {file}, folder.string(), 20);
        EXPECT_EQ(r.status, 0) << r.out;
        fills.clear();
        for (std::size_t at = r.out.find("_FillValue"); at != std::string::npos;
             at = r.out.find("_FillValue", at + 1))
            fills += r.out.substr(at, r.out.find('\n', at) - at) + "\n";
        return r.out.substr(r.out.find("data:"));
    };
    for (const Row& row : casesOf(rows, GetParam())) {
        SCOPED_TRACE(row.args[0]);
        TempDir dir;
        const std::vector<std::string> markers = {"-999", "1e30", "1.70141e+38"};
        for (const std::string& marker : markers) {
            const fs::path data = dir.path() / ("m" + marker);
            fs::copy(dataPath("../../examples/data"), data, fs::copy_options::recursive);
            if (marker != "-999") markGrids(data, marker);
            std::vector<std::string> args{"-b"};
            args.insert(args.end(), row.args.begin(), row.args.end());
            const RunResult r = runGridmorph(args, data.string(), 60);
            ASSERT_EQ(r.status, 0) << marker << "\n" << r.out;
            EXPECT_EQ(warningLines(r.out), "") << marker;
        }
        const fs::path shipped = dir.path() / "m-999";
        for (std::size_t m = 1; m < markers.size(); ++m) {
            SCOPED_TRACE(markers[m]);
            const fs::path marked = dir.path() / ("m" + markers[m]);
            if (!row.grids.empty()) {
                std::vector<std::string> args{"-c", kSameValuedCells, markers[m]};
                for (const std::string& g : row.grids)
                    args.push_back((shipped / g).string() + "|" + (marked / g).string());
                const RunResult p = runProgram(python, args, dir.str(), 60);
                EXPECT_EQ(p.out, "same\n");
            }
            if (!row.series.empty()) {
                std::string shippedFills, markedFills;
                const std::string values = ncdump(shipped, row.series, shippedFills);
                EXPECT_TRUE(ncdump(marked, row.series, markedFills) == values)
                    << "the data of " << row.series;
                // The maximum holds values as shipped (the run of the marker gives the same).
                const std::size_t max = values.find("data_max =");
                ASSERT_NE(max, std::string::npos);
                EXPECT_NE(values.find_first_of("0123456789", max), std::string::npos);
                EXPECT_TRUE(contains(shippedFills, "_FillValue = -999.f ;")) << shippedFills;
                const std::string fill = markers[m] == "1e30" ? "1.e+30f" : "1.70141e+38f";
                EXPECT_EQ(occurrences(markedFills, "_FillValue = " + fill + " ;"), 2) << markedFills;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CrossCheck, MarkerAboveTheValues, parts(2), partName);

}  // namespace

// ---- The same cells at any cell size and origin -------------------------------------------

namespace {

// Where a case is laid: its cell size as a header writes it and its lower-left corner. Geometry is
// given in cells from that corner and written as a GIS writes it, the decimal text of the corner
// plus so many cells.
struct CellFrame {
    std::string cellsize;
    double cs;
    double x0, y0;
    std::string text(double x) const {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.6f", x);
        return buf;
    }
    std::string x(double cells) const { return text(x0 + cells * cs); }
    std::string y(double cells) const { return text(y0 + cells * cs); }
    std::string size(double cells) const { return text(cells * cs); }
    std::string name() const { return cellsize + " m at (" + text(x0) + ", " + text(y0) + ")"; }
};

// An ncols x nrows ASCII grid of the frame whose value at row i (1 = south), column j is value(i, j).
void writeFrameGrid(const TempDir& dir, const std::string& name, const CellFrame& f, int ncols, int nrows,
                    const std::function<std::string(int i, int j)>& value) {
    std::string rows;
    for (int i = nrows; i >= 1; --i) {
        for (int j = 1; j <= ncols; ++j) rows += value(i, j) + (j < ncols ? " " : "\n");
    }
    writeAscGrid(
        dir.file(name),
        {.ncols = ncols, .nrows = nrows, .cellsize = f.cellsize, .xll = f.text(f.x0), .yll = f.text(f.y0)},
        rows);
}

// A MIF layer of one region (its ring in cells, closed here) with the twelve attributes that -na
// and -trim read, named "a".
void writeFrameRegion(const TempDir& dir, const CellFrame& f,
                      const std::vector<std::pair<double, double>>& ring) {
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
        "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)\n"
        "Columns 12\n  Name Char(50)\n  A Char(2)\n  B Char(8)\n  C Char(20)\n  D Char(20)\n  E Char(20)\n"
        "  F Char(20)\n  G Char(20)\n  H Char(20)\n  I Float\n  J Float\n  K Float\nData\n\nRegion 1\n  " +
        std::to_string(ring.size() + 1) + "\n";
    for (const auto& [u, v] : ring) mif += f.x(u) + " " + f.y(v) + "\n";
    mif += f.x(ring[0].first) + " " + f.y(ring[0].second) + "\n";
    writeFile(dir.file("areas.mif"), mif);
    writeFile(dir.file("areas.mid"), "\"a\",\"a\",\"b\",\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",0,0,0\n");
}

// A MIF layer of calibration points (in cells) with an observed value and a label each.
void writeFramePoints(const TempDir& dir, const CellFrame& f,
                      const std::vector<std::pair<double, double>>& points) {
    std::string mif =
        "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
        "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)\n"
        "Columns 2\n  Obs Float\n  Name Char(20)\nData\n\n";
    std::string mid;
    for (std::size_t k = 0; k < points.size(); ++k) {
        mif += "Point " + f.x(points[k].first) + " " + f.y(points[k].second) + "\n";
        mid += "1.5,\"P" + std::to_string(k + 1) + "\"\n";
    }
    writeFile(dir.file("pts.mif"), mif);
    writeFile(dir.file("pts.mid"), mid);
}

// A MIF layer `base` (.mif and .mid) of the given columns, objects and records.
void writeFrameLayer(const TempDir& dir, const std::string& base, const std::string& columns,
                     const std::string& objects, const std::string& records) {
    writeFile(dir.file(base + ".mif"),
              "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
              "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000000, 10000000)\n" +
                  columns + "Data\n\n" + objects);
    writeFile(dir.file(base + ".mid"), records);
}

// MIF objects of vertices given in cells.
std::string pointIn(const CellFrame& f, double u, double v) {
    return "Point " + f.x(u) + " " + f.y(v) + "\n";
}
std::string plineIn(const CellFrame& f, const std::vector<std::pair<double, double>>& line) {
    std::string text = "Pline " + std::to_string(line.size()) + "\n";
    for (const auto& [u, v] : line) text += f.x(u) + " " + f.y(v) + "\n";
    return text;
}
std::string regionIn(const CellFrame& f, const std::vector<std::pair<double, double>>& ring) {
    std::string text = "Region 1\n  " + std::to_string(ring.size() + 1) + "\n";
    for (const auto& [u, v] : ring) text += f.x(u) + " " + f.y(v) + "\n";
    return text + f.x(ring[0].first) + " " + f.y(ring[0].second) + "\n";
}

// The columns of a cut-line layer of -xs and -egc and of a breakline layer.
const char* kCutColumns =
    "Columns 7\n  Name Char(40)\n  Distance Float\n  Split_TF Char(1)\n  Extract_TF Char(1)\n"
    "  Extraction_Method Char(10)\n  Buffer_Method Char(15)\n  Buffer_Dist Float\n";
const char* kBreaklineColumns = "Columns 4\n  Z Float\n  dZ Float\n  Width Float\n  Options Char(20)\n";

// The size and values of a grid the program wrote (not its corner or cell size).
std::string gridCells(const std::string& path) {
    EXPECT_TRUE(fileExists(path)) << path;
    const std::string text = readFile(path);
    std::istringstream in(text);
    std::string word, ncols, nrows;
    in >> word >> ncols >> word >> nrows;
    return ncols + " x " + nrows + "\n" + ascBody(path);
}

// Each line of a CSV table, its fields with the one at `lengthField` (a distance) given in cells
// and the one at `areaField` (an area) in cells, to 3 decimals.
std::string tableInCells(const std::string& path, double cs, int lengthField, int areaField) {
    EXPECT_TRUE(fileExists(path)) << path;
    std::istringstream in(readFile(path));
    std::string line, out;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int k = 0; std::getline(fields, field, ','); ++k) {
            if ((k == lengthField || k == areaField) && field.find('"') == std::string::npos) {
                const double v = std::stod(field);
                char buf[48];
                std::snprintf(buf, sizeof buf, "%.3f",
                              k == areaField ? v / (cs * cs)
                              : v < 99998.0  ? v / cs
                                             : v);
                field = buf;
            }
            out += field + "|";
        }
        out += "\n";
    }
    return out;
}

// A level that lies on a plane in cells: 10 + a quarter per column and an eighth per row.
std::string planeLevel(int i, int j) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", 10.0 + 0.25 * j + 0.125 * i);
    return buf;
}

std::string sequenceValue(int i, int j) { return std::to_string(i * 100 + j) + ".25"; }

struct SameCellsCase {
    std::string name;
    friend void PrintTo(const SameCellsCase& c, std::ostream* os) { *os << c.name; }
    // Writes the case's files for a frame, runs it and returns its answer in cells.
    std::function<std::string(const TempDir&, const CellFrame&)> run;
    // Further frames beyond the three every case takes.
    std::vector<CellFrame> moreFrames;
};

std::string runOk(const std::vector<std::string>& args, const TempDir& dir) {
    const RunResult r = runGridmorph(args, dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0 ? "" : "status " + std::to_string(r.status);
}

// A region along the grid's lines: rows 11-16 and columns 31-42 (from the south-west, from 1).
const std::vector<std::pair<double, double>> kLinedRegion = {{30, 10}, {42, 10}, {42, 16}, {30, 16}};

const std::vector<SameCellsCase> kSameCellsCases = {
    {"TrimAlongTheLines",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "dem.asc", f, 50, 20, sequenceValue);
         writeFrameRegion(dir, f, kLinedRegion);
         const std::string status = runOk({"-b", "-trim", "areas.mif", "dem.asc"}, dir);
         return status + gridCells(dir.file("a_dem.asc"));
     },
     {}},
    {"ElevationAreaAlongTheLines",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "dem.asc", f, 50, 20, sequenceValue);
         writeFrameRegion(dir, f, kLinedRegion);
         const std::string status = runOk({"-b", "-na", "areas.mif", "dem.asc"}, dir);
         return status + tableInCells(dir.file("a"), f.cs, -1, 1);
     },
     {}},
    // A point on a corner whose search square of two cells reaches the first column's corners, and
    // one whose circle reaches a valid cell's corner with its southern vertex.
    {"CalibrationPointsOnTheLines",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "dem.asc", f, 9, 9, [](int i, int j) {
             return (i <= 4 && j <= 4) || (i == 3 && j == 7) ? sequenceValue(i, j) : std::string("-9999");
         });
         writeFramePoints(dir, f, {{3, 3}, {7, 5}});
         const std::string status = runOk({"-b", "-cp", "pts.mif", "-cpsd" + f.size(4), "dem.asc"}, dir);
         return status + tableInCells(dir.file("pts.csv"), f.cs, 4, -1);
     },
     {}},
    // Coarse levels on a plane over two wet columns; fine cells half the coarse size, their centres
    // on the coarse lines (the DEM's corner half a fine cell off the coarse grid's).
    {"RemapTriangulationOnTheCoarseLines",
     [](const TempDir& dir, const CellFrame& f) {
         const CellFrame coarse{f.size(2), f.cs * 2, f.x0, f.y0};
         writeFrameGrid(dir, "wl.asc", coarse, 5, 5,
                        [](int i, int j) { return j <= 2 ? planeLevel(i, j) : std::string("-9999"); });
         CellFrame fine = f;
         fine.x0 += 0.5 * f.cs;
         fine.y0 += 0.5 * f.cs;
         writeFrameGrid(dir, "dem.asc", fine, 9, 9, [](int, int) { return std::string("0.5"); });
         const std::string status = runOk({"-b", "-remap", "-wl", "wl.asc", "-dem", "dem.asc"}, dir);
         return status + gridCells(dir.file("wl_remap_h.asc"));
     },
     {CellFrame{"0.1", 0.1, 512000.0, 6000000.0}}},
    // The same by inverse distance, the fine cells growing outward over a DEM that slopes up.
    {"RemapInverseDistanceOnTheCoarseLines",
     [](const TempDir& dir, const CellFrame& f) {
         const CellFrame coarse{f.size(2), f.cs * 2, f.x0, f.y0};
         writeFrameGrid(dir, "wl.asc", coarse, 5, 5,
                        [](int i, int j) { return j <= 2 ? planeLevel(i, j) : std::string("-9999"); });
         CellFrame fine = f;
         fine.x0 += 0.5 * f.cs;
         fine.y0 += 0.5 * f.cs;
         writeFrameGrid(dir, "dem.asc", fine, 9, 9, [](int, int j) { return planeLevel(0, j); });
         // A buffer of 7 DEM cells allows 8 passes of the growth.
         const RunResult r = runGridmorph(
             {"-b", "-remap", "-idw_npt4", "-bd" + f.size(7), "-wl", "wl.asc", "-dem", "dem.asc"}, dir.str());
         EXPECT_EQ(r.status, 0) << r.out;
         const std::size_t limit = r.out.find("maximum number of iterations:");
         if (limit == std::string::npos) return r.out;
         return r.out.substr(limit, r.out.find('\n', limit) - limit) + "\n" +
                gridCells(dir.file("wl_remap_h.asc")) + gridCells(dir.file("wl_h_IDW.asc"));
     },
     {CellFrame{"0.1", 0.1, 512000.0, 6000000.0}}},
    // A building along the cell edges (columns 3-5, rows 2-4) and a point building at the centre
    // of cell (8, 2), over levels 10 i + j (500 more outside the building) that the curve gives
    // as the damage: the mean level of the cells each takes.
    {"DamagesOfBuildingsAlongTheLines",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "lvl.asc", f, 10, 10, [](int i, int j) {
             return std::to_string(10 * i + j + (i >= 2 && i <= 4 && j >= 3 && j <= 5 ? 0 : 500));
         });
         writeFile(dir.file("res.csv"), "Depth,Damage\n0,0\n1024,1024\n");
         writeFrameLayer(dir, "b", "Columns 4\n  Type Char(20)\n  ID Char(20)\n  FFL Float\n  Mult Float\n",
                         regionIn(f, {{2, 1}, {5, 1}, {5, 4}, {2, 4}}) + pointIn(f, 1.5, 7.5),
                         "Residential,Square,0,1\nResidential,Point,0,1\n");
         writeFile(dir.file("run.dmg"),
                   "Read Curve Residential == res.csv\nRead GIS Building == b.mif\n"
                   "Read Result % 1 == lvl.asc\nRegion Inspection Method == Avg\n");
         const RunResult r = runGridmorph({"-b", "-damages", "run.dmg"}, dir.str());
         EXPECT_EQ(r.status, 0) << r.out;
         const std::string csv = readFile(dir.file("b_Damages.csv"));
         EXPECT_TRUE(contains(csv, "\"Square\",0.,1.,34.,")) << f.name() << "\n" << csv;  // its nine cells
         return warningLines(r.out) + csv;
     },
     {}},
    // Rain regions snapped to the grid's corners whose shared sides pass through cell centres: G1
    // below the line (0, 0)-(6, 2), G3 above (0, 0)-(4, 4), G2 between; the grid's lines are the
    // control file's.
    {"RainfallRegionsThroughCellCentres",
     [](const TempDir& dir, const CellFrame& f) {
         const std::string columns = "Columns 3\n  Name Char(20)\n  F1 Float\n  F2 Float\n";
         writeFrameLayer(dir, "gauges", columns, pointIn(f, 5, 1) + pointIn(f, 4, 2) + pointIn(f, 1, 3),
                         "\"G1\",1,1\n\"G2\",1,1\n\"G3\",1,1\n");
         writeFrameLayer(dir, "poly", columns,
                         regionIn(f, {{0, 0}, {6, 0}, {6, 2}}) +
                             regionIn(f, {{0, 0}, {6, 2}, {6, 4}, {4, 4}}) +
                             regionIn(f, {{0, 0}, {4, 4}, {0, 4}}),
                         "\"G1\",1,1\n\"G2\",1,1\n\"G3\",1,1\n");
         for (const int g : {1, 2, 3})
             writeFile(dir.file("g" + std::to_string(g) + ".csv"),
                       "Time,Rain\n0,0\n1," + std::to_string(g) + "\n");
         writeFile(dir.file("rain.txt"),
                   "RF GRID Cell Size == " + f.cellsize + "\nRF GRID Origin == " + f.text(f.x0) + ", " +
                       f.text(f.y0) +
                       "\nRF GRID Size (N,M) == 4, 6\nRead GIS RF Points == gauges.mif\n"
                       "Rainfall Hyetograph G1 == g1.csv\nRainfall Hyetograph G2 == g2.csv\n"
                       "Rainfall Hyetograph G3 == g3.csv\nRF Grid Format == ASC\n"
                       "RF Interpolation Method == Poly\nRead GIS RF Polygon == poly.mif\n");
         const RunResult r = runGridmorph({"-b", "-rf", "rain.txt"}, dir.str());
         EXPECT_EQ(r.status, 0) << r.out;
         return warningLines(r.out) + gridCells(dir.file("rf_index.asc")) +
                gridCells(dir.file("rain_total.asc"));
     },
     {}},
    // A long profile due east along the centres of row 6, its cross lines two cells each way.
    {"LongProfileAlongCellCentres",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "dem.asc", f, 12, 12, sequenceValue);
         writeFrameLayer(dir, "lp", "Columns 1\n  Label Char(50)\n", plineIn(f, {{2.5, 5.5}, {6.5, 5.5}}),
                         "\"East\"\n");
         const std::string status =
             runOk({"-b", "-lp", "lp.mif", "dem.asc", "-lpmd" + f.size(1), "-cpsd" + f.size(2)}, dir);
         return status + tableInCells(dir.file("lp_East.csv"), f.cs, 0, -1);
     },
     {}},
    // A section along the centres of row 6, a sample point each cell.
    {"SectionAlongCellCentres",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "dem.asc", f, 12, 12, sequenceValue);
         writeFrameLayer(dir, "cuts", kCutColumns, plineIn(f, {{2.5, 5.5}, {6.75, 5.5}}),
                         "\"Centres\",0,\"T\",\"T\",\"\",\"\",0\n");
         const std::string status = runOk({"-b", "-xs", "cuts.mif", "dem.asc"}, dir);
         return status + tableInCells(dir.file("Centres.csv"), f.cs, 0, -1);
     },
     {}},
    // The lowest cell of a buffer of radius two cells about a cell corner: the cell whose corner
    // lies on the buffer's south edge is out.
    {"SectionBufferAboutACorner",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "dem.asc", f, 12, 12, sequenceValue);
         writeFrameLayer(dir, "cuts", kCutColumns, plineIn(f, {{3, 5}, {3.75, 5}}),
                         "\"Round\",0,\"T\",\"T\",\"Min\",\"Buffer\"," + f.size(4) + "\n");
         writeFile(dir.file("run.egc"),
                   "Read GIS XS == cuts.mif\nSet XS dx == " + f.size(20) + "\nRead Grid Z == dem.asc\n");
         const std::string status = runOk({"-b", "-egc", "run.egc"}, dir);
         return status + tableInCells(dir.file("Round.csv"), f.cs, 0, -1);
     },
     {}},
    // A breakline one cell wide with vertices on cell corners takes the four cells meeting there.
    {"BreaklineOnCellCorners",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "dem.asc", f, 9, 6, sequenceValue);
         writeFrameLayer(dir, "zsh", kBreaklineColumns, plineIn(f, {{3, 3}, {6, 3}}),
                         "0,0," + f.size(1) + ",\"\"\n");
         const std::string status = runOk({"-b", "-brkline", "zsh.mif", "dem.asc"}, dir);
         return status + tableInCells(dir.file("zsh_brkline.mid"), f.cs, 2, -1);
     },
     {}},
    {"ResizeByThree",
     [](const TempDir& dir, const CellFrame& f) {
         writeFrameGrid(dir, "dem.asc", f, 7, 5, sequenceValue);
         const std::string status = runOk({"-b", "-resize3", "dem.asc"}, dir);
         return status + gridCells(dir.file("dem_resize3.asc"));
     },
     {}},
    // Points at cell centres, as GDAL's XYZ writer puts them.
    {"XyzAtCellCentres",
     [](const TempDir& dir, const CellFrame& f) {
         std::string xyz;
         for (int i = 4; i >= 1; --i)
             for (int j = 1; j <= 5; ++j)
                 xyz += f.x(j - 0.5) + " " + f.y(i - 0.5) + " " + sequenceValue(i, j) + "\n";
         writeFile(dir.file("pts.xyz"), xyz);
         const std::string status = runOk({"-b", "-xyz", "pts.xyz"}, dir);
         return status + gridCells(dir.file("pts_xyz_to_grid.asc"));
     },
     {}},
};

class SameCells : public ::testing::TestWithParam<SameCellsCase> {};

// Each case gives at cell sizes 0.1 and 0.2 at a map-sized origin the cells it gives at 0.5 at
// origin 0, where every position is exact in binary.
TEST_P(SameCells, AtAnyCellSizeAndOriginAsAtHalfAMetreAtTheOrigin) {
    const SameCellsCase& c = GetParam();
    std::vector<CellFrame> frames = {
        {"0.5", 0.5, 0.0, 0.0}, {"0.1", 0.1, 271000.0, 5862000.0}, {"0.2", 0.2, 271000.0, 5862000.0}};
    frames.insert(frames.end(), c.moreFrames.begin(), c.moreFrames.end());
    std::string expected;
    for (const CellFrame& f : frames) {
        TempDir dir;
        const std::string answer = c.run(dir, f);
        if (expected.empty()) {
            expected = answer;
            continue;
        }
        EXPECT_EQ(answer, expected) << f.name();
    }
}

INSTANTIATE_TEST_SUITE_P(CrossCheck, SameCells, ::testing::ValuesIn(kSameCellsCases),
                         [](const ::testing::TestParamInfo<SameCellsCase>& p) { return p.param.name; });

}  // namespace
