#include "search/timeman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "core/clock.h"

namespace quendrel {
namespace {

constexpr int64_t UsPerMs = 1000;

SearchLimits clock(int32_t clockMs, int32_t incrementMs = 0, std::optional<int32_t> movesToGo = std::nullopt) {
    SearchLimits limits;
    limits.clockMs = clockMs;
    limits.incrementMs = incrementMs;
    limits.movesToGo = movesToGo;
    return limits;
}

// A few budgets pinned, so that a change of the formulas is seen and meant;
// the properties below hold whatever their tuning.
TEST(TimeManager, AnchorBudgets) {
    SearchLimits moveTime;
    moveTime.moveTimeMs = 500;
    SearchLimits cappedMoveTime = clock(1000);
    cappedMoveTime.moveTimeMs = 5000;
    SearchLimits infinite = clock(60000);
    infinite.infinite = true;
    const struct {
        const char* what;
        SearchLimits limits;
        int32_t budgetMs;
        int32_t clockMs;  // the clock a fail low may draw on
    } cases[] = {
        {"a minute", clock(60000), 2777, 60000},
        {"five minutes and 2 s", clock(300000, 2000), 16205, 300000},
        {"just below the short clock", clock(14999), 169, 14999},
        {"the short clock", clock(15000), 634, 15000},
        {"40 moves in a minute", clock(60000, 0, 40), 1424, 60000},
        {"the short clock's floor", clock(5000), 10, 5000},
        {"the long clock's floor, the increment negative", clock(15000, -2000), 50, 15000},
        {"a nearly empty clock: the floor shrinks", clock(300), 7, 300},
        {"a fixed move time", moveTime, 500, NoTime},
        {"a move time capped by the clock", cappedMoveTime, 920, NoTime},
        {"infinite", infinite, NoTime, NoTime},
        {"no clock", SearchLimits{}, NoTime, NoTime},
    };
    for (const auto& c : cases) {
        const MoveBudget budget = moveBudget(c.limits);
        EXPECT_EQ(budget.budgetMs, c.budgetMs) << c.what;
        EXPECT_EQ(budget.clockMs, c.clockMs) << c.what;
    }
}

constexpr int32_t Increments[] = {INT32_MIN, -5000, 0, 10, 100, 1000, 5000, 20000, INT32_MAX};
constexpr int32_t MovesToGo[] = {0, 1, 2, 5, 40};  // 0: sudden death

std::optional<int32_t> movesToGo(int32_t n) { return n > 0 ? std::optional<int32_t>(n) : std::nullopt; }

// Every budget with a clock is a real one (never "no limit") and leaves the
// safety margin on the clock, the move time included, whatever the
// increment or the moves to go.
TEST(TimeManager, NeverPastTheClockLessItsMargin) {
    for (int32_t clockMs = 0; clockMs <= 400000; clockMs += clockMs < 1000 ? 1 : 997) {
        const int32_t margin = clockSafetyMarginMs(clockMs);
        ASSERT_LE(margin, clockMs / 2) << clockMs;
        for (const int32_t inc : Increments) {
            for (const int32_t toGo : MovesToGo) {
                const int32_t budget = moveBudget(clock(clockMs, inc, movesToGo(toGo))).budgetMs;
                ASSERT_GE(budget, 0) << clockMs << " " << inc << " " << toGo;
                ASSERT_LE(budget, clockMs - margin) << clockMs << " " << inc << " " << toGo;
            }
        }
        SearchLimits moveTime = clock(clockMs);
        moveTime.moveTimeMs = INT32_MAX;
        ASSERT_LE(moveBudget(moveTime).budgetMs, clockMs - margin) << clockMs;
        // A fail low draws on the clock, never past its margin.
        ASSERT_LE(failLowBudgetMs(clockMs, INT32_MAX), clockMs - margin) << clockMs;
    }
}

// More time on the clock, or a larger increment, never gives a move less.
TEST(TimeManager, MonotoneInClockAndIncrement) {
    for (const int32_t toGo : MovesToGo) {
        for (const int32_t inc : Increments) {
            int32_t previous = 0;
            for (int32_t clockMs = 0; clockMs <= 400000; clockMs += clockMs < 20000 ? 1 : 101) {
                const int32_t budget = moveBudget(clock(clockMs, inc, movesToGo(toGo))).budgetMs;
                ASSERT_GE(budget, previous) << clockMs << " ms, increment " << inc << ", " << toGo << " to go";
                previous = budget;
            }
        }
        for (const int32_t clockMs : {0, 30, 300, 1000, 14999, 15000, 60000, 400000}) {
            int32_t previous = 0;
            for (const int32_t inc : Increments) {
                const int32_t budget = moveBudget(clock(clockMs, inc, movesToGo(toGo))).budgetMs;
                ASSERT_GE(budget, previous) << clockMs << " ms, increment " << inc << ", " << toGo << " to go";
                previous = budget;
            }
        }
    }
}

TEST(TimeManager, MovesToGoNeverFlagsOverManyPeriods) {
    // 40 moves in N ms, refilled after the 40th: spend every budget in full
    // plus a lag in the pipes and the GUI, as a match manager would count it.
    constexpr int32_t LagMs = 3;
    constexpr int32_t Periods = 5;
    constexpr int32_t MovesPerPeriod = 40;
    for (const int32_t periodMs : {1000, 2000, 4000, 60000}) {
        int32_t clockMs = periodMs;
        int32_t lowest = clockMs;
        for (int32_t period = 0; period < Periods; ++period) {
            for (int32_t toGo = MovesPerPeriod; toGo >= 1; --toGo) {
                clockMs -= moveBudget(clock(clockMs, 0, toGo)).budgetMs + LagMs;
                lowest = std::min(lowest, clockMs);
                ASSERT_GT(clockMs, 0) << periodMs << " ms, period " << period << ", " << toGo << " to go";
            }
            clockMs += periodMs;
        }
        // The clock is used, not hoarded: the last move of a period leaves
        // little more than the margin.
        EXPECT_LT(lowest, 30 + periodMs / 10) << periodMs;
    }
}

// After a fail low a move in trouble never gets less time than a quiet one,
// and more when the clock allows it.
TEST(TimeManager, FailLowNeverBelowTheNormalBudgetAndCappedByTheClock) {
    const struct {
        int32_t clockMs, normalMs, budgetMs;
    } anchors[] = {
        {60000, 2777, 7375},    // (clock - 1000) / 8
        {3000, 1970, 1970},     // a large increment: the normal budget stands
        {1000, 5000, 920},      // either way within the clock's margin
        {300, 0, 0},
    };
    for (const auto& c : anchors) EXPECT_EQ(failLowBudgetMs(c.clockMs, c.normalMs), c.budgetMs) << c.clockMs;
    for (int32_t clockMs = 0; clockMs <= 400000; clockMs += 1009) {
        for (const int32_t inc : Increments) {
            const int32_t normal = moveBudget(clock(clockMs, inc)).budgetMs;
            EXPECT_GE(failLowBudgetMs(clockMs, normal), normal) << clockMs << " " << inc;
        }
    }
}

// The clock of a "go ponder" line is the engine's own as it stood at that
// line: after "ponderhit" the budget counts from the line, so a ponder
// longer than the budget answers at once, and a short one leaves the rest.
TEST(TimeManager, PonderhitCountsThePonderingAsSpent) {
    initClock();
    SearchLimits limits = clock(60000);
    limits.ponder = true;
    SearchLimits own = limits;
    own.ponder = false;
    const int32_t budgetMs = moveBudget(own).budgetMs;
    for (const int64_t ponderedMs : {int64_t{budgetMs} + 3000, int64_t{budgetMs} - 700, int64_t{0}}) {
        TimeManager tm;
        const int64_t goUs = nowUs() - ponderedMs * UsPerMs;
        startTimer(tm, limits, goUs);
        EXPECT_TRUE(tm.pondering);
        EXPECT_FALSE(stopHard(tm)) << ponderedMs << " ms: a budget while pondering";
        switchToOwnTime(tm, limits);
        EXPECT_FALSE(tm.pondering);
        EXPECT_EQ(budgetEndUs(tm), goUs + budgetMs * UsPerMs) << ponderedMs << " ms";
        EXPECT_EQ(stopHard(tm), ponderedMs > budgetMs) << ponderedMs << " ms";
        // A fail low may draw on the clock, but never past its margin
        // counted from the line.
        extendAfterFailLow(tm);
        EXPECT_LE(budgetEndUs(tm), goUs + capToClock(INT32_MAX, *limits.clockMs) * UsPerMs) << ponderedMs << " ms";
        // A second "ponderhit" changes nothing.
        const int64_t end = budgetEndUs(tm);
        switchToOwnTime(tm, limits);
        EXPECT_EQ(budgetEndUs(tm), end);
    }
}

// The iteration's decisions: a fail low raises the budget; a sound
// iteration then stops the search if the planned time is spent, or goes on
// under the planned budget again.
TEST(TimeManager, SoundIterationAfterAFailLowStopsOnlyOnceThePlanIsSpent) {
    initClock();
    const SearchLimits limits = clock(60000);
    const int32_t optimumMs = moveBudget(limits).budgetMs;
    const struct {
        const char* what;
        int64_t elapsedMs;
        bool failedLow;
        bool stopSoft;
    } cases[] = {
        {"plan spent, extended", optimumMs + 500, true, true},
        {"plan spent, never extended", optimumMs + 500, false, false},
        {"plan left, extended", optimumMs / 2, true, false},
    };
    for (const auto& c : cases) {
        TimeManager tm;
        startTimer(tm, limits, nowUs() - c.elapsedMs * UsPerMs);
        if (c.failedLow) {
            extendAfterFailLow(tm);
            EXPECT_GT(budgetEndUs(tm), tm.startUs + optimumMs * UsPerMs) << c.what;
        }
        EXPECT_EQ(stopSoft(tm), c.stopSoft) << c.what;
        if (!c.stopSoft) {
            // Going on: back under the planned budget.
            EXPECT_FALSE(tm.extended) << c.what;
            EXPECT_EQ(budgetEndUs(tm), tm.startUs + optimumMs * UsPerMs) << c.what;
            EXPECT_EQ(stopHard(tm), c.elapsedMs > optimumMs) << c.what;
        }
    }
}

}  // namespace
}  // namespace quendrel
