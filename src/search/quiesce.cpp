#include "search/quiesce.h"

#include "board/attacks.h"
#include "movegen/checks.h"
#include "movegen/evasions.h"
#include "search/checkpoint.h"
#include "search/draws.h"
#include "search/movestep.h"
#include "search/ordering.h"

namespace quendrel {

namespace {

// A capture or a free choice of evasion costs a ply; a check, or the forced
// reply to one, costs an eighth.
constexpr int32_t CheckCost = 1;
constexpr int32_t ForcedReplyCost = 1;
// At depth 0 and below, captures that lose material are not tried.
constexpr int32_t ExchangeTestDepth = 0;
// Below this depth no quiet checking moves are generated.
constexpr int32_t CheckDepthLimit = -6;

// Delta pruning: when even winning a piece of the class leaves the score
// below alpha, captures of that class are not worth searching.
constexpr int32_t PawnDelta = 2500;
constexpr int32_t MinorDelta = 4500;
constexpr int32_t RookDelta = 6500;
constexpr int32_t QueenDelta = 11500;

// Captures and the checking moves after them share one array; the checking
// generator lists a superset (discovered-check candidates move freely).
constexpr int32_t QuiesceListSize = 2 * MaxMoves;

// Fail-soft bookkeeping after a child's score v: true on a cutoff (v is the
// node's result); otherwise best and alpha have taken v where it is higher.
bool raisesBest(int32_t v, int32_t& best, int32_t& alpha, int32_t beta) {
    if (v <= best) return false;
    if (v >= beta) return true;
    best = v;
    if (v > alpha) alpha = v;
    return false;
}

bool losesMaterial(const Position& pos, Move m, Bitboard theirReach) {
    return exchangeLoses(pos, moveFrom(m), moveTo(m), theirReach);
}

}  // namespace

int32_t quiesce(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta) {
    const int32_t standPat = ctx.currentPly->staticEval;
    // A stopped search unwinds; the main search discards what comes back.
    if (!ctx.searching || stopAtCheckpoint(ctx, ctx.quiesceNodes)) return standPat;
    ++ctx.quiesceNodes;
    const int32_t ply = plyIndex(ctx);
    if (ply > ctx.selDepth) ctx.selDepth = ply;
    if (atPlyGuard(ctx)) return standPat;

    Position& pos = ctx.position;
    // A quiet move of the main search may have run the clock out; not in
    // check, the side to move cannot be mated.
    if (drawnByFiftyMoves(pos, false)) return 0;
    const Colour them = pos.sideToMove ^ 1;
    int32_t best = standPat;
    Bitboard targets = pos.byColour[them];
    Bitboard dropped = 0;

    if (standPat > alpha) {
        if (standPat >= beta) return standPat;
        alpha = standPat;
    } else if (standPat < alpha - PawnDelta) {
        // Far below alpha: drop the victims that cannot close the gap, and
        // credit the node with the most such a capture could bring.
        dropped |= pieces(pos, them, Pawn);
        best = standPat + PawnDelta;
        if (standPat < alpha - MinorDelta) {
            dropped |= pieces(pos, them, Knight) | pieces(pos, them, Bishop);
            best = standPat + MinorDelta;
            if (standPat < alpha - RookDelta) {
                dropped |= pieces(pos, them, Rook);
                best = standPat + RookDelta;
                if (standPat < alpha - QueenDelta) {
                    dropped |= pieces(pos, them, Queen);
                    best = standPat + QueenDelta;
                }
            }
        }
        targets &= ~dropped;
    }

    ScoredMove list[QuiesceListSize];
    // The evaluation's attack sets of this very position, when still at hand.
    const PieceAttackRecord& known = ctx.currentPly->pieceAttacks;
    const Bitboard* maps = attackMapsIfCurrent(known, pos);
    const Bitboard theirReach = maps != nullptr ? maps[them] : ~Bitboard{0};
    const Bitboard* knownAttacks = maps != nullptr ? known.attacks : attacksIfCurrent(known, pos);
    int32_t n = generateCaptures(pos, list, targets, knownAttacks,
                                 maps != nullptr ? maps[pos.sideToMove] : ~Bitboard{0});
    keyCaptures(pos, list, n);
    for (int32_t i = 0; i < n; ++i) {
        pickNext(list, n, i);
        const Move m = list[i].move;
        if (depth <= ExchangeTestDepth && losesMaterial(pos, m, theirReach)) continue;
        UndoRecord undo;
        if (!stepIntoQuiescence(ctx, m, undo)) continue;
        const int32_t child = ctx.currentPly->inCheck ? quiesceInCheck(ctx, depth - CheckCost, -beta, -alpha)
                                                      : quiesce(ctx, depth - OnePly, -beta, -alpha);
        stepBack(ctx, m, undo);
        const int32_t v = backUp(child);
        if (raisesBest(v, best, alpha, beta)) return v;
    }

    if (depth < CheckDepthLimit) return best;

    // Quiet checks near the horizon, in generation order: a mate or a fork
    // by check is not a quiet position.
    n = generateChecks(pos, list, ~occupancy(pos) | dropped, knownAttacks);
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        if (depth <= ExchangeTestDepth && losesMaterial(pos, m, theirReach)) continue;
        UndoRecord undo;
        if (!stepIntoCheck(ctx, m, undo)) continue;
        const int32_t child = quiesceInCheck(ctx, depth - CheckCost, -beta, -alpha);
        stepBack(ctx, m, undo);
        const int32_t v = backUp(child);
        if (raisesBest(v, best, alpha, beta)) return v;
    }
    return best;
}

int32_t quiesceInCheck(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta) {
    if (!ctx.searching || stopAtCheckpoint(ctx, ctx.quiesceNodes)) return -MateScore;
    ++ctx.quiesceNodes;
    Position& pos = ctx.position;
    if (isRepeated(pos, pos.hashKey) || drawnByFiftyMoves(pos, true)) return 0;
    if (atPlyGuard(ctx)) return ctx.currentPly->staticEval;

    int32_t best = -MateScore;
    ScoredMove list[MaxMoves];
    const int32_t n = generateEvasions(pos, list);
    if (n <= 0) return best;
    keyEvasions(pos, list, n, ctx.history);
    // A single reply is forced: following it costs almost nothing.
    const int32_t replyCost = n > 1 ? OnePly : ForcedReplyCost;
    for (int32_t i = 0; i < n; ++i) {
        pickNext(list, n, i);
        const Move m = list[i].move;
        UndoRecord undo;
        if (!stepIntoEvasion(ctx, m, undo)) continue;
        const int32_t child = ctx.currentPly->inCheck ? quiesceInCheck(ctx, depth - CheckCost, -beta, -alpha)
                                                      : quiesce(ctx, depth - replyCost, -beta, -alpha);
        stepBack(ctx, m, undo);
        const int32_t v = backUp(child);
        if (raisesBest(v, best, alpha, beta)) return v;
    }
    return best;
}

}  // namespace quendrel
