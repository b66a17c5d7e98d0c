#pragma once
// Stores into a transposition table as a search of the given age would.

#include "search/tt.h"

namespace quendrel {

inline void storeAged(TranspositionTable& table, uint64_t key, int32_t score, Move move, int32_t depth, uint8_t bound,
                      uint8_t age) {
    table.age = age;
    storeHash(table, key, score, move, depth, bound);
}

inline int32_t hashFullAt(TranspositionTable& table, uint8_t age) {
    table.age = age;
    return hashFullPermille(table);
}

}  // namespace quendrel
