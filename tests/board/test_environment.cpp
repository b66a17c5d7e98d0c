// Builds the start-up tables once for the whole test binary, in the order
// the engine's start-up uses: sliding lookups, square tables, evaluation
// tables, then the hash keys.

#include <gtest/gtest.h>

#include "board/geometry.h"
#include "board/zobrist.h"
#include "eval/psqt.h"

namespace {

class TablesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        quendrel::initSlidingTables();
        quendrel::initSquareTables();
        quendrel::initEvalTables();
        quendrel::initHashKeys();
    }
};

[[maybe_unused]] testing::Environment* const tablesEnvironment =
    testing::AddGlobalTestEnvironment(new TablesEnvironment);

}  // namespace
