/*
 * Compares the opening and endgame piece-square tables with values written out by hand. Knights,
 * bishops, queens and kings are checked against full 8 by 8 grids through Grids, pawns and rooks
 * against single rows, since their values hardly depend on the rank. White entries must equal the
 * written value, and Black's entry on the vertically flipped square must be its negative. The last
 * test carries that symmetry over to the sums kept in a Position, which must change sign when the
 * board is mirrored and the colours are swapped.
 */
#include "board/psqt.h"

#include <gtest/gtest.h>

#include "board/geometry.h"
#include "board/position.h"
#include "test_positions.h"

namespace quendrel {
namespace {

// White rows, rank 8 first, files a..h.
constexpr int32_t KnightOpening[8][8] = {
    {2822, 2944, 3066, 3127, 3127, 3066, 2944, 2822},  // rank 8
    {3004, 3126, 3248, 3309, 3309, 3248, 3126, 3004},  // rank 7
    {3186, 3308, 3430, 3491, 3491, 3430, 3308, 3186},  // rank 6
    {3187, 3309, 3431, 3492, 3492, 3431, 3309, 3187},  // rank 5
    {3127, 3249, 3371, 3432, 3432, 3371, 3249, 3127},  // rank 4
    {3006, 3128, 3250, 3311, 3311, 3250, 3128, 3006},  // rank 3
    {2824, 2946, 3068, 3129, 3129, 3068, 2946, 2824},  // rank 2
    {2642, 2764, 2886, 2947, 2947, 2886, 2764, 2642},  // rank 1
};

// White rows, rank 8 first, files a..h.
constexpr int32_t KnightEndgame[8][8] = {
    {3098, 3136, 3174, 3193, 3193, 3174, 3136, 3098},  // rank 8
    {3136, 3174, 3212, 3231, 3231, 3212, 3174, 3136},  // rank 7
    {3174, 3212, 3250, 3269, 3269, 3250, 3212, 3174},  // rank 6
    {3193, 3231, 3269, 3288, 3288, 3269, 3231, 3193},  // rank 5
    {3193, 3231, 3269, 3288, 3288, 3269, 3231, 3193},  // rank 4
    {3174, 3212, 3250, 3269, 3269, 3250, 3212, 3174},  // rank 3
    {3136, 3174, 3212, 3231, 3231, 3212, 3174, 3136},  // rank 2
    {3098, 3136, 3174, 3193, 3193, 3174, 3136, 3098},  // rank 1
};

// White rows, rank 8 first, files a..h.
constexpr int32_t BishopOpening[8][8] = {
    {3095, 3054, 3103, 3152, 3152, 3103, 3054, 3095},  // rank 8
    {3054, 3291, 3201, 3250, 3250, 3201, 3291, 3054},  // rank 7
    {3103, 3201, 3389, 3299, 3299, 3389, 3201, 3103},  // rank 6
    {3152, 3250, 3299, 3487, 3487, 3299, 3250, 3152},  // rank 5
    {3152, 3250, 3299, 3487, 3487, 3299, 3250, 3152},  // rank 4
    {3103, 3201, 3389, 3299, 3299, 3389, 3201, 3103},  // rank 3
    {3054, 3291, 3201, 3250, 3250, 3201, 3291, 3054},  // rank 2
    {3012, 2971, 3020, 3069, 3069, 3020, 2971, 3012},  // rank 1
};

// White rows, rank 8 first, files a..h.
constexpr int32_t BishopEndgame[8][8] = {
    {3154, 3186, 3202, 3218, 3218, 3202, 3186, 3154},  // rank 8
    {3186, 3218, 3234, 3250, 3250, 3234, 3218, 3186},  // rank 7
    {3202, 3234, 3250, 3266, 3266, 3250, 3234, 3202},  // rank 6
    {3218, 3250, 3266, 3282, 3282, 3266, 3250, 3218},  // rank 5
    {3218, 3250, 3266, 3282, 3282, 3266, 3250, 3218},  // rank 4
    {3202, 3234, 3250, 3266, 3266, 3250, 3234, 3202},  // rank 3
    {3186, 3218, 3234, 3250, 3250, 3234, 3218, 3186},  // rank 2
    {3154, 3186, 3202, 3218, 3218, 3202, 3186, 3154},  // rank 1
};

// White rows, rank 8 first, files a..h.
constexpr int32_t QueenOpening[8][8] = {
    {9552, 9618, 9651, 9684, 9684, 9651, 9618, 9552},  // rank 8
    {9761, 9827, 9860, 9893, 9893, 9860, 9827, 9761},  // rank 7
    {9651, 9717, 9750, 9783, 9783, 9750, 9717, 9651},  // rank 6
    {9684, 9750, 9783, 9816, 9816, 9783, 9750, 9684},  // rank 5
    {9684, 9750, 9783, 9816, 9816, 9783, 9750, 9684},  // rank 4
    {9651, 9717, 9750, 9783, 9783, 9750, 9717, 9651},  // rank 3
    {9618, 9684, 9717, 9750, 9750, 9717, 9684, 9618},  // rank 2
    {9552, 9618, 9651, 9684, 9684, 9651, 9618, 9552},  // rank 1
};

// White rows, rank 8 first, files a..h.
constexpr int32_t QueenEndgame[8][8] = {
    {9534, 9606, 9642, 9678, 9678, 9642, 9606, 9534},  // rank 8
    {9695, 9767, 9803, 9839, 9839, 9803, 9767, 9695},  // rank 7
    {9642, 9714, 9750, 9786, 9786, 9750, 9714, 9642},  // rank 6
    {9678, 9750, 9786, 9822, 9822, 9786, 9750, 9678},  // rank 5
    {9678, 9750, 9786, 9822, 9822, 9786, 9750, 9678},  // rank 4
    {9642, 9714, 9750, 9786, 9786, 9750, 9714, 9642},  // rank 3
    {9606, 9678, 9714, 9750, 9750, 9714, 9678, 9606},  // rank 2
    {9534, 9606, 9642, 9678, 9678, 9642, 9606, 9534},  // rank 1
};

// White rows, rank 8 first, files a..h.
constexpr int32_t KingOpening[8][8] = {
    {81, 108, 54, 0, 0, 54, 108, 81},            // rank 8
    {56, 83, 29, -25, -25, 29, 83, 56},          // rank 7
    {6, 33, -21, -75, -75, -21, 33, 6},          // rank 6
    {-44, -17, -71, -125, -125, -71, -17, -44},  // rank 5
    {-44, -17, -71, -125, -125, -71, -17, -44},  // rank 4
    {6, 33, -21, -75, -75, -21, 33, 6},          // rank 3
    {56, 83, 29, -25, -25, 29, 83, 56},          // rank 2
    {246, 328, 164, 0, 0, 164, 328, 246},        // rank 1
};

// White rows, rank 8 first, files a..h.
constexpr int32_t KingEndgame[8][8] = {
    {-786, -524, -393, -262, -262, -393, -524, -786},  // rank 8
    {-524, -262, -131, 0, 0, -131, -262, -524},        // rank 7
    {-393, -131, 0, 131, 131, 0, -131, -393},          // rank 6
    {-262, 0, 131, 262, 262, 131, 0, -262},            // rank 5
    {-262, 0, 131, 262, 262, 131, 0, -262},            // rank 4
    {-393, -131, 0, 131, 131, 0, -131, -393},          // rank 3
    {-524, -262, -131, 0, 0, -131, -262, -524},        // rank 2
    {-786, -524, -393, -262, -262, -393, -524, -786},  // rank 1
};

// Pawn values depend on the file alone, so one row from a to h stands for every rank.
constexpr int32_t PawnOpening[8] = {785, 895, 950, 1005, 1005, 950, 895, 785};
constexpr int32_t PawnEndgame[8] = {1137, 1079, 1050, 1021, 1021, 1050, 1079, 1137};
constexpr int32_t RookOpening[8] = {4926, 4963, 5000, 5037, 5037, 5000, 4963, 4926};
// The row for a rook on its seventh rank: each entry is 143 above the one in RookOpening, such as
// 5069 against 4926 on the a-file.
constexpr int32_t RookOpeningSeventh[8] = {5069, 5106, 5143, 5180, 5180, 5143, 5106, 5069};
// In the endgame a rook is worth the same on every file, and only the seventh rank differs, by 89.
constexpr int32_t RookEndgame = 5000;
constexpr int32_t RookEndgameSeventh = 5089;

// Ties one written grid to the piece and the game phase it describes.
struct Grid {
    const char* name;
    PieceType type;
    bool opening;
    // Points to the first of the grid's rows. The type fixes eight columns but not the number of
    // rows, so each grid given here must have eight.
    const int32_t (*values)[8];
};

// The opening flag selects the table to read, so it has to agree with the grid on the same entry.
const Grid Grids[] = {
    {"knight opening", Knight, true, KnightOpening}, {"knight endgame", Knight, false, KnightEndgame},
    {"bishop opening", Bishop, true, BishopOpening}, {"bishop endgame", Bishop, false, BishopEndgame},
    {"queen opening", Queen, true, QueenOpening},    {"queen endgame", Queen, false, QueenEndgame},
    {"king opening", King, true, KingOpening},       {"king endgame", King, false, KingEndgame},
};

// Looks up one entry by piece code, which includes the colour, and square. Black's values come
// back negative, as stored.
int32_t tableValue(bool opening, PieceCode c, Square s) {
    return opening ? pieceSquareOpening[c][s] : pieceSquareEndgame[c][s];
}

// Every white entry against the published grid, and every black entry as
// its negated mirror.
TEST(PieceSquareTables, GridsForBothColours) {
    for (const Grid& g : Grids) {
        for (int32_t rank = 0; rank < 8; ++rank) {
            for (int32_t file = 0; file < 8; ++file) {
                const Square s = makeSquare(file, rank);
                // The grids are written with rank 8 on top while ranks count from 0 at the bottom,
                // so the row is flipped. A knight on e4 has rank 3 and file 4 and reads row 4,
                // which gives 3432 in the opening.
                const int32_t expected = g.values[7 - rank][file];
                EXPECT_EQ(tableValue(g.opening, makePiece(White, g.type), s), expected) << g.name << " " << s;
                // XOR with 56 flips the rank and keeps the file: e4 (28) becomes e5 (36). A black
                // piece there must count exactly as much against White as the white piece counts
                // for it.
                EXPECT_EQ(tableValue(g.opening, makePiece(Black, g.type), s ^ 56), -expected)
                    << g.name << " " << s;
            }
        }
    }
}

// Covers all 64 squares, so pawn entries on the first and last rank are checked too, although no
// pawn can stand there in a legal position.
TEST(PieceSquareTables, PawnAndRookRows) {
    for (Square s = 0; s < 64; ++s) {
        const int32_t f = fileOf(s);
        // Ranks count from 0, so 6 is White's seventh rank. Black needs no test of its own,
        // because the flip below turns that rank into rank 2.
        const bool seventh = rankOf(s) == 6;
        const struct {
            const char* name;
            PieceType type;
            bool opening;
            int32_t expected;
        } cases[] = {
            {"pawn opening", Pawn, true, PawnOpening[f]},
            {"pawn endgame", Pawn, false, PawnEndgame[f]},
            {"rook opening", Rook, true, seventh ? RookOpeningSeventh[f] : RookOpening[f]},
            {"rook endgame", Rook, false, seventh ? RookEndgameSeventh : RookEndgame},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(tableValue(c.opening, makePiece(White, c.type), s), c.expected) << c.name << " " << s;
            EXPECT_EQ(tableValue(c.opening, makePiece(Black, c.type), s ^ 56), -c.expected)
                << c.name << " " << s;
        }
    }
}

// White pieces use codes 1 to 6 and black ones the same plus 8, that is 9 to 14. The four codes
// left over in 0 to 15 must hold zeros, so that looking one up adds nothing to a score.
TEST(PieceSquareTables, UnusedCodesAreZero) {
    const PieceCode unused[] = {0, 7, 8, 15};
    for (const PieceCode c : unused) {
        for (Square s = 0; s < 64; ++s) {
            EXPECT_EQ(pieceSquareOpening[c][s], 0) << c << " " << s;
            EXPECT_EQ(pieceSquareEndgame[c][s], 0) << c << " " << s;
        }
    }
}

TEST(PieceSquareTables, NamedExamples) {
    // The codes are written as plain numbers instead of through makePiece, so a change in the
    // piece encoding shows up here even if makePiece changes along with it.
    constexpr PieceCode WP = 1, WB = 3, WR = 4, WK = 6, BP = 9, BB = 11, BR = 12;
    // Squares are raw numbers as well, with a1 as 0 and h8 as 63. The black rook on d2 (11) flips
    // to d7 (51), White's seventh rank, so it expects -5089 and not -5000.
    const struct {
        const char* name;
        int32_t actual;
        int32_t expected;
    } cases[] = {
        {"white pawn e4 opening", pieceSquareOpening[WP][28], 1005},
        {"white pawn e4 endgame", pieceSquareEndgame[WP][28], 1021},
        {"black pawn e5 opening", pieceSquareOpening[BP][36], -1005},
        {"white king g1 opening", pieceSquareOpening[WK][6], 328},
        {"white king g2 opening", pieceSquareOpening[WK][14], 83},
        {"white king e4 endgame", pieceSquareEndgame[WK][28], 262},
        {"white king a1 endgame", pieceSquareEndgame[WK][0], -786},
        {"white bishop a1 opening", pieceSquareOpening[WB][0], 3012},
        {"white bishop b2 opening", pieceSquareOpening[WB][9], 3291},
        {"black bishop b7 opening", pieceSquareOpening[BB][49], -3291},
        {"black bishop a8 opening", pieceSquareOpening[BB][56], -3012},
        {"white rook d7 opening", pieceSquareOpening[WR][51], 5180},
        {"white rook d7 endgame", pieceSquareEndgame[WR][51], 5089},
        {"black rook d2 endgame", pieceSquareEndgame[BR][11], -5089},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(PieceSquareTables, MirroredPositionsHaveOppositeSums) {
    // In the start position every white piece faces its black counterpart on the flipped square,
    // so the two sides cancel and both sums are 0.
    Position start{};
    setStartPosition(start);
    EXPECT_EQ(start.openingScore, 0);
    EXPECT_EQ(start.endgameScore, 0);

    Position pos{};
    ASSERT_TRUE(parseFen(pos, KiwipeteFen).ok);
    Position mirrored = pos;
    // Moves every piece to the flipped rank and swaps its colour by toggling bit 8: a white pawn
    // (1) on e4 becomes a black pawn (9) on e5. Empty squares are kept apart because toggling the
    // bit would turn NoPiece into another code.
    for (Square s = 0; s < 64; ++s)
        mirrored.board[s ^ 56] = pos.board[s] == NoPiece ? NoPiece : pos.board[s] ^ 8;
    // The copy still carries the scores of pos, so they must be rebuilt from the new board before
    // they are compared. Side to move and castling rights are not mirrored, since only the two
    // sums are looked at.
    recomputeFromBoard(mirrored);
    // Guards the next check: if the sum were 0, it would equal its own negative and prove nothing
    // about the signs.
    EXPECT_NE(pos.openingScore, 0);
    EXPECT_EQ(pos.openingScore, -mirrored.openingScore);
    EXPECT_EQ(pos.endgameScore, -mirrored.endgameScore);
}

}  // namespace
}  // namespace quendrel
