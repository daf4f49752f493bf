// Runs whose writing is cut short: by a full disk (every file the run writes is limited in size,
// so its writes fail as on a full disk) or by a signal. A grid (.hdr + .flt + .prj, .asc + .prj)
// or a layer (.mif + .mid, .shp + .shx + .dbf + .prj) is replaced whole or not at all, so an
// earlier complete result stays byte for byte; no temporary file is left; the run ends with its
// ERROR line and status 1 (never a crash), or with 128 + the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

const std::string kPrj = "PROJCS[\"Local\",GEOGCS[\"x\"]]\n";

struct FullDiskCase {
    std::string name;
    std::function<void(const TempDir&, bool large)> inputs;  // the earlier run's, or larger ones
    std::vector<std::string> args;
    std::string message;               // the failed run's ERROR line
    std::vector<std::string> earlier;  // outputs of the earlier run that must stay
};

std::vector<FullDiskCase> fullDiskCases() {
    // The input grid g with its .prj, as .asc or as .flt.
    auto grid = [](bool flt) {
        return [flt](const TempDir& dir, bool large) {
            const int n = large ? 200 : 8;
            if (flt) {
                std::vector<float> values(std::size_t(n) * n);
                for (std::size_t k = 0; k < values.size(); ++k) values[k] = float(k % 997) + 0.25f;
                writeFltGrid(dir.file("g"), n, n, values);
            } else {
                writeFile(dir.file("g.asc"), gridHeader(n, n, "-9999") + valueRows(n, n));
            }
            writeFile(dir.file("g.prj"), kPrj);
        };
    };
    auto points = [](const TempDir& dir, bool large) {
        writeAscGrid(dir.file("dem.asc"), 8, 8, valueRows(8, 8));
        writeNumberedPoints(dir, large ? 3000 : 3);
    };
    return {
        {"grid as .hdr and .flt with its .prj",
         grid(false),
         {"-b", "-conv", "-out", "res", "g.asc"},
         "ERROR - Could not write to file \"res.flt\" (File too large).",
         {"res.hdr", "res.flt", "res.prj"}},
        {"grid as .asc with its .prj",
         grid(true),
         {"-b", "-conv", "-asc", "-out", "res", "g.flt"},
         "ERROR - Could not write",
         {"res.asc", "res.prj"}},
        {"MIF/MID layer",
         points,
         {"-b", "-cp", "pts.mif", "-cpsd20", "dem.asc"},
         "ERROR - Could not write",
         {"pts_Res.mif", "pts_Res.mid"}},
        {"shapefile layer",
         points,
         {"-b", "-cp", "pts.mif", "-out", "res.shp", "-cpsd20", "dem.asc"},
         "ERROR - Could not write",
         {"res_P.shp", "res_P.shx", "res_P.dbf"}},
    };
}

TEST(FullDisk, AFailedRunLeavesTheEarlierGridOrLayerWhole) {
    for (const FullDiskCase& c : fullDiskCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.inputs(dir, false);
        auto good = runGridmorph(c.args, dir.str());
        ASSERT_EQ(good.status, 0) << good.out;
        for (const std::string& name : c.earlier) ASSERT_TRUE(fileExists(dir.file(name))) << name;
        c.inputs(dir, true);
        auto before = folderSnapshot(dir);
        RunOptions full;
        full.fileSizeLimit = 16 * 1024;
        auto r = runGridmorph(c.args, dir.str(), full);
        EXPECT_TRUE(endedWithError(r, c.message));
        // The earlier outputs byte for byte, and no temporary file.
        EXPECT_EQ(folderSnapshot(dir), before) << r.out;
    }
}

