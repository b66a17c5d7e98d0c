#include "search/checkpoint.h"

#include "core/clock.h"

namespace quendrel {

namespace {
constexpr uint64_t CheckpointMask = CheckpointInterval - 1;
}  // namespace

bool stopAtCheckpoint(EngineContext& ctx, uint64_t nodeCounter) {
    if ((nodeCounter & CheckpointMask) != CheckpointMask) return false;
    if (ctx.pollInput != nullptr) ctx.pollInput(ctx);
    if (ctx.searching && budgetSpent(ctx)) ctx.searching = 0;
    return !ctx.searching;
}

bool budgetSpent(const EngineContext& ctx) {
    constexpr int64_t UsPerMs = 1000;
    return ctx.timeBudgetMs != -1 && nowUs() - ctx.startTimeUs > ctx.timeBudgetMs * UsPerMs;
}

}  // namespace quendrel
