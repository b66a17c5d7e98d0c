#pragma once
// The words of a "go" line, and the search limits they give for the side to
// move. Only the mover's own clock and increment count; the move overhead
// set by the user comes off the clock (and off a fixed move time) before
// the time manager plans anything with them. A time of zero or less means
// the time is gone, and so does a line that gives the opponent's clock but
// not the mover's: the engine then answers after its first iteration
// instead of searching without a limit.

#include <string>
#include <vector>

#include "board/position.h"
#include "core/random.h"
#include "core/types.h"
#include "search/limits.h"
#include "uci/options.h"

namespace quendrel {

// A time in milliseconds, and whether the line gave it at all: any value,
// negative ones included, is a real time, since a GUI whose clock ran over
// sends one.
struct TimeParameter {
    int32_t ms = 0;
    bool given = false;
};

struct GoParameters {
    TimeParameter wtime, btime, movetime;
    int32_t winc = 0, binc = 0;
    int32_t depth = -1;      // -1: not given; a negative depth is read as 0
    int32_t movestogo = -1;  // moves until the clock is refilled
    int32_t mate = -1;       // stop once a mate in this many moves is proven
    uint64_t nodes = 0;      // stop after this many nodes; 0: no limit
    bool infinite = false;   // search until "stop"
    bool ponder = false;     // thinking on the opponent's time until "ponderhit" or "stop"
    std::vector<std::string> searchMoves;  // the texts after "searchmoves", unchecked
    // Values that were refused, one line each for the GUI; the search goes
    // on as if the parameter had not been given.
    std::vector<std::string> warnings;
};

// Pure: reads the words of a "go" line (tokens[0] is "go"), prints nothing.
GoParameters parseGoParameters(const std::vector<std::string>& tokens);

// The go line's own limits for the side to move, with the move overhead
// taken off every time. Pure; the root moves of "searchmoves" are left to
// searchRequest, which has the position to read them against.
SearchLimits searchLimits(const GoParameters& params, Colour sideToMove, int32_t moveOverheadMs);

// What the request of a "go" takes from outside its line and the options.
struct GoContext {
    int64_t readUs = 0;  // when the line was read (core/clock.h nowUs): the clock runs from there
    bool live = false;   // the input is read while searching: "go ponder" can end in "ponderhit"
    bool silent = false;  // the session's searches write no "info" lines
};

// The whole read-only request of a "go": its limits, the root moves it
// names that are legal in pos (an info string for each that is not), the
// settings of the options in force, and, below full strength, the draw for
// this move taken from choices.
SearchLimits searchRequest(const GoParameters& params, Position& pos, const EngineOptions& options,
                           RandomState& choices, const GoContext& context);

// Whether a search under the limits comes to an end by itself: a depth,
// node, mate or time limit, or a level's node count. "infinite" never does,
// and neither does a "go" with no limit at all, which deepens as far as the
// engine goes. Pondering is not looked at: it ends with "ponderhit" or
// "stop", and then the limits govern.
bool endsByItself(const SearchLimits& limits);

}  // namespace quendrel
