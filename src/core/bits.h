#pragma once
// Bit helpers over square sets. The portable popCount is the parallel
// bit-summing reduction; a build that targets a CPU with a population-count
// instruction uses it instead, with identical results. WebAssembly always
// has one (i64.popcnt), which the browser compiles to the processor's own.

#include "core/types.h"

namespace quendrel {

// Index of the least significant set bit; b must not be empty.
inline Square lowestSquare(Bitboard b) { return __builtin_ctzll(b); }

constexpr Bitboard clearLowest(Bitboard b) { return b & (b - 1); }

constexpr int32_t popCount32(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int32_t>((x * 0x01010101u) >> 24);
}

constexpr int32_t popCountPortable(Bitboard b) {
    return popCount32(static_cast<uint32_t>(b)) + popCount32(static_cast<uint32_t>(b >> 32));
}

inline int32_t popCount(Bitboard b) {
#if defined(__POPCNT__) || defined(__wasm__)
    return __builtin_popcountll(b);
#else
    return popCountPortable(b);
#endif
}

constexpr bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }

}  // namespace quendrel
