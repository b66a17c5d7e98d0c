#pragma once
// Leaf counts of the legal move tree, for validating move generation.

#include "board/position.h"

namespace quendrel {

uint64_t perft(Position& pos, int32_t depth);

// A count that can be ended early, for a count run inside the engine, where
// "stop" may come at any moment (and the input is read meanwhile). Every PerftPollInterval nodes two
// or more plies above the leaves the count asks poll whether to go on; once
// poll has answered true the count unwinds at once, and stopped says so.
// The plain perft above keeps no such counter and pays nothing for it.
constexpr uint32_t PerftPollInterval = 1024;

struct PerftInterrupt {
    bool (*poll)(void* owner) = nullptr;  // true: end the count
    void* owner = nullptr;                // handed to poll
    uint32_t untilPoll = PerftPollInterval;
    bool stopped = false;
};

// The leaves counted until the count ended: all of them unless stopped.
uint64_t perft(Position& pos, int32_t depth, PerftInterrupt& interrupt);

}  // namespace quendrel
