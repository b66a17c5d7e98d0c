#include "uci/go_command.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "uci/tokens.h"

namespace quendrel {
namespace {

constexpr int32_t NotSet = -1;

// What a "go" line gives the time manager for the side to move: the budgets
// those give are the time manager's (tests/search/timeman_test.cpp).
struct GoCase {
    const char* line;
    Colour side;
    int32_t moveOverheadMs;
    int32_t clockMs;     // NotSet: no clock
    int32_t moveTimeMs;  // NotSet: none
    int32_t incrementMs;
    int32_t movesToGo;  // 0: sudden death
    int32_t maxDepth;
};

GoParameters parse(const std::string& line, Colour side = White, int32_t moveOverheadMs = 0) {
    return parseGoParameters(splitTokens(line), side, moveOverheadMs);
}

SearchLimits limitsOf(const std::string& line, Colour side, int32_t moveOverheadMs = 0) {
    return parse(line, side, moveOverheadMs).limits;
}

// The table's way of writing "not given" for the fields that have a value
// of their own when the line gives none.
uint64_t nodesOf(const SearchLimits& limits) { return limits.nodes == NoNodeLimit ? 0 : limits.nodes; }
int32_t depthOf(const SearchLimits& limits) { return limits.maxDepth == DefaultMaxDepth ? NotSet : limits.maxDepth; }

void checkLimits(const GoCase* begin, const GoCase* end) {
    for (const GoCase* c = begin; c != end; ++c) {
        const SearchLimits limits = limitsOf(c->line, c->side, c->moveOverheadMs);
        const std::string what = std::string(c->line) + (c->side == White ? " (white)" : " (black)") +
                                 " overhead " + std::to_string(c->moveOverheadMs);
        EXPECT_EQ(limits.clockMs.value_or(NotSet), c->clockMs) << what;
        EXPECT_EQ(limits.moveTimeMs.value_or(NotSet), c->moveTimeMs) << what;
        EXPECT_EQ(limits.incrementMs, c->incrementMs) << what;
        EXPECT_EQ(limits.movesToGo.value_or(0), c->movesToGo) << what;
        EXPECT_EQ(limits.maxDepth, c->maxDepth) << what;
    }
}

// Only the mover's own clock and increment count. A clock that ran over, or
// a line that gives only the opponent's clock, leaves the mover no time
// (clock 0: the search answers at its first checkpoint), never no limit.
TEST(GoLimits, TheMoversClockAndIncrement) {
    const GoCase cases[] = {
        {"go wtime 60000 btime 60000 winc 1000 binc 3000", Black, 0, 60000, NotSet, 3000, 0, 100},  // only the mover's increment
        {"go wtime 1000", Black, 0, 0, NotSet, 0, 0, 100},  // only the opponent's clock: no time left
        {"go movetime 500 wtime 1000", White, 0, 1000, 500, 0, 0, 100},
        {"go movetime 500 wtime 1000", Black, 0, NotSet, 500, 0, 0, 100},
        {"go depth 7", White, 0, NotSet, NotSet, 0, 0, 7},
        {"go infinite", White, 0, NotSet, NotSet, 0, 0, 100},
        {"go depth 0", Black, 0, NotSet, NotSet, 0, 0, 0},
        {"go", White, 0, NotSet, NotSet, 0, 0, 100},
        {"go wtime -500 winc 1000", White, 0, 0, NotSet, 1000, 0, 100},  // already flagged: as fast as possible
        {"go movetime -20", White, 0, NotSet, 0, 0, 0, 100},
        {"go wtime -1 btime -1 winc 100 binc 100", White, 0, 0, NotSet, 100, 0, 100},
        {"go wtime -1 btime -1 winc 100 binc 100", Black, 0, 0, NotSet, 100, 0, 100},
        {"go wtime -2147483648 btime 5000", White, 0, 0, NotSet, 0, 0, 100},
        {"go wtime 5000 btime -1", Black, 0, 0, NotSet, 0, 0, 100},
        {"go wtime 5000 btime -1", White, 0, 5000, NotSet, 0, 0, 100},  // only the mover's clock counts
        {"go movetime -1", White, 0, NotSet, 0, 0, 0, 100},
        {"go movetime 0", Black, 0, NotSet, 0, 0, 0, 100},
        {"go movetime -1 wtime 60000", White, 0, 60000, 0, 0, 0, 100},
        {"go btime 1000", White, 0, 0, NotSet, 0, 0, 100},
        {"go btime 1000 winc 500 binc 500", White, 0, 0, NotSet, 500, 0, 100},
        {"go wtime 1000 movestogo 5", Black, 0, 0, NotSet, 0, 5, 100},
        {"go depth 6 btime 1000", White, 0, 0, NotSet, 0, 0, 6},
        {"go ponder btime 1000", White, 0, 0, NotSet, 0, 0, 100},  // the clock after "ponderhit"
        {"go movetime 300 btime 1000", White, 0, NotSet, 300, 0, 0, 100},
        {"go infinite btime 1000", White, 0, 0, NotSet, 0, 0, 100},
        {"go depth 4 winc 100", White, 0, NotSet, NotSet, 100, 0, 4},
        {"go depth -1", White, 0, NotSet, NotSet, 0, 0, 0},  // a negative depth is depth 0, not "not given"
        {"go depth -7 wtime 1000", White, 0, 1000, NotSet, 0, 0, 0},
        {"go wtime -1 btime 60000", White, 1000, 0, NotSet, 0, 0, 100},
        {"go btime 60000", White, 1000, 0, NotSet, 0, 0, 100},
        {"go movetime -1", White, 1000, NotSet, 0, 0, 0, 100},
    };
    checkLimits(std::begin(cases), std::end(cases));
}

TEST(GoLimits, ParameterScan) {
    const GoCase cases[] = {
        {"go depth", White, 0, NotSet, NotSet, 0, 0, 100},  // the last word is never a parameter name
        {"go wtime 2000 depth", White, 0, 2000, NotSet, 0, 0, 100},
        {"go depth x", White, 0, NotSet, NotSet, 0, 0, 100},  // a value that is no number drops the parameter
        {"go movetime depth 5", White, 0, NotSet, NotSet, 0, 0, 5},
        {"go wtime abc btime 20000", Black, 0, 20000, NotSet, 0, 0, 100},
        {"go depth 3 depth 9", White, 0, NotSet, NotSet, 0, 0, 9},  // repeated: the last value stands
        {"go movestogo 20 wtime 60000 nodes 1000 mate 3", White, 0, 60000, NotSet, 0, 20, 100},
        {"go nodes wtime 60000", White, 0, 60000, NotSet, 0, 0, 100},
        {"go searchmoves e2e4 wtime 60000", White, 0, 60000, NotSet, 0, 0, 100},
        {"go searchmoves e2e4 d2d4 depth 4", White, 0, NotSet, NotSet, 0, 0, 4},
        {"go ponder wtime 60000 btime 60000", White, 0, 60000, NotSet, 0, 0, 100},
        {"go infinite wtime 1000", White, 0, 1000, NotSet, 0, 0, 100},
        {"go wtime 1000 infinite", White, 0, 1000, NotSet, 0, 0, 100},
        {"go infinite depth 12", White, 0, NotSet, NotSet, 0, 0, 12},
        {"go wtime 60000 movestogo 1", Black, 0, 0, NotSet, 0, 1, 100},
        {"go wtime 60000 movestogo 0", White, 0, 60000, NotSet, 0, 0, 100},  // refused: sudden death
        {"go wtime 60000 movestogo -3", White, 0, 60000, NotSet, 0, 0, 100},
        {"go movestogo x wtime 60000", White, 0, 60000, NotSet, 0, 0, 100},
    };
    checkLimits(std::begin(cases), std::end(cases));
}

// The user's move overhead comes off the clock and off a fixed move time
// before anything is planned with them, never below 0.
TEST(GoLimits, MoveOverheadComesOffEveryTime) {
    const GoCase cases[] = {
        {"go wtime 60000", White, 1000, 59000, NotSet, 0, 0, 100},
        {"go wtime 500 winc 100", White, 1000, 0, NotSet, 100, 0, 100},
        {"go movetime 5000 wtime 61000", White, 1000, 60000, 4000, 0, 0, 100},
        {"go movetime 800", White, 1000, NotSet, 0, 0, 0, 100},
        {"go infinite wtime 60000", White, 1000, 59000, NotSet, 0, 0, 100},
        {"go depth 5", White, 1000, NotSet, NotSet, 0, 0, 5},
        {"go movetime 1000", White, 100, NotSet, 900, 0, 0, 100},
        {"go movetime 5000 btime 1100", Black, 100, 1000, 4900, 0, 0, 100},  // both times lose the overhead
        {"go btime 10100 binc 100", Black, 100, 10000, NotSet, 100, 0, 100},
    };
    checkLimits(std::begin(cases), std::end(cases));
}

TEST(GoLimits, InfiniteAndPonderAreNoticedAnywhere) {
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
        const SearchLimits limits = limitsOf(c.line, White);
        EXPECT_EQ(limits.infinite, c.infinite) << c.line;
        EXPECT_EQ(limits.ponder, c.ponder) << c.line;
    }
}

// Which searches come to an end without a "stop": the end of input ends at
// once those that do not, since nobody is left to send one.
TEST(GoLimits, EndsByItselfWithAnyLimitOfItsOwn) {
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
        {"go nodes 99999999999999999999999", NotSet, NotSet, 0, NotSet, 0},  // saturates: no limit in effect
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
        const GoParameters p = parse(c.line);
        EXPECT_EQ(p.limits.movesToGo.value_or(NotSet), c.movestogo) << c.line;
        EXPECT_EQ(p.limits.mate.value_or(NotSet), c.mate) << c.line;
        EXPECT_EQ(nodesOf(p.limits), c.nodes) << c.line;
        EXPECT_EQ(depthOf(p.limits), c.depth) << c.line;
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
        const GoParameters p = parse(c.line);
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
        const GoParameters p = parse(c.line);
        EXPECT_EQ(p.searchMoves, c.moves) << c.line;
        EXPECT_EQ(depthOf(p.limits), c.depth) << c.line;
        EXPECT_EQ(nodesOf(p.limits), c.nodes) << c.line;
        EXPECT_EQ(p.limits.infinite, c.infinite) << c.line;
        EXPECT_EQ(p.limits.ponder, c.ponder) << c.line;
        EXPECT_TRUE(p.warnings.empty()) << c.line;
    }
}

}  // namespace
}  // namespace quendrel
