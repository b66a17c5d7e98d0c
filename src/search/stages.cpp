/*
 * Hands a main-search node its moves one at a time, as a state machine whose stage, list and
 * cursor live in the caller's StagedMoves. startStages must run first; each nextMove call then
 * resumes at the saved stage, and a used-up stage falls through to the next. Moves are generated
 * from the position as it stands, so the caller must have taken back the previous move. They may
 * still be illegal: stepping into them is what refuses those.
 */
#include "search/stages.h"

#include "board/attacks.h"
#include "search/movestep.h"
#include "search/ordering.h"
#include "search/search.h"

namespace quendrel {

namespace {

// Only moves already generated for this position are raised, so a killer that is not possible here
// is never handed out.
void markKillers(StagedMoves& s, const Worker& ctx, int32_t depth) {
    const Move* killers = ctx.killers[killerRow(depth / OnePly)];
    for (int32_t i = 0; i < s.count; ++i) {
        const Move m = s.list[i].move;
        if (m == killers[0] || m == killers[1]) s.list[i].score = KillerKey;
    }
}

// Keys the quiet moves from position `from` on by a one-ply search of each,
// in a window a little wider than the node's. Returns false when the search
// was stopped meanwhile.
bool rekeyQuiets(StagedMoves& s, Worker& ctx, int32_t alpha, int32_t beta) {
    for (int32_t i = RekeyFirstIndex; i < s.count; ++i) {
        const Move m = s.list[i].move;
        UndoRecord undo;
        // A refused move needs no stepBack. It stays in the list under IllegalKey, and the caller
        // refuses it again.
        if (!stepInto(ctx, m, undo, true)) {
            s.list[i].score = IllegalKey;
            continue;
        }
        ctx.currentPly->move = m;
        // With alpha 100 and beta 200 the child gets (-700, 400), which is (-400, 700) seen from
        // this node.
        const int32_t child =
            search(ctx, OnePly, -beta - RekeyWindowMargin, -alpha + RekeyWindowMargin, false, CutNode);
        // Taken back before the stop test, so a stopped search also leaves the node's position in
        // place.
        stepBack(ctx, m, undo);
        if (!ctx.searching) return false;
        s.list[i].score = scoreToKey(backUp(child));
    }
    return true;
}

}  // namespace

void startStages(StagedMoves& s, Move hashMove) {
    s.stage = Stage::HashMove;
    s.hashMove = hashMove;
    s.count = 0;
    s.index = 0;
    s.postponedCount = 0;
    s.quietIndex = -1;
}

Move nextMove(StagedMoves& s, Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool pvNode) {
    Position& pos = ctx.position;
    // Reset on each call, so hash moves and captures report -1 and the caller's late-move
    // reduction, which needs at least 2, passes them by.
    s.quietIndex = -1;
    switch (s.stage) {
        case Stage::HashMove:
            s.stage = Stage::CapturesInit;
            if (s.hashMove != NoMove) return s.hashMove;
            [[fallthrough]];
        case Stage::CapturesInit:
            s.count = generateCaptures(pos, s.list, pos.byColour[pos.sideToMove ^ 1],
                                       attacksIfCurrent(ctx.currentPly->pieceAttacks, pos));
            keyCaptures(pos, s.list, s.count);
            {
                const Bitboard* maps = attackMapsIfCurrent(ctx.currentPly->pieceAttacks, pos);
                s.theirReach = maps != nullptr ? maps[pos.sideToMove ^ 1] : ~Bitboard{0};
            }
            s.index = 0;
            s.stage = Stage::Captures;
            [[fallthrough]];
        case Stage::Captures:
            while (s.index < s.count) {
                pickNext(s.list, s.count, s.index);
                const Move m = s.list[s.index++].move;
                if (m == s.hashMove) continue;
                if (moveKind(m) != Promotion && !captureCannotLose(pos, moveFrom(m), moveTo(m), s.theirReach)) {
                    const int32_t exchange = staticExchange(pos, moveFrom(m), moveTo(m));
                    // An even exchange stays in this stage. The negative result becomes the key,
                    // so a loss of 100 is later tried before one of 300.
                    if (exchange < 0) {
                        s.postponed[s.postponedCount++] = ScoredMove{m, clampToKey(exchange)};
                        continue;
                    }
                }
                return m;
            }
            s.stage = Stage::QuietsInit;
            [[fallthrough]];
        case Stage::QuietsInit:
            s.count = generateQuiets(pos, s.list, attacksIfCurrent(ctx.currentPly->pieceAttacks, pos));
            keyQuiets(pos, s.list, s.count, ctx.history);
            s.index = 0;
            // Must follow keyQuiets, whose history keys it overwrites.
            markKillers(s, ctx, depth);
            s.stage = Stage::Quiets;
            [[fallthrough]];
        case Stage::Quiets:
            while (s.index < s.count) {
                if (s.index == RekeyFirstIndex && pvNode && depth >= RekeyMinDepth && s.count > RekeyFirstIndex) {
                    if (!rekeyQuiets(s, ctx, alpha, beta)) {
                        // Later calls then give NoMove too. The caller tests ctx.searching before
                        // it takes an empty loop for mate or stalemate.
                        s.stage = Stage::Done;
                        return NoMove;
                    }
                }
                pickNext(s.list, s.count, s.index);
                const int32_t position = s.index++;
                const Move m = s.list[position].move;
                if (m == s.hashMove) continue;
                // If the hash move was skipped at position 1, the next quiet move reports 2,
                // although it is only the second handed out.
                s.quietIndex = position;
                return m;
            }
            s.index = 0;
            s.stage = Stage::LosingCaptures;
            [[fallthrough]];
        case Stage::LosingCaptures:
            while (s.index < s.postponedCount) {
                pickNext(s.postponed, s.postponedCount, s.index);
                const Move m = s.postponed[s.index++].move;
                if (m == s.hashMove) continue;
                return m;
            }
            s.stage = Stage::Done;
            [[fallthrough]];
        case Stage::Done:
            break;
    }
    return NoMove;
}

}  // namespace quendrel
