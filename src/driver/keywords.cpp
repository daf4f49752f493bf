#include "driver/keywords.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/text.h"
#include "driver/console_lines.h"
#include "driver/operations.h"

namespace gm::driver {

void addTypedName(OperationOptions& o, const std::string& name) {
    if (static_cast<int>(o.ArgumentFileList.size()) >= kMaxInputNames) tooManyInputFiles();
    o.ArgumentFileList.push_back(name);
    o.namesWithoutWaterLevel.push_back(name);
}

namespace {

using core::FLAGEXISTS;
using O = OperationOptions;
using Arg = std::string_view;
using Name = const std::string&;

// The text glued to a keyword, from 1-based position n of the argument onward.
std::string_view gluedText(std::string_view arg, std::size_t n) {
    return n - 1 < arg.size() ? arg.substr(n - 1) : std::string_view{};
}

// The messages of the flags whose value must be glued to them.
struct GluedValueFlag {
    std::string_view keyword;
    std::string_view line1;
    std::string_view line2;  // empty: the argument follows line 1 directly
};
constexpr GluedValueFlag kCd{"cd",
                             "ERROR - Unable to read value of cutoff depth, ensure no space between "
                             "flag and value: ",
                             ""};
constexpr GluedValueFlag kCpsd{
    "cpsd", "ERROR - Unable to read value of calibration point search distance (cpsd).",
    "   Please ensure no space exists between flag and value (e.g. cpsd500). Read argument: "};
constexpr GluedValueFlag kCpmm{
    "cpmm", "ERROR - Unable to read value of calib point min/max search distance (cpmm).",
    "   Please ensure NO space exists between flag and value (e.g. cpmm100). Read argument: "};
constexpr GluedValueFlag kLpmd{
    "lpmd", "ERROR - Unable to read value of long profile distance (lpmd).",
    "   Please ensure NO space exists between flag and value (e.g. lpmd500). Read argument: "};

void printMissingValue(const GluedValueFlag& f, std::string_view arg) {
    std::string q = core::inQuotes(core::TRIMF(arg));
    if (f.line2.empty()) {
        sayAfterEmptyLine(std::string(f.line1) + q);
    } else {
        sayAfterEmptyLine(f.line1);
        say(std::string(f.line2) + q);
    }
}

// The value check: the argument must hold more than the lead character and the keyword.
void checkValuePresent(const GluedValueFlag& f, std::string_view arg) {
    if (core::withoutTrailingBlanks(arg).size() <= f.keyword.size() + 1) {
        printMissingValue(f, arg);
        endAfterPause();
    }
}

[[noreturn]] void unreadableValue(std::string_view arg, const GluedValueFlag* f) {
    if (f) {
        printMissingValue(*f, arg);
    } else {
        sayAfterEmptyLine("ERROR - Unable to read the number given with the flag: " +
                          core::inQuotes(core::TRIMF(arg)));
    }
    core::EXITS();
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), core::isDigitChar);
}

// Whether a text is a whole number: an optional sign, then digits only.
bool isWholeNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return allDigits(text);
}

// A number of a flag followed by a comma and more digits ("-trans_m0,3048") holds a decimal comma,
// which the free-form reading takes for a separator (the value would be 0): the run ends, naming
// the argument. Where the flag takes a decimal number, the text before the comma is a whole number
// and only digits follow it, the number is written with its point; otherwise the line says what the
// flag takes (`wholeNumber`: a whole number), so that no advice leads to a value it refuses.
// `text` is the flag's value and `end` the position just after the number read from it. A comma
// with no digit after it ("-cd0.1,") ends the number.
void refuseDecimalComma(std::string_view arg, std::string_view text, std::size_t end, bool wholeNumber) {
    if (end + 1 >= text.size() || text[end] != ',' || !core::isDigitChar(text[end + 1])) return;
    const std::string before = core::TRIMF(text.substr(0, end));
    const std::string_view after = core::withoutTrailingBlanks(text.substr(end + 1));
    const std::string number = "ERROR - The number of " + core::inQuotes(core::TRIMF(arg));
    if (wholeNumber) {
        sayAfterEmptyLine(number + " holds a comma: the flag takes a whole number.");
    } else if (isWholeNumber(before) && allDigits(after)) {
        sayAfterEmptyLine(number + " holds a decimal comma: write " + before + "." + std::string(after) +
                          ".");
    } else {
        sayAfterEmptyLine(number + " holds a comma: the flag takes a number written with one decimal point.");
    }
    core::EXITS();
}

