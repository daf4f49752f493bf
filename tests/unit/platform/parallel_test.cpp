// Passes split over the cores: every item once, in contiguous pieces; large reads split into
// parallel pieces give the same bytes and counts as one read; an exception thrown by a piece on
// any thread leaves the pass on the calling thread; pieces whose threads cannot be started run
// on the calling thread; the stacks of a pass's threads go back when it ends.
#include "platform/parallel.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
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
            parallelRanges(n, 10, kNoScratch, [&](int64_t b, int64_t e) {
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
            parallelChunks(n, 10, kNoScratch, [&](int64_t b, int64_t e) {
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
        case Pass::ranges: parallelRanges(n, 10, kNoScratch, fn); break;
        case Pass::chunks: parallelChunks(n, 10, kNoScratch, fn); break;
        case Pass::beside: parallelRangesBeside(n, 10, kNoScratch, fn, [] {}); break;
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
                     1000, 10, kNoScratch, [&](int64_t b, int64_t e) { done += e - b; },
                     [] { throw std::runtime_error("meanwhile"); }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 1000);
}

// With no address space left for a thread's stack, the pieces of the threads that cannot be
// started are run by the calling thread: every item once, and no end of the process. Read, the
// limit leaves room for no thread and none is tried; not read, every thread is tried and refused
// its stack by the system.
TEST(ParallelPasses, PiecesOfThreadsThatCannotStartRunOnTheCallingThread) {
    if (gmtest::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer does not run under an address-space limit";
    const gmtest::RunResult r = gmtest::runInChild([] {
        setWorkerCount(64);
        constexpr int64_t n = 6400;
        std::vector<std::atomic<int>> seen(n);
        const std::thread::id caller = std::this_thread::get_id();
        std::string report;
        report.reserve(1000);
        // The address space in use now and 256 KiB more: no new thread stack fits.
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 10);
        const rlimit limit{room, room};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
        for (bool read : {true, false}) {
            setPassesReadLimits(read);
            report += read ? "read:" : "; not read:";
            for (Pass pass : {Pass::ranges, Pass::chunks, Pass::beside}) {
                std::atomic<int> onCaller{0};
                std::atomic<int> elsewhere{0};
                runPass(pass, n, [&](int64_t b, int64_t e) {
                    ++(std::this_thread::get_id() == caller ? onCaller : elsewhere);
                    for (int64_t i = b; i < e; ++i) ++seen[std::size_t(i)];
                });
                report += " " + std::to_string(onCaller.load()) + "/" + std::to_string(elsewhere.load());
            }
        }
        setPassesReadLimits(true);
        int once = 0;
        for (const std::atomic<int>& s : seen) once += s.load() == 6 ? 1 : 0;
        console().line("items seen six times: " + std::to_string(once) +
                       "; pieces on the calling thread/elsewhere: " + report);
    });
    EXPECT_EQ(r.status, 0) << r.out;
    // Every piece on the calling thread: 64 of 640 items each, or the 640 chunks of 10.
    EXPECT_EQ(r.out,
              "items seen six times: 6400; pieces on the calling thread/elsewhere: read: 64/0 640/0 "
              "64/0; not read: 64/0 640/0 64/0\n");
}

// Where no limit is set, a pass starts a thread for every processor it may use, beside the calling
// one: each of its pieces runs on a thread of its own.
TEST(ParallelPasses, WithoutALimitAPassStartsOneThreadPerProcessor) {
    const gmtest::RunResult r = gmtest::runInChild([] {
        for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
            rlimit limit{};
            if (::getrlimit(resource, &limit) != 0 || limit.rlim_max != RLIM_INFINITY) std::_Exit(3);
            limit.rlim_cur = RLIM_INFINITY;
            if (::setrlimit(resource, &limit) != 0) std::_Exit(3);
        }
        std::string report;
        for (const int workers : {0, 8}) {
            setWorkerCount(workers);
            const int processors = workerCount();
            for (Pass pass : {Pass::ranges, Pass::beside}) {
                std::vector<std::thread::id> ids(static_cast<std::size_t>(processors));
                runPass(pass, int64_t(processors) * 10,
                        [&](int64_t b, int64_t) { ids[std::size_t(b / 10)] = std::this_thread::get_id(); });
                std::sort(ids.begin(), ids.end());
                const auto threads = std::unique(ids.begin(), ids.end()) - ids.begin();
                report += threads == processors ? " each" : " " + std::to_string(threads) + " threads";
            }
        }
        setWorkerCount(0);
        console().line("a thread for each piece:" + report);
    });
    if (r.status == 3) GTEST_SKIP() << "an address-space or data limit that cannot be lifted";
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "a thread for each piece: each each each each\n");
}

