#include "search/root.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/legal.h"
#include "movegen/movetext.h"
#include "search/tt.h"
#include "search_test_util.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::contextFor;
using testing::forcesMate;
using testing::infoField;
using testing::isLegalMove;
using testing::searchWithInfo;

class RootSearch : public ::testing::Test {
protected:
    void SetUp() override { polls = 0; }
    // Stands in for the front end: "stop" arrives at the given checkpoint.
    static void stopAtPoll(Worker& ctx) {
        if (++polls >= stopPoll) ctx.searching = 0;
    }
    static inline int32_t polls = 0;
    static inline int32_t stopPoll = 0;
};

// The oracle decides that mate in N exists and no faster one does; the
// engine must report exactly that distance and play a move that keeps it.
TEST_F(RootSearch, FindsShortestMate) {
    struct Case {
        const char* fen;
        int32_t moves;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
        {MateInTwoFen, 2},
        {"8/8/7k/1R6/8/8/8/R1K5 w - - 0 1", 3},
    };
    for (const Case& c : cases) {
        auto ctx = contextFor(c.fen);
        Position& pos = ctx->position;
        ASSERT_TRUE(forcesMate(pos, c.moves)) << c.fen;
        ASSERT_FALSE(forcesMate(pos, c.moves - 1)) << c.fen;

        const testing::SearchOutput out = searchWithInfo(*ctx);
        ASSERT_FALSE(out.infoLines.empty());
        EXPECT_EQ(infoField(out.infoLines.back(), "score"), "mate " + std::to_string(c.moves)) << c.fen;
        ASSERT_TRUE(isLegalMove(pos, out.move)) << c.fen;

        UndoRecord undo;
        makeMove(pos, out.move, undo);
        Move replies[MaxMoves];
        const int32_t n = generateLegalMoves(pos, replies);
        if (c.moves == 1) {
            EXPECT_EQ(n, 0);
            EXPECT_TRUE(isInCheck(pos, pos.sideToMove));
        }
        for (int32_t i = 0; i < n; ++i) {
            UndoRecord replyUndo;
            makeMove(pos, replies[i], replyUndo);
            EXPECT_TRUE(forcesMate(pos, c.moves - 1)) << c.fen << " after " << moveToText(out.move);
            unmakeMove(pos, replies[i], replyUndo);
        }
        unmakeMove(pos, out.move, undo);
    }
}

// A position 100 plies after the last capture or pawn move is a draw unless
// the move that got there gave mate. Every line of the search says so in its
// score, and no variation plays on past such a draw (match managers check).
TEST_F(RootSearch, FiftyMoveRule) {
    struct Case {
        const char* fen;
        const char* score;  // "" : anything but a draw
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 120", ""},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 97 120", "cp 0"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 98 120", "cp 0"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 120", "cp 0"},  // Ra8+ checks, but the king has a move
        {"4k3/8/8/8/8/8/8/R3K3 w - - 100 120", "cp 0"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 101 120", "cp 0"},
        {"8/8/8/4k3/8/8/8/4KQ2 w - - 98 100", "cp 0"},
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 99 120", "mate 1"},   // the mate is the hundredth ply
        {"7k/8/6K1/8/8/8/8/5Q2 w - - 120 120", "mate 1"},  // and so past it
        {"k7/8/2K5/8/8/8/8/1R6 w - - 97 120", "mate 2"},   // Kc7 Ka7 Ra1#, the last on ply 100
        {"k7/8/2K5/8/8/8/8/1R6 w - - 98 120", "cp 0"},     // the same mate comes a ply too late
    };
    for (const Case& c : cases) {
        auto ctx = contextFor(c.fen);
        ctx->searchLimits.maxDepth = 10;
        const testing::SearchOutput out = searchWithInfo(*ctx);
        ASSERT_FALSE(out.infoLines.empty()) << c.fen;
        const std::string score = infoField(out.infoLines.back(), "score");
        if (*c.score == '\0') {
            EXPECT_NE(score, "cp 0") << c.fen;
        } else {
            EXPECT_EQ(score, c.score) << c.fen;
        }
        for (const std::string& line : out.infoLines) {
            // Only lines with a variation: a slow build also writes
            // "currmove" and progress lines.
            const size_t pv = line.find(" pv ");
            if (pv == std::string::npos) continue;
            Position pos = ctx->position;
            std::istringstream words(line.substr(pv + 4));
            bool over = false;
            for (std::string text; words >> text;) {
                EXPECT_FALSE(over) << c.fen << ": the line plays on after a fifty-move draw: " << line;
                const Move m = textToMove(pos, text);
                ASSERT_NE(m, NoMove) << c.fen << ": " << line;
                UndoRecord undo;
                makeMove(pos, m, undo);
                Move replies[MaxMoves];
                over = pos.halfmoveClock >= 100 && generateLegalMoves(pos, replies) > 0;
            }
        }
    }
}

