#include "core/freeform.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "platform/lineends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gm::core {
namespace {

enum : unsigned char { kTok = 0, kBlank = 1, kComma = 2, kSlash = 3 };

constexpr std::array<unsigned char, 256> makeClasses() {
    std::array<unsigned char, 256> t{};
    t[static_cast<unsigned char>(' ')] = kBlank;
    t[static_cast<unsigned char>('\t')] = kBlank;
    t[static_cast<unsigned char>('\r')] = kBlank;
    t[static_cast<unsigned char>('\n')] = kBlank;
    t[static_cast<unsigned char>(',')] = kComma;
    t[static_cast<unsigned char>('/')] = kSlash;
    return t;
}
constexpr std::array<unsigned char, 256> kClass = makeClasses();

inline unsigned char classOf(char c) { return kClass[static_cast<unsigned char>(c)]; }

// ---- Eight bytes at a time (little-endian loads; the first character is the lowest byte) ----

inline std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Value of the first n digit characters of w (n from 1 to 8; n = 0 gives an unspecified value).
inline std::uint64_t digitsValue(std::uint64_t w, int n) {
    std::uint64_t v = (w & (0x0F * kOnes)) << ((64 - 8 * n) & 63);  // leading zero digits below
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32;
    return v;
}

#if defined(__SSE2__)
#define GM_FREEFORM_SSE2 1
// kLowBytes[k]: the low k bytes set (all eight from k = 8 on).
constexpr std::array<std::uint64_t, 16> kLowBytes = [] {
    std::array<std::uint64_t, 16> t{};
    for (int k = 0; k < 16; ++k) t[static_cast<std::size_t>(k)] = k >= 8 ? ~0ull : (1ull << (8 * k)) - 1;
    return t;
}();

// Masks of the 16 bytes at p: bit i tells about byte i.
struct Window16 {
    unsigned ends;    // cannot belong to a plain decimal (not one of "+-." and digits)
    unsigned spaces;  // a blank
    unsigned digits;  // '0'..'9'
    unsigned dots;    // '.'
};
inline Window16 window16(const char* p) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A range test is one signed compare once the range is moved to the bottom of the
    // signed byte range.
    auto outside = [&](char lo, char hi) {
        const __m128i moved = _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
        return _mm_cmpgt_epi8(moved, _mm_set1_epi8(static_cast<char>(0x80 + hi - lo)));
    };
    const __m128i ends = _mm_or_si128(outside('+', '9'), _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(',')),
                                                                      _mm_cmpeq_epi8(b, _mm_set1_epi8('/'))));
    return {static_cast<unsigned>(_mm_movemask_epi8(ends)),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')))),
            ~static_cast<unsigned>(_mm_movemask_epi8(outside('0', '9'))) & 0xFFFFu,
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('.'))))};
}
#else
#define GM_FREEFORM_SSE2 0
#endif

inline bool isDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

// Steps over an optional sign at q (before e); true when it was "-".
inline bool takeSign(const char*& q, const char* e) {
    if (q < e && (*q == '+' || *q == '-')) return *q++ == '-';
    return false;
}

