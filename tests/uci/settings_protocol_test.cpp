// Settings and results as GUIs, analysis panels and fuzzers meet them:
// results at the edges (no legal move, several lines, a proven mate), an
// option set between "position" and "go", and the identification.

#include <algorithm>
#include <cctype>
#include <optional>

#include "protocol_fixture.h"

namespace quendrel::tooling {
namespace {

// The first line of the reply to "uci".
constexpr const char* IdNameLine = "id name Quendrel v2.20 x64";

// The scholar's position with white to move: h5f7 mates at once, while the
// other moves keep a game with real lines in it.
constexpr const char* ScholarMateFen = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";

// White, a queen down, to move in a position it has already seen: the game
// went g1h1 g8h8 h1g1 h8g8, so g1h1 repeats and draws.
constexpr const char* QueenDownFen = "q5k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1";
constexpr const char* QueenDownRepetition = " moves g1h1 g8h8 h1g1 h8g8";

// A quiet middlegame where several moves are close in value.
constexpr const char* TarraschFen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8";

// "cp 12", "mate -3": the score of an info line, "" when it has none.
std::string scoreOf(const std::string& line) {
    const std::string kind = field(line, "score");
    return kind.empty() ? "" : kind + " " + field(line, kind);
}

// ---- results ----

TEST_F(Protocol, MatedRootKeepsScoreMateZero) {
    std::vector<std::string> seen;
    EXPECT_EQ(runSearch(std::string("position fen ") + MatedFen, "go depth 5", seen), "bestmove a1a1");
    ASSERT_TRUE(anyStartsWith(seen, "info depth ")) << "no line for the mated root";
    for (const std::string& line : seen) {
        if (line.rfind("info depth ", 0) == 0) {
            EXPECT_EQ(scoreOf(line), "mate 0") << line;
        }
    }
}

// With no legal move the score is the rules' result: mate is lost, a
// stalemate is a draw. A line with no move has no "pv" word either.
TEST_F(Protocol, DISABLED_RootWithoutALegalMoveScoresByTheRules) {
    struct Case {
        const char* fen;
        int32_t multiPv;
        const char* score;
    };
    const Case cases[] = {
        {MatedFen, 1, "mate 0"}, {StalemateFen, 1, "cp 0"}, {PawnStalemateFen, 1, "cp 0"},
        {MatedFen, 3, "mate 0"}, {StalemateFen, 3, "cp 0"},
    };
    for (const Case& c : cases) {
        const std::string trace = std::string(c.fen) + " at MultiPV " + std::to_string(c.multiPv);
        engine.send("setoption name MultiPV value " + std::to_string(c.multiPv));
        std::vector<std::string> seen;
        EXPECT_EQ(runSearch(std::string("position fen ") + c.fen, "go depth 5", seen), "bestmove a1a1")
            << trace;
        ASSERT_TRUE(anyStartsWith(seen, "info depth ")) << trace;
        for (const std::string& line : seen) {
            if (line.rfind("info depth ", 0) != 0) continue;
            EXPECT_EQ(scoreOf(line), c.score) << trace << ": " << line;
            EXPECT_NE(splitTokens(line).back(), "pv") << trace << ": " << line;
        }
    }
}

// The final line of each MultiPV index at each depth of one search.
struct Iteration {
    int32_t depth;
    std::vector<std::string> lines;  // [k - 1]: the last line of multipv k ("" when none)
};

std::vector<Iteration> iterationsOf(const std::vector<std::string>& seen, int32_t multiPv) {
    std::vector<Iteration> out;
    for (const std::string& line : iterationLines(seen)) {
        const int32_t depth = std::stoi(field(line, "depth"));
        const std::string k = field(line, "multipv");
        const int32_t index = k.empty() ? 1 : std::stoi(k);
        if (index < 1 || index > multiPv) continue;
        if (out.empty() || out.back().depth != depth)
            out.push_back({depth, std::vector<std::string>(multiPv)});
        out.back().lines[index - 1] = line;
    }
    return out;
}

// A score in centipawns with mates beyond every centipawn value; nullopt for
// a bound, which says only on which side of it the value lies.
std::optional<int32_t> exactScore(const std::string& line) {
    if (hasWord(line, "lowerbound") || hasWord(line, "upperbound")) return std::nullopt;
    const std::string cp = field(line, "cp");
    if (!cp.empty()) return std::stoi(cp);
    const int32_t mate = std::stoi(field(line, "mate"));
    return mate > 0 ? 1000000 - mate : -1000000 - mate;
}

size_t variationLength(const std::string& line) {
    const std::vector<std::string> words = splitTokens(line);
    const auto pv = std::find(words.begin(), words.end(), "pv");
    return pv == words.end() ? 0 : static_cast<size_t>(words.end() - pv - 1);
}

class MultiPvLines : public Protocol {
protected:
    // An instrumented build searches many times slower: it looks at fewer
    // iterations (the first misordered ones come by depth 5).
#ifdef QUENDREL_SLOW_ENGINE
    static constexpr int32_t Depth = 6;
#else
    static constexpr int32_t Depth = 8;
#endif
    static constexpr int64_t SearchMs = 60000;

