#include "uci/chess960_option.h"

#include <optional>

#include "core/output.h"

namespace quendrel {

void reloadUnderRules(Position& pos, bool chess960, Position& scratch) {
    if (!parseFen(scratch, toFen(pos), chess960).ok) return;
    // The FEN's counters are not written by toFen: the clock of the
    // fifty-move rule is the game's, whatever rules the castling is read by.
    scratch.halfmoveClock = pos.halfmoveClock;
    // The game's earlier positions, kept for the repetitions: all of them
    // have the current castling rights (a change of rights starts the
    // history afresh). An unchanged key means those rights are read the
    // same way under the new rules, and so are the earlier keys. A changed
    // key means rights were dropped, and no earlier position can recur.
    if (scratch.hashKey == pos.hashKey) scratch.repetitions = pos.repetitions;
    pos = scratch;
}

FenResult loadUnderRules(Position& pos, const std::string& fen, bool chess960) {
    // Read first as the Chess960 rules read it, for the rights they keep.
    std::optional<int32_t> chess960Rights;
    if (!chess960 && parseFen(pos, fen, true).ok) chess960Rights = pos.castleRights;
    const FenResult result = parseFen(pos, fen, chess960);
    if (result.ok && chess960Rights && *chess960Rights != pos.castleRights) {
        sendInfo("castling rights that only the Chess960 rules allow are dropped (UCI_Chess960 true keeps them)");
    }
    return result;
}

}  // namespace quendrel
