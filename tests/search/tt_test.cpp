#include "search/tt.h"
#include "search/aged_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace quendrel {
namespace {

struct SizeCase {
    int32_t megabytes;
    int32_t log2Bytes;
    uint64_t indexMask;
};

// The size arithmetic runs in 64 bits, so the largest "Hash" value works too
// (checked without allocating 8 GB).
TEST(HashSize, RoundsUpToPowerOfTwo) {
    const SizeCase cases[] = {
        {1, 20, 0xfffc},         {32, 25, 0x1ffffc},    {33, 26, 0x3ffffc},
        {100, 27, 0x7ffffc},     {8192, 33, 0x1ffffffc}, {0, 20, 0xfffc},  // below the range: clamped
        {100000, 33, 0x1ffffffc},                                         // above the range: clamped
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(hashLog2ForMegabytes(c.megabytes), c.log2Bytes) << c.megabytes << " MB";
        EXPECT_EQ(indexMaskForLog2(c.log2Bytes), c.indexMask) << c.megabytes << " MB";
    }
}

class HashTable : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(resizeHash(table, 1)); }

    // Keys that share one bucket: equal low bits, different high bits.
    static uint64_t keyInBucket(int32_t n) { return 0x40 + (uint64_t(n + 1) << 40); }
    HashSlot& rawSlot(int32_t i) { return table.slots[(keyInBucket(0) & table.indexMask) + i]; }
    HashEntry slot(int32_t i) { return loadSlot(table, rawSlot(i)); }
    void put(int32_t i, uint64_t key, int32_t score, Move move, uint8_t depth, uint8_t age) {
        saveSlot(table, rawSlot(i), HashEntry{key, score, move, depth, static_cast<uint8_t>(Exact | (age << 3))});
    }
    void store(uint64_t key, int32_t score, Move move, int32_t depth, uint8_t bound, uint8_t age) {
        storeAged(table, key, score, move, depth, bound, age);
    }
    // The table's copy of the key's slot; nullopt on a miss.
    std::optional<HashEntry> probe(uint64_t key) const {
        HashEntry e;
        if (!probeHash(table, key, e)) return std::nullopt;
        return e;
    }
    static constexpr uint8_t Age = 5;

    TranspositionTable table;
};

TEST_F(HashTable, ResizeGivesZeroedAlignedTable) {
    EXPECT_EQ(table.log2Bytes, 20);
    EXPECT_EQ(table.indexMask, 0xfffcu);
    const auto entries = reinterpret_cast<uintptr_t>(table.slots);
    EXPECT_EQ(entries % 64, 0u);  // one bucket, one cache line
    EXPECT_GE(table.block.bytes, hashBytes(table));
    store(keyInBucket(0), 1, 2, 3, Exact, Age);
    ASSERT_TRUE(resizeHash(table, 2));
    EXPECT_EQ(table.log2Bytes, 21);
    EXPECT_FALSE(probe(keyInBucket(0)));
}

// A new table needs clearing (its pages are not mapped yet), a cleared one
// does not until something is stored: a new game on an untouched table has
// nothing to do.
TEST_F(HashTable, ClearingIsNeededAfterAResizeOrAStore) {
    EXPECT_TRUE(hashNeedsClearing(table));
    clearHash(table);
    EXPECT_FALSE(hashNeedsClearing(table));
    store(keyInBucket(0), 1, 2, 3, Exact, Age);
    EXPECT_TRUE(hashNeedsClearing(table));
    clearHash(table);
    EXPECT_FALSE(hashNeedsClearing(table));
    EXPECT_FALSE(probe(keyInBucket(0)));
    ASSERT_TRUE(resizeHash(table, 2));
    EXPECT_TRUE(hashNeedsClearing(table));
}

TEST_F(HashTable, ProbeReadsBackStore) {
    // The score field is narrower than the score: both signs and both ends
    // of the range come back whole.
    for (const int32_t score : {-StoredScoreLimit + 1, -1, StoredScoreLimit - 1, 2 * MateScore}) {
        store(keyInBucket(2), score, 1, 1, Exact, Age);
        EXPECT_EQ(probe(keyInBucket(2))->score, score);
    }
    store(keyInBucket(0), -999998, 0x1234, 7, LowerBound, Age);
    const auto e = probe(keyInBucket(0));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->score, -999998);  // mate scores are stored unchanged
    EXPECT_EQ(e->move, 0x1234);
    EXPECT_EQ(e->depth, 7);
    EXPECT_EQ(entryBound(*e), LowerBound);
    EXPECT_EQ(entryAge(*e), Age);
    EXPECT_FALSE(probe(keyInBucket(1)));
    clearHash(table);
    EXPECT_FALSE(probe(keyInBucket(0)));
    // A cleared table written again needs clearing again.
    store(keyInBucket(1), 5, 0x0321, 2, Exact, Age);
    clearHash(table);
    EXPECT_FALSE(probe(keyInBucket(1)));
}

