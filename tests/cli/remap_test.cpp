// The remap operation end to end: a sloping water surface over a DEM with a bank, a dry island,
// DEM holes and no-data borders; the triangulated levels and the inverse-distance fill checked
// against an independent numpy computation; further grids, console lines, errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

using gmtest::readFile;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

namespace {

using gmtest::contains;

// An ASCII grid whose value (i, j) (row 1 south) comes from f.
void writeAsc(const std::string& path, int nrows, int ncols, double xll, double yll, double cs, float nodata,
              const std::function<float(int, int)>& f) {
    std::string text = "ncols " + std::to_string(ncols) + "\nnrows " + std::to_string(nrows) +
                       "\nxllcorner " + std::to_string(xll) + "\nyllcorner " + std::to_string(yll) +
                       "\ncellsize " + std::to_string(cs) + "\nNODATA_value " + std::to_string(nodata) + "\n";
    char buf[32];
    for (int i = nrows; i >= 1; --i) {
        for (int j = 1; j <= ncols; ++j) {
            std::snprintf(buf, sizeof buf, " %.4f", double(f(i, j)));
            text += buf;
        }
        text += "\n";
    }
    writeFile(path, text);
}

// Values of a .flt grid with its row 1 (south) first: v[(i - 1) * ncols + (j - 1)].
std::vector<float> readFltSouthFirst(const std::string& path, int nrows, int ncols) {
    const std::string bytes = readFile(path);
    std::vector<float> file(bytes.size() / 4);
    std::memcpy(file.data(), bytes.data(), file.size() * 4);
    EXPECT_EQ(file.size(), std::size_t(nrows) * ncols) << path;
    std::vector<float> v(file.size());
    for (int i = 1; i <= nrows && file.size() == v.size(); ++i)
        for (int j = 1; j <= ncols; ++j)
            v[std::size_t(i - 1) * ncols + (j - 1)] = file[std::size_t(nrows - i) * ncols + (j - 1)];
    return v;
}

// The scene. Coarse: 12 x 16 cells of 10 m from (1000, 2000); a water surface sloping east and
// south, wet in columns 2-11 of rows 2-11 but for a dry island (rows 6-7, columns 6-7); the
// outer rows and the first column are no-data. Fine: 48 x 64 cells of 2.5 m from (1002.5, 1997.5),
// so it overhangs the coarse grid to the south and east; ground 15 m west of x = 1110 rising
// to a bank east of it, high ground on the island, the two southern rows and a 2 x 2 hole
// no-data.
constexpr float kNoData = -9999.0f;
float level(double x, double y) { return float(20.0 + 0.02 * (x - 1000.0) - 0.01 * (y - 2000.0)); }
double coarseX(int j) { return 1000.0 + (j - 0.5) * 10.0; }
double coarseY(int i) { return 2000.0 + (i - 0.5) * 10.0; }
double fineX(int j) { return 1002.5 + (j - 0.5) * 2.5; }
double fineY(int i) { return 1997.5 + (i - 0.5) * 2.5; }
bool coarseWet(int i, int j) {
    if (i < 2 || i > 11 || j < 2 || j > 11) return false;
    return !(i >= 6 && i <= 7 && j >= 6 && j <= 7);
}
float ground(int i, int j) {
    if (i <= 2) return kNoData;
    if ((i == 20 || i == 21) && (j == 10 || j == 11)) return kNoData;
    const double x = fineX(j), y = fineY(i);
    if (x > 1050 && x < 1070 && y > 2050 && y < 2070) return 25.0f;
    if (x < 1110) return float(15.0 + 0.01 * (y - 2000.0));
    return float(15.0 + (x - 1110.0) * 0.5);
}

void writeScene(const TempDir& dir) {
    writeAsc(dir.file("wl.asc"), 12, 16, 1000, 2000, 10, kNoData,
             [](int i, int j) { return coarseWet(i, j) ? level(coarseX(j), coarseY(i)) : kNoData; });
    writeAsc(dir.file("dem.asc"), 48, 64, 1002.5, 1997.5, 2.5, kNoData, ground);
    // The maximum extent: columns up to 13 of rows 2 to 11.
    writeAsc(dir.file("ext.asc"), 12, 16, 1000, 2000, 10, kNoData,
             [](int i, int j) { return i >= 2 && i <= 11 && j <= 13 ? 1.0f : kNoData; });
    // A hazard grid of the same run (its own no-data value -999, also at two wet cells).
    std::filesystem::create_directories(dir.path() / "Model_D_Results");
    writeAsc(dir.file("Model_D_Results/haz.asc"), 12, 16, 1000, 2000, 10, -999.0f, [](int i, int j) {
        if (!coarseWet(i, j) || (i == 4 && (j == 4 || j == 5))) return -999.0f;
        return float(0.25 * j + 0.01 * i);
    });
}

// A python with numpy, or empty.
std::string numpyPython() {
    for (const std::string exe : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
        if (!std::filesystem::exists(exe)) continue;
        auto r = gmtest::runProgram(exe, {"-c", "import numpy"}, "", 30.0);
        if (r.status == 0) return exe;
    }
    return {};
}

// The independent check, in numpy: reads the inputs and the outputs and compares.
const char* kCheckScript = R"PY(
import sys, numpy as np
mode, fb = sys.argv[1], float(sys.argv[2])
f32 = np.float32

def read_asc(p):
    h = {}
    with open(p) as f:
        for _ in range(6):
            k, v = f.readline().split()
            h[k.lower()] = float(v)
        a = np.loadtxt(f, dtype=np.float64, ndmin=2)
    return h, a[::-1].copy()

def read_flt(p, shape):
    return np.fromfile(p, dtype='<f4').astype(np.float64).reshape(shape)[::-1].copy()

wh, L = read_asc('wl.asc')
dh, Z = read_asc('dem.asc')
nd = wh['nodata_value']
cs, xll, yll = wh['cellsize'], wh['xllcorner'], wh['yllcorner']
fcs, fxll, fyll = dh['cellsize'], dh['xllcorner'], dh['yllcorner']
nr, nc = L.shape
fr, fc = Z.shape
wet = L.astype(f32) > f32(nd) + f32(0.01)
Lf = np.where(wet, L + fb, L)
bad = []

def plane_value(pts, vals, u, v):
    A = np.array([[1, p[0], p[1]] for p in pts])
    c = np.linalg.solve(A, np.array(vals))
    return c[0] + c[1] * u + c[2] * v

if mode == 'tin':
    # The coarse extension: the inverse-distance mean (1/d^2) of the wet cells among the eight
    # neighbours of every dry cell next to a wet one.
    K = np.full(L.shape, nd)
    K[wet] = Lf[wet]
    for i in range(nr):
        for j in range(nc):
            if wet[i, j]:
                continue
            num = den = 0.0
            for di in (-1, 0, 1):
                for dj in (-1, 0, 1):
                    ii, jj = i + di, j + dj
                    if (di or dj) and 0 <= ii < nr and 0 <= jj < nc and wet[ii, jj]:
                        w = 1.0 / (di * di + dj * dj)
                        num += w * Lf[ii, jj]
                        den += w
            if den > 0:
                K[i, j] = num / den
    H = np.full(Z.shape, nd)
    D = np.full(Z.shape, nd)
    for i in range(fr):
        y = fyll + (i + 0.5) * fcs
        v = (y - yll) / cs - 0.5
        i0 = int(np.floor(v))
        for j in range(fc):
            x = fxll + (j + 0.5) * fcs
            u = (x - xll) / cs - 0.5
            j0 = int(np.floor(u))
            if i0 < 0 or j0 < 0 or i0 > nr - 2 or j0 > nc - 2:
                continue
            fu, fv = u - j0, v - i0
            ni, nj = i0 + (fv > 0.5), j0 + (fu > 0.5)
            if not Lf[ni, nj] > nd + fb + 0.1:
                continue
            c = [K[i0, j0], K[i0 + 1, j0], K[i0 + 1, j0 + 1], K[i0, j0 + 1]]
            P = [(0, 0), (0, 1), (1, 1), (1, 0)]
            mid = ((0.5, 0.5), sum(c) / 4)
            # The triangle of the square cut by both diagonals that holds the point.
            if fv >= fu:
                t = 0 if fu + fv <= 1 else 1
            else:
                t = 3 if fu + fv <= 1 else 2
            a, b = t, (t + 1) % 4
            h = plane_value([P[a], P[b], mid[0]], [c[a], c[b], mid[1]], fu, fv)
            if h >= Z[i, j] and Z[i, j] > dh['nodata_value'] + 0.1:
                H[i, j] = h
                D[i, j] = h - Z[i, j]
    oh = read_flt('wl_remap_h.flt', Z.shape)
    od = read_flt('wl_remap_d.flt', Z.shape)
    for name, ours, ref in (('H', oh, H), ('D', od, D)):
        for i in range(fr):
            for j in range(fc):
                if (ours[i, j] == nd) != (ref[i, j] == nd):
                    # Only a level within rounding of the ground may fall either way.
                    if ref[i, j] != nd and abs(H[i, j] - Z[i, j]) < 1e-4:
                        continue
                    bad.append((name, i + 1, j + 1, ours[i, j], ref[i, j]))
                elif ours[i, j] != nd and abs(ours[i, j] - ref[i, j]) > 2e-4:
                    bad.append((name, i + 1, j + 1, ours[i, j], ref[i, j]))
    print('wet cells', int((H != nd).sum()))
else:
    npt = int(sys.argv[3])
    eh, X = read_asc('ext.asc')
    flags = X.astype(f32) > f32(eh['nodata_value']) + f32(0.01)
    K = read_flt('wl_h_IDW.flt', L.shape)
    checked = 0
    wi, wj = np.nonzero(wet)
    for i in range(nr):
        for j in range(nc):
            if wet[i, j]:
                ref = Lf[i, j]
            elif not flags[i, j]:
                ref = nd
            else:
                # The window of half-width trunc(sqrt(npt)), widened one ring at a time until
                # it holds npt wet cells or covers the grid; its npt nearest, weights 1/d^2.
                R = int(np.sqrt(npt))
                while True:
                    sel = (abs(wi - i) <= R) & (abs(wj - j) <= R)
                    if sel.sum() >= npt or (i - R <= 0 and j - R <= 0 and i + R >= nr - 1 and j + R >= nc - 1):
                        break
                    R += 1
                d = np.sqrt((wi[sel] - i) ** 2 + (wj[sel] - j) ** 2)
                vals = Lf[wi[sel], wj[sel]]
                order = np.argsort(d, kind='stable')
                d, vals = d[order], vals[order]
                if len(d) > npt and d[npt - 1] == d[npt]:
                    continue  # a tie at the cut: either cell may be taken
                w = 1.0 / d[:npt] ** 2
                ref = (w * vals[:npt]).sum() / w.sum()
            checked += 1
            if abs(K[i, j] - ref) > 1e-4 * max(1.0, abs(ref)):
                bad.append(('K', i + 1, j + 1, K[i, j], ref))
    # On the fine grid: a level exactly where a depth is, the depth its level over the ground,
    # never over ground without data.
    oh = read_flt('wl_remap_h.flt', Z.shape)
    od = read_flt('wl_remap_d.flt', Z.shape)
    for i in range(fr):
        for j in range(fc):
            if (oh[i, j] == nd) != (od[i, j] == nd):
                bad.append(('HD', i + 1, j + 1, oh[i, j], od[i, j]))
            elif od[i, j] != nd:
                if Z[i, j] <= dh['nodata_value'] + 0.1 or od[i, j] < 0 or abs(oh[i, j] - Z[i, j] - od[i, j]) > 1e-4:
                    bad.append(('D', i + 1, j + 1, oh[i, j], od[i, j]))
    print('checked', checked, 'wet cells', int((od != nd).sum()))
for b in bad[:20]:
    print('MISMATCH', b)
print('mismatches', len(bad))
)PY";

