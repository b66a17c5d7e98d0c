#pragma once
// Candidate checking moves for the quiescence search: moves onto squares from
// which the piece would attack the enemy king, and every move of an own piece
// standing on a line from that king (possible discovered checks). A superset:
// the consumer makes each move and keeps those that give check.

#include "board/attacks.h"
#include "movegen/generators.h"

namespace quendrel {

// knownAttacks: the side to move's piece attack sets by square when known
// (see generateCaptures); the list is the same either way.
int32_t generateChecks(const Position& pos, ScoredMove* out, Bitboard targets,
                       const Bitboard* knownAttacks = nullptr);

// After the move m just made, whether the side to move is in check; the
// same answer as isInCheck, in a fraction of its work. The position before
// m was legal, so no man of the mover attacked this king then: the check
// can only come from the moved piece on its new square or from a slider of
// the mover's whose line to the king ran through the square left. A
// capture on to leaves that square occupied and opens nothing. Castling,
// en passant and promotions, which move or change a second man, are
// answered in full.
inline bool movedIntoCheck(const Position& pos, Move m) {
    const Colour us = pos.sideToMove;
    const Colour mover = us ^ 1;
    if (moveKind(m) != Normal) return isInCheck(pos, us);
    const Square k = pos.kingSquare[us];
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const Bitboard kingBit = squareMasks[k].bit;
    const Bitboard occ = occupancy(pos);
    const SquareMasks& at = squareMasks[to];
    // The king is on one of the piece's lines with nothing in between
    // (nothing lies between neighbouring squares).
    const bool onDiagonal = ((at.diagonal | at.antiDiagonal) & kingBit) != 0;
    const bool onLine = ((rankMask[rankOf(to)] | fileMask[fileOf(to)]) & kingBit) != 0;
    const bool clear = (betweenMask[k][to] & occ) == 0;
    switch (typeOf(pos.board[to])) {
        case Pawn:
            if (at.pawnAttacks[mover] & kingBit) return true;
            break;
        case Knight:
            if (at.knightAttacks & kingBit) return true;
            break;
        case Bishop:
            if (onDiagonal && clear) return true;
            break;
        case Rook:
            if (onLine && clear) return true;
            break;
        case Queen:
            if ((onDiagonal || onLine) && clear) return true;
            break;
        default: break;
    }
    // Discovered: only a line from the king through the square left can
    // have opened.
    if (betweenMask[k][from] == 0 && (squareMasks[k].kingAttacks & squareMasks[from].bit) == 0) return false;
    if (rankOf(k) == rankOf(from) || fileOf(k) == fileOf(from)) {
        return (rookAttacks(occ, k) & (pos.byType[Rook] | pos.byType[Queen]) & pos.byColour[mover]) != 0;
    }
    return (bishopAttacks(occ, k) & (pos.byType[Bishop] | pos.byType[Queen]) & pos.byColour[mover]) != 0;
}

}  // namespace quendrel
