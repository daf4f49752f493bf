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
#include "gridops/gridstats.h"
#include "grids/gridchecks.h"
#include "grids/nodatamark.h"

namespace gm::driver {

namespace {

[[noreturn]] void stop(const std::string& line) {
    sayAfterEmptyLine(line);
    core::EXITS();
}

// Megabytes of 1,000,000 bytes, truncated.
std::string megabytes(int64_t bytes) { return core::AINTEGER8(bytes / 1000000); }

// The rank list of the run: -statRank All, and the median appended when asked for. Every rank
// is checked here, before anything is read or written, so a bad rank leaves no partial set.
std::vector<int> rankList(const OperationOptions& o, int n, int& medianRank) {
    std::vector<int> ranks = o.StatRankList;
    if (o.statRankAll) {
        say("Processing all " + core::AINTEGER(n) + " ranks");
        ranks.clear();
        for (int r = 1; r <= n; ++r) ranks.push_back(r);
    }
    medianRank = 0;
    if (o.statMedian || o.statAll) {
        medianRank = gridops::statMedianRank(n);
        say("For " + core::AINTEGER(n) + " files the median rank is " + core::AINTEGER(medianRank));
        bool listed = false;
        for (int r : ranks) listed = listed || r == medianRank;
        if (!listed) ranks.push_back(medianRank);
    }
    if (static_cast<int>(ranks.size()) > n)
        stop("ERROR - Number of ranks specified greater than number of input files.");
    for (int r : ranks) {
        if (r > n)
            stop("ERROR - Unable to process rank " + core::AINTEGER(r) + " as only " + core::AINTEGER(n) +
                 " input grids.");
        if (r < 1)
            stop("ERROR - Unable to process rank " + core::AINTEGER(r) +
                 ": ranks start at 1 (the lowest value).");
    }
    return ranks;
}

// Reads every input into its layer of the stack; further grids must match the first one,
// NODATA_value included. marks: each grid's own marker and whether it lies above its values.
std::vector<grids::Grid> readStack(GridFrame& frame, int n, std::vector<grids::NoDataMark>& marks) {
    const InputFiles& inputs = frame.inputs();
    const grids::GridHeader& first = frame.readFirstHeader();
    const int64_t cells = int64_t(std::max(first.nrows, 0)) * int64_t(std::max(first.ncols, 0));
    say("Allocating " + megabytes(cells * n * 4) + " Mb of memory for storing all grids.");
    std::vector<grids::Grid> stack(static_cast<std::size_t>(n));
    int status = 0;
    for (grids::Grid& g : stack)
        if (status == 0) status = g.allocate(first.nrows, first.ncols);
    grids::CHECKALLOCATION(status);
    frame.readFirstValues(stack[0]);
    const float d = first.NODATA_value;
    marks.assign(1, grids::noDataMark(stack[0], d));
    for (int k = 2; k <= n; ++k) {
        const std::string& name = inputs[static_cast<std::size_t>(k - 1)];
        frame.readFurtherHeader(name);
        if (!(std::fabs(frame.further().NODATA_value - d) <= 0.01f))
            stop("ERROR - \"NODATA_value\" data does not match for grid " + core::TRIMF(inputs[0]) + " and " +
                 core::TRIMF(name));
        frame.readFurtherValues(name, stack[static_cast<std::size_t>(k - 1)]);
        marks.push_back(
            grids::noDataMark(stack[static_cast<std::size_t>(k - 1)], frame.further().NODATA_value));
    }
    return stack;
}

}  // namespace

void runStatistics(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    frameAnnounce("Processing Grid Stats.");
    const int n = static_cast<int>(inputs.size());
    if (n <= 1) stop("ERROR - Expecting more than 1 grid for \"-stat\" option..");
    if (n > gridops::kMaxStackGrids) stop("ERROR - Expecting a maximum of 10 grids for \"-stat\" option..");
    say("Processing stats from " + core::AINTEGER(n) + " grids.");
    int medianRank = 0;
    const std::vector<int> ranks = rankList(o, n, medianRank);

    std::vector<grids::NoDataMark> marks;
    std::vector<grids::Grid> stack = readStack(frame, n, marks);
    say("Finished reading input grids.");
    // The statistics hold the marker for the lowest value; a marker above the values of its grid
    // is not, and the stack's cells without a value are made the lowest of all.
    const float d = frame.first().NODATA_value;
    const gridops::StackNoData dry = gridops::markStackDry(stack, marks, d);
    const std::string base = core::TRIMF(o.outGiven ? o.outName : core::FILENAMEPATH(inputs[0]));
    const OutputGrid out = frame.firstOutput(frame.chooseFormat());
    frame.writeSourceLegend(base + "_Src_legend.csv");

    grids::Grid value, source;
    int status = value.allocate(out.nrows, out.ncols);
    if (status == 0) status = source.allocate(out.nrows, out.ncols);
    grids::CHECKALLOCATION(status);
    const bool wantMin = o.statMin || o.statAll;
    const bool wantMax = o.statMax || o.statAll;
    const bool wantMean = o.statMean || o.statAll;
    const bool wantFrac = o.statFrac || o.statAll;
    auto write = [&](const std::string& line, const std::string& suffix, const grids::Grid& grid) {
        const std::string name = base + suffix;
        frame.write(line + name, name, grid, out);
    };
    auto processing = [](const char* line) {
        sayAfterEmptyLine(line);
        say("Done.");
    };

    if (ranks.empty()) {
        // Each statistic in one pass over the stack, into the value and source grids.
        using Kernel =
            void (*)(std::span<const grids::Grid>, gridops::StackNoData, grids::Grid&, grids::Grid&);
        auto statistic = [&](const char* line, Kernel kernel, const char* valueLine, const char* valueSuffix,
                             const char* sourceLine, const char* sourceSuffix) {
            kernel(stack, dry, value, source);
            processing(line);
            write(valueLine, valueSuffix, value);
            write(sourceLine, sourceSuffix, source);
        };
        if (wantMin)
            statistic("Processing grid minimums...", gridops::statMinimum,
                      "Writing minimum values to: ", "_Min_Val",
                      "Writing minimum source file to: ", "_Min_Src");
        if (wantMax)
            statistic("Processing grid maximums...", gridops::statMaximum,
                      "Writing maximums values to: ", "_Max_Val",
                      "Writing maximums source file to: ", "_Max_Src");
        if (wantMean)
            statistic("Processing grid mean...", gridops::statMean, "Writing mean values to: ", "_Mean_Val",
                      "Writing mean source file to: ", "_Mean_Src");
        if (wantFrac) {
            gridops::statFractionWet(stack, dry, value);
            processing("Processing grid fraction wet...");
            write("Writing fraction values to: ", "_Frac_Wet", value);
        }
        return;
    }

    // With ranks the stack is sorted cell by cell in place first: the layer of rank r is that
    // rank's value grid; the order (half a byte a grid) and a
    // 2-byte summary a cell give the sources, the minimum, the maximum and the fraction without another pass
    // over the stack. The value grid holds the mean (summed in grid order before the sort)
    // until it is written; the source grid takes every other output in turn.
    gridops::StackOrder order;
    grids::CHECKALLOCATION(order.allocate(n, value.size()));
    order.sort(stack, dry, wantMean ? &value : nullptr);
    grids::Grid& work = source;
    if (wantMin) {
        processing("Processing grid minimums...");
        order.minimum(stack, d, true, work);
        write("Writing minimum values to: ", "_Min_Val", work);
        order.minimum(stack, d, false, work);
        write("Writing minimum source file to: ", "_Min_Src", work);
    }
    if (wantMax) {
        processing("Processing grid maximums...");
        order.maximum(stack, d, true, work);
        write("Writing maximums values to: ", "_Max_Val", work);
        order.maximum(stack, d, false, work);
        write("Writing maximums source file to: ", "_Max_Src", work);
    }
    say("Allocating " + megabytes(gridops::StackOrder::bytesFor(n, value.size())) +
        " Mb of memory for storing ranked grids.");
    const bool namedMedian = o.statMedian || o.statAll;
    for (int r : ranks) {
        const std::string stem =
            namedMedian && r == medianRank ? std::string("_Median") : "_Rank" + core::AINTEGER(r);
        write("Writing rank values to: ", stem + "_Val", stack[static_cast<std::size_t>(r - 1)]);
        order.rankSource(r, d, work);
        write("Writing rank / median source file to: ", stem + "_Src", work);
    }
    if (wantMean) {
        processing("Processing grid mean...");
        write("Writing mean values to: ", "_Mean_Val", value);
        order.meanSource(d, work);
        write("Writing mean source file to: ", "_Mean_Src", work);
    }
    if (wantFrac) {
        order.fractionWet(d, work);
        processing("Processing grid fraction wet...");
        write("Writing fraction values to: ", "_Frac_Wet", work);
    }
}

}  // namespace gm::driver
