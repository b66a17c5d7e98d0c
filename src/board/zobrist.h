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

// Draws the keys. Every call draws the same ones, from a generator of its
// own: the keys already drawn stay as they are.
void initHashKeys();

}  // namespace quendrel
