// The legal move list: generation order kept, moves that leave the own king
// attacked and castling through attacked squares removed.

#include "movegen/legal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movegen_helpers.h"

namespace quendrel {
namespace {

using testing::loadFen;
using testing::texts;

// Generating must leave the position as it was: the hash key is compared with the one taken
// beforehand, and the incremental state must still be consistent. A trial move not taken back
// would so fail in any test that uses this helper. EXPECT rather than ASSERT, because ASSERT
// cannot be used in a function that returns a value.
std::vector<std::string> legalTexts(const char* fen) {
    Position pos = loadFen(fen);
    const uint64_t key = pos.hashKey;
    Move list[MaxMoves];
    const int32_t n = generateLegalMoves(pos, list);
    EXPECT_EQ(pos.hashKey, key) << fen;
    EXPECT_EQ(checkConsistency(pos), "") << fen;
    return texts(list, n);
}

// Compares whole texts, so a promotion is found only with its letter: b7a8q, not b7a8.
bool holds(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

TEST(LegalMoves, StartPositionInGenerationOrder) {
    EXPECT_EQ(legalTexts(StartFen),
              (std::vector<std::string>{"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3",
                                        "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4",
                                        "g2g4", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"}));
}

// The order is that of the captures list followed by the quiets: b7b8q counts among the captures
// although b8 is empty, and the under-promotions on b8 come with the quiets.
TEST(LegalMoves, CapturesAndPromotionsComeFirst) {
    EXPECT_EQ(legalTexts("r3k3/1P6/8/8/8/8/8/7K w - - 0 1"),
              (std::vector<std::string>{"b7a8q", "b7a8r", "b7a8b", "b7a8n", "b7b8q", "b7b8r", "b7b8b", "b7b8n",
                                        "h1g1", "h1g2", "h1h2"}));
}

struct PresenceCase {
    const char* name;
    const char* fen;
    const char* move;
    bool legal;
};

// Castling looks only at squares the king stands on or crosses: the bishop on d3 hits b1, which
// just the rook passes, so e1c1 stays. In the fifth-rank case b5c6 lifts both b5 and c5 off the
// rank at once and opens the line from h5 to a5, though neither pawn is pinned alone.
TEST(LegalMoves, KingSafetyFilter) {
    const PresenceCase cases[] = {
        {"castling over an attacked f1", "4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", "e1g1", false},
        {"castling out of check", "4k3/8/8/8/8/8/8/r3K2R w K - 0 1", "e1g1", false},
        {"castling onto an attacked g1", "4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        {"castling with nothing attacked", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},
        {"queen side with only b1 attacked", "4k3/8/8/8/8/3b4/8/R3K3 w Q - 0 1", "e1c1", true},
        {"queen side with d1 attacked", "3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", false},
        {"en passant exposing the king along the fifth rank", "8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "b5c6", false},
        {"en passant exposing the king along the fourth rank", "7K/8/8/8/kpP4R/8/8/8 b - c3 0 1", "b4c3", false},
        {"en passant that is fine", "8/8/8/1Pp5/8/8/8/K6k w - c6 0 1", "b5c6", true},
        {"en passant capturing the checking pawn", "7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e5d6", true},
        {"pinned piece leaving its line", "4r2k/8/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3", false},
        {"pinned piece along its line", "4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e8", true},
        {"king stepping along the checking line", "4r2k/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", false},
    };
    for (const PresenceCase& c : cases) {
        EXPECT_EQ(holds(legalTexts(c.fen), c.move), c.legal) << c.name;
    }
}

// The list is empty in both cases, so it cannot tell them apart: h8 is attacked by the queen on g7
// but not by the one on f7.
TEST(LegalMoves, NoMovesInMateOrStalemate) {
    EXPECT_TRUE(legalTexts("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1").empty());  // stalemate
    EXPECT_TRUE(legalTexts("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1").empty());  // mate
}

}  // namespace
}  // namespace quendrel
