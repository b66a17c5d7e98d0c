#include "search/root.h"

#include <algorithm>

#include "core/clock.h"
#include "movegen/legal.h"
#include "search/movestep.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tables.h"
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
int32_t keepSearchMoves(const Worker& ctx, Move* legal, int32_t n) {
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
int32_t keyRootMoves(Worker& ctx, ScoredMove* list) {
    Position& pos = ctx.position;
    Move legal[MaxMoves];
    const int32_t n = keepSearchMoves(ctx, legal, generateLegalMoves(pos, legal));
    HashEntry slot;
    const Move tableMove = probeHash(*ctx.table, pos.hashKey, slot) ? slot.move : NoMove;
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

// Helper threads spread over the iteration depths, so that they are not all
// in the same tree at the same moment and some finish an iteration beyond
// the main thread's (the deepest line finished is the one played: see
// search/threads.h). From depth 3 on, each helper skips one depth in every
// `period`, at an offset of its own: helpers 1 and 2 every other depth (the
// even ones and the odd ones), helpers 3 to 6 one in four, 7 to 12 one in
// six, and so on, so that more threads spread over more patterns. The main
// thread skips none.
bool skipsDepth(int32_t helperIndex, int32_t depth) {
    if (helperIndex == 0 || depth < 3) return false;
    // Group g holds 2g helpers, each skipping one depth in 2g.
    int32_t offset = helperIndex - 1;
    int32_t period = 2;
    while (offset >= period) {
        offset -= period;
        period += 2;
    }
    return (depth + offset) % period == 0;
}

int32_t nextIteration(const Worker& ctx, int32_t i) {
    return skipsDepth(ctx.helperIndex, i + 1) ? i + 2 : i + 1;
}

// Analysis ("go infinite", or pondering until "ponderhit") deepens past a
// proven mate: the GUI's lines go on growing until it says stop, or the
// depth limit is reached.
bool analysing(const Worker& ctx) { return ctx.limits->infinite || ctx.time.pondering; }

// Mate found: a loss ends the deepening at once, a win once the iteration
// depth covers the plies to mate; never while analysing.
bool mateEndsDeepening(const Worker& ctx, int32_t v, int32_t iteration) {
    if (analysing(ctx)) return false;
    if (v < -MateThreshold) return true;
    return v > MateThreshold && iteration >= MateScore + 1 - v;
}

// "go mate N": a score that proves a mate in at most N moves for the side
// to move.
bool mateLimitReached(const Worker& ctx, int32_t v) {
    const std::optional<int32_t> limit = ctx.limits->mate;
    return limit && v > MateThreshold && (MateScore + 1 - v) / 2 <= *limit;
}

// The answer of a search stopped before any iteration was accepted: the
// best root move the first iteration finished, else the first in order, so
// that a legal move is always in hand.
Move fallbackMove(const Worker& ctx, const ScoredMove* list, int32_t n) {
    if (ctx.rootBestMove != NoMove) return ctx.rootBestMove;
    return n > 0 ? list[0].move : NoMove;
}

// One of several root lines (MultiPV): its move, its exact score and its
// variation, read from the table as soon as the move's own search ended.
// The searches of the other root moves replace table entries, and a full
// table gives up the deep ones of this line first.
struct ReportedLine {
    Move move = NoMove;
    int32_t score = 0;
    int32_t pvLength = 0;
    Move pv[MaxVariationMoves];
};

static_assert(MaxIterations + PvExtraMoves <= MaxVariationMoves);

// More lines than any position has legal moves.
constexpr int32_t MaxRootLines = 256;

// The exact score of the root move just made, as the root compares it (the
// child's, negated): in an aspiration window around the score its line had
// in the last iteration, widened on the side it fails as the one-line
// deepening does, or in the full window when there is no such score.
int32_t exactScore(Worker& ctx, int32_t childDepth, bool hasExpected, int32_t expected) {
    int32_t alpha = -MateScore;
    int32_t beta = MateScore;
    if (hasExpected) {
        alpha = std::max(expected - AspirationHalfWidth, -MateScore);
        beta = std::min(expected + AspirationHalfWidth, MateScore);
    }
    for (;;) {
        const int32_t v = -searchChild(ctx, childDepth, -beta, -alpha, false, PvNode);
        if (!ctx.searching) return v;
        if (v <= alpha && alpha != -MateScore) {
            alpha = -MateScore;
        } else if (v >= beta && beta != MateScore) {
            beta = MateScore;
        } else {
            return v;
        }
    }
}

// The score of the root move just made when it beats `weakest`: a null
// window decides whether it does, and only then is it searched again for
// its exact score, in an aspiration window above weakest that opens fully
// when the move fails high. Otherwise an upper bound at most weakest.
int32_t scoreAbove(Worker& ctx, int32_t childDepth, int32_t weakest) {
    const int32_t v = -searchChild(ctx, childDepth, -weakest - 1, -weakest, false, CutNode);
    if (v <= weakest || !ctx.searching) return v;
    int32_t beta = std::min(weakest + AspirationHalfWidth, MateScore);
    for (;;) {
        const int32_t exact = -searchChild(ctx, childDepth, -beta, -weakest, false, PvNode);
        if (exact < beta || beta == MateScore || !ctx.searching) return exact;
        beta = MateScore;
    }
}

// Room among the `found` lines in hand (best first) for a line scoring v:
// its index, with the lines below it moved down one (the last dropped when
// `count` are in hand); -1 when count are in hand and v is no better than
// the last.
int32_t makeRoomForLine(ReportedLine* lines, int32_t& found, int32_t count, int32_t v) {
    if (found == count && v <= lines[count - 1].score) return -1;
    int32_t at = found < count ? found++ : count - 1;
    for (; at > 0 && lines[at - 1].score < v; --at) lines[at] = lines[at - 1];
    return at;
}

// One iteration for `count` lines, in a single pass over the root moves.
// The first count moves in order (the last iteration's lines, best first,
// then the rest by their keys) are searched for exact scores. Every later
// move only has to show whether it beats the weakest line, and takes its
// place when it does. Returns the number of lines in hand: count once the
// iteration is complete; with the search stopped, it is unfinished.
int32_t searchLines(Worker& ctx, ScoredMove* list, int32_t n, int32_t count, int32_t iteration,
                    const ReportedLine* last, ReportedLine* lines) {
    if (last != nullptr) {
        for (int32_t k = 0; k < count; ++k) list[k].score = static_cast<int16_t>(RootHashMoveKey - k);
    }
    for (int32_t i = 0; i < n; ++i) pickNext(list, n, i);

    Position& pos = ctx.position;
    const int32_t depth = iteration * OnePly;
    int32_t found = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        reportCurrentMove(ctx, m, i + 1);
        UndoRecord undo;
        makeMove(pos, m, undo);  // root moves are legal
        ++ctx.currentPly;
        evaluate(pos, ctx.pawns, *ctx.currentPly);
        ctx.currentPly->move = m;
        // Check extension.
        const int32_t childDepth = ctx.currentPly->inCheck ? depth : depth - OnePly;
        const int32_t raw = i < count ? exactScore(ctx, childDepth, last != nullptr, last != nullptr ? last[i].score : 0)
                                      : scoreAbove(ctx, childDepth, lines[count - 1].score);
        --ctx.currentPly;
        unmakeMove(pos, m, undo);
        if (!ctx.searching) return found;

        const int32_t v = backUp(-raw);
        list[i].score = scoreToKey(v);
        if (i >= count && raw <= lines[count - 1].score) continue;
        const int32_t at = makeRoomForLine(lines, found, count, v);
        if (at < 0) continue;
        ReportedLine& line = lines[at];
        line.move = m;
        line.score = v;
        line.pvLength = readVariation(*ctx.table, pos, m, iteration + PvExtraMoves, line.pv);
        ctx.rootBestMove = lines[0].move;
    }
    storeHash(*ctx.table, pos.hashKey, lines[0].score, lines[0].move, iteration, Exact);
    return found;
}

// The lines' moves to the front of the root list, in the lines' order, the
// other moves after them in the order they had.
void bringLinesToFront(ScoredMove* list, int32_t n, const ReportedLine* lines, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        for (int32_t j = k; j < n; ++j) {
            if (list[j].move == lines[k].move) {
                std::rotate(list + k, list + j, list + j + 1);
                break;
            }
        }
    }
}