// One free-format number glued to a keyword, from position n of the argument.
template <class T>
T gluedValue(std::string_view arg, std::size_t n, const GluedValueFlag* f = nullptr) {
    std::string_view text = gluedText(arg, n);
    T value{};
    core::FreeFormScanner s(text);
    core::Scan r;
    if constexpr (std::is_same_v<T, int>) {
        r = s.scanInt(value);
    } else {
        r = s.scanFloat(value);
    }
    if (r == core::Scan::value)
        refuseDecimalComma(arg, text, std::size_t(s.position() - text.data()), std::is_same_v<T, int>);
    // "nan" and "inf" are no values a flag can use.
    if (r != core::Scan::value || !std::isfinite(static_cast<double>(value))) unreadableValue(arg, f);
    return value;
}

// The number glued to a netCDF switch, from position n: the switch is on or off, and any other
// number is no setting of it.
int netcdfSwitch(std::string_view arg, std::size_t n, std::string_view what) {
    const int value = gluedValue<int>(arg, n);
    if (value != 0 && value != 1) {
        sayAfterEmptyLine("ERROR - The NetCDF " + std::string(what) +
                          " is 0 (off) or 1 (on): " + core::inQuotes(core::TRIMF(arg)));
        core::EXITS();
    }
    return value;
}

// The statistic named by a "stat" argument.
void readStatistic(OperationOptions& o, std::string_view arg) {
    std::size_t rank = core::findNoCase(arg, "Rank");
    if (rank != std::string_view::npos) {
        std::string_view after = arg.substr(rank + 4);
        if (FLAGEXISTS(after, "All")) {
            o.statRankAll = true;
            return;
        }
        int n = 0;
        if (core::CHECKINT4(after, n)) {
            core::FreeFormScanner rankScan(after);
            if (rankScan.scanInt(n) == core::Scan::value)
                refuseDecimalComma(arg, after, std::size_t(rankScan.position() - after.data()), true);
            say("Adding Rank: " + core::AINTEGER(n));
            o.StatRankList.push_back(n);
            return;
        }
        sayAfterEmptyLine(
            "ERROR - Reading \"-statRank\" should be followed by \"All\" or integer "
            "rank instead: " +
            core::inQuotes(core::withoutTrailingBlanks(after)));
        endAfterPause();
    }
    if (FLAGEXISTS(arg, "All"))
        o.statAll = true;
    else if (FLAGEXISTS(arg, "Mean"))
        o.statMean = true;
    else if (FLAGEXISTS(arg, "Median"))
        o.statMedian = true;
    else if (FLAGEXISTS(arg, "Min"))
        o.statMin = true;
    else if (FLAGEXISTS(arg, "Max"))
        o.statMax = true;
    else if (FLAGEXISTS(arg, "Frac"))
        o.statFrac = true;
    else {
        sayAfterEmptyLine(
            "ERROR - Expecting  one of \"All\", \"Mean\", \"Median\", \"Min\", \"Max\", "
            "\"Frac\", \"Rank<>\". Found: " +
            core::inQuotes(core::TRIMF(arg)));
        endAfterPause();
    }
}

// The material grid that follows "mat".
void takeMaterialGrid(O& o, Name value) {
    if (static_cast<int>(o.materialGrids.size()) >= kMaxMaterialGrids) {
        sayAfterEmptyLine("ERROR - Too many material grids specified (the limit is " +
                          std::to_string(kMaxMaterialGrids) + ").");
        core::EXITS();
    }
    o.materialGrids.push_back(value);
    o.matGiven = true;
}

