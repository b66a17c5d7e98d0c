// With the tables set, the engine plays both sides of endings at "go nodes
// 10000": from won positions the winner mates within the fifty-move rule,
// from drawn ones nobody loses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "lib/referee.h"
#include "lib/uci_process.h"
#include "movegen/legal.h"
#include "tablebase/syzygy_folder.h"

namespace quendrel::tooling {
namespace {

constexpr int64_t AnswerMs = 10000;
constexpr int32_t PlyCap = 400;

enum class Ending { Mate, FiftyMoves, Repetition, Stalemate, Cap, Fault };

struct Game {
    Ending ending = Ending::Cap;
    Colour mated = White;
    std::vector<std::string> moves;
};

std::string describe(const std::string& fen, const Game& g) {
    std::string text = fen + " moves";
    for (const std::string& m : g.moves) text += " " + m;
    return text;
}

// The engine plays both sides from fen; the game ends by the rules (mate,
// stalemate, fifty moves, threefold repetition) or at the cap.
Game playOut(UciProcess& engine, const std::string& fen) {
    Game g;
    Position pos;
    parseFen(pos, fen);
    std::vector<uint64_t> keys{pos.hashKey};
    int32_t clock = 0;
    engine.send("ucinewgame");
    for (int32_t ply = 0; ply < PlyCap; ++ply) {
        Move legal[MaxMoves];
        if (generateLegalMoves(pos, legal) == 0) {
            g.ending = isInCheck(pos, pos.sideToMove) ? Ending::Mate : Ending::Stalemate;
            g.mated = pos.sideToMove;
            return g;
        }
        if (clock >= 100) return g.ending = Ending::FiftyMoves, g;
        if (std::count(keys.begin(), keys.end(), pos.hashKey) >= 3) return g.ending = Ending::Repetition, g;
        std::string command = "position fen " + fen;
        if (!g.moves.empty()) command += " moves";
        for (const std::string& m : g.moves) command += " " + m;
        engine.send(command);
        engine.send("go nodes 10000");
        const auto answer = engine.waitFor("bestmove", AnswerMs);
        if (!answer) return g.ending = Ending::Fault, g;
        const std::string text = answer->substr(9, answer->find(' ', 9) - 9);
        const Move m = legalMoveFromText(pos, text);
        if (m == NoMove) return g.ending = Ending::Fault, g;
        const bool zeroing = pos.board[moveTo(m)] != NoPiece || typeOf(pos.board[moveFrom(m)]) == Pawn ||
                             moveKind(m) == EnPassant;
        UndoRecord undo;
        makeMove(pos, m, undo);
        clearRepetitions(pos);
        clock = zeroing ? 0 : clock + 1;
        if (zeroing) keys.clear();
        keys.push_back(pos.hashKey);
        g.moves.push_back(text);
    }
    return g;
}

struct Start {
    const char* fen;
    int32_t winner;  // White, Black, or -1 for a draw
};

constexpr Start Starts[] = {
    {"2B5/3N4/8/8/8/2k4K/8/8 w - - 0 1", White},      // KBNvK, 29 moves from the zeroing mate
    {"8/8/5k2/6r1/8/8/7Q/4K3 w - - 0 1", White},      // KQvKR
    {"r7/4K3/8/1R2R3/5k2/8/8/8 w - - 0 1", White},    // KRRvKR
    {"2R5/8/8/1p3K2/4r3/8/8/5k2 b - - 0 1", Black},   // KRPvKR, the pawn's side
    {"k7/8/1R6/6K1/2r5/8/8/8 b - - 0 1", -1},         // KRvKR
    {"R2k1B2/8/8/K7/4r3/8/8/8 b - - 0 1", -1},        // KRBvKR
    {"8/p7/6R1/4r3/2K5/8/4k3/8 b - - 0 1", -1},       // KRPvKR
};

TEST(TablebaseSelfPlay, WonEndingsAreMatedAndDrawnOnesHeld) {
    const std::string folder = testing::syzygyFolder();
    if (folder.empty()) GTEST_SKIP() << testing::NoTablesMessage;
    ensureEngineTables();
    UciProcess engine(std::vector<std::string>{QUENDREL_BINARY});
    std::string error;
    ASSERT_TRUE(startUciSession(engine, {"Hash=16", "SyzygyPath=" + folder}, AnswerMs, &error)) << error;
    for (const Start& s : Starts) {
        const Game g = playOut(engine, s.fen);
        ASSERT_NE(g.ending, Ending::Fault) << describe(s.fen, g);
        // The length of each game, in the test's XML report.
        const char* endings[] = {"mate", "fifty moves", "repetition", "stalemate", "cap", "fault"};
        ::testing::Test::RecordProperty(s.fen, std::string(endings[static_cast<int32_t>(g.ending)]) + " after " +
                                                   std::to_string(g.moves.size()) + " plies");
        if (s.winner >= 0) {
            EXPECT_EQ(g.ending, Ending::Mate) << describe(s.fen, g);
            EXPECT_EQ(g.mated, s.winner ^ 1) << describe(s.fen, g);
        } else {
            EXPECT_NE(g.ending, Ending::Mate) << describe(s.fen, g);
        }
    }
}

}  // namespace
}  // namespace quendrel::tooling
