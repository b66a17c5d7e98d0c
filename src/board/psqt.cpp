/*
 * Fills the two piece-square tables from material values, small shape arrays and weights. For each
 * piece code, a first pass stores the white-view result of baseValue with the colour's sign, and a
 * second adds bonuses and penalties for particular squares. Ranks are taken relative to the
 * piece's own side, so one set of shapes serves both colours.
 */
#include "board/psqt.h"

#include "board/geometry.h"

namespace quendrel {

// Indexed by piece code, then square. Rows of codes that are no piece are never written and keep
// their initial zeros, which lets a sum over the whole board include empty squares.
int32_t pieceSquareOpening[16][64];
int32_t pieceSquareEndgame[16][64];

namespace {

// Indexed by piece type. The king has no material value: with one on each side it would cancel
// out.
constexpr int32_t OpeningMaterial[8] = {0, 950, 3250, 3250, 5000, 9750, 0, 0};
constexpr int32_t EndgameMaterial[8] = {0, 1050, 3250, 3250, 5000, 9750, 0, 0};

// Shapes by file or by relative rank: the centre is worth more than the
// rim, the knight likes to be forward, the king likes its shelter in the
// opening and the centre in the endgame.
constexpr int32_t CentreShape[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
// Applied to file and rank alike and added, so a corner counts -8 and a central square +2.
constexpr int32_t KnightCentreShape[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
constexpr int32_t KnightRankShape[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
constexpr int32_t RookFileShape[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
constexpr int32_t KingShelterShape[8] = {3, 4, 2, 0, 0, 2, 4, 3};
constexpr int32_t KingRankShape[8] = {0, -25, -75, -125, -125, -75, -25, 0};
// Also summed over file and rank: -786 in a corner, +262 on the four central squares.
constexpr int32_t KingCentreShape[8] = {-393, -131, 0, 131, 131, 0, -131, -393};

constexpr int32_t PawnFileOpening = 55;
// Negative, so it turns CentreShape round: a rook's pawn is worth 1050 + 87 = 1137 in the endgame,
// a centre pawn 1050 - 29 = 1021. In the opening they are worth 785 and 1005.
constexpr int32_t PawnFileEndgame = -29;
constexpr int32_t KnightRankOpening = 60;
constexpr int32_t KnightCentreOpening = 61;
constexpr int32_t KnightCentreEndgame = 19;
constexpr int32_t BishopCentreOpening = 49;
constexpr int32_t BishopCentreEndgame = 16;
constexpr int32_t RookFileOpening = 37;
constexpr int32_t QueenCentreOpening = 33;
constexpr int32_t QueenCentreEndgame = 36;
constexpr int32_t KingShelterBackRank = 82;
constexpr int32_t KingShelterElsewhere = 27;

// An undeveloped bishop is penalised, one on a long diagonal rewarded; rooks
// and queens on the seventh rank attack pawns and confine the king.
constexpr int32_t BishopBackRankOpening = -83;
constexpr int32_t BishopLongDiagonalOpening = 139;
constexpr int32_t SeventhRankOpening = 143;
constexpr int32_t SeventhRankEndgame = 89;

// Relative ranks count from 0, so this is rank 7 for White and rank 2 for Black.
constexpr int32_t SeventhRelativeRank = 6;
// The diagonals a1-h8 and h1-a8. Turning the board upside down swaps them, so the mask needs no
// mirroring for Black.
constexpr Bitboard LongDiagonals = 0x8040201008040201ULL | 0x0102040810204080ULL;

struct SquareValue {
    int32_t opening;
    int32_t endgame;
};

// White-view value of a piece of type t on file f, relative rank r, before
// the per-type adjustments.
SquareValue baseValue(PieceType t, int32_t f, int32_t r) {
    const int32_t om = OpeningMaterial[t];
    const int32_t em = EndgameMaterial[t];
    switch (t) {
        case Pawn:
            return {om + PawnFileOpening * CentreShape[f], em + PawnFileEndgame * CentreShape[f]};
        case Knight: {
            // For a knight in its own corner n is -8 and the rank shape -2, giving 3250 - 120 -
            // 488 = 2642 in the opening.
            const int32_t n = KnightCentreShape[f] + KnightCentreShape[r];
            return {om + KnightRankOpening * KnightRankShape[r] + KnightCentreOpening * n,
                    em + KnightCentreEndgame * n};
        }
        case Bishop: {
            const int32_t b = CentreShape[f] + CentreShape[r];
            return {om + BishopCentreOpening * b, em + BishopCentreEndgame * b};
        }
        case Rook:
            return {om + RookFileOpening * RookFileShape[f], em};
        case Queen: {
            const int32_t q = CentreShape[f] + CentreShape[r];
            return {om + QueenCentreOpening * q, em + QueenCentreEndgame * q};
        }
        case King: {
            // The shelter shape weighs about three times as much on the back rank: a king on g1
            // gets 4 * 82 = 328, one on g2 only 4 * 27 - 25 = 83.
            const int32_t shelter = r == 0 ? KingShelterBackRank : KingShelterElsewhere;
            return {KingShelterShape[f] * shelter + KingRankShape[r],
                    KingCentreShape[f] + KingCentreShape[r]};
        }
        default:
            return {0, 0};
    }
}

}  // namespace

void initPieceSquareTables() {
    for (PieceCode c = 0; c < 16; ++c) {
        const PieceType t = typeOf(c);
        const Colour k = colourOf(c);
        if (t < Pawn || t > King) continue;
        for (Square s = 0; s < 64; ++s) {
            const int32_t r = relativeRank(k, rankOf(s));
            const SquareValue v = baseValue(t, fileOf(s), r);
            pieceSquareOpening[c][s] = colourSign(k, v.opening);
            pieceSquareEndgame[c][s] = colourSign(k, v.endgame);
        }
        // Runs after the first pass because it adds to the values stored there. As that pass
        // assigns them afresh, calling the function again gives the same tables. A black rook on
        // a2 ends at -(5000 - 74 + 143) = -5069 in the opening.
        for (Square s = 0; s < 64; ++s) {
            const int32_t r = relativeRank(k, rankOf(s));
            if (t == Bishop) {
                if (r == 0) pieceSquareOpening[c][s] += colourSign(k, BishopBackRankOpening);
                // Independent of the back-rank test: a bishop in a corner gets both, -83 + 139 =
                // +56.
                if (LongDiagonals & squareMasks[s].bit) {
                    pieceSquareOpening[c][s] += colourSign(k, BishopLongDiagonalOpening);
                }
            }
            if ((t == Rook || t == Queen) && r == SeventhRelativeRank) {
                pieceSquareOpening[c][s] += colourSign(k, SeventhRankOpening);
                pieceSquareEndgame[c][s] += colourSign(k, SeventhRankEndgame);
            }
        }
    }
}

}  // namespace quendrel
