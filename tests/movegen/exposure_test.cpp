// The board's shortcut test of whether a move exposed the mover's king,
// held against a full attack test over every move the generators produce.

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board_test_helpers.h"
#include "board/makemove.h"
#include "movegen/evasions.h"
#include "movegen/generators.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing_support::loadFen;

// The replies to check the evasion generator lists: its king steps are
// legal, and any other reply exposes the king only as the test for a move
// out of no check says (the quiescence search tests them so).
void checkEvasions(Position& pos) {
    const Colour us = pos.sideToMove;
    ScoredMove list[MaxMoves];
    const int32_t n = generateEvasions(pos, list);
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        UndoRecord undo;
        ASSERT_TRUE(makeMove(pos, m, undo));
        const bool attacked = isInCheck(pos, us);
        if (pos.kingSquare[us] == moveTo(m)) {
            EXPECT_FALSE(attacked) << "king step " << m << " after it " << toFen(pos);
        } else {
            EXPECT_EQ(exposesOwnKing(pos, m, false), attacked) << "evasion " << m << " after it " << toFen(pos);
        }
        unmakeMove(pos, m, undo);
    }
}

// Every pseudo-legal move of every node of a small tree: the shortcut tests
// answer exactly what a full attack test on the mover's king answers (the
// one for a move out of check given the checkers found before the move).
void checkExposure(Position& pos, int32_t depth, int32_t& moves) {
    const Colour us = pos.sideToMove;
    const bool inCheck = isInCheck(pos, us);
    const Bitboard checkers = attackersTo(pos, pos.kingSquare[us]) & pos.byColour[us ^ 1];
    ScoredMove list[MaxMoves];
    int32_t n = generateCaptures(pos, list, pos.byColour[us ^ 1]);
    n += generateQuiets(pos, list + n);
    if (inCheck) checkEvasions(pos);
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        UndoRecord undo;
        if (!makeMove(pos, m, undo)) continue;
        const bool attacked = isInCheck(pos, us);
        ASSERT_EQ(exposesOwnKing(pos, m, inCheck), attacked) << "move " << m << " after it " << toFen(pos);
        if (inCheck) {
            ASSERT_EQ(exposesOwnKingOutOfCheck(pos, m, checkers), attacked)
                << "move " << m << " out of check, after it " << toFen(pos);
        }
        ++moves;
        if (!attacked && depth > 1) checkExposure(pos, depth - 1, moves);
        unmakeMove(pos, m, undo);
    }
}

TEST(ExposesOwnKing, AgreesWithAFullAttackTest) {
    const char* const fens[] = {
        KiwipeteFen,
        RookPawnsFen,  // en passant along a rank with the king
        PromotionsFen,
        CheckAndPinFen,
        "4k3/8/8/2KPp2r/8/8/8/8 w - e6 0 1",  // the en-passant capture would uncover the king
        "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1",  // a pinned bishop
        "4k3/8/8/7b/8/8/4N3/3K4 w - - 0 1",  // a knight pinned on a diagonal next to the king
        // In check:
        "4k3/6R1/8/8/7q/8/8/4K2R w K - 0 1",   // a queen taken or blocked, no castling out of it
        "4k3/4r3/8/8/8/8/3NB3/r3K3 w - - 0 1",  // a rook blocked, but not by the pinned bishop
        "4k3/8/8/8/8/3n4/8/3RK3 w - - 0 1",     // a knight, taken
        "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",    // a pawn, taken en passant
        "1r2k3/P7/8/8/8/8/8/1K6 w - - 0 1",     // a rook, taken by a promotion
        "4k3/8/8/8/8/5n2/8/r3K2R w K - 0 1",    // a double check: king steps only
        "4r1k1/8/8/8/8/R4n2/8/4K3 w - - 0 1",   // a double check: taking one checker is no answer
    };
    for (const char* fen : fens) {
        Position pos = loadFen(fen);
        int32_t moves = 0;
        checkExposure(pos, 3, moves);
        EXPECT_GT(moves, 0) << fen;
    }
}

}  // namespace
}  // namespace quendrel
