#include "search/report.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "board/attacks.h"
#include "board/makemove.h"
#include "core/clock.h"
#include "core/output.h"
#include "movegen/generators.h"
#include "movegen/movetext.h"
#include "search/draws.h"
#include "search/tables.h"
#include "search/threads.h"
#include "search/tt.h"
#include "search/wdl.h"

namespace quendrel {

namespace {

// Plies to mate, counted from the root, become the engine's own moves to mate.
constexpr int32_t MateDistanceBase = MateScore + 1;

// A position the search scores as a draw by rule ends a line: nothing after
// it was searched as part of the line, and a GUI or a match manager would
// see the line play on past the end of the game.
bool endsLine(Position& pos) {
    return isRepeated(pos, pos.hashKey) || drawnByFiftyMoves(pos, isInCheck(pos, pos.sideToMove));
}

// Up to count moves of the table's line from the current position, written
// to out; returns how many.
int32_t followTable(const TranspositionTable& table, Position& pos, int32_t count, Move* out) {
    if (count <= 0) return 0;
    HashEntry slot;
    if (!probeHash(table, pos.hashKey, slot) || slot.move == NoMove) return 0;
    const Move m = slot.move;
    // A key collision could hand us a move of another position: never make
    // a move the position cannot have.
    if (!isPseudoLegal(pos, m)) return 0;
    UndoRecord undo;
    if (!makeMove(pos, m, undo)) return 0;
    int32_t written = 0;
    if (!canCaptureKing(pos)) {
        out[written++] = m;
        if (!endsLine(pos)) written += followTable(table, pos, count - 1, out + 1);
    }
    unmakeMove(pos, m, undo);
    return written;
}

// Whether the line, played from the position, ends where no play can win:
// then a draw score is no estimate but what the search has shown.
bool endsInDeadDraw(Position& pos, const Move* line, int32_t n) {
    if (n == 0) return isDeadDraw(pos);
    UndoRecord undo;
    if (!makeMove(pos, line[0], undo)) return false;
    const bool drawn = endsInDeadDraw(pos, line + 1, n - 1);
    unmakeMove(pos, line[0], undo);
    return drawn;
}

std::string movesText(const Move* moves, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        out += ' ';
        out += moveToText(moves[i]);
    }
    return out;
}

// Only the main thread speaks to the GUI, and not in a silent search.
bool reports(const Worker& ctx) { return ctx.helperIndex == 0 && !ctx.limits->settings.silent; }

}  // namespace

std::string formatScore(int32_t v) {
    char text[32];
    if (v > MateThreshold) {
        std::snprintf(text, sizeof text, "mate %d", (MateDistanceBase - v) / 2);
    } else if (v < -MateThreshold) {
        std::snprintf(text, sizeof text, "mate %d", (-MateDistanceBase - v) / 2);
    } else {
        std::snprintf(text, sizeof text, "cp %d", v / ScoreUnitsPerCentipawn);
    }
    return text;
}

// " tbhits N" where tables are loaded.
std::string tableHitsText(const Worker& ctx) {
    return tablesLoaded(ctx) ? " tbhits " + std::to_string(totalTableHits(ctx)) : std::string();
}

