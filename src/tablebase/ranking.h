#pragma once
// Ranking a position's moves by the tables, for the root of a search and
// for the "tb" command: each move gets the DTZ the position has when it is
// played (counted from before it), or only its WDL result when DTZ files
// are missing, and a rank that orders the results the way a player wants
// them under the fifty-move rule: certain wins, quicker first; wins the
// rule spoils; draws; losses it saves; certain losses, longer first.

#include <cstdint>

#include "movegen/generators.h"
#include "tablebase/registry.h"

namespace quendrel::tb {

constexpr int32_t CertainRank = 1 << 20;
constexpr int32_t RuleRank = 1 << 19;

// The rank of a move whose DTZ (from the mover's view, counted from before
// the move) is dtz, with `clock` plies on the fifty-move count before it.
int32_t rankOfDtz(int32_t dtz, int32_t clock, bool fiftyMoveRule);
// The same from a WDL result alone.
int32_t rankOfWdl(int32_t wdl, bool fiftyMoveRule);

// The DTZ, from the mover's view and counted from the position, when m is
// played: 1 for a mate or a winning zeroing move, 0 for a draw (a move
// back to a position of the game included).
bool dtzAfterMove(const Registry& tables, Position& pos, Move m, int32_t& dtz);
// The WDL result of m for the mover.
bool wdlAfterMove(const Registry& tables, Position& pos, Move m, int32_t& wdl);

struct MoveRanks {
    bool byDtz = false;  // false: ranked by WDL only
    int32_t rank[MaxMoves];
    int32_t dtz[MaxMoves];  // by DTZ only
};

// Ranks the n legal moves; false when the tables cannot rank them all.
bool rankMoves(const Registry& tables, Position& pos, const Move* moves, int32_t n, int32_t clock, bool fiftyMoveRule,
               MoveRanks& out);

}  // namespace quendrel::tb
