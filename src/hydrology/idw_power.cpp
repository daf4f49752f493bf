#include "hydrology/idw_power.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define GM_POWER_X86 1
#endif

namespace gm::hydrology::detail {

namespace {

std::atomic<bool> vectorAllowed{true};

inline float scalarInverse(float d, float e) { return 1.0f / std::pow(d, e); }

#ifdef GM_POWER_X86

// log2 of x = 2^k z on [0x1.66p-1, 0x1.66p+0): log2(c) of the nearest of 16 points c and a
// polynomial in r = z / c - 1.
struct Log2Entry {
    double invc, logc;
};
alignas(64) constexpr Log2Entry kLog2Table[16] = {
    {0x1.661ec79f8f3bep+0, -0x1.efec65b963019p-2}, {0x1.571ed4aaf883dp+0, -0x1.b0b6832d4fca4p-2},
    {0x1.49539f0f010bp+0, -0x1.7418b0a1fb77bp-2},  {0x1.3c995b0b80385p+0, -0x1.39de91a6dcf7bp-2},
    {0x1.30d190c8864a5p+0, -0x1.01d9bf3f2b631p-2}, {0x1.25e227b0b8eap+0, -0x1.97c1d1b3b7afp-3},
    {0x1.1bb4a4a1a343fp+0, -0x1.2f9e393af3c9fp-3}, {0x1.12358f08ae5bap+0, -0x1.960cbbf788d5cp-4},
    {0x1.0953f419900a7p+0, -0x1.a6f9db6475fcep-5}, {0x1p+0, 0x0p+0},
    {0x1.e608cfd9a47acp-1, 0x1.338ca9f24f53dp-4},  {0x1.ca4b31f026aap-1, 0x1.476a9543891bap-3},
    {0x1.b2036576afce6p-1, 0x1.e840b4ac4e4d2p-3},  {0x1.9c2d163a1aa2dp-1, 0x1.40645f0c6651cp-2},
    {0x1.886e6037841edp-1, 0x1.88e9c2c1b9ff8p-2},  {0x1.767dcf5534862p-1, 0x1.ce0a44eb17bccp-2},
};
constexpr double kLog2Poly[5] = {0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                                 -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp+0};

// 2^(j / 32) for j < 32, with j << 47 taken off the exponent bits (added back with the integer
// part of the argument).
alignas(64) constexpr std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000ULL, 0x3fefd9b0d3158574ULL, 0x3fefb5586cf9890fULL, 0x3fef9301d0125b51ULL,
    0x3fef72b83c7d517bULL, 0x3fef54873168b9aaULL, 0x3fef387a6e756238ULL, 0x3fef1e9df51fdee1ULL,
    0x3fef06fe0a31b715ULL, 0x3feef1a7373aa9cbULL, 0x3feedea64c123422ULL, 0x3feece086061892dULL,
    0x3feebfdad5362a27ULL, 0x3feeb42b569d4f82ULL, 0x3feeab07dd485429ULL, 0x3feea47eb03a5585ULL,
    0x3feea09e667f3bcdULL, 0x3fee9f75e8ec5f74ULL, 0x3feea11473eb0187ULL, 0x3feea589994cce13ULL,
    0x3feeace5422aa0dbULL, 0x3feeb737b0cdc5e5ULL, 0x3feec49182a3f090ULL, 0x3feed503b23e255dULL,
    0x3feee89f995ad3adULL, 0x3feeff76f2fb5e47ULL, 0x3fef199bdd85529cULL, 0x3fef3720dcef9069ULL,
    0x3fef5818dcfba487ULL, 0x3fef7c97337b9b5fULL, 0x3fefa4afa2a490daULL, 0x3fefd0765b6e4540ULL,
};
constexpr double kExp2Shift = 0x1.8p+47;  // 0x1.8p52 / 32: rounds to multiples of 1/32
constexpr double kExp2Poly[3] = {0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1};

// Four powers d^e; `special` gets all ones in the lanes off the main path (their results are
// not to be used).
__attribute__((target("avx2,fma"))) inline __m128 power4(__m128 d, __m256d e, __m128i& special) {
    const __m128i ix = _mm_castps_si128(d);
    // Zero, subnormal, negative, infinite or NaN: (ix - 0x00800000) >= 0x7f000000 unsigned.
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    const __m128i off = _mm_xor_si128(_mm_sub_epi32(ix, _mm_set1_epi32(0x00800000)), bias);
    __m128i bad = _mm_cmpgt_epi32(off, _mm_xor_si128(_mm_set1_epi32(0x7effffff), bias));

    const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(0x3f330000));
    const __m128i i = _mm_and_si128(_mm_srli_epi32(tmp, 19), _mm_set1_epi32(15));
    const __m128i top = _mm_and_si128(tmp, _mm_set1_epi32(int32_t(0xff800000u)));
    const __m128i iz = _mm_sub_epi32(ix, top);
    const __m128i k = _mm_srai_epi32(top, 23);
    const __m128i i2 = _mm_add_epi32(i, i);
    const double* table = &kLog2Table[0].invc;
    // (The masked forms with every lane on: the plain ones start from an undefined vector.)
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256d invc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, i2, all, 8);
    const __m256d logc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table + 1, i2, all, 8);
    const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));

    const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
    const __m256d y0 = _mm256_add_pd(_mm256_cvtepi32_pd(k), logc);
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d ya = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2Poly[0]), _mm256_set1_pd(kLog2Poly[1]));
    const __m256d p = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2Poly[2]), _mm256_set1_pd(kLog2Poly[3]));
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    __m256d q = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2Poly[4]), y0);
    q = _mm256_fmadd_pd(r2, p, q);
    const __m256d logx = _mm256_fmadd_pd(ya, r4, q);
    const __m256d ylogx = _mm256_mul_pd(e, logx);

    // |e log2(d)| >= 126: overflow, underflow or a subnormal result.
    const __m256i top16 = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(ylogx), 47),
                                           _mm256_set1_epi64x(0xffff));
    const __m256i far = _mm256_cmpgt_epi64(top16, _mm256_set1_epi64x(0x80be));
    // The low half of each 64-bit mask, as four 32-bit lanes.
    const __m256i farPacked = _mm256_permutevar8x32_epi32(far, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    bad = _mm_or_si128(bad, _mm256_castsi256_si128(farPacked));
    special = bad;

    const __m256d shift = _mm256_set1_pd(kExp2Shift);
    __m256d kd = _mm256_add_pd(ylogx, shift);
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, shift);
    const __m256d rr = _mm256_sub_pd(ylogx, kd);
    const __m256i j = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
    __m256i t = _mm256_mask_i64gather_epi64(_mm256_setzero_si256(),
                                            reinterpret_cast<const long long*>(kExp2Table), j,
                                            _mm256_set1_epi64x(-1), 8);
    t = _mm256_add_epi64(t, _mm256_slli_epi64(ki, 47));
    const __m256d s = _mm256_castsi256_pd(t);
    const __m256d zz = _mm256_fmadd_pd(rr, _mm256_set1_pd(kExp2Poly[0]), _mm256_set1_pd(kExp2Poly[1]));
    const __m256d rr2 = _mm256_mul_pd(rr, rr);
    __m256d y = _mm256_fmadd_pd(rr, _mm256_set1_pd(kExp2Poly[2]), _mm256_set1_pd(1.0));
    y = _mm256_fmadd_pd(zz, rr2, y);
    y = _mm256_mul_pd(y, s);
    return _mm256_cvtpd_ps(y);
}

