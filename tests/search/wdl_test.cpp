/*
 * Checks the win/draw/loss estimate, which turns a score and a count of the men's value into three
 * figures per thousand. The count is checked on fixed positions, the estimate over a grid of
 * scores and material values, and mate scores separately because they must give certainty. Nothing
 * carries over between the tests.
 */
#include "search/wdl.h"

#include <gtest/gtest.h>


namespace quendrel {
namespace {

constexpr int32_t Cp = ScoreUnitsPerCentipawn;

TEST(WinDrawLoss, MaterialCountsBothSides) {
    struct Case {
        const char* fen;
        int32_t material;
    };
    // Both sides are added together with a pawn as 1: the start position has 39 a side, so 78, and
    // queen, pawn and rook give 9 + 1 + 5 = 15. Kings add nothing.
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/2q5/8/8/8/8/1P6/R3K3 w - - 0 1", 15},
    };
    for (const Case& c : cases) {
        Position pos;
        ASSERT_TRUE(parseFen(pos, c.fen).ok) << c.fen;
        EXPECT_EQ(materialCount(pos), c.material) << c.fen;
    }
}

// Over the whole range of scores and material: the three figures sum to
// 1000, none is negative, a better score never wins less or loses more,
// and a score and its negation mirror each other.
TEST(WinDrawLoss, OddsAreConsistentOverScoresAndMaterial) {
    for (int32_t material = 0; material <= 80; material += 2) {
        // Starts at the lowest score, so the first comparison is of equal odds and each later one
        // is with the score 5 centipawns below.
        WinDrawLoss last = winDrawLoss(-3000 * Cp, material);
        for (int32_t cp = -3000; cp <= 3000; cp += 5) {
            const WinDrawLoss odds = winDrawLoss(cp * Cp, material);
            const WinDrawLoss mirror = winDrawLoss(-cp * Cp, material);
            ASSERT_EQ(odds.win + odds.draw + odds.loss, 1000) << cp << " " << material;
            ASSERT_GE(odds.win, 0);
            ASSERT_GE(odds.draw, 0);
            ASSERT_GE(odds.loss, 0);
            ASSERT_GE(odds.win, last.win) << cp << " " << material;
            ASSERT_LE(odds.loss, last.loss) << cp << " " << material;
            ASSERT_EQ(odds.win, mirror.loss) << cp << " " << material;
            last = odds;
        }
        EXPECT_GT(winDrawLoss(1000 * Cp, material).win, 900) << material;
        // At score 0 win and loss are equal by the mirror rule, so this also makes a draw likelier
        // than a loss.
        EXPECT_GT(winDrawLoss(0, material).draw, winDrawLoss(0, material).win) << material;
    }
}

TEST(WinDrawLoss, MateScoresAreCertain) {
    const WinDrawLoss win = winDrawLoss(MateScore - 5, 40);
    const WinDrawLoss loss = winDrawLoss(-MateScore + 4, 40);
    EXPECT_EQ(win.win, 1000);
    EXPECT_EQ(win.draw + win.loss, 0);
    EXPECT_EQ(loss.loss, 1000);
    EXPECT_EQ(loss.win + loss.draw, 0);
}

}  // namespace
}  // namespace quendrel
