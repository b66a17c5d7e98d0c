#include "search/checkpoint.h"

#include "core/clock.h"

namespace quendrel {

namespace {
constexpr uint64_t CheckpointMask = CheckpointInterval - 1;
}  // namespace

bool stopAtCheckpoint(EngineContext& ctx, uint64_t nodeCounter) {
    if ((nodeCounter & CheckpointMask) != CheckpointMask) return false;
    if (ctx.pollInput != nullptr) ctx.pollInput(ctx);
    if (ctx.searching && ctx.timeBudgetMs != -1 && nowMs() - ctx.startTimeMs > ctx.timeBudgetMs) {
        ctx.searching = 0;
    }
    return !ctx.searching;
}

}  // namespace quendrel
