// The parameter record that the command line fills and every operation receives: flags, values,
// names and the names as typed; and the input files that the names expand to.
#pragma once

#include <string>
#include <vector>

namespace gm::driver {

struct Keyword;

// Capacities of the name lists.
inline constexpr int kMaxInputNames = 2000;
inline constexpr int kMaxMaterialGrids = 2000;

struct OperationOptions {
    // Counters and control.
    int argumentCount = 1;  // command-line arguments plus one (the program itself)
    int argumentIndex = 1;
    bool help = true;
    int operationCount = 0;

    // Operation flags.
    bool max = false, min = false, dif = false, cd = false, resize = false, trans = false;
    bool count = false, fe = false, nowetdry = false, change = false, xyz = false, fuzzy = false;
    bool conv = false, multiply = false, histogram = false, classify = false, xs = false;
    bool egc = false, brkline = false, na = false, lp = false, cp = false, trim = false;
    bool nc = false, damages = false, rf = false, remap = false, stat = false;
    bool statMean = false, statMedian = false, statMin = false, statMax = false;
    bool statFrac = false, statAll = false, statRankAll = false;

    // Option switches.
    bool src = false;
    bool outGiven = false;
    bool asc = false;
    bool flt = false;
    bool formatChosen = false;
    bool b = false;  // batch mode
    bool RGB = false;
    bool grc = false;
    bool check = false;
    bool configGiven = false;
    bool branchGiven = false;
    bool matGiven = false;
    bool cpmmGiven = false;
    bool rm_avg = true, rm_min = false, rm_max = false;
    bool nc_shuffle = true;
    bool nc_part = false;
    bool defaultNGiven = false;
    bool bdGiven = false;
    bool wlGiven = false, demGiven = false, extGiven = false;  // their names arrived

    // Option values.
    float transMultiplier = 1.0f;
    float transAdd = 0.0f;
    float cutoff = 0.0f;
    int resizeFactor = 0;
    int deflateLevel = 1;
    int ncSwitch = 0;
    float searchDistance = 1000.0f;
    float minMaxSearchDistance = 100.0f;
    float longProfileSpacing = 100.0f;
    float freeboard = 0.0f;
    float bufferDistance = 0.0f;
    int idwPoints = 0;
    int remapMethod = 0;
    int decimals = 3;
    float defaultN = 0.0f;
    std::vector<int> StatRankList;

    // Names.
    std::string outName;
    // A third name typed with "-multiply" or "-cd": it names the output and is no input, so it is set
    // aside before the names are expanded (it need not exist).
    std::string typedOutputName;
    std::string classesFile;  // the classes (classify) or bins (histogram) file
    std::string breaklineLayer;
    std::string crossSectionLayer;
    std::string elevationAreaLayer;
    std::string trimLayer;
    std::string branchLayer;
    std::string calibrationLayer;
    std::string thresholdsFile;  // config
    std::string longProfileLayer;
    std::string wlGrid;
    std::string demGrid;
    std::string extGrid;
    std::vector<std::string> materialGrids;

    // The keyword whose option waits for the next argument as its value, or null. After the
    // last argument it stays set when no value followed.
    const Keyword* pending = nullptr;
    // The keywords given, in the order read (one entry a flag; a keyword that waits for the next
    // argument once its value arrived).
    std::vector<const Keyword*> flagsGiven;

    // Fixed settings that no flag changes.
    bool longProfileSwitch = true;
    float pointsDistanceX = 0.5f;
    float pointsDistanceY = 0.5f;
    float networkValue = 0.0f;
    int networkCount = 0;

    // The names as typed.
    std::vector<std::string> ArgumentFileList;
    // The same names without what "-wl" did to ArgumentFileList (its grid put first): the input
    // names of every operation but "-remap" (the others ignore "-wl").
    std::vector<std::string> namesWithoutWaterLevel;
    // The first name typed that "-wl" replaced with its grid (empty when none).
    std::string nameReplacedByWaterLevel;
};

// The input files of a run, expanded from the names as typed, in their order.
using InputFiles = std::vector<std::string>;

}  // namespace gm::driver
