// The bench positions are searched from their roots like any position the
// engine is given, so each must be one the "position" command would accept:
// a sound FEN whose side to move cannot capture the enemy king. (A bench
// position that broke this rule made the root list capture a king, which
// the per-move consistency check caught.)

#include <gtest/gtest.h>

#include "../../fuzz/position_checks.h"
#include "app/engine.h"
#include "search/bench.h"

namespace {

TEST(BenchPositions, EveryOneIsPlayable) {
    quendrel::initTables();
    static quendrel::Position pos;
    for (int32_t i = 0; i < quendrel::BenchPositionCount; ++i) {
        const char* fen = quendrel::benchPositions[i];
        ASSERT_TRUE(quendrel::parseFen(pos, fen).ok) << fen;
        EXPECT_EQ(quendrel::fuzz::checkPlayable(pos), "") << fen;
        EXPECT_FALSE(quendrel::canCaptureKing(pos)) << fen;
    }
}

}  // namespace
