// The UCI_Chess960 option: its values, the positions loaded under it, and
// castling text in either setting.

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "movegen/movetext.h"

namespace quendrel {
namespace {

using Chess960Option = CommandTest;

TEST_F(Chess960Option, ValuesInAnyCaseAndRefusals) {
    const struct {
        const char* line;
        bool before;
        bool after;
        bool infoExpected;
    } cases[] = {
        {"setoption name UCI_Chess960 value true", false, true, false},
        {"setoption name uci_chess960 value TRUE", false, true, false},
        {"setoption name UCI_Chess960 value False", true, false, false},
        {"setoption name UCI_Chess960 value true", true, true, false},
        {"setoption name UCI_Chess960 value yes", true, true, true},
        {"setoption name UCI_Chess960 value 1", false, false, true},
        {"setoption name UCI_Chess960", true, true, true},
        {"setoption name UCI_Chess 960 value true", false, false, true},  // an unknown name
    };
    for (const auto& c : cases) {
        run(std::string("setoption name UCI_Chess960 value ") + (c.before ? "true" : "false"));
        const std::string out = run(c.line);
        EXPECT_EQ(engine->options.chess960, c.after) << c.line;
        if (c.infoExpected) {
            EXPECT_EQ(out.rfind("info string ", 0), 0u) << c.line << ": " << out;
        } else {
            EXPECT_EQ(out, "") << c.line;
        }
    }
}

TEST_F(Chess960Option, PositionsAndMovesFollowTheSetting) {
    const char* line = "position fen 1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1 moves g1b1";
    // Under the standard rules the king on g1 has no rights and g1b1 is no move.
    EXPECT_EQ(run(line),
              "info string castling rights that only the Chess960 rules allow are dropped (UCI_Chess960 true keeps "
              "them)\n"
              "info string illegal move g1b1 refused; the moves after it are ignored\n");
    EXPECT_EQ(fen(), "1r4kr/8/8/8/8/8/8/1R4KR w - - 0 1");
    // Shredder-FEN letters for the standard squares need no Chess960 rules.
    EXPECT_EQ(run("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"), "");

    run("setoption name UCI_Chess960 value true");
    EXPECT_EQ(run(line), "");
    EXPECT_EQ(fen(), "1r4kr/8/8/8/8/8/8/2KR3R b kq - 0 1");
    EXPECT_EQ(run("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1"), "");
    EXPECT_EQ(fen(), "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 1");
}

TEST_F(Chess960Option, GoPerftCountsUnderTheChess960Rules) {
    run("setoption name UCI_Chess960 value true");
    run("position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
    const std::string out = run("go perft 3");
    EXPECT_NE(out.find("\nNodes searched: 12189\n"), std::string::npos) << out;
}

TEST_F(Chess960Option, SwitchingRewritesTheCurrentPositionsCastling) {
    run("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6");
    EXPECT_EQ(moveToText(textToMove(engine->position, "e1g1")), "e1g1");
    run("setoption name UCI_Chess960 value true");
    EXPECT_EQ(moveToText(textToMove(engine->position, "e1h1")), "e1h1");
    run("setoption name UCI_Chess960 value false");
    EXPECT_EQ(moveToText(textToMove(engine->position, "e1h1")), "e1g1");
}

TEST_F(Chess960Option, SwitchingKeepsTheFiftyMoveClock) {
    // A rook up, but the next move ends the game by the fifty-move rule: the
    // clock must survive the position being read again under other rules.
    run("position fen 4k3/8/8/8/8/8/8/R3K3 w - - 99 120");
    for (const char* value : {"true", "false"}) {
        run(std::string("setoption name UCI_Chess960 value ") + value);
        EXPECT_EQ(engine->position.halfmoveClock, 99) << value;
    }
    run("position startpos moves g1f3 g8f6 f3g1");
    run("setoption name UCI_Chess960 value true");
    EXPECT_EQ(engine->position.halfmoveClock, 3);
}

}  // namespace
}  // namespace quendrel
