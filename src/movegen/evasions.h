#pragma once
// Replies to check: verified king steps, captures of a single checker,
// interpositions against a sliding checker, and every en-passant capture.
// Only the king steps are verified; the consumer tests the rest after making.

#include "movegen/generators.h"

namespace quendrel {

// The side to move must be in check. Leaves the position as it found it.
int32_t generateEvasions(Position& pos, ScoredMove* out);

}  // namespace quendrel