// The water-level grid is the first input of "-remap": it replaces the first name as typed and the
// count of names goes up by one (a name typed before it is no longer listed). The names without
// it stay as typed in namesWithoutWaterLevel; the name it replaced, for the error its blank entry
// ends "-remap" with. A later "-wl" wins, as a repeated option's last value does: its grid takes
// the place of the earlier one's, which is no input then, and nothing else changes.
void takeWaterLevelGrid(O& o, Name value) {
    o.wlGrid = value;
    if (o.wlGiven && !o.ArgumentFileList.empty()) {
        o.ArgumentFileList[0] = value;
        return;
    }
    o.wlGiven = true;
    if (static_cast<int>(o.ArgumentFileList.size()) >= kMaxInputNames) tooManyInputFiles();
    if (o.ArgumentFileList.empty()) {
        o.ArgumentFileList.push_back(value);
    } else {
        if (o.nameReplacedByWaterLevel.empty()) o.nameReplacedByWaterLevel = o.ArgumentFileList[0];
        o.ArgumentFileList[0] = value;
        o.ArgumentFileList.emplace_back();
    }
}

void applyFreeboard(O& o, Arg arg) {
    sayAfterEmptyLine("CHECK - Free boarding specified, use IDW interporation.");
    o.remapMethod = 2;
    o.freeboard = gluedValue<float>(arg, 4);
    if (o.freeboard < 0.0f) {
        sayAfterEmptyLine("ERROR - Freeboard can not be less than 0.");
        endNow();
    }
}

void applyBufferDistance(O& o, Arg arg) {
    o.remapMethod = 2;
    sayAfterEmptyLine("CHECK - Buffer distance specified, use IDW interporation.");
    o.bdGiven = true;
    o.bufferDistance = gluedValue<float>(arg, 4);
    if (!(o.bufferDistance > 0.001f)) {
        sayAfterEmptyLine("ERROR - Buffer distance can not be less than or equal to 0.");
        endNow();
    }
}

void applyCutoff(O& o, Arg arg) {
    o.cd = true;
    ++o.operationCount;
    checkValuePresent(kCd, arg);
    o.cutoff = gluedValue<float>(arg, 4, &kCd);
}

void resizeMethod(O& o, bool avg, bool min, bool max) {
    o.rm_avg = avg;
    o.rm_min = min;
    o.rm_max = max;
}

constexpr Match eq = Match::equal;
constexpr Match has = Match::contains;
constexpr Value none = Value::none;
constexpr Value glued = Value::glued;
constexpr Value next = Value::next;
void nothing(O&, Arg) {}

