#pragma once
// Draws by rule, as the searches score them and the reports name them: a
// position met before on the line or in the game, and one reached 100 plies
// after the last capture or pawn move (the fifty-move rule) unless the move
// that completed them gave mate. And the positions no play can win, which a
// report shows as certain draws.

#include "board/position.h"
#include "movegen/legal.h"

namespace quendrel {

// Fifty moves of each side.
constexpr int32_t FiftyMovePlies = 100;

// The fifty-move rule ends the game here: the clock has run out and the side
// to move (in check or not, as the caller knows) is not checkmated. Only a
// position in check on a run-out clock costs a move generation.
inline bool drawnByFiftyMoves(Position& pos, bool inCheck) {
    return pos.halfmoveClock >= FiftyMovePlies && (!inCheck || hasLegalMove(pos));
}

// A draw whatever is played from here: stalemate, a position met before, the
// fifty-move rule, or too little material for either side to mate.
bool isDeadDraw(Position& pos);

}  // namespace quendrel
