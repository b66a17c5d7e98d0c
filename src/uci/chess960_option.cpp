#include "uci/chess960_option.h"

#include "core/output.h"

namespace quendrel {

void reloadUnderRules(Position& pos, bool chess960) { parseFen(pos, toFen(pos), chess960); }

void reportRightsOnlyChess960Keeps(bool chess960, const std::string& fen, const Position& loaded) {
    if (chess960) return;
    static Position chess960Position;  // large: kept out of the stack frame
    if (!parseFen(chess960Position, fen, true).ok || chess960Position.castleRights == loaded.castleRights) return;
    sendInfo("castling rights that only the Chess960 rules allow are dropped (UCI_Chess960 true keeps them)");
}

}  // namespace quendrel
