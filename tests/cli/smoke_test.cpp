#include <gtest/gtest.h>

#include "support/testutil.h"

TEST(Cli, StartsAndEnds) {
    gmtest::TempDir dir;
    auto r = gmtest::runGridmorph({}, dir.str());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Build 2020-10-AA"), std::string::npos);
}
