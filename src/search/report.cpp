#include "search/report.h"

#include <cinttypes>
#include <cstdio>

#include "board/makemove.h"
#include "core/clock.h"
#include "core/output.h"
#include "movegen/attacks.h"
#include "movegen/generators.h"
#include "search/threads.h"
#include "search/tt.h"
#include "board/movetext.h"

namespace quendrel {

namespace {

// Plies to mate, counted from the root, become the engine's own moves to mate.
constexpr int32_t MateDistanceBase = MateScore + 1;
constexpr int32_t ScoreUnitsPerCentipawn = 10;

void appendPv(Position& pos, int32_t count, std::string& out) {
    if (count <= 0) return;
    HashEntry slot;
    if (!probeHash(pos.hashKey, slot) || slot.move == NoMove) return;
    const Move m = slot.move;
    // A key collision could hand us a move of another position: never make
    // a move the position cannot have.
    if (!isPseudoLegal(pos, m)) return;
    UndoRecord undo;
    if (!makeMove(pos, m, undo)) return;
    if (!canCaptureKing(pos)) {
        out += ' ';
        out += moveToText(m);
        // A position met before on the line is a draw, as the search scored
        // it: the line ends there rather than run on through the repetition.
        if (!isRepeated(pos, pos.hashKey)) appendPv(pos, count - 1, out);
    }
    unmakeMove(pos, m, undo);
}

// Only the main thread speaks to the GUI, and not in a silent search.
bool reports(const EngineContext& ctx) { return ctx.helperIndex == 0 && !ctx.limits->silent; }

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

std::string infoLine(EngineContext& ctx, int64_t elapsedMs, int32_t v, int32_t depth, const LineTag& tag) {
    if (elapsedMs <= 0) elapsedMs = 1;
    const uint64_t nodes = totalNodes(ctx);
    const uint64_t nps = nodes * 1000 / static_cast<uint64_t>(elapsedMs);
    char multiPv[32] = "";
    if (tag.multiPv > 0) std::snprintf(multiPv, sizeof multiPv, " multipv %d", tag.multiPv);
    const char* bound = tag.bound == LowerBound ? " lowerbound" : (tag.bound == UpperBound ? " upperbound" : "");
    char head[320];
    std::snprintf(head, sizeof head, "info depth %d seldepth %d%s nodes %" PRIu64 " score %s%s time %" PRId64
                  " nps %" PRIu64 " hashfull %d",
                  depth, ctx.selDepth, multiPv, nodes, formatScore(v).c_str(), bound, elapsedMs, nps,
                  hashFullPermille());
    const int32_t count = depth + PvExtraMoves;
    const std::string variation = tag.firstMove == NoMove ? principalVariation(ctx.position, count)
                                                          : variationAfter(ctx.position, tag.firstMove, count);
    std::string line = head;
    if (!variation.empty()) line += " pv" + variation;
    return line;
}

void printInfo(EngineContext& ctx, int64_t startTimeMs, int32_t v, int32_t depth, const LineTag& tag) {
    if (!reports(ctx)) return;
    const int64_t now = nowMs();
    sendLine(infoLine(ctx, now - startTimeMs, v, depth, tag));
    ctx.lastReportMs = now;
}

void reportProgress(EngineContext& ctx) {
    if (!reports(ctx)) return;
    const int64_t now = nowMs();
    const int64_t elapsed = now - ctx.startTimeMs;
    if (elapsed < ProgressIntervalMs || now - ctx.lastReportMs < ProgressIntervalMs) return;
    const uint64_t nodes = totalNodes(ctx);
    char line[160];
    std::snprintf(line, sizeof line, "info nodes %" PRIu64 " nps %" PRIu64 " hashfull %d time %" PRId64, nodes,
                  nodes * 1000 / static_cast<uint64_t>(elapsed), hashFullPermille(), elapsed);
    sendLine(line);
    ctx.lastReportMs = now;
}

void reportCurrentMove(EngineContext& ctx, Move m, int32_t number) {
    if (!reports(ctx) || nowMs() - ctx.startTimeMs < ProgressIntervalMs) return;
    char line[96];
    std::snprintf(line, sizeof line, "info depth %d currmove %s currmovenumber %d", ctx.iterationDepth,
                  moveToText(m).c_str(), number);
    sendLine(line);
}

std::string principalVariation(Position& pos, int32_t count) {
    std::string out;
    appendPv(pos, count, out);
    return out;
}

std::string variationAfter(Position& pos, Move first, int32_t count) {
    std::string out;
    UndoRecord undo;
    if (count <= 0 || !makeMove(pos, first, undo)) return out;
    out += ' ';
    out += moveToText(first);
    if (!isRepeated(pos, pos.hashKey)) appendPv(pos, count - 1, out);
    unmakeMove(pos, first, undo);
    return out;
}

}  // namespace quendrel
