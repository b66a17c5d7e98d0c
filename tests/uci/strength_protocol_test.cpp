// Playing at a level (UCI_LimitStrength, UCI_Elo, Random Seed) and the
// win/draw/loss odds (UCI_ShowWDL), over the pipes as a GUI uses them.

#include "protocol_fixture.h"
#include "search/strength.h"

namespace quendrel::tooling {
namespace {

// A clock far longer than a level's nodes take, even in a sanitizer build:
// the node count, not the clock, ends each search.
constexpr const char* LevelGo = "go wtime 600000 btime 600000";
constexpr int64_t LevelMoveMs = 60000;
constexpr int32_t GamePlies = 16;

class Levels : public Protocol {
protected:
    void set(const std::string& name, const std::string& value) {
        engine.send("setoption name " + name + " value " + value);
    }

    // A game from the start position: the engine plays both sides for
    // `plies` moves after a new game; every answer must be legal.
    std::vector<std::string> playGame(int32_t plies) {
        engine.send("ucinewgame");
        std::vector<std::string> moves;
        for (int32_t ply = 0; ply < plies; ++ply) {
            std::string position = "position startpos";
            if (!moves.empty()) position += " moves " + joinTokens(moves, 0, moves.size());
            const std::string move = [&] {
                engine.send(position);
                engine.send(LevelGo);
                return bestMove(LevelMoveMs);
            }();
            EXPECT_TRUE(legalAfter("", moves, move)) << "'" << move << "' after " << position;
            if (!legalAfter("", moves, move)) break;
            moves.push_back(move);
            if (fenAfter("", moves).empty()) break;
        }
        return moves;
    }
};

TEST_F(Levels, OptionsClampAndRefuseBadValues) {
    const std::string top = std::to_string(MaxStrengthElo);
    struct Case {
        const char* line;
        std::string message;
    };
    const Case cases[] = {
        {"setoption name UCI_Elo value 100", "info string UCI_Elo value 100 is clamped to 1350"},
        {"setoption name UCI_Elo value 99999", "info string UCI_Elo value 99999 is clamped to " + top},
        {"setoption name uci_elo value strong", "info string UCI_Elo needs a number, not 'strong'; it stays " + top},
        {"setoption name UCI_LimitStrength value yes",
         "info string UCI_LimitStrength needs true or false, not 'yes'; it stays false"},
        {"setoption name UCI_ShowWDL value 1", "info string UCI_ShowWDL needs true or false, not '1'; it stays false"},
        {"setoption name Random Seed value -5", "info string Random Seed value -5 is clamped to 0"},
    };
    for (const Case& c : cases) {
        engine.send(c.line);
        const std::vector<std::string> seen = linesBeforeReady();
        ASSERT_EQ(seen.size(), 1u) << c.line;
        EXPECT_EQ(seen[0], c.message);
    }
    for (const char* line : {"setoption name UCI_Elo value 1350", "setoption name UCI_LimitStrength value TRUE",
                             "setoption name UCI_ShowWDL value false", "setoption name Random Seed value 0"}) {
        engine.send(line);
        EXPECT_TRUE(linesBeforeReady().empty()) << line;
    }
}

// The same seed plays the same game again, at several levels, with more
// threads and lines asked for; another seed plays another game.
TEST_F(Levels, ASeedRepeatsTheLevelsGames) {
    struct Case {
        int32_t elo, threads, multiPv;
    };
    const Case cases[] = {{MinStrengthElo, 1, 1}, {1750, 3, 1}, {MinStrengthElo, 2, 3}, {1850, 1, 1}};
    set("UCI_LimitStrength", "true");
    for (const Case& c : cases) {
        const std::string label = "elo " + std::to_string(c.elo) + " threads " + std::to_string(c.threads) +
                                  " multipv " + std::to_string(c.multiPv);
        set("UCI_Elo", std::to_string(c.elo));
        set("Threads", std::to_string(c.threads));
        set("MultiPV", std::to_string(c.multiPv));
        set("Random Seed", "7");
        const std::vector<std::string> first = playGame(GamePlies);
        const std::vector<std::string> again = playGame(GamePlies);
        EXPECT_EQ(first.size(), static_cast<size_t>(GamePlies)) << label;
        EXPECT_EQ(first, again) << label;
        set("Random Seed", "8");
        EXPECT_NE(playGame(GamePlies), first) << label;
    }
}

// Without a seed each game goes its own way.
TEST_F(Levels, WithoutASeedGamesVary) {
    set("UCI_LimitStrength", "true");
    set("UCI_Elo", std::to_string(MinStrengthElo));
    const std::vector<std::string> first = playGame(2 * GamePlies);
    EXPECT_NE(playGame(2 * GamePlies), first);
}

// The search's lines without the fields that depend on the clock.
std::vector<std::string> untimedLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : iterationLines(lines)) {
        const std::vector<std::string> words = splitTokens(line);
        std::string kept;
        for (size_t i = 0; i < words.size(); ++i) {
            const bool timed = i > 0 && (words[i - 1] == "time" || words[i - 1] == "nps" || words[i - 1] == "hashfull");
            if (!timed) kept.append(words[i]).push_back(' ');
        }
        out.push_back(kept);
    }
    return out;
}

// The level settings leave full strength as it is: with UCI_LimitStrength
// off whatever UCI_Elo says, and at the top of the range with it on.
TEST_F(Levels, FullStrengthIgnoresTheLevelSettings) {
    const std::string position = std::string("position fen ") + KiwipeteFen;
    auto lines = [&] {
        engine.send("ucinewgame");
        std::vector<std::string> seen;
        EXPECT_FALSE(runSearch(position, "go depth 7", seen).empty());
        return untimedLines(seen);
    };
    const std::vector<std::string> plain = lines();
    ASSERT_FALSE(plain.empty());
    set("UCI_Elo", "1400");
    set("Random Seed", "3");
    EXPECT_EQ(lines(), plain);
    set("UCI_LimitStrength", "true");
    set("UCI_Elo", std::to_string(MaxStrengthElo));
    EXPECT_EQ(lines(), plain);
}

