// The Syzygy options through the protocol, and searches from positions the
// tables hold: the move played keeps the position's value, the score says
// win, draw or loss, and the info lines count table hits.

#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "tablebase/probe.h"
#include "tablebase/registry.h"
#include "tablebase/syzygy_folder.h"

namespace quendrel::tooling {
namespace {

// The report callback for the test's own registry: its messages are dropped, because the tests
// check only what the engine itself prints.
void ignoreReport(const std::string&) {}

// Two readers of one folder: the engine, told of it by setoption, and this process, which fills
// its own registry. The moves and scores that come over the pipe can so be checked against values
// the engine did not supply.
class TablebaseProtocol : public Protocol {
protected:
    // The base SetUp comes first, since the lines below already use the engine. Without a folder
    // GTEST_SKIP returns from here and the test body does not run.
    void SetUp() override {
        Protocol::SetUp();
        folder = testing::syzygyFolder();
        if (folder.empty()) GTEST_SKIP() << testing::NoTablesMessage;
        engine.send("setoption name SyzygyPath value " + folder);
        // Reads up to readyok, so the report on the path is kept for the first test and does not
        // turn up among the lines of a later search.
        found = linesBeforeReady();
        ensureEngineTables();
        tb::registerTables(tables, folder, ignoreReport);
    }
    std::string folder;
    tb::Registry tables;  // the test's own, to check the engine's moves
    std::vector<std::string> found;
};

TEST_F(TablebaseProtocol, SettingThePathSaysWhatItFoundBeforeReadyok) {
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rfind("info string found ", 0), 0u) << found[0];
    EXPECT_NE(found[0].find("30 of 4"), std::string::npos) << found[0];
    // A folder that does not exist gives two lines, the failed read and then the empty result;
    // clearing the path with <empty> gives one.
    engine.send("setoption name SyzygyPath value " + folder + "/no-such-folder");
    const std::vector<std::string> none = linesBeforeReady();
    ASSERT_EQ(none.size(), 2u);
    EXPECT_NE(none[0].find("cannot be read"), std::string::npos) << none[0];
    EXPECT_EQ(none[1].rfind("info string no Syzygy tables found", 0), 0u) << none[1];
    engine.send("setoption name SyzygyPath value <empty>");
    EXPECT_EQ(linesBeforeReady().size(), 1u);
}

struct TableCase {
    const char* fen;
    int32_t wdl;  // the side to move's
};

// Wins, draws and losses, with either side to move, with and without pawns.
constexpr TableCase Cases[] = {
    {"8/8/5k2/6r1/8/8/7Q/4K3 w - - 0 1", tb::WdlWin},     {"2B5/3N4/8/8/8/2k4K/8/8 w - - 0 1", tb::WdlWin},
    {"r7/4K3/8/1R2R3/5k2/8/8/8 w - - 0 1", tb::WdlWin},   {"2R5/8/8/1p3K2/4r3/8/8/5k2 b - - 0 1", tb::WdlWin},
    {"8/7p/8/3P1k2/K7/8/8/8 b - - 0 1", tb::WdlWin},       {"k7/8/1R6/6K1/2r5/8/8/8 b - - 0 1", tb::WdlDraw},
    {"R2k1B2/8/8/K7/4r3/8/8/8 b - - 0 1", tb::WdlDraw},   {"8/p7/6R1/4r3/2K5/8/4k3/8 b - - 0 1", tb::WdlDraw},
    {"8/3k4/8/8/8/8/r7/1K2Q3 b - - 0 1", tb::WdlLoss},    {"6r1/8/3k4/8/8/7R/4R3/K7 b - - 0 1", tb::WdlLoss},
};

// A failed probe is recorded but does not end the test: the caller goes on with whatever wdl
// holds.
int32_t wdlOf(const tb::Registry& tables, Position& pos) {
    int32_t wdl = 99;
    EXPECT_TRUE(tb::probeWdl(tables, pos, wdl)) << toFen(pos);
    return wdl;
}

TEST_F(TablebaseProtocol, SearchesPlayMovesThatKeepTheValue) {
    for (const TableCase& c : Cases) {
        Position pos;
        ASSERT_TRUE(parseFen(pos, c.fen).ok);
        // The expected value is first checked against the test's own tables, so a wrong entry in
        // Cases is not blamed on the engine's move.
        ASSERT_EQ(wdlOf(tables, pos), c.wdl) << c.fen;
        for (const char* go : {"go depth 1", "go movetime 50"}) {
            std::vector<std::string> seen;
            const std::string answer = runSearch(std::string("position fen ") + c.fen, go, seen);
            const std::string move = field(answer, "bestmove");
            const Move m = legalMoveFromText(pos, move);
            ASSERT_NE(m, NoMove) << c.fen << " " << go << ": " << answer;
            UndoRecord undo;
            makeMove(pos, m, undo);
            // After the move the other side is to move, so a kept value comes back negated: a win
            // must leave the opponent a loss.
            EXPECT_EQ(-wdlOf(tables, pos), c.wdl) << c.fen << " " << go << ": " << move;
            // Takes the move back, because the next go command checks its answer from the same
            // pos.
            unmakeMove(pos, m, undo);

            const std::vector<std::string> lines = iterationLines(seen);
            ASSERT_FALSE(lines.empty()) << c.fen << " " << go;
            const std::string& last = lines.back();
            const std::string kind = field(last, "score");
            // Adding 7 skips " score ", so the first token is the kind and the second the number:
            // "score cp 25" gives 25.
            const int32_t value = std::stoi(splitTokens(last.substr(last.find(" score ") + 7))[1]);
            const int32_t sign = (value > 0) - (value < 0);
            EXPECT_EQ(sign, (c.wdl > 0) - (c.wdl < 0)) << c.fen << " " << go << ": " << last;
            // A mate score counts moves, not centipawns, so only its sign is checked.
            if (kind == "cp" && c.wdl != 0) {
                EXPECT_GT(std::abs(value), 20000) << last;
            }
            EXPECT_GT(std::stoll(field(last, "tbhits")), 0) << last;
        }
    }
}

// KRvK with 29 plies to mate: a certain win on a fresh fifty-move count,
// one the rule spoils with 80 plies on it, unless the rule is off.
TEST_F(TablebaseProtocol, TheFiftyMoveCountDecidesWhatAWinIsWorth) {
    // Both counts lead to the same board. From 0 the mate comes at ply 29, well under 100; from 80
    // the count reaches 100 after 20 plies, before the mate.
    struct Case {
        const char* clock;
        const char* rule;
        bool certain;
    };
    for (const Case& c : {Case{"0", "true", true}, Case{"80", "true", false}, Case{"80", "false", true}}) {
        engine.send(std::string("setoption name Syzygy50MoveRule value ") + c.rule);
        std::vector<std::string> seen;
        runSearch(std::string("position fen 8/8/8/3k4/8/8/8/KR6 w - - ") + c.clock + " 40", "go depth 3", seen);
        const std::vector<std::string> lines = iterationLines(seen);
        ASSERT_FALSE(lines.empty());
        const std::string score = field(lines.back(), "cp");
        if (c.certain) {
            EXPECT_GT(std::stoi(score), 20000) << c.clock << " " << c.rule << ": " << lines.back();
        } else {
            // A win the rule spoils is shown as exactly one centipawn, neither a plain draw nor a
            // certain win.
            EXPECT_EQ(score, "1") << c.clock << " " << c.rule << ": " << lines.back();
        }
    }
}

// Several threads probing at once, from a position outside the tables
// whose captures lead into them (ThreadSanitizer checks this in CI).
using ThreadedTablebaseProtocol = TablebaseProtocol;

// With seven pieces on the board at the start, the hits must come from positions inside the
// search. Only the legality of the move is checked, not its value.
TEST_F(ThreadedTablebaseProtocol, HelpersProbeTheSameTables) {
    engine.send("setoption name Threads value 4");
    linesBeforeReady();
    std::vector<std::string> seen;
    const std::string answer =
        runSearch("position fen 8/8/4k3/8/3n4/4P3/1r6/KR5N w - - 0 1", "go depth 9", seen, 4 * AnswerMs);
    ASSERT_NE(answer, "") << "no bestmove";
    EXPECT_TRUE(legalAfter("8/8/4k3/8/3n4/4P3/1r6/KR5N w - - 0 1", {}, field(answer, "bestmove"))) << answer;
    const std::vector<std::string> lines = iterationLines(seen);
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(std::stoll(field(lines.back(), "tbhits")), 0) << lines.back();
}

// The path set in SetUp is cleared again, then a position from Cases is searched. An empty field
// means that the word tbhits is missing from the line, not that it reads 0.
TEST_F(TablebaseProtocol, NoTablesMeansNoTbhits) {
    engine.send("setoption name SyzygyPath value <empty>");
    linesBeforeReady();
    std::vector<std::string> seen;
    runSearch(std::string("position fen ") + Cases[0].fen, "go depth 3", seen);
    for (const std::string& line : iterationLines(seen)) EXPECT_EQ(field(line, "tbhits"), "") << line;
}

}  // namespace
}  // namespace quendrel::tooling
