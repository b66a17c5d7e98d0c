#pragma once
// Playing below full strength (UCI_LimitStrength / UCI_Elo). A level is
// what one thread finds in a number of nodes, searching a few root lines,
// and then the choice among those lines: the best one mostly, a slightly
// worse one often, a clearly worse one now and then at the low levels, never
// one that loses more than the level's limit. So a weak level misses
// tactics beyond its horizon and prefers plausible second-best moves, as a
// player of that rating does, instead of dropping pieces at random.
//
// Searching several lines costs depth, so near the top a level whose every
// move came from such a search would stay well below full strength. From
// 1800 up a growing share of moves (drawn at random, move by move) is
// searched and played as at full strength, one line and its best move,
// within the level's nodes: at the top every move is.
//
// Every quantity is a smooth function of the rating: the node count grows
// geometrically with it, the spread and the loss limit shrink linearly. The
// ratings were measured against Stockfish's own UCI_Elo levels at 10+0.1
// (tools/calibration/calibrate-strength); the node count makes a level
// independent of the machine and, below the top, of the time control.

#include "core/types.h"

namespace quendrel {

// The range announced for UCI_Elo. At the top the engine plays at full
// strength: UCI_LimitStrength changes nothing there.
constexpr int32_t MinStrengthElo = 1350;
constexpr int32_t MaxStrengthElo = 2020;

struct StrengthLevel {
    bool limited = false;  // false: full strength, the fields below unused
    uint64_t nodes = 0;    // nodes per move once the first iteration is done
    int32_t lines = 1;     // root lines searched to choose from
    int32_t spread = 0;    // score units: a line this far below the best is e times less likely
    int32_t maxLoss = 0;   // score units: lines further below the best are never chosen
    int32_t bestLinePerMille = 0;  // moves in a thousand searched and played as at full strength
};

// The level played at UCI_Elo `elo` (clamped to the range).
StrengthLevel strengthLevel(int32_t elo);

// Whether the move `seed` draws for is one the level chooses among its
// candidate lines; false at full strength and for the level's share of
// full-strength moves.
bool choosesAmongLines(const StrengthLevel& level, uint64_t seed);

// The line to play among `count` root lines whose scores are given best
// first: line 0 at full strength, else a draw from the level's choice,
// decided by `seed` alone.
int32_t chooseLine(const StrengthLevel& level, const int32_t* scores, int32_t count, uint64_t seed);

}  // namespace quendrel