// Four results at dst from src; the lanes off the main path from std::pow.
__attribute__((target("avx2,fma"))) inline void inverse4(const float* src, float* dst, __m256d e,
                                                         float exponent) {
    __m128i special;
    const __m128 pw = power4(_mm_loadu_ps(src), e, special);
    _mm_storeu_ps(dst, _mm_div_ps(_mm_set1_ps(1.0f), pw));
    const int lanes = _mm_movemask_ps(_mm_castsi128_ps(special));
    for (int q = 0; q < 4; ++q) {
        if (lanes >> q & 1) dst[q] = scalarInverse(src[q], exponent);
    }
}

__attribute__((target("avx2,fma"))) void applyVector(const float* d, float* out, std::size_t n,
                                                     float exponent) {
    const __m256d e = _mm256_set1_pd(static_cast<double>(exponent));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) inverse4(d + i, out + i, e, exponent);
    if (i < n) {
        float src[4] = {1.0f, 1.0f, 1.0f, 1.0f}, dst[4];
        std::memcpy(src, d + i, (n - i) * sizeof(float));
        inverse4(src, dst, e, exponent);
        std::memcpy(out + i, dst, (n - i) * sizeof(float));
    }
}

// GCC 12's AVX-512 intrinsics start their results from _mm512_undefined_*(), which its
// uninitialised-value warnings take for a read of an unset variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// Eight powers at once (AVX-512): the same operations as power4 on twice the lanes; `special`
// gets the lanes off the main path.
__attribute__((target("avx512f,avx2,fma"))) inline __m256 power8(__m256 d, __m512d e,
                                                                 __mmask8& special) {
    const __m256i ix = _mm256_castps_si256(d);
    const __m256i bias = _mm256_set1_epi32(INT32_MIN);
    const __m256i off = _mm256_xor_si256(_mm256_sub_epi32(ix, _mm256_set1_epi32(0x00800000)), bias);
    const __m256i bad = _mm256_cmpgt_epi32(off, _mm256_xor_si256(_mm256_set1_epi32(0x7effffff), bias));

    const __m256i tmp = _mm256_sub_epi32(ix, _mm256_set1_epi32(0x3f330000));
    const __m256i i = _mm256_and_si256(_mm256_srli_epi32(tmp, 19), _mm256_set1_epi32(15));
    const __m256i top = _mm256_and_si256(tmp, _mm256_set1_epi32(int32_t(0xff800000u)));
    const __m256i iz = _mm256_sub_epi32(ix, top);
    const __m256i k = _mm256_srai_epi32(top, 23);
    const __m256i i2 = _mm256_add_epi32(i, i);
    const double* table = &kLog2Table[0].invc;
    const __m512d invc = _mm512_i32gather_pd(i2, table, 8);
    const __m512d logc = _mm512_i32gather_pd(i2, table + 1, 8);
    const __m512d z = _mm512_cvtps_pd(_mm256_castsi256_ps(iz));

    const __m512d r = _mm512_fmadd_pd(z, invc, _mm512_set1_pd(-1.0));
    const __m512d y0 = _mm512_add_pd(_mm512_cvtepi32_pd(k), logc);
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d ya = _mm512_fmadd_pd(r, _mm512_set1_pd(kLog2Poly[0]), _mm512_set1_pd(kLog2Poly[1]));
    const __m512d p = _mm512_fmadd_pd(r, _mm512_set1_pd(kLog2Poly[2]), _mm512_set1_pd(kLog2Poly[3]));
    const __m512d r4 = _mm512_mul_pd(r2, r2);
    __m512d q = _mm512_fmadd_pd(r, _mm512_set1_pd(kLog2Poly[4]), y0);
    q = _mm512_fmadd_pd(r2, p, q);
    const __m512d logx = _mm512_fmadd_pd(ya, r4, q);
    const __m512d ylogx = _mm512_mul_pd(e, logx);

    const __m512i top16 = _mm512_and_si512(_mm512_srli_epi64(_mm512_castpd_si512(ylogx), 47),
                                           _mm512_set1_epi64(0xffff));
    const __mmask8 far = _mm512_cmpgt_epi64_mask(top16, _mm512_set1_epi64(0x80be));
    special = __mmask8(far | _mm256_movemask_ps(_mm256_castsi256_ps(bad)));

    const __m512d shift = _mm512_set1_pd(kExp2Shift);
    __m512d kd = _mm512_add_pd(ylogx, shift);
    const __m512i ki = _mm512_castpd_si512(kd);
    kd = _mm512_sub_pd(kd, shift);
    const __m512d rr = _mm512_sub_pd(ylogx, kd);
    const __m512i j = _mm512_and_si512(ki, _mm512_set1_epi64(31));
    __m512i t = _mm512_i64gather_epi64(j, reinterpret_cast<const long long*>(kExp2Table), 8);
    t = _mm512_add_epi64(t, _mm512_slli_epi64(ki, 47));
    const __m512d s = _mm512_castsi512_pd(t);
    const __m512d zz = _mm512_fmadd_pd(rr, _mm512_set1_pd(kExp2Poly[0]), _mm512_set1_pd(kExp2Poly[1]));
    const __m512d rr2 = _mm512_mul_pd(rr, rr);
    __m512d y = _mm512_fmadd_pd(rr, _mm512_set1_pd(kExp2Poly[2]), _mm512_set1_pd(1.0));
    y = _mm512_fmadd_pd(zz, rr2, y);
    y = _mm512_mul_pd(y, s);
    return _mm512_cvtpd_ps(y);
}

