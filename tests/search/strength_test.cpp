#include "search/strength.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace quendrel {
namespace {

constexpr int32_t Cp = ScoreUnitsPerCentipawn;

TEST(Strength, TheRangeEndsAtFullStrengthAndClampsBelow) {
    EXPECT_FALSE(strengthLevel(MaxStrengthElo).limited);
    EXPECT_FALSE(strengthLevel(MaxStrengthElo + 500).limited);
    const StrengthLevel lowest = strengthLevel(MinStrengthElo);
    const StrengthLevel below = strengthLevel(0);
    EXPECT_TRUE(lowest.limited);
    EXPECT_EQ(below.nodes, lowest.nodes);
    EXPECT_EQ(below.spread, lowest.spread);
    EXPECT_EQ(below.maxLoss, lowest.maxLoss);
    EXPECT_GT(lowest.lines, 1);
}

// One rating point more is never weaker, and never a jump: the node count
// grows by well under 1% per point and the spreads shrink gradually.
TEST(Strength, LevelsChangeSmoothlyAndOneWay) {
    StrengthLevel last = strengthLevel(MinStrengthElo);
    for (int32_t elo = MinStrengthElo + 1; elo < MaxStrengthElo; ++elo) {
        const StrengthLevel level = strengthLevel(elo);
        ASSERT_TRUE(level.limited) << elo;
        EXPECT_GE(level.nodes, last.nodes) << elo;
        EXPECT_LE(level.nodes, last.nodes + last.nodes / 50 + 1) << elo;
        EXPECT_LE(level.spread, last.spread) << elo;
        EXPECT_GE(level.spread, last.spread - Cp) << elo;
        EXPECT_LE(level.maxLoss, last.maxLoss) << elo;
        EXPECT_GE(level.maxLoss, last.maxLoss - 5 * Cp) << elo;
        EXPECT_GE(level.bestLinePerMille, last.bestLinePerMille) << elo;
        EXPECT_LE(level.bestLinePerMille, last.bestLinePerMille + 5) << elo;
        last = level;
    }
}

TEST(Strength, ChoiceIsTheBestLineAtFullStrengthOrWithOneLine) {
    const int32_t scores[] = {50 * Cp, 49 * Cp, 48 * Cp};
    for (uint64_t seed = 0; seed < 50; ++seed) {
        EXPECT_EQ(chooseLine(strengthLevel(MaxStrengthElo), scores, 3, seed), 0);
        EXPECT_EQ(chooseLine(strengthLevel(MinStrengthElo), scores, 1, seed), 0);
    }
}

// The same seed gives the same choice; lines beyond the level's loss limit
// are never chosen, however many draws; near-equal lines are all chosen
// sometimes, and the best most often.
TEST(Strength, ChoicesFollowTheLevel) {
    for (const int32_t elo : {MinStrengthElo, 1600, MaxStrengthElo - 1}) {
        const StrengthLevel level = strengthLevel(elo);
        const std::array<int32_t, 4> scores = {20 * Cp, 20 * Cp - level.spread / 4, 20 * Cp - level.maxLoss,
                                               20 * Cp - level.maxLoss - 1};
        std::map<int32_t, int32_t> chosen;
        for (uint64_t seed = 1; seed <= 4000; ++seed) {
            const int32_t k = chooseLine(level, scores.data(), 4, seed);
            ASSERT_EQ(k, chooseLine(level, scores.data(), 4, seed));
            ++chosen[k];
        }
        EXPECT_EQ(chosen[3], 0) << elo;
        EXPECT_GT(chosen[1], 0) << elo;
        EXPECT_GT(chosen[0], chosen[1]) << elo;
        EXPECT_GT(chosen[1], chosen[2]) << elo;
    }
}

// Up to 1800 every move of a level is chosen among its lines; above it the
// share of moves played as at full strength grows to nearly all of them.
TEST(Strength, TheShareOfFullStrengthMovesGrowsToTheTop) {
    struct Case {
        int32_t elo;
        double choosing;  // expected share of moves chosen among lines
    };
    const Case cases[] = {{MinStrengthElo, 1.0}, {1800, 1.0}, {MaxStrengthElo - 1, 0.0}};
    for (const Case& c : cases) {
        const StrengthLevel level = strengthLevel(c.elo);
        int32_t choosing = 0;
        constexpr int32_t Draws = 4000;
        for (uint64_t seed = 1; seed <= Draws; ++seed) choosing += choosesAmongLines(level, seed) ? 1 : 0;
        const double expected = 1.0 - level.bestLinePerMille / 1000.0;
        EXPECT_NEAR(expected, c.choosing, 0.01) << c.elo;
        EXPECT_NEAR(static_cast<double>(choosing) / Draws, expected, 0.03) << c.elo;
    }
    EXPECT_FALSE(choosesAmongLines(strengthLevel(MaxStrengthElo), 1));
    const StrengthLevel between = strengthLevel(1950);
    EXPECT_GT(between.bestLinePerMille, 300);
    EXPECT_LT(between.bestLinePerMille, 900);
}

TEST(Strength, AMateIsNotGivenUpForAnOrdinaryMove) {
    const int32_t scores[] = {MateScore - 1, 300 * Cp, 290 * Cp, 280 * Cp};
    for (uint64_t seed = 0; seed < 200; ++seed) {
        EXPECT_EQ(chooseLine(strengthLevel(MinStrengthElo), scores, 4, seed), 0);
    }
}

}  // namespace
}  // namespace quendrel
