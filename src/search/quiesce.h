#pragma once
// Quiescence: resolves captures (and near the horizon quiet checks) below the
// main search. quiesce may stand pat; quiesceInCheck searches every evasion
// and recognises mate. Neither touches the transposition table.

#include "search/context.h"

namespace quendrel {

int32_t quiesce(EngineContext& ctx, int32_t depth, int32_t alpha, int32_t beta);
int32_t quiesceInCheck(EngineContext& ctx, int32_t depth, int32_t alpha, int32_t beta);

}  // namespace quendrel
