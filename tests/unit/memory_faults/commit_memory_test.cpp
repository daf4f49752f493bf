// Memory that runs out at any moment while the files of a grid are written and put in place. The
// run then ends through the fatal exit, which removes what is still being written: the names hold
// the earlier files byte for byte (each file written alone: the earlier one or the new one) and
// no hidden file is left; or the run had gone past its last allocation, and the new files are all
// in place. Every allocation of this program goes through the operator new of failing_new.cpp,
// which fails the n-th one counted from arming; each case runs for n = 1, 2, ... until a run makes
// fewer allocations than n, so that every allocation fails once: those between the making of a
// temporary file and its record, and those between the renames of a commit, included.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/outputs.h"
#include "platform/staging.h"
#include "support/testutil.h"
#include "unit/memory_faults/failing_new.h"

namespace gm::platform {
namespace {

using gmtest::allocationsLeft;
using gmtest::folderSnapshot;
using gmtest::ranOut;
using gmtest::TempDir;
using gmtest::writeFile;

struct Case {
    std::string name;
    std::vector<std::string> earlier;         // the files there before
    std::vector<std::string> written;         // the files written, in this order
    bool asSet = true;                        // one grid (else each file alone)
    bool linkRefused = false;                 // the file system makes no second link
    std::vector<std::string> takenAway = {};  // earlier files the set takes away
};

// Writes each file of c in dir ("new <name>"), as one set or alone, through units.
void writeFiles(const Case& c, const TempDir& dir, std::vector<FileUnit>& units) {
    std::unique_ptr<OutputSet> set;
    if (c.asSet) set = std::make_unique<OutputSet>("grid", "g");
    FileOpenSpec out;
    out.write = out.create = out.truncate = true;
    for (std::size_t k = 0; k < c.written.size(); ++k) {
        ASSERT_TRUE(units[k].open(dir.file(c.written[k]), out));
        units[k].writeText("new " + c.written[k]);
        units[k].close();
    }
    for (const std::string& name : c.takenAway) {
        std::string why;
        ASSERT_TRUE(removeWithOutputSet(dir.file(name), why)) << why;
    }
    if (set) set->seal();
}

TEST(MemoryRunningOut, LeavesTheEarlierFilesWholeOrTheNewOnesAllInPlace) {
    const std::vector<std::string> grid = {"g.hdr", "g.flt", "g.prj"};
    const std::vector<Case> cases = {
        {"a grid over an earlier grid", grid, grid},
        {"a grid over an earlier grid without .prj", {"g.hdr", "g.flt"}, grid},
        {"a grid over an earlier grid, no second link", grid, grid, true, true},
        {"a grid over an earlier grid, taking an earlier file away",
         {"g.hdr", "g.flt", "g.prj", "g.cpg"},
         grid,
         true,
         false,
         {"g.cpg"}},
        {"a new grid", {}, grid},
        {"tables over earlier tables, each alone", {"a.csv", "b.csv"}, {"a.csv", "b.csv"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool completed = false;
        for (long n = 1; n < 100000 && !completed; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            TempDir dir;
            for (const std::string& name : c.earlier) writeFile(dir.file(name), "earlier " + name);
            const std::map<std::string, std::string> before = folderSnapshot(dir);
            staging::setCommitHook([&c](staging::CommitCall call, const std::string&, const std::string&) {
                return c.linkRefused && call == staging::CommitCall::Link ? EPERM : 0;
            });
            std::vector<FileUnit> units(c.written.size());
            ranOut = false;
            allocationsLeft = n;
            try {
                writeFiles(c, dir, units);
            } catch (const std::bad_alloc&) {
            }
            allocationsLeft = 0;
            staging::setCommitHook({});
            if (ranOut) {
                // As the fatal exit does, before it closes the units.
                discardStagedOutputs();
                units.clear();
                const std::map<std::string, std::string> after = folderSnapshot(dir);
                if (c.asSet) {
                    ASSERT_EQ(after, before);
                    continue;
                }
                // Files written alone: each is the earlier one or the new one, whole.
                ASSERT_EQ(gmtest::folderNames(dir).size(), before.size());
                for (const auto& [name, bytes] : after)
                    ASSERT_TRUE(bytes == "earlier " + name || bytes == "new " + name)
                        << name << ": " << bytes;
                continue;
            }
            completed = true;
            std::map<std::string, std::string> after = before;
            for (const std::string& name : c.written) after[name] = "new " + name;
            for (const std::string& name : c.takenAway) after.erase(name);
            EXPECT_EQ(folderSnapshot(dir), after);
        }
        EXPECT_TRUE(completed);
    }
}

}  // namespace
}  // namespace gm::platform
