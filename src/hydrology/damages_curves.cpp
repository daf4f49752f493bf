// Damages: the capacity pass over the damages file, the depth-damage curves and their
// interpolation.
#include <cmath>
#include <string>

#include "core/charsets.h"
#include "core/ctlfile.h"
#include "core/exits.h"
#include "core/freeform.h"
#include "core/numbers.h"
#include "core/say.h"
#include "core/tablelines.h"
#include "core/text.h"
#include "core/units.h"
#include "hydrology/damages.h"
#include "platform/files.h"

namespace gm::hydrology {

using core::failWithLine;
using core::say;
using core::sayAfterEmptyLine;

namespace {

// The capacity keywords in their order of testing, each with the capacity it sets.
// `setting` names the capacity for the repeat WARNING: "Maximum Vertice" and "Maximum Vertex" set
// one capacity.
struct CapacityKeyword {
    std::string_view keyword;
    int DamageCapacities::*capacity;
    std::string_view setting;
};
constexpr CapacityKeyword kCapacityKeywords[] = {
    {"Maximum Building", &DamageCapacities::maxBuildings, "Maximum Building"},
    {"Maximum Vertice", &DamageCapacities::maxVertices, "Maximum Vertice"},
    {"Maximum Vertex", &DamageCapacities::maxVertices, "Maximum Vertice"},
    {"Maximum Damage Curve", &DamageCapacities::maxCurves, "Maximum Damage Curve"},
    {"Maximum Point in Curve", &DamageCapacities::maxCurvePoints, "Maximum Point in Curve"},
    {"Maximum Results", &DamageCapacities::maxResults, "Maximum Results"},
};

// The first capacity keyword the command holds, or nullptr.
const CapacityKeyword* capacityKeyword(std::string_view command) {
    for (const CapacityKeyword& k : kCapacityKeywords)
        if (core::FLAGEXISTS(command, k.keyword)) return &k;
    return nullptr;
}

// A point of a curve from `row`, left just after its two numbers. Both cells must hold a number:
// a cleared cell is no depth or damage of 0. A depth or damage that is no finite number would
// make every damage NaN or Inf.
bool readCurvePoint(core::FreeFormScanner& row, float& depth, float& damage) {
    return row.scanFloat(depth) == core::Scan::value && row.scanFloat(damage) == core::Scan::value &&
           std::isfinite(depth) && std::isfinite(damage);
}
bool readCurvePoint(std::string_view line, float& depth, float& damage) {
    core::FreeFormScanner row(line);
    return readCurvePoint(row, depth, damage);
}

}  // namespace

bool isCapacityCommand(std::string_view command) { return capacityKeyword(command) != nullptr; }

void dmg_scan_max_sizes(const std::string& fileName, DamageCapacities& caps) {
    sayAfterEmptyLine("Scanning damages file to determine if maximum array sizes are defined...");
    core::ControlFile file(fileName, core::OtherLines::passOver, kDamageLineLength);
    file.read([&](core::ControlFile& f) {
        const CapacityKeyword* k = capacityKeyword(f.command());
        if (k == nullptr) return false;
        int v = caps.*k->capacity;
        if (!f.readNumbers(v)) {
            f.failWithLine(
                "ERROR - Extracting maximum arrays size as parameter on following line in damages file:");
        }
        f.noteOneNumber();
        if (v < 0)
            f.failWithLine(
                "ERROR - A maximum array size cannot be negative on following line in damages file:");
        caps.*k->capacity = v;
        f.noteSetting(k->setting);
        return true;
    });
    say("   Done.");
    sayAfterEmptyLine("Maximum number of buildings: " + core::AINTEGER(caps.maxBuildings));
    sayAfterEmptyLine("Maximum number of vertices in a single building: " + core::AINTEGER(caps.maxVertices));
    sayAfterEmptyLine("Maximum number of damages curves: " + core::AINTEGER(caps.maxCurves));
    sayAfterEmptyLine("Maximum number of points in damage curve: " + core::AINTEGER(caps.maxCurvePoints));
    sayAfterEmptyLine("Maximum number of results grids: " + core::AINTEGER(caps.maxResults));
}

int DamageCurveList::add(std::string_view name) {
    if (ncurve >= maxCurves) {
        sayAfterEmptyLine("ERROR - Number of damage curves exceeds maximum: " + core::AINTEGER(maxCurves));
        say("   This can be specified with Maximum Damage Curves == <maximum curves> in the .dmg "
            "file.");
        core::EXITS();
    }
    ++ncurve;
    if (curves.size() < std::size_t(ncurve)) curves.resize(std::size_t(ncurve));
    DamageCurve& c = curves[std::size_t(ncurve - 1)];
    c = DamageCurve{};
    c.name = core::prefixInCharset(name, {}, kDamageNameLength);
    return ncurve;
}

void dmg_read_curve(const std::string& curveFileName, DamageCurveList& list, int curveIndex) {
    sayAfterEmptyLine("Getting damages Curve...");
    DamageCurve& curve = list.curves[std::size_t(curveIndex - 1)];
    curve.depth.clear();
    curve.damage.clear();
    const std::string name = core::TRIMF(curveFileName);
    int unit = 0;
    core::OPENFREEUNIT(unit, "I ", name);
    platform::FileUnit& file = core::unitFile(unit);
    std::string line;
    int count = 0;
    auto badLine = [&](std::int64_t lineNumber) {
        core::failWithTableLine("ERROR - Reading following line in damages curve file:", line, name,
                                lineNumber);
    };
    core::TableRowNotes notes(name, "the curve");
    // The first point whose depth is not above the one before it, told once the count is.
    std::int64_t unorderedAt = 0;
    std::string unorderedLine;
    // An empty file has no header and no points: it ends below as a curve of fewer than 2 points.
    if (!file.atEnd() && file.readLine(line) != platform::IoStatus::Ok) badLine(1);
    // A curve saved without its header: line 1 reads as a point, said at line 2.
    float headerDepth = 0.0f;
    core::HeaderLine header(name, "the curve", line, [&] {
        float damage = 0.0f;
        return readCurvePoint(line, headerDepth, damage);
    }());
    while (!file.atEnd()) {
        line.clear();
        const platform::IoStatus status = file.readLine(line);
        if (status == platform::IoStatus::Ok && core::tableEndsAt(line, file)) break;
        const bool cut = core::cutTableLine(line, kDamageLineLength);
        if (float depth = 0.0f, damage = 0.0f; count == 0)
            header.settle(readCurvePoint(line, depth, damage) && depth <= headerDepth);
        if (cut) core::warnLineCut(name, std::int64_t(count) + 2, kDamageLineLength);
        ++count;
        if (count > list.maxPoints) {
            say("ERROR - Number of bins exceeds maximum.");
            say("   This can be specified with Maximum Point in Curve == <maximum points> in the "
                ".dmg file.");
            say("   The limit is " + core::AINTEGER(list.maxPoints) + " points in a curve " +
                core::linePlace(name, std::int64_t(count) + 1) + ".");
            core::EXITS();
        }
        const std::int64_t lineNumber = std::int64_t(count) + 1;
        if (status != platform::IoStatus::Ok) badLine(lineNumber);
        notes.row(line, lineNumber);
        float depth = 0.0f, damage = 0.0f;
        core::FreeFormScanner row(line);
        if (!readCurvePoint(row, depth, damage)) badLine(lineNumber);
        notes.afterNumbers(row, line, lineNumber, 2);
        if (unorderedAt == 0 && count > 1 && depth <= curve.depth.back()) {
            unorderedAt = lineNumber;
            unorderedLine = line;
        }
        curve.depth.push_back(depth);
        curve.damage.push_back(damage);
    }
    header.settle(false);
    core::CLOSER(unit);
    curve.nPoints = count;
    sayAfterEmptyLine("Number of points in damage curve found: " + core::AINTEGER(count));
    if (count < 2) core::failWithTableFile("ERROR - Less than 2 points in damages curve.", name);
    if (unorderedAt > 0) {
        core::failWithTableLine("ERROR - Depth values in damages curve not increasing.", unorderedLine, name,
                                unorderedAt);
    }
}

float dmg_curve_damage(std::span<const float> depths, std::span<const float> damages, float d, int n) {
    if (d <= depths[0]) return damages[0];
    if (d >= depths[std::size_t(n - 1)]) {
        say("Depth exceeds highest value in curve.");
        return damages[std::size_t(n - 1)];
    }
    for (int i = 2; i <= n; ++i) {
        const std::size_t k = std::size_t(i - 1);
        if (depths[k] > d) {
            const float fraction = (d - depths[k - 1]) / (depths[k] - depths[k - 1]);
            return damages[k - 1] + fraction * (damages[k] - damages[k - 1]);
        }
    }
    return 0.0f;
}

}  // namespace gm::hydrology
