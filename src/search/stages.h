#pragma once
// The staged move order of one main-search node: the hash move alone, then
// captures best victim first (those that lose material by the exchange count
// are set aside), then quiet moves by history with the killers first, and
// last the set-aside captures, least losing first. Each stage is generated
// only when the previous one is used up, so an early cutoff skips the rest.

#include "movegen/generators.h"
#include "search/context.h"

namespace quendrel {

enum class Stage : int32_t { HashMove, CapturesInit, Captures, QuietsInit, Quiets, LosingCaptures, Done };

// At deep PV nodes the quiet moves after the first two are ordered by a
// one-ply search instead of their history.
constexpr int32_t RekeyMinDepth = 40;
constexpr int32_t RekeyFirstIndex = 2;
constexpr int32_t RekeyWindowMargin = 500;

struct StagedMoves {
    ScoredMove list[MaxMoves];       // the current stage's moves
    ScoredMove postponed[MaxMoves];  // losing captures; room for every capture
    int32_t count;
    int32_t index;
    int32_t postponedCount;
    Stage stage;
    Move hashMove;
    // Position of the last move handed over within the quiet stage's list
    // (skipped entries included); -1 when it came from another stage.
    int32_t quietIndex;
    // Every square the opponent attacks, from the node's evaluation (all
    // squares when that is not at hand), for the exchange tests.
    Bitboard theirReach;
};

void startStages(StagedMoves& s, Move hashMove);

// The next move to try at a node with remaining depth `depth` (eighths) and
// window (alpha, beta); NoMove when every stage is used up, or when the
// search was stopped while quiet moves were being re-keyed.
Move nextMove(StagedMoves& s, Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool pvNode);

}  // namespace quendrel