// Exact powers of ten of each type (10^10 is the largest exact float power, 10^22 the
// largest exact double power).
constexpr float kPow10f[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr double kPow10d[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

template <class T>
struct RealTraits;
template <>
struct RealTraits<float> {
    static constexpr std::uint64_t maxExactInt = 1ull << 24;
    static constexpr int maxPow = 10;
    static float pow10(int k) { return kPow10f[k]; }
};
template <>
struct RealTraits<double> {
    static constexpr std::uint64_t maxExactInt = 1ull << 53;
    static constexpr int maxPow = 22;
    static double pow10(int k) { return kPow10d[k]; }
};

// Case-insensitive equality of a token with a lower-case word.
bool sameWord(const char* b, const char* e, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(e - b) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = b[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != word[i]) return false;
    }
    return true;
}

// The general conversion of a whole real token [b, e): checks the accepted forms, then
// converts the decimal text straight to T.
template <class T>
bool convertReal(const char* b, const char* e, T& v) {
    const char* q = b;
    const bool neg = takeSign(q, e);
    if (sameWord(q, e, "nan")) {
        v = std::copysign(std::numeric_limits<T>::quiet_NaN(), neg ? T(-1) : T(1));
        return true;
    }
    if (sameWord(q, e, "inf") || sameWord(q, e, "infinity")) {
        v = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return true;
    }
    // Mantissa: digits [. digits] or . digits; the decimal exponent of its first significant
    // digit is tracked to tell an overflow from an underflow.
    const char* mant = q;
    int lead = 0;  // decimal exponent of the first nonzero digit, relative to the point
    bool nonzero = false;
    int intDigits = 0;
    while (q < e && isDigit(*q)) {
        if (!nonzero && *q != '0') nonzero = true;
        if (nonzero) ++intDigits;
        ++q;
    }
    bool any = q > mant;
    if (nonzero) lead = intDigits - 1;
    if (q < e && *q == '.') {
        ++q;
        const char* f = q;
        int zeros = 0;
        while (q < e && isDigit(*q)) {
            if (!nonzero) {
                if (*q != '0') {
                    nonzero = true;
                    lead = -zeros - 1;
                } else {
                    ++zeros;
                }
            }
            ++q;
        }
        any = any || q > f;
    }
    if (!any) return false;
    const char* mantEnd = q;
    long expo = 0;
    if (q < e) {
        const char c = static_cast<char>(*q | 0x20);
        if (c != 'e' && c != 'd') return false;
        ++q;
        const bool eneg = takeSign(q, e);
        const char* ed = q;
        while (q < e && isDigit(*q)) {
            if (expo < 100000) expo = expo * 10 + (*q - '0');
            ++q;
        }
        if (q == ed || q != e) return false;
        if (eneg) expo = -expo;
    }
    if (!nonzero) {
        v = neg ? T(-0.0) : T(0.0);
        return true;
    }
    // Text for std::from_chars: the mantissa as written and "e" with the exponent.
    char small[160];
    std::string big;
    const std::size_t mlen = static_cast<std::size_t>(mantEnd - mant);
    char* buf = small;
    if (mlen + 16 > sizeof small) {
        big.resize(mlen + 16);
        buf = big.data();
    }
    std::memcpy(buf, mant, mlen);
    char* p = buf + mlen;
    *p++ = 'e';
    p = std::to_chars(p, p + 12, expo).ptr;
    T x{};
    const auto r = std::from_chars(buf, p, x, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        x = (lead + expo >= 0) ? std::numeric_limits<T>::infinity() : T(0);
    } else if (r.ec != std::errc() || r.ptr != p) {
        return false;
    }
    v = neg ? -x : x;
    return true;
}

// An integer token [b, e): an optional sign and digits, within the range of T.
template <class T>
bool convertInteger(const char* b, const char* e, T& v) {
    const char* q = b;
    const bool neg = takeSign(q, e);
    if (q == e) return false;
    using U = std::uint64_t;
    const U limit = neg ? static_cast<U>(std::numeric_limits<T>::max()) + 1u
                        : static_cast<U>(std::numeric_limits<T>::max());
    U acc = 0;
    for (; q < e; ++q) {
        if (!isDigit(*q)) return false;
        const U dgt = static_cast<U>(*q - '0');
        if (acc > (limit - dgt) / 10u) return false;
        acc = acc * 10u + dgt;
    }
    v = neg ? static_cast<T>(0 - acc) : static_cast<T>(acc);
    return true;
}

}  // namespace

