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

namespace quendrel {

constexpr int32_t DefaultHashMb = 32;
constexpr int32_t MaxMultiPv = 256;
constexpr int32_t MaxMoveOverheadMs = 5000;

// The values the front end works with. The table itself is the Hash
// option's value: its size is whatever the last resize gave.
struct EngineOptions {
    int32_t threads = 1;
    int32_t multiPv = 1;
    int32_t moveOverheadMs = 0;  // reserved per move for the GUI and the network
    bool chess960 = false;       // positions are loaded under Chess960 castling rules
};

// The options as last set.
const EngineOptions& engineOptions();
// Back to the defaults (a new session in the fuzzers and tests); the table
// is left as it is.
void resetEngineOptions();

// One "option name ..." line per option, in the order GUIs show them.
void sendOptions();

void setOption(EngineContext& ctx, const std::vector<std::string>& tokens);

// Empties the transposition table, the history and the killers: what
// "Clear Hash" and a new game do.
void clearSearchMemory(EngineContext& ctx);

// Case-insensitive comparison, as UCI asks for option names.
bool caseInsensitiveEqual(const std::string& a, const std::string& b);

}  // namespace quendrel
