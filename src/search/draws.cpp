/*
 * Looks for a certain draw and ends with stalemate, where having no legal move counts only without
 * check, since in check it is mate.
 */
#include "search/draws.h"

#include "board/attacks.h"
#include "eval/evaluate.h"

namespace quendrel {

bool isDeadDraw(Position& pos) {
    if (drawnByMaterial(pos) || isRepeated(pos, pos.hashKey)) return true;
    const bool inCheck = isInCheck(pos, pos.sideToMove);
    if (drawnByFiftyMoves(pos, inCheck)) return true;
    return !inCheck && !hasLegalMove(pos);
}

}  // namespace quendrel
