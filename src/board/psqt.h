#pragma once
// Material plus placement of every piece, one table for the opening and one
// for the endgame, with the colour's sign folded in (white positive). The
// Position keeps their sums up to date through every move, so the
// evaluation starts from them and never loops over the pieces for material.

#include "core/types.h"

namespace quendrel {

extern int32_t pieceSquareOpening[16][64];
extern int32_t pieceSquareEndgame[16][64];

// Needs the geometry tables; must run before any Position is set up.
void initPieceSquareTables();

}  // namespace quendrel
