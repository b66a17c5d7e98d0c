#pragma once
// Square geometry computed once at start-up and read-only afterwards: single
// square sets, diagonals, pawn/knight/king targets, the squares between two
// squares, and kindergarten sliding attacks. A line's occupancy is gathered by
// one multiplication into a six-bit index; a table gives the attacked squares
// of that line, so a lookup has no loop and no branch.

#include "core/types.h"

namespace quendrel {

constexpr Bitboard FileA = 0x0101010101010101ULL;
constexpr Bitboard FileH = 0x8080808080808080ULL;
constexpr Bitboard Rank1 = 0xFFULL;
constexpr Bitboard Rank8 = 0xFF00000000000000ULL;

constexpr Bitboard fileMask[8] = {FileA,      FileA << 1, FileA << 2, FileA << 3,
                                  FileA << 4, FileA << 5, FileA << 6, FileA << 7};
constexpr Bitboard rankMask[8] = {Rank1,       Rank1 << 8,  Rank1 << 16, Rank1 << 24,
                                  Rank1 << 32, Rank1 << 40, Rank1 << 48, Rank1 << 56};

// One cache line a square: a lookup never straddles two.
struct alignas(64) SquareMasks {
    Bitboard bit;             // the square alone
    Bitboard diagonal;        // a1-h8 direction through the square, square included
    Bitboard antiDiagonal;    // h1-a8 direction through the square, square included
    Bitboard pawnAttacks[2];  // squares a pawn of each colour on this square attacks
    Bitboard knightAttacks;
    Bitboard kingAttacks;
};

extern uint8_t firstRankAttacks[64][8];
extern Bitboard fileAttacks[64][8];
extern Bitboard diagonalAttacks[64][8];
extern SquareMasks squareMasks[64];
extern Bitboard betweenMask[64][64];

void initSlidingTables();
// Needs the sliding tables: betweenMask is computed with the lookups. Fills
// the PEXT or magic tables last where the engine uses them.
void initSquareTables();

// Every square of the rectangle spanned by a and b, bounds included.
Bitboard rectangleMask(Square a, Square b);

// Attack sets reach up to and including the first blocker of either colour;
// they never contain s and do not depend on whether s is occupied.
inline Bitboard rankAttacks(Bitboard occ, Square s) {
    const int32_t r = rankOf(s);
    return static_cast<Bitboard>(firstRankAttacks[(occ >> (8 * r + 1)) & 63][fileOf(s)]) << (8 * r);
}

inline Bitboard fileLineAttacks(Bitboard occ, Square s) {
    const int32_t f = fileOf(s);
    const uint64_t index = (((occ >> f) & FileA) * 0x0080402010080400ULL) >> 58;
    return fileAttacks[index][rankOf(s)] << f;
}

inline Bitboard lineAttacks(Bitboard occ, Square s, Bitboard line) {
    const uint64_t index = ((occ & line) * 0x0202020202020202ULL) >> 58;
    return diagonalAttacks[index][fileOf(s)] & line;
}

inline Bitboard rookAttacksKindergarten(Bitboard occ, Square s) {
    return rankAttacks(occ, s) | fileLineAttacks(occ, s);
}

inline Bitboard bishopAttacksKindergarten(Bitboard occ, Square s) {
    return lineAttacks(occ, s, squareMasks[s].diagonal) | lineAttacks(occ, s, squareMasks[s].antiDiagonal);
}

}  // namespace quendrel

#include "board/magic.h"
#include "board/pext.h"

namespace quendrel {

// The slider lookups the engine uses: by PEXT where that is the faster form
// (board/pext.h), by magic multiplication in the browser (board/magic.h),
// otherwise the kindergarten tables. All give the same sets.
inline Bitboard rookAttacks(Bitboard occ, Square s) {
#if QUENDREL_PEXT_SLIDERS
    return rookAttacksPext(occ, s);
#elif QUENDREL_MAGIC_SLIDERS
    return rookAttacksMagic(occ, s);
#else
    return rookAttacksKindergarten(occ, s);
#endif
}

inline Bitboard bishopAttacks(Bitboard occ, Square s) {
#if QUENDREL_PEXT_SLIDERS
    return bishopAttacksPext(occ, s);
#elif QUENDREL_MAGIC_SLIDERS
    return bishopAttacksMagic(occ, s);
#else
    return bishopAttacksKindergarten(occ, s);
#endif
}

inline Bitboard queenAttacks(Bitboard occ, Square s) { return rookAttacks(occ, s) | bishopAttacks(occ, s); }

}  // namespace quendrel
