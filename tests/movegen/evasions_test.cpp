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

using testing::loadFen;

// One row: a position whose side to move is in check, and the replies expected as coordinate text.
// The lists are compared whole, so a missing, extra, repeated or misplaced move fails the row.
struct EvasionCase {
    const char* name;
    const char* fen;
    std::vector<std::string> expected;
};

TEST(Evasions, ExactListsInOrder) {
    // King steps stand first and are already verified, but replies by other pieces may still
    // expose the king. In the pinned-bishop row e2f3 is expected, although it leaves the e-file
    // open from the rook on e8 to the king on e1. Whoever plays these replies still has to test
    // for that.
    const EvasionCase cases[] = {
        {"double check: safe king steps, then every en passant; the bishop may not take the knight",
         DoubleCheckEnPassantFen,
         {"e1d2", "e1e2", "e5d6"}},
        {"knight check: captures by pawn then rook, no interpositions",
         "4k3/8/8/8/8/R2n4/2P5/4K3 w - - 0 1",
         {"e1d1", "e1f1", "e1d2", "e1e2", "c2d3", "a3d3"}},
        {"rook on an open file: the square behind the king stays covered",
         "4r2k/8/8/8/8/8/8/4K3 w - - 0 1",
         {"e1d1", "e1f1", "e1d2", "e1f2"}},
        {"a pinned bishop that can take the checker is listed",
         "4r2k/8/8/8/8/5n2/4B3/4K3 w - - 0 1",
         {"e1d1", "e1f1", "e1f2", "e2f3"}},
        {"interposing pushes onto the last rank promote to rook, bishop, knight only",
         "r6K/2P5/8/8/8/8/8/k7 w - - 0 1",
         {"h8g7", "h8h7", "c7c8r", "c7c8b", "c7c8n"}},
        {"a pawn taking a checker on the last rank gives all four promotions",
         "r6K/1PP5/8/8/8/8/8/k7 w - - 0 1",
         {"h8g7", "h8h7", "b7a8q", "b7a8r", "b7a8b", "b7a8n", "b7b8r", "b7b8b", "b7b8n", "c7c8r", "c7c8b",
          "c7c8n"}},
        {"queen checker: knight, then the queens with the diagonal and the line capturers, then blocks",
         "7k/1Q6/8/8/1Q2q3/8/R4N2/2B1K3 w - - 0 1",
         {"e1d1", "e1f1", "e1d2", "f2e4", "b7e4", "b4e4", "c1e3", "a2e2"}},
        {"adjacent slider: nothing to interpose, black to move",
         "3k4/3R4/8/8/8/8/8/3r3K b - - 0 1",
         {"d8d7", "d8c8", "d8e8", "d1d7"}},
        {"en passant that removes the checking pawn",
         "7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5", "e5d6"}},
    };
    for (const EvasionCase& c : cases) {
        Position pos = loadFen(c.fen);
        // Taken before generation because verifying king steps must not leave a trace on the
        // position. A changed key shows a board that was not put back, and checkConsistency, which
        // answers with empty text when it finds no fault, covers the position's other records.
        const uint64_t key = pos.hashKey;
        ScoredMove list[MaxMoves];
        const int32_t n = generateEvasions(pos, list);
        EXPECT_EQ(testing::texts(list, n), c.expected) << c.name;
        EXPECT_EQ(pos.hashKey, key) << c.name;
        EXPECT_EQ(checkConsistency(pos), "") << c.name;
    }
}

}  // namespace
}  // namespace quendrel
