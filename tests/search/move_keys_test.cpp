// The keys the search gives generated lists: every rule of the capture,
// quiet and evasion keys, on lists in the generators' own order.

#include "search/move_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen/evasions.h"
#include "movegen/movegen_helpers.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing::loadFen;
using testing::MoveAndKey;
using testing::squareNamed;
using testing::textsWithKeys;

// Selects the generator and the keying function that belong together; keyed() runs them as a pair.
enum class List { Captures, Quiets, Evasions };

// One non-zero history cell, addressed by the coloured piece code and the destination. The origin
// square plays no part, so two pieces of the same kind going to one square would share the value.
struct HistoryEntry {
    PieceCode mover;
    const char* to;
    uint16_t value;
};

// The expected entries are compared as a sequence, so a case fixes the generator's order as well
// as each key.
struct KeyCase {
    const char* name;
    const char* fen;
    List list;
    std::vector<HistoryEntry> history;
    std::vector<MoveAndKey> expected;
};

// Generates one list and keys it in place. Nothing is sorted, so the result still stands in
// generation order. Only quiets and evasions are given the history; capture keys depend on the
// position and the move alone.
std::vector<MoveAndKey> keyed(Position& pos, List kind, const HistoryTable& history) {
    ScoredMove list[MaxMoves];
    int32_t n = 0;
    switch (kind) {
        case List::Captures:
            // The target mask holds the opponent's pieces, yet queen promotions by a push and en
            // passant also come out of this call, both landing on empty squares.
            n = generateCaptures(pos, list, pos.byColour[pos.sideToMove ^ 1]);
            keyCaptures(pos, list, n);
            break;
        case List::Quiets:
            n = generateQuiets(pos, list);
            keyQuiets(pos, list, n, history);
            break;
        case List::Evasions:
            n = generateEvasions(pos, list);
            keyEvasions(pos, list, n, history);
            break;
    }
    return textsWithKeys(list, n);
}

