#include "board/geometry.h"

namespace quendrel {

uint8_t firstRankAttacks[64][8];
Bitboard fileAttacks[64][8];
Bitboard diagonalAttacks[64][8];
SquareMasks squareMasks[64];
Bitboard betweenMask[64][64];

namespace {

// Turns a first-rank byte onto the a-file: bit k lands on square 8 * (7 - k).
constexpr uint64_t RankToFileMultiplier = 0x8040201008040201ULL;
// Repeats a byte in all eight ranks.
constexpr uint64_t ByteRepeater = 0x0101010101010101ULL;

constexpr int32_t KnightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                       {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int32_t KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr bool onBoard(int32_t file, int32_t rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

Bitboard squareBit(int32_t file, int32_t rank) {
    return onBoard(file, rank) ? Bitboard{1} << makeSquare(file, rank) : 0;
}

// The squares reached from s by each of the steps, where they exist.
Bitboard stepTargets(Square s, const int32_t (&steps)[8][2]) {
    Bitboard targets = 0;
    for (const auto& step : steps) targets |= squareBit(fileOf(s) + step[0], rankOf(s) + step[1]);
    return targets;
}

// The whole line through s in direction (df, dr), both ways, s included.
Bitboard lineThrough(Square s, int32_t df, int32_t dr) {
    Bitboard line = Bitboard{1} << s;
    for (int32_t sign = -1; sign <= 1; sign += 2) {
        int32_t f = fileOf(s) + sign * df;
        int32_t r = rankOf(s) + sign * dr;
        while (onBoard(f, r)) {
            line |= Bitboard{1} << makeSquare(f, r);
            f += sign * df;
            r += sign * dr;
        }
    }
    return line;
}

}  // namespace

void initSlidingTables() {
    // Only files b..g of a line decide where a slider stops: the end squares
    // are always reached when nothing nearer blocks. So six bits of
    // occupancy index every line.
    for (int32_t occ = 0; occ < 128; occ += 2) {
        for (int32_t f = 0; f < 8; ++f) {
            uint8_t attacks = 0;
            for (int32_t k = f + 1; k < 8; ++k) {
                attacks |= static_cast<uint8_t>(1u << k);
                if (occ & (1 << k)) break;
            }
            for (int32_t k = f - 1; k >= 0; --k) {
                attacks |= static_cast<uint8_t>(1u << k);
                if (occ & (1 << k)) break;
            }
            firstRankAttacks[occ / 2][f] = attacks;
        }
    }
    for (int32_t i = 0; i < 64; ++i) {
        for (int32_t r = 0; r < 8; ++r) {
            const uint64_t byte = firstRankAttacks[i][7 - r];
            fileAttacks[i][r] = ((byte * RankToFileMultiplier) >> 7) & FileA;
        }
        for (int32_t f = 0; f < 8; ++f) {
            diagonalAttacks[i][f] = firstRankAttacks[i][f] * ByteRepeater;
        }
    }
}

Bitboard rectangleMask(Square a, Square b) {
    const int32_t fileLow = fileOf(a) < fileOf(b) ? fileOf(a) : fileOf(b);
    const int32_t fileHigh = fileOf(a) < fileOf(b) ? fileOf(b) : fileOf(a);
    const int32_t rankLow = rankOf(a) < rankOf(b) ? rankOf(a) : rankOf(b);
    const int32_t rankHigh = rankOf(a) < rankOf(b) ? rankOf(b) : rankOf(a);
    Bitboard mask = 0;
    for (int32_t r = rankLow; r <= rankHigh; ++r) {
        for (int32_t f = fileLow; f <= fileHigh; ++f) mask |= squareMasks[makeSquare(f, r)].bit;
    }
    return mask;
}

void initSquareTables() {
    for (Square s = 0; s < 64; ++s) squareMasks[s].bit = Bitboard{1} << s;

    for (Square s = 0; s < 64; ++s) {
        SquareMasks& m = squareMasks[s];
        m.diagonal = lineThrough(s, 1, 1);
        m.antiDiagonal = lineThrough(s, -1, 1);
        m.pawnAttacks[White] =
            squareBit(fileOf(s) - 1, rankOf(s) + 1) | squareBit(fileOf(s) + 1, rankOf(s) + 1);
        m.pawnAttacks[Black] =
            squareBit(fileOf(s) - 1, rankOf(s) - 1) | squareBit(fileOf(s) + 1, rankOf(s) - 1);
        m.knightAttacks = stepTargets(s, KnightSteps);
        m.kingAttacks = stepTargets(s, KingSteps);
    }

    // The lookup from a with only b occupied runs along the shared line up to
    // b; clipping it to the rectangle of a and b keeps the stretch between.
    for (Square a = 0; a < 64; ++a) {
        for (Square b = 0; b < 64; ++b) {
            const Bitboard occ = squareMasks[b].bit;
            Bitboard line = 0;
            if (squareMasks[a].diagonal & occ) {
                line = lineAttacks(occ, a, squareMasks[a].diagonal);
            } else if (squareMasks[a].antiDiagonal & occ) {
                line = lineAttacks(occ, a, squareMasks[a].antiDiagonal);
            } else if (fileMask[fileOf(a)] & occ) {
                line = fileLineAttacks(occ, a);
            } else if (rankMask[rankOf(a)] & occ) {
                line = rankAttacks(occ, a);
            }
            betweenMask[a][b] = line & ~occ & rectangleMask(a, b);
        }
    }
#if QUENDREL_PEXT_SLIDERS
    initPextTables();
#endif
#if QUENDREL_MAGIC_SLIDERS
    initMagicTables();
#endif
}

}  // namespace quendrel
