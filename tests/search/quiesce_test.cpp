#include "search/quiesce.h"

#include <gtest/gtest.h>

#include <utility>

#include "search/search.h"
#include "search/tt.h"
#include "search_test_util.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::contextFor;
using testing::evaluateRoot;

// With the static score far below alpha, captures of victims that cannot
// close the gap are dropped and the node is credited with the margin. The
// start position has no capture and no check, so the credit is the result.
TEST(Quiesce, DeltaPruningCredit) {
    struct Case {
        int32_t alpha;
        int32_t expected;
    };
    const Case cases[] = {{2000, 0}, {2500, 0}, {2501, 2500}, {3000, 2500}, {5000, 4500}, {7000, 6500}, {12000, 11500}};
    auto ctx = contextFor(StartFen);
    for (const Case& c : cases) {
        evaluateRoot(*ctx);
        ctx->currentPly->staticEval = 0;
        EXPECT_EQ(quiesce(*ctx, 0, c.alpha, c.alpha + 1000), c.expected) << "alpha " << c.alpha;
    }
}

TEST(Quiesce, StandPatAtBetaSearchesNothing) {
    auto ctx = contextFor(KiwipeteFen);
    evaluateRoot(*ctx);
    const int32_t eval = ctx->currentPly->staticEval;
    ctx->quiesceNodes = 0;
    EXPECT_EQ(quiesce(*ctx, 0, eval - 100, eval), eval);
    EXPECT_EQ(ctx->quiesceNodes, 1u);
}

// Ra8 is a quiet mate: found by the checking step at the horizon, not past it.
TEST(Quiesce, QuietCheckmateNearHorizonOnly) {
    struct Case {
        int32_t depth;
        bool findsMate;
    };
    const Case cases[] = {{0, true}, {-6, true}, {-7, false}};
    auto ctx = contextFor("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    for (const Case& c : cases) {
        evaluateRoot(*ctx);
        const int32_t v = quiesce(*ctx, c.depth, -MateScore, MateScore);
        EXPECT_EQ(v == MateScore - 1, c.findsMate) << "depth " << c.depth << " score " << v;
        EXPECT_EQ(ctx->currentPly, ctx->plyStack);
    }
}

TEST(QuiesceInCheck, CheckmatedSideScoresMinusMate) {
    auto ctx = contextFor(MatedFen);
    evaluateRoot(*ctx);
    ASSERT_TRUE(ctx->currentPly->inCheck);
    EXPECT_EQ(quiesceInCheck(*ctx, 0, -MateScore, MateScore), -MateScore);
}

TEST(QuiesceInCheck, RepeatedPositionIsDrawBeforeAnyMove) {
    auto ctx = contextFor(MatedFen);
    evaluateRoot(*ctx);
    pushRepetition(ctx->position, ctx->position.hashKey);
    ctx->quiesceNodes = 0;
    EXPECT_EQ(quiesceInCheck(*ctx, 0, -MateScore, MateScore), 0);
    EXPECT_EQ(ctx->quiesceNodes, 1u);
}

// On a run-out fifty-move clock every kind of node is a draw, unless the
// side to move is mated; a ply earlier a capture restarts the count.
TEST(Quiesce, FiftyMoveRule) {
    struct Case {
        const char* fen;
        bool drawn;  // false: the score is the one the position has without the rule
    };
    const Case cases[] = {
        {"4k3/8/8/3q4/8/8/8/R2QK3 w - - 100 120", true},  // Qxd5 wins a queen, but too late
        {"4k3/8/8/3q4/8/8/8/R2QK3 w - - 99 120", false},
        {"4k3/8/8/8/8/8/8/r3K3 w - - 100 120", true},  // in check, with somewhere to go
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 1", false},  // mated: mate it stays
    };
    // The quiescence and the main search's scores at the position's clock.
    const auto scores = [](testing::TestContext& ctx) {
        clearHash(*ctx.table);
        evaluateRoot(ctx);
        const int32_t q = ctx.currentPly->inCheck ? quiesceInCheck(ctx, 0, -MateScore, MateScore)
                                                  : quiesce(ctx, 0, -MateScore, MateScore);
        evaluateRoot(ctx);
        return std::pair{q, search(ctx, 4 * 8, -MateScore, MateScore, false, PvNode)};
    };
    for (const Case& c : cases) {
        auto ctx = contextFor(c.fen);
        const auto withRule = scores(*ctx);
        ctx->position.halfmoveClock = 0;
        const auto without = scores(*ctx);
        ASSERT_NE(without.first, 0) << c.fen;
        EXPECT_EQ(withRule.first, c.drawn ? 0 : without.first) << c.fen << ": quiescence";
        EXPECT_EQ(withRule.second, c.drawn ? 0 : without.second) << c.fen << ": main search";
    }
}

TEST(Quiesce, PlyGuardReturnsStaticScore) {
    auto ctx = contextFor(KiwipeteFen);
    ctx->currentPly = ctx->plyStack + MaxPly - 1;
    evaluate(ctx->position, ctx->pawns, *ctx->currentPly);
    const int32_t eval = ctx->currentPly->staticEval;
    EXPECT_EQ(quiesce(*ctx, 0, -MateScore, MateScore), eval);
    EXPECT_EQ(ctx->currentPly, ctx->plyStack + MaxPly - 1);
}

}  // namespace
}  // namespace quendrel
