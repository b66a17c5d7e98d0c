#include "search/root.h"

#include <algorithm>

#include "core/clock.h"
#include "movegen/legal.h"
#include "search/movestep.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tt.h"

namespace quendrel {

namespace {

constexpr int32_t HashAgeCount = 32;
// Root moves start ordered by the mover's static score after them, in
// centipawns; the evaluation is from the opponent's side, hence negative.
constexpr int32_t RootStaticKeyDivisor = -10;
// Iterations below this depth print nothing when they fail high.
constexpr int32_t FailHighReportDepth = 3;

// Initial keys: the table's move for the root first, then by static score.
int32_t keyRootMoves(Position& pos, ScoredMove* list) {
    Move legal[MaxMoves];
    const int32_t n = generateLegalMoves(pos, legal);
    const HashEntry* slot = probeHash(pos.hashKey);
    const Move tableMove = slot != nullptr ? slot->move : NoMove;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = legal[i];
        list[i].move = m;
        if (m == tableMove) {
            list[i].score = RootHashMoveKey;
            continue;
        }
        UndoRecord undo;
        makeMove(pos, m, undo);
        PlyEntry scratch;
        evaluate(pos, scratch);
        unmakeMove(pos, m, undo);
        list[i].score = clampToKey(scratch.staticEval / RootStaticKeyDivisor);
    }
    return n;
}

// Mate found: a loss ends the deepening at once, a win once the iteration
// depth covers the plies to mate.
bool mateEndsDeepening(int32_t v, int32_t iteration) {
    if (v < -MateThreshold) return true;
    return v > MateThreshold && iteration >= MateScore + 1 - v;
}

}  // namespace

int32_t failLowBudgetMs(int32_t clockMs, int32_t normalBudgetMs) {
    const int32_t extended = (std::max(clockMs, FailLowReserveMs) - FailLowReserveMs) / FailLowBudgetDivisor;
    return capToClock(std::max(extended, normalBudgetMs), clockMs);
}

int32_t searchRoot(EngineContext& ctx, ScoredMove* list, int32_t n, int32_t depth, int32_t alpha, int32_t beta) {
    for (int32_t i = 0; i < n; ++i) pickNext(list, n, i);
    for (int32_t i = 0; i < n; ++i) list[i].score = IllegalKey;

    Position& pos = ctx.position;
    const int32_t iteration = depth / OnePly;
    int32_t best = -MateScore;
    int32_t a = alpha;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        UndoRecord undo;
        if (!makeMove(pos, m, undo)) continue;  // root moves are legal
        ++ctx.currentPly;
        evaluate(pos, *ctx.currentPly);
        ctx.currentPly->move = m;
        // Check extension.
        const int32_t childDepth = ctx.currentPly->inCheck ? depth : depth - OnePly;
        int32_t v;
        if (best == -MateScore) {
            v = -searchChild(ctx, childDepth, -beta, -a, false, PvNode);
        } else {
            v = -searchChild(ctx, childDepth, -a - 1, -a, false, CutNode);
            if (v > a) v = -searchChild(ctx, childDepth, -beta, -a, false, PvNode);
        }
        --ctx.currentPly;
        unmakeMove(pos, m, undo);
        v = backUp(-v);
        if (!ctx.searching) return -MateScore;

        list[i].score = scoreToKey(v);
        if (v > best) {
            ctx.rootBestMove = m;
            best = v;
            if (v > a) a = v;
            if (v >= beta) {
                storeHash(pos.hashKey, v, m, iteration, LowerBound, ctx.hashAge);
                return v;
            }
        }
    }
    if (best > alpha) storeHash(pos.hashKey, best, ctx.rootBestMove, iteration, Exact, ctx.hashAge);
    return best;
}

Move findBestMove(EngineContext& ctx) {
    ctx.hashAge = static_cast<uint8_t>((ctx.hashAge + 1) % HashAgeCount);
    ctx.searching = 1;
    ctx.rootBestMove = NoMove;
    clearOrderingTables(ctx);
    ctx.currentPly = ctx.plyStack;
    ctx.searchNodes = 0;
    ctx.quiesceNodes = 0;
    ctx.selDepth = 0;
    ctx.startTimeMs = nowMs();
    ctx.startTimeUs = nowUs();

    Position& pos = ctx.position;
    evaluate(pos, ctx.plyStack[0]);
    ctx.plyStack[0].move = NoMove;
    ScoredMove list[MaxMoves];
    const int32_t n = keyRootMoves(pos, list);

    const int32_t saved = ctx.timeBudgetMs;
    const int32_t maxDepth = std::min(ctx.maxDepth, MaxIterations);
    bool extended = false;
    int32_t alpha = -MateScore;
    int32_t beta = MateScore;
    Move result = NoMove;
    if (maxDepth < 1) return NoMove;

    for (int32_t i = 1;;) {
        const int32_t v = searchRoot(ctx, list, n, i * OnePly, alpha, beta);
        // An interrupted iteration is discarded.
        if (!ctx.searching) break;
        if (v >= beta && alpha != -MateScore) {
            // Fail high: the move that reached beta is good enough to play;
            // search the same depth again with the window open above.
            result = ctx.rootBestMove;
            extended = false;
            ctx.timeBudgetMs = saved;
            beta = MateScore;
            if (i >= FailHighReportDepth) printInfo(ctx, ctx.startTimeMs, v, i);
        } else {
            printInfo(ctx, ctx.startTimeMs, v, i);
            if (v <= alpha && alpha != -MateScore) {
                // Fail low: the expected move is in trouble. Open the window
                // below and, with a clock known, allow more time to find a
                // better one.
                alpha = -MateScore;
                if (ctx.clockMs != -1) {
                    extended = true;
                    ctx.timeBudgetMs = failLowBudgetMs(ctx.clockMs, saved);
                }
            } else {
                result = ctx.rootBestMove;
                alpha = v - AspirationHalfWidth;
                beta = v + AspirationHalfWidth;
                if (n == 1) break;
                if (extended && nowMs() - ctx.startTimeMs > saved) break;
                if (mateEndsDeepening(v, i)) break;
                if (extended) {
                    ctx.timeBudgetMs = saved;
                    extended = false;
                }
                ++i;
            }
        }
        if (i > maxDepth) break;
        // The next search would be stopped at its first checkpoint anyway;
        // on a nearly empty clock those spare moments are what keep the
        // engine from losing on time.
        if (budgetSpent(ctx)) break;
    }
    // Stopped before any iteration was accepted: still answer a legal move.
    if (result == NoMove && n > 0) result = list[0].move;
    return result;
}

}  // namespace quendrel
