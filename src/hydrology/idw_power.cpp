#include "hydrology/idw_power.h"

#include <atomic>
#include <cmath>

namespace gm::hydrology::detail {

namespace {

std::atomic<bool> vectorAllowed{true};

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
    // The powers first, then the reciprocals in a pass of their own: a division after each call
    // would wait on the call's result, while the pass below runs eight lanes at once. Division is
    // correctly rounded either way, so the values are the same.
    for (std::size_t i = 0; i < n; ++i) out[i] = std::pow(d[i], exponent_);
    for (std::size_t i = 0; i < n; ++i) out[i] = 1.0f / out[i];
}

}  // namespace gm::hydrology::detail