Scan FreeFormScanner::findItem() {
    if (p_ < end_ && classOf(*p_) == kTok) return Scan::value;  // already at an item
    for (;;) {
        // Runs of blanks eight at a time, then any other separator character by character.
        while (end_ - p_ >= 8) {
            const std::uint64_t x = load8(p_) ^ (0x20 * kOnes);
            if (x) {
                p_ += std::countr_zero(x) >> 3;
                break;
            }
            p_ += 8;
        }
        if (p_ < end_ && classOf(*p_) == kBlank) {
            ++p_;
            continue;
        }
        if (p_ == end_) {
            if (!final_) return Scan::needMore;
            if (sep_ == Sep::comma) {  // "a,b," : one last null item after the comma
                sep_ = Sep::none;
                return Scan::null;
            }
            return Scan::end;
        }
        const unsigned char c = classOf(*p_);
        if (c == kComma) {
            ++p_;
            if (sep_ == Sep::none) {
                sep_ = Sep::comma;
                continue;
            }
            sep_ = Sep::comma;
            return Scan::null;
        }
        if (c == kSlash) return Scan::slash;
        return Scan::value;
    }
}

template <class Convert>
Scan FreeFormScanner::takeToken(Convert&& convert) {
    const char* te = p_;
    while (te < end_ && classOf(*te) == kTok) ++te;
    if (te == end_ && !final_) return Scan::needMore;
    if (!convert(p_, te)) return Scan::bad;
    p_ = te;
    sep_ = Sep::none;
    return Scan::value;
}

namespace {

// The plain decimal at p (an optional sign, digits, an optional point and digits, at most 7
// digits on each side) when it is exact in T; needs 32 readable bytes at p. On success returns
// the end of the token (with the blanks after it, never a line end) and stores the value.
#if GM_FREEFORM_SSE2
// The value of the token [t, t + len) when it is a plain decimal (an optional sign, digits
// with at most one point, 1 to 8 digits; for a double up to 15) exact in T. nonDigit and dot
// mark the token's characters (bit i for t[i]) that are no digit and that are the point. The
// digits are read eight bytes at a time: those before the point from t (after the sign), those
// after it from one byte further on. With both the digits (below 10^15 < 2^53) and the power of
// ten exact, the one division rounds correctly; the sign goes on as a bit.
template <class T>
[[gnu::always_inline]] inline bool plainValue(const char* t, int len, std::uint64_t nonDigit,
                                              std::uint64_t dot, T& v) {
    using Tr = RealTraits<T>;
    const std::uint64_t sign = nonDigit & ~dot & 1u;
    const std::uint64_t rest = nonDigit & ~sign;  // must be nothing or one point
    const int n = len - static_cast<int>(sign) - (rest != 0);
    const int digitsBefore = std::countr_zero(rest | (1ull << len)) - static_cast<int>(sign);
    const char* q = t + sign;
    const std::uint64_t before = kLowBytes[digitsBefore & 15];
    std::uint64_t m = digitsValue((load8(q) & before) | (load8(q + 1) & ~before), n);
    const bool onePoint = ((rest & ~dot) | (rest & (rest - 1))) == 0;
    // One test for all conditions (bitwise, so that it is one branch).
    bool plain = (static_cast<unsigned>(n - 1) < 8u) & onePoint & (m <= Tr::maxExactInt);
    if constexpr (sizeof(T) == 8) {
        // 9 to 15 digits (coordinates): the first eight, then the rest read the same way.
        if (!plain && onePoint && static_cast<unsigned>(n - 9) < 7u) {
            constexpr std::uint64_t kPow10i[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
            const int rest8 = std::min(std::max(digitsBefore - 8, 0), 8);
            const std::uint64_t before8 = kLowBytes[rest8];
            m = digitsValue((load8(q) & before) | (load8(q + 1) & ~before), 8) * kPow10i[n - 8] +
                digitsValue((load8(q + 8) & before8) | (load8(q + 9) & ~before8), n - 8);
            plain = true;
        }
    }
    if (!plain) return false;
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    const Bits negative = static_cast<Bits>(*t == '-') << (8 * sizeof(T) - 1);
    v = std::bit_cast<T>(std::bit_cast<Bits>(static_cast<T>(m) / Tr::pow10(n - digitsBefore)) | negative);
    return true;
}

// The plain decimal at t (see plainValue), which needs 32 readable bytes. On success returns
// the end of the token with the blanks after it (never a line end) and stores the value.
template <class T>
[[gnu::always_inline]] inline const char* plainDecimal(const char* t, T& v) {
    const Window16 win = window16(t);
    const unsigned ends = win.ends | 0x10000u;
    const int len = std::countr_zero(ends);  // (16 or more characters hold more than 8 digits)
    const unsigned token = (1u << len) - 1u;
    if (classOf(t[len]) == kTok || !plainValue(t, len, token & ~win.digits, token & win.dots, v))
        return nullptr;
    // The first byte from the token's end on that is not a blank; the bits from the end up are
    // -(lowest bit of ends).
    return t + std::countr_zero((~win.spaces & (0u - (ends & (0u - ends)))) | 0x10000u);
}

// Masks of the 64 bytes at p (bit i for byte i).
struct Block64 {
    std::uint64_t token;   // one of "+-./0-9" but not "/": may belong to a plain decimal
    std::uint64_t digits;  // '0'..'9'
    std::uint64_t dots;    // '.'
    std::uint64_t other;   // neither that nor a blank, CR or LF (a comma, a slash, a letter, ...)
};
inline Block64 block64(const char* p) {
    Block64 m{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        auto outside = [&](char lo, char hi) {
            const __m128i moved = _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
            return _mm_cmpgt_epi8(moved, _mm_set1_epi8(static_cast<char>(0x80 + hi - lo)));
        };
        const __m128i sep =
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(',')), _mm_cmpeq_epi8(b, _mm_set1_epi8('/')));
        const __m128i notToken = _mm_or_si128(outside('+', '9'), sep);
        const __m128i blank = _mm_or_si128(
            _mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(b, _mm_set1_epi8('\r'))));
        const int shift = 16 * k;
        const auto bits = [](__m128i x) { return static_cast<std::uint64_t>(_mm_movemask_epi8(x)); };
        m.token |= (~bits(notToken) & 0xFFFFu) << shift;
        m.other |= bits(_mm_andnot_si128(blank, notToken)) << shift;
        m.digits |= (~bits(outside('0', '9')) & 0xFFFFu) << shift;
        m.dots |= bits(_mm_cmpeq_epi8(b, _mm_set1_epi8('.'))) << shift;
    }
    return m;
}

