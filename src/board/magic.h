#pragma once
// Slider attacks by magic multiplication. The occupied squares of a piece's
// rays (its mask), multiplied by a constant chosen for the square, gather in
// the product's top bits an index that differs between any two occupancies
// giving different attacks; it picks the attack set from the square's block
// of a table. The blocks are those of the PEXT tables, filled here from the
// kindergarten lookups, so the sets are the same. One multiplication and one
// load against the kindergarten form's two lines of multiply, shift and
// lookup: in WebAssembly, as the browser compiles it, the whole search runs
// about 15% faster with them; natively they measured no faster than the
// kindergarten lookups, whose tables are a hundred times smaller. So the
// browser build asks for these (QUENDREL_MAGIC_SLIDERS=1, set by the build)
// and the others do not.

#include "core/types.h"

#if !defined(QUENDREL_MAGIC_SLIDERS)
#define QUENDREL_MAGIC_SLIDERS 0
#endif

namespace quendrel {

struct MagicSquare {
    Bitboard mask;     // the squares whose occupancy matters
    Bitboard magic;    // the multiplier
    uint32_t offset;   // where the square's block starts
    uint32_t shift;    // 64 less the mask's bit count
};

extern MagicSquare rookMagic[64];
extern MagicSquare bishopMagic[64];
// Every rook square has 2^10 to 2^12 occupancy patterns, every bishop square
// 2^5 to 2^9.
constexpr int32_t RookMagicEntries = 102400;
constexpr int32_t BishopMagicEntries = 5248;
extern Bitboard rookMagicAttacks[RookMagicEntries];
extern Bitboard bishopMagicAttacks[BishopMagicEntries];

// A slider's mask: its rays without their end squares (the last square of a
// ray is reached whatever stands on it) and without its own square. Needs
// the square masks.
Bitboard rookBlockerMask(Square s);
Bitboard bishopBlockerMask(Square s);

// Needs the kindergarten tables and the square masks.
void initMagicTables();

inline Bitboard rookAttacksMagic(Bitboard occ, Square s) {
    const MagicSquare& m = rookMagic[s];
    return rookMagicAttacks[m.offset + static_cast<uint32_t>(((occ & m.mask) * m.magic) >> m.shift)];
}

inline Bitboard bishopAttacksMagic(Bitboard occ, Square s) {
    const MagicSquare& m = bishopMagic[s];
    return bishopMagicAttacks[m.offset + static_cast<uint32_t>(((occ & m.mask) * m.magic) >> m.shift)];
}

}  // namespace quendrel
