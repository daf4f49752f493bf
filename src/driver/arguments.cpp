#include "driver/arguments.h"

#include <cmath>
#include <string_view>

#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "platform/dirs.h"
#include "platform/files.h"
#include "core/text.h"
#include "core/say.h"
#include "driver/console_lines.h"
#include "driver/options.h"

namespace gm::driver {

namespace {

using core::ASAME;
using core::FLAGEXISTS;
using core::TRIMF;

constexpr std::size_t kArgumentCapacity = 1000;
const std::string_view kEnDashUtf8 = "\xE2\x80\x93";

// How a keyword is compared with the characters after the lead character.
enum class Test { equal, contains };


// The characters after the lead character, as many as the keyword has.
std::string_view slice(std::string_view arg, std::size_t length) {
    if (arg.size() <= 1) return {};
    return arg.substr(1, length);
}

bool matches(std::string_view arg, std::string_view keyword, Test test) {
    std::string_view s = slice(arg, keyword.size());
    if (test == Test::equal) return ASAME(s, keyword);
    return FLAGEXISTS(s, keyword);
}

// The text glued to a keyword, from 1-based position n of the argument onward.
std::string_view gluedText(std::string_view arg, std::size_t n) {
    return n - 1 < arg.size() ? arg.substr(n - 1) : std::string_view{};
}

// Adds a name to the list of names as typed.
void addName(OperationOptions& o, const std::string& name) {
    if (static_cast<int>(o.ArgumentFileList.size()) >= kMaxInputNames) tooManyInputFiles();
    o.ArgumentFileList.push_back(name);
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
    // "nan" and "inf" are no values a flag can use.
    if (r != core::Scan::value || !std::isfinite(static_cast<double>(value))) unreadableValue(arg, f);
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
            say("Adding Rank: " + core::AINTEGER(n));
            o.StatRankList.push_back(n);
            return;
        }
        sayAfterEmptyLine("ERROR - Reading \"-statRank\" should be followed by \"All\" or integer "
                          "rank instead: " +
                          core::inQuotes(core::withoutTrailingBlanks(after)));
        endAfterPause();
    }
    if (FLAGEXISTS(arg, "All")) o.statAll = true;
    else if (FLAGEXISTS(arg, "Mean")) o.statMean = true;
    else if (FLAGEXISTS(arg, "Median")) o.statMedian = true;
    else if (FLAGEXISTS(arg, "Min")) o.statMin = true;
    else if (FLAGEXISTS(arg, "Max")) o.statMax = true;
    else if (FLAGEXISTS(arg, "Frac")) o.statFrac = true;
    else {
        sayAfterEmptyLine("ERROR - Expecting  one of \"All\", \"Mean\", \"Median\", \"Min\", \"Max\", "
                          "\"Frac\", \"Rank<>\". Found: " +
                          core::inQuotes(core::TRIMF(arg)));
        endAfterPause();
    }
}

// The whole argument as the value of the option that waits for it. False when none waits.
bool takePendingValue(OperationOptions& o, const std::string& arg) {
    auto& p = o.pending;
    std::string value = core::TRIMF(arg);
    if (p.out) { p.out = false; o.outName = value; }
    else if (p.classes) { p.classes = false; o.classesFile = value; }
    else if (p.brkline) { p.brkline = false; o.breaklineLayer = value; }
    else if (p.xs) { p.xs = false; o.crossSectionLayer = value; }
    else if (p.na) { p.na = false; o.elevationAreaLayer = value; }
    else if (p.mat) {
        p.mat = false;
        if (static_cast<int>(o.materialGrids.size()) >= kMaxMaterialGrids) {
            sayAfterEmptyLine("ERROR - Too many material grids specified (the limit is " +
                              std::to_string(kMaxMaterialGrids) + ").");
            core::EXITS();
        }
        o.materialGrids.push_back(value);
        o.matGiven = true;
    }
    else if (p.trim) { p.trim = false; o.trimLayer = value; }
    else if (p.branch) { p.branch = false; o.branchLayer = value; }
    else if (p.cp) { p.cp = false; o.calibrationLayer = value; }
    else if (p.config) { p.config = false; o.thresholdsFile = value; }
    else if (p.lp) { p.lp = false; o.longProfileLayer = value; }
    else if (p.egc) { p.egc = false; o.egc = true; addName(o, value); }
    else if (p.damages) { p.damages = false; ++o.operationCount; addName(o, value); }
    else if (p.rf) { p.rf = false; ++o.operationCount; addName(o, value); }
    else if (p.wl) {
        // The water-level grid is the first input: it replaces the first name as typed and the
        // count of names goes up by one (a name typed before it is no longer listed).
        p.wl = false;
        o.wlGrid = value;
        if (o.ArgumentFileList.empty()) {
            addName(o, value);
        } else {
            o.ArgumentFileList[0] = value;
            addName(o, std::string());
        }
    }
    else if (p.dem) { p.dem = false; o.demGrid = value; }
    else if (p.ext) { p.ext = false; o.extGrid = value; }
    else return false;
    return true;
}

