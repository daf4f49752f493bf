// The per-cell rules of the cut-off filter, the linear transform and the flood extent.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "gridops/transforms.h"
#include "support/stop_capture.h"

namespace gm::gridops::transforms_test {
namespace {

constexpr float kNoData = -9999.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(CutoffFilter, OneGridKeepsValuesAtOrAboveTheCutoffInSinglePrecision) {
    // 0.7 read as a cut-off and 0.7 read as a cell are the same float: the cell passes,
    // though the float lies below the decimal 0.7. Its neighbours one step away do not / do.
    const float below = std::nextafter(0.7f, 0.0f);
    const float above = std::nextafter(0.7f, 1.0f);
    std::vector<float> in{0.7f, below, above, 2.5f, kNoData, kNaN, -0.0f};
    std::vector<float> out(in.size(), 123.0f);
    cutoffFilter(in, 0.7f, kNoData, out);
    EXPECT_EQ(out, (std::vector<float>{0.7f, kNoData, above, 2.5f, kNoData, kNoData, kNoData}));

    // The input's NODATA value is no exception: at or above the cut-off it passes.
    cutoffFilter(in, -10000.0f, kNoData, out);
    EXPECT_EQ(out[4], kNoData);
    EXPECT_EQ(out[0], 0.7f);
    cutoffFilter(in, 0.0f, -1.0f, out);  // a cut-off of 0: zero (of either sign) stays
    EXPECT_TRUE(std::signbit(out[6]));
    EXPECT_EQ(out[1], below);
}

TEST(CutoffFilter, TwoGridsTakeTheSecondGridsValuesWhereTheFirstPasses) {
    struct Case {
        float test, value, expected;
    };
    const float nodata2 = -1.0f;
    const std::vector<Case> cases = {
        {0.3f, 12.5f, 12.5f},      // at the cut-off
        {0.29f, 12.5f, kNoData},   // below: NODATA whatever the value
        {5.0f, nodata2, kNoData},  // value grid's own NODATA: the first's NODATA
        {5.0f, kNoData, kNoData},  // the first's NODATA value is a value there...
        {kNoData, 3.0f, kNoData},  // a NODATA test cell is below the cut-off
        {kNaN, 3.0f, kNoData},
    };
    std::vector<float> test, values, out(cases.size());
    for (const Case& c : cases) {
        test.push_back(c.test);
        values.push_back(c.value);
    }
    cutoffFilter(test, kNoData, 0.3f, values, nodata2, kNoData, out);
    for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(out[k], cases[k].expected) << k;

    // ...and with a first NODATA value at or above the cut-off, its cells pass.
    std::vector<float> one(1);
    cutoffFilter(std::vector<float>{9999.0f}, 9999.0f, 0.3f, std::vector<float>{4.0f}, nodata2, 9999.0f, one);
    EXPECT_EQ(one[0], 4.0f);
    // A first NODATA value above the first grid's values is no value: its cells never pass.
    std::vector<float> two(2);
    cutoffFilter(std::vector<float>{1e30f, 5.0f}, grids::NoDataMark(1e30f, true), 0.3f,
                 std::vector<float>{4.0f, 6.0f}, nodata2, 1e30f, two);
    EXPECT_EQ(two, (std::vector<float>{1e30f, 6.0f}));
}

TEST(LinearTransform, SinglePrecisionWithoutFusedMultiplyAdd) {
    std::vector<float> in{1.25f, kNoData, 0.0f, 1.0f / 3.0f, 3.0e38f};
    std::vector<float> out(in.size());
    linearTransform(in, kNoData, 2.0f, 0.5f, out);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], kNoData);
    EXPECT_EQ(out[2], 0.5f);

    // x m + c with the product rounded first: differs from the fused result for these values.
    const float x = 1.0f / 3.0f, m = 3.0f, c = -1.0f;
    const float twoRoundings = static_cast<float>(static_cast<float>(x * m) + c);
    ASSERT_NE(twoRoundings, std::fmaf(x, m, c));
    linearTransform(in, kNoData, m, c, out);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out[3]), std::bit_cast<std::uint32_t>(twoRoundings));
    EXPECT_TRUE(std::isinf(out[4]));  // overflow is infinite, not undefined

    // Negative multiplier; a result equal to the NODATA value is written as that value.
    out.resize(3);
    linearTransform(std::vector<float>{0.0f, 2.0f, 4999.5f}, kNoData, -2.0f, 0.0f, out);
    EXPECT_FALSE(std::signbit(out[0]));  // -0 + 0 is +0
    EXPECT_EQ(out[1], -4.0f);
    EXPECT_EQ(out[2], kNoData);
}

TEST(FloodExtent, WetFromATenThousandthOfEitherSign) {
    const float threshold = 0.0001f;
    std::vector<float> in{0.0f,       0.00005f,
                          -0.00005f,  threshold,
                          -threshold, std::nextafter(threshold, 0.0f),
                          0.5f,       -0.2f,
                          kNoData,    std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> out(in.size());
    floodExtent(in, kNoData, out);
    // A NaN cell (also where NaN is the NODATA_value) is no wet depth.
    EXPECT_EQ(out, (std::vector<float>{kNoData, kNoData, kNoData, 1.0f, 1.0f, kNoData, 1.0f, 1.0f, kNoData,
                                       kNoData}));
}

class RuleMisuse : public grids::StopCapture {};

TEST_F(RuleMisuse, SpansOfDifferentLengthsStop) {
    std::vector<float> a(3), b(2);
    EXPECT_NE(stops([&] { cutoffFilter(a, 0.0f, 0.0f, b); }).find("Should not be here"), std::string::npos);
    EXPECT_NE(stops([&] { cutoffFilter(a, 0.0f, 0.0f, a, 0.0f, 0.0f, b); }).find("cutoffFilter"),
              std::string::npos);
    EXPECT_NE(stops([&] { linearTransform(a, 0.0f, 1.0f, 0.0f, b); }).find("linearTransform"),
              std::string::npos);
    EXPECT_NE(stops([&] { floodExtent(b, 0.0f, a); }).find("floodExtent"), std::string::npos);
}

}  // namespace
}  // namespace gm::gridops::transforms_test
