/*
 * Checks pawn evaluation at three levels: the entry computed from a position, the cache that keeps
 * such entries, and the square masks. One table of expected results drives the score, mirror and
 * cache-hit tests. The tests that probe share testPawns and clear it first, so none leans on what
 * an earlier one left there. To get two structures into one slot, the cache tests either alter a
 * stored entry or search for pawns whose key lands where the pawnless key does.
 */
#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <string>

#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval_support.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using evaltest::load;
using evaltest::testPawns;
using evaltest::mirrorFen;

// One position with the entry it must give. Scores are from white's side whoever is to move: the
// row with a black pawn on e2 and black to move expects -1378.
struct PawnCase {
    const char* fen;
    int32_t opening;
    int32_t endgame;
    // Indexed by colour, then zone, with all three zones filled wherever the king stands. Zones
    // overlap: measured against the pawnless row, the black e2 pawn changes zones 1 and 2, while a
    // lone a-pawn changes zone 0 only.
    int32_t shelter[2][3];
    // One bit per file, file a being bit 0: passed pawns on d4 and e5 give 8 + 16 = 24.
    int32_t passedFiles[2];
};

// Uses EXPECT throughout, so one run reports each field that differs. A PawnCase carries no key;
// sameEntry is the helper that compares keyHigh.
void expectEntry(const PawnEntry& e, const PawnCase& c) {
    EXPECT_EQ(e.opening, c.opening);
    EXPECT_EQ(e.endgame, c.endgame);
    for (int32_t colour = 0; colour < 2; ++colour) {
        for (int32_t zone = 0; zone < 3; ++zone) {
            EXPECT_EQ(e.shelter[colour][zone], c.shelter[colour][zone]) << "colour " << colour << " zone " << zone;
        }
        EXPECT_EQ(e.passedFiles[colour], c.passedFiles[colour]) << "colour " << colour;
    }
}

const PawnCase ComputedEntries[] = {
    {StartFen, 0, 0, {{0, 0, 0}, {0, 0, 0}}, {0, 0}},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8", -273, -87,
     {{-57, -114, -2}, {-406, -201, -2}}, {0, 0}},
    {KiwipeteFen, 0, 0, {{-138, -195, -401}, {-164, -160, -184}}, {0, 0}},
    {"2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2QR1K1 b - - 0 14", 132, 4, {{-560, -602, -90}, {-97, -1109, -90}},
     {0, 0}},
    {"8/1p3k2/p1p5/P1P5/1P4p1/6P1/5K2/8 w - - 0 40", 0, 0, {{-330, -1192, -941}, {-429, -1201, -945}}, {0, 0}},
    {"8/8/4k3/P7/8/8/8/7K w - - 0 1", 518, 219, {{-1080, -1260, -1350}, {-1524, -1260, -1350}}, {1, 0}},
    {"8/5k2/8/8/8/8/2K1p3/8 b - - 0 1", -1378, -599, {{-1350, -1724, -1466}, {-1350, -1095, -1322}}, {0, 16}},
    {"7k/8/8/3K4/8/1P6/8/8 b - - 0 1", 2, -9, {{-825, -1260, -1350}, {-1350, -1260, -1350}}, {2, 0}},
    // e5 passed and defended by d4 (688 / 304), d4 passed on rank 4 (387 / 171).
    {"4k3/8/8/4P3/3P4/8/8/4K3 w - - 0 1", 1075, 475, {{-1270, -375, -1282}, {-1357, -1405, -1379}}, {24, 0}},
    // Two isolated, doubled, open and passed a-pawns.
    {"4k3/8/8/8/P7/P7/8/4K3 w - - 0 1", 41, -161, {{-1000, -1260, -1350}, {-1350, -1260, -1350}}, {1, 0}},
    // A lone black g3 pawn: passed and isolated for black, a storm of 261
    // against white's king side.
    {"4k3/8/8/8/8/6p1/8/4K3 w - - 0 1", -905, -390, {{-1350, -1260, -1611}, {-1350, -1260, -1050}}, {0, 64}},
    // No pawns at all: every file empty on both sides.
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0, 0, {{-1350, -1260, -1350}, {-1350, -1260, -1350}}, {0, 0}},
};

TEST(PawnStructure, ComputedEntries) {
    for (const PawnCase& c : ComputedEntries) {
        SCOPED_TRACE(c.fen);
        const Position pos = load(c.fen);
        expectEntry(computePawnEntry(pos), c);
        // Emptied for each row, so the probe cannot answer from an entry stored for an earlier
        // one.
        clearPawnTable(testPawns);
        expectEntry(probePawns(testPawns, pos), c);
    }
}