struct PythonCheck {
    bool ran = false;
    std::string out;
};

PythonCheck runCheck(const TempDir& dir, const std::vector<std::string>& args) {
    PythonCheck c;
    const std::string python = numpyPython();
    if (python.empty()) return c;
    writeFile(dir.file("check.py"), kCheckScript);
    std::vector<std::string> all{"check.py"};
    all.insert(all.end(), args.begin(), args.end());
    auto r = gmtest::runProgram(python, all, dir.str(), 120.0);
    c.ran = true;
    c.out = r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    return c;
}

TEST(Remap, TriangulationAgainstAnIndependentInterpolation) {
    for (const std::string fb : {"0", "0.3"}) {
        TempDir dir;
        writeScene(dir);
        std::vector<std::string> args{"-remap", "-b", "-flt", "-wl", "wl.asc", "-dem", "dem.asc"};
        if (fb != "0") args.insert(args.begin(), "-fb" + fb);  // before -remap: still method 3
        auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(
            contains(r.out,
                     "\nSetting extent flags for tin interporation 15.\n"
                     "Found           96 wet cells in input grid and added           48 buffered cells.\n"))
            << r.out;
        EXPECT_TRUE(contains(r.out,
                             "\nExtending flood extent by one cell.\nTotal rows: 12\nProcessing row:\n"
                             "      10   Done.\n\nBeginning TIN interpolation.\nTotal rows: 48\n"))
            << r.out;
        EXPECT_EQ(contains(r.out, "\nAdding user specified freeboard of: 0.3\n"), fb != "0");
        EXPECT_FALSE(gmtest::fileExists(dir.file("wl_h_IDW.flt")));
        PythonCheck check = runCheck(dir, {"tin", fb});
        if (!check.ran) GTEST_SKIP() << "python3 with numpy not installed: numeric check skipped";
        EXPECT_TRUE(contains(check.out, "mismatches 0\n")) << check.out;
        EXPECT_TRUE(contains(check.out, "wet cells 1532\n")) << check.out;
    }
}

