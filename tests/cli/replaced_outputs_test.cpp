// Outputs that replace earlier files: in a folder that takes no new file (its files writable) a
// grid or layer is written in place, with one WARNING for it, and a failure names the files it
// left incomplete; elsewhere a replaced file keeps the owner, group and mode of the earlier one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace gmtest {
namespace {

// A folder that takes no new file while its files stay writable, for the life of the object: as
// root (whom permission bits do not stop) through the immutable attribute, else by taking away
// the folder's write permission. ok() is false when neither works here.
class NoNewFiles {
public:
    explicit NoNewFiles(const std::string& folder) : folder_(folder) {
        if (::geteuid() == 0) {
            fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            int flags = 0;
            if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
            }
        } else {
            readOnly_ = ::chmod(folder.c_str(), 0555) == 0;
        }
        const std::string probe = folder + "/probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        ok_ = fd < 0 && (immutable_ || readOnly_);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    ~NoNewFiles() {
        if (immutable_) {
            int flags = 0;
            if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
        }
        if (fd_ >= 0) ::close(fd_);
        if (readOnly_) ::chmod(folder_.c_str(), 0755);
    }
    NoNewFiles(const NoNewFiles&) = delete;
    NoNewFiles& operator=(const NoNewFiles&) = delete;
    bool ok() const { return ok_; }

private:
    std::string folder_;
    int fd_ = -1;
    bool immutable_ = false;
    bool readOnly_ = false;
    bool ok_ = false;
};

std::string warning(const std::string& set) {
    return "\nWARNING - The folder \".\" takes no new file: the " + set +
           " is written over its earlier files in place, so a failure while writing it leaves them "
           "incomplete.\n";
}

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
        for (const std::string& set : c.sets) EXPECT_EQ(occurrences(r.out, warning(set)), 1) << r.out;
        EXPECT_EQ(occurrences(r.out, "WARNING - "), int(c.sets.size())) << r.out;
        for (const std::string& name : c.outputs)
            EXPECT_EQ(readFile(dir.file(name)), readFile(plain.file(name)));
        EXPECT_EQ(folderNames(dir), names);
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
        EXPECT_TRUE(contains(r.out, warning(c.sets.front()))) << r.out;
    }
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

}  // namespace
}  // namespace gmtest
