#include "search/threads.h"

#include <gtest/gtest.h>

#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "search/aged_store.h"
#include "search/bench.h"
#include "search/root.h"
#include "search/search_test_util.h"
#include "search/tt.h"

namespace quendrel {
namespace {

using testing::contextFor;

constexpr int32_t ThreadCounts[] = {2, 4, 8};

// The signature of "quendrel bench" at its defaults (facts.txt): one thread
// must search exactly the tree it searched before there were helpers.
constexpr uint64_t BenchSignature = QUENDREL_BENCH_SIGNATURE;

TEST(ThreadedSearch, OneThreadKeepsTheBenchSignature) {
#ifdef QUENDREL_CONSISTENCY_CHECKS
    GTEST_SKIP() << "the release run checks the signature; with every move verified the bench takes minutes";
#endif
    ThreadPool pool;
    auto ctx = std::make_unique<testing::TestContext>();
    uint64_t total = 0;
    for (int32_t i = 0; i < BenchPositionCount; ++i) {
        total += benchPosition(pool, *ctx, benchPositions[i], DefaultBenchDepth).nodes;
    }
    EXPECT_EQ(total, BenchSignature);
}

// "go nodes" counts the nodes of every thread: together they search the
// limit, however many threads there are (here more than the machine has
// processors too), and however little of it the main thread gets to search
// itself. One thread searches exactly the limit, as it always has.
TEST(ThreadedSearch, NodeLimitIsTheTotalOfEveryThread) {
    ThreadPool pool;
    struct Case {
        uint64_t limit;
        int32_t threads;
    };
    const Case cases[] = {{50000, 1}, {50000, 2}, {50000, 4}, {50000, 8}, {200000, 32}, {50, 8}, {5, 32}};
    for (const Case& c : cases) {
        auto ctx = contextFor(StartFen);
        ctx->searchLimits.nodes = c.limit;
        const Move m = searchWithThreads(pool, *ctx, c.threads);
        EXPECT_TRUE(testing::isLegalMove(ctx->position, m));
        const uint64_t mainNodes = ctx->searchNodes + ctx->quiesceNodes;
        const uint64_t total = mainNodes + (c.threads > 1 ? helperNodes(pool) : 0);
        EXPECT_EQ(total, c.limit) << c.threads << " threads";
        EXPECT_EQ(ctx->searchLimits.nodes, c.limit) << "the limits are not changed by the search";
    }
    EXPECT_EQ(prepareThreads(pool, 1), 1);
}

// A clear that finds the epochs run out zeroes the table, each thread its
// share.
TEST(ThreadedSearch, EveryThreadZeroesItsShareOfTheTable) {
    ThreadPool pool;
    TranspositionTable table;
    ASSERT_TRUE(resizeHash(table, 1));
    const size_t slots = hashBytes(table) / sizeof(HashSlot);
    for (const int32_t threads : {3, 8}) {
        ASSERT_EQ(prepareThreads(pool, threads), threads);
        table.epoch = 255;
        for (size_t i = 0; i < slots; ++i) {
            saveSlot(table, table.slots[i], HashEntry{i + 1, 1, 1, 1, Exact});
        }
        clearHashWithThreads(pool, table);
        size_t left = 0;
        for (size_t i = 0; i < slots; ++i) {
            const HashSlot& s = table.slots[i];
            if (s.keyWord != 0 || s.dataWord != 0) ++left;
        }
        EXPECT_EQ(left, 0u) << threads << " threads";
        EXPECT_EQ(table.epoch, 0) << threads << " threads";
    }
    EXPECT_EQ(prepareThreads(pool, 1), 1);
}

// A new table is cleared by mapping its pages, each thread its share: every
// page is in memory afterwards, so the first search does not fault on them.
TEST(ThreadedSearch, EveryThreadMapsItsShareOfANewTable) {
    ThreadPool pool;
    TranspositionTable table;
    const auto pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (const int32_t threads : {1, 3, 8}) {
        ASSERT_EQ(prepareThreads(pool, threads), threads);
        ASSERT_TRUE(resizeHash(table, 16));
        ASSERT_TRUE(hashNeedsClearing(table));
        clearHashWithThreads(pool, table);
        EXPECT_FALSE(hashNeedsClearing(table)) << threads << " threads";
        std::vector<unsigned char> pages(table.block.bytes / pageBytes);
        ASSERT_EQ(mincore(table.block.base, table.block.bytes, pages.data()), 0);
        size_t missing = 0;
        for (const unsigned char page : pages) missing += (page & 1) == 0;
        EXPECT_EQ(missing, 0u) << threads << " threads";
        EXPECT_EQ(hashFullAt(table, 0), 0) << threads << " threads";
    }
    EXPECT_EQ(prepareThreads(pool, 1), 1);
}

}  // namespace
}  // namespace quendrel
