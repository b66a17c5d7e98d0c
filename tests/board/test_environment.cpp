// Builds the start-up tables once for the whole test binary, in the order
// the engine's start-up uses: sliding lookups, square tables, piece-square
// tables, the evaluation's pawn masks, then the hash keys.

#include <gtest/gtest.h>

#include "board/geometry.h"
#include "board/psqt.h"
#include "board/zobrist.h"
#include "eval/pawns.h"

namespace {

class TablesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        quendrel::initSlidingTables();
        quendrel::initSquareTables();
        quendrel::initPieceSquareTables();
        quendrel::initEvalTables();
        quendrel::initHashKeys();
    }
};

[[maybe_unused]] testing::Environment* const tablesEnvironment =
    testing::AddGlobalTestEnvironment(new TablesEnvironment);

}  // namespace
