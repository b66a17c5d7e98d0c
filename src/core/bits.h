#pragma once
// Bit helpers over square sets. The portable popCount is the parallel
// bit-summing reduction; a build that targets a CPU with a population-count
// instruction uses it instead, with identical results. WebAssembly always
// has one (i64.popcnt), which the browser compiles to the processor's own.

#include "core/types.h"

namespace quendrel {

// The set of the one square s (0..63): a shift, cheaper than any table.
constexpr Bitboard squareBit(Square s) { return Bitboard{1} << s; }

// Index of the least significant set bit; b must not be empty.
inline Square lowestSquare(Bitboard b) { return __builtin_ctzll(b); }

constexpr Bitboard clearLowest(Bitboard b) { return b & (b - 1); }

// The parallel bit-summing reduction over the whole 64-bit word: pairs,
// nibbles, then bytes, and one multiplication adds the eight byte counts into
// the top byte. Half the instructions of summing two 32-bit halves.
constexpr int32_t popCountPortable(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int32_t>((b * 0x0101010101010101ULL) >> 56);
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
