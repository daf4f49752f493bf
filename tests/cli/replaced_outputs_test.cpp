// Outputs that replace earlier files: in a folder that takes no new file (its files writable) a
// grid or layer is written in place, with one WARNING for it on a line of its own, by one run
// after the other where runs write it at once, a failure names the files it left incomplete, and
// an earlier .cpg that cannot be removed is named;
// elsewhere a replaced file keeps the owner, group and mode of the earlier one, or its group
// where another member of the group replaces it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/no_new_files.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

struct InPlaceCase {
    std::string name;
    std::function<void(const TempDir&, bool large)> inputs;  // the earlier run's, or larger ones
    std::vector<std::string> args;
    std::vector<std::string> sets;     // named by the WARNINGs, one each
    std::vector<std::string> outputs;  // the outputs of those sets
    std::string failure;               // the ERROR line of a run whose files fill up
};

std::vector<InPlaceCase> inPlaceCases() {
    auto grid = [](const TempDir& dir, bool large) {
        const int n = large ? 200 : 8;
        writeFile(dir.file("g.asc"), gridHeader(n, n, "-9999") + valueRows(n, n));
        writeFile(dir.file("g.prj"), "PROJCS[\"Local\",GEOGCS[\"x\"]]\n");
    };
    auto points = [](const TempDir& dir, bool large) {
        writeAscGrid(dir.file("dem.asc"), 8, 8, valueRows(8, 8));
        writeNumberedPoints(dir, large ? 3000 : 3);
    };
    return {
        {"grid as .hdr and .flt with its .prj",
         grid,
         {"-b", "-conv", "-out", "res", "g.asc"},
         {"grid \"res\""},
         {"res.hdr", "res.flt", "res.prj"},
         "\nERROR - Could not write to file \"res.flt\" (File too large). The files written in place are now "
         "incomplete: \"res.hdr\", \"res.flt\".\n"},
        {"MIF/MID layers",
         points,
         {"-b", "-cp", "pts.mif", "-cpsd20", "dem.asc"},
         {"layer \"pts_Res.mif\"", "layer \"pts_Cn.mif\""},
         {"pts_Res.mif", "pts_Res.mid", "pts_Cn.mif", "pts_Cn.mid"},
         "(File too large). The files written in place are now incomplete: \"pts_Res.mif\", \"pts_Res.mid\""},
    };
}

TEST(FolderTakingNoNewFile, AGridOrLayerIsWrittenInPlaceWithOneWarning) {
    for (const InPlaceCase& c : inPlaceCases()) {
        SCOPED_TRACE(c.name);
        // What the run writes in a folder that takes new files.
        TempDir plain;
        c.inputs(plain, false);
        ASSERT_EQ(runGridmorph(c.args, plain.str()).status, 0);

        TempDir dir;
        c.inputs(dir, true);
        ASSERT_EQ(runGridmorph(c.args, dir.str()).status, 0);  // the earlier files, of larger inputs
        c.inputs(dir, false);
        const auto names = folderNames(dir);
        NoNewFiles guard(dir.str());
        if (!guard.ok()) GTEST_SKIP() << "no way here to make a folder take no new file";
        auto r = runGridmorph(c.args, dir.str());
        EXPECT_EQ(r.status, 0) << r.out;
        for (const std::string& set : c.sets) EXPECT_EQ(occurrences(r.out, inPlaceWarning(set)), 1) << r.out;
        // The WARNING stands on a line of its own: the line of the open it comes with is whole.
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Trying to open file ", 0) == 0) {
                EXPECT_NE(line.substr(line.size() - 3), "...") << r.out;
            }
        }
        EXPECT_EQ(occurrences(r.out, "WARNING - "), int(c.sets.size())) << r.out;
        for (const std::string& name : c.outputs)
            EXPECT_EQ(readFile(dir.file(name)), readFile(plain.file(name)));
        EXPECT_EQ(folderNames(dir), names);
    }
}

