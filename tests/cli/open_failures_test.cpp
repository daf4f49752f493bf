// Files that cannot be opened: the console gives the system's reason after the advice lines, and
// with standard input at its end (no one to press Enter and try again) the run ends with an ERROR
// line naming the file and the reason, status 1, and nothing written. The cases fail for every
// user, root included (permissions alone would not stop a run as root).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/testutil.h"

namespace {

using gmtest::contains;
using gmtest::folderNames;
using gmtest::runGridmorph;
using gmtest::TempDir;
using gmtest::writeFile;

TEST(OpenFailures, OutputThatCannotBeOpenedSaysWhyAndEndsWithAnErrorLine) {
    struct Case {
        std::string what;
        std::vector<std::string> extra;  // arguments after the common ones
        std::string output;              // the name the run tries to open
        std::string reason;
    };
    const Case cases[] = {
        {"a folder stands under the output's name", {}, "depth_extent.asc", "Is a directory"},
        {"the output's folder is a regular file",
         {"-out", "plain.txt/depth"},
         "plain.txt/depth.asc",
         "Not a directory"},
        {"the output's folder does not exist",
         {"-out", "nosuch/depth"},
         "nosuch/depth.asc",
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        gmtest::writeAscGrid(dir.file("depth.asc"), 2, 2, "0 1\n0.5 0\n");
        writeFile(dir.file("plain.txt"), "text\n");
        std::filesystem::create_directory(dir.file("depth_extent.asc"));
        const std::vector<std::string> before = folderNames(dir);
        std::vector<std::string> args{"-b", "-fe", "depth.asc"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const gmtest::RunResult r = runGridmorph(args, dir.str());
        const std::string error = "ERROR - Could not open file \"" + c.output + "\" (" + c.reason + ").";
        EXPECT_TRUE(gmtest::endedWithError(r, error));
        EXPECT_TRUE(contains(
            r.out, "\nTrying to open file " + c.output + "...Can't Open\n\n Can't open: " + c.output +
                       "\n\n Another application or user maybe using it,\n"
                       "    or the file's folder does not exist.\n"
                       " If so, close the file or create file path.\n"
                       " Reason: " +
                       c.reason + "\n\nPress Enter to Continue\n" + error + "\n\nPress Enter to Close\n"))
            << r.out;
        EXPECT_EQ(gmtest::occurrences(r.out, "ERROR"), 1) << r.out;
        EXPECT_EQ(folderNames(dir), before);
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("depth_extent.asc")));
    }
}

// A binary float grid whose header file is missing: the open of the header asks for another name,
// and with no input to answer the run ends with an ERROR line.
TEST(OpenFailures, MissingHeaderOfABinaryGridEndsWithAnErrorLine) {
    TempDir dir;
    gmtest::writeFltGrid(dir.file("depth"), 2, 2, {0.0f, 1.0f, 0.5f, 0.0f});
    std::filesystem::remove(dir.file("depth.hdr"));
    const gmtest::RunResult r = runGridmorph({"-b", "-fe", "depth.flt"}, dir.str());
    EXPECT_TRUE(
        gmtest::endedWithError(r,
                               "\nCHECK 0008 - \"depth.hdr\" cannot be found\n\nCheck file exists and "
                               "press enter or enter another file name: \nERROR - The input file "
                               "\"depth.hdr\" cannot be found.\n\nPress Enter to Close\n"));
    EXPECT_EQ(folderNames(dir), std::vector<std::string>{"depth.flt"});
}

}  // namespace
