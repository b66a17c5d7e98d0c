/*
 * Checks the table of position keys held in a Position: a push adds one to a key's count, a pop
 * takes one off, and the key reads as repeated while its count is above zero. Each test loads its
 * own position, so no pushed key carries over from one test to the next. Stored keys are popped
 * newest first throughout.
 */
#include <gtest/gtest.h>

#include "board/board_test_helpers.h"
#include "board/position.h"

namespace quendrel {
namespace {

using testing_support::loadFen;

TEST(Repetition, PushTwicePopTwice) {
    Position pos = loadFen(StartFen);
    const uint64_t key = 0x123456789ABCDEF0ULL;
    EXPECT_FALSE(isRepeated(pos, key));
    pushRepetition(pos, key);
    pushRepetition(pos, key);
    // Two pushes make a count of 2, so this pop leaves 1 and the key must still be found.
    popRepetition(pos, key);
    EXPECT_TRUE(isRepeated(pos, key));
    popRepetition(pos, key);
    EXPECT_FALSE(isRepeated(pos, key));
}

TEST(Repetition, KeysSharingAHomeSlotAreKeptApart) {
    Position pos = loadFen(StartFen);
    // Same low ten bits: same home slot.
    const uint64_t a = (1ULL << 40) | 77, b = (2ULL << 40) | 77, c = (3ULL << 40) | 77;
    pushRepetition(pos, a);
    pushRepetition(pos, b);
    EXPECT_TRUE(isRepeated(pos, a));
    EXPECT_TRUE(isRepeated(pos, b));
    EXPECT_FALSE(isRepeated(pos, c));
    popRepetition(pos, b);
    EXPECT_TRUE(isRepeated(pos, a));
    EXPECT_FALSE(isRepeated(pos, b));
    // A freed slot is reused, and the key behind it is still found.
    pushRepetition(pos, c);
    EXPECT_TRUE(isRepeated(pos, c));
    popRepetition(pos, c);
    popRepetition(pos, a);
    EXPECT_FALSE(isRepeated(pos, a));
    EXPECT_FALSE(isRepeated(pos, c));
}

TEST(Repetition, PopOfAnAbsentKeyChangesNothing) {
    Position pos = loadFen(StartFen);
    pushRepetition(pos, 5);
    // Key 6 has another home slot, but 1029 is 1024 + 5, so only a comparison of whole keys tells
    // it from the stored 5.
    popRepetition(pos, 6);
    popRepetition(pos, 1029);  // same home slot as 5
    EXPECT_TRUE(isRepeated(pos, 5));
}

TEST(Repetition, AFullTableNeverHangsAndKeepsItsKeys) {
    Position pos = loadFen(StartFen);
    auto keyOf = [](uint64_t i) { return (i << 10) | 3; };  // all on one home slot
    for (uint64_t i = 1; i <= RepetitionSlots; ++i) pushRepetition(pos, keyOf(i));
    const uint64_t extra = keyOf(RepetitionSlots + 1);
    pushRepetition(pos, extra);  // no free slot: not stored
    EXPECT_FALSE(isRepeated(pos, extra));
    popRepetition(pos, extra);
    for (uint64_t i = 1; i <= RepetitionSlots; ++i) ASSERT_TRUE(isRepeated(pos, keyOf(i))) << i;
    // The index is unsigned, so the loop has to stop at 1: a test for i >= 0 would never fail.
    for (uint64_t i = RepetitionSlots; i >= 1; --i) popRepetition(pos, keyOf(i));
    for (uint64_t i = 1; i <= RepetitionSlots; ++i) ASSERT_FALSE(isRepeated(pos, keyOf(i))) << i;
}

TEST(Repetition, CountSaturatesInsteadOfWrapping) {
    Position pos = loadFen(StartFen);
    for (int32_t i = 0; i < 300; ++i) pushRepetition(pos, 42);
    EXPECT_TRUE(isRepeated(pos, 42));
    // A saturated count is at most 300, so 300 pops must empty it, and surplus pops then fall on
    // an absent key.
    for (int32_t i = 0; i < 300; ++i) popRepetition(pos, 42);
    EXPECT_FALSE(isRepeated(pos, 42));
    pushRepetition(pos, 42);
    EXPECT_TRUE(isRepeated(pos, 42));
}

TEST(Repetition, ClearEmptiesEverything) {
    Position pos = loadFen(StartFen);
    pushRepetition(pos, 9);
    clearRepetitions(pos);
    EXPECT_FALSE(isRepeated(pos, 9));
}

}  // namespace
}  // namespace quendrel
