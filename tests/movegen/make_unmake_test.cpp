// Making and taking back every move of rich positions, two plies deep:
// every field comes back (piece lists as sets, since a captured piece
// returns at the end of its list), and after each make the incremental keys
// and sums equal their from-scratch values.

#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen_helpers.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::loadFen;

// Every pseudo-legal move, also those that leave the own king attacked:
// the searches make and take back those too.
void roundTrips(Position& pos, int32_t plies, const std::string& line) {
    ScoredMove list[MaxMoves];
    int32_t n = generateCaptures(pos, list, pos.byColour[pos.sideToMove ^ 1]);
    n += generateQuiets(pos, list + n);
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        const std::string here = line + " " + moveToText(m);
        const Position before = pos;
        UndoRecord undo;
        if (!makeMove(pos, m, undo)) {
            ASSERT_EQ(testing_support::positionDifference(pos, before), "") << here << " (refused castling)";
            continue;
        }
        ASSERT_EQ(checkConsistency(pos), "") << here;
        ASSERT_TRUE(isRepeated(pos, before.hashKey)) << here;
        // Below a move that left the own king attacked the king could be
        // taken, which no position allows; go deeper only after legal moves.
        if (plies > 1 && !isInCheck(pos, before.sideToMove)) roundTrips(pos, plies - 1, here);
        if (::testing::Test::HasFatalFailure()) return;
        unmakeMove(pos, m, undo);
        ASSERT_EQ(testing_support::positionDifference(pos, before), "") << here;
        ASSERT_EQ(checkConsistency(pos), "") << here << " (after unmake)";
    }
}

TEST(MakeUnmake, EveryMoveTwoPliesDeepRestoresThePosition) {
    const char* fens[] = {
        KiwipeteFen,
        PromotionsFen,
        CheckAndPinFen,
        "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
        "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
        "4k3/8/8/8/8/8/1p4p1/R3K2R b KQ - 0 1",
        RookPawnsFen,
    };
    for (const char* fen : fens) {
        Position pos = loadFen(fen);
        roundTrips(pos, 2, fen);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace quendrel