// The colour-mirrored structure scores the opposite way, with the shelter
// values and passed files of the two colours exchanged.
TEST(PawnStructure, MirrorSwapsColours) {
    for (const PawnCase& c : ComputedEntries) {
        SCOPED_TRACE(c.fen);
        const PawnEntry e = computePawnEntry(load(c.fen));
        const PawnEntry m = computePawnEntry(load(mirrorFen(c.fen)));
        EXPECT_EQ(m.opening, -e.opening);
        EXPECT_EQ(m.endgame, -e.endgame);
        for (int32_t zone = 0; zone < 3; ++zone) {
            EXPECT_EQ(m.shelter[White][zone], e.shelter[Black][zone]);
            EXPECT_EQ(m.shelter[Black][zone], e.shelter[White][zone]);
        }
        // Mirroring swaps ranks and colours but keeps files, so white's mask 24 must come back as
        // black's 24, not bit-reversed.
        EXPECT_EQ(m.passedFiles[White], e.passedFiles[Black]);
        EXPECT_EQ(m.passedFiles[Black], e.passedFiles[White]);
    }
}

// Compares keyHigh as well as the scores, so an entry stored under another key counts as different
// even when its values agree.
bool sameEntry(const PawnEntry& a, const PawnEntry& b) {
    if (a.keyHigh != b.keyHigh || a.opening != b.opening || a.endgame != b.endgame) return false;
    for (int32_t c = 0; c < 2; ++c) {
        if (a.passedFiles[c] != b.passedFiles[c]) return false;
        for (int32_t z = 0; z < 3; ++z) {
            if (a.shelter[c][z] != b.shelter[c][z]) return false;
        }
    }
    return true;
}

TEST(PawnCache, HitReturnsTheComputedEntry) {
    // Cleared once, not per row: later rows probe a table that still holds the entries of earlier
    // ones.
    clearPawnTable(testPawns);
    for (const PawnCase& c : ComputedEntries) {
        SCOPED_TRACE(c.fen);
        const Position pos = load(c.fen);
        const PawnEntry fresh = computePawnEntry(pos);
        const PawnEntry& miss = probePawns(testPawns, pos);
        // Has to come before the second probe: both references point into the table, so a later
        // write to the slot would show through miss too.
        EXPECT_TRUE(sameEntry(miss, fresh));
        const PawnEntry& hit = probePawns(testPawns, pos);
        EXPECT_EQ(&hit, &miss);
        EXPECT_TRUE(sameEntry(hit, fresh));
    }
}

// A slot taken by another structure is replaced, not answered from.
TEST(PawnCache, MissReplacesTheSlot) {
    clearPawnTable(testPawns);
    const Position a = load("4k3/8/8/4P3/3P4/8/8/4K3 w - - 0 1");
    uint64_t key = a.pawnKey;
    // Same slot, different upper bits: a stand-in for a colliding structure.
    PawnEntry& slot = testPawns.slots[key & (PawnTableSlots - 1)];
    slot = computePawnEntry(a);
    // Flipping one upper bit makes the stored key disagree with a's, and the odd opening score
    // would show up if the probe still answered from this slot.
    slot.keyHigh ^= 1;
    slot.opening = 12345;
    EXPECT_TRUE(sameEntry(probePawns(testPawns, a), computePawnEntry(a)));
}

