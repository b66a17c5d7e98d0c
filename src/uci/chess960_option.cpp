#include "uci/chess960_option.h"

#include "core/output.h"
#include "uci/options.h"

namespace quendrel {

void setChess960Option(EngineContext& ctx, const std::optional<std::string>& value) {
    const std::optional<bool> on = value ? readCheckValue(*value) : std::nullopt;
    if (!on) {
        sendLine("info string UCI_Chess960 needs true or false, not '" + value.value_or("") + "'; it stays " +
                 (ctx.chess960 ? "true" : "false"));
        return;
    }
    if (*on == ctx.chess960) return;
    ctx.chess960 = *on;
    // The castling moves of a position are coded for the rules it was
    // loaded under; the position is read again so that its moves are
    // written the new way.
    parseFen(ctx.position, toFen(ctx.position), ctx.chess960);
}

void reportRightsOnlyChess960Keeps(const EngineContext& ctx, const std::string& fen, const Position& loaded) {
    if (ctx.chess960) return;
    static Position chess960;  // large: kept out of the stack frame
    if (!parseFen(chess960, fen, true).ok || chess960.castleRights == loaded.castleRights) return;
    sendLine("info string castling rights that only the Chess960 rules allow are dropped (UCI_Chess960 true keeps "
             "them)");
}

}  // namespace quendrel