__attribute__((target("avx512f,avx2,fma"))) inline void inverse8(const float* src, float* dst,
                                                                 __m512d e, float exponent) {
    __mmask8 special;
    const __m256 pw = power8(_mm256_loadu_ps(src), e, special);
    _mm256_storeu_ps(dst, _mm256_div_ps(_mm256_set1_ps(1.0f), pw));
    if (special != 0) {
        for (int q = 0; q < 8; ++q) {
            if (special >> q & 1) dst[q] = scalarInverse(src[q], exponent);
        }
    }
}

__attribute__((target("avx512f,avx2,fma"))) void applyVector512(const float* d, float* out,
                                                                std::size_t n, float exponent) {
    const __m512d e = _mm512_set1_pd(static_cast<double>(exponent));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) inverse8(d + i, out + i, e, exponent);
    if (i < n) {
        float src[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, dst[8];
        std::memcpy(src, d + i, (n - i) * sizeof(float));
        inverse8(src, dst, e, exponent);
        std::memcpy(out + i, dst, (n - i) * sizeof(float));
    }
}

#pragma GCC diagnostic pop

// Distances checked against the library before the vector path is used: ends of the normal range,
// powers of two and ten, and a spread over the binades a grid's distances fall in.
constexpr std::uint32_t kCheckBits[] = {
    0x3f800000u, 0x40000000u, 0x3f000000u, 0x41200000u, 0x447a0000u, 0x4b189680u,
    0x00800000u, 0x3fb504f3u, 0x42c80000u, 0x3dcccccdu, 0x7f7fffffu, 0x1f800000u,
};

