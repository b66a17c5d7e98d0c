#pragma once
// Coordinate move text: "e2e4", "e7e8q" for promotion, and for castling the
// king's two-square move "e1g1" under the standard rules or the king taking
// its own rook "e1h1" under Chess960 rules (the move's code holds that
// square). The king-takes-rook form is read under the standard rules too.
// The promotion letter is written in lower case, as UCI clients require;
// either case is read.

#include <string>
#include <string_view>

#include "board/position.h"

namespace quendrel {

// What stands for no move at all (the answer of a mated or stalemated root,
// or of a search asked for no depth): the protocol's null move.
inline constexpr const char* NullMoveText = "0000";

std::string moveToText(Move m);

// "a1" .. "h8".
std::string squareToText(Square s);

// The legal move of the position that the text names, or NoMove when the
// text names none (bad squares, bad promotion letter, not legal here).
Move textToMove(const Position& pos, std::string_view text);

}  // namespace quendrel
