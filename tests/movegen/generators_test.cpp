// Generation order of the pseudo-legal generators, and the
// screen for table moves, which must accept exactly the generated moves.

#include "movegen/generators.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "movegen_helpers.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::loadFen;
using testing::squareNamed;
using testing::texts;

// Gives the captures as coordinate text in generation order. The text shows squares and promotion
// piece but not the kind of move, so an en passant reads like any pawn capture; a test that cares
// about the kind must look at the move itself.
std::vector<std::string> captures(const Position& pos, Bitboard targets) {
    ScoredMove list[MaxMoves];
    return texts(list, generateCaptures(pos, list, targets));
}

// Flipping the lowest bit turns one colour into the other, so this holds only while White and
// Black are 0 and 1.
Bitboard enemies(const Position& pos) { return pos.byColour[pos.sideToMove ^ 1]; }

// Single pushes of all pawns come first, then the double steps, then the knights: 8 + 8 + 4 = 20
// moves. Black's list is White's with the ranks flipped and the files kept, so a2a3 answers to
// a7a6 and both sides run from the a-file to the h-file.
TEST(Generators, StartPositionOrder) {
    for (const Colour side : {White, Black}) {
        Position pos = loadFen(side == White ? StartFen
                                             : "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
        EXPECT_TRUE(captures(pos, enemies(pos)).empty());
        ScoredMove list[MaxMoves];
        const int32_t n = generateQuiets(pos, list);
        const std::vector<std::string> expected =
            side == White ? std::vector<std::string>{"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3",
                                                     "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
                                                     "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"}
                          : std::vector<std::string>{"a7a6", "b7b6", "c7c6", "d7d6", "e7e6", "f7f6", "g7g6",
                                                     "h7h6", "a7a5", "b7b5", "c7c5", "d7d5", "e7e5", "f7f5",
                                                     "g7g5", "h7h5", "b8a6", "b8c6", "g8f6", "g8h6"};
        EXPECT_EQ(texts(list, n), expected);
    }
}

struct CaptureCase {
    const char* name;
    const char* fen;
    std::vector<std::string> expected;  // generateCaptures with every enemy piece as target
};

TEST(Generators, CaptureOrderAndKeys) {
    // Both colours start with the capture that changes the square number by 9, counting a1 as 0:
    // White's d4e5 goes from 27 to 36, Black's d5c4 from 35 to 26. The step of 7 follows. A queen
    // promotion by push counts as a capture here and closes the list, after plain captures such as
    // a4b5.
    const CaptureCase cases[] = {
        {"promotion by capture gives four entries, then the queen push",
         "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         {"b7a8q", "b7a8r", "b7a8b", "b7a8n", "b7b8q"}},
        {"black mirror: towards the a-file first, keys 16V-9",
         "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1",
         {"b2a1q", "b2a1r", "b2a1b", "b2a1n", "b2b1q"}},
        {"white captures towards the h-file before the a-file",
         "4k3/8/8/2n1r3/3P4/8/8/4K3 w - - 0 1",
         {"d4e5", "d4c5"}},
        {"black captures towards the a-file before the h-file",
         "4k3/8/8/3p4/2R1N3/8/8/4K3 b - - 0 1",
         {"d5c4", "d5e4"}},
        {"promotions of one direction come before its plain captures",
         "4k2r/6P1/8/1p6/P7/8/8/4K3 w - - 0 1",
         {"g7h8q", "g7h8r", "g7h8b", "g7h8n", "a4b5", "g7g8q"}},
        {"two pawns take en passant, lower square first",
         "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1",
         {"c5d6", "e5d6"}},
        {"black en passant is keyed 7", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", {"e4d3"}},
    };
    for (const CaptureCase& c : cases) {
        Position pos = loadFen(c.fen);
        EXPECT_EQ(captures(pos, enemies(pos)), c.expected) << c.name;
    }
}

TEST(Generators, PieceCapturesFollowTypeOrder) {
    // White: knight b4, bishop c3, rook a2, queen d1, king e1 each with a
    // capture; black: queen d5, knight d4, rook d2, pawn a6.
    Position pos = loadFen("4k3/8/p7/3q4/1N1n4/2B5/R2r4/3QK3 w - - 0 1");
    // Pieces go knight, bishop, rook, queen, king, and one piece's targets go up by square number:
    // b4d5 lands on 35 and so precedes b4a6, which lands on 40.
    const std::vector<std::string> expected = {
        "b4d5", "b4a6", "c3d2", "c3d4", "a2d2", "a2a6", "d1d2", "e1d2",
    };
    EXPECT_EQ(captures(pos, enemies(pos)), expected);
    // Black's keys: 16V - A with white codes as victims.
    Position black = loadFen("4k3/8/8/8/8/8/8/r2QK2b b - - 0 1");
    EXPECT_EQ(captures(black, enemies(black)), (std::vector<std::string>{"a1d1"}));
}

TEST(Generators, TargetsLimitCapturesButNotEnPassantOrQueenPushes) {
    // Both moves end on an empty square, d6 and b8, so a mask made of enemy pieces could not name
    // either. That is why they have to come out even with an empty mask, the en passant ahead of
    // the queen push.
    Position pos = loadFen("4k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(captures(pos, 0), (std::vector<std::string>{"e5d6", "b7b8q"}));
    ScoredMove list[MaxMoves];
    ASSERT_EQ(generateCaptures(pos, list, 0), 2);
    EXPECT_EQ(moveKind(list[0].move), EnPassant);
    EXPECT_EQ(moveKind(list[1].move), Promotion);
    EXPECT_EQ(promotionType(list[1].move), Queen);
    // This call writes from the start of the same list again, so the checks on its two entries
    // have to come before it.
    EXPECT_EQ(enPassantCaptures(pos, list, White), 1);
    EXPECT_EQ(enPassantCaptures(pos, list, Black), 0);

    // A target mask of one square keeps piece captures to that square.
    Position kiwi = loadFen(KiwipeteFen);
    const int32_t n = generateCaptures(kiwi, list, Bitboard{1} << squareNamed("f7"));
    EXPECT_EQ(texts(list, n), (std::vector<std::string>{"e5f7"}));
}

TEST(Generators, PushOrderPromotionsSinglesDoubles) {
    // The queen promotion b7b8q is absent on purpose: generateCaptures lists it, and giving it
    // here too would offer the move twice. The other three promotions belong to the pushes and
    // lead them, ahead of single and double steps.
    Position pos = loadFen("4k3/1P6/8/8/8/8/P7/7K w - - 0 1");
    ScoredMove list[MaxMoves];
    const int32_t n = whitePawnPushes(pos, list, ~Bitboard{0});
    EXPECT_EQ(texts(list, n), (std::vector<std::string>{"b7b8r", "b7b8b", "b7b8n", "a2a3", "a2a4"}));
    // Only the final square of a double step is tested against the targets.
    const int32_t doubles = whitePawnPushes(pos, list, Bitboard{1} << squareNamed("a4"));
    EXPECT_EQ(texts(list, doubles), (std::vector<std::string>{"a2a4"}));
    Position black = loadFen("7k/p7/8/8/8/8/1p6/4K3 b - - 0 1");
    const int32_t m = blackPawnPushes(black, list, ~Bitboard{0});
    EXPECT_EQ(texts(list, m), (std::vector<std::string>{"b2b1r", "b2b1b", "b2b1n", "a7a6", "a7a5"}));
}

TEST(Generators, BlockedPawnsHaveNoMoves) {
    const char* fens[] = {
        "1n2k3/1P6/8/8/8/8/8/4K3 w - - 0 1",  // b8 taken, nothing to capture
        "1N2k3/1P6/8/8/8/8/8/4K3 w - - 0 1",  // b8 own piece
        "4k3/8/8/8/8/p7/P7/4K3 w - - 0 1",    // a3 blocks both steps
        "4k3/8/8/8/p7/8/P7/4K3 w - - 0 1",    // a4 blocks the double step only
    };
    // These squares and the counts below are matched to the positions by index, so a new position
    // needs an entry in each array and a higher loop bound.
    const Square pawnSquares[] = {squareNamed("b7"), squareNamed("b7"), squareNamed("a2"), squareNamed("a2")};
    const int32_t expectedMoves[] = {0, 0, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
        Position pos = loadFen(fens[i]);
        ScoredMove list[MaxMoves];
        int32_t n = generateCaptures(pos, list, enemies(pos));
        // Appended behind the captures, so that a pawn move from either generator is counted.
        n += generateQuiets(pos, list + n);
        int32_t fromPawn = 0;
        // The kings can move in these positions too, so only moves that start on the row's pawn
        // square count. In the last row a2a3 remains, which gives 1.
        for (int32_t j = 0; j < n; ++j) fromPawn += moveFrom(list[j].move) == pawnSquares[i];
        EXPECT_EQ(fromPawn, expectedMoves[i]) << fens[i];
    }
}

struct CastlingCase {
    const char* fen;
    std::vector<std::string> expected;
};

TEST(Generators, CastlingLooksAtRightsAndEmptySquaresOnly) {
    // Castling is generated from the right and the empty squares between king and rook. The knight
    // on b1 therefore stops e1c1, although the king would not cross that square. Attacked squares
    // are left to makeMove.
    const CastlingCase cases[] = {
        {"4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", {"e1g1"}},            // f1 attacked: still generated
        {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", {"e1c1"}},           // bishop on f1
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", {"e1g1"}},           // knight on b1
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {}},                   // no rights
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", {"e8g8", "e8c8"}},    // king side first
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", {"e1g1"}},          // black's right is not white's
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}},
    };
    for (const CastlingCase& c : cases) {
        Position pos = loadFen(c.fen);
        // Two entries are enough, since a side has at most one castling move on each wing.
        ScoredMove list[2];
        const int32_t n = castlingMoves(pos, list, pos.sideToMove);
        EXPECT_EQ(texts(list, n), c.expected) << c.fen;
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(moveKind(list[i].move), Castling);
        }
    }
    Position black = loadFen("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
    ScoredMove list[2];
    ASSERT_EQ(castlingMoves(black, list, Black), 2);
    // The low six bits hold the from square and the next six the to square: e8 is 60 and g8 is 62,
    // so 62 * 64 + 60 = 0xFBC. The 2 in the top four bits marks castling. With c8, which is 58,
    // the same sum gives 0xEBC.
    EXPECT_EQ(list[0].move, 0x2FBC);
    EXPECT_EQ(list[1].move, 0x2EBC);
}

TEST(Generators, CastlingThroughAttackedSquareIsRefusedByMakeMove) {
    Position pos = loadFen("4k3/8/8/8/2b5/8/8/4K2R w K - 0 1");
    const uint64_t key = pos.hashKey;
    UndoRecord undo;
    // The bishop on c4 covers f1, which the king has to cross. When makeMove answers false it has
    // already left the position as it was, as the key and the consistency check confirm, so a
    // caller must not unmake a refused move.
    EXPECT_FALSE(makeMove(pos, makeMoveCode(squareNamed("e1"), squareNamed("g1"), Castling), undo));
    EXPECT_EQ(pos.hashKey, key);
    EXPECT_EQ(checkConsistency(pos), "");
}

// Every generated move exactly once, and the screen accepts exactly these.
const char* const ScreenPositions[] = {
    StartFen,
    KiwipeteFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3 0 1",
    PromotionsFen,
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    CheckAndPinFen,
    RookPawnsFen,
    "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
    DoubleCheckEnPassantFen,
    "r6K/1PP5/8/8/8/8/8/k7 w - - 0 1",
    "4k3/8/8/8/8/8/1p4p1/R3K2R b KQ - 0 1",
};

// The two generators share out the moves between them, queen pushes on one side and the other push
// promotions on the other, so a move claimed by both would show up here. Inserting into the set
// reports false for a code already seen.
TEST(Generators, CapturesAndQuietsHoldEveryMoveOnce) {
    for (const char* fen : ScreenPositions) {
        Position pos = loadFen(fen);
        ScoredMove list[MaxMoves];
        int32_t n = generateCaptures(pos, list, enemies(pos));
        n += generateQuiets(pos, list + n);
        std::set<Move> seen;
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_TRUE(seen.insert(list[i].move).second) << fen << ": " << moveToText(list[i].move) << " twice";
        }
    }
}

TEST(Generators, PseudoLegalScreenMatchesGeneratedSetForEveryCode) {
    for (const char* fen : ScreenPositions) {
        Position pos = loadFen(fen);
        ScoredMove list[MaxMoves];
        int32_t n = generateCaptures(pos, list, enemies(pos));
        n += generateQuiets(pos, list + n);
        // The reference set is pseudo-legal: it may hold moves that expose the king or castle
        // through an attacked square. Acceptance by the screen therefore does not make a move
        // legal.
        std::set<Move> generated;
        for (int32_t i = 0; i < n; ++i) generated.insert(list[i].move);
        int32_t mismatches = 0;
        // The counter is wider than a move because a 16-bit one would wrap from 0xFFFF to 0 and
        // the loop would not end. All 65,536 codes are tried, including those no generator would
        // build.
        for (uint32_t code = 0; code <= 0xFFFF; ++code) {
            const Move m = static_cast<Move>(code);
            const bool expected = generated.count(m) != 0;
            // The count goes up only when the answers differ, since && stops before it otherwise.
            // The first five differences of a position are printed, while the total still decides
            // the check after the loop.
            if (isPseudoLegal(pos, m) != expected && ++mismatches <= 5) {
                ADD_FAILURE() << fen << ": code 0x" << std::hex << code << " (" << moveToText(m)
                              << ") screen says " << !expected;
            }
        }
        EXPECT_EQ(mismatches, 0) << fen;
    }
}

}  // namespace
}  // namespace quendrel
