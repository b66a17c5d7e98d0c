/*
 * Plays each move on the position, probes what results, and turns the answer into a rank to sort
 * by. rankMoves first tries dtzAfterMove with rankOfDtz; one failed probe sends the whole list to
 * wdlAfterMove with rankOfWdl. Both helpers probe from the opponent's side, negate the value, and
 * take the move back before returning, also when the probe fails.
 */
#include "tablebase/ranking.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/legal.h"
#include "tablebase/probe.h"

namespace quendrel::tb {

namespace {

constexpr int32_t FiftyMovePlies = 100;

bool isZeroing(const Position& pos, Move m) {
    return moveKind(m) == EnPassant || (moveKind(m) != Castling && pos.board[moveTo(m)] != NoPiece) ||
           typeOf(pos.board[moveFrom(m)]) == Pawn;
}

bool isMated(Position& pos) {
    Move moves[MaxMoves];
    return isInCheck(pos, pos.sideToMove) && generateLegalMoves(pos, moves) == 0;
}

}  // namespace

int32_t rankOfDtz(int32_t dtz, int32_t clock, bool fiftyMoveRule) {
    // With the rule on, dtz 10 at clock 90 just reaches 100 and ranks CertainRank - 10; at clock
    // 91 it drops to RuleRank - 10.
    if (dtz > 0) return !fiftyMoveRule || dtz + clock <= FiftyMovePlies ? CertainRank - dtz : RuleRank - dtz;
    if (dtz < 0) return !fiftyMoveRule || -dtz + clock <= FiftyMovePlies ? -CertainRank - dtz : -RuleRank - dtz;
    return 0;
}

int32_t rankOfWdl(int32_t wdl, bool fiftyMoveRule) {
    if (!fiftyMoveRule && wdl != WdlDraw) wdl = wdl > 0 ? WdlWin : WdlLoss;
    switch (wdl) {
        case WdlWin: return CertainRank;
        case WdlCursedWin: return RuleRank;
        case WdlBlessedLoss: return -RuleRank + 1;
        case WdlLoss: return -CertainRank;
        default: return 0;
    }
}

bool dtzAfterMove(const Registry& tables, Position& pos, Move m, int32_t& dtz) {
    // Decided before makeMove, because it reads the from and to squares as they stand before the
    // move.
    const bool zeroing = isZeroing(pos, m);
    UndoRecord undo;
    makeMove(pos, m, undo);
    bool ok = true;
    if (zeroing) {
        int32_t wdl;
        ok = probeWdl(tables, pos, wdl);
        dtz = zeroingDtz(-wdl);
    } else if (isRepeated(pos, pos.hashKey)) {
        dtz = 0;
    } else {
        // The reply's DTZ, one ply further from here.
        int32_t childDtz, childWdl;
        ok = probeDtz(tables, pos, childDtz, childWdl);
        // A child value of -5 becomes 6 and 5 becomes -6, while a draw stays 0.
        dtz = -childDtz + (childDtz < 0) - (childDtz > 0);
    }
    if (ok && isMated(pos)) dtz = 1;
    unmakeMove(pos, m, undo);
    return ok;
}

bool wdlAfterMove(const Registry& tables, Position& pos, Move m, int32_t& wdl) {
    const bool zeroing = isZeroing(pos, m);
    UndoRecord undo;
    makeMove(pos, m, undo);
    int32_t child;
    const bool ok = probeWdl(tables, pos, child);
    // A zeroing move cannot bring back an earlier position, so only other moves can draw by
    // repetition.
    wdl = !zeroing && isRepeated(pos, pos.hashKey) ? WdlDraw : -child;
    unmakeMove(pos, m, undo);
    return ok;
}

bool rankMoves(const Registry& tables, Position& pos, const Move* moves, int32_t n, int32_t clock, bool fiftyMoveRule,
               MoveRanks& out) {
    out.byDtz = true;
    for (int32_t i = 0; i < n && out.byDtz; ++i) {
        out.byDtz = dtzAfterMove(tables, pos, moves[i], out.dtz[i]);
        out.rank[i] = rankOfDtz(out.dtz[i], clock, fiftyMoveRule);
    }
    if (out.byDtz) return true;
    // Ranks every move anew, so that DTZ and WDL ranks are not mixed in one list.
    for (int32_t i = 0; i < n; ++i) {
        int32_t wdl;
        if (!wdlAfterMove(tables, pos, moves[i], wdl)) return false;
        out.rank[i] = rankOfWdl(wdl, fiftyMoveRule);
        out.dtz[i] = 0;
    }
    return true;
}

}  // namespace quendrel::tb