TEST(FolderTakingNoNewFile, RunsWritingOneGridOrLayerAtOnceWriteItOneAfterTheOther) {
    // A run writing a grid or layer in place while another run writes it (held back here at the
    // open of its second file by a lease, after its first), or while anything holds a lock on its
    // first file, waits for it, leaving its files as they are: after a second it says so, and
    // once the other has finished it writes them all. Each file is then the later run's, never a
    // mix of both runs' (the other run's inputs are the larger ones).
    enum class Holder { Lock, Run };
    for (const InPlaceCase& c : inPlaceCases()) {
        for (const Holder holder : {Holder::Lock, Holder::Run}) {
            SCOPED_TRACE(c.name +
                         (holder == Holder::Lock ? ", a lock held on its first file" : ", another run"));
            TempDir plain;
            c.inputs(plain, false);
            ASSERT_EQ(runGridmorph(c.args, plain.str()).status, 0);

            TempDir dir;
            c.inputs(dir, true);
            ASSERT_EQ(runGridmorph(c.args, dir.str()).status, 0);  // the earlier files
            const auto names = folderNames(dir);
            NoNewFiles guard(dir.str());
            if (!guard.ok()) GTEST_SKIP() << "no way here to make a folder take no new file";
            // The files of the grid or layers, as they are.
            auto outputs = [&] {
                std::vector<std::string> bytes;
                for (const std::string& name : c.outputs) bytes.push_back(readFile(dir.file(name)));
                return bytes;
            };
            // The run, once the holder holds, with the smaller inputs; letGo lets the holder go.
            auto runWhileHeld = [&](const std::function<void()>& letGo) {
                c.inputs(dir, false);
                const auto before = outputs();
                ChildProcess run = startGridmorph(c.args, dir.str(), RunOptions{});
                const std::string waiting =
                    "\nWaiting for the lock on \"" + c.outputs[0] +
                    "\" that another run of gridmorph writing it in place, or another "
                    "program, holds.\n";
                EXPECT_TRUE(run.waitForOutput(waiting)) << run.output();
                EXPECT_TRUE(outputs() == before);
                letGo();
                const RunResult r = run.finish();
                EXPECT_EQ(r.status, 0) << r.out;
                EXPECT_EQ(occurrences(r.out, "Waiting for "), 1) << r.out;
            };
            if (holder == Holder::Lock) {
                const int lock = ::open(dir.file(c.outputs[0]).c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(::flock(lock, LOCK_EX), 0);
                runWhileHeld([lock] { ::close(lock); });
            } else {
                auto held = std::make_unique<OpenHeldBack>(dir.file(c.outputs[1]));
                if (!held->ok()) GTEST_SKIP() << "no file lease to be had here";
                ChildProcess other = startGridmorph(c.args, dir.str(), RunOptions{});
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!held->openWaits() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ASSERT_TRUE(held->openWaits());
                runWhileHeld([&] {
                    held.reset();
                    const RunResult r = other.finish();
                    EXPECT_EQ(r.status, 0) << r.out;
                });
            }
            for (const std::string& name : c.outputs)
                EXPECT_EQ(readFile(dir.file(name)), readFile(plain.file(name))) << name;
            EXPECT_EQ(folderNames(dir), names);
        }
    }
}

TEST(FolderTakingNoNewFile, AFailureNamesTheFilesLeftIncomplete) {
    for (const InPlaceCase& c : inPlaceCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.inputs(dir, false);
        ASSERT_EQ(runGridmorph(c.args, dir.str()).status, 0);
        c.inputs(dir, true);
        NoNewFiles guard(dir.str());
        if (!guard.ok()) GTEST_SKIP() << "no way here to make a folder take no new file";
        RunOptions full;
        full.fileSizeLimit = 16 * 1024;
        auto r = runGridmorph(c.args, dir.str(), full);
        EXPECT_TRUE(endedWithError(r, c.failure));
        EXPECT_TRUE(contains(r.out, inPlaceWarning(c.sets.front()))) << r.out;
    }
}

TEST(FolderTakingNoNewFile, AnEarlierCpgThatCannotBeRemovedIsNamed) {
    // A shapefile layer from points that declare no character set, written in place over an
    // earlier one beside which a .cpg declares UTF-8: the .cpg cannot be removed either, and a
    // WARNING says so.
    TempDir dir;
    writeAscGrid(dir.file("dem.asc"), 8, 8, valueRows(8, 8));
    writeNumberedPoints(dir, 3);
    std::string mif = readFile(dir.file("pts.mif"));
    const std::size_t charset = mif.find("Charset");
    mif.erase(charset, mif.find('\n', charset) + 1 - charset);
    writeFile(dir.file("pts.mif"), mif);
    const std::vector<std::string> args = {"-b", "-cp", "pts.mif", "-cpsd20", "-out", "res.shp", "dem.asc"};
    ASSERT_EQ(runGridmorph(args, dir.str()).status, 0);
    writeFile(dir.file("res_P.cpg"), "UTF-8");
    NoNewFiles guard(dir.str());
    if (!guard.ok()) GTEST_SKIP() << "no way here to make a folder take no new file";
    auto r = runGridmorph(args, dir.str());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\n\nWARNING - The earlier file \"res_P.cpg\" could not be removed ("))
        << r.out;
    EXPECT_TRUE(contains(r.out, "): it declares a character set the layer \"res.shp\" does not have.\n"))
        << r.out;
    EXPECT_EQ(readFile(dir.file("res_P.cpg")), "UTF-8");
}

