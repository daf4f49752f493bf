// The fixed-point and integer field formatter.
#include "core/fixedfmt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

using namespace gm::core;

// What printf gives, with the point that our form always keeps.
std::string printfForm(double v, int d) {
    // The buffer holds any %f text these tests ask for: the widest is the largest double with 330
    // decimals, 309 whole digits plus sign, point and 330 decimals, about 641 characters.
    char buf[1200];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s(buf);
    // printf drops the point when there are no decimals, so one is added to match the formatter,
    // e.g. 2.5 at 0 decimals gives "2" and becomes "2.".
    if (d == 0) s += '.';
    return s;
}

// The printf form right-aligned in w, or w asterisks.
std::string printfField(double v, int w, int d) {
    std::string s = printfForm(v, d);
    // A width of 0 means no field: the text is returned at its own length.
    if (w == 0) return s;
    // Text longer than the field becomes all asterisks, e.g. -1.0 at width 2 with 1 decimal is
    // "-1.0", 4 characters, so "**".
    if (s.size() > static_cast<std::size_t>(w)) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// One table row: the value, the field width, the decimal count and the exact text expected from
// formatFixed.
struct FixedCase {
    double v;
    int w;
    int d;
    const char* want;
};

TEST(FixedFormat, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const FixedCase cases[] = {
        {0.125, 0, 2, "0.12"},  // exact tie: to even
        {0.375, 0, 2, "0.38"},  // exact tie: to even
        {2.5, 0, 0, "2."},      // tie with no decimals, the point kept
        {3.5, 0, 0, "4."},
        {-2.5, 0, 0, "-2."},
        {0.1, 0, 1, "0.1"},
        {0.15, 0, 1, "0.1"},  // 0.1499999... in binary
        {0.25, 0, 1, "0.2"},
        {1.5, 10, 3, "     1.500"},
        {-9999.0, 10, 3, " -9999.000"},
        {12.25, 10, 3, "    12.250"},
        {-0.0001, 8, 3, "  -0.000"},  // a negative value that rounds to zero keeps its sign
        {-0.0, 0, 2, "-0.00"},
        {0.0, 0, 0, "0."},
        {0.3, 0, 0, "0."},
        {0.5, 0, 0, "0."},
        {0.51, 0, 0, "1."},
        {12345.6, 5, 1, "*****"},    // too wide
        {12345.6, 7, 1, "12345.6"},  // exactly wide enough
        {-1.0, 2, 1, "**"},
        {999.96, 0, 1, "1000.0"},  // the rounding carries into the whole part
        {static_cast<double>(0.1f), 0, 10, "0.1000000015"},
        {1e19, 21, 0, "10000000000000000000."},
        {1e19, 20, 0, "********************"},
        {nan, 5, 2, "  NaN"},
        {inf, 0, 3, "Inf"},
        {-inf, 6, 3, "  -Inf"},
        {-inf, 3, 3, "***"},
        {5.0, 4, -2, "  5."},                           // negative decimals count as 0
        {1.0, 20, 2147483647, "********************"},  // decimals alone overflow the field
        {1e300, 8, 100, "********"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(formatFixed(c.v, c.w, c.d), c.want) << c.v << " w=" << c.w << " d=" << c.d;
    }
}

// The buffer is filled with '#' first, so a changed byte past the returned end would show that
// more than the field was written.
TEST(FixedFormat, WriteFixedWritesExactlyTheField) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    char* end = writeFixed(buf, 3.14159, 9, 2);
    EXPECT_EQ(end - buf, 9);
    EXPECT_EQ(std::string(buf, 9), "     3.14");
    EXPECT_EQ(buf[9], '#');
    end = writeFixed(buf, -3.14159, 0, 4);
    EXPECT_EQ(std::string(buf, end), "-3.1416");
    // fixedLength is the length of the unpadded text, here "-3.1416", 7 characters, matching the
    // write at width 0 above.
    EXPECT_EQ(fixedLength(-3.14159, 4), 7u);

    std::string s = "x=";
    appendFixed(s, 7.0, 6, 1);
    // 1e300 does not fit in 4 characters, so four asterisks are appended right after "   7.0" and
    // the existing "x=" is kept.
    appendFixed(s, 1e300, 4, 0);
    EXPECT_EQ(s, "x=   7.0****");
}

// Random values of every magnitude, every decimal count up to 25, and many exact ties: the
// digits must be printf's (exact value, ties to even).
TEST(FixedFormat, MatchesPrintfOnRandomValues) {
    // A fixed seed makes every run draw the same values, so a failing value and decimal count can
    // be reproduced.
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> decimals(0, 25);
    std::uniform_int_distribution<int> exponent(-30, 70);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<std::uint64_t> bits;
    int checked = 0;
    for (int i = 0; i < 200000; ++i) {
        double v;
        switch (i % 4) {
            case 0:  // decimal magnitudes around the fast path's limits
                v = unit(rng) * std::pow(2.0, exponent(rng));
                break;
            case 1: {  // exact ties: k / 2^s
                // With k odd, k / 2^s ends in a 5 at its s-th decimal, so at s - 1 decimals it is
                // an exact tie, e.g. 3 / 8 = 0.375 at 2 decimals must give "0.38" (ties to even).
                const int s = 1 + static_cast<int>(bits(rng) % 12);
                v = std::ldexp(static_cast<double>(static_cast<std::int64_t>(bits(rng) % 2000001) - 1000000),
                               -s);
                break;
            }
            case 2:  // any bit pattern that is a finite number
                do {
                    // Raw bit patterns cover denormals and huge magnitudes; non-finite patterns
                    // are drawn again.
                    v = std::bit_cast<double>(bits(rng));
                } while (!std::isfinite(v));
                break;
            default:  // single-precision values widened
                v = static_cast<double>(static_cast<float>(unit(rng) * std::pow(10.0, exponent(rng) % 8)));
                break;
        }
        // Random bit patterns get 0 to 11 decimals; the other kinds get 0 to 25.
        const int d = (i % 4 == 2) ? decimals(rng) % 12 : decimals(rng);
        ASSERT_EQ(formatFixed(v, 0, d), printfForm(v, d)) << "v=" << v << " d=" << d;
        // The length must agree with the printed text for the same value and decimals, not only
        // the digits.
        ASSERT_EQ(fixedLength(v, d), printfForm(v, d).size());
        ++checked;
    }
    EXPECT_EQ(checked, 200000);
}

// Width cycles through 0 to 13 and decimals through 0 to 4, so a value such as -19999.1234 (11
// characters) lands in fields that are too narrow, exact and wider.
TEST(FixedFormat, FieldsMatchPrintfPaddingAndAsterisks) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-20000.0, 20000.0);
    for (int i = 0; i < 20000; ++i) {
        const double v = u(rng);
        const int w = i % 14;
        const int d = i % 5;
        ASSERT_EQ(formatFixed(v, w, d), printfField(v, w, d)) << v << " " << w << " " << d;
    }
}

