#pragma once
// The engine's options: announced in the "uci" reply with their UCI types
// and ranges, and set by "setoption name <name> [value <value>]". Names are
// compared without regard to case. A value the option cannot take leaves it
// as it was, a number outside its range is clamped, and either way an
// "info string" line says what happened; so does an unknown name.

#include <optional>
#include <string>
#include <vector>

#include "search/context.h"

namespace quendrel {

constexpr int32_t DefaultHashMb = 32;
constexpr int32_t MaxMultiPv = 256;
constexpr int32_t MaxMoveOverheadMs = 5000;

// One "option name ..." line per option, in the order GUIs show them.
void sendOptions();

void setOption(EngineContext& ctx, const std::vector<std::string>& tokens);

// Empties the transposition table, the history and the killers: what
// "Clear Hash" and a new game do.
void clearSearchMemory(EngineContext& ctx);

// The size, clamped to MinHashMb..MaxHashMb, that a "setoption" line sets
// the Hash option to; nullopt when the line names another option or its
// value is missing or not a number.
std::optional<int32_t> hashOptionMb(const std::vector<std::string>& tokens);

// Case-insensitive comparison, as UCI asks for option names.
bool caseInsensitiveEqual(const std::string& a, const std::string& b);

// A check option's value: "true" or "false" in any case, else nullopt.
std::optional<bool> readCheckValue(const std::string& text);

}  // namespace quendrel