TEST(ReplacedOutputs, KeepTheOwnerGroupAndModeOfTheEarlierFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    TempDir dir;
    writeFile(dir.file("g.asc"), gridHeader(8, 8, "-9999") + valueRows(8, 8));
    const std::vector<std::string> args = {"-b", "-conv", "-out", "res", "g.asc"};
    ASSERT_EQ(runGridmorph(args, dir.str()).status, 0);
    const std::string values = readFile(dir.file("res.flt"));
    for (const char* name : {"res.hdr", "res.flt"}) {
        ASSERT_EQ(::chown(dir.file(name).c_str(), 4321, 4322), 0);
        ASSERT_EQ(::chmod(dir.file(name).c_str(), 0640), 0);
    }
    writeFile(dir.file("res.flt"), "earlier values");
    auto r = runGridmorph(args, dir.str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readFile(dir.file("res.flt")), values);
    for (const char* name : {"res.hdr", "res.flt"}) {
        SCOPED_TRACE(name);
        struct stat st;
        ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

TEST(ReplacedOutputs, AReRunByAnotherMemberOfTheGroupKeepsTheGroup) {
    // A shared project folder of group 2000: A (uid 1001, group 2000) writes a grid, B (uid 1002,
    // own group 1002, member of 2000) writes it again, then A once more. B may not give the files
    // to A, but keeps their group, so A can still replace them.
    if (::geteuid() != 0) GTEST_SKIP() << "running as other users needs root";
    TempDir dir;
    ASSERT_EQ(::chown(dir.str().c_str(), 0, 2000), 0);
    ASSERT_EQ(::chmod(dir.str().c_str(), 0775), 0);  // without set-group-id: files take the egid
    writeFile(dir.file("g.asc"), gridHeader(8, 8, "-9999") + valueRows(8, 8));
    const std::vector<std::string> args = {"-b", "-conv", "-out", "res", "g.asc"};
    RunOptions a;
    a.uid = 1001;
    a.gid = 2000;
    a.groups = {2000};
    RunOptions b;
    b.uid = 1002;
    b.gid = 1002;
    b.groups = {1002, 2000};
    auto first = runGridmorph(args, dir.str(), a);
    if (first.status == 127) GTEST_SKIP() << "the program cannot be run by another user here";
    ASSERT_EQ(first.status, 0) << first.out;
    // The files as a shared project has them (umask 002).
    for (const char* name : {"res.hdr", "res.flt"}) ASSERT_EQ(::chmod(dir.file(name).c_str(), 0664), 0);
    auto owned = [&dir](uid_t uid) {
        for (const char* name : {"res.hdr", "res.flt"}) {
            SCOPED_TRACE(name);
            struct stat st;
            ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, uid);
            EXPECT_EQ(st.st_gid, 2000u);
            EXPECT_EQ(st.st_mode & 07777, 0664u);
        }
    };
    owned(1001);
    auto second = runGridmorph(args, dir.str(), b);
    EXPECT_EQ(second.status, 0) << second.out;
    owned(1002);
    auto third = runGridmorph(args, dir.str(), a);
    EXPECT_EQ(third.status, 0) << third.out;
    owned(1001);
    EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"g.asc", "res.flt", "res.hdr"}));
}

}  // namespace
}  // namespace gmtest