// The lines the GUI asked for; a single one is written without a number, as
// the one-line search writes it.
void printLines(Worker& ctx, const ReportedLine* lines, int32_t count, int32_t depth) {
    const bool numbered = ctx.limits->settings.multiPv > 1;
    for (int32_t k = 0; k < count; ++k) {
        const ReportedLine& l = lines[k];
        printInfo(ctx, ctx.startTimeMs, l.score, depth, {Exact, numbered ? k + 1 : 0, l.move, l.pv, l.pvLength});
    }
}

// Below full strength the level's node count ends the search, but only once
// the first iteration has given every candidate line a score: from then on
// it is this thread's node budget, unless "go nodes" asked for fewer.
void limitNodesToLevel(Worker& ctx) {
    const StrengthLevel& level = ctx.limits->settings.level;
    if (level.limited && level.nodes < ctx.nodeBudget) ctx.nodeBudget = level.nodes;
}

bool levelNodesSpent(const Worker& ctx) {
    const StrengthLevel& level = ctx.limits->settings.level;
    return level.limited && ctx.searchNodes + ctx.quiesceNodes >= level.nodes;
}

// Whether this move is one a level chooses among its candidate lines.
bool choosing(const Worker& ctx) {
    const SearchSettings& settings = ctx.limits->settings;
    return choosesAmongLines(settings.level, settings.choiceSeed);
}

