// Leaf counts of the legal move tree against published values: the start
// position, "Kiwipete", and the endgame, promotion, castling and en-passant
// positions known for catching generator and make/unmake faults; and Chess960
// positions under their own castling rules.

#include "movegen/perft.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/legal.h"
#include "movegen_helpers.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::loadFen;

struct PerftCase {
    std::string fen;
    int32_t depth;
    uint64_t leaves;
};

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Lines "FEN; depth; leaves"; blank lines and lines starting with # are skipped.
std::vector<PerftCase> readCases(const std::string& path) {
    std::vector<PerftCase> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        std::string fen, depth, leaves;
        std::getline(fields, fen, ';');
        std::getline(fields, depth, ';');
        std::getline(fields, leaves, ';');
        cases.push_back({trimmed(fen), std::stoi(depth), std::stoull(leaves)});
    }
    return cases;
}

void expectCounts(const std::string& file, bool chess960) {
    const std::vector<PerftCase> cases = readCases(std::string(QUENDREL_TEST_DATA) + "/" + file);
    ASSERT_FALSE(cases.empty()) << "no cases read from " << file;
    for (const PerftCase& c : cases) {
        Position pos = loadFen(c.fen, chess960);
        const uint64_t before = pos.hashKey;
        EXPECT_EQ(perft(pos, c.depth), c.leaves) << c.fen << " depth " << c.depth;
        EXPECT_EQ(pos.hashKey, before) << c.fen;
        EXPECT_EQ(checkConsistency(pos), "") << c.fen;
    }
}

TEST(Perft, PublishedCounts) { expectCounts("perft.epd", false); }

TEST(Perft, Chess960Counts) { expectCounts("perft960.epd", true); }

TEST(Perft, DepthZeroAndOneCountTheRootAndItsLegalMoves) {
    const char* fens[] = {
        StartFen,
        KiwipeteFen,
        DoubleCheckEnPassantFen,          // double check with en passant
        "K1k5/8/P7/8/8/8/8/8 b - - 0 1",  // stalemate
    };
    for (const char* fen : fens) {
        Position pos = loadFen(fen);
        Move legal[MaxMoves];
        EXPECT_EQ(perft(pos, 0), 1u) << fen;
        EXPECT_EQ(perft(pos, 1), static_cast<uint64_t>(generateLegalMoves(pos, legal))) << fen;
    }
}

// The leaf count at the last ply must agree with the legal list in every
// position of a small tree, in check or not, pinned pieces or not.
void compareLeafCounts(Position& pos, int32_t depth, const std::string& root) {
    Move legal[MaxMoves];
    const int32_t n = generateLegalMoves(pos, legal);
    ASSERT_EQ(perft(pos, 1), static_cast<uint64_t>(n)) << root << " after reaching " << toFen(pos);
    if (depth == 0) return;
    for (int32_t i = 0; i < n; ++i) {
        UndoRecord undo;
        makeMove(pos, legal[i], undo);
        compareLeafCounts(pos, depth - 1, root);
        unmakeMove(pos, legal[i], undo);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(Perft, LastPlyCountMatchesLegalListThroughoutTree) {
    const char* fens[] = {
        KiwipeteFen,
        RookPawnsFen,
        PromotionsFen,
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
    };
    for (const char* fen : fens) {
        Position pos = loadFen(fen);
        compareLeafCounts(pos, 2, fen);
    }
    const char* chess960[] = {
        "rk5r/8/8/8/8/8/8/RK5R w AHah - 0 1",
        "1rk3r1/8/8/8/8/8/8/rRK5 w B - 0 1",
        Chess960PerftFen,
    };
    for (const char* fen : chess960) {
        Position pos = loadFen(fen, true);
        compareLeafCounts(pos, 2, fen);
    }
}

}  // namespace
}  // namespace quendrel
