// The game's history through option changes: every option a GUI may set
// between "position" and "go" leaves the positions played before, so a
// repetition is still seen. (UCI_Chess960, which reloads the position, has
// its own cases with the other results.)

#include "protocol_fixture.h"

namespace quendrel::tooling {
namespace {

// White, a queen down, to move in a position it has already seen: the game
// went g1h1 g8h8 h1g1 h8g8, so g1h1 repeats and draws.
constexpr const char* QueenDownFen = "q5k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1";
constexpr const char* QueenDownRepetition = " moves g1h1 g8h8 h1g1 h8g8";

// "cp 12", "mate -3": the score of an info line, "" when it has none.
std::string scoreOf(const std::string& line) {
    const std::string kind = field(line, "score");
    return kind.empty() ? "" : kind + " " + field(line, kind);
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

}  // namespace
}  // namespace quendrel::tooling
