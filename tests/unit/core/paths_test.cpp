/*
 * Checks the path routines of core/paths and platform::fullPath against tables of paths and
 * expected results. The splitting routines break a path into extension, name and folder, taking
 * '\\' and '/' alike as separators. The joining routines trim, collapse doubled separators,
 * resolve ".." steps, add a folder to a file name and rewrite drive and server prefixes. fullPath
 * is compared with std::filesystem's absolute then lexically_normal, over a fixed list and every
 * short name built from four kinds of step.
 */
#include "core/paths.h"
#include "platform/os_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace gm::core::paths_test {
namespace {

// One row per path: what each splitting routine gives.
struct SplitCase {
    // The input path, which may mix '\\' and '/' and may end in blanks.
    const char* path;
    // The extension with its dot, lowercased; it is empty when the last component has no dot,
    // since a dot in a folder such as "run1.2" does not count.
    const char* ext;
    const char* name;
    // The last component with its extension, trailing blanks dropped.
    const char* nameExt;
    // The path with only the extension removed, the folder kept.
    const char* namePath;
    // Everything up to and including the last separator of either kind; it is empty when there is
    // no separator.
    const char* folder;
};

// Each row fixes all five splitting results at once, so a change to one routine shows against the
// others.
TEST(PathSplitting, Table) {
    const SplitCase cases[] = {
        {"C:\\data\\depth_max.asc", ".asc", "depth_max", "depth_max.asc", "C:\\data\\depth_max",
         "C:\\data\\"},
        {"C:/data/depth_max.asc", ".asc", "depth_max", "depth_max.asc", "C:/data/depth_max", "C:/data/"},
        {"C:/data\\dem.asc", ".asc", "dem", "dem.asc", "C:/data\\dem", "C:/data\\"},
        {"C:\\data/dem.asc", ".asc", "dem", "dem.asc", "C:\\data/dem", "C:\\data/"},
        {"GRID.FLT", ".flt", "GRID", "GRID.FLT", "GRID", ""},
        {"C:\\data\\DEM.ASC  ", ".asc", "DEM", "DEM.ASC", "C:\\data\\DEM", "C:\\data\\"},
        {"C:\\run1.2\\grid", "", "grid", "grid", "C:\\run1.2\\grid", "C:\\run1.2\\"},
        {"/home/u/run1.2/grid", "", "grid", "grid", "/home/u/run1.2/grid", "/home/u/run1.2/"},
        {"archive.tar.gz", ".gz", "archive.tar", "archive.tar.gz", "archive.tar", ""},
        {"a.b.c", ".c", "a.b", "a.b.c", "a.b", ""},
        {"C:\\data\\dem", "", "dem", "dem", "C:\\data\\dem", "C:\\data\\"},
        {"dem.asc", ".asc", "dem", "dem.asc", "dem", ""},
        {"dem", "", "dem", "dem", "dem", ""},
        {"C:\\data\\.asc", ".asc", ".asc", ".asc", "C:\\data\\", "C:\\data\\"},
        {".asc", ".asc", "", ".asc", ".asc", ""},
        {".\\dem", "", "dem", "dem", ".\\dem", ".\\"},
        {"C:\\data\\", "", "", "", "C:\\data\\", "C:\\data\\"},
        {"", "", "", "", "", ""},
    };
    // The rows are checked in order; a failure in one row does not stop the rows after it.
    for (const SplitCase& c : cases) {
        // The EXPECT lines carry no message, so the trace is what names the failing row's path.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FILEEXT(c.path), c.ext);
        EXPECT_EQ(FILENAME(c.path), c.name);
        EXPECT_EQ(FILENAMEEXT(c.path), c.nameExt);
        EXPECT_EQ(FILENAMEPATH(c.path), c.namePath);
        EXPECT_EQ(FILEFOLDERPATH(c.path), c.folder);
        // The folder and the name with extension put back together give the path.
        std::string whole = c.path;
        // Trailing blanks are cut because the routines drop them; for "" find_last_not_of gives
        // npos, npos + 1 wraps to 0, and erase(0) leaves the string empty.
        whole.erase(whole.find_last_not_of(' ') + 1);
        // This round trip holds for every row, including a bare name, whose folder is "".
        EXPECT_EQ(FILEFOLDERPATH(c.path) + FILENAMEEXT(c.path), whole);
    }
}

// FILEEXTKC returns the extension as written, while FILEEXT lowercases it.
TEST(PathSplitting, ExtensionKeepsOrLowersCase) {
    EXPECT_EQ(FILEEXTKC("C:\\data\\DEM.ASC"), ".ASC");
    EXPECT_EQ(FILEEXT("C:\\data\\DEM.ASC"), ".asc");
    EXPECT_EQ(FILEEXTKC("C:\\run1.2\\grid"), "");
}

// The split is at the last underscore of the file name; underscores in the folder are ignored
// ("my_data"), and FILE___EXT lowercases its part ("_C" becomes "_c").
TEST(PathSplitting, UnderscoreParts) {
    struct Case {
        const char* path;
        const char* nameNo;
        const char* namePathNo;
        const char* underscoreExt;
    };
    const Case cases[] = {
        {"C:\\data\\depth_max.asc", "depth", "C:\\data\\depth", "_max"},
        {"C:\\my_data\\dem.asc", "dem", "C:\\my_data\\dem", ""},
        {"C:\\data\\dem.asc", "dem", "C:\\data\\dem", ""},
        {"a_b_C.flt", "a_b", "a_b", "_c"},
        {"C:/x/_max.asc", "", "C:/x/", "_max"},
        {"_max", "", "_max", "_max"},
        {"d_MAX_src", "d_MAX", "d_MAX", "_src"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FILENAMENO_(c.path), c.nameNo);
        EXPECT_EQ(FILENAMEPATHNO_(c.path), c.namePathNo);
        EXPECT_EQ(FILE___EXT(c.path), c.underscoreExt);
    }
}

// CLEANPATH trims its argument in place and returns it with runs of separators reduced to one; a
// path opening with a pair of separators is returned without reduction.
TEST(PathJoining, CleanPath) {
    struct Case {
        const char* path;
        const char* adjusted;
        const char* cleaned;
    };
    const Case cases[] = {
        {"C:\\data\\\\x//y.asc", "C:\\data\\\\x//y.asc", "C:\\data\\x/y.asc"},
        {"\\\\server\\a\\\\b", "\\\\server\\a\\\\b", "\\\\server\\a\\\\b"},
        {"  a//b///c  ", "a//b///c", "a/b/c"},
        {"//srv//x", "//srv//x", "//srv//x"},  // the leading pair ends the reduction
        {"plain", "plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A copy is made because CLEANPATH changes the string it is given.
        std::string p = c.path;
        EXPECT_EQ(CLEANPATH(p), c.cleaned);
        // Only the trim reaches the argument; the reduction shows only in the returned value.
        EXPECT_EQ(p, c.adjusted);
    }
}

// Only '\\'-separated "." and ".." steps are resolved. A ".." with no removable folder before it
// is kept, such as a leading one, one after ".", or one after a drive.
TEST(PathJoining, RemoveDotDot) {
    struct Case {
        const char* path;
        const char* result;
    };
    const Case cases[] = {
        {"C:\\data\\run\\..\\grids\\.\\dem.asc", "C:\\data\\grids\\dem.asc"},
        {"..\\..\\a\\..\\b", "..\\..\\b"},
        {"a\\..\\c", "c"},
        {"  a\\b\\..\\..\\c", "c"},
        {"\\..\\a", "\\..\\a"},  // a leading parent step stays
        {"C:\\data\\\\x.asc", "C:\\data\\x.asc"},
        {"\\\\server\\share\\x", "\\\\server\\share\\x"},
        {"a\\.\\.\\b", "a\\b"},
        {"a/b/../c", "a/b/../c"},  // '/' steps are left to the file system
        // Sound results where a plain textual removal would go wrong:
        {"/home/u/run\\..\\x.asc", "/home/u/x.asc"},  // the folder before a step ends at '/' too
        {".\\..\\x", ".\\..\\x"},                     // "." is not a folder to remove
        {"a\\.\\..\\b", "b"},
        {"..\\.\\..\\b", "..\\..\\b"},
        {"C:\\..\\x", "C:\\..\\x"},  // a drive is never removed
        {"", ""},
    };
    // The input is streamed into the failure message in place of a scoped trace.
    for (const Case& c : cases) EXPECT_EQ(REMOVEDOTDOT(c.path), c.result) << c.path;
}

// A file given with a drive, a server pair or an absolute '/' path replaces the folder. A single
// leading backslash still joins, "\\" is inserted when the folder has no closing separator, and
// two blank inputs give ".".
TEST(PathJoining, AddFolder) {
    struct Case {
        const char* folder;
        const char* file;
        const char* result;
    };
    const Case cases[] = {
        {"C:\\data", "dem.asc", "C:\\data\\dem.asc"},
        {"C:\\data\\", "  dem.asc", "C:\\data\\dem.asc"},
        {"C:/data/", "dem.asc", "C:/data/dem.asc"},
        {"C:\\data\\run", "..\\dem.asc", "C:\\data\\dem.asc"},
        {"C:\\data", "D:\\x.asc", "D:\\x.asc"},
        {"C:\\data", "\\\\srv\\x.asc", "\\\\srv\\x.asc"},
        {"C:\\data", "\\sub\\x.asc", "C:\\data\\sub\\x.asc"},  // single leading separator: relative
        {"/home/u/run", "/tmp/x.asc", "/tmp/x.asc"},           // absolute on this system
        {"/home/u/run", "x.asc", "/home/u/run\\x.asc"},
        {"   ", "x.asc", "x.asc"},
        {"  C:\\data ", "", "C:\\data"},
        {"", "", "."},
        {" ", "  ", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ADDFOLDER(c.folder, c.file), c.result) << c.folder << " + " << c.file;
}

// The routine rewrites its argument in place, turning a drive letter into "<letter> Drive" and a
// leading server pair into "URL". It returns 0 on a rewrite and -1 otherwise, though the text is
// trimmed in both cases.
TEST(PathJoining, DrivePathToFolder) {
    struct Case {
        const char* path;
        const char* rewritten;
        int code;
    };
    const Case cases[] = {
        {"c:\\data\\dem.asc", "C Drive\\data\\dem.asc", 0},
        {"\\\\server\\share\\x.asc", "URL\\server\\share\\x.asc", 0},
        {"//server/x.asc", "URL\\server/x.asc", 0},
        {"  data\\x.asc", "data\\x.asc", -1},
    };
    for (const Case& c : cases) {
        // A copy is made because the routine edits the string it is given.
        std::string p = c.path;
        EXPECT_EQ(DRIVEPATHTOFOLDER(p), c.code) << c.path;
        EXPECT_EQ(p, c.rewritten);
    }
}

// fullPath turns backslashes into '/', drops trailing blanks, and places a relative name under the
// current folder; an empty name stays empty.
TEST(OsPaths, FullPath) {
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(platform::fullPath("run\\dem.asc  "), here + "/run/dem.asc");
    EXPECT_EQ(platform::fullPath("/tmp/a/../b/./c.asc"), "/tmp/b/c.asc");
    EXPECT_EQ(platform::fullPath(""), "");
    // Splitting a full path gives the base of output names beside the input.
    EXPECT_EQ(FILENAMEPATH(platform::fullPath("/data/run1.2/depth.asc")), "/data/run1.2/depth");
}

// The full path is the current folder and the name resolved as std::filesystem resolves it
// (absolute, then lexically_normal), for names of every shape: separators doubled and trailing,
// "." and ".." steps anywhere (past the root too), names that only begin with dots.
TEST(OsPaths, FullPathResolvesAsTheStandardLibrary) {
    // The reference result: the name converted by osPath, then made absolute and normalised by the
    // standard library.
    auto expected = [](const std::string& name) {
        return std::filesystem::absolute(platform::osPath(name)).lexically_normal().string();
    };
    const std::vector<std::string> names = {"a",
                                            "a/",
                                            "a//b",
                                            "./a",
                                            "a/.",
                                            "a/./",
                                            "a/..",
                                            "a/../",
                                            "..",
                                            "../..",
                                            "../../../x",
                                            "a/b/../../..",
                                            ".a/..b/...",
                                            "/",
                                            "//",
                                            "///a//b//",
                                            "/.",
                                            "/..",
                                            "/../a",
                                            "/a/../../b",
                                            "/a/b/../.",
                                            "/a/./b/.",
                                            "/a/b/c/../d",
                                            "/.../..",
                                            "run\\x",
                                            "a/b/..//c",
                                            "./",
                                            "a/../b/./c/",
                                            "/tmp/a/../b/./c.asc"};
    // Each mismatch streams the name, so a failure shows which shape broke.
    for (const std::string& name : names) EXPECT_EQ(platform::fullPath(name), expected(name)) << name;
    // Every name of up to five steps of "a", ".", ".." and "" (a doubled separator), relative and
    // absolute, with and without a trailing separator.
    const char* steps[] = {"a", ".", "..", ""};
    // Lengths 1 to 5 give 4 + 16 + 64 + 256 + 1024 = 1364 names, each tried in four forms.
    for (int length = 1; length <= 5; ++length) {
        int combinations = 1;
        // combinations is 4 to the power length, one code for each choice of step per position.
        for (int k = 0; k < length; ++k) combinations *= 4;
        for (int code = 0; code < combinations; ++code) {
            std::string name;
            // The code is read as base-4 digits, lowest first; with length 2 and code 6 the digits
            // are 2 then 1, giving "../.".
            for (int k = 0, c = code; k < length; ++k, c /= 4)
                name += std::string(k ? "/" : "") + steps[c % 4];
            // Each name is tried as written, with a leading '/', with a trailing '/', and with
            // both.
            for (const std::string& form : {name, "/" + name, name + "/", "/" + name + "/"}) {
                if (platform::osPath(form).empty()) continue;  // no path: fullPath gives ""
                EXPECT_EQ(platform::fullPath(form), expected(form)) << form;
            }
        }
    }
}

}  // namespace
}  // namespace gm::core::paths_test
