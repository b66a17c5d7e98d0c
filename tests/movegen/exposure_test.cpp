// The board's shortcut test of whether a move exposed the mover's king,
// held against a full attack test over every move the generators produce.

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/board_test_helpers.h"
#include "board/makemove.h"
#include "movegen/generators.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing_support::loadFen;

// Every pseudo-legal move of every node of a small tree: the shortcut test
// answers exactly what a full attack test on the mover's king answers.
void checkExposure(Position& pos, int32_t depth, int32_t& moves) {
    const Colour us = pos.sideToMove;
    const bool inCheck = isInCheck(pos, us);
    ScoredMove list[MaxMoves];
    int32_t n = generateCaptures(pos, list, pos.byColour[us ^ 1]);
    n += generateQuiets(pos, list + n);
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        UndoRecord undo;
        if (!makeMove(pos, m, undo)) continue;
        const bool attacked = isInCheck(pos, us);
        ASSERT_EQ(exposesOwnKing(pos, m, inCheck), attacked) << "move " << m << " after it " << toFen(pos);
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
