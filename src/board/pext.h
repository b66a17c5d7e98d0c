#pragma once
// Slider attacks by parallel bit extraction, for processors with BMI2: the
// occupied squares of a piece's rays, squeezed together by one PEXT
// instruction, index that square's block of a table holding every attack set
// the rays can produce. The results are those of the kindergarten lookups,
// which stay the portable form and fill these tables.
//
// PEXT is one fast instruction on Intel processors and on AMD from Zen 3 on;
// Zen 1 and Zen 2 run it as a long microcode sequence, slower than the
// kindergarten multiplications. So the lookups are used where the build
// targets BMI2 and not one of those two, unless QUENDREL_PEXT_SLIDERS (0 or
// 1) is given explicitly.

#include "core/types.h"

#if defined(__BMI2__)
#include <immintrin.h>
#define QUENDREL_HAVE_PEXT 1
#endif

#if !defined(QUENDREL_PEXT_SLIDERS)
#if defined(QUENDREL_HAVE_PEXT) && !defined(__znver1__) && !defined(__znver2__)
#define QUENDREL_PEXT_SLIDERS 1
#else
#define QUENDREL_PEXT_SLIDERS 0
#endif
#endif

#if QUENDREL_PEXT_SLIDERS && !defined(QUENDREL_HAVE_PEXT)
#error "PEXT slider lookups need a build that targets BMI2"
#endif

#if defined(QUENDREL_HAVE_PEXT)
namespace quendrel {

// The squares of a square's rays whose occupancy matters (the last square of
// each ray is reached whatever stands on it), and where its block starts.
struct PextSquare {
    Bitboard mask;
    uint32_t offset;
};

extern PextSquare rookPext[64];
extern PextSquare bishopPext[64];
// Every rook square has 2^10 to 2^12 occupancy patterns, every bishop square
// 2^5 to 2^9.
constexpr int32_t RookPextEntries = 102400;
constexpr int32_t BishopPextEntries = 5248;
extern Bitboard rookPextAttacks[RookPextEntries];
extern Bitboard bishopPextAttacks[BishopPextEntries];

// Needs the kindergarten tables and the square masks.
void initPextTables();

inline Bitboard rookAttacksPext(Bitboard occ, Square s) {
    const PextSquare& p = rookPext[s];
    return rookPextAttacks[p.offset + _pext_u64(occ, p.mask)];
}

inline Bitboard bishopAttacksPext(Bitboard occ, Square s) {
    const PextSquare& p = bishopPext[s];
    return bishopPextAttacks[p.offset + _pext_u64(occ, p.mask)];
}

}  // namespace quendrel
#endif
