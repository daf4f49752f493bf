// Numbers as text and the small text-to-number routines.
#include "core/numbers.h"

#include "gridmorph/gridmorph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace gm::core;

TEST(NumberText, Integers) {
    EXPECT_EQ(AINTEGER(7), "7");
    EXPECT_EQ(AINTEGER(-120), "-120");
    EXPECT_EQ(AINTEGER(0), "0");
    // The most negative values come out in full, so forming the digits does not overflow on
    // negation.
    EXPECT_EQ(AINTEGER(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(AINTEGER8(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(AINTEGER8(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");

    // AINTEGERPREC0 pads with zeros up to the requested count but never cuts longer numbers. A
    // negative number gets no padding. Padding stops at 20 digits, so 99 behaves like 20, and 0
    // means no padding.
    EXPECT_EQ(AINTEGERPREC0(5, 3), "005");
    EXPECT_EQ(AINTEGERPREC0(1234, 3), "1234");
    EXPECT_EQ(AINTEGERPREC0(-5, 3), "-5");
    EXPECT_EQ(AINTEGERPREC0(0, 4), "0000");
    EXPECT_EQ(AINTEGERPREC0(123456, 3), "123456");
    EXPECT_EQ(AINTEGERPREC0(7, 5), "00007");
    EXPECT_EQ(AINTEGERPREC0(7, 20), "00000000000000000007");
    EXPECT_EQ(AINTEGERPREC0(7, 99), "00000000000000000007");  // digits beyond the field: 20
    EXPECT_EQ(AINTEGERPREC0(7, 0), "7");
    EXPECT_EQ(AINTEGER8PREC0(42, 6), "000042");
}

struct RealCase {
    double x;
    const char* want;
};

TEST(NumberText, ArealPicksDecimalsFromTheMagnitude) {
    const RealCase cases[] = {
        {12.5, "12.5"},
        {10.0, "10."},
        {0.0, "0."},
        {-0.5, "-0.5"},
        {0.003, "0.003"},
        {1234.56, "1235."},
        {0.0000004, "0."},
        {999.96, "1000."},
        {1000.4, "1000."},
        {0.01, "0.01"},
        {0.00999, "0.00999"},
        {3.0, "3."},
        {1500.0, "1500."},
        {-9999.0, "-9999."},
        {0.1, "0.1"},
        {-0.0000004, "-0."},
        {1e20, "100000002004087734272."},  // 21 characters: too wide
    };
    for (const RealCase& c : cases) {
        // The field is 20 characters. A wider form becomes 20 asterisks, and the 1e20 row shows
        // this.
        const std::string want = std::string(c.want).size() > 20 ? std::string(20, '*') : c.want;
        // Each value is cast to float first, so the expected texts are those of the float value,
        // as with 1e20.
        EXPECT_EQ(AREAL(static_cast<float>(c.x)), want) << c.x;
    }
    EXPECT_EQ(AREAL(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(AREAL(-std::numeric_limits<float>::infinity()), "-Inf");
}

// AREAL8 keeps more digits than AREAL. The float 0.1 shows its own error as "0.1000000015", and
// 1e19 needs 21 characters, so it becomes asterisks.
TEST(NumberText, Areal8) {
    const RealCase cases[] = {
        {312345.5, "312345.5"},
        {6250000.0, "6250000."},
        {10.0, "10."},
        {0.1, "0.1"},
        {static_cast<double>(0.1f), "0.1000000015"},
        {123456789012.0, "123456789012."},
        {1e19, "********************"},
        {-99999.0, "-99999."},
        {0.0, "0."},
        {999999999.99, "1000000000."},  // 1 decimal by magnitude, carried into the whole part
        {2.5, "2.5"},
    };
    for (const RealCase& c : cases) EXPECT_EQ(AREAL8(c.x), c.want) << c.x;
}

TEST(NumberText, ArealdKeepsEveryDecimal) {
    EXPECT_EQ(AREALD(-9999.0f, 1), "-9999.0");
    EXPECT_EQ(AREALD(1234.4f, 0), "1234.");
    EXPECT_EQ(AREALD(0.3f, 0), "0.");
    EXPECT_EQ(AREALD(2.5f, 3), "2.500");
    EXPECT_EQ(AREALD(2.5f, 0), "2.");  // tie to even
    EXPECT_EQ(AREALD(-0.0001f, 2), "-0.00");
    EXPECT_EQ(AREALD(1e10f, 10), "********************");
    EXPECT_EQ(AREALD8(0.125, 2), "0.12");
    EXPECT_EQ(AREALD8(-1.0, 17), "-1.00000000000000000");
    EXPECT_EQ(AREALD8(-10.0, 17), "********************");
    EXPECT_EQ(AREALD8(1e-300, 2147483647), "********************");  // no form of that size is built
}

// The forms for files: the field's text wherever it fits, the same form at its own width where
// the field would hold asterisks.
TEST(NumberText, InFullFormsForFiles) {
    // Each case pairs the in-full form with the expected text. Where the field form fits, the
    // expected text is the field form itself.
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {arealInFull(12.5f), AREAL(12.5f)},
        {arealInFull(-99999.0f), "-99999."},
        {arealInFull(1e20f), "100000002004087734272."},
        {arealInFull(-3.4028234663852886e38f), "-340282346638528859811704183484516925440."},
        {arealInFull(std::numeric_limits<float>::quiet_NaN()), "NaN"},
        {areal8InFull(123456789012.0), "123456789012."},
        {areal8InFull(1e19), "10000000000000000000."},
        {areal8InFull(0.1), "0.1"},
        {arealdInFull(-9999.0f, 1), "-9999.0"},
        {arealdInFull(1e10f, 10), "10000000000.0000000000"},
        {arealdInFull(-3.4028234663852886e38f, 1), "-340282346638528859811704183484516925440.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextNumbers, Substrings) {
    // Blank-only text has no items. Empty items between or after separators count, so "a,b," has
    // three. Trailing blanks are removed before counting, and an empty separator leaves the whole
    // text as one item.
    EXPECT_EQ(NUMBEROFSUBSTRINGS("", ","), 0);
    EXPECT_EQ(NUMBEROFSUBSTRINGS("  \t ", ","), 0);
    EXPECT_EQ(NUMBEROFSUBSTRINGS("abc", ","), 1);
    EXPECT_EQ(NUMBEROFSUBSTRINGS("a,b,,c", ","), 4);
    EXPECT_EQ(NUMBEROFSUBSTRINGS("a,b,", ","), 3);
    EXPECT_EQ(NUMBEROFSUBSTRINGS("a b   ", " "), 2) << "trailing blanks do not count";
    EXPECT_EQ(NUMBEROFSUBSTRINGS("abc", ""), 1);

    // Items are numbered from 1. Index 0 and indexes past the end give an empty text, and each
    // item is trimmed on both sides.
    EXPECT_EQ(SUBSTRING("a,b,,c", ",", 1), "a");
    EXPECT_EQ(SUBSTRING("a,b,,c", ",", 2), "b");
    EXPECT_EQ(SUBSTRING("a,b,,c", ",", 3), "");
    EXPECT_EQ(SUBSTRING("a,b,,c", ",", 4), "c");
    EXPECT_EQ(SUBSTRING("a,b,,c", ",", 5), "");
    EXPECT_EQ(SUBSTRING("a,b,,c", ",", 0), "");
    EXPECT_EQ(SUBSTRING("  x , y  ", ",", 1), "x");
    EXPECT_EQ(SUBSTRING("  x , y  ", ",", 2), "y");
    EXPECT_EQ(SUBSTRING("abc", ",", 1), "abc");
}

TEST(TextNumbers, NumberOfNumbers) {
    struct Case {
        const char* line;
        int want;
    };
    // Blanks, commas and tabs separate items, and "!" or "#" ends the line. An empty item between
    // commas counts as a number. Some rows where an item is not a plain number give a negative or
    // zero count: "1 2 x" gives -2, "1;2" gives -1, "+5" gives 0, and a lone "-" counts as one
    // number.
    const Case cases[] = {
        {"1 2 3", 3}, {"1,2, 3 ! note", 3}, {"1,,2", 3}, {"1 2 x", -2}, {", 1", 1},  {"1.5e3", 1},
        {"-", 1},     {"1;2", -1},          {"", 0},     {"# 1 2", 0},  {"1\t2", 2}, {"1, 2", 2},
        {"+5", 0},    {"1 2 #3", 2},        {"x", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NUMBEROFNUMBERS(c.line), c.want) << '"' << c.line << '"';
}

TEST(TextNumbers, NumberOfDays) {
    // Days count from 20000101 as day 1 in a calendar of 365-day years with a 28-day February.
    // 20010301 gives 365 + 31 + 28 + 1 = 425, and February 30 reads as February 28.
    EXPECT_EQ(NUMBEROFDAYS("20000101"), 1);
    EXPECT_EQ(NUMBEROFDAYS("20000201"), 32);
    EXPECT_EQ(NUMBEROFDAYS("20010301"), 425);
    EXPECT_EQ(NUMBEROFDAYS("2020022X"), -1);
    EXPECT_EQ(NUMBEROFDAYS("20200230"), NUMBEROFDAYS("20200228"));
    EXPECT_EQ(NUMBEROFDAYS("20200315"), 20 * 365 + 59 + 15);
    EXPECT_EQ(NUMBEROFDAYS("20201315"), -1);  // no month 13
    // With only the year given, the month field is blank and reads as 0, which is out of range and
    // gives -1.
    EXPECT_EQ(NUMBEROFDAYS("2020"), -1);      // the blank month reads as 0
    EXPECT_EQ(NUMBEROFDAYS("2020 3 5"), 20 * 365 + 59 + 5) << "blanks in a field are ignored";
}

TEST(TextNumbers, CheckInt) {
    std::int32_t v = -1;
    EXPECT_TRUE(CHECKINT("12", v));
    EXPECT_EQ(v, 12);
    // CHECKINT4 reads the leading integer and ignores the text after it.
    EXPECT_TRUE(CHECKINT4("12 apples", v));
    EXPECT_EQ(v, 12);
    v = -1;
    // A failed check leaves the target as it was, so v stays -1 through all five failures.
    // CHECKINT needs the whole text to be an integer that fits in 32 bits.
    EXPECT_FALSE(CHECKINT("12.5", v));
    EXPECT_FALSE(CHECKINT("x", v));
    EXPECT_FALSE(CHECKINT("", v));
    EXPECT_FALSE(CHECKINT(",", v));  // an empty item is no integer
    EXPECT_FALSE(CHECKINT("4294967296", v));
    EXPECT_EQ(v, -1);
    std::int64_t w = 0;
    EXPECT_TRUE(CHECKINT8("4294967296", w));
    EXPECT_EQ(w, 4294967296LL);
    EXPECT_FALSE(CHECKINT8("1e3", w));
}

// The C-linkage exports: texts out into the caller's buffer, integers out by pointer.
TEST(NumberExports, CallingConvention) {
    char out[32];
    // The texts are written into the caller's buffer, and the return value is the length of the
    // text. The numbers-to-text exports take the value first and then the buffer and its capacity.
    int64_t n = ::AREAL8(static_cast<double>(0.1f), out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "0.1000000015");
    // The capacity is 4, so only "-999" is written. The return value is still the full length of
    // "-9999.0", which is 7.
    n = ::AREALD(-9999.0f, 1, out, 4);  // cut at the capacity, full length returned
    EXPECT_EQ(n, 7);
    EXPECT_EQ(std::string(out, 4), "-999");
    n = ::AINTEGERPREC0(7, 5, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "00007");
    // Text arguments are passed with their lengths: the text, the separator, then the 1-based
    // index.
    n = ::SUBSTRING("a,b,,c", 6, ",", 1, 4, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "c");
    EXPECT_EQ(::NUMBEROFSUBSTRINGS("a b", 3, " ", 1), 2);
    EXPECT_EQ(::NUMBEROFNUMBERS("1,,2", 4), 3);
    EXPECT_EQ(::NUMBEROFDAYS("20010301", 8), 425);
    int32_t v = -1;
    // Integer checks return 1 or 0 and write through the pointer only on success. After the 12.5
    // failure, v keeps 12.
    EXPECT_EQ(::CHECKINT4("12 apples", 9, &v), 1);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(::CHECKINT("12.5", 4, &v), 0);
    EXPECT_EQ(v, 12);
    int64_t w = 0;
    EXPECT_EQ(::CHECKINT8("-4294967296", 11, &w), 1);
    EXPECT_EQ(w, -4294967296LL);
}

}  // namespace
