/*
 * Builds at start-up the tables behind the inline magic lookups. For each square, fill pairs a
 * blocker mask with its multiplier, then walks the occupancies of that mask and stores the attack
 * set the kindergarten lookup gives for each. The blocks lie end to end in one array per piece; a
 * square's offset and shift tell a lookup where its block starts and how many top bits of the
 * product to keep. The mask builders serve the PEXT tables too, so a change to them alters both
 * forms.
 */
#include "board/magic.h"

#include "board/geometry.h"

namespace quendrel {

// All zero until initMagicTables has run; a lookup made before that returns the empty set.
MagicSquare rookMagic[64];
MagicSquare bishopMagic[64];
// The size is the sum of the blocks: 4 corners of 4096 entries, 24 other border squares of 2048
// and 36 inner squares of 1024 make 102400.
Bitboard rookMagicAttacks[RookMagicEntries];
Bitboard bishopMagicAttacks[BishopMagicEntries];

namespace {

constexpr Bitboard Edges = FileA | FileH | Rank1 | Rank8;

// The multipliers, a1 to h8. Found once by a seeded random search over
// sparse 64-bit numbers (the AND of three random words), keeping for each
// square the first that sends no two occupancies with different attack sets
// to the same index; the geometry test checks every entry.
constexpr Bitboard RookMultipliers[64] = {
    0x0100108000204100ULL, 0x4040001000402004ULL, 0x408010002000800cULL, 0x0180100081480004ULL,
    0x1680040080480002ULL, 0x3080040001020080ULL, 0x0400008432012810ULL, 0x2480002840800100ULL,
    0x051080004010802eULL, 0x1120400020005000ULL, 0x0210801008802000ULL, 0x8802001020400a00ULL,
    0x4108804800840081ULL, 0x004a000410080200ULL, 0x2242000108020004ULL, 0x0020802840800100ULL,
    0x0040048001814628ULL, 0x8040008020008040ULL, 0x0009010010402000ULL, 0x0040828010008800ULL,
    0x9000050008005100ULL, 0x0100080104402010ULL, 0x2000040002d00108ULL, 0x4001020000804401ULL,
    0x00c0208280004000ULL, 0x04c01000a0012800ULL, 0x9010080020200400ULL, 0x0090008080140800ULL,
    0x0000080100050010ULL, 0x0004004480020080ULL, 0x0400010400081002ULL, 0x40000082001b0c54ULL,
    0x0080002000400040ULL, 0x0880200041401002ULL, 0x0401002001004010ULL, 0x181200200a001240ULL,
    0x0803001085000800ULL, 0x0021000803001400ULL, 0x9000510214001018ULL, 0x1000040042002089ULL,
    0x0280904000208008ULL, 0x0008200850004000ULL, 0x8010802442020010ULL, 0x6920080010008080ULL,
    0x8004040008008080ULL, 0x0194001008020200ULL, 0x0002004001004080ULL, 0x2100005081220004ULL,
    0x8000800040002080ULL, 0x2400400120100240ULL, 0x0480200100401900ULL, 0x0105000822100100ULL,
    0x1210800800040080ULL, 0x0200040002008080ULL, 0x8011100201381400ULL, 0x01000400a1104200ULL,
    0x0010c61080002105ULL, 0x0800400010802101ULL, 0x010090200100c00dULL, 0x1202004120081006ULL,
    0x000a001004200802ULL, 0xa101000400080201ULL, 0x0002002400a80102ULL, 0x0404010024008042ULL,
};

// Each multiplier fits only the mask bishopBlockerMask gives its square; another mask or bit count
// needs a new search.
constexpr Bitboard BishopMultipliers[64] = {
    0x0020428400408200ULL, 0x40200401020024d4ULL, 0x1241020200400008ULL, 0x0304440a80002100ULL,
    0x4002021004008008ULL, 0x60c20110096008a0ULL, 0x5000580888080302ULL, 0x0200404404314004ULL,
    0x4004200401021c12ULL, 0x8000030848008082ULL, 0x22041041404b0004ULL, 0x0100e4410020a000ULL,
    0x10020405040046a4ULL, 0x0010010420041000ULL, 0x8000084402211104ULL, 0x0030009208010400ULL,
    0x2410006003100120ULL, 0x2010848490408100ULL, 0x5041022800410600ULL, 0x8008010248110000ULL,
    0x0804100202020804ULL, 0x0102020241100101ULL, 0x4001100088080210ULL, 0x4208440201040113ULL,
    0x0050068040080200ULL, 0x0041084120022404ULL, 0x8044010002020408ULL, 0x0010040040401220ULL,
    0x0010840000802012ULL, 0x00284a0001010100ULL, 0x4008088042020180ULL, 0x0504222001028208ULL,
    0x1001042080420840ULL, 0x4104048400200106ULL, 0x0434004402080020ULL, 0x0000a20080280080ULL,
    0x40d0120200682008ULL, 0x0012004200410484ULL, 0x081000a100021100ULL, 0x04010113004c2401ULL,
    0x0819414840106040ULL, 0x2000840120100910ULL, 0x0212220048403008ULL, 0x8000006058000100ULL,
    0x0000200208800c00ULL, 0xa012101204200201ULL, 0x0020022082100105ULL, 0x10301d0200880023ULL,
    0x000408c230104040ULL, 0x0021042084040100ULL, 0xac00820110880804ULL, 0x4800801042020080ULL,
    0x0038001260220280ULL, 0x0080c08b0c030120ULL, 0x0108020808110000ULL, 0x5008020800511108ULL,
    0x0003014104114081ULL, 0x1008820202010418ULL, 0x049006610080d005ULL, 0x0082000400208800ULL,
    0x2004100010020208ULL, 0x0002544110420081ULL, 0x0000200510020042ULL, 0x0240110109020180ULL,
};

using Lookup = Bitboard (*)(Bitboard, Square);

// Fills each square's block by walking every subset of its mask (the
// carry-rippler: the next subset is (subset - mask) & mask).
void fill(MagicSquare (&squares)[64], Bitboard* attacks, Bitboard (*maskOf)(Square), const Bitboard (&multipliers)[64],
          Lookup reference) {
    uint32_t offset = 0;
    for (Square s = 0; s < 64; ++s) {
        const Bitboard mask = maskOf(s);
        const auto bits = static_cast<uint32_t>(__builtin_popcountll(mask));
        // A rook on a1 has 12 mask bits, so its shift is 52 and its index runs from 0 to 4095,
        // exactly its block.
        squares[s] = MagicSquare{mask, multipliers[s], offset, 64 - bits};
        Bitboard subset = 0;
        do {
            // Subsets that share an index have equal attack sets, so a later write only repeats
            // the value already there.
            attacks[offset + static_cast<uint32_t>((subset * multipliers[s]) >> (64 - bits))] = reference(subset, s);
            // For a mask of binary 1010 the walk is 0000, 0010, 1000, 1010, then 0000 again. The
            // test comes last so that the empty subset is stored as well.
            subset = (subset - mask) & mask;
        } while (subset != 0);
        offset += uint32_t{1} << bits;
    }
}

}  // namespace

// A rook's rank and file without their end squares; the ends of a line that
// the rook stands on are still ends.
Bitboard rookBlockerMask(Square s) {
    // Rank and file are trimmed separately: a rook on a1 keeps a2 to a7, which removing the whole
    // border at once would lose.
    const Bitboard rank = rankMask[rankOf(s)] & ~(FileA | FileH);
    const Bitboard file = fileMask[fileOf(s)] & ~(Rank1 | Rank8);
    return (rank | file) & ~squareMasks[s].bit;
}

Bitboard bishopBlockerMask(Square s) {
    // A diagonal meets the border only at its ends, so here the whole border can go at once. On d4
    // this leaves 5 + 4 = 9 squares, a block of 512.
    return (squareMasks[s].diagonal | squareMasks[s].antiDiagonal) & ~Edges & ~squareMasks[s].bit;
}

void initMagicTables() {
    // The reference must be the kindergarten form: in a magic build, rookAttacks would read the
    // very table being filled.
    fill(rookMagic, rookMagicAttacks, rookBlockerMask, RookMultipliers, rookAttacksKindergarten);
    fill(bishopMagic, bishopMagicAttacks, bishopBlockerMask, BishopMultipliers, bishopAttacksKindergarten);
}

}  // namespace quendrel
