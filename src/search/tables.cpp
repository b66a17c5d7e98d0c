#include "search/tables.h"

#include <algorithm>

#include "search/movestep.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tablebase/probe.h"
#include "tablebase/ranking.h"

namespace quendrel {

namespace {

// A table result is exact whatever depth is left: it is stored deeper than
// any search, so that later visits take it from the hash table.
constexpr int32_t TableResultDepth = 250;

// The root's score from the best rank: a certain win or loss as a table
// win less the plies to the zeroing move, the results the fifty-move rule
// changes as nearly draws.
int32_t scoreOfRank(int32_t rank, int32_t dtz) {
    if (rank > tb::RuleRank) return TbWinScore - std::abs(dtz);
    if (rank > 0) return TbCursedScore;
    if (rank == 0) return 0;
    if (rank > -tb::RuleRank) return -TbCursedScore;
    return -TbWinScore + std::abs(dtz);
}

}  // namespace

uint64_t totalTableHits(const Worker& ctx) {
    return ctx.leadsHelpers ? ctx.tableHits + helperTableHits(*ctx.pool) : ctx.tableHits;
}

bool probeTablesAtNode(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool pvNode, int32_t& score) {
    Position& pos = ctx.position;
    const tb::ProbeSettings& s = ctx.tablebases->settings;
    const int32_t men = tb::menCount(pos);
    if (men > s.men || pos.castleRights != 0 || pos.halfmoveClock != 0) return false;
    if (men == s.men && depth < s.depth * OnePly) return false;
    int32_t wdl;
    if (!tb::probeWdl(ctx.tablebases->registry, pos, wdl)) return false;
    ++ctx.tableHits;
    const int32_t drawn = s.fiftyMoveRule ? tb::WdlCursedWin : tb::WdlDraw;
    uint8_t bound = Exact;
    if (wdl > drawn) {
        score = TbWinScore;
        bound = LowerBound;
    } else if (wdl < -drawn) {
        score = -TbWinScore;
        bound = UpperBound;
    } else {
        score = wdl * TbCursedScore;
    }
    // A win is at least TbWinScore (a mate may be quicker), a loss at most
    // its negative. In a PV node the bound stands for the score: the search
    // below could only find the mates.
    const bool decides = bound == Exact || (bound == LowerBound ? score >= beta : score <= alpha);
    if (!decides && !pvNode) return false;
    storeHash(*ctx.table, pos.hashKey, score, NoMove, TableResultDepth, bound);
    return true;
}

int32_t rankRootMovesByTables(Worker& ctx, ScoredMove* list, int32_t n) {
    const tb::Tablebases& tables = *ctx.tablebases;
    Position& pos = ctx.position;
    if (n == 0 || pos.castleRights != 0 || tb::menCount(pos) > tables.settings.men) return n;
    Move moves[MaxMoves];
    for (int32_t i = 0; i < n; ++i) moves[i] = list[i].move;
    tb::MoveRanks ranks;
    if (!tb::rankMoves(tables.registry, pos, moves, n, pos.halfmoveClock, tables.settings.fiftyMoveRule, ranks)) return n;
    const int32_t* rank = ranks.rank;
    const int32_t* dtz = ranks.dtz;
    ctx.tableHits += static_cast<uint64_t>(n);
    const int32_t best = *std::max_element(rank, rank + n);
    int32_t kept = 0;
    int32_t bestDtz = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (rank[i] != best) continue;
        bestDtz = dtz[i];
        list[kept++] = list[i];
    }
    ctx.rootInTables = true;
    ctx.rootTableScore = scoreOfRank(best, bestDtz);
    return kept;
}

}  // namespace quendrel
