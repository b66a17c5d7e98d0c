#pragma once
// Move ordering: the lazy selection step every search uses, the history and
// killer updates after a cutoff, and the keys the searches give beyond the
// generated moves' own (search/move_keys.h).

#include "movegen/generators.h"
#include "search/context.h"

namespace quendrel {

constexpr int16_t KillerKey = 32000;
constexpr int16_t IllegalKey = -32700;
constexpr int16_t RootHashMoveKey = 32700;
constexpr uint16_t HistoryLimit = 25000;
// When an entry passes the limit, the whole table is divided by 4 so that
// recent cutoffs outweigh old ones.
constexpr int32_t HistoryAgingShift = 2;
// Searched scores become keys in centipawns; mate scores are divided further
// so that their distance still orders them.
constexpr int32_t ScoreKeyDivisor = 10;
constexpr int32_t MateKeyDivisor = 1000;
constexpr int32_t KillerSlots = 2;

// Brings a largest key of positions i..n-1 to position i by exchanges with
// each larger later entry in turn.
void pickNext(ScoredMove* list, int32_t n, int32_t i);

// After a move reached beta at remaining depth d whole plies (before the
// move is made again): quiet moves raise history and become killers.
void recordCutoff(Worker& ctx, const Position& pos, Move m, int32_t d);

void clearOrderingTables(Worker& ctx);

// The ordering key of a searched move's score: centipawns, or mate distance
// scaled down so it still sorts above every ordinary score.
int16_t scoreToKey(int32_t v);

// A computed key, saturated into the signed 16-bit range.
int16_t clampToKey(int32_t v);

// The killer row serving a remaining depth of d whole plies, clamped to the
// rows that exist.
inline int32_t killerRow(int32_t d) { return d < 0 ? 0 : (d >= MaxPly ? MaxPly - 1 : d); }

}  // namespace quendrel
