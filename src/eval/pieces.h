#pragma once
// Piece activity and king safety for one colour: mobility, pressure on the
// squares around the enemy king, rook file bonuses and the bishop pair. The
// same pass completes the colour's attack set for the evaluation driver.

#include "board/position.h"

namespace quendrel {

extern const int32_t KingAttackScale[16];

// attackedBy[us] comes in with our pawn attacks and leaves with our piece
// attacks added. opening/endgame are white-view accumulators.
void evalPieces(const Position& pos, Colour us, Bitboard attackedBy[2], const Bitboard kingZone[2],
                int32_t& opening, int32_t& endgame);

}  // namespace quendrel
