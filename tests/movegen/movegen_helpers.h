#pragma once
// Helpers for the move generation tests: move lists as text (with their
// ordering keys) for readable comparisons, square names, and a clean history
// table. The start-up tables are built by the test environment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board_test_helpers.h"
#include "board/position.h"
#include "movegen/generators.h"
#include "movegen/movetext.h"

namespace quendrel::testing {

using testing_support::loadFen;

// Texts of the moves in list order, as moveToText writes them.
inline std::vector<std::string> texts(const ScoredMove* list, int32_t n) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(moveToText(list[i].move));
    return out;
}

inline std::vector<std::string> texts(const Move* list, int32_t n) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(moveToText(list[i]));
    return out;
}

struct MoveAndKey {
    std::string text;
    int32_t key;
    bool operator==(const MoveAndKey&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const MoveAndKey& m) { return os << m.text << "/" << m.key; }

inline std::vector<MoveAndKey> textsWithKeys(const ScoredMove* list, int32_t n) {
    std::vector<MoveAndKey> out;
    for (int32_t i = 0; i < n; ++i) out.push_back({moveToText(list[i].move), list[i].score});
    return out;
}

inline Bitboard bitOf(Square s) { return Bitboard{1} << s; }

// "e4" -> 28.
inline Square squareNamed(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

}  // namespace quendrel::testing
