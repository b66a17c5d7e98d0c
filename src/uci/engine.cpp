#include "uci/engine.h"

#include "board/geometry.h"
#include "board/zobrist.h"
#include "core/clock.h"
#include "eval/psqt.h"

namespace quendrel {

void initTables() {
    initClock();
    initSlidingTables();
    initSquareTables();
    initEvalTables();
    initHashKeys();
}

// Placeholder until the command loop is built.
int runEngine() {
    initTables();
    return 0;
}

}  // namespace quendrel
