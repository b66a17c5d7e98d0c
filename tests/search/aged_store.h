#pragma once
// Stores into the transposition table as a search of the given age would.

#include "search/tt.h"

namespace quendrel {

inline void storeAged(uint64_t key, int32_t score, Move move, int32_t depth, uint8_t bound, uint8_t age) {
    transpositionTable.age = age;
    storeHash(key, score, move, depth, bound);
}

inline int32_t hashFullAt(uint8_t age) {
    transpositionTable.age = age;
    return hashFullPermille();
}

}  // namespace quendrel
