#pragma once
// The fully legal moves of the side to move, by making and unmaking every
// pseudo-legal move. Used for move text and the root list, not in the tree.

#include "movegen/generators.h"

namespace quendrel {

// Writes up to MaxMoves moves in generation order; returns the count.
int32_t generateLegalMoves(Position& pos, Move* out);

// Whether the side to move has a legal move at all.
bool hasLegalMove(Position& pos);

}  // namespace quendrel