// Two threads writing one slot at once can leave the key word of one write
// beside the data word of the other: neither key may find that mix.
TEST_F(HashTable, TornSlotReadsAsMiss) {
    put(0, keyInBucket(0), 100, 0x0111, 6, Age);
    const uint64_t firstKeyWord = rawSlot(0).keyWord;
    put(0, keyInBucket(1), -50, 0x0222, 9, Age);
    ASSERT_TRUE(probe(keyInBucket(1)));
    rawSlot(0).keyWord = firstKeyWord;
    EXPECT_FALSE(probe(keyInBucket(0)));
    EXPECT_FALSE(probe(keyInBucket(1)));
}

TEST_F(HashTable, KeyZeroFindsAZeroSlot) {
    const auto e = probe(0);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->move, NoMove);
    EXPECT_EQ(entryBound(*e), 0);
}

TEST_F(HashTable, FullBucketReplacesShallowestIfNotDeeper) {
    const int32_t depths[] = {5, 3, 3, 7};
    for (int32_t i = 0; i < 4; ++i) store(keyInBucket(i), i, Move(i + 1), depths[i], Exact, Age);

    store(keyInBucket(9), 99, 99, 2, Exact, Age);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(slot(i).key, keyInBucket(i)) << "slot " << i;
    EXPECT_FALSE(probe(keyInBucket(9)));

    store(keyInBucket(9), 99, 99, 3, Exact, Age);
    EXPECT_EQ(slot(1).key, keyInBucket(9));  // the first of the two shallowest
    EXPECT_EQ(slot(2).key, keyInBucket(2));
}

TEST_F(HashTable, SameKeyKeepsMoveWhenNewOneIsNone) {
    store(keyInBucket(0), 10, 0x0abc, 9, LowerBound, Age);
    store(keyInBucket(0), 20, NoMove, 2, UpperBound, Age);  // shallower still replaces
    const auto e = probe(keyInBucket(0));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->move, 0x0abc);
    EXPECT_EQ(e->score, 20);
    EXPECT_EQ(e->depth, 2);
    EXPECT_EQ(entryBound(*e), UpperBound);
    store(keyInBucket(0), 30, 0x0def, 1, Exact, Age);
    EXPECT_EQ(probe(keyInBucket(0))->move, 0x0def);
}

TEST_F(HashTable, EarlierSearchSlotTakenBeforeSameKeyFurtherOn) {
    put(0, keyInBucket(0), 1, 1, 20, Age - 1);  // an earlier search
    put(1, keyInBucket(1), 2, 2, 20, Age);
    put(2, keyInBucket(2), 3, 3, 20, Age);

    store(keyInBucket(2), 33, 0, 4, Exact, Age);
    EXPECT_EQ(slot(0).key, keyInBucket(2));
    EXPECT_EQ(slot(0).move, NoMove);  // a full overwrite takes move 0 as it is
    EXPECT_EQ(slot(2).score, 3);      // the older copy stays
    EXPECT_EQ(probe(keyInBucket(2))->score, 33);  // found in slot 0, ahead of the old copy
}

// An empty slot is an all-zero one, or one a clear left behind in an earlier
// epoch: the two must be read, replaced and sampled alike, or a search after
// "ucinewgame" would not be the search of a fresh engine.
TEST_F(HashTable, ZeroSlotsBelongToAgeZero) {
    for (const bool cleared : {false, true}) {
        // A bucket filled by a search of age 0 and one of age 1, then cleared.
        const auto empty = [&] {
            ASSERT_TRUE(resizeHash(table, 1));
            if (!cleared) return;
            for (int32_t i = 0; i < 4; ++i) put(i, keyInBucket(i), 100 + i, Move(i + 1), 30, i % 2);
            clearHash(table);
        };
        empty();
        for (int32_t i = 0; i < 4; ++i) {
            const HashEntry e = slot(i);
            EXPECT_EQ(e.key | uint64_t(e.score) | e.move | e.depth | e.flags, 0u) << cleared << " slot " << i;
            EXPECT_FALSE(probe(keyInBucket(i))) << cleared << " slot " << i;
        }
        EXPECT_EQ(hashFullAt(table, 0), 0) << cleared;
        EXPECT_EQ(hashFullAt(table, 1), 0) << cleared;
        const auto zero = probe(0);
        ASSERT_TRUE(zero) << cleared;
        EXPECT_EQ(zero->depth | zero->flags | zero->move, 0) << cleared;

        // In a search of age 0 an empty slot counts as this search's, depth
        // 0: the first shallowest slot, slot 0, is given up.
        store(keyInBucket(4), 1, 1, 0, Exact, 0);
        store(keyInBucket(5), 2, 2, 0, Exact, 0);
        EXPECT_EQ(slot(0).key, keyInBucket(5)) << cleared;
        EXPECT_FALSE(probe(keyInBucket(4))) << cleared;

        // In any other search an empty slot is taken at once.
        empty();
        store(keyInBucket(4), 1, 1, 0, Exact, 1);
        store(keyInBucket(5), 2, 2, 0, Exact, 1);
        EXPECT_EQ(slot(0).key, keyInBucket(4)) << cleared;
        EXPECT_EQ(slot(1).key, keyInBucket(5)) << cleared;
    }
}

