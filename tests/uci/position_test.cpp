#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "command_fixture.h"
#include "movegen/legal.h"
#include "movegen/movetext.h"
#include "search/aged_store.h"

namespace quendrel {
namespace {

using PositionCommand = CommandTest;

// FEN of the start position after the given moves, as the board module
// writes it.
std::string fenAfter(const std::vector<const char*>& moves) {
    auto scratch = std::make_unique<Worker>();
    setStartPosition(scratch->position);
    for (const char* text : moves) {
        UndoRecord undo;
        const Move m = textToMove(scratch->position, text);
        EXPECT_NE(m, NoMove) << text;
        EXPECT_TRUE(makeMove(scratch->position, m, undo)) << text;
    }
    return toFen(scratch->position);
}

const std::string KnightsShuffle = " g1f3 g8f6 f3g1 f6g8";

TEST_F(PositionCommand, NewGameRuleClearsTheTable) {
    constexpr uint64_t Key = 0x9e3779b97f4a7c15ULL;
    constexpr uint8_t Age = 5;
    struct Case {
        std::string line;
        bool cleared;
    };
    const Case cases[] = {
        {"position startpos moves", true},
        {"position startpos moves e2e4", true},
        {"position startpos moves e2e4 e7e5", true},
        {"position startpos moves e2e4 x", true},
        {"position startpos moves e2e4 e7e5 g1f3", false},
        {"position startpos", false},
        {std::string("position fen ") + StartFen + " moves e2e4", false},
        {std::string("position fen ") + StartFen, false},
        {"position startpos junk", false},
    };
    for (const auto& c : cases) {
        storeAged(engine->table, Key, 0, NoMove, 3, Exact, Age);
        run(c.line);
        HashEntry found;
        EXPECT_EQ(!probeHash(engine->table, Key, found), c.cleared) << c.line;
        EXPECT_EQ(engine->table.age, c.cleared ? 0 : Age) << c.line;
    }
}

TEST_F(PositionCommand, LongShufflingGameStillSeesRepetitions) {
    // 1024 cycles of four plies: every position of the cycle occurs 1024
    // times, which a table that kept every occurrence would overflow (and an
    // 8-bit count would wrap to zero).
    std::string line = "position startpos moves";
    for (int i = 0; i < 1024; ++i) line += KnightsShuffle;
    run(line);
    EXPECT_EQ(fen(), fenAfter({}));
    EXPECT_TRUE(isRepeated(engine->position, engine->position.hashKey));

    run(line + " g1f3");
    EXPECT_TRUE(isRepeated(engine->position, engine->position.hashKey));

    // A pawn move: nothing before it can come back.
    run("position startpos");
    const uint64_t startKey = engine->position.hashKey;
    EXPECT_FALSE(isRepeated(engine->position, startKey));
    run(line + " e2e4");
    EXPECT_FALSE(isRepeated(engine->position, engine->position.hashKey));
    EXPECT_FALSE(isRepeated(engine->position, startKey));

    // After the pawn moves, the shuffle repeats the positions after them.
    run(line + " e2e4 e7e5" + KnightsShuffle + KnightsShuffle);
    EXPECT_TRUE(isRepeated(engine->position, engine->position.hashKey));
    run(line + " e2e4 e7e5" + KnightsShuffle + KnightsShuffle + " e1e2");
    EXPECT_FALSE(isRepeated(engine->position, engine->position.hashKey));
}

// Kings and rooks wander without captures or checks for thousands of plies,
// passing through far more distinct positions than the repetition table has
// slots.
TEST_F(PositionCommand, LongWanderingGameKeepsTheRecentHistory) {
    const std::string start = "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    auto walk = std::make_unique<Worker>();
    ASSERT_TRUE(parseFen(walk->position, start).ok);
    std::vector<uint64_t> keysBefore;
    std::string line = "position fen " + start + " moves";
    uint64_t seed = 12345;
    for (int ply = 0; ply < 4000; ++ply) {
        Move moves[MaxMoves];
        const int32_t n = generateLegalMoves(walk->position, moves);
        Move quiet[MaxMoves];
        int32_t quietCount = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (walk->position.board[moveTo(moves[i])] != NoPiece) continue;
            UndoRecord undo;
            ASSERT_TRUE(makeMove(walk->position, moves[i], undo));
            const bool check = isInCheck(walk->position, walk->position.sideToMove);
            unmakeMove(walk->position, moves[i], undo);
            if (!check) quiet[quietCount++] = moves[i];
        }
        ASSERT_GT(quietCount, 0);
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const Move m = quiet[(seed >> 33) % static_cast<uint64_t>(quietCount)];
        keysBefore.push_back(walk->position.hashKey);
        line += ' ';
        line += moveToText(m);
        UndoRecord undo;
        ASSERT_TRUE(makeMove(walk->position, m, undo));
    }
    run(line);
    ASSERT_EQ(fen(), toFen(walk->position));
    // Positions among the last 700 are remembered; older ones are too far
    // back for any real game and are dropped.
    for (size_t i = 0; i < keysBefore.size(); ++i) {
        const bool recent = i + MaxHistoryKeys >= keysBefore.size();
        bool alsoRecent = false;
        for (size_t j = keysBefore.size() - MaxHistoryKeys; j < keysBefore.size(); ++j) {
            alsoRecent |= keysBefore[j] == keysBefore[i];
        }
        EXPECT_EQ(isRepeated(engine->position, keysBefore[i]), recent || alsoRecent) << "ply " << i;
    }
}

}  // namespace
}  // namespace quendrel
