// The analysis side of the protocol, as GUIs and match managers drive it:
// several lines (MultiPV), the ponder move and pondering, and the "go"
// limits beyond the clock (nodes, mate, searchmoves).

#include <set>

#include "protocol_fixture.h"

namespace quendrel::tooling {
namespace {

// Each test sends option, position and go lines to the engine process, gathers what it writes in
// `seen`, and checks two things: the final bestmove answer and the per-iteration lines filtered
// out of `seen`. Tests of finite searches go through runSearch, while the pondering tests send
// their lines by hand, because there the timing of a later "ponderhit" or "stop" is what is
// tested. Non-empty checks come before `lines.back()`, which is undefined on an empty vector.
constexpr const char* ThreeMovesFen = "7k/8/8/8/8/8/8/K7 w - - 0 1";  // a1a2, a1b1, a1b2

using Analysis = Protocol;

TEST_F(Analysis, MultiPvReportsEachLineAtEveryDepth) {
    engine.send("setoption name MultiPV value 3");
    std::vector<std::string> seen;
    const std::string answer = runSearch("position startpos", "go depth 5", seen);
    ASSERT_FALSE(answer.empty());
    const std::vector<std::string> lines = iterationLines(seen);
    // Five depths with three lines each make 15. This has to be an ASSERT, since the loop and
    // `lines[12]` below index without further checks.
    ASSERT_EQ(lines.size(), 15u);
    for (int depth = 1; depth <= 5; ++depth) {
        std::set<std::string> firstMoves;
        for (int k = 1; k <= 3; ++k) {
            // Lines are grouped by depth, then by rank: depth 2, k 3 is index 1 * 3 + 2 = 5, the
            // sixth line.
            const std::string& line = lines[(depth - 1) * 3 + (k - 1)];
            EXPECT_EQ(field(line, "depth"), std::to_string(depth)) << line;
            EXPECT_EQ(field(line, "multipv"), std::to_string(k)) << line;
            firstMoves.insert(field(line, "pv"));
        }
        EXPECT_EQ(firstMoves.size(), 3u) << "depth " << depth << ": the lines must start with different moves";
    }
    // Index 12 is (5 - 1) * 3 + 0, the top line of the last depth, and its first move must be the
    // one played.
    EXPECT_EQ(field(answer, "bestmove"), field(lines[12], "pv"));

    // Back to one line: today's format, without a "multipv" field.
    engine.send("setoption name MultiPV value 1");
    // Drops the three-line output so that the loop below judges only the second search.
    seen.clear();
    runSearch("position startpos", "go depth 3", seen);
    for (const std::string& line : iterationLines(seen)) EXPECT_FALSE(hasWord(line, "multipv")) << line;
}

TEST_F(Analysis, MultiPvAboveTheMoveCountShowsEveryMove) {
    engine.send("setoption name MultiPV value 10");
    std::vector<std::string> seen;
    ASSERT_FALSE(runSearch(std::string("position fen ") + ThreeMovesFen, "go depth 2", seen).empty());
    // Three legal moves at two depths give 6 lines, not the 20 that ten lines per depth would
    // give.
    EXPECT_EQ(iterationLines(seen).size(), 6u);
}

TEST_F(Analysis, BestmoveNamesTheExpectedReply) {
    std::vector<std::string> seen;
    const std::string answer = runSearch("position startpos moves e2e4", "go depth 6", seen);
    const std::string best = field(answer, "bestmove");
    const std::string reply = field(answer, "ponder");
    ASSERT_FALSE(reply.empty()) << answer;
    // The reply belongs to the opponent, so it is tested after both e2e4 and the engine's own move
    // have been played.
    EXPECT_TRUE(legalAfter("", {"e2e4", best}, reply)) << answer;

    seen.clear();
    // Comparing the whole line also rules out a "ponder" word after the null move.
    EXPECT_EQ(runSearch("position startpos", "go depth 0", seen), "bestmove 0000");
}

TEST_F(Analysis, PonderingIgnoresTheBudgetUntilPonderhit) {
    engine.send("position startpos moves e2e4");
    engine.send("go ponder wtime 2000 btime 2000");
    // The budget from this clock is a few dozen milliseconds; a ponder
    // search must outlast it by far.
    std::vector<std::string> seen;
    // The same `seen` goes to both waits, so it covers the iterations before and after the hit.
    EXPECT_FALSE(engine.waitFor("bestmove", 3 * HoldMs, &seen)) << "answered while pondering";
    engine.send("ponderhit");
    const auto answer = engine.waitFor("bestmove", PromptMs, &seen);
    ASSERT_TRUE(answer) << "no answer after ponderhit";
    const std::vector<std::string> lines = iterationLines(seen);
    ASSERT_FALSE(lines.empty());
    // The ponder lasted at least 3 * HoldMs; asking for 2 leaves one HoldMs of slack, as the last
    // completed iteration may have ended well before the hit.
    EXPECT_GE(std::stoi(field(lines.back(), "time")), 2 * HoldMs) << lines.back();
}

// The clock of "go ponder" is the engine's own as it stood at that line, so
// the pondering counts toward the move's budget: after a ponder longer than
// the budget (1348 ms of this clock), "ponderhit" is answered at once, long
// before a budget counted afresh from the hit would run out.
TEST_F(Analysis, PonderhitAfterALongPonderAnswersAtOnce) {
    engine.send("position startpos moves e2e4 e7e5");
    engine.send("go ponder wtime 30000 btime 30000");
    // Both waits depend on the 1348 ms budget: 5 * HoldMs must exceed it and 3 * HoldMs must stay
    // below it, so only a HoldMs from 270 to 449 keeps this test meaningful.
    EXPECT_FALSE(engine.waitFor("bestmove", 5 * HoldMs)) << "answered while pondering";
    engine.send("ponderhit");
    EXPECT_FALSE(bestMove(3 * HoldMs).empty()) << "no answer soon after ponderhit";
}

TEST_F(Analysis, StopEndsPonderingAtOnce) {
    engine.send("position startpos moves d2d4");
    engine.send("go ponder wtime 100000 btime 100000");
    // Shows that the search is still pondering, so the answer below can only be owed to the
    // "stop".
    EXPECT_FALSE(engine.waitFor("bestmove", HoldMs));
    engine.send("stop");
    EXPECT_FALSE(bestMove(PromptMs).empty());
}

TEST_F(Analysis, NodeLimitIsExactAndRepeatable) {
    std::string first;
    std::string firstNodes;
    for (int run = 0; run < 2; ++run) {
        // Starts a new game before each run, so the second is not meant to build on what the first
        // one learned.
        engine.send("ucinewgame");
        std::vector<std::string> seen;
        const std::string answer = runSearch("position startpos moves e2e4 c7c5", "go nodes 20000", seen);
        ASSERT_FALSE(answer.empty()) << "go nodes never answered";
        const std::vector<std::string> lines = iterationLines(seen);
        ASSERT_FALSE(lines.empty());
        const std::string nodes = field(lines.back(), "nodes");
        EXPECT_EQ(nodes, "20000") << "the last line reports the nodes really searched: " << lines.back();
        // The first run sets the reference; the second must match the whole answer line, including
        // any ponder move.
        if (run == 0) {
            first = answer;
            firstNodes = nodes;
        } else {
            EXPECT_EQ(answer, first);
            EXPECT_EQ(nodes, firstNodes);
        }
    }
}

TEST_F(Analysis, MateLimitEndsTheSearchOnceTheMateIsProven) {
    std::vector<std::string> seen;
    const std::string answer = runSearch(std::string("position fen ") + MateInTwoFen, "go mate 2", seen);
    ASSERT_FALSE(answer.empty());
    const std::vector<std::string> lines = iterationLines(seen);
    ASSERT_FALSE(lines.empty());
    // The command has no depth or clock, so the proven mate is what should end it. A "-2", being
    // mated, would fail here.
    EXPECT_EQ(field(lines.back(), "mate"), "2") << lines.back();
}

TEST_F(Analysis, SearchmovesRestrictsTheRootMoves) {
    struct Case {
        const char* go;
        std::set<std::string> allowed;  // empty: any legal move
        bool infoExpected;
    };
    // In the third case e7e5 is not a legal move for White, so it is reported and the other two
    // still apply. In the fourth, "depth" ends the move list. In the last, no listed move is
    // usable, so the restriction falls away and any legal move will do.
    const Case cases[] = {
        {"go depth 4 searchmoves a2a3", {"a2a3"}, false},
        {"go depth 4 searchmoves h2h3 b1a3", {"h2h3", "b1a3"}, false},
        {"go depth 4 searchmoves a2a3 e7e5 h2h3", {"a2a3", "h2h3"}, true},
        {"go searchmoves g2g3 depth 3", {"g2g3"}, false},
        {"go depth 3 searchmoves zz e9e4", {}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        const std::string best = field(runSearch("position startpos", c.go, seen), "bestmove");
        // An empty set needs its own branch: count() on it is 0 for whatever move was played.
        if (c.allowed.empty()) {
            EXPECT_TRUE(legalAfter("", {}, best)) << c.go << ": " << best;
        } else {
            EXPECT_TRUE(c.allowed.count(best)) << c.go << ": " << best;
        }
        EXPECT_EQ(hasInfoString(seen), c.infoExpected) << c.go;
    }
}

TEST_F(Analysis, BadLimitsStillGetAnAnswer) {
    // Each line pairs a bad or empty limit with a depth or a clock, except that "searchmoves"
    // itself may come first or last with no moves; the usable limit still gives the search an end.
    const char* lines[] = {"go nodes 0 depth 3", "go nodes -5 depth 3", "go nodes x depth 3", "go mate 0 depth 3",
                           "go mate -2 depth 3", "go movestogo 0 wtime 1000 btime 1000", "go movestogo x depth 2",
                           "go searchmoves depth 2", "go depth 2 searchmoves"};
    for (const char* go : lines) {
        std::vector<std::string> seen;
        const std::string best = field(runSearch("position startpos", go, seen), "bestmove");
        EXPECT_TRUE(legalAfter("", {}, best)) << go << ": '" << best << "'";
    }
}

}  // namespace
}  // namespace quendrel::tooling