// clang-format off
constexpr Keyword kKeywords[] = {
    {"max", has, none, [](O& o, Arg) { o.max = true; ++o.operationCount; }, nullptr,
     1, [](const O& o) { return o.max; }, runMaxMin},
    {"min", has, none, [](O& o, Arg) { o.min = true; ++o.operationCount; }, nullptr,
     1, [](const O& o) { return o.min; }, runMaxMin},
    {"dif", has, none, [](O& o, Arg) { o.dif = true; ++o.operationCount; }, nullptr,
     4, [](const O& o) { return o.dif; }, runDif},
    {"src", has, none, [](O& o, Arg) { o.src = true; }},
    {"brkline", eq, next, [](O& o, Arg) { o.brkline = true; ++o.operationCount; },
     [](O& o, Name v) { o.breaklineLayer = v; },
     15, [](const O& o) { return o.brkline; }, runBreakline},
    // A count with a cut-off value runs the count, which takes the value as its threshold.
    {"cd", has, glued, applyCutoff, nullptr,
     5, [](const O& o) { return o.cd && !o.count; }, runCutoff},
    {"out", eq, next, [](O& o, Arg) { o.outGiven = true; }, [](O& o, Name v) { o.outName = v; }},
    {"resize", eq, glued,
     [](O& o, Arg a) { o.resize = true; ++o.operationCount; o.resizeFactor = gluedValue<int>(a, 8); },
     nullptr, 10, [](const O& o) { return o.resize; }, runResize},
    // Either transform keyword selects the transform block (given once, with the multiplier).
    {"trans_m", eq, glued, [](O& o, Arg a) { o.trans = true; o.transMultiplier = gluedValue<float>(a, 9); },
     nullptr, 6, [](const O& o) { return o.trans; }, runTrans},
    {"trans_c", eq, glued, [](O& o, Arg a) { o.trans = true; o.transAdd = gluedValue<float>(a, 9); }},
    {"rm_max", eq, none, [](O& o, Arg) { resizeMethod(o, false, false, true); }},
    {"rm_min", eq, none, [](O& o, Arg) { resizeMethod(o, false, true, false); }},
    {"rm_avg", eq, none, [](O& o, Arg) { resizeMethod(o, true, false, false); }},
    {"classify", eq, next, [](O& o, Arg) { o.classify = true; ++o.operationCount; },
     [](O& o, Name v) { o.classesFile = v; },
     11, [](const O& o) { return o.classify; }, runClassify},
    {"RGB", eq, none, [](O& o, Arg) { o.RGB = true; }},
    {"count", eq, none, [](O& o, Arg) { o.count = true; ++o.operationCount; }, nullptr,
     9, [](const O& o) { return o.count; }, runCount},
    {"fe", eq, none, [](O& o, Arg) { o.fe = true; ++o.operationCount; }, nullptr,
     7, [](const O& o) { return o.fe; }, runFloodExtent},
    // Options of "-dif": no operation of their own.
    {"nowetdry", has, none, [](O& o, Arg) { o.nowetdry = true; }},
    {"change", has, none, [](O& o, Arg) { o.change = true; }},
    {"check", has, none, [](O& o, Arg) { o.check = true; }},
    {"xyz", has, none, [](O& o, Arg) { o.xyz = true; ++o.operationCount; }, nullptr,
     20, [](const O& o) { return o.xyz; }, runXyz},
    {"fuzzy", has, none, [](O& o, Arg) { o.fuzzy = true; ++o.operationCount; }, nullptr,
     8, [](const O& o) { return o.fuzzy; }, runFuzzy},
    {"asc", has, none, [](O& o, Arg) { o.asc = true; o.formatChosen = true; }},
    {"flt", has, none, [](O& o, Arg) { o.flt = true; o.formatChosen = true; }},
    {"conv", has, none, [](O& o, Arg) { o.conv = true; ++o.operationCount; }, nullptr,
     2, [](const O& o) { return o.conv; }, runConv},
    {"multiply", has, none, [](O& o, Arg) { o.multiply = true; ++o.operationCount; }, nullptr,
     19, [](const O& o) { return o.multiply; }, runMultiply},
    {"histogram", has, next, [](O& o, Arg) { o.histogram = true; ++o.operationCount; },
     [](O& o, Name v) { o.classesFile = v; },
     12, [](const O& o) { return o.histogram; }, runHistogram},
    {"grc", has, none, [](O& o, Arg) { o.grc = true; }},
    {"xs", has, next, [](O& o, Arg) { o.xs = true; ++o.operationCount; },
     [](O& o, Name v) { o.crossSectionLayer = v; },
     16, [](const O& o) { return o.xs; }, runCrossSections},
    // The network build is selected only when its command file's name arrives.
    {"egc", has, next, [](O& o, Arg) { ++o.operationCount; },
     [](O& o, Name v) { o.egc = true; addTypedName(o, v); },
     17, [](const O& o) { return o.egc; }, runNetworkBuild},
    {"branch", has, next, [](O& o, Arg) { o.branchGiven = true; }, [](O& o, Name v) { o.branchLayer = v; }},
    {"remap", has, none, [](O& o, Arg) { o.remap = true; ++o.operationCount; o.remapMethod = 3; }, nullptr,
     24, [](const O& o) { return o.remap; }, runRemap},
    {"na", has, next, [](O& o, Arg) { o.na = true; ++o.operationCount; },
     [](O& o, Name v) { o.elevationAreaLayer = v; },
     18, [](const O& o) { return o.na; }, runElevationArea},
    {"mat", has, next, nothing, takeMaterialGrid},
    {"cpsd", has, glued, [](O& o, Arg a) {
         checkValuePresent(kCpsd, a);
         o.searchDistance = gluedValue<float>(a, 6, &kCpsd);
     }},
    {"cpmm", has, glued, [](O& o, Arg a) {
         o.cpmmGiven = true;
         checkValuePresent(kCpmm, a);
         o.minMaxSearchDistance = gluedValue<float>(a, 6, &kCpmm);
     }},
    {"lpmd", has, glued, [](O& o, Arg a) {
         checkValuePresent(kLpmd, a);
         o.longProfileSpacing = gluedValue<float>(a, 6, &kLpmd);
     }},
    {"lp", eq, next, [](O& o, Arg) { o.lp = true; ++o.operationCount; },
     [](O& o, Name v) { o.longProfileLayer = v; },
     14, [](const O& o) { return o.lp; }, runLongProfile},
    {"config", has, next, [](O& o, Arg) { o.configGiven = true; }, [](O& o, Name v) { o.thresholdsFile = v; }},
    {"cp", has, next, [](O& o, Arg) { ++o.operationCount; o.cp = true; },
     [](O& o, Name v) { o.calibrationLayer = v; },
     13, [](const O& o) { return o.cp; }, runCalibrationPoints},
    {"trim", has, next, [](O& o, Arg) { o.trim = true; ++o.operationCount; },
     [](O& o, Name v) { o.trimLayer = v; },
     21, [](const O& o) { return o.trim; }, runTrim},
    {"nc_comp", has, glued, [](O& o, Arg a) {
         o.deflateLevel = gluedValue<int>(a, 9);
         // The deflate levels the netCDF library knows.
         if (o.deflateLevel < 0 || o.deflateLevel > 9) {
             sayAfterEmptyLine("ERROR - The NetCDF compression level runs from 0 to 9: " +
                               core::inQuotes(core::TRIMF(a)));
             core::EXITS();
         }
     }},
    // "nc_shuffle" and "nc_part" share one value field.
    {"nc_shuffle", has, glued, [](O& o, Arg a) {
         o.ncSwitch = netcdfSwitch(a, 12, "shuffle filter");
         o.nc_shuffle = o.ncSwitch != 0;
     }},
    {"nc_part", has, glued, [](O& o, Arg a) {
         o.ncSwitch = netcdfSwitch(a, 9, "row-by-row writing");
         o.nc_part = o.ncSwitch != 0;
     }},
    {"idw_npt", has, glued, [](O& o, Arg a) { o.remapMethod = 2; o.idwPoints = gluedValue<int>(a, 9); }},
    {"tin", has, none, [](O& o, Arg) { o.remapMethod = 3; }},
    {"wl", has, next, nothing, takeWaterLevelGrid},
    {"dem", has, next, nothing, [](O& o, Name v) { o.demGrid = v; o.demGiven = true; }},
    {"ext", has, next, nothing, [](O& o, Name v) { o.extGrid = v; o.extGiven = true; }},
    {"fb", has, glued, applyFreeboard},
    {"bd", has, glued, applyBufferDistance},
    {"nc", has, none, [](O& o, Arg) { o.nc = true; ++o.operationCount; }, nullptr,
     3, [](const O& o) { return o.nc; }, runNetcdf},
    {"default_n", has, glued, [](O& o, Arg a) { o.defaultNGiven = true; o.defaultN = gluedValue<float>(a, 11); }},
    // Damages and rainfall count as operations when their file's name arrives.
    {"damages", has, next, [](O& o, Arg) { o.damages = true; },
     [](O& o, Name v) { ++o.operationCount; addTypedName(o, v); },
     22, [](const O& o) { return o.damages; }, runDamages},
    {"b", has, none, [](O& o, Arg) { o.b = true; }},
    {"rf", has, next, [](O& o, Arg) { o.rf = true; },
     [](O& o, Name v) { ++o.operationCount; addTypedName(o, v); },
     23, [](const O& o) { return o.rf; }, runRainfall},
    {"stat", has, none, [](O& o, Arg a) { o.stat = true; readStatistic(o, a); }, nullptr,
     25, [](const O& o) { return o.stat; }, runStatistics},
    {"decimal", has, glued, [](O& o, Arg a) { o.decimals = gluedValue<int>(a, 9); }},
};
// clang-format on

bool matches(std::string_view arg, const Keyword& k) {
    // The characters after the lead character, as many as the keyword has.
    std::string_view s = arg.size() <= 1 ? std::string_view{} : arg.substr(1, k.word.size());
    return k.match == Match::equal ? core::ASAME(s, k.word) : FLAGEXISTS(s, k.word);
}

}  // namespace

std::span<const Keyword> keywordTable() { return kKeywords; }

const Keyword* findKeyword(std::string_view arg) {
    for (const Keyword& k : kKeywords)
        if (matches(arg, k)) return &k;
    return nullptr;
}

const Keyword* operationBlock(const OperationOptions& o) {
    const Keyword* chosen = nullptr;
    for (const Keyword& k : kKeywords) {
        if (k.order > 0 && k.selected(o) && (chosen == nullptr || k.order < chosen->order)) chosen = &k;
    }
    return chosen;
}

}  // namespace gm::driver
