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

constexpr int64_t UsPerMs = 1000;
// Root moves start ordered by the mover's static score after them, in
// centipawns; the evaluation is from the opponent's side, hence negative.
constexpr int32_t RootStaticKeyDivisor = -10;
// Iterations below this depth print nothing when they fail high.
constexpr int32_t FailHighReportDepth = 3;

// Keeps, in legal-list order, the moves "go searchmoves" named; all of them
// when it named none.
int32_t keepSearchMoves(const EngineContext& ctx, Move* legal, int32_t n) {
    const SearchLimits& limits = *ctx.limits;
    if (limits.searchMoveCount == 0) return n;
    const Move* named = limits.searchMoves;
    const Move* namedEnd = named + limits.searchMoveCount;
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (std::find(named, namedEnd, legal[i]) != namedEnd) {
            legal[kept++] = legal[i];
        }
    }
    return kept;
}

// Initial keys: the table's move for the root first, then by static score.
int32_t keyRootMoves(EngineContext& ctx, ScoredMove* list) {
    Position& pos = ctx.position;
    Move legal[MaxMoves];
    const int32_t n = keepSearchMoves(ctx, legal, generateLegalMoves(pos, legal));
    HashEntry slot;
    const Move tableMove = probeHash(pos.hashKey, slot) ? slot.move : NoMove;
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
        evaluate(pos, ctx.pawns, scratch);
        unmakeMove(pos, m, undo);
        list[i].score = clampToKey(scratch.staticEval / RootStaticKeyDivisor);
    }
    return n;
}

// Helper threads spread over the iteration depths so that they are not all
// in the same tree at the same moment: from depth 3 on, odd-numbered helpers
// skip every other depth, helpers 1, 5, 9... the odd depths and 3, 7, 11...
// the even ones; even-numbered helpers, like the main thread, skip none.
bool skipsDepth(int32_t helperIndex, int32_t depth) {
    return helperIndex % 2 == 1 && depth >= 3 && (depth + helperIndex / 2) % 2 == 1;
}

int32_t nextIteration(const EngineContext& ctx, int32_t i) {
    return skipsDepth(ctx.helperIndex, i + 1) ? i + 2 : i + 1;
}

// Mate found: a loss ends the deepening at once, a win once the iteration
// depth covers the plies to mate.
bool mateEndsDeepening(int32_t v, int32_t iteration) {
    if (v < -MateThreshold) return true;
    return v > MateThreshold && iteration >= MateScore + 1 - v;
}

// "go mate N": a score that proves a mate in at most N moves for the side
// to move.
bool mateLimitReached(const EngineContext& ctx, int32_t v) {
    const int32_t limit = ctx.limits->mate;
    return limit > 0 && v > MateThreshold && (MateScore + 1 - v) / 2 <= limit;
}

// The answer of a search stopped before any iteration was accepted: the
// best root move the first iteration finished, else the first in order, so
// that a legal move is always in hand.
Move fallbackMove(const EngineContext& ctx, const ScoredMove* list, int32_t n) {
    if (ctx.rootBestMove != NoMove) return ctx.rootBestMove;
    return n > 0 ? list[0].move : NoMove;
}

// A root line of a finished iteration: its move, its score and the bound
// that score is.
struct RootLine {
    Move move = NoMove;
    int32_t score = 0;
    uint8_t bound = Exact;
};

// One iteration of a search for several lines: the best of the moves not
// yet in a line becomes the next line, searched with the full window, until
// `count` lines are found; line k's move is brought to list[k]. Returns the
// number of lines found, fewer than count when the search was stopped.
int32_t searchLines(EngineContext& ctx, ScoredMove* list, int32_t n, int32_t count, int32_t iteration,
                    RootLine* lines) {
    for (int32_t k = 0; k < count; ++k) {
        // The first line searches every move; the later ones are quick
        // re-searches whose moves would only flood the GUI.
        ctx.reportRootMoves = k == 0;
        const int32_t v = searchRoot(ctx, list + k, n - k, iteration * OnePly, -MateScore, MateScore);
        ctx.reportRootMoves = true;
        if (!ctx.searching) return k;
        for (int32_t j = k; j < n; ++j) {
            if (list[j].move == ctx.rootBestMove) {
                std::swap(list[j], list[k]);
                break;
            }
        }
        lines[k] = {ctx.rootBestMove, v, Exact};
    }
    return count;
}

void printLines(EngineContext& ctx, const RootLine* lines, int32_t count, int32_t depth) {
    for (int32_t k = 0; k < count; ++k) {
        printInfo(ctx, ctx.startTimeMs, lines[k].score, depth, {lines[k].bound, k + 1, lines[k].move});
    }
}

// Deepening with several root lines (MultiPV): no aspiration windows, so
// no fail-low extension either. Returns the first line's move.
Move deepenLines(EngineContext& ctx, ScoredMove* list, int32_t n, int32_t maxDepth) {
    const int32_t count = std::min(ctx.limits->multiPv, n);
    RootLine lines[MaxMoves];
    RootLine done[MaxMoves];
    int32_t doneDepth = 0;
    Move firstLine = NoMove;  // the best move of an unfinished first iteration
    for (int32_t i = 1; i <= maxDepth; ++i) {
        ctx.iterationDepth = i;
        const int32_t found = searchLines(ctx, list, n, count, i, lines);
        if (found < count) {
            if (found > 0) firstLine = lines[0].move;
            break;
        }
        std::copy(lines, lines + count, done);
        doneDepth = i;
        printLines(ctx, done, count, i);
        if (n == 1 || mateEndsDeepening(done[0].score, i) || mateLimitReached(ctx, done[0].score)) break;
        if (budgetSpent(ctx.time)) break;
    }
    if (!ctx.searching && doneDepth > 0) printLines(ctx, done, count, doneDepth);
    return doneDepth > 0 ? done[0].move : firstLine;
}

}  // namespace

