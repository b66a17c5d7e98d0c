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

#include "core/types.h"
#include "search/limits.h"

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

// The limits of the parameters for the side to move, with the move
// overhead taken off every time and `multiPv` lines wanted. The root moves
// of "searchmoves" are left for the caller, who has the position to read
// them against.
SearchLimits searchLimits(const GoParameters& params, Colour sideToMove, int32_t moveOverheadMs, int32_t multiPv);

// Whether a search under the limits comes to an end by itself: a depth,
// node, mate or time limit, or a level's node count. "infinite" never does,
// and neither does a "go" with no limit at all, which deepens as far as the
// engine goes. Pondering is not looked at: it ends with "ponderhit" or
// "stop", and then the limits govern.
bool endsByItself(const SearchLimits& limits);

}  // namespace quendrel
