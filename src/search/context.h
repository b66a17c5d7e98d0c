#pragma once
// The state of one searching thread: its own Position, per-ply records, node
// counters, killers, history and pawn cache, and the limits set by "go". The
// main thread's context is created once at start-up and lent by reference to
// the command loop and the search; only the transposition table is shared.

#include <atomic>

#include "board/position.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"

namespace quendrel {

struct EngineContext;

constexpr uint64_t NoNodeLimit = ~uint64_t{0};

// Called by the search at its node-count checkpoints so that the front end
// can read "stop", "isready" and "quit" while a search runs. It may clear
// searching to end the search.
using InputPoll = void (*)(EngineContext& ctx);

struct EngineContext {
    PlyEntry plyStack[MaxPly];
    PlyEntry* currentPly = plyStack;
    Position position;
    uint8_t searching = 1;
    Move rootBestMove = NoMove;
    int32_t selDepth = 0;
    uint64_t quiesceNodes = 0;
    uint64_t searchNodes = 0;
    int32_t timeBudgetMs = -1;
    int32_t clockMs = -1;
    int32_t maxDepth = 100;
    int32_t moveOverheadMs = 0;  // reserved per move for the GUI and the network
    // The budget as planned for this move, before a fail-low extension.
    int32_t plannedBudgetMs = -1;

    // Limits of "go" beyond time and depth.
    uint64_t nodeLimit = NoNodeLimit;  // total nodes (main and quiescence) the search may visit
    int32_t mateLimit = 0;             // stop once a mate in at most this many moves is proven; 0: never
    int32_t multiPv = 1;               // root moves reported, each with its own score and line
    Move searchMoves[MaxMoves];        // the root moves to search ("go searchmoves")
    int32_t searchMoveCount = 0;       // 0: every legal move

    // Pondering: the clock's budget is held back until "ponderhit".
    bool pondering = false;
    int32_t ponderBudgetMs = -1;
    int32_t ponderClockMs = -1;

    // Progress reports while an iteration runs long.
    int64_t lastReportMs = 0;
    int32_t iterationDepth = 0;
    bool reportRootMoves = true;  // "currmove" lines; off for the later lines of a MultiPV iteration
    int64_t startTimeMs = 0;
    int64_t startTimeUs = 0;  // where the budget counts from: the start, or the "ponderhit"
    Move killers[MaxPly][2];
    HistoryTable history;
    PawnTable pawns;  // kept from search to search, like the positions it caches
    uint8_t hashAge = 0;
    bool chess960 = false;  // positions are loaded under Chess960 castling rules

    // Parallel search. threads is the option, read from the main thread's
    // context only. A helper has an index from 1, looks at the shared stop
    // flag and publishes its node count at every checkpoint; the main
    // thread (index 0) has neither, and counts the helpers' published nodes
    // in its reports while it leads them.
    int32_t threads = 1;
    int32_t helperIndex = 0;
    const std::atomic<bool>* stopSignal = nullptr;
    std::atomic<uint64_t>* nodesOut = nullptr;
    bool leadsHelpers = false;

    InputPoll pollInput = nullptr;  // null: no input is looked at while searching
    bool quitRequested = false;     // "quit" arrived during a search
    bool silent = false;            // no "info" lines (bench, tests)
};

inline int32_t plyIndex(const EngineContext& ctx) { return static_cast<int32_t>(ctx.currentPly - ctx.plyStack); }

}  // namespace quendrel

namespace quendrel {

// Never plan to use the whole clock: pipes, the GUI and the operating system
// need a share of it too.
inline int32_t clockSafetyMarginMs(int32_t clockMs) {
    const int32_t margin = 30 + clockMs / 20;
    return margin < clockMs / 2 ? margin : clockMs / 2;
}

// A time budget never exceeds the remaining clock less the safety margin.
// A budget of 0 still completes the first iteration. clockMs -1: no clock.
inline int32_t capToClock(int32_t budgetMs, int32_t clockMs) {
    if (clockMs < 0 || budgetMs < 0) return budgetMs;
    int32_t cap = clockMs - clockSafetyMarginMs(clockMs);
    if (cap < 0) cap = 0;
    return budgetMs < cap ? budgetMs : cap;
}

}  // namespace quendrel