TEST(FullDisk, EveryWriterEndsWithItsErrorAndStatusOne) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"netCDF series",
         {"-b", "-nc", "-nc_comp0", "g.asc", "g.asc", "g.asc"},
         {"\nERROR - With nectdf call nf90_", "\nERROR - Could not close netCDF file \"g.nc\""}},
        {".flt grid",
         {"-b", "-conv", "g.asc"},
         {"\nERROR - Could not write to file \"g.flt\" (File too large).\n"}},
        {".asc grid", {"-b", "-conv", "-asc", "-out", "h", "f.flt"}, {"\nERROR - Could not write"}},
        {"layer and table", {"-b", "-cp", "pts.mif", "dem.asc"}, {"\nERROR - Could not write"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("g.asc"), gridHeader(200, 200, "-9999") + valueRows(200, 200));
        writeFltGrid(dir.file("f"), 200, 200, std::vector<float>(200 * 200, 0.125f));
        writeAscGrid(dir.file("dem.asc"), 8, 8, valueRows(8, 8));
        writeNumberedPoints(dir, 3000);
        const auto before = folderSnapshot(dir);
        RunOptions full;
        full.fileSizeLimit = 64 * 1024;
        auto r = runGridmorph(c.args, dir.str(), full);
        EXPECT_EQ(r.signal, 0) << r.out;
        for (const std::string& message : c.messages) EXPECT_TRUE(endedWithError(r, message));
        EXPECT_EQ(folderSnapshot(dir), before) << r.out;
    }
}

// Stops the program as soon as a temporary output appears in the folder, checks that it is still
// there, then sends the signal and lets the program go on: the signal comes in the middle of the
// write. seen tells whether the write was caught.
std::function<void(int)> signalMidWrite(const TempDir& dir, int sig, bool& seen) {
    return [&dir, sig, &seen](int pid) {
        auto temporary = [&dir] {
            for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
                if (entry.path().filename().string().find(".gm-tmp-") != std::string::npos) return true;
            return false;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            siginfo_t info{};
            if (waitid(P_PID, pid_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return;
            if (!temporary()) continue;
            kill(pid, SIGSTOP);
            waitid(P_PID, pid_t(pid), &info, WSTOPPED | WNOWAIT);
            seen = temporary();
            kill(pid, sig);
            kill(pid, SIGCONT);
            return;
        }
    };
}

TEST(Signals, EndTheRunWithoutLeavingAnyTemporaryFile) {
    struct Case {
        std::string name;
        int signal;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"SIGTERM, .asc grid", SIGTERM, {"-b", "-conv", "-asc", "-out", "res", "g.flt"}},
        {"SIGINT, .asc grid", SIGINT, {"-b", "-conv", "-asc", "-out", "res", "g.flt"}},
        {"SIGTERM, .hdr and .flt grid", SIGTERM, {"-b", "-conv", "-out", "res", "g.asc"}},
        {"SIGHUP, netCDF series", SIGHUP, {"-b", "-nc", "g.flt", "g.flt", "g.flt", "-out", "res"}},
    };
    const int n = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a busy machine a write may end before the watcher catches it: such a run proves
        // nothing and is tried again, a few times at most.
        bool seen = false;
        for (int attempt = 0; attempt < 8 && !seen; ++attempt) {
            TempDir dir;
            writeFltGrid(dir.file("g"), n, n, std::vector<float>(std::size_t(n) * n, 1.5f));
            writeFile(dir.file("g.asc"), gridHeader(n, n, "-9999") + valueRows(n, n));
            for (const char* earlier : {"res.asc", "res.hdr", "res.flt", "res.nc"})
                writeFile(dir.file(earlier), "earlier\n");
            const auto before = folderSnapshot(dir);
            RunOptions options;
            options.timeoutSeconds = 60;
            options.whileRunning = signalMidWrite(dir, c.signal, seen);
            auto r = runGridmorph(c.args, dir.str(), options);
            if (!seen) continue;
            EXPECT_EQ(r.status, 128 + c.signal) << r.out;
            EXPECT_EQ(folderSnapshot(dir), before) << r.out;
        }
        EXPECT_TRUE(seen) << "no write was caught under way";
    }
}

}  // namespace
}  // namespace gmtest
