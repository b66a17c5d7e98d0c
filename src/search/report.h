#pragma once
// The "info" lines written as iterations end, with the principal variation
// read back from the transposition table.

#include <string>

#include "search/context.h"

namespace quendrel {

// "cp N" or "mate N" for a root score.
std::string formatScore(int32_t v);

// The whole "info depth ..." line (without newline) for an iteration.
std::string infoLine(EngineContext& ctx, int64_t elapsedMs, int32_t v, int32_t depth);
void printInfo(EngineContext& ctx, int64_t startTimeMs, int32_t v, int32_t depth);

// Up to count moves of the table's line from the current position.
std::string principalVariation(Position& pos, int32_t count);

}  // namespace quendrel