TEST(Remap, InverseDistanceFillAgainstThePartWeights) {
    TempDir dir;
    writeScene(dir);
    auto r = runGridmorph({"-remap", "-b", "-flt", "-idw_npt5", "-fb0.2", "-bd5", "-wl", "wl.asc", "-dem",
                           "dem.asc", "-ext", "ext.asc"},
                          dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nUsing specified number of points for IDW interpolation of 5\n")) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nChecking water level and maximum extent grids match...\n    Done.\n"
                         "Reading max extent data\n"))
        << r.out;
    // The buffer distance of 5 m bounds the growth to int(5 / 2.5) + 1 = 3 passes.
    EXPECT_TRUE(contains(r.out, "\nExtending extent outward, maximum number of iterations: 3\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nIteration 3 extra wet cells ")) << r.out;
    EXPECT_FALSE(contains(r.out, "\nIteration 4 ")) << r.out;
    PythonCheck check = runCheck(dir, {"idw", "0.2", "5"});
    if (!check.ran) GTEST_SKIP() << "python3 with numpy not installed: numeric check skipped";
    EXPECT_TRUE(contains(check.out, "mismatches 0\n")) << check.out;
    // Every coarse cell but the 16 where a tie at the cut leaves the choice open.
    EXPECT_TRUE(contains(check.out, "checked 176 wet cells ")) << check.out;
}

