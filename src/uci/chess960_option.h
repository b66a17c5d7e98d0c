#pragma once
// The UCI_Chess960 option. While it is on, positions are loaded under the
// Chess960 castling rules (any king and rook files, KQkq meaning the
// outermost rooks) and castling is written and read as the king taking its
// own rook, as UCI asks for Chess960. Off, the default, is standard chess.

#include <string>

#include "board/position.h"

namespace quendrel {

// The castling moves of a position are coded for the rules it was loaded
// under: on a change of rules the position is read again, so that its moves
// are written the new way (rights only Chess960 allows are dropped when it
// is switched off). The game's history of positions, which the repetitions
// are found in, is kept. The position is read again into scratch (what it
// held is lost) and copied back.
void reloadUnderRules(Position& pos, bool chess960, Position& scratch);

// Loads a FEN under the rules in force. With the option off, a FEN whose
// castling rights only the Chess960 rules keep (a king off e1/e8, rooks off
// the corners) loses them: an info string says so, since the GUI most
// likely meant Chess960. A FEN that does not load leaves in pos no
// position to use.
FenResult loadUnderRules(Position& pos, const std::string& fen, bool chess960);

}  // namespace quendrel
