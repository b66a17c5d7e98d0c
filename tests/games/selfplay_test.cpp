// Complete fast games of the engine against itself, two processes refereed
// move by move: every answer legal, in time, and the game ended by the rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/referee.h"

namespace quendrel::tooling {
namespace {

constexpr int64_t SessionWaitMs = 5000;
constexpr int32_t GamesPlayed = 2;
constexpr int32_t MovePlyCap = 200;
constexpr int64_t GameBaseMs = 1000;
// An instrumented build spends tens of milliseconds on every command (each
// move of a long "position" line is checked through the whole legal list):
// its games get an increment that covers that, and more room below zero.
#ifdef QUENDREL_SLOW_ENGINE
constexpr int64_t GameIncrementMs = 100;
constexpr int64_t ClockToleranceMs = 100;
#else
constexpr int64_t GameIncrementMs = 20;
constexpr int64_t ClockToleranceMs = 25;
#endif

std::string describe(const GameRecord& r) {
    std::string text = std::string(resultText(r.result)) + " by " + endReasonName(r.reason) + ": " + r.detail +
                       "\nsent: " + r.lastPositionCommand + "\nsent: " + r.lastGoCommand;
    for (const std::string& line : r.lastOutput) text += "\ngot:  " + line;
    return text;
}

TEST(SelfPlay, FastGamesEndByTheRules) {
    UciProcess engines[2] = {UciProcess(std::vector<std::string>{QUENDREL_BINARY}),
                             UciProcess(std::vector<std::string>{QUENDREL_BINARY})};
    for (UciProcess& e : engines) {
        std::string error;
        ASSERT_TRUE(startUciSession(e, {"Hash=8"}, SessionWaitMs, &error)) << error;
    }
    GameConfig config;
    config.clock.baseMs = GameBaseMs;
    config.clock.incrementMs = GameIncrementMs;
    config.clock.toleranceMs = ClockToleranceMs;
    config.maxPlies = MovePlyCap;
    for (int32_t game = 0; game < GamesPlayed; ++game) {
        config.opening = builtInOpenings()[game % builtInOpenings().size()];
        const GameRecord r = playGame(engines[game % 2], engines[1 - game % 2], config);
        EXPECT_LT(r.loser, 0) << "game " << game << ": " << describe(r);
        EXPECT_NE(r.reason, EndReason::BadOpening);
        EXPECT_GT(r.moves.size(), config.opening.size()) << "game " << game;
    }
}

// Chess960 from start positions where castling takes the king far, keeps it
// on its square, or swaps it with its rook: every castling the engines play
// is refereed under the same rules. What is asserted is that no move is
// refused and no engine fails; the clock handling is the test above's.
TEST(SelfPlay, Chess960GamesEndByTheRules) {
    const char* starts[] = {
        "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
        "rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/RKRBBQNN w CAca - 0 1",
    };
    UciProcess engines[2] = {UciProcess(std::vector<std::string>{QUENDREL_BINARY}),
                             UciProcess(std::vector<std::string>{QUENDREL_BINARY})};
    for (UciProcess& e : engines) {
        std::string error;
        ASSERT_TRUE(startUciSession(e, {"Hash=8", "UCI_Chess960=true"}, SessionWaitMs, &error)) << error;
    }
    GameConfig config;
    config.clock.baseMs = GameBaseMs;
    config.clock.incrementMs = GameIncrementMs;
    config.clock.toleranceMs = ClockToleranceMs;
    config.maxPlies = MovePlyCap;
    config.chess960 = true;
    for (int32_t game = 0; game < GamesPlayed; ++game) {
        config.startFen = starts[game];
        const GameRecord r = playGame(engines[game % 2], engines[1 - game % 2], config);
        EXPECT_FALSE(isFault(r.reason)) << "game " << game << ": " << describe(r);
        EXPECT_NE(r.reason, EndReason::BadOpening);
        EXPECT_GT(r.moves.size(), 0u) << "game " << game;
    }
}

}  // namespace
}  // namespace quendrel::tooling