// Reads the plain decimals that lie wholly in the 64 bytes at p, before any character that
// needs the general path, into values (at most `room`). p must be at a blank or at the start of
// an item, with 80 readable bytes. Returns the end of the last token read (p when none).
template <class T>
inline const char* blockDecimals(const char* p, T* values, std::size_t room, std::size_t& count) {
    const Block64 m = block64(p);
    const std::uint64_t ends = ~m.token;
    std::uint64_t starts = m.token & ~(m.token << 1);
    const int stop = m.other ? std::countr_zero(m.other) : 64;
    const char* last = p;
    count = 0;
    while (starts != 0 && count < room) {
        const int s = std::countr_zero(starts);
        starts &= starts - 1;
        const std::uint64_t after = ends & (~0ull << s);
        if (after == 0) break;  // the token runs past the block
        const int e = std::countr_zero(after);
        if (e >= stop) break;  // the token touches a character for the general path
        const std::uint64_t inToken = (1ull << (e - s)) - 1;
        if (!plainValue(p + s, e - s, (~m.digits >> s) & inToken, (m.dots >> s) & inToken, values[count]))
            break;
        ++count;
        last = p + e;
    }
    return last;
}
#endif

// Digits with at most 19 significant digits and a power of ten both exact in T; no length
// limit on the buffer. Returns the token end, or nullptr when the general path must decide.
template <class T>
const char* shortDecimal(const char* q, const char* end, T& v) {
    using Tr = RealTraits<T>;
    const bool neg = takeSign(q, end);
    std::uint64_t m = 0;
    int nd = 0;
    int exp10 = 0;
    const char* ds = q;
    while (q < end && isDigit(*q)) {
        m = m * 10u + static_cast<unsigned>(*q - '0');
        ++nd;
        ++q;
    }
    bool any = q > ds;
    if (q < end && *q == '.') {
        ++q;
        const char* fs = q;
        while (q < end && isDigit(*q)) {
            m = m * 10u + static_cast<unsigned>(*q - '0');
            ++nd;
            ++q;
        }
        exp10 = -static_cast<int>(q - fs);
        any = any || q > fs;
    }
    if (nd > 19 || !any) return nullptr;
    if (q < end && ((*q | 0x20) == 'e' || (*q | 0x20) == 'd')) {
        ++q;
        const bool eneg = takeSign(q, end);
        const char* es = q;
        int ex = 0;
        while (q < end && isDigit(*q)) {
            if (ex < 10000) ex = ex * 10 + (*q - '0');
            ++q;
        }
        if (q == es) return nullptr;
        exp10 += eneg ? -ex : ex;
    }
    if ((q < end && classOf(*q) == kTok) || m > Tr::maxExactInt || exp10 < -Tr::maxPow || exp10 > Tr::maxPow)
        return nullptr;
    T x = static_cast<T>(m);
    x = exp10 < 0 ? x / Tr::pow10(-exp10) : x * Tr::pow10(exp10);
    v = neg ? -x : x;
    return q;
}

}  // namespace

