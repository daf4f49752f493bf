// Inverse powers 1 / d^e of single-precision distances, many at a time, each equal bit for bit
// to 1.0f / std::pow(d, e) as the C library computes it.
//
// The library's powf (a log2 from a 16-entry table and a polynomial, times e, then an exp2 from a
// 32-entry table, all in double precision, rounded once to single) is written out here over
// vectors of four (AVX2) or eight (AVX-512) doubles, with the same operations in the same order
// and the fused multiply-adds of the library's variant for processors that have them. Values
// off its main path (zero, subnormal, infinite or NaN distances; results that overflow or
// underflow) go to std::pow one by one. Before the vector path is used it is checked against
// std::pow on a set of distances; a library that computes otherwise, or a processor without
// those instructions, gets std::pow for every value.
#pragma once

#include <cstddef>

namespace gm::hydrology::detail {

class InversePower {
public:
    explicit InversePower(float exponent);

    // out[i] = 1.0f / std::pow(d[i], exponent) for i < n (out may be d).
    void apply(const float* d, float* out, std::size_t n) const;

    // Whether the vector path is in use (for tests and benchmarks).
    bool vectorised() const { return vector_; }

private:
    float exponent_;
    bool vector_ = false;
    void (*apply_)(const float*, float*, std::size_t, float) = nullptr;
};

// Whether the inverse-distance kernels may take their vector forms (AVX2) on this processor.
bool idwVectorsUsable();
// Tests: turn the vector forms off (false), or back to what the processor and library allow.
void setIdwVectorsAllowed(bool allowed);

}  // namespace gm::hydrology::detail
