// Huge pages for grid storage: the free huge-page blocks read from the kernel's buddy lists, and
// when a block is marked for them.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace gm::platform {
namespace {

constexpr std::int64_t kMB = std::int64_t(1) << 20;

TEST(FreeHugeBlocks, CountsOrdersOfTwoMegabytesAndUpOverEveryZone) {
    // Orders 0..10 of 4 KB pages: order 9 is one huge page, order 10 two.
    const std::string info =
        "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 "
        "\n"
        "Node 0, zone    DMA32      2      3      3      2      2      2      1      0      2      2    752 "
        "\n"
        "Node 0, zone   Normal  52291  53534  44414  25007   8238   3382   1208    597    381     62    851 "
        "\n";
    const std::int64_t hugePages = (1 + 2 * 3) + (2 + 2 * 752) + (62 + 2 * 851);
    EXPECT_EQ(freeHugeBlockBytes(info, 4096), hugePages * 2 * kMB);
    // With 64 KB pages a huge page is order 5.
    EXPECT_EQ(freeHugeBlockBytes("Node 0, zone Normal 9 9 9 9 9 1 1\n", 65536), (1 + 2) * 2 * kMB);
    // No line of counts, or none reaching a huge page, or a page size that cannot make one: unknown.
    for (const char* text : {"", "garbage\n", "Node 0, zone Normal 5 5 5\n"}) {
        EXPECT_EQ(freeHugeBlockBytes(text, 4096), -1) << text;
    }
    EXPECT_EQ(freeHugeBlockBytes(info, 3000), -1);
    EXPECT_EQ(freeHugeBlockBytes(info, 0), -1);
    // Counts far too long to hold, and orders far beyond any kernel's, are held to bounds
    // instead of overflowing.
    EXPECT_EQ(freeHugeBlockBytes("Node 0, zone Normal 0 0 0 0 0 0 0 0 0 99999999999999999999999999\n", 4096),
              (std::int64_t(1) << 24) * 2 * kMB);
    std::string many = "Node 0, zone Normal";
    for (int order = 0; order < 60; ++order) many += " 99999999999";
    EXPECT_EQ(freeHugeBlockBytes(many + "\n" + many + "\n", 4096), std::int64_t(1) << 60);
}

TEST(FreeHugeBlocks, MarkedOnlyWhereNoFirstWriteWaitsForCompaction) {
    const struct {
        const char* policy;
        std::size_t length;
        std::int64_t freeHuge;
        bool marked;
    } cases[] = {
        {"defer", 400 * kMB, -1, true},           // the kernel never stalls for it
        {"never", 400 * kMB, 0, true},            //
        {"madvise", 400 * kMB, 800 * kMB, true},  // free blocks for twice the length
        {"madvise", 400 * kMB, 799 * kMB, false},
        {"madvise", 400 * kMB, -1, false},  // buddy lists unreadable
        {"always", 8 * kMB, 16 * kMB, true},
        {"defer+madvise", 8 * kMB, 10 * kMB, false},
        {"", 8 * kMB, 1024 * kMB, true},  // policy unreadable: the free blocks decide
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markForHugePages(c.policy, c.length, c.freeHuge), c.marked)
            << c.policy << " " << c.length << " " << c.freeHuge;
    }
}

TEST(FreeHugeBlocks, LargeBlocksComeZeroedAndAligned) {
    std::size_t mapped = 0;
    const std::size_t bytes = std::size_t(6) << 20;
    auto* p = static_cast<unsigned char*>(acquireZeroedBlock(bytes, mapped));
    ASSERT_NE(p, nullptr);
    EXPECT_GE(mapped, bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 4096, 0u);
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < bytes; i += 4093) nonzero += p[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    std::memset(p, 7, bytes);
    releaseBlock(p, mapped);
}

}  // namespace
}  // namespace gm::platform