template <class T>
Scan FreeFormScanner::scanReal(T& v) {
#if GM_FREEFORM_SSE2
    if (end_ - p_ >= 32 && classOf(*p_) == kTok) {
        if (const char* next = plainDecimal(p_, v)) {
            p_ = next;
            sep_ = Sep::none;
            return Scan::value;
        }
    }
#endif
    return scanRealGeneral(v);
}

template <class T>
Scan FreeFormScanner::scanRealGeneral(T& v) {
    const Scan f = findItem();
    if (f != Scan::value) return f;
    const char* next = nullptr;
#if GM_FREEFORM_SSE2
    if (end_ - p_ >= 32) next = plainDecimal(p_, v);
#endif
    if (!next) {
        // A token that reaches the end of a buffer that is not final waits for more input.
        const char* te = p_;
        while (te < end_ && classOf(*te) == kTok) ++te;
        if (te == end_ && !final_) return Scan::needMore;
        next = shortDecimal(p_, end_, v);
        // Blanks after it are passed over too, as after a plain decimal (never a line end).
        if (next) {
            while (next < end_ && *next == ' ') ++next;
        }
    }
    if (next) {
        p_ = next;
        sep_ = Sep::none;
        return Scan::value;
    }
    return takeToken([&](const char* b, const char* e) { return convertReal(b, e, v); });
}

template <class T>
Scan FreeFormScanner::scanInteger(T& v) {
    const Scan f = findItem();
    if (f != Scan::value) return f;
    return takeToken([&](const char* b, const char* e) { return convertInteger(b, e, v); });
}

Scan FreeFormScanner::scanFloat(float& v) { return scanReal(v); }

Scan FreeFormScanner::scanFloats(float* values, std::size_t n, std::size_t& done) {
    std::size_t i = 0;
    while (i < n) {
        // Runs of plain decimals with the position in a register.
        const char* p = p_;
        const std::size_t first = i;
#if GM_FREEFORM_SSE2
        // Blocks of 64 bytes while they give values, then single plain decimals; at a
        // separator or any other item plainDecimal declines and the general path takes over.
        while (i < n) {
            if (end_ - p >= 80) {
                std::size_t got = 0;
                const char* next = blockDecimals(p, values + i, n - i, got);
                if (got > 0) {
                    p = next;
                    i += got;
                    continue;
                }
            }
            const char* next = end_ - p >= 32 ? plainDecimal(p, values[i]) : nullptr;
            if (!next) break;
            p = next;
            ++i;
        }
#endif
        p_ = p;
        if (i > first) sep_ = Sep::none;
        if (i == n) break;
        const Scan r = scanRealGeneral(values[i]);
        if (r != Scan::value) {
            done = i;
            return r;
        }
        ++i;
    }
    done = n;
    return Scan::value;
}
Scan FreeFormScanner::scanDouble(double& v) { return scanReal(v); }
Scan FreeFormScanner::scanInt(int& v) { return scanInteger(v); }
Scan FreeFormScanner::scanInt64(std::int64_t& v) { return scanInteger(v); }

