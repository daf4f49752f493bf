// Passes split over the cores: every item once, in contiguous pieces; large reads split into
// parallel pieces give the same bytes and counts as one read; an exception thrown by a piece on
// any thread leaves the pass on the calling thread; pieces whose threads cannot be started run
// on the calling thread; the stacks of a pass's threads go back when it ends.
#include "platform/parallel.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "support/child_run.h"
#include "support/fixtures.h"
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

enum class Pass { ranges, chunks, beside };

// Runs fn over [0, n) in pieces of 10 items through the pass.
template <class F>
void runPass(Pass pass, int64_t n, F&& fn) {
    switch (pass) {
        case Pass::ranges: parallelRanges(n, 10, fn); break;
        case Pass::chunks: parallelChunks(n, 10, fn); break;
        case Pass::beside: parallelRangesBeside(n, 10, fn, [] {}); break;
    }
}

// A piece that cannot have its memory, on the calling thread or another: the std::bad_alloc
// leaves the pass on the calling thread once the other threads have ended (one leaving a thread
// would end the process, as would a thread left unjoined when the calling thread's own piece
// throws).
TEST(ParallelPasses, AnExceptionInAPieceIsThrownOnTheCallingThread) {
    for (Pass pass : {Pass::ranges, Pass::chunks, Pass::beside}) {
        for (int workers : {1, 3, 8}) {
            for (int64_t failing : {int64_t(0), int64_t(500), int64_t(999)}) {
                SCOPED_TRACE(std::to_string(int(pass)) + " " + std::to_string(workers) + " " +
                             std::to_string(failing));
                Workers w(workers);
                std::atomic<int64_t> done{0};
                EXPECT_THROW(runPass(pass, 1000,
                                     [&](int64_t b, int64_t e) {
                                         for (int64_t i = b; i < e; ++i) {
                                             if (i == failing) throw std::bad_alloc();
                                             ++done;
                                         }
                                     }),
                             std::bad_alloc);
                EXPECT_LT(done.load(), 1000);
            }
        }
    }
    // What the calling thread's own work throws beside the pieces leaves once they have ended.
    Workers w(4);
    std::atomic<int64_t> done{0};
    EXPECT_THROW(parallelRangesBeside(
                     1000, 10, [&](int64_t b, int64_t e) { done += e - b; },
                     [] { throw std::runtime_error("meanwhile"); }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 1000);
}

// With no address space left for a thread's stack, the pieces of the threads that cannot be
// started are run by the calling thread: every item once, and no end of the process.
TEST(ParallelPasses, PiecesOfThreadsThatCannotStartRunOnTheCallingThread) {
    if (gmtest::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer does not run under an address-space limit";
    const gmtest::RunResult r = gmtest::runInChild([] {
        setWorkerCount(64);
        constexpr int64_t n = 6400;
        std::vector<std::atomic<int>> seen(n);
        const std::thread::id caller = std::this_thread::get_id();
        std::string report;
        // The address space in use now and 256 KiB more: no new thread stack fits, only the stacks
        // of earlier threads that the C library keeps for reuse.
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 10);
        const rlimit limit{room, room};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
        for (Pass pass : {Pass::ranges, Pass::chunks, Pass::beside}) {
            std::atomic<int> onCaller{0};
            runPass(pass, n, [&](int64_t b, int64_t e) {
                if (std::this_thread::get_id() == caller) ++onCaller;
                for (int64_t i = b; i < e; ++i) ++seen[std::size_t(i)];
            });
            // (How chunks fall between the calling thread and threads that did start is a race.)
            if (pass != Pass::chunks) report += onCaller.load() > 1 ? " several" : " one or none";
        }
        int once = 0;
        for (const std::atomic<int>& s : seen) once += s.load() == 3 ? 1 : 0;
        console().line("items seen three times: " + std::to_string(once) +
                       "; pieces on the calling thread:" + report);
    });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "items seen three times: 6400; pieces on the calling thread: several several\n");
}

// The stacks of a pass's threads go back to the system when the pass ends (glibc's own would stay
// mapped, 8 MB a thread as a rule, for threads to come), so that after a pass on eight threads
// the process maps what it mapped before.
TEST(ParallelPasses, TheStacksOfItsThreadsGoBackWhenAPassEnds) {
    const gmtest::RunResult r = gmtest::runInChild([] {
        setWorkerCount(8);
        auto mappedPages = [] {
            long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            return pages;
        };
        const long before = mappedPages();
        std::atomic<int> pieces{0};
        parallelRanges(8000, 1, [&](int64_t, int64_t) { ++pieces; });
        const long grown = (mappedPages() - before) * ::sysconf(_SC_PAGESIZE);
        console().line(std::to_string(pieces.load()) + " pieces; " +
                       (before > 0 && grown < (long(1) << 20)
                            ? "the stacks given back"
                            : "grown by " + std::to_string(grown >> 10) + " KB"));
    });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "8 pieces; the stacks given back\n");
}

}  // namespace
}  // namespace gm::platform
