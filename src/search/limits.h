#pragma once
// What one "go" asks of the search: the depth, node and mate limits, the
// root moves and lines wanted, and the time the move may take. The front end
// fills one record before the search starts; every search thread reads it as
// const, and nothing changes it until the search has answered. What does
// change while the search runs (the budget after a fail low, the clock once
// pondering ends) belongs to the time manager.

#include "core/types.h"
#include "movegen/generators.h"
#include "search/strength.h"

namespace quendrel {

constexpr uint64_t NoNodeLimit = ~uint64_t{0};
// A time field given as -1 is absent.
constexpr int32_t NoTime = -1;
constexpr int32_t DefaultMaxDepth = 100;

struct SearchLimits {
    int32_t maxDepth = DefaultMaxDepth;  // deepest iteration
    uint64_t nodes = NoNodeLimit;        // nodes all threads together may visit
    int32_t mate = 0;                    // stop once a mate in at most this many moves is proven; 0: never
    int32_t multiPv = 1;                 // root lines reported, each with its own score and variation
    Move searchMoves[MaxMoves];          // the root moves to search ("go searchmoves")
    int32_t searchMoveCount = 0;         // 0: every legal move

    // Time, with the user's move overhead already taken off. The budget is a
    // fixed move time (capped by the clock when one is given too), or a share
    // of the mover's clock, or none at all.
    int32_t moveTimeMs = NoTime;
    int32_t clockMs = NoTime;  // the side to move's own clock
    int32_t incrementMs = 0;
    int32_t movesToGo = 0;  // moves until the clock is refilled; 0: sudden death
    bool infinite = false;  // no budget: search until "stop"
    bool ponder = false;    // thinking on the opponent's time: no budget until "ponderhit"
    // When "go" was read (core/clock.h nowUs): the budget and the reports'
    // times count from there, not from the moment the threads have started.
    // 0: from the start of the search.
    int64_t startUs = 0;

    bool silent = false;  // no "info" lines (bench, tests)
    bool showWdl = false;  // each score followed by the win/draw/loss odds it stands for

    // Below full strength: the level played, and the draw that picks this
    // move's line among the level's candidates.
    StrengthLevel level;
    uint64_t choiceSeed = 0;
};

// A search with no limit but its own stopping rules and the deepest
// iteration: what a context serves until "go" gives it limits.
inline const SearchLimits NoLimits{};

}  // namespace quendrel
