#pragma once
// A small, fast pseudo-random generator (SplitMix64): one 64-bit word of
// state, every seed valid, the same sequence on every platform. Used where
// play should vary from game to game yet repeat exactly for a given seed.

#include <cstdint>

namespace quendrel {

struct RandomState {
    uint64_t state = 0;
};

inline uint64_t nextRandom(RandomState& r) {
    uint64_t z = (r.state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A uniform value in [0, 1) from 53 random bits.
inline double randomUnit(RandomState& r) { return static_cast<double>(nextRandom(r) >> 11) * 0x1.0p-53; }

}  // namespace quendrel
