// Maximum and minimum of grids: the largest (or smallest) valid value of every cell over all
// inputs, with a source grid of the input that gave it and a legend of the sources.
#include <string>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "gridops/cellrules.h"
#include "grids/nodatamark.h"
#include "platform/files.h"

namespace gm::driver {

void runMaxMin(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    const bool isMax = o.max;
    const bool withSource = !o.src;

    frameAnnounce(isMax ? "Processing \"-max\" option." : "Processing \"-min\" option.");
    if (!withSource) sayAfterEmptyLine("Supressing source grid following \"-src\" option.");
    const float firstNodata = frame.readFirstHeader().NODATA_value;

    grids::Grid input, result, source;
    frame.allocate(input, "external grid...");
    frame.allocate(result, "storing maximum / minimum values data...", firstNodata);
    if (withSource) frame.allocate(source, "storing maximums / minimum source data...", firstNodata);

    grids::Grid* src = withSource ? &source : nullptr;
    // The result starts at the first grid's marker: a marker above that grid's values is no
    // value that a maximum must exceed.
    grids::NoDataMark resultMark(firstNodata);
    frame.forEachInput(
        input, [](std::size_t, const std::string& name) { sayAfterEmptyLine("Processing: " + name); },
        [&](const FrameInput& in) {
            sayAfterEmptyLine(isMax ? "Comparing maximums..." : "Comparing minimums...");
            const float fileNumber = static_cast<float>(in.k);
            // A value or file number taken that equals the NODATA value is noted.
            const grids::CellRun sourceCells = src ? grids::CellRun(*src) : grids::CellRun();
            const std::span<const float> cells(input.data(), input.size());
            if (isMax) {
                if (in.k == 1) resultMark = grids::noDataMark(input, firstNodata);
                gridops::foldMaximumCells(cells, in.nodata, result, resultMark, sourceCells, fileNumber);
            } else {
                // The first valid value of a cell enters whatever its size.
                gridops::foldMinimumCells(cells, in.nodata, result, firstNodata, sourceCells, fileNumber);
            }
            say("   Done.");
        });

    std::string base = frame.outputName(isMax ? "(maxmax)" : "(minmin)");
    const OutputGrid out = frame.firstOutput(frame.chooseFormat());
    frame.write("Writing maximum / minimum values to: " + base, base, result, out);
    if (!withSource) return;

    std::string trimmedBase(core::withoutTrailingBlanks(base));
    std::string sourceName = trimmedBase + "_src";
    frame.write("Writing maximum / minimum source file to: " + sourceName, sourceName, source, out);
    frame.writeSourceLegend(trimmedBase + "_src_legend.csv");
}

}  // namespace gm::driver