Scan FreeFormScanner::scanText(std::string& v, std::size_t capacity) {
    const Scan f = findItem();
    if (f != Scan::value) return f;
    const char quote = *p_;
    if (quote == '"' || quote == '\'') {
        // Find the closing quote first (a doubled quote stands for one), then copy.
        const char* q = p_ + 1;
        for (;;) {
            const void* hit = std::memchr(q, quote, static_cast<std::size_t>(end_ - q));
            if (!hit) return final_ ? Scan::bad : Scan::needMore;
            q = static_cast<const char*>(hit);
            if (q + 1 == end_ && !final_) return Scan::needMore;
            if (q + 1 < end_ && q[1] == quote) {
                q += 2;
                continue;
            }
            break;
        }
        const char* close = q;
        const char* after = close + 1;
        if (after < end_ && classOf(*after) == kTok) return Scan::bad;
        std::string out;
        for (const char* c = p_ + 1; c < close; ++c) {
            if (out.size() < capacity) out.push_back(*c);
            if (*c == quote) ++c;  // the second of a doubled quote
        }
        v = std::move(out);
        p_ = after;
        sep_ = Sep::none;
        return Scan::value;
    }
    return takeToken([&](const char* b, const char* e) {
        const std::size_t n = static_cast<std::size_t>(e - b);
        v.assign(b, n < capacity ? n : capacity);
        return true;
    });
}

bool FreeFormScanner::skipLine() {
    if (p_ == end_) return false;
    const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
    if (!nl) {
        p_ = end_;
        return false;
    }
    p_ = static_cast<const char*>(nl) + 1;
    sep_ = Sep::listStart;
    return true;
}

bool FreeFormScanner::skipLine(std::int64_t& items) {
    if (p_ == end_) return false;
    const void* nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
    const char* stop = nl ? static_cast<const char*>(nl) : end_;
    const char* itemStart = nullptr;  // of the item the scan is in, else nullptr
    for (const char* q = p_; q < stop; ++q) {
        const unsigned char c = classOf(*q);
        if (c == kBlank || c == kComma) {
            itemStart = nullptr;
        } else if (!itemStart) {
            itemStart = q;
            ++items;
        }
    }
    if (nl) {
        p_ = stop + 1;
        sep_ = Sep::listStart;
        return true;
    }
    if (itemStart && !final_) {
        --items;  // counted when the rest of it has come
        p_ = itemStart;
    } else {
        p_ = end_;
    }
    return false;
}

bool FreeFormScanner::atEnd() {
    while (p_ < end_ && classOf(*p_) == kBlank) ++p_;
    return p_ == end_ && final_;
}

namespace {
template <class T>
ListRead readReals(std::string_view text, T* values, int n) {
    FreeFormScanner s(text);
    for (int i = 0; i < n; ++i) {
        Scan r;
        if constexpr (std::is_same_v<T, float>) {
            r = s.scanFloat(values[i]);
        } else {
            r = s.scanDouble(values[i]);
        }
        if (r == Scan::value || r == Scan::null) continue;
        if (r == Scan::slash) break;
        return ListRead{r == Scan::bad ? ListStatus::bad : ListStatus::missing, i + 1};
    }
    return ListRead{};
}
}  // namespace

ListRead readFloats(std::string_view text, float* values, int n) { return readReals(text, values, n); }
ListRead readDoubles(std::string_view text, double* values, int n) { return readReals(text, values, n); }

// ---- FreeFormChunkReader ----

FreeFormChunkReader::FreeFormChunkReader(ReadFn read, std::size_t chunkSize)
    : read_(std::move(read)), chunk_(chunkSize < 64 ? 64 : chunkSize) {
    s_.refill(nullptr, nullptr, false);
}

