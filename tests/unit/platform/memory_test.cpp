// Huge pages for grid storage: the free huge-page blocks read from the kernel's buddy lists, and
// when a block is marked for them. The memory limit of the process's control group.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/testutil.h"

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

// Control-group limits read from a copy of /proc and /sys in a temporary folder: each case
// writes the process's group line(s) and the limit files, by path below the copy's root.
TEST(CgroupMemoryLimit, ReadsVersionOneAndTwoWithTheirSwapAndTheGroupsAbove) {
    constexpr std::int64_t kGB = std::int64_t(1) << 30;
    constexpr std::int64_t kSwap = 2 * kGB;
    const std::string group = "/user.slice/job.scope";
    const std::string v1 = "sys/fs/cgroup/memory";
    const std::string v2 = "sys/fs/cgroup";
    const struct {
        const char* what;
        std::string cgroup;  // proc/self/cgroup; empty: no such file
        std::vector<std::pair<std::string, std::string>> files;
        std::int64_t limit;
    } cases[] = {
        {"v2 memory.max plus all swap where swap.max is absent",
         "0::" + group + "\n",
         {{v2 + group + "/memory.max", "1073741824\n"}},
         kGB + kSwap},
        {"v2 swap.max below the system's swap",
         "0::" + group + "\n",
         {{v2 + group + "/memory.max", "1073741824\n"}, {v2 + group + "/memory.swap.max", "1048576\n"}},
         kGB + (1 << 20)},
        {"v2 swap.max 0: no swap",
         "0::" + group + "\n",
         {{v2 + group + "/memory.max", "1073741824\n"}, {v2 + group + "/memory.swap.max", "0\n"}},
         kGB},
        {"v2 \"max\" everywhere: no limit",
         "0::" + group + "\n",
         {{v2 + group + "/memory.max", "max\n"}, {v2 + "/user.slice/memory.max", "max\n"}},
         -1},
        {"v2 limit on a group above",
         "0::" + group + "\n",
         {{v2 + group + "/memory.max", "max\n"},
          {v2 + "/user.slice/memory.max", "3221225472\n"},
          {v2 + "/user.slice/memory.swap.max", "0\n"}},
         3 * kGB},
        {"v2 inside a container: its own group seen as /",
         "0::/\n",
         {{v2 + "/memory.max", "536870912\n"}, {v2 + "/memory.swap.max", "0\n"}},
         kGB / 2},
        {"v2 in the unified folder of a hybrid layout",
         "0::" + group + "\n",
         {{v2 + "/unified" + group + "/memory.max", "1073741824\n"}},
         kGB + kSwap},
        {"v1 memory and swap accounted together",
         "4:memory:" + group + "\n0::/\n",
         {{v1 + group + "/memory.limit_in_bytes", "1073741824\n"},
          {v1 + group + "/memory.memsw.limit_in_bytes", "1610612736\n"}},
         kGB + kGB / 2},
        {"v1 memory limited, memory and swap not",
         "4:memory:" + group + "\n",
         {{v1 + group + "/memory.limit_in_bytes", "1073741824\n"},
          {v1 + group + "/memory.memsw.limit_in_bytes", "9223372036854771712\n"}},
         kGB + kSwap},
        {"v1 without swap accounting: the limit plus all swap",
         "9:cpu,cpuacct:/other\n4:memory:" + group + "\n",
         {{v1 + group + "/memory.limit_in_bytes", "1073741824\n"}},
         kGB + kSwap},
        {"v1 \"no limit\" (2^63 less a page) at every level",
         "4:memory:" + group + "\n",
         {{v1 + group + "/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"}},
         -1},
        {"v1 mounted under several controllers' names",
         "3:cpu,memory:" + group + "\n",
         {{"sys/fs/cgroup/cpu,memory" + group + "/memory.memsw.limit_in_bytes", "2147483648\n"}},
         2 * kGB},
        {"v1 and v2 both limit: the least",
         "4:memory:" + group + "\n0::" + group + "\n",
         {{v1 + group + "/memory.memsw.limit_in_bytes", "2147483648\n"},
          {v2 + "/unified" + group + "/memory.max", "536870912\n"}},
         2 * kGB},  // v2 gives half a gigabyte and all the swap
        {"group files absent", "0::" + group + "\n4:memory:" + group + "\n", {}, -1},
        {"no /proc/self/cgroup", "", {{v2 + "/memory.max", "1073741824\n"}}, -1},
        {"unreadable contents set no limit",
         "0::" + group + "\n",
         {{v2 + group + "/memory.max", "lots\n"}, {v2 + "/user.slice/memory.max", "\n"}},
         -1},
        {"a line without the group path is skipped", "garbage\n4:memory\n", {}, -1},
    };
    for (const auto& c : cases) {
        gmtest::TempDir root;
        std::filesystem::create_directories(root.path() / "proc/self");
        std::filesystem::create_directories(root.path() / "sys");
        if (!c.cgroup.empty()) gmtest::writeFile(root.file("proc/self/cgroup"), c.cgroup);
        for (const auto& [path, text] : c.files) {
            const std::filesystem::path file = root.path() / path;
            std::filesystem::create_directories(file.parent_path());
            gmtest::writeFile(file.string(), text);
        }
        EXPECT_EQ(cgroupMemoryLimitBytes(root.file("proc"), root.file("sys"), kSwap), c.limit) << c.what;
    }
}

}  // namespace
}  // namespace gm::platform
