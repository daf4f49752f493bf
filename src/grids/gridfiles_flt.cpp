// Binary float grids: the .flt values (in storage order; written least significant byte first, read
// in the byte order the .hdr gives) and the .hdr beside them.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/units.h"
#include "grids/gridformats.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/parallel.h"

namespace gm::grids::gridio {

using platform::console;

std::string fltHeaderName(std::string_view file) {
    return companionName(core::FILEFOLDERPATH(file) + core::FILENAME(file) + ".hdr");
}

namespace {

// Reverses the bytes of each of the n values.
void swapBytes(float* values, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t bits;
        std::memcpy(&bits, values + k, sizeof bits);
        bits = __builtin_bswap32(bits);
        std::memcpy(values + k, &bits, sizeof bits);
    }
}

}  // namespace

int64_t readFltValues(std::string_view file, Grid& values, float nodata, bool msbFirst, int64_t skipBytes) {
    // The .flt holds the values in storage order after skipBytes bytes, read in one transfer as
    // least significant byte first; values most significant byte first are turned round in the
    // pass below.
    int flt = 0;
    core::OPENFREEUNIT(flt, "BI", file);
    core::unitFile(flt).seek(skipBytes);
    const platform::IoStatus st = core::unitFile(flt).readArray(values.data(), std::size_t(values.size()));
    if (st != platform::IoStatus::Ok) gridDataFailure();
    core::CLOSER(flt);
    // NaN and infinite bit patterns are no value (the same rule as for ASCII grids), checked by
    // every core over its own part of the values, in pieces small enough to be turned round and
    // checked while in the cache.
    constexpr int64_t kPiece = int64_t(1) << 14;
    std::atomic<int64_t> replaced{0};
    float* data = values.data();
    platform::parallelRanges(values.size(), int64_t(1) << 20, platform::kNoScratch,
                             [&](int64_t b, int64_t e) {
                                 int64_t here = 0;
                                 for (int64_t at = b; at < e; at += kPiece) {
                                     const std::size_t n = std::size_t(std::min(kPiece, e - at));
                                     if (msbFirst) swapBytes(data + at, n);
                                     here += replaceNonFinite(data + at, n, nodata);
                                 }
                                 replaced += here;
                             });
    return replaced;
}

void writeFltValues(int hdrUnit, const std::string& base, const Grid& values, bool asIs,
                    const CellWriting& writing) {
    core::unitFile(hdrUnit).writeLine("byteorder LSBFIRST");
    core::CLOSER(hdrUnit);
    int unit = 0;
    core::OPENFREEUNIT(unit, "BO", base + ".flt");
    console().line("\nWriting FLT grid...");
    platform::FileUnit& f = core::unitFile(unit);
    const std::size_t n = std::size_t(values.size());
    if (asIs) {
        f.writeArray(values.data(), n);
    } else {
        // Pieces with a value written otherwise go out from a copy; the grid itself stays as it is.
        constexpr std::size_t kPiece = std::size_t(1) << 20;
        std::vector<float> copy;
        for (std::size_t at = 0; at < n; at += kPiece) {
            const std::size_t count = std::min(kPiece, n - at);
            const float* piece = values.data() + at;
            const int64_t first = int64_t(at);
            bool same = true;
            for (std::size_t c = 0; c < count && same; ++c)
                same = std::bit_cast<std::uint32_t>(writing(piece[c], first + int64_t(c))) ==
                       std::bit_cast<std::uint32_t>(piece[c]);
            if (same) {
                f.writeArray(piece, count);
                continue;
            }
            copy.resize(count);
            for (std::size_t c = 0; c < count; ++c) copy[c] = writing(piece[c], first + int64_t(c));
            f.writeArray(copy.data(), count);
        }
    }
    console().line("Finished writing FLT grid.");
    core::CLOSER(unit);
}

}  // namespace gm::grids::gridio
