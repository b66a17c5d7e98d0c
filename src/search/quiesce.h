#pragma once
// Quiescence: resolves captures (and near the horizon quiet checks) below the
// main search. quiesce may stand pat; quiesceInCheck searches every evasion
// and recognises mate. Neither touches the transposition table.
//
// Depth continues the main search's count in eighths of a ply below zero: a
// capture costs a ply, a check or an evasion into check only one eighth, so
// forcing lines are followed further than quiet ones.

#include "search/context.h"

namespace quendrel {

int32_t quiesce(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta);
int32_t quiesceInCheck(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta);

// Near the end of the ply stack every search returns the static evaluation
// instead of going deeper, so no line, however extended, runs off the stack.
constexpr int32_t PlyGuard = MaxPly - 4;
inline bool atPlyGuard(const Worker& ctx) { return plyIndex(ctx) >= PlyGuard; }

}  // namespace quendrel