TEST(Remap, FurtherGridsCarriedByNearestCentre) {
    TempDir dir;
    writeScene(dir);
    writeAsc(dir.file("depth_d_max.asc"), 12, 16, 1000, 2000, 10, kNoData, [](int, int) { return 1.0f; });
    writeAsc(dir.file("run_h_max.asc"), 12, 16, 1000, 2000, 10, kNoData, [](int, int) { return 1.0f; });
    auto r = runGridmorph({"-remap", "-b", "-flt", "-wl", "wl.asc", "-dem", "dem.asc", "depth_d_max.asc",
                           "run_h_max.asc", "Model_D_Results/haz.asc"},
                          dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out,
                         "   Number of grids to remap without interporation:  3\n   depth_d_max.asc\n"
                         "   run_h_max.asc\n   Model_D_Results/haz.asc\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "\nSkipping water depth gird: depth_d_max.asc\n"
                         "Skipping water level gird: run_h_max.asc\n"
                         "Processing: Model_D_Results/haz.asc\n"))
        << r.out;
    EXPECT_TRUE(
        contains(r.out, "\nChecking grid extent matches water level grid...\n    OK.\nReading grid data\n"))
        << r.out;
    EXPECT_FALSE(gmtest::fileExists(dir.file("depth_d_max_remap.flt")));
    EXPECT_FALSE(gmtest::fileExists(dir.file("run_h_max_remap.flt")));

    const auto depth = readFltSouthFirst(dir.file("wl_remap_d.flt"), 48, 64);
    const auto haz = readFltSouthFirst(dir.file("Model_D_Results/haz_remap.flt"), 48, 64);
    ASSERT_EQ(haz.size(), depth.size());
    int carried = 0;
    for (int i = 1; i <= 48; ++i) {
        for (int j = 1; j <= 64; ++j) {
            const std::size_t p = std::size_t(i - 1) * 64 + (j - 1);
            if (depth[p] == kNoData) {
                ASSERT_EQ(haz[p], kNoData) << i << "," << j;  // only cells with a depth
                continue;
            }
            // The nearest coarse centre (fine centres never lie halfway here).
            const int jc = int(std::floor((fineX(j) - 1000.0) / 10.0)) + 1;
            const int ic = int(std::floor((fineY(i) - 2000.0) / 10.0)) + 1;
            ASSERT_NE(haz[p], -999.0f) << i << "," << j;  // the grid's own no-data cells are dry
            if (coarseWet(ic, jc) && !(ic == 4 && (jc == 4 || jc == 5))) {
                EXPECT_FLOAT_EQ(haz[p], float(0.25 * jc + 0.01 * ic)) << i << "," << j;
                ++carried;
            } else if (ic == 4 && jc == 4) {
                // Its own no-data: the nearest wet cell, the southern one first.
                EXPECT_FLOAT_EQ(haz[p], float(0.25 * 4 + 0.03)) << i << "," << j;
            }
        }
    }
    EXPECT_GT(carried, 1000);
}

