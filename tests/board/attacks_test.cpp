/*
 * Checks attack sets, check detection and static exchange on small hand-made positions. Squares
 * are written by name and turned into indices and bitboards by the two helpers, so that the tables
 * of cases can be read against a board. Each table entry is loaded from its FEN, run through one
 * function and compared with a value worked out by hand.
 */
#include "board/attacks.h"

#include <gtest/gtest.h>

#include "board/board_test_helpers.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing_support::loadFen;

// Counts from a1 = 0 along the ranks to h8 = 63, so "a5" is 0 + 8 * 4 = 32. The name must be a
// lower-case file and a rank digit; nothing checks it.
constexpr Square sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

Bitboard squaresOf(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= Bitboard{1} << sq(n);
    return b;
}

TEST(AttackersTo, Examples) {
    // The expected sets hold attackers of both colours together, whichever side is to move.
    const struct {
        const char* name;
        const char* fen;
        const char* target;
        Bitboard expected;
    } cases[] = {
        {"rooks at both ends of an open file", "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a5",
         squaresOf({"a1", "a8"})},
        {"a pawn on a6 blocks the a8 rook", "r3k3/8/P7/8/8/8/8/R3K3 w - - 0 1", "a5", squaresOf({"a1"})},
        {"a black pawn on a6 blocks too", "r3k3/8/p7/8/8/8/8/R3K3 w - - 0 1", "a5", squaresOf({"a1"})},
        {"white pawn attacks d5", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "d5", squaresOf({"e4"})},
        {"white pawn attacks f5", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "f5", squaresOf({"e4"})},
        {"no pawn attack straight ahead", "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", "e5", 0},
        {"black pawn attacks downwards", "4k3/8/8/4p3/8/8/8/4K3 w - - 0 1", "d4", squaresOf({"e5"})},
        {"a piece never attacks its own square", "4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", "d4", 0},
        {"a knight attacks the square its own king stands on", "4k3/8/8/2n5/8/3K4/1B6/Q7 w - - 0 1", "d3",
         squaresOf({"c5"})},
        {"every kind of piece of both colours", "3rk3/8/8/2p1Kn2/7q/1N2P3/8/B7 w - - 0 1", "d4",
         squaresOf({"e3", "c5", "b3", "f5", "a1", "d8", "e5", "h4"})},
    };
    for (const auto& c : cases) {
        const Position pos = loadFen(c.fen);
        EXPECT_EQ(attackersTo(pos, sq(c.target)), c.expected) << c.name;
    }
}

TEST(AttackersTo, UsesTheGivenOccupancy) {
    const Position pos = loadFen("r3k3/8/P7/8/8/8/8/R3K3 w - - 0 1");
    // The pawn stays on the board and is missing only from the occupancy passed in, so the a8 rook
    // now reaches a5. With the position's own occupancy the answer would be a1 alone, as in the
    // table above.
    const Bitboard withoutPawn = occupancy(pos) & ~squaresOf({"a6"});
    EXPECT_EQ(attackersTo(pos, sq("a5"), withoutPawn), squaresOf({"a1", "a8"}));
}

TEST(Check, InCheckAndKingCapture) {
    // The h1 rook checks the white king along the empty f1 and g1. canCaptureKing asks about the
    // side to move, here White, which does not attack e8; in the second position its h8 rook does.
    const Position checked = loadFen("4k3/8/8/8/8/8/8/R3K2r w - - 0 1");
    EXPECT_TRUE(isInCheck(checked, White));
    EXPECT_FALSE(isInCheck(checked, Black));
    EXPECT_FALSE(canCaptureKing(checked));
    const Position capture = loadFen("4k2R/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(canCaptureKing(capture));
}

TEST(StaticExchange, Examples) {
    // Expected values are the mover's net gain in exchangeValue units, where either side may stop
    // capturing when going on would cost it. Queen takes a defended pawn: 1 - 10 = -9. Rook takes
    // rook with a second rook behind: the queen would win 5 and lose 10, so it declines and 5
    // stands. Knight takes e5 with the c3 bishop: 1 - 3 + 1 = -1, as the e8 rook will not take a
    // pawn the bishop now guards; without the bishop it does, giving -2.
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        int32_t expected;
    } cases[] = {
        {"pawn takes an undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 3},
        {"queen takes a pawn defended by a pawn", "4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2", "d5", -9},
        {"king takes a pawn defended by a pawn", "4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1", "e1", "d2", -99},
        {"knight takes a pawn only the king defends, a rook backs it", "8/8/8/8/4k3/3p3R/8/K1N5 w - - 0 1",
         "c1", "d3", 1},
        {"the same without the rook", "8/8/8/8/4k3/3p4/8/K1N5 w - - 0 1", "c1", "d3", -2},
        {"rook takes rook, queen recaptures, second rook answers", "3qk3/8/8/3r4/8/8/3R4/3RK3 w - - 0 1",
         "d2", "d5", 5},
        {"rook takes a defended rook alone", "3qk3/8/8/3r4/8/8/3R4/4K3 w - - 0 1", "d2", "d5", 0},
        {"a bishop behind a pawn joins once the pawn has captured", "4r2k/8/5p2/4p3/2NP4/2B5/8/4K3 w - - 0 1",
         "c4", "e5", -1},
        {"the same without the bishop", "4r2k/8/5p2/4p3/2NP4/8/8/4K3 w - - 0 1", "c4", "e5", -2},
        {"the recapturing pawn leaves, its twin stays", "4k3/8/2p1p3/3b4/4PN2/8/8/4K3 w - - 0 1", "f4", "d5",
         0},
        {"doubled rooks on both sides", "3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2", "d5", -4},
        {"non-capture to an attacked square", "4k3/8/8/3p4/8/8/8/2R1K3 w - - 0 1", "c1", "c4", -5},
        {"non-capture to a safe square", "4k3/8/8/8/8/8/8/2R1K3 w - - 0 1", "c1", "c4", 0},
        {"en passant target is empty", EnPassantD6Fen, "e5", "d6", 0},
        {"black captures too", "4k3/8/8/8/8/1n6/8/Q3K3 b - - 0 1", "b3", "a1", 10},
    };
    for (const auto& c : cases) {
        const Position pos = loadFen(c.fen);
        EXPECT_EQ(staticExchange(pos, sq(c.from), sq(c.to)), c.expected) << c.name;
    }
}

TEST(StaticExchange, ExchangeValues) {
    // Values repeat eight places on, so entries 5 and 13 are both 10, and the entries between the
    // two groups are 0. The king's 100 makes a capture by it on a guarded square a heavy loss,
    // which is how the d3 case above ends at 1.
    const int32_t expected[15] = {0, 1, 3, 3, 5, 10, 100, 0, 0, 1, 3, 3, 5, 10, 100};
    for (int32_t c = 0; c < 15; ++c) EXPECT_EQ(exchangeValue[c], expected[c]) << c;
}

}  // namespace
}  // namespace quendrel