std::string infoLine(Worker& ctx, int64_t elapsedMs, int32_t v, int32_t depth, const LineTag& tag) {
    if (elapsedMs <= 0) elapsedMs = 1;
    // A root the tables hold has their score, unless the search has found
    // a mate: the search's own score for such a root is only its guess.
    if (ctx.rootInTables && !isMateScore(v)) v = ctx.rootTableScore;
    const uint64_t nodes = totalNodes(ctx);
    const uint64_t nps = nodes * 1000 / static_cast<uint64_t>(elapsedMs);
    char multiPv[32] = "";
    if (tag.multiPv > 0) std::snprintf(multiPv, sizeof multiPv, " multipv %d", tag.multiPv);
    // The line first: it decides whether a draw score is a certain draw.
    Move read[MaxVariationMoves];
    const Move* line = tag.pv;
    int32_t length = tag.pvLength;
    if (line == nullptr) {
        const int32_t count = std::min(depth + PvExtraMoves, MaxVariationMoves);
        line = read;
        length = tag.firstMove == NoMove ? followTable(*ctx.table, ctx.position, count, read)
                                         : readVariation(*ctx.table, ctx.position, tag.firstMove, count, read);
    }
    char wdl[48] = "";
    if (ctx.limits->settings.showWdl) {
        const bool certainDraw = v == 0 && tag.bound == Exact && (ctx.rootInTables || endsInDeadDraw(ctx.position, line, length));
        const WinDrawLoss odds = certainDraw ? CertainDraw : winDrawLoss(v, materialCount(ctx.position));
        std::snprintf(wdl, sizeof wdl, " wdl %d %d %d", odds.win, odds.draw, odds.loss);
    }
    const char* bound = tag.bound == LowerBound ? " lowerbound" : (tag.bound == UpperBound ? " upperbound" : "");
    char head[320];
    std::snprintf(head, sizeof head, "info depth %d seldepth %d%s nodes %" PRIu64 " score %s%s%s time %" PRId64
                  " nps %" PRIu64 " hashfull %d",
                  depth, ctx.selDepth, multiPv, nodes, formatScore(v).c_str(), wdl, bound, elapsedMs, nps,
                  hashFullPermille(*ctx.table));
    std::string text = head + tableHitsText(ctx);
    if (length > 0) text += " pv" + movesText(line, length);
    return text;
}

void printInfo(Worker& ctx, int64_t startTimeMs, int32_t v, int32_t depth, const LineTag& tag) {
    if (!reports(ctx)) return;
    const int64_t now = nowMs();
    sendLine(infoLine(ctx, now - startTimeMs, v, depth, tag));
    ctx.lastReportMs = now;
}

void reportProgress(Worker& ctx) {
    if (!reports(ctx)) return;
    const int64_t now = nowMs();
    const int64_t elapsed = now - ctx.startTimeMs;
    if (elapsed < ProgressIntervalMs || now - ctx.lastReportMs < ProgressIntervalMs) return;
    const uint64_t nodes = totalNodes(ctx);
    char line[160];
    std::snprintf(line, sizeof line, "info nodes %" PRIu64 " nps %" PRIu64 " hashfull %d time %" PRId64, nodes,
                  nodes * 1000 / static_cast<uint64_t>(elapsed), hashFullPermille(*ctx.table), elapsed);
    sendLine(line + tableHitsText(ctx));
    ctx.lastReportMs = now;
}

void reportCurrentMove(Worker& ctx, Move m, int32_t number) {
    if (!reports(ctx) || nowMs() - ctx.startTimeMs < ProgressIntervalMs) return;
    char line[96];
    std::snprintf(line, sizeof line, "info depth %d currmove %s currmovenumber %d", ctx.iterationDepth,
                  moveToText(m).c_str(), number);
    sendLine(line);
}

std::string principalVariation(const TranspositionTable& table, Position& pos, int32_t count) {
    Move moves[MaxVariationMoves];
    return movesText(moves, followTable(table, pos, std::min(count, MaxVariationMoves), moves));
}

std::string variationAfter(const TranspositionTable& table, Position& pos, Move first, int32_t count) {
    Move moves[MaxVariationMoves];
    return movesText(moves, readVariation(table, pos, first, count, moves));
}

int32_t readVariation(const TranspositionTable& table, Position& pos, Move first, int32_t count, Move* out) {
    count = std::min(count, MaxVariationMoves);
    UndoRecord undo;
    if (count <= 0 || !makeMove(pos, first, undo)) return 0;
    out[0] = first;
    int32_t written = 1;
    if (!endsLine(pos)) written += followTable(table, pos, count - 1, out + 1);
    unmakeMove(pos, first, undo);
    return written;
}

}  // namespace quendrel