// Expects '.' on empty squares. Ranks run from 7 down to 0 because a FEN starts at the eighth
// rank; a rank with only a king on its first file becomes "K7".
std::string fenOf(const char board[64]) {
    std::string fen;
    for (int32_t rank = 7; rank >= 0; --rank) {
        int32_t empty = 0;
        for (int32_t file = 0; file < 8; ++file) {
            const char ch = board[makeSquare(file, rank)];
            if (ch == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += ch;
        }
        // Writes out a run of empty squares that reaches the h-file, which no following piece
        // would flush.
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    return fen + " w - - 0 1";
}

// A structure of two white and two black pawns whose key lands in slot 0 with
// upper key bits that are not zero; kings on a1 and h8.
std::string structureInSlotZero() {
    // Squares 8 to 55, the second to seventh ranks, are the ones a pawn can stand on. They also
    // leave 0 and 63 free for the kings.
    constexpr Square First = 8;
    constexpr Square Last = 56;
    const auto& white = zobristPiece[makePiece(White, Pawn)];
    const auto& black = zobristPiece[makePiece(Black, Pawn)];
    for (Square w1 = First; w1 < Last; ++w1) {
        // Starting above w1 visits each pair once; XOR ignores order, so the swapped pair would
        // give the same key.
        for (Square w2 = w1 + 1; w2 < Last; ++w2) {
            for (Square b1 = First; b1 < Last; ++b1) {
                for (Square b2 = b1 + 1; b2 < Last; ++b2) {
                    if (b1 == w1 || b1 == w2 || b2 == w1 || b2 == w2) continue;
                    const uint64_t key = white[w1] ^ white[w2] ^ black[b1] ^ black[b2];
                    // The pawnless key is 0, so it has slot 0 and zero upper bits. The structure
                    // must share the slot but differ above, or the two could not be told apart.
                    if ((key & (PawnTableSlots - 1)) != 0 || (key >> 32) == 0) continue;
                    char board[64];
                    for (char& ch : board) ch = '.';
                    board[w1] = board[w2] = 'P';
                    board[b1] = board[b2] = 'p';
                    board[0] = 'K';
                    board[63] = 'k';
                    return fenOf(board);
                }
            }
        }
    }
    // Empty when no combination fits; the caller asserts against that before loading it.
    return {};
}

// A pawnless position must get the same answer whatever the pawn table held
// before: on a fresh table and after slot 0 was taken by another structure.
TEST(PawnCache, PawnlessAnswerIndependentOfHistory) {
    // Kings in different shelter zones, so the shelter values matter.
    const Position pawnless = load("6k1/8/8/8/8/8/8/3K3R w - - 0 1");
    ASSERT_EQ(pawnless.pawnKey, 0u);
    const std::string otherFen = structureInSlotZero();
    ASSERT_FALSE(otherFen.empty());
    const Position other = load(otherFen);
    ASSERT_EQ(other.pawnKey & (PawnTableSlots - 1), 0u);

    clearPawnTable(testPawns);
    EXPECT_TRUE(sameEntry(probePawns(testPawns, pawnless), computePawnEntry(pawnless)));
    // Each evaluate call gets its own zeroed PlyEntry, so equal results cannot come from one
    // carried over.
    PlyEntry first{};
    evaluate(pawnless, testPawns, first);

    PlyEntry otherEntry{};
    evaluate(other, testPawns, otherEntry);
    // Proves that slot 0 now holds the other structure, without which the second pawnless
    // evaluation would test nothing.
    EXPECT_TRUE(sameEntry(testPawns.slots[0], computePawnEntry(other)));

    PlyEntry again{};
    evaluate(pawnless, testPawns, again);
    EXPECT_EQ(again.staticEval, first.staticEval);
    EXPECT_TRUE(sameEntry(probePawns(testPawns, pawnless), computePawnEntry(pawnless)));

    // The same check the other way round: the pawnless calls in between must not change this
    // structure's result.
    PlyEntry otherAgain{};
    evaluate(other, testPawns, otherAgain);
    EXPECT_EQ(otherAgain.staticEval, otherEntry.staticEval);
}

TEST(PawnMasks, Examples) {
    // Squares count as rank * 8 + file from a1 = 0, so e4 is 3 * 8 + 4 = 28. The a- and h-file
    // squares catch masks that wrap round the board edge: from h7 a white pawn's span is g8 and h8
    // only.
    constexpr Square E4 = 28, E2 = 12, E8 = 60, E1 = 4, H7 = 55, A5 = 32, H3 = 23;
    constexpr Bitboard DEF = fileMask[3] | fileMask[4] | fileMask[5];
    const struct {
        const char* name;
        Bitboard actual;
        Bitboard expected;
    } cases[] = {
        {"passed span white e4", passedSpan[White][E4],
         DEF & (rankMask[4] | rankMask[5] | rankMask[6] | rankMask[7])},
        {"passed span black e4", passedSpan[Black][E4], DEF & (rankMask[0] | rankMask[1] | rankMask[2])},
        {"passed span white h7", passedSpan[White][H7], (1ULL << 62) | (1ULL << 63)},
        {"passed span white e8", passedSpan[White][E8], 0},
        {"passed span black e1", passedSpan[Black][E1], 0},
        {"front file white e2", frontFile[White][E2], fileMask[4] & ~(rankMask[0] | rankMask[1])},
        {"front file black e2", frontFile[Black][E2], 1ULL << E1},
        {"front file black e1", frontFile[Black][E1], 0},
        {"adjacent files a5", adjacentFiles[A5], fileMask[1]},
        {"adjacent files h3", adjacentFiles[H3], fileMask[6]},
        {"adjacent files e4", adjacentFiles[E4], fileMask[3] | fileMask[5]},
        {"file except e4", fileExceptSquare[E4], fileMask[4] & ~(1ULL << E4)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace
}  // namespace quendrel
