#include "app/engine.h"

#include <csignal>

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
#ifdef SIGPIPE
    // A GUI that closes its end while a reply is being written must not kill
    // the engine with a signal: the write fails and the loop ends normally.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    initTables();
    allocateHash();
    mapHashInBackground();
    // The one search state of the process. It holds the position, the ply
    // stack and the killers, so it lives in static storage, not on the stack.
    static Worker ctx;
    uciLoop(ctx);
    return 0;
}

}  // namespace quendrel
