// Maximum and minimum of grids: the largest (or smallest) valid value of every cell over all
// inputs, with a source grid of the input that gave it and a legend of the sources.
#include <string>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/platform/parallel.h"
#include "core/platform/files.h"
#include "core/text.h"
#include "core/units.h"
#include "driver/console_lines.h"
#include "driver/gridframe.h"
#include "driver/operations.h"
#include "driver/options.h"

namespace gm::driver {

namespace {

// Folds one input into the result (and source) grids: a valid value that takes the cell by the
// rule replaces it and records the file's number. Ties keep the earlier file's cell.
// Cells [0, n) of one piece. Branch-free, so that the loop vectorises: a taken cell is
// written, the others keep theirs.
template <class Takes>
void foldRange(const float* __restrict in, float* __restrict res, float* __restrict src, int64_t n,
               float nodata, float k, Takes takes) {
    if (src) {
        for (int64_t c = 0; c < n; ++c) {
            const float v = in[c];
            const float r = res[c];
            const float s = src[c];
            const bool t = (v != nodata) & takes(v, r);
            res[c] = t ? v : r;
            src[c] = t ? k : s;
        }
    } else {
        for (int64_t c = 0; c < n; ++c) {
            const float v = in[c];
            const float r = res[c];
            const bool t = (v != nodata) & takes(v, r);
            res[c] = t ? v : r;
        }
    }
}

template <class Takes>
void fold(const grids::Grid& input, float nodata, grids::Grid& result, grids::Grid* source, float k,
          Takes takes) {
    // The three grids are separate arrays; pieces of them go to the cores.
    const float* in = input.data();
    float* res = result.data();
    float* src = source ? source->data() : nullptr;
    core::parallelRanges(input.size(), int64_t(1) << 20, [=](int64_t from, int64_t to) {
        foldRange(in + from, res + from, src ? src + from : nullptr, to - from, nodata, k, takes);
    });
}

void writeLegend(const std::string& name) {
    frameGuardOutput(name);
    sayAfterEmptyLine("Writing legend for source file to: " + name);
    int unit = 0;
    core::OPENFREEUNIT(unit, "O ", name);
    core::FileUnit& file = core::unitFile(unit);
    file.writeLine("\"Value in Grid\",\"Source Grid File\"");
    const auto& inputs = runOptions().InputFileList;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        file.writeLine(core::AINTEGER(static_cast<int>(k + 1)) + "," +
                       std::string(core::withoutTrailingBlanks(core::TRIMF(inputs[k]))));
    }
    core::CLOSER(unit);
}

}  // namespace

void runMaxMin() {
    const OperationOptions& o = runOptions();
    const bool isMax = o.max;
    const bool withSource = !o.src;

    frameAnnounce(isMax ? "Processing \"-max\" option." : "Processing \"-min\" option.");
    if (!withSource) sayAfterEmptyLine("Supressing source grid following \"-src\" option.");
    frameReadFirstHeader();
    const float firstNodata = gridFrame().first.NODATA_value;

    grids::Grid input, result, source;
    frameAllocate(input, "external grid...");
    frameAllocate(result, "storing maximum / minimum values data...", firstNodata);
    if (withSource) frameAllocate(source, "storing maximums / minimum source data...", firstNodata);

    grids::Grid* src = withSource ? &source : nullptr;
    frameForEachInput(
        input, [](std::size_t, const std::string& name) { sayAfterEmptyLine("Processing: " + name); },
        [&](const FrameInput& in) {
            sayAfterEmptyLine(isMax ? "Comparing maximums..." : "Comparing minimums...");
            const float fileNumber = static_cast<float>(in.k);
            if (isMax) {
                fold(input, in.nodata, result, src, fileNumber,
                     [](float v, float cur) { return v > cur; });
            } else {
                // The first valid value of a cell enters whatever its size.
                fold(input, in.nodata, result, src, fileNumber,
                     [firstNodata](float v, float cur) { return cur == firstNodata || v < cur; });
            }
            say("   Done.");
        });

    std::string base = frameOutputName(isMax ? "(maxmax)" : "(minmin)");
    const OutputGrid out = frameFirstOutput(frameChooseFormat());
    frameWrite("Writing maximum / minimum values to: " + base, base, result, out);
    if (!withSource) return;

    std::string trimmedBase(core::withoutTrailingBlanks(base));
    std::string sourceName = trimmedBase + "_src";
    frameWrite("Writing maximum / minimum source file to: " + sourceName, sourceName, source, out);
    writeLegend(trimmedBase + "_src_legend.csv");
}

void runNotAvailable(std::string_view keyword) {
    sayAfterEmptyLine("ERROR - The \"-" + std::string(keyword) +
                      "\" operation is not available in this build of gridmorph.");
    core::EXITS();
}

}  // namespace gm::driver
