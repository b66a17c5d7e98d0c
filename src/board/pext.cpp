#include "board/pext.h"

#if defined(QUENDREL_HAVE_PEXT)
#include "board/geometry.h"
#include "board/magic.h"

namespace quendrel {

PextSquare rookPext[64];
PextSquare bishopPext[64];
Bitboard rookPextAttacks[RookPextEntries];
Bitboard bishopPextAttacks[BishopPextEntries];

namespace {

using Lookup = Bitboard (*)(Bitboard, Square);

// Fills each square's block by walking every subset of its mask (the
// carry-rippler: the next subset is (subset - mask) & mask).
void fill(PextSquare (&squares)[64], Bitboard* attacks, Bitboard (*maskOf)(Square), Lookup reference) {
    uint32_t offset = 0;
    for (Square s = 0; s < 64; ++s) {
        const Bitboard mask = maskOf(s);
        squares[s] = PextSquare{mask, offset};
        Bitboard subset = 0;
        do {
            attacks[offset + _pext_u64(subset, mask)] = reference(subset, s);
            subset = (subset - mask) & mask;
        } while (subset != 0);
        offset += uint32_t{1} << __builtin_popcountll(mask);
    }
}

}  // namespace

void initPextTables() {
    fill(rookPext, rookPextAttacks, rookBlockerMask, rookAttacksKindergarten);
    fill(bishopPext, bishopPextAttacks, bishopBlockerMask, bishopAttacksKindergarten);
}

}  // namespace quendrel
#endif
