/*
 * Checks the attack lookups and square masks in three ways: against constants worked out by hand,
 * against a plain ray walk, and against each other. The ray walk serves as reference for the
 * sliding attacks and for the squares between two aligned squares. The PEXT and magic tables are
 * instead compared with the kindergarten lookups through one shared helper, after their init
 * functions have run. Random occupancies come from fixed seeds, so a failure shows up again on the
 * next run.
 */
#include "board/geometry.h"

#include <gtest/gtest.h>

#include "core/bits.h"

namespace quendrel {
namespace {

// Squares count from a1 along the ranks, rank * 8 + file with both from 0: c2 is 1 * 8 + 2 = 10
// and e4 is 3 * 8 + 4 = 28.
constexpr Square A1 = 0, B1 = 1, C2 = 10, B2 = 9, A2 = 8, G1 = 6, E1 = 4, E2 = 12, E4 = 28, E7 = 52, E8 = 60,
                 H8 = 63, A8 = 56, D1 = 3, H1 = 7, D4 = 27, B7 = 49;

// Walks each direction square by square: slow, obviously right.
Bitboard walkedAttacks(Bitboard occ, Square s, const int32_t (*dirs)[2]) {
    Bitboard attacks = 0;
    for (int32_t d = 0; d < 4; ++d) {
        int32_t f = fileOf(s) + dirs[d][0];
        int32_t r = rankOf(s) + dirs[d][1];
        // File and rank are tested separately before they become a square number; stepping the
        // number itself would run from h1 on to a2.
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            const Square t = makeSquare(f, r);
            attacks |= Bitboard{1} << t;
            // The blocker's square is added before the walk stops, so the set holds the first
            // occupied square of either colour and nothing behind it.
            if (occ & (Bitboard{1} << t)) break;
            f += dirs[d][0];
            r += dirs[d][1];
        }
    }
    return attacks;
}

// Each pair is {file step, rank step}, and walkedAttacks reads exactly four of them.
constexpr int32_t RookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int32_t BishopDirs[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

TEST(SlidingAttacks, ExamplesFromKnownPositions) {
    struct Case {
        const char* name;
        Bitboard actual;
        Bitboard expected;
    };
    // With these blockers the rook on e4 reaches e2, e3, e5, e6 and e7 on the file and the whole
    // fourth rank but its own square (0xEF); e1 and e8 stay hidden. The firstRankAttacks index
    // leaves out the two edge files: a man on d is bit 3 of the rank and bit 2 of the index, hence
    // 4, and from file a that leaves b, c and d, 0x0E.
    const Bitboard e2e7 = (Bitboard{1} << E2) | (Bitboard{1} << E7);
    const Case cases[] = {
        {"rook a1 empty board", rookAttacks(0, A1), 0x01010101010101FEULL},
        {"bishop a1 empty board", bishopAttacks(0, A1), 0x8040201008040200ULL},
        {"rook e4 blocked on e2 and e7", rookAttacks(e2e7, E4), 0x00101010EF101000ULL},
        {"queen e4 empty board", queenAttacks(Bitboard{0}, E4), rookAttacks(0, E4) | bishopAttacks(0, E4)},
        {"first rank index 0 file d", firstRankAttacks[0][3], 0xF7},
        {"first rank index 4 file a", firstRankAttacks[4][0], 0x0E},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(SlidingAttacks, AgreeWithARayWalkForManyOccupancies) {
    // The xorshift steps need a non-zero seed, since zero would map to itself and every board
    // would be empty.
    uint64_t x = 0x2545F4914F6CDD1DULL;
    for (int32_t round = 0; round < 400; ++round) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Mix dense, medium and sparse boards.
        const Bitboard occ = round % 3 == 0   ? x
                             : round % 3 == 1 ? (x & (x >> 9))
                                              : (x & (x >> 9) & (x >> 21));
        for (Square s = 0; s < 64; ++s) {
            ASSERT_EQ(rookAttacks(occ, s), walkedAttacks(occ, s, RookDirs)) << "rook " << s << " " << occ;
            ASSERT_EQ(bishopAttacks(occ, s), walkedAttacks(occ, s, BishopDirs))
                << "bishop " << s << " " << occ;
        }
    }
}

using SliderLookup = Bitboard (*)(Bitboard, Square);

// The indexed tables (PEXT or magic) hold what the kindergarten lookups give,
// for every square and many occupancies, and every table entry: each subset
// of a square's mask, with the squares outside the mask filled at random.
void expectKindergartenSets(SliderLookup rook, SliderLookup bishop) {
    // ASSERT leaves only this helper, not the test that called it, so the caller's later checks
    // still run after a mismatch.
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    // The state is captured by reference, so the subset loop further down carries on the same
    // sequence.
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (int32_t round = 0; round < 3000; ++round) {
        const Bitboard r = next();
        // The first two rounds pin the extremes, an empty and a full board, which random numbers
        // would hardly ever give.
        const Bitboard occ = round == 0   ? 0
                             : round == 1 ? ~Bitboard{0}
                             : round % 3 == 0 ? r
                             : round % 3 == 1 ? (r & (r >> 9))
                                              : (r & (r >> 9) & (r >> 21));
        for (Square s = 0; s < 64; ++s) {
            ASSERT_EQ(rook(occ, s), rookAttacksKindergarten(occ, s)) << "rook " << s << " " << occ;
            ASSERT_EQ(bishop(occ, s), bishopAttacksKindergarten(occ, s)) << "bishop " << s << " " << occ;
        }
    }
    for (Square s = 0; s < 64; ++s) {
        for (const Bitboard mask : {rookBlockerMask(s), bishopBlockerMask(s)}) {
            Bitboard subset = 0;
            do {
                // The random men outside the mask must not change the result; a lookup that lets
                // them into its index fails here.
                const Bitboard occ = subset | (next() & ~mask);
                ASSERT_EQ(rook(occ, s), rookAttacksKindergarten(occ, s)) << "rook " << s << " " << occ;
                ASSERT_EQ(bishop(occ, s), bishopAttacksKindergarten(occ, s)) << "bishop " << s << " " << occ;
                // Steps to the next subset by borrowing through the bits outside the mask. With
                // mask 101 the values run 000, 001, 100, 101 and then back to 000. Zero is both
                // first and last, hence do-while. A rook on a1 has 12 mask bits and so 4096
                // subsets.
                subset = (subset - mask) & mask;
            } while (subset != 0);
        }
    }
}

// Also where the build does not search with them.
TEST(SlidingAttacks, PextAgreesWithKindergarten) {
#if defined(QUENDREL_HAVE_PEXT)
    // The tables are filled at run time, so this must come before the first lookup.
    initPextTables();
    expectKindergartenSets(rookAttacksPext, bishopAttacksPext);
    for (Square s = 0; s < 64; ++s) {
        EXPECT_EQ(rookPext[s].mask, rookBlockerMask(s));
        EXPECT_EQ(bishopPext[s].mask, bishopBlockerMask(s));
    }
#else
    GTEST_SKIP() << "the build does not target BMI2";
#endif
}

TEST(SlidingAttacks, MagicAgreesWithKindergarten) {
    initMagicTables();
    expectKindergartenSets(rookAttacksMagic, bishopAttacksMagic);
}

// The masks are the rays without their ends and without the square itself.
TEST(SlidingAttacks, BlockerMasks) {
    // The edge squares are left out because a ray ends there whether or not they are occupied,
    // which keeps the tables small. For e4 that leaves five squares on the rank and five on the
    // file; for the bishop on d4, 3 + 2 + 2 + 2.
    const Bitboard b1ToG1 = 0x7EULL, a2ToA7 = 0x0001010101010100ULL;
    EXPECT_EQ(rookBlockerMask(A1), b1ToG1 | a2ToA7);
    EXPECT_EQ(popCount(rookBlockerMask(E4)), 10);
    EXPECT_EQ(bishopBlockerMask(A1), 0x0040201008040200ULL);  // b2..g7
    EXPECT_EQ(popCount(bishopBlockerMask(D4)), 9);
    EXPECT_EQ(popCount(bishopBlockerMask(H8)), 6);
}

TEST(SlidingAttacks, OwnSquareAndEdgeBlockersDoNotMatter) {
    // Men on c3, g3, f5 and e6, none on an edge, so the edge squares added below are new blockers.
    const Bitboard occ = 0x0000102000440000ULL;
    for (Square s = 0; s < 64; ++s) {
        const Bitboard withSelf = occ | squareMasks[s].bit;
        const Bitboard withoutSelf = occ & ~squareMasks[s].bit;
        EXPECT_EQ(rookAttacks(withSelf, s), rookAttacks(withoutSelf, s)) << s;
        EXPECT_EQ(bishopAttacks(withSelf, s), bishopAttacks(withoutSelf, s)) << s;
        EXPECT_EQ(rookAttacks(occ, s) & squareMasks[s].bit, 0u) << s;
        EXPECT_EQ(bishopAttacks(occ, s) & squareMasks[s].bit, 0u) << s;
        // Edge squares are always reached unless something nearer blocks:
        // occupying every edge square changes only what lies beyond them.
        EXPECT_EQ(rankAttacks(occ, s), rankAttacks(occ | ((FileA | FileH) & rankMask[rankOf(s)]), s)) << s;
        EXPECT_EQ(fileLineAttacks(occ, s), fileLineAttacks(occ | ((Rank1 | Rank8) & fileMask[fileOf(s)]), s))
            << s;
    }
}

TEST(SquareMasks, ExampleSets) {
    struct Case {
        const char* name;
        Bitboard actual;
        Bitboard expected;
    };
    // Unlike the attack sets, the diagonal masks contain their own square, so the anti-diagonal of
    // h8 is h8 alone. The a-file and h-file cases catch wrapping round the board: a white pawn on
    // a2 attacks only b3.
    const Case cases[] = {
        {"e4 diagonal", squareMasks[E4].diagonal, 0x0080402010080402ULL},
        {"e4 anti-diagonal", squareMasks[E4].antiDiagonal, 0x0102040810204080ULL},
        {"a1 diagonal", squareMasks[A1].diagonal, 0x8040201008040201ULL},
        {"h8 anti-diagonal", squareMasks[H8].antiDiagonal, Bitboard{1} << H8},
        {"white pawn a2", squareMasks[A2].pawnAttacks[White], 0x20000ULL},
        {"black pawn e4", squareMasks[E4].pawnAttacks[Black], 0x280000ULL},
        {"white pawn e8", squareMasks[E8].pawnAttacks[White], 0},
        {"black pawn e1", squareMasks[E1].pawnAttacks[Black], 0},
        {"knight g1", squareMasks[G1].knightAttacks, 0xA01000ULL},
        {"knight a1", squareMasks[A1].knightAttacks, 0x20400ULL},
        {"knight d4", squareMasks[D4].knightAttacks, 0x0000142200221400ULL},
        {"king e1", squareMasks[E1].kingAttacks, 0x3828ULL},
        {"king h8", squareMasks[H8].kingAttacks, 0x40C0000000000000ULL},
        {"bit b7", squareMasks[B7].bit, Bitboard{1} << B7},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(SquareMasks, PawnAttacksAreMirroredByColour) {
    for (Square x = 0; x < 64; ++x) {
        for (Square y = 0; y < 64; ++y) {
            // A white pawn on x attacks y exactly when a black pawn on y attacks x, as with e2 and
            // d3. This lets the pawns attacking a square be found with the other colour's mask
            // from that square.
            const bool whiteAttacks = squareMasks[x].pawnAttacks[White] & squareMasks[y].bit;
            const bool blackAttacks = squareMasks[y].pawnAttacks[Black] & squareMasks[x].bit;
            EXPECT_EQ(whiteAttacks, blackAttacks) << x << " " << y;
        }
    }
}

TEST(BetweenMask, Examples) {
    struct Case {
        Square a, b;
        Bitboard expected;
    };
    // Both ends are excluded, and squares that are adjacent, equal or on no common line, such as
    // a1 and c2, give 0.
    const Case cases[] = {
        {A1, H8, 0x0040201008040200ULL},
        {E1, E8, 0x0010101010101000ULL},
        {A1, C2, 0},
        {A1, B2, 0},
        {E4, E4, 0},
        {A1, H1, 0x7EULL},
        {H1, A8, 0x0002040810204000ULL},
        {D1, H1, 0x70ULL},
        {A8, A1, 0x0001010101010100ULL},
        {B1, A1, 0},
        {E1, E2, 0},
        {A1, B7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(betweenMask[c.a][c.b], c.expected) << c.a << "-" << c.b;
        EXPECT_EQ(betweenMask[c.b][c.a], c.expected) << c.b << "-" << c.a;
    }
}

TEST(BetweenMask, MatchesRaysBetweenAlignedSquares) {
    for (Square a = 0; a < 64; ++a) {
        for (Square b = 0; b < 64; ++b) {
            EXPECT_EQ(betweenMask[a][b], betweenMask[b][a]);
            const Bitboard bBit = squareMasks[b].bit;
            // A walk never contains its starting square, so for a == b both flags are false and
            // the expected set stays empty.
            const bool onRookLine = walkedAttacks(0, a, RookDirs) & bBit;
            const bool onBishopLine = walkedAttacks(0, a, BishopDirs) & bBit;
            Bitboard expected = 0;
            if (onRookLine) {
                // Each walk stops at the other square, so their overlap is what lies strictly
                // between: for a1 and d1, b1 and c1. The piece must fit the line, because rook
                // walks from two squares on a diagonal would cross at the other corners of their
                // rectangle.
                expected = walkedAttacks(bBit, a, RookDirs) & walkedAttacks(squareMasks[a].bit, b, RookDirs);
            } else if (onBishopLine) {
                expected =
                    walkedAttacks(bBit, a, BishopDirs) & walkedAttacks(squareMasks[a].bit, b, BishopDirs);
            }
            ASSERT_EQ(betweenMask[a][b], expected) << a << "-" << b;
        }
    }
}

TEST(RectangleMask, SpansBothCorners) {
    // The corners may come in either order and need not be lower left and upper right: b7 and e2
    // span four files and six ranks, 24 squares.
    EXPECT_EQ(rectangleMask(A1, A1), Bitboard{1});
    EXPECT_EQ(rectangleMask(C2, A1), 0x0707ULL);
    EXPECT_EQ(rectangleMask(H8, A1), ~Bitboard{0});
    EXPECT_EQ(popCount(rectangleMask(B7, E2)), 24);
}

}  // namespace
}  // namespace quendrel
