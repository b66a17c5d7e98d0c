#include "eval/pieces.h"

#include <gtest/gtest.h>

#include "core/bits.h"
#include "eval_support.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using evaltest::load;
using evaltest::mirrorFen;

struct PieceTerms {
    int32_t opening;
    int32_t endgame;
    Bitboard attacks;
};

Bitboard pawnAttackSet(const Position& pos, Colour c) {
    Bitboard set = 0;
    for (Bitboard b = pieces(pos, c, Pawn); b; b = clearLowest(b)) set |= squareMasks[lowestSquare(b)].pawnAttacks[c];
    return set;
}

PieceTerms termsOf(const Position& pos, Colour us) {
    Bitboard attackedBy[2] = {pawnAttackSet(pos, White), pawnAttackSet(pos, Black)};
    const Bitboard kingZone[2] = {squareMasks[pos.kingSquare[White]].kingAttacks,
                                  squareMasks[pos.kingSquare[Black]].kingAttacks};
    const PieceScore score = evalPieces(pos, us, attackedBy, kingZone);
    return {score.mobilityOpening + score.kingAttack, score.mobilityEndgame, attackedBy[us]};
}

struct PieceCase {
    const char* fen;
    int32_t opening;  // white's call, white's view
    int32_t endgame;
};

const PieceCase WhitePieceTerms[] = {
    // Knights: 2 targets each (4 x 30 / 39); the bishop pair 500.
    {StartFen, 620, 656},
    // A lone knight on the king zone: 8 squares of mobility, 290 x 5 / 32 = 45.
    {"4k3/8/3N4/8/8/8/8/4K3 w - - 0 1", 240 + 45, 312},
    // Queen (22 squares) and knight (8) on the zone: 490 x 45 / 32 = 689.
    {"4k3/8/3N4/8/8/8/4Q3/4K3 w - - 0 1", 22 * 12 + 240 + 689, 22 * 19 + 312},
    // Rook on a file without pawns reaching the zone: 10 squares, 520 / 140
    // from the file, 208 x 5 / 32 = 32 from the zone.
    {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", 280 + 520 + 32, 260 + 140},
    // The same rook with an enemy pawn on its file: 9 squares, 20 / 80.
    {"4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1", 252 + 20 + 32, 234 + 80},
    // An own pawn on the file: no file bonus (the rook reaches only c1..a1).
    {"4k3/8/8/8/8/8/3P4/3RK3 w - - 0 1", 3 * 28, 3 * 26},
    // A single bishop: 7 squares, no pair.
    {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 7 * 46, 7 * 34},
    // Two bishops on the same colour (one promoted): 12 squares, the a3
    // bishop reaches e7 (130 x 5 / 32 = 20), and the pair.
    {"4k3/8/8/8/8/B7/8/2B1K3 w - - 0 1", 12 * 46 + 20 + 500, 12 * 34 + 500},
};

TEST(PieceTerms, WhiteContributions) {
    for (const PieceCase& c : WhitePieceTerms) {
        SCOPED_TRACE(c.fen);
        const PieceTerms t = termsOf(load(c.fen), White);
        EXPECT_EQ(t.opening, c.opening);
        EXPECT_EQ(t.endgame, c.endgame);
    }
}

// Flips a square set top to bottom.
Bitboard mirrorSet(Bitboard b) { return __builtin_bswap64(b); }

// Black's call on the mirrored board is exactly white's call negated, and its
// attack set is white's mirrored.
TEST(PieceTerms, BlackMirrorsWhite) {
    const char* const fens[] = {
        StartFen,
        KiwipeteFen,
        "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2QR1K1 b - - 0 14",
        "4k3/8/3N4/8/8/8/4Q3/4K3 w - - 0 1",
        "4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1",
        "4k3/8/8/8/8/B7/8/2B1K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const Position pos = load(fen);
        const Position mirrored = load(mirrorFen(fen));
        const PieceTerms white = termsOf(pos, White);
        const PieceTerms black = termsOf(mirrored, Black);
        EXPECT_EQ(black.opening, -white.opening);
        EXPECT_EQ(black.endgame, -white.endgame);
        EXPECT_EQ(black.attacks, mirrorSet(white.attacks));
    }
}

// The attack set leaving the call holds the pawn attacks it came in with and
// every square a piece attacks.
TEST(PieceTerms, CompletesTheAttackSet) {
    const Position pos = load("4k3/8/3N4/8/8/8/3P4/3RK3 w - - 0 1");
    const PieceTerms t = termsOf(pos, White);
    const Bitboard expected = squareMasks[makeSquare(3, 1)].pawnAttacks[White] |
                              squareMasks[makeSquare(3, 5)].knightAttacks | rookAttacks(occupancy(pos), makeSquare(3, 0));
    EXPECT_EQ(t.attacks, expected);
}

// Sixteen knights around a king plus a pawn in its zone make 17 attackers,
// more than the scale has entries. The loader refuses such a board (more than
// 16 men), so it is set up square by square. The count is capped at the last
// entry of the scale, so the king-attack term is 16 x 290 x 200 / 32. With
// knights only, the opening half is 30 per square of mobility plus that term
// and the endgame half 39 per square.
TEST(PieceTerms, AttackerCountBeyondTheScaleIsCapped) {
    Position pos = load("8/8/8/4k3/4P3/8/8/K7 b - - 0 1");
    const Square ring[] = {18, 19, 20, 21, 22, 26, 30, 34, 38, 42, 46, 50, 51, 52, 53, 54};
    for (Square s : ring) pos.board[s] = makePiece(White, Knight);
    recomputeFromBoard(pos);
    ASSERT_EQ(pos.pieceCount[makePiece(White, Knight)], 16);
    const PieceTerms t = termsOf(pos, White);
    ASSERT_EQ(t.endgame % 39, 0);
    const int32_t mobility = t.endgame / 39;
    EXPECT_EQ(t.opening - 30 * mobility, 16 * 290 * 200 / 32);
}

}  // namespace
}  // namespace quendrel
