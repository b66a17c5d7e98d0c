#pragma once
// Win/draw/loss odds for a score (UCI_ShowWDL): how often Quendrel's own
// games went on to be won, drawn and lost from positions it scored so. The
// chance of a win is a logistic curve in the score whose midpoint and width
// depend on the material left: with little material the same score is held
// far more often (a pawn up wins about half the games with the queens on,
// one in five in a rook ending). The curve's coefficients were fitted on
// Quendrel's self-play games (tools/calibration/fit-wdl).

#include "board/position.h"

namespace quendrel {

struct WinDrawLoss {
    int32_t win = 0, draw = 0, loss = 0;  // per mille, summing to 1000
};

// A draw no play can change (stalemate, a draw by rule, too little material
// to mate) is no matter of odds: the reports give it this.
constexpr WinDrawLoss CertainDraw{0, 1000, 0};

// Material on the board, both sides, counted 1, 3, 3, 5, 9 per pawn,
// knight, bishop, rook and queen.
int32_t materialCount(const Position& pos);

// The odds, for the side to move, of a root score (in the search's units)
// with `material` on the board. A mate score is a certain win or loss.
WinDrawLoss winDrawLoss(int32_t score, int32_t material);

}  // namespace quendrel
