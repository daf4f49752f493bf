// Passes split over the cores: every item once, in contiguous pieces; large reads split into
// parallel pieces give the same bytes and counts as one read.
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/testutil.h"

namespace gm::platform {
namespace {

struct Workers {
    explicit Workers(int n) { setWorkerCount(n); }
    ~Workers() { setWorkerCount(0); }
};

TEST(ParallelRanges, EveryItemOnceInContiguousPieces) {
    for (int workers : {1, 2, 3, 8}) {
        Workers w(workers);
        for (int64_t n : {int64_t(0), int64_t(1), int64_t(7), int64_t(1000), int64_t(1001)}) {
            std::vector<std::atomic<int>> seen(static_cast<size_t>(n));
            std::atomic<int> pieces{0};
            parallelRanges(n, 10, [&](int64_t b, int64_t e) {
                EXPECT_LT(b, e);
                ++pieces;
                for (int64_t i = b; i < e; ++i) ++seen[size_t(i)];
            });
            for (int64_t i = 0; i < n; ++i) EXPECT_EQ(seen[size_t(i)].load(), 1) << workers << " " << n;
            EXPECT_LE(pieces.load(), std::max(workers, 1));
            if (n < 20) {
                EXPECT_LE(pieces.load(), 1);
            }
        }
    }
}

TEST(ParallelChunks, EveryItemOnceInPiecesOfTheChunkSize) {
    for (int workers : {1, 2, 3, 8}) {
        Workers w(workers);
        for (int64_t n : {int64_t(0), int64_t(1), int64_t(7), int64_t(1000), int64_t(1001)}) {
            std::vector<std::atomic<int>> seen(static_cast<size_t>(n));
            std::atomic<int> pieces{0};
            parallelChunks(n, 10, [&](int64_t b, int64_t e) {
                EXPECT_LT(b, e);
                // Pieces start on a chunk boundary and only the last is short (one piece on
                // one worker).
                if (workers > 1 && n > 10) {
                    EXPECT_EQ(b % 10, 0);
                    EXPECT_TRUE(e - b == 10 || e == n) << b << " " << e;
                }
                ++pieces;
                for (int64_t i = b; i < e; ++i) ++seen[size_t(i)];
            });
            for (int64_t i = 0; i < n; ++i) EXPECT_EQ(seen[size_t(i)].load(), 1) << workers << " " << n;
            if (workers > 1) {
                EXPECT_EQ(pieces.load(), (n + 9) / 10);
            }
        }
    }
}

TEST(ParallelRanges, LargeReadsGiveTheSameBytesOnAnyNumberOfCores) {
    gmtest::TempDir dir;
    const std::string path = dir.file("big.bin");
    std::string bytes(size_t(40) << 20, '\0');  // 40 MB: three pieces of 16 MB
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 13);
    gmtest::writeFile(path, bytes);
    for (int workers : {1, 3, 8}) {
        Workers w(workers);
        FileUnit f;
        ASSERT_TRUE(f.open(path, FileOpenSpec{.binary = true}));
        std::vector<char> got(bytes.size() + 1000, 'x');
        f.seek(100);
        // Past the end: the count is what the file holds after the position.
        EXPECT_EQ(f.readBlock(got.data(), got.size()), bytes.size() - 100);
        EXPECT_EQ(std::memcmp(got.data(), bytes.data() + 100, bytes.size() - 100), 0);
        EXPECT_EQ(got[bytes.size() - 100], 'x');
        EXPECT_TRUE(f.atEnd());
        f.close();
    }
}

}  // namespace
}  // namespace gm::platform
