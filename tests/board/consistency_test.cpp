/*
 * Damages a valid position in one way at a time and expects checkConsistency to return a non-empty
 * message, while the undamaged position must give an empty one. The other two tests mark the
 * limits of that contract: differences that make/unmake may leave behind must not be reported, and
 * a message must name the field at fault. Every test starts from the same loaded FEN and works on
 * its own Position, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "board/board_test_helpers.h"
#include "board/position.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing_support::loadFen;

// Each corruption breaks one invariant; the check must notice every one.
TEST(CheckConsistency, FindsEveryKindOfCorruption) {
    // Square 27 is d4, empty in this position, and square 0 is a1 with a white rook, so the edits
    // contradict what is there. En-passant square 20 is e3, which only a white double step can
    // leave, yet White is to move here. Count 40, list entry 99 and king square 64 demand a range
    // check before the value serves as an index.
    const struct {
        const char* name;
        std::function<void(Position&)> corrupt;
    } cases[] = {
        {"board entry without bitboards", [](Position& p) { p.board[27] = makePiece(White, Knight); }},
        {"bitboard bit without board entry", [](Position& p) { p.byColour[White] |= 1ULL << 27; }},
        {"type set without colour set", [](Position& p) { p.byType[Rook] |= 1ULL << 27; }},
        {"piece in both colour sets", [](Position& p) { p.byColour[Black] |= 1ULL << 0; }},
        {"entry 0 of byType used", [](Position& p) { p.byType[0] = 1ULL << 27; }},
        {"entry 7 of byType used", [](Position& p) { p.byType[7] = 1ULL << 27; }},
        {"invalid code on the board", [](Position& p) { p.board[0] = 7; }},
        {"wrong count", [](Position& p) { p.pieceCount[makePiece(White, Pawn)] = 7; }},
        {"count out of range", [](Position& p) { p.pieceCount[makePiece(White, Pawn)] = 40; }},
        {"list names the wrong square", [](Position& p) { p.pieceList[makePiece(White, Pawn)][0] = 27; }},
        {"list index off", [](Position& p) { p.listIndex[8] = 3; }},
        {"list entry off the board", [](Position& p) { p.pieceList[makePiece(White, Pawn)][0] = 99; }},
        {"king square wrong", [](Position& p) { p.kingSquare[Black] = 59; }},
        {"king square off the board", [](Position& p) { p.kingSquare[White] = 64; }},
        {"hash key wrong", [](Position& p) { p.hashKey ^= 1; }},
        {"pawn key wrong", [](Position& p) { p.pawnKey ^= 1; }},
        {"opening sum wrong", [](Position& p) { p.openingScore += 1; }},
        {"endgame sum wrong", [](Position& p) { p.endgameScore -= 1; }},
        {"side to move out of range", [](Position& p) { p.sideToMove = 2; }},
        {"castling rights out of range", [](Position& p) { p.castleRights = 16; }},
        {"en-passant square out of range", [](Position& p) { p.epSquare = 65; }},
        {"en-passant square on an impossible rank", [](Position& p) { p.epSquare = 20; }},
        {"side changed without the key", [](Position& p) { p.sideToMove ^= 1; }},
        {"rights changed without the key", [](Position& p) { p.castleRights = 3; }},
    };
    const Position good = loadFen(KiwipeteFen);
    // Without a clean start every case below would pass whatever its corruption did, so the test
    // stops here if this fails.
    ASSERT_EQ(checkConsistency(good), "");
    for (const auto& c : cases) {
        Position pos = good;
        c.corrupt(pos);
        EXPECT_NE(checkConsistency(pos), "") << c.name;
    }
}

TEST(CheckConsistency, ListOrderIsFree) {
    Position pos = loadFen(KiwipeteFen);
    const PieceCode pawn = makePiece(White, Pawn);
    // After the swap listIndex must follow, because pieceList[pawn][listIndex[s]] has to give back
    // s for each pawn square s.
    std::swap(pos.pieceList[pawn][0], pos.pieceList[pawn][1]);
    pos.listIndex[pos.pieceList[pawn][0]] = 0;
    pos.listIndex[pos.pieceList[pawn][1]] = 1;
    pos.pieceList[pawn][pos.pieceCount[pawn]] = 5;  // stale entries beyond the count
    pos.listIndex[27] = 11;                         // stale index of an empty square
    EXPECT_EQ(checkConsistency(pos), "");
}

TEST(CheckConsistency, MessagesSayWhatIsWrong) {
    Position pos = loadFen(KiwipeteFen);
    // Flipping one bit of the key leaves boards, lists and sums intact, so hashKey is the only
    // field the message can blame.
    pos.hashKey ^= 1;
    EXPECT_NE(checkConsistency(pos).find("hashKey"), std::string::npos);
}

}  // namespace
}  // namespace quendrel