// Applies the first keyword that the flag matches.
void applyFlag(OperationOptions& o, const std::string& arg) {
    auto is = [&](std::string_view kw, Test t) { return matches(arg, kw, t); };
    constexpr Test eq = Test::equal;
    constexpr Test has = Test::contains;
    auto& p = o.pending;

    if (is("max", has)) { o.max = true; ++o.operationCount; }
    else if (is("min", has)) { o.min = true; ++o.operationCount; }
    else if (is("dif", has)) { o.dif = true; ++o.operationCount; }
    else if (is("src", has)) { o.src = true; }
    else if (is("brkline", eq)) { o.brkline = true; p.brkline = true; ++o.operationCount; }
    else if (is("cd", has)) {
        o.cd = true;
        ++o.operationCount;
        checkValuePresent(kCd, arg);
        o.cutoff = gluedValue<float>(arg, 4, &kCd);
    }
    else if (is("out", eq)) { o.outGiven = true; p.out = true; }
    else if (is("resize", eq)) { o.resize = true; ++o.operationCount; o.resizeFactor = gluedValue<int>(arg, 8); }
    else if (is("trans_m", eq)) { o.trans = true; o.transMultiplier = gluedValue<float>(arg, 9); }
    else if (is("trans_c", eq)) { o.trans = true; o.transAdd = gluedValue<float>(arg, 9); }
    else if (is("rm_max", eq)) { o.rm_max = true; o.rm_avg = o.rm_min = false; }
    else if (is("rm_min", eq)) { o.rm_min = true; o.rm_avg = o.rm_max = false; }
    else if (is("rm_avg", eq)) { o.rm_avg = true; o.rm_min = o.rm_max = false; }
    else if (is("classify", eq)) { o.classify = true; p.classes = true; ++o.operationCount; }
    else if (is("RGB", eq)) { o.RGB = true; }
    else if (is("count", eq)) { o.count = true; ++o.operationCount; }
    else if (is("fe", eq)) { o.fe = true; ++o.operationCount; }
    else if (is("nowetdry", has)) { o.nowetdry = true; ++o.operationCount; }
    else if (is("change", has)) { o.change = true; ++o.operationCount; }
    else if (is("check", has)) { o.check = true; }
    else if (is("xyz", has)) { o.xyz = true; ++o.operationCount; }
    else if (is("fuzzy", has)) { o.fuzzy = true; ++o.operationCount; }
    else if (is("asc", has)) { o.asc = true; o.formatChosen = true; }
    else if (is("flt", has)) { o.flt = true; o.formatChosen = true; }
    else if (is("conv", has)) { o.conv = true; ++o.operationCount; }
    else if (is("multiply", has)) { o.multiply = true; ++o.operationCount; }
    else if (is("histogram", has)) { o.histogram = true; ++o.operationCount; p.classes = true; }
    else if (is("grc", has)) { o.grc = true; }
    else if (is("xs", has)) { o.xs = true; p.xs = true; ++o.operationCount; }
    else if (is("egc", has)) { p.egc = true; ++o.operationCount; }
    else if (is("branch", has)) { o.branchGiven = true; p.branch = true; }
    else if (is("remap", has)) { o.remap = true; ++o.operationCount; o.remapMethod = 3; }
    else if (is("na", has)) { o.na = true; p.na = true; ++o.operationCount; }
    else if (is("mat", has)) { p.mat = true; }
    else if (is("cpsd", has)) {
        checkValuePresent(kCpsd, arg);
        o.searchDistance = gluedValue<float>(arg, 6, &kCpsd);
    }
    else if (is("cpmm", has)) {
        o.cpmmGiven = true;
        checkValuePresent(kCpmm, arg);
        o.minMaxSearchDistance = gluedValue<float>(arg, 6, &kCpmm);
    }
    else if (is("lpmd", has)) {
        checkValuePresent(kLpmd, arg);
        o.longProfileSpacing = gluedValue<float>(arg, 6, &kLpmd);
    }
    else if (is("lp", eq)) { o.lp = true; ++o.operationCount; p.lp = true; }
    else if (is("config", has)) { o.configGiven = true; p.config = true; }
    else if (is("cp", has)) { ++o.operationCount; o.cp = true; p.cp = true; }
    else if (is("trim", has)) { o.trim = true; p.trim = true; ++o.operationCount; }
    else if (is("nc_comp", has)) {
        o.deflateLevel = gluedValue<int>(arg, 9);
        // The deflate levels the netCDF library knows.
        if (o.deflateLevel < 0 || o.deflateLevel > 9) unreadableValue(arg, nullptr);
    }
    else if (is("nc_shuffle", has)) {
        o.ncSwitch = gluedValue<int>(arg, 12);
        o.nc_shuffle = o.ncSwitch != 0;
    }
    else if (is("nc_part", has)) {
        o.ncSwitch = gluedValue<int>(arg, 9);
        o.nc_part = o.ncSwitch != 0;
    }
    else if (is("idw_npt", has)) { o.remapMethod = 2; o.idwPoints = gluedValue<int>(arg, 9); }
    else if (is("tin", has)) { o.remapMethod = 3; }
    else if (is("wl", has)) { p.wl = true; }
    else if (is("dem", has)) { p.dem = true; }
    else if (is("ext", has)) { p.ext = true; }
    else if (is("fb", has)) {
        sayAfterEmptyLine("CHECK - Free boarding specified, use IDW interporation.");
        o.remapMethod = 2;
        o.freeboard = gluedValue<float>(arg, 4);
        if (o.freeboard < 0.0f) {
            sayAfterEmptyLine("ERROR - Freeboard can not be less than 0.");
            endNow();
        }
    }
    else if (is("bd", has)) {
        o.remapMethod = 2;
        sayAfterEmptyLine("CHECK - Buffer distance specified, use IDW interporation.");
        o.bdGiven = true;
        o.bufferDistance = gluedValue<float>(arg, 4);
        if (!(o.bufferDistance > 0.001f)) {
            sayAfterEmptyLine("ERROR - Buffer distance can not be less than or equal to 0.");
            endNow();
        }
    }
    else if (is("nc", has)) { o.nc = true; ++o.operationCount; }
    else if (is("default_n", has)) { o.defaultNGiven = true; o.defaultN = gluedValue<float>(arg, 11); }
    else if (is("damages", has)) { o.damages = true; p.damages = true; }
    else if (is("b", has)) { o.b = true; }
    else if (is("rf", has)) { o.rf = true; p.rf = true; }
    else if (is("stat", has)) { o.stat = true; readStatistic(o, arg); }
    else if (is("decimal", has)) { o.decimals = gluedValue<int>(arg, 9); }
    else {
        sayAfterEmptyLine("ERROR - Incorrect flag specified: " + core::inQuotes(core::TRIMF(arg)));
        endAfterPause();
    }
}

}  // namespace

