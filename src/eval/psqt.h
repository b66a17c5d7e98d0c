#pragma once
// Material plus placement of every piece, one table for the opening and one
// for the endgame, with the colour's sign folded in (white positive). The
// Position keeps their sums incrementally, so evaluation never loops over the
// pieces for material. Also the per-square pawn masks of the pawn terms.

#include "core/types.h"

namespace quendrel {

extern int32_t pieceSquareOpening[16][64];
extern int32_t pieceSquareEndgame[16][64];

extern Bitboard passedSpan[2][64];     // own and adjacent files, strictly ahead
extern Bitboard frontFile[2][64];      // own file, strictly ahead
extern Bitboard adjacentFiles[64];     // the neighbouring files, all ranks
extern Bitboard fileExceptSquare[64];  // own file without the square

// Needs the geometry tables; must run before any Position is set up.
void initEvalTables();

}  // namespace quendrel
