#include "search/tables.h"

#include <algorithm>
#include <atomic>

#include "board/makemove.h"
#include "movegen/attacks.h"
#include "movegen/legal.h"
#include "search/movestep.h"
#include "search/tt.h"
#include "tablebase/probe.h"

namespace quendrel {

namespace {

std::atomic<uint64_t> hits{0};

// A table result is exact whatever depth is left: it is stored deeper than
// any search, so that later visits take it from the hash table.
constexpr int32_t TableResultDepth = 250;

constexpr int32_t FiftyMovePlies = 100;

// Plies since the last capture or pawn move.
int32_t fiftyMoveClock(const Position&) { return 0; }

// Root ranks: every certain win above every win the fifty-move rule
// spoils, above the draws (0), above the losses it saves, above the certain
// losses; within each, the quicker win and the longer defence first.
constexpr int32_t CertainRank = 1 << 20;
constexpr int32_t RuleRank = 1 << 19;

bool isZeroing(const Position& pos, Move m) {
    return moveKind(m) == EnPassant || (moveKind(m) != Castling && pos.board[moveTo(m)] != NoPiece) ||
           typeOf(pos.board[moveFrom(m)]) == Pawn;
}

bool isMated(Position& pos) {
    Move moves[MaxMoves];
    return isInCheck(pos, pos.sideToMove) && generateLegalMoves(pos, moves) == 0;
}

// The DTZ of the root position when it plays m: plies to the next zeroing
// move with the result's sign, counted from the root.
bool dtzAfter(Position& pos, Move m, int32_t& dtz) {
    const bool zeroing = isZeroing(pos, m);
    UndoRecord undo;
    makeMove(pos, m, undo);
    bool ok = true;
    if (zeroing) {
        int32_t wdl;
        ok = tb::probeWdl(pos, wdl);
        dtz = tb::zeroingDtz(-wdl);
    } else if (isRepeated(pos, pos.hashKey)) {
        dtz = 0;  // back to a position of the game: a draw by repetition
    } else {
        int32_t childDtz, childWdl;
        ok = tb::probeDtz(pos, childDtz, childWdl);
        dtz = -childDtz + (childDtz < 0) - (childDtz > 0);
    }
    if (ok && isMated(pos)) dtz = 1;
    unmakeMove(pos, m, undo);
    return ok;
}

int32_t rankOfDtz(int32_t dtz, int32_t clock, bool fiftyMoveRule) {
    if (dtz > 0) return !fiftyMoveRule || dtz + clock <= FiftyMovePlies ? CertainRank - dtz : RuleRank - dtz;
    if (dtz < 0) return !fiftyMoveRule || -dtz + clock <= FiftyMovePlies ? -CertainRank - dtz : -RuleRank - dtz;
    return 0;
}

int32_t scoreOfRank(int32_t rank, int32_t dtz) {
    if (rank > RuleRank) return TbWinScore - std::abs(dtz);
    if (rank > 0) return TbCursedScore;
    if (rank == 0) return 0;
    if (rank > -RuleRank) return -TbCursedScore;
    return -TbWinScore + std::abs(dtz);
}

// WDL results as ranks, for tables without DTZ files: with the fifty-move
// rule, the results it changes are nearly draws.
int32_t rankOfWdl(int32_t wdl, bool fiftyMoveRule) {
    if (!fiftyMoveRule && wdl != 0) wdl = wdl > 0 ? tb::WdlWin : tb::WdlLoss;
    switch (wdl) {
        case tb::WdlWin: return CertainRank;
        case tb::WdlCursedWin: return RuleRank;
        case tb::WdlBlessedLoss: return -RuleRank + 1;
        case tb::WdlLoss: return -CertainRank;
        default: return 0;
    }
}

bool wdlAfter(Position& pos, Move m, int32_t& wdl) {
    UndoRecord undo;
    makeMove(pos, m, undo);
    int32_t child;
    const bool ok = tb::probeWdl(pos, child);
    wdl = -child;
    if (ok && !isZeroing(pos, m) && isRepeated(pos, pos.hashKey)) wdl = 0;
    unmakeMove(pos, m, undo);
    return ok;
}

}  // namespace

uint64_t tableHits() { return hits.load(std::memory_order_relaxed); }

bool probeTablesAtNode(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool pvNode, int32_t& score) {
    Position& pos = ctx.position;
    const tb::ProbeSettings& s = tb::settings;
    const int32_t men = tb::menCount(pos);
    if (men > s.men || pos.castleRights != 0 || fiftyMoveClock(pos) != 0) return false;
    if (men == s.men && depth < s.depth * OnePly) return false;
    int32_t wdl;
    if (!tb::probeWdl(pos, wdl)) return false;
    hits.fetch_add(1, std::memory_order_relaxed);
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
    storeHash(pos.hashKey, score, NoMove, TableResultDepth, bound);
    return true;
}

int32_t rankRootMovesByTables(Worker& ctx, ScoredMove* list, int32_t n) {
    if (ctx.helperIndex == 0) hits.store(0, std::memory_order_relaxed);
    Position& pos = ctx.position;
    if (n == 0 || pos.castleRights != 0 || tb::menCount(pos) > tb::settings.men) return n;
    const bool rule = tb::settings.fiftyMoveRule;
    const int32_t clock = fiftyMoveClock(pos);
    int32_t rank[MaxMoves];
    int32_t dtz[MaxMoves] = {};
    bool ranked = true;
    for (int32_t i = 0; i < n && ranked; ++i) {
        ranked = dtzAfter(pos, list[i].move, dtz[i]);
        rank[i] = rankOfDtz(dtz[i], clock, rule);
    }
    if (!ranked) {
        ranked = true;
        for (int32_t i = 0; i < n && ranked; ++i) {
            int32_t wdl;
            ranked = wdlAfter(pos, list[i].move, wdl);
            rank[i] = rankOfWdl(wdl, rule);
            dtz[i] = 0;
        }
    }
    if (!ranked) return n;
    hits.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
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
