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

// What a "go" line gives, read for the side to move: the limits its words
// set, written straight into the request's record by the table of words
// (go_command.cpp), and what takes more than the line to read.
struct GoParameters {
    SearchLimits limits;                   // the line's own; the root moves are left to searchRequest
    std::vector<std::string> searchMoves;  // the texts after "searchmoves", unchecked
    // Values that were refused, one line each for the GUI; the search goes
    // on as if the parameter had not been given.
    std::vector<std::string> warnings;
};

// Pure: reads the words of a "go" line (tokens[0] is "go") for the side to
// move, with the move overhead taken off every time; prints nothing.
GoParameters parseGoParameters(const std::vector<std::string>& tokens, Colour sideToMove,
                               int32_t moveOverheadMs);

// What the request of a "go" takes from outside its line and the options.
struct GoContext {
    int64_t readUs = 0;  // when the line was read (core/clock.h nowUs): the clock runs from there
    bool live = false;   // the input is read while searching: "go ponder" can end in "ponderhit"
    bool silent = false;  // the session's searches write no "info" lines
};

// The whole read-only request of a "go": the line's limits, the root moves
// it names that are legal in pos (an info string for each that is not),
// the settings of the options in force, and, below full strength, the draw
// for this move taken from choices.
SearchLimits searchRequest(const GoParameters& params, Position& pos, const EngineOptions& options,
                           RandomState& choices, const GoContext& context);

// Whether a search under the limits comes to an end by itself: a depth,
// node, mate or time limit, or a level's node count. "infinite" never does,
// and neither does a "go" with no limit at all, which deepens as far as the
// engine goes. Pondering is not looked at: it ends with "ponderhit" or
// "stop", and then the limits govern.
bool endsByItself(const SearchLimits& limits);

}  // namespace quendrel
