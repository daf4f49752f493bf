// The grid frame's row loop: runs of whole rows in the visiting order (row 1, the southernmost,
// first), every cell once, every 100th row number printed before its row.
#include "driver/gridframe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/console.h"

using namespace gm;

namespace {

TEST(GridFrame, RowLoopVisitsRowsSouthFirstInRunsBetweenRowNumbers) {
    struct Case {
        int nrows, ncols;
        std::string progress;
    };
    for (const Case& c : {Case{1, 5, ""}, Case{99, 3, ""}, Case{100, 2, "     100"},
                          Case{250, 4, "     100     200"}, Case{301, 1, "     100     200     300"},
                          Case{7, 0, ""}, Case{0, 9, ""}}) {
        core::console().reset();
        core::console().startCapture();
        // Each run: the rows it covers, recorded in order; the storage of row i begins at
        // (nrows - i) * ncols.
        std::vector<int> visits(std::size_t(c.nrows) * std::size_t(c.ncols), 0);
        std::vector<std::pair<int64_t, int64_t>> runs;
        driver::frameRowLoop(c.nrows, c.ncols, [&](int64_t begin, int64_t end) {
            runs.emplace_back(begin, end);
            for (int64_t p = begin; p < end; ++p) ++visits[std::size_t(p)];
        });
        const std::string printed = core::console().stopCapture();
        EXPECT_EQ(printed, c.progress) << c.nrows;
        for (int v : visits) EXPECT_EQ(v, 1) << c.nrows;
        if (c.ncols == 0) continue;
        // Runs go north from row 1, each ending on the row before a printed row number.
        int64_t expectEnd = int64_t(c.nrows) * c.ncols;
        int firstRow = 1;
        for (auto [begin, end] : runs) {
            EXPECT_EQ(end, expectEnd) << c.nrows;
            const int lastRow = c.nrows - int(begin / c.ncols);
            EXPECT_EQ(lastRow, std::min(c.nrows, (firstRow / 100 + 1) * 100 - 1)) << c.nrows;
            firstRow = lastRow + 1;
            expectEnd = begin;
        }
    }
    core::console().reset();
}

}  // namespace
