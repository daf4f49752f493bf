// The lowest and highest of a run of cell values and the first place of a value, for searches
// that keep the first cell among equal values: in a scan with strict comparisons the cell kept
// from a run is the first one holding the run's extreme, so the extreme is found first (a loop
// the compiler runs on vector registers) and its place after.
#pragma once

#include <cstring>
#include <limits>

namespace gm::gridops {

struct RunExtremes {
    float minimum, maximum;
};

// The lowest and highest of n values other than `skip` (a NaN never counts; a NaN as `skip`
// skips nothing else): +inf and -inf when none counts. Eight running extremes side by side in
// two vectors of four; a skipped value is turned into a NaN (all bits set), which the strict
// comparisons pass over.
inline RunExtremes runExtremes(const float* v, int n, float skip) {
    typedef float Four __attribute__((vector_size(16)));
    typedef int FourBits __attribute__((vector_size(16)));
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const Four skips = {skip, skip, skip, skip};
    Four lo[2], hi[2];
    lo[0] = lo[1] = Four{kInf, kInf, kInf, kInf};
    hi[0] = hi[1] = -lo[0];
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        for (int h = 0; h < 2; ++h) {
            Four x;
            std::memcpy(&x, v + k + 4 * h, sizeof x);
            x = reinterpret_cast<Four>(reinterpret_cast<FourBits>(x) | (x == skips));
            lo[h] = x < lo[h] ? x : lo[h];
            hi[h] = x > hi[h] ? x : hi[h];
        }
    }
    RunExtremes r{kInf, -kInf};
    for (int h = 0; h < 2; ++h) {
        for (int l = 0; l < 4; ++l) {
            r.minimum = lo[h][l] < r.minimum ? lo[h][l] : r.minimum;
            r.maximum = hi[h][l] > r.maximum ? hi[h][l] : r.maximum;
        }
    }
    for (; k < n; ++k) {
        const float x = v[k];
        if (x == skip) continue;
        r.minimum = x < r.minimum ? x : r.minimum;
        r.maximum = x > r.maximum ? x : r.maximum;
    }
    return r;
}

// The place of the first of n values equal to target (0 when none is); four at a time.
inline int firstEqual(const float* v, int n, float target) {
    typedef float Four __attribute__((vector_size(16)));
    typedef long long TwoWords __attribute__((vector_size(16)));
    const Four targets = {target, target, target, target};
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        Four x;
        std::memcpy(&x, v + k, sizeof x);
        const TwoWords hit = reinterpret_cast<TwoWords>(x == targets);
        if ((hit[0] | hit[1]) != 0) break;
    }
    for (; k < n; ++k) {
        if (v[k] == target) return k;
    }
    return 0;
}

}  // namespace gm::gridops
