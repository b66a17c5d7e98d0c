#pragma once
// The "info" lines written as iterations end, with the principal variation
// read back from the transposition table: from the root, follow each stored
// move, making it, until a position has no slot or no move.

#include <string>

#include "search/context.h"

namespace quendrel {

// The variation is at most this many moves longer than the iteration depth.
constexpr int32_t PvExtraMoves = 5;

// "cp N" or "mate N" for a root score.
std::string formatScore(int32_t v);

// The whole "info depth ..." line (without newline) for an iteration. An
// elapsed time of 0 counts as 1 ms.
std::string infoLine(EngineContext& ctx, int64_t elapsedMs, int32_t v, int32_t depth);
// Writes the line unless the context is silent.
void printInfo(EngineContext& ctx, int64_t startTimeMs, int32_t v, int32_t depth);

// Up to count moves of the table's line from the current position, each
// preceded by one space. The position is left as it was found.
std::string principalVariation(Position& pos, int32_t count);

}  // namespace quendrel
