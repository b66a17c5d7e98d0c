#pragma once
// Which pieces bear on a square, and the static exchange evaluation of a
// capture sequence on one square with x-ray attackers joining as pieces leave.

#include "board/position.h"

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

// Expected gain, in pawn units, for the side moving the piece on from when it
// captures on to, both sides recapturing with their least valuable piece and
// each free to stop.
int32_t staticExchange(const Position& pos, Square from, Square to);

}  // namespace quendrel
