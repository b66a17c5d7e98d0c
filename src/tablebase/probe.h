#pragma once
// Probing positions: the value of a position as the tables give it, with
// the captures (en passant included) the tables leave to the prober
// resolved by a small search of its own.
//
// WDL values, from the side to move's view: a loss, a loss the fifty-move
// rule saves (the opponent cannot force a capture or pawn move in time), a
// draw, a win the fifty-move rule spoils, a win. DTZ: the plies to the next
// capture or pawn move on the best line, with the sign of the result (a
// loss counts negative); 0 for draws. Values 101 and above (in size) belong
// to the results the fifty-move rule changes. Tables written in moves give
// an odd number of plies for that many moves, which may be one ply off, as
// every Syzygy prober reports it.

#include <cstdint>

#include "board/position.h"
#include "tablebase/registry.h"

namespace quendrel::tb {

constexpr int32_t WdlLoss = -2;
constexpr int32_t WdlBlessedLoss = -1;
constexpr int32_t WdlDraw = 0;
constexpr int32_t WdlCursedWin = 1;
constexpr int32_t WdlWin = 2;

// Men on the board.
int32_t menCount(const Position& pos);

// The WDL value of the position in `tables`. False when it has castling
// rights, more men than any table, or a table it needs is missing or
// damaged. The position is searched in place and left as it was.
bool probeWdl(const Registry& tables, Position& pos, int32_t& wdl);

// The DTZ value of the position (and its WDL value). False as probeWdl, or
// when the DTZ table it needs is missing.
bool probeDtz(const Registry& tables, Position& pos, int32_t& dtz, int32_t& wdl);

// The DTZ a zeroing move leading to `wdl` (the mover's view) counts: 1 for a
// win, 101 for a win the fifty-move rule spoils, negative likewise.
int32_t zeroingDtz(int32_t wdl);

}  // namespace quendrel::tb
