#include "uci/chess960_option.h"

#include "core/output.h"

namespace quendrel {

void reloadUnderRules(Position& pos, bool chess960) {
    // The game's earlier positions, kept for the repetitions: all of them
    // have the current castling rights (a change of rights starts the
    // history afresh). An unchanged key means those rights are read the
    // same way under the new rules, and so are the earlier keys. A changed
    // key means rights were dropped, and no earlier position can recur.
    static RepetitionTable history;  // large: kept out of the stack frame
    history = pos.repetitions;
    const uint64_t keyBefore = pos.hashKey;
    // The FEN's counters are not written by toFen: the clock of the
    // fifty-move rule is the game's, whatever rules the castling is read by.
    const int32_t clock = pos.halfmoveClock;
    parseFen(pos, toFen(pos), chess960);
    pos.halfmoveClock = clock;
    if (pos.hashKey == keyBefore) pos.repetitions = history;
}

void reportRightsOnlyChess960Keeps(bool chess960, const std::string& fen, const Position& loaded) {
    if (chess960) return;
    static Position chess960Position;  // large: kept out of the stack frame
    if (!parseFen(chess960Position, fen, true).ok || chess960Position.castleRights == loaded.castleRights) return;
    sendInfo("castling rights that only the Chess960 rules allow are dropped (UCI_Chess960 true keeps them)");
}

}  // namespace quendrel
