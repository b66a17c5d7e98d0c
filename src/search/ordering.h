#pragma once
// Move ordering: the lazy selection step every search uses, the history and
// killer updates after a cutoff, and the keys the searches add to the
// generators' ones.

#include "movegen/generators.h"
#include "search/context.h"

namespace quendrel {

constexpr int16_t KillerKey = 32000;
constexpr int16_t IllegalKey = -32700;
constexpr int16_t RootHashMoveKey = 32700;
constexpr uint16_t HistoryLimit = 25000;

// Brings a largest key of positions i..n-1 to position i by exchanges with
// each larger later entry in turn.
void pickNext(ScoredMove* list, int32_t n, int32_t i);

// After a move reached beta at remaining depth d whole plies (before the
// move is made again): quiet moves raise history and become killers.
void recordCutoff(EngineContext& ctx, const Position& pos, Move m, int32_t d);

void clearOrderingTables(EngineContext& ctx);

// The ordering key of a searched move's score: centipawns, or mate distance
// scaled down so it still sorts above every ordinary score.
int16_t scoreToKey(int32_t v);

}  // namespace quendrel
