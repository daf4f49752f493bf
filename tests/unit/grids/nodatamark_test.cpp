// The no-data marker as other tools write it: the extreme of single precision printed with fewer
// digits, and markers that lie above the values of their grid.
#include "grids/nodatamark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "grids/grid.h"
#include "platform/parallel.h"

namespace gm::grids {
namespace {

constexpr float kExtreme = std::numeric_limits<float>::max();

Grid gridOf(const std::vector<float>& cells) {
    Grid g;
    EXPECT_EQ(g.allocate(1, static_cast<int>(cells.size())), 0);
    std::copy(cells.begin(), cells.end(), g.begin());
    return g;
}

// The marker texts as tools print them, read as a header reads them (straight to single
// precision), and what each stands for. GDAL 3.6 reads the cells of the extreme as no data under
// the first group and as values under the texts beyond the range; -3.4e+38 and -1e38 it takes
// for any number of the extreme's size (its comparison overflows), which the program does not.
TEST(NoDataMarker, TheExtremePrintedWithFiveOrMoreDigitsIsTheExtreme) {
    const struct {
        const char* text;
        float marker;
    } cases[] = {
        {"-3.40282e+38", -kExtreme},  // "%g"
        {"-3.4028e+38", -kExtreme},
        {"-3.402823e+38", -kExtreme},
        {"-3.4028234e+38", -kExtreme},  // the nearest float already
        {"-3.4028234663852886e+38", -kExtreme},
        {"-3.40275e+38", -kExtreme},  // the least so taken
        {"3.40282e+38", kExtreme},
        {"-3.4027e+38", -3.4027e38f},  // four digits below: another number
        {"-3.4e+38", -3.4e38f},
        {"-1e38", -1e38f},
        {"1.70141e+38", 1.70141e38f},  // Surfer's blank value
        {"-9999", -9999.0f},
        {"0", 0.0f},
    };
    for (const auto& c : cases) {
        const float read = std::strtof(c.text, nullptr);
        EXPECT_EQ(markerOfHeader(read), c.marker) << c.text;
    }
    // Beyond the range a text is no float (the header reader refuses it before): left as it is.
    EXPECT_TRUE(std::isinf(markerOfHeader(std::strtof("-3.403e+38", nullptr))));
    EXPECT_TRUE(std::isinf(markerOfHeader(-std::numeric_limits<float>::infinity())));
}

TEST(NoDataMarker, CellsOfTheExtremePrintedShortAreTheMarker) {
    const float shortForm = std::strtof("-3.40282e+38", nullptr);
    Grid g = gridOf({shortForm, -kExtreme, 3.40282e38f, -3.4e38f, 1.0f});
    takeRoundedExtremeCells(g, -kExtreme);
    EXPECT_EQ(std::vector<float>(g.begin(), g.end()),
              (std::vector<float>{-kExtreme, -kExtreme, 3.40282e38f, -3.4e38f, 1.0f}));
    // Under the positive extreme its own side; under any other marker nothing changes.
    Grid h = gridOf({shortForm, 3.40282e38f});
    takeRoundedExtremeCells(h, kExtreme);
    EXPECT_EQ(std::vector<float>(h.begin(), h.end()), (std::vector<float>{shortForm, kExtreme}));
    Grid k = gridOf({shortForm, 3.40282e38f});
    takeRoundedExtremeCells(k, shortForm);
    EXPECT_EQ(std::vector<float>(k.begin(), k.end()), (std::vector<float>{shortForm, 3.40282e38f}));
}

// A positive marker above every value of its grid is decided from the values; a marker of 0 or
// below never is, whatever the values.
TEST(NoDataMarker, AMarkerAboveTheValuesIsDecidedPerGrid) {
    const struct {
        std::vector<float> cells;
        float marker;
        bool above;
    } cases[] = {
        {{1e30f, 12.5f, -3.0f}, 1e30f, true},
        {{1.70141e38f, 0.0f}, 1.70141e38f, true},
        {{1e30f, 1e30f}, 1e30f, true},                // nothing but the marker
        {{9999.0f, 12000.0f, 1.0f}, 9999.0f, false},  // a value above it
        {{5.0f, 5.0f}, 5.0f, true},
        {{0.0f, -1.0f, -2.0f}, 0.0f, false},  // 0 keeps its rule
        {{-9999.0f, -10000.0f}, -9999.0f, false},
    };
    for (const auto& c : cases) {
        const NoDataMark mark = noDataMark(gridOf(c.cells), c.marker);
        EXPECT_EQ(mark.value, c.marker);
        EXPECT_EQ(mark.aboveValues, c.above) << c.marker;
    }
    // On several cores: a value at the marker's height in the last piece is found.
    platform::setWorkerCount(4);
    std::vector<float> many(std::size_t(3) << 20, 1.0f);
    EXPECT_TRUE(noDataMark(gridOf(many), 2.0f).aboveValues);
    many.back() = 2.5f;
    EXPECT_FALSE(noDataMark(gridOf(many), 2.0f).aboveValues);
    platform::setWorkerCount(0);
}

// The tests that take the marker for the lowest value: as before under a marker that is not
// above the values (a plain float), and "not the marker" under one that is.
TEST(NoDataMarker, TestsOfACellUnderEachKindOfMarker) {
    const NoDataMark below(-9999.0f);
    EXPECT_TRUE(below.isWet(-9998.98f));
    EXPECT_FALSE(below.isWet(-9998.995f));  // not above -9998.99
    EXPECT_FALSE(below.isWet(-10000.0f));
    EXPECT_TRUE(below.exceeds(-9998.995f, -9999.0f));
    EXPECT_FALSE(below.isMarkAbove(-9999.0f));

    const NoDataMark above(1e30f, true);
    for (float v : {0.0f, -5.0f, 123.25f, 9.9e29f}) {
        EXPECT_TRUE(above.isWet(v)) << v;
        EXPECT_TRUE(above.exceeds(v, 1e30f + 0.1f)) << v;
        EXPECT_FALSE(above.isMarkAbove(v)) << v;
    }
    EXPECT_FALSE(above.isWet(1e30f));
    EXPECT_TRUE(above.isMarkAbove(1e30f));

    // A positive marker that is not above its values keeps the rule of the lowest value.
    const NoDataMark notAbove(9999.0f, false);
    EXPECT_FALSE(notAbove.isWet(12.0f));
    EXPECT_TRUE(notAbove.isWet(12000.0f));
}

}  // namespace
}  // namespace gm::grids
