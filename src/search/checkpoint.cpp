#include "search/checkpoint.h"

#include "core/clock.h"
#include "search/report.h"

namespace quendrel {

bool stopAtCheckpointSlow(EngineContext& ctx) {
    if (ctx.pollInput != nullptr) ctx.pollInput(ctx);
    if (ctx.searching && budgetSpent(ctx)) ctx.searching = 0;
    if (ctx.searching) reportProgress(ctx);
    return !ctx.searching;
}

bool budgetSpent(const EngineContext& ctx) {
    constexpr int64_t UsPerMs = 1000;
    return ctx.timeBudgetMs != -1 && nowUs() - ctx.startTimeUs > ctx.timeBudgetMs * UsPerMs;
}

}  // namespace quendrel