TEST_F(RootSearch, MatedSideStopsAtOnce) {
    auto ctx = contextFor("k7/8/1K6/8/6p1/8/8/7R b - - 0 1");
    const testing::SearchOutput out = searchWithInfo(*ctx);
    ASSERT_EQ(out.infoLines.size(), 1u);
    EXPECT_EQ(infoField(out.infoLines[0], "score"), "mate -1");
    EXPECT_TRUE(isLegalMove(ctx->position, out.move));
}

TEST_F(RootSearch, MateInTwoStopsAfterFourthIteration) {
    auto ctx = contextFor(MateInTwoFen);
    const testing::SearchOutput out = searchWithInfo(*ctx);
    ASSERT_FALSE(out.infoLines.empty());
    EXPECT_EQ(infoField(out.infoLines.back(), "depth"), "4");
}

TEST_F(RootSearch, SingleLegalMoveAnsweredAfterDepthOne) {
    auto ctx = contextFor("k7/8/1K6/8/8/8/8/R7 b - - 0 1");
    const testing::SearchOutput out = searchWithInfo(*ctx);
    ASSERT_EQ(out.infoLines.size(), 1u);
    EXPECT_EQ(infoField(out.infoLines[0], "depth"), "1");
    EXPECT_EQ(moveToText(out.move), "a8b8");
}

TEST_F(RootSearch, DepthLimit) {
    auto ctx = contextFor(StartFen);
    ctx->searchLimits.maxDepth = 3;
    const testing::SearchOutput out = searchWithInfo(*ctx);
    ASSERT_FALSE(out.infoLines.empty());
    for (const std::string& line : out.infoLines) EXPECT_LE(std::stoi(infoField(line, "depth")), 3) << line;
    EXPECT_EQ(infoField(out.infoLines.front(), "depth"), "1");
    EXPECT_EQ(infoField(out.infoLines.back(), "depth"), "3");
    EXPECT_TRUE(isLegalMove(ctx->position, out.move));
    EXPECT_EQ(ctx->currentPly, ctx->plyStack);
}

// No move to search: no line at depth 0, else one line with the score the
// position has and no variation (and so no "pv" field).
TEST_F(RootSearch, NothingToSearch) {
    struct Case {
        const char* fen;
        int32_t maxDepth;
        size_t lines;
        const char* score;
    };
    const Case cases[] = {
        {StartFen, 0, 0, ""},                                  // "go depth 0"
        {MatedFen, 100, 1, "mate 0"},                          // checkmated
        {PawnStalemateFen, 100, 1, "cp 0"},                    // stalemated
        {StalemateFen, 100, 1, "cp 0"},                        // stalemated, a queen down
    };
    for (const Case& c : cases) {
        for (const int32_t multiPv : {1, 3}) {
            auto ctx = contextFor(c.fen);
            ctx->searchLimits.maxDepth = c.maxDepth;
            ctx->searchLimits.settings.multiPv = multiPv;
            const testing::SearchOutput out = searchWithInfo(*ctx);
            EXPECT_EQ(out.move, NoMove) << c.fen;
            ASSERT_EQ(out.infoLines.size(), c.lines) << c.fen;
            if (c.lines == 1) {
                EXPECT_EQ(infoField(out.infoLines[0], "score"), c.score) << c.fen;
                EXPECT_EQ(out.infoLines[0].find(" pv"), std::string::npos) << out.infoLines[0];
            }
        }
    }
}

