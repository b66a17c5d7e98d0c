#pragma once
// The endgame tables in the search. At a node just after a capture or pawn
// move (the fifty-move count at zero), with few enough men and no castling
// rights, the WDL probe's result becomes the node's score: a table win
// sorts below the mates and above every evaluation, a loss likewise below,
// a draw is 0. At the root the moves are ranked by DTZ (by WDL when the DTZ
// files are missing) and only those that keep the best result are searched,
// so that a won ending is converted within the fifty-move rule and a drawn
// one is held.

#include <cstdint>

#include "core/bits.h"
#include "movegen/generators.h"
#include "search/context.h"
#include "tablebase/settings.h"

namespace quendrel {

// Whether the worker has any table to probe: where none is loaded, this is
// the one test the search makes.
inline bool tablesLoaded(const Worker& ctx) { return ctx.tablebases != nullptr && ctx.tablebases->settings.men != 0; }

// Probes of the search now running that found a value, the root's
// included: the worker's own, and while it leads helpers theirs as well.
uint64_t totalTableHits(const Worker& ctx);

// At a node of the main search below the root. True when the tables decide
// the node: score is then what it returns (and it is in the hash table).
bool probeTablesAtNode(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool pvNode, int32_t& score);

// The same, where most nodes are turned away at once: without tables,
// where the fifty-move count is running (the position did not just arise
// from a capture or pawn move) and where there are too many men, nothing
// is called.
inline bool tablesDecideNode(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool pvNode,
                             int32_t& score) {
    const Position& pos = ctx.position;
    return tablesLoaded(ctx) && pos.halfmoveClock == 0 && popCount(occupancy(pos)) <= ctx.tablebases->settings.men &&
           probeTablesAtNode(ctx, depth, alpha, beta, pvNode, score);
}

// At the root, with the n legal root moves in the list: when the tables
// hold the position, keeps (in order) the moves with the best result and
// returns how many; sets ctx.rootInTables and ctx.rootTableScore.
int32_t rankRootMovesByTables(Worker& ctx, ScoredMove* list, int32_t n);

inline int32_t keepTableRootMoves(Worker& ctx, ScoredMove* list, int32_t n) {
    ctx.rootInTables = false;
    return tablesLoaded(ctx) ? rankRootMovesByTables(ctx, list, n) : n;
}

}  // namespace quendrel
