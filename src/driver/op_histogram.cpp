// Histogram: the valid cells of one grid counted per bin of a bins file, written as a table
// of counts and percentages.
#include <span>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/class_table.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"
#include "grids/valueclasses.h"

namespace gm::driver {

void runHistogram(const OperationOptions& o, const InputFiles& inputs) {
    GridFrame frame(o, inputs);
    frameAnnounce("Creating Historgram.");
    if (inputs.size() > 1) {
        sayAfterEmptyLine("ERROR - Only a single grid file accepetd for \"-histogram\" option.");
        core::EXITS();
    }

    sayAfterEmptyLine("Loading grid data...");
    const grids::GridHeader& h = frame.readFirstHeader();
    grids::Grid input;
    frame.allocate(input, "storing input grid...");
    sayAfterEmptyLine("Reading data...");
    frame.readInput(1, input);
    say("   Done.");

    const std::vector<grids::ValueClass> bins = loadClassTable(o.classesFile, kBinWords, false);
    const grids::ClassFinder finder(bins);
    grids::ClassCounts counts(finder);

    sayAfterEmptyLine("Processing Row:");
    for (int i = 1; i <= h.nrows; ++i) {
        frameRowProgress(i);
        grids::countClassCells(std::span<const float>(input.row(i), std::size_t(h.ncols)), h.NODATA_value,
                               finder, counts);
    }
    say("\n   Done.");
    sayAfterEmptyLine("Found " + core::AINTEGER8(counts.total) + " non-null values.");

    // The output name (the -out name, or the input without its extension) loses its own
    // extension too before the suffix.
    const std::string outputName = frame.outputName("");
    const std::string table =
        std::string(core::withoutTrailingBlanks(core::FILENAMEPATH(outputName))) + "_histogram.csv";
    frame.guardOutput(table);
    sayAfterEmptyLine("Writing histogram data to: " + table);
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", table);
    platform::FileUnit& f = core::unitFile(unit);
    for (const std::string& line : grids::histogramTable(bins, counts.counts, counts.total))
        f.writeLine(line);
    core::CLOSER(unit);
}

}  // namespace gm::driver