// The front end is asked for input at the node checkpoints even without a
// time budget, and a "stop" it reads ends the search with the move of the
// last accepted iteration; with several lines, too. Queens everywhere:
// checks extend the first iteration past the first node checkpoint, where
// "stop" arrives before any iteration was accepted, and a legal move is
// still in hand.
TEST_F(RootSearch, InputPolledAndStopHonoured) {
    struct Case {
        const char* fen;
        int32_t stopAt;
        bool linesExpected;
    };
    const Case cases[] = {
        {SymmetricMiddlegameFen, 5, true},
        {"3q4/8/2Q2qQ1/q3k1q1/2Q4Q/1Q4q1/1K3Q2/4q3 w - - 0 1", 1, false},
    };
    for (const Case& c : cases) {
        for (const int32_t multiPv : {1, 3}) {
            auto ctx = contextFor(c.fen);
            polls = 0;
            stopPoll = c.stopAt;
            ctx->pollInput = stopAtPoll;
            ctx->searchLimits.maxDepth = INT32_MAX;
            ctx->searchLimits.settings.multiPv = multiPv;
            const testing::SearchOutput out = searchWithInfo(*ctx);
            EXPECT_EQ(polls, stopPoll) << c.fen;
            EXPECT_EQ(ctx->searching, 0);
            EXPECT_EQ(out.infoLines.empty(), !c.linesExpected) << c.fen << " MultiPV " << multiPv;
            EXPECT_TRUE(isLegalMove(ctx->position, out.move)) << c.fen << " MultiPV " << multiPv;
            EXPECT_EQ(ctx->currentPly, ctx->plyStack);
            EXPECT_EQ(checkConsistency(ctx->position), "");
        }
    }
}

// Stopped inside the first iteration, the answer is the best of the root
// moves already searched, not merely the first in order: here the rook's
// mate is searched second, after a1a7, and a node limit ends the iteration
// before the other moves are done.
TEST_F(RootSearch, StoppedInFirstIterationPlaysTheBestFinishedMove) {
    struct Case {
        uint64_t nodes;
        const char* move;
    };
    const Case cases[] = {{5, "a1a7"}, {15, "a1a8"}};
    for (const Case& c : cases) {
        auto ctx = contextFor(BackRankFen);
        ctx->nodeBudget = c.nodes;
        const testing::SearchOutput out = searchWithInfo(*ctx);
        EXPECT_TRUE(out.infoLines.empty()) << c.nodes;
        EXPECT_EQ(moveToText(out.move), c.move) << c.nodes;
        EXPECT_EQ(ctx->searchNodes + ctx->quiesceNodes, c.nodes);
    }
}

// No "go depth" can take the search past the ply stack, the killer rows or
// the table's depth field: iterations are capped and deep lines cut off.
TEST_F(RootSearch, ExtremeDepthsStayInBounds) {
    auto ctx = contextFor(KiwipeteFen);
    stopPoll = 3;
    ctx->pollInput = stopAtPoll;
    ScoredMove list[MaxMoves];
    Move legal[MaxMoves];
    const int32_t n = generateLegalMoves(ctx->position, legal);
    for (int32_t i = 0; i < n; ++i) list[i] = ScoredMove{legal[i], 0};
    ctx->searching = 1;
    ctx->currentPly = ctx->plyStack;
    evaluate(ctx->position, ctx->pawns, ctx->plyStack[0]);
    searchRoot(*ctx, list, n, 8 * 1000, -MateScore, MateScore);
    EXPECT_EQ(ctx->currentPly, ctx->plyStack);
    EXPECT_EQ(checkConsistency(ctx->position), "");
}

}  // namespace
}  // namespace quendrel
