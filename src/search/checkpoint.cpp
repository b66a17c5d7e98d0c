/*
 * Runs the slow part of a checkpoint in a fixed order, input first and then the clock, so that a
 * stop from either suppresses the progress line.
 */
#include "search/checkpoint.h"

#include "search/report.h"
#include "search/threads.h"

namespace quendrel {

bool stopAtCheckpointSlow(Worker& ctx) {
    if (ctx.pollInput != nullptr) ctx.pollInput(ctx);
    if (ctx.searching && stopHard(ctx.time)) ctx.searching = 0;
    if (ctx.helperIndex != 0 || ctx.leadsHelpers) checkpointInParallel(ctx);
    if (ctx.searching) reportProgress(ctx);
    return !ctx.searching;
}

}  // namespace quendrel
