/*
 * Pins down the packed move code, the small square, piece and score helpers, and the bit-set
 * primitives. Move tests build a code with makeMoveCode and read each field back through its
 * accessor, so packing and unpacking are checked against each other, and the castling codes also
 * fix the exact bits. The population count is tested in its portable form and in the form the
 * build selects, which must agree.
 */
#include "core/types.h"

#include <gtest/gtest.h>

#include "core/bits.h"

namespace quendrel {
namespace {

TEST(MoveCode, PromotionIndexGivesPieceType) {
    const Square e7 = 52, e8 = 60;
    const PieceType expected[4] = {Knight, Bishop, Rook, Queen};
    for (int32_t index = 0; index < 4; ++index) {
        const Move m = makeMoveCode(e7, e8, Promotion, index);
        EXPECT_EQ(promotionType(m), expected[index]);
        EXPECT_EQ(moveFrom(m), e7);
        EXPECT_EQ(moveTo(m), e8);
        EXPECT_EQ(moveKind(m), Promotion);
    }
}

TEST(MoveCode, CastlingCodes) {
    struct Case {
        Square from, to;
        Move code;
    };
    // The from square fills the low six bits, the to square the next six, and castling adds
    // 0x2000. For e1 to g1 that is 4 + 6 * 64 + 0x2000 = 0x2184.
    const Case cases[] = {{4, 6, 0x2184}, {4, 2, 0x2084}, {60, 62, 0x2FBC}, {60, 58, 0x2EBC}};
    for (const Case& c : cases) {
        const Move m = makeMoveCode(c.from, c.to, Castling);
        EXPECT_EQ(m, c.code);
        EXPECT_EQ(moveFrom(m), c.from);
        EXPECT_EQ(moveTo(m), c.to);
        EXPECT_EQ(moveKind(m), Castling);
    }
}

TEST(MoveCode, EveryFieldSurvivesTheRoundTrip) {
    const MoveKind kinds[4] = {Normal, EnPassant, Castling, Promotion};
    for (Square from = 0; from < 64; from += 7) {
        for (Square to = 0; to < 64; to += 5) {
            for (MoveKind kind : kinds) {
                // Only a promotion carries an index, and the mask keeps it in 0 to 3. From 7 to 10
                // gives 17 & 3 = 1, which must read back as piece type 3, the bishop.
                const int32_t index = kind == Promotion ? (from + to) & 3 : 0;
                const Move m = makeMoveCode(from, to, kind, index);
                EXPECT_EQ(moveFrom(m), from);
                EXPECT_EQ(moveTo(m), to);
                EXPECT_EQ(moveKind(m), kind);
                if (kind == Promotion) {
                    EXPECT_EQ(promotionType(m), index + 2);
                }
            }
        }
    }
}

TEST(Helpers, SignsAndRelativeRanks) {
    EXPECT_EQ(relativeRank(Black, 0), 7);
    EXPECT_EQ(relativeRank(White, 6), 6);
    EXPECT_EQ(relativeRank(Black, 6), 1);
    EXPECT_EQ(colourSign(Black, 83), -83);
    EXPECT_EQ(colourSign(White, 83), 83);
    EXPECT_EQ(makePiece(Black, King), 14);
    EXPECT_EQ(typeOf(14), King);
    EXPECT_EQ(colourOf(14), Black);
    EXPECT_EQ(fileOf(60), 4);
    EXPECT_EQ(rankOf(60), 7);
    EXPECT_EQ(makeSquare(4, 7), 60);
}

TEST(Helpers, BackUpMovesMateAndTableWinScoresTowardsZero) {
    // Passing a score to the parent flips its sign, and a mate score also loses one ply of size. A
    // side mated on the spot has -MateScore, so its opponent one ply earlier gets MateScore - 1,
    // and quicker mates score higher.
    EXPECT_EQ(backUp(-MateScore), MateScore - 1);
    EXPECT_EQ(backUp(MateScore - 3), -(MateScore - 4));
    EXPECT_EQ(backUp(250), -250);
    // Table wins count plies as mates do, and stay below every mate.
    EXPECT_EQ(backUp(-TbWinScore), TbWinScore - 1);
    EXPECT_EQ(backUp(TbWinScore - 5), -(TbWinScore - 6));
    EXPECT_EQ(backUp(-TbWinThreshold), TbWinThreshold);  // at the threshold: neither
    // Even a mate MaxPly plies away must outrank the best table win.
    EXPECT_LT(TbWinScore, MateScore - MaxPly);
    EXPECT_FALSE(isMateScore(TbWinScore));
}

TEST(Bits, LowestSquareAndPopCount) {
    struct Case {
        Bitboard set;
        int32_t count;
    };
    // The mixed patterns can be added by hand: 0x00FF00FF00FF00F0 has three full bytes and half of
    // another, 8 + 8 + 8 + 4 = 28.
    const Case cases[] = {{0, 0},
                          {~Bitboard{0}, 64},
                          {Bitboard{1} << 63, 1},
                          {0x8000000000000001ULL, 2},
                          {0x00000000FFFFFFFFULL, 32},
                          {0xFFFFFFFF00000000ULL, 32},
                          {0x5555555555555555ULL, 32},
                          {0x0123456789ABCDEFULL, 32},
                          {0x00FF00FF00FF00F0ULL, 28}};
    for (const Case& c : cases) {
        EXPECT_EQ(popCountPortable(c.set), c.count) << std::hex << c.set;
        EXPECT_EQ(popCount(c.set), c.count) << std::hex << c.set;
    }
    EXPECT_EQ(lowestSquare(Bitboard{1} << 63), 63);
    // 0x1100 holds squares 8 and 12, so the lowest is 8 and clearing it leaves 0x1000, square 12
    // alone.
    EXPECT_EQ(lowestSquare(0x0000000000001100ULL), 8);
    EXPECT_EQ(clearLowest(0x0000000000001100ULL), 0x0000000000001000ULL);
    EXPECT_TRUE(moreThanOne(0x0000000000001100ULL));
    EXPECT_FALSE(moreThanOne(0x0000000000001000ULL));
    EXPECT_FALSE(moreThanOne(0));
}

TEST(Bits, PortableCountAgreesWithTheNativeOne) {
    // A fixed xorshift sequence covers sparse and dense sets alike.
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int32_t i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // A bit survives only if it is set in x and in both shifted copies, which leaves roughly
        // one in eight.
        const Bitboard sparse = x & (x >> 11) & (x >> 23);
        EXPECT_EQ(popCountPortable(x), __builtin_popcountll(x));
        EXPECT_EQ(popCountPortable(sparse), __builtin_popcountll(sparse));
        EXPECT_EQ(popCount(x), popCountPortable(x));
    }
}

}  // namespace
}  // namespace quendrel
