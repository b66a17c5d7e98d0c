#include "search/tt.h"
#include "search/aged_store.h"

#include <gtest/gtest.h>

#include <cstdint>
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
    void SetUp() override { ASSERT_TRUE(resizeHash(1)); }

    // Keys that share one bucket: equal low bits, different high bits.
    static uint64_t keyInBucket(int32_t n) { return 0x40 + (uint64_t(n + 1) << 40); }
    static HashSlot& rawSlot(int32_t i) {
        return transpositionTable.slots[(keyInBucket(0) & transpositionTable.indexMask) + i];
    }
    static HashEntry slot(int32_t i) { return loadSlot(rawSlot(i)); }
    static void put(int32_t i, uint64_t key, int32_t score, Move move, uint8_t depth, uint8_t age) {
        saveSlot(rawSlot(i), HashEntry{key, score, move, depth, static_cast<uint8_t>(Exact | (age << 3))});
    }
    // The table's copy of the key's slot; nullopt on a miss.
    static std::optional<HashEntry> probe(uint64_t key) {
        HashEntry e;
        if (!probeHash(key, e)) return std::nullopt;
        return e;
    }
    static constexpr uint8_t Age = 5;
};

TEST_F(HashTable, ResizeGivesZeroedAlignedTable) {
    EXPECT_EQ(transpositionTable.log2Bytes, 20);
    EXPECT_EQ(transpositionTable.indexMask, 0xfffcu);
    const auto entries = reinterpret_cast<uintptr_t>(transpositionTable.slots);
    EXPECT_EQ(entries % 64, 0u);  // one bucket, one cache line
    EXPECT_GE(transpositionTable.block.bytes, hashBytes());
    storeAged(keyInBucket(0), 1, 2, 3, Exact, Age);
    ASSERT_TRUE(resizeHash(2));
    EXPECT_EQ(transpositionTable.log2Bytes, 21);
    EXPECT_FALSE(probe(keyInBucket(0)));
}

// A new table needs clearing (its pages are not mapped yet), a cleared one
// does not until something is stored: a new game on an untouched table has
// nothing to do.
TEST_F(HashTable, ClearingIsNeededAfterAResizeOrAStore) {
    EXPECT_TRUE(hashNeedsClearing());
    clearHash();
    EXPECT_FALSE(hashNeedsClearing());
    storeAged(keyInBucket(0), 1, 2, 3, Exact, Age);
    EXPECT_TRUE(hashNeedsClearing());
    clearHash();
    EXPECT_FALSE(hashNeedsClearing());
    EXPECT_FALSE(probe(keyInBucket(0)));
    ASSERT_TRUE(resizeHash(2));
    EXPECT_TRUE(hashNeedsClearing());
}

TEST_F(HashTable, ProbeReadsBackStore) {
    // The score field is narrower than the score: both signs and both ends
    // of the range come back whole.
    for (const int32_t score : {-StoredScoreLimit + 1, -1, StoredScoreLimit - 1, 2 * MateScore}) {
        storeAged(keyInBucket(2), score, 1, 1, Exact, Age);
        EXPECT_EQ(probe(keyInBucket(2))->score, score);
    }
    storeAged(keyInBucket(0), -999998, 0x1234, 7, LowerBound, Age);
    const auto e = probe(keyInBucket(0));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->score, -999998);  // mate scores are stored unchanged
    EXPECT_EQ(e->move, 0x1234);
    EXPECT_EQ(e->depth, 7);
    EXPECT_EQ(entryBound(*e), LowerBound);
    EXPECT_EQ(entryAge(*e), Age);
    EXPECT_FALSE(probe(keyInBucket(1)));
    clearHash();
    EXPECT_FALSE(probe(keyInBucket(0)));
    // A cleared table written again needs clearing again.
    storeAged(keyInBucket(1), 5, 0x0321, 2, Exact, Age);
    clearHash();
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
    for (int32_t i = 0; i < 4; ++i) storeAged(keyInBucket(i), i, Move(i + 1), depths[i], Exact, Age);

    storeAged(keyInBucket(9), 99, 99, 2, Exact, Age);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(slot(i).key, keyInBucket(i)) << "slot " << i;
    EXPECT_FALSE(probe(keyInBucket(9)));

    storeAged(keyInBucket(9), 99, 99, 3, Exact, Age);
    EXPECT_EQ(slot(1).key, keyInBucket(9));  // the first of the two shallowest
    EXPECT_EQ(slot(2).key, keyInBucket(2));
}

TEST_F(HashTable, SameKeyKeepsMoveWhenNewOneIsNone) {
    storeAged(keyInBucket(0), 10, 0x0abc, 9, LowerBound, Age);
    storeAged(keyInBucket(0), 20, NoMove, 2, UpperBound, Age);  // shallower still replaces
    const auto e = probe(keyInBucket(0));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->move, 0x0abc);
    EXPECT_EQ(e->score, 20);
    EXPECT_EQ(e->depth, 2);
    EXPECT_EQ(entryBound(*e), UpperBound);
    storeAged(keyInBucket(0), 30, 0x0def, 1, Exact, Age);
    EXPECT_EQ(probe(keyInBucket(0))->move, 0x0def);
}

