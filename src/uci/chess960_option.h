#pragma once
// The UCI_Chess960 option. While it is on, positions are loaded under the
// Chess960 castling rules (any king and rook files, KQkq meaning the
// outermost rooks) and castling is written and read as the king taking its
// own rook, as UCI asks for Chess960. Off, the default, is standard chess.

#include <optional>
#include <string>

#include "search/context.h"

namespace quendrel {

inline constexpr const char* Chess960OptionLine = "option name UCI_Chess960 type check default false";

// "setoption name UCI_Chess960 value true|false", the value in any case. A
// change reloads the current position under the new rules (rights only
// Chess960 allows are dropped when it is switched off). A missing or other
// value changes nothing and says so.
void setChess960Option(EngineContext& ctx, const std::optional<std::string>& value);

// With the option off, a FEN whose castling rights only the Chess960 rules
// keep (a king off e1/e8, rooks off the corners) loses them: an info string
// says so, since the GUI most likely meant Chess960.
void reportRightsOnlyChess960Keeps(const EngineContext& ctx, const std::string& fen, const Position& loaded);

}  // namespace quendrel
