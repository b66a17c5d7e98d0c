// What the engine reports, over the pipes as a GUI reads it: the score and
// variation of each line, and the game's history across a change of option.

#include "protocol_fixture.h"
#include "uci/tokens.h"

namespace quendrel::tooling {
namespace {

// The word after `word` in a line ("" when absent); for "score", both words.
std::string field(const std::string& line, const std::string& word) {
    const std::vector<std::string> words = splitTokens(line);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] != word) continue;
        if (word == "score" && i + 2 < words.size()) return words[i + 1] + " " + words[i + 2];
        return words[i + 1];
    }
    return "";
}

std::vector<std::string> iterationLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind("info depth ", 0) == 0 && line.find(" score ") != std::string::npos) out.push_back(line);
    return out;
}

// Every "pv" field has a move after it.
void expectNoEmptyVariation(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::vector<std::string> words = splitTokens(line);
        for (size_t i = 0; i < words.size(); ++i) {
            if (words[i] == "pv") {
                EXPECT_LT(i + 1, words.size()) << line;
            }
        }
    }
}

// A score as a number that orders like the scores: a mate in N above every
// centipawn score, the sooner the higher; being mated below.
int64_t scoreRank(const std::string& score) {
    constexpr int64_t MateRank = 1000000;
    const std::vector<std::string> words = splitTokens(score);
    if (words.size() != 2) return 0;
    const int64_t n = std::stoll(words[1]);
    if (words[0] == "mate") return n > 0 ? MateRank - n : -MateRank - n;
    return n;
}

size_t variationLength(const std::string& line) {
    const std::vector<std::string> words = splitTokens(line);
    const auto pv = std::find(words.begin(), words.end(), "pv");
    return pv == words.end() ? 0 : static_cast<size_t>(words.end() - pv - 1);
}

// Black is mated by Rh8 whether the king or the pawn moves.
constexpr const char* MatedNextFen = "k7/8/1K6/8/6p1/8/8/7R b - - 0 1";

// The deepest searches here take a few seconds in a release build; a
// sanitizer build is many times slower.
constexpr int64_t DeepSearchMs = 120000;

class Results : public Protocol {
protected:
    // Sends the commands, then collects every line up to the "bestmove"
    // line, which is returned in full ("" when none came).
    std::string runSearch(const std::vector<std::string>& commands, std::vector<std::string>& seen) {
        for (const std::string& c : commands) engine.send(c);
        return engine.waitFor("bestmove", AnswerMs, &seen).value_or("");
    }
};

// No legal move: one line at depth 1, mate 0 when mated and a draw when
// stalemated, without a variation; the answer is the null move.
TEST_F(Results, MovelessRootsScoreWithoutAVariation) {
    struct Case {
        const char* fen;
        const char* score;
    };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "mate 0"},  // back-rank mate
        {"8/8/8/8/8/3k4/3p4/3K4 w - - 0 1", "cp 0"},      // stalemate, kings and a pawn
        {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "cp 0"},        // stalemate, a queen down
    };
    for (const Case& c : cases) {
        for (const char* multiPv : {"1", "3"}) {
            std::vector<std::string> seen;
            const std::string answer = runSearch({std::string("setoption name MultiPV value ") + multiPv,
                                                  std::string("position fen ") + c.fen, "go depth 5"},
                                                 seen);
            EXPECT_EQ(answer, "bestmove 0000") << c.fen;
            const std::vector<std::string> lines = iterationLines(seen);
            ASSERT_EQ(lines.size(), 1u) << c.fen << " MultiPV " << multiPv;
            EXPECT_EQ(field(lines[0], "depth"), "1") << lines[0];
            EXPECT_EQ(field(lines[0], "score"), c.score) << lines[0];
            EXPECT_EQ(lines[0].find(" pv"), std::string::npos) << lines[0];
        }
    }
}

// Several lines, with a table far too small for the tree: at each depth the
// lines come best first, each keeps a variation of more than two moves from
// depth 8 on, and the answer is the first line's move.
TEST_F(Results, MultiPvLinesBestFirstWithFullVariations) {
    const char* fens[] = {
        "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
        "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPB2PP1/RNBQR1K1 w - - 0 13",
    };
    constexpr int MaxDepth = 9;
    for (const char* fen : fens) {
        engine.send("ucinewgame");
        engine.send("setoption name Hash value 1");
        engine.send("setoption name MultiPV value 3");
        engine.send(std::string("position fen ") + fen);
        engine.send("go depth " + std::to_string(MaxDepth));
        std::vector<std::string> seen;
        const auto answer = engine.waitFor("bestmove", DeepSearchMs, &seen);
        ASSERT_TRUE(answer) << fen;
        expectNoEmptyVariation(seen);
        const std::vector<std::string> lines = iterationLines(seen);
        ASSERT_EQ(lines.size(), 3u * MaxDepth) << fen;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            EXPECT_EQ(field(line, "depth"), std::to_string(i / 3 + 1)) << line;
            EXPECT_EQ(field(line, "multipv"), std::to_string(i % 3 + 1)) << line;
            if (i % 3 > 0) {
                EXPECT_LE(scoreRank(field(line, "score")), scoreRank(field(lines[i - 1], "score")))
                    << "out of order:\n" << lines[i - 1] << "\n" << line;
            }
            if (i / 3 + 1 >= 8) {
                EXPECT_GT(variationLength(line), 2u) << line;
            }
        }
        EXPECT_EQ(field(*answer, "bestmove"), field(lines[lines.size() - 3], "pv")) << fen;
    }
}

