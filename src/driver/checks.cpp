#include <string>
#include <string_view>

#include "core/exits.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/keywords.h"
#include "driver/options.h"
#include "driver/program_steps.h"

namespace gm::driver {

namespace {
void warnAndPause(std::string_view text) {
    sayAfterEmptyLine(text);
    core::consolePause("Press Enter to Continue");
}

// What the keywords that take the next argument name. The layer operations ("brkline", "xs",
// "na", "lp", "cp", "trim") are not listed: their block refuses the layer that never came.
struct AwaitedName {
    std::string_view keyword;
    std::string_view what;
};
constexpr AwaitedName kAwaitedNames[] = {
    {"out", "output file name"},        {"classify", "classes file name"}, {"histogram", "bins file name"},
    {"egc", "command file name"},       {"branch", "branch layer name"},   {"mat", "material grid name"},
    {"config", "thresholds file name"}, {"wl", "water level grid name"},   {"dem", "DEM name"},
    {"ext", "extent grid name"},        {"damages", "control file name"},  {"rf", "control file name"},
};

// A keyword whose value never came (it ended the command line) ends the run, where it is listed.
void refuseValueThatNeverCame(const OperationOptions& o) {
    if (o.pending == nullptr) return;
    for (const AwaitedName& n : kAwaitedNames) {
        if (n.keyword != o.pending->word) continue;
        sayAfterEmptyLine("ERROR - No " + std::string(n.what) + " given after the -" +
                          std::string(n.keyword) + " switch.");
        endAfterPause();
    }
}

// An option that only another operation reads: the warning, the pause, and the run goes on
// without it.
void warnOptionOfAnother(std::string_view option, std::string_view operation) {
    warnAndPause("WARNING - \"-" + std::string(option) + "\" option only used with \"" +
                 std::string(operation) + "\". Flag ignored.");
}

// The grids that only "-remap" reads.
struct RemapGrid {
    std::string_view keyword;
    bool OperationOptions::*given;
};
constexpr RemapGrid kRemapGrids[] = {{"wl", &OperationOptions::wlGiven},
                                     {"dem", &OperationOptions::demGiven},
                                     {"ext", &OperationOptions::extGiven}};

// The operations that name their outputs themselves, from their inputs: an "-out" name is not
// theirs.
struct OwnOutputNames {
    std::string_view keyword;
    bool OperationOptions::*selected;
};
constexpr OwnOutputNames kOwnOutputNames[] = {
    {"remap", &OperationOptions::remap},     {"xs", &OperationOptions::xs},
    {"brkline", &OperationOptions::brkline}, {"na", &OperationOptions::na},
    {"egc", &OperationOptions::egc},         {"rf", &OperationOptions::rf}};
// An output name that names no file: empty, a folder ("grids/", ".", ".."), or only the extension
// that chooses the format (".asc"), which would write a file of no name. Ends the run.
void refuseNamelessOutput(std::string_view name) {
    const std::string file = core::FILENAMEEXT(name);
    const std::string ext = core::FILEEXT(name);
    const bool onlyExtension = (ext == ".asc" || ext == ".flt") && file.size() == ext.size();
    if (!file.empty() && file != "." && file != ".." && !onlyExtension) return;
    sayAfterEmptyLine("ERROR - No file name in the output name " +
                      core::inQuotes(core::withoutTrailingBlanks(name)) +
                      ": give the name of the file to write.");
    endAfterPause();
}
}  // namespace

void checkCombinations(OperationOptions& o) {
    if (o.src && !o.max && !o.min) {
        sayAfterEmptyLine(
            "ERROR - The src switch is only used in combination with the min and max "
            "commands. Please check your batch syntax.");
        core::EXITS();
    }

    // "-out" as the last argument names no output: refuse it rather than write nameless files.
    if (o.pending != nullptr && o.pending->word == "out") refuseValueThatNeverCame(o);

    if (o.trans) ++o.operationCount;
    if (o.count && o.cd) --o.operationCount;
    if (o.stat) ++o.operationCount;

    // "-change" and "-nowetdry" are options of "-dif", counted as they were read: without "-dif"
    // and without any other operation they leave the run with none.
    if (o.operationCount == 0 || (!o.dif && o.operationCount == o.difOptionCount)) {
        sayAfterEmptyLine("ERROR - No operational flag specified.");
        core::EXITS();
    }
    // Beside "-dif" either of its options lets the count pass, as "-change" always has.
    if (o.operationCount > 1 && !((o.change || o.nowetdry) && o.dif)) {
        sayAfterEmptyLine("ERROR - More than one operational flag specified.");
        endAfterPause();
    }
    // The two ask for opposite rules where only one grid holds a value.
    if (o.dif && o.change && o.nowetdry) {
        sayAfterEmptyLine("ERROR - \"-change\" and \"-nowetdry\" cannot be given together.");
        say("   \"-change\" counts a missing value as zero; \"-nowetdry\" takes only the cells that hold "
            "a value in both grids: give one of them.");
        endAfterPause();
    }

    // A factor below 1 leaves no tile to take (and would divide by zero).
    if (o.resize && o.resizeFactor < 1) {
        sayAfterEmptyLine("ERROR - The resize factor must be a whole number of 1 or more: \"-resize" +
                          core::AINTEGER(o.resizeFactor) + "\"");
        endAfterPause();
    }

    if (o.RGB && !o.classify) {
        warnAndPause("WARNING - RGB option only valid for classify operation. Flag ignored.");
        o.RGB = false;
    }

    // Beside another operation "-wl" leaves the names as typed (its grid is no input).
    if (o.wlGiven && !o.remap) o.ArgumentFileList = o.namesWithoutWaterLevel;

    if (o.dif) {
        auto& names = o.ArgumentFileList;
        if (names.size() == 1) {
            sayAfterEmptyLine("ERROR - More than one file requried for -dif.");
            endAfterPause();
        } else if (names.size() == 3) {
            sayAfterEmptyLine("Using 3rd filename for setting output filename");
            o.outGiven = true;
            o.outName = names[2];
            names.resize(2);
        } else if (names.size() > 3) {
            sayAfterEmptyLine("ERROR - More than three files specified for -dif option.");
            endAfterPause();
        }
    }

    // Only a name typed as the third one names the output of the product or of the cut-off
    // filter (the block reports it); a third file that a wildcard matched stays an input, which
    // the block refuses.
    if ((o.multiply || (o.cd && !o.count)) && o.ArgumentFileList.size() == 3) {
        o.typedOutputName = o.ArgumentFileList[2];
        refuseNamelessOutput(o.typedOutputName);
        o.ArgumentFileList.resize(2);
    }

    if (o.outGiven) {
        refuseNamelessOutput(o.outName);
        sayAfterEmptyLine(
            "Checking specified output name: " + std::string(core::withoutTrailingBlanks(o.outName)) +
            " includes file extension...");
        std::string ext = core::FILEEXT(o.outName);
        if (ext == ".asc") {
            o.outName = core::FILENAMEPATH(o.outName);
            sayAfterEmptyLine("Output file extension is .asc, setting output format to -asc.");
            o.asc = true;
            o.formatChosen = true;
        } else if (ext == ".flt") {
            o.outName = core::FILENAMEPATH(o.outName);
            sayAfterEmptyLine("Output file extension is .flt, setting output format to -flt.");
            o.flt = true;
            o.formatChosen = true;
        }
        for (const OwnOutputNames& op : kOwnOutputNames) {
            if (!(o.*op.selected)) continue;
            warnAndPause("WARNING - \"-out\" option not used with \"" + std::string(op.keyword) +
                         "\", which names its outputs itself. Name ignored.");
        }
    }

    if (o.asc && o.flt) {
        warnAndPause("WARNING - Both -asc and -flt specified.  Outputting to .flt grid.");
        o.asc = false;
    }
    if (o.grc && !o.classify) warnOptionOfAnother("grc", "classify");
    if (o.matGiven && !o.xs) warnOptionOfAnother("mat", "xs");
    for (const RemapGrid& g : kRemapGrids)
        if (o.*g.given && !o.remap) warnOptionOfAnother(g.keyword, "remap");

    // Any other keyword that waits in vain, once the checks above have passed: the run would
    // otherwise go on without the file (status 0 for "-egc" alone or "-branch" beside "-count").
    refuseValueThatNeverCame(o);
}

}  // namespace gm::driver
