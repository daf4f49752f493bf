// Per-cell statistics over 2 to 10 grids: minimum, maximum, ranks (the median among them), mean
// and fraction wet, each but the fraction with a source grid, and the legend of the sources.
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "grids/gridchecks.h"
#include "grids/gridstats.h"

namespace gm::driver {

namespace {

[[noreturn]] void stop(const std::string& line) {
    sayAfterEmptyLine(line);
    core::EXITS();
}

std::string trimmed(std::string_view s) { return std::string(core::withoutTrailingBlanks(core::TRIMF(s))); }

// Megabytes of 1,000,000 bytes, truncated.
std::string megabytes(int64_t bytes) { return core::AINTEGER8(bytes / 1000000); }

// The rank list of the run: -statRank All, and the median appended when asked for. Every rank
// is checked here, before anything is read or written, so a bad rank leaves no partial set.
std::vector<int> rankList(OperationOptions& o, int n, int& medianRank) {
    if (o.statRankAll) {
        say("Processing all " + core::AINTEGER(n) + " ranks");
        o.StatRankList.clear();
        for (int r = 1; r <= n; ++r) o.StatRankList.push_back(r);
    }
    medianRank = 0;
    if (o.statMedian || o.statAll) {
        medianRank = grids::statMedianRank(n);
        say("For " + core::AINTEGER(n) + " files the median rank is " + core::AINTEGER(medianRank));
        bool listed = false;
        for (int r : o.StatRankList) listed = listed || r == medianRank;
        if (!listed) o.StatRankList.push_back(medianRank);
    }
    if (static_cast<int>(o.StatRankList.size()) > n)
        stop("ERROR - Number of ranks specified greater than number of input files.");
    for (int r : o.StatRankList) {
        if (r > n)
            stop("ERROR - Unable to process rank " + core::AINTEGER(r) + " as only " + core::AINTEGER(n) +
                 " input grids.");
        if (r < 1)
            stop("ERROR - Unable to process rank " + core::AINTEGER(r) + ": ranks start at 1 (the lowest value).");
    }
    return o.StatRankList;
}

// Reads every input into its layer of the stack; further grids must match the first one,
// NODATA_value included.
std::vector<grids::Grid> readStack(int n) {
    const auto& inputs = runOptions().InputFileList;
    frameReadFirstHeader();
    const grids::GridHeader& first = gridFrame().first;
    const int64_t cells = int64_t(std::max(first.nrows, 0)) * int64_t(std::max(first.ncols, 0));
    say("Allocating " + megabytes(cells * n * 4) + " Mb of memory for storing all grids.");
    std::vector<grids::Grid> stack(static_cast<std::size_t>(n));
    int status = 0;
    for (grids::Grid& g : stack)
        if (status == 0) status = g.allocate(first.nrows, first.ncols);
    grids::CHECKALLOCATION(status);
    frameReadFirstValues(stack[0]);
    const float d = first.NODATA_value;
    for (int k = 2; k <= n; ++k) {
        const std::string& name = inputs[static_cast<std::size_t>(k - 1)];
        frameReadFurtherHeader(name);
        if (!(std::fabs(gridFrame().further.NODATA_value - d) <= 0.01f))
            stop("ERROR - \"NODATA_value\" data does not match for grid " + trimmed(inputs[0]) + " and " +
                 trimmed(name));
        frameReadFurtherValues(name, stack[static_cast<std::size_t>(k - 1)]);
    }
    return stack;
}

}  // namespace

void runStatistics() {
    OperationOptions& o = runOptions();
    frameAnnounce("Processing Grid Stats.");
    const int n = static_cast<int>(o.InputFileList.size());
    if (n <= 1) stop("ERROR - Expecting more than 1 grid for \"-stat\" option..");
    if (n > grids::kMaxStackGrids) stop("ERROR - Expecting a maximum of 10 grids for \"-stat\" option..");
    say("Processing stats from " + core::AINTEGER(n) + " grids.");
    int medianRank = 0;
    const std::vector<int> ranks = rankList(o, n, medianRank);

    std::vector<grids::Grid> stack = readStack(n);
    say("Finished reading input grids.");
    const float d = gridFrame().first.NODATA_value;
    const std::string base = trimmed(o.outGiven ? o.outName : core::FILENAMEPATH(o.InputFileList[0]));
    const OutputGrid out = frameFirstOutput(frameChooseFormat());
    frameWriteSourceLegend(base + "_Src_legend.csv");

    grids::Grid value, source;
    int status = value.allocate(out.nrows, out.ncols);
    if (status == 0) status = source.allocate(out.nrows, out.ncols);
    grids::CHECKALLOCATION(status);
    auto writePair = [&](const std::string& valueLine, const std::string& valueName, const grids::Grid& values,
                         const std::string& sourceLine, const std::string& sourceName) {
        frameWrite(valueLine + valueName, valueName, values, out);
        frameWrite(sourceLine + sourceName, sourceName, source, out);
    };

    // A statistic with its value and source grids: the processing line, the cells, its files.
    using Kernel = void (*)(std::span<const grids::Grid>, float, grids::Grid&, grids::Grid&);
    auto statistic = [&](const char* processing, Kernel kernel, const char* valueLine, const char* valueSuffix,
                         const char* sourceLine, const char* sourceSuffix) {
        sayAfterEmptyLine(processing);
        kernel(stack, d, value, source);
        say("Done.");
        writePair(valueLine, base + valueSuffix, value, sourceLine, base + sourceSuffix);
    };
    if (o.statMin || o.statAll)
        statistic("Processing grid minimums...", grids::statMinimum, "Writing minimum values to: ", "_Min_Val",
                  "Writing minimum source file to: ", "_Min_Src");
    if (o.statMax || o.statAll)
        statistic("Processing grid maximums...", grids::statMaximum, "Writing maximums values to: ", "_Max_Val",
                  "Writing maximums source file to: ", "_Max_Src");
    bool meanWritten = false;
    if (!ranks.empty()) {
        // The stack is sorted cell by cell in place: the layer of rank r is that rank's value
        // grid; only the order (half a byte a grid a cell) is held besides.
        grids::StackOrder order;
        say("Allocating " + megabytes(grids::StackOrder::bytesFor(n, value.size())) +
            " Mb of memory for storing ranked grids.");
        grids::CHECKALLOCATION(order.allocate(n, value.size()));
        // The value grid is free while the ranks are written (their values are the layers):
        // it takes the mean, summed in grid order before the stack is sorted.
        const bool mean = o.statMean || o.statAll;
        order.sort(stack, d, mean ? &value : nullptr);
        const bool namedMedian = o.statMedian || o.statAll;
        for (int r : ranks) {
            const std::string stem =
                base + (namedMedian && r == medianRank ? std::string("_Median") : "_Rank" + core::AINTEGER(r));
            order.rankSource(stack, r, d, source);
            writePair("Writing rank values to: ", stem + "_Val", stack[static_cast<std::size_t>(r - 1)],
                      "Writing rank / median source file to: ", stem + "_Src");
        }
        if (mean) {
            // The fraction wet does not depend on the order of the stack.
            sayAfterEmptyLine("Processing grid mean...");
            order.meanSource(stack, d, value, source);
            say("Done.");
            meanWritten = true;
            writePair("Writing mean values to: ", base + "_Mean_Val", value, "Writing mean source file to: ",
                      base + "_Mean_Src");
        }
    }
    if ((o.statMean || o.statAll) && !meanWritten)
        statistic("Processing grid mean...", grids::statMean, "Writing mean values to: ", "_Mean_Val",
                  "Writing mean source file to: ", "_Mean_Src");
    if (o.statFrac || o.statAll) {
        sayAfterEmptyLine("Processing grid fraction wet...");
        grids::statFractionWet(stack, d, value);
        say("Done.");
        const std::string name = base + "_Frac_Wet";
        frameWrite("Writing fraction values to: " + name, name, value, out);
    }
}

}  // namespace gm::driver