using ApplyFn = void (*)(const float*, float*, std::size_t, float);

bool vectorAgrees(ApplyFn fn, float exponent) {
    float d[64], v[64];
    std::size_t n = 0;
    for (std::uint32_t b : kCheckBits) std::memcpy(&d[n++], &b, sizeof(float));
    // A spread over the binades of distances a grid has.
    std::uint32_t x = 0x3a000000u;
    while (n < 64) {
        x = x * 1664525u + 1013904223u;
        const std::uint32_t bits = 0x38000000u + (x >> 4) % 0x14000000u;
        std::memcpy(&d[n++], &bits, sizeof(float));
    }
    fn(d, v, n, exponent);
    for (std::size_t i = 0; i < n; ++i) {
        volatile float di = d[i];  // a call to the library, never folded at build time
        const float want = scalarInverse(di, exponent);
        if (std::memcmp(&want, &v[i], sizeof(float)) != 0) return false;
    }
    return true;
}

#endif

}  // namespace

void setIdwVectorsAllowed(bool allowed) { vectorAllowed = allowed; }

bool idwVectorsUsable() {
#ifdef GM_POWER_X86
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && vectorAllowed;
#else
    return false;
#endif
}

InversePower::InversePower(float exponent) : exponent_(exponent) {
#ifdef GM_POWER_X86
    std::uint32_t iy;
    std::memcpy(&iy, &exponent, sizeof iy);
    const bool ordinaryExponent = 2u * iy - 1u < 2u * 0x7f800000u - 1u;  // not 0, inf or NaN
    if (!vectorAllowed || !ordinaryExponent || !__builtin_cpu_supports("avx2") ||
        !__builtin_cpu_supports("fma")) {
        return;
    }
    apply_ = __builtin_cpu_supports("avx512f") ? applyVector512 : applyVector;
    vector_ = vectorAgrees(apply_, exponent);
#endif
}

void InversePower::apply(const float* d, float* out, std::size_t n) const {
#ifdef GM_POWER_X86
    if (vector_) {
        apply_(d, out, n, exponent_);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) out[i] = scalarInverse(d[i], exponent_);
}

}  // namespace gm::hydrology::detail
