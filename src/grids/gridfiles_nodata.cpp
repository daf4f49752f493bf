// The NODATA value a grid is written with: its own, unless a cell that holds a value would be
// written as it; then a value that no cell with a value is written as.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "core/fixedfmt.h"
#include "core/freeform.h"
#include "geometry/regionwalk.h"
#include "grids/gridformats.h"
#include "grids/nodatamark.h"
#include "platform/parallel.h"

namespace gm::grids::gridio {

namespace {

constexpr float kUsualMarker = -9999.0f;
constexpr float kFloatMax = std::numeric_limits<float>::max();
// Past this magnitude every float is a whole number, one float apart from the next.
constexpr float kWholeFrom = 16777216.0f;

// Whether a cell holding v, a value, is written as `target`: it reads back as a header's marker
// `target` would (readsAsMarker: it equals it, or both are as far out as the extreme printed
// short), or in an ASCII grid (decimals >= 0) its text reads back as target.
bool writtenAs(float v, float target, int decimals) {
    if (readsAsMarker(v, target)) return true;
    if (decimals < 0 || !(std::fabs(double(v) - double(target)) <= nearNodataBound(target, decimals)))
        return false;
    const std::string text = core::formatFixed(v, 0, decimals);
    float back = 0.0f;
    core::FreeFormScanner scan(text);
    return scan.scanFloat(back) == core::Scan::value && back == target;
}

// Calls visit(v) for every cell that holds a value (a finite number other than nodata, or a noted
// cell holding it), a piece of the cells on each core; `merge()` after each piece, under a lock.
// A piece allocates at most roomEach.
template <class Piece>
void forEachPieceOfValues(const Grid& values, float nodata, platform::ThreadRoom roomEach, Piece piece) {
    const float* data = values.data();
    const ValueNotes* notes = values.notes();
    platform::parallelRanges(values.size(), int64_t(1) << 20, roomEach, [&](int64_t b, int64_t e) {
        piece([&](auto visit) {
            for (int64_t c = b; c < e; ++c) {
                const float v = data[c];
                if (!std::isfinite(v) || (v == nodata && !(notes != nullptr && notes->noted(c)))) continue;
                visit(v);
            }
        });
    });
}

// A piece's marks of the candidates (sorted) that one of its cells is written as.
struct CandidateMarks {
    explicit CandidateMarks(std::size_t candidates) : here(candidates, 0) {}
    std::vector<char> here;

    // The bytes of the marks of `candidates` candidates.
    static platform::ThreadRoom bytes(std::size_t candidates) {
        return platform::ThreadRoom::ofItems(candidates, sizeof(char));
    }
};

// For each of `candidates`, whether a cell with a value is written as it (one pass).
std::vector<char> candidatesTaken(const Grid& values, float nodata, int decimals,
                                  const std::vector<float>& candidates) {
    std::vector<char> taken(candidates.size(), 0);
    std::mutex merging;
    // Sorted, a value can be written only as the candidates either side of it (candidates are
    // whole numbers at least 1 apart; a value's text lies within half a unit of it).
    std::vector<float> sorted(candidates);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    forEachPieceOfValues(values, nodata, CandidateMarks::bytes(sorted.size()), [&](auto cells) {
        CandidateMarks marks(sorted.size());
        std::vector<char>& here = marks.here;
        cells([&](float v) {
            const std::size_t at =
                std::size_t(std::lower_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
            for (std::size_t k = at > 0 ? at - 1 : 0; k <= at && k < sorted.size(); ++k)
                if (!here[k] && writtenAs(v, sorted[k], decimals)) here[k] = 1;
        });
        const std::lock_guard<std::mutex> lock(merging);
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const std::size_t s =
                std::size_t(std::lower_bound(sorted.begin(), sorted.end(), candidates[k]) - sorted.begin());
            taken[k] |= here[s];
        }
    });
    return taken;
}

// A whole number below s (none when s is the lowest float), and one above.
bool wholeBelow(float s, float& c) {
    if (!(s > -kFloatMax)) return false;
    c = float(std::floor(double(s)) - 1.0);
    if (!(c < s)) c = std::nextafter(s, -kFloatMax);
    return std::isfinite(c);
}
bool wholeAbove(float g, float& c) {
    if (!(g < kFloatMax)) return false;
    c = float(std::ceil(double(g)) + 1.0);
    if (!(c > g)) c = std::nextafter(g, kFloatMax);
    return std::isfinite(c);
}

}  // namespace

double nearNodataBound(float nodata, int decimals) {
    // A marker as far out as the extreme printed short reads back as the extreme, and so does every
    // value out there (readsAsMarker), in either format.
    const double extreme =
        std::fabs(nodata) >= kRoundedExtremeFrom ? double(kFloatExtreme) - double(kRoundedExtremeFrom) : -1.0;
    if (decimals < 0) return extreme;
    // Half a unit of the last decimal written, and the float spacing at nodata, with room to spare.
    const double spacing = std::fabs(double(nodata)) * 0x1p-22 + 0x1p-148;
    return std::max(extreme, std::pow(10.0, -double(std::min(decimals, 400))) + spacing);
}

float writtenMarker(const Grid& values, float nodata, int decimals, const ValueRange& range, int64_t& taken) {
    taken = 0;
    if (values.notes() == nullptr && range.nearNodata == 0) return nodata;
    // The cells with a value written as nodata.
    std::atomic<int64_t> count{0};
    forEachPieceOfValues(values, nodata, platform::kNoScratch, [&](auto cells) {
        int64_t here = 0;
        cells([&](float v) { here += writtenAs(v, nodata, decimals); });
        count += here;
    });
    taken = count;
    if (taken == 0) return nodata;

    std::vector<float> candidates;
    if (kUsualMarker != nodata) candidates.push_back(kUsualMarker);
    float c = 0.0f;
    if (wholeBelow(range.smallest, c) && c != nodata) candidates.push_back(c);
    if (wholeAbove(range.greatest, c) && c != nodata) candidates.push_back(c);
    std::vector<char> used = candidatesTaken(values, nodata, decimals, candidates);
    for (std::size_t k = 0; k < candidates.size(); ++k)
        if (!used[k]) return candidates[k];
    // A grid with values at both ends of the float range and at -9999: the whole numbers down from
    // -10000, a window of them a pass.
    constexpr std::size_t kWindow = 4096;
    float next = -10000.0f;
    while (std::isfinite(next)) {
        candidates.clear();
        while (candidates.size() < kWindow && std::isfinite(next)) {
            if (next != nodata) candidates.push_back(next);
            next = next > -kWholeFrom ? next - 1.0f
                                      : std::nextafter(next, -std::numeric_limits<float>::infinity());
        }
        used = candidatesTaken(values, nodata, decimals, candidates);
        for (std::size_t k = 0; k < candidates.size(); ++k)
            if (!used[k]) return candidates[k];
    }
    geometry::detail::geometryMisuse("writtenMarker");
}

}  // namespace gm::grids::gridio
