#pragma once
// What one "go" asks of the search: the go line's own limits (depth,
// nodes, mate, root moves, the time the move may take) and, apart from
// them, the settings in force (lines wanted, reports, the level). The front
// end builds one record before the search starts (uci/go_command.h,
// searchRequest); every search thread reads it as const, and nothing changes
// it until the search has answered. What does change while the search runs
// (the budget after a fail low, the clock once pondering ends) belongs to
// the time manager.

#include <optional>

#include "core/types.h"
#include "movegen/generators.h"
#include "search/strength.h"

namespace quendrel {

constexpr uint64_t NoNodeLimit = ~uint64_t{0};
constexpr int32_t DefaultMaxDepth = 100;

// What a search reads besides the go line's limits. First the values of
// the options it reads as they are set: each field is set by its row of
// the options table (uci/options.cpp), and its default here is the one the
// "uci" reply announces. Then what the request fills in for each go.
struct SearchSettings {
    int32_t multiPv = 1;   // root lines reported, each with its own score and variation
    bool showWdl = false;  // each score followed by the win/draw/loss odds it stands for

    bool silent = false;  // no "info" lines (bench, tests)
    // Below full strength: the level played, and the draw that picks this
    // move's line among the level's candidates.
    StrengthLevel level;
    uint64_t choiceSeed = 0;
};

struct SearchLimits {
    int32_t maxDepth = DefaultMaxDepth;  // deepest iteration
    uint64_t nodes = NoNodeLimit;        // nodes all threads together may visit
    std::optional<int32_t> mate;         // stop once a mate in at most this many moves is proven
    Move searchMoves[MaxMoves];          // the root moves to search ("go searchmoves")
    int32_t searchMoveCount = 0;         // 0: every legal move

    // Time, with the user's move overhead already taken off. The budget is a
    // fixed move time (capped by the clock when one is given too), or a share
    // of the mover's clock, or none at all.
    std::optional<int32_t> moveTimeMs;
    std::optional<int32_t> clockMs;  // the side to move's own clock
    int32_t incrementMs = 0;
    std::optional<int32_t> movesToGo;  // moves until the clock is refilled; none: sudden death
    bool infinite = false;  // no budget: search until "stop"
    bool ponder = false;    // thinking on the opponent's time: no budget until "ponderhit"
    // When "go" was read (core/clock.h nowUs): the budget and the reports'
    // times count from there, not from the moment the threads have started.
    // 0: from the start of the search.
    int64_t startUs = 0;

    SearchSettings settings;
};

// A search with no limit but its own stopping rules and the deepest
// iteration: what a context serves until "go" gives it limits.
inline const SearchLimits NoLimits{};

}  // namespace quendrel
