#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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

// Which operation reads which option. An option given beside an operation that does not read it
// is said in a WARNING, once however often it was given, the console pause follows and the run
// goes on without it. The operations are named by the keyword of their block ("max", "trans_m",
// "stat", ...), in the order of the blocks.
enum class Said { onlyUsedWith, ownLine, namesItsOutputs };
struct OptionReaders {
    std::string_view option;
    std::string_view readers;  // separated by blanks
    Said said = Said::onlyUsedWith;
    std::string_view line = {};  // the whole WARNING of Said::ownLine
    // The option read only beside this one too (a keyword), or empty.
    std::string_view besides = {};
};
constexpr std::string_view kGridWriters =
    "max min conv dif cd trans_m fe fuzzy resize classify multiply xyz trim remap stat";
constexpr OptionReaders kOptionReaders[] = {
    {"RGB", "classify", Said::ownLine,
     "WARNING - RGB option only valid for classify operation. Flag ignored."},
    {"out",
     "max min conv nc dif cd trans_m fe fuzzy count resize classify histogram cp lp multiply xyz trim "
     "damages stat",
     Said::namesItsOutputs},
    {"grc", "classify"},
    {"mat", "xs"},
    {"wl", "remap"},
    {"dem", "remap"},
    {"ext", "remap"},
    {"rm_max", "resize"},
    {"rm_min", "resize"},
    {"rm_avg", "resize"},
    {"nowetdry", "dif"},
    {"change", "dif"},
    {"check", "lp brkline"},
    {"asc", kGridWriters},
    {"flt", kGridWriters},
    {"branch", "xs"},
    {"cpsd", "cp lp"},
    {"cpmm", "cp"},
    {"lpmd", "lp"},
    {"config", "cp"},
    {"nc_comp", "nc"},
    {"nc_shuffle", "nc"},
    {"nc_part", "nc"},
    {"idw_npt", "remap"},
    {"tin", "remap"},
    {"fb", "remap"},
    {"bd", "remap"},
    {"default_n", "xs", Said::onlyUsedWith, {}, "mat"},
    {"decimal", "max min conv dif cd trans_m fe fuzzy resize classify multiply xyz trim rf remap stat"},
};

// The words of a list separated by blanks.
std::vector<std::string_view> wordsOf(std::string_view list) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(' ', at), list.size());
        if (end > at) words.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

bool listHolds(std::string_view list, std::string_view word) {
    const std::vector<std::string_view> words = wordsOf(list);
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool given(const OperationOptions& o, std::string_view keyword) {
    return std::any_of(o.flagsGiven.begin(), o.flagsGiven.end(),
                       [&](const Keyword* k) { return k->word == keyword; });
}

bool reads(const OptionReaders& r, const OperationOptions& o, std::string_view operation) {
    return listHolds(r.readers, operation) && (r.besides.empty() || given(o, r.besides));
}

// "x", "x" or "y", "x", "y" or "z".
std::string quotedList(std::string_view list) {
    const std::vector<std::string_view> words = wordsOf(list);
    std::string text;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k > 0) text += k + 1 == words.size() ? " or " : ", ";
        text += core::inQuotes(words[k]);
    }
    return text;
}

void warnOptionNotRead(const OptionReaders& r, std::string_view operation) {
    const std::string option = core::inQuotes(std::string("-").append(r.option));
    switch (r.said) {
        case Said::ownLine: warnAndPause(r.line); break;
        case Said::namesItsOutputs:
            warnAndPause("WARNING - " + option + " option not used with \"" + std::string(operation) +
                         "\", which names its outputs itself. Name ignored.");
            break;
        case Said::onlyUsedWith:
            std::string with = quotedList(r.readers);
            if (!r.besides.empty()) with += " and " + core::inQuotes(std::string("-").append(r.besides));
            warnAndPause("WARNING - " + option + " option only used with " + with + ". Flag ignored.");
            break;
    }
}

// The operation the run asks for: the block that runs, or the operation keyword whose name never
// came (refused after these checks).
const Keyword* askedOperation(const OperationOptions& o) {
    if (const Keyword* k = operationBlock(o)) return k;
    return o.pending != nullptr && o.pending->order > 0 ? o.pending : nullptr;
}

