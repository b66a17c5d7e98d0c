// Making and taking back every move of rich positions, two plies deep:
// every field comes back (piece lists as sets, since a captured piece
// returns at the end of its list), and after each make the incremental keys
// and sums equal their from-scratch values.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "movegen_helpers.h"

namespace quendrel {
namespace {

using testing::loadFen;

std::vector<int32_t> listAsSet(const Position& pos, PieceCode code) {
    std::vector<int32_t> squares(pos.pieceList[code], pos.pieceList[code] + pos.pieceCount[code]);
    std::sort(squares.begin(), squares.end());
    return squares;
}

// The first difference between two positions, ignoring what the record may
// leave stale: list order, list entries beyond the counts, listIndex of empty
// squares, and keys in repetition slots whose count is 0.
std::string difference(const Position& a, const Position& b) {
    for (int32_t c = 0; c < 2; ++c) {
        if (a.byColour[c] != b.byColour[c]) return "byColour[" + std::to_string(c) + "]";
    }
    for (int32_t t = 0; t < 8; ++t) {
        if (a.byType[t] != b.byType[t]) return "byType[" + std::to_string(t) + "]";
    }
    for (Square s = 0; s < 64; ++s) {
        if (a.board[s] != b.board[s]) return "board[" + std::to_string(s) + "]";
        if (a.board[s] != NoPiece && a.pieceList[a.board[s]][a.listIndex[s]] != s) {
            return "listIndex[" + std::to_string(s) + "] does not point back";
        }
    }
    for (PieceCode p = 0; p < 16; ++p) {
        if (a.pieceCount[p] != b.pieceCount[p]) return "pieceCount[" + std::to_string(p) + "]";
        if (listAsSet(a, p) != listAsSet(b, p)) return "pieceList[" + std::to_string(p) + "]";
    }
    if (a.sideToMove != b.sideToMove) return "sideToMove";
    if (a.epSquare != b.epSquare) return "epSquare";
    if (a.kingSquare[White] != b.kingSquare[White] || a.kingSquare[Black] != b.kingSquare[Black]) {
        return "kingSquare";
    }
    if (a.castleRights != b.castleRights) return "castleRights";
    if (a.hashKey != b.hashKey) return "hashKey";
    if (a.pawnKey != b.pawnKey) return "pawnKey";
    if (a.openingScore != b.openingScore) return "openingScore";
    if (a.endgameScore != b.endgameScore) return "endgameScore";
    for (int32_t i = 0; i < RepetitionSlots; ++i) {
        if (a.repetitions.repCount[i] != b.repetitions.repCount[i]) return "repCount[" + std::to_string(i) + "]";
        if (a.repetitions.repCount[i] != 0 && a.repetitions.repKey[i] != b.repetitions.repKey[i]) {
            return "repKey[" + std::to_string(i) + "]";
        }
    }
    return "";
}

// Every pseudo-legal move, also those that leave the own king attacked:
// the searches make and take back those too.
void roundTrips(Position& pos, int32_t plies, const std::string& line) {
    ScoredMove list[MaxMoves];
    int32_t n = generateCaptures(pos, list, pos.byColour[pos.sideToMove ^ 1]);
    n += generateQuiets(pos, list + n);
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        const std::string here = line + " " + moveToText(m);
        const Position before = pos;
        UndoRecord undo;
        if (!makeMove(pos, m, undo)) {
            ASSERT_EQ(difference(pos, before), "") << here << " (refused castling)";
            continue;
        }
        ASSERT_EQ(checkConsistency(pos), "") << here;
        ASSERT_TRUE(isRepeated(pos, before.hashKey)) << here;
        if (plies > 1) roundTrips(pos, plies - 1, here);
        if (::testing::Test::HasFatalFailure()) return;
        unmakeMove(pos, m, undo);
        ASSERT_EQ(difference(pos, before), "") << here;
    }
}

TEST(MakeUnmake, EveryMoveTwoPliesDeepRestoresThePosition) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
        "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
        "4k3/8/8/8/8/8/1p4p1/R3K2R b KQ - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        Position pos = loadFen(fen);
        roundTrips(pos, 2, fen);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace quendrel
