#include "uci/go_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/clock.h"
#include "search/timeman.h"
#include "uci/tokens.h"

namespace quendrel {
namespace {

constexpr int32_t NotSet = -1;

struct BudgetCase {
    const char* line;
    Colour side;
    int32_t budget;
    int32_t clock;
    int32_t maxDepth;
};

SearchLimits limitsOf(const std::string& line, Colour side, int32_t moveOverheadMs = 0) {
    return searchLimits(parseGoParameters(splitTokens(line)), side, moveOverheadMs);
}

void checkBudgets(const BudgetCase* begin, const BudgetCase* end, int32_t moveOverheadMs = 0) {
    for (const BudgetCase* c = begin; c != end; ++c) {
        const SearchLimits limits = limitsOf(c->line, c->side, moveOverheadMs);
        const MoveBudget budget = moveBudget(limits);
        const std::string side = std::string(c->side == White ? " (white)" : " (black)") + " overhead " +
                                 std::to_string(moveOverheadMs);
        EXPECT_EQ(budget.budgetMs, c->budget) << c->line << side;
        EXPECT_EQ(budget.clockMs, c->clock) << c->line << side;
        EXPECT_EQ(limits.maxDepth, c->maxDepth) << c->line << side;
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
        {"go wtime 1000", Black, 0, 0, 100},  // only the opponent's clock: no time left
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

TEST(SearchLimits, NoTimeLeftForTheMoverMeansABudgetOfZero) {
    // A clock that ran over, or a line that gives only the opponent's clock:
    // the search answers at its first node checkpoint, never without a limit.
    const BudgetCase cases[] = {
        {"go wtime -1 btime -1 winc 100 binc 100", White, 0, 0, 100},
        {"go wtime -1 btime -1 winc 100 binc 100", Black, 0, 0, 100},
        {"go wtime -2147483648 btime 5000", White, 0, 0, 100},
        {"go wtime 5000 btime -1", Black, 0, 0, 100},
        {"go wtime 5000 btime -1", White, 10, 5000, 100},  // only the mover's clock counts
        {"go movetime -1", White, 0, NotSet, 100},
        {"go movetime 0", Black, 0, NotSet, 100},
        {"go movetime -1 wtime 60000", White, 0, NotSet, 100},
        {"go btime 1000", White, 0, 0, 100},
        {"go btime 1000 winc 500 binc 500", White, 0, 0, 100},
        {"go wtime 1000 movestogo 5", Black, 0, 0, 100},
        {"go depth 6 btime 1000", White, 0, 0, 6},
        {"go ponder btime 1000", White, 0, 0, 100},  // the budget after "ponderhit"
        // A fixed move time, or "infinite", governs without the mover's clock.
        {"go movetime 300 btime 1000", White, 300, NotSet, 100},
        {"go infinite btime 1000", White, -1, NotSet, 100},
        // No clock at all: no time limit, as before.
        {"go", Black, -1, NotSet, 100},
        {"go depth 4 winc 100", White, -1, NotSet, 4},
        // A negative depth is read as depth 0, not as "not given".
        {"go depth -1", White, -1, NotSet, 0},
        {"go depth -7 wtime 1000", White, 10, 1000, 0},
    };
    checkBudgets(std::begin(cases), std::end(cases));
    const BudgetCase overhead1000[] = {
        {"go wtime -1 btime 60000", White, 0, 0, 100},
        {"go btime 60000", White, 0, 0, 100},
        {"go movetime -1", White, 0, NotSet, 100},
    };
    checkBudgets(std::begin(overhead1000), std::end(overhead1000), 1000);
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
        // The other parameters keep their values from the clock's.
        {"go movestogo 20 wtime 60000 nodes 1000 mate 3", White, 2848, 60000, 100},
        {"go nodes wtime 60000", White, 2777, 60000, 100},
        {"go searchmoves e2e4 wtime 60000", White, 2777, 60000, 100},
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

TEST(SearchLimits, MovesToGoSharesTheClockOverTheMovesLeft) {
    // The clock less its safety margin (30 ms and a twentieth), shared
    // evenly, plus the increment.
    const BudgetCase cases[] = {
        {"go wtime 60000 movestogo 40", White, 1424, 60000, 100},
        {"go wtime 60000 btime 60000 movestogo 1", White, 56970, 60000, 100},  // much, never all
        {"go wtime 2000 btime 2000 movestogo 40", Black, 46, 2000, 100},       // tc=40/2
        {"go wtime 4000 movestogo 40", White, 94, 4000, 100},
        {"go wtime 200 movestogo 1", White, 160, 200, 100},
        {"go wtime 60000 winc 1000 movestogo 20", White, 3848, 60000, 100},
        {"go wtime 1000 winc 5000 movestogo 10", White, 920, 1000, 100},  // capped by the clock
        {"go wtime 2000 winc -5000 movestogo 2", White, 0, 2000, 100},   // never "no limit"
        {"go wtime 30 movestogo 1", White, 15, 30, 100},
        {"go wtime 0 movestogo 1", White, 0, 0, 100},
        {"go wtime 60000 movestogo 1", Black, 0, 0, 100},
        {"go movetime 500 wtime 60000 movestogo 1", White, 500, NotSet, 100},
        {"go infinite wtime 60000 movestogo 1", White, -1, NotSet, 100},
        // Refused values: the sudden-death formulas.
        {"go wtime 60000 movestogo 0", White, 2777, 60000, 100},
        {"go wtime 60000 movestogo -3", White, 2777, 60000, 100},
        {"go movestogo x wtime 60000", White, 2777, 60000, 100},
    };
    checkBudgets(std::begin(cases), std::end(cases));
}

TEST(SearchLimits, MovesToGoNeverFlagsOverManyPeriods) {
    // 40 moves in N ms, refilled after the 40th: spend every budget in full
    // plus a lag in the pipes and the GUI, as a match manager would count it.
    constexpr int32_t LagMs = 3;
    constexpr int32_t Periods = 5;
    constexpr int32_t MovesPerPeriod = 40;
    for (const int32_t periodMs : {1000, 2000, 4000, 60000}) {
        int32_t clock = periodMs;
        int32_t lowest = clock;
        for (int32_t period = 0; period < Periods; ++period) {
            for (int32_t toGo = MovesPerPeriod; toGo >= 1; --toGo) {
                const std::string line = "go wtime " + std::to_string(clock) + " movestogo " + std::to_string(toGo);
                clock -= moveBudget(limitsOf(line, White)).budgetMs + LagMs;
                lowest = std::min(lowest, clock);
                ASSERT_GT(clock, 0) << periodMs << " ms, period " << period << ", " << toGo << " to go";
            }
            clock += periodMs;
        }
        // The clock is used, not hoarded: the last move of a period leaves
        // little more than the margin.
        EXPECT_LT(lowest, 30 + periodMs / 10) << periodMs;
    }
}

TEST(SearchLimits, MoveOverheadComesOffTheClockFirst) {
    const BudgetCase overhead1000[] = {
        {"go wtime 60000", White, 2729, 59000, 100},
        {"go wtime 60000 movestogo 1", White, 56020, 59000, 100},
        {"go wtime 500 winc 100", White, 0, 0, 100},  // nothing left to plan with
        {"go movetime 5000 wtime 61000", White, 4000, NotSet, 100},
        {"go movetime 800", White, 0, NotSet, 100},
        {"go infinite wtime 60000", White, -1, NotSet, 100},
        {"go depth 5", White, -1, NotSet, 5},
    };
    checkBudgets(std::begin(overhead1000), std::end(overhead1000), 1000);
    const BudgetCase overhead100[] = {
        {"go movetime 1000", White, 900, NotSet, 100},
        {"go movetime 5000 btime 1100", Black, 920, NotSet, 100},  // the clock less overhead caps it
        {"go btime 10100 binc 100", Black, 186, 10000, 100},
    };
    checkBudgets(std::begin(overhead100), std::end(overhead100), 100);
}

// Which searches come to an end without a "stop": the end of input ends at
// once those that do not, since nobody is left to send one.
TEST(SearchLimits, EndsByItselfWithAnyLimitOfItsOwn) {
    const struct {
        const char* line;
        bool ends;
    } cases[] = {
        {"go", false},
        {"go infinite", false},
        {"go infinite depth 5 movetime 100", false},
        {"go searchmoves e2e4", false},
        {"go ponder", false},
        {"go depth 5", true},
        {"go depth 0", true},
        {"go nodes 1000", true},
        {"go mate 3", true},
        {"go movetime 100", true},
        {"go wtime 1000 btime 1000", true},
        {"go btime 1000", true},  // the mover's time is taken for spent
        {"go ponder wtime 1000 btime 1000", true},  // once "ponderhit" has come
        {"go nodes 0 mate -2", false},  // refused values set no limit
    };
    for (const auto& c : cases) EXPECT_EQ(endsByItself(limitsOf(c.line, White)), c.ends) << c.line;
}

// The clock of a "go ponder" line is the engine's own as it stood at that
// line: after "ponderhit" the budget counts from the line, so a ponder
// longer than the budget answers at once, and a short one leaves the rest.
TEST(TimeManager, PonderhitCountsThePonderingAsSpent) {
    initClock();
    constexpr int64_t UsPerMs = 1000;
    const SearchLimits limits = limitsOf("go ponder wtime 60000 btime 60000", White);
    const int32_t budgetMs = moveBudget(limits).budgetMs;
    ASSERT_EQ(budgetMs, 2777);
    for (const int64_t ponderedMs : {int64_t{6000}, int64_t{2000}, int64_t{0}}) {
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

TEST(GoParameters, CountsMovesAndBadValues) {
    struct Case {
        const char* line;
        int32_t movestogo, mate;
        uint64_t nodes;
        int32_t depth;
        size_t warnings;
    };
    const Case cases[] = {
        {"go movestogo 20 wtime 1000", 20, NotSet, 0, NotSet, 0},
        {"go mate 3", NotSet, 3, 0, NotSet, 0},
        {"go nodes 10000", NotSet, NotSet, 10000, NotSet, 0},
        {"go nodes +7", NotSet, NotSet, 7, NotSet, 0},
        {"go nodes 5000000000", NotSet, NotSet, 5000000000ULL, NotSet, 0},
        {"go nodes 99999999999999999999999", NotSet, NotSet, UINT64_MAX, NotSet, 0},
        {"go nodes 10 nodes 20 mate 2 mate 1", NotSet, 1, 20, NotSet, 0},
        {"go nodes 10000 mate 2 movestogo 5 depth 9", 5, 2, 10000, 9, 0},
        {"go depth -1", NotSet, NotSet, 0, 0, 0},
        {"go depth -5 depth 2", NotSet, NotSet, 0, 2, 0},
        // Zero or negative: the number is read and refused.
        {"go nodes 0", NotSet, NotSet, 0, NotSet, 1},
        {"go nodes -5 depth 3", NotSet, NotSet, 0, 3, 1},
        {"go mate 0", NotSet, NotSet, 0, NotSet, 1},
        {"go mate -1 movestogo 0", NotSet, NotSet, 0, NotSet, 2},
        {"go nodes 20 nodes 0", NotSet, NotSet, 20, NotSet, 1},
        // Not a number: refused, and the word is read for what it is.
        {"go nodes abc depth 3", NotSet, NotSet, 0, 3, 1},
        {"go nodes depth 3", NotSet, NotSet, 0, 3, 1},
        {"go mate movestogo 4", 4, NotSet, 0, NotSet, 1},
        {"go depth 4 nodes", NotSet, NotSet, 0, 4, 1},
        {"go movestogo", NotSet, NotSet, 0, NotSet, 1},
    };
    for (const Case& c : cases) {
        const GoParameters p = parseGoParameters(splitTokens(c.line));
        EXPECT_EQ(p.movestogo, c.movestogo) << c.line;
        EXPECT_EQ(p.mate, c.mate) << c.line;
        EXPECT_EQ(p.nodes, c.nodes) << c.line;
        EXPECT_EQ(p.depth, c.depth) << c.line;
        EXPECT_EQ(p.warnings.size(), c.warnings) << c.line;
    }
}

TEST(GoParameters, WarningNamesTheParameterTheValueAndTheOutcome) {
    const struct {
        const char* line;
        const char* warning;
    } cases[] = {
        {"go nodes abc", "nodes needs a positive number, not abc; no node limit"},
        {"go mate -2", "mate needs a positive number, not -2; no mate limit"},
        {"go movestogo", "movestogo needs a positive number; the clock is read as sudden death"},
    };
    for (const auto& c : cases) {
        const GoParameters p = parseGoParameters(splitTokens(c.line));
        ASSERT_EQ(p.warnings.size(), 1u) << c.line;
        EXPECT_EQ(p.warnings[0], c.warning);
    }
}

TEST(GoParameters, SearchMovesRunUpToTheNextParameter) {
    struct Case {
        const char* line;
        std::vector<std::string> moves;
        int32_t depth;
        uint64_t nodes;
        bool infinite, ponder;
    };
    const Case cases[] = {
        {"go searchmoves e2e4 d2d4 depth 4", {"e2e4", "d2d4"}, 4, 0, false, false},
        {"go depth 2 searchmoves e7e8Q", {"e7e8Q"}, 2, 0, false, false},
        {"go searchmoves", {}, NotSet, 0, false, false},
        {"go searchmoves depth 3", {}, 3, 0, false, false},
        // Garbage is kept as text for the caller to refuse; it never eats a parameter.
        {"go searchmoves xx e2e4 zz depth 3", {"xx", "e2e4", "zz"}, 3, 0, false, false},
        {"go searchmoves 5 nodes 7", {"5"}, NotSet, 7, false, false},
        {"go searchmoves e2e4 infinite", {"e2e4"}, NotSet, 0, true, false},
        {"go searchmoves g1f3 ponder wtime 100", {"g1f3"}, NotSet, 0, false, true},
        {"go searchmoves a2a3 depth 1 searchmoves b2b3", {"a2a3", "b2b3"}, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        const GoParameters p = parseGoParameters(splitTokens(c.line));
        EXPECT_EQ(p.searchMoves, c.moves) << c.line;
        EXPECT_EQ(p.depth, c.depth) << c.line;
        EXPECT_EQ(p.nodes, c.nodes) << c.line;
        EXPECT_EQ(p.infinite, c.infinite) << c.line;
        EXPECT_EQ(p.ponder, c.ponder) << c.line;
        EXPECT_TRUE(p.warnings.empty()) << c.line;
    }
}

}  // namespace
}  // namespace quendrel