// A mate in one (Qh5xf7) found at depth 2, and a side mated next move
// whatever it plays. A search with a depth limit ends there; analysis
// deepens on, every line, until "stop" or its own depth limit, with the
// same answer. After
// "ponderhit" the search is the engine's own, and the mate ends it long
// before its budget is spent.
TEST_F(Results, AnalysisDeepensPastAProvenMate) {
    struct Case {
        std::string position;
        const char* multiPv;
        const char* go;
        int reached;    // the depth the analysis waits for before `release`; 0: none needed
        int lastDepth;  // the deepest iteration line; 0: at least `reached`
        const char* best;   // nullptr: any legal move
        const char* score;  // of the first line, at every depth
        const char* release = "stop";
    };
    const std::string scholar = std::string("position startpos moves ") + ScholarMoves;
    const std::string mated = std::string("position fen ") + MatedNextFen;
    const Case cases[] = {
        {scholar, "1", "go depth 12", 0, 2, ScholarMate, "mate 1"},
        {scholar, "3", "go depth 12", 0, 2, ScholarMate, "mate 1"},
        {scholar, "1", "go infinite", 7, 0, ScholarMate, "mate 1"},
        {scholar, "3", "go infinite", 7, 0, ScholarMate, "mate 1"},
        {scholar, "3", "go ponder", 7, 0, ScholarMate, "mate 1"},
        {scholar, "3", "go ponder wtime 600000 btime 600000", 7, 0, ScholarMate, "mate 1", "ponderhit"},
        {scholar, "3", "go infinite depth 5", 5, 5, ScholarMate, "mate 1"},
        {mated, "1", "go depth 12", 0, 1, nullptr, "mate -1"},
        {mated, "1", "go infinite", 7, 0, nullptr, "mate -1"},
        {mated, "2", "go infinite", 7, 0, nullptr, "mate -1"},  // both moves
    };
    for (const Case& c : cases) {
        const std::string label = c.position + ", MultiPV " + c.multiPv + ", " + c.go + ", " + c.release;
        engine.send("ucinewgame");
        engine.send(std::string("setoption name MultiPV value ") + c.multiPv);
        engine.send(c.position);
        engine.send(c.go);
        std::vector<std::string> seen;
        if (c.reached > 0) {
            // The last line of that depth: "multipv N" of N lines, or none.
            const std::string deep = "info depth " + std::to_string(c.reached) + " ";
            const std::string lastLine = std::string(c.multiPv) == "1" ? "" : c.multiPv;
            bool reached = false;
            while (!reached) {
                const auto next = engine.waitFor(deep, DeepSearchMs, &seen);
                ASSERT_TRUE(next) << label << ": the deepening stopped";
                reached = next->find(" score ") != std::string::npos && field(*next, "multipv") == lastLine;
            }
            EXPECT_FALSE(engine.waitFor("bestmove", HoldMs, &seen)) << label << ": answered unasked";
            engine.send(c.release);
        }
        const auto answer = engine.waitFor("bestmove", c.reached > 0 ? PromptMs : DeepSearchMs, &seen);
        ASSERT_TRUE(answer) << label;
        if (c.best != nullptr) {
            EXPECT_EQ(field(*answer, "bestmove"), c.best) << label;
        } else {
            EXPECT_TRUE(legalAfter(MatedNextFen, {}, field(*answer, "bestmove"))) << label << ": " << *answer;
        }
        expectNoEmptyVariation(seen);
        const std::vector<std::string> lines = iterationLines(seen);
        ASSERT_FALSE(lines.empty()) << label;
        const int last = std::stoi(field(lines.back(), "depth"));
        if (c.lastDepth > 0) {
            EXPECT_EQ(last, c.lastDepth) << label;
        } else {
            EXPECT_GE(last, c.reached) << label;
        }
        for (const std::string& line : lines) {
            const std::string number = field(line, "multipv");
            if (number.empty() || number == "1") {
                EXPECT_EQ(field(line, "score"), c.score) << line;
            }
        }
    }
}

// The side to move is a queen down, or about a rook, and can go back to
// the position it had two moves ago: the repetition is a draw, and the
// best it has. A change of UCI_Chess960 between "position" and "go" must
// not make it forget the game's earlier positions.
TEST_F(Results, RepetitionSeenAcrossAChessVariantSwitch) {
    struct Case {
        const char* position;
        std::vector<const char*> settings;
    };
    const char* bare = "position fen 6k1/8/8/8/8/8/q7/6NK w - - 0 1 moves g1f3 g8h8 f3g1 h8g8";
    const char* castling = "position fen 4k3/8/8/8/8/8/q7/4K1NR w K - 0 1 moves g1f3 e8d8 f3g1 d8e8";
    const char* on = "setoption name UCI_Chess960 value true";
    const char* off = "setoption name UCI_Chess960 value false";
    const Case cases[] = {
        {bare, {}},
        {bare, {on}},
        {castling, {on}},
        {castling, {on, off}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> commands{off, c.position};
        commands.insert(commands.end(), c.settings.begin(), c.settings.end());
        commands.push_back("go depth 6");
        std::vector<std::string> seen;
        const std::string answer = runSearch(commands, seen);
        const std::string label = std::string(c.position) + " +" + std::to_string(c.settings.size()) + " settings";
        EXPECT_EQ(field(answer, "bestmove"), "g1f3") << label;
        const std::vector<std::string> lines = iterationLines(seen);
        ASSERT_FALSE(lines.empty()) << label;
        EXPECT_EQ(field(lines.back(), "score"), "cp 0") << label << ": " << lines.back();
        expectNoEmptyVariation(seen);
    }
}

}  // namespace
}  // namespace quendrel::tooling