    std::vector<Iteration> searchLines(int32_t hashMb) {
        engine.send("setoption name Hash value " + std::to_string(hashMb));
        engine.send("setoption name MultiPV value 3");
        engine.send("ucinewgame");
        linesBeforeReady();
        std::vector<std::string> seen;
        const std::string answer = runSearch(std::string("position fen ") + TarraschFen,
                                             "go depth " + std::to_string(Depth), seen, SearchMs);
        EXPECT_FALSE(answer.empty()) << "no answer at Hash " << hashMb;
        const std::vector<Iteration> iterations = iterationsOf(seen, 3);
        EXPECT_EQ(iterations.size(), static_cast<size_t>(Depth)) << "Hash " << hashMb;
        return iterations;
    }
};

// Best first: within each iteration the score of line k is at least that of
// line k + 1. A small table loses entries between the lines.
TEST_F(MultiPvLines, DISABLED_ComeBestFirstInEachIteration) {
    for (const int32_t hashMb : {1, 32}) {
        for (const Iteration& it : searchLines(hashMb)) {
            for (size_t k = 0; k + 1 < it.lines.size(); ++k) {
                ASSERT_FALSE(it.lines[k].empty()) << "depth " << it.depth << " has no line " << k + 1;
                ASSERT_FALSE(it.lines[k + 1].empty()) << "depth " << it.depth << " has no line " << k + 2;
                const auto better = exactScore(it.lines[k]);
                const auto worse = exactScore(it.lines[k + 1]);
                if (!better || !worse) continue;
                EXPECT_GE(*better, *worse) << "Hash " << hashMb << ", depth " << it.depth << ":\n"
                                           << it.lines[k] << "\n"
                                           << it.lines[k + 1];
            }
        }
    }
}

// Every line shows a variation of at least half its depth, however many of
// its positions the table has lost.
TEST_F(MultiPvLines, KeepAFullVariation) {
    for (const int32_t hashMb : {1, 32}) {
        for (const Iteration& it : searchLines(hashMb)) {
            for (const std::string& line : it.lines) {
                if (line.empty()) continue;
                EXPECT_GE(variationLength(line), static_cast<size_t>((it.depth + 1) / 2))
                    << "Hash " << hashMb << ": " << line;
            }
        }
    }
}

// An open-ended search goes on deepening after the mate is proven, so that
// the other lines and the mate's own line keep improving until "stop".
TEST_F(Protocol, DISABLED_OpenEndedSearchDeepensPastAProvenMate) {
    constexpr int32_t WellPastTheMate = 6;
    struct Case {
        int32_t multiPv;
        const char* go;
    };
    const Case cases[] = {
        {1, "go infinite"},
        {3, "go infinite"},
        {1, "go ponder wtime 60000 btime 60000"},
        {3, "go ponder wtime 60000 btime 60000"},
    };
    for (const Case& c : cases) {
        engine.send("setoption name MultiPV value " + std::to_string(c.multiPv));
        engine.send(std::string("position fen ") + ScholarMateFen);
        engine.send(c.go);
        int32_t deepest = 0;
        for (int64_t waited = 0; deepest < WellPastTheMate && waited < AnswerMs; waited += HoldMs) {
            for (const std::string& l : engine.readFor(HoldMs)) {
                EXPECT_NE(l.rfind("bestmove", 0), 0u) << c.go << " answered by itself";
                if (l.rfind("info depth ", 0) == 0) deepest = std::max(deepest, std::stoi(field(l, "depth")));
            }
        }
        EXPECT_GE(deepest, WellPastTheMate) << c.go << " at MultiPV " << c.multiPv;
        engine.send("stop");
        EXPECT_EQ(bestMove(PromptMs), "h5f7") << c.go << " at MultiPV " << c.multiPv;
        EXPECT_TRUE(linesBeforeReady().empty());
    }
}

// A search with a limit still ends once the mate is proven, long before
// its limit.
TEST_F(Protocol, LimitedSearchEndsAtAProvenMate) {
    for (const char* go : {"go depth 60", "go movetime 600000", "go nodes 4000000000",
                           "go wtime 600000 btime 600000", "go mate 20"}) {
        engine.send(std::string("position fen ") + ScholarMateFen);
        engine.send(go);
        EXPECT_EQ(bestMove(PromptMs), "h5f7") << go;
        EXPECT_TRUE(linesBeforeReady().empty()) << go;
    }
}

// The game's positions are part of the position: an option set between
// "position" and "go" must not lose them, or the repetition that saves
// the side a queen down is no longer seen.
class HistoryAcrossOptions : public Protocol {
protected:
    void expectRepetitionDraw(const std::vector<std::string>& between) {
        engine.send("setoption name UCI_Chess960 value false");
        engine.send(std::string("position fen ") + QueenDownFen + QueenDownRepetition);
        std::string trace = "no option";
        for (const std::string& line : between) {
            engine.send(line);
            trace = trace == "no option" ? line : trace + "; " + line;
        }
        linesBeforeReady();
        std::vector<std::string> seen;
        const std::string answer = runSearch("", "go depth 6", seen);
        const std::vector<std::string> lines = iterationLines(seen);
        ASSERT_FALSE(lines.empty()) << trace;
        EXPECT_EQ(scoreOf(lines.back()), "cp 0") << "after " << trace << ": " << lines.back();
        EXPECT_EQ(field(answer, "bestmove"), "g1h1") << "after " << trace;
    }
};

TEST_F(HistoryAcrossOptions, SurvivesTheOtherOptions) {
    const std::vector<std::string> cases[] = {
        {},
        {"setoption name Hash value 16"},
        {"setoption name Clear Hash"},
        {"setoption name Threads value 2", "setoption name Threads value 1"},
        {"setoption name MultiPV value 2", "setoption name MultiPV value 1"},
        {"setoption name Ponder value true"},
        {"setoption name Move Overhead value 10"},
    };
    for (const auto& between : cases) expectRepetitionDraw(between);
}

TEST_F(HistoryAcrossOptions, DISABLED_SurvivesAChess960Switch) {
    const std::vector<std::string> cases[] = {
        {"setoption name UCI_Chess960 value true"},
        {"setoption name UCI_Chess960 value true", "setoption name UCI_Chess960 value false"},
    };
    for (const auto& between : cases) expectRepetitionDraw(between);
}

// ---- identification ----

TEST_F(Protocol, DISABLED_UciReplyOpensWithTheEngineName) {
    engine.send("uci");
    EXPECT_EQ(nextLine(), IdNameLine);
    EXPECT_TRUE(engine.waitFor("uciok", AnswerMs));
}

}  // namespace
}  // namespace quendrel::tooling
