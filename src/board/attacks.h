#pragma once
// Which pieces bear on a square, and the static exchange evaluation of a
// capture sequence on one square with x-ray attackers joining as pieces leave.

#include "board/position.h"
#include "core/bits.h"

namespace quendrel {

// Exchange values in pawn units by piece code: pawn 1, knight and bishop 3,
// rook 5, queen 10, king 100.
extern const int32_t exchangeValue[16];

// Pieces of both colours attacking s with the given occupancy.
Bitboard attackersTo(const Position& pos, Square s, Bitboard occ);
inline Bitboard attackersTo(const Position& pos, Square s) { return attackersTo(pos, s, occupancy(pos)); }

inline bool isInCheck(const Position& pos, Colour c) {
    return (attackersTo(pos, pos.kingSquare[c]) & pos.byColour[c ^ 1]) != 0;
}

// True when the side to move could capture the enemy king: the position
// cannot have arisen from a legal move.
inline bool canCaptureKing(const Position& pos) { return isInCheck(pos, pos.sideToMove ^ 1); }

// After a move by the side that is not to move now, whether that side's king
// is attacked. Only a king move, a move out of check or an en-passant
// capture (two men leave the line) can expose the king anywhere; any other
// move can only open the one line from the king through its from square, so
// a move off every line through the king needs no attack test at all.
inline bool exposesOwnKing(const Position& pos, Move m, bool wasInCheck) {
    const Colour them = pos.sideToMove;
    const Square k = pos.kingSquare[them ^ 1];
    const Square from = moveFrom(m);
    if (wasInCheck || k == moveTo(m) || moveKind(m) == EnPassant) {
        return (attackersTo(pos, k) & pos.byColour[them]) != 0;
    }
    if (betweenMask[k][from] == 0 && (squareMasks[k].kingAttacks & squareMasks[from].bit) == 0) return false;
    const Bitboard occ = occupancy(pos);
    if (rankOf(k) == rankOf(from) || fileOf(k) == fileOf(from)) {
        return (rookAttacks(occ, k) & (pos.byType[Rook] | pos.byType[Queen]) & pos.byColour[them]) != 0;
    }
    return (bishopAttacks(occ, k) & (pos.byType[Bishop] | pos.byType[Queen]) & pos.byColour[them]) != 0;
}

// exposesOwnKing for a move out of check, knowing the mover's men that gave
// it. Against a lone checker any move but a king step or an en-passant
// capture must take it or land between it and the king, or the check stands;
// one that does can expose the king only along the line through its from
// square. Anything else gets the full test.
inline bool exposesOwnKingOutOfCheck(const Position& pos, Move m, Bitboard checkers) {
    const Square k = pos.kingSquare[pos.sideToMove ^ 1];
    const Square to = moveTo(m);
    if (k == to || moveKind(m) == EnPassant || checkers == 0 || moreThanOne(checkers)) {
        return exposesOwnKing(pos, m, true);
    }
    const Square c = lowestSquare(checkers);
    if (((betweenMask[k][c] | squareMasks[c].bit) & squareMasks[to].bit) == 0) return true;
    return exposesOwnKing(pos, m, false);
}

// Expected gain, in pawn units, for the side moving the piece on from when it
// captures on to, both sides recapturing with their least valuable piece and
// each free to stop.
int32_t staticExchange(const Position& pos, Square from, Square to);

// True when staticExchange(pos, from, to) >= 0 is known without it: a
// capture of a man worth at least its capturer cannot lose, since the
// capturer may stop after the first capture and the opponent's best reply
// costs it no more than the capturer's value.
inline bool captureCannotLose(const Position& pos, Square from, Square to) {
    return exchangeValue[pos.board[to]] >= exchangeValue[pos.board[from]];
}

// The same when theirReach, every square the opponent's men attack, is
// known: a man moving from a square no enemy attacks to one no enemy
// attacks meets no recapture (any slider that a departure could let
// through would be attacking the square left), so it cannot lose either.
inline bool captureCannotLose(const Position& pos, Square from, Square to, Bitboard theirReach) {
    return (((theirReach >> from) | (theirReach >> to)) & 1) == 0 || captureCannotLose(pos, from, to);
}

// staticExchange(pos, from, to) < 0; theirReach as above, all squares
// when not known.
inline bool exchangeLoses(const Position& pos, Square from, Square to, Bitboard theirReach = ~Bitboard{0}) {
    return !captureCannotLose(pos, from, to, theirReach) && staticExchange(pos, from, to) < 0;
}

}  // namespace quendrel
