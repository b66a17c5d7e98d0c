#pragma once
// The ordering keys the search gives the generators' moves (larger is
// searched earlier): captures by victim first, then by the cheaper attacker;
// quiet moves by how often they caused a cutoff; fixed keys for queen
// promotions, castling and en passant. The generators only emit the moves.

#include "movegen/generators.h"

namespace quendrel {

constexpr int16_t QueenPromotionKey = 29000;
constexpr int16_t CastlingKey = 28995;
constexpr int16_t WhiteEnPassantKey = 16 * 9 - 1;
constexpr int16_t BlackEnPassantKey = 16 * 1 - 9;
// A king stepping out of check, capture or not: tried after the captures of
// the checker and before the blocks.
constexpr int16_t KingStepKey = 0;

// How often a quiet move of a piece code to a square caused a cutoff,
// weighted by depth. Every search thread learns its own.
struct HistoryTable {
    uint16_t score[16][64];
};

// A capture is keyed by victim first (codes carry the colour, so a higher
// victim type always wins), then by the cheaper attacker.
inline int32_t captureKey(PieceCode victim, PieceCode mover) { return 16 * victim - mover; }

// Keys a list of generateCaptures: captures, en passant and queen promotions.
void keyCaptures(const Position& pos, ScoredMove* list, int32_t n);

// Keys a list of generateQuiets by the history table as it is now.
void keyQuiets(const Position& pos, ScoredMove* list, int32_t n, const HistoryTable& history);

// Keys a list of generateEvasions: king steps first among equals at
// KingStepKey, a capture of the checker by victim and by the kind of piece
// it captures with (a queen as the line piece whose line it takes), blocks
// by history.
void keyEvasions(const Position& pos, ScoredMove* list, int32_t n, const HistoryTable& history);

}  // namespace quendrel
