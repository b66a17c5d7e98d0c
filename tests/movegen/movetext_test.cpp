// Coordinate move text both ways: what the engine writes, what it accepts,
// and the texts it refuses because they name no legal move.

#include "movegen/movetext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "board/makemove.h"
#include "movegen/legal.h"
#include "movegen/movegen_helpers.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::loadFen;
using testing::squareNamed;

Move code(const char* from, const char* to, MoveKind kind = Normal, int32_t index = 0) {
    return makeMoveCode(squareNamed(from), squareNamed(to), kind, index);
}

TEST(MoveText, Writing) {
    const struct {
        Move move;
        const char* text;
    } cases[] = {
        {code("e2", "e4"), "e2e4"},
        {code("e1", "g1", Castling), "e1g1"},
        {code("e5", "d6", EnPassant), "e5d6"},
        {code("e7", "e8", Promotion, 0), "e7e8n"},
        {code("e7", "e8", Promotion, 1), "e7e8b"},
        {code("e7", "e8", Promotion, 2), "e7e8r"},
        {code("e7", "e8", Promotion, 3), "e7e8q"},
        {NoMove, "0000"},
        {code("h8", "a1"), "h8a1"},
    };
    for (const auto& c : cases) EXPECT_EQ(moveToText(c.move), c.text);
}

struct ReadCase {
    const char* fen;
    const char* text;
    Move expected;
};

TEST(MoveText, Reading) {
    const char* promotion = "k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const ReadCase cases[] = {
        {StartFen, "e2e4", code("e2", "e4")},
        {StartFen, "g1f3", code("g1", "f3")},
        {promotion, "e7e8q", code("e7", "e8", Promotion, 3)},
        {promotion, "e7e8Q", code("e7", "e8", Promotion, 3)},
        {promotion, "e7e8n", code("e7", "e8", Promotion, 0)},
        {promotion, "e7e8B", code("e7", "e8", Promotion, 1)},
        {promotion, "e7e8r", code("e7", "e8", Promotion, 2)},
        {promotion, "e7e8", code("e7", "e8", Promotion, 3)},  // four letters: the queen
        {promotion, "e7d8r", code("e7", "d8", Promotion, 2)},
        {promotion, "e7d8", code("e7", "d8", Promotion, 3)},
        {EnPassantD6Fen, "e5d6", code("e5", "d6", EnPassant)},
        {CastlingBlackFen, "e8c8", 0x2EBC},
        {StartFen, "e2e4xy", code("e2", "e4")},  // characters after a fifth are not read
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(textToMove(loadFen(c.fen), c.text), c.expected) << c.fen << " " << c.text;
    }
}

TEST(MoveText, RefusesTextsThatNameNoLegalMove) {
    const char* promotion = "k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1";
    const ReadCase cases[] = {
        {StartFen, "", NoMove},
        {StartFen, "e2", NoMove},
        {StartFen, "e2e", NoMove},
        {StartFen, "e2e5", NoMove},   // not a legal move
        {StartFen, "e7e5", NoMove},   // the other side's move
        {StartFen, "e1g1", NoMove},   // castling through pieces
        {StartFen, "i2e4", NoMove},   // bad file
        {StartFen, "e0e4", NoMove},   // bad rank
        {StartFen, "e2e9", NoMove},
        {StartFen, "E2E4", NoMove},   // squares are lower case
        {StartFen, "e2e4q", NoMove},  // a promotion letter on a non-promotion
        {promotion, "e7e8k", NoMove},
        {promotion, "e7e8x", NoMove},
        {promotion, "e7f8q", NoMove},  // diagonal onto an empty square
        {promotion, "e7e6", NoMove},   // backwards
        {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", "e1g1", NoMove},  // castling out of check
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(textToMove(loadFen(c.fen), c.text), c.expected) << c.fen << " '" << c.text << "'";
    }
}

TEST(MoveText, CastlingAfterAnOpeningGetsTheCastlingCode) {
    Position pos = loadFen(StartFen);
    for (const char* text : {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}) {
        const Move m = textToMove(pos, text);
        ASSERT_NE(m, NoMove) << text;
        UndoRecord undo;
        ASSERT_TRUE(makeMove(pos, m, undo));
    }
    EXPECT_EQ(textToMove(pos, "e1g1"), 0x2184);
}

TEST(MoveText, LeavesThePositionUntouched) {
    Position pos = loadFen(KiwipeteFen);
    const Position before = pos;
    textToMove(pos, "e1g1");
    EXPECT_EQ(pos.hashKey, before.hashKey);
    for (int32_t i = 0; i < RepetitionSlots; ++i) {
        ASSERT_EQ(pos.repetitions.repKey[i], before.repetitions.repKey[i]);
        ASSERT_EQ(pos.repetitions.repCount[i], before.repetitions.repCount[i]);
    }
}

// Castling is read as the king's two-square move or as the king taking its
// rook under the standard rules, only as the king taking its rook under
// Chess960 rules, and written the rules' way.
TEST(MoveText, CastlingTextUnderEitherRules) {
    const struct {
        const char* fen;
        bool chess960;
        const char* text;
        const char* written;  // nullptr: refused
    } cases[] = {
        {KiwipeteFen, false, "e1g1", "e1g1"},
        {KiwipeteFen, false, "e1h1", "e1g1"},
        {KiwipeteFen, false, "e1a1", "e1c1"},
        {KiwipeteFen, true, "e1h1", "e1h1"},
        {KiwipeteFen, true, "e1a1", "e1a1"},
        {KiwipeteFen, true, "e1g1", nullptr},  // no two-square king move under Chess960 rules
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", true, "g1h1", "g1h1"},  // the king stays on g1
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", true, "g1b1", "g1b1"},
        {"rk5r/8/8/8/8/8/8/RK5R b AHah - 0 1", true, "b8a8", "b8a8"},
        {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", false, "e1h1", nullptr},  // out of check
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", false, "e1h1", nullptr},   // no right
        {Chess960PerftFen, true, "g1h1", nullptr},
    };
    for (const auto& c : cases) {
        const Move m = textToMove(loadFen(c.fen, c.chess960), c.text);
        if (c.written == nullptr) {
            EXPECT_EQ(m, NoMove) << c.fen << " " << c.text;
            continue;
        }
        EXPECT_EQ(moveKind(m), Castling) << c.fen << " " << c.text;
        EXPECT_EQ(moveToText(m), c.written) << c.fen << " " << c.text;
    }
}

TEST(MoveText, EveryLegalMoveSurvivesTheRoundTrip) {
    const char* fens[] = {
        StartFen,
        KiwipeteFen,
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
        "4k3/8/8/8/8/8/1p4p1/R3K2R b KQ - 0 1",
        "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
        "2rk3r/8/8/8/8/8/8/2RK3R b CHch - 0 1",
    };
    Position scratch;
    for (const char* fen : fens) {
        Position pos = loadFen(fen, needsChess960Rules(fen, scratch));
        Move legal[MaxMoves];
        const int32_t n = generateLegalMoves(pos, legal);
        for (int32_t i = 0; i < n; ++i) {
            std::string text = moveToText(legal[i]);
            EXPECT_EQ(textToMove(pos, text), legal[i]) << fen << " " << text;
            for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(textToMove(pos, text), legal[i]) << fen << " " << text;
        }
    }
}

}  // namespace
}  // namespace quendrel
