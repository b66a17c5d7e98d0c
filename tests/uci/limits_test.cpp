#include "uci/limits.h"

#include <gtest/gtest.h>

#include <memory>

#include "uci/tokens.h"

namespace quendrel {
namespace {

constexpr int32_t NotSet = -1;
// A clock left over from an earlier "go"; it must never survive a "go"
// that gives no clock for the side to move.
constexpr int32_t StaleClock = 123456;

struct BudgetCase {
    const char* line;
    Colour side;
    int32_t budget;
    int32_t clock;
    int32_t maxDepth;
};

void checkBudgets(const BudgetCase* begin, const BudgetCase* end) {
    auto ctx = std::make_unique<EngineContext>();
    for (const BudgetCase* c = begin; c != end; ++c) {
        ctx->position.sideToMove = c->side;
        ctx->clockMs = StaleClock;
        ctx->timeBudgetMs = StaleClock;
        ctx->maxDepth = StaleClock;
        setSearchLimits(*ctx, splitTokens(c->line));
        const char* side = c->side == White ? " (white)" : " (black)";
        EXPECT_EQ(ctx->timeBudgetMs, c->budget) << c->line << side;
        EXPECT_EQ(ctx->clockMs, c->clock) << c->line << side;
        EXPECT_EQ(ctx->maxDepth, c->maxDepth) << c->line << side;
    }
}

TEST(SearchLimits, BudgetFormulas) {
    const BudgetCase cases[] = {
        {"go wtime 60000 btime 60000", White, 2777, 60000, 100},
        {"go wtime 300000 winc 2000", White, 16205, 300000, 100},
        {"go wtime 15000", White, 634, 15000, 100},
        {"go wtime 14999", White, 169, 14999, 100},
        {"go wtime 10000 winc 100", White, 186, 10000, 100},
        {"go wtime 5000 btime 5000", White, 10, 5000, 100},
        {"go wtime 20000 btime 600", Black, 10, 600, 100},
        {"go wtime 1000 btime 20000", Black, 872, 20000, 100},
        {"go wtime 1000", Black, -1, NotSet, 100},
        {"go movetime 500 wtime 1000", White, 500, NotSet, 100},
        {"go movetime 500 wtime 1000", Black, 500, NotSet, 100},
        {"go depth 7", White, -1, NotSet, 7},
        {"go infinite", White, -1, NotSet, 100},
        {"go depth 0", Black, -1, NotSet, 0},
        {"go", White, -1, NotSet, 100},
        // The floor of 50 ms from 15 seconds up.
        {"go btime 15000 binc -2000", Black, 50, 15000, 100},
        // The other side's increment is never used.
        {"go wtime 60000 btime 60000 winc 1000 binc 3000", Black, 5777, 60000, 100},
    };
    checkBudgets(std::begin(cases), std::end(cases));
}

TEST(SearchLimits, BudgetNeverExceedsTheClockLessItsMargin) {
    // Margin: 30 ms plus a twentieth of the clock, at most half the clock.
    const BudgetCase cases[] = {
        {"go wtime 1000 winc 5000", White, 920, 1000, 100},  // 4936 by the formula
        {"go btime 100 binc 5000", Black, 65, 100, 100},
        {"go wtime 40 winc 1000", White, 20, 40, 100},     // half the clock
        {"go wtime 15000 winc 20000", White, 14220, 15000, 100},
        {"go wtime 1 winc 1000", White, 1, 1, 100},
        {"go wtime 0 winc 1000", White, 0, 0, 100},         // answer after the first iteration
        {"go wtime -500 winc 1000", White, 0, 0, 100},      // already flagged: as fast as possible
        {"go wtime 2000 winc 2147483647", White, 1870, 2000, 100},
        {"go wtime 2000 winc -2147483648", White, 10, 2000, 100},
        // A fixed move time is capped by the mover's clock, not stretched by it.
        {"go movetime 5000 wtime 1000", White, 920, NotSet, 100},
        {"go movetime 5000 wtime 1000", Black, 5000, NotSet, 100},
        {"go movetime -20", White, 0, NotSet, 100},
    };
    checkBudgets(std::begin(cases), std::end(cases));
}

TEST(SearchLimits, FloorShrinksOnANearlyEmptyClock) {
    // The floor of 10 ms would spend 300 ms in thirty moves: below 400 ms it
    // is a fortieth of the clock, down to 0 (answer after the first iteration).
    const BudgetCase cases[] = {
        {"go wtime 400", White, 10, 400, 100},
        {"go wtime 300", White, 7, 300, 100},
        {"go btime 100", Black, 2, 100, 100},
        {"go wtime 30", White, 0, 30, 100},
        {"go wtime 300 winc 85", White, 10, 300, 100},  // the formula's 10 stands
    };
    checkBudgets(std::begin(cases), std::end(cases));
}

TEST(SearchLimits, ParameterScan) {
    const BudgetCase cases[] = {
        // The last word is never a parameter name.
        {"go depth", White, -1, NotSet, 100},
        {"go wtime 2000 depth", White, 10, 2000, 100},
        // A value that is not a number drops the parameter; its word is read next.
        {"go depth x", White, -1, NotSet, 100},
        {"go movetime depth 5", White, -1, NotSet, 5},
        {"go wtime abc btime 20000", Black, 872, 20000, 100},
        // Repeated: the last value stands.
        {"go depth 3 depth 9", White, -1, NotSet, 9},
        // Unknown words and their values are stepped over.
        {"go movestogo 20 wtime 60000 nodes 1000 mate 3", White, 2777, 60000, 100},
        {"go searchmoves e2e4 d2d4 depth 4", White, -1, NotSet, 4},
        {"go ponder wtime 60000 btime 60000", White, 2777, 60000, 100},
        // "infinite" searches until stopped whatever else the line says.
        {"go infinite wtime 1000", White, -1, NotSet, 100},
        {"go wtime 1000 infinite", White, -1, NotSet, 100},
        {"go infinite depth 12", White, -1, NotSet, 12},
    };
    checkBudgets(std::begin(cases), std::end(cases));
}

TEST(SearchLimits, InfiniteAndPonderAreNoticedAnywhere) {
    struct Case {
        const char* line;
        bool infinite, ponder;
    };
    const Case cases[] = {
        {"go", false, false},
        {"go infinite", true, false},
        {"go depth 5 infinite", true, false},
        {"go ponder", false, true},
        {"go ponder wtime 1000 btime 1000", false, true},
        {"go depth infinite", true, false},
    };
    for (const auto& c : cases) {
        const GoParameters p = parseGoParameters(splitTokens(c.line));
        EXPECT_EQ(p.infinite, c.infinite) << c.line;
        EXPECT_EQ(p.ponder, c.ponder) << c.line;
    }
}

}  // namespace
}  // namespace quendrel
