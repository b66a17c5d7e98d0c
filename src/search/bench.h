#pragma once
// The positions of "quendrel bench" and the search of one of them from
// cleared tables, shared by the tool and its tests.

#include "search/context.h"

namespace quendrel {

extern const char* const benchPositions[];
extern const int32_t BenchPositionCount;
// Chosen so that the whole run takes a few seconds in a release build.
constexpr int32_t DefaultBenchDepth = 9;

struct BenchResult {
    bool loaded;
    uint64_t nodes;  // main-search plus quiescence nodes, of every thread
    Move bestMove;
    int64_t searchMicros;  // the search alone, without loading and clearing
};

// Loads the FEN and searches it silently to the given depth with no time
// limit, after clearing the transposition table, the pawn cache and the
// table age, so that with one thread the result depends on the position
// alone. `threads` threads of the pool search (the main thread's move is
// the result).
BenchResult benchPosition(ThreadPool& pool, Worker& ctx, const char* fen, int32_t depth, int32_t threads = 1);

}  // namespace quendrel
