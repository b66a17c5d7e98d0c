#include "movegen/perft.h"

#include "board/makemove.h"
#include "movegen/attacks.h"
#include "movegen/generators.h"

namespace quendrel {

namespace {

int32_t generateAll(const Position& pos, ScoredMove* list) {
    const int32_t n = generateCaptures(pos, list, pos.byColour[pos.sideToMove ^ 1]);
    return n + generateQuiets(pos, list + n);
}

}  // namespace

uint64_t perft(Position& pos, int32_t depth) {
    if (depth <= 0) return 1;
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    ScoredMove list[MaxMoves];
    const int32_t n = generateAll(pos, list);
    uint64_t leaves = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        UndoRecord undo;
        if (!makeMove(pos, m, undo)) continue;
        if ((attackersTo(pos, pos.kingSquare[us]) & pos.byColour[them]) == 0) {
            leaves += depth == 1 ? 1 : perft(pos, depth - 1);
        }
        unmakeMove(pos, m, undo);
    }
    return leaves;
}

}  // namespace quendrel
