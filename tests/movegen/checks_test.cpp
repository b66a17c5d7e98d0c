// Candidate checking moves: direct checks by every piece type and moves of
// pieces standing on a line from the enemy king (possible discoveries).

#include "movegen/checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/makemove.h"
#include "movegen/legal.h"
#include "movegen_helpers.h"

namespace quendrel {
namespace {

using testing::loadFen;
using testing::squareNamed;
using testing::texts;

Bitboard emptySquares(const Position& pos) { return ~occupancy(pos); }

TEST(Checks, KnightChecksThenDiscoveryCandidates) {
    Position pos = loadFen("4k3/8/8/8/4N3/8/8/4K3 w - - 0 1");
    ScoredMove list[MaxMoves];
    const int32_t n = generateChecks(pos, list, emptySquares(pos));
    // The knight stands on the e-file below the king, so every move of it is
    // also a discovery candidate (d6 and f6 appear twice).
    EXPECT_EQ(texts(list, n), (std::vector<std::string>{"e4d6", "e4f6", "e4d2", "e4f2", "e4c3", "e4g3",
                                                        "e4c5", "e4g5", "e4d6", "e4f6"}));
}

TEST(Checks, PawnChecksAndSliderLines) {
    Position pos = loadFen("8/4k3/5n2/3PP3/8/8/8/R3K3 w - - 0 1");
    ScoredMove list[MaxMoves];
    // All enemy pieces allowed: the pawn capture onto f6 checks from there.
    int32_t n = generateChecks(pos, list, emptySquares(pos) | pos.byColour[Black]);
    EXPECT_EQ(texts(list, n), (std::vector<std::string>{"d5d6", "e5f6", "a1a3", "a1a7"}));
    // When the capture stage has already taken the knights, the capture
    // check is not offered again; the push check is not limited by targets.
    n = generateChecks(pos, list, emptySquares(pos));
    EXPECT_EQ(texts(list, n), (std::vector<std::string>{"d5d6", "a1a3", "a1a7"}));
}

struct ChecksCase {
    const char* name;
    const char* fen;
    std::vector<std::string> expected;  // with the empty squares as targets
};

TEST(Checks, DiscoveryCandidatesByPieceType) {
    const ChecksCase cases[] = {
        {"black bishop between its rook and the white king: the bishop's move onto the king's rank, then "
         "every bishop move as a discovery",
         "r3k3/8/8/8/b7/8/8/K7 b - - 0 1",
         {"a4d1", "a4d1", "a4c2", "a4b3", "a4b5", "a4c6", "a4d7"}},
        {"own king between queen and enemy king: queen moves onto the lines, then every king step",
         "k7/8/8/8/K7/8/8/Q7 w - - 0 1",
         {"a1h1", "a1h8", "a4a3", "a4b3", "a4b4", "a4a5", "a4b5"}},
    };
    for (const ChecksCase& c : cases) {
        Position pos = loadFen(c.fen);
        ScoredMove list[MaxMoves];
        const int32_t n = generateChecks(pos, list, emptySquares(pos));
        EXPECT_EQ(texts(list, n), c.expected) << c.name;
    }
}

// movedIntoCheck answers as isInCheck does after every legal move of a
// small tree: direct checks by each piece type, discoveries along ranks,
// files and diagonals (a king step among them), and the kinds answered in
// full (castling, en passant, promotion).
int32_t compareMovedIntoCheck(Position& pos, int32_t depth, int32_t& checks) {
    Move moves[MaxMoves];
    const int32_t n = generateLegalMoves(pos, moves);
    int32_t mismatches = 0;
    for (int32_t i = 0; i < n; ++i) {
        UndoRecord undo;
        if (!makeMove(pos, moves[i], undo)) continue;
        const bool expected = isInCheck(pos, pos.sideToMove);
        checks += expected ? 1 : 0;
        if (movedIntoCheck(pos, moves[i]) != expected) {
            ADD_FAILURE() << "after " << moveToText(moves[i]) << ": " << toFen(pos);
            ++mismatches;
        }
        if (depth > 1) mismatches += compareMovedIntoCheck(pos, depth - 1, checks);
        unmakeMove(pos, moves[i], undo);
    }
    return mismatches;
}

TEST(Checks, MovedIntoCheckAgreesWithTheFullTest) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "4k3/8/8/1K1Pp2r/8/8/8/8 w - e6 0 2",
        "3k4/8/8/8/3K4/8/3R4/3Q4 w - - 0 1",
    };
    for (const char* fen : fens) {
        Position pos = loadFen(fen);
        int32_t checks = 0;
        EXPECT_EQ(compareMovedIntoCheck(pos, 3, checks), 0) << fen;
        EXPECT_GT(checks, 0) << fen;
    }
}

}  // namespace
}  // namespace quendrel