bool isFlagArgument(const std::string& arg) {
    if (arg.empty()) return false;
    unsigned char c = static_cast<unsigned char>(arg[0]);
    if (c == '-' || c == 0x96) return true;
    if (arg.compare(0, kEnDashUtf8.size(), kEnDashUtf8) == 0) return true;
    if (c != '/') return false;
    // On this system "/" also begins absolute paths: it leads a flag only in an argument that
    // holds no other "/" and names nothing that exists.
    if (arg.find('/', 1) != std::string::npos) return false;
    return !core::fileExists(arg) && !core::folderExists(arg);
}

void readArguments(const std::vector<std::string>& args) {
    OperationOptions& o = runOptions();
    for (std::size_t k = 0; k < args.size(); ++k) {
        o.argumentIndex = static_cast<int>(k) + 1;
        std::string arg = args[k].substr(0, kArgumentCapacity);
        if (takePendingValue(o, arg)) continue;
        if (isFlagArgument(arg)) {
            // A multi-byte en dash counts as one lead character.
            if (arg.compare(0, kEnDashUtf8.size(), kEnDashUtf8) == 0) arg.replace(0, 3, "-");
            applyFlag(o, arg);
            continue;
        }
        addName(o, core::TRIMF(arg));
    }
}

}  // namespace gm::driver