// The growth westward along a strip: one fine column per pass, snapshots every 100th pass; with
// a no-data value of -1 or 1 the fine cells still start undecided.
TEST(Remap, GrowthSnapshotsAndSmallNoDataValues) {
    for (const float nodata : {-9999.0f, -1.0f, 1.0f}) {
        TempDir dir;
        // One coarse row of 30 cells of 10 m: only the easternmost is wet (level 8).
        writeAsc(dir.file("wl.asc"), 1, 30, 0, 0, 10, nodata,
                 [&](int, int j) { return j == 30 ? 8.0f : nodata; });
        // Two fine rows of 1 m cells under it (250 columns from x = 50), ground 5.
        writeAsc(dir.file("dem.asc"), 2, 250, 50, 0, 1, -9999.0f, [](int, int) { return 5.0f; });
        auto r = runGridmorph({"-remap", "-idw_npt0", "-b", "-wl", "wl.asc", "-dem", "dem.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(
            contains(r.out, "\nMax number of points for IDW interpolation not specified, defaulting to 12\n"))
            << r.out;
        EXPECT_TRUE(contains(r.out,
                             "\nWARNING - Maximum extent not limited by buffer distance or specified extent, "
                             "processing may be slow.\n"))
            << r.out;
        EXPECT_FALSE(contains(r.out, "Press Enter")) << r.out;  // batch mode: no pause
        EXPECT_TRUE(contains(r.out, "\nExtending extent outward, maximum number of iterations: 1000\n"))
            << r.out;
        // Ten columns start wet; 240 passes reach the west end, the 241st adds none.
        EXPECT_TRUE(contains(r.out, "\nIteration 1 extra wet cells 2\n")) << r.out;
        EXPECT_TRUE(contains(r.out, "\nIteration 240 extra wet cells 2\nIteration 241 extra wet cells 0\n"))
            << r.out;
        EXPECT_FALSE(contains(r.out, "\nIteration 242 ")) << r.out;
        EXPECT_TRUE(gmtest::fileExists(dir.file("wl_d2_iter100.asc")));
        EXPECT_TRUE(gmtest::fileExists(dir.file("wl_d2_iter200.asc")));
        EXPECT_FALSE(gmtest::fileExists(dir.file("wl_d2_iter300.asc")));
        const std::string depth = readFile(dir.file("wl_remap_d.asc"));
        EXPECT_TRUE(contains(depth, std::string("\nNODATA_value ") + (nodata == 1.0f    ? "1"
                                                                      : nodata == -1.0f ? "-1"
                                                                                        : "-9999")))
            << depth.substr(0, 120);
        // Every fine cell ends with a depth of 3.
        EXPECT_EQ(depth.find("5.000"), std::string::npos);
        std::size_t threes = 0;
        for (std::size_t p = depth.find("3.000"); p != std::string::npos; p = depth.find("3.000", p + 1))
            ++threes;
        EXPECT_EQ(threes, 500u) << nodata;
    }
}

// An all-dry water-level grid: both methods end normally with outputs of no-data values only.
TEST(Remap, AllDryGrid) {
    TempDir dir;
    writeAsc(dir.file("wl.asc"), 6, 6, 0, 0, 10, kNoData, [](int, int) { return kNoData; });
    writeAsc(dir.file("dem.asc"), 12, 12, 0, 0, 5, kNoData, [](int, int) { return 1.0f; });
    writeAsc(dir.file("haz.asc"), 6, 6, 0, 0, 10, kNoData, [](int, int) { return 2.0f; });
    for (const std::string method : {"-tin", "-idw_npt4"}) {
        auto r =
            runGridmorph({"-remap", "-b", method, "-wl", "wl.asc", "-dem", "dem.asc", "haz.asc"}, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "Found            0 wet cells") || method != "-tin") << r.out;
        EXPECT_TRUE(contains(r.out, "\nIteration 1 extra wet cells 0\n") || method == "-tin") << r.out;
        for (const char* name : {"wl_remap_h.asc", "wl_remap_d.asc", "haz_remap.asc"}) {
            const std::string text = readFile(dir.file(name));
            const std::string body = text.substr(text.find("NODATA_value"));
            EXPECT_EQ(body.find(" 1.000"), std::string::npos) << name;
            EXPECT_EQ(body.find(" 2.000"), std::string::npos) << name;
        }
        // No DEM cell takes a level: said once, before the further grid.
        EXPECT_TRUE(gmtest::inOrder(
            r.out,
            {"\nWARNING - No cell of the DEM dem.asc receives a level from the water level grid wl.asc.\n"
             "   The grid wl.asc spans x 0. to 60., y 0. to 60.\n"
             "   The grid dem.asc spans x 0. to 60., y 0. to 60.\n",
             "Processing: haz.asc"}))
            << r.out;
    }
}

