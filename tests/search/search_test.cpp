/*
 * Calls the main search directly, without the root's iterations, and checks its early exits: no
 * legal moves, repetition, table cutoffs, an unplayable table move and the ply limit. Each case
 * builds a fresh context, so no table entries carry over, then fills in the static evaluation of
 * the starting ply before searching. Several cases also require the ply pointer or the position to
 * come back as it was.
 */
#include "search/search.h"

#include <gtest/gtest.h>

#include <climits>

#include "search/quiesce.h"
#include "search/root.h"
#include "search/tt.h"
#include "search/aged_store.h"
#include "search_test_util.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::contextFor;
using testing::evaluateRoot;

class MainSearch : public ::testing::Test {};

TEST_F(MainSearch, NodesWithoutMoves) {
    struct Case {
        const char* fen;
        int32_t score;
    };
    // Mate scores count plies from the root: being mated there is -MateScore, and giving mate with
    // the first move is MateScore - 1.
    const Case cases[] = {
        {PawnStalemateFen, 0},                                     // stalemate
        {MatedFen, -MateScore},                                    // checkmate
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", MateScore - 1},  // mates with its first move
    };
    for (const Case& c : cases) {
        auto ctx = contextFor(c.fen);
        evaluateRoot(*ctx);
        EXPECT_EQ(search(*ctx, 2 * 8, -MateScore, MateScore, false, PvNode), c.score) << c.fen;
        EXPECT_EQ(ctx->currentPly, ctx->plyStack);
    }
}

TEST_F(MainSearch, RepetitionIsDraw) {
    auto ctx = contextFor(KiwipeteFen);
    evaluateRoot(*ctx);
    // Adding the position's own key to the history makes it look as if it had occurred before.
    pushRepetition(ctx->position, ctx->position.hashKey);
    EXPECT_EQ(search(*ctx, 4 * 8, -MateScore, MateScore, false, PvNode), 0);
}

TEST_F(MainSearch, TableCutsOnlyOutsideThePv) {
    struct Case {
        NodeType type;
        int32_t slotDepth;
        bool cuts;
    };
    // Slot depths use a larger unit than the search's argument: 10 is enough for 3 * 8, while 1 is
    // not.
    const Case cases[] = {{CutNode, 10, true}, {AllNode, 10, true}, {PvNode, 10, false}, {CutNode, 1, false}};
    // This lies far outside the window of -100 to 100, so getting exactly this value back shows
    // that the slot was used.
    constexpr int32_t storedScore = 12345;
    for (const Case& c : cases) {
        auto ctx = contextFor(StartFen);
        evaluateRoot(*ctx);
        storeAged(*ctx->table, ctx->position.hashKey, storedScore, NoMove, c.slotDepth, Exact, ctx->table->age);
        const int32_t v = search(*ctx, 3 * 8, -100, 100, false, c.type);
        EXPECT_EQ(v == storedScore, c.cuts) << "type " << c.type << " depth " << c.slotDepth;
    }
}

// A slot of another position with the same key could suggest d1d8, which
// would win the queen if it were made through the pawns. It is dropped, so
// the search goes exactly as with no move in the slot.
TEST_F(MainSearch, ImpossibleHashMoveNotMade) {
    int32_t scores[2];
    for (const Move slotMove : {NoMove, makeMoveCode(3, 59)}) {
        auto ctx = contextFor(StartFen);
        evaluateRoot(*ctx);
        // A PV node takes no cutoff from the table, so only the slot's move could make the two
        // runs differ.
        storeAged(*ctx->table, ctx->position.hashKey, 0, slotMove, 0, UpperBound, ctx->table->age);
        scores[slotMove == NoMove ? 0 : 1] = search(*ctx, 3 * 8, -5000, 5000, false, PvNode);
        EXPECT_EQ(checkConsistency(ctx->position), "");
    }
    EXPECT_EQ(scores[1], scores[0]);
    EXPECT_LT(scores[1], 5000);
}

TEST_F(MainSearch, PlyGuardNearEndOfStack) {
    for (int32_t ply : {PlyGuard - 3, PlyGuard - 1, PlyGuard, MaxPly - 2}) {
        auto ctx = contextFor(KiwipeteFen);
        const uint64_t key = ctx->position.hashKey;
        ctx->currentPly = ctx->plyStack + ply;
        // The search starts in the middle of the stack, so this entry needs its static score
        // first, as entry 0 does elsewhere.
        evaluate(ctx->position, ctx->pawns, *ctx->currentPly);
        search(*ctx, 6 * 8, -MateScore, MateScore, false, PvNode);
        EXPECT_EQ(ctx->currentPly, ctx->plyStack + ply);
        EXPECT_EQ(ctx->position.hashKey, key);
        EXPECT_LE(ctx->selDepth, PlyGuard);
    }
}

}  // namespace
}  // namespace quendrel
