// Replies to check: verified king steps, captures of a single checker,
// interpositions against sliders, and every en-passant capture.

#include "movegen/evasions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen_helpers.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::clearHistory;
using testing::testHistory;
using testing::loadFen;
using testing::MoveAndKey;

struct EvasionCase {
    const char* name;
    const char* fen;
    std::vector<MoveAndKey> expected;
};

TEST(Evasions, ExactListsInOrder) {
    clearHistory();
    const EvasionCase cases[] = {
        {"double check: safe king steps, then every en passant; the bishop may not take the knight",
         DoubleCheckEnPassantFen,
         {{"e1d2", 0}, {"e1e2", 0}, {"e5d6", 143}}},
        {"knight check: captures by pawn then rook, no interpositions",
         "4k3/8/8/8/8/R2n4/2P5/4K3 w - - 0 1",
         {{"e1d1", 0}, {"e1f1", 0}, {"e1d2", 0}, {"e1e2", 0}, {"c2d3", 159}, {"a3d3", 156}}},
        {"rook on an open file: the square behind the king stays covered",
         "4r2k/8/8/8/8/8/8/4K3 w - - 0 1",
         {{"e1d1", 0}, {"e1f1", 0}, {"e1d2", 0}, {"e1f2", 0}}},
        {"a pinned bishop that can take the checker is listed",
         "4r2k/8/8/8/8/5n2/4B3/4K3 w - - 0 1",
         {{"e1d1", 0}, {"e1f1", 0}, {"e1f2", 0}, {"e2f3", 157}}},
        {"interposing pushes onto the last rank promote to rook, bishop, knight only",
         "r6K/2P5/8/8/8/8/8/k7 w - - 0 1",
         {{"h8g7", 0}, {"h8h7", 0}, {"c7c8r", 0}, {"c7c8b", 0}, {"c7c8n", 0}}},
        {"a pawn taking a checker on the last rank gives all four promotions",
         "r6K/1PP5/8/8/8/8/8/k7 w - - 0 1",
         {{"h8g7", 0},
          {"h8h7", 0},
          {"b7a8q", 29000},
          {"b7a8r", 191},
          {"b7a8b", 191},
          {"b7a8n", 191},
          {"b7b8r", 0},
          {"b7b8b", 0},
          {"b7b8n", 0},
          {"c7c8r", 0},
          {"c7c8b", 0},
          {"c7c8n", 0}}},
        {"queen checker: knight, then queens keyed as bishop and as rook, then blocks",
         "7k/1Q6/8/8/1Q2q3/8/R4N2/2B1K3 w - - 0 1",
         {{"e1d1", 0},
          {"e1f1", 0},
          {"e1d2", 0},
          {"f2e4", 16 * 13 - 2},
          {"b7e4", 16 * 13 - 3},
          {"b4e4", 16 * 13 - 4},
          {"c1e3", 0},
          {"a2e2", 0}}},
        {"adjacent slider: nothing to interpose; black keys use black codes",
         "3k4/3R4/8/8/8/8/8/3r3K b - - 0 1",
         {{"d8d7", 0}, {"d8c8", 0}, {"d8e8", 0}, {"d1d7", 16 * 4 - 12}}},
        {"en passant that removes the checking pawn",
         "7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
         {{"e4d3", 0}, {"e4e3", 0}, {"e4f3", 0}, {"e4d4", 0}, {"e4f4", 0}, {"e4d5", 0},
          {"e4f5", 0}, {"e5d6", 143}}},
    };
    for (const EvasionCase& c : cases) {
        Position pos = loadFen(c.fen);
        const uint64_t key = pos.hashKey;
        ScoredMove list[MaxMoves];
        const int32_t n = generateEvasions(pos, list, testHistory);
        EXPECT_EQ(testing::textsWithKeys(list, n), c.expected) << c.name;
        EXPECT_EQ(pos.hashKey, key) << c.name;
        EXPECT_EQ(checkConsistency(pos), "") << c.name;
    }
}

}  // namespace
}  // namespace quendrel
