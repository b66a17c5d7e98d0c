#include "uci/engine.h"

#include "board/geometry.h"
#include "board/zobrist.h"
#include "core/clock.h"
#include "eval/psqt.h"
#include "search/context.h"
#include "search/tt.h"
#include "uci/uci.h"

namespace quendrel {

void initTables() {
    initClock();
    initSlidingTables();
    initSquareTables();
    initEvalTables();
    initHashKeys();
}

int runEngine() {
    initTables();
    allocateHash();
    // The one search state of the process. It holds the position, the ply
    // stack and the killers, so it lives in static storage, not on the stack.
    static EngineContext ctx;
    uciLoop(ctx);
    return 0;
}

}  // namespace quendrel