// A DEM that takes no level from the water-level grid, because the two do not meet (the DEM saved
// in international feet) or because the water-level grid of one row holds no square of cell
// centres to triangulate: the outputs as ever, all no-data, and one WARNING naming both grids with
// their extents. A DEM over part of the water-level grid (the scene) takes levels and is not said.
// A wet level that the freeboard raises onto a marker above the levels is said too; the DEM takes
// levels from the others.
TEST(Remap, ADemThatTakesNoLevelIsSaidWithBothExtents) {
    struct Case {
        std::string label;
        std::vector<std::string> args;
        std::string warning;  // "" for none
        bool noLevel = true;  // with a warning: no DEM cell takes a level
    };
    const std::string onMarker =
        "\nWARNING - 1 wet cell of the water level grid fb.asc takes its NODATA_value 50.0 once the "
        "freeboard of 0.5 is added: it is taken as dry.\n";
    const std::string feet =
        "\nWARNING - No cell of the DEM dem_ft.asc receives a level from the water level grid wl.asc.\n"
        "   The grid wl.asc spans x 1000. to 1160., y 2000. to 2120.\n"
        "   The grid dem_ft.asc spans x 3289.041995 to 3813.976382, y 6553.47769 to 6947.17848\n";
    const std::vector<Case> cases = {
        {"DEM in feet, triangles", {"-wl", "wl.asc", "-dem", "dem_ft.asc"}, feet},
        {"DEM in feet, inverse distance",
         {"-idw_npt4", "-bd10", "-wl", "wl.asc", "-dem", "dem_ft.asc"},
         feet},
        {"level grid of one row, triangles",
         {"-wl", "row.asc", "-dem", "dem.asc"},
         "\nWARNING - No cell of the DEM dem.asc receives a level from the water level grid row.asc.\n"
         "   The grid row.asc spans x 1000. to 1160., y 2050. to 2060.\n"
         "   The grid dem.asc spans x 1002.5 to 1162.5, y 1997.5 to 2117.5\n"},
        {"DEM over part of the grid, triangles", {"-wl", "wl.asc", "-dem", "dem.asc"}, ""},
        {"DEM over part of the grid, inverse distance",
         {"-idw_npt4", "-bd10", "-wl", "wl.asc", "-dem", "dem.asc"},
         ""},
        {"level grid of one row, inverse distance",
         {"-idw_npt4", "-bd10", "-wl", "row.asc", "-dem", "dem.asc"},
         ""},
        {"freeboard onto the marker (inverse distance)",
         {"-idw_npt4", "-bd10", "-fb0.5", "-wl", "fb.asc", "-dem", "dem.asc"},
         onMarker,
         false},
    };
    TempDir dir;
    writeScene(dir);
    constexpr double kFoot = 0.3048;
    writeAsc(dir.file("dem_ft.asc"), 48, 64, 1002.5 / kFoot, 1997.5 / kFoot, 2.5 / kFoot, kNoData,
             [](int i, int j) { return float(ground(i, j) / kFoot); });
    writeAsc(dir.file("row.asc"), 1, 16, 1000, 2050, 10, kNoData,
             [](int, int j) { return coarseWet(6, j) ? level(coarseX(j), 2055.0) : kNoData; });
    // The scene's levels under NODATA_value 50, one of them 49.5.
    writeAsc(dir.file("fb.asc"), 12, 16, 1000, 2000, 10, 50.0f, [](int i, int j) {
        if (i == 3 && j == 3) return 49.5f;
        return coarseWet(i, j) ? level(coarseX(j), coarseY(i)) : 50.0f;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args{"-remap", "-b"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = runGridmorph(args, dir.str());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(gmtest::warningLines(r.out),
                  c.warning.empty() ? "" : c.warning.substr(1, c.warning.find('\n', 1)))
            << r.out;
        if (!c.warning.empty()) {
            EXPECT_TRUE(contains(r.out, c.warning)) << r.out;
        }
        if (!c.warning.empty() && c.noLevel) {
            const std::string base = c.args[c.args.size() - 3] == "row.asc" ? "row" : "wl";
            for (const std::string suffix : {"_remap_h.asc", "_remap_d.asc"}) {
                const std::vector<float> cells = gmtest::readAscValues(dir.file(base + suffix));
                EXPECT_EQ(cells.size(), std::size_t(48 * 64)) << suffix;
                for (const float v : cells) ASSERT_EQ(v, kNoData) << suffix;
            }
        }
    }
}

TEST(Remap, ErrorsEndWithStatusOne) {
    TempDir dir;
    writeScene(dir);
    writeAsc(dir.file("other.asc"), 12, 16, 1000, 2000, 5, kNoData, [](int, int) { return 1.0f; });
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-remap", "-b", "wl.asc", "-dem", "dem.asc"}, "\nERROR - Water level grid is required.\n"},
        {{"-remap", "-b", "-wl", "wl.asc"}, "   Water Level Grid: wl.asc\n\nERROR - DEM grid is required.\n"},
        {{"-remap", "-b", "-wl", "wl.asc", "-dem", "nodem.asc"}, "nodem.asc"},
        {{"-remap", "-b", "-bd10", "-wl", "wl.asc", "-dem", "dem.asc", "-ext", "other.asc"},
         "\nChecking water level and maximum extent grids match...\n"},
        {{"-remap", "-b", "-wl", "wl.asc", "-dem", "dem.asc", "other.asc"},
         "Checking grid extent matches water level grid..."},
    };
    for (const auto& c : cases) {
        auto r = runGridmorph(c.args, dir.str());
        EXPECT_TRUE(gmtest::endedWithError(r, c.message));
        EXPECT_FALSE(contains(r.out, "Finished.")) << r.out;
    }
    // The further grid that does not match ends the run after the method's outputs were written.
    EXPECT_TRUE(gmtest::fileExists(dir.file("wl_remap_h.asc")));

    // An output that would replace the DEM (not one of the input names) is refused before
    // anything is written over it.
    writeAsc(dir.file("wl_remap_d.asc"), 48, 64, 1002.5, 1997.5, 2.5, kNoData, ground);
    const std::string before = readFile(dir.file("wl_remap_d.asc"));
    auto r = runGridmorph({"-remap", "-b", "-wl", "wl.asc", "-dem", "wl_remap_d.asc"}, dir.str());
    EXPECT_TRUE(gmtest::endedWithError(r, "would replace the input file"));
    EXPECT_EQ(readFile(dir.file("wl_remap_d.asc")), before);
}

// Without -b and with standard input at its end, the pause of the unlimited extent returns.
TEST(Remap, PauseAtTheEndOfInputDoesNotHang) {
    TempDir dir;
    writeScene(dir);
    auto r = runGridmorph({"-remap", "-fb0.001", "-wl", "wl.asc", "-dem", "dem.asc"}, dir.str(), 60);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "Adding user specified freeboard")) << r.out;
    EXPECT_TRUE(contains(r.out, "processing may be slow.\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nFinished.\nPress Enter to Close")) << r.out;
}

}  // namespace

