#include "core/fixedfmt.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace gm::core {
namespace {

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

constexpr char kDigitPairs[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of q so that they end just before `end`; returns their start.
inline char* digitsBackward(char* end, std::uint64_t q) {
    while (q >= 100) {
        const unsigned r = static_cast<unsigned>(q % 100);
        q /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * r, 2);
    }
    if (q >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * q, 2);
    } else {
        *--end = static_cast<char>('0' + q);
    }
    return end;
}

// round_half_even(|v| * 10^d) computed exactly from the binary value of v, when it fits into
// 64 bits and d <= 19. False when it does not (the caller then takes the general path).
inline bool scaledExact(double a, int d, std::uint64_t& q) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52) & 0x7ff;
    std::uint64_t m = bits & ((1ull << 52) - 1);
    int e;
    if (biased == 0) {
        if (m == 0) {
            q = 0;
            return true;
        }
        e = -1074;
    } else {
        m |= 1ull << 52;
        e = biased - 1075;
    }
    using u128 = unsigned __int128;
    if (e >= 0) {
        if (e > 11) return false;  // m * 2^e >= 2^64
        const u128 p = static_cast<u128>(m << e) * kPow10[d];
        if (p >> 64) return false;
        q = static_cast<std::uint64_t>(p);
        return true;
    }
    const u128 p = static_cast<u128>(m) * kPow10[d];  // < 2^53 * 10^19 < 2^117
    const int s = -e;
    if (s >= 118) {  // p < 2^117 <= half of 2^s: rounds to 0
        q = 0;
        return true;
    }
    const u128 whole = p >> s;
    if (whole >> 64) return false;
    q = static_cast<std::uint64_t>(whole);
    const u128 rest = p - (whole << s);
    const u128 half = static_cast<u128>(1) << (s - 1);
    if (rest > half || (rest == half && (q & 1))) {
        if (q == ~0ull) return false;
        ++q;
    }
    return true;
}

inline char* fillStars(char* dst, int w) {
    std::memset(dst, '*', static_cast<std::size_t>(w));
    return dst + w;
}

// Writes `len` characters of `text` right-aligned into a field of w (w = 0: as wide as needed).
inline char* placeField(char* dst, const char* text, std::size_t len, int w) {
    if (w <= 0) {
        std::memcpy(dst, text, len);
        return dst + len;
    }
    if (len > static_cast<std::size_t>(w)) return fillStars(dst, w);
    const std::size_t pad = static_cast<std::size_t>(w) - len;
    std::memset(dst, ' ', pad);
    std::memcpy(dst + pad, text, len);
    return dst + w;
}

const char* nonFiniteWord(double v) {
    if (std::isnan(v)) return "NaN";
    return std::signbit(v) ? "-Inf" : "Inf";
}

// The general path: the exact value through std::to_chars (exact, ties to even), any size.
char* writeFixedGeneral(char* dst, double v, int w, int d) {
    const std::size_t cap = fixedMaxLength(d) + 2;
    char small[512];
    std::string big;
    char* buf = small;
    if (cap > sizeof small) {
        big.resize(cap);
        buf = big.data();
    }
    char* p = buf;
    if (std::signbit(v)) *p++ = '-';
    const auto r = std::to_chars(p, buf + cap, std::fabs(v), std::chars_format::fixed, d);
    p = r.ptr;
    if (d == 0) *p++ = '.';
    return placeField(dst, buf, static_cast<std::size_t>(p - buf), w);
}

}  // namespace

std::size_t fixedLength(double v, int d) {
    if (d < 0) d = 0;
    if (!std::isfinite(v)) return std::strlen(nonFiniteWord(v));
    std::uint64_t q;
    if (d <= 19 && scaledExact(std::fabs(v), d, q)) {
        char tmp[24];
        const std::size_t n = static_cast<std::size_t>(tmp + sizeof tmp - digitsBackward(tmp + sizeof tmp, q));
        const std::size_t digits = n > static_cast<std::size_t>(d) ? n : static_cast<std::size_t>(d) + 1;
        return (std::signbit(v) ? 1 : 0) + digits + 1;
    }
    char tmp[512];
    if (fixedMaxLength(d) + 2 <= sizeof tmp) return static_cast<std::size_t>(writeFixedGeneral(tmp, v, 0, d) - tmp);
    std::string big(fixedMaxLength(d) + 2, ' ');
    return static_cast<std::size_t>(writeFixedGeneral(big.data(), v, 0, d) - big.data());
}

char* writeFixed(char* dst, double v, int w, int d) {
    if (d < 0) d = 0;
    if (w < 0) w = 0;
    if (!std::isfinite(v)) {
        const char* word = nonFiniteWord(v);
        return placeField(dst, word, std::strlen(word), w);
    }
    std::uint64_t q;
    if (d > 19 || !scaledExact(std::fabs(v), d, q)) return writeFixedGeneral(dst, v, w, d);

    // Digits of q right-aligned in tmp, at least d + 1 of them, then the point put in place.
    char tmp[48];
    char* const tend = tmp + sizeof tmp;
    char* first = digitsBackward(tend - 1, q);  // one spare slot at the end for the point
    while (tend - 1 - first < d + 1) *--first = '0';
    // Move the d decimals one place right to open the slot for the point.
    char* pointAt = tend - 1 - d;
    std::memmove(pointAt + 1, pointAt, static_cast<std::size_t>(d));
    *pointAt = '.';
    if (std::signbit(v)) *--first = '-';
    return placeField(dst, first, static_cast<std::size_t>(tend - first), w);
}

void appendFixed(std::string& out, double v, int w, int d) {
    const std::size_t old = out.size();
    const std::size_t room = w > 0 ? static_cast<std::size_t>(w) : fixedLength(v, d);
    out.resize(old + room);
    char* end = writeFixed(out.data() + old, v, w > 0 ? w : 0, d);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string formatFixed(double v, int w, int d) {
    std::string s;
    appendFixed(s, v, w, d);
    return s;
}

char* writeInteger(char* dst, std::int64_t n, int w) {
    char tmp[24];
    char* const tend = tmp + sizeof tmp;
    const std::uint64_t mag = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    char* first = digitsBackward(tend, mag);
    if (n < 0) *--first = '-';
    return placeField(dst, first, static_cast<std::size_t>(tend - first), w < 0 ? 0 : w);
}

void appendInteger(std::string& out, std::int64_t n, int w) {
    char tmp[24];
    if (w > 0) {
        const std::size_t old = out.size();
        out.resize(old + static_cast<std::size_t>(w));
        writeInteger(out.data() + old, n, w);
        return;
    }
    char* end = writeInteger(tmp, n, 0);
    out.append(tmp, static_cast<std::size_t>(end - tmp));
}

std::string formatInteger(std::int64_t n, int w) {
    std::string s;
    appendInteger(s, n, w);
    return s;
}

}  // namespace gm::core
