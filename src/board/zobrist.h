#pragma once
// Zobrist keys, drawn once at start-up from MT19937 (seed 5489). Each 64-bit
// key takes two outputs, high half first, in a fixed order: pieces by code
// 0..15 and square, then castling rights 0..15, en-passant squares, side,
// and last the squares a castling rook may start on away from its corner.

#include "core/types.h"

namespace quendrel {

extern uint64_t zobristPiece[16][64];
extern uint64_t zobristCastle[16];
extern uint64_t zobristEnPassant[64];
extern uint64_t zobristSide;
extern uint64_t zobristCastlingRook[64];

// The reference Mersenne Twister; seeds itself with 5489 on first call.
uint32_t randomU32();
// Draws the keys on its first call; later calls keep the keys already drawn.
void initHashKeys();

}  // namespace quendrel