TEST_F(HashTable, EarlierSearchSlotTakenBeforeSameKeyFurtherOn) {
    put(0, keyInBucket(0), 1, 1, 20, Age - 1);  // an earlier search
    put(1, keyInBucket(1), 2, 2, 20, Age);
    put(2, keyInBucket(2), 3, 3, 20, Age);

    storeAged(keyInBucket(2), 33, 0, 4, Exact, Age);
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
            ASSERT_TRUE(resizeHash(1));
            if (!cleared) return;
            for (int32_t i = 0; i < 4; ++i) put(i, keyInBucket(i), 100 + i, Move(i + 1), 30, i % 2);
            clearHash();
        };
        empty();
        for (int32_t i = 0; i < 4; ++i) {
            const HashEntry e = slot(i);
            EXPECT_EQ(e.key | uint64_t(e.score) | e.move | e.depth | e.flags, 0u) << cleared << " slot " << i;
            EXPECT_FALSE(probe(keyInBucket(i))) << cleared << " slot " << i;
        }
        EXPECT_EQ(hashFullAt(0), 0) << cleared;
        EXPECT_EQ(hashFullAt(1), 0) << cleared;
        const auto zero = probe(0);
        ASSERT_TRUE(zero) << cleared;
        EXPECT_EQ(zero->depth | zero->flags | zero->move, 0) << cleared;

        // In a search of age 0 an empty slot counts as this search's, depth
        // 0: the first shallowest slot, slot 0, is given up.
        storeAged(keyInBucket(4), 1, 1, 0, Exact, 0);
        storeAged(keyInBucket(5), 2, 2, 0, Exact, 0);
        EXPECT_EQ(slot(0).key, keyInBucket(5)) << cleared;
        EXPECT_FALSE(probe(keyInBucket(4))) << cleared;

        // In any other search an empty slot is taken at once.
        empty();
        storeAged(keyInBucket(4), 1, 1, 0, Exact, 1);
        storeAged(keyInBucket(5), 2, 2, 0, Exact, 1);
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
        clearHash();
        EXPECT_FALSE(hashNeedsClearing());
        ASSERT_FALSE(probe(keyInBucket(0))) << "after " << n + 1 << " clears";
        zeroed = zeroed || (rawSlot(0).keyWord == 0 && rawSlot(0).dataWord == 0);
        storeAged(keyInBucket(0) + BucketSlots, 1, 1, 1, Exact, Age);  // the next bucket
    }
    EXPECT_TRUE(zeroed);
}

TEST_F(HashTable, DepthClampedToField) {
    storeAged(keyInBucket(0), 0, 1, 300, Exact, Age);
    EXPECT_EQ(probe(keyInBucket(0))->depth, 255);
    storeAged(keyInBucket(1), 0, 1, -3, Exact, Age);
    EXPECT_EQ(probe(keyInBucket(1))->depth, 0);
}

// The start-up table is mapped by a thread of its own while the engine
// answers; whatever the engine does next with the table must either wait for
// that thread or, as a search's stores do, go in beside it without a race
// (ThreadSanitizer watches these). Each step comes at once after the mapping
// starts, while it most likely still runs.
TEST(ThreadedHashMapping, EveryUseOfTheTableWaitsOrCutsItShort) {
    constexpr int32_t Megabytes = 64;
    // A resize gives the old block back: the mapping stops before it does,
    // and the new table is whole and empty.
    ASSERT_TRUE(resizeHash(Megabytes));
    mapHashInBackground();
    ASSERT_TRUE(resizeHash(Megabytes / 2));
    EXPECT_EQ(hashBytes(), size_t{Megabytes / 2} << 20);
    EXPECT_TRUE(hashNeedsClearing());  // the new block is not mapped
    HashEntry e;
    EXPECT_FALSE(probeHash(0x1234567890ull, e));

    // A clear waits for the mapping, which leaves nothing to do.
    mapHashInBackground();
    EXPECT_FALSE(hashNeedsClearing());
    clearHash();

    // A search stores into the table while it is being mapped: nothing it
    // stores is lost to the mapping, and the table then needs a clear.
    ASSERT_TRUE(resizeHash(Megabytes));
    mapHashInBackground();
    startSearchAge();
    constexpr uint64_t Keys = 4096;
    for (uint64_t i = 1; i <= Keys; ++i) storeHash(i * 0x9e3779b97f4a7c15ull, 42, 0x0123, 5, Exact);
    finishHashMapping();
    for (uint64_t i = 1; i <= Keys; ++i) {
        ASSERT_TRUE(probeHash(i * 0x9e3779b97f4a7c15ull, e)) << i;
        EXPECT_EQ(e.score, 42);
        EXPECT_EQ(e.move, 0x0123);
    }
    EXPECT_TRUE(hashNeedsClearing());

    // A resident table needs no second mapping: nothing is started.
    clearHash();
    mapHashInBackground();
    EXPECT_FALSE(hashNeedsClearing());
}

}  // namespace
}  // namespace quendrel