// A clear only moves the epoch on; when the 8-bit epoch would come round to
// a value still stamped on old slots, the table is zeroed instead. A slot
// stored once and never replaced must stay gone through every clear.
TEST_F(HashTable, NoClearedSlotComesBackWhenTheEpochsRunOut) {
    put(0, keyInBucket(0), 7, 7, 7, Age);
    bool zeroed = false;
    for (int32_t n = 0; n < 600; ++n) {
        clearHash(table);
        EXPECT_FALSE(hashNeedsClearing(table));
        ASSERT_FALSE(probe(keyInBucket(0))) << "after " << n + 1 << " clears";
        zeroed = zeroed || (rawSlot(0).keyWord == 0 && rawSlot(0).dataWord == 0);
        store(keyInBucket(0) + BucketSlots, 1, 1, 1, Exact, Age);  // the next bucket
    }
    EXPECT_TRUE(zeroed);
}

TEST_F(HashTable, DepthClampedToField) {
    store(keyInBucket(0), 0, 1, 300, Exact, Age);
    EXPECT_EQ(probe(keyInBucket(0))->depth, 255);
    store(keyInBucket(1), 0, 1, -3, Exact, Age);
    EXPECT_EQ(probe(keyInBucket(1))->depth, 0);
}

// The start-up table is mapped by a thread of its own while the engine
// answers; whatever the engine does next with the table must either wait for
// that thread or, as a search's stores do, go in beside it without a race
// (ThreadSanitizer watches these). Each step comes at once after the mapping
// starts, while it most likely still runs.
TEST(ThreadedHashMapping, EveryUseOfTheTableWaitsOrCutsItShort) {
    constexpr int32_t Megabytes = 64;
    TranspositionTable table;
    // A resize gives the old block back: the mapping stops before it does,
    // and the new table is whole and empty.
    ASSERT_TRUE(resizeHash(table, Megabytes));
    mapHashInBackground(table);
    ASSERT_TRUE(resizeHash(table, Megabytes / 2));
    EXPECT_EQ(hashBytes(table), size_t{Megabytes / 2} << 20);
    EXPECT_TRUE(hashNeedsClearing(table));  // the new block is not mapped
    HashEntry e;
    EXPECT_FALSE(probeHash(table, 0x1234567890ull, e));

    // A clear waits for the mapping, which leaves nothing to do.
    mapHashInBackground(table);
    EXPECT_FALSE(hashNeedsClearing(table));
    clearHash(table);

    // A search stores into the table while it is being mapped: nothing it
    // stores is lost to the mapping, and the table then needs a clear.
    ASSERT_TRUE(resizeHash(table, Megabytes));
    mapHashInBackground(table);
    startSearchAge(table);
    constexpr uint64_t Keys = 4096;
    for (uint64_t i = 1; i <= Keys; ++i) storeHash(table, i * 0x9e3779b97f4a7c15ull, 42, 0x0123, 5, Exact);
    finishHashMapping(table);
    for (uint64_t i = 1; i <= Keys; ++i) {
        ASSERT_TRUE(probeHash(table, i * 0x9e3779b97f4a7c15ull, e)) << i;
        EXPECT_EQ(e.score, 42);
        EXPECT_EQ(e.move, 0x0123);
    }
    EXPECT_TRUE(hashNeedsClearing(table));

    // A resident table needs no second mapping: nothing is started.
    clearHash(table);
    mapHashInBackground(table);
    EXPECT_FALSE(hashNeedsClearing(table));

    // A table that goes (an engine ended) stops its mapping before it gives
    // its block back.
    auto leaving = std::make_unique<TranspositionTable>();
    ASSERT_TRUE(resizeHash(*leaving, Megabytes));
    mapHashInBackground(*leaving);
    leaving.reset();
}

}  // namespace
}  // namespace quendrel
