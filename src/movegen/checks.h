#pragma once
// Candidate checking moves for the quiescence search: moves onto squares from
// which the piece would attack the enemy king, and every move of an own piece
// standing on a line from that king (possible discovered checks). A superset:
// the consumer makes each move and keeps those that give check.

#include "movegen/generators.h"

namespace quendrel {

// knownAttacks: the side to move's piece attack sets by square when known
// (see generateCaptures); the list is the same either way.
int32_t generateChecks(const Position& pos, ScoredMove* out, Bitboard targets,
                       const Bitboard* knownAttacks = nullptr);

}  // namespace quendrel
