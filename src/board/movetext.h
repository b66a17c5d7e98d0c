#pragma once
// Coordinate move text: "e2e4", "e1g1" for castling, "e7e8q" for promotion.
// The promotion letter is written in lower case, as UCI clients require;
// either case is read.

#include <string>
#include <string_view>

#include "board/position.h"

namespace quendrel {

std::string moveToText(Move m);

// "a1" .. "h8".
std::string squareToText(Square s);

// The legal move of the position that the text names, or NoMove when the
// text names none (bad squares, bad promotion letter, not legal here).
Move textToMove(const Position& pos, std::string_view text);

}  // namespace quendrel