namespace {

// A DEM whose no-data value lies above its ground (0 over ground below sea level, or 9999): the
// ground still holds data, so both methods give depths; only the no-data cells get none.
TEST(Remap, DemNoDataAboveTheGround) {
    for (const float demNodata : {0.0f, 9999.0f}) {
        for (const std::string method : {"-tin", "-idw_npt4"}) {
            TempDir dir;
            writeAsc(dir.file("wl.asc"), 4, 4, 0, 0, 10, kNoData, [](int, int) { return 1.0f; });
            // Ground -2 (below the no-data value), one no-data cell at fine (10, 10).
            writeAsc(dir.file("dem.asc"), 20, 20, 0, 0, 2, demNodata,
                     [&](int i, int j) { return i == 10 && j == 10 ? demNodata : -2.0f; });
            auto r = runGridmorph({"-remap", method, "-b", "-wl", "wl.asc", "-dem", "dem.asc"}, dir.str());
            ASSERT_EQ(r.status, 0) << r.out;
            const std::string depth = readFile(dir.file("wl_remap_d.asc"));
            std::size_t threes = 0;
            for (std::size_t p = depth.find(" 3.000"); p != std::string::npos;
                 p = depth.find(" 3.000", p + 1))
                ++threes;
            EXPECT_GT(threes, 100u) << method << " " << demNodata << "\n" << depth;
            EXPECT_EQ(depth.find("10002.000"), std::string::npos) << method;
        }
    }
}

}  // namespace
