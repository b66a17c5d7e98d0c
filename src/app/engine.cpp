#include "app/engine.h"

#include <csignal>

#include "board/geometry.h"
#include "board/psqt.h"
#include "board/zobrist.h"
#include "core/clock.h"
#include "eval/pawns.h"
#include "search/tt.h"
#include "uci/uci.h"

namespace quendrel {

void initTables() {
    initClock();
    initSlidingTables();
    initSquareTables();
    initPieceSquareTables();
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
    // The one engine of the process. It holds the game, the main worker's
    // ply stack and caches, so it lives in static storage, not on the stack.
    static Engine engine;
    uciLoop(engine);
    return 0;
}

}  // namespace quendrel
