#pragma once
// Piece activity and king safety for one colour: mobility, pressure on the
// squares around the enemy king, rook file bonuses and the bishop pair. The
// same pass completes the colour's attack set for the evaluation driver.

#include "board/position.h"

namespace quendrel {

extern const int32_t KingAttackScale[16];

// One colour's piece terms, in white's view (black's are negative). The king
// attack counts in the opening half only.
struct PieceScore {
    int32_t mobilityOpening;  // mobility, rook files and the bishop pair
    int32_t mobilityEndgame;
    int32_t kingAttack;
};

// attackedBy[us] comes in with our pawn attacks and leaves with our piece
// attacks added.
PieceScore evalPieces(const Position& pos, Colour us, Bitboard attackedBy[2], const Bitboard kingZone[2]);

}  // namespace quendrel
