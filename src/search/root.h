#pragma once
// Iterative deepening with aspiration windows over the legal root moves.
// Each iteration re-sorts the root list by the scores of the previous one,
// so the best move so far is searched first; the window is centred on the
// last score and widened to the full range when the result falls outside.
// With several lines (MultiPV) each iteration is one pass as well: the last
// iteration's lines are searched first, each in a window around its own
// score, and every other move only has to show whether it beats the weakest
// line. The lines are written best first, each with the variation it had
// when its own search ended.

#include "movegen/generators.h"
#include "search/context.h"

namespace quendrel {

constexpr int32_t AspirationHalfWidth = 323;
// Deeper iterations are never searched, whatever "go depth" asked: the ply
// stack, the killer rows and the table's depth field stay well in range.
constexpr int32_t MaxIterations = 127;
// The move to announce for the context's limits; NoMove when there is no
// legal move or the depth limit is below 1. Only the main thread (index 0)
// keeps a clock, started by the caller (startTimer on ctx.time) with the
// search.
// When the search is stopped before any iteration was accepted, the best
// root move the first iteration finished is returned, or else the first
// root move in order, so that a legal move is always in hand.
// A single legal move ends the deepening after the first iteration; so does
// a proven mate, except in analysis ("go infinite", or pondering until
// "ponderhit").
Move findBestMove(Worker& ctx);

// One iteration at remaining depth `depth` (eighths of a ply). Returns the
// best score, fail-soft; -MateScore when stopped or when the list is empty.
// Sets rootBestMove and rewrites the list's keys for the next iteration.
int32_t searchRoot(Worker& ctx, ScoredMove* list, int32_t n, int32_t depth, int32_t alpha, int32_t beta);

}  // namespace quendrel
