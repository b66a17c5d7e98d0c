/*
 * Plays each pseudo-legal move on the caller's own position, keeps it if the mover's king is
 * unattacked, and takes it back.
 */
#include "movegen/legal.h"

#include "board/attacks.h"
#include "board/makemove.h"

namespace quendrel {

int32_t generateLegalMoves(Position& pos, Move* out) {
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    ScoredMove scratch[MaxMoves];
    // Captures must come first: textToMove relies on queen promotions preceding the
    // under-promotions.
    int32_t total = generateCaptures(pos, scratch, pos.byColour[them]);
    total += generateQuiets(pos, scratch + total);

    int32_t n = 0;
    for (int32_t i = 0; i < total; ++i) {
        const Move m = scratch[i].move;
        UndoRecord undo;
        // A refused castling has already been taken back.
        if (!makeMove(pos, m, undo)) continue;
        // Uses us as read before makeMove, so the king tested is the mover's.
        if ((attackersTo(pos, pos.kingSquare[us]) & pos.byColour[them]) == 0) out[n++] = m;
        unmakeMove(pos, m, undo);
    }
    return n;
}

bool hasLegalMove(Position& pos) {
    Move moves[MaxMoves];
    return generateLegalMoves(pos, moves) > 0;
}

}  // namespace quendrel
