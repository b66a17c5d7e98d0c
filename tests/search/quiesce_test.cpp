#include "search/quiesce.h"

#include <gtest/gtest.h>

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
