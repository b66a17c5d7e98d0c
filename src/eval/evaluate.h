#pragma once
// The static evaluation: opening and endgame halves built in white's view,
// blended by game phase, turned to the side to move's view. It also tells
// whether the side to move is in check and still has pieces, and whether the
// move that led here left the mover's king attacked.

#include "board/position.h"
#include "eval/pawns.h"

namespace quendrel {

// Per-ply record of the search; evaluate fills all but move.
struct PlyEntry {
    int32_t staticEval;
    Move move;
    uint8_t inCheck;
    uint8_t hasPieces;
};

// Returns true when the side to move attacks the other king (the position is
// illegal); the entry is filled all the same. The pawn terms come through
// the caller's pawn cache.
bool evaluate(const Position& pos, PawnTable& pawns, PlyEntry& entry);

}  // namespace quendrel
