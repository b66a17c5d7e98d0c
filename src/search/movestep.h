#pragma once
// The move step every search uses: make the move, evaluate the new position
// into the next ply entry (the evaluation also says whether the move left the
// mover's king attacked), search the child, step back and take it back.

#include "board/attacks.h"
#include "board/makemove.h"
#include "eval/pawns.h"
#include "movegen/checks.h"
#include "search/context.h"
#include "search/quiesce.h"
#include "search/tt.h"

namespace quendrel {

// Depths of the main and quiescence searches count eighths of a ply.
constexpr int32_t OnePly = 8;

namespace detail {

// The part of a step after the move is made and found legal: prefetches, the
// child's ply entry and its evaluation (which also finds any attack on the
// mover's king that the caller did not rule out).
//
// A quiescence child in check (skipsEvaluation) is not evaluated: its
// legality is settled already (exposesOwnKing answers exactly), and it is
// searched by quiesceInCheck, which reads a node's static evaluation only at
// the ply guard (where the child is evaluated all the same), and the
// evasions' own children are never main-search nodes. Its entry says it is
// in check and keeps the attack record of whatever was evaluated there
// before, which describes its own position and so stays a valid reference
// for the next evaluation.
inline bool enterChild(Worker& ctx, Move m, UndoRecord& undo, bool probesTable, bool skipsEvaluation) {
    if (probesTable) prefetchHash(*ctx.table, ctx.position.hashKey);
    ++ctx.currentPly;
    if (skipsEvaluation && !atPlyGuard(ctx)) {
        ctx.currentPly->inCheck = 1;
        ctx.currentPly->evaluated = 0;
        return true;
    }
    if (ctx.position.pawnKey != undo.pawnKey) prefetchPawns(ctx.pawns, ctx.position.pawnKey);
    // After a parent entered without its evaluation, the grandparent's
    // record is the nearer one: two moves from here, not a sibling's line.
    const PlyEntry* reference = ctx.currentPly - 1;
    if (!reference->evaluated && reference > ctx.plyStack) --reference;
    if (evaluate(ctx.position, ctx.pawns, *ctx.currentPly, *reference)) {
        --ctx.currentPly;
        unmakeMove(ctx.position, m, undo);
        return false;
    }
    return true;
}

}  // namespace detail

// On true the move is made and currentPly has advanced to the child's
// entry, which holds its evaluation. On false nothing has changed: the move
// was a castling through check, or left the own king attacked. A move that
// exposes the king is refused before the evaluation (which would find the
// attack too, at many times the cost). With probesTable the child's table
// bucket is fetched while it is evaluated; a changed pawn structure's cache
// slot is fetched while the pieces are.
inline bool stepInto(Worker& ctx, Move m, UndoRecord& undo, bool probesTable = false) {
    if (!makeMove(ctx.position, m, undo)) return false;
    if (exposesOwnKing(ctx.position, m, ctx.currentPly->inCheck != 0)) {
        unmakeMove(ctx.position, m, undo);
        return false;
    }
    return detail::enterChild(ctx, m, undo, probesTable, false);
}

// stepInto at a node that knows the men checking it (none when it is not in
// check), so that a move out of check is tested by exposesOwnKingOutOfCheck.
inline bool stepIntoKnowingCheckers(Worker& ctx, Move m, UndoRecord& undo, Bitboard checkers, bool probesTable) {
    if (!makeMove(ctx.position, m, undo)) return false;
    const bool exposed = checkers != 0 ? exposesOwnKingOutOfCheck(ctx.position, m, checkers)
                                       : exposesOwnKing(ctx.position, m, false);
    if (exposed) {
        unmakeMove(ctx.position, m, undo);
        return false;
    }
    return detail::enterChild(ctx, m, undo, probesTable, false);
}

// stepInto for the quiescence searches: a child in check is entered without
// its evaluation (see enterChild); its entry's inCheck is set all the same.
[[gnu::always_inline]] inline bool stepIntoQuiescence(Worker& ctx, Move m, UndoRecord& undo) {
    if (!makeMove(ctx.position, m, undo)) return false;
    if (exposesOwnKing(ctx.position, m, ctx.currentPly->inCheck != 0)) {
        unmakeMove(ctx.position, m, undo);
        return false;
    }
    return detail::enterChild(ctx, m, undo, false, movedIntoCheck(ctx.position, m));
}

// stepIntoQuiescence for the replies generateEvasions lists, the side to move
// being in check. A king step comes verified; any other reply but an
// en-passant capture takes or blocks the one checker, so only a line from
// the king through the square left can still expose it, which is the test
// made for a move out of no check.
[[gnu::always_inline]] inline bool stepIntoEvasion(Worker& ctx, Move m, UndoRecord& undo) {
    if (!makeMove(ctx.position, m, undo)) return false;
    const bool kingStep = ctx.position.kingSquare[ctx.position.sideToMove ^ 1] == moveTo(m);
    if (!kingStep && exposesOwnKing(ctx.position, m, false)) {
        unmakeMove(ctx.position, m, undo);
        return false;
    }
    return detail::enterChild(ctx, m, undo, false, movedIntoCheck(ctx.position, m));
}

// stepInto for a move wanted only when it gives check: one that does not is
// refused as well, also before the evaluation; one that does is entered
// without it, like any quiescence child in check.
inline bool stepIntoCheck(Worker& ctx, Move m, UndoRecord& undo) {
    if (!makeMove(ctx.position, m, undo)) return false;
    if (!isInCheck(ctx.position, ctx.position.sideToMove) ||
        exposesOwnKing(ctx.position, m, ctx.currentPly->inCheck != 0)) {
        unmakeMove(ctx.position, m, undo);
        return false;
    }
    return detail::enterChild(ctx, m, undo, false, true);
}

inline void stepBack(Worker& ctx, Move m, const UndoRecord& undo) {
    --ctx.currentPly;
    unmakeMove(ctx.position, m, undo);
}

}  // namespace quendrel