// A thread's room is made from a byte count by name only: no integer passes for it, nor it for an
// integer; the room of scratch too large to count is the largest size_t, not a wrapped sum.
static_assert(!std::is_convertible_v<std::size_t, ThreadRoom>);
static_assert(!std::is_constructible_v<ThreadRoom, int>);
static_assert(!std::is_convertible_v<ThreadRoom, std::size_t>);
static_assert(ThreadRoom::ofItems(3, 8).bytes() == 24);
static_assert((ThreadRoom::ofItems(SIZE_MAX / 2, 3) + ThreadRoom(std::size_t(1))).bytes() == SIZE_MAX);
static_assert((ThreadRoom(SIZE_MAX - 1) + ThreadRoom(std::size_t(2))).bytes() == SIZE_MAX);

// Under a limit, a pass whose threads each take room of their own starts fewer threads than one
// whose threads take none, only as many as the room left holds with the calling thread's own, and
// never fewer at a higher limit; where no limit is set, every thread wanted.
TEST(ParallelPasses, ThreadsWithinALimitLeaveRoomForWhatEachTakes) {
    if (gmtest::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front: no limit above it leaves room";
    const gmtest::RunResult r = gmtest::runInChild([] {
        constexpr ThreadRoom kRoom{std::size_t(16) << 20};
        std::string report = threadsWithinLimit(64, kRoom) == 64 ? "no limit: all" : "no limit: some";
        std::int64_t mapped = 0, left = 0;
        if (roomToMap(mapped, left)) std::_Exit(3);
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            long pages = 0;
            if (std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(3);
            std::fclose(statm);
            mapped = std::int64_t(pages) * ::sysconf(_SC_PAGESIZE);
        }
        std::int64_t before = 0;
        bool fewer = true, fits = true, risen = true, none = false, some = false;
        for (std::int64_t extra = 0; extra <= (std::int64_t(512) << 20); extra += std::int64_t(4) << 20) {
            const rlimit limit{rlim_t(mapped + (std::int64_t(16) << 20) + extra), RLIM_INFINITY};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
            std::int64_t now = 0;
            if (!roomToMap(now, left)) std::_Exit(3);
            const std::int64_t withRoom = threadsWithinLimit(64, kRoom);
            const std::int64_t without = threadsWithinLimit(64);
            fewer &= withRoom < without || without == 0;
            fits &= (withRoom + 1) * std::int64_t(kRoom.bytes()) + withRoom * std::int64_t(kPassStackBytes) <=
                    left;
            risen &= withRoom >= before;
            none |= withRoom == 0;
            some |= withRoom > 1;
            before = withRoom;
        }
        report += std::string(fewer ? "; fewer" : "; not fewer") + (fits ? ", fits" : ", does not fit") +
                  (risen ? ", never fewer higher" : ", fewer higher") +
                  (none && some ? ", none to several" : "");
        console().line(report);
    });
    if (r.status == 3) GTEST_SKIP() << "a limit set or the address space unreadable";
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "no limit: all; fewer, fits, never fewer higher, none to several\n");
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
        parallelRanges(8000, 1, kNoScratch, [&](int64_t, int64_t) { ++pieces; });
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