// The move to play from the finished lines: the best one, or the level's
// choice among its own candidates (more lines shown for MultiPV are not
// candidates).
Move chosenMove(const Worker& ctx, const ReportedLine* lines, int32_t count) {
    if (!choosing(ctx)) return lines[0].move;
    const SearchSettings& settings = ctx.limits->settings;
    count = std::min(count, settings.level.lines);
    int32_t scores[MaxRootLines];
    for (int32_t k = 0; k < count; ++k) scores[k] = lines[k].score;
    return lines[chooseLine(settings.level, scores, count, settings.choiceSeed)].move;
}

// Deepening with several root lines (MultiPV, or a level's candidates, of
// which only the lines the GUI asked for are written), without the fail-low
// extension of the one-line search. Returns the move to play; NoMove when
// no iteration was finished.
Move deepenLines(Worker& ctx, ScoredMove* list, int32_t n, int32_t maxDepth) {
    const SearchSettings& settings = ctx.limits->settings;
    const int32_t wanted = choosing(ctx) ? std::max(settings.multiPv, settings.level.lines) : settings.multiPv;
    const int32_t count = std::min({wanted, n, MaxRootLines});
    const int32_t shown = std::min(settings.multiPv, count);
    ReportedLine lines[MaxRootLines];
    ReportedLine done[MaxRootLines];
    int32_t doneDepth = 0;
    for (int32_t i = 1; i <= maxDepth; ++i) {
        ctx.iterationDepth = i;
        searchLines(ctx, list, n, count, i, doneDepth > 0 ? done : nullptr, lines);
        if (!ctx.searching) break;
        bringLinesToFront(list, n, lines, count);
        std::copy(lines, lines + count, done);
        doneDepth = i;
        printLines(ctx, done, shown, i);
        const int32_t best = done[0].score;
        if (mateEndsDeepening(ctx, best, i) || mateLimitReached(ctx, best)) break;
        if (i == 1) limitNodesToLevel(ctx);
        if (stopHard(ctx.time) || levelNodesSpent(ctx)) break;
    }
    if (!ctx.searching && doneDepth > 0) printLines(ctx, done, shown, doneDepth);
    return doneDepth > 0 ? chosenMove(ctx, done, count) : NoMove;
}

}  // namespace

