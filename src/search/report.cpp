#include "search/report.h"

#include <cinttypes>
#include <cstdio>

#include "board/makemove.h"
#include "core/clock.h"
#include "core/output.h"
#include "movegen/attacks.h"
#include "movegen/generators.h"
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
        appendPv(pos, count - 1, out);
    }
    unmakeMove(pos, m, undo);
}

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

std::string infoLine(EngineContext& ctx, int64_t elapsedMs, int32_t v, int32_t depth) {
    if (elapsedMs <= 0) elapsedMs = 1;
    const uint64_t nodes = ctx.searchNodes + ctx.quiesceNodes;
    const uint64_t nps = nodes * 1000 / static_cast<uint64_t>(elapsedMs);
    char head[256];
    std::snprintf(head, sizeof head, "info depth %d seldepth %d nodes %" PRIu64 " score %s time %" PRId64
                  " nps %" PRIu64 " pv",
                  depth, ctx.selDepth, nodes, formatScore(v).c_str(), elapsedMs, nps);
    std::string line = head;
    line += principalVariation(ctx.position, depth + PvExtraMoves);
    return line;
}

void printInfo(EngineContext& ctx, int64_t startTimeMs, int32_t v, int32_t depth) {
    if (ctx.silent) return;
    sendLine(infoLine(ctx, nowMs() - startTimeMs, v, depth));
}

std::string principalVariation(Position& pos, int32_t count) {
    std::string out;
    appendPv(pos, count, out);
    return out;
}

}  // namespace quendrel
