#pragma once
// Shared set-up for the search tests: tables built once per process, a
// context loaded from a FEN with a transposition table of its own, captured "info" output, and an independent
// brute-force mate finder used as the oracle for mate distances.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "search/context.h"

namespace quendrel::testing {

// A context that searches under limits of its own, which a test sets
// before the search (none at first, and silent), and with a table of its
// own, of the engine's default size.
struct TestContext : Worker {
    TestContext() {
        limits = &searchLimits;
        allocateHash(ownTable);
        table = &ownTable;
    }
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;
    SearchLimits searchLimits;
    TranspositionTable ownTable;
};

// A fresh context with the position loaded, no limits, silent.
std::unique_ptr<TestContext> contextFor(const std::string& fen);

// Fills the root ply entry from the position, as a search start does.
void evaluateRoot(Worker& ctx);

bool isLegalMove(Position& pos, Move m);

// True when the side to move can force mate within `moves` of its own
// moves, found by trying every legal line.
bool forcesMate(Position& pos, int32_t moves);

// Runs findBestMove with info lines enabled and returns them.
struct SearchOutput {
    Move move;
    std::vector<std::string> infoLines;
};
SearchOutput searchWithInfo(TestContext& ctx);

// The value after `word` in an info line ("depth", "score" gives "cp 34").
std::string infoField(const std::string& line, const std::string& word);

}  // namespace quendrel::testing