int32_t searchRoot(Worker& ctx, ScoredMove* list, int32_t n, int32_t depth, int32_t alpha, int32_t beta) {
    for (int32_t i = 0; i < n; ++i) pickNext(list, n, i);
    for (int32_t i = 0; i < n; ++i) list[i].score = IllegalKey;

    Position& pos = ctx.position;
    const int32_t iteration = depth / OnePly;
    int32_t best = -MateScore;
    int32_t a = alpha;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        reportCurrentMove(ctx, m, i + 1);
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
                storeHash(*ctx.table, pos.hashKey, v, m, iteration, LowerBound);
                return v;
            }
        }
    }
    if (best > alpha) storeHash(*ctx.table, pos.hashKey, best, ctx.rootBestMove, iteration, Exact);
    return best;
}

Move findBestMove(Worker& ctx) {
    ctx.searching = 1;
    ctx.rootBestMove = NoMove;
    ctx.finishedLine = RootLine{};
    clearOrderingTables(ctx);
    ctx.currentPly = ctx.plyStack;
    ctx.searchNodes = 0;
    ctx.quiesceNodes = 0;
    ctx.tableHits = 0;
    ctx.selDepth = 0;
    ctx.iterationDepth = 0;
    // The clock was started with the search (searchWithThreads): helpers
    // have one with no budget of their own, since they stop by the main
    // thread's deadline.
    ctx.startTimeMs = ctx.time.startUs / UsPerMs;
    ctx.lastReportMs = ctx.startTimeMs;

    Position& pos = ctx.position;
    evaluate(pos, ctx.pawns, ctx.plyStack[0]);
    ctx.plyStack[0].move = NoMove;
    ScoredMove list[MaxMoves];
    const int32_t n = keepTableRootMoves(ctx, list, keyRootMoves(ctx, list));

    const int32_t maxDepth = std::min(ctx.limits->maxDepth, MaxIterations);
    if (maxDepth < 1) return NoMove;
    if (n == 0) {
        // No move: mated, or stalemated, which is a draw.
        printInfo(ctx, ctx.startTimeMs, ctx.plyStack[0].inCheck ? -MateScore : 0, 1);
        return NoMove;
    }
    // Helpers search one line: the reported lines are the main thread's.
    if (ctx.helperIndex == 0 && (ctx.limits->settings.multiPv > 1 || choosing(ctx)) && n > 1) {
        const Move best = deepenLines(ctx, list, n, maxDepth);
        return best != NoMove ? best : fallbackMove(ctx, list, n);
    }

    int32_t alpha = -MateScore;
    int32_t beta = MateScore;
    RootLine& last = ctx.finishedLine;  // the move to play, and the closing report

    for (int32_t i = 1;;) {
        ctx.iterationDepth = i;
        const int32_t v = searchRoot(ctx, list, n, i * OnePly, alpha, beta);
        // An interrupted iteration is discarded.
        if (!ctx.searching) break;
        if (v >= beta && alpha != -MateScore) {
            // Fail high: the move that reached beta is good enough to play;
            // search the same depth again with the window open above.
            last = {ctx.rootBestMove, v, LowerBound, i};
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
            last = {ctx.rootBestMove, v, Exact, i};
            alpha = v - AspirationHalfWidth;
            beta = v + AspirationHalfWidth;
            if (n == 1) break;
            if (stopSoft(ctx.time)) break;
            if (mateEndsDeepening(ctx, v, i) || mateLimitReached(ctx, v)) break;
            i = nextIteration(ctx, i);
        }
        if (i > maxDepth) break;
        limitNodesToLevel(ctx);
        if (levelNodesSpent(ctx)) break;
        if (stopHard(ctx.time)) break;
    }
    // A stopped search closes with its last line again, counting every
    // node it really searched.
    if (!ctx.searching && last.depth > 0) printInfo(ctx, ctx.startTimeMs, last.score, last.depth, {last.bound, 0, last.move});
    return last.move != NoMove ? last.move : fallbackMove(ctx, list, n);
}

}  // namespace quendrel