// Every option given that the operation asked does not read, in the order of the table.
void warnOptionsNotRead(const OperationOptions& o) {
    const Keyword* operation = askedOperation(o);
    if (operation == nullptr) return;
    for (const OptionReaders& r : kOptionReaders) {
        if (given(o, r.option) && !reads(r, o, operation->word)) warnOptionNotRead(r, operation->word);
    }
}

// Whether the operation asked chooses the format of the grids it writes.
bool readsFormat(const OperationOptions& o) {
    const Keyword* operation = askedOperation(o);
    return operation == nullptr || listHolds(kGridWriters, operation->word);
}

// Whether an output name ends in the extension of a grid format, ".asc" or ".flt" (either case).
bool hasGridExtension(const std::string& name) {
    const std::string ext = core::FILEEXT(name);
    return ext == ".asc" || ext == ".flt";
}

// An ".asc" or ".flt" extension of an output name chooses the output format, said; true when it
// chose one.
bool formatFromExtension(OperationOptions& o, const std::string& name) {
    if (!hasGridExtension(name)) return false;
    const bool asc = core::FILEEXT(name) == ".asc";
    sayAfterEmptyLine(asc ? "Output file extension is .asc, setting output format to -asc."
                          : "Output file extension is .flt, setting output format to -flt.");
    (asc ? o.asc : o.flt) = true;
    o.formatChosen = true;
    return true;
}

// A third name typed where "-out" names the output too: the two cannot both name it.
[[noreturn]] void thirdNameBesideOut() {
    sayAfterEmptyLine("ERROR - Unable to use third grid for output as \"-out\" has been specified.");
    core::EXITS();
}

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

    // "-change" and "-nowetdry" are options of "-dif", no operations.
    if (o.operationCount == 0) {
        sayAfterEmptyLine("ERROR - No operational flag specified.");
        core::EXITS();
    }
    if (o.operationCount > 1) {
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

    // Beside another operation "-wl" leaves the names as typed (its grid is no input).
    if (o.wlGiven && !o.remap) o.ArgumentFileList = o.namesWithoutWaterLevel;

    if (o.dif) {
        auto& names = o.ArgumentFileList;
        if (names.size() == 1) {
            sayAfterEmptyLine("ERROR - More than one file requried for -dif.");
            endAfterPause();
        } else if (names.size() == 3 && given(o, "out")) {
            thirdNameBesideOut();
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
    // filter (the block reports it, and refuses it beside "-out"); a third file that a wildcard
    // matched stays an input, which the block refuses. Its extension chooses the format as that
    // of an "-out" name does.
    if ((o.multiply || (o.cd && !o.count)) && o.ArgumentFileList.size() == 3) {
        o.typedOutputName = o.ArgumentFileList[2];
        refuseNamelessOutput(o.typedOutputName);
        o.ArgumentFileList.resize(2);
        if (o.cd && given(o, "out")) thirdNameBesideOut();
        if (!o.outGiven) formatFromExtension(o, o.typedOutputName);
    }

    if (o.outGiven) {
        refuseNamelessOutput(o.outName);
        sayAfterEmptyLine(
            "Checking specified output name: " + std::string(core::withoutTrailingBlanks(o.outName)) +
            " includes file extension...");
        if (readsFormat(o)) {
            if (formatFromExtension(o, o.outName)) o.outName = core::FILENAMEPATH(o.outName);
        } else if (!o.count && hasGridExtension(o.outName)) {
            // An operation that writes no grid takes no format from the name. The count file is
            // named as typed; the others add extensions of their own to the name, without an
            // ".asc" or ".flt" on it.
            o.outName = core::FILENAMEPATH(o.outName);
        }
    }

    warnOptionsNotRead(o);
    // Where the operation chooses no grid format, "-asc" and "-flt" were said above.
    if (o.asc && o.flt && readsFormat(o)) {
        warnAndPause("WARNING - Both -asc and -flt specified.  Outputting to .flt grid.");
        o.asc = false;
    }

    // Any other keyword that waits in vain, once the checks above have passed: the run would
    // otherwise go on without the file (status 0 for "-egc" alone or "-branch" beside "-count").
    refuseValueThatNeverCame(o);
}

}  // namespace gm::driver