// Captures are keyed 16 * victim - attacker, using piece codes: white pawn to king are 1 to 6,
// black ones 9 to 14. A white pawn taking a black rook gets 16 * 12 - 1 = 191, a black pawn taking
// a white rook 16 * 4 - 9 = 55. Attackers of one colour differ by at most 5, less than one victim
// step of 16, so the victim decides first: the king taking a rook (186) still beats a bishop
// taking a knight (157).
TEST(MoveKeys, EveryRuleOfEveryList) {
    const PieceCode WN = makePiece(White, Knight), WP = makePiece(White, Pawn), WQ = makePiece(White, Queen);
    // Evasions differ from the other lists in two ways. King steps get 0 even when they capture or
    // have history, as e1d1 does with 50. A queen taking the checker counts as a bishop (3) on a
    // diagonal and a rook (4) on a straight line, so b7e4 gets 205 and b4e4 gets 204, whereas in
    // the captures list she counts as 5. Blocking moves read the history of the piece that moves:
    // the queen's 8 on e2 does not reach a2e2.
    const KeyCase cases[] = {
        {"queen promotions 29000, under-promotions by capture 16V-A",
         "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", List::Captures, {},
         {{"b7a8q", 29000}, {"b7a8r", 191}, {"b7a8b", 191}, {"b7a8n", 191}, {"b7b8q", 29000}}},
        {"black codes as mover and victims",
         "4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", List::Captures, {},
         {{"b2a1q", 29000}, {"b2a1r", 55}, {"b2a1b", 55}, {"b2a1n", 55}, {"b2b1q", 29000}}},
        {"victim first, then the cheaper attacker",
         "4k3/8/p7/3q4/1N1n4/2B5/R2r4/3QK3 w - - 0 1", List::Captures, {},
         {{"b4d5", 16 * 13 - 2}, {"b4a6", 16 * 9 - 2}, {"c3d2", 16 * 12 - 3}, {"c3d4", 16 * 10 - 3},
          {"a2d2", 16 * 12 - 4}, {"a2a6", 16 * 9 - 4}, {"d1d2", 16 * 12 - 5}, {"e1d2", 16 * 12 - 6}}},
        {"white en passant is keyed as a pawn taking a pawn",
         "4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1", List::Captures, {}, {{"c5d6", 143}, {"e5d6", 143}}},
        {"black en passant is keyed 7", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", List::Captures, {}, {{"e4d3", 7}}},
        {"quiet moves by history as it is, pushes and under-promotions too",
         "4k3/1P6/8/8/8/8/P7/1N5K w - - 0 1", List::Quiets,
         {{WP, "b8", 9}, {WP, "a4", 300}, {WN, "c3", 77}},
         {{"b7b8r", 9}, {"b7b8b", 9}, {"b7b8n", 9}, {"a2a3", 0}, {"a2a4", 300}, {"b1d2", 0}, {"b1a3", 0},
          {"b1c3", 77}, {"h1g1", 0}, {"h1g2", 0}, {"h1h2", 0}}},
        {"castling 28995 whatever the king's history",
         "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", List::Quiets, {{makePiece(Black, King), "g8", 40}},
         {{"a8a1", 0}, {"a8a2", 0}, {"a8a3", 0}, {"a8a4", 0}, {"a8a5", 0}, {"a8a6", 0}, {"a8a7", 0},
          {"a8b8", 0}, {"a8c8", 0}, {"a8d8", 0}, {"h8h1", 0}, {"h8h2", 0}, {"h8h3", 0}, {"h8h4", 0},
          {"h8h5", 0}, {"h8h6", 0}, {"h8h7", 0}, {"h8f8", 0}, {"h8g8", 0}, {"e8d7", 0}, {"e8e7", 0},
          {"e8f7", 0}, {"e8d8", 0}, {"e8f8", 0}, {"e8g8", 28995}, {"e8c8", 28995}}},
        {"evasions: king steps 0, checker captures by victim and piece, a queen as the line it takes along",
         "7k/1Q6/8/8/1Q2q3/8/R4N2/2B1K3 w - - 0 1", List::Evasions,
         {{makePiece(White, King), "d1", 50}, {makePiece(White, Bishop), "e3", 6}, {WQ, "e2", 8}},
         {{"e1d1", 0}, {"e1f1", 0}, {"e1d2", 0}, {"f2e4", 16 * 13 - 2}, {"b7e4", 16 * 13 - 3},
          {"b4e4", 16 * 13 - 4}, {"c1e3", 6}, {"a2e2", 0}}},
        {"evasions: promotions by capture of the checker, blocking under-promotions by history",
         "r6K/1PP5/8/8/8/8/8/k7 w - - 0 1", List::Evasions, {{WP, "c8", 3}},
         {{"h8g7", 0}, {"h8h7", 0}, {"b7a8q", 29000}, {"b7a8r", 191}, {"b7a8b", 191}, {"b7a8n", 191},
          {"b7b8r", 0}, {"b7b8b", 0}, {"b7b8n", 0}, {"c7c8r", 3}, {"c7c8b", 3}, {"c7c8n", 3}}},
        {"evasions: black codes, and en passant of the checker",
         "7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1", List::Evasions, {},
         {{"e4d3", 0}, {"e4e3", 0}, {"e4f3", 0}, {"e4d4", 0}, {"e4f4", 0}, {"e4d5", 0}, {"e4f5", 0},
          {"e5d6", 143}}},
        {"evasions: a black rook takes the checker", "3k4/3R4/8/8/8/8/8/3r3K b - - 0 1", List::Evasions, {},
         {{"d8d7", 0}, {"d8c8", 0}, {"d8e8", 0}, {"d1d7", 16 * 4 - 12}}},
    };
    for (const KeyCase& c : cases) {
        // Zeroed for each case, so that history from one case cannot leak into the next and
        // unlisted moves have history 0.
        HistoryTable history{};
        for (const HistoryEntry& e : c.history) history.score[e.mover][squareNamed(e.to)] = e.value;
        Position pos = loadFen(c.fen);
        EXPECT_EQ(keyed(pos, c.list, history), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace quendrel