int32_t searchRoot(EngineContext& ctx, ScoredMove* list, int32_t n, int32_t depth, int32_t alpha, int32_t beta) {
    for (int32_t i = 0; i < n; ++i) pickNext(list, n, i);
    for (int32_t i = 0; i < n; ++i) list[i].score = IllegalKey;

    Position& pos = ctx.position;
    const int32_t iteration = depth / OnePly;
    int32_t best = -MateScore;
    int32_t a = alpha;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        if (ctx.reportRootMoves) reportCurrentMove(ctx, m, i + 1);
        UndoRecord undo;
        if (!makeMove(pos, m, undo)) continue;  // root moves are legal
        ++ctx.currentPly;
        evaluate(pos, ctx.pawns, *ctx.currentPly);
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
                storeHash(pos.hashKey, v, m, iteration, LowerBound);
                return v;
            }
        }
    }
    if (best > alpha) storeHash(pos.hashKey, best, ctx.rootBestMove, iteration, Exact);
    return best;
}

Move findBestMove(EngineContext& ctx) {
    ctx.searching = 1;
    ctx.rootBestMove = NoMove;
    clearOrderingTables(ctx);
    ctx.currentPly = ctx.plyStack;
    ctx.searchNodes = 0;
    ctx.quiesceNodes = 0;
    ctx.selDepth = 0;
    ctx.iterationDepth = 0;
    const int64_t startUs = nowUs();
    ctx.startTimeMs = startUs / UsPerMs;
    ctx.lastReportMs = ctx.startTimeMs;
    // Helpers have no clock of their own: the main thread stops them.
    if (ctx.helperIndex == 0) {
        startTimer(ctx.time, *ctx.limits, startUs);
    } else {
        ctx.time = TimeManager{};
    }

    Position& pos = ctx.position;
    evaluate(pos, ctx.pawns, ctx.plyStack[0]);
    ctx.plyStack[0].move = NoMove;
    ScoredMove list[MaxMoves];
    const int32_t n = keyRootMoves(ctx, list);

    const int32_t maxDepth = std::min(ctx.limits->maxDepth, MaxIterations);
    if (maxDepth < 1) return NoMove;
    if (n == 0) {
        // No move: mated, or stalemated, which is a draw.
        printInfo(ctx, ctx.startTimeMs, ctx.plyStack[0].inCheck ? -MateScore : 0, 1);
        return NoMove;
    }
    // Helpers search one line: the reported lines are the main thread's.
    if (ctx.helperIndex == 0 && ctx.limits->multiPv > 1 && n > 1) {
        const Move best = deepenLines(ctx, list, n, maxDepth);
        return best != NoMove ? best : fallbackMove(ctx, list, n);
    }

    int32_t alpha = -MateScore;
    int32_t beta = MateScore;
    RootLine last;  // the accepted line: the move to play, and the closing report
    int32_t lastDepth = 0;

    for (int32_t i = 1;;) {
        ctx.iterationDepth = i;
        const int32_t v = searchRoot(ctx, list, n, i * OnePly, alpha, beta);
        // An interrupted iteration is discarded.
        if (!ctx.searching) break;
        if (v >= beta && alpha != -MateScore) {
            // Fail high: the move that reached beta is good enough to play;
            // search the same depth again with the window open above.
            last = {ctx.rootBestMove, v, LowerBound};
            lastDepth = i;
            endExtension(ctx.time);
            beta = MateScore;
            // A mate "go mate" asked for ends the search, and its line is
            // the last one the GUI sees.
            const bool mateFound = mateLimitReached(ctx, v);
            if (i >= FailHighReportDepth || mateFound) printInfo(ctx, ctx.startTimeMs, v, i, {LowerBound, 0, last.move});
            if (mateFound) break;
        } else if (v <= alpha && alpha != -MateScore) {
            // Fail low: the expected move is in trouble. Open the window
            // below and, with a clock known, allow more time to find a
            // better one.
            printInfo(ctx, ctx.startTimeMs, v, i, {UpperBound, 0, NoMove});
            alpha = -MateScore;
            extendAfterFailLow(ctx.time);
        } else {
            // The line starts from this thread's own move: helper threads
            // may have stored another one for the root meanwhile.
            printInfo(ctx, ctx.startTimeMs, v, i, {Exact, 0, ctx.rootBestMove});
            last = {ctx.rootBestMove, v, Exact};
            lastDepth = i;
            alpha = v - AspirationHalfWidth;
            beta = v + AspirationHalfWidth;
            if (n == 1) break;
            if (ctx.time.extended && optimumSpent(ctx.time)) break;
            if (mateEndsDeepening(v, i) || mateLimitReached(ctx, v)) break;
            if (ctx.time.extended) endExtension(ctx.time);
            i = nextIteration(ctx, i);
        }
        if (i > maxDepth) break;
        // The next search would be stopped at its first checkpoint anyway;
        // on a nearly empty clock those spare moments are what keep the
        // engine from losing on time.
        if (budgetSpent(ctx.time)) break;
    }
    // A stopped search closes with its last line again, counting every
    // node it really searched.
    if (!ctx.searching && lastDepth > 0) printInfo(ctx, ctx.startTimeMs, last.score, lastDepth, {last.bound, 0, last.move});
    return last.move != NoMove ? last.move : fallbackMove(ctx, list, n);
}

}  // namespace quendrel
