#include "app/engine.h"

#include "board/geometry.h"
#include "board/psqt.h"
#include "board/zobrist.h"
#include "core/clock.h"
#include "eval/pawns.h"
#include "platform/console.h"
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
    platform::surviveClosedOutput();
    initTables();
    // The one engine of the process. It holds the game, the main worker's
    // ply stack and caches, so it lives in static storage, not on the stack.
    static Engine engine;
    mapHashInBackground(engine.table);
    uciLoop(engine);
    return 0;
}

}  // namespace quendrel
