#pragma once
// The engine's options, one table of them: each row gives the name, the UCI
// type, the default and range, and what setting it does. The table drives
// the "option name ..." lines of the "uci" reply, the dispatch of
// "setoption name <name> [value <value>]", the clamping and the messages.
// Names are compared without regard to case. A value the option cannot take
// leaves it as it was, a number outside its range is clamped, and either way
// an "info string" line says what happened; so does an unknown name.

#include <optional>
#include <string>
#include <vector>

#include "search/context.h"
#include "search/strength.h"

namespace quendrel {

constexpr int32_t DefaultHashMb = 32;
constexpr int32_t MaxMultiPv = 256;
constexpr int32_t MaxMoveOverheadMs = 5000;

// The options' values, held by the Engine; the defaults here are the ones
// the "uci" reply announces. Those the search reads as they are set live
// in `search`, of which every request carries a copy (searchRequest). The
// table itself is the Hash option's value: its size is whatever the last
// resize gave.
struct EngineOptions {
    int32_t threads = 1;
    int32_t moveOverheadMs = 0;  // reserved per move for the GUI and the network
    bool chess960 = false;       // positions are loaded under Chess960 castling rules
    bool limitStrength = false;  // play at the level of UCI_Elo
    int32_t elo = MinStrengthElo;
    uint32_t seed = 0;  // the levels' choices start from it at each new game; 0: a fresh start every run
    SearchSettings search;
};

struct Engine;

// A seed no other engine started at the same moment is likely to draw.
uint64_t freshSeed();

// The draws of the moves chosen below full strength (Engine::choices, one
// for each such move: see searchRequest). With a Random Seed set, they
// restart from it at each new game, so that a game played again from the
// same moves repeats; without one they run on from a start taken from the
// clock.
void restartChoices(Engine& engine);

// One "option name ..." line per option, in the order GUIs show them.
void sendOptions();

void setOption(Engine& engine, const std::vector<std::string>& tokens);

// Empties the transposition table, the history and the killers: what
// "Clear Hash" and a new game do.
void clearSearchMemory(Engine& engine);

// Case-insensitive comparison, as UCI asks for option names.
bool caseInsensitiveEqual(const std::string& a, const std::string& b);

}  // namespace quendrel