bool FreeFormChunkReader::more() {
    if (eof_) return false;
    // The unread bytes, with the CRs held back after them.
    const std::size_t keep = static_cast<std::size_t>(s_.bufferEnd() - s_.position()) + heldBack_;
    if (keep > 0 && s_.position() != buf_.get()) std::memmove(buf_.get(), s_.position(), keep);
    if (bufSize_ < keep + chunk_) {
        auto larger = std::make_unique_for_overwrite<char[]>(keep + chunk_);
        if (keep > 0) std::memcpy(larger.get(), buf_.get(), keep);
        buf_ = std::move(larger);
        bufSize_ = keep + chunk_;
    }
    std::size_t got = 0;
    // Fill the chunk; a short read that is not the end of the input is followed by another.
    while (got < chunk_) {
        const std::size_t n = read_(buf_.get() + keep + got, chunk_ - got);
        if (n == 0) {
            eof_ = true;
            break;
        }
        got += n;
    }
    delivered_ += static_cast<std::int64_t>(got);
    // A CR that ends a line alone becomes the LF that the scanner ends its lines at, and a
    // byte-order mark at a line's start blanks; CRs at the chunk's end are held back until the
    // bytes after them show whether a LF ends them, and so is a mark cut there.
    char* const end = buf_.get() + keep + got;
    char* const from = buf_.get() + keep - heldBack_;
    char* const decided = platform::linesReadyForBlocks(from, end, heldAtLineStart_, eof_);
    heldBack_ = static_cast<std::size_t>(end - decided);
    s_.refill(buf_.get(), decided, eof_);
    return true;
}

template <class F>
Scan FreeFormChunkReader::withRefill(F&& f) {
    for (;;) {
        const Scan r = f();
        if (r != Scan::needMore || !more()) return r;
    }
}

Scan FreeFormChunkReader::readFloats(float* values, std::size_t n, std::size_t& done) {
    std::size_t i = 0;
    for (;;) {
        std::size_t got = 0;
        const Scan r = s_.scanFloats(values + i, n - i, got);
        i += got;
        if (r == Scan::needMore && more()) continue;
        done = i;
        return r;
    }
}

Scan FreeFormChunkReader::scanFloat(float& v) {
    return withRefill([&] { return s_.scanFloat(v); });
}
Scan FreeFormChunkReader::scanDouble(double& v) {
    return withRefill([&] { return s_.scanDouble(v); });
}
Scan FreeFormChunkReader::scanInt(int& v) {
    return withRefill([&] { return s_.scanInt(v); });
}
Scan FreeFormChunkReader::scanInt64(std::int64_t& v) {
    return withRefill([&] { return s_.scanInt64(v); });
}
Scan FreeFormChunkReader::scanText(std::string& v, std::size_t capacity) {
    return withRefill([&] { return s_.scanText(v, capacity); });
}

bool FreeFormChunkReader::skipLine() {
    for (;;) {
        if (s_.skipLine()) return true;
        if (!more()) return false;
    }
}

bool FreeFormChunkReader::skipLine(std::int64_t& items) {
    for (;;) {
        if (s_.skipLine(items)) return true;
        if (!more()) return false;
    }
}

void FreeFormChunkReader::skipRest(std::int64_t& items) {
    while (skipLine(items)) {
    }
}

bool FreeFormChunkReader::atEnd() {
    for (;;) {
        if (s_.atEnd()) return true;
        if (s_.position() != s_.bufferEnd() || s_.isFinal()) return false;
        if (!more()) return true;
    }
}

Scan scanWhole(FreeFormScanner& s, int& v, Whole& whole) {
    const FreeFormScanner before = s;
    double d = 0.0;
    const Scan r = s.scanDouble(d);
    if (r != Scan::value) return r;
    if (!std::isfinite(d)) {
        s = before;
        return Scan::bad;
    }
    if (d != std::trunc(d)) {
        whole = Whole::fraction;
    } else if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max())) {
        whole = Whole::beyondRange;
    } else {
        whole = Whole::yes;
        v = static_cast<int>(d);
    }
    return r;
}

bool moreItemsFollow(FreeFormScanner& scanner) {
    std::string item;
    for (;;) {
        switch (scanner.scanText(item)) {
            case Scan::null: continue;
            case Scan::value:
            case Scan::bad: return true;
            default: return false;
        }
    }
}

}  // namespace gm::core
