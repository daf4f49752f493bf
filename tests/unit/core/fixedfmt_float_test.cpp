// Values that a float holds (every grid value) through the formatter: the digits must be those of
// printf for every decimal count, ties included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/fixedfmt.h"

namespace {

std::string printfFixed(double v, int d) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s(buf);
    if (d == 0) s += '.';
    return s;
}

TEST(FixedFormatFloats, MatchesPrintfForFloatValues) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_int_distribution<int> scale(-30, 40);
    for (int k = 0; k < 300000; ++k) {
        float f;
        if (k % 3 == 0) {
            // Any float bit pattern (finite ones only).
            std::uint32_t b = bits(rng);
            std::memcpy(&f, &b, 4);
            if (!std::isfinite(f)) continue;
        } else {
            // Ties and near-ties: a multiple of a power of two near the grid values' range.
            f = std::ldexp(static_cast<float>(bits(rng) % 100000) + 0.5f, scale(rng) / 4) *
                (k % 2 ? 1.0f : -1.0f);
        }
        for (int d = 0; d <= 7; ++d) {
            const std::string expected = printfFixed(f, d);
            ASSERT_EQ(gm::core::formatFixed(f, 0, d), expected) << "value " << f << " decimals " << d;
        }
    }
}

TEST(FixedFormatFloats, ShortWholePartsOfEitherSignInFields) {
    // Whole parts of one to five digits of either sign (depths, levels, their differences and
    // products, NODATA values), zeros of both signs, in fields that fit them, fit them exactly,
    // or are too narrow.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> value(-120.0f, 120.0f);
    std::uniform_real_distribution<float> wide(-12000.0f, 12000.0f);
    for (int k = 0; k < 200000; ++k) {
        float f = k % 2 ? value(rng) : wide(rng);
        if (k % 13 == 0) f = k % 3 ? -9999.0f : 9999.5f;
        if (k % 5 == 0) f = std::trunc(f);
        if (k % 97 == 0) f = k % 2 ? 0.0f : -0.0f;
        for (int d : {0, 1, 3, 6}) {
            const std::string plain = printfFixed(f, d);
            for (int w : {0, 4, 7, 10, 12}) {
                const std::string expected = w == 0 ? plain
                                             : plain.size() > std::size_t(w)
                                                 ? std::string(std::size_t(w), '*')
                                                 : std::string(std::size_t(w) - plain.size(), ' ') + plain;
                ASSERT_EQ(gm::core::formatFixed(f, w, d), expected)
                    << "value " << f << " decimals " << d << " width " << w;
            }
        }
    }
}

TEST(FixedFormatFloats, TiesGoToEven) {
    struct Case {
        float v;
        int d;
        const char* text;
    };
    const Case cases[] = {
        {0.125f, 2, "0.12"}, {0.375f, 2, "0.38"},     {2.5f, 0, "2."},       {3.5f, 0, "4."},
        {-0.5f, 0, "-0."},   {-0.0004f, 3, "-0.000"}, {1.0625f, 3, "1.062"}, {12.25f, 1, "12.2"},
    };
    for (const Case& c : cases) EXPECT_EQ(gm::core::formatFixed(c.v, 0, c.d), c.text) << c.v;
}

}  // namespace
