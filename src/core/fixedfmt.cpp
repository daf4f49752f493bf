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

// The same pairs with a blank for a leading zero: " 0", " 1", ... " 9", "10", ... "99".
constexpr char kLeadingPairs[201] =
    " 0 1 2 3 4 5 6 7 8 910111213141516171819202122232425262728293031323334353637383940414243444546"
    "474849505152535455565758596061626364656667686970717273747576777879808182838485868788899091929394"
    "9596979899";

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

// The same for the common case of a value that a float holds, written with at most 6 decimals:
// |v| * 10^d then has at most 24 + 14 significant bits, so the double product is exact, and
// adding and taking away 2^52 rounds it to the nearest integer, ties to even, exactly.
inline bool scaledFromFloat(double a, int d, std::uint64_t& q) {
    if (d > 6 || !(a < 4.0e9)) return false;  // keeps the product below 2^52
    if (static_cast<double>(static_cast<float>(a)) != a) return false;
    constexpr double kTwo52 = 4503599627370496.0;
    const double product = a * static_cast<double>(kPow10[d]);
    q = static_cast<std::uint64_t>((product + kTwo52) - kTwo52);
    return true;
}

// Size of the work field of the fast path: 20 digits, the point, a sign and 19 decimals fit.
constexpr int kWork = 48;

// Copies n (at most kWork) bytes with a few fixed-size moves: short fields need no library call.
inline void copyShort(char* dst, const char* src, std::size_t n) {
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 <= n; i += 16) std::memcpy(dst + i, src + i, 16);
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
}

// The fixed form of q = |v| * 10^d (d <= 19) written so that it ends just before `end`:
// d decimals, the point, the whole part (at least "0"), the sign. Returns its start.
inline char* fixedBackward(char* end, std::uint64_t q, int d, bool negative) {
    char* p = end;
    int k = d;
    if (k & 1) {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
        --k;
    }
    for (; k > 0; k -= 2) {
        const unsigned r = static_cast<unsigned>(q % 100);
        q /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * r, 2);
    }
    *--p = '.';
    if (q < 10000) {
        // Whole parts below 10000 (most grid values, and the usual NODATA value) without a
        // data-dependent jump: four places are written, leading zeros as blanks (the last digit
        // stays), and the sign or a blank goes just before the first digit.
        p -= 4;
        std::memcpy(p, q < 100 ? "  " : kLeadingPairs + 2 * (q / 100), 2);
        std::memcpy(p + 2, (q < 100 ? kLeadingPairs : kDigitPairs) + 2 * (q % 100), 2);
        p += (q < 1000) + (q < 100) + (q < 10);
        p[-1] = negative ? '-' : ' ';
        return p - negative;
    }
    p = digitsBackward(p, q);
    if (negative) *--p = '-';
    return p;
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
        char tmp[kWork];
        return static_cast<std::size_t>(tmp + kWork - fixedBackward(tmp + kWork, q, d, std::signbit(v)));
    }
    char tmp[512];
    if (fixedMaxLength(d) + 2 <= sizeof tmp)
        return static_cast<std::size_t>(writeFixedGeneral(tmp, v, 0, d) - tmp);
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
    const double a = std::fabs(v);
    if (!scaledFromFloat(a, d, q) && (d > 19 || !scaledExact(a, d, q))) {
        // "0." and d decimals already overflow the field: no need to build a form of any size.
        if (w > 0 && d > w - 2) return fillStars(dst, w);
        return writeFixedGeneral(dst, v, w, d);
    }

    // The form is built backward at the end of a blank work field (at most 20 digits, the
    // point, a sign and 19 decimals), then the last w bytes are the field.
    char tmp[kWork];
    std::memset(tmp, ' ', sizeof tmp);
    char* const end = tmp + sizeof tmp;
    const char* first = fixedBackward(end, q, d, std::signbit(v));
    const int len = static_cast<int>(end - first);
    if (w == 0) {
        copyShort(dst, first, static_cast<std::size_t>(len));
        return dst + len;
    }
    if (len > w) return fillStars(dst, w);
    if (w > kWork) return placeField(dst, first, static_cast<std::size_t>(len), w);
    copyShort(dst, end - w, static_cast<std::size_t>(w));
    return dst + w;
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

void appendFixedOrFull(std::string& out, double v, int w, int d) {
    appendFixed(out, v, fixedLength(v, d) > static_cast<std::size_t>(w < 0 ? 0 : w) ? 0 : w, d);
}

void appendFixedSpacedOrFull(std::string& out, double v, int w, int d) {
    if (w > 0 && fixedLength(v, d) > static_cast<std::size_t>(w)) {
        out.push_back(' ');
        appendFixed(out, v, 0, d);
        return;
    }
    appendFixed(out, v, w, d);
}

std::string formatFixedOrFull(double v, int w, int d) {
    std::string s;
    appendFixedOrFull(s, v, w, d);
    return s;
}

void appendIntegerOrFull(std::string& out, std::int64_t n, int w) {
    const std::size_t at = out.size();
    appendInteger(out, n, w);
    if (w > 0 && out[at] == '*') {
        out.resize(at);
        appendInteger(out, n, 0);
    }
}

std::string formatIntegerOrFull(std::int64_t n, int w) {
    std::string s;
    appendIntegerOrFull(s, n, w);
    return s;
}

}  // namespace gm::core
