#pragma once
// Leaf counts of the legal move tree, for validating move generation.

#include "board/position.h"

namespace quendrel {

uint64_t perft(Position& pos, int32_t depth);

}  // namespace quendrel
