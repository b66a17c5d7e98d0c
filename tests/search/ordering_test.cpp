/*
 * Checks how moves are put in order: picking the best remaining entry of a list, learning from
 * cutoffs, and turning scores into 16-bit keys. Picking works step by step, with the index rising
 * from 0, since each call settles one place and looks only at the entries from there on. The
 * cutoff tests share a fixture that starts each test with cleared tables and a board of two
 * pieces, so what they find in the history and killers comes from their own calls or from values
 * they set.
 */
#include "search/ordering.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace quendrel {
namespace {

std::vector<int16_t> keys(const ScoredMove* list, int32_t n) {
    std::vector<int16_t> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(list[i].score);
    return out;
}

// The former first entry must go to the place the best one left. Shifting the others down instead
// would give keys 3, 2, 1, 2 after the first call.
TEST(PickNext, ExchangesRatherThanShifts) {
    // Moves 1..4 carry keys 2, 1, 2, 3.
    ScoredMove list[] = {{1, 2}, {2, 1}, {3, 2}, {4, 3}};
    pickNext(list, 4, 0);
    EXPECT_EQ(keys(list, 4), (std::vector<int16_t>{3, 1, 2, 2}));
    EXPECT_EQ(list[3].move, 1);  // the first 2 is now last
    // Two keys of 2 remain, at indexes 2 and 3; the earlier one wins and trades places with the 1.
    pickNext(list, 4, 1);
    EXPECT_EQ(keys(list, 4), (std::vector<int16_t>{3, 2, 1, 2}));
    EXPECT_EQ(list[1].move, 3);  // the former third entry
    pickNext(list, 4, 2);
    EXPECT_EQ(keys(list, 4), (std::vector<int16_t>{3, 2, 2, 1}));
}

// Read as unsigned 16-bit numbers, -5 would be 65531 and come out ahead of 32000.
TEST(PickNext, KeysCompareSigned) {
    ScoredMove list[] = {{1, -32700}, {2, 32000}, {3, -5}, {4, 29000}};
    for (int32_t i = 0; i < 4; ++i) pickNext(list, 4, i);
    EXPECT_EQ(keys(list, 4), (std::vector<int16_t>{32000, 29000, -5, -32700}));
}

// Only a strictly greater key may displace the entry at the index.
TEST(PickNext, EqualKeyStaysInPlace) {
    ScoredMove list[] = {{1, 7}, {2, 7}, {3, 7}};
    pickNext(list, 3, 0);
    EXPECT_EQ(list[0].move, 1);
    EXPECT_EQ(list[1].move, 2);
}

class Cutoffs : public ::testing::Test {
protected:
    // The position has no kings and is not loaded from a FEN; the cutoff code needs only the board
    // here. The memset must come before the pieces are placed, or it would wipe them.
    void SetUp() override {
        ctx = std::make_unique<Worker>();
        pos = std::make_unique<Position>();
        std::memset(pos.get(), 0, sizeof(Position));
        clearOrderingTables(*ctx);
        pos->board[knightFrom] = makePiece(White, Knight);
        pos->board[occupiedSquare] = makePiece(Black, Pawn);
    }
    static constexpr Square knightFrom = 6;       // g1
    static constexpr Square emptySquare = 21;     // f3
    static constexpr Square occupiedSquare = 23;  // h3
    std::unique_ptr<Worker> ctx;
    std::unique_ptr<Position> pos;
};

// Each cutoff adds depth * depth: 6 * 6 = 36, then 2 * 2 = 4 more.
TEST_F(Cutoffs, QuietMoveGainsSquaredDepth) {
    const Move m = makeMoveCode(knightFrom, emptySquare);
    recordCutoff(*ctx, *pos, m, 6);
    EXPECT_EQ(ctx->history.score[makePiece(White, Knight)][emptySquare], 36);
    recordCutoff(*ctx, *pos, m, 2);
    EXPECT_EQ(ctx->history.score[makePiece(White, Knight)][emptySquare], 40);
}

// 24990 + 36 = 25026 passes the limit, and then the whole table is divided by 4, not just the cell
// that grew. The division rounds down, so 7 becomes 1.
TEST_F(Cutoffs, HistoryAgedWhenPastLimit) {
    const PieceCode knight = makePiece(White, Knight);
    ctx->history.score[knight][emptySquare] = 24990;
    ctx->history.score[makePiece(Black, Queen)][0] = 7;
    ctx->history.score[1][63] = 25000;
    recordCutoff(*ctx, *pos, makeMoveCode(knightFrom, emptySquare), 6);
    EXPECT_EQ(ctx->history.score[knight][emptySquare], 6256);  // 25026 / 4
    EXPECT_EQ(ctx->history.score[makePiece(Black, Queen)][0], 1);
    EXPECT_EQ(ctx->history.score[1][63], 6250);
}

// The move code is built just like a quiet one; it is the pawn standing on the target square that
// makes it a capture.
TEST_F(Cutoffs, CapturesLeaveHistoryAndKillersAlone) {
    recordCutoff(*ctx, *pos, makeMoveCode(knightFrom, occupiedSquare), 5);
    EXPECT_EQ(ctx->history.score[makePiece(White, Knight)][occupiedSquare], 0);
    EXPECT_EQ(ctx->killers[5][0], NoMove);
}

TEST_F(Cutoffs, KillersRotate) {
    const Move a = makeMoveCode(knightFrom, emptySquare);
    const Move b = makeMoveCode(knightFrom, 12);
    const Move c = makeMoveCode(knightFrom, 28);
    recordCutoff(*ctx, *pos, a, 4);
    recordCutoff(*ctx, *pos, b, 4);
    EXPECT_EQ(ctx->killers[4][0], b);
    EXPECT_EQ(ctx->killers[4][1], a);
    // Rotating here as well would put b in both slots and lose a.
    recordCutoff(*ctx, *pos, b, 4);  // already first: nothing changes
    EXPECT_EQ(ctx->killers[4][0], b);
    EXPECT_EQ(ctx->killers[4][1], a);
    recordCutoff(*ctx, *pos, c, 4);  // the old second one drops out
    EXPECT_EQ(ctx->killers[4][0], c);
    EXPECT_EQ(ctx->killers[4][1], b);
    EXPECT_EQ(ctx->killers[3][0], NoMove);  // rows are per depth
}

// The squared depth, 1000000, would not fit a 16-bit key, so the history must end up bounded too.
TEST_F(Cutoffs, DepthBeyondKillerRowsIsClamped) {
    const Move m = makeMoveCode(knightFrom, emptySquare);
    recordCutoff(*ctx, *pos, m, 1000);
    EXPECT_EQ(ctx->killers[MaxPly - 1][0], m);
    EXPECT_LE(ctx->history.score[makePiece(White, Knight)][emptySquare], HistoryLimit);
}

// Ordinary scores are divided by 10 and cut towards zero, so -345 gives -34 and both 9 and -9 give
// 0. Mate scores of either sign collapse to 999 or -999, whatever the distance. 999500 is handled
// as an ordinary score: 99950 exceeds int16_t and is held at 32767.
TEST(ScoreKeys, CentipawnsAndMateDistance) {
    struct Case {
        int32_t score;
        int16_t key;
    };
    const Case cases[] = {
        {10000, 1000}, {999999, 999}, {999997, 999}, {-999998, -999}, {-345, -34},
        {345, 34},     {9, 0},        {-9, 0},       {999500, 32767},  // not a mate score: saturated
    };
    for (const Case& c : cases) EXPECT_EQ(scoreToKey(c.score), c.key) << c.score;
}

}  // namespace
}  // namespace quendrel