// Below full strength the GUI still sees the lines it asked for: one line
// without a number, or numbered lines.
TEST_F(Levels, LevelsWriteTheLinesAsked) {
    set("UCI_LimitStrength", "true");
    set("UCI_Elo", "1600");
    const std::string position = "position startpos moves e2e4 e7e5 g1f3";
    for (int32_t multiPv : {1, 3}) {
        set("MultiPV", std::to_string(multiPv));
        std::vector<std::string> seen;
        const std::string answer = runSearch(position, LevelGo, seen, LevelMoveMs);
        EXPECT_TRUE(legalAfter("", {"e2e4", "e7e5", "g1f3"}, field(answer, "bestmove"))) << answer;
        const std::vector<std::string> lines = iterationLines(seen);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            if (multiPv == 1) EXPECT_FALSE(hasWord(line, "multipv")) << line;
            else EXPECT_NE(field(line, "multipv"), "") << line;
        }
        if (multiPv == 3) {
            EXPECT_EQ(field(lines[2], "multipv"), "3");
        }
    }
}

// "score ... wdl W D L": the three figures after the score, summing to 1000.
// Returns the win figure, -1 when the line has none.
int32_t checkedWins(const std::string& line) {
    const std::vector<std::string> words = splitTokens(line);
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != "wdl") continue;
        EXPECT_GE(i, 3u);
        EXPECT_EQ(words[i - 3], "score") << line;
        EXPECT_LT(i + 3, words.size()) << line;
        if (i < 3 || i + 3 >= words.size()) return -1;
        const int32_t w = std::stoi(words[i + 1]), d = std::stoi(words[i + 2]), l = std::stoi(words[i + 3]);
        EXPECT_EQ(w + d + l, 1000) << line;
        EXPECT_GE(std::min({w, d, l}), 0) << line;
        return w;
    }
    return -1;
}

TEST_F(Levels, WdlOnlyWhenAskedAndOnEveryScore) {
    const std::string position = std::string("position fen ") + KiwipeteFen;
    std::vector<std::string> seen;
    runSearch(position, "go depth 5", seen);
    for (const std::string& line : seen) EXPECT_EQ(checkedWins(line), -1) << line;

    set("UCI_ShowWDL", "true");
    struct Case {
        const char* setup;
        const char* go;
    };
    const Case cases[] = {
        {"setoption name Threads value 1", "go depth 6"},
        {"setoption name Threads value 3", "go depth 6"},
        {"setoption name MultiPV value 3", "go depth 6"},
        {"setoption name UCI_LimitStrength value true", LevelGo},
    };
    for (const Case& c : cases) {
        engine.send(c.setup);
        seen.clear();
        ASSERT_FALSE(runSearch(position, c.go, seen, LevelMoveMs).empty()) << c.setup;
        size_t scored = 0;
        for (const std::string& line : seen) {
            if (!hasWord(line, "score")) continue;
            ++scored;
            EXPECT_GE(checkedWins(line), 0) << c.setup << ": " << line;
        }
        EXPECT_GT(scored, 0u) << c.setup;
    }
}

// A mate to give is a certain win, a mate suffered a certain loss, and a
// draw no play can change (stalemate, kings alone, the fifty-move rule,
// here run out by the moves of "position") a certain draw; a queen more
// wins more often than a queen less.
TEST_F(Levels, WdlFollowsTheScore) {
    set("UCI_ShowWDL", "true");
    struct Case {
        std::string position;
        const char* wdl;  // of the last scored line
    };
    const Case cases[] = {
        {std::string("position startpos moves ") + ScholarMoves, "wdl 1000 0 0"},
        {std::string("position startpos moves ") + ScholarMoves + " " + ScholarMate, "wdl 0 0 1000"},
        {"position fen 8/8/8/8/8/3k4/3p4/3K4 w - - 0 1", "wdl 0 1000 0"},
        {"position fen 8/8/8/4k3/8/8/8/4K3 w - - 0 1", "wdl 0 1000 0"},
        {"position fen 4k3/8/8/8/8/8/8/R3K3 w - - 96 120 moves e1d2 e8d8", "wdl 0 1000 0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        ASSERT_FALSE(runSearch(c.position, "go depth 4", seen).empty());
        std::string last;
        for (const std::string& line : seen)
            if (hasWord(line, "score")) last = line;
        EXPECT_NE(last.find(c.wdl), std::string::npos) << last;
    }
    auto wins = [&](const char* fen) {
        std::vector<std::string> seen;
        runSearch(std::string("position fen ") + fen, "go depth 4", seen);
        const std::vector<std::string> lines = iterationLines(seen);
        return lines.empty() ? -1 : checkedWins(lines.back());
    };
    const int32_t ahead = wins("3qk3/pppppppp/8/8/8/8/PPPPPPPP/3QKQ2 w - - 0 1");
    const int32_t level = wins("3qk3/pppppppp/8/8/8/8/PPPPPPPP/3QK3 w - - 0 1");
    const int32_t behind = wins("3qkq2/pppppppp/8/8/8/8/PPPPPPPP/3QK3 w - - 0 1");
    EXPECT_GT(ahead, level);
    EXPECT_GT(level, behind);
}

}  // namespace
}  // namespace quendrel::tooling
