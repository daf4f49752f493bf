// Inverse-distance rainfall with and without the table of weights: the fixture's cases run in
// process with budgets that hold the table, that hold no table and one step grid, and that hold
// two step grids (batches of 2, 2 and 1 steps), with the vector kernels on and off, and with the
// nearest points' rows taken whole or in blocks of one and of three columns; every run must
// write the grids pinned for the program before the budget, and the same console text.
// The vector powers against the library's powf on a spread of distances and exponents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "core/exits.h"
#include "hydrology/idw_power.h"
#include "hydrology/rainfall_run.h"
#include "platform/console.h"
#include "support/parts.h"
#include "support/rainfall_fixture.h"
#include "support/testutil.h"

namespace gm::hydrology {
namespace {

// The fixture's cases shared out to parts (support/parts.h).
class IdwBudget : public ::testing::TestWithParam<gmtest::Part> {
protected:
    void SetUp() override {
        platform::console().reset();
        platform::console().setInputText("");
        before_ = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(before_);
        setIdwTableBudget(0);
        setIdwColumnBlockBytes(0);
        detail::setIdwVectorsAllowed(true);
        platform::console().reset();
    }
    std::filesystem::path before_;
};

struct InProcess {
    bool table = false;
    std::string console;
};

// The whole run of the control file rain.txt in folder.
InProcess runInProcess(const std::string& folder) {
    std::filesystem::current_path(folder);
    platform::console().startCapture();
    auto run = std::make_unique<RainfallRun>();
    run->controlFile = "rain.txt";
    run->base = "rain";
    readRainfallInputs(*run, [](const core::ControlFile& f) { ADD_FAILURE() << f.line(); });
    setupRainfallMethod(*run);
    writeRainfallSteps(*run, nullptr);
    InProcess out;
    out.table = run->idw.table;
    out.console = platform::console().stopCapture();
    return out;
}

TEST_P(IdwBudget, SameGridsWithAndWithoutTheTable) {
    constexpr std::size_t kStepGrid = 37 * 53 * sizeof(float);
    // The nearest 4 points of a cell take 48 bytes of a worker's scratch.
    constexpr std::size_t kOneColumn = 1, kThreeColumns = 3 * 48;
    struct Setting {
        const char* what;
        std::size_t budget;  // 0: the default
        bool vectors;
        bool table;
        std::size_t columnBlockBytes = 0;  // 0: the default (the fixture's rows whole)
    };
    const Setting settings[] = {
        {"table", 0, true, true},
        {"table, plain kernels", 0, false, true},
        {"no table, one step at a time", 1, true, false},
        {"no table, two steps at a time", 2 * kStepGrid, true, false},
        {"no table, two steps, plain kernels", 2 * kStepGrid, false, false},
        {"table, a column at a time", 0, true, true, kOneColumn},
        {"no table, three columns at a time", 2 * kStepGrid, true, false, kThreeColumns},
    };
    for (const gmtest::IdwCase& c : gmtest::casesOf(gmtest::idwCases(), GetParam())) {
        std::string firstConsole;
        for (const Setting& s : settings) {
            SCOPED_TRACE(c.name + ", " + s.what);
            setIdwTableBudget(s.budget);
            setIdwColumnBlockBytes(s.columnBlockBytes);
            detail::setIdwVectorsAllowed(s.vectors);
            gmtest::TempDir dir;
            gmtest::writeIdwFixture(dir.str(), c);
            const InProcess r = runInProcess(dir.str());
            EXPECT_EQ(r.table, s.table);
            EXPECT_EQ(gmtest::idwOutputHash(dir.str()), c.expected);
            if (firstConsole.empty()) firstConsole = r.console;
            EXPECT_EQ(r.console, firstConsole);
            std::filesystem::current_path(before_);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rainfall, IdwBudget, gmtest::parts(4), gmtest::partName);

// 1 / d^e of the batch routine and of std::pow, bit for bit, over distances from every binade
// (with zero, subnormals, infinity, NaN and the ends of the normal range) and exponents that
// take the main path, overflow or underflow.
TEST(InversePower, SameBitsAsTheLibrary) {
    std::vector<float> d;
    std::uint32_t x = 12345u;
    for (int i = 0; i < 1 << 18; ++i) {
        x = x * 1664525u + 1013904223u;
        const std::uint32_t bits = x & 0x7fffffffu;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        d.push_back(f);
    }
    const float specials[] = {0.0f,
                              -0.0f,
                              1e-45f,
                              1e-40f,
                              std::numeric_limits<float>::min(),
                              std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              1.0f,
                              1e-6f,
                              0.5f,
                              3.0f};
    d.insert(d.end(), std::begin(specials), std::end(specials));
    d.push_back(7.0f);  // a length that leaves a partial vector
    for (float e : {2.0f, 2.5f, 0.7f, 3.3f, -1.5f, 1e-3f, 40.0f}) {
        SCOPED_TRACE(e);
        detail::InversePower power(e);
        std::vector<float> out(d.size());
        power.apply(d.data(), out.data(), d.size());
        int wrong = 0;
        for (std::size_t i = 0; i < d.size(); ++i) {
            volatile float di = d[i];
            const float want = 1.0f / std::pow(di, e);
            if (std::memcmp(&want, &out[i], sizeof want) != 0 && ++wrong <= 5) {
                ADD_FAILURE() << "d = " << d[i] << ": " << out[i] << " instead of " << want;
            }
        }
    }
}

}  // namespace
}  // namespace gm::hydrology
