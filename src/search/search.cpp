#include "search/search.h"

#include <algorithm>

#include "movegen/generators.h"
#include "search/draws.h"
#include "search/movestep.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/stages.h"
#include "search/tables.h"
#include "search/tt.h"

namespace quendrel {

namespace {

// Razoring: far below alpha near the horizon, a quiescence search decides.
constexpr int32_t RazorMargin = 1250;
constexpr int32_t RazorDepth = OnePly;
constexpr int32_t DeepRazorMargin = 2750;
constexpr int32_t DeepRazorDepth = 3 * OnePly;
constexpr int32_t DeepRazorQuiesceDepth = 6;

// Null move: giving the opponent a free move and still failing high means
// the position is good enough to cut; deep cuts are verified.
constexpr int32_t NullMoveMinDepth = 2 * OnePly;
constexpr int32_t NullMoveReduction = 4 * OnePly;

// Internal iterative deepening finds a first move where the table has none.
constexpr int32_t PvIidMinDepth = 2 * OnePly;
constexpr int32_t PvIidReduction = OnePly;
constexpr int32_t IidMinDepth = 4 * OnePly;
constexpr int32_t IidSlotDepthMargin = 2 * OnePly;
constexpr int32_t IidUnconditionalDepth = 6 * OnePly;
constexpr int32_t IidReduction = 2 * OnePly;

// Extensions and the late-move reduction.
constexpr int32_t SeventhRank = 6;  // relative rank index of the mover's seventh rank
constexpr int32_t RecaptureGain = 500;
constexpr int32_t LmrMinDepth = 3 * OnePly;
constexpr int32_t LmrMinQuietIndex = 2;
constexpr int32_t LmrMinSearched = 4;
constexpr int32_t LmrReduction = OnePly;

NodeType opposite(NodeType t) { return static_cast<NodeType>(-t); }

bool slotCuts(const HashEntry& slot, int32_t depth, int32_t alpha, int32_t beta) {
    if (slot.depth * OnePly < depth) return false;
    const uint8_t bound = entryBound(slot);
    return bound == Exact || (bound == UpperBound && slot.score <= alpha) ||
           (bound == LowerBound && slot.score >= beta);
}

Move screenedMove(const Position& pos, Move m) { return m != NoMove && isPseudoLegal(pos, m) ? m : NoMove; }

}  // namespace

int32_t searchChild(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool afterNull,
                    NodeType nodeType) {
    if (depth >= OnePly) return search(ctx, depth, alpha, beta, afterNull, nodeType);
    return ctx.currentPly->inCheck ? quiesceInCheck(ctx, 0, alpha, beta) : quiesce(ctx, 0, alpha, beta);
}

int32_t search(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool afterNull, NodeType nodeType) {
    // Step 1. Stop: a stopped search unwinds with the stop score, which every
    // caller discards after looking at ctx.searching.
    if (!ctx.searching || stopAtCheckpoint(ctx, ctx.searchNodes)) return -MateScore;
    ++ctx.searchNodes;

    Position& pos = ctx.position;
    PlyEntry& here = *ctx.currentPly;

    // Step 2. A position met before on this line or in the game is a draw,
    // and so is one the fifty-move rule has ended, unless it is mate. The
    // table is not asked first: its entry for the position may come from a
    // line that reached it with a younger clock.
    if (isRepeated(pos, pos.hashKey) || drawnByFiftyMoves(pos, here.inCheck != 0)) return 0;
    if (atPlyGuard(ctx)) return here.staticEval;

    const bool pvNode = nodeType == PvNode;
    const bool inCheck = here.inCheck != 0;
    const int32_t eval = here.staticEval;
    const int32_t plies = depth / OnePly;

    // Step 3. The table: a move to try first, and outside the PV a cutoff
    // when the stored result is deep enough and its bound fits the window.
    Move hashMove = NoMove;
    int32_t slotDepth = 0;
    if (HashEntry slot; probeHash(*ctx.table, pos.hashKey, slot)) {
        if (!pvNode && slotCuts(slot, depth, alpha, beta)) return slot.score;
        // Another thread may have written the slot, or another position
        // shares the key: the move is screened before it is ever made.
        hashMove = screenedMove(pos, slot.move);
        slotDepth = slot.depth;
    }

    // Step 3b. The endgame tables.
    if (int32_t v; tablesDecideNode(ctx, depth, alpha, beta, pvNode, v)) return v;

    // Step 4. Razoring.
    if (!inCheck && !pvNode) {
        if (eval + RazorMargin <= alpha && depth <= RazorDepth) {
            return std::max(eval + RazorMargin, quiesce(ctx, 0, alpha, beta));
        }
        if (eval + DeepRazorMargin <= alpha && depth <= DeepRazorDepth) {
            const int32_t v = quiesce(ctx, DeepRazorQuiesceDepth, alpha, beta);
            if (v < beta) return std::max(eval + DeepRazorMargin, v);
        }
    }

    // Step 5. Null move, not with king and pawns alone (zugzwang) and never
    // twice in a row.
    if (!inCheck && !pvNode && here.hasPieces && eval >= beta && depth >= NullMoveMinDepth && !afterNull) {
        const Square savedEp = makeNullMove(pos);
        prefetchHash(*ctx.table, pos.hashKey);
        ++ctx.currentPly;
        ctx.currentPly->staticEval = -eval;
        ctx.currentPly->inCheck = 0;
        ctx.currentPly->hasPieces = here.hasPieces;
        ctx.currentPly->move = NoMove;
        const int32_t reduced = depth - NullMoveReduction;
        const int32_t v = reduced >= OnePly ? -search(ctx, reduced, -beta, -beta + 1, true, nodeType)
                                            : -quiesce(ctx, 0, -beta, -beta + 1);
        --ctx.currentPly;
        unmakeNullMove(pos, savedEp);
        if (!ctx.searching) return -MateScore;
        if (v >= beta) {
            int32_t verified = v;
            if (depth > NullMoveReduction) {
                verified = reduced >= OnePly ? search(ctx, reduced, alpha, beta, false, nodeType)
                                             : quiesce(ctx, 0, alpha, beta);
                if (!ctx.searching) return -MateScore;
            }
            if (verified >= beta) {
                storeHash(*ctx.table, pos.hashKey, beta, hashMove, plies, LowerBound);
                return beta;
            }
        }
    }

    // Step 6. Internal iterative deepening.
    if (hashMove == NoMove) {
        bool deepened = false;
        if (pvNode && depth >= PvIidMinDepth) {
            search(ctx, depth - PvIidReduction, alpha, beta, afterNull, PvNode);
            deepened = true;
        } else if (!pvNode && depth >= IidMinDepth && depth > slotDepth * OnePly + IidSlotDepthMargin &&
                   (depth >= IidUnconditionalDepth || eval >= beta) && !inCheck) {
            search(ctx, depth - IidReduction, alpha, beta, afterNull, nodeType);
            deepened = true;
        }
        if (deepened) {
            if (HashEntry slot; probeHash(*ctx.table, pos.hashKey, slot)) hashMove = screenedMove(pos, slot.move);
        }
    }

    // Step 7.
    if (!ctx.searching) return -MateScore;

    // The move loop. In check, the men giving it: most moves are refused by
    // them alone.
    const Colour us = pos.sideToMove;
    const Bitboard checkers = inCheck ? attackersTo(pos, pos.kingSquare[us]) & pos.byColour[us ^ 1] : 0;
    StagedMoves stages;
    startStages(stages, hashMove);
    int32_t best = -MateScore;
    Move bestMove = hashMove;
    uint8_t bound = UpperBound;
    int32_t searched = 0;
    NodeType type = nodeType;
    for (Move m; (m = nextMove(stages, ctx, depth, alpha, beta, pvNode)) != NoMove;) {
        int32_t childDepth = depth - OnePly;
        const PieceCode mover = pos.board[moveFrom(m)];
        if (pvNode && typeOf(mover) == Pawn && relativeRank(pos.sideToMove, rankOf(moveTo(m))) == SeventhRank) {
            childDepth += OnePly;
        }
        UndoRecord undo;
        if (!stepIntoKnowingCheckers(ctx, m, undo, checkers, childDepth >= OnePly)) continue;
        PlyEntry& child = *ctx.currentPly;
        child.move = m;
        if (child.inCheck) {
            childDepth += OnePly;
        } else if (pvNode && moveTo(m) == moveTo(here.move) && child.staticEval + RecaptureGain < -eval) {
            childDepth += OnePly;
        }

        int32_t v;
        if (searched == 0) {
            v = backUp(searchChild(ctx, childDepth, -beta, -alpha, false, opposite(type)));
        } else {
            v = alpha + 1;
            const bool reduce = depth >= LmrMinDepth && stages.quietIndex >= LmrMinQuietIndex &&
                                searched >= LmrMinSearched && !pvNode && !inCheck && childDepth == depth - OnePly;
            if (reduce) {
                v = backUp(searchChild(ctx, childDepth - LmrReduction, -alpha - 1, -alpha, false, opposite(type)));
            }
            if (v > alpha) {
                v = backUp(searchChild(ctx, childDepth, -alpha - 1, -alpha, false, pvNode ? CutNode : opposite(type)));
            }
            if (v > alpha && v < beta) {
                v = backUp(searchChild(ctx, childDepth, -beta, -alpha, false, pvNode ? PvNode : CutNode));
            }
        }
        stepBack(ctx, m, undo);
        if (!ctx.searching) return -MateScore;

        if (v > best) {
            if (v >= beta) {
                recordCutoff(ctx, pos, m, plies);
                storeHash(*ctx.table, pos.hashKey, v, m, plies, LowerBound);
                return v;
            }
            if (v > alpha) {
                alpha = v;
                bestMove = m;
                bound = Exact;
            }
            best = v;
        }
        ++searched;
        if (type == CutNode) type = AllNode;
    }
    if (!ctx.searching) return -MateScore;

    // No move survived: checkmate or stalemate.
    if (searched == 0) return inCheck ? -MateScore : 0;
    storeHash(*ctx.table, pos.hashKey, best, bestMove, plies, bound);
    return best;
}

}  // namespace quendrel
