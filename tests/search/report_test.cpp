/*
 * Pins down the text a running search reports, mostly by setting up a state by hand instead of
 * searching. The fixture gives each test a fresh start-position context; a test writes counters,
 * table slots or a ready-made line into it and compares the resulting string word for word.
 * Variations come either from moves stored in the table under successive position keys or from a
 * line handed over with the tag. Reading a line plays its moves on the context's position, so
 * several tests also check that the position comes back unchanged.
 */
#include "search/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "board/makemove.h"
#include "core/clock.h"
#include "movegen/movetext.h"
#include "search/aged_store.h"
#include "search/tt.h"
#include "search/wdl.h"
#include "search_test_util.h"

namespace quendrel {
namespace {

TEST(ScoreText, CentipawnsAndMates) {
    struct Case {
        int32_t score;
        const char* text;
    };
    // Scores are tenths of a centipawn, cut toward zero: 345 gives 34 and -345 gives -34. Beyond
    // 999500 either way they are mates, with the distance from 1000000 in plies rounded up to
    // moves: 999997 is 3 plies, so mate 2, and 999501 is 499 plies, so mate 250. The cases 999500
    // and 999501 hold the border between the two forms.
    const Case cases[] = {
        {345, "cp 34"},         {-345, "cp -34"},       {0, "cp 0"},           {999500, "cp 99950"},
        {-999500, "cp -99950"}, {999999, "mate 1"},     {999997, "mate 2"},    {999998, "mate 1"},
        {-999998, "mate -1"},   {-999996, "mate -2"},   {-1000000, "mate 0"},  {999501, "mate 250"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatScore(c.score), c.text) << c.score;
}

class InfoLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The context comes back silent, so a test that wants printed output has to switch that
        // off itself.
        ctx = testing::contextFor(StartFen);
    }
    std::unique_ptr<testing::TestContext> ctx;
};

TEST_F(InfoLine, ExampleLine) {
    ctx->selDepth = 15;
    ctx->searchNodes = 120000;
    ctx->quiesceNodes = 380000;
    // The node count is the sum of both counters, 120000 + 380000 = 500000, and 500000 nodes in
    // 250 ms make 2000000 a second.
    EXPECT_EQ(infoLine(*ctx, 250, 345, 7),
              "info depth 7 seldepth 15 nodes 500000 score cp 34 time 250 nps 2000000 hashfull 0");
}

TEST_F(InfoLine, UnderOneMillisecondCountsAsOne) {
    ctx->searchNodes = 40;
    ctx->quiesceNodes = 2;
    // An elapsed time of 0 would divide by zero in the rate; counted as 1 ms, 42 nodes give 42 *
    // 1000 / 1 = 42000.
    EXPECT_EQ(infoLine(*ctx, 0, -345, 1), "info depth 1 seldepth 0 nodes 42 score cp -34 time 1 nps 42000 hashfull 0");
}

TEST_F(InfoLine, CountersBeyondThirtyTwoBits) {
    // Each counter is chosen so that the sum, 10000000000, and even the rate, 10000000000 * 1000 /
    // 4000 = 2500000000, overflow a signed 32-bit integer. A narrow intermediate anywhere would
    // show in the text.
    ctx->searchNodes = 6000000000ULL;
    ctx->quiesceNodes = 4000000000ULL;
    EXPECT_EQ(infoLine(*ctx, 4000, 999997, 30),
              "info depth 30 seldepth 0 nodes 10000000000 score mate 2 time 4000 nps 2500000000 hashfull 0");
}

TEST_F(InfoLine, VariationReadFromTable) {
    Position& pos = ctx->position;
    const uint64_t rootKey = pos.hashKey;
    const Move e4 = textToMove(pos, "e2e4");
    storeAged(*ctx->table, rootKey, 0, e4, 5, Exact, 1);
    UndoRecord undo;
    // The reply has to be stored under the key of the position after e2e4, since the reader looks
    // up each move by the key it has reached. Hence the move is made here and taken back before
    // reading.
    makeMove(pos, e4, undo);
    const Move reply = textToMove(pos, "e7e5");
    ASSERT_NE(reply, NoMove);
    storeAged(*ctx->table, pos.hashKey, 0, reply, 4, Exact, 1);
    unmakeMove(pos, e4, undo);

    EXPECT_EQ(principalVariation(*ctx->table, pos, 6), " e2e4 e7e5");
    // The last argument caps the number of moves, so the stored reply is left out at 1 and the
    // text is empty at 0.
    EXPECT_EQ(principalVariation(*ctx->table, pos, 1), " e2e4");
    EXPECT_EQ(principalVariation(*ctx->table, pos, 0), "");
    Move moves[MaxVariationMoves];
    // Here the first move is given by the caller and counts toward the limit: a limit of 1 leaves
    // just e2e4, and 0 leaves not even that.
    EXPECT_EQ(readVariation(*ctx->table, pos, e4, 6, moves), 2);
    EXPECT_EQ(moves[0], e4);
    EXPECT_EQ(moves[1], reply);
    EXPECT_EQ(readVariation(*ctx->table, pos, e4, 1, moves), 1);
    EXPECT_EQ(readVariation(*ctx->table, pos, e4, 0, moves), 0);
    EXPECT_EQ(pos.hashKey, rootKey);
    EXPECT_EQ(checkConsistency(pos), "");
    // With no line in the tag, infoLine reads the variation from the table itself.
    EXPECT_EQ(infoLine(*ctx, 10, 0, 1), "info depth 1 seldepth 0 nodes 0 score cp 0 time 10 nps 0 hashfull 0 pv e2e4 e7e5");
}

// A line that comes back to a position it passed is a draw by repetition,
// as the search scored it: the variation ends with the repeating move.
TEST_F(InfoLine, VariationEndsAtARepetition) {
    Position& pos = ctx->position;
    const uint64_t rootKey = pos.hashKey;
    UndoRecord undo[4];
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    Move moves[4];
    for (int i = 0; i < 4; ++i) {
        moves[i] = textToMove(pos, cycle[i]);
        ASSERT_NE(moves[i], NoMove);
        // Each slot is keyed by the position before its move. After f6g8 the start position is
        // back and its slot still holds g1f3, so without the repetition rule the reader would go
        // round again until it had 12 moves.
        storeAged(*ctx->table, pos.hashKey, 0, moves[i], 5, Exact, 1);
        makeMove(pos, moves[i], undo[i]);
    }
    for (int i = 3; i >= 0; --i) unmakeMove(pos, moves[i], undo[i]);
    ASSERT_EQ(pos.hashKey, rootKey);
    EXPECT_EQ(principalVariation(*ctx->table, pos, 12), " g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(variationAfter(*ctx->table, pos, moves[0], 12), " g1f3 g8f6 f3g1 f6g8");
    EXPECT_EQ(checkConsistency(pos), "");
}

// The fifty-move rule ends a line as a repetition does: with the move that
// ran the clock out, unless that move gave mate.
TEST_F(InfoLine, VariationEndsAtTheFiftyMoveRule) {
    struct Case {
        const char* fen;
        const char* moves;
        const char* variation;
    };
    // In the first case the clock starts at 97 and e1d2 is the third quiet move, reaching 100, so
    // the two moves stored after it must not appear. The last case plays the same moves from clock
    // 0 and keeps all five, which shows that the clock ends the line and not a gap in the table.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 97 120", "a1a7 e8d8 e1d2 d8e8 d2d3", " a1a7 e8d8 e1d2"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 120", "a1a8 e8d7 a8a7 d7d6", " a1a8"},  // a check, not a mate
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 120", "a1a7 e8d8 e1d2 d8e8 d2d3", " a1a7 e8d8 e1d2 d8e8 d2d3"},
    };
    for (const Case& c : cases) {
        // One table serves all cases, so slots left by the previous line could otherwise extend or
        // alter this one.
        clearHash(*ctx->table);
        Position& pos = ctx->position;
        ASSERT_TRUE(parseFen(pos, c.fen).ok);
        std::istringstream words(c.moves);
        std::vector<std::pair<Move, UndoRecord>> played;
        for (std::string text; words >> text;) {
            const Move m = textToMove(pos, text);
            ASSERT_NE(m, NoMove) << text;
            storeAged(*ctx->table, pos.hashKey, 0, m, 5, Exact, 1);
            played.emplace_back(m, UndoRecord{});
            makeMove(pos, m, played.back().second);
        }
        // Undo records fit only the position their move produced, so the moves are taken back last
        // to first.
        for (auto it = played.rbegin(); it != played.rend(); ++it) unmakeMove(pos, it->first, it->second);
        EXPECT_EQ(principalVariation(*ctx->table, pos, 12), c.variation) << c.fen;
        EXPECT_EQ(variationAfter(*ctx->table, pos, played[0].first, 12), c.variation) << c.fen;
    }
}

// A draw score whose line ends where no play can win (stalemate, a
// repetition, the fifty-move rule, too little material to mate) is a
// certain draw; any other score, a bound, or a line that ends elsewhere
// gets the odds of the fitted curve.
TEST_F(InfoLine, DeadDrawsAreCertainDraws) {
    struct Case {
        const char* fen;
        const char* moves;
        int32_t score;
        uint8_t bound;
        bool certain;
    };
    // The pairs differ in one condition each. The same bishop line is certain with an exact score
    // but not with a bound; the knight line is certain only with its fourth move, which completes
    // the repetition; and two quiet moves reach 100 from clock 98 but only 99 from 97.
    const Case cases[] = {
        {"8/8/8/8/8/3k4/3p4/3K4 w - - 0 1", "", 0, Exact, true},  // stalemate
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", "", 0, Exact, true},    // kings alone
        {"8/8/8/4k3/8/8/8/4KB2 w - - 0 1", "f1e2 e5d4", 0, Exact, true},
        {"8/8/8/4k3/8/8/8/4KB2 w - - 0 1", "f1e2 e5d4", 0, LowerBound, false},
        {"8/8/8/3rk3/8/8/8/3RK3 w - - 0 1", "d1d5 e5d5", 0, Exact, true},  // the exchange leaves kings alone
        {"8/8/8/3rk3/8/8/8/3RK3 w - - 0 1", "e1e2", 0, Exact, false},
        {StartFen, "g1f3 g8f6 f3g1 f6g8", 0, Exact, true},  // back to the start
        {StartFen, "g1f3 g8f6 f3g1 f6g8", 0, UpperBound, false},
        {StartFen, "g1f3 g8f6 f3g1 f6g8", 20, Exact, false},
        {StartFen, "g1f3 g8f6 f3g1", 0, Exact, false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 98 120", "a1a7 e8d8", 0, Exact, true},  // the fifty-move rule
        {"4k3/8/8/8/8/8/8/R3K3 w - - 97 120", "a1a7 e8d8", 0, Exact, false},
    };
    ctx->searchLimits.settings.showWdl = true;
    for (const Case& c : cases) {
        Position& pos = ctx->position;
        ASSERT_TRUE(parseFen(pos, c.fen).ok);
        const uint64_t rootKey = pos.hashKey;
        Move line[8];
        int32_t n = 0;
        std::vector<UndoRecord> undo(8);
        std::istringstream words(c.moves);
        for (std::string text; words >> text; ++n) {
            line[n] = textToMove(pos, text);
            ASSERT_NE(line[n], NoMove) << text;
            makeMove(pos, line[n], undo[n]);
        }
        // Material is counted at the end of the line, before the moves are taken back. In the
        // uncertain cases nothing is captured, so the count equals that of the root.
        const int32_t material = materialCount(pos);
        for (int32_t i = n - 1; i >= 0; --i) unmakeMove(pos, line[i], undo[i]);
        const WinDrawLoss model = winDrawLoss(c.score, material);
        // If the curve itself gave a draw of 1000, a certain draw and a modelled one would read
        // alike and the case would prove nothing.
        ASSERT_NE(model.draw, 1000);
        const std::string odds = c.certain ? "0 1000 0"
                                           : std::to_string(model.win) + " " + std::to_string(model.draw) + " " +
                                                 std::to_string(model.loss);
        const std::string text = infoLine(*ctx, 10, c.score, 4, {c.bound, 0, NoMove, line, n});
        // The spaces on both sides make the match cover whole numbers, so a loss of 12 cannot pass
        // for 120.
        EXPECT_NE(text.find(" wdl " + odds + " "), std::string::npos) << c.fen << " " << c.moves << ": " << text;
        EXPECT_EQ(pos.hashKey, rootKey);
        EXPECT_EQ(checkConsistency(pos), "");
    }
}

TEST_F(InfoLine, ImpossibleTableMoveEndsVariation) {
    Position& pos = ctx->position;
    // A rook move through its own pawn: what a key collision could leave.
    storeAged(*ctx->table, pos.hashKey, 0, makeMoveCode(0, 40), 5, Exact, 1);
    EXPECT_EQ(principalVariation(*ctx->table, pos, 6), "");
    EXPECT_EQ(checkConsistency(pos), "");
}

TEST_F(InfoLine, BoundAndLineNumberTags) {
    ctx->searchNodes = 1000;
    const Move captured[] = {makeMoveCode(12, 28), makeMoveCode(52, 36), makeMoveCode(6, 21)};
    struct Case {
        LineTag tag;
        const char* line;
    };
    // A line number of 0 leaves the multipv field out, and Exact adds no bound word. In the third
    // tag no captured line is given, so the variation starts from the tag's own move; the table is
    // empty, so it stops after e2e4.
    const Case cases[] = {
        {{LowerBound, 0, NoMove}, "info depth 4 seldepth 0 nodes 1000 score cp 34 lowerbound time 10 nps 100000 hashfull 0"},
        {{UpperBound, 0, NoMove}, "info depth 4 seldepth 0 nodes 1000 score cp 34 upperbound time 10 nps 100000 hashfull 0"},
        {{Exact, 2, NoMove}, "info depth 4 seldepth 0 multipv 2 nodes 1000 score cp 34 time 10 nps 100000 hashfull 0"},
        {{Exact, 3, makeMoveCode(12, 28)},
         "info depth 4 seldepth 0 multipv 3 nodes 1000 score cp 34 time 10 nps 100000 hashfull 0 pv e2e4"},
        // A variation read earlier is written as it was read, whatever the
        // table holds now; an empty one leaves the field out.
        {{Exact, 1, NoMove, captured, 3},
         "info depth 4 seldepth 0 multipv 1 nodes 1000 score cp 34 time 10 nps 100000 hashfull 0 pv e2e4 e7e5 g1f3"},
        {{Exact, 1, NoMove, captured, 0}, "info depth 4 seldepth 0 multipv 1 nodes 1000 score cp 34 time 10 nps 100000 hashfull 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(infoLine(*ctx, 10, 345, 4, c.tag), c.line);
}

// Only slots written by the search of this age count, out of the first 1000.
TEST_F(InfoLine, HashfullSamplesTheFirstThousandSlots) {
    TranspositionTable& table = *ctx->table;
    const auto put = [&table](size_t i, uint64_t key, uint8_t age) {
        // The last byte packs the bound in the low three bits and the age above them, so age 5
        // adds 5 << 3 = 40.
        saveSlot(table, table.slots[i], HashEntry{key, 0, NoMove, 0, static_cast<uint8_t>(Exact | (age << 3))});
    };
    for (uint64_t i = 0; i < 250; ++i) put(i, i + 1, 5);
    for (uint64_t i = 250; i < 300; ++i) put(i, i + 1, 4);
    // If this slot were counted, the result for age 5 would be 251.
    put(5000, 77, 5);  // outside the sample
    EXPECT_EQ(hashFullAt(table, 5), 250);
    EXPECT_EQ(hashFullAt(table, 4), 50);
    EXPECT_EQ(hashFullAt(table, 6), 0);
}

TEST_F(InfoLine, ProgressLinesOnlyOnceTheSearchRunsLong) {
    ctx->searchLimits.settings.silent = false;
    ctx->searchNodes = 5000;
    ctx->iterationDepth = 12;
    const Move e4 = makeMoveCode(12, 28);
    struct Case {
        int64_t startAgoMs, reportAgoMs;
        const char* progressPrefix;  // "" : no line
        const char* currentMove;
    };
    // Two clocks matter: the time since the start and the time since the last report. After 3000
    // ms the current move is printed even when a report came 200 ms ago, while the progress line
    // also waits for the report to be old enough.
    const Case cases[] = {
        {200, 200, "", ""},
        {3000, 200, "", "info depth 12 currmove e2e4 currmovenumber 7\n"},
        {3000, 1500, "info nodes 5000 nps ", "info depth 12 currmove e2e4 currmovenumber 7\n"},
    };
    for (const Case& c : cases) {
        // Start times are set back from the present, so the test needs no waiting.
        ctx->startTimeMs = nowMs() - c.startAgoMs;
        ctx->lastReportMs = nowMs() - c.reportAgoMs;
        ::testing::internal::CaptureStdout();
        reportProgress(*ctx);
        const std::string progress = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        reportCurrentMove(*ctx, e4, 7);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.currentMove);
        if (*c.progressPrefix == '\0') {
            EXPECT_EQ(progress, "");
        } else {
            // The rate and time depend on the real clock, so the test checks only the fixed
            // beginning and a fixed piece in the middle.
            EXPECT_EQ(progress.rfind(c.progressPrefix, 0), 0u) << progress;
            EXPECT_NE(progress.find(" hashfull 0 time "), std::string::npos) << progress;
        }
    }
}

TEST_F(InfoLine, SilentContextPrintsNothing) {
    ::testing::internal::CaptureStdout();
    // The fixture's silent setting is left on here, so even a direct call must write nothing.
    printInfo(*ctx, 0, 0, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace quendrel
