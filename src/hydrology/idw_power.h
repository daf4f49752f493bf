// Inverse powers 1 / d^e of single-precision distances, many at a time, each 1.0f /
// std::pow(d, e) as the C library computes it, so every exponent takes the same path.
#pragma once

#include <cstddef>

namespace gm::hydrology::detail {

class InversePower {
public:
    explicit InversePower(float exponent);

    // out[i] = 1.0f / std::pow(d[i], exponent) for i < n (out may be d).
    void apply(const float* d, float* out, std::size_t n) const;

private:
    float exponent_;
};

// Whether the inverse-distance kernels may take their vector forms (AVX2) on this processor.
bool idwVectorsUsable();
// Tests: turn the vector forms off (false), or back to what the processor and library allow.
void setIdwVectorsAllowed(bool allowed);

}  // namespace gm::hydrology::detail
