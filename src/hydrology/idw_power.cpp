#include "hydrology/idw_power.h"

#include <atomic>
#include <cmath>

namespace gm::hydrology::detail {

namespace {

std::atomic<bool> vectorAllowed{true};

inline float scalarInverse(float d, float e) { return 1.0f / std::pow(d, e); }

}  // namespace

void setIdwVectorsAllowed(bool allowed) { vectorAllowed = allowed; }

bool idwVectorsUsable() {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && vectorAllowed;
#else
    return false;
#endif
}

InversePower::InversePower(float exponent) : exponent_(exponent) {}

void InversePower::apply(const float* d, float* out, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) out[i] = scalarInverse(d[i], exponent_);
}

}  // namespace gm::hydrology::detail
