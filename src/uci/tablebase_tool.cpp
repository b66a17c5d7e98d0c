/*
 * Prints what the loaded endgame tables say about a position, first as a whole and then move by
 * move. A chain of checks comes first, and one that fails prints its reason and returns, so the
 * probes run only on a position within the tables' reach. The moves are then ranked and printed
 * from the highest rank down, with DTZ where the ranking used it and WDL alone otherwise.
 */
#include "uci/tablebase_tool.h"

#include <algorithm>
#include <string>

#include "core/output.h"
#include "movegen/legal.h"
#include "movegen/movetext.h"
#include "platform/files.h"
#include "tablebase/probe.h"
#include "tablebase/ranking.h"

namespace quendrel {

namespace {

const char* wdlName(int32_t wdl) {
    switch (wdl) {
        case tb::WdlWin: return "win";
        case tb::WdlCursedWin: return "win, but a draw by the fifty-move rule";
        case tb::WdlBlessedLoss: return "loss, but a draw by the fifty-move rule";
        case tb::WdlLoss: return "loss";
        default: return "draw";
    }
}

constexpr int32_t FiftyMovePlies = 100;

// A move's result from its DTZ: beyond 100 plies the fifty-move rule comes
// first (counted from a fresh clock).
int32_t wdlOfDtz(int32_t dtz) {
    // The sign tells win from loss and the size whether the rule steps in: 100 is still a win, 101
    // a cursed win, -101 a blessed loss.
    if (dtz == 0) return tb::WdlDraw;
    if (dtz > 0) return dtz > FiftyMovePlies ? tb::WdlCursedWin : tb::WdlWin;
    return dtz < -FiftyMovePlies ? tb::WdlBlessedLoss : tb::WdlLoss;
}

}  // namespace

void showTablebase(const tb::Tablebases& tables, const Position& root) {
    const tb::Registry& registry = tables.registry;
    Position pos = root;
    if (!platform::filesSupported()) {
        sendLine("Tablebase: not available in this build");
        return;
    }
    if (tb::largestTable(registry) == 0) {
        sendLine("Tablebase: none loaded (setoption name SyzygyPath value <folders>)");
        return;
    }
    const int32_t men = tb::menCount(pos);
    if (pos.castleRights != 0 || men > tb::largestTable(registry)) {
        sendLine("Tablebase: not in the tables (" + std::to_string(men) + " men" +
                 (pos.castleRights != 0 ? ", castling rights" : "") + "; tables up to " +
                 std::to_string(tb::largestTable(registry)) + " men)");
        return;
    }
    int32_t wdl;
    if (!tb::probeWdl(registry, pos, wdl)) {
        sendLine("Tablebase: a table this position needs is missing or cannot be read");
        return;
    }
    int32_t dtz, dtzWdl;
    // A missing DTZ does not end the answer; dtz is read only behind hasDtz.
    const bool hasDtz = tb::probeDtz(registry, pos, dtz, dtzWdl);
    sendLine("Tablebase: WDL " + std::to_string(wdl) + " (" + wdlName(wdl) + ")" +
             (hasDtz ? ", DTZ " + std::to_string(dtz) : ", no DTZ table"));

    Move moves[MaxMoves];
    const int32_t n = generateLegalMoves(pos, moves);
    tb::MoveRanks ranks;
    // Without a legal move or a ranking, the line already sent is the whole answer.
    if (n == 0 || !tb::rankMoves(registry, pos, moves, n, pos.halfmoveClock, tables.settings.fiftyMoveRule, ranks)) {
        return;
    }
    int32_t order[MaxMoves];
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    // Indices are sorted rather than moves, because the ranks and DTZ values follow the
    // generator's order. Equal ranks keep that order: ranks 5, 9, 5 give 1, 0, 2.
    std::stable_sort(order, order + n, [&](int32_t a, int32_t b) { return ranks.rank[a] > ranks.rank[b]; });
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = order[k];
        std::string line = "  ";
        line += moveToText(moves[i]);
        line += "  ";
        if (ranks.byDtz) {
            line += wdlName(wdlOfDtz(ranks.dtz[i]));
            line += ", DTZ ";
            line += std::to_string(ranks.dtz[i]);
        } else {
            int32_t moveWdl = 0;
            tb::wdlAfterMove(registry, pos, moves[i], moveWdl);
            line += wdlName(moveWdl);
        }
        sendLine(line);
    }
}

}  // namespace quendrel