// The values lie near and at 2^64 (1.8446744073709552e19), up to the largest double, and down to
// the smallest normal and denormal numbers; each is checked at both signs with up to 330 decimals.
TEST(FixedFormat, LargeAndTinyValuesTakeTheGeneralPath) {
    const double values[] = {1.8e19,
                             1.8446744073709552e19,
                             123456789012345678901234.0,
                             1e308,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             4.9406564584124654e-324,
                             2.2250738585072014e-308,
                             0.5e-5,
                             9.5,
                             0.95};
    for (double v : values) {
        for (int d : {0, 1, 5, 19, 20, 40, 330}) {
            ASSERT_EQ(formatFixed(v, 0, d), printfForm(v, d)) << v << " d=" << d;
            ASSERT_EQ(formatFixed(-v, 0, d), printfForm(-v, d)) << -v << " d=" << d;
        }
    }
}

// The sign counts toward the width: -12 fills width 3 exactly, while -123 needs 4 and becomes
// asterisks.
TEST(IntegerFormat, Table) {
    EXPECT_EQ(formatInteger(0, 0), "0");
    EXPECT_EQ(formatInteger(-120, 0), "-120");
    EXPECT_EQ(formatInteger(5, 3), "  5");
    EXPECT_EQ(formatInteger(12345, 3), "***");
    EXPECT_EQ(formatInteger(-12, 3), "-12");
    EXPECT_EQ(formatInteger(-123, 3), "***");
    EXPECT_EQ(formatInteger(std::numeric_limits<std::int64_t>::min(), 0), "-9223372036854775808");
    EXPECT_EQ(formatInteger(std::numeric_limits<std::int64_t>::max(), 20), " 9223372036854775807");
    EXPECT_EQ(formatInteger(2000, 8), "    2000");
}

}  // namespace

namespace {

// The OrFull forms pad like formatFixed when the text fits, but give the whole text instead of
// asterisks when it does not, e.g. 12345.5 at width 8 with 3 decimals is "12345.500", 9
// characters.
TEST(FixedFormat, OrFullKeepsValuesTooWideForTheField) {
    const struct {
        double v;
        int w, d;
        const char* text;
    } reals[] = {
        {12.5, 8, 3, "  12.500"},     {12345.5, 8, 3, "12345.500"}, {-123456.5, 9, 3, "-123456.500"},
        {99999.0, 9, 3, "99999.000"}, {0.0, 0, 2, "0.00"},
    };
    for (const auto& c : reals) {
        // The leading "x" checks that the append keeps what the string already held.
        std::string out = "x";
        appendFixedOrFull(out, c.v, c.w, c.d);
        EXPECT_EQ(out, std::string("x") + c.text) << c.v;
        EXPECT_EQ(formatFixedOrFull(c.v, c.w, c.d), c.text) << c.v;
        // Side by side without separators: a value in full keeps a blank before it.
        std::string spaced;
        appendFixedSpacedOrFull(spaced, c.v, c.w, c.d);
        // A value counts as written in full only when the field has a width and the text exceeds
        // it; 0.0 at width 0 never does, so it gets no blank.
        const bool full = std::string(c.text).size() > static_cast<std::size_t>(c.w) && c.w > 0;
        std::string want(full ? 1 : 0, ' ');
        want.append(c.text);
        EXPECT_EQ(spaced, want) << c.v;
    }
    const struct {
        long long n;
        int w;
        const char* text;
    } integers[] = {
        {-99, 8, "     -99"},
        {123456789, 8, "123456789"},
        {-1234567, 8, "-1234567"},
        {7, 0, "7"},
    };
    // Integers follow the same rule: 123456789 needs 9 characters in a field of 8, so it is
    // written whole, while -99 is padded to 8.
    for (const auto& c : integers) {
        std::string out = "x";
        appendIntegerOrFull(out, c.n, c.w);
        EXPECT_EQ(out, std::string("x") + c.text) << c.n;
        EXPECT_EQ(formatIntegerOrFull(c.n, c.w), c.text) << c.n;
    }
}

}  // namespace
