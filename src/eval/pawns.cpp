#include "eval/pawns.h"

#include <algorithm>
#include <limits>

#include "core/bits.h"

namespace quendrel {

Bitboard passedSpan[2][64];
Bitboard frontFile[2][64];
Bitboard adjacentFiles[64];
Bitboard fileExceptSquare[64];

// The filled marker lives in what would otherwise be padding: a slot stays
// 24 bytes and the table 768 KB.
static_assert(sizeof(PawnEntry) == 24);

namespace {

constexpr uint64_t PawnSlotMask = PawnTableSlots - 1;

// An isolated pawn cannot be defended by another pawn; on an open file it is
// also exposed to rooks from the front.
constexpr int32_t IsolatedOpenOpening = -170;
constexpr int32_t IsolatedOpenEndgame = -85;
constexpr int32_t IsolatedClosedOpening = -21;
constexpr int32_t IsolatedClosedEndgame = -95;

// A weak pawn has neighbours but no defender while it stands in contact with
// an enemy pawn that attacks it back.
constexpr int32_t WeakOpenOpening = -273;
constexpr int32_t WeakOpenEndgame = -87;
constexpr int32_t WeakClosedOpening = -101;
constexpr int32_t WeakClosedEndgame = -87;

// Passed and candidate pawns grow in value with the square of their rank.
constexpr int32_t PassedOpening = 43;
constexpr int32_t PassedEndgame = 19;
constexpr int32_t PassedDoubledOpening = 37;
constexpr int32_t PassedDoubledEndgame = 13;
constexpr int32_t CandidateOpening = 17;
constexpr int32_t CandidateEndgame = 11;

// Two pawns on a file get in each other's way; worse when they are also
// isolated on an open file.
constexpr int32_t DoubledIsolatedOpening = -50;
constexpr int32_t DoubledIsolatedEndgame = -80;
constexpr int32_t DoubledOpening = -27;
constexpr int32_t DoubledEndgame = -51;

// Shelter: each own pawn step away from the king's rank costs quadratically;
// an advanced enemy pawn on the file is a storm coming at the king.
constexpr int32_t ShelterWeight = 10;
constexpr int32_t StormWeight = 29;
constexpr int32_t NoPawnRank = 7;
constexpr int32_t StormNearestRank = 3;
constexpr int32_t StormFarthestRank = 6;

int32_t square(int32_t v) { return v * v; }

// Structure scores never come near the 16-bit range on a reachable board, but
// a FEN with many promoted-looking pawns is still clamped rather than wrapped.
int16_t saturate16(int32_t v) {
    constexpr int32_t lo = std::numeric_limits<int16_t>::min();
    constexpr int32_t hi = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(std::clamp(v, lo, hi));
}

struct Accumulator {
    int32_t opening = 0;
    int32_t endgame = 0;
    void add(Colour c, int32_t o, int32_t e) {
        opening += colourSign(c, o);
        endgame += colourSign(c, e);
    }
};

// Scores every pawn of colour c and records its passed files and the rank of
// its least advanced pawn on each file.
void scorePawns(const Position& pos, Colour c, Accumulator& acc, int32_t rearmost[8], uint8_t& passedFiles) {
    const Colour them = c ^ 1;
    const Bitboard own = pieces(pos, c, Pawn);
    const Bitboard theirs = pieces(pos, them, Pawn);
    const PieceCode code = makePiece(c, Pawn);
    for (int32_t i = 0; i < pos.pieceCount[code]; ++i) {
        const Square s = pos.pieceList[code][i];
        const int32_t f = fileOf(s);
        const int32_t r = relativeRank(c, rankOf(s));
        const int32_t r2 = square(r);
        rearmost[f] = c == White ? std::min(rearmost[f], rankOf(s)) : std::max(rearmost[f], rankOf(s));

        const bool doubled = (fileExceptSquare[s] & own) != 0;
        const bool isolated = (adjacentFiles[s] & own) == 0;
        const bool open = (frontFile[c][s] & theirs) == 0;
        const Bitboard defenders = squareMasks[s].pawnAttacks[them] & own;

        if (isolated) {
            if (open) acc.add(c, IsolatedOpenOpening, IsolatedOpenEndgame);
            else acc.add(c, IsolatedClosedOpening, IsolatedClosedEndgame);
        } else if (defenders == 0 && (squareMasks[s].pawnAttacks[c] & theirs) != 0) {
            if (open) acc.add(c, WeakOpenOpening, WeakOpenEndgame);
            else acc.add(c, WeakClosedOpening, WeakClosedEndgame);
        }

        const Bitboard blockers = passedSpan[c][s] & theirs;
        if (blockers == 0) {
            if (doubled) acc.add(c, PassedDoubledOpening * r2, PassedDoubledEndgame * r2);
            else acc.add(c, PassedOpening * r2, PassedEndgame * r2);
            passedFiles |= static_cast<uint8_t>(1u << f);
        } else if (open && popCount(defenders) >= popCount(blockers)) {
            acc.add(c, CandidateOpening * r2, CandidateEndgame * r2);
        }

        if (doubled) {
            if (isolated && open) acc.add(c, DoubledIsolatedOpening, DoubledIsolatedEndgame);
            else acc.add(c, DoubledOpening, DoubledEndgame);
        }
    }
}

// Shelter values of colour c's king in the three zones, from the least
// advanced pawn of each side on every file (ranks already in c's view for own,
// in the opponent's view for storm).
void computeShelter(const int32_t ownRank[8], const int32_t enemyRank[8], int16_t shelter[3]) {
    // Every weight is a square times a positive factor: counted unsigned,
    // the halves and quarters below are plain shifts with the same results.
    uint32_t own[8];
    uint32_t storm[8];
    for (int32_t f = 0; f < 8; ++f) {
        own[f] = static_cast<uint32_t>(ShelterWeight * square(ownRank[f] - 1));
        const int32_t q = enemyRank[f];
        storm[f] = q >= StormNearestRank && q <= StormFarthestRank ? static_cast<uint32_t>(StormWeight * square(q - 2))
                                                                     : 0;
    }
    // In the wing zones the own pawn one file in from the edge and the enemy
    // pawn on the edge file weigh one and a half.
    const auto zone = [](uint32_t ownSum, uint32_t stormSum) {
        return saturate16(-static_cast<int32_t>(ownSum) - static_cast<int32_t>(stormSum));
    };
    shelter[0] = zone(own[0] + 3 * own[1] / 2 + own[2] + own[3] / 4, 3 * storm[0] / 2 + storm[1] + storm[2] + storm[3] / 4);
    shelter[1] = zone(own[2] / 4 + 3 * (own[3] + own[4]) / 2 + own[5] / 4, storm[2] / 4 + storm[3] + storm[4] + storm[5] / 4);
    shelter[2] = zone(own[4] / 4 + own[5] + 3 * own[6] / 2 + own[7], storm[4] / 4 + storm[5] + storm[6] + 3 * storm[7] / 2);
}

}  // namespace

PawnEntry computePawnEntry(const Position& pos) {
    PawnEntry entry{};
    Accumulator acc;
    // Rank of each colour's least advanced pawn per file; the start values
    // (7 for white, 0 for black) mean "no pawn" and read as relative rank 7.
    int32_t rearmost[2][8];
    std::fill(rearmost[White], rearmost[White] + 8, NoPawnRank);
    std::fill(rearmost[Black], rearmost[Black] + 8, 0);

    scorePawns(pos, White, acc, rearmost[White], entry.passedFiles[White]);
    scorePawns(pos, Black, acc, rearmost[Black], entry.passedFiles[Black]);

    int32_t relative[2][8];
    for (int32_t f = 0; f < 8; ++f) {
        relative[White][f] = relativeRank(White, rearmost[White][f]);
        relative[Black][f] = relativeRank(Black, rearmost[Black][f]);
    }
    computeShelter(relative[White], relative[Black], entry.shelter[White]);
    computeShelter(relative[Black], relative[White], entry.shelter[Black]);

    entry.opening = saturate16(acc.opening);
    entry.endgame = saturate16(acc.endgame);
    entry.keyHigh = static_cast<int32_t>(pos.pawnKey >> 32);
    entry.filled = 1;
    return entry;
}

const PawnEntry& probePawns(PawnTable& table, const Position& pos) {
    PawnEntry& slot = table.slots[pos.pawnKey & PawnSlotMask];
    if (slot.filled && slot.keyHigh == static_cast<int32_t>(pos.pawnKey >> 32)) return slot;
    slot = computePawnEntry(pos);
    return slot;
}

void clearPawnTable(PawnTable& table) { std::fill(table.slots, table.slots + PawnTableSlots, PawnEntry{}); }

void initEvalTables() {
    for (Square s = 0; s < 64; ++s) {
        const int32_t f = fileOf(s);
        const int32_t rank = rankOf(s);
        const Bitboard neighbours = (f > 0 ? fileMask[f - 1] : 0) | (f < 7 ? fileMask[f + 1] : 0);
        Bitboard aheadWhite = 0;
        for (int32_t r = rank + 1; r < 8; ++r) aheadWhite |= rankMask[r];
        Bitboard aheadBlack = 0;
        for (int32_t r = rank - 1; r >= 0; --r) aheadBlack |= rankMask[r];

        adjacentFiles[s] = neighbours;
        fileExceptSquare[s] = fileMask[f] & ~squareMasks[s].bit;
        frontFile[White][s] = fileMask[f] & aheadWhite;
        frontFile[Black][s] = fileMask[f] & aheadBlack;
        passedSpan[White][s] = (fileMask[f] | neighbours) & aheadWhite;
        passedSpan[Black][s] = (fileMask[f] | neighbours) & aheadBlack;
    }
}

}  // namespace quendrel
